// The lock after three failed challenges in a row on the window's side: the owner keeps it
// (`lock_until`, `fail_count` in [FundChallenge], a countdown each second on the local clock);
// the settings dialog's check box shows each second it announces and is given back at the end.

#include "app/main_window.h"
#include "settings/settings_dialog.h"
#include "support/ui_text.h"

#include <QCheckBox>

namespace tessaro {

namespace {

// The check box of an open settings dialog; null when there is none to show the lock on.
QCheckBox* visible_fund_checkbox(const std::unique_ptr<SettingsDialogHandle>& handle) {
    if (!handle) return nullptr;
    SettingsDialog* dialog = handle->dialog();
    if (!dialog || !dialog->isVisible()) return nullptr;
    return dialog->fund_mode_checkbox;
}

QString two_digits(int64_t n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

}  // namespace

std::pair<bool, QString> VavororeZiz::is_fund_challenge_locked() {
    return challenge ? challenge->lock_state() : std::pair<bool, QString>{false, QString()};
}

void VavororeZiz::start_fund_lock_countdown() {
    if (challenge) challenge->lock();
}

void VavororeZiz::update_fund_lock_countdown() {
    if (challenge) challenge->count_down();
}

void VavororeZiz::clear_fund_lock() {
    if (challenge) challenge->release_lock();
}

void VavororeZiz::_show_fund_lock(std::optional<int64_t> seconds_left) {
    QCheckBox* box = visible_fund_checkbox(settings_dialog);
    if (!box) return;
    if (!seconds_left) {
        box->setText(ui_text("Bật chế độ luyện thi quỹ"));
        box->setEnabled(true);
        return;
    }
    const QString text = QStringLiteral("Bật chế độ luyện thi quỹ (ĐANG KHÓA - %1:%2)")
                             .arg(two_digits(*seconds_left / 60), two_digits(*seconds_left % 60));
    box->setText(ui_text(text));
    box->setEnabled(false);
}

void VavororeZiz::load_fund_challenge_lock_status() {
    if (challenge) challenge->resume_lock();
}

}  // namespace tessaro
