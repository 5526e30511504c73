#include "widgets/whole_content_scroll_area.h"

#include "widgets/screen_room.h"

#include <QTimer>
#include <QScreen>
#include <QScrollBar>

#include <algorithm>

namespace tessaro {

WholeContentScrollArea::WholeContentScrollArea(QWidget* content, QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidget(content);
    // setWidget gives the content an opaque ground; the window's own shows through instead.
    content->setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
}

QSize WholeContentScrollArea::sizeHint() const {
    if (!widget()) return QScrollArea::sizeHint();
    const int frame = 2 * frameWidth();
    return widget()->sizeHint() + QSize(frame, frame);
}

QSize WholeContentScrollArea::minimumSizeHint() const {
    if (!widget()) return QScrollArea::minimumSizeHint();
    const int frame = 2 * frameWidth();
    // Room for the bar that appears when the content is taller than the area.
    const int bar = verticalScrollBar()->sizeHint().width();
    return QSize(widget()->minimumSizeHint().width() + frame + bar, QScrollArea::minimumSizeHint().height());
}

void WholeContentScrollArea::showEvent(QShowEvent* event) {
    QScrollArea::showEvent(event);
    if (_window_fitted || !widget()) return;
    _window_fitted = true;
    // The content takes its final size once the window's style has reached it, after this.
    QTimer::singleShot(0, this, [this] { fit_window(); });
}

void WholeContentScrollArea::fit_window() {
    // A top-level window opens at most two thirds of the screen high when its minimum allows it,
    // which this area's short minimum does: give it back the height its content asks for.
    QWidget* top = window();
    const QScreen* screen = opening_screen(*top);
    if (!widget() || !screen || top->isMaximized() || top->isFullScreen()) return;
    const int width = viewport()->width();
    const int wanted = widget()->hasHeightForWidth() ? widget()->heightForWidth(width) : widget()->sizeHint().height();
    const int missing = wanted - viewport()->height();
    if (missing <= 0) return;
    const QRect area = screen->availableGeometry();
    // The window's frame, or room for the one a window manager is still to add.
    const QMargins margins = window_frame_margins(*top);
    const int frame_height = margins.top() + margins.bottom();
    const int height = std::min({top->height() + missing, room_on_screen(*top).height(), top->maximumHeight()});
    if (height <= top->height()) return;
    QRect frame(top->geometry().topLeft() - QPoint(margins.left(), margins.top()),
                QSize(top->width() + margins.left() + margins.right(), height + frame_height));
    if (frame.bottom() > area.bottom()) frame.moveBottom(area.bottom());
    if (frame.top() < area.top()) frame.moveTop(area.top());
    top->resize(top->width(), height);
    top->move(frame.topLeft());
}

}  // namespace tessaro
