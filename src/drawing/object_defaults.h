#pragma once
// The default property record of each drawing type: a built-in table, replaced type by type by
// records the user saved in the per-user settings ("default_properties/<type>", JSON text).

#include "drawing/drawing_object.h"

#include <QSettings>

namespace tessaro::drawing {

inline constexpr auto DEFAULTS_ORGANISATION = "VavororeZiz";
inline constexpr auto DEFAULTS_APPLICATION = "DiridozUrezo";

class ObjectDefaults {
public:
    ObjectDefaults();

    // The stored record of the type, whole (no key is filled in), else a fresh built-in record.
    PropertyRecord get_default(const QString& obj_type);
    // The record the user stored for the type; none where the built-in one applies.
    std::optional<PropertyRecord> stored_default(const QString& obj_type);
    // Stores the record as the type's default and writes it through at once.
    void save_default(const QString& obj_type, const PropertyRecord& properties);
    // Stores tp_color, sl_color, fill_alpha (cut to a whole number) and show_labels, and only
    // those, for both position types. A fill_alpha that is no number fails with tessaro::Error
    // before anything is stored.
    void save_position_defaults(const PropertyRecord& properties);

    static PropertyRecord _get_hardcoded_default(const QString& obj_type);

    QSettings settings;
};

// Python-like truth of a stored value: false for null, false, 0, empty text and empty lists.
bool property_truth(const QVariant& value);
// A stored value as a whole number, a fraction cut toward zero; fails with tessaro::Error when
// it is neither a number nor the text of a whole number.
long long property_to_int(const QVariant& value, const QString& key);

}  // namespace tessaro::drawing
