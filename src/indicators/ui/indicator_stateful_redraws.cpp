// The redraws of the overlays that keep state between passes or reuse their plot items: the
// Supertrend (stored rows, extended as the frame grows), Bollinger (bands fitted to the window),
// Ichimoku (lines and a rebuilt cloud), the volume profile (bars updated in place) and pivots
// (lines moved to the new levels).

#include "chart/chart_widget.h"
#include "indicators/ui/indicator_manager.h"
#include "indicators/ui/indicator_manager_p.h"
#include "platform/base/core_log.h"
#include "platform/base/error.h"
#include "platform/plot/bar_item.h"
#include "platform/plot/curve_item.h"
#include "platform/plot/fill_between_item.h"
#include "platform/plot/infinite_line.h"
#include "platform/plot/plot_item.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace tessaro::indicators {

using detail::visible_values;
using detail::whole;

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double CLOUD_Z = -10;
constexpr double PROFILE_LONGEST = 50;  // window positions of the bin with the most volume

// The Supertrend arrays belong to the first rows of `frame` while its first row and the row of
// their last element carry the bar times they were computed at.
bool continues_rows(const IndicatorItem& item, const frame::Frame& frame) {
    const auto stored = int64_t(item.st_full.size());
    if (stored == 0) return true;
    if (frame.height() < stored) return false;
    if (!item.st_first_time || !item.st_last_time) return !detail::row_time(frame, 0).has_value();
    return detail::row_time(frame, 0) == item.st_first_time && detail::row_time(frame, stored - 1) == item.st_last_time;
}

// The prices of a row that the Supertrend reads; none past the frame's rows.
std::optional<std::array<double, 3>> bar_prices(const frame::Frame& frame, int64_t row) {
    if (row < 0 || row >= frame.height()) return std::nullopt;
    return std::array<double, 3>{frame.column("high").as_double(row), frame.column("low").as_double(row),
                                 frame.column("close").as_double(row)};
}

// The last stored row's bar no longer has the prices it was computed from.
bool last_bar_changed(const IndicatorItem& item, const frame::Frame& frame) {
    const auto stored = int64_t(item.st_full.size());
    return stored > 0 && bar_prices(frame, stored - 1) != item.st_last_bar;
}

void set_points(plot::CurveItem* curve, const plot::Vec& x, const plot::Vec& y) {
    try {
        curve->setData(x, y);
    } catch (const std::exception&) {
        log_caught_failure("setting an indicator curve's points");
        // The curve keeps what it showed.
    }
}

QColor colour_or(const std::optional<QColor>& value, const char* key) {
    if (!value) throw Error(std::string("Thiếu khóa: ") + key);
    return *value;
}

}  // namespace

namespace detail {

std::optional<int64_t> row_time(const frame::Frame& frame, int64_t row) {
    const frame::Column* times = frame.find("datetime");
    if (!times || !times->type().is_datetime() || row < 0 || row >= frame.height()) return std::nullopt;
    return times->i64()[size_t(row)];
}

void anchor_supertrend(IndicatorItem& item, const frame::Frame& frame) {
    const auto n = int64_t(item.st_full.size());
    item.st_first_time = n > 0 ? row_time(frame, 0) : std::nullopt;
    item.st_last_time = n > 0 ? row_time(frame, n - 1) : std::nullopt;
    item.st_last_bar = n > 0 ? bar_prices(frame, n - 1) : std::nullopt;
}

CloudPoints cloud_points(const Ichimoku& ich, const RedrawWindow& w) {
    const plot::Vec a = visible_values(ich.span_a, w), b = visible_values(ich.span_b, w);
    CloudPoints points;
    for (qsizetype k = 0; k < a.size(); ++k) {
        if (!std::isfinite(a[k]) || !std::isfinite(b[k])) continue;
        points.x.push_back(w.x_visible[k]);
        points.a.push_back(a[k]);
        points.b.push_back(b[k]);
    }
    return points;
}

StatefulCounters& stateful_counters() {
    static StatefulCounters counters;
    return counters;
}

}  // namespace detail

