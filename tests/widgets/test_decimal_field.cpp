// The decimal rule of the typed number fields: "." and "," both mark the decimals and neither is
// a thousands mark; a text the field does not take is refused by name when the field is left and
// the value before the typing comes back; Enter on a refused text confirms nothing behind it.

#include "common/window_system_input.h"
#include "support/ui_language.h"
#include "widgets/decimal_field.h"
#include "widgets/finish_typed_fields.h"

#include <QDialog>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

namespace tessaro {
namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

TEST(DecimalText, EitherMarkIsTheDecimalMarkAndTwoMarksAreNoNumber) {
    const struct {
        const char* text;
        std::optional<double> value;
        int places;
    } cases[] = {
        {"0.10", 0.10, 2}, {"0,10", 0.10, 2}, {"1.5", 1.5, 1},   {"1,5", 1.5, 1},     {" 12 ", 12.0, 0},
        {"1.", 1.0, 0},    {",5", 0.5, 1},    {"-2,25", -2.25, 2}, {"1.000,5", std::nullopt, 0},
        {"2,000.5", std::nullopt, 0}, {"1.000.000", std::nullopt, 0}, {"", std::nullopt, 0},
        {".", std::nullopt, 0}, {"-", std::nullopt, 0}, {"1 000", std::nullopt, 0}, {"1e3", std::nullopt, 0},
        {"--1", std::nullopt, 0}, {"1-", std::nullopt, 0}, {"+26350", 26350.0, 0}, {"+0,5", 0.5, 1},
        {"+", std::nullopt, 0}, {"+-1", std::nullopt, 0}, {"-+1", std::nullopt, 0}, {"1+", std::nullopt, 0},
    };
    for (const auto& c : cases) {
        const std::optional<DecimalText> read = read_decimal_text(u(c.text));
        ASSERT_EQ(read.has_value(), c.value.has_value()) << c.text;
        if (!read) continue;
        EXPECT_DOUBLE_EQ(read->value, *c.value) << c.text;
        EXPECT_EQ(read->places, c.places) << c.text;
    }
}

TEST(DecimalText, WhatAFieldTakesWhileTyped) {
    const DecimalRange lot{0.01, 100.0, 2};
    const DecimalRange signed_value{-999.0, 999.0, 2};
    const struct {
        const DecimalRange* range;
        const char* text;
        QValidator::State state;
    } cases[] = {
        {&lot, "0.10", QValidator::Acceptable},    {&lot, "0,10", QValidator::Acceptable},
        {&lot, "0", QValidator::Intermediate},     {&lot, "0.", QValidator::Intermediate},
        {&lot, "", QValidator::Intermediate},      {&lot, "500", QValidator::Intermediate},
        {&lot, "1.00,5", QValidator::Intermediate}, {&lot, "1,0.", QValidator::Intermediate},
        {&lot, "0.015", QValidator::Intermediate}, {&lot, "-1", QValidator::Intermediate},
        {&lot, "1a", QValidator::Intermediate},    {&lot, "1 0", QValidator::Intermediate},
        {&lot, "0,100", QValidator::Acceptable},   {&lot, "2,091", QValidator::Intermediate},
        {&signed_value, "-", QValidator::Intermediate}, {&signed_value, "-2,5", QValidator::Acceptable},
        {&signed_value, "2-", QValidator::Intermediate}, {&signed_value, "-1,000", QValidator::Intermediate},
        {&signed_value, "0,001", QValidator::Intermediate}, {&signed_value, "1000", QValidator::Intermediate},
        {&lot, "+1", QValidator::Acceptable},      {&lot, "+", QValidator::Intermediate},
    };
    for (const auto& c : cases) EXPECT_EQ(decimal_text_state(u(c.text), *c.range), c.state) << c.text;
}

// The refusal says what is wrong (two marks, a mark that may be a thousands mark, digits past the
// decimals, no number, a number outside the range) and what the field keeps, in the interface language, with the
// field's name translated.
TEST(DecimalText, RefusalsNameTheFieldInEitherLanguage) {
    const struct {
        const char* name;
        const char* typed;
        const char* kept;
        const char* vi;
        const char* en;
    } cases[] = {
        {"Lot Size", "1.00,5", "1,50",
         "Lot Size: \"1.00,5\" có nhiều hơn một dấu thập phân. Hãy dùng một dấu \".\" hoặc \",\" (ví dụ 0.10 hoặc "
         "0,10).\nGiữ giá trị trước: 1,50.",
         "Lot Size: \"1.00,5\" has more than one decimal mark. Use one \".\" or \",\" (for example 0.10 or "
         "0,10).\nThe value stays 1,50, as before."},
        {"Số phút tối thiểu", "500", "15,00",
         "Số phút tối thiểu: 500 nằm ngoài khoảng 0,10 – 100,00.\nGiữ giá trị trước: 15,00.",
         "Minimum minutes: 500 is outside the range 0,10 – 100,00.\nThe value stays 15,00, as before."},
        {"Khoảng cách Trailing", ".", "",
         "Khoảng cách Trailing: \".\" không phải là số.\nÔ được để trống như trước.",
         "Trailing Distance: \".\" is not a number.\nThe field stays empty, as it was."},
        {"Lot Size", "2,091", "1,50",
         "Lot Size: \"2,091\" có thể có dấu phân cách hàng nghìn. Hãy gõ số không có dấu phân cách hàng nghìn."
         "\nGiữ giá trị trước: 1,50.",
         "Lot Size: \"2,091\" may hold a thousands mark. Type the number without a thousands mark.\nThe value "
         "stays 1,50, as before."},
        {"Lot Size", "0,105", "1,50", "Lot Size: \"0,105\" có hơn 2 chữ số thập phân.\nGiữ giá trị trước: 1,50.",
         "Lot Size: \"0,105\" has more than 2 decimal places.\nThe value stays 1,50, as before."},
        {"Lot Size", "1e3", "", "Lot Size: \"1e3\" không phải là số.\nÔ được để trống như trước.",
         "Lot Size: \"1e3\" is not a number.\nThe field stays empty, as it was."},
        // A blank between digits, as many write a thousands mark, is told as one.
        {"Lot Size", "26 350", "1,50",
         "Lot Size: \"26 350\" có thể có dấu phân cách hàng nghìn. Hãy gõ số không có dấu phân cách hàng nghìn."
         "\nGiữ giá trị trước: 1,50.",
         "Lot Size: \"26 350\" may hold a thousands mark. Type the number without a thousands mark.\nThe value "
         "stays 1,50, as before."},
        {"Lot Size", "", "1,50", "Lot Size: ô đang trống. Hãy nhập một số.\nGiữ giá trị trước: 1,50.",
         "Lot Size: the field is empty. Type a number.\nThe value stays 1,50, as before."},
    };
    const DecimalRange range{0.10, 100.0, 2};
    for (const char* language : {"vi", "en"}) {
        set_ui_language(QString::fromLatin1(language));
        for (const auto& c : cases)
            EXPECT_EQ(decimal_refusal(u(c.name), u(c.typed), range, u("0,10"), u("100,00"), u(c.kept)),
                      u(QString(language) == QLatin1String("vi") ? c.vi : c.en))
                << language << " " << c.typed;
    }
    set_ui_language(QStringLiteral("vi"));
}

// A lot box in a dialog whose default button confirms it, as the forms have them.
struct LotForm {
    LotForm() {
        auto* layout = new QVBoxLayout(&dialog);
        box = new DecimalSpinBox;
        box->set_field_name(QStringLiteral("Lot"));
        box->setDecimals(2);
        box->setRange(0.01, 100.0);
        box->setValue(0.5);
        layout->addWidget(box);
        confirm = new QPushButton(QStringLiteral("OK"));
        confirm->setDefault(true);
        QObject::connect(confirm, &QPushButton::clicked, &dialog, &QDialog::accept);
        layout->addWidget(confirm);
        dialog.show();
        dialog.activateWindow();
        ready = QTest::qWaitFor([&] { return QApplication::activeWindow() == &dialog; });
        box->setFocus(Qt::TabFocusReason);
    }
    void type(const char* text) {
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box, QString::fromLatin1(text));
    }
    QDialog dialog;
    DecimalSpinBox* box = nullptr;
    QPushButton* confirm = nullptr;
    bool ready = false;
};

