// A confirm over a form of typed number fields finishes each field's typing first: texts that
// stand let the confirm go on, a text a field refuses stops it with that field focused and its text
// selected; a dialog opened over the form has fields of its own, not the form's.

#include "common/window_system_input.h"
#include "support/ui_language.h"
#include "widgets/decimal_field.h"
#include "widgets/finish_typed_fields.h"

#include <QDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

struct Form {
    Form() : layout(&dialog), lot(new DecimalSpinBox), count(new WholeSpinBox), amount(new DecimalLineEdit({0.0, 1e6, 2})) {
        lot->setRange(0.01, 100.0);
        lot->setValue(0.1);
        count->setRange(1, 50);
        count->setValue(5);
        for (QWidget* field : {static_cast<QWidget*>(lot), static_cast<QWidget*>(count), static_cast<QWidget*>(amount)})
            layout.addWidget(field);
        dialog.show();
        dialog.activateWindow();
    }
    QDialog dialog;
    QVBoxLayout layout;
    DecimalSpinBox* lot;
    WholeSpinBox* count;
    DecimalLineEdit* amount;
};

void type_into(QWidget* field, const char* text) {
    field->setFocus();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, QString::fromUtf8(text));
}

TEST(FinishTypedFields, ARefusedTextStopsTheConfirmWithItsFieldSelected) {
    set_ui_language(QStringLiteral("vi"));
    Form form;
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &form.dialog; }));
    QSignalSpy count_refused(form.count, &WholeSpinBox::refused);
    QSignalSpy amount_refused(form.amount, &DecimalLineEdit::refused);

    // Texts that stand: the confirm goes on, each field holding what was typed.
    type_into(form.lot, "0,25");
    type_into(form.count, "7");
    type_into(form.amount, "1,5");
    EXPECT_TRUE(finish_typed_fields(form.dialog));
    EXPECT_DOUBLE_EQ(form.lot->value(), 0.25);
    EXPECT_EQ(form.count->value(), 7);
    EXPECT_EQ(form.amount->text(), QStringLiteral("1,5"));

    // "1,5" in the count, the confirm clicked with it still there: refused once, told once the
    // confirm is over, the count back at 7 with its text selected.
    type_into(form.count, "1,5");
    EXPECT_FALSE(finish_typed_fields(form.dialog));
    EXPECT_EQ(count_refused.count(), 0) << "told inside the confirm";
    test::settle();
    EXPECT_EQ(count_refused.count(), 1);
    EXPECT_TRUE(form.count->hasFocus());
    EXPECT_EQ(form.count->findChild<QLineEdit*>()->selectedText(), QStringLiteral("7"));
    EXPECT_EQ(form.count->value(), 7);
    EXPECT_EQ(amount_refused.count(), 0);
    // The next confirm over it, the count not typed since, books nothing either: the 7 the
    // refusal put back is no count the trader typed. Typed again, the count stands.
    EXPECT_FALSE(finish_typed_fields(form.dialog));
    test::settle();
    EXPECT_EQ(count_refused.count(), 2);
    type_into(form.count, "8");
    EXPECT_TRUE(finish_typed_fields(form.dialog));
    EXPECT_EQ(form.count->value(), 8);

    // A dialog opened over the form with a refused text in its own field does not stop the form.
    QDialog over(&form.dialog);
    QVBoxLayout over_layout(&over);
    auto* own = new WholeSpinBox;
    own->setRange(1, 10);
    over_layout.addWidget(own);
    over.show();
    over.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &over; }));
    type_into(own, "1.5");
    QSignalSpy own_refused(own, &WholeSpinBox::refused);
    EXPECT_TRUE(finish_typed_fields(form.dialog));
    EXPECT_EQ(own_refused.count(), 0);
    EXPECT_FALSE(finish_typed_fields(over));
    test::settle();
    EXPECT_EQ(own_refused.count(), 1);
}

// A refused field on a tab other than the one shown is given back on its own tab: the trader sees
// the field the refusal names, however deep in the tab's page it stands.
TEST(FinishTypedFields, TheRefusedFieldsTabIsBroughtForward) {
    QDialog dialog;
    QVBoxLayout layout(&dialog);
    auto* tabs = new QTabWidget;
    layout.addWidget(tabs);
    tabs->addTab(new QWidget, QStringLiteral("first"));
    auto* page = new QWidget;
    auto* group = new QGroupBox(page);
    auto* field = new DecimalLineEdit({0.0, 10.0, 2}, group);
    (new QVBoxLayout(page))->addWidget(group);
    (new QVBoxLayout(group))->addWidget(field);
    tabs->addTab(page, QStringLiteral("second"));
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &dialog; }));
    field->setText(QStringLiteral("1,5"));
    ASSERT_EQ(tabs->currentIndex(), 0);
    select_typed_field(*field);
    EXPECT_EQ(tabs->currentIndex(), 1);
    EXPECT_TRUE(field->hasFocus());
    EXPECT_EQ(field->selectedText(), QStringLiteral("1,5"));
}

}  // namespace
}  // namespace tessaro
