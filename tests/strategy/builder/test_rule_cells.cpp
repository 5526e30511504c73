// A number typed into a cell of the rules table, double-clicked open and typed key by key, is read
// by the typed numbers' one rule in either language: "30,5" in the value cell compares with 30.5,
// "1,5" in a one-parameter cell is 1.5; a text that may be two numbers, or a thousand, is refused
// by the cell's name at the confirm, which saves nothing; stored strategies read back as stored.

#include "builder_fakes.h"

#include "common/table_cell_typing.h"
#include "common/test_support.h"
#include "strategy/builder/rule_cells.h"
#include "widgets/refusal_line.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>

namespace tessaro {
namespace {

using RuleCellsTest = test::BuilderTest;
using test::type_into_cell;

constexpr int PER1 = 5;
constexpr int INFO2 = 7;

QString u(const char* text) { return QString::fromUtf8(text); }

// A builder opened on one stored rule, `rule_json`, shown and active, in its table view.
struct OpenBuilder {
    explicit OpenBuilder(const char* rule_json)
        : record(json::parse(std::string(R"({"rules": [)") + rule_json + "]}")), dialog(nullptr, &record) {
        dialog.show();
        dialog.activateWindow();
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &dialog; }));
        QTest::mouseClick(dialog.rule_view_toggle, Qt::LeftButton);
        EXPECT_EQ(dialog.rule_view_stack->currentWidget(), dialog.rules_table);
    }
    json::Document record;
    CustomStrategyDialog dialog;
};

QString rules_json(const StrategyConfig& config) {
    StrategyConfig only_rules;
    only_rules.rules = config.rules;
    return QString::fromStdString(json::write(only_rules.to_json()));
}

TEST_F(RuleCellsTest, ANumberTypedIntoACellIsReadByTheRuleOrRefusedByName) {
    const char* const RSI = R"({"type":"entry","indicator":"RSI","params":[14],"condition":"<","value":30,"action":"buy"})";
    const char* const BOLLINGER = R"({"type":"entry","indicator":"close","condition":">","indicator2":"BOLLINGER",)"
                                  R"("params2":[20,2.0],"action":"buy"})";
    const char* const WILLIAMS = R"({"type":"entry","indicator":"WILLIAMS_R","params":[14],"condition":"<","value":-80,)"
                                 R"("action":"buy"})";
    const struct {
        const char* rule;
        int column;
        const char* typed;
        const char* read;     // the rule's keys read back; empty: refused
        const char* refusal;  // the start of the refusal (Vietnamese)
    } cases[] = {
        {RSI, INFO2, "30,5", R"("indicator2":null,"params2":[],"value":30.5)", ""},
        {RSI, INFO2, "30.5", R"("indicator2":null,"params2":[],"value":30.5)", ""},
        {RSI, INFO2, "-0,25", R"("indicator2":null,"params2":[],"value":-0.25)", ""},
        {RSI, INFO2, "1e3", R"("indicator2":null,"params2":[],"value":1000.0)", ""},
        {RSI, INFO2, "EMA", R"("indicator2":"EMA","params2":[],"value":0.0)", ""},
        {RSI, INFO2, "1,000", "", "Rule 1 · Info 2: \"1,000\" có thể có dấu phân cách hàng nghìn"},
        {RSI, INFO2, "30,5,1", "", "Rule 1 · Info 2: \"30,5,1\" có nhiều hơn một dấu thập phân"},
        // RSI takes one parameter, its period: its comma is a decimal mark, and a period is whole.
        {RSI, PER1, "1,5", "", "Rule 1 · Per 1 · Period: \"1,5\" không phải là số nguyên."},
        {RSI, PER1, "0", "", "Rule 1 · Per 1 · Period: 0 nằm ngoài khoảng 1 – 5000."},
        {RSI, PER1, "14.0", R"("params":[14.0])", ""},
        {RSI, PER1, "21", R"("params":[21])", ""},
        {RSI, PER1, "abc", "", "Rule 1 · Per 1: \"abc\" không phải là số."},
        // Two parameters: a comma between them, or ";" and ", " with the decimal comma inside.
        {BOLLINGER, 8, "20,2.5", R"("params2":[20,2.5])", ""},
        {BOLLINGER, 8, "20; 2,5", R"("params2":[20,2.5])", ""},
        {BOLLINGER, 8, "20, 2,5", R"("params2":[20,2.5])", ""},
        {BOLLINGER, 8, "20,2,5", "", "Rule 1 · Per 2: \"20,2,5\": dấu \",\" ở đây có thể là dấu thập phân"},
        // No count to settle it: one number or two.
        {WILLIAMS, PER1, "1,5", "", "Rule 1 · Per 1: \"1,5\": dấu \",\" ở đây có thể là dấu thập phân"},
        {WILLIAMS, PER1, "21", R"("params":[21])", ""},
    };
    for (const auto& language : {std::pair{"vi", "vi_VN"}, std::pair{"en", "en_US"}}) {
        use_language(language.first, language.second);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(language.first) + " column " + std::to_string(c.column) + " \"" + c.typed + "\"");
            OpenBuilder open(c.rule);
            CustomStrategyDialog& dialog = open.dialog;
            const StrategyConfig before = dialog.get_config();
            type_into_cell(*dialog.rules_table, 0, c.column, u(c.typed));
            EXPECT_EQ(dialog.rules_table->item(0, c.column)->text(), u(c.typed)) << "the cell holds what was typed";
            QTest::mouseClick(dialog.ok_button, Qt::LeftButton);
            EXPECT_TRUE(prompts->boxes.empty());
            if (*c.read) {
                EXPECT_EQ(dialog.result(), QDialog::Accepted);
                EXPECT_TRUE(rules_json(dialog.get_config()).contains(u(c.read))) << rules_json(dialog.get_config()).toStdString();
                continue;
            }
            // Refused at the confirm: the builder stays open with the cell's editor on its text.
            EXPECT_TRUE(dialog.isVisible());
            EXPECT_NE(dialog.result(), QDialog::Accepted);
            if (QLatin1String(language.first) == QLatin1String("vi"))
                EXPECT_TRUE(dialog.refusal_line->text().startsWith(u(c.refusal))) << dialog.refusal_line->text().toStdString();
            else
                EXPECT_TRUE(dialog.refusal_line->text().startsWith(QStringLiteral("Rule 1 · ")) &&
                            dialog.refusal_line->text().contains(u(c.typed)))
                    << dialog.refusal_line->text().toStdString();
            auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
            ASSERT_TRUE(editor);
            EXPECT_EQ(editor->selectedText(), u(c.typed));
            EXPECT_EQ(dialog.rules_table->currentColumn(), c.column);
            // What the confirm would have read is the stored rule's, not a part of the typed text.
            EXPECT_EQ(dialog.get_config().rules->size(), 0u);
            EXPECT_EQ(before.rules->size(), 1u);
            // Typed over, the refusal goes and the confirm takes the number.
            QTest::keyClicks(editor, QStringLiteral("7"));
            QTest::keyClick(editor, Qt::Key_Return);
            ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.rules_table->item(0, c.column)->text() == "7"; }));
            EXPECT_FALSE(dialog.refusal_line->told());
            QTest::mouseClick(dialog.ok_button, Qt::LeftButton);
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
        }
    }
}

