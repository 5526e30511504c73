// Fund challenge: real-time checks per second at 0, 10 and 100 open positions, with the settings
// read on every call (as the replay step does) and with them read once; live status calls at 10k
// and 100k trades (one walk of the history: about 10 times the time); the challenge summary at
// 10k and 100k trades (a sort and two pointers: a little over 10 times).
#include "bench_support.h"
#include "common/desk_seam.h"

#include "platform/ini/ini_file.h"
#include "trading/fund_challenge_p.h"
#include "trading/trading_host.h"
#include "trading/trading_desk.h"
#include "trading/trading_system.h"

#include <random>

using namespace tessaro;

namespace {

class BenchHost : public NullTradingHost {
public:
    ini::IniFile settings;
    // config_slot() hands out this pointer's address, so it has to be a member that lives as long
    // as the host, not a temporary.
    ini::IniFile* settings_object = &settings;
    std::optional<DateTime> replay = DateTime::from_fields(2024, 3, 20, 10);

    BenchHost() {
        const QString section = QStringLiteral("FundChallenge");
        settings.ensure_section(section);
        settings.set(section, QStringLiteral("enabled"), QStringLiteral("True"));
        settings.set(section, QStringLiteral("package"), QStringLiteral("100,000 USD"));
        settings.set(section, QStringLiteral("max_drawdown"), QStringLiteral("10"));
        settings.set(section, QStringLiteral("daily_loss"), QStringLiteral("5"));
        // One hour before the first trade that ChallengeAccount generates, so all the trades
        // really open after the challenge was created.
        settings.set(section, QStringLiteral("created_time"), QStringLiteral("2024-01-02T08:00:00.123456"));
    }
    ini::IniFile* const* config_slot() const override { return &settings_object; }
    std::optional<DateTime> master_chart_time() const override { return replay; }
};

// A challenge account: tagged trades a few minutes apart with stops, some re-entries after
// losses and bursts of openings, and open positions near the entry price.
struct ChallengeAccount {
    BenchHost host;
    TradingDesk desk{QStringLiteral("XAUUSD"), nullptr, &host};
    TradingSystem& engine = test::engine_of(desk);

