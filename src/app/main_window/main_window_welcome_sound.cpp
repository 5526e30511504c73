// What waits for the run's first chart paint: the welcome sound (played once), the coarse bars'
// pre-build of the first load and the first plug-in scan (which also goes at the start's end).

#include "app/main_window.h"
#include "app/main_window/window_data_processor.h"
#include "chart/chart_widget.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>

#include <functional>
#include <utility>

namespace tessaro {

namespace {

bool inside_chart(const QObject* object) {
    for (; object; object = object->parent())
        if (qobject_cast<const ChartWidget*>(object)) return true;
    return false;
}

// Looks at the application's paint events until one reaches a widget of a chart, then calls
// `painted` on the next turn of the event loop, once that paint is on the screen, and goes.
class FirstChartPaintWatch final : public QObject {
public:
    FirstChartPaintWatch(QObject* owner, std::function<void()> painted)
        : QObject(owner), _painted(std::move(painted)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!_seen && event->type() == QEvent::Paint && inside_chart(watched)) {
            _seen = true;
            QTimer::singleShot(0, parent(), _painted);
            deleteLater();  // its filter goes with it
        }
        return false;
    }

private:
    std::function<void()> _painted;
    bool _seen = false;
};

}  // namespace

void VavororeZiz::_arm_welcome_sound() {
    _welcome_sound_due = true;
    auto* watch = new FirstChartPaintWatch(this, [this] {
        _play_welcome_sound_if_due();
        _scan_external_indicators_if_due();
        if (auto* processor = dynamic_cast<detail::WindowDataProcessor*>(data_processor.get()))
            processor->release_coarse_prewarm();
    });
    if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(watch);
    _welcome_paint_watch = watch;
    // A start that ends with no chart on screen and no file loading has nothing to wait for.
    connect(
        this, &VavororeZiz::startup_ready, this,
        [this] {
            if (charts.empty() && !(data_session->loader() && data_session->loader()->isRunning()))
                QTimer::singleShot(0, this, [this] { _play_welcome_sound_if_due(); });
            // A chart that is never painted (a window not shown) holds no plug-in back.
            QTimer::singleShot(0, this, [this] { _scan_external_indicators_if_due(); });
        },
        Qt::SingleShotConnection);
}

void VavororeZiz::_play_welcome_sound_if_due() {
    if (!_welcome_sound_due) return;
    _welcome_sound_due = false;
    sound->play(QStringLiteral("welcome.wav"));
}

}  // namespace tessaro
