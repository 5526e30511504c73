#pragma once
// The slim frame that floats over the chart area with the replay controls: dimmed while the
// mouse is elsewhere, brought to full strength with a short fade while the mouse is over the
// frame or any of its controls. The dimmed bar is drawn from a kept picture, so the chart's
// redraws beneath it do not render its controls again.

#include "widgets/kept_opacity_effect.h"

#include <QFrame>

class QPropertyAnimation;

namespace tessaro {

// Dimmed, the bar stays faded over the chart yet its words still read there: at this strength
// their colours can be given shades that read at 3:1 as they rest (at 0.4 not even black does
// on the light charts).
inline constexpr qreal REPLAY_OVERLAY_DIMMED_OPACITY = 0.6;
inline constexpr qreal REPLAY_OVERLAY_REVEALED_OPACITY = 1.0;
inline constexpr int REPLAY_OVERLAY_FADE_MS = 160;
inline constexpr int REPLAY_OVERLAY_HEIGHT_PX = 40;

class ReplayControlsOverlay : public QFrame {
    Q_OBJECT
public:
    // Hidden until its owner shows it.
    explicit ReplayControlsOverlay(QWidget* parent = nullptr);

    // Watches every widget below the overlay at the time of the call (later ones are not).
    void watch_controls();
    // Fades (while visible and `animate`) or jumps to full strength or to the dimmed state.
    void set_revealed(bool revealed, bool animate = true);
    // Dims the overlay unless the cursor is inside it.
    void _fade_if_outside();

    bool eventFilter(QObject* watched, QEvent* event) override;

    KeptOpacityEffect* _opacity_effect = nullptr;
    QPropertyAnimation* _fade = nullptr;

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void schedule_fade_check();
};

}  // namespace tessaro
