// Adding a plug-in indicator from the window's selector while the replay runs: the add waits for
// the plug-in's first values as the chart's calculations do, the replay stepping and the window
// answering meanwhile; the indicator joins the chart once they come, and a plug-in that loops is
// refused with its popup when the time limit ends it, taking nothing with it.
#include "plugin_window_fixtures.h"

#include "chart/chart_widget.h"
#include "indicators/dialog/indicator_dialog.h"
#include "indicators/plugins/ui/plugin_indicator_manager.h"

#include <QComboBox>
#include <QSlider>
#include <QTest>
#include <QTimer>

namespace tessaro::test {
namespace {

class PluginAddTest : public PluginGateTest {
protected:
    void SetUp() override {
        PluginGateTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        for (const char* name : {"gated.py", "loops.py"})
            ASSERT_NO_FATAL_FAILURE(install_plugin(QString::fromLatin1(name), QString::fromLatin1(name)));
        indicators::set_dialog_runner([](indicators::IndicatorDialog&) { return int(QDialog::Accepted); });
        // The gate, not the time limit, ends the gated run.
        indicators::set_plugin_call_limit_ms(600000);
    }
    void TearDown() override {
        charts_window.reset();
        release_gate();
        indicators::set_dialog_runner({});
        indicators::set_plugin_call_limit_ms(indicators::PLUGIN_CALL_LIMIT_MS);
        PluginGateTest::TearDown();
    }
    // A replaying master chart of the window, its plug-ins loaded.
    ChartWidget* replaying_master(ChartsWindow& w) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return !w.plugins_loading(); }, 60000));
        ChartWidget* master = replay_charts(w, tick_run(at(2024, 3, 4), 5 * 24 * 120, 30.0), at(2024, 3, 5), {}, 0);
        take_shown_popups();
        w.replay_speed_slider()->setValue(w.replay_speed_slider()->maximum());
        w.run_pause_button()->click();
        EXPECT_TRUE(master->is_backtest_running());
        return master;
    }
    static void pick(ChartsWindow& w, const char* plugin) {
        QComboBox& selector = *w.indicator_selector();
        const int row = selector.findData(QString::fromLatin1(plugin));
        ASSERT_GE(row, 0) << plugin;
        selector.setCurrentIndex(row);
    }
    static QStringList external_items(ChartWidget& chart) {
        QStringList out;
        for (const auto& record : static_cast<indicators::IndicatorManager*>(chart.indicator_manager())->items)
            if (record->kind == "external") out << record->name;
        return out;
    }
};

TEST_F(PluginAddTest, TheAddWaitsForTheFirstValuesWithTheReplayAndTheWindowGoingOn) {
    ChartsWindow& w = make_charts_window();
    ChartWidget* master = replaying_master(w);
    ASSERT_NE(master, nullptr);
    // A bound against a hang of a window that would wait inside the pick: the gate opens.
    QTimer unblock;
    unblock.setSingleShot(true);
    QObject::connect(&unblock, &QTimer::timeout, [&] {
        if (hold_gate()) release_gate();
    });
    unblock.start(30000);

    ASSERT_NO_FATAL_FAILURE(pick(w, "USER_GATED"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return hold_gate(); }, 60000));
    // The pick has returned while the plug-in still calculates: not on the chart yet, nothing told.
    EXPECT_TRUE(external_items(*master).isEmpty());
    EXPECT_TRUE(shown_popups().empty());
    // The replay steps on, and the trader's pause is answered.
    const long long steps = master->step_counter();
    EXPECT_TRUE(run_loop_until([&] { return master->step_counter() > steps + 10; }, 30000));
    w.run_pause_button()->click();
    EXPECT_FALSE(master->is_backtest_running());
    EXPECT_TRUE(unblock.isActive());

    release_gate();
    ASSERT_TRUE(run_loop_until([&] { return !external_items(*master).isEmpty(); }, 30000));
    EXPECT_EQ(external_items(*master), QStringList{"USER_GATED"});
    EXPECT_TRUE(shown_popups().empty());
}

TEST_F(PluginAddTest, APluginThatLoopsIsRefusedWithItsPopupOnceTheLimitEndsIt) {
    indicators::set_plugin_call_limit_ms(300);
    ChartsWindow& w = make_charts_window();
    ChartWidget* master = replaying_master(w);
    ASSERT_NE(master, nullptr);
    ASSERT_NO_FATAL_FAILURE(pick(w, "USER_LOOPS"));
    const QString refused = QString::fromUtf8("Chỉ báo USER_LOOPS lỗi: Plugin chạy quá 5 giây");
    ASSERT_TRUE(run_loop_until([&] { return !shown_popups().empty(); }, 30000));
    EXPECT_EQ(take_shown_popups(), QStringList{refused});
    EXPECT_TRUE(external_items(*master).isEmpty());
    EXPECT_TRUE(master->is_backtest_running());
    EXPECT_EQ(w.indicator_selector()->currentText(), "None");
}

}  // namespace
}  // namespace tessaro::test