TEST(DecimalSpinBox, EnterOnARefusedTextKeepsTheValueAndConfirmsNothing) {
    QLocale::setDefault(QLocale(QStringLiteral("vi_VN")));
    const struct {
        const char* text;
        double value;
        bool refused;
    } cases[] = {{"0.25", 0.25, false}, {"1.00,5", 0.5, true}, {"500", 0.5, true}, {"0", 0.5, true}, {"", 0.5, false}};
    for (const auto& c : cases) {
        LotForm form;
        ASSERT_TRUE(form.ready);
        QSignalSpy refused(form.box, &DecimalSpinBox::refused);
        form.type(c.text);
        QTest::keyClick(form.box, Qt::Key_Return);
        test::settle();
        EXPECT_DOUBLE_EQ(form.box->value(), c.value) << c.text;
        EXPECT_EQ(form.box->text(), QLocale().toString(c.value, 'f', 2)) << c.text;
        EXPECT_EQ(refused.size(), c.refused ? 1 : 0) << c.text;
        EXPECT_EQ(form.dialog.result() == QDialog::Accepted, !c.refused) << c.text;
    }
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
}

// A field beside another one to Tab to, as the forms have them; the keys go in one by one and the
// field is left, where a text the field does not take is refused and what it held comes back.
struct TypedForm {
    explicit TypedForm(QWidget* field_) : field(field_) {
        auto* layout = new QVBoxLayout(&dialog);
        layout->addWidget(field);
        next = new QPushButton(QStringLiteral("next"));
        layout->addWidget(next);
        dialog.show();
        dialog.activateWindow();
        ready = QTest::qWaitFor([&] { return QApplication::activeWindow() == &dialog; });
        field->setFocus(Qt::TabFocusReason);
    }
    // What the field shows after each key, then the refusals once it is left.
    QStringList type_and_leave(const QString& text, const std::function<QString()>& shown) {
        QStringList seen;
        for (const QChar c : text) {
            QTest::keyClicks(QApplication::focusWidget(), QString(c));
            seen << shown();
        }
        next->setFocus(Qt::TabFocusReason);
        test::settle();
        return seen;
    }
    QDialog dialog;
    QWidget* field = nullptr;
    QPushButton* next = nullptr;
    bool ready = false;
};

