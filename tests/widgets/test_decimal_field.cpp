// The decimal rule of the typed number fields: "." and "," both mark the decimals and neither is
// a thousands mark; a text the field does not take is refused by name when the field is left and
// the value before the typing comes back; Enter on a refused text confirms nothing behind it.

#include "support/ui_language.h"
#include "widgets/decimal_field.h"

#include <QDialog>
#include <QLocale>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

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
        {"--1", std::nullopt, 0}, {"1-", std::nullopt, 0},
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
        {&lot, "0.015", QValidator::Invalid},      {&lot, "-1", QValidator::Invalid},
        {&lot, "1a", QValidator::Invalid},         {&lot, "1 0", QValidator::Invalid},
        {&signed_value, "-", QValidator::Intermediate}, {&signed_value, "-2,5", QValidator::Acceptable},
        {&signed_value, "2-", QValidator::Invalid},
    };
    for (const auto& c : cases) EXPECT_EQ(decimal_text_state(u(c.text), *c.range), c.state) << c.text;
}

// The refusal says what is wrong and what the field keeps, in the interface language, with the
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
    };
    for (const char* language : {"vi", "en"}) {
        set_ui_language(QString::fromLatin1(language));
        for (const auto& c : cases)
            EXPECT_EQ(decimal_refusal(u(c.name), u(c.typed), u("0,10"), u("100,00"), u(c.kept)),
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
        EXPECT_DOUBLE_EQ(form.box->value(), c.value) << c.text;
        EXPECT_EQ(form.box->text(), QLocale().toString(c.value, 'f', 2)) << c.text;
        EXPECT_EQ(refused.size(), c.refused ? 1 : 0) << c.text;
        EXPECT_EQ(form.dialog.result() == QDialog::Accepted, !c.refused) << c.text;
    }
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
}

}  // namespace
}  // namespace tessaro
