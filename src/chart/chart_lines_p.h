#pragma once
// Helpers shared by the chart's line items and its price tags.

#include <QFont>
#include <QString>

#include <optional>

namespace tessaro {
class ChartWidget;
class CurrencyConverter;
struct PositionRecord;
class TradingSystem;
}

namespace tessaro::detail {

// Height of `price` on an axis `height` pixels high showing y_min (bottom) to y_max (top); not
// clamped. y_max must differ from y_min.
inline double axis_tag_y(double price, double y_min, double y_max, double height) {
    return (1 - (price - y_min) / (y_max - y_min)) * height;
}

// The decimals of the symbol's tick size (0.01 gives 2, 0.25 gives 2, 0.00001 gives 5), for price
// texts; FALLBACK_PRICE_DECIMALS without an engine or configuration or for a tick that is not a
// positive number.
int symbol_price_decimals(const TradingSystem* engine);
int tick_size_decimals(double tick_size);

// Fixed-point text with exactly `decimals` digits after the point.
QString fixed_price_text(double price, int decimals);

// The bold tag font at `point_size`.
QFont tag_font(int point_size);

// True when `idx` addresses an open position of `engine`; a negative index addresses none.
bool is_position_index(const TradingSystem* engine, long long idx);

// The reward-to-risk of a position's levels: max(0, P/L at the target) over the loss at the stop;
// none unless both levels are set (0 counts as unset) and the stop is a loss.
std::optional<double> reward_to_risk(ChartWidget* chart, const PositionRecord& pos);

// The converter money is shown with: the main window's, else the engine's, else one made in
// `fallback` from the main window's settings (USD without any).
CurrencyConverter* display_converter(ChartWidget* chart, std::optional<CurrencyConverter>& fallback);

}  // namespace tessaro::detail
