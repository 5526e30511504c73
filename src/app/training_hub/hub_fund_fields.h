#pragma once
// The fund-challenge fields of the practice centre as Apply writes them: each typed text read as
// a number, brought inside its field's range and put in the form the [FundChallenge] section
// stores. Reading never refuses: an empty field takes its default text and a text that is no
// number takes its fallback, so the section is always written whole.

#include <QLocale>
#include <QString>

#include <optional>

namespace tessaro {

// One field's rule: the text an empty field stands for, the value an unreadable text gives, and
// the range of its validator.
struct HubNumberRule {
    const char* empty_text;
    double fallback;
    double bottom;
    double top;
};

inline constexpr HubNumberRule HUB_PERCENT_RULES[4] = {
    {"10", 10.0, 0.0, 100.0},  // max_drawdown
    {"5", 5.0, 0.0, 100.0},    // daily_loss
    {"40", 40.0, 0.0, 100.0},  // consistency
    {"10", 10.0, 0.0, 100.0},  // profit_target
};
inline constexpr HubNumberRule HUB_MIN_DAYS_RULE = {"4", 4.0, 1.0, 3650.0};
inline constexpr HubNumberRule HUB_MAX_DAYS_RULE = {"30", 30.0, 1.0, 3650.0};
inline constexpr HubNumberRule HUB_REVENGE_RULE = {"2", 2.0, 0.1, 60.0};
inline constexpr HubNumberRule HUB_RISK_RULE = {"150", 150.0, 100.0, 1000.0};
inline constexpr HubNumberRule HUB_OVERTRADE_MAX_RULE = {"4", 4.0, 2.0, 50.0};
inline constexpr HubNumberRule HUB_OVERTRADE_WINDOW_RULE = {"10", 10.0, 1.0, 120.0};
inline constexpr int HUB_REVENGE_DECIMALS = 1;

// A typed number: the "." form first, then `locale`'s form without group separators. Absent
// for the empty text, for anything else that does not read, and for a value that is not finite.
std::optional<double> read_typed_number(const QString& text, const QLocale& locale);

// The field's value: the empty text is the rule's empty text; unreadable text gives the
// fallback; the value is then kept inside [bottom, top].
double hub_field_value(const QString& text, const HubNumberRule& rule, const QLocale& locale);

// What the fields hold when Apply is pressed.
struct HubFundFieldTexts {
    QString max_drawdown, daily_loss, consistency, profit_target;
    QString min_trading_days, max_challenge_days;
    QString revenge_window, risk_after_loss, overtrade_max, overtrade_window;
};

// The texts Apply writes, keyed as in the section.
struct HubFundFieldValues {
    QString max_drawdown, daily_loss, consistency, profit_target;
    QString min_trading_days, max_challenge_days;
    QString revenge_window_minutes, risk_after_loss_percent, overtrade_max_trades, overtrade_window_minutes;
    bool operator==(const HubFundFieldValues&) const = default;
};

// Percentages keep a text that reads in the "." form inside the range as typed ("12.50");
// any other is written as the shortest "." form of its value ("12,5" gives "12.5"). The day
// limits are whole numbers, the deadline at least the minimum; the behaviour values are
// decimals with a fraction ("2.0") and the over-trading maximum a whole number.
HubFundFieldValues hub_fund_field_values(const HubFundFieldTexts& texts, const QLocale& locale);

}  // namespace tessaro
