// Custom strategies on the window's own charts: the position gate over restored records, and a
// plug-in indicator that the builder offers, the check lets through and the replay evaluates.

#include "chart_window_fixtures.h"
#include "common/desk_seam.h"
#include "data_loading_fixtures.h"
#include "strategy_window_fixtures.h"

#include "chart/skip_mode_popup.h"
#include "indicators/plugins/plugin_files.h"
#include "indicators/plugins/plugin_registry.h"
#include "indicators/plugins/python_runtime.h"
#include "strategy/builder/custom_strategy_dialog.h"
#include "strategy/builder/rule_editor_dialog.h"
#include "support/clock.h"
#include "support/ui_text.h"
#include "trading/trading_system.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QSlider>
#include <QSplitter>
#include <QTest>

namespace tessaro::test {
namespace {

// A panel plug-in whose one line is the close less its `level` parameter.
const char* GATE_PLUGIN = R"(INDICATOR = {
    "id": "USER_GATE",
    "pane": "panel",
    "params": [{"name": "level", "type": "float", "default": 0.0, "min": 0.0, "max": 1000000000.0}],
    "outputs": {"gap": {"type": "line"}},
}


def calculate(data, params):
    return {"gap": data["close"] - params["level"]}
)";

class StrategyReplayTest : public ChartWindowTest {
protected:
    ChartsWindow& with_chart() {
        ChartsWindow& w = make_charts_window();
        load(w, two_days());
        w.processor()->set_current_file(dir.path() + "/XAUUSD.parquet");
        w.loading_session()->name_symbol("XAUUSD");
        set_start(w, at(2024, 3, 4, 12, 7));
        w.set_dialog(&WindowDialogs::strategy_dialogs, dialogs);
        fund_account(*w.trading_desk(), 10000.0);
        w.add_new_chart();
        return w;
    }
    // Auto on and `steps` replay steps of the master.
    static void run_auto(ChartsWindow& w, int steps) {
        w.auto_trade_button()->setChecked(true);
        ChartWidget* master = w.chart_list().front();
        for (int i = 0; i < steps; ++i) master->advance_backtest();
    }
    std::shared_ptr<ScriptedDialogs> dialogs = std::make_shared<ScriptedDialogs>();
};

TEST_F(StrategyReplayTest, RecordsFlaggedClosedDoNotCountAgainstThePositionLimit) {
    ChartsWindow& w = with_chart();
    const json::Document config = json::parse(
        R"({"max_positions": 3, "lot_size": 0.01,
            "rules": [{"type": "entry", "indicator": "close", "condition": ">", "value": 0, "action": "buy"}]})");
    ASSERT_TRUE(w._apply_saved_strategy_config(QStringLiteral("Gate"), &config));
    for (const char* record : {R"({"type": "buy", "open_price": 2000.0, "lot_size": 0.01, "is_open": true})",
                               R"({"type": "buy", "open_price": 2000.0, "lot_size": 0.01, "is_open": false})",
                               R"({"type": "buy", "open_price": 2000.0, "lot_size": 0.01})"})
        engine_of(*w.trading_desk()).restore_position(PositionRecord::from_json(json::parse(record)));
    ChartWidget* master = w.chart_list().front();
    const frame::FramePtr closed = master->bars()->slice(0, 20);
    const auto step = master->execute_auto_strategy(closed, 19, at(2024, 3, 4, 12, 7), 2000.0, 2000.3);
    EXPECT_NE(step.message, QString::fromUtf8("Đạt giới hạn 3 lệnh"));
    EXPECT_EQ(step.result, std::optional<bool>(true)) << step.message.toStdString();
    EXPECT_EQ(w.engine()->positions().size(), 4u);
}

