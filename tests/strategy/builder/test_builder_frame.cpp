/*
 * Checks the builder's settings above the rules table: defaults, layout, limits, and the way the
 * money fields turn text in the display currency into USD and back. Amounts go through a converter
 * that comes from the owner or, failing that, from a USD fallback. FakeOwner supplies either the
 * application's converter or a ScriptedConverter, whose rates and failures a test can change while
 * the dialog is open. How numbers are written also depends on Qt's default locale, so the fixture
 * sets language and locale before each test and restores them afterwards. The last tests cover
 * refused records and the stored realtime option.
 */
#include "builder_fakes.h"

#include "common/test_support.h"
#include "common/window_system_input.h"
#include "platform/base/error.h"
#include "widgets/decimal_field.h"
#include "widgets/refusal_line.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QDoubleValidator>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QApplication>

#include <cmath>
#include <limits>

namespace tessaro {
namespace {

using test::BuilderTest;
using test::FakeOwner;
using test::ScriptedConverter;

using FrameTest = BuilderTest;

QGridLayout* grid_of(CustomStrategyDialog& dialog) {
    // findChild returns the first group box it meets, so these tests rely on that being the one
    // with the trade settings. A layout of another kind gives null.
    return qobject_cast<QGridLayout*>(dialog.findChild<QGroupBox*>()->layout());
}

// The cell must be occupied, as its item is used without a check. A widget that is no label yields
// a marker text, so the comparison fails with a readable message.
QString label_at(QGridLayout* grid, int row, int column) {
    auto* label = qobject_cast<QLabel*>(grid->itemAtPosition(row, column)->widget());
    return label ? label->text() : QStringLiteral("(no label)");
}

TEST_F(FrameTest, OpensEmptyWithTheDefaults) {
    CustomStrategyDialog dialog;
    EXPECT_TRUE(dialog.isModal());
    EXPECT_EQ(dialog.minimumSize(), QSize(980, 600));
    // Equal minimum and maximum sizes make the window fixed.
    EXPECT_EQ(dialog.maximumSize(), QSize(980, 600));
    EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("Cấu hình Custom Strategy (Nâng cấp)"));
    // Shown with its "&", not as a shortcut mark.
    EXPECT_EQ(dialog.findChild<QGroupBox*>()->title(), QString::fromUtf8("✨ Thông số Lệnh && Quản lý Rủi ro"));
    EXPECT_TRUE(dialog.time_limit_checkbox->isChecked());
    EXPECT_EQ(dialog.min_minutes_input->text(), QStringLiteral("15.00 min"));
    EXPECT_EQ(dialog.max_minutes_input->text(), QStringLiteral("20.00 min"));
    EXPECT_EQ(dialog.max_positions_input->value(), 5);
    EXPECT_EQ(dialog.lot_size_input->text(), QStringLiteral("0.01"));
    // The stop field starts truly empty, and the zero seen in it is a placeholder. The trailing
    // field's placeholder is 10.00 because an empty trailing distance counts as 10 USD.
    EXPECT_TRUE(dialog.sl_input->text().isEmpty());
    EXPECT_EQ(dialog.sl_input->placeholderText(), QStringLiteral("0.00"));
    EXPECT_EQ(dialog.trailing_distance_input->placeholderText(), QStringLiteral("10.00"));
    EXPECT_EQ(dialog.rules_table->rowCount(), 0);
    // No record: only the constructor's own map build, and no warning.
    EXPECT_EQ(dialog._rule_map_refreshes, 1);
    EXPECT_TRUE(prompts->boxes.empty());
    const StrategyConfig config = dialog.get_config();
    EXPECT_EQ(config.lot_size, 0.01);
    EXPECT_EQ(config.sl_usd, 0.0);
    EXPECT_EQ(config.trailing_enabled, false);
    // An empty stop is reported as 0, but an empty trailing distance as no value at all, so "not
    // set" can be told from a stored zero.
    EXPECT_EQ(config.trailing_distance, std::nullopt);
}

TEST_F(FrameTest, PlacesTheCellsOfTheGroupBox) {
    CustomStrategyDialog dialog;
    QGridLayout* grid = grid_of(dialog);
    ASSERT_NE(grid, nullptr);
    const struct {
        QWidget* widget;
        int row, column, row_span, column_span;
    } cells[] = {
        {dialog.time_limit_checkbox, 0, 0, 1, 3}, {dialog.max_positions_input, 0, 6, 1, 1},
        {dialog.lot_size_input, 1, 1, 1, 1},      {dialog.sl_input, 1, 3, 1, 1},
        {dialog.currency_sl_label, 1, 4, 1, 1},   {dialog.tp_input, 1, 6, 1, 1},
        {dialog.currency_tp_label, 1, 7, 1, 1},   {dialog.trailing_sl_checkbox, 2, 0, 1, 2},
        {dialog.trailing_distance_input, 2, 3, 1, 1}, {dialog.currency_trailing_label, 2, 4, 1, 1},
    };
    for (const auto& cell : cells) {
        // indexOf gives -1 for a widget outside the grid, and getItemPosition then leaves these
        // variables alone. The starting row of -1 matches no expected cell, so a misplaced widget
        // fails the comparison.
        int row = -1, column = -1, row_span = 0, column_span = 0;
        grid->getItemPosition(grid->indexOf(cell.widget), &row, &column, &row_span, &column_span);
        EXPECT_EQ(std::tie(row, column, row_span, column_span),
                  std::tie(cell.row, cell.column, cell.row_span, cell.column_span))
            << cell.widget->metaObject()->className() << " at " << cell.row << "," << cell.column;
    }
    EXPECT_EQ(label_at(grid, 0, 5), QString::fromUtf8("🔢Số lệnh(tối đa mở 1 lần)"));
    EXPECT_EQ(label_at(grid, 1, 0), QString::fromUtf8("💰 Lot Size:"));
    EXPECT_EQ(label_at(grid, 1, 2), QString::fromUtf8("🛑 Stop Loss:"));
    EXPECT_EQ(label_at(grid, 1, 5), QString::fromUtf8("🎯 Take Profit:"));
    EXPECT_EQ(label_at(grid, 2, 2), QString::fromUtf8("Khoảng cách Trailing:"));
    // The two minute fields share one cell spanning columns 3 and 4.
    int row = -1, column = -1, row_span = 0, column_span = 0;
    // Of the grid's items, those that hold a nested layout answer layout() with a pointer and
    // widgets answer with null. This finds the minutes cell without a name for it.
    for (int i = 0; i < grid->count(); ++i)
        if (grid->itemAt(i)->layout()) grid->getItemPosition(i, &row, &column, &row_span, &column_span);
    EXPECT_EQ(std::tie(row, column, column_span), std::make_tuple(0, 3, 2));
    // Column 9 takes the spare width, which keeps the cells in the columns before it together on
    // the left.
    for (int c = 0; c < 10; ++c) EXPECT_EQ(grid->columnStretch(c), c == 9 ? 1 : 0) << c;
}

TEST_F(FrameTest, SpinBoxesClampAndMinutesMayCross) {
    CustomStrategyDialog dialog;
    // Each value lies outside its field's range and must land on the nearer limit. A lot size of
    // 500 becomes 100 and 0 becomes 0.01; 99 positions become 50 and 0 becomes 1.
    const struct {
        QAbstractSpinBox* box;
        double set, expected;
    } cases[] = {
        {dialog.lot_size_input, 500, 100}, {dialog.lot_size_input, 0, 0.01},
        {dialog.min_minutes_input, 0, 0.1}, {dialog.max_minutes_input, 1e6, 10000},
        {dialog.max_positions_input, 99, 50}, {dialog.max_positions_input, 0, 1},
    };
    for (const auto& c : cases) {
        // The two kinds of spin box share no setValue in their base class, so the cast picks the
        // right one.
        if (auto* d = qobject_cast<QDoubleSpinBox*>(c.box)) {
            d->setValue(c.set);
            EXPECT_DOUBLE_EQ(d->value(), c.expected);
        } else {
            auto* i = qobject_cast<QSpinBox*>(c.box);
            i->setValue(int(c.set));
            EXPECT_EQ(i->value(), int(c.expected));
        }
    }
    dialog.lot_size_input->setValue(0.01);
    dialog.lot_size_input->stepUp();
    // One step adds a whole lot: 0.01 + 1 = 1.01.
    EXPECT_DOUBLE_EQ(dialog.lot_size_input->value(), 1.01);
    // A minimum above the maximum is kept as typed. Neither field moves the other, and get_config
    // returns both unchanged.
    dialog.min_minutes_input->setValue(30);
    dialog.max_minutes_input->setValue(20);
    const StrategyConfig config = dialog.get_config();
    EXPECT_EQ(config.min_minutes, 30.0);
    EXPECT_EQ(config.max_minutes, 20.0);
}

TEST_F(FrameTest, SharesTheOwnersConverterOrFallsBack) {
    FakeOwner owner;
    auto app = app_converter(owner, "vnd");
    CustomStrategyDialog with_owner(&owner);
    // Compares the pointers: the dialog must hold the owner's converter itself and not a copy, so
    // that a later change of currency in the application can be seen through it.
    EXPECT_EQ(with_owner.converter, owner.shared);
    EXPECT_EQ(with_owner.converter->shared(), app);
    // The code as the owner's converter holds it.
    EXPECT_EQ(with_owner.currency_sl_label->text(), QStringLiteral(" vnd "));
    EXPECT_EQ(with_owner.currency_sl_label->styleSheet(), QStringLiteral("color: #666666;"));

    FakeOwner without;
    CustomStrategyDialog no_converter(&without);
    CustomStrategyDialog no_owner;
    // An owner without a converter and no owner at all must end in the same state: a fallback with
    // no application converter behind it, showing USD.
    for (CustomStrategyDialog* dialog : {&no_converter, &no_owner}) {
        EXPECT_EQ(dialog->converter->shared(), nullptr);
        EXPECT_EQ(dialog->display_currency, QStringLiteral("USD"));
        for (QLabel* label : {dialog->currency_sl_label, dialog->currency_tp_label, dialog->currency_trailing_label})
            EXPECT_EQ(label->text(), QStringLiteral(" USD "));
    }
}

TEST_F(FrameTest, TrailingFieldFollowsItsOption) {
    CustomStrategyDialog dialog;
    // isVisible is false for the children of a window that is not shown, so without this call the
    // checks for a ticked option would fail.
    dialog.show();
    QWidget* trailing_label = grid_of(dialog)->itemAtPosition(2, 2)->widget();
    // The option starts unticked, so the first round changes nothing and checks the state set up
    // by the constructor. The other two check both directions of the switch.
    for (bool ticked : {false, true, false}) {
        dialog.trailing_sl_checkbox->setChecked(ticked);
        EXPECT_EQ(dialog.trailing_distance_input->isVisible(), ticked);
        EXPECT_EQ(dialog.currency_trailing_label->isVisible(), ticked);
        EXPECT_TRUE(trailing_label->isVisible());
    }
    for (bool stored : {true, false}) {
        // The first record switches trailing on without giving a distance, and the field then
        // shows the default 10.00 as real text. The second leaves the option off and the field
        // empty.
        const json::Document record = json::parse(stored ? R"({"trailing_enabled": true})" : R"({"lot_size": 1})");
        CustomStrategyDialog loaded(nullptr, &record);
        loaded.show();
        EXPECT_EQ(loaded.trailing_distance_input->isVisible(), stored);
        EXPECT_EQ(loaded.currency_trailing_label->isVisible(), stored);
        EXPECT_EQ(loaded.trailing_distance_input->text(), stored ? QStringLiteral("10.00") : QString());
    }
}

// The money fields take their currency's decimals (USD 2, VND 0): a mark that may be a thousands
// mark is refused by name when the field is left and the field keeps what it held, in either
// language; no key is dropped meanwhile.
TEST_F(FrameTest, AMoneyFieldTakesItsCurrencysDecimalsAndRefusesAThousandsMark) {
    // The field holds 7 before typing, so "7" as the last value means the entry was refused. USD
    // has two decimals, so "20,5" stands, while three digits after the mark in "1,000" or "12.345"
    // are refused. VND has none, so even "2,5" is refused.
    const struct {
        const char* currency;
        const char* typed;
        const char* stays;  // the field's text once left
    } cases[] = {
        {"USD", "20,5", "20,5"}, {"USD", "1,000", "7"},   {"USD", "12.345", "7"}, {"USD", "-1", "7"},
        {"VND", "50000", "50000"}, {"VND", "50.000", "7"}, {"VND", "2,5", "7"},
    };
    for (const auto& language : {std::pair{"vi", "vi_VN"}, std::pair{"en", "en_US"}}) {
        use_language(language.first, language.second);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(language.first) + " " + c.currency + " " + c.typed);
            FakeOwner owner;
            app_converter(owner, c.currency);
            CustomStrategyDialog dialog(&owner);
            dialog.sl_input->setText(QStringLiteral("7"));
            dialog.show();
            dialog.activateWindow();
            // Focus events reach the fields once the window is active, and activation may take a
            // while, so the test waits for it.
            ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &dialog; }));
            prompts->boxes.clear();
            dialog.sl_input->setFocus(Qt::TabFocusReason);
            // With the text selected, the first key replaces the 7 instead of adding to it.
            dialog.sl_input->selectAll();
            QTest::keyClicks(dialog.sl_input, QString::fromLatin1(c.typed));
            // Checked before the field is left: while typing, even a text that will be refused
            // must stand as typed.
            EXPECT_EQ(dialog.sl_input->text(), QString::fromLatin1(c.typed)) << "a key was dropped";
            // Moving on to the next field is what triggers the check of the one being left.
            dialog.tp_input->setFocus(Qt::TabFocusReason);
            test::settle();
            EXPECT_EQ(dialog.sl_input->text(), QString::fromLatin1(c.stays));
            // The table has no column for refusal; it follows from a text that changed when the
            // field was left.
            const bool refused = QLatin1String(c.stays) != QLatin1String(c.typed);
            // Told in the builder's own line, beside the field, never in a box.
            EXPECT_TRUE(prompts->boxes.empty());
            EXPECT_EQ(dialog.refusal_line->told(), refused);
            if (refused) {
                EXPECT_TRUE(dialog.refusal_line->text().startsWith(QStringLiteral("Stop Loss: ")));
                EXPECT_EQ(dialog.refusal_line->refused_field(), dialog.sl_input);
            }
        }
    }
    // Here the language is Vietnamese but the locale is US English, where "," groups thousands.
    // The field must still read "20,5" as 20.5.
    use_language("vi", "en_US");
    FakeOwner owner;
    app_converter(owner, "USD");
    CustomStrategyDialog dialog(&owner);
    dialog.sl_input->setText(QStringLiteral("20,5"));
    EXPECT_EQ(dialog.get_usd_sl(), 20.5);
}