// Either mark is the decimal mark, but a mark that may be a thousands mark ("2,091" in a field of
// two decimals), two marks, a letter or a blank are refused by name when the field is left, never
// dropped as typed (a dropped key turned "1,000" into 1.00 and "1e3" into 13): the field takes back
// what it held. Zeros past the field's decimals are taken, other digits past them refused.
TEST(DecimalFields, AThousandsMarkOrAKeyTheFieldCannotHoldIsRefusedWhenLeftAndNothingIsDropped) {
    enum Kind { Lot, MiniLot, RuleValue, Usd, Vnd };
    const struct {
        Kind kind;
        const char* text;
        std::optional<double> value;  // none: refused
    } cases[] = {
        {Lot, "0.10", 0.10},   {Lot, "0,10", 0.10},        {Lot, "1,5", 1.50},          {Lot, "0,100", 0.10},
        {Lot, "1,000", {}},    {Lot, "2,091", {}},         {Lot, "1.000,5", {}},        {Lot, "1e3", {}},
        {Lot, "12.345", {}},   {Lot, "1 000", {}},         {Lot, "0,105", {}},          {Lot, "1.000.000", {}},
        {Lot, "1,5,3", {}},    {MiniLot, "1,234", 1.234},  {MiniLot, "1,000", 1.000},   {RuleValue, "2091", 2091},
        {RuleValue, "-20", -20}, {RuleValue, "2,091", {}}, {RuleValue, "-1,000", {}},   {Usd, "20,5", 20.50},
        {Usd, "1,000", {}},    {Vnd, "50000", 50000},      {Vnd, "50.000", {}},         {Vnd, "0,500", {}},
    };
    for (const char* locale : {"vi_VN", "en_US"}) {
        QLocale::setDefault(QLocale(QString::fromLatin1(locale)));
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(locale) + " " + c.text);
            const QString typed = u(c.text);
            QStringList seen;
            double value = 0.0;
            int refusals = 0;
            if (c.kind == Usd || c.kind == Vnd) {
                auto* field = new DecimalLineEdit(DecimalRange{0.0, 1e12, c.kind == Usd ? 2 : 0});
                field->setText(QStringLiteral("7"));
                QSignalSpy refused(field, &DecimalLineEdit::refused);
                TypedForm form(field);
                ASSERT_TRUE(form.ready);
                field->selectAll();
                seen = form.type_and_leave(typed, [field] { return field->text(); });
                value = read_decimal_text(field->text()).value_or(DecimalText{-1.0, 0}).value;
                refusals = int(refused.size());
            } else {
                auto* box = new DecimalSpinBox;
                box->set_field_name(QStringLiteral("Lot"));
                box->setDecimals(c.kind == MiniLot ? 3 : 2);
                if (c.kind == RuleValue)
                    box->setRange(-1e6, 1e6);
                else
                    box->setRange(c.kind == MiniLot ? 0.001 : 0.01, 9999.0);
                box->setValue(7);
                QSignalSpy refused(box, &DecimalSpinBox::refused);
                TypedForm form(box);
                ASSERT_TRUE(form.ready);
                box->selectAll();
                seen = form.type_and_leave(typed, [box] { return box->text(); });
                value = box->value();
                refusals = int(refused.size());
            }
            EXPECT_EQ(seen.last().toStdString(), typed.toStdString()) << "a key was dropped: " << seen.join(u(" | ")).toStdString();
            EXPECT_EQ(refusals, c.value ? 0 : 1);
            EXPECT_NEAR(value, c.value.value_or(7.0), 1e-9) << "a refused text leaves what the field held";
        }
    }
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
}

// An exchange rate has six decimals, yet "25.000" dong or "7.245" yuan for a dollar is refused: the
// two readings differ a thousandfold and both are written. A fourth place or no mark says which is
// meant, and the refusal says so. A count takes no mark at all, and a field of no decimals says it
// takes whole numbers.
TEST(DecimalText, ARateRefusesThreePlacesAndACountRefusesAnyMark) {
    DecimalRange rate{0.000001, 1e9, 6};
    rate.thousands_at_any_decimals = true;
    DecimalRange count{1, 500, 0};
    count.whole = true;
    const DecimalRange dong{0, 1e12, 0};
    const struct {
        const DecimalRange* range;
        const char* text;
        std::optional<double> value;
    } cases[] = {
        {&rate, "25.000", {}},      {&rate, "25,000", {}},       {&rate, "26.350", {}},   {&rate, "7.245", {}},
        {&rate, "151.250", {}},     {&rate, "1.000.000", {}},    {&rate, "26350", 26350}, {&rate, "26350.5", 26350.5},
        {&rate, "26350,5", 26350.5}, {&rate, "0.92", 0.92},      {&rate, "0,925", 0.925}, {&rate, "1.0850", 1.085},
        {&rate, "7.2450", 7.245},   {&rate, "7.25", 7.25},       {&rate, "151.25", 151.25},
        {&count, "14", 14},         {&count, "1.5", {}},         {&count, "14.0", {}},    {&count, "1,000", {}},
        {&count, "0", {}},          {&count, "abc", {}},         {&dong, "50000", 50000}, {&dong, "1,5", {}},
        {&dong, "50.000", {}},      {&dong, "50000,0", 50000},
        // A leading "+" where no number is below zero; a blank between digits is no number of a field.
        {&rate, "+26350", 26350},   {&rate, "26 350", {}},       {&dong, "+50000", 50000}, {&dong, "50 000", {}},
        {&count, "+14", 14},        {&dong, "1 0", {}},
    };
    for (const auto& c : cases) {
        const std::optional<double> value = decimal_value(u(c.text), *c.range);
        ASSERT_EQ(value.has_value(), c.value.has_value()) << c.text;
        if (value) {
            EXPECT_DOUBLE_EQ(*value, *c.value) << c.text;
        }
    }
    const struct {
        const DecimalRange* range;
        const char* typed;
        const char* vi;
        const char* en;
    } refusals[] = {
        {&rate, "7.245",
         "Lot Size: \"7.245\" có thể có dấu phân cách hàng nghìn. Hãy gõ số không có dấu phân cách hàng nghìn (7245) "
         "hoặc thêm chữ số thập phân thứ tư (7.2450).\nGiữ giá trị trước: 25000.",
         "Lot Size: \"7.245\" may hold a thousands mark. Type the number without a thousands mark (7245) or with a "
         "fourth decimal place (7.2450).\nThe value stays 25000, as before."},
        {&count, "1.5",
         "Lot Size: \"1.5\" không phải là số nguyên. Ô này chỉ nhận số nguyên, không có dấu \".\" hay \",\".\nGiữ giá "
         "trị trước: 25000.",
         "Lot Size: \"1.5\" is not a whole number. This field takes whole numbers only, without \".\" or \",\".\nThe "
         "value stays 25000, as before."},
        {&dong, "1,5",
         "Lot Size: \"1,5\" không phải là số nguyên. Ô này chỉ nhận số nguyên.\nGiữ giá trị trước: 25000.",
         "Lot Size: \"1,5\" is not a whole number. This field takes whole numbers only.\nThe value stays 25000, as "
         "before."},
        // A blank is no decimal place: the hint a rate gives "26.350" would make no sense of it.
        {&rate, "26 350",
         "Lot Size: \"26 350\" có thể có dấu phân cách hàng nghìn. Hãy gõ số không có dấu phân cách hàng nghìn."
         "\nGiữ giá trị trước: 25000.",
         "Lot Size: \"26 350\" may hold a thousands mark. Type the number without a thousands mark.\nThe value "
         "stays 25000, as before."},
    };
    for (const char* language : {"vi", "en"}) {
        set_ui_language(QString::fromLatin1(language));
        for (const auto& c : refusals)
            EXPECT_EQ(decimal_refusal(u("Lot Size"), u(c.typed), *c.range, u("0"), u("1"), u("25000")),
                      u(QString(language) == QLatin1String("vi") ? c.vi : c.en))
                << language << " " << c.typed;
    }
    set_ui_language(QStringLiteral("vi"));
}

