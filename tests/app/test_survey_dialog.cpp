// The onboarding survey window: the two branches with their progress, the capital page by
// profile, the regrouping of typed dong amounts, and what finishing emits.

#include "app/onboarding/user_survey_dialog.h"
#include "support/ui_language.h"
#include "trading/currency_converter.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSlider>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace tessaro::test {
namespace {

// Drives the survey dialog through its real widgets and checks its pages, texts, geometry and
// signals. Most tests build a dialog on a converter that shows dollars at 26350 dong each, let
// walk click one option per question until the capital page is current, then read or edit the
// fields there. Which amount fields exist depends on the profile the letters lead to, so a test
// has to walk first and then use just the pointers that profile fills. Dialogs are built afresh
// for each case or test, but the interface language outlives them.
std::shared_ptr<CurrencyConverter> usd_converter() {
    auto converter = std::make_shared<CurrencyConverter>();
    converter->display_currency = QStringLiteral("USD");
    converter->rates.insert_or_assign(QStringLiteral("VND"), 26350.0);
    return converter;
}

// Clicks the option of `letter` on the current question page.
void answer(UserSurveyDialog& dialog, char letter) {
    // The search covers the current page alone and returns buttons in child order, so the options
    // have to be added from A to D: 'C' - 'A' picks index 2. A failed assertion leaves this helper
    // but not the test that called it.
    const auto buttons = dialog.stack->currentWidget()->findChildren<QPushButton*>();
    ASSERT_EQ(buttons.size(), 4);
    buttons.at(letter - 'A')->click();
}

// Takes one reading before the first click and one after each click, so n letters give n + 1
// values. An empty string clicks nothing and leaves the dialog on its first question.
std::vector<int> walk(UserSurveyDialog& dialog, const char* letters) {
    std::vector<int> progress = {dialog.progress_bar->value()};
    for (const char* c = letters; *c; ++c) {
        answer(dialog, *c);
        progress.push_back(dialog.progress_bar->value());
    }
    return progress;
}

TEST(SurveyDialog, WindowAndBranches) {
    // An A to Q1 leads to three questions, a B to five. After the opening 10, the values fit page
    // number over page total, cut to a whole number: with six pages, 2/6 gives 33 and 4/6 gives
    // 66. The last value repeats because reaching the capital page does not move the bar.
    const struct {
        const char* letters;
        std::vector<int> progress;
        int capital_index;
        QStringList keys;
    } cases[] = {
        {"ABC", {10, 50, 75, 75}, 3, {"Q1", "Q2", "Q3"}},
        {"BDABC", {10, 33, 50, 66, 83, 83}, 5, {"Q1", "Q2", "Q3", "Q4", "Q5"}},
    };
    for (const auto& c : cases) {
        UserSurveyDialog dialog(nullptr, usd_converter());
        EXPECT_TRUE(dialog.windowFlags().testFlag(Qt::FramelessWindowHint));
        EXPECT_TRUE(dialog.testAttribute(Qt::WA_TranslucentBackground));
        EXPECT_EQ(dialog.minimumSize(), QSize(570, 630));
        EXPECT_EQ(dialog.maximumSize(), QSize(570, 630));
        EXPECT_EQ(walk(dialog, c.letters), c.progress) << c.letters;
        EXPECT_EQ(dialog.stack->currentIndex(), c.capital_index);
        // The capital page comes last and no page of the other branch is left in the stack: three
        // questions put it at index 3 of 4 pages.
        EXPECT_EQ(dialog.stack->count(), c.capital_index + 1);
        QStringList keys;
        for (const auto& entry : dialog.answers) keys << entry.first;
        EXPECT_EQ(keys, c.keys);
    }
}

TEST(SurveyDialog, ConverterFromParentOrItsOwn) {
    auto shared = usd_converter();
    // A rate other than the helper's 26350 shows that the dialog reads the converter it was
    // handed.
    shared->rates.insert_or_assign(QStringLiteral("VND"), 25000.0);
    UserSurveyDialog with_parent(nullptr, shared);
    EXPECT_EQ(with_parent.rate_vnd_to_usd, 25000.0);
    // Equal pointers mean one shared object, not a copy. The check after it makes sure the dialog
    // leaves the caller's display currency alone.
    EXPECT_EQ(with_parent.converter, shared);
    EXPECT_EQ(shared->display_currency, QStringLiteral("USD"));

    UserSurveyDialog own;
    EXPECT_EQ(own.converter->display_currency, QStringLiteral("VND"));
    // Compared with the converter's own answer, so the test does not depend on a particular
    // built-in rate.
    EXPECT_EQ(own.rate_vnd_to_usd, own.converter->rate_for(QStringLiteral("VND")));
}

TEST(SurveyDialog, CapitalPageFieldsByProfile) {
    // With every field empty the card starts from a default reference: 1,000 less 20% gives 800
    // for FOUNDATION, 2,000 less 40% gives 1,200 for DISCIPLINED, and PRO keeps its 2,000 whole.
    const struct {
        const char* letters;
        bool foundation;
        const char* amount;
    } cases[] = {{"AAA", true, "800.00 $"}, {"CAAAA", false, "1,200.00 $"}, {"BDABC", false, "2,000.00 $"}};
    for (const auto& c : cases) {
        UserSurveyDialog dialog(nullptr, usd_converter());
        walk(dialog, c.letters);
        // A null pointer stands for a field the profile does not have. Income and assets appear
        // together, and the real deposit takes their place for the other two profiles.
        EXPECT_EQ(dialog.income_input != nullptr, c.foundation) << c.letters;
        EXPECT_EQ(dialog.assets_input != nullptr, c.foundation);
        EXPECT_EQ(dialog.income_usd_label != nullptr, c.foundation);
        EXPECT_EQ(dialog.real_deposit_input == nullptr, c.foundation);
        EXPECT_EQ(dialog.real_usd_label == nullptr, c.foundation);
        // Only one of the two labels exists here, so the choice has to follow the profile before
        // anything is dereferenced.
        QLabel* label = c.foundation ? dialog.income_usd_label : dialog.real_usd_label;
        EXPECT_EQ(label->text(), QStringLiteral("≈ 0.00 $"));
        EXPECT_EQ(dialog.funding_preview_amount->text(), QString::fromUtf8(c.amount));
        EXPECT_EQ(dialog.risk_combo->count(), 3);
        // Checks the item data, not the visible text, because the data is the risk name that goes
        // into the record.
        EXPECT_EQ(dialog.risk_combo->currentData().toString(), QStringLiteral("Thấp"));
        EXPECT_EQ(dialog.risk_combo->itemData(1).toString(), QStringLiteral("Trung bình"));
    }
}

// The capital page has the window's fixed size and no scroll area: in both languages, with the
// fields empty or holding amounts whose estimate wraps, every text on it gets the room it needs.
TEST(SurveyDialog, CapitalPageShowsEveryTextWhole) {
    // The language is global state, so it is put back to Vietnamese on every way out of the test;
    // otherwise later tests that compare Vietnamese texts could see English.
    const auto restore = qScopeGuard([] { set_ui_language(QStringLiteral("vi")); });
    for (const char* language : {"vi", "en"}) {
        // Set before the dialog is built, so that its texts are created in this language.
        set_ui_language(QString::fromLatin1(language));
        for (const char* letters : {"AAA", "CAAAA", "BDABC"}) {
            for (const char* typed : {"", "9000000000000"}) {
                // The dialog's own converter shows dong, the widest amounts.
                UserSurveyDialog dialog;
                walk(dialog, letters);
                // The list names all three fields, and those the current profile lacks are null
                // and skipped.
                for (QLineEdit* field : {dialog.income_input, dialog.assets_input, dialog.real_deposit_input})
                    if (field) field->setText(QString::fromLatin1(typed));
                // Label sizes mean something only once the layout has run, hence the show and the
                // event pass before any geometry is read.
                dialog.show();
                QApplication::processEvents();
                const QWidget* page = dialog.stack->currentWidget();
                const std::string where = std::string(language) + " " + letters + " '" + typed + "': ";
                for (const QLabel* label : page->findChildren<QLabel*>()) {
                    if (label->text().isEmpty()) continue;
                    const QString text = label->text().left(24);
                    // A label's position is relative to its direct parent, which may be a nested
                    // container, so its corner is mapped to page coordinates before the
                    // containment check.
                    EXPECT_TRUE(page->rect().contains(QRect(label->mapTo(page, QPoint()), label->size())))
                        << where << text.toStdString();
                    // The height a wrapping label needs depends on the width it was given, so it
                    // is asked for that width. A label that does not wrap has to get its full size
                    // hint both ways.
                    if (label->wordWrap()) {
                        EXPECT_GE(label->height(), label->heightForWidth(label->width())) << where << text.toStdString();
                    } else {
                        EXPECT_GE(label->width(), label->sizeHint().width()) << where << text.toStdString();
                        EXPECT_GE(label->height(), label->sizeHint().height()) << where << text.toStdString();
                    }
                }
            }
        }
    }
}

TEST(SurveyDialog, TypedAmountsAreRegrouped) {
    // Dots and commas are dropped before reading, so "1.000.00" is 100000 dong, and 100000 / 26350
    // shows as 3.80 $. Text that gives no positive amount stays as typed, with an estimate of
    // zero.
    const struct {
        const char* typed;
        const char* shown;
        const char* label;
    } cases[] = {
        {"50000000", "50.000.000", "≈ 1,897.53 $"}, {"1.000000", "1.000.000", "≈ 37.95 $"},
        {"1.000.00", "100.000", "≈ 3.80 $"},       {"1,5", "15", "≈ 0.00 $"},
        {"5e7", "50.000.000", "≈ 1,897.53 $"},      {"12abc", "12abc", "≈ 0.00 $"},
        {"-500", "-500", "≈ 0.00 $"},               {"1e999", "1e999", "≈ 0.00 $"},
        {"", "", "≈ 0.00 $"},
    };
    UserSurveyDialog dialog(nullptr, usd_converter());
    walk(dialog, "AAA");
    int previews = 0;
    QString amount_seen;
    QObject::connect(dialog.income_input, &QLineEdit::textChanged, [&] {
        ++previews;
        amount_seen = dialog.funding_preview_amount->text();
    });
    for (const auto& c : cases) {
        // QLineEdit emits textChanged only when the text differs, so this filler guarantees a
        // change for every case. The counter is reset after it to leave its own signal out.
        dialog.income_input->setText(QStringLiteral("x"));
        previews = 0;
        dialog.income_input->setText(QString::fromUtf8(c.typed));
        EXPECT_EQ(dialog.income_input->text(), QString::fromUtf8(c.shown)) << c.typed;
        EXPECT_EQ(dialog.income_input->cursorPosition(), dialog.income_input->text().size());
        EXPECT_EQ(dialog.income_usd_label->text(), QString::fromUtf8(c.label));
        EXPECT_EQ(previews, 1);  // the rewrite itself starts no second refresh
    }
    // The card follows the regrouped field, not the text as typed.
    dialog.income_input->setText(QStringLiteral("10000000"));
    // 10000000 dong is about 379.51 $ of income, which gives a reference at the floor of 50 $; the
    // FOUNDATION minimum then lifts the limit to 100 $.
    EXPECT_EQ(dialog.funding_preview_amount->text(), QStringLiteral("100.00 $"));

    UserSurveyDialog own;
    walk(own, "AAA");
    own.income_input->setText(QStringLiteral("50000000"));
    // With a dong converter the estimate comes back as the amount typed, now with the currency
    // sign.
    EXPECT_EQ(own.income_usd_label->text(), QStringLiteral("≈ 50.000.000 ₫"));
}

TEST(SurveyDialog, FinishAcceptsThenEmitsTheRecord) {
    UserSurveyDialog dialog(nullptr, usd_converter());
    walk(dialog, "AAA");
    dialog.income_input->setText(QStringLiteral("50000000"));
    dialog.assets_input->setText(QStringLiteral("200000000"));
    dialog.risk_combo->setCurrentIndex(1);
    std::vector<int> order;
    // The two handlers push different numbers, so the vector records which signal came first.
    // Listeners to survey_completed can rely on the dialog being accepted already.
    QObject::connect(&dialog, &QDialog::accepted, [&] { order.push_back(1); });
    QString profile;
    UserSurveyResult emitted;
    QObject::connect(&dialog, &UserSurveyDialog::survey_completed, [&](const QString& p, const UserSurveyResult& r) {
        order.push_back(2);
        profile = p;
        // Copied out, since the reference is only good for the duration of the signal.
        emitted = r;
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    });
    dialog.findChild<QPushButton*>(QStringLiteral("SurveyFinish"))->click();
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_EQ(dialog.progress_bar->value(), 100);
    EXPECT_EQ(profile, QStringLiteral("FOUNDATION"));
    EXPECT_EQ(emitted.keys(), (QStringList{"Q1", "Q2", "Q3", "risk_responses", "recommendations"}));
    // The two amounts give a reference of 26000000 dong, or 986.7173 $, and LV1 leaves 80% of it.
    EXPECT_NEAR(profile_value_float(emitted.recommendations.at(QStringLiteral("deposit_limit_per_transaction"))),
                789.3738, 1e-4);
    EXPECT_EQ(profile_value_text(emitted.risk_responses.at(QStringLiteral("risk_level"))), QStringLiteral("Trung bình"));
}

TEST(SurveyDialog, EscapeClosesWithoutEmitting) {
    // Covers leaving from the first question, from the middle of a branch and from the capital
    // page.
    for (const char* letters : {"", "B", "AAA"}) {
        UserSurveyDialog dialog(nullptr, usd_converter());
        walk(dialog, letters);
        // Attached before the key press, because a spy records only what is emitted after its
        // creation.
        QSignalSpy spy(&dialog, &UserSurveyDialog::survey_completed);
        dialog.show();
        QTest::keyClick(&dialog, Qt::Key_Escape);
        EXPECT_EQ(dialog.result(), QDialog::Rejected) << letters;
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(spy.count(), 0);
    }
}

}  // namespace
}  // namespace tessaro::test