TEST_F(FrameTest, FieldTextInTheDisplayCurrency) {
    auto scripted = std::make_shared<ScriptedConverter>();
    // JPY and jpy get the same rate on purpose. 2.5 USD is 375 in both, but the upper-case code is
    // written without decimals and the lower-case one as "375.00", so the code's case matters for
    // the decimals.
    scripted->table.insert_or_assign(QStringLiteral("JPY"), 150.0);
    scripted->table.insert_or_assign(QStringLiteral("EUR"), 0.9);
    scripted->table.insert_or_assign(QStringLiteral("jpy"), 150.0);
    FakeOwner owner;
    owner.shared = scripted;
    CustomStrategyDialog dialog(&owner);
    // USD amounts and the text they give. EUR turns 10 into 10 × 0.9 = 9.00. VND has no rate in
    // the table and counts as 1.0, yet is still written without decimals. A missing amount reads
    // like zero.
    const struct {
        const char* currency;
        std::optional<double> usd;
        const char* expected;
    } cases[] = {
        {"USD", std::nullopt, "0.00"}, {"USD", 0.0, "0.00"}, {"JPY", 2.5, "375"},  {"EUR", 10, "9.00"},
        {"jpy", 2.5, "375.00"},         {"VND", 0.0, "0"},   {"USD", -1.234, "-1.23"},
    };
    for (const auto& c : cases) {
        dialog.display_currency = QString::fromLatin1(c.currency);
        EXPECT_EQ(dialog._currency_input_text(c.usd), QString::fromLatin1(c.expected)) << c.currency;
    }
    dialog.display_currency = QStringLiteral("USD");
    scripted->fail_to_display = true;
    // A failing conversion is caught here and gives a plain "0", without the two decimals USD
    // would have.
    EXPECT_EQ(dialog._currency_input_text(5.0), QStringLiteral("0"));
    scripted->fail_to_display = false;
    // Decimals offered by the converter take precedence over those known for the currency, so 1.0
    // in USD becomes "1.000".
    scripted->with_decimals = true;
    scripted->decimals = 3;
    EXPECT_EQ(dialog._currency_input_text(1.0), QStringLiteral("1.000"));

    dialog._update_sl_input(12.5);
    EXPECT_EQ(dialog.sl_input->text(), QStringLiteral("12.500"));
    // The tooltip comes from the converter's own format, which is why it reads 12.5 beside a field
    // showing 12.500.
    EXPECT_EQ(dialog.sl_input->toolTip(), QStringLiteral("12.5 USD"));
    scripted->fail_format = true;
    // A failing format, unlike a failing conversion, is passed on to the caller. The field must
    // still be empty afterwards, so the tooltip's text has to be obtained before the field is
    // written.
    EXPECT_THROW(dialog._update_tp_input(3.0), std::runtime_error);
    EXPECT_TRUE(dialog.tp_input->text().isEmpty());
}

