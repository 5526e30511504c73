#pragma once
// A scroll area for the body of a window that may be taller than a short screen: on its first
// showing it grows its window to show the whole content, as far as the screen allows, and only
// what the screen cannot hold scrolls. Elsewhere the window looks as it would without it.

#include <QRect>
#include <QScrollArea>

namespace tessaro {

class WholeContentScrollArea : public QScrollArea {
public:
    // Takes `content` over; it keeps its own look (no frame, no ground of the area's own).
    explicit WholeContentScrollArea(QWidget* content, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    // As narrow as the content allows (it never scrolls sideways), and short.
    QSize minimumSizeHint() const override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fit_window();
    // The window's frame, once a window manager has told it, kept inside the screen's available
    // area: the frame the window was fitted to was only the one such a manager is taken to draw.
    void keep_frame_on_screen();
    static bool frame_known(const QWidget& top);
    bool _window_fitted = false;
    // The window's place and size asked for by the fitting, its client area's.
    QRect _fitted;
    // Fitted before the window manager framed the window: fitted again once it has.
    bool _frame_awaited = false;
};

}  // namespace tessaro
