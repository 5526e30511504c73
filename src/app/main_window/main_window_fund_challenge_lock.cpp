// The lock after three failed challenges in a row: fifteen minutes stored in [FundChallenge]
// (`lock_until`, `fail_count`), asked by the settings dialog and the practice centre, counted
// down each second on the settings dialog's check box, released at its end and restored at
// start-up. It follows the local clock and a user-editable file: a convenience, not a barrier.

#include "app/main_window.h"
#include "platform/base/core_log.h"
#include "platform/ini/ini_file.h"
#include "settings/settings_dialog.h"
#include "support/clock.h"
#include "support/datetime_parser.h"
#include "support/ui_text.h"

#include <QCheckBox>
#include <QTimer>

#include <cmath>

namespace tessaro {

namespace {

const QString FUND_SECTION = QStringLiteral("FundChallenge");
const QString LOCK_UNTIL = QStringLiteral("lock_until");
const QString FAIL_COUNT = QStringLiteral("fail_count");
constexpr int64_t LOCK_MINUTES = 15;
constexpr int TICK_MS = 1000;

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
    if (!config || !config->has_section(FUND_SECTION)) return {false, QString()};
    QString text;
    try {
        text = config->get(FUND_SECTION, LOCK_UNTIL, QString()).trimmed();
    } catch (...) {
        log_caught_failure("VavororeZiz::is_fund_challenge_locked");
        text = QStringLiteral("%");  // unreadable: released below
    }
    if (text.isEmpty()) {
        fund_lock_until.reset();
        return {false, QString()};
    }
    const std::optional<ParsedDateTime> parsed = try_parse_iso8601(text);
    // An end with a UTC offset cannot be compared with the local clock: no lock.
    if (!parsed || parsed->utc_offset_seconds) {
        clear_fund_lock();
        return {false, QString()};
    }
    fund_lock_until = parsed->wall;
    const DateTime now = program_clock().now();
    if (*fund_lock_until > now) {
        const double seconds_left = DateTime::seconds_between(*fund_lock_until, now);
        const long long minutes = static_cast<long long>(std::floor(seconds_left / 60.0)) + 1;
        return {true, QStringLiteral("Đang khóa (%1 phút còn lại)").arg(minutes)};
    }
    clear_fund_lock();
    return {false, QString()};
}

void VavororeZiz::start_fund_lock_countdown() {
    fund_lock_until = program_clock().now().add_micros(LOCK_MINUTES * MICROS_PER_MINUTE);
    config->ensure_section(FUND_SECTION);
    config->set(FUND_SECTION, LOCK_UNTIL, fund_lock_until->to_qstring());
    config->set(FUND_SECTION, FAIL_COUNT, QStringLiteral("3"));
    save_config();
    fund_lock_timer->start(TICK_MS);
    update_fund_lock_countdown();
}

void VavororeZiz::update_fund_lock_countdown() {
    if (!fund_lock_until) {
        fund_lock_timer->stop();
        return;
    }
    const DateTime now = program_clock().now();
    if (now >= *fund_lock_until) {
        clear_fund_lock();
        return;
    }
    const int64_t seconds_left = (*fund_lock_until - now).count() / MICROS_PER_SECOND;
    const QString text = QStringLiteral("Bật chế độ luyện thi quỹ (ĐANG KHÓA - %1:%2)")
                             .arg(two_digits(seconds_left / 60), two_digits(seconds_left % 60));
    if (QCheckBox* box = visible_fund_checkbox(settings_dialog)) {
        box->setText(ui_text(text));
        box->setEnabled(false);
    }
}

void VavororeZiz::clear_fund_lock() {
    fund_lock_until.reset();
    if (fund_lock_timer) fund_lock_timer->stop();
    if (config && config->has_section(FUND_SECTION)) {
        config->set(FUND_SECTION, FAIL_COUNT, QStringLiteral("0"));
        config->remove_option(FUND_SECTION, LOCK_UNTIL);
    }
    save_config();
    if (QCheckBox* box = visible_fund_checkbox(settings_dialog)) {
        box->setText(ui_text("Bật chế độ luyện thi quỹ"));
        box->setEnabled(true);
    }
}

void VavororeZiz::load_fund_challenge_lock_status() {
    const auto [locked, text] = is_fund_challenge_locked();
    (void)text;
    if (locked && fund_lock_until) fund_lock_timer->start(TICK_MS);
}

}  // namespace tessaro
