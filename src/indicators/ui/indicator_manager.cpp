/*
 * Redraws a chart's indicators for the bars now in view and holds the helpers those redraws share.
 * A redraw pass first builds one window that maps each visible bar to a row of the full frame,
 * then hands it to the built-in redraws, chosen by kind and name. The helpers cut a series down to
 * that window, drop the points that are not finite and pass the rest to a curve, and they signal
 * bad input by throwing. The pass catches those exceptions per record, so one failing indicator
 * does not stop the others.
 */
#include "indicators/ui/indicator_manager.h"

#include "chart/chart_widget.h"
#include "indicators/ui/indicator_manager_p.h"
#include "platform/base/core_log.h"
#include "platform/base/error.h"
#include "platform/plot/curve_item.h"
#include "platform/plot/plot_item.h"
#include "platform/plot/view_box.h"
#include "widgets/readable_colour.h"

#include <QGraphicsScene>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace tessaro::indicators {

namespace detail {

namespace {
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Thrown rather than returned, so a mismatched window ends the redraw of that one indicator before
// a curve gets values from wrong rows; redraw_all catches it.
[[noreturn]] void window_past_data() { throw Error("Cửa sổ hiển thị vượt quá dữ liệu của chỉ báo"); }
}  // namespace

plot::Vec visible_values(const frame::Column& series, const RedrawWindow& w) {
    const frame::FloatSeries values = frame::FloatSeries::from_column(series);
    plot::Vec out(qsizetype(w.rows.size()), NaN);
    for (size_t k = 0; k < w.rows.size(); ++k) {
        const int64_t row = w.rows[k];
        // A bar without a match carries row -1 and fails here too, so a single unmatched bar
        // refuses the whole series instead of leaving a gap in it.
        if (row < 0 || row >= values.size()) window_past_data();
        out[qsizetype(k)] = values.values[size_t(row)];  // a missing value already holds NaN
    }
    return out;
}

plot::Vec visible_values(const std::vector<double>& series, const RedrawWindow& w) {
    plot::Vec out(qsizetype(w.rows.size()), NaN);
    for (size_t k = 0; k < w.rows.size(); ++k) {
        const int64_t row = w.rows[k];
        // The size is cast to a signed type so that both sides of the comparison are signed, like
        // the row.
        if (row < 0 || row >= int64_t(series.size())) window_past_data();
        out[qsizetype(k)] = series[size_t(row)];
    }
    return out;
}

// Keeps x and y paired by dropping both when y is not finite: x {0, 1, 2} with y {NaN, 5, 6} gives
// {1, 2} and {5, 6}. Infinities go as well as NaN, and the result may be empty.
std::pair<plot::Vec, plot::Vec> finite_points(const plot::Vec& x, const plot::Vec& y) {
    if (x.size() != y.size()) window_past_data();
    plot::Vec fx, fy;
    fx.reserve(x.size());
    fy.reserve(y.size());
    for (qsizetype i = 0; i < y.size(); ++i) {
        if (!std::isfinite(y[i])) continue;
        fx.push_back(x[i]);
        fy.push_back(y[i]);
    }
    return {fx, fy};
}

void set_finite_data(plot::CurveItem* curve, const plot::Vec& x, const plot::Vec& y) {
    if (!curve) throw Error("Chỉ báo không có đường vẽ");
    const auto [fx, fy] = finite_points(x, y);
    curve->setData(fx, fy);
}

int whole(const std::optional<double>& value, int fallback) {
    if (!value) return fallback;
    // Written as a negated "less than" so that NaN, for which every comparison is false, is
    // refused along with infinities and magnitudes from 1e9 up. What passes fits an int, and
    // truncation goes toward zero: 14.9 gives 14, -2.7 gives -2.
    if (!(std::fabs(*value) < 1e9)) throw Error("Tham số không hợp lệ: " + std::to_string(*value));
    return int(std::trunc(*value));
}

void remove_quietly(plot::PlotItem* plot, QGraphicsItem* item) {
    if (!item) return;
    try {
        if (plot) plot->removeItem(item);
        // Must come after removeItem, which is what may detach the item.
        if (item->parentItem() || item->scene()) return;  // still shown elsewhere: not ours to drop
        // A QGraphicsObject is a QObject, so its deletion waits for the event loop and events
        // still being delivered to it can finish; a plain item has no such mechanism and is
        // deleted at once.
        if (QGraphicsObject* object = item->toGraphicsObject())
            object->deleteLater();
        else
            delete item;
    } catch (const std::exception&) {
        log_caught_failure("IndicatorManager removing a line");
        // A line already gone from its plot is simply dropped from the record.
    }
}

QColor level_words_colour(const QColor& line, const QColor& ground) { return readable_on(ground, line, READABLE_TEXT); }

// Matches the name exactly, case included, and the colour by its full RGBA value: "red" and
// "#FF0000" are equal, but the same red with another alpha is not. An unknown name gives false.
bool comes_with(const QString& name, const QColor& colour) {
    // Read once: every redraw asks of each line it draws.
    static const std::map<QString, std::vector<QRgb>> built_in = [] {
        struct Palette {
            const char* names;  // the types sharing these colours, separated by spaces
            std::vector<const char*> colours;
        };
        const Palette palettes[] = {
            {"SMA EMA", {"yellow", "red"}},
            {"VWAP", {"#FF00FF"}},
            {"OBV", {"#FFFF00"}},
            {"ATR CCI ADX", {"cyan", "red"}},
            {"RSI", {"#00FF00", "red", "#FF4444", "#44AA44", "#BBBBBB"}},
            {"BOLLINGER", {"red"}},
            {"MACD", {"red", "yellow", "gray"}},
            {"STOCHASTIC", {"red", "yellow", "#BBBBBB"}},
            {"ICHIMOKU", {"red", "blue", "yellow", "green", "#00FF00", "white"}},
            {"VOLUME_PROFILE", {"blue"}},
            {"SUPERTREND", {"#00FF00", "#FF0000"}},
            {"WILLIAMS_R", {"#00FFFF", "#FF4444", "#44AA44"}},
            {"PIVOT", {"#FFFF00", "#00FF00", "#00AA00", "#008800", "green"}},
        };
        std::map<QString, std::vector<QRgb>> table;
        // Each name in a group gets its own entry, so "SMA EMA" makes two keys holding the same
        // yellow and red.
        for (const Palette& palette : palettes)
            for (const QString& type : QString::fromLatin1(palette.names).split(u' '))
                for (const char* built : palette.colours) table[type].push_back(QColor(QLatin1String(built)).rgba());
        return table;
    }();
    const auto it = built_in.find(name);
    return it != built_in.end() && std::find(it->second.begin(), it->second.end(), colour.rgba()) != it->second.end();
}

}  // namespace detail

