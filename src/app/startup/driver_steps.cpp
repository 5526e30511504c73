/*
 * Answers dialogs in place of a user by clicking their real buttons or filling their fields. The
 * message box and dialog answers are posted to the event loop and return at once, while the amount
 * and survey answers run inside the call. A posted dialog answer hands a survey on to the survey
 * routine.
 */
#include "app/startup/driver_steps_p.h"

#include "app/funding/amount_dialog.h"
#include "app/onboarding/user_survey_dialog.h"
#include "platform/base/number_format.h"
#include "widgets/decimal_field.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace tessaro::detail {

void say_stage(const char* driver, const char* stage) {
    std::printf("%s: %s\n", driver, stage);
    std::fflush(stdout);
}

void answer_message_box(QMessageBox& box) {
    QPointer<QMessageBox> guard(&box);
    // The box is also the timer's context object, so a box destroyed before the event loop gets
    // here cancels the answer.
    QTimer::singleShot(0, &box, [guard] {
        if (!guard) return;
        QAbstractButton* button = guard->button(QMessageBox::Yes);
        if (!button) button = static_cast<QAbstractButton*>(guard->defaultButton());
        if (!button && !guard->buttons().isEmpty()) button = guard->buttons().first();
        if (button) button->click();
    });
}

void answer_amount(AmountDialog& box, double amount) {
    const AmountPromptRequest& request = box.request();
    // With 500 asked and a maximum of 200, 200 is entered.
    box.amount_input->setText(fixed_point_text(std::min(amount, request.maximum), request.decimals));
    box.accept();
}

void answer_dialog(QDialog& dialog) {
    QPointer<QDialog> guard(&dialog);
    QTimer::singleShot(0, &dialog, [guard] {
        if (!guard) return;
        if (auto* survey = qobject_cast<UserSurveyDialog*>(guard.data())) {
            answer_survey(*survey);
            return;
        }
        // The first name found wins and ends the search, so at most one button is clicked.
        for (const char* name : {"StartMission", "ExitSave", "MissionOK"})
            if (auto* button = guard->findChild<QPushButton*>(QString::fromLatin1(name))) {
                button->click();
                return;
            }
    });
}

void answer_survey(UserSurveyDialog& survey) {
    QPointer<UserSurveyDialog> guard(&survey);
    // A click can change the page or destroy the survey, so the guard and the current page are
    // looked up again on every pass. A page without push buttons ends the answer before the finish
    // button is tried.
    while (guard && !guard->funding_preview_amount) {
        const auto options = guard->stack->currentWidget()->findChildren<QPushButton*>();
        if (options.isEmpty()) return;
        options.first()->click();
    }
    if (!guard) return;
    if (auto* finish = guard->findChild<QPushButton*>(QStringLiteral("SurveyFinish"))) finish->click();
}

}  // namespace tessaro::detail