// What each field reads back, by converter: the builder's fallback (no parse of its own) or the
// application converter. "." and "," are both the decimal mark, never a thousands mark, so a text
// with two marks is no number.
TEST_F(FrameTest, ReadsTheFieldsBackInUsd) {
    FakeOwner owner;
    app_converter(owner, "USD");
    CustomStrategyDialog app(&owner);
    CustomStrategyDialog fallback;
    // The expected stop value also serves for the target. Empty or blank text means 0 there and 10
    // for trailing. The converters part ways on text that is no number: the trailing distance then
    // reads as 10 with the fallback and as 0 with the application's converter.
    const struct {
        CustomStrategyDialog* dialog;
        const char* text;
        double sl, trailing;
    } cases[] = {
        {&fallback, "", 0.0, 10.0},      {&app, "", 0.0, 10.0},         {&fallback, "  ", 0.0, 10.0},
        {&fallback, "1,5", 1.5, 1.5},    {&fallback, "12,5", 12.5, 12.5}, {&app, "12,5", 12.5, 12.5},
        {&fallback, "2,000.5", 0.0, 10.0}, {&app, "2,000.5", 0.0, 0.0}, {&fallback, "1.000,5", 0.0, 10.0},
        {&fallback, "abc", 0.0, 10.0},   {&app, "abc", 0.0, 0.0},
        {&fallback, "-", 0.0, 10.0},     {&app, " 7.25 ", 7.25, 7.25},
    };
    for (const auto& c : cases) {
        for (QLineEdit* field : {c.dialog->sl_input, c.dialog->tp_input, c.dialog->trailing_distance_input})
            field->setText(QString::fromUtf8(c.text));
        EXPECT_EQ(c.dialog->get_usd_sl(), c.sl) << c.text;
        EXPECT_EQ(c.dialog->get_usd_tp(), c.sl) << c.text;
        EXPECT_EQ(c.dialog->get_usd_trailing(), c.trailing) << c.text;
    }
}