IndicatorManager::IndicatorManager(ChartWidget* chart) : tessaro::IndicatorManager(chart) {}

SeriesResult IndicatorManager::_calc_series(const QString& name, const QVariantList& params,
                                            const frame::FramePtr& data) {
    ChartSeriesSource source;
    source.data = chart->bars();
    source.start_idx = chart->start_idx();
    // With no plotted frame the visible row count is 0, which avoids a null dereference.
    source.visible_rows = chart->plot_data() ? chart->plot_data()->height() : 0;
    source.skip_ui_update = chart->skip_ui_update();
    return calc_series(name, params, source, data,
                       [this](const QString& id, const QString& output, const QVariantList& values,
                              const frame::FramePtr& bars) { return _external_series(id, output, values, bars); });
}

std::optional<RedrawWindow> IndicatorManager::_redraw_window() const {
    const frame::FramePtr full = chart->bars(), visible = chart->plot_data();
    if (!full || !visible || visible->height() == 0) return std::nullopt;
    RedrawWindow w;
    w.full_df = full;
    w.visible_df = visible;
    w.start_idx = chart->start_idx();
    w.visible_len = visible->height();
    w.x_visible.resize(qsizetype(w.visible_len));
    for (long long k = 0; k < w.visible_len; ++k) w.x_visible[qsizetype(k)] = double(k);
    // Every row starts as -1, so bars that find no match below need no handling of their own.
    w.rows.assign(size_t(w.visible_len), -1);

    // Each visible bar takes the row of the full frame with its own bar time, so bars the window
    // leaves out never shift an indicator against the candles. Without times: by position.
    const frame::Column* full_t = full->find("datetime");
    const frame::Column* vis_t = visible->find("datetime");
    // The units must agree because the raw integers are compared below; one moment counted in
    // seconds and in milliseconds would never match.
    const bool by_time = full_t && vis_t && full_t->type().is_datetime() && vis_t->type().is_datetime() &&
                         full_t->type().unit == vis_t->type().unit;
    const int64_t height = full->height();
    if (!by_time) {
        // With start 100, bar 3 takes row 103; a row outside the frame leaves the bar at -1.
        for (long long k = 0; k < w.visible_len; ++k) {
            const long long row = w.start_idx + k;
            if (row >= 0 && row < height) w.rows[size_t(k)] = row;
        }
        return w;
    }
    const auto times = full_t->i64();
    const auto shown = vis_t->i64();
    // Clamped so that the iterator offsets below stay inside the column. A start at or past the
    // end gives the height, and the backward search then covers the whole column.
    int64_t hint = std::clamp<int64_t>(w.start_idx, 0, height);
    for (long long k = 0; k < w.visible_len; ++k) {
        const int64_t t = shown[size_t(k)];
        // Consecutive bars match here without a search.
        if (hint < height && times[size_t(hint)] == t) {
            w.rows[size_t(k)] = hint++;
            continue;
        }
        // The binary searches need bar times in ascending order. With times 10, 20, 30, 40, shown
        // bars 20 and 40 and start 1, bar 0 takes row 1 and the hint becomes 2; row 2 holds 30, so
        // the search finds row 3 for bar 1.
        const auto it = std::lower_bound(times.begin() + hint, times.end(), t);
        if (it != times.end() && *it == t) {
            w.rows[size_t(k)] = int64_t(it - times.begin());
            hint = w.rows[size_t(k)] + 1;
        } else if (const auto back = std::lower_bound(times.begin(), times.begin() + hint, t);
                   back != times.begin() + hint && *back == t) {
            // A match before the hint leaves the hint where it is, so later bars still search
            // forward from the furthest point reached.
            w.rows[size_t(k)] = int64_t(back - times.begin());
        }
    }
    return w;
}

