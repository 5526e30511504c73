// The closed trades and open positions of the account over a chart's candles: the time mapping,
// the reusable overlay items, the drawing pass and the overlay refresh.

#include "chart/chart_trade_overlay_p.h"
#include "chart/chart_widget.h"
#include "chart/constants.h"
#include "data/bars.h"
#include "platform/base/core_log.h"
#include "trading/trading_system.h"

#include <QGraphicsPolygonItem>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace tessaro {

namespace cc = chart_constants;

namespace detail {

// Draws closed trades and open positions over a chart's bars, using bar indices as x values.
// refresh_overlays is the entry: it removes the position markers, runs the order line updates and
// calls draw_trades_and_positions, which maps trade times to bars and hands the points to the
// update methods. Those keep one plot item per key in a registry and reuse it, while the stop and
// target zones are reused by their place in a list. When there are no bars or no trades to show,
// the leftovers of the last pass are removed, so the registries match what is on the plot.
std::vector<int64_t> bar_times_micros(const frame::Frame& bars) {
    const frame::Column* column = bars.find("datetime");
    // A missing column, or one that is not a datetime, gives an empty list, which the drawing pass
    // treats as having no place for anything.
    if (!column || !column->type().is_datetime()) return {};
    const std::span<const int64_t> values = column->i64();
    const frame::TimeUnit unit = column->type().unit;
    std::vector<int64_t> out(values.size());
    // A missing time becomes the smallest 64-bit value, so the list keeps its length and its
    // indices still match the bars.
    for (size_t i = 0; i < values.size(); ++i)
        out[i] = column->is_null(int64_t(i)) ? std::numeric_limits<int64_t>::min() : unit_to_micros(values[i], unit);
    return out;
}

// Maps each time to the last bar starting at or before it, so the bar times must ascend. With bars
// at 10:00, 10:05 and 10:10, a time of 10:07 gives 1 and 09:59 gives -1. A time after the last bar
// start gives the last bar. The result has one entry per input, with -1 for a missing time.
std::vector<long long> get_indices(std::span<const int64_t> bar_times,
                                   const std::vector<std::optional<DateTime>>& times_to_find) {
    std::vector<long long> out(times_to_find.size(), -1);
    const auto bars = static_cast<long long>(bar_times.size());
    for (size_t i = 0; i < times_to_find.size(); ++i) {
        if (!times_to_find[i]) continue;
        const auto after = std::upper_bound(bar_times.begin(), bar_times.end(), times_to_find[i]->micros());
        const long long pos = static_cast<long long>(after - bar_times.begin()) - 1;
        if (pos >= 0 && pos < bars) out[i] = pos;
    }
    return out;
}

// Both ends of the range count as inside, and the kept points stay in order. If the lists differ
// in length, the surplus is ignored.
std::pair<plot::Vec, plot::Vec> filter_in_view(const plot::Vec& x, const plot::Vec& y, double x_min, double x_max) {
    std::pair<plot::Vec, plot::Vec> out;
    for (qsizetype i = 0; i < x.size() && i < y.size(); ++i) {
        if (x[i] < x_min || x[i] > x_max) continue;
        out.first.push_back(x[i]);
        out.second.push_back(y[i]);
    }
    return out;
}

}  // namespace detail

namespace {

QColor rgb(const std::array<int, 3>& c, int alpha = 255) { return QColor(c[0], c[1], c[2], alpha); }

// Takes an item off the plot and deletes it: the plot hands ownership back on removal.
void drop_item(plot::PlotItem* plot, QGraphicsItem* item) {
    if (!item) return;
    if (plot) plot->removeItem(item);
    // Covers a call without a plot, and an item that is still in a scene after the plot has let go
    // of it; otherwise scene() is null here.
    if (QGraphicsScene* scene = item->scene()) scene->removeItem(item);
    delete item;
}

// An item already deleted elsewhere reads as null through its QPointer, and drop_item skips it.
// The entries are cleared at the end in any case.
template <class Item>
void drop_registered(plot::PlotItem* plot, OrderedMap<QString, QPointer<Item>>& registry) {
    for (const QString& key : registry.keys()) {
        QPointer<Item> item = *registry.find(key);
        drop_item(plot, item.data());
    }
    registry.clear();
}

// A finite price or none.
std::optional<double> finite(std::optional<double> value) {
    if (!value || !std::isfinite(*value)) return std::nullopt;
    return value;
}

// The side key of a record, lower-cased; none for anything but "buy" and "sell".
std::optional<QString> side_key(const std::optional<QString>& type) {
    const QString side = type.value_or(QString()).toLower();
    if (side == QLatin1String("buy") || side == QLatin1String("sell")) return side;
    return std::nullopt;
}

// A closed trade that has passed the checks: both times, both prices and the side are known. Only
// the stop and the target may be missing, and a trade without them simply gets no zone.
struct TradeRow {
    DateTime open_time, close_time;
    double open_price = 0, close_price = 0;
    bool buy = false;
    std::optional<double> stop_loss, take_profit;
};

}  // namespace

