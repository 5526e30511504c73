#pragma once
// Whether the statistics page has shown the records as the desk holds them now, with no
// computation under way: a test that books waits for the page's `refreshed` until it has; and
// whether a computation is under way.

#include "app/statistics/stats_panel.h"
#include "trading/trading_system.h"

namespace tessaro::test {

struct StatsPanelSeam {
    static bool settled(const StatsPanel& page) {
        return !page._computing &&
               page._shown_records == page._engine.trade_history().size() + page._engine.funding_history().size();
    }
    static bool computing(const StatsPanel& page) { return page._computing; }
};

}  // namespace tessaro::test
