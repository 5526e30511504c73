// The redraws of the single-line indicators and of the RSI, MACD, stochastic and Williams %R
// panels: recompute over the full frame, give the visible part to the existing curves, and
// rebuild the level lines from the record's current levels.

#include "chart/chart_widget.h"
#include "indicators/ui/indicator_manager.h"
#include "indicators/ui/indicator_manager_p.h"
#include "platform/base/error.h"
#include "platform/plot/bar_item.h"
#include "platform/plot/curve_item.h"
#include "platform/plot/infinite_line.h"
#include "platform/plot/plot_item.h"

#include <cmath>

namespace tessaro::indicators {

using detail::set_finite_data;
using detail::visible_values;
using detail::whole;

namespace {

constexpr double MACD_BAR_WIDTH = 0.6;
constexpr double RSI_LINE_WIDTH = 1.5;

template <class T>
const T& required(const std::optional<T>& value, const char* key) {
    if (!value) throw Error(std::string("Thiếu khóa: ") + key);
    return *value;
}

plot::CurveItem* curve_at(const IndicatorItem& item, size_t index) {
    if (!item.sub_items) throw Error("Thiếu khóa: sub_items");
    auto* curve = dynamic_cast<plot::CurveItem*>(item.sub_items->at(index));
    if (!curve) throw Error("Chỉ báo không có đường vẽ");
    return curve;
}

// A level written as a number with no formatting: 70 as "70", 70.5 as "70.5".
QString level_text(double level) { return QString::number(level, 'g', 15); }

// Takes the record's level lines out of its panel. The list is emptied with them, so a later
// redraw never reaches a line that is gone.
void drop_levels(IndicatorItem& item) {
    for (plot::InfiniteLine* line : item.ref_lines.value_or(std::vector<plot::InfiniteLine*>{}))
        detail::remove_quietly(item.panel, line);
    item.ref_lines = std::vector<plot::InfiniteLine*>{};
}

// Adds the record's two level lines, upper first, to its panel (on the chart's `ground`).
void add_levels(IndicatorItem& item, double upper, const QColor& upper_color, double lower, const QColor& lower_color,
                double width, bool labelled, bool ignore_bounds, const QColor& ground) {
    // Each label stands on its own line at the panel's right end, in the line's colour (as a
    // shade that reads as words), so that it reads as that level's value and never sits between
    // two levels.
    plot::InfiniteLineLabelOpts label_at_right_end;
    label_at_right_end.position = 1.0;
    label_at_right_end.anchors = {QPointF(1.0, 1.0)};
    auto make = [&](double level, const QColor& colour) {
        plot::InfiniteLineLabelOpts opts = label_at_right_end;
        opts.color = detail::level_words_colour(colour, ground);
        return new plot::InfiniteLine(level, 0, plot::makePen(colour, width, Qt::DashLine), std::nullopt, false,
                                      labelled ? level_text(level) : QString(), opts);
    };
    plot::InfiniteLine* up = make(upper, upper_color);
    plot::InfiniteLine* down = make(lower, lower_color);
    item.panel->addItem(up, ignore_bounds);
    item.panel->addItem(down, ignore_bounds);
    item.ref_lines = std::vector<plot::InfiniteLine*>{up, down};
}

// Gives the record's one curve the visible values; when the record has a panel, takes its old
// level lines out and says so, for the caller to add the new ones.
bool draw_line_and_drop_levels(IndicatorItem& item, const frame::Column& series, const RedrawWindow& w) {
    if (!item.item) throw Error("Thiếu khóa: item");
    set_finite_data(item.item, w.x_visible, visible_values(series, w));
    if (!item.panel) return false;
    drop_levels(item);
    return true;
}

}  // namespace

void IndicatorManager::_redraw_ma(IndicatorItem& item, const RedrawWindow& w) {
    if (!item.item) return;
    const int period = whole(required(item.period, "period"), 0);
    const frame::Column series = item.name.toUpper() == "EMA" ? _ema(*w.full_df, period) : _sma(*w.full_df, period);
    set_finite_data(item.item, w.x_visible, visible_values(series, w));
}

void IndicatorManager::_redraw_vwap(IndicatorItem& item, const RedrawWindow& w) {
    if (!item.item) return;
    set_finite_data(item.item, w.x_visible, visible_values(_vwap(*w.full_df), w));
}

void IndicatorManager::_redraw_obv(IndicatorItem& item, const RedrawWindow& w) {
    if (!item.item) throw Error("Thiếu khóa: item");
    set_finite_data(item.item, w.x_visible, visible_values(_obv(*w.full_df), w));
}

void IndicatorManager::_redraw_oscillator(IndicatorItem& item, const RedrawWindow& w) {
    if (!item.sub_items || item.sub_items->empty()) return;
    const int period = whole(item.period, 14);
    const QString name = item.name.toUpper();
    const frame::Column series = name == "ATR"   ? _atr(*w.full_df, period)
                                 : name == "CCI" ? _cci(*w.full_df, period)
                                                 : _adx(*w.full_df, period);
    set_finite_data(curve_at(item, 0), w.x_visible, visible_values(series, w));
}

void IndicatorManager::_redraw_rsi(IndicatorItem& item, const RedrawWindow& w) {
    if (!draw_line_and_drop_levels(item, _rsi(*w.full_df, whole(item.period, 14)), w)) return;
    add_levels(item, item.rsi_upper.value_or(70), _drawn(item, item.rsi_upper_color.value_or(QColor("#FF4444"))),
               item.rsi_lower.value_or(30), _drawn(item, item.rsi_lower_color.value_or(QColor("#44AA44"))),
               RSI_LINE_WIDTH, true, true, chart->ground_colour());
}

void IndicatorManager::_redraw_macd(IndicatorItem& item, const RedrawWindow& w) {
    const MacdSeries m = _macd(*w.full_df, whole(item.fast, 12), whole(item.slow, 26), whole(item.signal, 9));
    if (!item.sub_items) throw Error("Thiếu khóa: sub_items");
    set_finite_data(curve_at(item, 0), w.x_visible, visible_values(m.macd, w));
    set_finite_data(curve_at(item, 1), w.x_visible, visible_values(m.signal, w));
    std::vector<QGraphicsItem*>& parts = *item.sub_items;
    if (item.panel && parts.size() > 2) {
        detail::remove_quietly(item.panel, parts[2]);
        parts.erase(parts.begin() + 2);
    }
    const auto [x, h] = detail::finite_points(w.x_visible, visible_values(m.hist, w));
    if (x.isEmpty()) return;
    const QColor colour = _drawn(item, required(item.hist_color, "hist_color"));
    if (!item.panel) throw Error("Thiếu khóa: panel");
    plot::BarItem::Opts opts;
    opts.x = x;
    opts.height = h;
    opts.width = MACD_BAR_WIDTH;
    opts.brush = plot::makeBrush(colour);
    opts.pen = plot::makePen(plot::foregroundColor(), 0);
    auto* bars = new plot::BarItem(opts);
    item.panel->addItem(bars);
    parts.push_back(bars);
}

void IndicatorManager::_redraw_stochastic(IndicatorItem& item, const RedrawWindow& w) {
    const StochasticSeries s = _stochastic(*w.full_df, whole(item.k_period, 14), whole(item.d_period, 3));
    set_finite_data(curve_at(item, 0), w.x_visible, visible_values(s.k, w));
    set_finite_data(curve_at(item, 1), w.x_visible, visible_values(s.d, w));
    if (!item.panel) return;
    drop_levels(item);
    const double upper = required(item.stoch_upper, "stoch_upper");
    const double lower = required(item.stoch_lower, "stoch_lower");
    const QColor colour = _drawn(item, required(item.ref_color, "ref_color"));
    add_levels(item, upper, colour, lower, colour, 1, false, false, chart->ground_colour());
}

void IndicatorManager::_redraw_williams_r(IndicatorItem& item, const RedrawWindow& w) {
    if (!draw_line_and_drop_levels(item, _williams_r(*w.full_df, whole(item.period, 14)), w)) return;
    const QColor upper_color = _drawn(item, required(item.upper_color, "upper_color"));
    const QColor lower_color = _drawn(item, required(item.lower_color, "lower_color"));
    add_levels(item, item.upper.value_or(-20), upper_color, item.lower.value_or(-80), lower_color, 1, false, true,
               chart->ground_colour());
}

}  // namespace tessaro::indicators
