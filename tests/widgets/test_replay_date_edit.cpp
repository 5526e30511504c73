// The replay start field: a whole typed date-time within the data's range is taken, one outside it
// is refused with a line naming the range, and the arrow keys step up to the range's ends.

#include "common/qt_printers.h"
#include "widgets/replay_date_edit.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

QDateTime at(const char* text) { return QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

// The field as the main window sets it up after a load: a range of whole days, the value clamped
// to the end of its last day because the field started on today's date.
struct Field {
    Field() {
        edit.setCalendarPopup(true);
        edit.setDateTime(at("2026-12-27 13:00:03"));
        edit.setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        edit.setMinimumDate(QDate(2024, 3, 2));
        edit.setMaximumDate(QDate(2024, 4, 1));
        edit.show();
        edit.setFocus();
        QCoreApplication::processEvents();
    }
    void type(const char* text) {
        edit.selectAll();
        QTest::keyClicks(&edit, QString::fromLatin1(text));
        QTest::keyClick(&edit, Qt::Key_Return);
    }
    ReplayDateEdit edit;
};

TEST(ReplayDateEdit, TypedDateTimesInsideTheRangeAreTakenOthersAreRefusedWithTheRange) {
    const struct {
        const char* typed;
        const char* expected;  // the field's value afterwards
        bool refused;
    } rows[] = {
        {"2024-03-05 10:00:00", "2024-03-05 10:00:00", false},
        {"2024-03-02 00:00:00", "2024-03-02 00:00:00", false},
        {"2024-04-01 23:59:59", "2024-04-01 23:59:59", false},
        {"2024-03-01 23:59:59", "2024-04-01 23:59:59", true},
        {"2023-12-31 10:00:00", "2024-04-01 23:59:59", true},
        {"2024-06-05 10:00:00", "2024-04-01 23:59:59", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.typed);
        Field field;
        ASSERT_EQ(field.edit.text(), QStringLiteral("2024-04-01 23:59:59"));
        QSignalSpy refused(&field.edit, &ReplayDateEdit::refused);
        field.type(row.typed);
        EXPECT_EQ(field.edit.dateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), QString::fromLatin1(row.expected));
        EXPECT_EQ(field.edit.text(), QString::fromLatin1(row.expected));
        ASSERT_EQ(refused.size(), row.refused ? 1 : 0);
        if (row.refused) {
            EXPECT_EQ(refused.front().front().toString(),
                      QString::fromUtf8("Ngoài phạm vi dữ liệu: chọn từ 2024-03-02 00:00:00 đến 2024-04-01 23:59:59"));
        }
    }
}

TEST(ReplayDateEdit, DigitsTypedIntoASectionTypeOverTheFieldsShape) {
    Field field;
    field.edit.setCurrentSection(QDateTimeEdit::MonthSection);
    QTest::keyClicks(&field.edit, QStringLiteral("0305"));
    QTest::keyClick(&field.edit, Qt::Key_Return);
    EXPECT_EQ(field.edit.text(), QStringLiteral("2024-03-05 23:59:59"));
    EXPECT_EQ(field.edit.date(), QDate(2024, 3, 5));
}

TEST(ReplayDateEdit, ArrowKeysStepUpToTheEndsOfTheRange) {
    Field field;
    // On the month of the last day: one month back would leave the range, so it stops at its start.
    field.edit.setCurrentSection(QDateTimeEdit::MonthSection);
    QTest::keyClick(&field.edit, Qt::Key_Down);
    EXPECT_EQ(field.edit.dateTime(), at("2024-03-02 00:00:00"));
    QTest::keyClick(&field.edit, Qt::Key_Down);
    EXPECT_EQ(field.edit.dateTime(), at("2024-03-02 00:00:00"));
    field.edit.setCurrentSection(QDateTimeEdit::DaySection);
    QTest::keyClick(&field.edit, Qt::Key_Up);
    EXPECT_EQ(field.edit.dateTime(), at("2024-03-03 00:00:00"));
    field.edit.setCurrentSection(QDateTimeEdit::HourSection);
    QTest::keyClick(&field.edit, Qt::Key_Up);
    EXPECT_EQ(field.edit.dateTime(), at("2024-03-03 01:00:00"));
    field.edit.setCurrentSection(QDateTimeEdit::YearSection);
    QTest::keyClick(&field.edit, Qt::Key_Up);
    EXPECT_EQ(field.edit.dateTime(), field.edit.maximumDateTime());
}

}  // namespace
}  // namespace tessaro