TEST_F(FrameTest, ReadBackDividesByTheRate) {
    auto scripted = std::make_shared<ScriptedConverter>();
    FakeOwner owner;
    owner.shared = scripted;
    CustomStrategyDialog dialog(&owner);
    dialog.sl_input->setText(QStringLiteral("5"));
    dialog.trailing_distance_input->setText(QStringLiteral("5"));
    // The field holds 5 throughout. A rate of 2 gives 5 / 2 = 2.5. Zero and negative rates act
    // like a tiny positive one, as 5e12 is 5 / 1e-12, so nothing is divided by zero and no sign
    // flips. A NaN rate gives the same results as unreadable text, 0 and 10.
    const struct {
        double rate;
        double sl, trailing;
    } cases[] = {{2.0, 2.5, 2.5}, {0.0, 5e12, 5e12}, {-3.0, 5e12, 5e12},
                 {std::numeric_limits<double>::quiet_NaN(), 0.0, 10.0}};
    for (const auto& c : cases) {
        // The rate is replaced while the dialog is open, and the next read must use it, so a rate
        // kept from an earlier read would fail here.
        scripted->table.insert_or_assign(QStringLiteral("USD"), c.rate);
        EXPECT_EQ(dialog.get_usd_sl(), c.sl) << c.rate;
        EXPECT_EQ(dialog.get_usd_trailing(), c.trailing) << c.rate;
    }
    dialog.display_currency = QStringLiteral("XAU");  // no rate: the typed number is USD
    EXPECT_EQ(dialog.get_usd_sl(), 5.0);
}