// Keeps one curve per key for all trades of a side. Empty points remove the curve, a living curve
// gets new points and pen in place, and otherwise a new one is made.
void ChartWidget::update_line(const QString& key, const plot::Vec& x, const plot::Vec& y,
                              const std::array<int, 3>& color) {
    const QPen pen = plot::makePen(rgb(color, cc::TRADE_LINE_ALPHA), cc::TRADE_LINE_WIDTH, Qt::DashLine);
    if (QPointer<plot::CurveItem>* registered = _trade_lines_combined.find(key)) {
        // A registered key can hold a null pointer if its curve was deleted elsewhere. The stale
        // entry is erased, and the code below then makes a new curve.
        if (x.isEmpty() || !*registered) {
            drop_item(_candle_plot, registered->data());
            _trade_lines_combined.erase(key);
            if (x.isEmpty()) return;
        } else {
            (*registered)->setData(x, y);
            (*registered)->setPen(pen);
            (*registered)->setZValue(cc::TRADE_LINE_Z);
            return;
        }
    }
    if (x.isEmpty()) return;
    auto* curve = new plot::CurveItem(x, y, pen, true);
    curve->setZValue(cc::TRADE_LINE_Z);
    _candle_plot->addItem(curve);
    _trade_lines_combined.insert_or_assign(key, curve);
}

namespace {

// One scatter item per key: made with `style` the first time the key has points, given new
// points afterwards (its look stays as made), taken off and deleted once the key has none.
void keep_scatter(plot::PlotItem* plot, OrderedMap<QString, QPointer<plot::ScatterItem>>& registry, const QString& key,
                  const plot::Vec& x, const plot::Vec& y, const std::function<plot::ScatterStyle()>& style) {
    QPointer<plot::ScatterItem>* registered = registry.find(key);
    if (registered && (x.isEmpty() || !*registered)) {
        drop_item(plot, registered->data());
        registry.erase(key);
        // The erase leaves this pointer dangling, so it is nulled to send the code below down the
        // path that makes a new item.
        registered = nullptr;
    }
    if (x.isEmpty()) return;
    if (registered) {
        (*registered)->setData(x, y);
        return;
    }
    auto* item = new plot::ScatterItem(x, y, style());
    plot->addItem(item);
    registry.insert_or_assign(key, item);
}

}  // namespace

// Colour, symbol, size and alpha take effect only when the item is made. To give a key another
// look, its item must first go, through empty points or _cleanup_markers_and_sl_tp.
void ChartWidget::update_marker_scatter(const QString& key, const plot::Vec& x, const plot::Vec& y,
                                        const std::array<int, 3>& brush_color, const QString& symbol, double size,
                                        int alpha) {
    keep_scatter(_candle_plot, _marker_items, key, x, y, [&] {
        plot::ScatterStyle style;
        style.symbol = symbol;
        style.size = size;
        style.brush = QBrush(rgb(brush_color, alpha));
        style.pen = plot::makePen(rgb(brush_color), cc::MARKER_OUTLINE_WIDTH);
        return style;
    });
}

// The same reuse applies here, but refresh_overlays drops the position markers before each pass,
// so there the look given is the one shown.
void ChartWidget::update_scatter(const QString& key, const plot::Vec& x, const plot::Vec& y,
                                 const std::array<int, 3>& color, const QString& symbol) {
    keep_scatter(_candle_plot, _pos_items, key, x, y, [&] {
        plot::ScatterStyle style;
        style.symbol = symbol;
        style.size = cc::POSITION_MARKER_SIZE;
        style.brush = QBrush(rgb(color));
        style.pen = QPen(Qt::NoPen);
        return style;
    });
}

// Removes from the back because a pass fills the list from the front, so the first count zones are
// those in use. A count at or above the present size changes nothing.
void ChartWidget::_keep_zones(size_t count) {
    while (_sl_tp_plotitems.size() > count) {
        drop_item(_candle_plot, _sl_tp_plotitems.back());
        _sl_tp_plotitems.pop_back();
    }
}

