// Reading and bounding the practice centre's fund-challenge fields.

#include "app/training_hub/hub_fund_fields.h"

#include "platform/base/number_format.h"
#include "platform/ini/text_forms.h"
#include "trading/fund_challenge_section.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace tessaro {

namespace {

// The shortest "." text that reads back as `value`, without an exponent for the field ranges.
QString plain_number_text(double value) {
    if (value == 0.0) return QStringLiteral("0");
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::general);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

std::optional<double> read_dot_form(const QString& text) {
    double value = 0.0;
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || !parse_float_strict(trimmed.toStdString(), value)) return std::nullopt;
    if (!std::isfinite(value)) return std::nullopt;
    return value;
}

QString percent_text(const QString& typed, const HubNumberRule& rule, const QLocale& locale) {
    if (typed.trimmed().isEmpty()) return QString::fromLatin1(rule.empty_text);
    const auto dot = read_dot_form(typed);
    if (dot && *dot >= rule.bottom && *dot <= rule.top) return typed.trimmed();
    return plain_number_text(hub_field_value(typed, rule, locale));
}

}  // namespace

std::optional<double> read_typed_number(const QString& text, const QLocale& locale) {
    if (const auto dot = read_dot_form(text)) return dot;
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    QLocale strict = locale;
    strict.setNumberOptions(locale.numberOptions() | QLocale::RejectGroupSeparator);
    bool ok = false;
    const double value = strict.toDouble(trimmed, &ok);
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

double hub_field_value(const QString& text, const HubNumberRule& rule, const QLocale& locale) {
    const QString effective = text.trimmed().isEmpty() ? QString::fromLatin1(rule.empty_text) : text;
    const double value = read_typed_number(effective, locale).value_or(rule.fallback);
    return std::clamp(value, rule.bottom, rule.top);
}

HubFundFieldValues hub_fund_field_values(const HubFundFieldTexts& texts, const QLocale& locale) {
    HubFundFieldValues out;
    out.max_drawdown = percent_text(texts.max_drawdown, HUB_PERCENT_RULES[0], locale);
    out.daily_loss = percent_text(texts.daily_loss, HUB_PERCENT_RULES[1], locale);
    out.consistency = percent_text(texts.consistency, HUB_PERCENT_RULES[2], locale);
    out.profit_target = percent_text(texts.profit_target, HUB_PERCENT_RULES[3], locale);

    const FundDayLimits days = fund_day_limits(hub_field_value(texts.min_trading_days, HUB_MIN_DAYS_RULE, locale),
                                               hub_field_value(texts.max_challenge_days, HUB_MAX_DAYS_RULE, locale));
    out.min_trading_days = ini::int_text(days.min_trading_days);
    out.max_challenge_days = ini::int_text(days.max_challenge_days);

    out.revenge_window_minutes = ini::decimal_text(hub_field_value(texts.revenge_window, HUB_REVENGE_RULE, locale));
    out.risk_after_loss_percent = ini::decimal_text(hub_field_value(texts.risk_after_loss, HUB_RISK_RULE, locale));
    out.overtrade_max_trades = ini::int_text(
        static_cast<long long>(std::trunc(hub_field_value(texts.overtrade_max, HUB_OVERTRADE_MAX_RULE, locale))));
    out.overtrade_window_minutes =
        ini::decimal_text(hub_field_value(texts.overtrade_window, HUB_OVERTRADE_WINDOW_RULE, locale));
    return out;
}

}  // namespace tessaro