// With the Vietnamese interface the program writes "," as the decimal mark, and what it writes
// reads back as written; "." reads the same, and a text with both marks is no number.
TEST_F(FrameTest, VietnameseFieldsUseTheirOwnDecimalMark) {
    // Set before the dialogs are built, so that their placeholders come out as "10,00". The
    // fixture has already chosen the Vietnamese language.
    QLocale::setDefault(QLocale(QStringLiteral("vi_VN")));
    FakeOwner owner;
    app_converter(owner, "USD");
    CustomStrategyDialog app(&owner);
    CustomStrategyDialog fallback;
    for (CustomStrategyDialog* dialog : {&app, &fallback}) {
        dialog->sl_input->setText(QStringLiteral("12,5"));
        EXPECT_EQ(dialog->get_usd_sl(), 12.5);
        dialog->sl_input->setText(QStringLiteral("12.5"));
        EXPECT_EQ(dialog->get_usd_sl(), 12.5);
        // Read with "." as a thousands mark this would be 1234.5; as no number it counts as 0.
        dialog->sl_input->setText(QStringLiteral("1.234,5"));
        EXPECT_EQ(dialog->get_usd_sl(), 0.0);
        EXPECT_EQ(dialog->trailing_distance_input->placeholderText(), QStringLiteral("10,00"));
        dialog->_update_tp_input(12.5);
        EXPECT_EQ(dialog->tp_input->text(), QStringLiteral("12,50"));
        // validate takes its text and position by reference and may change them, so both need
        // variables of their own.
        QString text = dialog->tp_input->text();
        int pos = 0;
        // What the program writes must pass the field's own validator; otherwise its own text
        // could be refused when the user leaves the field.
        EXPECT_EQ(dialog->tp_input->validator()->validate(text, pos), QValidator::Acceptable);
        EXPECT_EQ(dialog->get_usd_tp(), 12.5);
    }
}