// The list is emptied before the items are deleted, so it never holds a pointer to a deleted zone.
// Position markers are not touched here; refresh_overlays drops them itself.
void ChartWidget::_cleanup_markers_and_sl_tp(bool clear_history_lines) {
    const std::vector<QGraphicsPolygonItem*> zones = std::exchange(_sl_tp_plotitems, {});
    for (QGraphicsPolygonItem* zone : zones) drop_item(_candle_plot, zone);
    drop_registered(_candle_plot, _marker_items);
    if (clear_history_lines) drop_registered(_candle_plot, _trade_lines_combined);
}

// Returns the given price range widened to hold the open and close prices and the drawn zone
// levels of the trades kept. Open positions do not widen it. The bars default to the chart's own
// plot data.
std::pair<double, double> ChartWidget::draw_trades_and_positions(double y_min, double y_max,
                                                                 std::optional<DateTime> time_min,
                                                                 std::optional<DateTime> time_max,
                                                                 const frame::FramePtr& given_data) {
    const frame::FramePtr bars = given_data ? given_data : _plot_data;
    // Without bars nothing has a place: the trade lines go with the markers and zones.
    if (!bars || bars->height() == 0) {
        _cleanup_markers_and_sl_tp(true);
        return {y_min, y_max};
    }
    if (!_candle_plot) return {y_min, y_max};
    double x_min_view = 0;
    // Without a view box the whole width of the bars counts as visible.
    double x_max_view = double(bars->height());
    if (plot::ViewBox* box = _candle_plot->getViewBox()) {
        const plot::Range x = box->viewRange().x;
        x_min_view = x.min;
        x_max_view = x.max;
    }
    const std::vector<int64_t> times = detail::bar_times_micros(*bars);
    if (times.empty()) {
        _cleanup_markers_and_sl_tp(true);
        return {y_min, y_max};
    }

    // Returns false when there is no trade to show, which makes the caller remove the lines,
    // markers and zones of an earlier pass. True means that this pass has already brought them up
    // to date.
    const auto draw_trades = [&]() -> bool {
        if (!_show_trade_history || !_trading_system || _trading_system->trade_history().empty()) return false;
        // Read in place, not copied: only the GUI thread changes the list, and nothing this pass
        // calls can close or book, so the list stays as it is until the pass ends. A copy of
        // every trade at every close grew with the history.
        const std::vector<ClosedTradeRecord>& history = _trading_system->trade_history();
        std::vector<TradeRow> rows;
        rows.reserve(history.size());
        for (const ClosedTradeRecord& trade : history) {
            try {
                const std::optional<DateTime> open_time = TimeUtils::normalize_time(trade.open_time);
                const std::optional<DateTime> close_time = TimeUtils::normalize_time(trade.close_time);
                if (!open_time || !close_time) continue;
                // Only trades wholly outside the time span are dropped: for a span of 10:00 to
                // 12:00, one from 09:30 to 12:30 stays and one from 08:00 to 09:45 goes. A missing
                // limit does not filter.
                if (time_min && *close_time < *time_min) continue;
                if (time_max && *open_time > *time_max) continue;
                const std::optional<double> open_price = finite(trade.open_price);
                const std::optional<double> close_price = finite(trade.close_price);
                const std::optional<QString> side = side_key(trade.type);
                if (!open_price || !close_price || !side) continue;
                rows.push_back({*open_time, *close_time, *open_price, *close_price, *side == QLatin1String("buy"),
                                finite(trade.stop_loss), finite(trade.take_profit)});
            } catch (const std::exception&) {
                // One unreadable trade is left out; the rest are drawn.
                log_caught_failure("ChartWidget::draw_trades_and_positions (a trade)");
            }
        }
        if (rows.empty()) return false;
        std::vector<std::optional<DateTime>> opens, closes;
        for (const TradeRow& row : rows) {
            opens.emplace_back(row.open_time);
            closes.emplace_back(row.close_time);
        }
        const std::vector<long long> open_idx = detail::get_indices(times, opens);
        const std::vector<long long> close_idx = detail::get_indices(times, closes);
        // Points into rows, so rows must not grow or shrink once these are filled.
        struct Kept {
            const TradeRow* row;
            double oi, ci;
        };
        std::vector<Kept> kept;
        // An index of -1 means that the time lies before the first bar; such a trade is left out
        // whole, even if its other end has a bar.
        for (size_t i = 0; i < rows.size(); ++i)
            if (open_idx[i] != -1 && close_idx[i] != -1) kept.push_back({&rows[i], double(open_idx[i]), double(close_idx[i])});
        if (kept.empty()) return false;

        // Ends each trade's segment inside the shared curve: trades over bars 3 to 7 and 9 to 12
        // give x values 3, 7, NaN, 9, 12, NaN, so that 7 and 9 are not joined.
        const double nan = std::numeric_limits<double>::quiet_NaN();
        plot::Vec buy_x, buy_y, sell_x, sell_y;
        plot::Vec buy_open_x, buy_open_y, buy_close_x, buy_close_y, sell_open_x, sell_open_y, sell_close_x,
            sell_close_y;
        for (const Kept& k : kept) {
            const TradeRow& r = *k.row;
            // The range is widened before the markers are trimmed to the view, so a kept trade
            // counts even when its ends are out of sight.
            y_min = std::min({y_min, r.open_price, r.close_price});
            y_max = std::max({y_max, r.open_price, r.close_price});
            (r.buy ? buy_x : sell_x) << k.oi << k.ci << nan;
            (r.buy ? buy_y : sell_y) << r.open_price << r.close_price << nan;
            (r.buy ? buy_open_x : sell_open_x) << k.oi;
            (r.buy ? buy_open_y : sell_open_y) << r.open_price;
            (r.buy ? buy_close_x : sell_close_x) << k.ci;
            (r.buy ? buy_close_y : sell_close_y) << r.close_price;
        }
        update_line(QStringLiteral("buy"), buy_x, buy_y, cc::TRADE_LINE_BUY_RGB);
        update_line(QStringLiteral("sell"), sell_x, sell_y, cc::TRADE_LINE_SELL_RGB);

        // Only the markers are trimmed; the lines get all points, since a trade can cross the view
        // with both ends outside it.
        const auto in_view = [&](const plot::Vec& x, const plot::Vec& y) {
            return detail::filter_in_view(x, y, x_min_view, x_max_view);
        };
        const auto [box_x, box_y] = in_view(buy_open_x, buy_open_y);
        const auto [bcx, bcy] = in_view(buy_close_x, buy_close_y);
        const auto [sox, soy] = in_view(sell_open_x, sell_open_y);
        const auto [scx, scy] = in_view(sell_close_x, sell_close_y);
        const QString up = QStringLiteral("t1"), down = QStringLiteral("t");
        // Opening a buy and closing a sell are both purchases, so they share the bought colour and
        // the same symbol; the other two are sales and share theirs.
        update_marker_scatter(QStringLiteral("buy_open"), box_x, box_y, cc::MARKER_BOUGHT_RGB, up, cc::MARKER_SIZE,
                              cc::MARKER_ALPHA);
        update_marker_scatter(QStringLiteral("sell_close"), scx, scy, cc::MARKER_BOUGHT_RGB, up, cc::MARKER_SIZE,
                              cc::MARKER_ALPHA);
        update_marker_scatter(QStringLiteral("buy_close"), bcx, bcy, cc::MARKER_SOLD_RGB, down, cc::MARKER_SIZE,
                              cc::MARKER_ALPHA);
        update_marker_scatter(QStringLiteral("sell_open"), sox, soy, cc::MARKER_SOLD_RGB, down, cc::MARKER_SIZE,
                              cc::MARKER_ALPHA);

        // The zones of this pass, in trade order, SL before TP: the zone items already on the plot
        // take them in that order (moved only where they differ), the rest are made or dropped.
        if (!_show_color_filter) {
            // Switching the zones off removes them all but still returns true, as false would take
            // the lines and markers away too.
            _keep_zones(0);
            return true;
        }
        const QBrush sl_brush = plot::makeBrush(cc::SL_ZONE_RGBA);
        const QBrush tp_brush = plot::makeBrush(cc::TP_ZONE_RGBA);
        // Counts the zones used so far and is also the index of the next one to reuse. If the last
        // pass left 5 and this one needs 3, the first 3 are updated and _keep_zones deletes the
        // other 2.
        size_t zones = 0;
        const auto put_zone = [&](double oi, double ci, double op, double level, const QBrush& brush) {
            y_min = std::min(y_min, level);
            y_max = std::max(y_max, level);
            // The box runs from the entry price to the level, over the bars of the trade: an entry
            // at 1.1000 held from bar 4 to 9 with a stop at 1.0950 has corners (4, 1.1000), (9,
            // 1.1000), (9, 1.0950) and (4, 1.0950).
            const QPolygonF shape({QPointF(oi, op), QPointF(ci, op), QPointF(ci, level), QPointF(oi, level)});
            if (zones < _sl_tp_plotitems.size()) {
                QGraphicsPolygonItem* zone = _sl_tp_plotitems[zones];
                if (zone->polygon() != shape) zone->setPolygon(shape);
                if (zone->brush() != brush) zone->setBrush(brush);
            } else {
                auto* zone = new QGraphicsPolygonItem(shape);
                zone->setBrush(brush);
                zone->setPen(QPen(Qt::NoPen));
                _candle_plot->addItem(zone);
                _sl_tp_plotitems.push_back(zone);
            }
            ++zones;
        };
        for (const Kept& k : kept) {
            if (k.row->stop_loss) put_zone(k.oi, k.ci, k.row->open_price, *k.row->stop_loss, sl_brush);
            if (k.row->take_profit) put_zone(k.oi, k.ci, k.row->open_price, *k.row->take_profit, tp_brush);
        }
        _keep_zones(zones);
        return true;
    };
    if (!draw_trades()) _cleanup_markers_and_sl_tp(true);

    // Open positions: one marker per entry, not trimmed to the view.
    std::vector<std::optional<DateTime>> pos_times;
    // Runs parallel to pos_times: both are filled together, so one index serves for both and for
    // the bar indices found below.
    std::vector<std::pair<double, bool>> pos_points;  // price, buy
    if (_trading_system) {
        for (const PositionRecord& pos : _trading_system->positions()) {
            const std::optional<DateTime> time = TimeUtils::normalize_time(pos.open_time);
            const std::optional<QString> side = side_key(pos.type);
            if (!time || !pos.open_price || !side) continue;
            pos_times.push_back(time);
            pos_points.emplace_back(*pos.open_price, *side == QLatin1String("buy"));
        }
    }
    plot::Vec buy_x, buy_y, sell_x, sell_y;
    if (!pos_times.empty()) {
        const std::vector<long long> idx = detail::get_indices(times, pos_times);
        for (size_t i = 0; i < idx.size(); ++i) {
            // A position opened before the first bar has no place on the chart and gets no marker.
            if (idx[i] == -1) continue;
            (pos_points[i].second ? buy_x : sell_x) << double(idx[i]);
            (pos_points[i].second ? buy_y : sell_y) << pos_points[i].first;
        }
    }
    // Called even with no points, because that is how a side that has lost its last position gets
    // its marker item removed.
    update_scatter(QStringLiteral("buy"), buy_x, buy_y, cc::POSITION_MARKER_BUY_RGB, QStringLiteral("t1"));
    update_scatter(QStringLiteral("sell"), sell_x, sell_y, cc::POSITION_MARKER_SELL_RGB, QStringLiteral("t"));
    return {y_min, y_max};
}