// "RSI50" at 1.00 lot with a 5 $ stop: 0.05 of price, inside the replay's 0.30 spread, so the
// entry's own fill would find its stop crossed (trade 1 was stopped 25 s after it opened, -58.55 $,
// and trade 2 -13.02 $). Through the window's replay with auto trading on, nothing is booked; the
// step's answer names the entry group, the level and the quote.
TEST_F(StrategyReplayTest, AnEntryWhoseMoneyStopLandsInsideTheSpreadIsNotPlaced) {
    ChartsWindow& w = with_chart();
    const json::Document config = json::parse(
        R"({"lot_size": 1.0, "sl_usd": 5.0, "tp_usd": 100.0, "time_limit_enabled": false,
            "rules": [{"type": "entry", "indicator": "close", "condition": ">", "value": 0, "action": "buy"}]})");
    ASSERT_TRUE(w._apply_saved_strategy_config(QStringLiteral("RSI50"), &config));
    ChartWidget* master = w.chart_list().front();
    const frame::FramePtr closed = master->bars()->slice(0, 20);
    const auto step = master->execute_auto_strategy(closed, 19, at(2024, 3, 4, 12, 7), 2000.0, 2000.3);
    EXPECT_EQ(step.result, std::nullopt);
    EXPECT_EQ(step.message,
              QString::fromUtf8("Entry [default]: lệnh BUY không được đặt vì Stop Loss 2000.25 đã bị vượt ngay khi khớp "
                                "(giá Bid 2000.00, Ask 2000.30)."));
    EXPECT_TRUE(w.engine()->positions().empty());
    run_auto(w, 120);
    EXPECT_TRUE(w.engine()->positions().empty()) << "placed with its stop at "
                                                 << w.engine()->positions()[0].stop_loss.value_or(0.0);
    EXPECT_TRUE(w.engine()->trade_history().empty()) << w.engine()->trade_history()[0].close_note.value_or(QString()).toStdString();
}

// A saved strategy of one buy rule at 0.01 lot, with `extra` settings.
std::string buy_strategy(const char* rule, const char* extra, bool realtime) {
    return std::string(R"({"config": {"lot_size": 0.01, "time_limit_enabled": false, )") + extra +
           R"(, "rules": [)" + rule + R"(]}, "realtime_ui_update": )" + (realtime ? "true" : "false") + "}";
}

// The strategy row and the line beside it, through the window as the trader has them: a saved
// strategy picked in the row's list, Auto and Play clicked, the replay run on, Pause clicked.
class StrategyLineTest : public StrategyReplayTest {
protected:
    // The library holds `record` as "Run", and `other` as "Other" when given.
    ChartsWindow& shown_with(const char* language, const std::string& record, const std::string& other = {}) {
        QDir().mkpath(working() + "/user");
        write_file(working() + "/user/strategies.json",
                   R"({"version": 1, "strategies": {"Run": )" + record +
                       (other.empty() ? std::string() : R"(, "Other": )" + other) + "}}");
        ChartsWindow& w = shown_on_two_days(
            QStringLiteral("[Settings]\nui_language = %1\nlevel_based_training = False\n").arg(QLatin1String(language)));
        w.set_dialog(&WindowDialogs::strategy_dialogs, dialogs);
        w.loading_session()->name_symbol("XAUUSD");
        fund_account(*w.trading_desk(), 10000.0);
        return w;
    }
    // A click opens the row's list; the arrow keys go to the strategy, Enter picks it (the list
    // takes no release of a click in its first moments, as that of the click that opened it).
    static void pick_in_list(ChartsWindow& w, const QString& name) {
        QComboBox* list = w.strategy_selector();
        QTest::mouseClick(list, Qt::LeftButton);
        QAbstractItemView* view = list->view();
        ASSERT_TRUE(wait_until([view] { return view->isVisible(); }));
        const int wanted = list->findData(name);
        for (int keys = 0; view->currentIndex().row() != wanted && keys < list->count(); ++keys)
            QTest::keyClick(view, view->currentIndex().row() < wanted ? Qt::Key_Down : Qt::Key_Up);
        QTest::keyClick(view, Qt::Key_Return);
        ASSERT_TRUE(wait_until([view] { return !view->isVisible(); }));
        ASSERT_EQ(list->currentData().toString(), name);
    }
    // Auto and Play clicked, the replay run at full speed for `minutes` of replay time, then Pause
    // clicked; no window asked anything meanwhile.
    static void run_auto_for(ChartsWindow& w, int minutes) {
        QTest::mouseClick(w.auto_trade_button(), Qt::LeftButton);
        ASSERT_TRUE(w.auto_trade_button()->isChecked());
        play_for(w, minutes);
    }
    // Play clicked, the replay run at full speed for `minutes` of replay time, then Pause clicked;
    // no window asked anything meanwhile.
    static void play_for(ChartsWindow& w, int minutes) {
        w.replay_speed_slider()->setValue(w.replay_speed_slider()->maximum());
        ChartWidget* master = w.chart_list().front();
        const DateTime until = master->current_time().value().add_seconds(60.0 * minutes);
        QTest::mouseClick(w.run_pause_button(), Qt::LeftButton);
        ASSERT_TRUE(wait_until([&] { return *master->current_time() >= until || !master->is_backtest_running(); }));
        ASSERT_TRUE(master->is_backtest_running()) << "the replay stopped at " << master->current_time()->isoformat(' ');
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        QTest::mouseClick(w.run_pause_button(), Qt::LeftButton);
        ASSERT_FALSE(master->is_backtest_running());
    }
    static QLabel* line_of(ChartsWindow& w) { return w.findChild<QLabel*>(QStringLiteral("strategyRefusalLine")); }
    // How the engine refuses the strategy's entries.
    enum class Refusal { None, PositionLimit, CapitalLock };
    // The lock a margin call puts on new trades, ending `seconds` from now; none at 0.
    static void lock_new_trades(ChartsWindow& w, double seconds) {
        TradingSystem& engine = engine_of(*w.trading_desk());
        if (seconds <= 0) {
            engine.trading_lock_until.reset();
            return;
        }
        engine.trading_lock_until = program_clock().now().add_seconds(seconds);
        engine.trading_lock_reason = QStringLiteral("margin_call");
    }
    // Told as 9 minutes while the first step comes within half a minute of the lock.
    static constexpr double LOCK_SECONDS = 9.5 * 60 - 1;
};

