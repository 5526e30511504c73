/*
 * Converts a QVariant into a truth value, a text, an integer, a real or a list of texts under
 * Python's rules. The public functions sort a value by its meta type with the small helpers at the
 * top, testing Bool on its own because the integer helper leaves it out. Reals become text through
 * real_text, and texts quoted in lists or messages go through repr. A value that cannot become a
 * number or a list of items ends in a thrown Error.
 */
#include "indicators/dialog/plugin_values.h"

#include "platform/base/error.h"

#include <charconv>
#include <cmath>
#include <string>

namespace tessaro::indicators {

namespace {

bool is_integer_type(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::Short: return true;
    default: return false;
    }
}

bool is_real_type(const QVariant& v) { return v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float; }

QString type_name(const QVariant& v) {
    // Serves the error messages alone; numbers and booleans would come out as "object", so
    // plugin_text_items names those itself first.
    if (!v.isValid() || v.isNull()) return QStringLiteral("NoneType");
    if (v.typeId() == QMetaType::QVariantList || v.typeId() == QMetaType::QStringList) return QStringLiteral("list");
    if (v.typeId() == QMetaType::QVariantMap) return QStringLiteral("dict");
    return QStringLiteral("object");
}

QString repr(const QString& text) {
    QString out = text;
    // Backslashes are doubled before quotes are escaped; the other way round, the backslash put
    // before a quote would be doubled too. The text it's gives 'it\'s'.
    out.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + out + QLatin1Char('\'');
}

QString real_text(double value) {
    if (std::isnan(value)) return QStringLiteral("nan");
    if (std::isinf(value)) return value > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    // The shortest digits that read back the same, laid out as the plug-in language does: plain
    // decimals for exponents from -4 to 15, else "1e-05" / "1e+16".
    char buffer[64];
    // The longest scientific form of a double takes 24 characters, as in -2.2250738585072014e-308,
    // so the buffer holds any value and the error code needs no check.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    const std::string text(buffer, result.ptr);
    const auto e = text.find('e');
    std::string mantissa = text.substr(0, e);
    const int exponent = std::stoi(text.substr(e + 1));
    // The sign is read from the text, not from the number, so -0.0 keeps it and becomes "-0.0".
    const bool negative = mantissa[0] == '-';
    if (negative) mantissa.erase(0, 1);
    std::string digits;
    for (const char c : mantissa)
        if (c != '.') digits += c;
    std::string out;
    if (exponent >= -4 && exponent < 16) {
        if (exponent < 0) {
            // For 0.00012 the digits are "12" and the exponent is -4, so three zeros go in
            // between: "0.00012".
            out = "0." + std::string(size_t(-exponent - 1), '0') + digits;
        } else if (size_t(exponent) + 1 >= digits.size()) {
            // For 1500 the digits "15" with exponent 3 need four places, so two zeros are added
            // before ".0": "1500.0".
            out = digits + std::string(size_t(exponent) + 1 - digits.size(), '0') + ".0";
        } else {
            out = digits.substr(0, size_t(exponent) + 1) + "." + digits.substr(size_t(exponent) + 1);
        }
    } else {
        // A single digit gets no point: 1e16 gives "1e+16", while 2.5e-7 gives "2.5e-07" with its
        // exponent padded to two digits.
        out = digits.substr(0, 1) + (digits.size() > 1 ? "." + digits.substr(1) : std::string());
        const int magnitude = exponent < 0 ? -exponent : exponent;
        out += std::string("e") + (exponent < 0 ? "-" : "+") + (magnitude < 10 ? "0" : "") + std::to_string(magnitude);
    }
    return QString::fromStdString((negative ? "-" : "") + out);
}

}  // namespace

