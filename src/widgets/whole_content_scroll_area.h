#pragma once
// A scroll area for the body of a window that may be taller than a short screen: on its first
// showing it grows its window to show the whole content, as far as the screen allows, and only
// what the screen cannot hold scrolls. Elsewhere the window looks as it would without it.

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

private:
    void fit_window();
    bool _window_fitted = false;
};

}  // namespace tessaro
