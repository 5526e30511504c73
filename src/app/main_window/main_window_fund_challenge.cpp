// The end of a fund challenge: the check after every closed trade, the pass and the failure with
// their boxes, and the results history they write. Everything here runs on the GUI thread, inside
// the closing of a position; the boxes' nested loops keep the replay going, and
// `_fund_resolution_in_progress` keeps those steps from starting a second outcome.

#include "app/fund_challenge/challenge_end_rules.h"
#include "app/fund_challenge/challenge_history.h"
#include "app/main_window.h"
#include "app/main_window/main_window_p.h"
#include "platform/base/core_log.h"
#include "platform/ini/ini_file.h"
#include "support/clock.h"
#include "support/ui_text.h"
#include "trading/trading_system.h"

#include <QMessageBox>
#include <QPushButton>

namespace tessaro {

namespace {

const QString FUND_SECTION = QStringLiteral("FundChallenge");
const QString PASSED = QStringLiteral("PASSED");
const QString FAILED = QStringLiteral("FAILED");
constexpr long long LOCKING_STREAK = 3;

// The clicked button of an outcome box: the tests' answer, or the box run modally.
QAbstractButton* run_outcome_box(const std::function<QAbstractButton*(QMessageBox&)>& answer, QMessageBox& box) {
    if (answer) return answer(box);
    box.exec();
    return box.clickedButton();
}

// Clears the flag on every way out of an outcome handler.
struct ResolutionScope {
    explicit ResolutionScope(bool& flag) : flag(flag) { flag = true; }
    ~ResolutionScope() { flag = false; }
    bool& flag;
};

}  // namespace

// ---- the engine's calls ----

void detail::WindowTradingHost::check_fund_challenge_violation(double trade_profit) {
    w.check_fund_challenge_violation(trade_profit);
}

void detail::WindowTradingHost::handle_fund_failure(const QString& reason) {
    try {
        w._handle_fund_failure(reason);
    } catch (...) {
        // A failure of the replay step's check must not stop the replay.
        write_core_line(QStringLiteral("fund challenge failure handling: ") + detail::what_of(std::current_exception()));
    }
}

// ---- end check ----

void VavororeZiz::check_fund_challenge_violation(double /*trade_profit*/) {
    try {
        if (_level_progress.violation_check_suppressed() || _fund_resolution_in_progress || !fund_challenge_enabled) return;
        if (!trading_system || !config || !config->has_section(FUND_SECTION)) return;
        if (!config->getboolean(FUND_SECTION, QStringLiteral("enabled"), false)) return;
        const std::optional<FundEndRules> rules = read_fund_end_rules(*config, _fund_rules_told);
        if (!rules) return;
        const FundChallengeMetrics metrics = trading_system->get_fund_challenge_metrics();
        if (!metrics.enabled) return;
        const FundChallengeSummary summary = metrics.summary.value_or(FundChallengeSummary{});
        const FundEndDecision decision =
            decide_fund_end(*rules, summary.trading_days, summary.profit_pct, summary.consistency_rule_pct);
        if (decision.verdict == FundEndVerdict::Passed) _handle_fund_pass();
        else if (decision.verdict == FundEndVerdict::Failed) _handle_fund_failure(decision.reason);
    } catch (...) {
        // Nothing of the challenge's end may cut the close (or the other closes of a tick) short.
        write_core_line(QStringLiteral("fund challenge end check: ") + detail::what_of(std::current_exception()));
    }
}

QString VavororeZiz::_fund_session_key() const {
    const QString key = config->get(FUND_SECTION, QStringLiteral("created_time"), QString()).trimmed();
    return key.isEmpty() ? QStringLiteral("current-session") : key;
}

// ---- pass ----

void VavororeZiz::_handle_fund_pass() {
    if (_fund_resolution_in_progress || !fund_challenge_enabled) return;
    if (!config || !config->has_section(FUND_SECTION)) return;
    const QString key = _fund_session_key();
    if (_fund_terminal_session_key == key && _fund_terminal_result == PASSED) return;

    ResolutionScope scope(_fund_resolution_in_progress);
    _fund_terminal_session_key = key;
    _fund_terminal_result = PASSED;

    _save_fund_challenge_result(PASSED, QStringLiteral("Hoàn thành tất cả quy tắc"), std::nullopt,
                                program_clock().now().to_qstring());
    QMessageBox box(this);
    box.setWindowTitle(ui_text("CHÚC MỪNG - HOÀN THÀNH"));
    box.setIcon(QMessageBox::Information);
    box.setText(ui_text("<h3>Bạn đã hoàn thành mục tiêu luyện thi quỹ!</h3>"));
    box.setInformativeText(ui_text("Tất cả quy tắc đều đạt.\nBạn có muốn tiếp tục luyện tập thêm không?"));
    QPushButton* keep_going = box.addButton(ui_text("Tiếp tục luyện tập"), QMessageBox::YesRole);
    box.addButton(ui_text("Kết thúc"), QMessageBox::NoRole);
    QAbstractButton* clicked = run_outcome_box(exec_fund_outcome_box, box);
    // Escape and the close box answer with the no-role button: finishing, like "Kết thúc".
    if (clicked != keep_going) disable_fund_challenge_mode();
}

// ---- failure ----

void VavororeZiz::_handle_fund_failure(const QString& reason) {
    if (_fund_resolution_in_progress || !fund_challenge_enabled) return;
    if (!config || !config->has_section(FUND_SECTION)) return;
    if (!config->getboolean(FUND_SECTION, QStringLiteral("enabled"), false)) return;
    const QString key = _fund_session_key();
    if (_fund_terminal_session_key == key && _fund_terminal_result == FAILED) return;

    ResolutionScope scope(_fund_resolution_in_progress);
    _fund_terminal_session_key = key;
    _fund_terminal_result = FAILED;

    try {
        _save_fund_challenge_result(FAILED, reason, std::nullopt, program_clock().now().to_qstring());
        const long long streak = get_consecutive_fund_fail_count();
        const bool locking = streak >= LOCKING_STREAK;

        QMessageBox box(this);
        box.setWindowTitle(ui_text("Kết quả Challenge"));
        if (locking) start_fund_lock_countdown();
        box.setIcon(locking ? QMessageBox::Critical : QMessageBox::Warning);
        box.setText(ui_text("<h3>Challenge thất bại</h3>"));
        QPushButton* restart = nullptr;
        if (locking) {
            box.setInformativeText(ui_text(QStringLiteral("Lý do: %1\n\nChuỗi thất bại: %2 phiên.\nChallenge sẽ dừng và "
                                                          "khóa 15 phút trước khi có thể bắt đầu lại.")
                                               .arg(reason, QString::number(streak))));
            box.setDefaultButton(box.addButton(ui_text("Đã hiểu"), QMessageBox::AcceptRole));
        } else {
            box.setInformativeText(
                ui_text(QStringLiteral("Lý do: %1\n\nChuỗi thất bại: %2/3").arg(reason, QString::number(streak))));
            restart = box.addButton(ui_text("Thi lại từ đầu"), QMessageBox::YesRole);
            box.addButton(ui_text("Dừng Challenge"), QMessageBox::NoRole);
            box.setDefaultButton(restart);
        }
        QAbstractButton* clicked = run_outcome_box(exec_fund_outcome_box, box);
        if (restart && clicked == restart) reset_fund_challenge_session();
        else disable_fund_challenge_mode();
    } catch (...) {
        // The run stays marked failed, so the next replay step does not fail it again.
        write_core_line(QStringLiteral("fund challenge failure: ") + detail::what_of(std::current_exception()));
    }
}

// ---- results history ----

void VavororeZiz::_save_fund_challenge_result(const QString& result, const QString& reason,
                                              const std::optional<QString>& start_time,
                                              const std::optional<QString>& end_time) {
    try {
        if (!config || !config->has_section(FUND_SECTION)) return;
        const Clock& clock = program_clock();
        const int64_t unix_seconds = clock.utc_now().micros() / MICROS_PER_SECOND;
        std::optional<FundChallengeSummary> summary;
        if (trading_system) summary = trading_system->get_fund_challenge_metrics().summary;
        const FundChallengeHistoryEntry entry =
            make_fund_history_entry(*config, result, reason, start_time, end_time, summary, clock.now());
        write_fund_history_entry(*config, entry, unix_seconds);
        save_config();
    } catch (...) {
        // The outcome box is shown all the same; the line says that its entry is missing.
        write_core_line(QStringLiteral("fund challenge result not recorded: ") + detail::what_of(std::current_exception()));
    }
}

long long VavororeZiz::get_consecutive_fund_fail_count() {
    return config ? count_consecutive_fund_fails(*config) : 0;
}

}  // namespace tessaro
