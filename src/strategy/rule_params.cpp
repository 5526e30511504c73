/*
 * Reads the parameter text of a rule into a list of compact JSON elements and writes such a list
 * back as text. Two forms exist: a plain comma list for numbers, and a prefixed JSON array that
 * can carry any element. The writer picks the form so that the reader gets the same kinds of
 * element back. The remaining helpers turn JSON values into cell text, test them for emptiness and
 * match indicator names to plug-ins.
 */
#include "strategy/rule_params.h"

#include "platform/base/core_log.h"
#include "platform/base/error.h"
#include "platform/base/number_format.h"
#include "strategy/strategy_plugins.h"

#include <QRegularExpression>

#include <cctype>
#include <cmath>
#include <string>

namespace tessaro {

namespace {

constexpr std::string_view JSON_PREFIX = "@json:";

}  // namespace

// Every letter but the exponent sign is refused first, which also rules out hexadecimal forms. The
// finite check then drops overflow such as "1e400".
std::optional<double> parse_finite_number(std::string_view text) {
    // The shared reader also takes the words inf, infinity and nan; a rule has no use for them.
    for (char c : text)
        if (std::isalpha(static_cast<unsigned char>(c)) && c != 'e' && c != 'E') return std::nullopt;
    double number = 0.0;
    if (!parse_float_strict(text, number) || !std::isfinite(number)) return std::nullopt;
    return number;
}

RuleParams parse_rule_params(const QString& raw) {
    const QString text = raw.trimmed();
    if (text.isEmpty()) return {};
    // The views below point into this string, so it must outlive the parsing.
    const std::string utf8 = text.toStdString();
    if (std::string_view(utf8).starts_with(JSON_PREFIX)) {
        try {
            const json::Document doc = json::parse(std::string_view(utf8).substr(JSON_PREFIX.size()));
            if (!doc.IsArray()) return {};
            RuleParams out;
            // Elements are kept as JSON text, so a string keeps its quotes and stays distinct from
            // a number: "14" in quotes is not 14.
            for (const json::Value& element : doc.GetArray()) out.push_back(json::write(element));
            return out;
        } catch (const Error&) {
            // Malformed JSON is logged and gives an empty list, the same result as JSON that is no
            // array.
            log_caught_failure("reading rule parameters");
            return {};
        }
    }
    RuleParams out;
    for (const QString& piece : text.split(QLatin1Char(','))) {
        const QString trimmed = piece.trimmed();
        // Blank pieces are skipped without giving up the list: "14,,3" yields 14 and 3.
        if (trimmed.isEmpty()) continue;
        const std::optional<double> number = parse_finite_number(trimmed.toStdString());
        if (!number) return {};  // the whole list is given up, not the one piece
        // A whole number typed without a point or an exponent is kept as the integer it reads
        // as, so that RSI(14) is written back as 14, not 14.0.
        bool whole = false;
        const qlonglong integer = trimmed.toLongLong(&whole);
        // "14" is stored as 14 and "1e2" as 100.0. A whole number too large for 64 bits fails the
        // integer reading and is stored as a real.
        out.push_back(whole ? std::to_string(integer) : format_float_repr(*number));
    }
    return out;
}

QString cell_text_form(const json::Value& value) {
    if (value.IsString()) return json::to_qstring(value);
    if (value.IsBool()) return value.GetBool() ? QStringLiteral("True") : QStringLiteral("False");
    if (value.IsNull()) return QStringLiteral("None");
    // Integers are tested before numbers in general, or 14 would be written as a real.
    if (value.IsInt64()) return QString::number(value.GetInt64());
    if (value.IsUint64()) return QString::number(value.GetUint64());
    if (value.IsNumber()) return QString::fromStdString(format_float_repr(value.GetDouble()));
    return QString::fromStdString(json::write(value));
}

QString param_element_text(const std::string& element) {
    return cell_text_form(json::parse(element));
}

bool has_plugin_id_form(const QString& indicator_name) {
    static const QRegularExpression id_form(QStringLiteral("^USER_[A-Z0-9_]+$"));
    // The name is upper-cased first, so "user_macd.signal" passes through its part "USER_MACD".
    return id_form.match(indicator_name.section(QLatin1Char('.'), 0, 0).toUpper()).hasMatch();
}

QString json_params_text(const RuleParams& params) {
    std::string out(JSON_PREFIX);
    out += '[';
    for (std::size_t i = 0; i < params.size(); ++i) {
        if (i) out += ',';
        // Elements are already JSON text and go in unescaped: 14 and "ema" give @json:[14,"ema"].
        out += params[i];
    }
    out += ']';
    return QString::fromStdString(out);
}

QString stored_params_text(const RuleParams& params, bool plugin_form) {
    // An empty list gives an empty text even in plug-in form, which reads back as an empty list.
    if (params.empty()) return {};
    QStringList texts;
    for (const std::string& element : params) {
        const json::Document value = json::parse(element);
        // A text or a flag would not read back from a comma list: keep the list whole.
        if (!value.IsNumber()) return json_params_text(params);
        texts << cell_text_form(value);
    }
    // For 14 and 2.5 this gives "14, 2.5", or "@json:[14,2.5]" in plug-in form.
    return plugin_form ? json_params_text(params) : texts.join(QStringLiteral(", "));
}

bool is_empty_value(const json::Value& value) {
    if (value.IsNull()) return true;
    if (value.IsBool()) return !value.GetBool();
    if (value.IsNumber()) return value.GetDouble() == 0.0;
    if (value.IsString()) return value.GetStringLength() == 0;
    if (value.IsArray()) return value.Empty();
    // Only an object is left at this point; a new check must stay above this line, because members
    // can be counted on objects alone.
    return value.MemberCount() == 0;
}

// The pointer leads into the registry and is valid only while that is unchanged. Only the name is
// upper-cased, so a plug-in id must be in capitals to match; the first match wins.
const StrategyPlugin* find_strategy_plugin(const StrategyPluginRegistry* registry, const QString& indicator_name) {
    if (!registry) return nullptr;
    const QString code = indicator_name.section(QLatin1Char('.'), 0, 0).toUpper();
    for (const StrategyPlugin& plugin : *registry)
        if (plugin.id == code) return &plugin;
    return nullptr;
}

}  // namespace tessaro
