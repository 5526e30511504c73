// The order dialog with its pending entry line on a shown chart: the line follows the quote,
// drags write the fields back, typed prices move the lines, the prices that go out at OK, and
// the line leaves the chart with its own dialog.

#include "chart/lines_fixtures.h"
#include "common/test_support.h"
#include "orders/order_dialog.h"
#include "support/clock.h"
#include "trading/currency_converter.h"

#include <QCheckBox>
#include <QGraphicsSceneMouseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

const DateTime NOW = DateTime::from_fields(2024, 3, 5, 12, 0);

class LineHost final : public NullOrderDialogHost {
public:
    ChartWidget* chart = nullptr;
    std::vector<OrderRequest> requests;
    std::vector<std::pair<QString, QString>> boxes;

    ChartWidget* entry_chart() const override { return chart; }
    ActionResult place_order(const OrderRequest& r) override {
        requests.push_back(r);
        return ActionResult::success();
    }
    void warn(QWidget*, const QString& title, const QString& text) override { boxes.emplace_back(title, text); }
    void critical(QWidget*, const QString& title, const QString& text) override { boxes.emplace_back(title, text); }
};

// A shown XAUUSD chart (view y 1990..2010, contract size 100) quoting 2000 and an order dialog
// on it; the line's signals are connected once the dialog's 100 ms have passed.
struct LineDesk : test::ShownLinesChart {
    explicit LineDesk(const char* side = "buy", double equity = 10000) {
        engine.account_balance = equity;
        engine.leverage = 100;
        desk.set_quote(2000, 2000);
        engine._ensure_capital_discipline_day(NOW);
        host.chart = &chart;
        dialog = open(side, equity);
        // Past the dialog's deferred start: the line's signals are connected and the first
        // figures computed.
        test::run_events_for(250);
    }
    ~LineDesk() { dialog.reset(); }
    std::unique_ptr<OrderDialog> open(const char* side, double equity = 10000) {
        OrderDialogSetup setup;
        setup.order_type = QString::fromLatin1(side);
        setup.desk = &desk;
        setup.ts = &engine;
        setup.converter = converter;
        setup.price = 2000;
        setup.total_equity_usd = equity;
        setup.contract_size = 100;
        setup.leverage = 100;
        setup.avail_margin = equity;
        return std::make_unique<OrderDialog>(host, std::move(setup));
    }
    PendingEntryLine& line() const { return *dialog->pending_entry; }
    // One step of a drag out of the entry line at `price`, then its release there.
    void drag_to(double price) {
        QGraphicsSceneMouseEvent ev(QEvent::GraphicsSceneMouseMove);
        ev.setScenePos(box()->mapViewToScene(QPointF(50, price)));
        ev.setButtons(Qt::LeftButton);
        line()._update_temp_line(&ev);
    }

    FixedClock clock{NOW};
    ScopedClock pin_clock{clock};
    std::shared_ptr<CurrencyConverter> converter = std::make_shared<CurrencyConverter>();
    LineHost host;
    std::unique_ptr<OrderDialog> dialog;
};

TEST(OrderDialogLine, DrawnOnTheChartAndFollowingTheQuote) {
    LineDesk desk;
    ASSERT_TRUE(desk.dialog->pending_entry);
    PendingEntryLine& line = desk.line();
    EXPECT_EQ(desk.chart.pending_entry_line(), &line);
    EXPECT_EQ(line.zValue(), 100);
    EXPECT_EQ(line.entry_label->parentItem(), desk.chart.price_axis()) << "left where the line put it";
    EXPECT_EQ(line.label_group->zValue(), 1200);

    desk.desk.set_quote(desk.desk.bid(), 2004.25);
    desk.dialog->refresh_dialog_quote();
    EXPECT_EQ(line.value(), 2004.25);
    EXPECT_EQ(line.entry_price, 2004.25);
    EXPECT_EQ(line.entry_label->toPlainText(), "ENTRY 2004.25");
    EXPECT_DOUBLE_EQ(line.entry_label->pos().y(), (1 - 14.25 / 20) * desk.chart.price_axis()->boundingRect().height());
    // A tick without a quote of the side leaves the line alone.
    desk.desk.set_quote(desk.desk.bid(), std::nullopt);
    desk.desk.set_quote(1999, desk.desk.ask());
    desk.dialog->refresh_dialog_quote();
    EXPECT_EQ(line.value(), 2004.25);
}

TEST(OrderDialogLine, DragsWriteTheFieldsAndTypedPricesMoveTheLines) {
    LineDesk desk;
    desk.drag_to(1995.123456);
    desk.drag_to(2006.5);
    PendingEntryLine& line = desk.line();
    ASSERT_TRUE(line.pending_sl_line && line.pending_tp_line);
    const double sl = line.pending_sl_line->value();
    EXPECT_EQ(desk.dialog->sl_input->text(), QString::number(sl, 'f', 5));
    EXPECT_EQ(desk.dialog->tp_input->text(), QString::number(line.pending_tp_line->value(), 'f', 5));
    EXPECT_FALSE(desk.dialog->rr_input->text().isEmpty()) << "the ratio follows the dragged target";

    desk.dialog->sl_input->setText(u("1994.5"));
    EXPECT_EQ(line.pending_sl_line->value(), 1994.5);
    desk.dialog->tp_input->setText(u("2007.25"));
    EXPECT_EQ(line.pending_tp_line->value(), 2007.25);
    // Unreadable text moves nothing.
    desk.dialog->tp_input->setText(u("2008,5"));
    EXPECT_EQ(line.pending_tp_line->value(), 2007.25);
}