TEST_F(FrameTest, CurrencyRefreshKeepsTheAmounts) {
    FakeOwner owner;
    auto app = app_converter(owner, "USD");
    CustomStrategyDialog dialog(&owner);
    dialog.sl_input->setText(QStringLiteral("2"));
    dialog.tp_input->setText(QStringLiteral("3.5"));
    dialog.trailing_distance_input->setText(QStringLiteral("4"));
    // The dialog does not notice this by itself. refresh_currency has to read the fields in the
    // old currency before it switches; otherwise the typed 2 would be taken as 2 VND.
    app->display_currency = QStringLiteral("VND");
    dialog.refresh_currency();
    EXPECT_EQ(dialog.display_currency, QStringLiteral("VND"));
    for (QLabel* label : {dialog.currency_sl_label, dialog.currency_tp_label, dialog.currency_trailing_label})
        EXPECT_EQ(label->text(), QStringLiteral(" VND "));
    // The three results share one rate of 26350: 2 gives 52700, 3.5 gives 92225 and 4 gives
    // 105400. The field shows no thousands mark, since "." and "," are read as decimal marks
    // there; the tooltip may group its digits.
    EXPECT_EQ(dialog.sl_input->text(), QStringLiteral("52700"));
    EXPECT_EQ(dialog.sl_input->toolTip(), QString::fromUtf8("52.700 ₫"));
    EXPECT_EQ(dialog.tp_input->text(), QStringLiteral("92225"));
    // Unticked, the trailing field is still rewritten in the currency beside it.
    EXPECT_FALSE(dialog.trailing_sl_checkbox->isChecked());
    EXPECT_EQ(dialog.trailing_distance_input->text(), QStringLiteral("105400"));
    ASSERT_EQ(prompts->boxes.size(), 1u);
    EXPECT_EQ(prompts->boxes[0].kind, QStringLiteral("information"));
    EXPECT_EQ(prompts->boxes[0].title, QString::fromUtf8("Cập nhật"));
    EXPECT_EQ(prompts->boxes[0].text, QString::fromUtf8("Đã reload tiền tệ: VND"));

    // An empty trailing field means 10 USD in every currency and stays empty.
    dialog.trailing_distance_input->clear();
    app->display_currency = QStringLiteral("USD");
    dialog.refresh_currency();
    // Going back divides by the same rate, 52700 / 26350 = 2, now written with the two decimals of
    // USD.
    EXPECT_EQ(dialog.sl_input->text(), QStringLiteral("2.00"));
    EXPECT_TRUE(dialog.trailing_distance_input->text().isEmpty());
}