// A minus before a number, in a field that takes nothing below zero, is a number outside the
// field's range and is told as one ("-0" too); a minus before no number is no number. A field
// with negative values takes the minus, and every field takes a leading "+". Typed key by key and
// the field left, as the trader does.
TEST(DecimalFields, AMinusWhereNothingIsBelowZeroIsToldAsOutsideTheRange) {
    enum Kind { Rate, Percent, Period, Signed };
    const struct {
        Kind kind;
        const char* text;
        std::optional<double> value;  // none: refused, with the first line of its refusal below
        const char* vi;
        const char* en;
    } cases[] = {
        {Rate, "-5", {}, "Tỷ giá: -5 nằm ngoài khoảng 0.5 – 1000.", "Rate: -5 is outside the range 0.5 – 1000."},
        {Rate, "-0.5", {}, "Tỷ giá: -0.5 nằm ngoài khoảng 0.5 – 1000.", "Rate: -0.5 is outside the range 0.5 – 1000."},
        {Rate, "-0", {}, "Tỷ giá: -0 nằm ngoài khoảng 0.5 – 1000.", "Rate: -0 is outside the range 0.5 – 1000."},
        {Rate, "-abc", {}, "Tỷ giá: \"-abc\" không phải là số.", "Rate: \"-abc\" is not a number."},
        {Rate, "+5", 5.0, "", ""},
        {Percent, "-5", {}, "Max Loss (%): -5 nằm ngoài khoảng 0 – 100.", "Max Loss (%): -5 is outside the range 0 – 100."},
        {Percent, "-0", {}, "Max Loss (%): -0 nằm ngoài khoảng 0 – 100.", "Max Loss (%): -0 is outside the range 0 – 100."},
        {Percent, "-abc", {}, "Max Loss (%): \"-abc\" không phải là số.", "Max Loss (%): \"-abc\" is not a number."},
        {Percent, "+5", 5.0, "", ""},
        {Period, "-5", {}, "Chu kỳ: -5 nằm ngoài khoảng 1 – 500.", "Period: -5 is outside the range 1 – 500."},
        {Period, "-0", {}, "Chu kỳ: -0 nằm ngoài khoảng 1 – 500.", "Period: -0 is outside the range 1 – 500."},
        {Period, "-abc", {}, "Chu kỳ: \"-abc\" không phải là số.", "Period: \"-abc\" is not a number."},
        {Period, "+5", 5.0, "", ""},
        {Signed, "-5", -5.0, "", ""},
        {Signed, "-0.5", -0.5, "", ""},
        {Signed, "-0", 0.0, "", ""},
        {Signed, "-abc", {}, "Lot Size: \"-abc\" không phải là số.", "Lot Size: \"-abc\" is not a number."},
        {Signed, "+5", 5.0, "", ""},
    };
    for (const char* language : {"vi", "en"}) {
        set_ui_language(QString::fromLatin1(language));
        const bool vi = QString(language) == QLatin1String("vi");
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(language) + " " + std::to_string(int(c.kind)) + " " + c.text);
            constexpr double HELD = 7.0;
            QWidget* field = nullptr;
            std::function<QString()> shown;
            std::function<double()> value;
            if (c.kind == Rate || c.kind == Percent) {
                auto* edit = new DecimalLineEdit(c.kind == Rate ? DecimalRange{0.5, 1000.0, 6} : DecimalRange{0.0, 100.0, 2});
                edit->set_field_name(c.kind == Rate ? u("Tỷ giá") : u("Max Loss (%)"));
                edit->setText(QStringLiteral("7"));
                field = edit;
                shown = [edit] { return edit->text(); };
                value = [edit] { return edit->number().value_or(-1.0); };
            } else if (c.kind == Period) {
                auto* box = new WholeSpinBox;
                box->set_field_name(u("Chu kỳ"));
                box->setRange(1, 500);
                box->setValue(int(HELD));
                field = box;
                shown = [box] { return box->text(); };
                value = [box] { return double(box->value()); };
            } else {
                auto* box = new DecimalSpinBox;
                box->set_field_name(u("Lot Size"));
                box->setRange(-1e6, 1e6);
                box->setValue(HELD);
                field = box;
                shown = [box] { return box->text(); };
                value = [box] { return box->value(); };
            }
            QStringList told;
            const auto tell = [&told](const QString& message) { told << message.section(QLatin1Char('\n'), 0, 0); };
            if (auto* edit = qobject_cast<DecimalLineEdit*>(field)) QObject::connect(edit, &DecimalLineEdit::refused, tell);
            if (auto* box = qobject_cast<WholeSpinBox*>(field)) QObject::connect(box, &WholeSpinBox::refused, tell);
            if (auto* box = qobject_cast<DecimalSpinBox*>(field)) QObject::connect(box, &DecimalSpinBox::refused, tell);
            TypedForm form(field);
            ASSERT_TRUE(form.ready);
            if (auto* line = field->findChild<QLineEdit*>()) line->selectAll();
            if (auto* edit = qobject_cast<QLineEdit*>(field)) edit->selectAll();
            const QStringList seen = form.type_and_leave(u(c.text), shown);
            EXPECT_TRUE(seen.last().endsWith(u(c.text))) << "a key was dropped: " << seen.join(u(" | ")).toStdString();
            if (c.value) {
                EXPECT_TRUE(told.isEmpty()) << told.join(u(" | ")).toStdString();
                EXPECT_DOUBLE_EQ(value(), *c.value);
            } else {
                EXPECT_EQ(told.join(u(" | ")).toStdString(), std::string(vi ? c.vi : c.en));
                EXPECT_DOUBLE_EQ(value(), HELD) << "a refused text leaves what the field held";
            }
        }
    }
    set_ui_language(QStringLiteral("vi"));
}

