// The end of a fund challenge on the window's side: the pass and failure boxes shown on the
// owner's announcement, with their answer (another run or the end) handed back to it. The boxes
// run inside the close that ended the run; their nested loops keep the replay going, and the
// owner stays resolving until they are answered, so those steps start no second outcome.

#include "app/main_window.h"
#include "app/main_window/main_window_p.h"
#include "app/training_hub/orders_phrase.h"
#include "platform/base/core_log.h"
#include "support/ui_text.h"

#include <QMessageBox>
#include <QPushButton>

namespace tessaro {

namespace {

// The clicked button of an outcome box: the tests' answer, or the box run modally.
QAbstractButton* run_outcome_box(const std::function<QAbstractButton*(QMessageBox&)>& answer, QMessageBox& box) {
    if (answer) return answer(box);
    box.exec();
    return box.clickedButton();
}

}  // namespace

bool VavororeZiz::fund_challenge_on() const { return challenge && challenge->running(); }

void VavororeZiz::check_fund_challenge_violation(double trade_profit) {
    if (challenge) challenge->after_close(trade_profit);
}

void VavororeZiz::_handle_fund_pass() {
    if (challenge) challenge->pass();
}

void VavororeZiz::_handle_fund_failure(const QString& reason) {
    if (challenge) challenge->fail(reason);
}

long long VavororeZiz::get_consecutive_fund_fail_count() { return challenge ? challenge->fail_streak() : 0; }

QString VavororeZiz::_failed_run_orders_text() const {
    const auto [positions, pending] = fund_challenge_orders();
    if (positions == 0 && pending == 0) return QString();
    const QString fate = for_kinds(
        positions, pending, ui_text("Các vị thế sẽ được đóng theo giá hiện tại và các lệnh chờ sẽ bị hủy cùng lượt thi này."),
        ui_text("Các vị thế sẽ được đóng theo giá hiện tại cùng lượt thi này."),
        ui_text("Các lệnh chờ sẽ bị hủy cùng lượt thi này."));
    return QStringLiteral("\n\n") +
           ui_text(QStringLiteral("Tài khoản Challenge đang có %1. %2").arg(orders_phrase(positions, pending), fate));
}

void VavororeZiz::_show_fund_outcome(FundEndVerdict verdict, const QString& reason, long long streak, bool locking) {
    try {
        if (verdict == FundEndVerdict::Passed) {
            QMessageBox box(this);
            box.setWindowTitle(ui_text("CHÚC MỪNG - HOÀN THÀNH"));
            box.setIcon(QMessageBox::Information);
            box.setText(ui_text("<h3>Bạn đã hoàn thành mục tiêu luyện thi quỹ!</h3>"));
            box.setInformativeText(ui_text("Tất cả quy tắc đều đạt.\nBạn có muốn tiếp tục luyện tập thêm không?"));
            QPushButton* keep_going = box.addButton(ui_text("Tiếp tục luyện tập"), QMessageBox::YesRole);
            box.addButton(ui_text("Kết thúc"), QMessageBox::NoRole);
            QAbstractButton* clicked = run_outcome_box(_options.dialogs.exec_fund_outcome_box, box);
            // Escape and the close box answer with the no-role button: finishing, like "Kết thúc".
            if (clicked != keep_going) disable_fund_challenge_mode();
            return;
        }
        QMessageBox box(this);
        box.setWindowTitle(ui_text("Kết quả Challenge"));
        box.setIcon(locking ? QMessageBox::Critical : QMessageBox::Warning);
        box.setText(ui_text("<h3>Challenge thất bại</h3>"));
        // What the failed run still holds goes with it, whatever the answer: named before it goes.
        const QString still_open = _failed_run_orders_text();
        QPushButton* restart = nullptr;
        if (locking) {
            box.setInformativeText(ui_text(QStringLiteral("Lý do: %1\n\nChuỗi thất bại: %2 phiên.\nChallenge sẽ dừng và "
                                                          "khóa 15 phút trước khi có thể bắt đầu lại.")
                                               .arg(reason, QString::number(streak))) +
                                   still_open);
            box.setDefaultButton(box.addButton(ui_text("Đã hiểu"), QMessageBox::AcceptRole));
        } else {
            box.setInformativeText(
                ui_text(QStringLiteral("Lý do: %1\n\nChuỗi thất bại: %2/3").arg(reason, QString::number(streak))) +
                still_open);
            restart = box.addButton(ui_text("Thi lại từ đầu"), QMessageBox::YesRole);
            box.addButton(ui_text("Dừng Challenge"), QMessageBox::NoRole);
            box.setDefaultButton(restart);
        }
        QAbstractButton* clicked = run_outcome_box(_options.dialogs.exec_fund_outcome_box, box);
        if (restart && clicked == restart) reset_fund_challenge_session();
        else disable_fund_challenge_mode();
    } catch (...) {
        // Nothing of the challenge's end may cut the close (or the other closes of a tick) short;
        // the run stays marked as it ended, so the next replay step does not end it again.
        write_core_line(QStringLiteral("fund challenge outcome: ") + detail::what_of(std::current_exception()));
    }
}

}  // namespace tessaro