// The argument is ignored, so each call does the full pass whatever is passed.
void ChartWidget::refresh_overlays(bool) {
    if (!_candle_plot) return;
    // No bars to place them on: what the last pass drew goes, the trade lines included.
    if (!_plot_data || _plot_data->height() == 0 || !is_data_valid()) {
        _cleanup_markers_and_sl_tp(true);
        drop_registered(_candle_plot, _pos_items);
        return;
    }
    plot::ViewBox* box = _candle_plot->getViewBox();
    // Automatic ranging is switched off before items are added, so that their extent does not
    // shift the view.
    if (box) box->disableAutoRange();

    // The zones are kept and reused by the pass below; the position markers are made anew.
    drop_registered(_candle_plot, _pos_items);

    // A step that throws is reported under its own name, and the steps after it still run.
    const auto guarded = [this](const char* scope, auto&& step) {
        try {
            step();
        } catch (const std::exception& e) {
            _on_refresh_error(QString::fromLatin1(scope), e);
        }
    };
    guarded("update_sl_tp_lines", [&] { update_sl_tp_lines(); });
    guarded("draw_pending_orders", [&] { draw_pending_orders(); });
    guarded("update_trailing_sl_lines_only", [&] { update_trailing_sl_lines_only(); });

    // Holding the frame here keeps the pass on the bars checked above, even if a step before the
    // drawing replaces _plot_data.
    const frame::FramePtr bars = _plot_data;
    // The cached range is empty right after a timeframe change, for instance; the default limits
    // then stand in.
    const auto [y_min, y_max] =
        _cached_y_range ? std::pair{_cached_y_range->min, _cached_y_range->max}
                        : std::pair{cc::OVERLAY_DEFAULT_Y_MIN, cc::OVERLAY_DEFAULT_Y_MAX};
    std::optional<DateTime> time_min, time_max;
    // Without a cached time span both limits stay empty, and no trade is filtered out by time.
    if (_cached_time_range) std::tie(time_min, time_max) = *_cached_time_range;
    // The widened range is not applied: the refresh never moves the view.
    guarded("draw_trades_and_positions", [&] { draw_trades_and_positions(y_min, y_max, time_min, time_max, bars); });
    guarded("repaint", [&] {
        _candle_plot->update();
        if (box) {
            box->update();
            box->updateViewRange();
        }
    });
}

}  // namespace tessaro