TEST(OrderDialogLine, PricesThatGoOutAtOk) {
    // A dragged line's own price goes out, unrounded.
    {
        LineDesk desk;
        desk.drag_to(1995.123456);
        const double sl = desk.line().pending_sl_line->value();
        ASSERT_TRUE(desk.dialog->validate_and_place_order());
        ASSERT_EQ(desk.host.requests.size(), 1u);
        EXPECT_EQ(desk.host.requests[0].stop_loss, sl);
    }
    // A take-profit from the ratio, typed after a drag, wins over the line and moves it.
    {
        LineDesk desk;
        desk.dialog->sl_input->setText(u("1995.00000"));
        desk.drag_to(2003.3);
        desk.dialog->rr_input->setText(u("2"));
        const double tp = desk.dialog->tp_input->text().toDouble();
        EXPECT_DOUBLE_EQ(tp, 2010.0);
        EXPECT_EQ(desk.line().pending_tp_line->value(), tp);
        ASSERT_TRUE(desk.dialog->validate_and_place_order());
        EXPECT_EQ(desk.host.requests.at(0).take_profit, tp);
    }
}

TEST(OrderDialogLine, ProtectedStopMovesTheFrozenLineAndGoesOut) {
    // Equity 200 USD at the minimum lot: a stop 3 USD per 0.01 point away loses 150 % and comes
    // back to the 95 % price 2000 - 190 / (0.01 x 100) = 1810.
    LineDesk desk("buy", 200);
    desk.set_range(0, 100, 1600, 2100);
    desk.drag_to(1700);
    PendingEntryLine& line = desk.line();
    ASSERT_TRUE(line.pending_sl_line);
    EXPECT_EQ(desk.dialog->sl_input->text(), u("1810.00000"));
    EXPECT_DOUBLE_EQ(line.pending_sl_line->value(), 1810.0);
    EXPECT_FALSE(line.pending_sl_line->movable());
    ASSERT_TRUE(desk.dialog->validate_and_place_order());
    EXPECT_EQ(desk.host.requests.at(0).stop_loss, 1810.0);

    // Once the risk is below the rule the line can be dragged again.
    LineDesk calm("buy", 200);
    calm.set_range(0, 100, 1600, 2100);
    calm.drag_to(1700);
    ASSERT_FALSE(calm.line().pending_sl_line->movable());
    calm.dialog->sl_input->setText(u("1990.00000"));
    EXPECT_FALSE(calm.dialog->high_risk_mode_active);
    EXPECT_TRUE(calm.line().pending_sl_line->movable());
    EXPECT_EQ(calm.line().pending_sl_line->value(), 1990.0);
}

TEST(OrderDialogLine, TrailingAmountIsNoPriceForTheLine) {
    LineDesk desk;
    desk.drag_to(1995);
    const double sl = desk.line().pending_sl_line->value();
    desk.dialog->tsl_check->setChecked(true);
    desk.dialog->sl_input->setText(u("25"));
    EXPECT_EQ(desk.line().pending_sl_line->value(), sl);
    desk.drag_to(1993);
    EXPECT_EQ(desk.dialog->sl_input->text(), u("25")) << "a dragged price is not a trail amount";
    ASSERT_TRUE(desk.dialog->validate_and_place_order());
    EXPECT_FALSE(desk.host.requests.at(0).stop_loss);
    EXPECT_TRUE(desk.host.requests.at(0).trailing_sl_enabled);
}

TEST(OrderDialogLine, EachDialogTakesItsOwnLineAway) {
    LineDesk desk;
    const QPointer<PendingEntryLine> first = desk.dialog->pending_entry;
    desk.drag_to(1995);
    const QPointer<plot::InfiniteLine> sl = first->pending_sl_line;
    const QPointer<RoundedPriceLabel> entry_label = first->entry_label;
    std::unique_ptr<OrderDialog> second = desk.open("sell");
    const QPointer<PendingEntryLine> later = second->pending_entry;
    EXPECT_EQ(desk.chart.pending_entry_line(), later);

    desk.dialog->reject();
    EXPECT_FALSE(first);
    EXPECT_FALSE(sl);
    EXPECT_FALSE(entry_label);
    ASSERT_TRUE(later);
    EXPECT_TRUE(later->scene()) << "the other dialog's line stays";
    EXPECT_EQ(desk.chart.pending_entry_line(), later);

    second.reset();
    EXPECT_FALSE(later);
    EXPECT_FALSE(desk.chart.pending_entry_line());
}

TEST(OrderDialogLine, NoChartDrawsNoLine) {
    LineDesk desk;
    desk.host.chart = nullptr;
    const std::unique_ptr<OrderDialog> plain = desk.open("buy");
    EXPECT_FALSE(plain->pending_entry);
    plain->on_sl_moved(1995.5);
    EXPECT_EQ(plain->sl_input->text(), u("1995.50000"));
    ASSERT_TRUE(plain->validate_and_place_order());
    EXPECT_EQ(desk.host.requests.at(0).stop_loss, 1995.5);
}

}  // namespace
}  // namespace tessaro
