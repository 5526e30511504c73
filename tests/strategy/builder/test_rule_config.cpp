// Reading the rules table into a configuration, loading one back, and the JSON file.
#include "builder_fakes.h"

#include "common/test_support.h"
#include "strategy/rule_params.h"
#include "widgets/decimal_field.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>

namespace tessaro {
namespace {

using ConfigTest = test::BuilderTest;

using test::row_key;

// One row from "|"-separated cells; "<none>" leaves a cell without an item.
void add_row(CustomStrategyDialog& dialog, const QString& cells) {
    // The count is taken before the insert, so it is the index of the new last row. Read
    // afterwards, it would point one past the end and the items would go nowhere.
    const int row = dialog.rules_table->rowCount();
    dialog.rules_table->insertRow(row);
    // An empty part still becomes an item, with empty text, which is not the same as a cell
    // without an item. Columns past the last part get no item: "entry||AND|M5|RSI|14|<|30|||n" has
    // eleven parts, fills columns 0 to 10 and leaves column 11, the preview, bare.
    const QStringList parts = cells.split(QLatin1Char('|'));
    for (int c = 0; c < parts.size(); ++c)
        if (parts[c] != QLatin1String("<none>")) dialog.rules_table->setItem(row, c, new QTableWidgetItem(parts[c]));
}

// The rules are copied into a fresh configuration whose other fields stay unset, and unset fields
// are left out of the JSON. The result is therefore `{"rules":[...]}` alone, and a test on rows
// does not depend on lot size or time limits.
QString rules_json(const StrategyConfig& config) {
    StrategyConfig only_rules;
    only_rules.rules = config.rules;
    return QString::fromStdString(json::write(only_rules.to_json()));
}

// Reads one table row per case through `get_config` and compares the rule as JSON text. The cells
// stand in column order: type, group, logic, timeframe, indicator, parameters, condition, value or
// second indicator, its parameters, action, note, preview.
TEST_F(ConfigTest, RowsReadAsRules) {
    // A missing item takes a default (group "default", action "random"), while an item with empty
    // text stays empty. Cells are trimmed. An exit rule loses its action, so "buy" in an exit row
    // reads back as "". A CandlePattern row takes "30" as the pattern's name and leaves the value
    // at 0.0. A RANDOM row drops its parameters, condition and value and gets a note built from
    // timeframe and action: M15 and buy give "Random Entry (M15) - BUY". The name is matched by
    // case, so "random" is read as an ordinary indicator and its note stays empty.
    const struct {
        const char* cells;
        const char* rule;
    } cases[] = {
        {"", R"({"type":"entry","group":"default","logic":"AND","tf":"M1","indicator":"","params":[],"condition":"",)"
             R"("indicator2":null,"params2":[],"value":0.0,"action":"random","note":""})"},
        {"entry||AND|M5|RSI|14|<|30|||n", R"({"type":"entry","group":"","logic":"AND","tf":"M5","indicator":"RSI",)"
                                          R"("params":[14],"condition":"<","indicator2":null,"params2":[],)"
                                          R"("value":30.0,"action":"","note":"n"})"},
        {" entry | g | OR | H1 | RSI | 14, 2 | > | -0.25 | | buy | ",
         R"({"type":"entry","group":"g","logic":"OR","tf":"H1","indicator":"RSI","params":[14,2],)"
         R"("condition":">","indicator2":null,"params2":[],"value":-0.25,"action":"buy","note":""})"},
        {"exit|g|AND|M1|SMA|20|>|EMA|50|buy|x", R"({"type":"exit","group":"g","logic":"AND","tf":"M1","indicator":"SMA",)"
                                                R"("params":[20],"condition":">","indicator2":"EMA","params2":[50],)"
                                                R"("value":0.0,"action":"","note":"x"})"},
        {"Entry|g|AND|M1|SMA|20|>|1e3||sell|", R"({"type":"Entry","group":"g","logic":"AND","tf":"M1","indicator":"SMA",)"
                                               R"("params":[20],"condition":">","indicator2":null,"params2":[],)"
                                               R"("value":1000.0,"action":"sell","note":""})"},
        // inf is no number: it names a second operand.
        {"entry|g|AND|M1|SMA||>|inf||buy|", R"({"type":"entry","group":"g","logic":"AND","tf":"M1","indicator":"SMA",)"
                                               R"("params":[],"condition":">","indicator2":"inf","params2":[],)"
                                               R"("value":0.0,"action":"buy","note":""})"},
        {"exit|g|AND|H4|CandlePattern||==|30|||", R"({"type":"exit","group":"g","logic":"AND","tf":"H4",)"
                                                  R"("indicator":"CandlePattern","params":[],"condition":"==",)"
                                                  R"("indicator2":null,"params2":[],"value":0.0,"action":"","note":"",)"
                                                  R"("pattern":"30"})"},
        {"exit|g|AND|H4|CandlePattern||==||||", R"({"type":"exit","group":"g","logic":"AND","tf":"H4",)"
                                                R"("indicator":"CandlePattern","params":[],"condition":"==",)"
                                                R"("indicator2":null,"params2":[],"value":0.0,"action":"","note":""})"},
        {"entry|g|AND|M15| RANDOM |14|>|30|9|buy||prev", R"({"type":"entry","group":"g","logic":"AND","tf":"M15",)"
                                                         R"("indicator":"RANDOM","params":[],"condition":"",)"
                                                         R"("indicator2":null,"params2":[],"value":0.0,"action":"buy",)"
                                                         R"("note":"Random Entry (M15) - BUY"})"},
        {"exit|g|AND|M15|RANDOM|||||<none>|", R"({"type":"exit","group":"g","logic":"AND","tf":"M15",)"
                                              R"("indicator":"RANDOM","params":[],"condition":"","indicator2":null,)"
                                              R"("params2":[],"value":0.0,"action":"","note":"Random Entry (M15) - RANDOM"})"},
        {"entry|g|AND|M1|random||||||", R"({"type":"entry","group":"g","logic":"AND","tf":"M1","indicator":"random",)"
                                        R"("params":[],"condition":"","indicator2":null,"params2":[],"value":0.0,)"
                                        R"("action":"","note":""})"},
        {"entry|g|AND|M1|USER_X.line|@json:[14,\"close\",true]|>|1||buy|",
         R"({"type":"entry","group":"g","logic":"AND","tf":"M1","indicator":"USER_X.line",)"
         R"("params":[14,"close",true],"condition":">","indicator2":null,"params2":[],"value":1.0,"action":"buy","note":""})"},
    };
    for (const auto& c : cases) {
        // A fresh dialog for each case keeps the table at one row, so the expected list holds
        // exactly one rule.
        CustomStrategyDialog dialog;
        // `add_row` cannot make the bare row: splitting an empty text still yields one part, which
        // would put an empty item into the type column and hide the default "entry".
        if (QString::fromUtf8(c.cells).isEmpty()) dialog.rules_table->insertRow(0);  // a row without items
        else add_row(dialog, QString::fromUtf8(c.cells));
        // Comparing text rather than parsed values also pins the key order and the spelling of
        // numbers: a value typed "30" comes back as the real 30.0, while the parameter "14" stays
        // a whole 14.
        EXPECT_EQ(rules_json(dialog.get_config()), QString::fromUtf8(R"({"rules":[)") + QString::fromUtf8(c.rule) + "]}")
            << c.cells;
    }
}

// Follows the trailing distance through its three states (switched off, switched on with a text,
// switched on and empty) and checks that the preview column has no influence on the record.
TEST_F(ConfigTest, RecordHasTheTenKeysAndReadsNothingElse) {
    CustomStrategyDialog dialog;
    // The distance is typed while trailing is still switched off, so the record below has to say
    // null although the field holds 33.
    dialog.trailing_distance_input->setText(QStringLiteral("33"));
    add_row(dialog, QStringLiteral("entry|g|AND|M1|RSI|14|<|30||buy|n|preview"));
    const StrategyConfig first = dialog.get_config();
    // The ten keys are compared as a prefix, up to the opening of the rules list, so their order
    // and number formats count: minutes are reals (15.0) and the position count is whole (5).
    EXPECT_TRUE(json::write(first.to_json()).starts_with(
              R"({"lot_size":0.01,"max_positions":5,"sl_usd":0.0,"tp_usd":0.0,"trailing_enabled":false,)"
              R"("trailing_distance":null,"time_limit_enabled":true,"min_minutes":15.0,"max_minutes":20.0,"rules":[)"));
    // The item exists because the row above was written with twelve cells; with eleven, `item(0,
    // 11)` would be null here.
    dialog.rules_table->item(0, 11)->setText(QStringLiteral("changed"));  // the preview is never read
    EXPECT_EQ(dialog.get_config(), first);
    // Nothing is typed again: the 33 entered before is picked up as soon as the box is checked.
    dialog.trailing_sl_checkbox->setChecked(true);
    EXPECT_EQ(dialog.get_config().trailing_distance, 33.0);
    // With trailing still on, an empty text reads as the default 10.0 and not as null or zero.
    dialog.trailing_distance_input->clear();
    EXPECT_EQ(dialog.get_config().trailing_distance, 10.0);
}

// Loads a record with out-of-range, textual, null and missing values, then reads the table back.
// The loader is lenient about such values, while wrong shapes are refused in
// RefusedRecordsLeaveTheBuilderAsItWas.
TEST_F(ConfigTest, LoaderFillsInputsAndRows) {
    const json::Document record = json::parse(R"({
        "lot_size": 250, "max_positions": 0, "sl_usd": "12.5", "tp_usd": null, "trailing_enabled": true,
        "min_minutes": 0,
        "rules": [
            {"indicator": "RSI"},
            {"indicator": "RANDOM", "params": [14.0], "condition": ">", "value": 30, "action": ""},
            {"type": "exit", "indicator": "CandlePattern", "indicator2": "Doji"},
            {"indicator": "MACD", "params": [12.0, 26.0, 9.0], "condition": ">", "value": 25, "action": "buy", "note": "n"},
            {"indicator": "USER_OFF.line", "params": [14, 2.5, true, "close"], "condition": ">", "indicator2": "SMA",
             "params2": [20.0]}
        ]})");
    CustomStrategyDialog dialog;
    dialog.load_strategy_config(record);
    // Out-of-range numbers come in at the nearest limit instead of being refused: 250 lots become
    // 100, 0 positions become 1 and 0 minutes become 0.1.
    EXPECT_DOUBLE_EQ(dialog.lot_size_input->value(), 100.0);
    EXPECT_EQ(dialog.max_positions_input->value(), 1);
    // A number stored as text is taken and null reads as zero; both are then shown with two
    // decimals.
    EXPECT_EQ(dialog.sl_input->text(), QStringLiteral("12.50"));
    EXPECT_EQ(dialog.tp_input->text(), QStringLiteral("0.00"));
    EXPECT_TRUE(dialog.trailing_sl_checkbox->isChecked());
    EXPECT_EQ(dialog.trailing_distance_input->text(), QStringLiteral("10.00"));  // missing: the default
    EXPECT_DOUBLE_EQ(dialog.min_minutes_input->value(), 0.1);
    EXPECT_DOUBLE_EQ(dialog.max_minutes_input->value(), 20.0);
    // Asserted, because the row comparison below reads rows 0 to 4 and makes no sense on a shorter
    // table.
    ASSERT_EQ(dialog.rules_table->rowCount(), 5);
    // What a rule lacks is filled in: type entry, group default, value 0.0, action random. The
    // RANDOM rule has an action of its own, the empty text, so that cell stays empty; its
    // parameters, condition and value are dropped and a note is supplied. The last cell, the
    // preview, can itself contain a bar: "buy | n" is one cell and not two.
    const char* rows[] = {
        "entry|default|AND|M1|RSI|||0.0||random||",
        "entry|default|AND|M1|RANDOM||||||Random Entry (M1)|Random | ",
        "exit|default|AND|M1|CandlePattern|||Doji||random||",
        "entry|default|AND|M1|MACD|12.0, 26.0, 9.0|>|25.0||buy|n|buy | n",
        // A plug-in that is not loaded keeps its list whole.
        R"(entry|default|AND|M1|USER_OFF.line|@json:[14,2.5,true,"close"]|>|SMA|20.0|random||)",
    };
    for (int row = 0; row < 5; ++row) EXPECT_EQ(row_key(dialog, row), QString::fromUtf8(rows[row]));
    // Read back, the lists are what was stored (comma lists as reals).
    const StrategyConfig config = dialog.get_config();
    // Parameters are held as JSON text, so the spelling carries the type: "12.0" is a real, "14" a
    // whole number, and the quotes kept in "\"close\"" tell a string from a literal such as true.
    EXPECT_EQ((*config.rules)[3].params, (RuleParams{"12.0", "26.0", "9.0"}));
    EXPECT_EQ((*config.rules)[4].params, (RuleParams{"14", "2.5", "true", "\"close\""}));
    EXPECT_EQ((*config.rules)[4].params2, RuleParams{"20.0"});
}

// The record names the plug-in in lower case and it still matches USER_P. Its list is written in
// the JSON form although it holds nothing but numbers, where a built-in such as MACD gets a comma
// list.
TEST_F(ConfigTest, LoadedPluginOutputsUseTheJsonForm) {
    // Declared before the dialog that receives its address, so it is destroyed after it.
    test::FakeOwner owner;
    auto registry = std::make_shared<StrategyPluginRegistry>();
    registry->push_back(test::make_plugin("USER_P", "panel", {"out:line"}));
    owner.registry = registry;
    CustomStrategyDialog dialog(&owner);
    dialog.load_strategy_config(json::parse(R"({"rules": [{"indicator": "user_p.out", "params": [14.0, 2.0]}]})"));
    EXPECT_EQ(dialog.rules_table->item(0, 5)->text(), QStringLiteral("@json:[14.0,2.0]"));
}

// A record is either taken whole or refused with an error that names the bad key, with nothing
// written to the inputs or the table.
TEST_F(ConfigTest, RefusedRecordsLeaveTheBuilderAsItWas) {
    CustomStrategyDialog dialog;
    // The starting state differs from the refused records below: a lot size of 2 against their 5,
    // and a note that a replaced row would lose.
    dialog.load_strategy_config(json::parse(R"({"lot_size": 2, "rules": [{"indicator": "RSI", "note": "keep"}]})"));
    const QString before = row_key(dialog, 0);
    // The fault often follows parts that are valid by themselves: in the first case the lot size
    // and rule 0 are good and only rule 1 is a string. A loader that wrote as it read would
    // already have changed the lot size by then. Positions in the messages count from zero, and
    // 1e12 is refused because it does not fit a whole-number field.
    const struct {
        const char* record;
        const char* error;
    } cases[] = {
        {R"({"lot_size": 5, "rules": [{"indicator": "RSI"}, "x"]})", "rules[1] phải là một đối tượng JSON"},
        {R"({"lot_size": 5, "rules": [{"indicator": "RSI", "params": 3}]})", "rules[0].params phải là một danh sách"},
        {R"({"lot_size": 5, "rules": 3})", "rules phải là một danh sách"},
        {R"({"lot_size": 5, "sl_usd": "abc"})", "sl_usd phải là một số"},
        {R"({"max_positions": 1e12})", "max_positions phải là một số nguyên"},
        {R"([1])", "Cấu hình chiến lược phải là một đối tượng JSON"},
    };
    for (const auto& c : cases) {
        const json::Document record = json::parse(c.record);
        EXPECT_EQ(test::error_of([&] { dialog.load_strategy_config(record); }), QString::fromUtf8(c.error)) << c.record;
        EXPECT_DOUBLE_EQ(dialog.lot_size_input->value(), 2.0) << c.record;
        // Asserted, since the next check reads row 0 and needs it to be there.
        ASSERT_EQ(dialog.rules_table->rowCount(), 1) << c.record;
        EXPECT_EQ(row_key(dialog, 0), before) << c.record;
    }
    // An empty record changes nothing at all.
    const int refreshes = dialog._rule_map_refreshes;
    // An empty list is passed over here while `[1]` above is an error: emptiness is looked at
    // before the kind of value. The refresh counter shows that the load stops early and does not
    // rebuild the same state.
    for (const char* empty : {"{}", "null", "[]", "0", "false", R"("")"}) dialog.load_strategy_config(json::parse(empty));
    EXPECT_EQ(dialog._rule_map_refreshes, refreshes);
    EXPECT_EQ(dialog.rules_table->rowCount(), 1);
}

// Import is stricter than `load_strategy_config`: a file holding `{}`, `false` or `null` is
// reported as having no configuration, where the loader passes the same values over silently.
TEST_F(ConfigTest, ImportRefusesBadFilesAndReplacesTheBuilderWhole) {
    QTemporaryDir dir;
    CustomStrategyDialog dialog;
    // Nine positions differ from the default of five, so the good file at the end can show whether
    // an omitted key was reset or merely left alone.
    dialog.load_strategy_config(json::parse(R"({"lot_size": 2, "max_positions": 9, "rules": [{"indicator": "RSI"}]})"));
    // The contents are byte arrays because the Latin-1 case holds a lone 0xE9, which is not valid
    // UTF-8. For that file and the cut-off one just the prefix is fixed, and the reason after it
    // must not be empty.
    const struct {
        const char* name;
        QByteArray content;
        const char* error;  // after "Không thể import JSON: "; empty: only the prefix is checked
    } bad[] = {
        {"empty_object.json", "{}", "tệp không chứa cấu hình"},
        {"false.json", "false", "tệp không chứa cấu hình"},
        {"null.json", "null", "tệp không chứa cấu hình"},
        {"array.json", R"([{"indicator": "RSI"}])", "Cấu hình chiến lược phải là một đối tượng JSON"},
        {"bom.json", "\xEF\xBB\xBF{\"lot_size\": 1}", "JSON có BOM"},
        {"broken.json", "{\"lot_size\": ", ""},
        {"latin1.json", "{\"rules\": [{\"note\": \"\xE9\"}]}", ""},
        {"bad_rule.json", R"({"rules": [{"indicator": "RSI"}, 7]})", "rules[1] phải là một đối tượng JSON"},
    };
    for (const auto& c : bad) {
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        test::write_file(path, c.content.toStdString());
        // Emptied for each file, so the count of one below belongs to this import and not to an
        // earlier one.
        prompts->boxes.clear();
        // The fake prompt hands this path back as the file the user picked.
        prompts->open_path = path;
        dialog.import_btn->click();
        ASSERT_EQ(prompts->boxes.size(), 1u) << c.name;
        EXPECT_EQ(prompts->boxes[0].kind, QStringLiteral("critical")) << c.name;
        EXPECT_EQ(prompts->boxes[0].title, QString::fromUtf8("Lỗi"));
        const QString prefix = QString::fromUtf8("Không thể import JSON: ");
        if (*c.error) EXPECT_EQ(prompts->boxes[0].text, prefix + QString::fromUtf8(c.error)) << c.name;
        else EXPECT_TRUE(prompts->boxes[0].text.startsWith(prefix) && prompts->boxes[0].text.size() > prefix.size());
        // After each refused file the builder still has the lot size and the single row it was
        // given before the loop.
        EXPECT_DOUBLE_EQ(dialog.lot_size_input->value(), 2.0) << c.name;
        EXPECT_EQ(dialog.rules_table->rowCount(), 1) << c.name;
    }
    // No merge: what the file lacks takes its default, and \u escapes read as the characters.
    const QString good = dir.filePath(QStringLiteral("good.json"));
    test::write_file(good, R"({"lot_size": 0.5, "rules": [{"indicator": "RANDOM", "note": "V\u00e0o l\u1ec7nh"}]})");
    prompts->open_path = good;
    prompts->boxes.clear();
    dialog.import_json();
    ASSERT_EQ(prompts->boxes.size(), 1u);
    EXPECT_EQ(prompts->boxes[0].kind, QStringLiteral("information"));
    EXPECT_EQ(prompts->boxes[0].title, QStringLiteral("Import"));
    EXPECT_DOUBLE_EQ(dialog.lot_size_input->value(), 0.5);
    // The builder held 9 and the file has no such key, so 5 proves a reset to the default.
    EXPECT_EQ(dialog.max_positions_input->value(), 5);
    ASSERT_EQ(dialog.rules_table->rowCount(), 1);
    // A note stored with a RANDOM rule is kept; the built text "Random Entry (M1)" seen in
    // LoaderFillsInputsAndRows appears where the record has none.
    EXPECT_EQ(dialog.rules_table->item(0, 10)->text(), QString::fromUtf8("Vào lệnh"));
}

// Compares the exported file byte for byte, then makes a second export fail and a third one be
// cancelled.
TEST_F(ConfigTest, ExportWritesTheFileFormatAndKeepsTheOldFileOnFailure) {
    QTemporaryDir dir;
    CustomStrategyDialog dialog;
    dialog.load_strategy_config(json::parse(R"({"rules": [{"indicator": "RANDOM", "note": "Vào"}]})"));
    // Four decimals are typed so that the export has to take the number as entered; rounded to the
    // two decimals a loaded value is shown with, it would be 0.0.
    dialog.sl_input->setText(QStringLiteral("0.0001"));
    const QString path = dir.filePath(QStringLiteral("out.json"));
    // The target already exists, so the exact comparison below also proves that nothing of the old
    // content survives.
    test::write_file(path, "old content that is longer than nothing");
    prompts->save_path = path;
    dialog.export_btn->click();
    ASSERT_EQ(prompts->boxes.size(), 1u);
    EXPECT_EQ(prompts->boxes[0].title, QStringLiteral("Export"));
    EXPECT_EQ(prompts->boxes[0].text, QString::fromUtf8("Export cấu hình thành công."));
    const std::string text = test::read_file(path);
    // The format is two-space indentation, keys in a fixed order, empty lists on one line, letters
    // such as "à" written as UTF-8 and not escaped, and no line break after the last brace. The
    // loaded rule had no action, hence "random".
    const std::string expected = "{\n"
                                 "  \"lot_size\": 0.01,\n"
                                 "  \"max_positions\": 5,\n"
                                 "  \"sl_usd\": 0.0001,\n"
                                 "  \"tp_usd\": 0.0,\n"
                                 "  \"trailing_enabled\": false,\n"
                                 "  \"trailing_distance\": null,\n"
                                 "  \"time_limit_enabled\": true,\n"
                                 "  \"min_minutes\": 15.0,\n"
                                 "  \"max_minutes\": 20.0,\n"
                                 "  \"rules\": [\n"
                                 "    {\n"
                                 "      \"type\": \"entry\",\n"
                                 "      \"group\": \"default\",\n"
                                 "      \"logic\": \"AND\",\n"
                                 "      \"tf\": \"M1\",\n"
                                 "      \"indicator\": \"RANDOM\",\n"
                                 "      \"params\": [],\n"
                                 "      \"condition\": \"\",\n"
                                 "      \"indicator2\": null,\n"
                                 "      \"params2\": [],\n"
                                 "      \"value\": 0.0,\n"
                                 "      \"action\": \"random\",\n"
                                 "      \"note\": \"Vào\"\n"
                                 "    }\n"
                                 "  ]\n"
                                 "}";
    EXPECT_EQ(text, expected);

    // A target that cannot be written gets the error box and the old file stays whole.
    prompts->boxes.clear();
    // The path goes on below `out.json`, which is a file and not a directory, so the write fails
    // whatever rights the test runs with.
    prompts->save_path = path + QStringLiteral("/inside.json");
    dialog.export_json();
    ASSERT_EQ(prompts->boxes.size(), 1u);
    EXPECT_EQ(prompts->boxes[0].kind, QStringLiteral("critical"));
    EXPECT_TRUE(prompts->boxes[0].text.startsWith(QString::fromUtf8("Không thể export JSON: ")));
    EXPECT_GT(prompts->boxes[0].text.size(), QString::fromUtf8("Không thể export JSON: ").size());
    // The earlier export still has its full content, so the failed attempt did not shorten or
    // replace it.
    EXPECT_EQ(test::read_file(path), expected);

    prompts->boxes.clear();
    // An empty path is how the fake prompt reports a closed file dialog; that ends the export
    // without an error or a success box.
    prompts->save_path.clear();  // cancelled
    dialog.export_json();
    EXPECT_TRUE(prompts->boxes.empty());
}

}  // namespace
}  // namespace tessaro
