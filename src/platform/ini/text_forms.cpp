/*
 * Gives setting values their text form and reads optional decimals back. scalar_text picks the
 * form by the type held and uses the same helpers that callers can use directly, so a value looks
 * alike by either route.
 */
#include "platform/ini/text_forms.h"

#include "platform/base/number_format.h"

namespace tessaro::ini {

namespace {
constexpr int ROUNDED_PLACES = 2;
constexpr int FIXED_PLACES = 3;
}  // namespace

QString scalar_text(const ScalarValue& value) {
    struct Visitor {
        QString operator()(std::monostate) const { return QString::fromLatin1(NONE_TEXT); }
        QString operator()(bool b) const { return bool_text(b); }
        QString operator()(long long i) const { return int_text(i); }
        QString operator()(double d) const { return decimal_text(d); }
        QString operator()(const QString& s) const { return s; }
    };
    return std::visit(Visitor{}, value);
}

// Text counts as true when it is not empty, whatever it says: "0" and "False" are both true here,
// unlike in IniFile::parse_boolean. A NaN is true as well, since it differs from 0.0.
bool scalar_truthy(const ScalarValue& value) {
    struct Visitor {
        bool operator()(std::monostate) const { return false; }
        bool operator()(bool b) const { return b; }
        bool operator()(long long i) const { return i != 0; }
        bool operator()(double d) const { return d != 0.0; }
        bool operator()(const QString& s) const { return !s.isEmpty(); }
    };
    return std::visit(Visitor{}, value);
}

// IniFile::parse_boolean lower-cases its input, so both words read back.
QString bool_text(bool value) { return value ? QStringLiteral("True") : QStringLiteral("False"); }

QString int_text(long long value) { return QString::number(value); }

QString decimal_text(double value) { return QString::fromStdString(format_float_repr(value)); }

QString rounded_decimal_text(double value) { return decimal_text(round_to_places(value, ROUNDED_PLACES)); }

QString fixed3_text(double value) { return QString::fromStdString(format_fixed(value, FIXED_PLACES)); }

QString decimal_or_none_text(const std::optional<double>& value) {
    return value ? decimal_text(*value) : QString::fromLatin1(NONE_TEXT);
}

// `out` changes only on success; after false it still holds its earlier value. The none word must
// match in letter case, with blanks around it allowed.
bool parse_decimal_or_none(const QString& text, std::optional<double>& out) {
    if (text.trimmed() == QLatin1String(NONE_TEXT)) {
        out.reset();
        return true;
    }
    double value = 0.0;
    if (!parse_float_strict(text.toStdString(), value)) return false;
    out = value;
    return true;
}

}  // namespace tessaro::ini