TEST_F(FrameTest, CurrencyRefreshWithoutAConverterDoesNothing) {
    FakeOwner without;
    CustomStrategyDialog no_converter(&without);
    CustomStrategyDialog no_owner;
    for (CustomStrategyDialog* dialog : {&no_converter, &no_owner}) {
        dialog->sl_input->setText(QStringLiteral("7"));
        // The converter must be the same object after the refresh. The text staying "7", not
        // "7.00", shows that the field was not rewritten either.
        auto before = dialog->converter;
        dialog->refresh_currency();
        EXPECT_EQ(dialog->converter, before);
        EXPECT_EQ(dialog->sl_input->text(), QStringLiteral("7"));
    }
    EXPECT_TRUE(prompts->boxes.empty());
}

TEST_F(FrameTest, FailingFormatLeavesTheOldCurrency) {
    FakeOwner owner;
    app_converter(owner, "USD");
    CustomStrategyDialog dialog(&owner);
    dialog.sl_input->setText(QStringLiteral("2"));
    const auto before = dialog.converter;
    // The new converter names its currency without trouble and fails later, when an amount is
    // formatted. That is the point where a refresh could leave the dialog half switched.
    auto failing = std::make_shared<ScriptedConverter>();
    failing->currency = QStringLiteral("EUR");
    failing->fail_format = true;
    owner.shared = failing;
    dialog.refresh_currency();
    // Converter, currency, label and text must all be the old ones. If just the currency had
    // changed, the 2 in the field would now count as euros.
    EXPECT_EQ(dialog.converter, before);
    EXPECT_EQ(dialog.display_currency, QStringLiteral("USD"));
    EXPECT_EQ(dialog.currency_sl_label->text(), QStringLiteral(" USD "));
    EXPECT_EQ(dialog.sl_input->text(), QStringLiteral("2"));
    ASSERT_EQ(prompts->boxes.size(), 1u);
    EXPECT_EQ(prompts->boxes[0].kind, QStringLiteral("warning"));
    // The exception's own text follows the colon.
    EXPECT_EQ(prompts->boxes[0].text, QString::fromUtf8("Không thể đổi tiền tệ: format failed"));
}

