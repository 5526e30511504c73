// Members of other areas that the layout's controls call: where each lives, and here the
// placements of the floating pieces (replay controls, drawing palette, reaction overlay), which
// the layout relies on.

#include "app/main_window/main_window_layout_p.h"
#include "chart/chart_widget.h"
#include "platform/icons/icon_font.h"
#include "support/ui_text.h"
#include "widgets/replay_controls_overlay.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>

namespace tessaro {

// Replay point and speed: main_window_replay_point.cpp, main_window_replay_speed.cpp.

// Positions panel: main_window_positions.cpp.

// Position columns and editing dialogs: main_window_position_editing.cpp.

// Trading locks and funding: main_window_locks.cpp and main_window_funding.cpp.

// The bottom tabs' page change: main_window_layout_tabs.cpp. The history tables, the statistics
// page and the trade diagnosis are panels of their own (app/history/, app/statistics/).

// ---- Plug-in indicators and drawing tools (49, 51) ----

void VavororeZiz::position_drawing_popup() { update_popup_position(); }

void VavororeZiz::update_popup_position() {
    if (!drawing_popup) return;
    const QWidget* anchor = _drawing_popup_anchor();
    if (!anchor) return;
    const QPoint corner = anchor->mapToGlobal(QPoint(anchor->width(), anchor->height()));
    drawing_popup->move(corner.x() - 10 - drawing_popup->width(), corner.y() + 4);
    // A platform without windows to stack (offscreen) answers every raise with a warning.
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) drawing_popup->raise();
}

QWidget* VavororeZiz::_drawing_popup_anchor() const {
    // The palette stands below the lowest strip shown: the level bar's cards and the challenge
    // HUD stay uncovered whichever of them shows.
    QWidget* anchor = toolbar;
    for (QWidget* bar : std::initializer_list<QWidget*>{level_status_bar, fund_challenge_status_bar}) {
        if (!bar || !bar->isVisible()) continue;
        if (!anchor || bar->mapToGlobal(QPoint(0, bar->height())).y() > anchor->mapToGlobal(QPoint(0, anchor->height())).y())
            anchor = bar;
    }
    return anchor;
}

// ---- Training modes: main_window_training.cpp ----

// ---- Level missions and the fund challenge flow ----
// update_level_icon is in main_window_training_indicators.cpp.

// _update_training_manager_button is in main_window_training_indicators.cpp.

// update_fund_challenge_icon is in main_window_fund_challenge_wallet.cpp.

// Training hub: main_window_training_hub.cpp; onboarding and the guided tour:
// main_window_onboarding.cpp, main_window_guide.cpp.

}  // namespace tessaro
