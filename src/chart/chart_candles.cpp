// Candle and line drawing: the full redraw from the candle caches, the incremental update of the
// existing items, the wick curves and the last-candle text.

#include "chart/chart_counters.h"
#include "chart/chart_lines_p.h"
#include "chart/chart_widget.h"
#include "chart/chart_widget_p.h"
#include "chart/constants.h"
#include "data/bars.h"
#include "platform/base/error.h"
#include "platform/base/number_format.h"
#include "platform/plot/types.h"
#include "platform/plot/view_box.h"
#include "support/clock.h"
#include "support/time_utils.h"
#include "support/ui_text.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tessaro {

namespace cc = chart_constants;

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
const char* const PRICE_COLUMNS[] = {"open", "high", "low", "close"};

// Volume is not asked for: both drawing paths put zeros in its place when the column is missing.
bool has_price_columns(const frame::Frame& frame) {
    for (const char* name : PRICE_COLUMNS)
        if (!frame.has_column(name)) return false;
    return true;
}

// The last-candle text of a frame's last row, its prices with `decimals` digits; the full drawing
// separates the prices after the open by spaces, the incremental update by " | ". Without
// `show_time` (the fund challenge's hidden calendar) the text starts at the open.
QString last_candle_text(const frame::Frame& frame, int decimals, bool piped, bool show_time = true) {
    // An empty frame gives row -1, which frame_time_at answers with no time, so the text is
    // refused below rather than read out of range.
    const int64_t row = frame.height() - 1;
    const std::optional<DateTime> time = detail::frame_time_at(frame.column("datetime"), row);
    // The time must be readable even when `show_time` is false, since this check comes before the
    // choice of text.
    if (!time) throw Error("Không đọc được thời gian của nến cuối");
    const auto price = [&](const char* name) {
        return fixed_point_text(frame.column(name).as_double(row), decimals);
    };
    const QString sep = piped ? QStringLiteral(" | ") : QStringLiteral(" ");
    const QString prices = QStringLiteral("O: ") + price("open") + sep + QStringLiteral("H: ") + price("high") + sep +
                           QStringLiteral("L: ") + price("low") + sep + QStringLiteral("C: ") + price("close");
    if (!show_time) return prices;
    return QStringLiteral("Time: ") + QString::fromStdString(time->strftime("%Y-%m-%d %H:%M")) + QStringLiteral(" | ") +
           prices;
}

// The wick curve of the selected candles: (x, low), (x, high), (x, NaN) for each, in order.
template <typename X>
std::pair<plot::Vec, plot::Vec> wick_arrays(const std::vector<X>& x, const std::vector<double>& lows,
                                            const std::vector<double>& highs, const std::vector<uint8_t>& mask) {
    // The count takes entries equal to 1 while the loop takes any nonzero entry, so a mask must
    // hold only 0 and 1; another value would make the loop write past the end of both arrays.
    const auto selected = qsizetype(std::count(mask.begin(), mask.end(), uint8_t(1)));
    plot::Vec wx(selected * 3), wy(selected * 3);
    qsizetype k = 0;
    for (size_t i = 0; i < mask.size(); ++i) {
        if (!mask[i]) continue;
        const double xi = double(x[i]);
        wx[k] = wx[k + 1] = wx[k + 2] = xi;
        wy[k] = lows[i];
        wy[k + 1] = highs[i];
        // Only y is NaN; x repeats. Two candles at x 4 and 5 give six points, with a NaN point
        // between the high of the first and the low of the second.
        wy[k + 2] = NaN;
        k += 3;
    }
    return {wx, wy};
}

