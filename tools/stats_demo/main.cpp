// The statistics page over a sample history. `stats_demo --screenshot out.png` saves the window
// and exits; `--dark` paints the page dark, `--en` shows English, `--empty` a history without
// trades, `--error` a history the metrics refuse, `--scroll N` scrolls the table to row N and
// `--hover X` moves the pointer over curve position X before the picture is taken.

#include "app/statistics/stats_panel.h"
#include "app/statistics/stats_panel_services.h"
#include "platform/plot/layout_widget.h"
#include "platform/plot/view_box.h"
#include "support/ui_language.h"
#include "trading/records.h"
#include "trading/trading_system.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>
#include <QTimer>

using namespace tessaro;

namespace {

// Fills the engine with one deposit and, if wanted, twelve trades with a second deposit and a
// withdrawal between them.
void sample(TradingSystem& host, bool with_trades, bool refused) {
    const DateTime start = DateTime::from_fields(2024, 3, 1, 9);
    FundingRecord deposit;
    deposit.type = QStringLiteral("Nạp vốn");
    deposit.amount = 1000.0;
    deposit.real_time = start;
    deposit.time = start;
    host.restore_funding_record(deposit);
    // The empty history still has its deposit. Returning here also keeps the refused branch from
    // calling front() on an empty list.
    if (!with_trades) return;
    // Five moods and three setups cycle independently, so their pairs would repeat only after 15
    // trades and all twelve notes differ. Trade 3 has the empty mood, leaving just "Breakout".
    const char* emotions[] = {"[😇 Tự tin] ", "[😐 Bình thản] ", "[🔥 FOMO] ", "", "[😡 Cay cú] "};
    const char* setups[] = {"Breakout", "Pullback", "Range"};
    const double profits[] = {42.5, -18.0, 25.0, -30.0, 61.2, -12.4, 8.0, -44.0, 33.3, 15.0, -9.5, 27.0};
    for (int i = 0; i < 12; ++i) {
        ClosedTradeRecord t;
        // Indexes 0, 3, 6 and 9 are sells, the other eight buys.
        t.type = i % 3 ? QStringLiteral("buy") : QStringLiteral("sell");
        t.profit = profits[i];
        t.open_price = 2000.0;
        t.close_price = 2000.0 + profits[i];
        t.lot_size = 0.01;
        // Trades close six hours apart, the first at 15:00 on the first day and the last 72 hours
        // after the start. The cast keeps the product in 64 bits, as 72 hours in microseconds do
        // not fit in 32.
        t.real_close_time = start.add_micros(int64_t(i + 1) * 6 * MICROS_PER_HOUR);
        t.close_time = t.real_close_time;
        t.open_note = QString::fromUtf8(emotions[i % 5]) + QString::fromUtf8(setups[i % 3]);
        // Given by index (0, 4 and 8), not by the trade's result.
        t.close_note = i % 4 == 0 ? QStringLiteral("Hit SL") : QString();
        host.restore_trade(t);
        // The second deposit falls 43 hours after the start, between the closes at 42 and 48
        // hours.
        if (i == 6) {
            FundingRecord more = deposit;
            more.amount = 500.0;
            more.real_time = start.add_micros(int64_t(i + 1) * 6 * MICROS_PER_HOUR + MICROS_PER_HOUR);
            host.restore_funding_record(more);
        }
        // A withdrawal is stored as a negative amount; it falls at 61 hours, between the closes at
        // 60 and 66.
        if (i == 9) {
            FundingRecord out;
            out.type = QStringLiteral("Rút vốn");
            out.amount = -300.0;
            out.real_time = start.add_micros(int64_t(i + 1) * 6 * MICROS_PER_HOUR + MICROS_PER_HOUR);
            host.restore_funding_record(out);
        }
    }
    if (refused) {
        std::vector<ClosedTradeRecord> trades = host.trade_history();
        // The inner quotes make the commission a JSON string where a number belongs. One such
        // trade, the first, is enough for the error view.
        trades.front().extra.insert_or_assign("commission", "\"n/a\"");
        host.replace_trade_history(std::move(trades));
    }
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QString screenshot;
    bool dark = false, empty = false, error = false;
    int scroll = 0;
    // Negative means no hover, since 0 is a usable curve position.
    double hover = -1;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        // A value option in last place has no value to read and is ignored; otherwise ++i steps
        // over the value so it is not read as an option.
        if (arg == "--screenshot" && i + 1 < argc) screenshot = QString::fromLocal8Bit(argv[++i]);
        if (arg == "--dark") dark = true;
        if (arg == "--en") set_ui_language(QStringLiteral("en"));
        if (arg == "--empty") empty = true;
        if (arg == "--error") error = true;
        if (arg == "--scroll" && i + 1 < argc) scroll = QString::fromLocal8Bit(argv[++i]).toInt();
        if (arg == "--hover" && i + 1 < argc) hover = QString::fromLocal8Bit(argv[++i]).toDouble();
    }
    // Engine and services are declared before the page, so they outlive it.
    TradingSystem engine(QStringLiteral("XAUUSD"));
    sample(engine, !empty, error);
    NullStatsPanelServices services;
    StatsPanel page(engine, services, nullptr);
    // The file name the statistics are headed with.
    page.metrics_source = [&engine](const NoteFilters& f) {
        return get_performance_metrics(
            MetricsSource{engine.trade_history(), engine.funding_history(), 100.0, QStringLiteral("/data/XAUUSD_demo.parquet")}, f);
    };
    page.resize(1500, 900);
    QPalette palette = page.palette();
    palette.setColor(QPalette::Window, dark ? QColor(QStringLiteral("#2b2622")) : QColor(QStringLiteral("#f4f6f9")));
    page.setPalette(palette);
    page.setAutoFillBackground(true);
    page.update_stats(true, {});
    page.show();
    QTableWidget* table = page.stats_table();
    QScrollArea* scroll_area = page.page_scroll();
    // The page scrolls, not the table: row N at the top of the page's view.
    const auto scroll_to_row = [table, scroll_area](int row) {
        // The row position is relative to the table, so it is mapped into the scrolled content
        // first. The scroll bar limits the value, so a row near the end may stay below the top.
        const int y = table->mapTo(scroll_area->widget(), QPoint(0, table->rowViewportPosition(row))).y();
        scroll_area->verticalScrollBar()->setValue(y);
    };
    // The delays set the order: scroll at 100 ms, hover at 150 and picture at 400, so the picture
    // shows both. Row 0 needs no scrolling, and a row past the end is ignored.
    QTimer::singleShot(100, [scroll, table, scroll_to_row] {
        if (scroll > 0 && scroll < table->rowCount()) scroll_to_row(scroll);
    });
    if (hover >= 0) {
        QTimer::singleShot(150, [table, scroll_area, hover] {
            // Searches upwards for the last row holding a chart; cells without a widget give null
            // and are skipped.
            for (int r = table->rowCount() - 1; r >= 0; --r) {
                auto* chart = qobject_cast<plot::PlotWidget*>(table->cellWidget(r, 0));
                if (!chart) continue;
                // May move the page away from the row chosen with --scroll, so that the hovered
                // chart is in view.
                scroll_area->ensureWidgetVisible(chart);
                // Turns the curve position into a widget position by way of the scene. Only x is
                // used for the pointer; its height is the middle of the chart, whatever the
                // curve's value there.
                const QPointF scene = chart->getViewBox()->mapViewToScene(QPointF(hover, 0));
                const QPointF at = chart->mapFromScene(scene);
                QMouseEvent move(QEvent::MouseMove, QPointF(at.x(), chart->height() / 2.0), chart->viewport()->mapToGlobal(at),
                                 Qt::NoButton, Qt::NoButton, Qt::NoModifier);
                // Goes to the viewport, where a graphics view receives its mouse events, and is
                // handled before sendEvent() returns.
                QApplication::sendEvent(chart->viewport(), &move);
                break;
            }
        });
    }
    // Without a file name the window stays open until the user closes it.
    if (!screenshot.isEmpty()) {
        QTimer::singleShot(400, [&page, screenshot] {
            page.grab().save(screenshot);
            QApplication::quit();
        });
    }
    return app.exec();
}
