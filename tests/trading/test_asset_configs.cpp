/*
 * Checks how an asset table is put together from INI sections laid over four built-in entries. The
 * early tests build IniFile objects in memory and call build_asset_configs; the later ones write
 * real files to a temporary directory and go through load_asset_configs, so the reader's own rules
 * take part too. Table contents are checked by expect_table, which walks the table and a list of
 * expected rows in step, so the order of entries is tested along with their values.
 */
#include "common/test_support.h"
#include "platform/ini/ini_file.h"
#include "trading/asset_config.h"

#include <QDir>

#include <algorithm>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

// One expected table row. It has no leverage member, so a table comparison says nothing about
// leverage. The pair holds the sl_default value first, then tp_default: 15 and 30.5 give {15.0,
// 30.5}.
struct Entry {
    const char* symbol;
    double lot_size;
    double contract_size;
    const char* unit;
    double tick_size;
    std::pair<double, double> sl_tp_default;
};

// Rows are matched by position, not looked up by symbol. A size mismatch ends this function at
// once, which keeps the iterator from running past the end of a shorter table; the calling test
// still carries on.
void expect_table(const AssetTable& table, std::initializer_list<Entry> expected) {
    ASSERT_EQ(table.size(), expected.size());
    auto it = table.begin();
    for (const auto& e : expected) {
        SCOPED_TRACE(e.symbol);
        EXPECT_EQ(it->first, QString::fromUtf8(e.symbol));
        const AssetConfig& c = *it->second;
        EXPECT_DOUBLE_EQ(c.lot_size, e.lot_size);
        EXPECT_DOUBLE_EQ(c.contract_size, e.contract_size);
        EXPECT_EQ(c.unit, QString::fromUtf8(e.unit));
        EXPECT_DOUBLE_EQ(c.tick_size, e.tick_size);
        // Pair comparison is exact, unlike the EXPECT_DOUBLE_EQ checks above, which allow a few
        // units of rounding in the last place.
        EXPECT_EQ(c.sl_tp_default, e.sl_tp_default);
        ++it;
    }
}

// The built-in entries, declared in the order the table lists them when no file section names
// their symbols.
const Entry XAUUSD{"XAUUSD", 0.01, 100, "USD", 0.01, {10.0, 20.0}};
const Entry US100{"US100", 0.1, 1, "points", 0.25, {50.0, 100.0}};
const Entry BTCUSD{"BTCUSD", 0.01, 1, "USD", 0.01, {500.0, 1000.0}};
const Entry USDJPY{"USDJPY", 0.01, 100000, "pips", 0.01, {20.0, 40.0}};

// An asset file as the INI reader hands it over: sections with their keys, in order.
ini::IniFile asset_file(std::initializer_list<std::pair<const char*, std::vector<std::pair<const char*, const char*>>>>
                            sections) {
    ini::IniFile file;
    for (const auto& [name, keys] : sections) {
        // Adding the section before its keys lets one without keys exist too, as the empty
        // Asset_US100 case below needs.
        file.add_section(QString::fromUtf8(name));
        for (const auto& [key, value] : keys) file.set(QString::fromUtf8(name), key, QString::fromUtf8(value));
    }
    return file;
}

TEST(AssetConfigs, WithoutAFileTheTableIsTheFourBuiltIns) {
    expect_table(build_asset_configs(nullptr), {XAUUSD, US100, BTCUSD, USDJPY});
    const ini::IniFile no_sections;
    expect_table(build_asset_configs(&no_sections), {XAUUSD, US100, BTCUSD, USDJPY});
}