// The bodies of the selected candles: x, bottom, height (bottom the lower of open and close).
struct Bodies {
    plot::Vec x, bottom, height;
};
// The mask marks rising candles, so the falling ones are the rest: for {1, 0, 1} the count is 2
// with `up` true and 3 - 2 = 1 with it false. As in wick_arrays, entries must be 0 or 1.
qsizetype count_of(const std::vector<uint8_t>& mask, bool up) {
    const auto set = qsizetype(std::count(mask.begin(), mask.end(), uint8_t(1)));
    return up ? set : qsizetype(mask.size()) - set;
}
template <typename X>
Bodies body_arrays(const std::vector<X>& x, const std::vector<double>& opens, const std::vector<double>& closes,
                   const std::vector<uint8_t>& mask, bool up) {
    const qsizetype n = count_of(mask, up);
    Bodies b{plot::Vec(n), plot::Vec(n), plot::Vec(n)};
    qsizetype k = 0;
    for (size_t i = 0; i < mask.size(); ++i) {
        if (bool(mask[i]) != up) continue;
        b.x[k] = double(x[i]);
        // The side taken from the mask keeps the height from going negative: open 10 and close 8
        // is a falling candle with bottom 8 and height 2. Equal open and close count as rising and
        // give height 0.
        b.bottom[k] = up ? opens[i] : closes[i];
        b.height[k] = up ? closes[i] - opens[i] : opens[i] - closes[i];
        ++k;
    }
    return b;
}

// The volume bars of one direction: x and height.
template <typename X>
std::pair<plot::Vec, plot::Vec> volume_arrays(const std::vector<X>& x, const std::vector<double>& volumes,
                                              const std::vector<uint8_t>& mask, bool up) {
    // Sized by the same rule as the bodies, so a candle and its volume bar always fall on the same
    // side.
    const qsizetype n = count_of(mask, up);
    plot::Vec vx(n), vh(n);
    qsizetype k = 0;
    for (size_t i = 0; i < mask.size(); ++i) {
        if (bool(mask[i]) != up) continue;
        vx[k] = double(x[i]);
        vh[k] = volumes[i];
        ++k;
    }
    return {vx, vh};
}

// Turns 0 into 1 and anything else into 0, so the result again holds only the values that the
// counts above rely on.
std::vector<uint8_t> negated(const std::vector<uint8_t>& mask) {
    std::vector<uint8_t> out(mask.size());
    std::transform(mask.begin(), mask.end(), out.begin(), [](uint8_t m) { return uint8_t(!m); });
    return out;
}

constexpr double BODY_WIDTH = 0.4;
constexpr double BODY_Z = 2;
constexpr double CLOSE_LINE_WIDTH_PX = 2;
// Share of the visible price height at the top and bottom edge; a last candle that reaches into it
// asks for a refit.
constexpr double REFIT_EDGE_SHARE = 0.02;

}  // namespace

namespace detail {

// Reads `count` values starting at `from`, or all up to the end when `count` is negative. The
// range is cut at the column's end: with 5 rows, from 3 and count 4, the end is min(5, 7) = 5 and
// two values come back. A start at or past the end gives an empty list.
std::vector<double> column_doubles(const frame::Column& column, int64_t from, int64_t count) {
    const int64_t end = count < 0 ? column.size() : std::min(column.size(), from + count);
    std::vector<double> out;
    if (end <= from) return out;
    out.reserve(size_t(end - from));
    // A float column without nulls is copied in one go; any other column goes cell by cell, so
    // that a null becomes NaN and the result keeps one value per row.
    if (column.type().id == frame::TypeId::Float64 && column.null_count() == 0) {
        const auto values = column.f64();
        out.assign(values.begin() + from, values.begin() + end);
        return out;
    }
    for (int64_t i = from; i < end; ++i) out.push_back(column.is_null(i) ? NaN : column.as_double(i));
    return out;
}

// Gives no time for a row outside the column or a null cell. A datetime column is converted from
// its own unit to microseconds; any other column is read as a number, cut to an integer and left
// to normalize_time to interpret.
std::optional<DateTime> frame_time_at(const frame::Column& column, int64_t row) {
    if (row < 0 || row >= column.size() || column.is_null(row)) return std::nullopt;
    if (column.type().is_datetime())
        return DateTime::from_epoch_micros_checked(unit_to_micros(column.i64()[size_t(row)], column.type().unit));
    return TimeUtils::normalize_time(TimeValue(static_cast<long long>(column.as_double(row))));
}

std::pair<double, double> low_high_extent(const frame::Frame& frame) {
    // NaN propagates as in an array minimum: a fit then refuses the frame instead of using part of it.
    const auto fold = [](const frame::Column& column, bool lowest) {
        // Starting from the infinities means an empty column returns one of them, which the finite
        // check in update_last_candle refuses just as it does NaN.
        double acc = lowest ? INFINITY : -INFINITY;
        for (double v : column_doubles(column)) {
            // Without this test std::min and std::max would keep `acc` when compared with NaN, and
            // the bad value would be passed over silently.
            if (std::isnan(v)) return NaN;
            acc = lowest ? std::min(acc, v) : std::max(acc, v);
        }
        return acc;
    };
    return {fold(frame.column("low"), true), fold(frame.column("high"), false)};
}

// An unreadable colour raises an error instead of being drawn as some default, so callers should
// resolve colours before they touch any item.
QColor chart_color(const QString& text) {
    const QColor color = plot::makeColor(text);
    if (!color.isValid()) throw Error(QStringLiteral("Màu không hợp lệ: %1").arg(text));
    return color;
}

bool is_white_text(const QString& text) {
    const QString lower = text.toLower();
    return lower == QLatin1String("#ffffff") || lower == QLatin1String("white") || lower == QLatin1String("w");
}

}  // namespace detail

