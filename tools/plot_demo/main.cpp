// plot_demo: 3000 candles on the plotting layer with a time axis, a price axis, a movable line
// with a price tag and a text item. `plot_demo --screenshot out.png` saves the window and exits.

#include "platform/plot/bar_item.h"
#include "platform/plot/curve_item.h"
#include "platform/plot/infinite_line.h"
#include "platform/plot/layout_widget.h"
#include "platform/plot/text_item.h"

#include <QApplication>
#include <QDateTime>
#include <QTimer>

#include <cmath>
#include <random>

namespace plot = tessaro::plot;

namespace {

// Draws 3000 generated candles with the plotting layer and lets the user drag a dashed price line
// whose tag follows it on the right axis. The bars are made once, split into rising and falling
// sets and handed to curve and bar items, while the time axis reads the same vector through a
// pointer to label its ticks. One lambda, place_tag, keeps the tag and the line's label in step
// with the line's value, the visible range and the box size. With a screenshot path the event loop
// runs just long enough to save the window.
constexpr int CANDLES = 3000;
// Ends each wick's pair of points, so that one curve item can hold separate vertical strokes.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

struct Bar {
    QDateTime time;
    double open, high, low, close;
};

// A random walk from 2030 with a fixed seed, so repeated runs of one build draw the same chart.
// Each bar opens at the previous close.
std::vector<Bar> make_bars() {
    std::mt19937 rng(11);
    std::normal_distribution<double> step(0, 1.1);
    std::uniform_real_distribution<double> spread(0.2, 2.2);
    std::vector<Bar> bars;
    QDateTime t(QDate(2024, 3, 4), QTime(0, 0));
    double price = 2030;
    for (int i = 0; i < CANDLES; ++i) {
        const double open = price, close = open + step(rng);
        // The spread is at least 0.2, so high and low lie outside the body. Braces evaluate left
        // to right, so the high's random draw comes before the low's.
        bars.push_back({t, open, std::max(open, close) + spread(rng), std::min(open, close) - spread(rng), close});
        price = close;
        t = t.addSecs(15 * 60);
    }
    return bars;
}

// Ticks on whole multiples of a step in bars, at least 100 px apart, labelled with bar times.
class TimeAxis : public plot::AxisItem {
public:
    // Keeps only the pointer: the vector must outlive the axis and must not be replaced while it
    // is in use.
    explicit TimeAxis(const std::vector<Bar>* bars) : AxisItem("bottom"), _bars(bars) {}
    QList<plot::TickLevel> tickValues(double lo, double hi, double size) override {
        // Written as negations so that NaN bounds or a NaN size also end here. This also keeps the
        // division below away from a zero size.
        if (!(hi > lo) || !(size > 0)) return {};
        // Bars per 100 px, rounded up and never under one bar. A range of 3025 bars on 1300 px
        // gives 232.7, so a tick every 233 bars.
        const double step = std::max(1.0, std::ceil((hi - lo) * 100 / size));
        plot::TickLevel level{step, {}};
        // Starts at the first multiple of the step inside the range: with lo = -5 and a step of
        // 233 that is 0, then 233, 466 and so on. Panning at the same zoom therefore keeps ticks
        // on the same bars.
        for (double v = std::ceil(lo / step) * step; v <= hi; v += step) level.values.append(v);
        return {level};
    }
    QStringList tickStrings(const plot::Vec& values, double, double) override {
        QStringList out;
        for (double v : values) {
            const long i = std::lround(v);
            // Positions before the first bar or past the last one get an empty string, so the list
            // keeps one entry for each value.
            out.append(i >= 0 && i < long(_bars->size()) ? (*_bars)[size_t(i)].time.toString("dd/MM HH:mm") : QString());
        }
        return out;
    }

private:
    const std::vector<Bar>* _bars;
};

class PriceAxis : public plot::AxisItem {
public:
    PriceAxis() : AxisItem("right") {}
    QStringList tickStrings(const plot::Vec& values, double, double) override {
        QStringList out;
        for (double v : values) out.append(QString::number(v, 'f', 2));
        return out;
    }
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QString screenshot;
    // Stops one short of the end, because the option needs a value after it. A trailing
    // --screenshot is ignored.
    for (int i = 1; i + 1 < argc; ++i)
        if (QString(argv[i]) == "--screenshot") screenshot = argv[i + 1];

