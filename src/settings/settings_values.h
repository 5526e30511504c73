#pragma once
// SettingsValues: the dialog's controls as `[Settings]` values, in the order OK, Preview and the
// settings action read them (and copy them into the settings object). Values are texts or flags;
// the settings object holds every one as text, flags as "True"/"False".

#include "trading/ordered_map.h"

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

namespace tessaro {

class SettingsValues {
public:
    // Replaces the value of `key` in place, or appends it.
    void set(const QString& key, const QVariant& value);
    bool contains(const QString& key) const;
    // The value of `key`; an invalid QVariant when absent.
    QVariant value(const QString& key) const;
    // The stored text form: flags as "True"/"False", texts unchanged; `fallback` when absent.
    QString text(const QString& key, const QString& fallback = QString()) const;
    // A flag; `fallback` when absent.
    bool flag(const QString& key, bool fallback = false) const;

    QStringList keys() const;
    int size() const { return int(_entries.size()); }
    const OrderedMap<QString, QVariant>& entries() const { return _entries; }
    // For readers that look values up by key only.
    QVariantMap to_variant_map() const;

    // The text form of one value.
    static QString stored_text(const QVariant& value);

private:
    OrderedMap<QString, QVariant> _entries;
};

// A rate as the settings hold it (the program writes it as a plain decimal, "26350.0" or
// "1e-06"): commas read as points, then a plain decimal number (optional sign, digits with at
// most one point, optional exponent, blanks around ignored). Absent unless it reads as a finite
// number above 0. A typed rate is read by its field's rule instead.
std::optional<double> parse_stored_rate(const QString& text);

// The rate of `code` (upper case) in the default table; 1.0 for a code it does not hold.
double default_rate_for(const QString& code);

// A whole number of days typed into a day field: the text read as a decimal number and truncated
// toward zero; `fallback` for an empty text or one that does not read as a number.
long long parse_day_count(const QString& text, long long fallback);

// `training_total_minutes` of a duration label: 0 for "Không giới hạn", else its first word as a
// whole number ("45 phút" gives 45), else 30.
long long duration_minutes(const QString& label);

}  // namespace tessaro
