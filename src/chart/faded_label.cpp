#include "chart/faded_label.h"

#include <QPainter>
#include <QStyle>

namespace tessaro::detail {

void FadedLabel::set_opacity(double opacity) {
    if (opacity == _opacity) return;
    _opacity = opacity;
    update();
}

void FadedLabel::paintEvent(QPaintEvent*) {
    // The watermark's labels hold a picture or one line of plain text, with no frame, margin or
    // indent: drawn as the label draws them, faded.
    QPainter painter(this);
    painter.setOpacity(_opacity);
    const int flags = QStyle::visualAlignment(layoutDirection(), alignment());
    const QPixmap picture = pixmap();
    if (!picture.isNull()) style()->drawItemPixmap(&painter, contentsRect(), flags, picture);
    else style()->drawItemText(&painter, contentsRect(), flags, palette(), isEnabled(), text(), foregroundRole());
}

}  // namespace tessaro::detail
