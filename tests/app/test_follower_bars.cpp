// A chart's bars follow its candle rows when someone reads them: a replay whose bars are read after
// every step and one whose bars nobody reads until it ends give every chart the same bars, every
// column of every row, whatever the number of charts, the pace of the replay, a timeframe changed
// on a follower or a strategy switched on for one in the middle.

#include "chart_window_fixtures.h"

#include "support/clock.h"
#include "support/random.h"

#include <QSlider>

namespace tessaro::test {
namespace {

enum class Pace { SkipBatched, SkipOneStepPerTimeout, Shown };

struct Scenario {
    const char* name;
    std::vector<QString> follower_timeframes;
    Pace pace;
    // Master times at which the first follower moves to M15, and the last follower's strategy is
    // switched on (none: never).
    std::optional<DateTime> timeframe_change_at, strategy_on_at;
};

// A window that, at fixed master times inside the master's step (so that every pace meets them at
// the same tick), changes a follower's timeframe and switches a follower's strategy on, and that
// reads every chart's bars after every step when asked to.
class FollowingWindow : public ChartsWindow {
public:
    using ChartsWindow::ChartsWindow;
    const Scenario* scenario = nullptr;
    bool read_every_step = false;
    bool changed_timeframe = false, strategy_on = false;

    void sync_backtest() override {
        ChartsWindow::sync_backtest();
        const ChartWidget* master = chart_list().empty() ? nullptr : chart_list().front();
        if (!master || !master->current_time() || !scenario) return;
        if (!changed_timeframe && scenario->timeframe_change_at && *master->current_time() >= *scenario->timeframe_change_at) {
            changed_timeframe = true;
            chart_list()[1]->update_timeframe(QStringLiteral("M15"), processor());
        }
        if (!strategy_on && scenario->strategy_on_at && *master->current_time() >= *scenario->strategy_on_at) {
            strategy_on = true;
            chart_list().back()->apply_auto_trading_state(true);
        }
        if (read_every_step)
            for (const ChartWidget* chart : chart_list()) (void)chart->bars();
    }
};

class FollowerBarsTest : public ChartWindowTest {
protected:
    // Every chart's timeframe, replay time, tick and bars at the end of the replay of `ticks` from
    // `first` to `last`.
    std::vector<std::string> run(const Scenario& s, bool read_every_step, const frame::FramePtr& ticks, DateTime first,
                                 DateTime last) {
        const PinnedRun pinned;
        auto window = std::make_unique<FollowingWindow>(options());
        FollowingWindow& w = *window;
        ChartWidget* master = replay_charts(w, ticks, first, s.follower_timeframes,
                                            s.pace == Pace::SkipBatched ? REPLAY_BATCH_BUDGET_MS : 0.0);
        w.scenario = &s;
        w.read_every_step = read_every_step;
        if (s.pace == Pace::Shown)
            w.replay_speed_slider()->setValue(30);
        else
            enter_skip_mode(w);
        w.toggle_backtest();
        EXPECT_TRUE(run_loop_until([&] { return master->current_time() == last; }, 60000))
            << s.name << " " << (master->current_time() ? master->current_time()->isoformat(' ') : std::string("-"));
        w.pause_replay();
        EXPECT_EQ(w.changed_timeframe, s.timeframe_change_at.has_value()) << s.name;
        EXPECT_EQ(w.strategy_on, s.strategy_on_at.has_value()) << s.name;

        std::vector<std::string> out;
        for (const ChartWidget* chart : w.chart_list()) out.push_back(chart_state_text(*chart));
        window.reset();
        flush();
        return out;
    }
};

TEST_F(FollowerBarsTest, BarsReadAfterEveryStepOrOnlyAtTheEndAreTheSame) {
    // Ticks every 2 s from 2024-03-04 00:00: six hours for the skip-mode replays, one for the
    // replays at speed 30.
    const frame::FramePtr long_run = tick_run(at(2024, 3, 4), 6 * 1800, 2.0);
    const frame::FramePtr short_run = tick_run(at(2024, 3, 4), 1800, 2.0);
    const Scenario scenarios[] = {
        {"one chart, batched", {}, Pace::SkipBatched, std::nullopt, std::nullopt},
        {"three charts, batched", {"M5", "M1"}, Pace::SkipBatched, std::nullopt, std::nullopt},
        {"four charts, batched, timeframe and strategy", {"M5", "M1", "H1"}, Pace::SkipBatched,
         at(2024, 3, 4, 2, 7, 30), at(2024, 3, 4, 3, 1)},
        {"three charts, one step per timeout, timeframe and strategy", {"M1", "M5"}, Pace::SkipOneStepPerTimeout,
         at(2024, 3, 4, 1, 0, 10), at(2024, 3, 4, 4, 30)},
        {"four charts at speed 30, timeframe and strategy", {"M5", "M1", "M15"}, Pace::Shown,
         at(2024, 3, 4, 0, 30), at(2024, 3, 4, 0, 40)},
    };
    for (const Scenario& s : scenarios) {
        const bool shown = s.pace == Pace::Shown;
        const frame::FramePtr& ticks = shown ? short_run : long_run;
        const DateTime first = shown ? at(2024, 3, 4, 0, 20) : at(2024, 3, 4, 0, 10);
        const DateTime last = shown ? at(2024, 3, 4, 0, 59, 58) : at(2024, 3, 4, 5, 59, 58);
        const std::vector<std::string> eager = run(s, true, ticks, first, last);
        const std::vector<std::string> lazy = run(s, false, ticks, first, last);
        ASSERT_EQ(eager.size(), s.follower_timeframes.size() + 1) << s.name;
        // Every chart reached the last tick, the changed follower on its new timeframe.
        for (const std::string& chart : eager) EXPECT_NE(chart.find(last.isoformat(' ')), std::string::npos) << s.name;
        if (s.timeframe_change_at) {
            EXPECT_EQ(eager[1].rfind("M15 ", 0), 0u) << s.name;
        }
        for (size_t i = 0; i < eager.size(); ++i) EXPECT_EQ(lazy[i], eager[i]) << s.name << ", chart " << i;
    }
}

}  // namespace
}  // namespace tessaro::test
