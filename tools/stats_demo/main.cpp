// The statistics page over a sample history. `stats_demo --screenshot out.png` saves the window
// and exits; `--dark` paints the page dark, `--en` shows English, `--empty` a history without
// trades, `--error` a history the metrics refuse, `--scroll N` scrolls the table to row N and
// `--hover X` moves the pointer over curve position X before the picture is taken.

#include "app/statistics/stats_panel.h"
#include "platform/plot/layout_widget.h"
#include "platform/plot/view_box.h"
#include "support/ui_language.h"
#include "trading/currency_converter.h"
#include "trading/records.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

using namespace tessaro;

namespace {

struct DemoHost final : NullStatsPanelHost {
    std::vector<ClosedTradeRecord> trades;
    std::vector<FundingRecord> funding;
    CurrencyConverter usd;
    PerformanceMetrics performance_metrics(const NoteFilters& f) override {
        return get_performance_metrics(MetricsSource{trades, funding, 100.0, QStringLiteral("/data/XAUUSD_demo.parquet")}, f);
    }
    const std::vector<ClosedTradeRecord>* trade_history() const override { return &trades; }
    const std::vector<FundingRecord>* funding_history() const override { return &funding; }
    const CurrencyConverter* converter() override { return &usd; }
};

void sample(DemoHost& host, bool with_trades, bool refused) {
    const DateTime start = DateTime::from_fields(2024, 3, 1, 9);
    FundingRecord deposit;
    deposit.type = QStringLiteral("Nạp vốn");
    deposit.amount = 1000.0;
    deposit.real_time = start;
    deposit.time = start;
    host.funding.push_back(deposit);
    if (!with_trades) return;
    const char* emotions[] = {"[😇 Tự tin] ", "[😐 Bình thản] ", "[🔥 FOMO] ", "", "[😡 Cay cú] "};
    const char* setups[] = {"Breakout", "Pullback", "Range"};
    const double profits[] = {42.5, -18.0, 25.0, -30.0, 61.2, -12.4, 8.0, -44.0, 33.3, 15.0, -9.5, 27.0};
    for (int i = 0; i < 12; ++i) {
        ClosedTradeRecord t;
        t.type = i % 3 ? QStringLiteral("buy") : QStringLiteral("sell");
        t.profit = profits[i];
        t.open_price = 2000.0;
        t.close_price = 2000.0 + profits[i];
        t.lot_size = 0.01;
        t.real_close_time = start.add_micros(int64_t(i + 1) * 6 * MICROS_PER_HOUR);
        t.close_time = t.real_close_time;
        t.open_note = QString::fromUtf8(emotions[i % 5]) + QString::fromUtf8(setups[i % 3]);
        t.close_note = i % 4 == 0 ? QStringLiteral("Hit SL") : QString();
        host.trades.push_back(t);
        if (i == 6) {
            FundingRecord more = deposit;
            more.amount = 500.0;
            more.real_time = start.add_micros(int64_t(i + 1) * 6 * MICROS_PER_HOUR + MICROS_PER_HOUR);
            host.funding.push_back(more);
        }
        if (i == 9) {
            FundingRecord out;
            out.type = QStringLiteral("Rút vốn");
            out.amount = -300.0;
            out.real_time = start.add_micros(int64_t(i + 1) * 6 * MICROS_PER_HOUR + MICROS_PER_HOUR);
            host.funding.push_back(out);
        }
    }
    if (refused) host.trades.front().extra.insert_or_assign("commission", "\"n/a\"");
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QString screenshot;
    bool dark = false, empty = false, error = false;
    int scroll = 0;
    double hover = -1;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == "--screenshot" && i + 1 < argc) screenshot = QString::fromLocal8Bit(argv[++i]);
        if (arg == "--dark") dark = true;
        if (arg == "--en") set_ui_language(QStringLiteral("en"));
        if (arg == "--empty") empty = true;
        if (arg == "--error") error = true;
        if (arg == "--scroll" && i + 1 < argc) scroll = QString::fromLocal8Bit(argv[++i]).toInt();
        if (arg == "--hover" && i + 1 < argc) hover = QString::fromLocal8Bit(argv[++i]).toDouble();
    }
    QWidget page;
    page.resize(1500, 900);
    QPalette palette = page.palette();
    palette.setColor(QPalette::Window, dark ? QColor(QStringLiteral("#2b2622")) : QColor(QStringLiteral("#f4f6f9")));
    page.setPalette(palette);
    page.setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(&page);
    auto* cards_row = new QHBoxLayout();
    cards_row->setSpacing(7);
    StatsPanelView view;
    const char* captions[] = {"▣  VỐN GỐC", "◈  SỐ DƯ", "↗  LÃI / LỖ", "↘  MAX DD", "◎  TỶ LỆ THẮNG", "◆  PROFIT FACTOR"};
    QFont value_font(QStringLiteral("Segoe UI"), 13);
    value_font.setBold(true);
    for (size_t i = 0; i < STATS_CARD_KEYS.size(); ++i) {
        auto* frame = new QFrame(&page);
        frame->setObjectName(QStringLiteral("statsSummaryCard"));
        auto* box = new QVBoxLayout(frame);
        box->setContentsMargins(11, 7, 11, 7);
        box->setSpacing(2);
        auto* caption = new QLabel(QString::fromUtf8(captions[i]), frame);
        caption->setObjectName(QStringLiteral("statsCardCaption"));
        auto* value = new QLabel(frame);
        value->setObjectName(QStringLiteral("statsCardValue"));
        value->setFont(value_font);
        auto* hint = new QLabel(frame);
        hint->setObjectName(QStringLiteral("statsCardHint"));
        box->addWidget(caption);
        box->addWidget(value);
        box->addWidget(hint);
        cards_row->addWidget(frame, 1);
        view.cards.push_back({QString::fromLatin1(STATS_CARD_KEYS[i]), frame, value, hint});
    }
    layout->addLayout(cards_row);
    auto* table = new QTableWidget(&page);
    table->setColumnCount(2);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table->verticalHeader()->setDefaultSectionSize(20);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(table);
    view.stats_table = table;
    view.stats_widget = &page;
    PerformanceMetrics current;
    view.current_metrics = &current;

    DemoHost host;
    sample(host, !empty, error);
    update_stats(view, host, true, {});
    page.show();
    if (scroll > 0 && scroll < table->rowCount()) table->scrollToItem(table->item(scroll, 0), QAbstractItemView::PositionAtTop);
    if (hover >= 0) {
        QTimer::singleShot(150, [table, hover] {
            for (int r = table->rowCount() - 1; r >= 0; --r) {
                auto* chart = qobject_cast<plot::PlotWidget*>(table->cellWidget(r, 0));
                if (!chart) continue;
                table->scrollToBottom();
                const QPointF scene = chart->getViewBox()->mapViewToScene(QPointF(hover, 0));
                const QPointF at = chart->mapFromScene(scene);
                QMouseEvent move(QEvent::MouseMove, QPointF(at.x(), chart->height() / 2.0), chart->viewport()->mapToGlobal(at),
                                 Qt::NoButton, Qt::NoButton, Qt::NoModifier);
                QApplication::sendEvent(chart->viewport(), &move);
                break;
            }
        });
    }
    if (!screenshot.isEmpty()) {
        QTimer::singleShot(400, [&page, screenshot] {
            page.grab().save(screenshot);
            QApplication::quit();
        });
    }
    return app.exec();
}