bool plugin_truth(const QVariant& value) {
    if (!value.isValid() || value.isNull()) return false;
    if (value.typeId() == QMetaType::Bool) return value.toBool();
    if (is_integer_type(value)) return value.toLongLong() != 0;
    // NaN differs from 0.0 and so counts as true; -0.0 equals it and counts as false.
    if (is_real_type(value)) return value.toDouble() != 0.0;
    if (value.typeId() == QMetaType::QString) return !value.toString().isEmpty();
    if (value.typeId() == QMetaType::QVariantList || value.typeId() == QMetaType::QStringList) return !value.toList().isEmpty();
    if (value.typeId() == QMetaType::QVariantMap) return !value.toMap().isEmpty();
    return true;
}

QString plugin_text(const QVariant& value) {
    if (!value.isValid() || value.isNull()) return QStringLiteral("None");
    if (value.typeId() == QMetaType::Bool) return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    if (is_integer_type(value)) return QString::number(value.toLongLong());
    if (is_real_type(value)) return real_text(value.toDouble());
    if (value.typeId() == QMetaType::QVariantList || value.typeId() == QMetaType::QStringList) {
        QStringList parts;
        // A text inside a list is quoted, while one on its own is returned bare; nested lists
        // recurse. The items "a" and 2.0 give ['a', 2.0].
        for (const QVariant& item : value.toList())
            parts << (item.typeId() == QMetaType::QString ? repr(item.toString()) : plugin_text(item));
        return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    return value.toString();
}

long long plugin_int(const QVariant& value) {
    if (value.typeId() == QMetaType::Bool) return value.toBool() ? 1 : 0;
    if (is_integer_type(value)) return value.toLongLong();
    if (is_real_type(value)) {
        const double d = value.toDouble();
        // NaN and the infinities are refused before the cast below, which has no defined result
        // for them.
        if (std::isnan(d)) throw Error("cannot convert float NaN to integer");
        if (std::isinf(d)) throw Error("cannot convert float infinity to integer");
        return static_cast<long long>(std::trunc(d));
    }
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString();
        bool ok = false;
        QString digits = text.trimmed();
        digits.remove(QLatin1Char('_'));
        const long long n = digits.toLongLong(&ok, 10);
        // The underscores were stripped before parsing, so the ends are checked on the trimmed
        // text: " 1_000 " gives 1000, but "_5" is refused.
        if (ok && !text.trimmed().startsWith(QLatin1Char('_')) && !text.trimmed().endsWith(QLatin1Char('_'))) return n;
        throw Error(QStringLiteral("invalid literal for int() with base 10: ") + repr(text));
    }
    throw Error(QStringLiteral("int() argument must be a string, a bytes-like object or a real number, not '") +
                type_name(value) + QLatin1Char('\''));
}

double plugin_float(const QVariant& value) {
    if (value.typeId() == QMetaType::Bool) return value.toBool() ? 1.0 : 0.0;
    if (is_integer_type(value) || is_real_type(value)) return value.toDouble();
    if (value.typeId() == QMetaType::QString) {
        bool ok = false;
        const double d = value.toString().trimmed().toDouble(&ok);
        if (ok) return d;
        throw Error(QStringLiteral("could not convert string to float: ") + repr(value.toString()));
    }
    throw Error(QStringLiteral("float() argument must be a string or a real number, not '") + type_name(value) +
                QLatin1Char('\''));
}

QStringList plugin_text_items(const QVariant& value) {
    QStringList out;
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString();
        for (const QChar c : text) out << QString(c);
        return out;
    }
    if (value.typeId() == QMetaType::QVariantList || value.typeId() == QMetaType::QStringList) {
        // Items go through plugin_text, so texts in the list stay unquoted here and 2.0 gives
        // "2.0".
        for (const QVariant& item : value.toList()) out << plugin_text(item);
        return out;
    }
    if (value.typeId() == QMetaType::QVariantMap) return value.toMap().keys();
    const QString kind = value.typeId() == QMetaType::Bool ? QStringLiteral("bool")
                         : is_integer_type(value)         ? QStringLiteral("int")
                         : is_real_type(value)            ? QStringLiteral("float")
                                                          : type_name(value);
    throw Error(QLatin1Char('\'') + kind + QStringLiteral("' object is not iterable"));
}

}  // namespace tessaro::indicators
