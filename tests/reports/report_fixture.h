#pragma once
// A few dozen trades on both sides with notes, stops, a stop-out batch with protection money,
// deposits and a withdrawal: every section of the master report has something to show, and every
// chart has at least one finite, non-zero value.

#include "reports/master_report.h"
#include "trading/currency_converter.h"
#include "trading/metrics_fixtures.h"

namespace tessaro::test {

inline History rich_report_history() {
    History h;
    h.current_file = QStringLiteral("/data/XAUUSD <2024>.parquet");
    h.funding = {funding(1000.0, day(0)), funding(500.0, day(6)), funding(-300.0, day(12)),
                 protection(15.0, QStringLiteral("t-batch-2"), day(9, 4))};
    const char* notes[] = {"Breakout", "Pullback", "News & <spike>", ""};
    for (int i = 0; i < 36; ++i) {
        const double profit = (i % 3 == 0) ? -18.0 - i : (i % 5 == 0 ? 55.0 : 12.5 + i * 0.7);
        ClosedTradeRecord t = trade(profit, day(1 + i / 3, 2 + i % 3 * 3), QString::fromUtf8(notes[i % 4]), i % 2 ? "sell" : "buy");
        t.trade_id = QStringLiteral("t-%1").arg(i);
        t.open_time = t.close_time->add_seconds(-3600);
        t.real_close_time = t.close_time;
        if (i % 4 != 1) t.stop_loss = 95.0;
        if (i % 6 == 0) t.take_profit = 110.0;
        t.close_note = i % 7 == 0 ? QStringLiteral("Đóng do SL") : QString();
        h.trades.push_back(t);
    }
    // A stop-out batch of three at one moment; the protection entry lifts the middle one.
    for (int k = 0; k < 3; ++k) {
        ClosedTradeRecord t = trade(-40.0 - k * 5, day(9, 4), QStringLiteral("Breakout"), k == 1 ? "SELL" : "BUY");
        t.trade_id = QStringLiteral("t-batch-%1").arg(k + 1);
        t.stopout_batch_id = QStringLiteral("batch-1");
        t.real_close_time = t.close_time;
        h.trades.push_back(t);
    }
    return h;
}

}  // namespace tessaro::test
