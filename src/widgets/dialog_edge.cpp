#include "widgets/dialog_edge.h"

#include <QApplication>
#include <QColor>
#include <QDialog>
#include <QEvent>
#include <QPainter>
#include <QPalette>
#include <QPointer>

#include <cmath>

namespace tessaro {

namespace {

// The edge's share of the text colour: seen against both the dialog and what lies behind it,
// weaker than the text.
constexpr double EDGE_TEXT_SHARE = 0.4;

bool draws_own_look(const QWidget& w) {
    return (w.windowFlags() & Qt::FramelessWindowHint) || w.testAttribute(Qt::WA_TranslucentBackground);
}

class DialogEdgeFilter final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Before the dialog's own paint, which leaves the edge alone: its children sit inside its
        // layout's margins.
        if (event->type() != QEvent::Paint || !watched->isWidgetType()) return false;
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (!dialog || !dialog->isWindow() || draws_own_look(*dialog)) return false;
        QPainter painter(dialog);
        painter.setPen(dialog_edge_colour(dialog->palette()));
        painter.drawRect(dialog->rect().adjusted(0, 0, -1, -1));
        return false;
    }
};

}  // namespace

QColor dialog_edge_colour(const QPalette& palette) {
    const QColor text = palette.color(QPalette::WindowText);
    const QColor ground = palette.color(QPalette::Window);
    const auto mix = [](int a, int b) { return int(std::lround(a * EDGE_TEXT_SHARE + b * (1.0 - EDGE_TEXT_SHARE))); };
    return QColor(mix(text.red(), ground.red()), mix(text.green(), ground.green()), mix(text.blue(), ground.blue()));
}

void install_dialog_edges(QApplication* app) {
    static QPointer<QObject> installed;
    if (!app || installed) return;
    installed = new DialogEdgeFilter(app);
    app->installEventFilter(installed);
}

}  // namespace tessaro
