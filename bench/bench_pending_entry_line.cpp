// Pending entry line of the order dialog: range changes of the candle view with the line present
// (its hover tags hidden) against none, and drag moves out of the line per second, each one
// running the dialog's stop-loss chain synchronously.
#include "bench_support.h"
#include "common/desk_seam.h"
#include "indicator_bench_chart.h"

#include "chart/chart_widget.h"
#include "chart/pending_entry_line.h"
#include "orders/order_dialog.h"
#include "trading/currency_converter.h"
#include "trading/trading_desk.h"
#include "trading/trading_system.h"

#include <QApplication>
#include <QGraphicsSceneMouseEvent>
#include <QLineEdit>
#include <QTimer>

#include <memory>

using namespace tessaro;

namespace {

class QuietHost final : public NullOrderDialogHost {
public:
    ChartWidget* chart = nullptr;
    ChartWidget* entry_chart() const override { return chart; }
    ActionResult place_order(const OrderRequest&) override { return ActionResult::failure(); }
    void warn(QWidget*, const QString&, const QString&) override {}
};

// Range 0: no line; 1: a pending line with its tags hidden; 2: a plain layer line at the same
// price, which separates what any line costs a range change from what the pending line adds.
void BM_RangeChangeWithPendingLine(benchmark::State& state) {
    TradingDesk desk(QStringLiteral("XAUUSD"), nullptr, nullptr);
    ChartWidget chart(bench::indicator_bench_bars(1000), DateTime::from_fields(2024, 3, 4), "M1", &desk);
    chart.resize(1200, 700);
    chart.show();
    QApplication::processEvents();
    std::unique_ptr<plot::InfiniteLine> line;
    if (state.range(0) == 1) line = std::make_unique<PendingEntryLine>(&chart, 2000.0, QStringLiteral("buy"));
    if (state.range(0) == 2) line = std::make_unique<plot::InfiniteLine>(2000.0, 0);
    if (line) chart.candle_plot()->addItem(line.get());
    plot::ViewBox* box = chart.candle_plot()->getViewBox();
    long pans = 0;
    for (auto _ : state) {
        const double shift = double(pans % 100);
        box->setRange(plot::Range{shift, shift + 200}, plot::Range{1970, 2030}, 0.0);
        ++pans;
    }
    state.counters["changes/s"] = benchmark::Counter(double(pans), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RangeChangeWithPendingLine)->Arg(0)->Arg(1)->Arg(2);

void BM_DragMovesThroughTheDialog(benchmark::State& state) {
    TradingDesk desk(QStringLiteral("XAUUSD"), nullptr, nullptr);
    TradingSystem& engine = test::engine_of(desk);
    desk.restore_balance({.account_balance = 10000});
    desk.set_quote(2000.0, 2000.0);
    ChartWidget chart(bench::indicator_bench_bars(1000), DateTime::from_fields(2024, 3, 4), "M1", &desk);
    chart.resize(1200, 700);
    chart.show();
    QApplication::processEvents();
    QuietHost host;
    host.chart = &chart;
    OrderDialogSetup setup;
    setup.order_type = QStringLiteral("buy");
    setup.desk = &desk;
    setup.ts = &engine;
    setup.converter = std::make_shared<CurrencyConverter>();
    setup.price = 2000.0;
    setup.contract_size = 100;
    setup.total_equity_usd = 10000;
    setup.avail_margin = 10000;
    OrderDialog dialog(host, std::move(setup));
    dialog.quote_timer->stop();
    dialog.risk_currency_input->setText(QStringLiteral("50"));
    PendingEntryLine* line = dialog.pending_entry;
    QObject::connect(line, &PendingEntryLine::sl_moved, &dialog, &OrderDialog::on_sl_moved);
    plot::ViewBox* box = chart.candle_plot()->getViewBox();
    box->setRange(plot::Range{0, 200}, plot::Range{1970, 2030}, 0.0);
    QGraphicsSceneMouseEvent ev(QEvent::GraphicsSceneMouseMove);
    ev.setButtons(Qt::LeftButton);
    long moves = 0;
    for (auto _ : state) {
        ev.setScenePos(box->mapViewToScene(QPointF(50, 1975.0 + double(moves % 200) * 0.1)));
        line->_update_temp_line(&ev);
        ++moves;
    }
    state.counters["moves/s"] = benchmark::Counter(double(moves), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DragMovesThroughTheDialog);

}  // namespace

TESSARO_WIDGETS_BENCHMARK_MAIN()
