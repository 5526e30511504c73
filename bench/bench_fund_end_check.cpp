// The fund challenge's end check after a closed trade: the rules read from the settings, the
// challenge summary (a walk over every challenge trade) and the decision, at 1k and 10k challenge
// trades. The walk is linear, so ten times the trades should take about ten times as long.
#include "bench_support.h"

#include "trading/challenge_end_rules.h"
#include "platform/ini/ini_file.h"
#include "trading/trading_host.h"
#include "trading/trading_system.h"

#include <random>

using namespace tessaro;

namespace {

// A host that hands the engine its challenge settings through a slot, a pointer to the pointer
// `settings_object`. That pointer aims at this object's own `settings`, so a host must stay where
// it was built: a copy would still point into the first one.
class BenchHost : public NullTradingHost {
public:
    ini::IniFile settings;
    ini::IniFile* settings_object = &settings;
    BenchHost() {
        const QString section = QStringLiteral("FundChallenge");
        settings.ensure_section(section);
        settings.set(section, QStringLiteral("enabled"), QStringLiteral("True"));
        settings.set(section, QStringLiteral("package"), QStringLiteral("100,000 USD"));
        settings.set(section, QStringLiteral("profit_target"), QStringLiteral("10"));
        settings.set(section, QStringLiteral("consistency"), QStringLiteral("40"));
        settings.set(section, QStringLiteral("min_trading_days"), QStringLiteral("4"));
        settings.set(section, QStringLiteral("max_challenge_days"), QStringLiteral("100000"));
        // One hour before the first trade below (09:00 the same day), so no trade opens before the
        // challenge was created.
        settings.set(section, QStringLiteral("created_time"), QStringLiteral("2024-01-02T08:00:00"));
    }
    ini::IniFile* const* config_slot() const override { return &settings_object; }
};

void EndCheck(benchmark::State& state) {
    BenchHost host;
    // The engine takes the host's address, so the host is declared first and destroyed last.
    TradingSystem engine{QStringLiteral("XAUUSD"), nullptr, &host};
    std::mt19937 random(20240102);
    const DateTime start = DateTime::from_fields(2024, 1, 2, 9);
    for (int i = 0; i < int(state.range(0)); ++i) {
        ClosedTradeRecord t;
        t.trade_id = QString::number(i);
        t.type = QStringLiteral("buy");
        t.open_price = 2000.0;
        t.lot_size = 0.01;
        // `random() % 4001` is 0 to 4000, which gives profits from -20.00 to 20.00. The cast to
        // int comes before the subtraction, as the generator's unsigned result would wrap below
        // zero.
        t.profit = double(int(random() % 4001) - 2000) / 100;
        t.real_open_time = start.add_micros(int64_t(i) * 3 * MICROS_PER_MINUTE);
        t.real_close_time = t.real_open_time->add_micros(MICROS_PER_MINUTE);
        // `close_time` steps 30 minutes a trade and the real times 3, so 10,000 trades spread over
        // about 208 days by the one and 21 by the other.
        t.close_time = start.add_micros(int64_t(i) * 30 * MICROS_PER_MINUTE);
        t.open_note = QStringLiteral("([Fund]) Setup");
        engine.restore_trade(std::move(t));
    }
    std::set<QString> told;
    for (auto _ : state) {
        // The rules are read again in each pass, so their cost is part of the time. The settings
        // above must yield rules, as the result is dereferenced below.
        const auto rules = read_fund_end_rules(host.settings, told);
        const FundChallengeMetrics metrics = engine.get_fund_challenge_metrics();
        const FundChallengeSummary summary = metrics.summary.value_or(FundChallengeSummary{});
        benchmark::DoNotOptimize(
            decide_fund_end(*rules, summary.trading_days, summary.profit_pct, summary.consistency_rule_pct));
    }
    state.counters["checks_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(EndCheck)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

TESSARO_BENCHMARK_MAIN();