// A refusal is told once the edited cell is confirmed, before any OK, and goes once the cell reads.
TEST_F(RuleCellsTest, ACellsRefusalStandsFromItsEditUntilItReads) {
    OpenBuilder open(R"({"type":"entry","indicator":"RSI","params":[14],"condition":"<","value":30,"action":"buy"})");
    CustomStrategyDialog& dialog = open.dialog;
    type_into_cell(*dialog.rules_table, 0, INFO2, QStringLiteral("2.500"));
    EXPECT_TRUE(dialog.refusal_line->text().startsWith(u("Rule 1 · Info 2: \"2.500\"")));
    EXPECT_EQ(dialog.refusal_line->refused_field(), dialog.rules_table);
    type_into_cell(*dialog.rules_table, 0, INFO2, QStringLiteral("2.5000"));
    EXPECT_FALSE(dialog.refusal_line->told());
    // Export writes nothing while a cell is refused.
    type_into_cell(*dialog.rules_table, 0, PER1, QStringLiteral("x"));
    prompts->save_path = QStringLiteral("/nonexistent/never-asked.json");
    dialog.export_json();
    EXPECT_TRUE(prompts->boxes.empty()) << "export went on";
    EXPECT_TRUE(dialog.refusal_line->text().startsWith(u("Rule 1 · Per 1: \"x\"")));
}

// Stored rules come back into cells the rule reads as the same numbers, so a strategy saved before
// reads as it was: "RSI(14) < 30", a value of 1.125 and parameters 2.125 (which "1.125" and "2.125"
// would lose as possible thousands), an exponent, a plug-in's JSON list.
TEST_F(RuleCellsTest, StoredStrategiesReadBackAsStored) {
    const char* const stored =
        R"j({"type":"entry","group":"default","logic":"AND","tf":"M1","indicator":"RSI","params":[14],"condition":"<",)j"
        R"j("indicator2":null,"params2":[],"value":30.0,"action":"buy","note":"BUY → RSI(14) < 30.0 (M1)"},)j"
        R"j({"type":"entry","group":"default","logic":"AND","tf":"M1","indicator":"CCI","params":[14],"condition":">",)j"
        R"j("indicator2":null,"params2":[],"value":1.125,"action":"buy","note":""},)j"
        R"j({"type":"exit","group":"default","logic":"OR","tf":"H1","indicator":"close","params":[],"condition":">",)j"
        R"j("indicator2":"BOLLINGER","params2":[20,2.125],"value":0.0,"action":"","note":""},)j"
        R"j({"type":"exit","group":"default","logic":"OR","tf":"H1","indicator":"ATR","params":[14],"condition":">",)j"
        R"j("indicator2":null,"params2":[],"value":1e-05,"action":"","note":""},)j"
        R"j({"type":"entry","group":"default","logic":"AND","tf":"M1","indicator":"USER_X.line","params":[14,"close",true],)j"
        R"j("condition":">","indicator2":null,"params2":[],"value":-2.125,"action":"sell","note":""})j";
    for (const auto& language : {std::pair{"vi", "vi_VN"}, std::pair{"en", "en_US"}}) {
        use_language(language.first, language.second);
        const json::Document record = json::parse(std::string(R"({"rules": [)") + stored + "]}");
        CustomStrategyDialog dialog(nullptr, &record);
        EXPECT_EQ(dialog.rules_table->item(1, INFO2)->text(), QStringLiteral("1.1250"));
        EXPECT_EQ(dialog.rules_table->item(2, 8)->text(), QStringLiteral("20, 2.1250"));
        EXPECT_EQ(rules_json(dialog.get_config()), QString::fromUtf8(R"({"rules":[)") + u(stored) + "]}");
        EXPECT_FALSE(dialog.refusal_line->told());
    }
}

TEST(RuleCells, StoredNumbersAreWrittenSoTheyReadBack) {
    for (const double value : {30.0, 1.125, -2.125, 125.5, 1000.0, 0.001, 1e-05, 2.5e+20, 999.999})
        EXPECT_EQ(read_cell_number(cell_number_text(value), QStringLiteral("cell")), value) << value;
}

}  // namespace
}  // namespace tessaro
