// The rule editor: its fresh state, the plug-in outputs it offers, the parameter rows and texts,
// and the row a confirmation appends.
#include "builder_fakes.h"

#include "common/test_support.h"
#include "common/window_system_input.h"
#include "strategy/builder/rule_editor_dialog.h"
#include "support/ui_text.h"
#include "widgets/dialog_buttons.h"
#include "widgets/refusal_line.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>

namespace tessaro {
namespace {

// Gives each test a builder whose owner offers two plug-ins, one drawn over the price and one in
// its own panel. The editors opened on that builder take their plug-in outputs from the owner's
// registry, and the rows they confirm land in the builder's table.
class RuleEditorTest : public test::BuilderTest {
protected:
    void SetUp() override {
        BuilderTest::SetUp();
        auto registry = std::make_shared<StrategyPluginRegistry>();
        // Three parameters of different types, with a label on the first alone, let the tests
        // check both the typed list `[14,2.5,true]` and the fall back from label to name. The band
        // output is there to be left out of the selectors.
        registry->push_back(test::make_plugin("USER_OVER", "overlay", {"mid:line", "bands:band"},
                                              R"([{"name": "length", "label": "Length", "type": "int", "default": 14},
                                                  {"name": "mult", "type": "float", "default": 2.5},
                                                  {"name": "on", "type": "bool", "default": true}])"));
        // One output of each of five kinds: line, histogram, marker and hline are offered as
        // operands, candle_color is not.
        registry->push_back(test::make_plugin("USER_OSC", "panel",
                                              {"a:line", "b:histogram", "c:marker", "d:hline", "e:candle_color"}));
        owner.registry = registry;
        builder = std::make_unique<CustomStrategyDialog>(&owner);
    }
    // Joins the twelve cells of the last row. Each of them must have an item, and the table must
    // not be empty, because the text is read without a null check.
    QString last_row() const {
        QStringList cells;
        const int row = builder->rules_table->rowCount() - 1;
        for (int c = 0; c < 12; ++c) cells << builder->rules_table->item(row, c)->text();
        return cells.join(QLatin1Char('|'));
    }
    static QStringList items(const QComboBox* box) {
        QStringList out;
        for (int i = 0; i < box->count(); ++i) out << box->itemText(i);
        return out;
    }

