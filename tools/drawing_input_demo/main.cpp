// Every drawing tool placed with real mouse gestures (QTest) on a shown plot of 60 hourly
// candles, through the chart's drawing manager connected to the plot's scene. Saves, into the
// folder given: the previews of a rectangle drag, a position tool and a zigzag, the chart with
// every tool (the long and short position tools included),
// the same drawings with the replay clock moved back (the later ones hidden), the properties
// dialog opened by a double click, and the inline editor over a new note.
#include "drawing/chart_drawing_manager.h"
#include "drawing/note_text_item.h"
#include "drawing/object_properties_dialog.h"
#include "platform/plot/events.h"
#include "platform/plot/graphics_scene.h"
#include "platform/plot/layout_widget.h"
#include "platform/plot/plot_item.h"
#include "platform/plot/view_box.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QMouseEvent>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <cstdio>

namespace {

using namespace tessaro;

// Fixed bars with a replay clock the demo moves.
class ClockChart final : public drawing::DrawingChart {
public:
    ClockChart(frame::FramePtr bars, plot::PlotItem* plot, QGraphicsView* view) : _bars(std::move(bars)), _plot(plot), _view(view) {}
    bool has_chart() const override { return true; }
    frame::FramePtr plot_data() const override { return _bars; }
    plot::PlotItem* plot_item() const override { return _plot; }
    std::optional<DateTime> replay_time() const override { return clock; }
    QGraphicsView* graphics_view() const override { return _view; }
    std::optional<DateTime> clock;

private:
    frame::FramePtr _bars;
    plot::PlotItem* _plot;
    QGraphicsView* _view;
};

// The chart's layout widget hands left releases to the manager before the scene sees them.
class ReleaseRoute final : public QObject {
public:
    explicit ReleaseRoute(drawing::ChartDrawingManager& manager) : _manager(manager) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonRelease) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton) {
                try {
                    _manager._handle_mouse_release(mouse->position());
                } catch (const std::exception&) {
                }
            }
        }
        return false;
    }

private:
    drawing::ChartDrawingManager& _manager;
};

}  // namespace

