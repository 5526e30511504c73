#include "widgets/whole_content_scroll_area.h"

#include "widgets/screen_room.h"

#include <QEvent>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>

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
    // The client's place, not the frame's: a move of a shown window puts its client at the point
    // less the frame the toolkit knows, and before a window manager has framed the window it
    // knows none, so the frame's corner became the client's and the title bar went above the
    // screen. Once the window manager has told the frame the window is fitted to it again.
    _fitted = QRect(frame.topLeft() + QPoint(margins.left(), margins.top()), QSize(top->width(), height));
    top->setGeometry(_fitted);
    if (frame_known(*top)) return;
    _frame_awaited = true;
    top->installEventFilter(this);
}

bool WholeContentScrollArea::frame_known(const QWidget& top) {
    if (top.windowFlags() & Qt::FramelessWindowHint) return true;
    // While a window manager frames the window the toolkit may read the frame's window before it
    // has its size (1 x 1 at the client's corner): a frame is known once it stands round the client.
    const QRect frame = top.frameGeometry();
    return frame != top.geometry() && frame.contains(top.geometry());
}

bool WholeContentScrollArea::eventFilter(QObject* watched, QEvent* event) {
    if (_frame_awaited && watched == window()) {
        switch (event->type()) {
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::WindowActivate:
            case QEvent::UpdateRequest:
                if (frame_known(*window())) {
                    _frame_awaited = false;
                    watched->removeEventFilter(this);
                    // Not inside the window system's own telling of the place.
                    QTimer::singleShot(0, this, [this] { keep_frame_on_screen(); });
                }
                break;
            default:
                break;
        }
    }
    return QScrollArea::eventFilter(watched, event);
}

void WholeContentScrollArea::keep_frame_on_screen() {
    QWidget* top = window();
    const QScreen* screen = top->screen();
    if (!screen || !top->isVisible() || top->isMaximized() || top->isFullScreen()) return;
    const QRect area = screen->availableGeometry();
    const QRect inside = top->geometry();
    const QRect outside = top->frameGeometry();
    const QMargins drawn(inside.left() - outside.left(), inside.top() - outside.top(),
                         outside.right() - inside.right(), outside.bottom() - inside.bottom());
    // The frame drawn round the place and size the window was fitted to, not round the toolkit's
    // own: that may still be the window manager's answer to the window's first showing, and the
    // fitting, asked for after the showing, is answered after it (Settings under a title bar
    // taller than the one taken ended 12 px above the screen, its frame told while it stood lower).
    const QRect frame = _fitted.marginsAdded(drawn);
    // The frame the window manager drew may be taller than the one the window was fitted to.
    const int height = std::max(top->minimumHeight(), _fitted.height() - std::max(0, frame.height() - area.height()));
    QRect placed(frame.topLeft(), QSize(frame.width(), frame.height() - (_fitted.height() - height)));
    if (placed.bottom() > area.bottom()) placed.moveBottom(area.bottom());
    if (placed.right() > area.right()) placed.moveRight(area.right());
    if (placed.top() < area.top()) placed.moveTop(area.top());
    if (placed.left() < area.left()) placed.moveLeft(area.left());
    if (placed == frame) return;
    top->setGeometry(QRect(placed.topLeft() + QPoint(drawn.left(), drawn.top()), QSize(_fitted.width(), height)));
}

}  // namespace tessaro
