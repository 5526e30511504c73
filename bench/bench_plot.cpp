// Benchmarks of the plotting layer: repaint cost of a candle chart against
// a bare QPainter loop, in-place updates against re-creation, cache counters, symbol cache,
// pointer-move dispatch with both scene indexes, and change-only range signals.

#include "platform/plot/axis_item.h"
#include "platform/plot/bar_item.h"
#include "platform/plot/curve_item.h"
#include "platform/plot/infinite_line.h"
#include "platform/plot/layout_widget.h"
#include "platform/plot/scatter_item.h"
#include "platform/plot/text_item.h"

#include "bench_support.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>

namespace plot = tessaro::plot;
using plot::Vec;

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
// Width in x units. Candles sit at whole x values, so a body at 5 covers 4.8 to 5.2.
constexpr double BODY_WIDTH = 0.4;

// Candles split by direction, since each plot item has a single colour. The x, y0 and h arrays of
// one direction run in parallel, one entry a candle; the wick arrays hold three entries a candle.
// low and high span all wicks of both directions.
struct Candles {
    Vec up_x, up_y0, up_h, down_x, down_y0, down_h;
    Vec up_wick_x, up_wick_y, down_wick_x, down_wick_y;
    double low = 0, high = 0;
};

// A random walk in which each candle opens at the close of the one before. The seed is fixed by
// default, so charts of the same size show the same candles.
Candles make_candles(int n, unsigned seed = 7) {
    std::mt19937 rng(seed);
    std::normal_distribution<double> step(0, 1.2);
    std::uniform_real_distribution<double> spread(0.1, 2.5);
    Candles c;
    double price = 2000;
    // Starting from the infinities lets the first candle set both limits. With n = 0 they would
    // stay infinite and be of no use as a range.
    c.low = INFINITY;
    c.high = -INFINITY;
    for (int i = 0; i < n; ++i) {
        const double open = price;
        const double close = open + step(rng);
        const double hi = std::max(open, close) + spread(rng), lo = std::min(open, close) - spread(rng);
        price = close;
        c.low = std::min(c.low, lo);
        c.high = std::max(c.high, hi);
        // A candle that closes where it opened counts as up and gets a body of height 0.
        const bool up = close >= open;
        (up ? c.up_x : c.down_x).append(i);
        (up ? c.up_y0 : c.down_y0).append(std::min(open, close));
        (up ? c.up_h : c.down_h).append(std::abs(close - open));
        Vec& wx = up ? c.up_wick_x : c.down_wick_x;
        Vec& wy = up ? c.up_wick_y : c.down_wick_y;
        // The NaN ends the line after each wick, so one curve can draw them all. Candle 5 from
        // 1998 to 2003 adds 5, 5, NaN here and 1998, 2003, NaN to wy. Code that reads these arrays
        // relies on the step of three.
        wx << i << i << NaN;
        wy << lo << hi << NaN;
    }
    return c;
}

// The two colours must differ: B1_RepaintVersusBareLoop sorts its primitives into up and down by
// comparing with UP.
const QColor UP(0, 128, 0), DOWN(255, 0, 0);

// The chart of the measures: a price plot with a right price axis and a bottom time axis, two
// body bar items and two NaN-split wick curves, antialiasing off as on the charts.
struct Chart {
    // Builds the chart, shows it and lets the events run before the range is set, so the range is
    // applied to a widget that is already on show. The second pass handles what the new range has
    // queued, which keeps it out of the measured repaints.
    explicit Chart(int n, QSize size = {1600, 900}) {
        widget = std::make_unique<plot::GraphicsLayoutWidget>();
        widget->resize(size);
        widget->setAntialiasing(false);
        plot_item = widget->addPlot(0, 0);
        plot_item->showAxis("right");
        plot_item->hideAxis("left");
        candles = make_candles(n);
        up_bars = new plot::BarItem({.width = BODY_WIDTH, .brush = QBrush(UP), .pen = plot::makePen(UP, 1)});
        down_bars = new plot::BarItem({.width = BODY_WIDTH, .brush = QBrush(DOWN), .pen = plot::makePen(DOWN, 1)});
        up_wick = new plot::CurveItem({}, {}, plot::makePen(UP, 1));
        down_wick = new plot::CurveItem({}, {}, plot::makePen(DOWN, 1));
        for (QGraphicsItem* item : items()) plot_item->addItem(item);
        set_data();
        widget->show();
        QApplication::processEvents();
        // Candles lie at 0 to n - 1, so the range from -1 to n leaves one free place on either
        // side and the outer bodies are not cut.
        plot_item->setRange(plot::Range{-1, double(n)}, plot::Range{candles.low, candles.high}, 0.02);
        QApplication::processEvents();
        image = QImage(widget->size(), QImage::Format_ARGB32_Premultiplied);
    }
    // Hands over the data alone; width, brush and pen were set when the items were created.
    void set_data() {
        up_bars->setOpts({.x = candles.up_x, .y0 = candles.up_y0, .height = candles.up_h});
        down_bars->setOpts({.x = candles.down_x, .y0 = candles.down_y0, .height = candles.down_h});
        up_wick->setData(candles.up_wick_x, candles.up_wick_y);
        down_wick->setData(candles.down_wick_x, candles.down_wick_y);
    }
    // The candle items in the order they are added (wicks below bodies).
    std::array<QGraphicsItem*, 4> items() const { return {up_wick, down_wick, up_bars, down_bars}; }
    // One full repaint of the widget into the image, through the widget's own paint path.
    void repaint() { widget->QWidget::render(&image); }