int main(int argc, char** argv) {
    QStandardPaths::setTestModeEnabled(true);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/drawing_input_demo");
    QDir().mkpath(folder);

    plot::PlotWidget widget;
    widget.resize(1400, 800);
    plot::PlotItem* plot = widget.plotItem();
    const DateTime start = DateTime::from_fields(2024, 1, 1);
    auto host = std::make_unique<ClockChart>(drawing::FixedBarsDrawingChart::hourly_bars(start, 60), plot, &widget);
    ClockChart* clock_chart = host.get();
    drawing::ChartDrawingManager manager(plot, nullptr, std::move(host));
    manager.connect_mouse_events(widget.plotScene());
    ReleaseRoute route(manager);
    widget.viewport()->installEventFilter(&route);
    widget.getViewBox()->setRange(plot::Range{0, 60}, plot::Range{0, 100}, 0.0);
    widget.show();
    (void)QTest::qWaitForWindowExposed(&widget);

    QWidget* vp = widget.viewport();
    const auto at = [&](double x, double y) {
        return widget.mapFromScene(widget.getViewBox()->mapViewToScene(QPointF(x, y)));
    };
    const auto shot = [&](const char* name) {
        QCoreApplication::processEvents();
        const QString path = folder + QLatin1Char('/') + QString::fromLatin1(name);
        const bool ok = widget.grab().save(path);
        std::printf("%s %s\n", ok ? "saved" : "could not save", qPrintable(path));
    };
    // Clicks further apart than a double click, as a trader's are.
    const auto tap = [&](double x, double y) {
        QTest::qWait(QApplication::doubleClickInterval() + 50);
        QTest::mouseClick(vp, Qt::LeftButton, {}, at(x, y));
    };
    const auto hover = [&](double x, double y) { QTest::mouseMove(vp, at(x, y)); };
    // A double click as the window system delivers it (press, release, press, double click,
    // release), through the widget's window.
    const auto double_click = [&](double x, double y) {
        QTest::qWait(QApplication::doubleClickInterval() + 50);
        QTest::mouseDClick(widget.windowHandle(), Qt::LeftButton, {}, vp->mapTo(&widget, at(x, y)));
        QCoreApplication::processEvents();
    };
    const auto arm = [&](const char* tool) { manager.set_drawing_mode(QString::fromLatin1(tool)); };

    // Two-point tools chosen from the palette: click, move, click.
    const struct {
        const char* tool;
        double x1, y1, x2, y2;
    } drags[] = {{"line", 2, 20, 8, 40}, {"rectangle", 10, 20, 16, 40}, {"fibonacci", 18, 20, 24, 45}};
    for (const auto& d : drags) {
        arm(d.tool);
        tap(d.x1, d.y1);
        hover((d.x1 + d.x2) / 2, (d.y1 + d.y2) / 2);
        hover(d.x2, d.y2);
        if (QString::fromLatin1(d.tool) == QLatin1String("rectangle")) shot("preview_rectangle.png");
        tap(d.x2, d.y2);
    }
    // ---- long and short position tools: click, move, click ----
    const struct {
        const char* tool;
        double x1, y1, x2, y2;
    } positions[] = {{"long_position", 2, 62, 12, 72}, {"short_position", 40, 62, 52, 56}};
    for (const auto& d : positions) {
        arm(d.tool);
        tap(d.x1, d.y1);
        hover(d.x2, d.y2);
        if (QString::fromLatin1(d.tool) == QLatin1String("long_position")) shot("preview_position.png");
        tap(d.x2, d.y2);
    }
    // ---- end of long and short position tools ----
    // Triangle: three releases.
    arm("triangle");
    tap(26, 20);
    hover(29, 45);
    tap(29, 45);
    hover(32, 20);
    shot("preview_triangle.png");
    tap(32, 20);
    // Zigzag: clicks, then a double click.
    arm("zigzag");
    tap(34, 20);
    tap(36, 40);
    tap(38, 25);
    hover(40, 45);
    shot("preview_zigzag.png");
    double_click(40, 45);
    // Arrows: two clicks each.
    arm("arrow_up");
    tap(42, 20);
    hover(44, 40);
    shot("preview_arrow.png");
    tap(44, 40);
    arm("arrow_down");
    tap(46, 40);
    tap(48, 20);
    // One-click tools.
    arm("circle_marker");
    tap(50, 30);
    arm("hray");
    tap(52, 80);
    arm("vline");
    tap(54, 50);
    shot("all_tools.png");

    // The replay clock at bar 25: everything that starts later waits.
    clock_chart->clock = start.add_micros(25LL * 3'600'000'000LL);
    manager.update_objects(nullptr);
    shot("replay_hidden.png");
    clock_chart->clock.reset();
    manager.update_objects(nullptr);

    // A double click on the line opens its properties dialog; it runs modally, so it is looked
    // for until it shows, saved and closed.
    QTimer poll;
    poll.setInterval(200);
    QObject::connect(&poll, &QTimer::timeout, &app, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (!modal && qobject_cast<drawing::ObjectPropertiesDialog*>(w) && w->isVisible()) modal = w;
        if (!modal) return;
        poll.stop();
        const QString path = folder + QStringLiteral("/properties_dialog.png");
        std::printf("%s %s\n", modal->grab().save(path) ? "saved" : "could not save", qPrintable(path));
        if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
    });
    poll.start();
    double_click(5, 30);
    poll.stop();
    std::printf("after the double click: edit mode %d\n", int(manager.edit_mode));
    // ---- a double click on the long position tool: its dialog, then its handles again ----
    QObject::disconnect(&poll, &QTimer::timeout, nullptr, nullptr);
    QObject::connect(&poll, &QTimer::timeout, &app, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<drawing::ObjectPropertiesDialog*>(w) && w->isVisible()) {
                poll.stop();
                const QString path = folder + QStringLiteral("/position_dialog.png");
                std::printf("%s %s\n", w->grab().save(path) ? "saved" : "could not save", qPrintable(path));
                static_cast<QDialog*>(w)->reject();
                return;
            }
    });
    poll.start();
    double_click(7, 68);
    poll.stop();
    shot("position_editing.png");
    // ---- end of the double click on the long position tool ----
    manager.disable_all_movable();

    // A note placed by a click opens the inline editor over it.
    arm("note");
    std::printf("placing a note\n");
    tap(30, 70);
    std::printf("note placed, editor %d\n", int(bool(manager.note_editor)));
    if (manager.note_editor) manager.note_editor->insert(QStringLiteral("Vùng cản"));
    shot("inline_editor.png");
    std::printf("drawings: %zu\n", manager.objects.size());
    return 0;
}
