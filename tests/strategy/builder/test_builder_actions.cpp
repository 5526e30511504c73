/*
 * Presses the strategy builder dialog's buttons, or calls the slots behind them, and checks the
 * rules table, the recorded message boxes and the configuration that result. The fixture installs
 * a fresh FakePrompts for each test, so modal calls return at once: boxes pile up in order, the
 * file choosers answer with open_path or save_path, and on_exec plays the user inside a dialog.
 * Those answers must be set before the press that needs them. Rows are compared as the joined text
 * of their cells, with keys usually taken before the action. Box texts are expected in Vietnamese
 * unless a test switches the language.
 */
#include "builder_fakes.h"

#include "strategy/builder/rule_editor_dialog.h"
#include "widgets/decimal_field.h"

#include "common/screen_fit.h"
#include "common/test_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>

namespace tessaro {
namespace {

using test::BuilderTest;
using ActionsTest = BuilderTest;

using test::row_key;

// Four rows "r0".."r3" in the Note column.
void four_rows(CustomStrategyDialog& dialog) {
    // The rules differ in their note alone, which is enough to give each row its own key, so a
    // copied or surviving row can be traced to its source.
    for (int i = 0; i < 4; ++i) {
        StrategyRule rule;
        rule.indicator = QStringLiteral("RSI");
        rule.note = QStringLiteral("r%1").arg(i);
        dialog._append_rule_row(rule);
    }
}

void select_rows(CustomStrategyDialog& dialog, std::initializer_list<int> rows) {
    dialog.rules_table->clearSelection();
    // The Select flag adds to the present selection, which is why it is cleared first. Going
    // through the selection model lets rows that are not neighbours, such as 1 and 3, be selected
    // together.
    for (int row : rows)
        dialog.rules_table->selectionModel()->select(dialog.rules_table->model()->index(row, 0),
                                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

TEST_F(ActionsTest, DuplicateAppendsCopiesInTheOrderOfTheirSources) {
    CustomStrategyDialog dialog;
    four_rows(dialog);
    dialog.rules_table->item(1, 5)->setText(QString());        // an empty cell is copied empty
    // takeItem hands the item over to the caller, hence the delete.
    delete dialog.rules_table->takeItem(3, 8);                 // a missing cell stays missing
    select_rows(dialog, {1, 3});
    const QString r1 = row_key(dialog, 1), r3 = row_key(dialog, 3);
    dialog.duplicate_rule();
    // Four rows and two copies make six, with the copies at indexes 4 and 5. The assert stops the
    // test before it looks up rows that are not there.
    ASSERT_EQ(dialog.rules_table->rowCount(), 6);
    EXPECT_EQ(row_key(dialog, 4), r1);
    EXPECT_EQ(row_key(dialog, 5), r3);
    ASSERT_EQ(prompts->boxes.size(), 1u);
    EXPECT_EQ(prompts->boxes[0].kind, QStringLiteral("information"));
    EXPECT_EQ(prompts->boxes[0].title, QString::fromUtf8("Thành công"));
    EXPECT_EQ(prompts->boxes[0].text, QString::fromUtf8("Đã sao chép 2 rule!"));
    // The sources stay selected; a second press copies them again.
    QList<int> selected;
    for (const QModelIndex& index : dialog.rules_table->selectionModel()->selectedRows()) selected << index.row();
    // selectedRows promises no order, so the row numbers are sorted before the comparison.
    std::sort(selected.begin(), selected.end());
    EXPECT_EQ(selected, (QList<int>{1, 3}));
    // With rows 1 and 3 still selected, the new copies go behind the first ones, at 6 and 7.
    dialog.duplicate_rule();
    EXPECT_EQ(row_key(dialog, 6), r1);
    EXPECT_EQ(row_key(dialog, 7), r3);
}

TEST_F(ActionsTest, DuplicateCountsARowOnceInEnglish) {
    use_language("en", "en_US");
    CustomStrategyDialog dialog;
    four_rows(dialog);
    dialog.rules_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Two cells of row 2 are selected without the Rows flag. The selection then holds two indexes
    // but one row, and the row must be copied once: 4 + 1 = 5 rows.
    dialog.rules_table->selectionModel()->select(dialog.rules_table->model()->index(2, 4), QItemSelectionModel::Select);
    dialog.rules_table->selectionModel()->select(dialog.rules_table->model()->index(2, 7), QItemSelectionModel::Select);
    dialog.duplicate_rule();
    EXPECT_EQ(dialog.rules_table->rowCount(), 5);
    ASSERT_EQ(prompts->boxes.size(), 1u);
    EXPECT_EQ(prompts->boxes[0].title, QStringLiteral("Success"));
    // The English text keeps its plural for a count of one.
    EXPECT_EQ(prompts->boxes[0].text, QStringLiteral("Copied 1 rules!"));
}

TEST_F(ActionsTest, DuplicateWithoutSelectionWarnsAndChangesNothing) {
    CustomStrategyDialog dialog;
    four_rows(dialog);
    // An explicit rebuild comes before the count is read; the refused press must then leave that
    // count as it is.
    dialog.refresh_rule_minimap();
    const int refreshes = dialog._rule_map_refreshes;
    dialog.rules_table->clearSelection();
    dialog.duplicate_rule_btn->click();
    EXPECT_EQ(dialog.rules_table->rowCount(), 4);
    EXPECT_EQ(dialog._rule_map_refreshes, refreshes);
    ASSERT_EQ(prompts->boxes.size(), 1u);
    EXPECT_EQ(prompts->boxes[0].kind, QStringLiteral("warning"));
    EXPECT_EQ(prompts->boxes[0].title, QString::fromUtf8("Chưa chọn"));
    EXPECT_EQ(prompts->boxes[0].text, QString::fromUtf8("Vui lòng chọn ít nhất 1 rule để sao chép!"));
}

TEST_F(ActionsTest, RemoveDeletesTheSelectedRowsAndRebuilds) {
    CustomStrategyDialog dialog;
    four_rows(dialog);
    // The keys are taken now because old rows 1 and 3 move up to 0 and 1. Deleting by the old
    // indexes in ascending order would hit the wrong row: once row 0 is gone, index 2 is old row
    // 3.
    const QString r1 = row_key(dialog, 1), r3 = row_key(dialog, 3);
    select_rows(dialog, {0, 2});
    int refreshes = dialog._rule_map_refreshes;
    dialog.remove_rule_btn->click();
    ASSERT_EQ(dialog.rules_table->rowCount(), 2);
    EXPECT_EQ(row_key(dialog, 0), r1);
    EXPECT_EQ(row_key(dialog, 1), r3);
    // The map is rebuilt once for the whole removal, not once per deleted row.
    EXPECT_EQ(dialog._rule_map_refreshes, refreshes + 1);

    dialog.rules_table->clearSelection();
    refreshes = dialog._rule_map_refreshes;
    // Unlike duplicating, removing with nothing selected gives no warning, and it still rebuilds
    // the map once.
    dialog.remove_rule();
    EXPECT_EQ(dialog.rules_table->rowCount(), 2);
    EXPECT_EQ(dialog._rule_map_refreshes, refreshes + 1);
    select_rows(dialog, {0, 1});
    dialog.remove_rule();
    EXPECT_EQ(dialog.rules_table->rowCount(), 0);
    EXPECT_EQ(dialog.rule_map_layout->count(), 2);  // the empty state and its stretch
    EXPECT_TRUE(prompts->boxes.empty());
}

TEST_F(ActionsTest, AddRuleAppendsWhatTheEditorConfirms) {
    CustomStrategyDialog dialog;
    // Runs inside the editor's modal call. The click on OK sets the dialog's result, which
    // FakePrompts::exec then returns to add_rule as the user's answer.
    prompts->on_exec = [](QDialog& shown) {
        // The cast to a reference throws std::bad_cast if add_rule shows some other dialog, so the
        // test can't go on with the wrong window.
        auto& editor = dynamic_cast<RuleEditorDialog&>(shown);
        editor.type_cb->setCurrentText(QStringLiteral("exit"));
        editor.tf_cb->setCurrentText(QStringLiteral("H1"));
        editor.mode_cb->setCurrentIndex(5);
        editor.ok_btn->click();
    };
    dialog.add_rule_btn->click();
    ASSERT_EQ(dialog.rules_table->rowCount(), 1);
    // Group and logic were not touched in the editor and come out as "default" and "AND". The five
    // cells after RANDOM are empty, and the last two carry the same generated text.
    EXPECT_EQ(row_key(dialog, 0), QStringLiteral("exit|default|AND|H1|RANDOM||||||Exit: Random Entry (TF: H1)|"
                                                 "Exit: Random Entry (TF: H1)"));
    prompts->on_exec = nullptr;  // closed without confirming
    // Without a callback the editor's result stays at QDialog's initial Rejected, so no row may be
    // added.
    dialog.add_rule();
    EXPECT_EQ(dialog.rules_table->rowCount(), 1);
}

TEST_F(ActionsTest, ButtonRowsAndResult) {
    CustomStrategyDialog dialog;
    dialog.show();
    // The layout has to be applied before the positions below mean anything.
    QApplication::processEvents();
    // Maps a button's corner into the dialog's coordinates, so that buttons with different parent
    // widgets can be compared.
    auto x = [&](QWidget* w) { return w->mapTo(&dialog, QPoint(0, 0)).x(); };
    EXPECT_LT(x(dialog.add_rule_btn), x(dialog.remove_rule_btn));
    EXPECT_LT(x(dialog.remove_rule_btn), x(dialog.duplicate_rule_btn));
    EXPECT_LT(x(dialog.duplicate_rule_btn), x(dialog.help_btn));
    // A gap of more than 100 pixels shows that the rule buttons and the file buttons stand apart
    // as two groups, not merely in this order.
    EXPECT_LT(x(dialog.help_btn) + dialog.help_btn->width() + 100, x(dialog.import_btn));
    EXPECT_LT(x(dialog.import_btn), x(dialog.export_btn));
    EXPECT_LT(x(dialog.ok_button), x(dialog.cancel_button));
    EXPECT_GT(x(dialog.ok_button), dialog.width() / 2);
    EXPECT_EQ(dialog.help_btn->width(), 180);
    EXPECT_EQ(dialog.ok_button->objectName(), QStringLiteral("OkButton"));
    EXPECT_EQ(dialog.cancel_button->objectName(), QStringLiteral("CancelButton"));
    EXPECT_TRUE(dialog.realtime_ui_update_checkbox->isChecked());

    const struct {
        const char* how;
        std::function<void(CustomStrategyDialog&)> act;
        int result;
    } endings[] = {
        {"ok", [](CustomStrategyDialog& d) { d.ok_button->click(); }, QDialog::Accepted},
        {"cancel", [](CustomStrategyDialog& d) { d.cancel_button->click(); }, QDialog::Rejected},
        {"escape", [](CustomStrategyDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }, QDialog::Rejected},
        {"close", [](CustomStrategyDialog& d) { d.close(); }, QDialog::Rejected},
    };
    // A strategy the confirm takes: it refuses one without rules.
    const json::Document one_rule = json::parse(R"({"rules": [{"type": "entry", "indicator": "RANDOM", "action": "buy"}]})");
    for (const auto& ending : endings) {
        CustomStrategyDialog d(nullptr, &one_rule);
        d.show();
        // The spy must be connected before the ending is played, since finished is emitted during
        // that call.
        QSignalSpy finished(&d, &QDialog::finished);
        ending.act(d);
        // Each way out must report exactly once. The assert also guards the access to the first
        // signal's argument below.
        ASSERT_EQ(finished.size(), 1) << ending.how;
        EXPECT_EQ(finished[0][0].toInt(), ending.result) << ending.how;
    }
}

TEST_F(ActionsTest, StoredRecordOpensWithItsRulesInOrder) {
    // The rules leave out some keys on purpose. The second has no "tf" and the third has no group,
    // logic, "tf" or action, so the row keys below show what is filled in. The minimum of 30
    // minutes lies above the maximum of 20 and must be kept.
    const json::Document record = json::parse(R"({
        "lot_size": 0.2, "max_positions": 7, "sl_usd": 15, "tp_usd": 0, "trailing_enabled": true,
        "trailing_distance": 0, "time_limit_enabled": false, "min_minutes": 30, "max_minutes": 20,
        "rules": [
            {"type": "entry", "group": "g", "logic": "AND", "tf": "M5", "indicator": "RSI", "params": [14],
             "condition": "<", "value": 30, "action": "buy", "note": "oversold"},
            {"type": "entry", "group": "g", "logic": "OR", "indicator": "EMA", "params": [12],
             "condition": "cross_up", "indicator2": "EMA", "params2": [26], "action": ""},
            {"type": "exit", "indicator": "CandlePattern", "condition": "==", "pattern": "Doji"}
        ]})");
    CustomStrategyDialog dialog(nullptr, &record);
    EXPECT_DOUBLE_EQ(dialog.lot_size_input->value(), 0.2);
    EXPECT_EQ(dialog.max_positions_input->value(), 7);
    EXPECT_EQ(dialog.sl_input->text(), QStringLiteral("15.00"));
    EXPECT_EQ(dialog.tp_input->text(), QStringLiteral("0.00"));
    EXPECT_EQ(dialog.trailing_distance_input->text(), QStringLiteral("0.00"));  // a stored zero stays zero
    EXPECT_FALSE(dialog.time_limit_checkbox->isChecked());
    ASSERT_EQ(dialog.rules_table->rowCount(), 3);
    // The value 30 is shown as "30.0" while the parameter 14 stays whole. The last cell joins
    // action and note with " | ", so that bar belongs to the cell's text and does not separate
    // cells.
    EXPECT_EQ(row_key(dialog, 0), QStringLiteral("entry|g|AND|M5|RSI|14|<|30.0||buy|oversold|buy | oversold"));
    // The cell that held the value in the row above now names the second indicator, and the next
    // one holds its parameters. An action stored as an empty text stays empty.
    EXPECT_EQ(row_key(dialog, 1), QStringLiteral("entry|g|OR|M1|EMA|12|cross_up|EMA|26|||"));
    // A missing action becomes "random", unlike the empty one above. The pattern takes the value's
    // cell.
    EXPECT_EQ(row_key(dialog, 2), QStringLiteral("exit|default|AND|M1|CandlePattern||==|Doji||random||"));
    EXPECT_EQ(dialog._rule_summary_text(2), QStringLiteral("M1 · Doji"));
    // The load's build and the constructor's own.
    EXPECT_EQ(dialog._rule_map_refreshes, 2);

    const StrategyConfig config = dialog.get_config();
    EXPECT_EQ(config.sl_usd, 15.0);
    // A stored zero comes back as a value of zero, not as an unset distance.
    EXPECT_EQ(config.trailing_distance, 0.0);
    EXPECT_EQ(config.min_minutes, 30.0);
    ASSERT_EQ(config.rules->size(), 3u);
    EXPECT_EQ((*config.rules)[0].value, 30.0);
    EXPECT_EQ((*config.rules)[1].indicator2, QStringLiteral("EMA"));
    EXPECT_EQ((*config.rules)[1].params2, RuleParams{"26"});  // a whole number stays one
    EXPECT_EQ((*config.rules)[2].pattern, QStringLiteral("Doji"));
}

TEST_F(ActionsTest, ImportAppliesAWholeFileOrNothing) {
    QTemporaryDir dir;
    const QString good = dir.filePath(QStringLiteral("good.json"));
    const QString bad = dir.filePath(QStringLiteral("bad.json"));
    test::write_file(good, R"({"lot_size": 3, "rules": [{"indicator": "RANDOM"}]})");
    // The valid lot size stands before the faulty rule, so an import that applied the fields as it
    // read them would leave 4 in the lot field.
    test::write_file(bad, R"({"lot_size": 4, "rules": [{"indicator": 1}]})");
    CustomStrategyDialog dialog;
    prompts->open_path = bad;
    dialog.import_btn->click();
    EXPECT_DOUBLE_EQ(dialog.lot_size_input->value(), 0.01);  // nothing half-applied
    ASSERT_EQ(prompts->boxes.size(), 1u);
    EXPECT_EQ(prompts->boxes[0].kind, QStringLiteral("critical"));
    EXPECT_EQ(prompts->boxes[0].text, QString::fromUtf8("Không thể import JSON: rules[0].indicator phải là một chuỗi"));

    prompts->open_path = dir.filePath(QStringLiteral("missing.json"));
    dialog.import_json();
    // Boxes collect over the whole test, so the newest is read with back().
    EXPECT_EQ(prompts->boxes.back().kind, QStringLiteral("critical"));

    // The same dialog must still accept a good file after two failed imports.
    prompts->open_path = good;
    dialog.import_json();
    EXPECT_DOUBLE_EQ(dialog.lot_size_input->value(), 3.0);
    EXPECT_EQ(dialog.rules_table->rowCount(), 1);
    EXPECT_EQ(prompts->boxes.back().kind, QStringLiteral("information"));
    EXPECT_EQ(prompts->boxes.back().text, QString::fromUtf8("Import cấu hình thành công."));

    prompts->boxes.clear();
    // An empty path is what a cancelled chooser returns: the import ends without a box of any
    // kind.
    prompts->open_path.clear();
    dialog.import_json();
    EXPECT_TRUE(prompts->boxes.empty());
}

TEST_F(ActionsTest, ExportWritesTheConfigurationAsIndentedJson) {
    QTemporaryDir dir;
    CustomStrategyDialog dialog;
    StrategyRule rule;
    rule.indicator = QStringLiteral("RANDOM");
    rule.note = QString::fromUtf8("Vào lệnh ngẫu nhiên");
    dialog._append_rule_row(rule);
    prompts->save_path = dir.filePath(QStringLiteral("out.json"));
    dialog.export_btn->click();
    ASSERT_EQ(prompts->boxes.size(), 1u);
    EXPECT_EQ(prompts->boxes[0].text, QString::fromUtf8("Export cấu hình thành công."));
    const std::string text = test::read_file(prompts->save_path);
    // Matching the raw text checks the two-space indent and the order of the keys, which parsing
    // the file would hide.
    EXPECT_NE(text.find("\n  \"lot_size\": 0.01,\n  \"max_positions\": 5,"), std::string::npos) << text;
    EXPECT_NE(text.find("Vào lệnh ngẫu nhiên"), std::string::npos);  // not escaped
    // What it writes imports back to the same configuration.
    prompts->open_path = prompts->save_path;
    // A second dialog is needed here. Importing into the one that exported would pass even if the
    // import changed nothing.
    CustomStrategyDialog other;
    other.import_json();
    EXPECT_EQ(other.get_config(), dialog.get_config());

    prompts->boxes.clear();
    // The folders in this path do not exist, so the file can't be opened for writing. The message
    // is compared up to its colon and the cause behind it is left open.
    prompts->save_path = dir.filePath(QStringLiteral("no/such/folder/out.json"));
    dialog.export_json();
    ASSERT_EQ(prompts->boxes.size(), 1u);
    EXPECT_EQ(prompts->boxes[0].kind, QStringLiteral("critical"));
    EXPECT_TRUE(prompts->boxes[0].text.startsWith(QString::fromUtf8("Không thể export JSON: ")));
}

TEST_F(ActionsTest, HelpOpensLargeResizableAndAtTheTop) {
    for (const char* language : {"vi", "en"}) {
        set_ui_language(QString::fromLatin1(language));
        CustomStrategyDialog dialog;
        QString first_page;
        // The first round leaves the page scrolled to its end; the second must open at the top
        // again with the same page.
        for (int round = 0; round < 2; ++round) {
            // Shows that the callback was called. If the help never opened, the expectations
            // inside it would be skipped without a failure.
            bool ran = false;
            prompts->on_exec = [&](QDialog& help) {
                ran = true;
                // FakePrompts::exec does not show the dialog, so the callback does it. Sizes and
                // the scroll range need a window that has been laid out.
                help.show();
                QApplication::processEvents();
                // Its design, as far as the test's screen holds it with a frame.
                EXPECT_EQ(help.size(), test::opened_size(QSize(1000, 800)));
                EXPECT_EQ(help.parent(), &dialog);
                // A window of fixed size would have equal minimum and maximum sizes.
                EXPECT_NE(help.minimumSize(), help.maximumSize());
                auto* browser = help.findChild<QTextBrowser*>();
                auto* close = help.findChild<QPushButton*>();
                // A failed assert leaves just this callback; the test itself goes on after the
                // click.
                ASSERT_TRUE(browser && close);
                EXPECT_EQ(browser->verticalScrollBar()->value(), 0);
                // The heading within the guide is expected in Vietnamese for both languages, while
                // the window title and the button follow the language.
                EXPECT_TRUE(browser->toPlainText().contains(QString::fromUtf8("HƯỚNG DẪN ĐẦY ĐỦ - CUSTOM STRATEGY")));
                if (round == 0) first_page = browser->toHtml();
                else EXPECT_EQ(browser->toHtml(), first_page);
                const bool english = QString(language) == QLatin1String("en");
                EXPECT_EQ(help.windowTitle(), english ? QStringLiteral("📘 Complete Guide — Advanced Custom Strategy")
                                                      : QString::fromUtf8("📘 Hướng dẫn đầy đủ - Custom Strategy Nâng cấp"));
                EXPECT_EQ(close->text(), english ? QStringLiteral("Close Guide") : QString::fromUtf8("Đóng hướng dẫn"));
                EXPECT_EQ(close->width(), 180);
                browser->verticalScrollBar()->setValue(browser->verticalScrollBar()->maximum());
                // Rejected is also the result a dialog starts with. Setting Accepted first proves
                // that the click on the close button changed it.
                help.setResult(QDialog::Accepted);
                close->click();
                EXPECT_EQ(help.result(), QDialog::Rejected);
            };
            dialog.help_btn->click();
            EXPECT_TRUE(ran);
        }
    }
}

}  // namespace
}  // namespace tessaro
