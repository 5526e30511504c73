// Reading the practice centre's challenge and behaviour fields for Apply.

#include "app/training_hub/hub_fund_fields.h"

#include "platform/ini/text_forms.h"
#include "support/ui_text.h"

#include <charconv>

namespace tessaro {

namespace {

// The shortest "." text that reads back as `value`, without an exponent for the field ranges.
QString plain_number_text(double value) {
    if (value == 0.0) return QStringLiteral("0");
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::general);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

QString effective_text(const HubFundFieldTexts& texts, HubField field) {
    const QString text = texts[std::size_t(field)].trimmed();
    return text.isEmpty() ? QString::fromUtf8(hub_rule(field).empty_text) : text;
}

// What is wrong with a text that no key typed: the rule's fault, named by the field. (What the
// field keeps, the refusal's second line, is no news here: the field keeps the text itself.)
QString fault_of(HubField field, const QString& text) {
    const HubNumberRule& rule = hub_rule(field);
    const QString refusal = decimal_refusal(QString::fromUtf8(rule.name), text, rule.range,
                                            plain_number_text(rule.range.bottom), plain_number_text(rule.range.top),
                                            text);
    return refusal.section(QLatin1Char('\n'), 0, 0);
}

}  // namespace

HubFundReading read_hub_fund_fields(const HubFundFieldTexts& texts) {
    std::array<double, HUB_FIELD_COUNT> value{};
    for (std::size_t i = 0; i < HUB_FIELD_COUNT; ++i) {
        const HubField field = HubField(i);
        const QString text = effective_text(texts, field);
        const std::optional<double> read = decimal_value(text, hub_rule(field).range);
        if (!read) return {std::nullopt, field, fault_of(field, text)};
        value[i] = *read;
    }
    const auto at = [&value](HubField field) { return value[std::size_t(field)]; };
    if (at(HubField::MaxChallengeDays) < at(HubField::MinTradingDays))
        return {std::nullopt, HubField::MaxChallengeDays,
                ui_text(QString::fromUtf8("%1: %2 ngày ngắn hơn số ngày giao dịch tối thiểu (%3).")
                            .arg(ui_text(QString::fromUtf8(hub_rule(HubField::MaxChallengeDays).name)),
                                 plain_number_text(at(HubField::MaxChallengeDays)),
                                 plain_number_text(at(HubField::MinTradingDays))))};

    // A percentage keeps the digits the trader typed, in the "." form the section holds.
    const auto percent = [&texts](HubField field) {
        return effective_text(texts, field).replace(QLatin1Char(','), QLatin1Char('.'));
    };
    const auto whole = [&at](HubField field) { return ini::int_text(static_cast<long long>(at(field))); };
    HubFundFieldValues out;
    out.max_drawdown = percent(HubField::MaxDrawdown);
    out.daily_loss = percent(HubField::DailyLoss);
    out.consistency = percent(HubField::Consistency);
    out.profit_target = percent(HubField::ProfitTarget);
    out.min_trading_days = whole(HubField::MinTradingDays);
    out.max_challenge_days = whole(HubField::MaxChallengeDays);
    out.revenge_window_minutes = ini::decimal_text(at(HubField::RevengeWindow));
    out.risk_after_loss_percent = ini::decimal_text(at(HubField::RiskAfterLoss));
    out.overtrade_max_trades = whole(HubField::OvertradeMax);
    out.overtrade_window_minutes = ini::decimal_text(at(HubField::OvertradeWindow));
    return {out, std::nullopt, QString()};
}

}  // namespace tessaro