    std::unique_ptr<plot::GraphicsLayoutWidget> widget;
    plot::PlotItem* plot_item = nullptr;
    // B2_InPlaceVersusRecreate deletes these four items and stores new ones here. Ask items()
    // again after that, since an array taken earlier would hold dangling pointers.
    plot::BarItem *up_bars = nullptr, *down_bars = nullptr;
    plot::CurveItem *up_wick = nullptr, *down_wick = nullptr;
    Candles candles;
    QImage image;
};

// Mean wall time of one call, in seconds. repeats must be at least 1, as the total is divided by
// it. The benchmarks add up these means over their iterations and divide by the iteration count at
// the end.
double seconds_of(const std::function<void()>& work, int repeats) {
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < repeats; ++i) work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / repeats;
}

// B1: frames per second of an offscreen grab(), and the cost per candle.
void B1_GrabFrames(benchmark::State& state) {
    const int n = int(state.range(0));
    Chart chart(n);
    double total = 0;
    for (auto _ : state)
        total += seconds_of(
            [&] {
                QPixmap frame = chart.widget->grab();
                benchmark::DoNotOptimize(frame);
            },
            1);
    // For example, 0.05 s over 10 iterations is 5 ms a frame, which gives 200 frames per second
    // and, with 1000 candles, 5 us per candle.
    const double per_frame = total / double(state.iterations());
    state.counters["frames_per_s"] = 1 / per_frame;
    state.counters["us_per_candle"] = per_frame / n * 1e6;
}
BENCHMARK(B1_GrabFrames)->Arg(200)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond);