void IndicatorManager::_redraw_supertrend(IndicatorItem& item, const RedrawWindow& w) {
    if (!item.sub_items || item.sub_items->size() < 2) return;
    const frame::Frame& full = *w.full_df;
    const int64_t current_len = full.height();
    const int period = whole(item.period, 10);
    const double multiplier = item.multiplier.value_or(3.0);

    const auto stored = int64_t(item.st_full.size());
    const bool continues = continues_rows(item, full);
    if (!continues || stored < current_len || (stored == current_len && last_bar_changed(item, full))) {
        // The recursion goes on from the state before the last stored row, which is computed
        // again: its bar may have been forming. Rows of another frame are computed afresh, since
        // every stored value would be drawn against the wrong bar.
        Supertrend st{std::move(item.st_full), std::move(item.trend_full), continues ? item.st_carry : SupertrendCarry{}};
        int64_t computed = 0;
        try {
            computed = _continue_supertrend(full, period, multiplier, st);
        } catch (...) {
            // A frame it cannot read (checked before any row is touched) leaves the rows stored.
            item.st_full = std::move(st.values);
            item.trend_full = std::move(st.trends);
            throw;
        }
        detail::stateful_counters().supertrend_rows_computed += computed;
        item.st_full = std::move(st.values);
        item.trend_full = std::move(st.trends);
        item.st_carry = st.carry;
        detail::anchor_supertrend(item, full);
    }

    // Each curve gets only the bars of its own trend, so it runs straight across the other's.
    plot::Vec up_x, up_y, down_x, down_y;
    const auto rows = int64_t(std::min(item.st_full.size(), item.trend_full.size()));
    for (size_t k = 0; k < w.rows.size(); ++k) {
        const int64_t row = w.rows[k];
        if (row < 0 || row >= rows) continue;  // past the arrays: NaN and trend 0
        const double value = item.st_full[size_t(row)];
        if (!std::isfinite(value)) continue;
        const int trend = item.trend_full[size_t(row)];
        if (trend == 1) {
            up_x.push_back(w.x_visible[qsizetype(k)]);
            up_y.push_back(value);
        } else if (trend == -1) {
            down_x.push_back(w.x_visible[qsizetype(k)]);
            down_y.push_back(value);
        }
    }
    if (auto* up = dynamic_cast<plot::CurveItem*>(item.sub_items->at(0))) set_points(up, up_x, up_y);
    if (auto* down = dynamic_cast<plot::CurveItem*>(item.sub_items->at(1))) set_points(down, down_x, down_y);
}

void IndicatorManager::_redraw_bollinger(IndicatorItem& item, const RedrawWindow& w) {
    if (!item.period) throw Error("Thiếu khóa: period");
    const SeriesResult bands = _calc_series(QStringLiteral("BOLLINGER"), {*item.period, item.k.value_or(2.0)});
    if (!bands || bands->size() != 3 || !item.sub_items) return;
    const auto window = qsizetype(w.visible_len);
    const size_t pairs = std::min(bands->size(), item.sub_items->size());
    for (size_t i = 0; i < pairs; ++i) {
        auto* line = dynamic_cast<plot::CurveItem*>(item.sub_items->at(i));
        if (!line) continue;
        const frame::FloatSeries band = frame::FloatSeries::from_column((*bands)[i]);
        const auto n = qsizetype(band.values.size());
        // The band's last value falls on the last visible bar: a longer band gives its tail, a
        // shorter one starts that many positions into the window.
        plot::Vec y;
        if (n >= window)
            y = plot::Vec(band.values.end() - window, band.values.end());
        else if (n > 0) {
            y = plot::Vec(window - n, NaN);
            y.append(plot::Vec(band.values.begin(), band.values.end()));
        }
        const plot::Vec x = y.isEmpty() ? plot::Vec{} : w.x_visible.mid(0, y.size());
        const auto [fx, fy] = detail::finite_points(x, y);
        if (fx.size() >= 2)
            line->setData(fx, fy);
        else
            line->setData({}, {});
    }
}

void IndicatorManager::_redraw_ichimoku(IndicatorItem& item, const RedrawWindow& w) {
    const Ichimoku ich = _ichimoku(*w.full_df, whole(item.tenkan, 9), whole(item.kijun, 26), whole(item.senkou, 52));
    if (!item.sub_items) throw Error("Thiếu khóa: sub_items");
    const frame::Column* series[] = {&ich.tenkan, &ich.kijun, &ich.span_a, &ich.span_b, &ich.chikou};
    const size_t lines = std::min<size_t>(5, item.sub_items->size());
    for (size_t i = 0; i < lines; ++i) {
        auto* line = dynamic_cast<plot::CurveItem*>(item.sub_items->at(i));
        if (!line) continue;
        detail::set_finite_data(line, w.x_visible, visible_values(*series[i], w));
    }

    plot::PlotItem* price = chart->candle_plot();
    for (plot::FillBetweenItem* fill : item.cloud_items) detail::remove_quietly(price, fill);
    item.cloud_items.clear();
    item.cloud_curves.clear();  // owned by their fills, which are gone

    const detail::CloudPoints cloud = detail::cloud_points(ich, w);
    if (cloud.x.size() < 2) return;
    if (!price) throw Error("Biểu đồ chưa có bảng vẽ");

    const float opacity = float(item.cloud_opacity.value_or(0.3));
    QColor up = _drawn(item, item.colors ? item.colors->span_a : QColor(QStringLiteral("#00FF00")));
    QColor down = _drawn(item, item.colors ? item.colors->span_b : QColor(QStringLiteral("#FF0000")));
    up.setAlphaF(std::clamp(opacity, 0.0f, 1.0f));
    down.setAlphaF(std::clamp(opacity, 0.0f, 1.0f));

    std::vector<plot::FillBetweenItem*> fills;
    std::vector<plot::CurveItem*> edges;
    try {
        for (const CloudSegment& run : _get_cloud_segments(cloud.x, cloud.a, cloud.b)) {
            if (run.x.size() < 2) continue;
            const plot::Vec rx(run.x.begin(), run.x.end());
            auto* upper = new plot::CurveItem(rx, plot::Vec(run.a.begin(), run.a.end()), QPen(Qt::NoPen));
            auto* lower = new plot::CurveItem(rx, plot::Vec(run.b.begin(), run.b.end()), QPen(Qt::NoPen));
            auto* fill = new plot::FillBetweenItem(upper, lower, QBrush(run.state == 1 ? up : down));
            // The edges are never shown: they go with their fill.
            upper->setParent(fill);
            lower->setParent(fill);
            fill->setZValue(CLOUD_Z);
            fills.push_back(fill);
            price->addItem(fill);
            edges.push_back(upper);
            edges.push_back(lower);
        }
    } catch (...) {
        // A cloud half built would stay on the plot with no record naming it.
        for (plot::FillBetweenItem* fill : fills) detail::remove_quietly(price, fill);
        throw;
    }
    item.cloud_items = std::move(fills);
    item.cloud_curves = std::move(edges);
}

