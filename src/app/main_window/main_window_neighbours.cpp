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
void VavororeZiz::_sync_training_status_bars() {
    if (auto* bar = dynamic_cast<FundChallengeStatusBar*>(fund_challenge_status_bar)) bar->set_active(fund_challenge_enabled);
    if (auto* bar = dynamic_cast<LevelTrainingStatusBar*>(level_status_bar)) {
        const bool level_on = level_based_training && !fund_challenge_enabled;
        bar->set_training_enabled(level_on);
        if (level_on) bar->refresh(true);
    }
}

// Level roadmap dialog (65): opened from the level status bar's cards.
void VavororeZiz::show_progress_dialog() {}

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

// Order entry (28).
void VavororeZiz::handle_buy_click() {}
void VavororeZiz::handle_sell_click() {}

// Training modes (61): main_window_training*.cpp.

// Datasets (73).
void VavororeZiz::refresh_tessaro_data_catalog(bool /*force*/) {}

// Plug-in indicators (51).
void VavororeZiz::_setup_external_indicator_watcher() {}

// History table (35): the header's column menu. Connected once however often this runs, so one
// right click opens one menu.
void VavororeZiz::init_history_table_context_menu() {
    if (!history_table || _history_menu_connected) return;
    QHeaderView* header = history_table->horizontalHeader();
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header, &QHeaderView::customContextMenuRequested, this, [this](const QPoint& pos) { show_history_column_menu(pos); });
    _history_menu_connected = true;
}
void VavororeZiz::show_history_column_menu(const QPoint& /*pos*/) {}

// Positions panel (30).
void VavororeZiz::update_positions_table() {}

}  // namespace tessaro
