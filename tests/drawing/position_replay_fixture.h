/*
 * Puts the drawing manager on a chart whose replay state is set through public fields, and the
 * plot in a real scene with a fixed size and range. SetUp hands the chart to the manager and keeps
 * borrowed pointers to it, so a test changes fields through `replay` and then calls the manager.
 * The free functions build bar and tick frames to assign to those fields, and tick arrays are
 * cached per frame with a count of the builds. TearDown undoes the set-up in a fixed order,
 * manager first, then scene.
 */
#pragma once
// A position tool on a replaying fake chart: bars with highs and lows, a tick frame whose arrays
// the chart caches (counting its builds), a replay clock and a timeframe of the test's choice.

#include "data/tick_arrays.h"
#include "drawing/position_tool_handle.h"
#include "drawing/position_tool_keys.h"
#include "drawing_manager_fixture.h"
#include "platform/plot/graphics_scene.h"

namespace tessaro::test {

// The getters return the fields as they stand, with no link between them. `now` is also separate
// from the inherited `clock`, which replay_time() returns, so a test sets each one its code path
// reads.
class ReplayDrawingChart : public FakeDrawingChart {
public:
    TimeValue reference;
    std::optional<DateTime> now;
    std::optional<double> close;
    QString tf = QStringLiteral("H1");
    frame::FramePtr all_bars;
    frame::FramePtr ticks;
    frame::FramePtr cache_source;
    TickArraysPtr cache;
    int builds = 0;

    TimeValue last_reference_time() const override { return reference; }
    std::optional<DateTime> current_time() const override { return now; }
    std::optional<double> last_close_price() const override { return close; }
    QString timeframe() const override { return tf; }
    frame::FramePtr data() const override { return all_bars; }
    frame::FramePtr tick_frame() const override { return ticks; }
    TickArraysPtr tick_arrays(const frame::FramePtr& frame) override {
        // The key is the frame pointer, not its contents: an equal frame built anew counts as
        // another build. The test for `cache` covers the start, when a null frame would match the
        // null `cache_source`.
        if (cache_source == frame && cache) return cache;
        ++builds;
        cache = make_tick_arrays(frame);
        cache_source = frame;
        return cache;
    }
};

// Bars starting at `times` with the given lows and highs (and closes at the midpoint).
inline frame::FramePtr ohlc_bars(const std::vector<DateTime>& times, const std::vector<double>& lows,
                                 const std::vector<double>& highs) {
    std::vector<int64_t> micros;
    std::vector<double> closes;
    // The three vectors need the same length: lows and highs are indexed by the position in
    // `times` and also become whole columns. A low of 95 and a high of 105 close at 100.
    for (std::size_t i = 0; i < times.size(); ++i) {
        micros.push_back(times[i].micros());
        closes.push_back((lows[i] + highs[i]) / 2);
    }
    return frame::Frame::make({frame::Column::from_datetime("datetime", micros, frame::TimeUnit::Microseconds),
                               frame::Column::from_float64("high", highs), frame::Column::from_float64("low", lows),
                               frame::Column::from_float64("close", closes)});
}

// Ticks at `times` with the given bids (asks a pip above, volume 1).
inline frame::FramePtr tick_frame_of(const std::vector<DateTime>& times, const std::vector<double>& bids,
                                     bool with_volume = true) {
    std::vector<int64_t> nanos;
    std::vector<double> asks;
    for (std::size_t i = 0; i < times.size(); ++i) {
        // Ticks are stored in nanoseconds while the bars are in microseconds, so a comparison of
        // the two has to go by each column's unit.
        nanos.push_back(times[i].micros() * 1000);
        asks.push_back(bids[i] + 0.0001);
    }
    std::vector<frame::Column> columns{frame::Column::from_datetime("datetime", nanos, frame::TimeUnit::Nanoseconds),
                                       frame::Column::from_float64("bid", bids), frame::Column::from_float64("ask", asks)};
    if (with_volume) columns.push_back(frame::Column::from_float64("volume", std::vector<double>(times.size(), 1.0)));
    return frame::Frame::make(std::move(columns));
}

inline DateTime at_s(int hour, int minute, int second) { return DateTime::from_fields(2024, 1, 5, hour, minute, second); }

class PositionReplayTest : public DrawingManagerTest {
protected:
    void SetUp() override {
        DrawingManagerTest::SetUp();
        // The base SetUp has already made a manager on a plain fake chart. Replacing the manager
        // ends that chart, so `chart` is pointed at the new one along with `replay`.
        auto fake = std::make_unique<ReplayDrawingChart>();
        replay = fake.get();
        chart = fake.get();
        replay->plot = &plot;
        replay->bars = bars_at({at(10), at(11), at(12)});
        manager = std::make_unique<drawing::ChartDrawingManager>(&plot, nullptr, std::move(fake));
        scene.addItem(&plot);
        plot.setGeometry(QRectF(0, 0, 640, 480));
        plot.getViewBox()->setRange(plot::Range{0, 40}, plot::Range{90, 120}, 0.0);
    }
    void TearDown() override {
        manager.reset();
        // A QGraphicsScene deletes the items it still holds when it is destroyed, and the plot is
        // a member of the base fixture, not a heap object, so it has to leave the scene first.
        scene.removeItem(&plot);
        DrawingManagerTest::TearDown();
    }
    // A record with no items: type, times and prices only.
    static drawing::DrawingObjectPtr bare_tool(const char* type, double entry = 100, double target = 110,
                                               double stop = 95) {
        auto obj = std::make_shared<drawing::DrawingObject>();
        obj->type = QString::fromLatin1(type);
        // Both lists hold the same four points in the same order: entry, right end at the entry
        // price, target, stop. Position 0 is 10:00 and 2 is 12:00. The default prices put the
        // target above the entry, so a short tool needs its own.
        obj->relative_coords = {{0.0, entry}, {2.0, entry}, {0.0, target}, {0.0, stop}};
        obj->coords = {{at(10), entry}, {at(12), entry}, {at(10), target}, {at(10), stop}};
        return obj;
    }
    drawing::DrawingObjectPtr make(const char* type, std::initializer_list<QPointF> points) {
        // Comparing the sizes gives null when nothing was added, instead of the drawing that was
        // last before the call.
        const std::size_t before = manager->objects.size();
        manager->add_object(type, pts(points));
        return manager->objects.size() > before ? manager->objects.back() : nullptr;
    }

    ReplayDrawingChart* replay = nullptr;
    plot::GraphicsScene scene;
};

}  // namespace tessaro::test