TEST(AssetConfigs, FileSections) {
    // The array behind each expected list lives as long as the cases array, because the braces
    // initialise it in place. A Case copied somewhere longer-lived would keep a dangling list.
    struct Case {
        const char* name;
        ini::IniFile file;
        std::initializer_list<Entry> expected;
    };
    // File symbols come first, in file order, then the built-ins not named there. Keys missing
    // from a section take plain defaults (0.01, 1, USD, 0.01, no limits), not the built-in's
    // values, so XAUUSD with only lot_size drops from contract size 100 to 1. An unreadable number
    // discards the whole section in favour of the symbol's built-in, or of XAUUSD's values for an
    // unknown symbol. Asset_XAU_USD and Asset_XAU/USD both become XAU/USD: the second sets lot
    // size 0.4, the first fixes the position.
    const Case cases[] = {
        {"section_replaces_the_builtin_as_a_whole",
         asset_file({{"Asset_XAUUSD", {{"lot_size", "0.02"}}}}),
         {{"XAUUSD", 0.02, 1.0, "USD", 0.01, {0.0, 0.0}}, US100, BTCUSD, USDJPY}},
        {"underscore_becomes_slash",
         asset_file({{"Asset_XAU_USD", {{"contract_size", "100"}, {"unit", "Points"}}}}),
         {{"XAU/USD", 0.01, 100.0, "Points", 0.01, {0.0, 0.0}}, XAUUSD, US100, BTCUSD, USDJPY}},
        {"lower_case_prefix_is_ignored",
         asset_file({{"asset_EURUSD", {{"lot_size", "0.5"}}}, {"Settings", {{"lot_size", "0.5"}}}}),
         {XAUUSD, US100, BTCUSD, USDJPY}},
        {"file_entries_come_first",
         asset_file({{"Asset_GBPUSD", {{"sl_default", "15"}, {"tp_default", "30.5"}, {"tick_size", "0.0001"},
                                       {"contract_size", "100000"}, {"unit", "pips"}, {"lot_size", "0.1"}}}}),
         {{"GBPUSD", 0.1, 100000.0, "pips", 0.0001, {15.0, 30.5}}, XAUUSD, US100, BTCUSD, USDJPY}},
        {"bad_number_of_an_unknown_symbol_gives_the_xauusd_entry",
         asset_file({{"Asset_EURUSD", {{"contract_size", "abc"}}}}),
         {{"EURUSD", 0.01, 100, "USD", 0.01, {10.0, 20.0}}, XAUUSD, US100, BTCUSD, USDJPY}},
        {"bad_number_of_a_builtin_symbol_gives_its_own_entry",
         asset_file({{"Asset_BTCUSD", {{"tick_size", ""}}}, {"Asset_US100", {{"lot_size", "2"}}}}),
         {BTCUSD, {"US100", 2.0, 1.0, "USD", 0.01, {0.0, 0.0}}, XAUUSD, USDJPY}},
        {"later_section_for_the_same_symbol_wins_in_the_first_place",
         asset_file({{"Asset_XAU_USD", {{"lot_size", "0.3"}}}, {"Asset_US100", {}}, {"Asset_XAU/USD", {{"lot_size", "0.4"}}}}),
         {{"XAU/USD", 0.4, 1.0, "USD", 0.01, {0.0, 0.0}}, {"US100", 0.01, 1.0, "USD", 0.01, {0.0, 0.0}}, XAUUSD,
          BTCUSD, USDJPY}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expect_table(build_asset_configs(&c.file), c.expected);
    }
}

TEST(AssetConfigs, EntriesAreNeverSharedBetweenSymbolsOrBuilds) {
    // "x" is not a number, so EURUSD takes XAUUSD's values, the case where two symbols could end
    // up pointing at one object.
    const auto file = asset_file({{"Asset_EURUSD", {{"lot_size", "x"}}}});
    AssetTable table = build_asset_configs(&file);
    // The leverage rule writes into the current entry; the XAUUSD entry must not see it.
    table.at(QStringLiteral("EURUSD"))->leverage = 200;
    EXPECT_FALSE(table.at(QStringLiteral("XAUUSD"))->leverage.has_value());
    EXPECT_NE(table.at(QStringLiteral("EURUSD")), table.at(QStringLiteral("XAUUSD")));

    // This table exists before the write below, so a shared object would show 0.5 here as well.
    // The built-in lookup after it shows that the source entry is untouched too.
    AssetTable later = build_asset_configs(nullptr);
    table.at(QStringLiteral("XAUUSD"))->lot_size = 0.5;
    EXPECT_DOUBLE_EQ(later.at(QStringLiteral("XAUUSD"))->lot_size, 0.01);
    EXPECT_DOUBLE_EQ(builtin_asset_config(QStringLiteral("XAUUSD"))->lot_size, 0.01);
    // The lookup itself has no XAUUSD fallback: an unknown symbol gives null, and only building a
    // table fills in a substitute.
    EXPECT_EQ(builtin_asset_config(QStringLiteral("EURUSD")), nullptr);
}

// The file as it lies beside the program.
AssetTable table_from_file(const std::string& bytes) {
    // The directory is deleted when this function returns, so the load has to finish reading
    // before then.
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("asset_configs.ini"));
    test::write_file(path, bytes);
    return load_asset_configs(path);
}

TEST(AssetConfigFile, ReadsTheProgramsIniDialect) {
    // Covers both comment signs, colon and equals as separators, keys in upper case, spaces around
    // keys and values, and a section without the Asset_ prefix, whose lot_size of 9 must reach no
    // entry.
    expect_table(table_from_file("# gold in grams\n"
                                 "[Asset_XAU_USD]\n"
                                 "  LOT_SIZE : 0.05\n"
                                 "; a comment line\n"
                                 "contract_size=100\n"
                                 "unit = Ounces \n"
                                 "\n"
                                 "[Other]\n"
                                 "lot_size = 9\n"
                                 "[Asset_GBPUSD]\n"
                                 "unit = pips\n"),
                 {{"XAU/USD", 0.05, 100.0, "Ounces", 0.01, {0.0, 0.0}},
                  {"GBPUSD", 0.01, 1.0, "pips", 0.01, {0.0, 0.0}}, XAUUSD, US100, BTCUSD, USDJPY});
    // The directory exists but the file does not; a missing file gives just the built-ins.
    QTemporaryDir empty;
    expect_table(load_asset_configs(QDir(empty.path()).filePath(QStringLiteral("asset_configs.ini"))),
                 {XAUUSD, US100, BTCUSD, USDJPY});
}

