#include "widgets/rounded_corners.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPainterPath>
#include <QPolygon>
#include <QRegion>
#include <QWidget>

namespace tessaro {

namespace {

// Re-cuts the window whenever its frame changes size or place.
class CornerMask final : public QObject {
public:
    CornerMask(QWidget* window, QWidget* frame, int radius_px)
        : QObject(frame), _window(window), _frame(frame), _radius(radius_px) {}

    void apply() {
        QPainterPath path;
        path.addRoundedRect(QRectF(_frame->geometry()), _radius, _radius);
        _window->setMask(QRegion(path.toFillPolygon().toPolygon()));
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == _frame && (event->type() == QEvent::Resize || event->type() == QEvent::Move)) apply();
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* _window;
    QWidget* _frame;
    int _radius;
};

}  // namespace

bool platform_blends_translucency() {
    // Windows, macOS and Wayland always compose; elsewhere a compositor may or may not run, and a
    // cut window is the safe form (its corners are only less smooth where one does).
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("windows") || platform == QLatin1String("cocoa") ||
           platform.startsWith(QLatin1String("wayland")) || platform == QLatin1String("ios") ||
           platform == QLatin1String("android");
}

void keep_rounded_corners(QWidget* window, QWidget* frame, int radius_px) {
    if (!window || !frame || platform_blends_translucency()) return;
    auto* mask = new CornerMask(window, frame, radius_px);
    frame->installEventFilter(mask);
    mask->apply();
}

}  // namespace tessaro
