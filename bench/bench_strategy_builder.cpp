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
        rule.params = QStringList{QStringLiteral("14")};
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

}  // namespace

TESSARO_WIDGETS_BENCHMARK_MAIN();