// "RSI(14) > 0 → BUY" with a 0.01 $ stop-loss, inside the spread at every bar, placed nothing over
// 30 replay minutes and nothing said so. Now the line beside the strategy's row tells why, once,
// in either language and in skip mode too, where the replay runs on; nothing is booked and no box
// stops the replay. A strategy the engine refuses shows the engine's own words; one that places
// shows nothing new there.
TEST_F(StrategyLineTest, AStrategyThatPlacesNothingSaysWhyBesideItsRow) {
    const char* rsi = R"({"type": "entry", "indicator": "RSI", "params": [14], "condition": ">", "value": 0, "action": "buy"})";
    const char* close = R"({"type": "entry", "indicator": "close", "condition": ">", "value": 0, "action": "buy"})";
    const struct {
        const char* name;
        const char* rule;
        const char* extra;
        Refusal refusal;
        const char* told_vi;  // how the line begins; none: it says nothing
        const char* told_en;
    } rows[] = {
        {"stop inside the spread", rsi, R"("sl_usd": 0.01)", Refusal::None,
         "Entry [default]: lệnh BUY không được đặt vì Stop Loss ",
         "Entry [default]: the BUY order was not placed, as its Stop Loss "},
        {"refused by the engine", close, R"("sl_usd": 0)", Refusal::PositionLimit,
         "Entry [default]: lệnh BUY không được đặt: Quá giới hạn vị thế",
         "Entry [default]: the BUY order was not placed: Position limit reached"},
        // The lock's own words, with its time left, where the engine's tag is no words.
        {"the margin call's lock", close, R"("sl_usd": 0)", Refusal::CapitalLock,
         "Entry [default]: lệnh BUY không được đặt: Tài khoản đang bị khóa mở lệnh mới sau Margin Call (9 phút còn lại).",
         "Entry [default]: the BUY order was not placed: New trades are locked after a Margin Call (9 minutes remaining)."},
        {"placed", close, R"("sl_usd": 0)", Refusal::None, nullptr, nullptr},
    };
    for (const auto& row : rows)
        for (const char* language : {"vi", "en"})
            for (const bool realtime : {true, false}) {
                SCOPED_TRACE(std::string(row.name) + " " + language + (realtime ? "" : " skip mode"));
                // Closed as the program closes: a window only dropped while its strategy's
                // booking was still being written leaves its session mark, which the next
                // window's start tells.
                end_window();
                ChartsWindow& w = shown_with(language, buy_strategy(row.rule, row.extra, realtime));
                if (row.refusal == Refusal::PositionLimit) w.trading_desk()->set_max_positions(0);
                if (row.refusal == Refusal::CapitalLock) lock_new_trades(w, LOCK_SECONDS);
                pick_in_list(w, QStringLiteral("Run"));
                ChartWidget* master = w.chart_list().front();
                QSignalSpy told(master, &ChartWidget::strategy_entry_refused);
                run_auto_for(w, 30);
                EXPECT_EQ(w.ui_updates_skipped(), !realtime);

                QLabel* line = line_of(w);
                ASSERT_NE(line, nullptr) << "nothing beside the strategy's row tells it";
                if (!row.told_vi) {
                    EXPECT_FALSE(w.engine()->positions().empty()) << "the strategy placed nothing";
                    EXPECT_EQ(told.count(), 0);
                    EXPECT_TRUE(line->text().isEmpty()) << line->text().toStdString();
                    continue;
                }
                EXPECT_TRUE(w.engine()->positions().empty());
                EXPECT_TRUE(w.engine()->trade_history().empty());
                EXPECT_EQ(told.count(), 1) << "told again while the same refusal repeats";
                const QString begins = QString::fromUtf8(std::string(language) == "en" ? row.told_en : row.told_vi);
                EXPECT_TRUE(line->text().startsWith(begins)) << line->text().toStdString();
                if (!told.isEmpty()) {
                    EXPECT_EQ(line->text(), ui_text(told.front().front().toString()));
                }
                EXPECT_TRUE(popup_texts(w).empty()) << popup_texts(w).front().toStdString();

                // Beside the row: just under the strategy's list and Auto, from the row's left
                // edge, in the window and wholly shown.
                const QRect list = QRect(w.strategy_selector()->mapTo(&w, QPoint(0, 0)), w.strategy_selector()->size());
                const QRect button = QRect(w.auto_trade_button()->mapTo(&w, QPoint(0, 0)), w.auto_trade_button()->size());
                const QRect shown(line->mapTo(&w, QPoint(0, 0)), line->size());
                EXPECT_TRUE(line->isVisible());
                // Nothing between: the control strip's own margins and the panel's spacing.
                EXPECT_GE(shown.top(), std::max(list.bottom(), button.bottom()));
                EXPECT_LE(shown.top() - std::max(list.bottom(), button.bottom()), 16);
                EXPECT_LE(std::abs(shown.left() + line->contentsMargins().left() - list.left()), 2);
                EXPECT_TRUE(w.rect().contains(shown));
                EXPECT_GE(line->height(), line->heightForWidth(line->width())) << "the line's words are cut";
            }
}

