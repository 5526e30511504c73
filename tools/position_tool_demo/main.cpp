// Position tools on a replaying chart of 120 hourly candles built from five-minute ticks: one tool
// before its entry, one running towards its target, one stopped at its target, one stopped at its
// stop and one past its right edge; long tools, or short ones with --short; --drag ROLE moves one
// handle of the running tool without settling the drag; --english shows the English interface.
#include "data/tick_arrays.h"
#include "drawing/chart_drawing_manager.h"
#include "drawing/position_tool_handle.h"
#include "platform/frame/column.h"
#include "platform/plot/curve_item.h"
#include "platform/plot/layout_widget.h"
#include "platform/plot/plot_item.h"
#include "platform/plot/view_box.h"
#include "support/ui_language.h"

#include <QApplication>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

using namespace tessaro;

constexpr int BARS = 120;
// Twelve five-minute ticks make the one-hour bar that timeframe() reports as H1; change one and
// the others must follow.
constexpr int TICKS_PER_BAR = 12;
// The bar the replay stands in. The curve ends here, and the tools' windows below are placed
// around it.
constexpr int NOW_BAR = 100;
// 64-bit on purpose: a tick is 300,000,000 microseconds, so a product with a tick index soon
// passes the 32-bit range.
constexpr int64_t TICK_MICROS = 5 * 60 * MICROS_PER_SECOND;

// A pure function of the tick index, so the bars, the ticks and the levels of the tools all agree.
// Over the 1440 ticks the waves add at most 42 either way and the drift under 29, which keeps the
// price between 1958 and 2071.
double price_at(int tick) { return 2000.0 + 30.0 * std::sin(tick / 40.0) + 12.0 * std::sin(tick / 7.0) + 0.02 * tick; }

// Builds its bars and ticks once in the constructor and hands out the same frames afterwards; the
// replay time is fixed too, so nothing moves while the picture is made.
class ReplayChart : public drawing::DrawingChart {
public:
    ReplayChart(plot::PlotItem* plot, DateTime start) : _plot(plot) {
        std::vector<int64_t> tick_ns, bar_us;
        std::vector<double> bids, asks, highs, lows, closes;
        for (int i = 0; i < BARS * TICKS_PER_BAR; ++i) {
            // Ticks are stored in nanoseconds and bars in microseconds; each must match the
            // TimeUnit given to its column below.
            tick_ns.push_back((start.micros() + i * TICK_MICROS) * 1000);
            bids.push_back(price_at(i));
            asks.push_back(price_at(i) + 0.2);
        }
        for (int b = 0; b < BARS; ++b) {
            bar_us.push_back(start.micros() + int64_t(b) * TICKS_PER_BAR * TICK_MICROS);
            // A half-open range of this bar's ticks: bar 2 covers ticks 24 to 35, and its close is
            // tick 35. Bars are made from bids alone, so the spread never shows in them.
            const auto first = bids.begin() + b * TICKS_PER_BAR, last = first + TICKS_PER_BAR;
            highs.push_back(*std::max_element(first, last));
            lows.push_back(*std::min_element(first, last));
            closes.push_back(*(last - 1));
        }
        _bars = frame::Frame::make({frame::Column::from_datetime("datetime", bar_us, frame::TimeUnit::Microseconds),
                                    frame::Column::from_float64("high", highs), frame::Column::from_float64("low", lows),
                                    frame::Column::from_float64("close", closes)});
        _ticks = frame::Frame::make({frame::Column::from_datetime("datetime", tick_ns, frame::TimeUnit::Nanoseconds),
                                     frame::Column::from_float64("bid", bids), frame::Column::from_float64("ask", asks)});
        // Six ticks into bar 100, which is 100 hours and 30 minutes after the start: the current
        // bar is half formed.
        _now = start.add_micros((int64_t(NOW_BAR) * TICKS_PER_BAR + 6) * TICK_MICROS);
        _closes = closes;
    }
    bool has_chart() const override { return true; }
    frame::FramePtr plot_data() const override { return _bars; }
    plot::PlotItem* plot_item() const override { return _plot; }
    std::optional<DateTime> current_time() const override { return _now; }
    QString timeframe() const override { return QStringLiteral("H1"); }
    frame::FramePtr tick_frame() const override { return _ticks; }
    TickArraysPtr tick_arrays(const frame::FramePtr& ticks) override {
        // Built on the first call and kept. Later calls ignore their argument, which holds as long
        // as the caller passes the one frame that tick_frame() returns.
        if (!_arrays) _arrays = make_tick_arrays(ticks);
        return _arrays;
    }
    // Public because main() draws its curve from these values.
    std::vector<double> _closes;

private:
    plot::PlotItem* _plot;
    frame::FramePtr _bars, _ticks;
    TickArraysPtr _arrays;
    std::optional<DateTime> _now;
};

