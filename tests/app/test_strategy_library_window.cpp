// The main window's strategy row: the dropdown filled from strategies.json, switching between
// saved strategies, the skip-UI policy, and the create and edit flows with answered dialogs.

#include "app/strategy_library_dialogs.h"
#include "strategy/custom_strategy.h"
#include "trading/trading_system.h"
#include "window_fixtures.h"

#include "support/ui_language.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QGlyphRun>
#include <QPushButton>
#include <QTest>
#include <QTextLayout>

namespace tessaro::test {
namespace {

struct AnsweredDialogs final : StrategyLibraryDialogs {
    void warning(QWidget*, const QString& title, const QString& text) override { shown << title + "|" + text; }
    void information(QWidget*, const QString& title, const QString& text) override { shown << title + "|" + text; }
    // The hook runs before the answer is returned, so a test can look at the window as it stands
    // while the prompt is up. An unset name plays the user cancelling.
    std::optional<QString> get_text(QWidget*, const QString&, const QString&, const QString& initial) override {
        offered << initial;
        if (while_open) while_open();
        return name;
    }
    // A null config means the builder starts on a blank strategy and leaves opened_with empty;
    // editing passes the stored configuration, kept here as JSON text.
    std::optional<BuilderResult> run_builder(StrategyBuilderOwner&, const json::Value* config) override {
        ++builder_runs;
        opened_with = config ? json::write(*config) : std::string();
        if (while_open) while_open();
        return built;
    }
    // Runs while the name prompt and the builder are open.
    std::function<void()> while_open;
    QStringList shown, offered;
    std::optional<QString> name;
    std::optional<BuilderResult> built;
    int builder_runs = 0;
    std::string opened_with;
};

// The smallest configuration these tests use as acceptable: one entry rule. Tests recognise it
// later by its 0.02 lot, so changing that number breaks their checks.
const char* VALID = R"({"lot_size": 0.02, "rules": [{"type": "entry", "indicator": "RANDOM", "action": "buy"}]})";

class StrategyRow : public WindowTest {
protected:
    // A library that the start itself should read has to be written before this call; one written
    // afterwards is seen through a later refresh.
    RecordingWindow& open() {
        // The library's boxes are the test's from the start: a library the start cannot read is
        // told while it runs.
        RecordingWindow& w = make_window(Started::AsBuilt);
        w.set_dialog(&WindowDialogs::strategy_dialogs, dialogs);
        wait_for_start_steps(w);
        return w;
    }
    QString library_path() const { return working() + "/user/strategies.json"; }
    // Takes a vector of pairs, not a map, so the file keeps the caller's order. Names and records
    // are pasted in unescaped, so a name must not hold quotes or backslashes.
    void write_library(const std::vector<std::pair<const char*, std::string>>& records) {
        QDir().mkpath(working() + "/user");
        std::string text = R"({"version": 1, "strategies": {)";
        for (size_t i = 0; i < records.size(); ++i)
            text += (i ? "," : "") + std::string("\"") + records[i].first + "\": " + records[i].second;
        write_file(library_path(), text + "}}");
    }
    // The config is inserted as raw JSON, not as a string, so "{}" gives a record whose
    // configuration is an empty object.
    static std::string record(const char* config, bool realtime = true) {
        return std::string(R"({"config": )") + config + R"(, "realtime_ui_update": )" + (realtime ? "true" : "false") +
               "}";
    }
    // Joins each entry's text and data with "=", so a separator, which has neither, comes out as a
    // bare "=".
    QStringList items(VavororeZiz& w) {
        QStringList out;
        for (int i = 0; i < w.strategy_selector()->count(); ++i)
            out << w.strategy_selector()->itemText(i) + "=" + w.strategy_selector()->itemData(i).toString();
        return out;
    }
    // Selecting by data keeps the tests independent of the displayed language. Qt signals only a
    // change of index, so picking the entry already selected does nothing, and unknown data gives
    // index -1, which clears the selection.
    void pick(VavororeZiz& w, const QString& data) {
        w.strategy_selector()->setCurrentIndex(w.strategy_selector()->findData(data));
    }
    static StrategyLibraryDialogs::BuilderResult built(const char* config, bool realtime) {
        return {StrategyConfig::from_json(json::parse(config)), realtime};
    }
    // The test keeps its own pointer to the dialogs it hands to the window, so it can change
    // answers and read records between steps. The fixture is built anew for each test, so nothing
    // carries over.
    std::shared_ptr<AnsweredDialogs> dialogs = std::make_shared<AnsweredDialogs>();
};

TEST_F(StrategyRow, TheDropdownListsTheLibraryInFileOrderAndARefillNeverSwitches) {
    RecordingWindow& w = open();
    // With no saved strategies the list has no separator either.
    EXPECT_EQ(items(w), (QStringList{"None=__none__", "＋ Thêm chiến lược...=__new__"}));
    // B is written before A so that a list sorted by name would fail.
    write_library({{"B", record(VALID)}, {"A", record(VALID)}});
    w._refresh_strategy_dropdown(QStringLiteral("A"));
    EXPECT_EQ(items(w), (QStringList{"None=__none__", "B=B", "A=A", "=", "＋ Thêm chiến lược...=__new__"}));
    EXPECT_EQ(w.strategy_selector()->currentText(), QStringLiteral("A"));
    // Naming a strategy in a refill only moves the selection; the engine still has none.
    EXPECT_EQ(w.engine()->strategy, nullptr);
    // Without a name the refill keeps the current selection, while a name the library lacks falls
    // back to "__none__".
    w._refresh_strategy_dropdown();
    EXPECT_EQ(w.strategy_selector()->currentText(), QStringLiteral("A"));
    w._refresh_strategy_dropdown(QStringLiteral("Gone"));
    EXPECT_EQ(w.strategy_selector()->currentData().toString(), QStringLiteral("__none__"));
}

// The characters of `text` in `font` that no font the program has draws (the toolkit shows a
// box for each), as code points in hexadecimal.
QStringList undrawn_characters(const QString& text, const QFont& font) {
    QStringList undrawn;
    // Going by code points keeps a character outside the 16-bit range whole instead of splitting
    // it into two surrogates. The full-width plus would be reported as "FF0B".
    for (const char32_t code : text.toUcs4()) {
        const QString character = QString::fromUcs4(&code, 1);
        QTextLayout layout(character, font);
        layout.beginLayout();
        // The layout has glyph runs only for lines it has created, and a line can be created only
        // between beginLayout and endLayout.
        layout.createLine();
        layout.endLayout();
        bool drawn = true;
        // The runs already include Qt's fallback fonts, so glyph index 0, the missing-glyph box,
        // means no available font has the character.
        for (const QGlyphRun& run : layout.glyphRuns())
            for (const quint32 glyph : run.glyphIndexes()) drawn = drawn && glyph != 0;
        if (!drawn) undrawn << QString::number(uint(code), 16).toUpper();
    }
    return undrawn;
}

// The add entry's full-width plus sign is drawn, not a missing-glyph box, in both languages.
TEST_F(StrategyRow, TheAddEntryDrawsEveryCharacter) {
    RecordingWindow& w = open();
    for (const char* language : {"vi", "en"}) {
        SCOPED_TRACE(language);
        set_ui_language(QLatin1String(language));
        w._refresh_strategy_dropdown();
        const QString entry = w.strategy_selector()->itemText(w.strategy_selector()->findData(QStringLiteral("__new__")));
        // Without this check a label that had lost the full-width sign would pass the drawing
        // checks below.
        ASSERT_TRUE(entry.startsWith(QChar(0xFF0B))) << entry.toStdString();
        EXPECT_EQ(undrawn_characters(entry, w.strategy_selector()->font()), QStringList()) << entry.toStdString();
        // The opened list is a separate widget and may have another font than the closed box, so
        // both are checked.
        EXPECT_EQ(undrawn_characters(entry, w.strategy_selector()->view()->font()), QStringList()) << entry.toStdString();
    }
    // The language is shared by the whole process, and other tests compare Vietnamese texts.
    set_ui_language(QStringLiteral("vi"));
}

TEST_F(StrategyRow, PickingPutsAStrategyInForceAndARefusalKeepsTheOneInForce) {
    write_library({{"Good", record(VALID, false)}, {"Empty", record("{}")}});
    RecordingWindow& w = open();
    w._refresh_strategy_dropdown(QStringLiteral("None"));
    pick(w, "Good");
    // The raw pointer is kept so that the check after the refusal can show the engine still holds
    // the same object, not an equal one built again.
    auto* in_force = dynamic_cast<CustomStrategy*>(w.engine()->strategy.get());
    ASSERT_NE(in_force, nullptr);
    EXPECT_EQ(in_force->settings.lot_size, 0.02);
    EXPECT_EQ(w.strategy_in_force(), QStringLiteral("Good"));
    EXPECT_TRUE(w.strategy_loaded());
    EXPECT_TRUE(w.realtime_ui_off_wanted());
    EXPECT_FALSE(w.edit_strategy_button()->isHidden());

    pick(w, "Empty");
    EXPECT_EQ(dialogs->shown, QStringList{"Lỗi|Chiến lược \"Empty\" không hợp lệ."});
    // The pick had already moved the selection to "Empty", so the window has to move it back after
    // refusing.
    EXPECT_EQ(w.strategy_selector()->currentText(), QStringLiteral("Good"));
    EXPECT_EQ(w.engine()->strategy.get(), in_force);

    pick(w, "__none__");
    EXPECT_EQ(w.engine()->strategy, nullptr);
    EXPECT_FALSE(w.strategy_in_force());
    EXPECT_FALSE(w.strategy_loaded());
    EXPECT_TRUE(w.edit_strategy_button()->isHidden());
}

TEST_F(StrategyRow, SkipModeOnlyWhileAStrategyWithoutRealtimeUpdatesTradesAutomatically) {
    RecordingWindow& w = open();
    // Counts through all eight combinations, one bit per condition. For example 5 is realtime off
    // and a strategy loaded but auto trading off, so updates are not skipped; only 7 has all
    // three.
    for (int bits = 0; bits < 8; ++bits) {
        w.set_realtime_ui_off_wanted(bits & 1);
        w.set_auto_trading_on(bits & 2);
        w.set_strategy_loaded(bits & 4);
        w.update_ui_update_policy();
        EXPECT_EQ(w.ui_updates_skipped(), bits == 7) << bits;
        EXPECT_EQ(w.engine()->skip_ui_update, bits == 7) << bits;
    }
}

TEST_F(StrategyRow, CreatingValidatesAppliesStoresAndSelectsTheStrategy) {
    write_library({{"S1", record(VALID)}, {"S2", record(VALID)}});
    RecordingWindow& w = open();
    // The padding checks that the name is trimmed before it is stored and shown.
    dialogs->name = QStringLiteral("  Mine  ");
    dialogs->built = built(VALID, false);
    EXPECT_TRUE(w._create_new_strategy());
    // With two strategies saved, the prompt suggests number 3.
    EXPECT_EQ(dialogs->offered, QStringList{"Strategy 3"});
    EXPECT_EQ(dialogs->opened_with, "");
    EXPECT_EQ(w.strategy_selector()->currentText(), QStringLiteral("Mine"));
    EXPECT_EQ(w.strategy_in_force(), QStringLiteral("Mine"));
    const StrategyLibraryLoad stored = load_strategy_library(library_path());
    // A fatal check, because the lines below index the third entry.
    ASSERT_EQ(stored.library.size(), 3u);
    EXPECT_EQ(stored.library.entries()[2].first, QStringLiteral("Mine"));
    EXPECT_FALSE(stored.library.entries()[2].second.realtime_ui_update);
    EXPECT_FALSE(stored.library.entries()[2].second.updated_at.isEmpty());

    // Editing stores the new configuration in place; the builder opens on the stored one.
    dialogs->built = built(R"({"lot_size": 0.5, "rules": [{"type": "entry", "indicator": "RANDOM", "action": "sell"}]})", true);
    w.edit_current_strategy();
    EXPECT_NE(dialogs->opened_with.find("0.02"), std::string::npos);
    const StrategyLibraryLoad edited = load_strategy_library(library_path());
    EXPECT_EQ(edited.library.entries()[2].first, QStringLiteral("Mine"));
    EXPECT_EQ(json::write(*edited.library.entries()[2].second.config).find("0.5") != std::string::npos, true);
    // The edit also reaches the engine: the strategy in force now trades the new lot, not only the
    // file.
    EXPECT_EQ(dynamic_cast<CustomStrategy*>(w.engine()->strategy.get())->settings.lot_size, 0.5);
}

// "＋ Thêm chiến lược..." is an action picked in the list, not a strategy: while its name is asked
// and its builder is open, the list shows the strategy in force (at 1366 px the squeezed list
// showed the action's words cut to "＋ Thêm chi").
TEST_F(StrategyRow, PickingTheNewEntryShowsTheStrategyInForceWhileTheBuilderIsOpen) {
    write_library({{"S1", record(VALID)}});
    RecordingWindow& w = open();
    pick(w, "S1");
    ASSERT_EQ(w.strategy_in_force(), QStringLiteral("S1"));
    QStringList shown_while_open;
    // Both the name prompt and the builder call this hook, hence two recorded texts for one
    // creation.
    dialogs->while_open = [&] { shown_while_open << w.strategy_selector()->currentText(); };
    dialogs->name = QStringLiteral("Mine");
    pick(w, "__new__");
    ASSERT_TRUE(QTest::qWaitFor([this] { return dialogs->builder_runs == 1; }));
    EXPECT_EQ(shown_while_open, (QStringList{"S1", "S1"}));
    // Nothing built: the strategy in force stays, named in the list.
    EXPECT_EQ(w.strategy_selector()->currentText(), QStringLiteral("S1"));
    EXPECT_EQ(w.strategy_in_force(), QStringLiteral("S1"));
}

TEST_F(StrategyRow, NamePromptRefusals) {
    write_library({{"Taken", record(VALID)}});
    RecordingWindow& w = open();
    struct Case {
        const char* typed;
        const char* shown;
    };
    // Reserved names are refused whatever their case and with either the ASCII or the full-width
    // plus, and so are the entries' internal data values. The blank name shows that trimming comes
    // before the emptiness check.
    const Case cases[] = {
        {"   ", "Lỗi|Tên chiến lược không được để trống."},
        {"NONE", "Lỗi|Tên chiến lược này được hệ thống sử dụng. Hãy chọn tên khác."},
        {"+ THÊM CHIẾN LƯỢC...", "Lỗi|Tên chiến lược này được hệ thống sử dụng. Hãy chọn tên khác."},
        {"＋ Thêm chiến lược...", "Lỗi|Tên chiến lược này được hệ thống sử dụng. Hãy chọn tên khác."},
        {"__new__", "Lỗi|Tên chiến lược này được hệ thống sử dụng. Hãy chọn tên khác."},
        {"__none__", "Lỗi|Tên chiến lược này được hệ thống sử dụng. Hãy chọn tên khác."},
        {"Taken", "Thông báo|Tên chiến lược đã tồn tại. Hãy chọn chiến lược đó để chỉnh sửa."},
    };
    for (const Case& c : cases) {
        dialogs->shown.clear();
        dialogs->name = QString::fromUtf8(c.typed);
        EXPECT_FALSE(w._prompt_new_strategy_name());
        EXPECT_EQ(dialogs->shown, QStringList{QString::fromUtf8(c.shown)}) << c.typed;
    }
    // Unlike reserved names, saved names are compared with case, so "taken" is accepted beside
    // "Taken".
    dialogs->name = QStringLiteral("taken");
    EXPECT_EQ(w._prompt_new_strategy_name(), QStringLiteral("taken"));
    // A cancelled prompt ends the creation silently: no message and no builder.
    dialogs->name.reset();
    dialogs->shown.clear();
    EXPECT_FALSE(w._create_new_strategy());
    EXPECT_TRUE(dialogs->shown.isEmpty());
    EXPECT_EQ(dialogs->builder_runs, 0);
}

TEST_F(StrategyRow, AnInvalidBuildIsRefusedAndTheStrategyInForceStaysNamed) {
    write_library({{"Good", record(VALID)}});
    RecordingWindow& w = open();
    w._refresh_strategy_dropdown(QStringLiteral("None"));
    pick(w, "Good");
    dialogs->name = QStringLiteral("New");
    // The refusal counts rules from 1, so the only rule is "số 1".
    dialogs->built = built(R"({"rules": [{"type": "entry", "indicator": "SMA", "params": [0], "condition": ">"}]})", true);
    EXPECT_FALSE(w._create_new_strategy());
    EXPECT_EQ(dialogs->shown, QStringList{"Lỗi|Cấu hình chiến lược chưa hợp lệ hoặc chưa có Rule.\nRule số 1 không hợp lệ."});
    // A rule naming an indicator the executor does not have is refused naming it.
    dialogs->shown.clear();
    dialogs->name = QStringLiteral("New");
    dialogs->built = built(R"({"rules": [{"type": "entry", "indicator": "MissingInd", "condition": ">"}]})", true);
    EXPECT_FALSE(w._create_new_strategy());
    EXPECT_EQ(dialogs->shown, QStringList{"Lỗi|Cấu hình chiến lược chưa hợp lệ hoặc chưa có Rule.\n"
                                          "Rule số 1: chỉ báo \"MissingInd\" không có trên biểu đồ"});
    EXPECT_EQ(w.strategy_selector()->currentText(), QStringLiteral("Good"));
    EXPECT_FALSE(w.edit_strategy_button()->isHidden());
    // A refused build leaves the file as it was, with "Good" alone.
    EXPECT_EQ(load_strategy_library(library_path()).library.size(), 1u);
}

TEST_F(StrategyRow, AnUnreadableLibraryIsToldOnceAndKeptAsideBeforeTheNextSave) {
    QDir().mkpath(working() + "/user");
    write_file(library_path(), "{\"broken");
    RecordingWindow& w = open();
    w._refresh_strategy_dropdown();
    w._refresh_strategy_dropdown();
    // Gives a box queued by the start or either refresh time to appear before they are counted.
    run_events_for(10);
    EXPECT_EQ(dialogs->shown.size(), 1);
    dialogs->name = QStringLiteral("Fresh");
    dialogs->built = built(VALID, true);
    EXPECT_TRUE(w._create_new_strategy());
    // The suffix after "bad-" varies, so the copy is found by pattern; exactly one must exist,
    // holding the broken text unchanged.
    const QStringList kept = QDir(working() + "/user").entryList({"strategies.json.bad-*"}, QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(read_file(working() + "/user/" + kept[0]), "{\"broken");
    EXPECT_EQ(load_strategy_library(library_path()).library.size(), 1u);
}

}  // namespace
}  // namespace tessaro::test