// smart_float is static and needs neither a dialog nor prompts, so this test does without the
// fixture.
TEST(SmartFloat, WholeNumbersShortOthersTwoDecimals) {
    // Whole numbers are written in short form, which turns to an exponent when they are large:
    // 2.5e6 gives "2.5e+06". Numbers with a fraction get two decimals, so 1.5 becomes "1.50" and
    // 1.234 becomes "1.23".
    const struct {
        double v;
        const char* expected;
    } cases[] = {{7.0, "7"},          {7.25, "7.25"},   {1.5, "1.50"},  {1e16, "1e+16"},
                 {-0.5, "-0.50"},     {2.5e6, "2.5e+06"}, {10.0, "10"}, {-3.0, "-3"}, {1.234, "1.23"}};
    for (const auto& c : cases) EXPECT_EQ(CustomStrategyDialog::smart_float(c.v), QString::fromLatin1(c.expected));
    // Infinity and NaN have no text here and throw, so callers must expect an Error.
    EXPECT_THROW(CustomStrategyDialog::smart_float(std::numeric_limits<double>::infinity()), Error);
    EXPECT_THROW(CustomStrategyDialog::smart_float(std::nan("")), Error);
}

TEST_F(FrameTest, RefusedRecordOpensWithDefaultsAndAWarning) {
    for (const char* language : {"vi", "en"}) {
        set_ui_language(QString::fromLatin1(language));
        // Both rounds share one set of prompts, so the box from the first has to go before the
        // second is counted.
        prompts->boxes.clear();
        // The lot size and the first rule are valid; the second rule has a number where a text
        // belongs. One bad entry rejects the whole record, so the lot size stays at 0.01 and no
        // row appears. The message counts rules from zero, hence rules[1].
        const json::Document record = json::parse(R"({"lot_size": 2, "rules": [{"type": "entry"}, {"logic": 5}]})");
        CustomStrategyDialog dialog(nullptr, &record);
        EXPECT_DOUBLE_EQ(dialog.lot_size_input->value(), 0.01);
        EXPECT_EQ(dialog.rules_table->rowCount(), 0);
        ASSERT_EQ(prompts->boxes.size(), 1u);
        EXPECT_EQ(prompts->boxes[0].kind, QStringLiteral("warning"));
        EXPECT_EQ(prompts->boxes[0].text,
                  QString(language) == QLatin1String("en")
                      ? QStringLiteral("Could not load the strategy configuration: rules[1].logic must be a text")
                      : QString::fromUtf8("Không thể tải cấu hình chiến lược: rules[1].logic phải là một chuỗi"));
    }
}

TEST_F(FrameTest, RealtimeOptionStartsWithTheStoredChoice) {
    const json::Document record = json::parse(R"({"lot_size": 1})");
    // No stored choice counts as switched on, so a missing value must not be treated like a stored
    // false.
    const struct {
        std::optional<bool> stored;
        bool expected;
    } cases[] = {{std::nullopt, true}, {true, true}, {false, false}};
    for (const auto& c : cases) {
        CustomStrategyDialog dialog(nullptr, &record, c.stored);
        EXPECT_EQ(dialog.get_realtime_ui_update(), c.expected);
        // Turning the box over shows that the getter reads its present state and not the value the
        // dialog was opened with.
        dialog.realtime_ui_update_checkbox->setChecked(!c.expected);
        EXPECT_EQ(dialog.get_realtime_ui_update(), !c.expected);
    }
}

}  // namespace
}  // namespace tessaro