// Brings the candle caches up to the frame, then redraws every item of the current chart mode from
// the caches. Without `force_init` only rows beyond _cached_n are read, so a frame that is
// shorter, or whose cached rows have changed, needs `force_init` to be shown as it is.
void ChartWidget::draw_candlestick(const frame::FramePtr& given, bool force_init) {
    ++detail::chart_counters().candle_draws;
    detail::raise_injected_draw_failure();
    if (force_init) _hide_live_replay_candle_overlay();
    const frame::FramePtr frame = given ? given : _plot_data;
    if (!frame) throw Error("Không có dữ liệu nến để vẽ");
    if (frame->height() == 0 || !has_price_columns(*frame)) return;

    // All caches are emptied together with _cached_n at 0, so the block below reads the whole
    // frame again and the parallel vectors keep equal lengths.
    if (!_candle_caches_made || force_init) {
        _candle_caches_made = true;
        _cached_n = 0;
        _cached_x.clear();
        for (auto* cache : {&_cached_opens, &_cached_highs, &_cached_lows, &_cached_closes, &_cached_volumes})
            cache->clear();
        _cached_up_mask.clear();
        _cached_max_vol = 0.0;
        _last_label.reset();
    }

    const int64_t n = frame->height();
    if (n > _cached_n) {
        // With 100 rows cached and 103 in the frame, from is 100 and count 3, and the new candles
        // get x 100, 101 and 102: x is the row number, not the time.
        const int64_t from = _cached_n, count = n - _cached_n;
        // The new rows go into local vectors first; an error while reading one column then leaves
        // no cache longer than the others.
        std::vector<double> opens = detail::column_doubles(frame->column("open"), from, count);
        std::vector<double> highs = detail::column_doubles(frame->column("high"), from, count);
        std::vector<double> lows = detail::column_doubles(frame->column("low"), from, count);
        std::vector<double> closes = detail::column_doubles(frame->column("close"), from, count);
        const frame::Column* volume = frame->find("volume");
        std::vector<double> volumes =
            volume ? detail::column_doubles(*volume, from, count) : std::vector<double>(size_t(count), 0.0);
        // The label is built first: a frame it cannot describe leaves the caches as they were.
        QString label = last_candle_text(*frame, detail::last_candle_decimals(_trading_system), false,
                                         !(_backtest_app && _backtest_app->fund_challenge_enabled()));
        // Once a NaN is met it stays for the rest of the batch, whatever values follow. The
        // explicit test is needed because std::max with a NaN returns its first argument, so the
        // result would depend on the order.
        double batch_max = -INFINITY;
        for (int64_t i = 0; i < count; ++i) {
            _cached_x.push_back(from + i);
            // Equal open and close count as rising; a NaN in either compares false and counts as
            // falling. update_last_candle applies the same rule, so a candle keeps its side
            // between the two paths.
            _cached_up_mask.push_back(closes[size_t(i)] >= opens[size_t(i)]);
            const double v = volumes[size_t(i)];
            batch_max = std::isnan(v) || std::isnan(batch_max) ? NaN : std::max(batch_max, v);
        }
        _cached_opens.insert(_cached_opens.end(), opens.begin(), opens.end());
        _cached_highs.insert(_cached_highs.end(), highs.begin(), highs.end());
        _cached_lows.insert(_cached_lows.end(), lows.begin(), lows.end());
        _cached_closes.insert(_cached_closes.end(), closes.begin(), closes.end());
        _cached_volumes.insert(_cached_volumes.end(), volumes.begin(), volumes.end());
        // Set after the appends: from here each cached vector holds exactly this many entries,
        // which the array builders need because they index them all by the mask.
        _cached_n = n;
        // A NaN maximum compares false: the batch leaves the scale alone.
        if (batch_max > _cached_max_vol) _cached_max_vol = batch_max;
        _last_label = std::move(label);
    }

    _tv_sync_time_axis(frame);
    if (_candle_plot) {
        _candle_plot->hideAxis(QStringLiteral("left"));
        // The right axis stays hidden only when a recorded state says so; with no state recorded
        // yet it is shown.
        const bool right_hidden = _last_axis_visibility_state && !_last_axis_visibility_state->first;
        if (!right_hidden) _candle_plot->showAxis(QStringLiteral("right"));
    }

    const QString up_text = _candle_up;
    const QString down_text = _candle_down;
    const QString up_outline_text = up_text.toLower() == QLatin1String("#ffffff") ? QStringLiteral("k") : up_text;
    // The colours are resolved before any item is hidden or changed, so a bad colour setting
    // raises its error with the old drawing still in place.
    const QColor up_color = detail::chart_color(up_text);
    const QColor down_color = detail::chart_color(down_text);
    const QColor up_outline = detail::chart_color(up_outline_text);

    // Also true on the first draw, when no mode is recorded. Everything is hidden here and each
    // branch below shows its own items again, which is why they call show() on every draw and not
    // just on creation.
    if (!_current_mode || *_current_mode != _chart_mode) {
        _hide_all_items();
        _current_mode = _chart_mode;
    }

    if (_chart_mode == QLatin1String("candlestick") && _candle_plot) {
        // `item` is a reference to the member, so the bar item created on the first draw is reused
        // by later ones. Brush and pen are passed on each draw as well, so a changed candle colour
        // reaches an existing item.
        const auto draw_bodies = [&](plot::BarItem*& item, bool up, const QColor& fill, const QColor& outline) {
            const Bodies b = body_arrays(_cached_x, _cached_opens, _cached_closes, _cached_up_mask, up);
            const QBrush brush = plot::makeBrush(fill);
            const QPen pen = plot::makePen(outline, 1);
            if (!item) {
                item = new plot::BarItem({.x = plot::Vec{}, .height = plot::Vec{}, .width = BODY_WIDTH,
                                          .brush = brush, .pen = pen});
                _candle_plot->addItem(item);
                item->setZValue(BODY_Z);
            }
            item->setOpts({.x = b.x, .y0 = b.bottom, .height = b.height, .width = BODY_WIDTH, .brush = brush,
                           .pen = pen});
            item->show();
        };
        draw_bodies(_up_bars, true, up_color, up_outline);
        draw_bodies(_down_bars, false, down_color, down_color);
        const std::vector<uint8_t> down_mask = negated(_cached_up_mask);
        _draw_wick(_cached_up_mask, up_text, QStringLiteral("up_wick_plot"), true);
        _draw_wick(down_mask, down_text, QStringLiteral("down_wick_plot"), false);
        // _draw_wick leaves an item alone for an empty selection; the full drawing must not keep
        // the wicks of an earlier window on screen.
        const auto clear_if_unselected = [](plot::CurveItem* wick, const std::vector<uint8_t>& mask) {
            if (wick && std::none_of(mask.begin(), mask.end(), [](uint8_t m) { return m != 0; })) wick->setData({}, {});
        };
        clear_if_unselected(_up_wick_plot, _cached_up_mask);
        clear_if_unselected(_down_wick_plot, down_mask);
    } else if (_chart_mode == QLatin1String("line") && _candle_plot) {
        if (!_close_line) {
            _close_line = new plot::CurveItem({}, {}, plot::makePen(up_color, CLOSE_LINE_WIDTH_PX));
            _candle_plot->addItem(_close_line);
        }
        plot::Vec x(static_cast<qsizetype>(_cached_x.size()));
        std::transform(_cached_x.begin(), _cached_x.end(), x.begin(), [](int64_t v) { return double(v); });
        _close_line->setData(x, plot::Vec(_cached_closes.begin(), _cached_closes.end()));
        _close_line->show();
    }

    if (_show_volume) {
        // A copy is cleaned, not the cache: infinite or NaN volumes are drawn as 0 while
        // _cached_volumes keeps what the frame held.
        std::vector<double> display = _cached_volumes;
        for (double& v : display)
            if (!std::isfinite(v)) v = 0;
        _update_volume(display, _cached_x, _cached_up_mask, up_text, down_text, BODY_WIDTH);
    } else {
        _hide_volume_items();
    }

    // The text was built when the caches last grew; a redraw without new rows puts that same text
    // back.
    if (_last_candle_label && _last_label) _last_candle_label->setText(ui_text(*_last_label));
    // From now on update_last_candle changes the existing items in place instead of calling this
    // full draw.
    _candles_initialized = true;
}

