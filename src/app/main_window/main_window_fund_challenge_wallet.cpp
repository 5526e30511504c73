// The wallet button while a fund challenge runs (locked, pointing to the challenge bar) and
// outside one (following the deposit lock), and the one refresh of everything that shows whether
// a challenge runs.

#include "app/main_window.h"
#include "platform/base/core_log.h"
#include "app/account_bar/account_bar_theme.h"
#include "platform/icons/icon_font.h"
#include "support/clock.h"
#include "support/ui_text.h"
#include "trading/trading_desk.h"
#include "trading/trading_system.h"

#include <QMenu>
#include <QToolButton>

namespace tessaro {

void VavororeZiz::_set_wallet_button_mode() {
    if (!btn_wallet) return;
    btn_wallet->setEnabled(true);
    btn_wallet->setMenu(wallet_menu);
    btn_wallet->setPopupMode(QToolButton::InstantPopup);
    btn_wallet->setToolTip(ui_text("Quản lý vốn"));
    const QIcon icon = icons::icon(QStringLiteral("fa5s.wallet"),
                                   account_bar_icon_colour(theme, QString::fromLatin1(WALLET_ICON_COLOUR)));
    if (icon.isNull()) {
        btn_wallet->setIcon(QIcon());
        btn_wallet->setText(ui_text(QString::fromUtf8("¤")));
    } else {
        btn_wallet->setIcon(icon);
        btn_wallet->setIconSize(QSize(20, 20));
        btn_wallet->setText(ui_text(QString()));
    }
    _apply_account_bar_theme();
}

void VavororeZiz::update_wallet_challenge_lock() {
    if (!btn_wallet) return;
    _set_wallet_button_mode();
    if (fund_challenge_on()) {
        btn_wallet->setEnabled(false);
        btn_wallet->setToolTip(
            ui_text("Ví bị khóa trong thời gian luyện thi quỹ. Bấm thanh Challenge phía trên để xem tiến độ."));
        return;
    }
    if (!trading_system) return;
    try {
        btn_wallet->setEnabled(!desk->is_deposit_locked(program_clock().now()));
    } catch (const std::exception& e) {
        // A lock that cannot be asked is kept, never opened: deposits stay closed until it answers.
        btn_wallet->setEnabled(false);
        write_core_line(QStringLiteral("deposit lock unreadable, wallet kept locked: ") + QString::fromUtf8(e.what()));
    }
}

void VavororeZiz::update_fund_challenge_icon() {
    try {
        _update_training_manager_button();
    } catch (...) {
        log_caught_failure("VavororeZiz::update_fund_challenge_icon (practice centre button)");
    }
    try {
        _sync_training_status_bars();
    } catch (...) {
        log_caught_failure("VavororeZiz::update_fund_challenge_icon (status bars)");
    }
    update_wallet_challenge_lock();
}

}  // namespace tessaro
