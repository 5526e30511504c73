// Keyboard shortcuts of the main window: full screen, play and pause, replay speed, buy and sell,
// another chart, the M1 timeframe, lot steps and the held drawing keys; a smaller set in training
// modes. Only keys the focused control does not consume arrive here, and the called operations
// make their own checks (data, replay, locks).

#include "app/constants.h"
#include "app/main_window.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QSlider>

#include <algorithm>

namespace tessaro {

namespace {

bool exactly(const QKeyEvent* event, Qt::KeyboardModifiers modifiers) { return event->modifiers() == modifiers; }

bool is_plus(int key) { return key == Qt::Key_Plus || key == Qt::Key_Equal; }
bool is_minus(int key) { return key == Qt::Key_Minus || key == Qt::Key_Underscore; }
bool is_buy(const QKeyEvent* e) { return e->key() == Qt::Key_B && exactly(e, Qt::ShiftModifier); }
bool is_sell(const QKeyEvent* e) { return e->key() == Qt::Key_S && exactly(e, Qt::ShiftModifier); }

// A held Shift+B or Shift+S would place one market order per repeat, and a held Space toggle the
// replay (or open one popup) per repeat: only their first press acts.
bool is_repeat_guarded(const QKeyEvent* e) { return e->isAutoRepeat() && (is_buy(e) || is_sell(e) || e->key() == Qt::Key_Space); }

}  // namespace

void VavororeZiz::keyPressEvent(QKeyEvent* event) {
    if (training_mode != QString::fromUtf8(TRAINING_MODE_NORMAL)) {
        if (!handle_restricted_key(event)) event->ignore();
        return;
    }
    switch (event->key()) {
        case Qt::Key_N:
            drawing_key = QStringLiteral("note");
            break;
        case Qt::Key_L:
            drawing_key = QStringLiteral("line");
            break;
        case Qt::Key_R:
            drawing_key = QStringLiteral("rectangle");
            break;
        default:
            drawing_key.reset();
    }
    if (!handle_normal_key(event)) QMainWindow::keyPressEvent(event);
}

void VavororeZiz::keyReleaseEvent(QKeyEvent* event) {
    const int key = event->key();
    if (key == Qt::Key_N || key == Qt::Key_L || key == Qt::Key_R) drawing_key.reset();
    QMainWindow::keyReleaseEvent(event);
}

bool VavororeZiz::handle_restricted_key(QKeyEvent* event) {
    const int key = event->key();
    if (event->isAutoRepeat() && (is_buy(event) || is_sell(event))) return true;
    if (key == Qt::Key_F11) {
        toggle_full_screen();
    } else if (is_plus(key)) {
        if (speed_slider) speed_slider->setValue(std::min(SPEED_MAX, speed_slider->value() + 1));
    } else if (is_minus(key)) {
        if (speed_slider) speed_slider->setValue(std::max(_reaction_min_speed(), speed_slider->value() - 1));
    } else if (is_buy(event)) {
        handle_buy_click();
    } else if (is_sell(event)) {
        handle_sell_click();
    } else if (key == Qt::Key_A && exactly(event, Qt::ControlModifier)) {
        add_new_chart();
    } else {
        return false;
    }
    return true;
}

bool VavororeZiz::handle_normal_key(QKeyEvent* event) {
    const int key = event->key();
    if (is_repeat_guarded(event)) return true;
    if (key == Qt::Key_F11) {
        toggle_full_screen();
    } else if (is_buy(event)) {
        handle_buy_click();
    } else if (is_sell(event)) {
        handle_sell_click();
    } else if (key == Qt::Key_Space) {
        toggle_backtest();
    } else if (is_plus(key)) {
        if (speed_slider) speed_slider->setValue(std::min(speed_slider->maximum(), speed_slider->value() + 1));
    } else if (is_minus(key)) {
        if (speed_slider) speed_slider->setValue(std::max(speed_slider->minimum(), speed_slider->value() - 1));
    } else if (key == Qt::Key_A && exactly(event, Qt::ControlModifier)) {
        add_new_chart();
    } else if (key == Qt::Key_T && exactly(event, Qt::ControlModifier)) {
        select_m1_timeframe();
    } else if (key == Qt::Key_L && exactly(event, Qt::ControlModifier)) {
        if (lot_size_input) lot_size_input->stepUp();
    } else if (key == Qt::Key_L && exactly(event, Qt::ControlModifier | Qt::ShiftModifier)) {
        if (lot_size_input) lot_size_input->stepDown();
    } else {
        return false;
    }
    return true;
}

void VavororeZiz::toggle_full_screen() {
    if (isFullScreen())
        showNormal();
    else
        showFullScreen();
}

void VavororeZiz::select_m1_timeframe() {
    // Checked only, so the button's own click connection does not run; the change comes from
    // update_timeframe, also when no button reads "M1".
    if (tf_button_group) {
        for (QAbstractButton* button : tf_button_group->buttons()) {
            if (button->text() == QLatin1String("M1")) {
                button->setChecked(true);
                button->setFocus();
                break;
            }
        }
    }
    update_timeframe(QStringLiteral("M1"));
}

}  // namespace tessaro