TEST(WholeSpinBox, AMarkOrANumberOutsideTheRangeIsRefusedNeverReadAsItsDigits) {
    const struct {
        const char* text;
        int value;
        bool refused;
    } cases[] = {{"21", 21, false}, {"1.5", 14, true}, {"1,5", 14, true}, {"14.0", 14, true}, {"0", 14, true},
                 {"501", 14, true}, {"2a", 14, true}};
    for (const auto& c : cases) {
        auto* box = new WholeSpinBox;
        box->set_field_name(QStringLiteral("Period"));
        box->setRange(1, 500);
        box->setValue(14);
        QSignalSpy refused(box, &WholeSpinBox::refused);
        TypedForm form(box);
        ASSERT_TRUE(form.ready);
        box->selectAll();
        const QStringList seen = form.type_and_leave(u(c.text), [box] { return box->text(); });
        EXPECT_EQ(seen.last(), u(c.text)) << "a key was dropped: " << seen.join(u(" | ")).toStdString();
        EXPECT_EQ(box->value(), c.value) << c.text;
        EXPECT_EQ(refused.size(), c.refused ? 1 : 0) << c.text;
    }
}

// A click that confirms finishes the typing first: whether the button takes the focus (the
// refusal is told on the press, and that click must not book the value brought back) or not (the
// field still has the typing when the button's handler runs). A text the field takes, not yet
// left, is booked as typed.
TEST(DecimalFields, AClickThatEndsTheTypingConfirmsNothingTheFieldRefuses) {
    QLocale::setDefault(QLocale(QStringLiteral("vi_VN")));
    const struct {
        const char* text;
        Qt::FocusPolicy button_focus;
        std::optional<double> booked;  // none: nothing booked
    } cases[] = {
        {"0,123", Qt::StrongFocus, {}}, {"0,123", Qt::NoFocus, {}}, {"1.000", Qt::StrongFocus, {}},
        {"1.000", Qt::NoFocus, {}},     {"0,25", Qt::StrongFocus, 0.25}, {"0,25", Qt::NoFocus, 0.25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + (c.button_focus == Qt::NoFocus ? " no focus" : " focus"));
        QDialog dialog;
        auto* layout = new QVBoxLayout(&dialog);
        auto* field = new DecimalLineEdit(DecimalRange{0.01, 100.0, 2});
        field->setText(QStringLiteral("0,5"));
        layout->addWidget(field);
        auto* ok = new QPushButton(QStringLiteral("OK"));
        ok->setFocusPolicy(c.button_focus);
        layout->addWidget(ok);
        std::vector<double> booked;
        QObject::connect(ok, &QPushButton::clicked, &dialog, [&] {
            if (field->finish_typing()) return;
            booked.push_back(field->number().value_or(-1));
        });
        QSignalSpy refused(field, &DecimalLineEdit::refused);
        dialog.show();
        dialog.activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &dialog; }));
        field->setFocus(Qt::MouseFocusReason);
        field->selectAll();
        QTest::keyClicks(field, u(c.text));
        QTest::mouseClick(ok, Qt::LeftButton);
        test::settle();
        EXPECT_EQ(refused.size(), c.booked ? 0 : 1) << "told once";
        if (c.booked) {
            ASSERT_EQ(booked.size(), 1u);
            EXPECT_DOUBLE_EQ(booked[0], *c.booked);
            continue;
        }
        EXPECT_TRUE(booked.empty());
        EXPECT_TRUE(field->hasFocus());
        EXPECT_EQ(field->selectedText(), u("0,5"));
        // The next click comes after the refusal was told: it is never refused for it (a third
        // click is never needed) and reads the field as it stands, the value shown again; a form
        // that must not book a value its refusal put back holds it back by its refusal line.
        QTest::mouseClick(ok, Qt::LeftButton);
        test::settle();
        EXPECT_EQ(refused.size(), 1) << "refused again for the earlier refusal";
        ASSERT_EQ(booked.size(), 1u);
        EXPECT_DOUBLE_EQ(booked[0], 0.5);
        field->setFocus(Qt::MouseFocusReason);
        field->selectAll();
        QTest::keyClicks(field, u("0,25"));
        QTest::mouseClick(ok, Qt::LeftButton);
        ASSERT_EQ(booked.size(), 2u);
        EXPECT_DOUBLE_EQ(booked[1], 0.25);
    }
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
}

