// Every drawing tool but the position tools, drawn once upwards (top row) and once downwards
// (bottom row) through a chart's drawing manager on a plot of 120 hourly candles.
#include "drawing/chart_drawing_manager.h"
#include "platform/plot/layout_widget.h"
#include "platform/plot/plot_item.h"
#include "platform/plot/roi.h"
#include "platform/plot/view_box.h"

#include <QApplication>
#include <QStandardPaths>
#include <QTimer>

#include <cstdio>

namespace {

using namespace tessaro;

// Converts plain points to the manager's input type, keeping their order, which decides the start
// and end of a shape.
std::vector<drawing::DrawingInputPoint> points(std::initializer_list<QPointF> list) {
    std::vector<drawing::DrawingInputPoint> out;
    for (const QPointF& p : list) out.emplace_back(p);
    return out;
}

// One row of the eleven tools, each in a column 10 bars wide; `up` draws rising shapes.
void draw_row(drawing::ChartDrawingManager& manager, double base, bool up) {
    // These are the start and end levels, not the lower and higher ones: going up from base 200
    // they are 200 and 260, going down from base 60 they are 120 and 60.
    const double lo = up ? base : base + 60, hi = up ? base + 60 : base;
    double x = 1;
    // Returns the current column and then steps by 10.5, giving 1, 11.5, 22 and so on. The
    // eleventh column starts at 106 and its widest shape would end at 114, inside the 0 to 118
    // shown.
    const auto next = [&x] { return (x += 10.5) - 10.5; };
    double c = next();
    manager.add_object("line", points({{c, lo}, {c + 8, hi}}));
    c = next();
    // Ten units beyond the end level, so the ray clears the shapes: 270 in the top row, 50 in the
    // bottom one.
    manager.add_object("hray", points({{c, up ? base + 70 : base - 10}}));
    c = next();
    manager.add_object("vline", points({{c + 4, lo}}));
    c = next();
    manager.add_object("rectangle", points({{c, lo}, {c + 8, hi}}));
    c = next();
    manager.add_object("fibonacci", points({{c, lo}, {c + 8, hi}}), std::nullopt, std::nullopt,
                       {{"fill_zones", QVariantList{QVariantList{0.382, 0.5}}}});
    c = next();
    manager.add_object("triangle", points({{c, lo}, {c + 4, hi}, {c + 8, lo}}));
    // The fill path follows the first change of the outline.
    auto* outline = qobject_cast<plot::Roi*>(manager.objects.back()->artist.data());
    // Handle 1 is the apex, shifted by half a bar from c + 4. The triangle must still be the last
    // object added, as the outline was taken from the end of the list.
    outline->movePoint(outline->getHandles()[1], QPointF(c + 4.5, hi));
    c = next();
    manager.add_object("zigzag", points({{c, lo}, {c + 3, hi}, {c + 5, (lo + hi) / 2}, {c + 8, hi}}));
    c = next();
    manager.add_object("arrow_up", points({{c, lo}, {c + 8, hi}}));
    c = next();
    // The points run from the end level back to the start, the reverse of "arrow_up".
    manager.add_object("arrow_down", points({{c + 8, hi}, {c, lo}}));
    c = next();
    manager.add_object("circle_marker", points({{c + 4, (lo + hi) / 2}}));
    c = next();
    manager.add_object("note", points({{c + 4, (lo + hi) / 2}}), std::nullopt, std::nullopt,
                       {{"content", up ? "Up" : "Down"}});
}

}  // namespace

int main(int argc, char** argv) {
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    QString output = QStringLiteral("/tmp/drawing_manager_demo.png");
    // Stopping one short of `argc` ensures a value follows the flag; a trailing flag is ignored,
    // and the last of several wins.
    for (int i = 1; i + 1 < argc; ++i)
        if (QString::fromLocal8Bit(argv[i]) == QLatin1String("--screenshot")) output = QString::fromLocal8Bit(argv[i + 1]);

    plot::PlotWidget widget;
    widget.resize(1500, 900);
    plot::PlotItem* plot = widget.plotItem();
    // Declared after the widget, so the manager is destroyed while the plot it draws on still
    // exists.
    drawing::ChartDrawingManager manager(plot, nullptr, std::make_unique<drawing::FixedBarsDrawingChart>(
                                              drawing::FixedBarsDrawingChart::hourly_bars(DateTime::from_fields(2024, 1, 1), 120), plot));
    draw_row(manager, 200, true);
    draw_row(manager, 60, false);
    widget.getViewBox()->setRange(plot::Range{0, 118}, plot::Range{30, 300}, 0.0);
    widget.show();
    // The grab waits until the event loop has run for 300 ms, giving the window time to be laid
    // out and painted. The exit code tells whether the picture was saved.
    QTimer::singleShot(300, &app, [&] {
        const bool saved = widget.grab().save(output);
        std::printf("%s %s\n", saved ? "saved" : "could not save", qPrintable(output));
        app.exit(saved ? 0 : 1);
    });
    return app.exec();
}