    // Declared before the window, so it is destroyed after it and the time axis's pointer stays
    // valid.
    const std::vector<Bar> bars = make_bars();
    plot::GraphicsLayoutWidget window;
    window.setWindowTitle("plot_demo");
    window.resize(1400, 800);
    window.setAntialiasing(false);
    auto* time_axis = new TimeAxis(&bars);
    auto* price_axis = new PriceAxis();
    auto* chart = new plot::PlotItem(nullptr, {{"bottom", time_axis}, {"right", price_axis}});
    window.addItem(chart, 0, 0);
    chart->showAxis("right");
    chart->hideAxis("left");
    chart->showGrid(true, true, 0.15);

    plot::Vec up_x, up_y0, up_h, down_x, down_y0, down_h, up_wx, up_wy, down_wx, down_wy;
    for (int i = 0; i < CANDLES; ++i) {
        const Bar& b = bars[size_t(i)];
        // A bar that closes where it opened counts as rising and gets a body of height 0.
        const bool up = b.close >= b.open;
        (up ? up_x : down_x).append(i);
        (up ? up_y0 : down_y0).append(std::min(b.open, b.close));
        (up ? up_h : down_h).append(std::abs(b.close - b.open));
        (up ? up_wx : down_wx) << i << i << NaN;
        (up ? up_wy : down_wy) << b.low << b.high << NaN;
    }
    const QColor up_color("#26A69A"), down_color("#EF5350");
    chart->addItem(new plot::CurveItem(up_wx, up_wy, plot::makePen(up_color, 1)));
    chart->addItem(new plot::CurveItem(down_wx, down_wy, plot::makePen(down_color, 1)));
    chart->addItem(new plot::BarItem({.x = up_x, .y0 = up_y0, .height = up_h, .width = 0.4,
                                      .brush = QBrush(up_color), .pen = plot::makePen(up_color, 1)}));
    chart->addItem(new plot::BarItem({.x = down_x, .y0 = down_y0, .height = down_h, .width = 0.4,
                                      .brush = QBrush(down_color), .pen = plot::makePen(down_color, 1)}));

    const Bar& last = bars.back();
    plot::InfiniteLine::LabelOpts opts;
    opts.position = 0.05;
    opts.color = QColor(200, 50, 50);
    opts.anchors = {{0, 1}, {0, 0}};
    auto* line = new plot::InfiniteLine(last.close + 25, 0, plot::makePen(QColor(200, 50, 50, 230), 1, Qt::DashLine),
                                        plot::makePen(QColor(200, 50, 50), 2, Qt::DashLine), true, "SL", opts);
    chart->addItem(line, true);
    auto* tag = new plot::TextItem({}, "#FFFFFF", {0, 0.5}, Qt::NoPen, QBrush(QColor(200, 50, 50, 230)), price_axis);
    tag->setZValue(850);
    tag->setFont(QFont("Arial", 8, QFont::Bold));
    plot::ViewBox* box = chart->getViewBox();
    // Converts the line's price to a height on the axis, flipped because pixels grow downwards.
    // With a range of 2000 to 2100, a value of 2075 and a height of 800, the tag goes to (1 -
    // 0.75) * 800 = 200.
    auto place_tag = [&] {
        const plot::Range y = box->currentRange().y;
        tag->setText(QString::number(line->value(), 'f', 2));
        tag->setPos(2, (1 - (line->value() - y.min) / y.span()) * price_axis->boundingRect().height());
        line->label()->setText(QString("SL %1").arg(line->value(), 0, 'f', 2));
    };
    QObject::connect(line, &plot::InfiniteLine::sigPositionChanged, place_tag);
    QObject::connect(box, &plot::ViewBox::sigRangeChanged, place_tag);
    QObject::connect(box, &plot::ViewBox::sigResized, place_tag);

    auto* caption = new plot::TextItem(
        QString("XAUUSD M15 | O: %1 | H: %2 | L: %3 | C: %4")
            .arg(last.open, 0, 'f', 2)
            .arg(last.high, 0, 'f', 2)
            .arg(last.low, 0, 'f', 2)
            .arg(last.close, 0, 'f', 2),
        "k", {0, 0});
    caption->setParentItem(box);
    caption->setPos(2, 2);

    box->setLimits({.xMin = -5});
    window.show();
    // Lets the layout give the axis its real height before place_tag reads it.
    QApplication::processEvents();
    chart->setXRange(-5, CANDLES + 20, 0);
    place_tag();

    if (!screenshot.isEmpty()) {
        // Fires only once app.exec() runs, leaving 300 ms for painting. The captured locals are
        // still alive, as main is inside exec until quit.
        QTimer::singleShot(300, [&] {
            window.grab().save(screenshot);
            app.quit();
        });
    }
    return app.exec();
}
