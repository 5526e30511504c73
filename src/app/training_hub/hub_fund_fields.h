#pragma once
// The practice centre's challenge and behaviour fields as Apply reads and writes them: each text
// read by the rule of every typed number field within its field's range, and put in the form the
// [FundChallenge] section stores. An empty field stands for its default text. A text its field
// refuses (a typed one is refused as its field is left, so here one the settings file held) is
// refused by the field's name: never brought into the range nor replaced by the default.

#include "widgets/decimal_field.h"

#include <QString>

#include <array>
#include <cstddef>
#include <optional>

namespace tessaro {

// The fields, in the order of the hub's cards.
enum class HubField {
    MaxDrawdown,
    DailyLoss,
    Consistency,
    ProfitTarget,
    MinTradingDays,
    MaxChallengeDays,
    RevengeWindow,
    RiskAfterLoss,
    OvertradeMax,
    OvertradeWindow,
};
inline constexpr std::size_t HUB_FIELD_COUNT = 10;

// One field's rule: the caption that names it (untranslated), the text an empty field stands for
// and what it takes. The days and the most entries are counts: no mark at all.
struct HubNumberRule {
    const char* name;
    const char* empty_text;
    DecimalRange range;
};
inline constexpr std::array<HubNumberRule, HUB_FIELD_COUNT> HUB_FIELD_RULES{{
    {"MAX LOSS", "10", {0.0, 100.0, 2}},
    {"DAILY LOSS", "5", {0.0, 100.0, 2}},
    {"CONSISTENCY", "40", {0.0, 100.0, 2}},
    {"PROFIT TARGET", "10", {0.0, 100.0, 2}},
    {"NGÀY TỐI THIỂU", "4", {1.0, 3650.0, 0, false, true}},
    {"THỜI HẠN", "30", {1.0, 3650.0, 0, false, true}},
    {"SAU LỆNH THUA", "2", {0.1, 60.0, 1}},
    {"TĂNG RỦI RO", "150", {100.0, 1000.0, 0}},
    {"OVERTRADING", "4", {2.0, 50.0, 0, false, true}},
    {"CỬA SỔ", "10", {1.0, 120.0, 0}},
}};
inline constexpr const HubNumberRule& hub_rule(HubField field) { return HUB_FIELD_RULES[std::size_t(field)]; }

// What the fields hold when Apply is pressed, in the order of HubField.
using HubFundFieldTexts = std::array<QString, HUB_FIELD_COUNT>;

// The texts Apply writes, keyed as in the section.
struct HubFundFieldValues {
    QString max_drawdown, daily_loss, consistency, profit_target;
    QString min_trading_days, max_challenge_days;
    QString revenge_window_minutes, risk_after_loss_percent, overtrade_max_trades, overtrade_window_minutes;
    bool operator==(const HubFundFieldValues&) const = default;
};

// Either the texts to write or the first field that holds no value of it, with its refusal
// (translated). Percentages keep their digits as typed, a decimal comma written as a point
// ("12,50" gives "12.50"); the day limits and the most entries are whole numbers, the deadline no
// shorter than the minimum; the other behaviour values are decimals with a fraction ("2.0").
struct HubFundReading {
    std::optional<HubFundFieldValues> values;
    std::optional<HubField> refused;
    QString refusal;
};
HubFundReading read_hub_fund_fields(const HubFundFieldTexts& texts);

}  // namespace tessaro