// In skip mode the run's panel ("Backtest Skip Mode") stays open over the window while the replay
// runs on, and the line beside the strategy's row tells why nothing was placed: the panel leaves
// the line's words in sight, with the panel below the charts as tall as the trader dragged it.
// Centred on the screen, the panel covered the line whenever the line ran under the screen's middle.
TEST_F(StrategyLineTest, TheSkipModePanelLeavesTheRefusalLineInSight) {
    const char* rsi = R"({"type": "entry", "indicator": "RSI", "params": [14], "condition": ">", "value": 0, "action": "buy"})";
    for (const char* language : {"vi", "en"})
        for (const int charts_px : {200, 300, 420}) {
            SCOPED_TRACE(std::string(language) + ", the charts " + std::to_string(charts_px) + " px high");
            end_window();
            ChartsWindow& w = shown_with(language, buy_strategy(rsi, R"("sl_usd": 0.01)", false));
            QSplitter* splitter = w.main_splitter_widget();
            const int whole = splitter->sizes().value(0) + splitter->sizes().value(1);
            splitter->setSizes({charts_px, whole - charts_px});
            flush();
            pick_in_list(w, QStringLiteral("Run"));
            ASSERT_NO_FATAL_FAILURE(run_auto_for(w, 30));
            ASSERT_TRUE(w.ui_updates_skipped());
            QLabel* line = line_of(w);
            ASSERT_TRUE(line && line->isVisible() && !line->text().isEmpty()) << "the line tells nothing";
            QList<detail::SkipModePopup*> panels = w.chart_list().front()->findChildren<detail::SkipModePopup*>();
            panels.removeIf([](const detail::SkipModePopup* panel) { return !panel->isVisible(); });
            ASSERT_EQ(panels.size(), 1) << "no skip mode panel";
            const QRect words(line->mapToGlobal(line->contentsRect().topLeft()), line->contentsRect().size());
            const QRect panel = panels.front()->frameGeometry();
            EXPECT_FALSE(panel.intersects(words))
                << "the panel " << panel.x() << "," << panel.y() << " " << panel.width() << "x" << panel.height()
                << " over the line " << words.x() << "," << words.y() << " " << words.width() << "x" << words.height();
            EXPECT_TRUE(panels.front()->screen()->availableGeometry().contains(panel));
        }
}

