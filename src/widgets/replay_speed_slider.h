#pragma once
// The replay speed slider: a left click anywhere on it jumps straight to the value under the
// pointer (no page step) and a drag from there keeps the value under the pointer. Keyboard and
// wheel keep the standard slider behaviour.

#include <QSlider>

namespace tessaro::detail {

class ReplaySpeedSlider : public QSlider {
    Q_OBJECT
public:
    explicit ReplaySpeedSlider(QWidget* parent = nullptr);
    explicit ReplaySpeedSlider(Qt::Orientation orientation, QWidget* parent = nullptr);

    // The slider value for the pointer position of `event` (horizontal sliders).
    int _speed_value_at(const QMouseEvent* event) const;

    // From a left press on the enabled slider until the left release.
    bool _speed_drag_from_track = false;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // A disabled widget receives no release: disabling mid-drag ends the drag there.
    void changeEvent(QEvent* event) override;

private:
    void init();
    void jump_to(int value);
};

}  // namespace tessaro::detail
