/*
 * Supplies the properties a new drawing of each type starts with and stores the user's own choice
 * of them. A look-up tries the JSON text in the settings first, then a built-in table, then a
 * plain blue colour. Saving writes under the same key that the look-up reads, so a saved default
 * applies from the next look-up on. Two converters turn loosely typed property values into a truth
 * value or a whole number, and the saving of position defaults uses them to normalise its input.
 */
#include "drawing/object_defaults.h"

#include "platform/base/error.h"

#include <cmath>
#include <limits>

namespace tessaro::drawing {

namespace {

// Reading and writing share this key, "default_properties/note" for a note; changing its form
// would leave defaults already saved unread.
QString settings_key(const QString& obj_type) { return QStringLiteral("default_properties/") + obj_type; }

QVariantList default_levels() { return {0.0, 0.382, 0.5, 0.618, 0.786, 1.0}; }

// Shared by long and short positions. save_position_defaults repeats these four values as its
// fallbacks, so a change here belongs there too.
PropertyRecord position_default() {
    return {{QStringLiteral("tp_color"), QStringLiteral("#089981")},
            {QStringLiteral("sl_color"), QStringLiteral("#F23645")},
            {QStringLiteral("fill_alpha"), 24},
            {QStringLiteral("show_labels"), true}};
}

PropertyRecord colour_only(const char* colour) { return {{QStringLiteral("color"), QString::fromLatin1(colour)}}; }

}  // namespace

// Missing and null values are false, numbers are true unless zero, and text and lists are true
// unless empty. Text is not interpreted, so the strings "false" and "0" both count as true.
bool property_truth(const QVariant& value) {
    if (!value.isValid() || value.isNull()) return false;
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::Double:
    case QMetaType::Float:
        return value.toDouble() != 0.0;
    case QMetaType::QString:
        return !value.toString().isEmpty();
    case QMetaType::QVariantList:
    case QMetaType::QStringList:
        return !value.toList().isEmpty();
    default:
        // Types not listed above count as true whatever they hold, an empty map included.
        return true;
    }
}

// Fractions are handled by type: the number 24.9 is cut to 24, while the text "24.9" fails. The
// key serves only to name the property in the error.
long long property_to_int(const QVariant& value, const QString& key) {
    const auto fail = [&] {
        return Error(QStringLiteral("%1 is not a whole number: %2").arg(key, value.toString()));
    };
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? 1 : 0;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
        return value.toLongLong();
    case QMetaType::Double:
    case QMetaType::Float: {
        const double number = value.toDouble();
        // The limit lies just under the largest long long, about 9.22e18, so the cast below stays
        // defined; NaN and infinity fail here as well.
        if (!std::isfinite(number) || std::fabs(number) >= 9.2e18) throw fail();
        // Cuts towards zero: -2.7 gives -2.
        return static_cast<long long>(std::trunc(number));
    }
    case QMetaType::QString: {
        bool ok = false;
        // Blanks around the digits are accepted, so " 24 " gives 24; empty text fails.
        const long long number = value.toString().trimmed().toLongLong(&ok);
        if (!ok) throw fail();
        return number;
    }
    default:
        // Lists, other types and a missing value end here, so callers with an optional property
        // must check it before converting.
        throw fail();
    }
}

ObjectDefaults::ObjectDefaults()
    : settings(QString::fromLatin1(DEFAULTS_ORGANISATION), QString::fromLatin1(DEFAULTS_APPLICATION)) {}