// The 1.5x check: a full repaint of 3000 candles against a bare loop that draws the same body
// rectangles and wick lines (already in pixels) on the same image, measured in one run.
void B1_RepaintVersusBareLoop(benchmark::State& state) {
    const int n = int(state.range(0));
    Chart chart(n);
    plot::ViewBox* box = chart.plot_item->getViewBox();
    struct Body {
        QRectF rect;
        QColor color;
    };
    std::vector<Body> bodies;
    std::vector<std::pair<QLineF, QColor>> wicks;
    // Turns the candles into pixel rectangles and lines once, before any timing, so that the loops
    // below pay for painting only. This has to come after the chart has its final size and range.
    auto collect = [&](const Vec& x, const Vec& y0, const Vec& h, const Vec& wx, const Vec& wy, QColor color) {
        for (qsizetype i = 0; i < x.size(); ++i)
            bodies.push_back({box->mapViewToScene(QRectF(QPointF(x[i] - BODY_WIDTH / 2, y0[i]),
                                                         QPointF(x[i] + BODY_WIDTH / 2, y0[i] + h[i])))
                                  .normalized(),
                              color});
        // Takes the low and high point of each wick and steps over the NaN behind them.
        for (qsizetype i = 0; i + 1 < wx.size(); i += 3)
            wicks.push_back({QLineF(box->mapViewToScene(QPointF(wx[i], wy[i])),
                                    box->mapViewToScene(QPointF(wx[i + 1], wy[i + 1]))),
                             color});
    };
    const Candles& c = chart.candles;
    collect(c.up_x, c.up_y0, c.up_h, c.up_wick_x, c.up_wick_y, UP);
    collect(c.down_x, c.down_y0, c.down_h, c.down_wick_x, c.down_wick_y, DOWN);
    QImage& image = chart.image;
    // The plain version sets the pen anew for every wick and body. The painter lives only inside
    // the lambda, so it has let go of the image before the next measured function paints on it.
    auto bare = [&] {
        QPainter p(&image);
        p.fillRect(image.rect(), Qt::white);
        for (const auto& [line, color] : wicks) {
            p.setPen(plot::makePen(color, 1));
            p.drawLine(line);
        }
        for (const Body& b : bodies) {
            p.setPen(plot::makePen(b.color, 1));
            p.setBrush(b.color);
            p.drawRect(b.rect);
        }
    };
    // The same primitives, batched by colour as a bare loop at its best would do.
    std::vector<QRectF> up_rects, down_rects;
    std::vector<QLineF> up_lines, down_lines;
    for (const Body& b : bodies) (b.color == UP ? up_rects : down_rects).push_back(b.rect);
    for (const auto& [line, color] : wicks) (color == UP ? up_lines : down_lines).push_back(line);
    auto batched = [&] {
        QPainter p(&image);
        p.fillRect(image.rect(), Qt::white);
        // Draws all of one colour before the other, wicks first, so a candle's body still covers
        // its own wick. The pen set for the wicks also outlines the bodies, which leaves two pen
        // changes for a whole frame.
        for (int k = 0; k < 2; ++k) {
            const QColor color = k == 0 ? UP : DOWN;
            const auto& lines = k == 0 ? up_lines : down_lines;
            const auto& rects = k == 0 ? up_rects : down_rects;
            p.setPen(plot::makePen(color, 1));
            p.drawLines(lines.data(), int(lines.size()));
            p.setBrush(color);
            p.drawRects(rects.data(), int(rects.size()));
        }
    };
    // One untimed run of each, so that work done only on a first paint does not count.
    chart.repaint();
    bare();
    batched();
    double layer = 0, loop = 0, batch = 0;
    // The three are timed in turn within each iteration, so a change in the machine's speed during
    // the run affects them alike and hardly moves the ratios.
    for (auto _ : state) {
        layer += seconds_of([&] { chart.repaint(); }, 5);
        loop += seconds_of(bare, 5);
        batch += seconds_of(batched, 5);
    }
    const double iterations = double(state.iterations());
    state.counters["layer_ms"] = layer / iterations * 1e3;
    state.counters["bare_loop_ms"] = loop / iterations * 1e3;
    state.counters["batched_loop_ms"] = batch / iterations * 1e3;
    // Both sums cover the same number of iterations, so they can be divided directly: 12 ms
    // against 10 ms gives 1.2, inside the 1.5 limit. The value is only reported; nothing here
    // fails when it is higher.
    state.counters["ratio"] = layer / loop;
    state.counters["ratio_batched"] = layer / batch;
}
BENCHMARK(B1_RepaintVersusBareLoop)->Arg(3000)->Unit(benchmark::kMillisecond)->Iterations(20);