// What a form reads from a line field is what the field will take: none for a text it will refuse
// when it is left (digits past its decimals, a number outside its range), as for one that holds
// no number at all, so no line of the form shows a figure of a text the field then refuses.
TEST(DecimalLineEdit, ItsNumberIsNoneForEveryTextItWillRefuse) {
    const struct {
        const char* text;
        std::optional<double> number;
    } cases[] = {{"1,5", 1.5}, {"2", 2.0}, {"0,80", 0.8}, {"1.", 1.0}, {"0", {}}, {"0,05", {}}, {"150", {}},
                 {"0,123", {}}, {"1,000", {}}, {"1.000,5", {}}, {"", {}}, {"abc", {}}};
    DecimalLineEdit field(DecimalRange{0.1, 100.0, 2});
    for (const auto& c : cases) {
        field.setText(u(c.text));
        EXPECT_EQ(field.number(), c.number) << c.text;
    }
}

// A field that holds a number of the rule only at times (a price, point only and read by its form,
// until a box makes it an amount of money) takes any text and refuses none while it holds none;
// switched back, the next typing is under the rule again.
TEST(DecimalLineEdit, WhileItHoldsNoNumberItTakesAnyTextAndRefusesNone) {
    QLocale::setDefault(QLocale(QStringLiteral("vi_VN")));
    auto* field = new DecimalLineEdit(DecimalRange{0.0, 1e9, 0});
    field->set_field_name(QStringLiteral("Tiền Trail"));
    field->set_holds_number(false);
    QSignalSpy refused(field, &DecimalLineEdit::refused);
    TypedForm form(field);
    ASSERT_TRUE(form.ready);
    form.type_and_leave(u("2091,50"), [field] { return field->text(); });
    EXPECT_EQ(field->text(), u("2091,50"));
    EXPECT_EQ(field->number(), std::nullopt) << "a price is read by its form";
    field->setFocus(Qt::TabFocusReason);
    field->selectAll();
    QTest::keyClicks(field, u("1.000"));
    EXPECT_EQ(field->finish_typing(), std::nullopt);
    EXPECT_EQ(refused.size(), 0);

    field->set_holds_number(true);
    field->setText(u("50000"));
    field->setFocus(Qt::TabFocusReason);
    field->selectAll();
    form.type_and_leave(u("50.000"), [field] { return field->text(); });
    EXPECT_EQ(field->text(), u("50000"));
    ASSERT_EQ(refused.size(), 1);
    EXPECT_TRUE(refused[0][0].toString().startsWith(u("Tiền Trail: \"50.000\""))) << refused[0][0].toString().toStdString();
    EXPECT_EQ(field->number(), 50000.0);
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
}

// A key that edits nothing begins no typing: a form may write a text its field would not take from
// the keys (a ratio worked out far from the entry), and an arrow or End over it is no refusal.
TEST(DecimalFields, AKeyThatEditsNothingOverAWrittenTextRefusesNothing) {
    auto* field = new DecimalLineEdit(DecimalRange{0.1, 100.0, 2});
    field->setText(QStringLiteral("150.0"));
    QSignalSpy refused(field, &DecimalLineEdit::refused);
    TypedForm form(field);
    ASSERT_TRUE(form.ready);
    for (const Qt::Key key : {Qt::Key_End, Qt::Key_Left, Qt::Key_Home, Qt::Key_Right}) QTest::keyClick(field, key);
    form.next->setFocus(Qt::TabFocusReason);
    test::settle();
    EXPECT_EQ(refused.size(), 0);
    EXPECT_EQ(field->text(), QStringLiteral("150.0"));
    // An edit does begin one, and a refusal brings back what the field held before it.
    field->setFocus(Qt::TabFocusReason);
    QTest::keyClick(field, Qt::Key_End);
    QTest::keyClicks(field, QStringLiteral("5"));
    form.next->setFocus(Qt::TabFocusReason);
    test::settle();
    EXPECT_EQ(refused.size(), 1);
    EXPECT_EQ(field->text(), QStringLiteral("150.0"));
}

// A form as the dialogs have them: a lot being typed, a second field, OK (the default button) that
// books the lot once every field's typing stands, and Cancel; the lot tells its refusal in a modal
// box, as a settings screen does.
struct BoxForm {
    BoxForm() {
        auto* layout = new QVBoxLayout(&dialog);
        lot = new DecimalLineEdit(DecimalRange{0.01, 100.0, 2});
        lot->set_field_name(QStringLiteral("Lot"));
        lot->setText(QStringLiteral("0.5"));
        other = new QLineEdit;
        ok = new QPushButton(QStringLiteral("OK"));
        ok->setDefault(true);
        cancel = new QPushButton(QStringLiteral("Cancel"));
        for (QWidget* w : {static_cast<QWidget*>(lot), static_cast<QWidget*>(other), static_cast<QWidget*>(ok),
                           static_cast<QWidget*>(cancel)})
            layout->addWidget(w);
        QObject::connect(lot, &DecimalLineEdit::refused, &dialog, [this](const QString& message) {
            told << message;
            QMessageBox box(QMessageBox::Warning, QStringLiteral("Refused"), message, QMessageBox::Ok, &dialog);
            box.exec();
        });
        QObject::connect(ok, &QPushButton::clicked, &dialog, [this] {
            if (!finish_typed_fields(dialog)) return;
            booked.push_back(lot->number().value_or(-1.0));
            dialog.accept();
        });
        QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
        dialog.resize(300, 200);
        dialog.show();
        dialog.activateWindow();
        ready = QTest::qWaitForWindowActive(&dialog);
    }
    // Clicks into the lot and types `text` over all of it, key by key.
    void type_lot(const QString& text) {
        test::window_click(lot);
        lot->selectAll();
        test::window_keys(text);
    }
    QDialog dialog;
    DecimalLineEdit* lot = nullptr;
    QLineEdit* other = nullptr;
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
    std::vector<double> booked;
    QStringList told;
    bool ready = false;
};

