// Custom strategies on the window's own charts: the position gate over restored records, and a
// plug-in indicator that the builder offers, the check lets through and the replay evaluates.

#include "chart_window_fixtures.h"
#include "common/desk_seam.h"
#include "strategy_window_fixtures.h"

#include "indicators/plugins/plugin_files.h"
#include "indicators/plugins/plugin_registry.h"
#include "indicators/plugins/python_runtime.h"
#include "strategy/builder/custom_strategy_dialog.h"
#include "strategy/builder/rule_editor_dialog.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QPushButton>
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
    EXPECT_NE(step.second, QString::fromUtf8("Đạt giới hạn 3 lệnh"));
    EXPECT_EQ(step.first, std::optional<bool>(true)) << step.second.value_or(QString()).toStdString();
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
    EXPECT_EQ(step.first, std::nullopt);
    EXPECT_EQ(step.second.value_or(QString()),
              QString::fromUtf8("Entry [default]: lệnh BUY không được đặt vì Stop Loss 2000.25 đã bị vượt ngay khi khớp "
                                "(giá Bid 2000.00, Ask 2000.30)."));
    EXPECT_TRUE(w.engine()->positions().empty());
    run_auto(w, 120);
    EXPECT_TRUE(w.engine()->positions().empty()) << "placed with its stop at "
                                                 << w.engine()->positions()[0].stop_loss.value_or(0.0);
    EXPECT_TRUE(w.engine()->trade_history().empty()) << w.engine()->trade_history()[0].close_note.value_or(QString()).toStdString();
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
