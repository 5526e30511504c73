// The refusal line of a form: a message longer than the form is wide wraps in the room the line
// kept from the opening, so neither the form's size nor the place of anything in it moves; the
// refused field is framed while it holds the text told over; a confirm over a value a refusal
// brought back confirms nothing; and the message reads on the ground of every theme's dialogs.

#include "support/themes.h"
#include "widgets/decimal_field.h"
#include "widgets/readable_colour.h"
#include "widgets/refusal_line.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

const QString LONG_MESSAGE = QString::fromUtf8(
    "Lot size: \"1.000\" có thể có dấu phân cách hàng nghìn. Hãy gõ số không có dấu phân cách hàng nghìn.\n"
    "Giữ giá trị trước: 0.30.");

struct Form {
    // As wide as the editors of a position, with the room of four lines.
    Form() : layout(&dialog), field(new DecimalLineEdit({0.01, 100.0, 2})), other(new QLineEdit), line(new RefusalLine(nullptr, 4)),
             ok(new QPushButton(QStringLiteral("OK"))) {
        dialog.setFixedWidth(360);
        field->setText(QStringLiteral("0.30"));
        layout.addWidget(field);
        layout.addWidget(other);
        layout.addWidget(line);
        layout.addWidget(ok);
        dialog.show();
        dialog.activateWindow();
    }
    QDialog dialog;
    QVBoxLayout layout;
    DecimalLineEdit* field;
    QLineEdit* other;
    RefusalLine* line;
    QPushButton* ok;
};

TEST(RefusalLine, AMessageFillsItsRoomWithoutMovingOrWideningTheForm) {
    Form form;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form.dialog));
    const QSize size = form.dialog.size();
    const QPoint ok_at = form.ok->pos();
    ASSERT_GT(form.line->height(), 2 * form.line->fontMetrics().lineSpacing()) << "the room is there before it is needed";

    form.line->tell(LONG_MESSAGE, form.field);
    QApplication::processEvents();
    EXPECT_EQ(form.dialog.size(), size);
    EXPECT_EQ(form.ok->pos(), ok_at);
    EXPECT_EQ(form.line->text(), LONG_MESSAGE);
    // The message takes more than one line at the form's width: it wraps there, all of it shown.
    EXPECT_GT(form.line->fontMetrics().horizontalAdvance(LONG_MESSAGE), form.line->width());
    EXPECT_GE(form.line->height(), form.line->QLabel::heightForWidth(form.line->width()));

    // A message longer than the room kept grows the line once, and it keeps that height after.
    const QString longer = LONG_MESSAGE + QLatin1Char('\n') + LONG_MESSAGE + QLatin1Char('\n') + LONG_MESSAGE;
    form.line->tell(longer);
    QApplication::processEvents();
    EXPECT_GE(form.line->height(), form.line->QLabel::heightForWidth(form.line->width())) << "no line of it is cut";
    EXPECT_EQ(form.dialog.width(), size.width()) << "it wraps, never widens";
    const QPoint grown_ok = form.ok->pos();
    form.line->clear_refusal();
    QApplication::processEvents();
    EXPECT_EQ(form.ok->pos(), grown_ok) << "emptied, it keeps its room";
}

TEST(RefusalLine, TheFieldIsFramedWhileItHoldsTheTextToldOver) {
    Form form;
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &form.dialog; }));
    form.field->setFocus();
    form.line->tell(LONG_MESSAGE, form.field, RefusalLine::FieldHolds::TakenBack);
    EXPECT_TRUE(is_marked_refused(*form.field));
    EXPECT_EQ(form.field->selectedText(), QStringLiteral("0.30")) << "the next key types over what was put back";

    // Another field's edit leaves it; the field's own next key answers it.
    QTest::keyClicks(form.other, QStringLiteral("x"));
    EXPECT_TRUE(form.line->told());
    QTest::keyClicks(form.field, QStringLiteral("5"));
    EXPECT_FALSE(form.line->told());
    EXPECT_FALSE(is_marked_refused(*form.field));
    EXPECT_EQ(form.field->text(), QStringLiteral("5"));

    // A refusal of another field replaces the one before, frame and all.
    form.line->tell(QStringLiteral("a"), form.field);
    form.line->tell(QStringLiteral("b"), form.other);
    EXPECT_FALSE(is_marked_refused(*form.field));
    EXPECT_TRUE(is_marked_refused(*form.other));
    EXPECT_EQ(form.line->text(), QStringLiteral("b"));
}

TEST(RefusalLine, AConfirmOverAValueBroughtBackConfirmsNothingUntilTheFieldChanges) {
    Form form;
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &form.dialog; }));
    EXPECT_FALSE(form.line->holds_back_confirm()) << "nothing told";

    form.ok->setFocus();
    form.line->tell(LONG_MESSAGE, form.field, RefusalLine::FieldHolds::TakenBack);
    EXPECT_TRUE(form.line->holds_back_confirm());
    EXPECT_EQ(QApplication::focusWidget(), form.field) << "the field is given back";
    EXPECT_EQ(form.field->selectedText(), QStringLiteral("0.30"));
    EXPECT_TRUE(form.line->holds_back_confirm()) << "a second confirm, still over the value brought back";
    QTest::keyClicks(form.field, QStringLiteral("0.3"));
    EXPECT_FALSE(form.line->holds_back_confirm()) << "a value the trader typed";

    // A text refused as it stands is the form's to check again at each confirm.
    form.line->tell(QStringLiteral("no price"), form.other, RefusalLine::FieldHolds::Refused);
    EXPECT_FALSE(form.line->holds_back_confirm());
}

TEST(RefusalLine, TheMessageReadsOnTheDialogGroundsOfEveryTheme) {
    for (const ThemeEntry& entry : THEMES) {
        for (const std::string_view ground_key : {"app_bg", "combo", "header_bg"}) {
            SCOPED_TRACE(std::string(entry.name) + " " + std::string(ground_key));
            const QColor ground(entry.colours.colour(ground_key));
            QDialog dialog;
            QPalette palette = dialog.palette();
            palette.setColor(QPalette::Window, ground);
            dialog.setPalette(palette);
            auto* line = new RefusalLine(&dialog);
            new QVBoxLayout(&dialog);
            dialog.layout()->addWidget(line);
            line->tell(QStringLiteral("Lot size"));
            line->ensurePolished();
            EXPECT_GE(contrast_ratio(line->palette().color(QPalette::WindowText), ground), 4.5);
        }
    }
}

}  // namespace
}  // namespace tessaro