    ChallengeAccount(int trade_count, int open_positions) {
        // A fixed seed makes the account identical on every run. Each trade takes nine draws
        // whichever branches it enters, so adding, removing or moving a draw changes the data that
        // follows.
        std::mt19937 random(20240102);
        const DateTime start = DateTime::from_fields(2024, 1, 2, 9);
        for (int i = 0; i < trade_count; ++i) {
            // Openings are 3 minutes apart: 1,000 trades cover 50 hours, 10,000 about 21 days and
            // 100,000 about 208 days.
            const DateTime opened = start.add_micros(int64_t(i) * 3 * MICROS_PER_MINUTE);
            ClosedTradeRecord t;
            const bool buy = random() % 2;
            t.type = buy ? QStringLiteral("buy") : QStringLiteral("sell");
            t.open_price = 2000.0 + double(random() % 1000) / 10;
            t.lot_size = 0.01 * double(1 + random() % 10);
            t.trade_id = QString::number(i);
            // The generator is unsigned, so the cast to int must come before the subtraction or
            // small draws would wrap round. Results lie between -20.00 and 20.00; a draw of 1500
            // gives -5.00.
            t.profit = double(int(random() % 4001) - 2000) / 100;
            // About two trades in three get a stop, 5 below the entry for a buy and 5 above for a
            // sell. The others leave the field as it was, so trades without a stop are covered
            // too.
            if (random() % 3) t.stop_loss = *t.open_price + (buy ? -5.0 : 5.0);
            if (random() % 2) t.take_profit = *t.open_price + (buy ? 10.0 : -10.0);
            t.real_open_time = opened;
            // Trades last 1 to 4 minutes while openings are 3 apart, so one lasting 4 minutes is
            // still open when the next begins.
            t.real_close_time = opened.add_micros(int64_t(1 + random() % 4) * MICROS_PER_MINUTE);
            // This time lies up to 599 minutes before the real close, so sorting by it gives a
            // different order from sorting by the real one. The cast to a signed type has to
            // precede the minus sign, because the draw is unsigned.
            t.close_time = t.real_close_time->add_micros(-int64_t(random() % 600) * MICROS_PER_MINUTE);
            // Seven setup names recur in turn, so trade 8 shares Setup 1 with trade 1.
            t.open_note = QStringLiteral("([Fund]) Setup %1").arg(i % 7);
            // Only a remainder of 0 sets the note, so about one trade in four has it and the rest
            // have an empty one.
            t.close_note = random() % 4 ? QString() : QStringLiteral("Đóng do SL");
            engine.restore_trade(std::move(t));
        }
        desk.set_quote(2050.0, 2050.3);
        for (int i = 0; i < open_positions; ++i) {
            PositionRecord pos;
            pos.status = QStringLiteral("open");
            pos.type = i % 2 ? QStringLiteral("buy") : QStringLiteral("sell");
            // Entries lie between 2049.0 and 2049.4, close to the quote of 2050.0 and 2050.3. With
            // buys and sells alternating at 0.01 lots, their gains and losses largely offset each
            // other.
            pos.open_price = 2049.0 + double(i % 5) / 10;
            pos.lot_size = 0.01;
            pos.spread_cost = 0.3;
            pos.note = QStringLiteral("([Fund]) open %1").arg(i);
            pos.real_open_time = DateTime::from_fields(2024, 3, 20, 9).add_micros(int64_t(i) * MICROS_PER_MINUTE);
            engine.restore_position(std::move(pos));
        }
        // Switched on after the trades and positions are in place, so that the first check sees
        // the complete account.
        engine.set_fund_challenge_enabled(true);
        // The first check counts the history and starts the day; the measured ones follow it.
        engine.check_fund_challenge_realtime_violation();
    }
};

void RealtimeCheckSettingsPerCall(benchmark::State& state) {
    // The history is fixed at 1,000 trades, so differences between the arguments come from the
    // open positions.
    ChallengeAccount account(1000, int(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(account.engine.check_fund_challenge_realtime_violation());
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("items = checks; arg = open positions");
}
BENCHMARK(RealtimeCheckSettingsPerCall)->Arg(0)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);

void RealtimeCheckSettingsCached(benchmark::State& state) {
    ChallengeAccount account(1000, int(state.range(0)));
    // Limits and start are read once before the loop. Comparing this benchmark with the previous
    // one at the same argument shows what reading the settings costs per check.
    const auto limits = detail::read_fund_limits(account.host.settings);
    const ChallengeStart start = ChallengeStart::read(account.host.settings);
    // The limits are dereferenced without a test, which relies on the host's constructor having
    // filled in the challenge settings.
    for (auto _ : state) benchmark::DoNotOptimize(account.engine._check_fund_challenge_realtime(*limits, start));
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("items = checks; arg = open positions");
}
BENCHMARK(RealtimeCheckSettingsCached)->Arg(0)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);

void LiveStatus(benchmark::State& state) {
    ChallengeAccount account(int(state.range(0)), 10);
    for (auto _ : state) benchmark::DoNotOptimize(account.engine.get_current_fund_challenge_status());
    // Items are trades, not calls, so a steady rate from 10,000 to 100,000 means the time grows in
    // proportion to the history.
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetLabel("items = trades");
}
BENCHMARK(LiveStatus)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void ChallengeSummary(benchmark::State& state) {
    ChallengeAccount account(int(state.range(0)), 10);
    for (auto _ : state) benchmark::DoNotOptimize(account.engine.get_fund_challenge_metrics());
    // Counted per trade as well. For sorting alone, n log n predicts about 12.5 times the time for
    // ten times the trades, so some drop in the rate is expected.
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetLabel("items = trades");
}
BENCHMARK(ChallengeSummary)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

TESSARO_BENCHMARK_MAIN();