    // The builder keeps a pointer to the owner. Members are destroyed in reverse order, so with
    // the owner declared first the builder goes while its owner still exists; swapping the two
    // lines would break that.
    test::FakeOwner owner;
    std::unique_ptr<CustomStrategyDialog> builder;
};

// Checks an editor that has just been built and never shown: its defaults, the parameter rows
// filled from the first indicator of each selector, and the action that belongs to entry rules.
TEST_F(RuleEditorTest, OpensFreshWithDefaults) {
    RuleEditorDialog d(*builder);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Smart Strategy Builder - Tessaro Trading Simulator"));
    EXPECT_EQ(d.minimumWidth(), 700);
    EXPECT_EQ(d.maximumWidth(), 700);
    EXPECT_EQ(d.type_cb->currentText(), QStringLiteral("entry"));
    EXPECT_EQ(d.group_cb->currentText(), QStringLiteral("default"));
    // The group box is editable: "default" is its text and not a list entry, since the builder has
    // no rows whose groups could be listed.
    EXPECT_EQ(d.group_cb->count(), 0);
    EXPECT_EQ(d.logic_cb->currentText(), QStringLiteral("AND"));
    EXPECT_EQ(items(d.tf_cb), (QStringList{"M1", "M2", "M5", "M15", "M30", "H1", "H4", "H7", "D1", "W"}));
    EXPECT_EQ(d.tf_cb->currentText(), QStringLiteral("M1"));
    EXPECT_EQ(d.mode_cb->currentIndex(), 0);
    EXPECT_EQ(d.stack->currentIndex(), 0);
    // One page per mode, addressed by the same index; the confirmation test walks through modes 0
    // to 5.
    EXPECT_EQ(d.stack->count(), 6);
    for (QComboBox* box : {d.cond0, d.cond1, d.cond3}) EXPECT_EQ(box->currentText(), QStringLiteral(">"));
    EXPECT_EQ(d.cond2->currentText(), QStringLiteral("cross_up"));
    EXPECT_EQ(d.price_cb->currentText(), QStringLiteral("close"));
    EXPECT_EQ(d.pattern_cb->currentText(), QStringLiteral("Bullish Engulfing"));
    EXPECT_EQ(d.val0->value(), 0.0);
    EXPECT_EQ(d.val0->minimum(), -999999.0);
    EXPECT_EQ(d.val0->decimals(), 2);
    EXPECT_EQ(d.action_cb->currentText(), QStringLiteral("buy"));
    // `isHidden` is asked and not `isVisible`: the dialog has not been shown, so nothing in it is
    // visible, but a widget counts as hidden only once it was hidden explicitly.
    EXPECT_FALSE(d.action_cb->isHidden());
    // The themes draw it as every dialog's confirming button.
    EXPECT_EQ(d.ok_btn->property(DIALOG_BUTTON_PROPERTY).toString(), QLatin1String(DIALOG_BUTTON_CONFIRM));

    // Every row is filled from its selector's first indicator: RSI, then SMA four times, then SMA.
    ASSERT_EQ(d.p0_inps.size(), 1);
    // RSI's one parameter is a whole number, so its input has to be a `QSpinBox`; the cast gives
    // null for any other kind, which the assertion stops before the reads below.
    auto* period = qobject_cast<QSpinBox*>(d.p0_inps[0]);
    ASSERT_TRUE(period);
    EXPECT_EQ(period->value(), 14);
    EXPECT_EQ(period->maximum(), 5000);
    EXPECT_EQ(period->minimum(), 0);
    EXPECT_EQ(period->width(), 65);
    // A parameter row alternates label and input, so item 0 is the label of the first input.
    EXPECT_EQ(qobject_cast<QLabel*>(d.p0_lay->itemAt(0)->widget())->text(), QStringLiteral("Period:"));
    for (const QList<QWidget*>* list : {&d.p1A_inps, &d.p1B_inps, &d.p2A_inps, &d.p2B_inps, &d.p3_inps})
        EXPECT_EQ(list->size(), 1);

    // An exit rule has no action, so label and box are hidden together. The choice is changed to
    // "sell" while hidden and is still there on return to entry, so hiding does not reset it.
    d.type_cb->setCurrentText(QStringLiteral("exit"));
    d.action_cb->setCurrentText(QStringLiteral("sell"));
    EXPECT_TRUE(d.action_cb->isHidden());
    EXPECT_TRUE(d.action_label->isHidden());
    d.type_cb->setCurrentText(QStringLiteral("entry"));
    EXPECT_FALSE(d.action_label->isHidden());
    EXPECT_EQ(d.action_cb->currentText(), QStringLiteral("sell"));
}

// Covers which outputs reach which selector, and that an open editor goes on using the plug-ins it
// found when it was built.
TEST_F(RuleEditorTest, OffersPluginOutputsByPaneAndKeepsItsSnapshot) {
    RuleEditorDialog d(*builder);
    // Band and candle_color outputs are missing from the list: of the seven declared outputs, five
    // remain, in registry order.
    EXPECT_EQ(d.external_all, (QStringList{"USER_OVER.mid", "USER_OSC.a", "USER_OSC.b", "USER_OSC.c", "USER_OSC.d"}));
    EXPECT_EQ(d.external_overlay, QStringList{"USER_OVER.mid"});
    EXPECT_EQ(d.external_oscillator, (QStringList{"USER_OSC.a", "USER_OSC.b", "USER_OSC.c", "USER_OSC.d"}));
    // Plug-in outputs follow the built-in indicators. The oscillator selector has seven built-ins
    // before them and the price selector six; the indicator selectors have thirteen and take the
    // outputs of both panes, 13 + 5.
    EXPECT_EQ(items(d.ind0).mid(7), d.external_oscillator);
    EXPECT_EQ(items(d.ind3).mid(6), d.external_overlay);
    EXPECT_EQ(items(d.ind1B).size(), 13 + 5);
    EXPECT_EQ(items(d.ind2A).first(), QStringLiteral("SMA"));

    // The owner now has an empty registry, so a lookup that went back to it would find nothing.
    // The editor's own copy keeps a half-entered rule usable.
    owner.registry = std::make_shared<StrategyPluginRegistry>();  // a reload while the editor is open
    // The plug-in is found by the part before the dot, in any letter case; the output's name plays
    // no part, as "whatever" shows. The next line finds it by its id without a dot.
    ASSERT_NE(d.external_meta_for(QStringLiteral("user_over.whatever")), nullptr);
    EXPECT_EQ(d.external_meta_for(QStringLiteral("USER_OVER"))->id, QStringLiteral("USER_OVER"));
    EXPECT_EQ(d.external_meta_for(QStringLiteral("RSI")), nullptr);

    // A builder without an owner has no registry to ask, and the editor then offers the seven
    // built-in oscillators alone.
    CustomStrategyDialog no_parent;
    RuleEditorDialog plain(no_parent);
    EXPECT_TRUE(plain.external_all.isEmpty());
    EXPECT_EQ(items(plain.ind0).size(), 7);
}

// Changes the selected indicator and checks that its row is rebuilt: inputs, labels and layout
// items have to agree, and neighbouring rows must not change.
TEST_F(RuleEditorTest, ParameterRowsFollowTheSelector) {
    RuleEditorDialog d(*builder);
    QList<QWidget*>* list = &d.p1A_inps;
    // The counts go down as well as up, from two inputs to none and on to three, so a widget left
    // over from the previous indicator would show in the counts.
    const struct {
        const char* indicator;
        int inputs;
    } cases[] = {{"BOLLINGER", 2}, {"VWAP", 0}, {"WILLIAMS_R", 0}, {"USER_OVER.mid", 3}, {"MACD", 3}};
    for (const auto& c : cases) {
        d.ind1A->setCurrentText(QString::fromLatin1(c.indicator));
        EXPECT_EQ(&d.p1A_inps, list);
        EXPECT_EQ(d.p1A_inps.size(), c.inputs) << c.indicator;
        // Two layout items per input, its label and itself. For MACD's three parameters that makes
        // six items with the inputs at positions 1, 3 and 5; a larger count would mean old items
        // were not removed.
        EXPECT_EQ(d.p1A_lay->count(), 2 * c.inputs) << c.indicator;
        for (int i = 0; i < c.inputs; ++i) EXPECT_EQ(d.p1A_lay->itemAt(2 * i + 1)->widget(), d.p1A_inps[i]);
    }
    // Built-in names are matched by case, unlike plug-in ids. An unknown name is no error: it just
    // empties the row.
    d.refresh_params(QStringLiteral("rsi"), d.p1A_lay, d.p1A_inps);
    EXPECT_TRUE(d.p1A_inps.isEmpty());
    EXPECT_EQ(d.p1B_inps.size(), 1);  // the other rows untouched

    d.refresh_params(QStringLiteral("BOLLINGER"), d.p1A_lay, d.p1A_inps);
    // The second BOLLINGER parameter is a real and the first a whole number; the widget kinds
    // carry that difference into the text, which is why it reads "20,2.0" and not "20,2".
    auto* stddev = qobject_cast<QDoubleSpinBox*>(d.p1A_inps[1]);
    ASSERT_TRUE(stddev && qobject_cast<QSpinBox*>(d.p1A_inps[0]));
    EXPECT_EQ(stddev->value(), 2.0);
    EXPECT_EQ(stddev->decimals(), 2);
    EXPECT_EQ(d.serialize_strategy_params(QStringLiteral("BOLLINGER"), d.p1A_inps), QStringLiteral("20,2.0"));

    d.refresh_params(QStringLiteral("USER_OVER.mid"), d.p1A_lay, d.p1A_inps);
    // "length" has a label and shows it; "mult" has none, so its name stands in.
    EXPECT_EQ(qobject_cast<QLabel*>(d.p1A_lay->itemAt(0)->widget())->text(), QStringLiteral("Length:"));
    EXPECT_EQ(qobject_cast<QLabel*>(d.p1A_lay->itemAt(2)->widget())->text(), QStringLiteral("mult:"));
    // A plug-in's values go out as a JSON list, which keeps types a comma list cannot express,
    // such as the checkbox's true.
    EXPECT_EQ(d.serialize_strategy_params(QStringLiteral("USER_OVER.mid"), d.p1A_inps),
              QStringLiteral("@json:[14,2.5,true]"));
    // A plug-in without parameters still yields the marked empty list, while a name that is
    // neither built in nor a plug-in yields no text at all.
    EXPECT_EQ(d.serialize_strategy_params(QStringLiteral("USER_OSC.a"), {}), QStringLiteral("@json:[]"));
    EXPECT_EQ(d.serialize_strategy_params(QStringLiteral("NOPE"), {}), QString());
}

// A plug-in's whole-number parameter takes no mark and nothing outside its range, its decimal one
// reads "," as the decimal mark; a refusal names the parameter by its label (its name without
// one) and keeps the value before.
TEST_F(RuleEditorTest, APluginsParametersRefuseByTheirLabel) {
    RuleEditorDialog d(*builder);
    d.refresh_params(QStringLiteral("USER_OVER.mid"), d.p1A_lay, d.p1A_inps);
    ASSERT_EQ(d.p1A_inps.size(), 3);
    // Typed keys and the change of focus reach the fields only in an active window, so the test
    // waits for that before it types.
    d.show();
    d.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &d; }));
    // The cases share one editor and run in order, so the kept values build on each other: 14
    // survives two refusals and then becomes 21, and 2.75, taken in the fourth case, is what the
    // fifth falls back to.
    const struct {
        int input;
        const char* typed;
        const char* kept;  // as strategy_widget_value reads it
        const char* refusal;  // the start of the warning; empty: taken
    } cases[] = {
        {0, "1.5", "14", "Length: \"1.5\" không phải là số nguyên."},
        {0, "1,5", "14", "Length: \"1,5\" không phải là số nguyên."},
        {0, "21", "21", ""},
        {1, "2,75", "2.75", ""},
        {1, "1.000,5", "2.75", "mult: \"1.000,5\" có nhiều hơn một dấu thập phân."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        QWidget* field = d.p1A_inps[c.input];
        field->setFocus(Qt::MouseFocusReason);
        // Selects the whole content first, so the typed text replaces the old number instead of
        // being added to it.
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, QString::fromUtf8(c.typed));
        // Leaving the field is what makes it read its text; the value and the refusal line are
        // checked after that.
        QTest::keyClick(field, Qt::Key_Tab);
        test::settle();
        EXPECT_EQ(RuleEditorDialog::strategy_widget_value(field), c.kept);
        // Told in the editor's own line, the field framed; never in a box.
        EXPECT_TRUE(prompts->boxes.empty());
        if (*c.refusal) {
            EXPECT_TRUE(d.refusal_line->text().startsWith(QString::fromUtf8(c.refusal))) << d.refusal_line->text().toStdString();
            EXPECT_EQ(d.refusal_line->refused_field(), field);
        } else {
            // A taken number also has to clear the refusal of the case before, as "21" does after
            // "1,5".
            EXPECT_FALSE(d.refusal_line->told());
        }
    }
}