TEST(AssetConfigFile, AFileTheReaderRejectsIsIgnoredAsAWhole) {
    // Each input has an EURUSD section, so a partial read would show up as a fifth entry. Key
    // names clash regardless of case, as lot_size and Lot_Size do.
    const struct {
        const char* name;
        std::string bytes;
    } files[] = {
        {"section_twice", "[Asset_EURUSD]\nlot_size = 1\n[Asset_EURUSD]\nlot_size = 2\n"},
        {"key_twice", "[Asset_EURUSD]\nlot_size = 1\nLot_Size = 2\n"},
        {"key_before_first_section", "lot_size = 1\n[Asset_EURUSD]\n"},
        {"not_utf8", "[Asset_EURUSD]\nunit = \xff\xfe\n"},
        {"byte_order_mark", "\xef\xbb\xbf[Asset_EURUSD]\nlot_size = 1\n"},
        {"unrecognised_line", "[Asset_EURUSD]\nlot_size 1\n"},
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        expect_table(table_from_file(file.bytes), {XAUUSD, US100, BTCUSD, USDJPY});
    }
}

// The percent rule applies per value, so the file as a whole is still accepted. EURUSD shows the
// fallback by its contract size of 100, where a section that was read would have 1, as US100 does.
TEST(AssetConfigFile, AValueThatCannotBeReadSpoilsOnlyItsSection) {
    // A lone "%" cannot be read under the file's rule; "%%" is a percent sign.
    expect_table(table_from_file("[Asset_EURUSD]\nunit = 5%\n[Asset_US100]\nunit = 5%%\n"),
                 {{"EURUSD", 0.01, 100, "USD", 0.01, {10.0, 20.0}}, {"US100", 0.01, 1.0, "5%", 0.01, {0.0, 0.0}},
                  XAUUSD, BTCUSD, USDJPY});
}

TEST(AssetConfigFile, TheUserFolderFileComesOverTheProgramFile) {
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("program"));
    QDir(dir.path()).mkpath(QStringLiteral("user"));
    const QString program = dir.filePath(QStringLiteral("program/asset_configs.ini"));
    const QString user = dir.filePath(QStringLiteral("user/asset_configs.ini"));
    test::write_file(program, "[Asset_EURUSD]\nlot_size = 0.1\n[Asset_GBPUSD]\nunit = pips\n");
    test::write_file(user, "[Asset_EURUSD]\nlot_size = 0.5\n[Asset_XAUUSD]\nlot_size = 0.02\n");
    const Entry user_eur{"EURUSD", 0.5, 1.0, "USD", 0.01, {0.0, 0.0}};
    const Entry program_gbp{"GBPUSD", 0.01, 1.0, "pips", 0.01, {0.0, 0.0}};
    // EURUSD keeps its place from the program file but takes the user's 0.5. XAUUSD, named only by
    // the user file, follows the program's sections.
    expect_table(load_asset_configs(program, user),
                 {user_eur, program_gbp, {"XAUUSD", 0.02, 1.0, "USD", 0.01, {0.0, 0.0}}, US100, BTCUSD, USDJPY});
    // Either file alone, and neither.
    expect_table(load_asset_configs(dir.filePath(QStringLiteral("none.ini")), user),
                 {user_eur, {"XAUUSD", 0.02, 1.0, "USD", 0.01, {0.0, 0.0}}, US100, BTCUSD, USDJPY});
    expect_table(load_asset_configs(program, dir.filePath(QStringLiteral("none.ini"))),
                 {{"EURUSD", 0.1, 1.0, "USD", 0.01, {0.0, 0.0}}, program_gbp, XAUUSD, US100, BTCUSD, USDJPY});

    // A user file the reader rejects adds nothing, leaves the program file in force and is named.
    test::write_file(user, "[Asset_EURUSD]\nlot_size = 1\n[Asset_EURUSD]\nlot_size = 2\n");
    // Capture has to start before the load and be ended by GetCapturedStderr before the checks, so
    // the log holds only what loading wrote.
    testing::internal::CaptureStderr();
    const AssetTable kept = load_asset_configs(program, user);
    const std::string log = testing::internal::GetCapturedStderr();
    expect_table(kept, {{"EURUSD", 0.1, 1.0, "USD", 0.01, {0.0, 0.0}}, program_gbp, XAUUSD, US100, BTCUSD, USDJPY});
    // One newline means exactly one message, so the accepted program file must not cause a line of
    // its own.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    EXPECT_NE(log.find(user.toStdString()), std::string::npos) << log;
}

}  // namespace
}  // namespace tessaro