// B2: in-place setOpts / setData against removing, re-creating and adding the items.
void B2_InPlaceVersusRecreate(benchmark::State& state) {
    Chart chart(3000);
    const Candles& c = chart.candles;
    auto recreate = [&] {
        for (QGraphicsItem* item : chart.items()) {
            // The item has to leave the plot before it is deleted. The loop runs over a copy of
            // the four pointers, so replacing the members further down does not disturb it.
            chart.plot_item->removeItem(item);
            delete item;
        }
        chart.up_bars = new plot::BarItem({.x = c.up_x, .y0 = c.up_y0, .height = c.up_h, .width = BODY_WIDTH,
                                           .brush = QBrush(UP), .pen = plot::makePen(UP, 1)});
        chart.down_bars = new plot::BarItem({.x = c.down_x, .y0 = c.down_y0, .height = c.down_h, .width = BODY_WIDTH,
                                             .brush = QBrush(DOWN), .pen = plot::makePen(DOWN, 1)});
        chart.up_wick = new plot::CurveItem(c.up_wick_x, c.up_wick_y, plot::makePen(UP, 1));
        chart.down_wick = new plot::CurveItem(c.down_wick_x, c.down_wick_y, plot::makePen(DOWN, 1));
        // items() now returns the new pointers, and their order puts the wicks below the bodies
        // again.
        for (QGraphicsItem* item : chart.items()) chart.plot_item->addItem(item);
    };
    // Fresh copies of the arrays, as a redraw hands them over.
    auto in_place = [&](bool change_last) {
        Candles copy = chart.candles;
        // The copy shares its buffers with chart.candles until detach gives each array its own.
        // The items thus receive equal values at new addresses and cannot recognise unchanged data
        // by its buffer.
        copy.up_x.detach(), copy.up_y0.detach(), copy.up_h.detach(), copy.down_x.detach();
        copy.down_y0.detach(), copy.down_h.detach(), copy.up_wick_x.detach(), copy.up_wick_y.detach();
        copy.down_wick_x.detach(), copy.down_wick_y.detach();
        if (change_last) {
            copy.up_h.last() += 0.01;
            // The last entry is the closing NaN, so the one before it is the high of the last up
            // candle. It grows by the same 0.01 as the body, and both arrays must not be empty.
            copy.up_wick_y[copy.up_wick_y.size() - 2] += 0.01;
        }
        chart.up_bars->setOpts({.x = copy.up_x, .y0 = copy.up_y0, .height = copy.up_h});
        chart.down_bars->setOpts({.x = copy.down_x, .y0 = copy.down_y0, .height = copy.down_h});
        chart.up_wick->setData(copy.up_wick_x, copy.up_wick_y);
        chart.down_wick->setData(copy.down_wick_x, copy.down_wick_y);
    };
    double same = 0, changed = 0, again = 0;
    bool flip = false;
    for (auto _ : state) {
        same += seconds_of([&] { in_place(false); }, 20);
        // Switching the flag makes every call differ from the data set before it; with a constant
        // true only the first would. The 20 calls are an even number, so the last one restores the
        // original data and the unchanged case of the next iteration starts from it.
        changed += seconds_of([&] { in_place(flip = !flip); }, 20);
        again += seconds_of(recreate, 20);
    }
    // Events run only after the loop, so work the items put off to the event loop is in none of
    // the three times.
    QApplication::processEvents();
    const double it = double(state.iterations());
    state.counters["in_place_same_us"] = same / it * 1e6;
    state.counters["in_place_changed_us"] = changed / it * 1e6;
    state.counters["recreate_us"] = again / it * 1e6;
    state.counters["ratio_same"] = same / again;
    state.counters["ratio_changed"] = changed / again;
}
BENCHMARK(B2_InPlaceVersusRecreate)->Iterations(10)->Unit(benchmark::kMillisecond);

// Passes each request on to the normal axis and counts it, which shows whether a repaint asks for
// the tick values again.
class CountingAxis : public plot::AxisItem {
public:
    using AxisItem::AxisItem;
    QList<plot::TickLevel> tickValues(double a, double b, double size) override {
        ++calls;
        return AxisItem::tickValues(a, b, size);
    }
    long calls = 0;
};

// B3, B4: cached geometry rebuilt and tick values asked per repaint without change.
void B3_B4_RepaintWithoutChange(benchmark::State& state) {
    Chart chart(3000);
    auto* axis = new CountingAxis("right");
    chart.plot_item->setAxisItems({{"right", axis}});
    // Fills the caches for the new axis before the counters are read, so that only rebuilds caused
    // by the later repaints are counted.
    chart.repaint();
    // Held as a copy, so it keeps the state from before the loop.
    const plot::Counters before = plot::counters();
    const long ticks_before = axis->calls;
    long repaints = 0;
    for (auto _ : state) {
        chart.repaint();
        ++repaints;
    }
    const plot::Counters& after = plot::counters();
    // Sums the growth of four build counters. A result of 0 per repaint means everything came from
    // the caches; 20 rebuilds over 20 repaints would give 1.
    const double rebuilds = double(after.curvePathBuilds - before.curvePathBuilds +
                                   after.barPictureBuilds - before.barPictureBuilds +
                                   after.barGeometryBuilds - before.barGeometryBuilds +
                                   after.axisPictureBuilds - before.axisPictureBuilds);
    state.counters["rebuilds_per_repaint"] = rebuilds / double(repaints);
    state.counters["tickValues_per_repaint"] = double(axis->calls - ticks_before) / double(repaints);
}
BENCHMARK(B3_B4_RepaintWithoutChange)->Iterations(20)->Unit(benchmark::kMillisecond);

