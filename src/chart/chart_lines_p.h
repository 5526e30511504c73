#pragma once
// Helpers shared by the chart's line items and its price tags.

#include "chart/constants.h"
#include "platform/plot/types.h"
#include "platform/plot/view_box.h"

#include <QColor>
#include <QCursor>
#include <QFont>
#include <QPointF>
#include <QString>

#include <optional>

namespace tessaro {
class ChartWidget;
class CurrencyConverter;
class RoundedPriceLabel;
namespace plot {
class GraphicsWidget;
class ViewBox;
}  // namespace plot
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
// The decimals of the last-candle line: LAST_CANDLE_DECIMALS for a symbol whose tick has that many
// or fewer (and without an engine, a configuration or a tick that is a positive number), the
// tick's own where it has more (a currency pair's 0.00001 gives 5).
int last_candle_decimals(const TradingSystem* engine);

// Fixed-point text with exactly `decimals` digits after the point.
QString fixed_price_text(double price, int decimals);

// The bid or ask line's colour on a chart of `ground`: the side's own colour on a dark chart, its
// nearest shade whose one-pixel line reads there as painted on a light one. The tag keeps the
// side's own colour as its fill.
QColor price_line_colour(const QString& colour, const QColor& ground);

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

// A pending order's line colour: its type's, or that colour's nearest shade whose thin dotted
// line, as painted, reads on the chart as a line (lighter on a dark chart, where the pure blue of
// a Buy Limit hardly shows, darker on a light one, where the light blue of a Buy Stop-Limit does
// not).
QColor pending_line_colour(const QString& type, const QColor& ground);

// A pending order's line label: the line's colour, or its nearest shade that reads on `ground`
// (the pure blue of a Buy Limit is dark on a dark chart).
QColor pending_label_colour(const QColor& line, const QColor& ground);

// ---- tags shared by the entry lines (entry_line_tags.cpp) ----
// A price tag for the price axis: white text on `bg`, rounded, its left middle on its position;
// a child of the price axis, or an item of the candle plot on a chart without one.
RoundedPriceLabel* make_axis_tag(ChartWidget* chart, const QString& text, const plot::ColorSpec& bg, double z);

// The SL/TP hint tags of an entry line, in a hidden holder added to the candle view box with
// its bounds ignored; the arrows point the way the price goes from the entry for a buy or sell.
struct HintTags {
    plot::GraphicsWidget* group = nullptr;
    RoundedPriceLabel* sl_tag = nullptr;
    RoundedPriceLabel* tp_tag = nullptr;
};
HintTags make_hint_tags(plot::ViewBox* box, bool buy);
// Keeps the tags `spacing_px` pixels left and right of the holder's point whatever the zoom;
// nothing while the holder is hidden or the view is at most 1 px wide.
void place_hint_tags(plot::ViewBox* box, const HintTags& tags, int spacing_px);
// Gives an entry line (of a position or of the order dialog) its hint tags, keeps them placed
// while the view moves or resizes, and makes the line a hover target above the other lines.
// The view box is the plot's, from chart_widget.h.
template <class Line>
void attach_entry_hint_tags(Line& line, plot::ViewBox* box, bool buy) {
    const HintTags tags = make_hint_tags(box, buy);
    line.label_group = tags.group;
    line.sl_tag = tags.sl_tag;
    line.tp_tag = tags.tp_tag;
    QObject::connect(box, &plot::ViewBox::sigRangeChanged, &line, [l = &line] { l->_update_tag_pixel_offset(); });
    QObject::connect(box, &plot::ViewBox::sigResized, &line, [l = &line] { l->_update_tag_pixel_offset(); });
    line.setAcceptHoverEvents(true);
    line.setCursor(QCursor(Qt::PointingHandCursor));
    line.setZValue(chart_constants::ENTRY_LINE_Z);
}
// Shows the holder at the hover point on the line's price with the tags of the levels not set.
void show_hint_tags(plot::ViewBox* box, const HintTags& tags, QPointF scene_pos, double price, bool show_sl,
                    bool show_tp, int spacing_px);
// ---- end of tags shared by the entry lines ----

}  // namespace tessaro::detail
