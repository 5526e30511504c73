#pragma once
// Names and fixed tables of the persistence area: the sections of settings.ini and the content
// of a first-run settings file.

#include <array>
#include <string_view>

namespace tessaro {

inline constexpr std::string_view SETTINGS_FILE_NAME = "settings.ini";
// A settings file the reader rejected is kept under this name (plus a time stamp when taken)
// before the first save replaces it.
inline constexpr std::string_view REJECTED_SETTINGS_SUFFIX = ".rejected";

inline constexpr std::string_view SECTION_SETTINGS = "Settings";
inline constexpr std::string_view SECTION_USER = "User";
inline constexpr std::string_view SECTION_PROGRESS = "Progress";
inline constexpr std::string_view SECTION_GLOBAL_METRICS = "GlobalMetrics";
inline constexpr std::string_view SECTION_BACKTEST_STATE = "BacktestState";
inline constexpr std::string_view SECTION_RISK_PROFILE = "RiskProfile";
inline constexpr std::string_view SECTION_PENALTY = "Penalty";
inline constexpr std::string_view SECTION_FUNDING = "Funding";

// The sections the writer makes sure exist before it fills anything, in this order.
inline constexpr std::array<std::string_view, 8> REQUIRED_SECTIONS = {
    SECTION_SETTINGS,       SECTION_USER,         SECTION_PROGRESS, SECTION_GLOBAL_METRICS,
    SECTION_BACKTEST_STATE, SECTION_RISK_PROFILE, SECTION_PENALTY,  SECTION_FUNDING,
};
// The sections loading adds empty when the settings object lacks them, in this order.
inline constexpr std::array<std::string_view, 8> LOADED_SECTIONS = {
    SECTION_SETTINGS,     SECTION_USER,    SECTION_PROGRESS, SECTION_GLOBAL_METRICS,
    SECTION_RISK_PROFILE, SECTION_PENALTY, SECTION_FUNDING,  SECTION_BACKTEST_STATE,
};

struct DefaultKey {
    std::string_view key;
    std::string_view value;
};

inline constexpr DefaultKey FIRST_RUN_SETTINGS[] = {
    {"timeframe", "M1"},
    {"show_grid", "True"},
    {"show_close_line", "True"},
    {"show_ask_line", "True"},
    {"show_color_filter", "True"},
    {"show_trade_history", "True"},
    {"show_volume", "True"},
    {"lock_funding", "True"},
    {"one_click_trading", "False"},
    {"mini_lot_enabled", "False"},
    {"display_vietnam_time", "True"},
    {"has_shown_guide", "False"},
    {"level_based_training", "False"},
};
inline constexpr DefaultKey FIRST_RUN_USER[] = {
    {"profile", "PRO"},
    {"survey_data", "{}"},
    {"survey_completed", "False"},
};
inline constexpr DefaultKey FIRST_RUN_PENALTY[] = {
    {"margin_call_count", "0"},
    {"last_margin_call_time", ""},
    {"lock_until", ""},
    {"lock_reason", ""},
    {"streak_lock_count", "0"},
    {"dd_lock_count", "0"},
    {"dd_violation_count", "0"},
    {"current_dd_limit", "12.0"},
    {"dd_penalty_added", "0.0"},
    {"hard_dd_cap", "30.0"},
};
inline constexpr DefaultKey FIRST_RUN_FUNDING[] = {
    {"total_deposited", "0.0"},
    {"total_withdrawn", "0.0"},
    {"total_profit", "0.0"},
    {"total_withdrawn_profit", "0.0"},
    {"funding_cycle_date", ""},
    {"funding_cycles_completed", "0"},
    {"funding_cycle_used", "0.0"},
    {"funding_cycle_limit", "0.0"},
    {"funding_withdrawal_credit", "0.0"},
    {"deposit_lock_until", ""},
    {"deposit_lock_reason", ""},
    {"margin_call_date", ""},
    {"margin_call_daily_count", "0"},
    {"trading_lock_until", ""},
    {"trading_lock_reason", ""},
};

// Loading's fallbacks for keys the file does not hold.
inline constexpr const char* DEFAULT_TIMEFRAME = "M1";
// The writer's `level_balance_origin` when the main window holds none.
inline constexpr double DEFAULT_LEVEL_BALANCE_ORIGIN = 0.01;
inline constexpr double SECONDS_PER_MINUTE = 60.0;

// Item data of a server dataset in the data selector, and the descriptor name it stands for.
inline constexpr std::string_view DATASET_ITEM_PREFIX = "tessaro://";
inline constexpr std::string_view DATASET_DESCRIPTOR_SUFFIX = "__TESSARO.ksdt";

}  // namespace tessaro
