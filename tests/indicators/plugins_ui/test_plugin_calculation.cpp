// A plug-in's calculation as a chart and a strategy run it: on a worker, with the window's event
// loop turning meanwhile, the drawn values kept until new ones come, redraws that fall behind
// merged into one run, the time limit ending a run without holding the window, and a strategy
// step that waits for the value it reads.
#include "plugin_fixtures.h"

#include "chart/chart_replay.h"
#include "indicators/plugins/ui/plugin_indicator_manager.h"
#include "indicators/ui/indicator_fixtures.h"
#include "platform/plot/curve_item.h"
#include "strategy/strategy_fakes.h"
#include "trading/trading_system.h"

#include <QTest>
#include <QTimer>

namespace tessaro::test {
namespace {

using indicators::PluginIndicatorManager;

constexpr int WAIT_MS = 20000;  // a guard against a hang, never a measure of speed

class RegistryHost final : public NullChartHost {
public:
    indicators::PluginRegistryPtr registry;
    bool has_external_indicator(const QString& name) override { return registry && registry->contains(name.toUpper()); }
    std::unique_ptr<tessaro::IndicatorManager> make_indicator_manager(ChartWidget* chart) override {
        auto source = std::make_shared<indicators::RegistryPluginSource>([this] { return registry; });
        return std::make_unique<PluginIndicatorManager>(chart, source);
    }
};

// Counts the turns of a timer on the GUI thread while `watching` holds.
struct EventLoopProbe {
    explicit EventLoopProbe(std::function<bool()> watching) : _watching(std::move(watching)) {
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            if (!_watching()) return;
            ++turns;
            if (ReplayHold::active()) ++held_turns;
        });
        timer.start();
    }
    QTimer timer;
    int turns = 0, held_turns = 0;

private:
    std::function<bool()> _watching;
};

class PluginCalculation : public PluginFolder {
protected:
    void SetUp() override {
        PluginFolder::SetUp();
        copy_fixture("paced.py");
        host.registry = scan();
        ASSERT_TRUE(host.registry->contains("USER_PACED"));
        chart = std::make_unique<ChartWidget>(indicators::test::make_bars(200), DateTime::from_fields(2024, 3, 4),
                                              QStringLiteral("M1"), nullptr, &host);
        set_window(100, 80);
    }
    void TearDown() override {
        chart.reset();
        indicators::set_plugin_call_limit_ms(indicators::PLUGIN_CALL_LIMIT_MS);
        PluginFolder::TearDown();
    }
    void set_window(long long start, long long length) {
        chart->set_start_idx(start);
        chart->set_plot_data(chart->bars()->slice(start, length));
    }
    PluginIndicatorManager& manager() { return static_cast<PluginIndicatorManager&>(*chart->indicator_manager()); }
    indicators::IndicatorItem& item() { return *manager().items.back(); }
    indicators::ExternalState& state() { return *item().external_state; }
    indicators::ExternalIndicatorAdapter& adapter() { return *host.registry->find("USER_PACED")->adapter; }
    plot::Vec drawn_bars() {
        for (const auto& [name, ro] : state().render_objects)
            if (name == "bars") return static_cast<plot::CurveItem*>(ro.main)->getData().second;
        return {};
    }
    bool settled() { return !state().calc_running && !state().calc_wanted; }
    // The plug-in added, once its first values have come from the worker.
    void add_paced() {
        ASSERT_TRUE(manager().add_indicator({{"name", "USER_PACED"}}));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !manager().items.empty(); }, WAIT_MS));
    }

    RegistryHost host;
    std::unique_ptr<ChartWidget> chart;
};

TEST_F(PluginCalculation, ALoopRunsWhileTheWindowTurnsAndTheLimitEndsItOnceKeepingTheOldValues) {
    indicators::set_plugin_call_limit_ms(300);
    ASSERT_NO_FATAL_FAILURE(add_paced());
    const plot::Vec before = drawn_bars();
    ASSERT_EQ(before, plot::Vec(80, 180.0));
    const long long runs = adapter().counts().plugin_runs;

    state().params.insert("how", "loop");
    EventLoopProbe probe([&] { return state().calc_running; });
    manager()._redraw_external(item());
    EXPECT_TRUE(state().calc_running);
    // Redraws asked while it loops merge into the run under way, which fails: none runs after it.
    for (int i = 0; i < 3; ++i) manager().redraw_all();
    ASSERT_TRUE(QTest::qWaitFor([&] { return settled(); }, WAIT_MS));
    EXPECT_GE(probe.turns, 2);
    EXPECT_EQ(state().error_count, 1);
    EXPECT_EQ(state().error_message, QString::fromUtf8("Plugin chạy quá 5 giây"));
    EXPECT_EQ(drawn_bars(), before);
    EXPECT_EQ(adapter().counts().plugin_runs, runs + 1);
}

