// The restart of a fund challenge after a failure (a new run: new start time, new day start, the
// lock released, strict mode from a new hidden point) and its exit after a pass or a stop: the
// owner changes the challenge, the window its strict mode and what shows the switch.

#include "app/main_window.h"
#include "platform/base/core_log.h"
#include "support/ui_text.h"

#include <QMessageBox>

namespace tessaro {

void VavororeZiz::_clear_internal_fund_variables() {
    if (challenge) challenge->clear_day_start();
}

void VavororeZiz::reset_fund_challenge_session() {
    if (!challenge) return;
    try {
        if (!challenge->restart()) return;
    } catch (const std::exception& e) {
        write_core_line(QStringLiteral("fund challenge restart: ") + QString::fromUtf8(e.what()));
        QMessageBox::warning(this, ui_text("Luyện Thi Quỹ"),
                             ui_text(QStringLiteral("Không thể bắt đầu lại Challenge:\n") + QString::fromUtf8(e.what())));
        return;
    }
    load_fund_challenge_config();
    update_fund_challenge_icon();
    // After the handler has returned; a start that refuses switches the challenge off again
    // rather than leaving it running where the failed run stood.
    _start_fund_challenge_strict_later(true);
}

void VavororeZiz::disable_fund_challenge_mode() {
    if (challenge) {
        challenge->clear_day_start();
        challenge->stop();
    }
    update_fund_challenge_icon();
    try {
        _clear_fund_challenge_strict_state();
    } catch (...) {
        log_caught_failure("VavororeZiz::disable_fund_challenge_mode (clearing the strict state)");
    }
}

}  // namespace tessaro