PropertyRecord ObjectDefaults::_get_hardcoded_default(const QString& obj_type) {
    // Built once, on the first call, and then only read.
    static const std::vector<std::pair<QString, PropertyRecord>> table = [] {
        std::vector<std::pair<QString, PropertyRecord>> t;
        t.emplace_back(QStringLiteral("rectangle"),
                       PropertyRecord{{QStringLiteral("color"), QStringLiteral("blue")}, {QStringLiteral("fill_alpha"), 50}});
        t.emplace_back(QStringLiteral("long_position"), position_default());
        t.emplace_back(QStringLiteral("short_position"), position_default());
        t.emplace_back(QStringLiteral("note"), PropertyRecord{{QStringLiteral("color"), QStringLiteral("blue")},
                                                              {QStringLiteral("content"), QString()},
                                                              {QStringLiteral("note_bg_enabled"), true},
                                                              {QStringLiteral("note_bg_color"), QStringLiteral("white")},
                                                              {QStringLiteral("note_bg_alpha"), 220},
                                                              {QStringLiteral("note_border"), true},
                                                              {QStringLiteral("font_size"), 11},
                                                              {QStringLiteral("font_bold"), false},
                                                              {QStringLiteral("font_italic"), false}});
        t.emplace_back(QStringLiteral("fibonacci"),
                       PropertyRecord{{QStringLiteral("color"), QStringLiteral("blue")},
                                      {QStringLiteral("selected_levels"), default_levels()},
                                      {QStringLiteral("fill_zones"), QVariantList()}});
        t.emplace_back(QStringLiteral("line"), colour_only("blue"));
        t.emplace_back(QStringLiteral("hray"), colour_only("red"));
        t.emplace_back(QStringLiteral("vline"), colour_only("orange"));
        t.emplace_back(QStringLiteral("arrow_up"), colour_only("green"));
        t.emplace_back(QStringLiteral("arrow_down"), colour_only("red"));
        t.emplace_back(QStringLiteral("triangle"), colour_only("purple"));
        t.emplace_back(QStringLiteral("zigzag"), colour_only("blue"));
        t.emplace_back(QStringLiteral("circle_marker"), colour_only("blue"));
        return t;
    }();
    // Records hold values (lists included) by value: every call hands out its own copy.
    for (const auto& [type, record] : table)
        if (type == obj_type) return record;
    // An unknown type still gets a usable colour instead of an error.
    return colour_only("blue");
}

PropertyRecord ObjectDefaults::get_default(const QString& obj_type) {
    // A stored record replaces the built-in one as a whole and is not merged with it: a property
    // missing from the saved JSON is missing from the result too.
    return stored_default(obj_type).value_or(_get_hardcoded_default(obj_type));
}

std::optional<PropertyRecord> ObjectDefaults::stored_default(const QString& obj_type) {
    const QVariant stored = settings.value(settings_key(obj_type));
    // A key that was never saved yields an invalid value, which fails this test and ends as no
    // stored default, as does empty text.
    if (stored.typeId() == QMetaType::QString || stored.typeId() == QMetaType::QByteArray) {
        const QByteArray text = stored.toString().toUtf8();
        if (!text.isEmpty()) return PropertyRecord::from_json(std::string_view(text.constData(), text.size()));
    }
    return std::nullopt;
}

void ObjectDefaults::save_default(const QString& obj_type, const PropertyRecord& properties) {
    settings.setValue(settings_key(obj_type), QString::fromStdString(properties.to_json()));
    // A failed write-through is not the user's concern: the value stays in the process.
    settings.sync();
}

void ObjectDefaults::save_position_defaults(const PropertyRecord& properties) {
    // An invalid value stands for a property that was not given.
    const auto given = [&](const char* key) { return properties.value(QString::fromLatin1(key)); };
    // Only the four position properties are carried over; anything else in the input is dropped.
    PropertyRecord clean;
    clean.set(QStringLiteral("tp_color"), given("tp_color").isValid() ? given("tp_color") : QStringLiteral("#089981"));
    clean.set(QStringLiteral("sl_color"), given("sl_color").isValid() ? given("sl_color") : QStringLiteral("#F23645"));
    // The conversion can throw. It runs before either save, so a bad value leaves both stored
    // defaults as they were.
    clean.set(QStringLiteral("fill_alpha"),
              given("fill_alpha").isValid() ? property_to_int(given("fill_alpha"), QStringLiteral("fill_alpha")) : 24LL);
    clean.set(QStringLiteral("show_labels"), given("show_labels").isValid() ? property_truth(given("show_labels")) : true);
    // Both directions receive the same record, so their defaults stay equal when saved through
    // here.
    save_default(QStringLiteral("long_position"), clean);
    save_default(QStringLiteral("short_position"), clean);
}

}  // namespace tessaro::drawing