plot::BarItem::Opts detail::volume_profile_bar(const VolumeProfile& vp, size_t i, const QBrush& brush) {
    const double most = vp.volumes.empty() ? 0 : *std::max_element(vp.volumes.begin(), vp.volumes.end());
    plot::BarItem::Opts opts;
    opts.x0 = plot::Vec{0.0};
    opts.x1 = plot::Vec{(i < vp.volumes.size() ? vp.volumes[i] : 0.0) / std::max(most, 1.0) * PROFILE_LONGEST};
    opts.y = plot::Vec{vp.centres[i]};
    opts.height = plot::Vec{vp.edges.size() >= 2 ? vp.edges[1] - vp.edges[0] : 1.0};
    opts.brush = brush;
    opts.pen = QPen(Qt::NoPen);
    return opts;
}

void IndicatorManager::_redraw_volume_profile(IndicatorItem& item, const frame::FramePtr& visible_df) {
    const int num_bars = whole(item.num_bars, 20);
    const VolumeProfile vp = _volume_profile(*visible_df, num_bars);
    if (vp.centres.empty()) return;
    QColor fill = _drawn(item, item.hist_color.value_or(QColor(QStringLiteral("blue"))));
    fill.setAlphaF(float(std::clamp(item.opacity.value_or(0.5), 0.0, 1.0)));
    const QBrush brush(fill);
    if (!item.sub_items) item.sub_items.emplace();
    std::vector<QGraphicsItem*>& bars = *item.sub_items;
    plot::PlotItem* price = chart->candle_plot();

    const auto bins = std::min<size_t>(size_t(std::max(num_bars, 0)), vp.centres.size());
    for (size_t i = 0; i < bins; ++i) {
        const plot::BarItem::Opts opts = detail::volume_profile_bar(vp, i, brush);
        if (i < bars.size()) {
            auto* bar = dynamic_cast<plot::BarItem*>(bars[i]);
            if (!bar) throw Error("Chỉ báo không có đường vẽ");
            bar->setOpts(opts);
            continue;
        }
        if (!price) throw Error("Biểu đồ chưa có bảng vẽ");
        auto* bar = new plot::BarItem(opts);
        price->addItem(bar);
        bars.push_back(bar);
        ++detail::stateful_counters().profile_items_created;
    }
    while (bars.size() > bins) {
        QGraphicsItem* surplus = bars.back();
        bars.pop_back();
        detail::remove_quietly(price, surplus);
    }
}

void IndicatorManager::_redraw_pivot(IndicatorItem& item, const frame::FramePtr& full_df) {
    if (!item.type) throw Error("Thiếu khóa: type");
    const PivotLevels levels =
        _pivot_points(*full_df, item.type->toStdString(), item.timeframe.value_or(QStringLiteral("Daily")).toStdString());
    if (levels.empty()) return;
    const QColor colours[] = {_drawn(item, colour_or(item.pp_color, "pp_color")),
                              _drawn(item, colour_or(item.r1s1_color, "r1s1_color")),
                              _drawn(item, colour_or(item.r2s2_color, "r2s2_color")),
                              _drawn(item, colour_or(item.r3s3_color, "r3s3_color"))};
    if (!item.sub_items) throw Error("Thiếu khóa: sub_items");
    // Each line goes with the level it was made for, named by its label: creation skips the
    // levels at or below zero, so the lines and the levels need not line up by position.
    for (QGraphicsItem* sub : *item.sub_items) {
        auto* line = dynamic_cast<plot::InfiniteLine*>(sub);
        if (!line || !line->label()) continue;
        const std::string name = line->label()->toPlainText().toStdString();
        const auto level = std::find_if(levels.begin(), levels.end(), [&](const auto& l) { return l.first == name; });
        if (level == levels.end()) continue;
        const int index = name == "R1" || name == "S1"   ? 1
                          : name == "R2" || name == "S2" ? 2
                          : name == "R3" || name == "S3" || name == "R4" || name == "S4" ? 3
                                                                                         : 0;
        line->setPos(level->second);
        line->setPen(plot::makePen(colours[index], 1, Qt::DashLine));
        line->label()->setColor(colours[index]);
    }
}

}  // namespace tessaro::indicators