// Draws one direction's wicks from the caches into the member that `name` selects, creating the
// curve on first use. The cached x, lows and highs must be as long as `mask`. An empty selection
// returns before the name or colour is looked at.
void ChartWidget::_draw_wick(const std::vector<uint8_t>& mask, const QString& color, const QString& name,
                             bool is_up_candle) {
    if (std::none_of(mask.begin(), mask.end(), [](uint8_t m) { return m != 0; })) return;
    // A white rising wick is drawn in "k" instead; falling wicks keep their colour even when it is
    // white.
    const QString wick_text = is_up_candle && detail::is_white_text(color) ? QStringLiteral("k") : color;
    const QColor wick_color = detail::chart_color(wick_text);
    plot::CurveItem** slot = name == QLatin1String("up_wick_plot")     ? &_up_wick_plot
                             : name == QLatin1String("down_wick_plot") ? &_down_wick_plot
                                                                       : nullptr;
    if (!slot) throw Error(QStringLiteral("Không có mục nến: %1").arg(name));
    const auto [wx, wy] = wick_arrays(_cached_x, _cached_lows, _cached_highs, mask);
    if (!*slot) {
        *slot = new plot::CurveItem();
        if (_candle_plot) _candle_plot->addItem(*slot);
    }
    (*slot)->setData(wx, wy);
    (*slot)->setPen(plot::makePen(wick_color, 1));
    (*slot)->show();
}