// Builds one widget per specification and checks its class, its value, its width and the type it
// remembers.
TEST_F(RuleEditorTest, ParameterWidgetsFromSpecifications) {
    // Defaults are converted and not refused where they can be: 2.7 becomes 2, "7" becomes 7, 99
    // stops at the maximum 10, 1e300 stops at the largest int, and "1.25" with one decimal is
    // rounded to 1.3. No type means int. A choice reads back as a string even for numbers, so 10
    // gives "10", and a default that is not among the choices falls to the first one. An unknown
    // type gets a text field.
    const struct {
        const char* spec;
        const char* kind;
        const char* value;  // as strategy_widget_value reads it back
        int width;
    } cases[] = {
        {R"({"name": "n"})", "tessaro::WholeSpinBox", "0", 90},
        {R"({"name": "n", "type": "int", "default": 2.7})", "tessaro::WholeSpinBox", "2", 90},
        {R"({"name": "n", "type": "int", "default": 99, "min": 1, "max": 10})", "tessaro::WholeSpinBox", "10", 90},
        {R"({"name": "n", "type": "int", "default": "7"})", "tessaro::WholeSpinBox", "7", 90},
        {R"({"name": "n", "type": "int", "default": 1e300, "max": 1e300})", "tessaro::WholeSpinBox", "2147483647", 90},
        {R"({"name": "n", "type": "float"})", "tessaro::DecimalSpinBox", "0.0", 90},
        {R"({"name": "n", "type": "float", "default": "1.25", "decimals": 1})", "tessaro::DecimalSpinBox", "1.3", 90},
        {R"({"name": "n", "type": "bool", "default": 0})", "QCheckBox", "false", 90},
        {R"({"name": "n", "type": "bool", "default": "x"})", "QCheckBox", "true", 90},
        {R"({"name": "n", "type": "choice", "choices": [5, 10], "default": 10})", "QComboBox", R"("10")", 90},
        {R"({"name": "n", "type": "choice", "choices": ["a", "b"], "default": "z"})", "QComboBox", R"("a")", 90},
        {R"({"name": "n", "type": "timeframe", "choices": [], "default": "H4"})", "QComboBox", R"("H4")", 90},
        {R"({"name": "n", "type": "source"})", "QComboBox", R"("close")", 90},
        {R"({"name": "n", "type": "string", "default": "Đóng"})", "QLineEdit", R"("Đóng")", 110},
        {R"({"name": "n", "type": "color", "default": "#2196F3"})", "QLineEdit", R"("#2196F3")", 110},
        {R"({"name": "n", "type": "weird", "default": 0})", "QLineEdit", R"("")", 90},
    };
    for (const auto& c : cases) {
        const json::Document spec = json::parse(c.spec);
        // The factory returns a widget without a parent, so the caller owns it and has to delete
        // it.
        std::unique_ptr<QWidget> widget(RuleEditorDialog::strategy_param_widget(spec));
        EXPECT_STREQ(widget->metaObject()->className(), c.kind) << c.spec;
        EXPECT_EQ(RuleEditorDialog::strategy_widget_value(widget.get()), c.value) << c.spec;
        EXPECT_EQ(widget->width(), c.width) << c.spec;
        EXPECT_TRUE(widget->toolTip().isEmpty()) << c.spec;
        const json::Value* type = json::find(spec, "type");
        // The declared type is kept on the widget as a property, with "int" written in when the
        // specification names none.
        EXPECT_EQ(widget->property("_tsr_param_type").toString(),
                  type ? json::to_qstring(*type) : QStringLiteral("int"));
    }
    std::unique_ptr<QWidget> source(RuleEditorDialog::strategy_param_widget(json::parse(R"({"type": "source",
        "tooltip": "Nguồn"})")));
    EXPECT_EQ(qobject_cast<QComboBox*>(source.get())->count(), 5);
    EXPECT_EQ(source->toolTip(), QString::fromUtf8("Nguồn"));
    // With no limits, decimals or step in the specification, the input gets a wide range, four
    // decimals and steps of 0.1.
    std::unique_ptr<QWidget> float_box(RuleEditorDialog::strategy_param_widget(json::parse(R"({"type": "float"})")));
    auto* real = qobject_cast<QDoubleSpinBox*>(float_box.get());
    EXPECT_EQ(real->minimum(), -1e9);
    EXPECT_EQ(real->decimals(), 4);
    EXPECT_EQ(real->singleStep(), 0.1);

    // Limits that are not numbers are refused with an error instead of being replaced by defaults,
    // and so is a default of "nan". The `delete` matters only if no error comes, so that the
    // widget is not leaked then.
    for (const char* bad : {R"({"name": "n", "type": "int", "min": "abc"})", R"({"name": "n", "type": "float", "max": [1]})",
                            R"({"name": "n", "type": "float", "default": "nan"})"})
        EXPECT_FALSE(test::error_of([&] { delete RuleEditorDialog::strategy_param_widget(json::parse(bad)); }).isEmpty())
            << bad;
}

// A broken specification must not bring the editor down: the error is told in a box naming the
// parameter and key, here p.step.
TEST_F(RuleEditorTest, MalformedPluginSpecShowsItsError) {
    auto registry = std::make_shared<StrategyPluginRegistry>();
    registry->push_back(test::make_plugin("USER_BAD", "panel", {"x:line"},
                                          R"([{"name": "ok", "type": "int"}, {"name": "p", "type": "int", "step": "x"}])"));
    // The builder was already built in `SetUp`; replacing the registry now is enough, because the
    // editor looks it up when it opens.
    owner.registry = registry;
    RuleEditorDialog d(*builder);
    // A new editor starts on RSI, so the faulty specification is first read when this output is
    // selected, and the one box counted below comes from that.
    d.ind0->setCurrentText(QStringLiteral("USER_BAD.x"));
    ASSERT_EQ(prompts->boxes.size(), 1u);
    EXPECT_EQ(prompts->boxes[0].kind, QStringLiteral("warning"));
    EXPECT_EQ(prompts->boxes[0].text, QString::fromUtf8("Thông số plug-in không hợp lệ: p.step"));
    EXPECT_EQ(d.p0_inps.size(), 1);  // the row ends at the failing parameter
    EXPECT_TRUE(d.isVisible() || !d.result());
}

// Confirms one rule in each of the six modes and compares all twelve cells of the row it appends,
// with the note and the preview holding the same text.
TEST_F(RuleEditorTest, ConfirmationAppendsTheComposedRow) {
    // Puts a row at index 0, which gives the loop a row to select and moves the confirmed rules to
    // indexes 1 to 7.
    builder->_append_rule_row(StrategyRule{});
    // The rows join the group they were typed for even where their action differs.
    prompts->answer = BuilderChoice::Second;
    // The cells show how input is written down: 30.10 is shortened to 30.1, the group " g " keeps
    // its blanks, and an exit rule leaves the action cell empty and starts its note with "Exit:".
    // An indicator without parameters is described with empty brackets, as in VWAP().
    const struct {
        const char* name;
        std::function<void(RuleEditorDialog&)> set;
        const char* row;
    } cases[] = {
        {"oscillator", [](RuleEditorDialog& d) {
             d.tf_cb->setCurrentText("M15");
             d.cond0->setCurrentText("<");
             d.val0->setValue(30);
         }, "entry|default|AND|M15|RSI|14|<|30.0||buy|BUY → RSI(14) < 30.0 (M15)|BUY → RSI(14) < 30.0 (M15)"},
        {"oscillator exit", [](RuleEditorDialog& d) {
             d.type_cb->setCurrentText("exit");
             d.val0->setValue(30.10);
             d.group_cb->setEditText(" g ");
         }, "exit| g |AND|M1|RSI|14|>|30.1|||Exit: RSI(14) > 30.1 (M1)|Exit: RSI(14) > 30.1 (M1)"},
        {"indicators", [](RuleEditorDialog& d) {
             d.mode_cb->setCurrentIndex(1);
             d.ind1B->setCurrentText("EMA");
             d.logic_cb->setCurrentText("OR");
         }, "entry|default|OR|M1|SMA|20|>|EMA|20|buy|BUY → SMA(20) > EMA(20) (M1)|BUY → SMA(20) > EMA(20) (M1)"},
        {"cross plug-in", [](RuleEditorDialog& d) {
             d.mode_cb->setCurrentIndex(2);
             d.ind2A->setCurrentText("USER_OVER.mid");
             d.cond2->setCurrentText("cross_down");
             d.action_cb->setCurrentText("sell");
         }, "entry|default|AND|M1|USER_OVER.mid|@json:[14,2.5,true]|cross_down|SMA|20|sell|"
            "SELL → USER_OVER.mid(@json:[14,2.5,true]) cross_down SMA(20) (M1)|"
            "SELL → USER_OVER.mid(@json:[14,2.5,true]) cross_down SMA(20) (M1)"},
        {"price", [](RuleEditorDialog& d) {
             d.mode_cb->setCurrentIndex(3);
             d.ind3->setCurrentText("VWAP");
             d.cond3->setCurrentText("<");
         }, "entry|default|AND|M1|close||<|VWAP||buy|BUY → close < VWAP() (M1)|BUY → close < VWAP() (M1)"},
        {"pattern", [](RuleEditorDialog& d) {
             d.mode_cb->setCurrentIndex(4);
             d.pattern_cb->setCurrentText("Doji");
             d.type_cb->setCurrentText("exit");
             d.tf_cb->setCurrentText("H4");
         }, "exit|default|AND|H4|CandlePattern||==|Doji|||Exit: Candle Doji (H4)|Exit: Candle Doji (H4)"},
        {"random", [](RuleEditorDialog& d) {
             d.mode_cb->setCurrentIndex(5);
             d.tf_cb->setCurrentText("M5");
             d.action_cb->setCurrentText("random");
         }, "entry|default|AND|M5|RANDOM|||||random|RANDOM → Random Entry (TF: M5)|RANDOM → Random Entry (TF: M5)"},
    };
    for (const auto& c : cases) {
        // With row 0 selected, an insert at the selection would put the new row near the top, and
        // `last_row` would then read an older one.
        builder->rules_table->selectRow(0);  // a selected row does not decide where the new one goes
        const int rows = builder->rules_table->rowCount();
        const int refreshes = builder->_rule_map_refreshes;
        RuleEditorDialog d(*builder);
        c.set(d);
        d.ok_btn->click();
        EXPECT_EQ(d.result(), QDialog::Accepted) << c.name;
        ASSERT_EQ(builder->rules_table->rowCount(), rows + 1) << c.name;
        EXPECT_EQ(last_row(), QString::fromUtf8(c.row)) << c.name;
        // The rule map is refreshed once per confirmation, not once per cell written.
        EXPECT_EQ(builder->_rule_map_refreshes, refreshes + 1) << c.name;
    }
    // A confirmed row reads back as the rule it describes.
    const StrategyRule cross = builder->get_config().rules->at(4);
    // Index 4 is the fourth case, the plug-in one, because row 0 is the blank rule added at the
    // start. Its cell text "@json:[14,2.5,true]" comes back as three separate values.
    EXPECT_EQ(cross.params, (RuleParams{"14", "2.5", "true"}));
    EXPECT_EQ(cross.indicator2, QStringLiteral("SMA"));
}

// An entry rule whose action differs from one its group already holds is offered a group of its
// own, named after its action, before it is added: taken, kept as typed, or the question closed
// with the editor left open and nothing added.
TEST_F(RuleEditorTest, ARuleOfAnotherActionIsOfferedAGroupOfItsOwn) {
    // Runs a whole editor session for a rule RSI < 30 in which only action, group and type vary.
    // The pair returned says whether the rule was accepted and whether the editor is still open,
    // so a plain confirmation is (true, false) and a withdrawn one (false, true).
    auto confirm = [&](const char* action, const char* group = "default", const char* type = "entry") {
        RuleEditorDialog d(*builder);
        // Shown, so that the visibility returned below tells an open editor from a closed one.
        d.show();
        d.type_cb->setCurrentText(QString::fromLatin1(type));
        d.group_cb->setEditText(QString::fromUtf8(group));
        d.cond0->setCurrentText(QStringLiteral("<"));
        d.val0->setValue(30);
        d.action_cb->setCurrentText(QString::fromLatin1(action));
        d.ok_btn->click();
        return std::make_pair(d.result() == QDialog::Accepted, d.isVisible());
    };
    // Sums up the table as "group:action" in row order, with "-" for an empty action; the group is
    // not trimmed, so blanks typed into it stay visible.
    auto groups = [&] {
        QStringList out;
        for (int row = 0; row < builder->rules_table->rowCount(); ++row) {
            const QString action = builder->rules_table->item(row, 9)->text();
            out << builder->rules_table->item(row, 1)->text() + QLatin1Char(':') + (action.isEmpty() ? "-" : action);
        }
        return out.join(QLatin1Char(' '));
    };
    EXPECT_EQ(confirm("buy"), std::make_pair(true, false));
    EXPECT_TRUE(prompts->questions.empty()) << "the first rule of a group joins it";

    // Closing the question is neither of the two answers: the rule is not added, and what was
    // typed can still be changed.
    prompts->answer = BuilderChoice::Cancelled;
    EXPECT_EQ(confirm("sell"), std::make_pair(false, true)) << "closed unanswered: the editor stays open";
    ASSERT_EQ(prompts->questions.size(), 1u);
    EXPECT_EQ(prompts->questions[0].title, QString::fromUtf8("Hành động khác trong cùng nhóm"));
    EXPECT_EQ(prompts->questions[0].text,
              QString::fromUtf8("Nhóm \"default\" đã có rule BUY. Các rule trong một nhóm được nối thành một điều kiện "
                                "(AND/OR), và cả nhóm chỉ vào lệnh BUY (hành động buy/sell đầu tiên).\n\nĐặt rule "
                                "SELL này vào nhóm riêng \"sell\" để nó tự vào lệnh theo điều kiện của nó?"));
    EXPECT_EQ(prompts->questions[0].first, QString::fromUtf8("Nhóm riêng \"sell\""));
    EXPECT_EQ(prompts->questions[0].second, QString::fromUtf8("Giữ nhóm \"default\""));
    // One row as before: the question comes before the row is appended, so there is nothing to
    // take back.
    EXPECT_EQ(groups(), QStringLiteral("default:buy"));

    prompts->answer = BuilderChoice::First;
    EXPECT_EQ(confirm("sell"), std::make_pair(true, false));
    EXPECT_EQ(groups(), QStringLiteral("default:buy sell:sell"));
    prompts->answer = BuilderChoice::Second;
    // A random action counts as different from buy as well. The blanks around the group are
    // ignored when looking for its rules, so " default " finds those of "default", but the cell
    // keeps the text as typed.
    EXPECT_EQ(confirm("random", " default "), std::make_pair(true, false));
    EXPECT_EQ(groups(), QStringLiteral("default:buy sell:sell  default :random"));
    // Three questions so far: the one closed, the one answered with a group of its own and the one
    // that kept the group.
    ASSERT_EQ(prompts->questions.size(), 3u);
    EXPECT_EQ(prompts->questions[2].second, QString::fromUtf8("Giữ nhóm \"default\"")) << "the group as the map names it";

    // No question: an action the group holds already, an exit rule, a group of its own.
    prompts->questions.clear();
    // Nothing is asked in these three cases: "sell" already holds a sell rule, an exit rule has no
    // action to clash, and "trend" has no rules yet.
    EXPECT_EQ(confirm("sell", "sell"), std::make_pair(true, false));
    EXPECT_EQ(confirm("buy", "default", "exit"), std::make_pair(true, false));
    EXPECT_EQ(confirm("sell", "trend"), std::make_pair(true, false));
    EXPECT_TRUE(prompts->questions.empty());

    // The group named after the action holds another one: the next free name.
    builder->rules_table->setRowCount(0);
    // Traced through: a buy rule goes into group "sell" and another into "default", both still
    // empty, so no question is asked. The sell rule then clashes in "default", and its natural new
    // group "sell" is held by a buy rule, which leads to "sell 2".
    prompts->answer = BuilderChoice::First;
    EXPECT_EQ(confirm("buy", "sell"), std::make_pair(true, false));
    EXPECT_EQ(confirm("buy"), std::make_pair(true, false));
    EXPECT_EQ(confirm("sell"), std::make_pair(true, false));
    ASSERT_EQ(prompts->questions.size(), 1u);
    EXPECT_EQ(prompts->questions[0].first, QString::fromUtf8("Nhóm riêng \"sell 2\""));
    EXPECT_EQ(groups(), QStringLiteral("sell:buy default:buy sell 2:sell"));
}

// The same question under an English interface, with a group name that is not English.
TEST_F(RuleEditorTest, TheQuestionOfAGroupOfItsOwnInEnglish) {
    use_language("en", "en_US");
    StrategyRule sell;
    sell.type = QStringLiteral("entry");
    sell.group = QString::fromUtf8("Đà");
    sell.indicator = QStringLiteral("RANDOM");
    sell.action = QStringLiteral("sell");
    // Appended straight to the table, without an editor, so the one question counted below can
    // only come from the confirmation that follows.
    builder->_append_rule_row(sell);
    RuleEditorDialog d(*builder);
    d.group_cb->setEditText(QString::fromUtf8("Đà"));
    // The action is left at the editor's default, buy, which differs from the sell rule already in
    // the group.
    d.ok_btn->click();
    ASSERT_EQ(prompts->questions.size(), 1u);
    EXPECT_EQ(prompts->questions[0].title, QStringLiteral("A different action in the same group"));
    // The group names are the trader's own, kept as they stand in the English text.
    const QString group = ui_data(QString::fromUtf8("Đà"));
    // The names are put in through `ui_data`, the same marking the question uses for a trader's
    // own text, so both sides compare equal. The proposed group is "buy", after the action of the
    // new rule.
    EXPECT_EQ(prompts->questions[0].text,
              QStringLiteral("The group \"%1\" already has a SELL rule. The rules of a group are joined into one "
                             "condition (AND/OR), and the whole group enters SELL only (its first buy/sell "
                             "action).\n\nPut this BUY rule in a group of its own, \"%2\", so that it enters on "
                             "its own condition?")
                  .arg(group, ui_data(QStringLiteral("buy"))));
    EXPECT_EQ(prompts->questions[0].first, QStringLiteral("Own group \"%1\"").arg(ui_data(QStringLiteral("buy"))));
    EXPECT_EQ(prompts->questions[0].second, QStringLiteral("Keep group \"%1\"").arg(group));
}

// Covers a confirmation with no mode chosen, which composes no row, and then closing the editor
// without confirming.
TEST_F(RuleEditorTest, InvalidModeKeepsTheEditorOpen) {
    RuleEditorDialog d(*builder);
    d.show();
    // Index -1 clears the selection of a combo box, a state none of the six modes answers to.
    d.mode_cb->setCurrentIndex(-1);
    d.ok_btn->click();
    ASSERT_EQ(prompts->boxes.size(), 1u);
    EXPECT_EQ(prompts->boxes[0].title, QString::fromUtf8("Lỗi"));
    EXPECT_EQ(prompts->boxes[0].text, QString::fromUtf8("Mode không hợp lệ!"));
    EXPECT_EQ(builder->rules_table->rowCount(), 0);
    EXPECT_TRUE(d.isVisible());
    d.reject();  // the close button or Escape: nothing appended
    EXPECT_EQ(builder->rules_table->rowCount(), 0);
}

}  // namespace
}  // namespace tessaro
