// Members of areas that are built after the main window's core. Each does what happens while its
// area is missing, and names the area that fills it.

#include "app/constants.h"
#include "app/main_window.h"
#include "app/main_window/main_window_layout_p.h"
#include "widgets/replay_controls_overlay.h"
#include "platform/ini/ini_file.h"
#include "support/clock.h"
#include "support/themes.h"
#include "support/ui_text.h"
#include "trading/trading_system.h"

#include <QComboBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>

namespace tessaro {

// Session restore (40): the overlay and the restore of the last data file.
void VavororeZiz::_show_restore_overlay(const QString& /*text*/) {}
void VavororeZiz::restore_backtest_state() {}

// Level rules (62): init_progress_system and apply_user_restrictions are in main_window_level.cpp.

// Level missions (63): _tick_level_realtime is in main_window_level.cpp.
void VavororeZiz::_run_post_startup_sequence() {}
// _sync_training_status_bars is in main_window_training_indicators.cpp.

// Level roadmap dialog (65): main_window_roadmap.cpp.

// Usage journal (68).
QVariantList VavororeZiz::_load_usage_sessions() { return {}; }
QVariantMap VavororeZiz::_preload_global_trade_summary() { return {}; }

// Fund challenge flow (69). The wallet's lock is what the challenge configuration relies on.
void VavororeZiz::update_wallet_challenge_lock() {
    if (!btn_wallet) return;
    btn_wallet->setEnabled(true);
    btn_wallet->setToolTip(ui_text("Quản lý vốn"));
    if (fund_challenge_enabled) {
        btn_wallet->setEnabled(false);
        btn_wallet->setToolTip(
            ui_text("Ví bị khóa trong thời gian luyện thi quỹ. Bấm thanh Challenge phía trên để xem tiến độ."));
        return;
    }
    if (!trading_system) return;
    try {
        btn_wallet->setEnabled(!trading_system->is_deposit_locked(program_clock().now()));
    } catch (...) {
    }
}
void VavororeZiz::load_fund_challenge_lock_status() {}
void VavororeZiz::update_fund_lock_countdown() {}

// Replay point and speed (27): main_window_replay_speed.cpp.

// Training modes (61): main_window_training*.cpp.


// Positions panel (30).
void VavororeZiz::update_positions_table() {}

}  // namespace tessaro