// A refusal found when the field is left is told once the input that left it has ended: the
// click or key does what it was aimed at (a box opened at the press took the click: Cancel took two
// presses and OK never saw its release), then the keyboard is back in the field with its text
// selected, so the next key typed replaces it. Leaving the form without confirming tells nothing
// and closes at the first press. No way out books the value the refusal put back.
TEST(DecimalFields, ARefusalIsToldOnceTheInputThatLeftTheFieldHasEnded) {
    enum Way { Tab, ClickOther, ClickOk, Enter, ClickCancel, Escape, Close };
    const struct {
        Way way;
        const char* name;
        bool told;  // else: the form is gone, nothing told
    } ways[] = {{Tab, "Tab", true},           {ClickOther, "a click on another field", true},
                {ClickOk, "a click on OK", true}, {Enter, "Enter", true},
                {ClickCancel, "a click on Cancel", false}, {Escape, "Esc", false},
                {Close, "the window's close", false}};
    for (const auto& w : ways) {
        SCOPED_TRACE(w.name);
        BoxForm form;
        ASSERT_TRUE(form.ready);
        form.type_lot(u("1.000"));
        ASSERT_EQ(form.lot->text(), u("1.000"));
        int boxes = 0;
        switch (w.way) {
        case Tab: boxes = test::window_key(&form.dialog, Qt::Key_Tab); break;
        case ClickOther: boxes = test::window_click(form.other); break;
        case ClickOk: boxes = test::window_click(form.ok); break;
        case Enter: boxes = test::window_key(&form.dialog, Qt::Key_Return); break;
        case ClickCancel: boxes = test::window_click(form.cancel); break;
        case Escape: boxes = test::window_key(&form.dialog, Qt::Key_Escape); break;
        case Close:
            form.dialog.close();
            test::settle();
            break;
        }
        EXPECT_TRUE(form.booked.empty()) << "booked " << form.booked.front();
        EXPECT_FALSE(form.ok->isDown()) << "OK is left drawn pressed";
        if (!w.told) {
            EXPECT_FALSE(form.dialog.isVisible()) << "one press did not close the form";
            EXPECT_TRUE(form.told.isEmpty()) << form.told.join('\n').toStdString();
            EXPECT_EQ(boxes, 0);
            continue;
        }
        EXPECT_TRUE(form.dialog.isVisible());
        ASSERT_EQ(form.told.size(), 1) << form.told.join('\n').toStdString();
        EXPECT_TRUE(form.told[0].startsWith(u("Lot: \"1.000\""))) << form.told[0].toStdString();
        EXPECT_EQ(boxes, 1);
        EXPECT_EQ(form.dialog.focusWidget(), form.lot) << "the keyboard is not back in the refused field";
        // A window system gives the form the keyboard back once the box has gone; offscreen leaves
        // no window active.
        form.dialog.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form.dialog));
        EXPECT_EQ(form.lot->selectedText(), u("0.5"));
        test::window_keys(u("2"));
        EXPECT_EQ(form.lot->text(), u("2")) << "the next key did not replace the field's text";
    }
}

// A click on OK after a refusal told in a box, which the trader answered, is the trader's own
// confirm of what the field shows: it is never refused again for the earlier refusal (the release
// of the click whose press opened the box was dropped while the box blocked the form, the count of
// ended clicks never moved and the next click was refused again without a word), and OK is not
// left pressed.
TEST(DecimalFields, AClickAfterARefusalAnsweredInItsBoxConfirmsWhatTheFieldShows) {
    BoxForm form;
    ASSERT_TRUE(form.ready);
    form.type_lot(u("1.000"));
    EXPECT_EQ(test::window_click(form.ok), 1);
    ASSERT_EQ(form.told.size(), 1);
    EXPECT_TRUE(form.booked.empty());
    EXPECT_EQ(form.lot->text(), u("0.5"));
    EXPECT_FALSE(form.ok->isDown());
    EXPECT_EQ(test::window_click(form.ok), 0) << "refused again";
    EXPECT_EQ(form.told.size(), 1);
    ASSERT_EQ(form.booked.size(), 1u);
    EXPECT_DOUBLE_EQ(form.booked[0], 0.5);
}

