// The builder's real question with two named buttons: each button gives its answer, and Escape
// answers neither, so the trader goes back to what he was doing.
#include "strategy/builder/strategy_builder_prompts.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace tessaro {
namespace {

// Matches the visible text exactly. A missing button records a failure and falls back to the first
// one, so the caller still has something to click and the modal box does not stay open. The box
// must have at least one button.
QAbstractButton* button(QMessageBox& box, const char* text) {
    for (QAbstractButton* b : box.buttons())
        if (b->text() == QLatin1String(text)) return b;
    ADD_FAILURE() << "no button " << text;
    return box.buttons().front();
}

TEST(BuilderPrompts, TheQuestionAnswersByItsButtonsAndEscapeAnswersNeither) {
    StrategyBuilderPrompts prompts;
    QWidget parent;
    const struct {
        const char* name;
        std::function<void(QMessageBox&)> answer;
        BuilderChoice expected;
    } cases[] = {
        {"first", [](QMessageBox& box) { QTest::mouseClick(button(box, "Own"), Qt::LeftButton); }, BuilderChoice::First},
        {"second", [](QMessageBox& box) { QTest::mouseClick(button(box, "Keep"), Qt::LeftButton); }, BuilderChoice::Second},
        {"Escape", [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); }, BuilderChoice::Cancelled},
        {"Enter", [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Return); }, BuilderChoice::First},
    };
    for (const auto& c : cases) {
        QStringList shown;
        QTimer watch;
        // choice() returns only after an answer, so the answer has to come from a timer started
        // beforehand. It looks every 10 ms until the modal box is up and visible.
        QObject::connect(&watch, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible()) return;
            // Stopped before answering, so that no later tick can answer a second time.
            watch.stop();
            for (QAbstractButton* button : box->buttons())
                if (button->isVisible()) shown << button->text();
            // With plain text the tags in "<b>group</b>" are shown as typed, so a group name
            // cannot format the question.
            EXPECT_EQ(box->textFormat(), Qt::PlainText) << c.name;
            c.answer(*box);
        });
        watch.start(10);
        EXPECT_EQ(prompts.choice(&parent, QStringLiteral("T"), QStringLiteral("<b>group</b>"), QStringLiteral("Own"),
                                 QStringLiteral("Keep")),
                  c.expected)
            << c.name;
        // Checks the order as well as the texts; a box the timer never saw would leave the list
        // empty.
        EXPECT_EQ(shown, (QStringList{"Own", "Keep"})) << c.name;
    }
}

}  // namespace
}  // namespace tessaro
