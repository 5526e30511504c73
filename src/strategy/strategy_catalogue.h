#pragma once
// The built-in indicators a custom strategy rule may test, with their parameter names and
// defaults, and the name lists the rule editor offers. Constant for the program's life.

#include <array>
#include <string_view>
#include <variant>

namespace tessaro {

// A default is whole or real; the kind decides between a whole-number and a decimal input.
using IndicatorDefault = std::variant<int, double>;

struct IndicatorParam {
    std::string_view name;
    IndicatorDefault default_;
};

struct IndicatorEntry {
    std::string_view name;
    std::array<IndicatorParam, 3> params_storage;
    int param_count = 0;
};

inline constexpr std::array<IndicatorEntry, 12> INDICATOR_CONFIG{{
    {"SMA", {{{"Period", 20}}}, 1},
    {"EMA", {{{"Period", 20}}}, 1},
    {"BOLLINGER", {{{"Period", 20}, {"StdDev", 2.0}}}, 2},
    {"ICHIMOKU", {{{"Tenkan", 9}, {"Kijun", 26}, {"SpanB", 52}}}, 3},
    {"SUPERTREND", {{{"Period", 10}, {"Multiplier", 3.0}}}, 2},
    {"RSI", {{{"Period", 14}}}, 1},
    {"MACD", {{{"Fast", 12}, {"Slow", 26}, {"Signal", 9}}}, 3},
    {"STOCHASTIC", {{{"K", 5}, {"D", 3}, {"Slowing", 3}}}, 3},
    {"ATR", {{{"Period", 14}}}, 1},
    {"ADX", {{{"Period", 14}}}, 1},
    {"VWAP", {}, 0},
    {"CCI", {{{"Period", 14}}}, 1},
}};

inline constexpr std::array<std::string_view, 6> IND_OVERLAY{"SMA", "EMA", "BOLLINGER", "ICHIMOKU", "SUPERTREND", "VWAP"};
inline constexpr std::array<std::string_view, 7> IND_OSCILLATOR{"RSI", "MACD", "STOCHASTIC", "CCI",
                                                                "ATR", "ADX",  "WILLIAMS_R"};
inline constexpr std::array<std::string_view, 13> IND_ALL{"SMA", "EMA", "BOLLINGER", "ICHIMOKU", "SUPERTREND",
                                                          "VWAP", "RSI", "MACD", "STOCHASTIC", "CCI",
                                                          "ATR", "ADX", "WILLIAMS_R"};
inline constexpr std::array<std::string_view, 7> TIMEFRAMES{"M1", "M5", "M15", "M30", "H1", "H4", "D1"};

// The entry of `name` (exact, case-sensitive), or null for a name without built-in parameters.
constexpr const IndicatorEntry* find_indicator_config(std::string_view name) {
    for (const IndicatorEntry& entry : INDICATOR_CONFIG)
        if (entry.name == name) return &entry;
    return nullptr;
}

}  // namespace tessaro