// Tick texts shaped per repaint while the chart scrolls by one candle a step (a replay step or
// a pan): only the texts that come in are shaped, the others are taken over.
void B4_TickTextsPerScrollStep(benchmark::State& state) {
    Chart chart(3000);
    plot::ViewBox* box = chart.plot_item->getViewBox();
    const plot::Range x = box->viewRange().x;
    chart.repaint();
    const long before = plot::counters().axisTextLayouts;
    long steps = 0;
    for (auto _ : state) {
        ++steps;
        // The shift is taken from the starting range and does not build up: step 1 moves it by one
        // candle, step 200 by 200. At step 1000 it would return to the start.
        box->setXRange(x.min + double(steps % 1000), x.max + double(steps % 1000), 0);
        chart.repaint();
    }
    state.counters["texts_shaped_per_step"] = double(plot::counters().axisTextLayouts - before) / double(steps);
}
BENCHMARK(B4_TickTextsPerScrollStep)->Iterations(200)->Unit(benchmark::kMillisecond);

// B5: automatic-range fits after 100 setData calls in one event-loop turn.
void B5_BoundsAfterManySetData(benchmark::State& state) {
    plot::GraphicsLayoutWidget widget;
    widget.resize(800, 600);
    plot::PlotItem* p = widget.addPlot(0, 0);
    auto* curve = p->plot({}, {});
    widget.show();
    // The range is not set by hand in this benchmark, so the automatic range stays in charge and
    // the curve's data decides it.
    QApplication::processEvents();
    Vec x(500), y(500);
    double fits = 0;
    for (auto _ : state) {
        const long before = plot::counters().boundsComputations;
        for (int k = 0; k < 100; ++k) {
            // The frequency grows with k, so each of the 100 calls brings different data and none
            // can be skipped as unchanged.
            for (int i = 0; i < 500; ++i) {
                x[i] = i;
                y[i] = std::sin(i * 0.01 * (k + 1));
            }
            curve->setData(x, y);
        }
        // This is the single turn of the event loop in which postponed fits run. If the 100 calls
        // merge, the count rises by 1; one fit per call would make it 100.
        QApplication::processEvents();
        fits += double(plot::counters().boundsComputations - before);
    }
    state.counters["fits_per_turn"] = fits / double(state.iterations());
}
BENCHMARK(B5_BoundsAfterManySetData)->Iterations(20)->Unit(benchmark::kMillisecond);

// B6: painting 10 000 "t1" symbols with the symbol cache against direct drawing; with the
// item's style (0) or with a look of each spot's own, two brushes taking turns (1).
void B6_SymbolCache(benchmark::State& state) {
    const bool own_looks = state.range(0) != 0;
    plot::GraphicsLayoutWidget widget;
    widget.resize(1600, 900);
    plot::PlotItem* p = widget.addPlot(0, 0);
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> u(0, 100);
    Vec x(10000), y(10000);
    for (int i = 0; i < 10000; ++i) {
        x[i] = u(rng);
        y[i] = u(rng);
    }
    plot::ScatterItem::Style style;
    style.symbol = "t1";
    style.size = 10;
    style.pen = plot::makePen("k", 1);
    style.brush = QBrush(QColor(30, 100, 200));
    auto* scatter = new plot::ScatterItem(x, y, style);
    if (own_looks) {
        // Each spot gets a position and a brush of its own. The brushes alternate with the index,
        // so two spots in a row never share a look.
        QVector<plot::Spot> spots(x.size());
        for (qsizetype i = 0; i < x.size(); ++i)
            spots[i] = {QPointF(x[i], y[i]), {}, {}, {}, QBrush(i % 2 ? QColor(200, 40, 40) : QColor(40, 160, 40))};
        scatter->setData(spots);
    }
    p->addItem(scatter);
    widget.show();
    QApplication::processEvents();
    p->setRange(plot::Range{0, 100}, plot::Range{0, 100}, 0);
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    double cached = 0, direct = 0;
    // Both ways paint the same item on the same image in turn. A ratio below 1 means that the
    // cache is faster.
    for (auto _ : state) {
        scatter->setUseCache(true);
        cached += seconds_of([&] { widget.QWidget::render(&image); }, 3);
        scatter->setUseCache(false);
        direct += seconds_of([&] { widget.QWidget::render(&image); }, 3);
    }
    state.counters["cached_ms"] = cached / double(state.iterations()) * 1e3;
    state.counters["direct_ms"] = direct / double(state.iterations()) * 1e3;
    state.counters["ratio"] = cached / direct;
}
BENCHMARK(B6_SymbolCache)->Arg(0)->Arg(1)->Iterations(5)->Unit(benchmark::kMillisecond);