// The line tells the strategy in force: another strategy picked in the row's list, by the trader's
// keys, takes the last one's refusal away, in either language.
TEST_F(StrategyLineTest, AnotherStrategyPutInForceClearsTheLastOnesRefusal) {
    const char* rsi = R"({"type": "entry", "indicator": "RSI", "params": [14], "condition": ">", "value": 0, "action": "buy"})";
    const char* close = R"({"type": "entry", "indicator": "close", "condition": ">", "value": 0, "action": "buy"})";
    for (const char* language : {"vi", "en"}) {
        SCOPED_TRACE(language);
        end_window();
        ChartsWindow& w = shown_with(language, buy_strategy(rsi, R"("sl_usd": 0.01)", true),
                                     buy_strategy(close, R"("sl_usd": 0)", true));
        pick_in_list(w, QStringLiteral("Run"));
        run_auto_for(w, 30);
        QLabel* line = line_of(w);
        ASSERT_NE(line, nullptr);
        ASSERT_FALSE(line->text().isEmpty()) << "the refusing strategy told nothing";
        pick_in_list(w, QStringLiteral("Other"));
        EXPECT_TRUE(line->text().isEmpty()) << "the last strategy's refusal stands: " << line->text().toStdString();
    }
}

// Under the margin call's lock the strategy's refused entry is told in its line while the run goes
// on; the line clears once the strategy places an entry again (the lock over), tells a new lock
// again, and clears when Auto goes off. The trader's own BUY under the lock is still told in the
// lock's box, which stops automatic trading and the replay.
TEST_F(StrategyLineTest, UnderTheLockTheStrategysLineTellsAndClearsAndTheTradersBuyKeepsItsBox) {
    const char* close = R"({"type": "entry", "indicator": "close", "condition": ">", "value": 0, "action": "buy"})";
    for (const char* language : {"vi", "en"}) {
        SCOPED_TRACE(language);
        end_window();
        ChartsWindow& w = shown_with(language, buy_strategy(close, R"("sl_usd": 0, "max_positions": 1)", true));
        pick_in_list(w, QStringLiteral("Run"));
        QLabel* line = line_of(w);
        ASSERT_NE(line, nullptr);
        const QString lock = ui_text(QString::fromUtf8("Tài khoản đang bị khóa mở lệnh mới sau Margin Call (9 phút còn lại)."));
        const QString locked_words = ui_text(QString::fromUtf8("Entry [default]: lệnh BUY không được đặt: ") + lock);

        lock_new_trades(w, LOCK_SECONDS);
        ASSERT_NO_FATAL_FAILURE(run_auto_for(w, 5));
        EXPECT_EQ(line->text(), locked_words);
        EXPECT_TRUE(w.engine()->positions().empty());

        lock_new_trades(w, 0);
        ASSERT_NO_FATAL_FAILURE(play_for(w, 5));
        EXPECT_EQ(w.engine()->positions().size(), 1u) << "the strategy placed nothing once the lock ended";
        EXPECT_TRUE(line->text().isEmpty()) << "the lock's refusal stands: " << line->text().toStdString();

        w.trading_desk()->close_all_positions(2000.0, 2000.3, *w.chart_list().front()->current_time(), std::nullopt);
        lock_new_trades(w, LOCK_SECONDS);
        ASSERT_NO_FATAL_FAILURE(play_for(w, 5));
        EXPECT_EQ(line->text(), locked_words) << "a new lock is not told";
        QTest::mouseClick(w.auto_trade_button(), Qt::LeftButton);
        ASSERT_FALSE(w.auto_trade_button()->isChecked());
        EXPECT_TRUE(line->text().isEmpty()) << "the line outlives Auto: " << line->text().toStdString();
        EXPECT_TRUE(popup_texts(w).empty()) << popup_texts(w).front().toStdString();

        // The trader's own BUY, placed on the chart as the order form's confirm places it, while
        // the replay runs with Auto on.
        QTest::mouseClick(w.auto_trade_button(), Qt::LeftButton);
        ChartWidget* master = w.chart_list().front();
        QTest::mouseClick(w.run_pause_button(), Qt::LeftButton);
        ASSERT_TRUE(master->is_backtest_running());
        EXPECT_EQ(master->place_order(QStringLiteral("buy"), std::nullopt, std::nullopt, {}, QVariant(0.01)),
                  ActionResult::failure(QStringLiteral("Capital discipline lock")));
        ASSERT_TRUE(wait_until([&] { return !popup_texts(w).empty(); })) << "the trader's BUY is told no box";
        EXPECT_EQ(popup_texts(w).front(), lock);
        EXPECT_FALSE(master->is_backtest_running());
        EXPECT_FALSE(w.auto_trade_button()->isChecked());
        EXPECT_TRUE(w.engine()->positions().empty());
    }
}

