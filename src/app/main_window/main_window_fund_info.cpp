// The two openers of the fund-challenge info dialog: the full dialog from the HUD bar and the
// history-only one from the training centre.

#include "app/fund_challenge_info/fund_challenge_info_dialog.h"
#include "app/main_window.h"
#include "app/main_window/main_window_p.h"
#include "app/main_window/window_fund_info_host.h"
#include "platform/base/core_log.h"
#include "support/ui_text.h"
#include "trading/currency_converter.h"
#include "trading/trading_system.h"

#include <QMessageBox>

#include <exception>
#include <functional>
#include <memory>

namespace tessaro {

namespace {

// Error and reason texts come from outside the dialog: never read as rich text.
void show_box(VavororeZiz& window, const QString& kind, const QString& title, const QString& text) {
    if (window.dialogs().fund_info_message_box) {
        window.dialogs().fund_info_message_box(kind, title, text);
        return;
    }
    QMessageBox box(kind == QLatin1String("warning") ? QMessageBox::Warning : QMessageBox::Information, title, text,
                    QMessageBox::Ok, &window);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

// Gathers the inputs and builds the dialog, then runs it; any failure on the way is told in the
// load-error box and nothing opens.
void open_dialog(VavororeZiz& window, const std::function<FundChallengeInfoInputs()>& gather) {
    WindowFundInfoHost host(window);
    std::unique_ptr<FundChallengeInfoDialog> dialog;
    try {
        dialog = std::make_unique<FundChallengeInfoDialog>(&window, &host, gather());
    } catch (...) {
        log_caught_failure("fund challenge info (gathering the figures)");
        show_box(window, QStringLiteral("warning"), ui_text("Lỗi"),
                 ui_text("Không thể lấy dữ liệu:\n" + detail::what_of(std::current_exception())));
        return;
    }
    if (window.dialogs().fund_info_dialog_runner)
        window.dialogs().fund_info_dialog_runner(*dialog);
    else
        dialog->exec();
}

}  // namespace

void VavororeZiz::show_fund_challenge_info() {
    load_fund_challenge_config();
    if (!fund_challenge_on()) {
        show_box(*this, QStringLiteral("information"), ui_text("Luyện Thi Quỹ"),
                 ui_text("Chế độ luyện thi quỹ chưa được bật."));
        return;
    }
    open_dialog(*this, [this] {
        FundChallengeInfoInputs inputs;
        if (trading_system) {
            inputs.metrics = desk->get_fund_challenge_metrics();
            inputs.current_status = desk->get_current_fund_challenge_status();
        }
        inputs.config = config;
        return inputs;
    });
}

void VavororeZiz::show_fund_challenge_history(QWidget* /*owner*/) {
    open_dialog(*this, [this] {
        FundChallengeInfoInputs inputs;
        inputs.config = config;
        inputs.history_only = true;
        return inputs;
    });
}

}  // namespace tessaro