// B7: pointer moves dispatched per second over a 3000-candle chart with 50 lines (and, for the
// comparison with the candle count, 200 candles), each move
// moving a crosshair (two lines) and eight tags, with the scene's linear index or BSP tree.
void B7_MoveDispatch(benchmark::State& state) {
    Chart chart(int(state.range(1)));
    plot::GraphicsScene* scene = chart.widget->plotScene();
    scene->setItemIndexMethod(state.range(0) ? QGraphicsScene::BspTreeIndex : QGraphicsScene::NoIndex);
    plot::ViewBox* box = chart.plot_item->getViewBox();
    const plot::Range yr = box->viewRange().y;
    // Spreads 50 level lines evenly, each in the middle of its strip: over a span of 100 they lie
    // 1, 3, 5 and so on up to 99 above the minimum.
    for (int i = 0; i < 50; ++i)
        chart.plot_item->addItem(new plot::InfiniteLine(yr.min + yr.span() * (i + 0.5) / 50, 0, std::nullopt,
                                                        std::nullopt, i % 2 == 0),
                                 true);
    auto* v_line = new plot::InfiniteLine(0, 90);
    auto* h_line = new plot::InfiniteLine(0, 0);
    chart.plot_item->addItem(v_line, true);
    chart.plot_item->addItem(h_line, true);
    std::vector<plot::TextItem*> tags;
    for (int i = 0; i < 8; ++i) {
        auto* tag = new plot::TextItem("0", "w", {0, 0.5}, Qt::NoPen, QBrush(QColor(40, 40, 40, 200)));
        // The tags hang on the right axis and not on the plot, so the positions set for them below
        // are in the axis's own coordinates.
        tag->setParentItem(chart.plot_item->getAxis("right"));
        tags.push_back(tag);
    }
    QObject::connect(scene, &plot::GraphicsScene::sigMouseMoved, [&](QPointF pos) {
        const QPointF v = box->mapSceneToView(pos);
        v_line->setValue(v.x());
        h_line->setValue(v.y());
        for (size_t i = 0; i < tags.size(); ++i) {
            tags[i]->setPos(2, pos.y() + 14.0 * i);
            // The text follows the pointer's price, so a move to another height also changes the
            // tags' contents and not just their places.
            tags[i]->setText(QString::number(v.y() + i, 'f', 2));
        }
    });
    QApplication::processEvents();
    QWidget* viewport = chart.widget->viewport();
    int k = 0;
    for (auto _ : state) {
        // The steps of 37 and 53 make the pointer jump across the chart: (50, 40), then (87, 93).
        // x stays within 50 to 1449 and y within 40 to 819, inside the 1600 x 900 widget, and no
        // position repeats in 3000 moves.
        const QPointF p(50 + (k * 37) % 1400, 40 + (k * 53) % 780);
        ++k;
        QMouseEvent move(QEvent::MouseMove, p, viewport->mapToGlobal(p), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        // sendEvent delivers the move before it returns, so its handling falls inside the measured
        // iteration. Repaints that go through the event loop are not included, as the loop does
        // not run here.
        QApplication::sendEvent(viewport, &move);
    }
    state.counters["moves_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.SetLabel(state.range(0) ? "BSP tree" : "NoIndex");
}
// (index: 0 NoIndex, 1 BSP tree; candles)
BENCHMARK(B7_MoveDispatch)->Args({0, 3000})->Args({1, 3000})->Args({0, 200})->Iterations(3000)->Unit(benchmark::kMicrosecond);

// B8: range signals over 1000 identical setRange calls.
void B8_IdenticalSetRange(benchmark::State& state) {
    Chart chart(200);
    plot::ViewBox* box = chart.plot_item->getViewBox();
    // The view's own current range is set again below, so not even the first call asks for a
    // change.
    const plot::ViewRange r = box->viewRange();
    // Counts all three signals together, so one real change on both axes could add 3. The total
    // covers all 10 iterations, that is 10,000 calls, and 0 means that none of them emitted.
    long emissions = 0;
    QObject::connect(box, &plot::ViewBox::sigRangeChanged, [&] { ++emissions; });
    QObject::connect(box, &plot::ViewBox::sigXRangeChanged, [&] { ++emissions; });
    QObject::connect(box, &plot::ViewBox::sigYRangeChanged, [&] { ++emissions; });
    for (auto _ : state)
        for (int i = 0; i < 1000; ++i) box->setRange(r.x, r.y, 0);
    state.counters["emissions"] = double(emissions);
}
BENCHMARK(B8_IdenticalSetRange)->Iterations(10)->Unit(benchmark::kMicrosecond);

}  // namespace

TESSARO_WIDGETS_BENCHMARK_MAIN()