// Refreshes the existing items from the whole frame, without reading or writing the candle caches.
// Changes shown here therefore reach the caches only through a full draw with `force_init`, which
// is also what the first call and the failure path use.
void ChartWidget::update_last_candle(const frame::FramePtr& given) {
    const frame::FramePtr frame = given ? given : _plot_data;
    if (!frame || frame->height() == 0) return;
    if (!_candles_initialized) {
        draw_candlestick(frame, true);
        return;
    }
    try {
        const int64_t n = frame->height();
        std::vector<int64_t> x(static_cast<size_t>(n));
        for (int64_t i = 0; i < n; ++i) x[size_t(i)] = i;
        const std::vector<double> opens = detail::column_doubles(frame->column("open"));
        const std::vector<double> highs = detail::column_doubles(frame->column("high"));
        const std::vector<double> lows = detail::column_doubles(frame->column("low"));
        const std::vector<double> closes = detail::column_doubles(frame->column("close"));
        const frame::Column* volume_column = frame->find("volume");
        const std::vector<double> volumes =
            volume_column ? detail::column_doubles(*volume_column) : std::vector<double>(size_t(n), 0.0);
        std::vector<uint8_t> up(static_cast<size_t>(n));
        for (size_t i = 0; i < size_t(n); ++i) up[i] = closes[i] >= opens[i];

        if (_chart_mode == QLatin1String("candlestick")) {
            // A direction with no candles left still gets empty arrays, so a body that has just
            // changed direction disappears from its old item. Colours are not passed here; a new
            // colour is applied by the full draw.
            for (auto [item, is_up] : {std::pair{_up_bars, true}, std::pair{_down_bars, false}}) {
                if (!item) continue;
                const Bodies b = body_arrays(x, opens, closes, up, is_up);
                item->setOpts({.x = b.x, .y0 = b.bottom, .height = b.height, .width = BODY_WIDTH});
            }
            const std::vector<uint8_t> down = negated(up);
            const auto [ux, uy] = wick_arrays(x, lows, highs, up);
            const auto [dx, dy] = wick_arrays(x, lows, highs, down);
            if (_up_wick_plot) _up_wick_plot->setData(ux, uy);
            if (_down_wick_plot) _down_wick_plot->setData(dx, dy);
        } else if (_chart_mode == QLatin1String("line") && _close_line) {
            plot::Vec px(static_cast<qsizetype>(n));
            for (int64_t i = 0; i < n; ++i) px[qsizetype(i)] = double(i);
            _close_line->setData(px, plot::Vec(closes.begin(), closes.end()));
        }
        if (_show_volume) {
            for (auto [item, is_up] : {std::pair{_volume_up_bars, true}, std::pair{_volume_down_bars, false}}) {
                if (!item) continue;
                const auto [vx, vh] = volume_arrays(x, volumes, up, is_up);
                item->setOpts({.x = vx, .height = vh, .width = BODY_WIDTH});
            }
        }

        plot::ViewBox* vb = _candle_plot ? _candle_plot->getViewBox() : nullptr;
        // Raised inside the outer try, so a missing view box is reported and answered with a full
        // draw.
        if (!vb) throw Error("Không có khung nhìn của biểu đồ nến");
        const plot::ViewRange range = vb->viewRange();
        const double price_range = range.y.max - range.y.min;
        // With 100 to 200 in view the margin is 2, so a last high above 198 or a last low below
        // 102 asks for a refit. A view without height uses 0.02 as a plain price distance, which
        // keeps the margin above zero.
        const double margin = price_range > 0 ? price_range * REFIT_EDGE_SHARE : REFIT_EDGE_SHARE;
        const double last_high = highs.back(), last_low = lows.back();
        const bool need_adjust = last_high > range.y.max - margin || last_low < range.y.min + margin;
        // Microseconds divided by 1000 give milliseconds, the unit in which _last_adjust_time is
        // kept and _adjust_cooldown is compared.
        const double now_ms = double(program_clock().now().micros()) / 1000.0;
        // A refit needs the automatic mode, a candle near the edge, no refit under way and the
        // cooldown passed. _is_adjusting stays set through adjust_axes, so an update that arrives
        // from within it takes the other branch and holds the view.
        if (_auto_adjust_y && need_adjust && !_is_adjusting && now_ms - _last_adjust_time > _adjust_cooldown) {
            _is_adjusting = true;
            try {
                // The fit covers the lows and highs of the whole frame, not just the candles in
                // view.
                const auto [y_min, y_max] = detail::low_high_extent(*frame);
                if (!std::isfinite(y_min) || !std::isfinite(y_max)) throw Error("Giá không hữu hạn");
                adjust_axes(vb, {y_min, y_max});
                _last_adjust_time = now_ms;
            } catch (const std::exception& e) {
                // The next update may try again at once: the refit time stays as it was.
                _on_refresh_error(QStringLiteral("update_last_candle.refit"), e);
            }
            // Placed after the inner catch so that a failed refit clears the flag too; left set,
            // it would block every later refit.
            _is_adjusting = false;
        } else {
            // Hold the view: the layer must not rescale on its own while the items' data change.
            vb->setRange(range.x, range.y, 0.0, true);
        }

        const QString label = last_candle_text(*frame, detail::last_candle_decimals(_trading_system), true,
                                               !(_backtest_app && _backtest_app->fund_challenge_enabled()));
        if (_last_candle_label) _last_candle_label->setText(ui_text(label));
    } catch (const std::exception& e) {
        _on_refresh_error(QStringLiteral("update_last_candle"), e);
        // The full draw rebuilds caches and items from the same frame. It runs outside the try, so
        // an error it raises itself goes on to the caller.
        draw_candlestick(frame, true);
    }
}

}  // namespace tessaro
