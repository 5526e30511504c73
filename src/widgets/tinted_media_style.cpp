#include "widgets/tinted_media_style.h"

#include "widgets/readable_colour.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QStyleOption>
#include <QWidget>

namespace tessaro {

namespace {

constexpr int ICON_SIZES[] = {16, 18, 20, 24, 32, 40, 48};

bool is_media(QStyle::StandardPixmap icon) {
    switch (icon) {
    case QStyle::SP_MediaPlay:
    case QStyle::SP_MediaPause:
    case QStyle::SP_MediaStop:
    case QStyle::SP_MediaSeekForward:
    case QStyle::SP_MediaSeekBackward:
    case QStyle::SP_MediaSkipForward:
    case QStyle::SP_MediaSkipBackward: return true;
    default: return false;
    }
}

}  // namespace

QIcon tinted_icon(const QIcon& icon, const QColor& colour) {
    if (icon.isNull()) return icon;
    QIcon out;
    for (const int size : ICON_SIZES) {
        QPixmap shape = icon.pixmap(QSize(size, size));
        if (shape.isNull()) continue;
        QPainter painter(&shape);
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(shape.rect(), colour);
        painter.end();
        out.addPixmap(shape);
    }
    return out;
}

QIcon TintedMediaStyle::standardIcon(StandardPixmap standard_icon, const QStyleOption* option,
                                     const QWidget* widget) const {
    const QIcon base = QProxyStyle::standardIcon(standard_icon, option, widget);
    if (!is_media(standard_icon)) return base;
    const QPalette palette = option ? option->palette : widget ? widget->palette() : QApplication::palette();
    // The button text colour, or the nearest shade of it that a person sees on the button.
    constexpr double ICON_READABLE = 3.0;
    return tinted_icon(base, readable_on(palette.color(QPalette::Button), palette.color(QPalette::ButtonText),
                                         ICON_READABLE));
}

}  // namespace tessaro