TEST_F(PluginCalculation, ARunBlockedPastTheLimitIsLeftBehindAndThePluginFailsWithItsReason) {
    indicators::set_plugin_call_limit_ms(300);
    ASSERT_NO_FATAL_FAILURE(add_paced());
    const plot::Vec before = drawn_bars();

    // A pause of 4 s is past the limit and its margin: the interrupt waits for the pause to end.
    state().params.insert("seconds", 4.0);
    EventLoopProbe probe([&] { return state().calc_running; });
    manager()._redraw_external(item());
    ASSERT_TRUE(QTest::qWaitFor([&] { return settled(); }, WAIT_MS));
    EXPECT_GE(probe.turns, 2);
    EXPECT_EQ(state().error_message, QString::fromUtf8("Plugin chạy quá 5 giây"));
    EXPECT_EQ(adapter().failure(), QString::fromUtf8("Plugin chạy quá 5 giây"));
    EXPECT_EQ(drawn_bars(), before);
    // The plug-in list tells it failed, with the reason.
    records = indicators::external_indicator_diagnostics();
    ASSERT_NE(record("paced.py"), nullptr);
    EXPECT_EQ(record("paced.py")->status, "error");
    EXPECT_EQ(record("paced.py")->error, QString::fromUtf8("Plugin chạy quá 5 giây"));

    // Later runs fail at once with the same reason, the stuck one still holding the plug-in.
    state().params.insert("seconds", 0.0);
    manager()._redraw_external(item());
    ASSERT_TRUE(QTest::qWaitFor([&] { return settled(); }, WAIT_MS));
    EXPECT_EQ(state().error_count, 2);
    EXPECT_EQ(state().error_message, QString::fromUtf8("Plugin chạy quá 5 giây"));
}

TEST_F(PluginCalculation, RedrawsThatFallBehindMergeIntoOneMoreRunOverTheLatestBars) {
    ASSERT_NO_FATAL_FAILURE(add_paced());
    state().params.insert("seconds", 0.3);
    const long long runs = adapter().counts().plugin_runs;

    manager()._redraw_external(item());
    for (long long start = 101; start <= 105; ++start) {
        set_window(start, 80);
        manager()._redraw_external(item());
        // The values drawn stay until new ones come.
        EXPECT_EQ(drawn_bars(), plot::Vec(80, 180.0));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return settled(); }, WAIT_MS));
    EXPECT_EQ(adapter().counts().plugin_runs, runs + 2);
    EXPECT_EQ(drawn_bars(), plot::Vec(80, 185.0));
    EXPECT_EQ(state().error_count, 0);
}

// A chart of the engine's strategy whose plug-in operands come from the plug-in chart's manager.
class PluginOperandChart final : public FakeChart {
public:
    explicit PluginOperandChart(ChartWidget& chart) : _chart(chart) {}
    std::optional<std::vector<frame::Column>> strategy_external_series(const QString& id, const QString& output,
                                                                       const QVariantList& params,
                                                                       const frame::FramePtr& bars) override {
        return _chart.indicator_manager()->_external_series(id, output, params, bars);
    }

private:
    ChartWidget& _chart;
};

TEST_F(PluginCalculation, AStrategyStepWaitsForASlowPluginWithTheReplayHeldAndTradesAsWithAFastOne) {
    register_custom_strategy();
    const auto trades = [&](double seconds, EventLoopProbe* probe) {
        TradingSystem engine{QStringLiteral("XAUUSD")};
        PluginOperandChart operands(*chart);
        CustomStrategySettings s;
        StrategyRule r = rule("entry", "USER_PACED.close", ">", 104.0);
        r.params = RuleParams{"\"pause\"", QString::number(seconds).toStdString()};
        r.action = QStringLiteral("buy");
        s.rules = {r};
        s.time_limit_enabled = false;
        s.max_positions = 100;
        engine.strategy = std::make_shared<CustomStrategy>(engine, &operands, s);
        const std::vector<double> prices{100, 103, 105, 102, 106, 108, 101, 107};
        // The trades as times and sides (their notes name the rule's parameters, which differ).
        std::vector<std::pair<int64_t, std::string>> out;
        for (size_t n = 2; n <= prices.size(); ++n) {
            const frame::FramePtr data = closes(std::vector<double>(prices.begin(), prices.begin() + long(n)));
            const DateTime time = T0.add_seconds(60 * int64_t(n));
            const size_t placed = operands.orders.size();
            const int held = probe ? probe->held_turns : 0;
            engine.execute_auto_strategy(data, data->height() - 1, time, true, 2000.0, 2000.5, &operands);
            // The slow step let the event loop turn, with the replay held.
            if (probe) {
                EXPECT_GT(probe->held_turns, held) << n;
            }
            if (operands.orders.size() > placed) out.emplace_back(time.micros(), operands.orders.back().side.toStdString());
        }
        return out;
    };
    const auto fast = trades(0.0, nullptr);
    bool stepping = true;
    EventLoopProbe probe([&] { return stepping; });
    const auto slow = trades(0.2, &probe);
    stepping = false;
    EXPECT_EQ(fast.size(), 4u);
    EXPECT_EQ(slow, fast);
    EXPECT_FALSE(ReplayHold::active());
}

}  // namespace
}  // namespace tessaro::test