void IndicatorManager::_report_failure(const IndicatorItem& item, const QString& message) {
    // The insert fails for a pair already present, so an indicator failing the same way on each
    // redraw is logged once, while a different message from it is still logged.
    if (!_reported.insert({item.indicator_id, message}).second) return;
    write_core_line(QStringLiteral("Indicator %1 (%2) not redrawn: %3").arg(item.name, item.indicator_id, message));
}

void IndicatorManager::redraw_all() {
    if (items.empty()) return;
    const std::optional<RedrawWindow> window = _redraw_window();
    if (!window) return;
    const RedrawWindow& w = *window;

    // The copy holds shared ownership, so the loop and the record in hand stay valid even if a
    // redraw changes the list.
    const std::vector<ItemPtr> snapshot = items;
    for (const ItemPtr& record : snapshot) {
        IndicatorItem& item = *record;
        try {
            if (item.kind == "external") {
                _redraw_external(item);
                continue;
            }
            _redraw_built_in(item, w);
        } catch (const std::exception& error) {
            if (item.kind == "external")
                _set_external_error(item, error);
            else
                _report_failure(item, QString::fromUtf8(error.what()));
        }
    }
    _update_overlay_label_positions();
}

void IndicatorManager::_redraw_built_in(IndicatorItem& item, const RedrawWindow& w) {
    const QString name = item.name.toUpper();
    // Tested before the kind, so this name goes to its own redraw whatever kind the record has. A
    // record that matches no branch is left as it is, without an error.
    if (name == "SUPERTREND") {
        _redraw_supertrend(item, w);
    } else if (item.kind == "overlay") {
        if (name == "VOLUME_PROFILE")
            _redraw_volume_profile(item, w.visible_df);
        else if (name == "BOLLINGER")
            _redraw_bollinger(item, w);
        else if (name == "ICHIMOKU")
            _redraw_ichimoku(item, w);
        else if (name == "VWAP")
            _redraw_vwap(item, w);
        else if (name == "SMA" || name == "EMA")
            _redraw_ma(item, w);
        else if (name == "PIVOT")
            _redraw_pivot(item, w.full_df);
    } else if (item.kind == "rsi") {
        _redraw_rsi(item, w);
    } else if (item.kind == "macd") {
        _redraw_macd(item, w);
    } else if (item.kind == "stochastic") {
        _redraw_stochastic(item, w);
    } else if (item.kind == "atr" || item.kind == "cci" || item.kind == "adx") {
        _redraw_oscillator(item, w);
    } else if (name == "WILLIAMS_R") {
        _redraw_williams_r(item, w);
    } else if (name == "OBV") {
        _redraw_obv(item, w);
    }
}

std::optional<std::pair<double, double>> IndicatorManager::overlay_y_range() const {
    // Starting from inverted infinities lets the first finite value set both ends: 3, NaN, 7 gives
    // 3 and 7.
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    bool any = false;
    auto take = [&](QGraphicsItem* graphics) {
        // Items that are not curves are passed over, as is a null pointer, for which the cast also
        // yields null.
        const auto* curve = dynamic_cast<const plot::CurveItem*>(graphics);
        if (!curve) return;
        for (double v : curve->getData().second) {
            if (!std::isfinite(v)) continue;
            lo = std::min(lo, v);
            hi = std::max(hi, v);
            any = true;
        }
    };
    for (const ItemPtr& record : items) {
        // The volume profile is left out, so its bars do not widen the range.
        if (record->kind != "overlay" || record->name == "VOLUME_PROFILE") continue;
        if (record->name == "BOLLINGER" || record->name == "ICHIMOKU") {
            if (record->sub_items)
                for (QGraphicsItem* line : *record->sub_items) take(line);
        } else if (record->item) {
            take(record->item);
        }
    }
    // Without this check, overlays with no finite value would return the inverted infinities as a
    // range.
    if (!any) return std::nullopt;
    return std::pair{lo, hi};
}

}  // namespace tessaro::indicators
