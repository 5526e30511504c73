/*
 * Turns numbers, record fields and statistics into the text the report's HTML and chart scripts
 * take in. Display figures go through fixed, which leaves rounding to one shared helper, while
 * chart data takes the JSON forms, where non-finite numbers become null. The record readers
 * replace absent values with plain defaults so that callers can add and compare without checks.
 */
#include "reports/report_format.h"

#include "platform/base/core_log.h"
#include "platform/base/number_format.h"
#include "platform/html/html_entities.h"
#include "support/json.h"

#include <charconv>
#include <cmath>

namespace tessaro::report {

QString fixed(double value, int decimals) { return QString::fromStdString(format_fixed(value, decimals)); }

QString signed_fixed(double value, int decimals) {
    const QString text = fixed(value, decimals);
    return text.startsWith(QLatin1Char('-')) ? text : QStringLiteral("+") + text;
}

double rounded(double value, int decimals) { return round_to_places(value, decimals); }

QString figure(const std::optional<double>& value, int decimals, const QString& suffix) {
    if (!value) return QStringLiteral("—");
    // Only positive infinity gets the words; negative infinity and NaN go on to fixed.
    if (std::isinf(*value) && *value > 0) return QStringLiteral("Vô hạn");
    return fixed(*value, decimals) + suffix;
}

std::optional<double> profit_factor_number(const MetricValue& value) {
    // Null is tested before the conversion, so a missing factor shows as a dash and not as 0.
    if (value.is_null()) return std::nullopt;
    return value.to_double(0.0);
}

QString profit_factor(const MetricValue& value, int decimals, const QString& suffix) {
    return figure(profit_factor_number(value), decimals, suffix);
}

double chart_value(const std::optional<double>& value) { return value.value_or(0.0); }

QString grouped(long long value) {
    QString digits = QString::number(value < 0 ? -value : value);
    // Works from the right, so an insertion does not shift the places still to come: 1234567
    // becomes 1234,567 and then 1,234,567. The minus sign is added afterwards and is not counted
    // as a digit.
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3) digits.insert(at, QLatin1Char(','));
    return value < 0 ? QStringLiteral("-") + digits : digits;
}

QString json_number(double value) {
    if (!std::isfinite(value)) return QStringLiteral("null");
    char buffer[64];
    // to_chars ignores the locale, so the decimal mark is always a point. It writes no terminator,
    // hence the length taken from result.ptr.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

QString json_numbers(const std::vector<double>& values, const char* separator) {
    QString out = QStringLiteral("[");
    // Ten characters per number is an estimate that saves reallocations; longer output still grows
    // as needed.
    out.reserve(qsizetype(values.size()) * 10 + 2);
    const QLatin1String sep(separator);
    for (size_t i = 0; i < values.size(); ++i) {
        if (i) out += sep;
        out += json_number(values[i]);
    }
    return out + QLatin1Char(']');
}

QString json_string(const QString& text) {
    QString out = QStringLiteral("\"");
    for (const QChar c : text) {
        switch (c.unicode()) {
            case '"': out += QStringLiteral("\\\""); break;
            case '\\': out += QStringLiteral("\\\\"); break;
            case '\n': out += QStringLiteral("\\n"); break;
            case '\r': out += QStringLiteral("\\r"); break;
            case '\t': out += QStringLiteral("\\t"); break;
            // "</script>" and "<!--" must not appear inside the script element.
            case '<': out += QStringLiteral("\\u003c"); break;
            case '>': out += QStringLiteral("\\u003e"); break;
            case '&': out += QStringLiteral("\\u0026"); break;
            // Older JavaScript engines treat U+2028 and U+2029 as line ends, which would break the
            // string literal.
            case 0x2028: out += QStringLiteral("\\u2028"); break;
            case 0x2029: out += QStringLiteral("\\u2029"); break;
            default:
                if (c.unicode() < 0x20) out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
                else out += c;
        }
    }
    return out + QLatin1Char('"');
}

QString json_strings(const std::vector<QString>& texts) {
    QString out = QStringLiteral("[");
    for (size_t i = 0; i < texts.size(); ++i) {
        if (i) out += QStringLiteral(", ");
        out += json_string(texts[i]);
    }
    return out + QLatin1Char(']');
}

QString escape(const QString& text) { return html::escape(text, true); }

double profit_of(const ClosedTradeRecord& trade) {
    const double value = trade.profit.value_or(0.0);
    return std::isfinite(value) ? value : 0.0;
}

double commission_of(const ClosedTradeRecord& trade) {
    const std::string* text = trade.extra.find(std::string("commission"));
    if (!text) return 0.0;
    try {
        const json::Document doc = json::parse(*text, {.allow_bom = false, .allow_nan_inf = true});
        if (doc.IsNumber()) return doc.GetDouble();
        // A number stored as a JSON string is accepted too: "-3.5" in quotes gives -3.5.
        if (doc.IsString()) {
            bool ok = false;
            const double number = QString::fromUtf8(doc.GetString(), doc.GetStringLength()).trimmed().toDouble(&ok);
            return ok ? number : 0.0;
        }
    } catch (const std::exception&) {
        // Malformed text is logged and then reads as 0.0, so one bad record does not stop the
        // report.
        log_caught_failure("reading a stored extra number");
    }
    return 0.0;
}

bool lacks_stop_loss(const ClosedTradeRecord& trade) { return !trade.stop_loss || *trade.stop_loss == 0.0; }

QString side_of(const ClosedTradeRecord& trade) { return trade.type.value_or(QString()).toUpper(); }

}  // namespace tessaro::report