// Another window taking the keyboard (Alt+Tab, a click on the chart beside a form) or a menu
// opening over the field ends no typing: "0," on the way to "0,8" is no refusal, and the trader
// comes back to the same digits, a spin box's included (the toolkit writes its value back over them).
TEST(DecimalFields, AnotherWindowOrAMenuTakingTheKeyboardEndsNoTyping) {
    QLocale::setDefault(QLocale(QStringLiteral("vi_VN")));
    for (const bool spin : {false, true}) {
        for (const bool menu : {false, true}) {
            SCOPED_TRACE(std::string(spin ? "spin box " : "line field ") + (menu ? "menu" : "other window"));
            QWidget* field = nullptr;
            QLineEdit* line = nullptr;
            QSignalSpy* refused = nullptr;
            if (spin) {
                auto* box = new DecimalSpinBox;
                box->setRange(0.1, 100.0);
                box->setDecimals(2);
                box->setValue(2.0);
                field = box;
                line = box->findChild<QLineEdit*>();
                refused = new QSignalSpy(box, &DecimalSpinBox::refused);
            } else {
                auto* edit = new DecimalLineEdit(DecimalRange{0.1, 100.0, 2});
                edit->setText(u("2,0"));
                field = edit;
                line = edit;
                refused = new QSignalSpy(edit, &DecimalLineEdit::refused);
            }
            const std::unique_ptr<QSignalSpy> spy(refused);
            TypedForm form(field);
            ASSERT_TRUE(form.ready);
            field->setFocus(Qt::MouseFocusReason);
            line->selectAll();
            QTest::keyClicks(field, u("0,"));
            ASSERT_EQ(line->text(), u("0,"));
            if (menu) {
                QMenu popup(field);
                popup.addAction(QStringLiteral("Copy"));
                popup.popup(field->mapToGlobal(QPoint(4, 4)));
                ASSERT_TRUE(QTest::qWaitForWindowExposed(&popup));
                popup.close();
            } else {
                QWidget elsewhere;
                elsewhere.resize(200, 100);
                elsewhere.show();
                elsewhere.activateWindow();
                ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere));
                test::settle();
                EXPECT_EQ(spy->size(), 0) << "refused as the keyboard went";
                EXPECT_EQ(line->text(), u("0,")) << "the digits went as the keyboard went";
            }
            form.dialog.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&form.dialog));
            field->setFocus(Qt::ActiveWindowFocusReason);
            test::settle();
            EXPECT_EQ(spy->size(), 0) << spy->value(0).value(0).toString().toStdString();
            EXPECT_EQ(line->text(), u("0,"));
            line->end(false);
            QTest::keyClicks(field, u("8"));
            EXPECT_EQ(line->text(), u("0,8"));
            form.next->setFocus(Qt::TabFocusReason);
            test::settle();
            EXPECT_EQ(spy->size(), 0);
            if (spin) {
                EXPECT_DOUBLE_EQ(static_cast<DecimalSpinBox*>(field)->value(), 0.8);
            } else {
                EXPECT_EQ(static_cast<DecimalLineEdit*>(field)->number(), 0.8);
            }
        }
    }
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
}

// An emptied spin box holds no value: a click or key that ends its typing books nothing and says
// the field is empty, by its name (it took back the value it held and booked it without a word); a
// Tab out of it shows that value back, as a spin box does.
TEST(DecimalFields, AnEmptiedSpinBoxConfirmsNothingAndSaysItIsEmpty) {
    enum End { ClickOk, ClickNoFocusOk, Enter, Tab };
    const struct {
        End end;
        const char* name;
        bool refused;
    } ends[] = {{ClickOk, "OK taking the focus", true},
                {ClickNoFocusOk, "OK leaving the focus", true},
                {Enter, "Enter", true},
                {Tab, "Tab", false}};
    for (const bool whole : {false, true}) {
        for (const auto& e : ends) {
            SCOPED_TRACE(std::string(whole ? "count " : "lot ") + e.name);
            QDialog dialog;
            auto* layout = new QVBoxLayout(&dialog);
            QAbstractSpinBox* box = nullptr;
            QString shown;
            if (whole) {
                auto* count = new WholeSpinBox;
                count->set_field_name(QStringLiteral("Period"));
                count->setRange(1, 500);
                count->setValue(14);
                box = count;
                shown = u("14");
            } else {
                auto* lot = new DecimalSpinBox;
                lot->set_field_name(QStringLiteral("Lot"));
                lot->setRange(0.01, 100.0);
                lot->setValue(0.3);
                box = lot;
                shown = lot->text();
            }
            QStringList told;
            const auto tell = [&told](const QString& message) { told << message; };
            if (whole)
                QObject::connect(static_cast<WholeSpinBox*>(box), &WholeSpinBox::refused, &dialog, tell);
            else
                QObject::connect(static_cast<DecimalSpinBox*>(box), &DecimalSpinBox::refused, &dialog, tell);
            auto* ok = new QPushButton(QStringLiteral("OK"));
            ok->setDefault(true);
            ok->setFocusPolicy(e.end == ClickNoFocusOk ? Qt::NoFocus : Qt::StrongFocus);
            int confirmed = 0;
            QObject::connect(ok, &QPushButton::clicked, &dialog, [&] { confirmed += finish_typed_fields(dialog); });
            layout->addWidget(box);
            layout->addWidget(ok);
            dialog.show();
            dialog.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
            box->setFocus(Qt::MouseFocusReason);
            box->selectAll();
            QTest::keyClick(box, Qt::Key_Backspace);
            ASSERT_EQ(box->text(), QString());
            switch (e.end) {
            case ClickOk:
            case ClickNoFocusOk: test::window_click(ok); break;
            case Enter: test::window_key(&dialog, Qt::Key_Return); break;
            case Tab: test::window_key(&dialog, Qt::Key_Tab); break;
            }
            EXPECT_EQ(confirmed, 0) << "booked the value the field took back";
            EXPECT_EQ(box->text(), shown) << "the value it held is not shown back";
            if (!e.refused) {
                EXPECT_TRUE(told.isEmpty()) << told.join('\n').toStdString();
                continue;
            }
            ASSERT_EQ(told.size(), 1);
            const QString name = whole ? u("Period") : u("Lot");
            EXPECT_EQ(told[0], name + u(": ô đang trống. Hãy nhập một số.\nGiữ giá trị trước: ") + shown + u("."));
            EXPECT_TRUE(box->hasFocus()) << "the keyboard is not back in the emptied field";
        }
    }
}

}  // namespace
}  // namespace tessaro