// Highest or lowest bid from the first tick of `from_bar` up to, not including, the first tick of
// `to_bar`. The end is capped after the replay's bar: bars 12 to 26 read ticks 144 to 311, while
// an end of 112 stops at tick 1211.
double window_extreme(int from_bar, int to_bar, bool highest) {
    double v = price_at(from_bar * TICKS_PER_BAR);
    for (int i = from_bar * TICKS_PER_BAR; i < std::min(to_bar, NOW_BAR + 1) * TICKS_PER_BAR; ++i)
        v = highest ? std::max(v, price_at(i)) : std::min(v, price_at(i));
    return v;
}

// The order carries the meaning: entry at the left edge, entry at the right edge, target, stop.
// Target and stop reuse the left edge, so only the second point gives the width.
std::vector<drawing::DrawingInputPoint> points(double left, double right, double entry, double target, double stop) {
    return {QPointF(left, entry), QPointF(right, entry), QPointF(left, target), QPointF(left, stop)};
}

}  // namespace

int main(int argc, char** argv) {
    // Sends the standard paths to Qt's test locations, before anything here can ask for one of
    // them.
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    QString output = QStringLiteral("/tmp/position_tool_demo.png");
    bool shorts = false;
    QString drag_role;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        // The inner ++i consumes the value, so it is not read as an option itself. An option at
        // the end without its value is ignored, as is an unknown one.
        if (arg == QLatin1String("--screenshot") && i + 1 < argc) output = QString::fromLocal8Bit(argv[++i]);
        if (arg == QLatin1String("--short")) shorts = true;
        if (arg == QLatin1String("--drag") && i + 1 < argc) drag_role = QString::fromLocal8Bit(argv[++i]);
        if (arg == QLatin1String("--english")) set_ui_language(QStringLiteral("en"));
    }

    plot::PlotWidget widget;
    widget.resize(1500, 900);
    plot::PlotItem* plot = widget.plotItem();
    auto host = std::make_unique<ReplayChart>(plot, DateTime::from_fields(2024, 1, 1));
    // Kept because `host` is moved into the manager below. The object itself stays where it is, so
    // the pointer is good for as long as the manager holds the chart.
    ReplayChart* chart = host.get();
    plot::Vec xs, ys;
    // Stops at the replay's bar so the curve shows no future prices. The half puts each close in
    // the middle of its bar's unit of width.
    for (int b = 0; b <= NOW_BAR; ++b) {
        xs.push_back(b + 0.5);
        ys.push_back(chart->_closes[size_t(b)]);
    }
    plot->addItem(new plot::CurveItem(xs, ys, QPen(QColor("#9598A1"), 0)));
    drawing::ChartDrawingManager manager(plot, nullptr, std::move(host));

    const QString type = shorts ? QStringLiteral("short_position") : QStringLiteral("long_position");
    // Turns a distance in the winning direction into a price change: +70 is above the entry for a
    // long tool and below it for a short one.
    const double sign = shorts ? -1.0 : 1.0;
    const auto add = [&](int left, int right, double entry, double target, double stop) {
        manager.add_object(type, points(left, right, entry, target, stop));
    };
    const auto entry_of = [](int bar) { return price_at(bar * TICKS_PER_BAR); };
    // Stopped at the target: the target inside the window's range on the winning side.
    {
        const int l = 12, r = 26;
        const double e = entry_of(l), reach = shorts ? window_extreme(l, r, false) : window_extreme(l, r, true);
        // The target sits 80% of the way to the best price in the window, so the price is sure to
        // cross it. An entry of 2000 with a high of 2030 gives a long target of 2024 and a stop of
        // 1940.
        add(l, r, e, e + (reach - e) * 0.8, e - sign * 60);
    }
    // Stopped at the stop.
    {
        const int l = 28, r = 44;
        const double e = entry_of(l), reach = shorts ? window_extreme(l, r, true) : window_extreme(l, r, false);
        // The mirror case: here `reach` is the worst price of the window and the stop lies 80% of
        // the way to it, while the target is 80 away, outside the range the price covers.
        add(l, r, e, e + sign * 80, e + (reach - e) * 0.8);
    }
    // Past the right edge without a hit.
    {
        const int l = 48, r = 60;
        const double e = entry_of(l);
        // The entry is about 2047, so levels 100 away lie outside the 1958 to 2071 that the price
        // can cover, and the window closes with neither touched.
        add(l, r, e, e + sign * 100, e - sign * 100);
    }
    // Running towards the target: the replay is inside the window.
    {
        const int l = 88, r = 112;
        const double e = entry_of(l);
        // This has to stay the fourth tool added: the drag code below finds it as objects[3].
        add(l, r, e, e + sign * 70, e - sign * 70);
    }
    // Before its entry: the entry lies beyond every price since its left edge.
    {
        const int l = 64, r = 80;
        // The worst price for the trader from bar 64 up to the replay: the lowest for a long tool,
        // the highest for a short one.
        const double far = (shorts ? window_extreme(l, NOW_BAR + 1, true) : window_extreme(l, NOW_BAR + 1, false));
        // With a low of 1985 a long entry lands at 1977, its target at 2002 and its stop at 1965.
        // The price never came down to 1977, so the entry is still waiting.
        const double e = far - sign * 8;
        add(l, r, e, e + sign * 25, e - sign * 12);
    }
    // Fixed by hand so that both the long and the short variant fit, with the levels 100 away from
    // their entry included.
    widget.getViewBox()->setRange(plot::Range{0, 118}, plot::Range{1860, 2150}, 0.0);
    manager.update_objects(nullptr);
    manager.update_position_progress();

    if (!drag_role.isEmpty()) {
        // The running tool, caught in the middle of a drag of one handle: the progress is hidden
        // and the label texts wait for the drag to settle.
        const auto& obj = manager.objects[3];
        manager._set_position_handles_visible(obj, true);
        // Target and stop both move away from the entry, whichever way the tool faces. A role that
        // is none of the three named shifts left by 8, and one that matches no handle moves
        // nothing.
        const QPointF move = drag_role == QLatin1String("entry")    ? QPointF(-6, sign * 10)
                             : drag_role == QLatin1String("target") ? QPointF(0, sign * 25)
                             : drag_role == QLatin1String("stop")   ? QPointF(0, -sign * 20)
                                                                    : QPointF(-8, 0);
        for (const auto& [role, handle] : obj->position_handles)
            if (role == drag_role) handle->setPos(handle->pos() + move);
    }
    widget.show();
    // A drag is pictured after 30 ms instead of 300, while its label texts are still waiting. The
    // callback runs inside app.exec(), so its references to main()'s variables are still good.
    QTimer::singleShot(drag_role.isEmpty() ? 300 : 30, &app, [&] {
        const bool saved = widget.grab().save(output);
        std::printf("%s %s\n", saved ? "saved" : "could not save", qPrintable(output));
        // This code becomes the return value of app.exec(), so a picture that could not be saved
        // makes the program fail.
        app.exit(saved ? 0 : 1);
    });
    return app.exec();
}
