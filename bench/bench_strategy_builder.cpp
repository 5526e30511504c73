// The strategy builder's logic map: how many rebuilds a burst of cell edits costs (one, once
// the edits stop for the debounce interval), and how many widgets stay alive under the map's
// scroll area after many refreshes (proportional to the rules, never growing with the
// refreshes: every old body is deleted once the event loop runs).
#include "strategy/builder/custom_strategy_dialog.h"
#include "strategy/strategy_config.h"

#include "bench_support.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QScrollArea>
#include <QTableWidget>
#include <QTimer>

#include <cstdlib>
#include <memory>

namespace {

using namespace tessaro;

constexpr int RULES = 12;

std::unique_ptr<CustomStrategyDialog> dialog_with_rules(int rules) {
    auto dialog = std::make_unique<CustomStrategyDialog>();
    for (int i = 0; i < rules; ++i) {
        StrategyRule rule;
        rule.type = QString::fromLatin1(i % 3 == 2 ? "exit" : "entry");
        rule.group = QStringLiteral("g%1").arg(i % 4);
        rule.indicator = QStringLiteral("RSI");
        rule.params = RuleParams{"14.0"};
        rule.condition = QStringLiteral("<");
        rule.value = 30.0;
        dialog->_append_rule_row(rule);
    }
    dialog->refresh_rule_minimap();
    return dialog;
}

// Runs the event loop until the pending map rebuild has run.
void settle(CustomStrategyDialog& dialog) {
    while (dialog._rule_minimap_timer && dialog._rule_minimap_timer->isActive())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void BM_MapRebuildsPerEditBurst(benchmark::State& state) {
    const int edits = int(state.range(0));
    auto dialog = dialog_with_rules(RULES);
    settle(*dialog);
    long rebuilds = 0;
    long edit = 0;
    for (auto _ : state) {
        const int before = dialog->_rule_map_refreshes;
        // Every edit changes its cell, so each one signals.
        for (int i = 0; i < edits; ++i, ++edit)
            dialog->rules_table->item(i % RULES, 3)->setText(QStringLiteral("M%1").arg(edit));
        settle(*dialog);
        rebuilds += dialog->_rule_map_refreshes - before;
    }
    state.counters["edits"] = edits;
    state.counters["rebuilds_per_burst"] = double(rebuilds) / double(state.iterations());
    state.counters["debounce_ms"] = dialog->_rule_minimap_timer->interval();
}
BENCHMARK(BM_MapRebuildsPerEditBurst)->Arg(1)->Arg(10)->Arg(100)->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_LiveMapWidgetsAfterRefreshes(benchmark::State& state) {
    const int refreshes = int(state.range(0));
    const int rules = int(state.range(1));
    double live = 0;
    for (auto _ : state) {
        auto dialog = dialog_with_rules(rules);
        settle(*dialog);
        for (int i = 0; i < refreshes; ++i) dialog->refresh_rule_minimap();
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        live = double(dialog->rule_map_scroll->widget()->findChildren<QWidget*>().size());
    }
    state.counters["refreshes"] = refreshes;
    state.counters["rules"] = rules;
    state.counters["live_widgets"] = live;
    state.counters["widgets_per_rule"] = live / rules;
}
BENCHMARK(BM_LiveMapWidgetsAfterRefreshes)
    ->Args({1, RULES})
    ->Args({100, RULES})
    ->Args({1, 4 * RULES})
    ->Args({100, 4 * RULES})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);


// ---- rules and configuration: loading, export and import ----
json::Document record_with_rules(int rules) {
    auto dialog = dialog_with_rules(rules);
    return dialog->get_config().to_json();
}

// Map rebuilds one load costs once the event loop has run: the loader's own and one deferred
// rebuild, whatever the number of rules.
void BM_MapRebuildsPerLoad(benchmark::State& state) {
    const json::Document record = record_with_rules(int(state.range(0)));
    CustomStrategyDialog dialog;
    settle(dialog);
    long rebuilds = 0;
    for (auto _ : state) {
        const int before = dialog._rule_map_refreshes;
        dialog.load_strategy_config(record);
        settle(dialog);
        rebuilds += dialog._rule_map_refreshes - before;
    }
    state.counters["rules"] = double(state.range(0));
    state.counters["rebuilds_per_load"] = double(rebuilds) / double(state.iterations());
}
BENCHMARK(BM_MapRebuildsPerLoad)->Arg(10)->Arg(200)->Iterations(10)->Unit(benchmark::kMillisecond);

// The record of a builder written as the export writes it and read back as the import reads it.
void BM_ExportImportRecord(benchmark::State& state) {
    auto dialog = dialog_with_rules(int(state.range(0)));
    for (auto _ : state) {
        const std::string text = json::write(dialog->get_config().to_json(), json::indented(2, false));
        const StrategyConfig back = StrategyConfig::from_json(json::parse(text));
        benchmark::DoNotOptimize(back);
    }
    state.counters["rules"] = double(state.range(0));
    state.counters["records_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ExportImportRecord)->Arg(200)->Unit(benchmark::kMillisecond);
// ---- end of rules and configuration ----

}  // namespace

TESSARO_WIDGETS_BENCHMARK_MAIN();