class PluginStrategyTest : public StrategyReplayTest {
protected:
    void SetUp() override {
        StrategyReplayTest::SetUp();
        // The working folder is fixed once per process: the plug-in folder is this test's only
        // when the settings file names it before its first use.
        QDir().mkpath(dir.path() + "/local/TESSARO PRO");
        QDir().mkpath(working());
        write_file(dir.path() + "/local/TESSARO PRO/settings.json",
                   "{\"working_dir\": \"" + working().toStdString() + "\"}");
        local = std::make_unique<ScopedEnv>("LOCALAPPDATA", dir.path() + "/local");
        const QString folder = indicators::get_indicators_dir();
        if (!folder.startsWith(working())) GTEST_SKIP() << "the working folder was fixed earlier in this process";
        ASSERT_TRUE(indicators::ensure_python().available) << indicators::ensure_python().reason.toStdString();
        write_file(folder + "/gate.py", GATE_PLUGIN);
    }
    void TearDown() override {
        StrategyReplayTest::TearDown();
        local.reset();
    }
    std::unique_ptr<ScopedEnv> local;
};

// The rule "USER_GATE.gap > 0" is entered in the real builder, passes the window's check and
// trades on the replay exactly when the plug-in's own value says so: a level above every close
// keeps the strategy out, which the closes alone (what an unanswered plug-in name gives) would not.
TEST_F(PluginStrategyTest, APluginOutputChosenInTheBuilderDrivesTheEntriesOnTheReplay) {
    const struct {
        double level;
        bool enters;
    } rows[] = {{0.0, true}, {1e9, false}};
    for (const auto& row : rows) {
        ChartsWindow& w = with_chart();
        // The plug-ins are scanned behind the window: the builder offers them once they are in.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !w.plugins_loading(); }, 60000));
        QStringList offered;
        dialogs->shown.clear();
        dialogs->name = QStringLiteral("Gate %1").arg(row.level);
        dialogs->build = [&](StrategyBuilderOwner& owner) -> std::optional<StrategyLibraryDialogs::BuilderResult> {
            CustomStrategyDialog builder(&owner);
            RuleEditorDialog editor(builder);
            offered = editor.external_oscillator;
            editor.ind0->setCurrentText(QStringLiteral("USER_GATE.gap"));
            if (editor.p0_inps.size() != 1) return std::nullopt;
            auto* level = qobject_cast<QDoubleSpinBox*>(editor.p0_inps[0]);
            if (!level) return std::nullopt;
            level->setValue(row.level);
            editor.cond0->setCurrentText(QStringLiteral(">"));
            editor.val0->setValue(0.0);
            editor.ok_btn->click();
            return StrategyLibraryDialogs::BuilderResult{builder.get_config(), true};
        };
        EXPECT_TRUE(w._create_new_strategy()) << dialogs->shown.join("; ").toStdString();
        EXPECT_EQ(offered, QStringList{QStringLiteral("USER_GATE.gap")}) << row.level;
        run_auto(w, 200);
        EXPECT_EQ(!w.engine()->positions().empty(), row.enters) << row.level;
        charts_window.reset();
        flush();
    }
}

}  // namespace
}  // namespace tessaro::test
