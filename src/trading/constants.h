#pragma once
// Constants of the trading area: the account's starting values, the built-in asset entries, the
// display currencies and the fallback exchange rates.

#include <array>
#include <optional>
#include <string_view>

namespace tessaro {

// ---- Account -------------------------------------------------------------------------------

// An account starts just above zero, so that percentages of the balance stay defined.
inline constexpr double INITIAL_BALANCE_USD = 0.001;
inline constexpr long long DEFAULT_LEVERAGE = 500;
inline constexpr long long DEFAULT_MAX_POSITIONS = 50;
inline constexpr int PRICE_DECIMALS = 10;
inline constexpr double RISK_PER_TRADE = 0.01;
inline constexpr const char* DEFAULT_ENGINE_SYMBOL = "XAU/USD";
inline constexpr const char* CUSTOM_STRATEGY_NAME = "One For All";
inline constexpr const char* BALANCE_PROTECTION_TYPE = "BALANCE_PROTECTION";
// No amount, price or lot a session books comes near this: a stored record holding a number
// beyond it was damaged or edited by hand, and a restore refuses it.
inline constexpr double MAX_KEPT_MAGNITUDE = 1e15;

// ---- Asset configurations ------------------------------------------------------------------

inline constexpr const char* ASSET_CONFIGS_FILE_NAME = "asset_configs.ini";
inline constexpr std::string_view ASSET_SECTION_PREFIX = "Asset_";

struct BuiltinAsset {
    const char* symbol;
    double lot_size;
    double contract_size;
    const char* unit;
    double tick_size;
    double sl_default;
    double tp_default;
};

// In the order the table lists them after the file's own entries.
inline constexpr std::array<BuiltinAsset, 4> BUILTIN_ASSETS{{
    {"XAUUSD", 0.01, 100, "USD", 0.01, 10.0, 20.0},
    {"US100", 0.1, 1, "points", 0.25, 50.0, 100.0},
    {"BTCUSD", 0.01, 1, "USD", 0.01, 500.0, 1000.0},
    {"USDJPY", 0.01, 100000, "pips", 0.01, 20.0, 40.0},
}};
// The entry a bad section of an unknown symbol falls back to.
inline constexpr const char* FALLBACK_ASSET_SYMBOL = "XAUUSD";

// Fallbacks of a section's keys when the file omits them: never the built-in values.
inline constexpr double ASSET_FILE_SL_DEFAULT = 0.0;
inline constexpr double ASSET_FILE_TP_DEFAULT = 0.0;
inline constexpr double ASSET_FILE_LOT_SIZE = 0.01;
inline constexpr double ASSET_FILE_CONTRACT_SIZE = 1.0;
inline constexpr const char* ASSET_FILE_UNIT = "USD";
inline constexpr double ASSET_FILE_TICK_SIZE = 0.01;

// Readers' defaults for an asset configuration that lacks a key.
inline constexpr double DEFAULT_CONTRACT_SIZE = 100000;

// ---- Order execution ----------------------------------------------------------------------

// Slippage of a fill, as a fraction of the price, by trading session (UTC hours).
struct SessionWindow {
    const char* name;
    double open_h;
    double close_h;  // below open_h: the session wraps past midnight
};
// Tested in this order; an hour in none of them is "off".
inline constexpr std::array<SessionWindow, 3> SESSION_WINDOWS{{
    {"asia", 22.0, 6.0},
    {"europe", 6.0, 15.0},
    {"us", 15.0, 21.0},
}};
inline constexpr SessionWindow OFF_SESSION{"off", 21.0, 22.0};

struct SessionRange {
    const char* session;
    double min_pct;
    double max_pct;
};
inline constexpr std::array<SessionRange, 4> SESSION_RANGES{{
    {"asia", 0.00001, 0.00005},
    {"europe", 0.00002, 0.00009},
    {"us", 0.00003, 0.0001},
    {"off", 0.00001, 0.00004},
}};
inline constexpr SessionRange FALLBACK_SESSION_RANGE{"", 0.00001, 0.0001};

struct PhaseMultiplier {
    const char* phase;
    double factor;  // on max_pct
};
inline constexpr std::array<PhaseMultiplier, 3> PHASE_MULTIPLIER{{
    {"early", 1.2},
    {"mid", 1.0},
    {"late", 1.1},
}};

inline constexpr double MAX_CAP = 0.00012;
inline constexpr double ADVERSE_PROB_DEFAULT = 0.5;
// The busy first hours of the US session widen its ceiling.
inline constexpr double US_OPEN_BOOST = 1.05;
inline constexpr double US_OPEN_BOOST_FROM_H = 15.0;
inline constexpr double US_OPEN_BOOST_UNTIL_H = 18.0;
inline constexpr double SLIP_PCT_PER_LOT = 0.00005;
inline constexpr double SLIP_PCT_PER_VOLATILITY = 0.000002;
inline constexpr double NEWS_SLIP_FACTOR = 2.0;
inline constexpr double NEWS_ADVERSE_BONUS = 0.15;
inline constexpr double ADVERSE_PER_VOLATILITY = 0.002;
inline constexpr double SLIP_SCALE_OF_MEAN = 0.3;
inline constexpr double MIN_SLIP_SCALE = 0.000001;
inline constexpr double MIN_SESSION_SPAN_H = 0.00001;
inline constexpr double EARLY_PHASE_BEFORE = 0.2;
inline constexpr double LATE_PHASE_AFTER = 0.5;
// What a fill assumes when the asset configuration says nothing.
inline constexpr double DEFAULT_FILL_VOLATILITY = 10.0;

// Margin.
inline constexpr double MIN_MARGIN_LEVERAGE = 1.0;
inline constexpr double HEDGE_NET_EPSILON_LOTS = 1e-10;
inline constexpr int SHORTFALL_MAX_DIGITS = 28;
inline constexpr const char* FUND_NOTE_TAG = "([Fund])";
inline constexpr const char* FUND_NOTE_TAG_ALT = "([Quỹ])";  // UTF-8

// Valuation of open positions when the asset configuration is missing.
inline constexpr double DEFAULT_TICK_SIZE = 0.0001;

// Lot sizing.
inline constexpr double DEFAULT_LOT_STEP = 0.01;
inline constexpr double LOT_STEP_GUARD = 0.000000000001;
inline constexpr double MINI_LOT_STEP = 0.001;

// Placement.
inline constexpr const char* ORDER_SUCCESS_SOUND = "order_success.wav";
inline constexpr double ORDER_SUCCESS_VOLUME = 0.5;
inline constexpr double LEVEL_ORIGIN_UNSET_BELOW = 0.01;
inline constexpr const char* DEFAULT_PRACTICE_MODE = "free";
inline constexpr const char* FUND_CHALLENGE_SECTION = "FundChallenge";

// ---- Position exits ------------------------------------------------------------------------

// Close notes of the automatic exits.
inline constexpr const char* CLOSE_NOTE_HIT_TP = "Hit TP";
inline constexpr const char* CLOSE_NOTE_HIT_SL = "Hit SL";
inline constexpr const char* CLOSE_NOTE_TRAILING_SL = "Trailing SL";
inline constexpr const char* SL_HIT_SOUND = "sl_hit.wav";
inline constexpr double SL_HIT_VOLUME = 0.5;
inline constexpr const char* TP_HIT_SOUND = "tp_hit.wav";
inline constexpr double TP_HIT_VOLUME = 0.9;
// The contract size the first trailing stop assumes when the configuration has none (the
// per-step move assumes DEFAULT_CONTRACT_SIZE).
inline constexpr double TRAILING_FIRST_STOP_CONTRACT_SIZE = 100;
// A buy may be sold from midnight of the second trading day after its open date.
inline constexpr long long TPLUS2_SETTLEMENT_DAYS = 2;
inline constexpr const char* TPLUS2_SETTING_KEY = "tplus2_mode";
// Epoch counts above this are milliseconds, below it seconds.
inline constexpr double EPOCH_MILLISECONDS_ABOVE = 10'000'000'000.0;
inline constexpr const char* BALANCE_PROTECTION_REASON = "Negative Balance Protection";
// Level progress: the replayed balance never falls below a cent, and the flexible drawdown is
// measured against at least 200 USD.
inline constexpr double LEVEL_MIN_BALANCE_USD = 0.01;
inline constexpr double LEVEL_DRAWDOWN_FLOOR_USD = 200.0;
// Open notes of the entries placed by automatic strategies; they never count for level training.
inline constexpr const char* STRATEGY_ENTRY_NOTE_PREFIX = "Entry";

// ---- Quote currencies ----------------------------------------------------------------------

// Codes that may stand as the quote currency of a pair.
inline constexpr std::array<std::string_view, 23> QUOTE_CURRENCIES{
    "AUD", "CAD", "CHF", "CNH", "CNY", "CZK", "EUR", "GBP", "HKD", "HUF", "ILS", "JPY",
    "KRW", "MXN", "NOK", "NZD", "PLN", "SEK", "SGD", "THB", "TRY", "USD", "ZAR"};
// Metals stand only as a base.
inline constexpr std::array<std::string_view, 4> METAL_CODES{"XAU", "XAG", "XPT", "XPD"};

struct CurrencyRate {
    std::string_view code;
    double units_per_usd;
};

// Used when neither the live price nor the display converter knows a currency.
inline constexpr std::array<CurrencyRate, 14> FALLBACK_FX_RATES{{
    {"JPY", 150},
    {"EUR", 1 / 1.08},
    {"GBP", 1 / 1.3},
    {"AUD", 1 / 0.65},
    {"NZD", 1 / 0.6},
    {"CAD", 1 / 0.73},
    {"CHF", 1 / 1.12},
    {"HKD", 1 / 0.128},
    {"SEK", 1 / 0.096},
    {"NOK", 1 / 0.094},
    {"ZAR", 1 / 0.056},
    {"KRW", 1 / 0.00073},
    {"TRY", 1 / 0.029},
    {"MXN", 1 / 0.052},
}};

// ---- Display currencies --------------------------------------------------------------------

// Units of each display currency for one USD; loading and saving walk them in this order.
inline constexpr std::array<CurrencyRate, 5> DEFAULT_RATES{{
    {"USD", 1.0},
    {"VND", 26350.0},
    {"EUR", 0.92},
    {"CNY", 7.25},
    {"JPY", 150.0},
}};

struct CurrencySign {
    std::string_view code;
    std::string_view sign;  // UTF-8
};

// The sign shown behind an amount; CNY and JPY share one.
inline constexpr std::array<CurrencySign, 5> SYMBOLS{{
    {"USD", "$"},
    {"VND", "₫"},
    {"EUR", "€"},
    {"CNY", "¥"},
    {"JPY", "¥"},
}};

// Shown without decimals.
inline constexpr std::array<std::string_view, 2> ZERO_DECIMAL_CURRENCIES{"JPY", "VND"};

inline constexpr int DEFAULT_DISPLAY_DECIMALS = 2;
inline constexpr const char* SETTINGS_SECTION = "Settings";
inline constexpr const char* RATE_KEY_PREFIX = "usd_to_";

// ---- capital discipline and funding ----

// Reference used when the trader gave no usable figure, by trader profile.
struct ProfileAmount {
    std::string_view profile;
    double usd;
};
inline constexpr std::array<ProfileAmount, 3> FUNDING_DEFAULT_REFERENCE_USD{{
    {"FOUNDATION", 1000.0},
    {"DISCIPLINED", 2000.0},
    {"PRO", 2000.0},
}};
// Deposit-limit multipliers by training level 1 to 6 (index = level - 1). PRO has none: 1.0.
inline constexpr int FUNDING_MIN_LEVEL = 1;
inline constexpr int FUNDING_MAX_LEVEL = 6;
inline constexpr std::array<double, 6> FOUNDATION_LEVEL_MULTIPLIER{0.8, 0.9, 1.0, 1.1, 1.2, 1.3};
inline constexpr std::array<double, 6> DISCIPLINED_LEVEL_MULTIPLIER{0.6, 0.7, 0.7, 0.9, 1.0, 1.0};
// Shares of the survey's figures in a FOUNDATION reference.
inline constexpr double FOUNDATION_INCOME_WITH_ASSETS_SHARE = 0.2;
inline constexpr double FOUNDATION_ASSET_SHARE = 0.08;
inline constexpr double FOUNDATION_INCOME_ONLY_SHARE = 0.1;
inline constexpr double FOUNDATION_ASSETS_ONLY_SHARE = 0.08;
// Floor of a FOUNDATION deposit limit.
inline constexpr double FOUNDATION_MIN_DEPOSIT_USD = 100.0;
// Floor of every computed reference, and of the deposit limit of every other profile.
inline constexpr double FUNDING_MIN_REFERENCE_USD = 50.0;
// Version of the funding policy a stored reference is compared with.
inline constexpr int FUNDING_POLICY_VERSION = 5;
inline constexpr int FUNDING_MAX_CYCLES_PER_DAY = 4;

// Lock minutes after the n-th event of a day; no minutes means until the next local midnight.
struct CooldownStep {
    int number;
    std::optional<int> minutes;
};
// Deposit lock after the completion of a funding cycle.
inline constexpr std::array<CooldownStep, 4> FUNDING_CYCLE_COOLDOWN_MINUTES{{
    {1, 10},
    {2, 20},
    {3, 60},
    {4, std::nullopt},
}};
// Deposit and trading-entry lock after the n-th margin call of the day; the largest number is
// also where the daily count stops.
inline constexpr std::array<CooldownStep, 5> MARGIN_CALL_COOLDOWN_MINUTES{{
    {1, 10},
    {2, 20},
    {3, 60},
    {4, 90},
    {5, std::nullopt},
}};

// Funding limit comparisons allow this much (USD).
inline constexpr double FUNDING_TOLERANCE_USD = 1e-8;
// The smallest deposit the amount box takes (USD): a cycle with less than this left of its new
// capital can take no more and is used up.
inline constexpr double SMALLEST_DEPOSIT_USD = 0.01;
// An amount counted in steps of a currency's smallest unit may lie this far (in steps) below a
// whole number of them and still count as that number: the binary residue of decimal money
// (100 - 74.93 is held a hair below 25.07).
inline constexpr double AMOUNT_STEP_TOLERANCE = 1e-9;

// Risk factor by risk level, and the share of the deposit limit that forms the base fund after a
// margin call (any other level: the middle one).
struct RiskLevelFactor {
    std::string_view level;  // UTF-8
    double factor;
};
inline constexpr std::array<RiskLevelFactor, 3> RISK_FACTOR_MAP{{
    {"Thấp", 0.01},
    {"Trung bình", 0.03},
    {"Cao", 0.05},
}};
inline constexpr std::array<RiskLevelFactor, 3> RISK_ADJUST_MAP{{
    {"Thấp", 0.1},
    {"Trung bình", 0.2},
    {"Cao", 0.3},
}};
inline constexpr double DEFAULT_RISK_ADJUST = 0.2;
inline constexpr double DEFAULT_RISK_FACTOR = 0.03;
inline constexpr double DEFAULT_EXP_FACTOR = 1.0;
inline constexpr const char* DEFAULT_RISK_LEVEL = "Trung bình";
inline constexpr const char* DEFAULT_TRADER_PROFILE = "FOUNDATION";
inline constexpr const char* PRO_PROFILE = "PRO";
inline constexpr const char* DISCIPLINED_PROFILE = "DISCIPLINED";
// Lock reasons.
inline constexpr const char* MARGIN_CALL_LOCK_REASON = "margin_call";
inline constexpr const char* FUNDING_DAY_LIMIT_REASON = "funding_day_limit";
inline constexpr const char* FUNDING_CYCLE_REASON_PREFIX = "funding_cycle_";
// Types of funding records.
inline constexpr const char* DEPOSIT_RECORD_TYPE = "Nạp vốn";
inline constexpr const char* WITHDRAWAL_RECORD_TYPE = "Rút vốn";

// ---- end of capital discipline and funding ----

}  // namespace tessaro
