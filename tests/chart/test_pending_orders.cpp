// Pending orders on a chart: the records the writers make and refuse, the trigger pass of a
// replay step, the pending lines, the order menu and the three order dialogs.

#include "chart_fixtures.h"
#include "chart/chart_lines_p.h"
#include "chart/crosshair_p.h"
#include "chart/pending_order.h"
#include "chart/pending_order_dialog.h"
#include "common/desk_seam.h"
#include "common/engine_desk.h"
#include "common/no_slippage.h"
#include "common/qt_printers.h"
#include "platform/base/error.h"
#include "support/random.h"
#include "support/themes.h"
#include "support/ui_language.h"
#include "support/ui_text.h"
#include "trading/currency_converter.h"
#include "trading/trading_desk.h"
#include "trading/trading_host.h"
#include "trading/trading_system.h"
#include "widgets/readable_colour.h"
#include "widgets/refusal_line.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QDoubleValidator>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

using Keys = std::vector<std::string>;

DateTime step_time(int minute) { return test::bar_start().add_micros(int64_t(minute) * 60'000'000LL); }

class PendingHost : public test::ChartTestHost {
public:
    std::vector<QString> popups;
    // What the positions panel hears: one announcement per changed list; a failing refresh.
    int table_refreshes = 0;
    bool fail_table_refresh = false;
    std::pair<double, int> lot_spec{0.01, 2};
    CurrencyConverter* display_converter = nullptr;
    bool with_lot_format = true;

    void show_popup(const QString& message, const QString&) override { popups.push_back(message); }
    std::pair<double, int> lot_step_spec() override { return lot_spec; }
    CurrencyConverter* converter() override { return display_converter; }
    std::optional<QString> format_lot_size(double lot) override {
        if (!with_lot_format) return std::nullopt;
        return QString::number(lot, 'f', lot_spec.second);
    }
};

// One fill handed to the market order path.
struct Fill {
    QString type, side;
    double price, lot;
};

class PendingChart : public ChartWidget {
public:
    using ChartWidget::ChartWidget;
    std::vector<Fill> fills;
    bool refuse_fills = false;
    bool real_fills = false;
    int line_syncs = 0;
    void draw_pending_orders() override {
        ++line_syncs;
        ChartWidget::draw_pending_orders();
    }
    int pauses = 0;
    void pause_backtest() override {
        ++pauses;
        ChartWidget::pause_backtest();
    }
    ActionResult _fill_pending_order(const PendingOrder& order, const QString& side, double price, double spread,
                                     double lot, DateTime time) override {
        fills.push_back({order.type.value_or(QString()), side, price, lot});
        if (real_fills) return ChartWidget::_fill_pending_order(order, side, price, spread, lot, time);
        return refuse_fills ? ActionResult::failure(QStringLiteral("Không đủ margin")) : ActionResult::success({});
    }
};

// A dialog that counts how its writer closes it.
class RecordingDialog : public QDialog {
public:
    int accepted = 0, rejected = 0;
    void accept() override { ++accepted; }
    void reject() override { ++rejected; }
};

struct PendingFixture {
    TradingDesk desk{QStringLiteral("XAUUSD")};
    TradingSystem& engine = test::engine_of(desk);
    PendingHost host;
    PendingChart chart{test::make_bars(300), test::bar_start(), "M1", &desk, &host};
    RecordingDialog dialog;

    PendingFixture() {
        QObject::connect(&desk, &TradingDesk::pending_orders_changed, [this] {
            ++host.table_refreshes;
            if (host.fail_table_refresh) throw Error(QStringLiteral("table broken"));
        });
        chart.edit_cursor().current_time = step_time(100);
        chart.set_replay_bar(100);
    }
    std::vector<QString> types() const {
        std::vector<QString> out;
        for (const PendingOrder& o : chart.pending_orders()) out.push_back(o.type.value_or(QStringLiteral("?")));
        return out;
    }
    // The line of a record, none when it has none.
    plot::InfiniteLine* line_of(const PendingOrder& order) const {
        if (!chart.pending_line_map()) return nullptr;
        const std::optional<pending::LineKey> key = pending::line_key(order);
        const QPointer<plot::InfiniteLine>* line = key ? chart.pending_line_map()->find(*key) : nullptr;
        return line ? line->data() : nullptr;
    }
    void limit(const char* type, double price, double lot = 0.1) {
        chart.add_pending_order(QString::fromLatin1(type), price, lot, {}, {}, false, 0.0, nullptr);
    }
    // Fills go through the market order path into an account that margin never refuses.
    void fill_for_real() {
        chart.real_fills = true;
        engine.account_balance = 1e6;
    }
    // The position of a 0.01 lot order of `type` at 2000 reached at this quote; none when the
    // step booked none.
    const PositionRecord* filled_at(const char* type, double bid, double ask) {
        fill_for_real();
        chart.add_pending_order(QString::fromLatin1(type), "2000", "0.01", "", "", false, "0.0", nullptr);
        chart.manage_pending_orders(bid, ask, step_time(101));
        return engine.positions().size() == 1 ? &engine.positions()[0] : nullptr;
    }
};

PendingOrder record(const char* json_text) {
    const json::Document doc = json::parse(json_text);
    return PendingOrder::from_json(doc);
}

// Opens a dialog through the chart, runs `inside` on it while it is "modal" and returns.
void with_dialog(PendingFixture& f, const std::function<void()>& open,
                 const std::function<void(PendingOrderDialog&)>& inside) {
    f.chart.set_order_dialog_runner([&](QDialog& d) { inside(static_cast<PendingOrderDialog&>(d)); });
    open();
}

// ---- records and writers ----

TEST(PendingRecords, LayoutsOfEveryWriter) {
    PendingFixture f;
    const Keys common{"lot_size", "stop_loss", "take_profit", "trailing_sl_enabled", "trailing_distance", "time",
                      "status"};
    const auto with = [&](Keys head, Keys tail = {}) {
        head.insert(head.end(), common.begin(), common.end());
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    f.chart.add_pending_order("buy_limit", "2000.5", "0.2", "1990", "", true, "12.5", &f.dialog);
    f.chart.add_pending_order_internal("sell_limit", 2100.0, 0.1);
    f.chart.add_stop_limit_order("buy_stop_limit", "2010", "2011", "0.1", "", "", false, "9", &f.dialog);
    f.chart.add_oco_order("buy_limit", "1990", "sell_stop", "1980", "0.3", "", "", false, "0.0", &f.dialog);
    ASSERT_EQ(f.chart.pending_orders().size(), 5u);
    const Keys expected[] = {
        with({"type", "price"}),
        with({"type", "price"}, {"note"}),
        with({"type", "stop_price", "limit_price"}),
        with({"type", "price"}, {"note", "oco_id", "oco_partner"}),
        with({"type", "price"}, {"note", "oco_id", "oco_partner"}),
    };
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(f.chart.pending_orders()[i].keys(), expected[i]) << i;
    EXPECT_EQ(f.dialog.accepted, 3);

    const PendingOrder& first = f.chart.pending_orders()[0];
    EXPECT_EQ(first.price, 2000.5);
    EXPECT_EQ(first.lot_size, 0.2);
    EXPECT_EQ(first.stop_loss, 1990.0);
    EXPECT_FALSE(first.take_profit.has_value());
    EXPECT_EQ(first.trailing_distance, 12.5);
    EXPECT_EQ(first.time, step_time(100));
    EXPECT_EQ(first.status, QStringLiteral("pending"));
    EXPECT_FALSE(f.chart.pending_orders()[2].trailing_distance.value_or(1) != 0) << "no trailing flag: 0.0";

    // JSON keeps the key order, nulls and unknown keys.
    const json::Document doc =
        json::parse(R"({"type":"sell_stop","price":1.5,"lot_size":"abc","stop_loss":null,"time":null,"x":[1]})");
    const PendingOrder read = PendingOrder::from_json(doc);
    EXPECT_FALSE(read.lot_size.has_value()) << "a lot of the wrong kind reads as null";
    json::Document out;
    EXPECT_EQ(json::write(read.to_json(out.GetAllocator())),
              R"({"type":"sell_stop","price":1.5,"lot_size":null,"stop_loss":null,"time":null,"x":[1]})");
}

TEST(PendingRecords, ValueRules) {
    struct Row {
        QVariant sl;
        std::optional<double> stored;
    } rows[] = {{QVariant(), std::nullopt},   {QStringLiteral(""), std::nullopt}, {0.0, std::nullopt},
                {QStringLiteral("0"), 0.0},   {QStringLiteral(" 1e3 "), 1000.0}, {-5, -5.0}};
    for (const Row& row : rows) EXPECT_EQ(pending::optional_price(row.sl), row.stored) << row.sl.toString().toStdString();
    for (const char* bad : {"1,5", "abc", "", "nan", "inf", "1.2.3"})
        EXPECT_THROW(pending::to_number(QString::fromLatin1(bad)), Error) << bad;
    EXPECT_EQ(pending::trailing_value(false, QStringLiteral("abc")), 0.0);
    EXPECT_THROW(pending::trailing_value(true, QStringLiteral("abc")), Error);

    PendingFixture f;
    f.chart.edit_cursor().current_time.reset();
    f.limit("buy_stop", 2000);
    ASSERT_EQ(f.chart.pending_orders().size(), 1u);
    EXPECT_TRUE(f.chart.pending_orders()[0].time.present());
    EXPECT_FALSE(f.chart.pending_orders()[0].time.has_value()) << "before the first step: none";
}

// A restore refuses a stored order whose prices or lot no order holds: none that is a finite
// number, one of 0 or below, one beyond any amount. Null, an absent key, and a stop of 0 stand.
// Its time stands as a time text or null (an order made before the first replay step has none);
// any other value reads as no time and is refused.
TEST(PendingRecords, ARestoreRefusesAPriceOrALotNoOrderHolds) {
    using Why = RefusedValue::Why;
    struct Row {
        const char* json;
        std::optional<std::string> key;  // none: the order stands
        Why why = Why::out_of_range;
    } rows[] = {
        {R"({"type":"buy_limit","price":1999.0,"lot_size":0.1,"stop_loss":0,"take_profit":null})", {}},
        {R"({"type":"buy_stop_limit","stop_price":2010,"limit_price":2011,"lot_size":0.1})", {}},
        {R"({"type":"buy_limit","price":-5,"lot_size":0.1})", "price"},
        {R"({"type":"buy_stop_limit","stop_price":0,"limit_price":2011,"lot_size":0.1})", "stop_price"},
        {R"({"type":"sell_stop_limit","stop_price":2010,"limit_price":"-1","lot_size":0.1})", "limit_price"},
        {R"({"type":"buy_limit","price":1999.0,"lot_size":0})", "lot_size"},
        {R"({"type":"buy_limit","price":1999.0,"lot_size":1e300})", "lot_size"},
        {R"({"type":"buy_limit","price":1999.0,"take_profit":-1e16})", "take_profit"},
        {R"({"type":"buy_limit","price":"abc","lot_size":0.1})", "price", Why::not_finite},
        {R"({"type":"buy_limit","price":1999.0,"lot_size":0.1,"time":"2024-03-04T03:22:21.271033"})", {}},
        {R"({"type":"buy_limit","price":1999.0,"lot_size":0.1,"time":null})", {}},
        {R"({"type":"buy_limit","price":1999.0,"lot_size":0.1,"time":1704067200})", "time", Why::unreadable_time},
        {R"({"type":"buy_limit","price":1999.0,"lot_size":0.1,"time":true})", "time", Why::unreadable_time},
        {R"({"type":"buy_limit","price":1999.0,"lot_size":0.1,"time":{}})", "time", Why::unreadable_time},
        {R"({"type":"buy_limit","price":1999.0,"lot_size":0.1,"time":""})", "time", Why::unreadable_time},
        {R"({"type":"buy_limit","price":1999.0,"lot_size":0.1,"time":"garbage"})", "time", Why::unreadable_time},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.json);
        const std::optional<RefusedField> refused = PendingOrder::refused_number(json::parse(row.json));
        ASSERT_EQ(refused.has_value(), row.key.has_value());
        if (!refused) continue;
        EXPECT_EQ(refused->key, *row.key);
        EXPECT_EQ(refused->why, row.why);
    }
}

TEST(PendingRecords, RefusalsAreShownAndKeepTheDialogOpen) {
    struct Row {
        const char* what;
        std::function<void(ChartWidget&, QDialog*)> call;
        QString popup;
    } rows[] = {
        {"lot 0", [](ChartWidget& c, QDialog* d) { c.add_pending_order("buy_limit", "1", "0", "", "", false, "0.0", d); },
         "lot_size <= 0"},
        {"negative lot",
         [](ChartWidget& c, QDialog* d) { c.add_pending_order("buy_limit", "1", "-1", "", "", false, "0.0", d); },
         "lot_size <= 0"},
        {"price with a comma",
         [](ChartWidget& c, QDialog* d) { c.add_pending_order("buy_limit", "1,5", "1", "", "", false, "0.0", d); },
         "Giá trị không phải là số hợp lệ: 1,5"},
        {"trailing distance no number",
         [](ChartWidget& c, QDialog* d) { c.add_pending_order("sell_stop", "1", "1", "", "", true, "x", d); },
         "Giá trị không phải là số hợp lệ: x"},
        {"buy stop-limit below its stop",
         [](ChartWidget& c, QDialog* d) { c.add_stop_limit_order("buy_stop_limit", "100", "99.9", "1", "", "", false, "0.0", d); },
         "Buy Stop-Limit: Limit Price phải ≥ Stop Price!"},
        {"sell stop-limit above its stop",
         [](ChartWidget& c, QDialog* d) { c.add_stop_limit_order("sell_stop_limit", "100", "100.1", "1", "", "", false, "0.0", d); },
         "Sell Stop-Limit: Limit Price phải ≤ Stop Price!"},
        {"pair of lot 0",
         [](ChartWidget& c, QDialog* d) { c.add_oco_order("buy_limit", "1", "sell_stop", "2", "0", "", "", false, "0.0", d); },
         "lot_size <= 0"},
    };
    for (const Row& row : rows) {
        PendingFixture f;
        f.chart.add_oco_order("buy_stop", "2", "sell_limit", "3", "0.1", "", "", false, "0.0", nullptr);
        const std::vector<PendingOrder> before = f.chart.pending_orders();
        row.call(f.chart, &f.dialog);
        EXPECT_EQ(f.chart.pending_orders().size(), before.size()) << row.what;
        EXPECT_EQ(f.chart.pending_orders()[0].oco_id, before[0].oco_id) << row.what;
        EXPECT_EQ(f.host.popups, std::vector<QString>{row.popup}) << row.what;
        EXPECT_EQ(f.dialog.accepted + f.dialog.rejected, 0) << row.what << ": the dialog stays open";
    }

    // Equal prices pass on both sides; a stop-limit lot of 0 is recorded.
    PendingFixture f;
    f.chart.add_stop_limit_order("buy_stop_limit", "100", "100", "0", "", "", false, "0.0", &f.dialog);
    f.chart.add_stop_limit_order("sell_stop_limit", "100", "100", "1", "", "", false, "0.0", &f.dialog);
    EXPECT_EQ(f.types(), (std::vector<QString>{"buy_stop_limit", "sell_stop_limit"}));
    EXPECT_EQ(f.chart.pending_orders()[0].lot_size, 0.0);
    EXPECT_EQ(f.dialog.accepted, 2);
}

TEST(PendingRecords, LateFailureTakesTheRecordBack) {
    PendingFixture f;
    f.host.fail_table_refresh = true;
    f.chart.add_pending_order("buy_limit", "2000", "0.1", "", "", false, "0.0", &f.dialog);
    f.chart.add_stop_limit_order("sell_stop_limit", "2000", "1999", "0.1", "", "", false, "0.0", &f.dialog);
    EXPECT_TRUE(f.chart.pending_orders().empty()) << "the list holds what the dialog says";
    EXPECT_TRUE(f.chart.pending_line_map()->empty()) << "and no line of a refused order";
    EXPECT_EQ(f.host.popups, (std::vector<QString>{"table broken", "table broken"}));
    EXPECT_EQ(f.dialog.accepted + f.dialog.rejected, 0);

    // The plain writer keeps its record (the trigger pass and the pairs rely on it) and gives none.
    EXPECT_FALSE(f.chart.add_pending_order_internal("buy_limit", 2000.0, 0.1));
    EXPECT_EQ(f.chart.pending_orders().size(), 1u);
    EXPECT_FALSE(f.chart.add_pending_order_internal("buy_limit", 2000.0, 0.0));
    EXPECT_EQ(f.chart.pending_orders().size(), 1u);
}

TEST(PendingRecords, OcoPair) {
    PendingFixture f;
    f.limit("sell_stop", 1900);
    f.chart.add_oco_order("buy_limit", "1.1000", "sell_stop", "1.0500", "0.1", "", "", false, "0.0", &f.dialog);
    f.chart.add_oco_order("buy_stop", "3", "buy_stop", "4", "0.1", "", "", false, "0.0", nullptr);
    ASSERT_EQ(f.chart.pending_orders().size(), 5u);
    const PendingOrder& a = f.chart.pending_orders()[1];
    const PendingOrder& b = f.chart.pending_orders()[2];
    EXPECT_EQ(a.note, QStringLiteral("OCO với sell_stop"));
    EXPECT_EQ(b.note, QStringLiteral("OCO với buy_limit"));
    EXPECT_EQ(a.oco_partner, QStringLiteral("sell_stop"));
    EXPECT_EQ(b.oco_partner, QStringLiteral("buy_limit"));
    EXPECT_EQ(a.oco_id, b.oco_id);
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$")
                    .match(*a.oco_id)
                    .hasMatch())
        << a.oco_id->toStdString();
    EXPECT_NE(f.chart.pending_orders()[3].oco_id, a.oco_id) << "every pair its own";
    EXPECT_EQ(f.chart.pending_orders()[3].oco_partner, QStringLiteral("buy_stop"));
    EXPECT_EQ(f.chart.pending_orders()[4].oco_partner, QStringLiteral("buy_stop"));
    EXPECT_FALSE(f.chart.pending_orders()[0].oco_id.present()) << "an older record is left alone";
    EXPECT_EQ(f.line_of(a)->label()->toPlainText(), QStringLiteral("Buy Limit (0.10) OCO"));
    EXPECT_EQ(f.line_of(f.chart.pending_orders()[0])->label()->toPlainText(), QStringLiteral("Sell Stop (0.10)"));
    EXPECT_EQ(f.chart.pending_line_map()->size(), 5u) << "the redraw replaced the legs' first lines";
    EXPECT_EQ(f.dialog.accepted, 1);
}

// ---- the trigger pass ----

TEST(PendingTrigger, TableOfConditions) {
    struct Row {
        const char* type;
        double price;
        double bid, ask;
        std::optional<const char*> side;
        double fill;
    } rows[] = {
        {"buy_limit", 1.10000, 1.10000, 1.10020, "buy", 1.10000},   // never above the limit
        {"buy_limit", 1.10000, 1.09900, 1.09920, "buy", 1.09920},   // a better ask is taken
        {"buy_limit", 1.10000, 1.10010, 1.10030, std::nullopt, 0},
        {"sell_limit", 1.10500, 1.10480, 1.10500, "sell", 1.10500}, // never below the limit
        {"sell_limit", 1.10500, 1.10600, 1.10620, "sell", 1.10600},
        {"sell_limit", 1.10500, 1.10470, 1.10490, std::nullopt, 0},
        {"buy_stop", 1.10200, 1.10180, 1.10200, "buy", 1.10200},
        {"buy_stop", 1.10200, 1.10480, 1.10500, "buy", 1.10500},    // a jump fills at the jumped ask
        {"buy_stop", 1.10200, 1.10170, 1.10190, std::nullopt, 0},
        {"sell_stop", 1.09900, 1.09900, 1.09920, "sell", 1.09900},
        {"sell_stop", 1.09900, 1.09910, 1.09930, std::nullopt, 0},
        {"buy_market", 1.0, 0.5, 0.6, std::nullopt, 0},
    };
    for (const Row& row : rows) {
        PendingFixture f;
        f.limit(row.type, row.price);
        f.chart.manage_pending_orders(row.bid, row.ask, step_time(101));
        const std::string what = std::string(row.type) + " bid " + std::to_string(row.bid);
        if (!row.side) {
            EXPECT_TRUE(f.chart.fills.empty()) << what;
            EXPECT_EQ(f.chart.pending_orders().size(), 1u) << what;
            continue;
        }
        ASSERT_EQ(f.chart.fills.size(), 1u) << what;
        EXPECT_EQ(f.chart.fills[0].side, QString::fromLatin1(*row.side)) << what;
        EXPECT_DOUBLE_EQ(f.chart.fills[0].price, row.fill) << what;
        EXPECT_EQ(f.chart.fills[0].lot, 0.1);
        EXPECT_TRUE(f.chart.pending_orders().empty()) << what;
        EXPECT_TRUE(f.chart.pending_line_map()->empty()) << what;
    }
}

// Where each type triggers once quiet steps have made the chart's band: its own quote reaching
// the price, equality included, and nothing one double short of it, nor the other quote at the
// price (a crossed quote), on either side of the market.
TEST(PendingTrigger, EdgesOfEveryTypeAfterQuietSteps) {
    constexpr double PRICE = 2000.0, SPREAD = 0.5, INF = std::numeric_limits<double>::infinity();
    const struct {
        const char* type;
        bool on_bid;  // the quote it is tested by: the bid from above, else the ask from below
    } types[] = {{"buy_limit", true},  {"sell_limit", false},     {"buy_stop", false},
                 {"sell_stop", true},  {"buy_stop_limit", false}, {"sell_stop_limit", true}};
    // The tested quote's distance past the price (towards where it triggers), and whether the
    // other quote stands at the price instead.
    const struct {
        const char* what;
        int past;  // 0: at the price, 1: past it, -1: one double short of it
        bool other_at_price;
        bool acts;
    } cases[] = {{"at the price", 0, false, true},
                 {"past the price", 1, false, true},
                 {"one double short", -1, false, false},
                 {"the other quote at the price", -1, true, false}};
    for (const auto& t : types) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(t.type) + ", " + c.what);
            PendingFixture f;
            const QString type = QString::fromLatin1(t.type);
            if (type.endsWith(QStringLiteral("_stop_limit")))
                f.chart.add_stop_limit_order(type, PRICE, t.on_bid ? PRICE - 1 : PRICE + 1, 0.1, {}, {}, false, 0.0,
                                             nullptr);
            else
                f.limit(t.type, PRICE);
            ASSERT_EQ(f.chart.pending_orders().size(), 1u);
            // Quiet steps on the far side: the first passes the new list, the second makes the
            // band, the third stands on it.
            const double quiet_bid = t.on_bid ? PRICE + 5 : PRICE - 5 - SPREAD;
            for (int k = 0; k < 3; ++k) f.chart.manage_pending_orders(quiet_bid, quiet_bid + SPREAD, step_time(101 + k));
            ASSERT_TRUE(f.chart.pending_band().valid);
            ASSERT_EQ(f.types(), std::vector<QString>{type}) << "nothing acted at the quiet quotes";

            // The tested quote towards the trigger (down for the bid, up for the ask).
            const double towards = t.on_bid ? -INF : INF;
            double tested = PRICE;
            if (c.past > 0) tested = t.on_bid ? PRICE - 3 : PRICE + 3;
            if (c.past < 0) tested = std::nextafter(PRICE, -towards);
            double bid = t.on_bid ? tested : tested - SPREAD;
            double ask = t.on_bid ? tested + SPREAD : tested;
            if (c.other_at_price) (t.on_bid ? ask : bid) = PRICE;
            const bool refused_by_dialogs = pending::reaching_quote(type, PRICE, bid, ask).has_value();
            f.chart.manage_pending_orders(bid, ask, step_time(104));
            const bool acted = !f.chart.fills.empty() || f.types() != std::vector<QString>{type};
            EXPECT_EQ(acted, c.acts);
            EXPECT_EQ(refused_by_dialogs, acted) << "the dialogs refuse exactly what the next step acts on";
        }
    }
}

// One band for a whole list: each side bounded by its nearest order, and a list changed by any
// path (a new order, a pair, a ready record listed, a list put in place, a restore) never left on
// an old band.
TEST(PendingTrigger, TheBandOfAListFollowsEveryChange) {
    PendingFixture f;
    f.limit("buy_limit", 1990);
    f.limit("sell_stop", 1995);
    f.limit("buy_stop", 2010);
    f.limit("sell_limit", 2005);
    int minute = 101;
    const auto step = [&](double bid, double ask) { f.chart.manage_pending_orders(bid, ask, step_time(minute++)); };
    // A changed list is passed once in full; the next quiet step makes the band.
    const auto settle = [&] {
        step(2000, 2000.5);
        step(2000, 2000.5);
    };
    settle();
    ASSERT_TRUE(f.chart.pending_band().valid);
    EXPECT_EQ(f.chart.pending_band().bid_floor, 1995);
    EXPECT_EQ(f.chart.pending_band().ask_ceiling, 2005);
    step(1995.1, 2004.9);
    EXPECT_TRUE(f.chart.fills.empty());
    step(1995, 1995.5);
    ASSERT_EQ(f.chart.fills.size(), 1u);
    EXPECT_EQ(f.chart.fills[0].type, QStringLiteral("sell_stop"));

    // Each change below puts an order inside the band the list had: the next step fills it.
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"a new order", [&] { f.limit("sell_stop", 1999); }},
        {"a pair", [&] { f.chart.add_oco_order("sell_stop", "1999", "buy_stop", "2030", "0.1", "", "", false, "0.0", nullptr); }},
        {"a ready record", [&] { f.chart.list_pending_order(record(R"({"type":"sell_stop","price":1999,"lot_size":0.1})")); }},
        {"a list put in place", [&] {
             std::vector<PendingOrder> list = f.chart.pending_orders();
             list.push_back(record(R"({"type":"sell_stop","price":1999,"lot_size":0.1})"));
             f.chart.replace_pending_orders(list);
         }},
        {"a restore", [&] { f.chart.restore_pending_orders({record(R"({"type":"sell_stop","price":1999,"lot_size":0.1})")}); }},
    };
    for (const auto& [what, change] : changes) {
        SCOPED_TRACE(what);
        f.chart.fills.clear();
        settle();
        ASSERT_TRUE(f.chart.pending_band().valid);
        change();
        step(1999.5, 2000);
        EXPECT_TRUE(f.chart.fills.empty());
        step(1999, 1999.5);
        ASSERT_EQ(f.chart.fills.size(), 1u);
        EXPECT_EQ(f.chart.fills[0].price, 1999);
    }
}

TEST(PendingTrigger, FillThroughTheMarketPathBooksTheStepsSpread) {
    // XAUUSD holds 100 ounces a lot: the step's 0.50 spread on 0.01 lot costs 0.50 USD, on
    // either side, also where a limit fills at its own price.
    const struct {
        const char* type;
        double bid, ask;
    } rows[] = {{"buy_limit", 1999.0, 1999.5}, {"sell_limit", 2000.5, 2001.0}, {"buy_stop", 1999.8, 2000.3},
                {"sell_stop", 1999.5, 2000.0}, {"buy_limit", 1999.6, 2000.1}};
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.type) + " " + std::to_string(row.ask));
        PendingFixture f;
        const PositionRecord* filled = f.filled_at(row.type, row.bid, row.ask);
        ASSERT_NE(filled, nullptr);
        const PositionRecord& pos = *filled;
        EXPECT_EQ(pos.note, QStringLiteral("Pending ") + QString::fromLatin1(row.type) + QStringLiteral(" activated"));
        EXPECT_EQ(pos.open_time, step_time(101));
        EXPECT_NEAR(pos.spread_cost.value_or(0.0), 0.5, 1e-9);
        EXPECT_EQ(f.engine.latest_bid(), row.bid) << "the step's real quote after the fill";
        EXPECT_EQ(f.engine.latest_ask(), row.ask);
        EXPECT_TRUE(f.chart.pending_orders().empty());
    }
    // The stop-loss of the record goes with the fill.
    PendingFixture f;
    f.fill_for_real();
    f.chart.add_pending_order("buy_limit", "2000", "0.01", "1990", "", false, "0.0", nullptr);
    f.chart.manage_pending_orders(1999.0, 1999.5, step_time(101));
    ASSERT_EQ(f.engine.positions().size(), 1u);
    const PositionRecord& pos = f.engine.positions()[0];
    EXPECT_EQ(pos.note, QStringLiteral("Pending buy_limit activated"));
    EXPECT_EQ(pos.stop_loss, 1990.0);
    EXPECT_EQ(pos.open_time, step_time(101));
    EXPECT_EQ(f.engine.latest_bid(), 1999.0) << "the step's real quote after the fill";
    EXPECT_EQ(f.engine.latest_ask(), 1999.5);
    EXPECT_TRUE(f.chart.pending_orders().empty());
}

using test::FixedSlippage;

// A triggered order filled through the market path with slippage drawn against the trader and in
// the trader's favour: a limit order takes a favourable slip and an adverse one only up to its
// limit, a stop order slips either way; the booked slippage is the fill's distance from the price
// the trigger handed on. 0.01 lot of XAUUSD is one ounce: 1.00 of price is 1 USD.
TEST(PendingTrigger, ALimitNeverFillsPastItsLimitAStopSlipsEitherWay) {
    // 01:41 UTC, the mid Asian session: a slippage fraction of 0.00003 is under its ceiling.
    constexpr double SLIP = 0.00003;
    const struct Row {
        const char* type;
        double bid, ask;
        bool adverse;
        double quoted;  // the price the trigger hands on
        double filled;
    } rows[] = {
        {"buy_limit", 1999.9, 2000.4, true, 2000.0, 2000.0},
        {"buy_limit", 1999.9, 2000.4, false, 2000.0, 2000.0 * (1 - SLIP)},
        {"buy_limit", 1999.5, 1999.99, true, 1999.99, 2000.0},  // an adverse slip up to the limit, no further
        {"buy_limit", 1999.0, 1999.5, true, 1999.5, 1999.5 * (1 + SLIP)},  // short of the limit: as it slipped
        {"sell_limit", 1999.6, 2000.1, true, 2000.0, 2000.0},
        {"sell_limit", 1999.6, 2000.1, false, 2000.0, 2000.0 * (1 + SLIP)},
        {"sell_limit", 2000.01, 2000.51, true, 2000.01, 2000.0},
        {"buy_stop", 1999.8, 2000.3, true, 2000.3, 2000.3 * (1 + SLIP)},
        {"buy_stop", 1999.8, 2000.3, false, 2000.3, 2000.3 * (1 - SLIP)},
        {"sell_stop", 1999.5, 2000.0, true, 1999.5, 1999.5 * (1 - SLIP)},
        {"sell_stop", 1999.5, 2000.0, false, 1999.5, 1999.5 * (1 + SLIP)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.type) + " ask " + std::to_string(row.ask) + (row.adverse ? " adverse" : " favourable"));
        FixedSlippage draws(SLIP, row.adverse);
        const ScopedRandom pin(draws);
        PendingFixture f;
        const PositionRecord* filled = f.filled_at(row.type, row.bid, row.ask);
        ASSERT_NE(filled, nullptr);
        const PositionRecord& pos = *filled;
        const double open = pos.open_price.value_or(0.0);
        EXPECT_NEAR(open, row.filled, 1e-9);
        if (QByteArray(row.type) == "buy_limit") {
            EXPECT_LE(open, 2000.0);
        }
        if (QByteArray(row.type) == "sell_limit") {
            EXPECT_GE(open, 2000.0);
        }
        EXPECT_NEAR(pos.open_slippage_value.value_or(-1.0), open - row.quoted, 1e-9);
        EXPECT_NEAR(row.quoted * (1 + pos.open_slippage_pct.value_or(-1.0)), open, 1e-9);
    }
    // A triggered stop-limit order is a limit order at its limit price from then on.
    FixedSlippage adverse(SLIP, true);
    const ScopedRandom pin(adverse);
    PendingFixture f;
    f.fill_for_real();
    f.chart.add_stop_limit_order("buy_stop_limit", "2000", "2000.1", "0.01", "", "", false, "0", nullptr);
    f.chart.manage_pending_orders(1999.6, 2000.1, step_time(101));
    ASSERT_EQ(f.types(), std::vector<QString>{QStringLiteral("buy_limit")});
    f.chart.manage_pending_orders(1999.6, 2000.1, step_time(102));
    ASSERT_EQ(f.engine.positions().size(), 1u);
    EXPECT_NEAR(f.engine.positions()[0].open_price.value_or(0.0), 2000.1, 1e-9);
    EXPECT_NEAR(f.engine.positions()[0].open_slippage_value.value_or(-1.0), 0.0, 1e-9);
}

// What the dialogs judge a leg's levels by is what the trigger pass then books. The market comes
// as it does: a quote short of the order, then the quote that reaches it (a plain order fills; a
// stop-limit order wakes as the stop of its side), held for two more steps, at which a woken
// stop-limit order fills as the limit order it became and the exit check meets the position's
// levels. A level the real dialog accepts is placed, booked and stands; one it refuses, placed by
// the writer all the same, is refused by the fill as well and waits. Without slippage the position
// opens at the leg's fill quote. A stop-limit order meets the quote of the stop it is at its wake,
// whether its limit lies past its stop or at it; a limit short of the stop is the writer's refusal.
TEST(PendingTrigger, TheQuoteALegMeetsAtItsFillIsTheOneThePassFillsAt) {
    constexpr double SPREAD = 0.3;
    test::NoSlippage none;
    const ScopedRandom pin(none);
    enum Level { Sl, Tp };
    const struct Row {
        const char* type;
        double price;                // its price, or a stop-limit order's stop price
        std::optional<double> limit;  // a stop-limit order's limit price
        double reach_bid;            // the quote that reaches it; the ask is the spread above
        Level level;
        double at;
        bool stands;  // the dialog accepts it, and the position keeps it
    } rows[] = {
        {"buy_limit", 2000, {}, 2000.0, Sl, 1999.9, true},
        {"buy_limit", 2000, {}, 2000.0, Sl, 2000.1, false},
        {"sell_limit", 2000, {}, 1999.7, Tp, 1999.9, true},
        {"sell_limit", 2000, {}, 1999.7, Sl, 1999.9, false},
        {"buy_stop", 2000, {}, 1999.7, Sl, 1999.6, true},
        {"buy_stop", 2000, {}, 1999.7, Sl, 1999.8, false},
        {"sell_stop", 2000, {}, 2000.0, Tp, 1999.9, true},
        {"sell_stop", 2000, {}, 2000.0, Sl, 2000.2, false},
        // A buy stop-limit wakes on the ask at its stop and fills there, the bid the spread under:
        // a stop-loss between them closes it at once, a take-profit between its stop and its limit
        // stands.
        {"buy_stop_limit", 2000, 2000.5, 1999.7, Sl, 1999.8, false},
        {"buy_stop_limit", 2000, 2000.5, 1999.7, Sl, 1999.6, true},
        {"buy_stop_limit", 2000, 2000.5, 1999.7, Tp, 2000.2, true},
        {"buy_stop_limit", 2000, 2000.0, 1999.7, Sl, 1999.8, false},
        {"buy_stop_limit", 2000, 2000.0, 1999.7, Tp, 2000.2, true},
        {"sell_stop_limit", 2000, 1999.5, 2000.0, Sl, 2000.2, false},
        {"sell_stop_limit", 2000, 1999.5, 2000.0, Sl, 2000.4, true},
        {"sell_stop_limit", 2000, 1999.5, 2000.0, Tp, 1999.8, true},
        {"sell_stop_limit", 2000, 2000.0, 2000.0, Sl, 2000.2, false},
        {"sell_stop_limit", 2000, 2000.0, 2000.0, Tp, 1999.8, true},
    };
    // A row's own run: a failed assertion ends the row, not the table.
    const auto run = [&](const Row& row) {
        const QString type = QString::fromLatin1(row.type);
        const QString level = QString::number(row.at, 'f', 2);
        SCOPED_TRACE(std::string(row.type) + (row.limit ? " limit " + std::to_string(*row.limit) : std::string()) +
                     (row.level == Sl ? " SL " : " TP ") + level.toStdString());
        const bool buy = type.startsWith(QLatin1String("buy"));
        const bool on_bid = pending::trigger_quote(type) == pending::TriggerQuote::BidAtOrBelow;
        // Short of the order: a point away from the quote that reaches it, on the side it waits on.
        const double short_bid = row.reach_bid + (on_bid ? 1.0 : -1.0);

        const std::optional<pending::LegFill> leg = pending::leg_fill(type, row.price, row.limit.value_or(0.0), SPREAD);
        ASSERT_TRUE(leg);
        EXPECT_EQ(leg->buy, buy);
        EXPECT_NEAR(leg->bid, row.reach_bid, 1e-9);
        EXPECT_NEAR(leg->ask, row.reach_bid + SPREAD, 1e-9);

        PendingFixture f;
        f.fill_for_real();
        f.chart.edit_cursor().last_close_price = short_bid;
        f.chart.edit_cursor().current_ask_price = short_bid + SPREAD;
        QString told;
        with_dialog(f, [&] {
            if (row.limit)
                f.chart.show_stop_limit_dialog(type, row.price);
            else
                f.chart.show_order_dialog(type, row.price);
        }, [&](PendingOrderDialog& d) {
            if (row.limit) d.limit_price_input->setText(QString::number(*row.limit, 'f', 2));
            (row.level == Sl ? d.sl_input : d.tp_input)->setText(level);
            QTest::mouseClick(d.confirm_btn, Qt::LeftButton);
            told = d.refusal_line->text();
        });
        EXPECT_EQ(f.chart.pending_orders().size(), row.stands ? 1u : 0u) << told.toStdString();
        if (!row.stands) {
            // Refused with the leg's fill quote; the writer places it all the same, for the pass.
            EXPECT_TRUE(told.contains(QStringLiteral("Bid là %1 và Ask là %2")
                                          .arg(QString::number(row.reach_bid, 'f', 2),
                                               QString::number(row.reach_bid + SPREAD, 'f', 2))))
                << told.toStdString();
            const QString sl = row.level == Sl ? level : QString(), tp = row.level == Tp ? level : QString();
            if (row.limit)
                f.chart.add_stop_limit_order(type, QString::number(row.price), QString::number(*row.limit), "0.01", sl,
                                             tp, false, "0.0", nullptr);
            else
                f.chart.add_pending_order(type, QString::number(row.price), "0.01", sl, tp, false, "0.0", nullptr);
            ASSERT_EQ(f.chart.pending_orders().size(), 1u);
        }
        int minute = 101;
        for (const double bid : {short_bid, row.reach_bid, row.reach_bid, row.reach_bid}) {
            f.desk.check_sl_tp(bid, bid + SPREAD, step_time(minute));
            f.chart.manage_pending_orders(bid, bid + SPREAD, step_time(minute));
            ++minute;
        }
        EXPECT_EQ(f.chart.pending_orders().empty(), row.stands) << "filled where its levels stand";
        const std::vector<ClosedTradeRecord>& closed = f.engine.trade_history();
        if (row.stands) {
            ASSERT_EQ(f.engine.positions().size(), 1u);
            const PositionRecord& pos = f.engine.positions()[0];
            EXPECT_EQ(pos.type, buy ? QStringLiteral("buy") : QStringLiteral("sell"));
            EXPECT_NEAR(pos.open_price.value_or(0.0), leg->fill_quote, 1e-9);
            EXPECT_EQ(row.level == Sl ? pos.stop_loss : pos.take_profit, level.toDouble());
            EXPECT_TRUE(closed.empty());
        } else {
            // The fill judges the level as the dialog did: nothing is booked, the order waits.
            EXPECT_TRUE(f.engine.positions().empty());
            EXPECT_TRUE(closed.empty());
        }
    };
    for (const Row& row : rows) run(row);

    // A limit short of the stop is the writer's refusal, whatever the levels: nothing is placed.
    for (const auto& [type, limit, refusal] :
         {std::tuple{"buy_stop_limit", "1999.50", "Buy Stop-Limit: Limit Price phải ≥ Stop Price!"},
          std::tuple{"sell_stop_limit", "2000.50", "Sell Stop-Limit: Limit Price phải ≤ Stop Price!"}}) {
        SCOPED_TRACE(type);
        EXPECT_FALSE(pending::leg_fill(QString::fromLatin1(type), 2000.0, QString::fromLatin1(limit).toDouble(), SPREAD));
        PendingFixture f;
        f.chart.edit_cursor().last_close_price = QLatin1String(type).startsWith(QLatin1String("buy")) ? 1998.0 : 2002.0;
        f.chart.edit_cursor().current_ask_price = *f.chart.last_close_price() + SPREAD;
        with_dialog(f, [&] { f.chart.show_stop_limit_dialog(QString::fromLatin1(type), 2000); }, [&](PendingOrderDialog& d) {
            d.limit_price_input->setText(QString::fromLatin1(limit));
            d.sl_input->setText(QStringLiteral("2000.00"));
            d.tp_input->setText(QStringLiteral("2000.00"));
            QTest::mouseClick(d.confirm_btn, Qt::LeftButton);
            EXPECT_EQ(d.refusal_line->text(), QString::fromUtf8(refusal));
            EXPECT_TRUE(is_marked_refused(*d.limit_price_input));
        });
        EXPECT_TRUE(f.chart.pending_orders().empty());
    }
    EXPECT_FALSE(pending::leg_fill(QStringLiteral("trailing_stop_buy"), 2000.0, 0.0, SPREAD));
}

// The account's side of a held-back fill: each refusal told, by its cause, and the stop of
// automatic trading that comes with it.
class TellingHost : public NullTradingHost {
public:
    std::vector<QString> causes, messages;
    int auto_unchecked = 0;
    std::vector<TradingChart*> chart_list;
    void show_cause_popup(const QString& cause, const QString& message) override {
        causes.push_back(cause);
        messages.push_back(message);
    }
    void uncheck_auto_trade() override { ++auto_unchecked; }
    std::vector<TradingChart*> charts() const override { return chart_list; }
};

// Fills through the market path, without slippage, into an account of one open position at most
// that holds one: every fill the levels allow is held back by the position limit until it is freed.
struct HeldBackFixture {
    test::NoSlippage none;
    ScopedRandom pin{none};
    TellingHost account;
    TradingDesk desk{QStringLiteral("XAUUSD"), nullptr, &account};
    TradingSystem& engine = test::engine_of(desk);
    PendingHost host;
    PendingChart chart{test::make_bars(300), test::bar_start(), "M1", &desk, &host};
    int minute = 101;

    HeldBackFixture() {
        account.chart_list = {&chart};
        chart.edit_cursor().current_time = step_time(100);
        chart.set_replay_bar(100);
        chart.real_fills = true;
        engine.account_balance = 1e6;
        engine.max_positions = 1;
        test::restore_open_position(engine, QStringLiteral("held"), 2100.0);
    }
    void step(double bid, double ask) { chart.manage_pending_orders(bid, ask, step_time(minute++)); }
    void free_the_limit() { test::drop_position(engine, 0); }
    std::vector<QString> types() const {
        std::vector<QString> out;
        for (const PendingOrder& o : chart.pending_orders()) out.push_back(o.type.value_or(QString()));
        return out;
    }
};

// Every pending fill judges its own levels at the quote it fills at: an order reached where its
// fill would cross its stop-loss or take-profit books nothing and waits, told once for that cause,
// and fills at the first tick that reaches it with its levels standing. Each kind (a stop-limit
// order as the limit order it wakes into, a leg of a pair) is held by the position limit until the
// quote has passed its level, then freed while it stays past it; and met afresh by a tick that gaps
// over its trigger and its level at once. The spread is 0.3.
TEST(PendingTrigger, AFillIsNeverBookedPastItsOwnLevels) {
    constexpr double SPREAD = 0.3;
    enum Kind { Plain, StopLimit, OcoLeg };
    const struct Row {
        const char* name;
        Kind kind;
        const char* type;      // the order, or the limit order a stop-limit order wakes into
        double price;          // its price (the woken limit's)
        double stop, partner;  // a stop-limit order's stop price; the other leg's price of a pair
        double sl, tp;
        double wake_bid;       // the bid that wakes a stop-limit order
        double held_bid;       // reaches the order, its levels standing
        double crossed_bid;    // reaches the order past `crossed`
        const char* crossed;   // the level then crossed
        double crossed_at;
        double fill_bid;       // reaches it with its levels standing again
        double filled_at;      // the open price there
    } rows[] = {
        {"buy limit", Plain, "buy_limit", 2000, 0, 0, 1998, 2010, 0, 1999.5, 1997.9, "Stop Loss", 1998, 1999.0, 1999.3},
        {"sell limit", Plain, "sell_limit", 2000, 0, 0, 2002, 1990, 0, 2000.2, 2001.8, "Stop Loss", 2002, 2000.7, 2000.7},
        {"buy stop", Plain, "buy_stop", 2000, 0, 0, 1995, 2003, 0, 2000.0, 2003.1, "Take Profit", 2003, 2001.0, 2001.3},
        {"sell stop", Plain, "sell_stop", 2000, 0, 0, 2005, 1997, 0, 2000.0, 1996.5, "Take Profit", 1997, 1999.0, 1999.0},
        {"buy stop-limit", StopLimit, "buy_limit", 2001, 2000, 0, 1998, 2010, 1999.7, 2000.5, 1997.9, "Stop Loss", 1998, 1999.5, 1999.8},
        {"sell stop-limit", StopLimit, "sell_limit", 1999, 2000, 0, 2002, 1990, 2000.0, 1999.2, 2001.8, "Stop Loss", 2002, 2000.7, 2000.7},
        {"a pair's buy-limit leg", OcoLeg, "buy_limit", 2000, 0, 2005, 1998, 2010, 0, 1999.5, 1997.9, "Stop Loss", 1998, 1999.0, 1999.3},
    };
    const auto price = [](double p) { return QString::number(p, 'f', 2); };
    // A row's own run: a failed assertion ends the row, not the table.
    const auto run = [&](const Row& row, bool gap) {
        SCOPED_TRACE(std::string(row.name) + (gap ? ", met by a gap" : ", held by the position limit"));
        HeldBackFixture f;
        if (gap) f.free_the_limit();
        const QString sl = price(row.sl), tp = price(row.tp);
        if (row.kind == StopLimit)
            f.chart.add_stop_limit_order(QString::fromLatin1(row.type).replace("_limit", "_stop_limit"),
                                         price(row.stop), price(row.price), "0.01", sl, tp, false, "0", nullptr);
        else if (row.kind == OcoLeg)
            f.chart.add_oco_order(QString::fromLatin1(row.type), price(row.price), QStringLiteral("buy_stop"),
                                  price(row.partner), "0.01", sl, tp, false, "0", nullptr);
        else
            f.chart.add_pending_order(QString::fromLatin1(row.type), price(row.price), "0.01", sl, tp, false, "0",
                                      nullptr);
        if (row.kind == StopLimit) {
            f.step(row.wake_bid, row.wake_bid + SPREAD);
            ASSERT_EQ(f.types(), std::vector<QString>{QString::fromLatin1(row.type)});
        }
        const size_t listed = f.chart.pending_orders().size();
        const QString level_cause = QStringLiteral("pending_fill_level:") + QLatin1String(row.crossed);
        std::vector<QString> told;
        if (!gap) {
            f.step(row.held_bid, row.held_bid + SPREAD);
            told.push_back(QStringLiteral("position_limit:1"));
            EXPECT_EQ(f.account.causes, told);
        }
        f.step(row.crossed_bid, row.crossed_bid + SPREAD);
        told.push_back(level_cause);
        EXPECT_EQ(f.account.causes, told);
        if (f.account.messages.size() == told.size()) {
            EXPECT_EQ(f.account.messages.back(),
                      QString::fromUtf8("Lệnh chờ %1 tại %2 đã chạm giá nhưng chưa khớp: %3 %4 đã bị vượt ngay khi "
                                        "khớp (giá Bid %5, Ask %6). Lệnh vẫn chờ và khớp khi giá chạm lệnh mà các "
                                        "mức của lệnh vẫn đứng vững.")
                          .arg(pending::menu_type_name(QString::fromLatin1(row.type)), price(row.price),
                               QLatin1String(row.crossed), price(row.crossed_at), price(row.crossed_bid),
                               price(row.crossed_bid + SPREAD)));
        }
        if (!gap) f.free_the_limit();
        // Still past its level, now that nothing else holds it: nothing booked, nothing told.
        f.step(row.crossed_bid, row.crossed_bid + SPREAD);
        EXPECT_TRUE(f.engine.positions().empty());
        EXPECT_TRUE(f.engine.trade_history().empty());
        EXPECT_EQ(f.chart.pending_orders().size(), listed) << "the order waits on";
        EXPECT_EQ(f.account.causes, told);
        EXPECT_EQ(f.chart.pauses, int(told.size())) << "one pause per cause told";
        EXPECT_EQ(f.account.auto_unchecked, int(told.size()));

        f.step(row.fill_bid, row.fill_bid + SPREAD);
        EXPECT_TRUE(f.chart.pending_orders().empty()) << "filled, a pair's other leg gone with it";
        ASSERT_EQ(f.engine.positions().size(), 1u);
        const PositionRecord& pos = f.engine.positions()[0];
        const bool buy = QLatin1String(row.type).startsWith(QLatin1String("buy"));
        EXPECT_EQ(pos.type, buy ? QStringLiteral("buy") : QStringLiteral("sell"));
        EXPECT_NEAR(pos.open_price.value_or(0.0), row.filled_at, 1e-9);
        EXPECT_EQ(pos.stop_loss, row.sl);
        EXPECT_EQ(pos.take_profit, row.tp);
        // The exit check at the fill's own tick finds both levels standing.
        f.desk.check_sl_tp(row.fill_bid, row.fill_bid + SPREAD, step_time(f.minute));
        EXPECT_EQ(f.engine.positions().size(), 1u);
        EXPECT_TRUE(f.engine.trade_history().empty());
        EXPECT_EQ(f.account.causes, told);
    };
    for (const bool gap : {false, true})
        for (const Row& row : rows) run(row, gap);
}

// A held-back order whose levels cross, stand and cross again while the position limit holds it
// is told once for its levels and once for the limit, and pauses the replay once for each.
TEST(PendingTrigger, AnOrderHeldBackByTurnsIsToldOncePerCause) {
    HeldBackFixture f;
    f.chart.add_pending_order("buy_limit", "2000", "0.01", "1998", "2010", false, "0", nullptr);
    for (const double bid : {1997.9, 1999.5, 1997.8, 1999.6, 1997.9, 1999.5}) f.step(bid, bid + 0.3);
    EXPECT_EQ(f.account.causes,
              (std::vector<QString>{QStringLiteral("pending_fill_level:Stop Loss"), QStringLiteral("position_limit:1")}));
    EXPECT_EQ(f.chart.pauses, 2);
    EXPECT_EQ(f.account.auto_unchecked, 2);
    ASSERT_EQ(f.chart.pending_orders().size(), 1u);
    f.free_the_limit();
    f.step(1999.5, 1999.8);
    ASSERT_EQ(f.engine.positions().size(), 1u);
    EXPECT_NEAR(f.engine.positions()[0].open_price.value_or(0.0), 1999.8, 1e-9);
    EXPECT_EQ(f.account.causes.size(), 2u);
}

TEST(PendingTrigger, StopLimitBecomesALimitOrderAtTheNextStep) {
    PendingFixture f;
    f.chart.add_stop_limit_order("buy_stop_limit", "1.10200", "1.10250", "0.1", "1.09", "1.2", true, "5", nullptr);
    f.limit("sell_stop", 1.0);
    f.chart.edit_cursor().current_time = step_time(101);
    f.chart.manage_pending_orders(1.10180, 1.10200, step_time(101));
    EXPECT_TRUE(f.chart.fills.empty()) << "not filled in the pass that made it, bid already below";
    EXPECT_EQ(f.types(), (std::vector<QString>{"sell_stop", "buy_limit"}));
    const PendingOrder limit = f.chart.pending_orders()[1];
    EXPECT_EQ(limit.price, 1.10250);
    EXPECT_EQ(limit.note, QStringLiteral("từ Buy Stop-Limit"));
    EXPECT_EQ(limit.stop_loss, 1.09);
    EXPECT_EQ(limit.take_profit, 1.2);
    EXPECT_EQ(limit.trailing_sl_enabled, true);
    EXPECT_EQ(limit.trailing_distance, 5.0);
    EXPECT_EQ(limit.time, step_time(101));
    EXPECT_EQ(f.line_of(limit)->pen().style(), Qt::DotLine);
    EXPECT_EQ(f.chart.pending_line_map()->size(), 2u) << "the stop-limit's dashed line is gone";
    EXPECT_GE(f.host.table_refreshes, 1) << "the replacement is told (the panel rebuilds on the new record)";

    f.chart.manage_pending_orders(1.10180, 1.10200, step_time(102));
    ASSERT_EQ(f.chart.fills.size(), 1u);
    EXPECT_EQ(f.chart.fills[0].type, QStringLiteral("buy_limit"));
}

TEST(PendingTrigger, OneLegOfAPairCancelsTheOther) {
    for (const bool second_first : {false, true}) {
        PendingFixture f;
        f.chart.add_oco_order("buy_stop", "1.10500", "sell_stop", "1.10400", "0.1", "", "", false, "0.0", nullptr);
        f.limit("buy_stop", 1.2);
        if (second_first)
            f.chart.manage_pending_orders(1.10400, 1.10420, step_time(101));
        else
            f.chart.manage_pending_orders(1.10400, 1.10500, step_time(101));
        ASSERT_EQ(f.chart.fills.size(), 1u) << "exactly one leg fills";
        EXPECT_EQ(f.chart.fills[0].type, QString::fromLatin1(second_first ? "sell_stop" : "buy_stop"));
        EXPECT_EQ(f.types(), std::vector<QString>{"buy_stop"});
        EXPECT_EQ(f.chart.pending_line_map()->size(), 1u);
    }
}

TEST(PendingTrigger, WhatStaysListed) {
    PendingFixture f;
    const char* kept[] = {
        R"({"type":"buy_limit","price":5,"lot_size":0})",
        R"({"type":"buy_limit","price":5,"lot_size":"abc"})",
        R"({"type":"buy_limit","price":5})",
        R"({"type":"buy_limit","lot_size":1})",
        R"({"type":"sell_stop_limit","limit_price":1,"lot_size":1})",
        R"({"type":"buy_market","price":5,"lot_size":1})",
    };
    for (const char* text : kept) f.chart.list_pending_order(record(text));
    f.limit("sell_stop", 5);
    f.chart.refuse_fills = true;
    for (int step = 0; step < 2; ++step) f.chart.manage_pending_orders(1.0, 1.1, step_time(101 + step));
    EXPECT_EQ(f.chart.fills.size(), 2u) << "a refused fill is tried again at the next step";
    EXPECT_EQ(f.chart.pending_orders().size(), std::size(kept) + 1);
    EXPECT_GE(f.host.table_refreshes, 1);
}

TEST(PendingTrigger, TableRefreshAndLineSync) {
    PendingFixture f;
    f.chart.manage_pending_orders(1, 1, step_time(101));
    EXPECT_EQ(f.host.table_refreshes, 0) << "an empty list does nothing";

    // The chart tells of every change itself: a pass that fills nothing tells nothing more.
    f.limit("buy_limit", 0.5);
    EXPECT_EQ(f.host.table_refreshes, 1) << "a record came";
    f.chart.manage_pending_orders(1, 1.1, step_time(101));
    f.chart.manage_pending_orders(1, 1.1, step_time(102));
    EXPECT_EQ(f.host.table_refreshes, 1) << "a pass that fills nothing changes no row";
    f.limit("sell_limit", 9);
    EXPECT_EQ(f.host.table_refreshes, 2) << "another record came";
    f.chart.manage_pending_orders(1, 1.1, step_time(102));
    EXPECT_EQ(f.host.table_refreshes, 2);
    f.chart.clear_pending_orders();
    EXPECT_EQ(f.host.table_refreshes, 3) << "the list emptied";
    EXPECT_TRUE(f.chart.pending_line_map()->empty()) << "the lines go with their records";

    // A fill's failing refresh reaches the replay step's stage report; the filled record's
    // line is gone all the same.
    f.limit("sell_stop", 2);
    f.limit("buy_limit", 0.5);
    f.host.fail_table_refresh = true;
    EXPECT_THROW(f.chart.manage_pending_orders(1, 1.1, step_time(103)), Error);
    f.host.fail_table_refresh = false;
    EXPECT_EQ(f.types(), std::vector<QString>{"buy_limit"});
    f.chart.manage_pending_orders(1, 1.1, step_time(104));
    EXPECT_EQ(f.chart.pending_line_map()->size(), 1u);
}

// A reached order the account keeps refusing (an entry lock) is tried at every step, but the list
// and its lines are unchanged, so nothing is told or redrawn until it fills.
TEST(PendingTrigger, AReachedOrderThatStaysRefusedTellsAndRedrawsNothing) {
    PendingFixture f;
    f.limit("sell_stop", 5);
    f.limit("buy_limit", 0.5);  // not reached: stays through the fill of the other
    const int told = f.host.table_refreshes;
    const int synced = f.chart.line_syncs;
    f.chart.refuse_fills = true;
    for (int step = 0; step < 20; ++step) f.chart.manage_pending_orders(1.0, 1.1, step_time(101 + step));
    EXPECT_EQ(f.chart.fills.size(), 20u) << "tried again at every step";
    EXPECT_EQ(f.host.table_refreshes, told);
    EXPECT_EQ(f.chart.line_syncs, synced);
    EXPECT_EQ(f.chart.pending_line_map()->size(), 2u);

    f.chart.refuse_fills = false;
    f.chart.manage_pending_orders(1.0, 1.1, step_time(121));
    EXPECT_EQ(f.types(), std::vector<QString>{"buy_limit"});
    EXPECT_EQ(f.host.table_refreshes, told + 1) << "the fill changed the list";
    EXPECT_EQ(f.chart.line_syncs, synced + 1);
    EXPECT_EQ(f.chart.pending_line_map()->size(), 1u);
}

TEST(PendingTrigger, HandleOcoCancel) {
    PendingFixture f;
    f.chart.add_oco_order("buy_limit", "1", "sell_stop", "2", "0.1", "", "", false, "0.0", nullptr);
    f.limit("buy_stop", 3);
    const PendingOrder leg = f.chart.pending_orders()[1];
    f.chart.handle_oco_cancel(f.chart.pending_orders()[2]);
    EXPECT_EQ(f.chart.pending_orders().size(), 3u) << "no pair id: nothing";
    const int told = f.host.table_refreshes;
    f.chart.handle_oco_cancel(leg);
    EXPECT_EQ(f.types(), std::vector<QString>{"buy_stop"});
    EXPECT_EQ(f.host.table_refreshes, told + 1) << "the desk hears of it";
    EXPECT_EQ(f.chart.pending_line_map()->size(), 3u) << "lines stay until the next sync";
    f.chart.draw_pending_orders();
    EXPECT_EQ(f.chart.pending_line_map()->size(), 1u);
}

// ---- lines ----

TEST(PendingLines, ColourStyleAndLabel) {
    struct Row {
        const char* json;
        QColor colour;
        Qt::PenStyle style;
        double y;
        const char* label;
    } rows[] = {
        {R"({"type":"buy_limit","price":5,"lot_size":0.1})", QColor(0, 0, 255), Qt::DotLine, 5, "Buy Limit (0.10)"},
        {R"({"type":"sell_limit","price":5,"lot_size":1})", QColor(128, 0, 128), Qt::DotLine, 5, "Sell Limit (1.00)"},
        {R"({"type":"buy_stop","price":5,"lot_size":1})", QColor(0, 128, 0), Qt::DotLine, 5, "Buy Stop (1.00)"},
        {R"({"type":"sell_stop","price":5,"lot_size":1,"oco_id":"x"})", QColor(255, 0, 0), Qt::DotLine, 5,
         "Sell Stop (1.00) OCO"},
        {R"({"type":"buy_stop_limit","stop_price":5,"limit_price":6,"lot_size":0.05})", QColor(0, 183, 235),
         Qt::DashLine, 5, "Buy Stop Limit (0.05)"},
        {R"({"type":"sell_stop_limit","stop_price":0,"limit_price":1.2,"lot_size":1})", QColor(255, 69, 0),
         Qt::DotLine, 1.2, "Sell Stop Limit (1.00)"},
        {R"({"type":"trailing_stop_buy","price":5,"lot_size":1})", QColor(0, 206, 209), Qt::DotLine, 5,
         "Trailing Stop Buy (1.00)"},
        {R"({"type":"trailing_stop_sell","price":5,"lot_size":1})", QColor(199, 21, 133), Qt::DotLine, 5,
         "Trailing Stop Sell (1.00)"},
        {R"({"type":"buy_market","price":5,"lot_size":0.1,"oco_id":""})", QColor(128, 128, 128), Qt::DotLine, 5,
         "Buy Market (0.10)"},
    };
    for (const Row& row : rows) {
        PendingFixture f;
        const PendingOrder order = record(row.json);
        f.chart.draw_single_pending_line(order);
        plot::InfiniteLine* line = f.line_of(order);
        ASSERT_TRUE(line) << row.json;
        // The table's colour, or its shade whose line reads as painted on the chart (white
        // without a theme).
        const QString type = order.type.value_or(QString());
        EXPECT_EQ(pending::line_color(type), row.colour) << row.json;
        EXPECT_EQ(line->pen().color(), detail::pending_line_colour(type, QColor("#FFFFFF"))) << row.json;
        EXPECT_EQ(line->pen().style(), row.style) << row.json;
        EXPECT_DOUBLE_EQ(line->pen().widthF(), 0.75);
        EXPECT_DOUBLE_EQ(line->value(), row.y) << row.json;
        EXPECT_TRUE(line->isHorizontal());
        EXPECT_FALSE(line->movable());
        EXPECT_EQ(line->label()->toPlainText(), QString::fromUtf8(row.label));
        // The line's colour, or its nearest shade that reads on the chart.
        EXPECT_EQ(line->label()->color(), detail::pending_label_colour(line->pen().color(), QColor("#FFFFFF")))
            << row.json;
        EXPECT_GE(contrast_ratio(line->label()->color(), QColor("#FFFFFF")), 4.5) << row.json;
        EXPECT_DOUBLE_EQ(line->label()->orthoPos, f.chart._position_line_label_fraction()) << "placed as entry labels";
        // A dark theme recolours the label to read on its chart.
        const Theme& midnight = theme_by_name(QStringLiteral("Midnight"));
        f.chart.apply_chart_theme(midnight);
        EXPECT_GE(contrast_ratio(line->label()->color(), QColor(midnight.colour("chart_bg"))), 4.5) << row.json;
    }

    // Without a main window the lot is its plain decimal text.
    PendingFixture f;
    f.chart.set_backtest_app(nullptr);
    const PendingOrder order = record(R"({"type":"buy_stop","price":5,"lot_size":0.1})");
    f.chart.draw_single_pending_line(order);
    EXPECT_EQ(f.line_of(order)->label()->toPlainText(), QStringLiteral("Buy Stop (0.1)"));
}

// The distance of two hues on the colour circle, in degrees.
int hue_distance(int a, int b) {
    const int d = std::abs(a - b) % 360;
    return std::min(d, 360 - d);
}

// On each theme's chart each type's line takes a shade of its colour: lighter on a dark chart,
// darker on a light one, of the same hue, drawn there or brought there from a chart of the other
// kind; a colour that reads there already stays.
TEST(PendingLines, OnEachThemesChartEachLineTakesAShadeOfItsColour) {
    for (const ThemeEntry& entry : THEMES) {
        const Theme& theme = entry.colours;
        const QColor ground(theme.colour("chart_bg"));
        const bool dark = ground.lightness() < 128;
        const Theme& other = theme_by_name(QString::fromLatin1(dark ? "Mint Minimal" : "Midnight"));
        for (const char* type : {"buy_limit", "sell_limit", "buy_stop", "sell_stop", "buy_stop_limit",
                                 "sell_stop_limit", "trailing_stop_buy", "trailing_stop_sell", "other"}) {
            SCOPED_TRACE(std::string(entry.name) + " " + type);
            const QColor table = pending::line_color(QString::fromLatin1(type));
            const QByteArray json =
                QStringLiteral(R"({"type":"%1","price":5,"lot_size":1})").arg(QString::fromLatin1(type)).toUtf8();
            const PendingOrder order = record(json.constData());
            PendingFixture drawn;
            drawn.chart.apply_chart_theme(theme);
            drawn.chart.draw_single_pending_line(order);
            PendingFixture themed;
            themed.chart.apply_chart_theme(other);
            themed.chart.draw_single_pending_line(order);
            themed.chart.apply_chart_theme(theme);
            const QPen pen = drawn.line_of(order)->pen();
            EXPECT_EQ(themed.line_of(order)->pen().color(), pen.color());
            if (dark)
                EXPECT_GE(pen.color().lightness(), table.lightness()) << pen.color().name().toStdString();
            else
                EXPECT_LE(pen.color().lightness(), table.lightness()) << pen.color().name().toStdString();
            if (table.hsvSaturation() > 0) {
                EXPECT_LE(hue_distance(pen.color().hsvHue(), table.hsvHue()), 3) << pen.color().name().toStdString();
            }
            EXPECT_DOUBLE_EQ(pen.widthF(), 0.75);
            EXPECT_EQ(pen.style(), Qt::DotLine);
        }
    }
    // The table's colours that read as painted: the pure blue on the light charts, the light blue
    // of a Buy Stop-Limit and the dark turquoise on the dark ones; the rest do not.
    const struct {
        const char* theme;
        const char* type;
        bool kept;
    } rows[] = {{"Mint Minimal", "buy_limit", true},     {"Ocean Mist", "buy_limit", true},
                {"Midnight", "buy_stop_limit", true},    {"Sunset Gold", "trailing_stop_buy", true},
                {"Midnight", "buy_limit", false},        {"Sunset Gold", "sell_stop", false},
                {"Mint Minimal", "buy_stop_limit", false}, {"Ocean Mist", "sell_stop", false}};
    for (const auto& row : rows) {
        const QColor ground(theme_by_name(QString::fromLatin1(row.theme)).colour("chart_bg"));
        const QColor table = pending::line_color(QString::fromLatin1(row.type));
        EXPECT_EQ(detail::pending_line_colour(QString::fromLatin1(row.type), ground) == table, row.kept)
            << row.theme << " " << row.type;
    }
}

// A pending line as the chart paints it: the colour of its dots and the colour of the chart's
// ground beside them, read from the picture.
struct PaintedLine {
    int dots = 0, span = 0;
    QColor dot, ground;
};

// The colour of the middle luminance among `colours`.
QColor median_colour(std::vector<QColor> colours) {
    std::sort(colours.begin(), colours.end(),
              [](const QColor& a, const QColor& b) { return contrast_ratio(a, Qt::black) < contrast_ratio(b, Qt::black); });
    return colours[colours.size() / 2];
}

// Reads the line at viewport height `y` between `left` and `right`: a column whose pixel on the
// line's row differs from the ground a few rows above and below it is a dot.
PaintedLine read_painted_line(const QImage& picture, double y, int left, int right) {
    constexpr int GROUND_ROWS[] = {-6, -5, -4, 4, 5, 6};
    PaintedLine best;
    // The pen falls on the row its height rounds to, or a neighbour.
    for (int row = int(std::floor(y)) - 1; row <= int(std::ceil(y)) + 1; ++row) {
        PaintedLine read;
        std::vector<QColor> dots, grounds;
        for (int x = left; x < right; ++x) {
            std::vector<QColor> beside;
            for (const int dy : GROUND_ROWS) beside.push_back(picture.pixelColor(x, row + dy));
            const QColor ground = median_colour(beside);
            const QColor pixel = picture.pixelColor(x, row);
            ++read.span;
            grounds.push_back(ground);
            if (pixel == ground) continue;
            ++read.dots;
            dots.push_back(pixel);
        }
        if (read.dots <= best.dots) continue;
        read.dot = median_colour(dots);
        read.ground = median_colour(grounds);
        best = read;
    }
    return best;
}

// Every kind of pending line reads at 3:1 on each theme's chart as it is painted (its thin pen
// blends its colour into the ground), brought into that theme from another, and stays a broken
// line.
TEST(PendingLines, EveryLineReadsAsPaintedOnEveryThemesChart) {
    const char* const kinds[] = {
        R"({"type":"buy_limit","price":%1,"lot_size":0.1})",
        R"({"type":"sell_limit","price":%1,"lot_size":0.1})",
        R"({"type":"buy_stop","price":%1,"lot_size":0.1})",
        R"({"type":"sell_stop","price":%1,"lot_size":0.1})",
        R"({"type":"buy_stop_limit","stop_price":%1,"limit_price":1990,"lot_size":0.1})",
        R"({"type":"sell_stop_limit","stop_price":%1,"limit_price":2010,"lot_size":0.1})",
        R"({"type":"buy_stop_limit","stop_price":0,"limit_price":%1,"lot_size":0.1})",
        R"({"type":"trailing_stop_buy","price":%1,"lot_size":0.1})",
        R"({"type":"trailing_stop_sell","price":%1,"lot_size":0.1})",
        R"({"type":"buy_market","price":%1,"lot_size":0.1})",
    };
    constexpr double LOW = 1990, HIGH = 2010, FIRST = 1991.3, STEP = 1.9;
    for (size_t t = 0; t < THEMES.size(); ++t) {
        const Theme& theme = THEMES[t].colours;
        SCOPED_TRACE(std::string(THEMES[t].name));
        PendingFixture f;
        f.chart.resize(900, 600);
        f.chart.show();
        QApplication::processEvents();
        plot::ViewBox* box = f.chart.candle_plot()->getViewBox();
        test::set_view_range(box, plot::Range{0, 100}, plot::Range{LOW, HIGH});
        delete f.chart.bid_line().data();
        delete f.chart.ask_line().data();
        // The grid's rows are not a pending line's: off, so that none is read for one.
        f.chart.set_show_grid(false);
        f.chart.apply_chart_theme(THEMES[(t + 1) % THEMES.size()].colours);
        std::vector<double> prices;
        for (const auto& kind : kinds) {
            prices.push_back(FIRST + STEP * double(prices.size()));
            const QByteArray json = QString::fromLatin1(kind).arg(prices.back(), 0, 'f', 2).toUtf8();
            f.chart.draw_single_pending_line(record(json.constData()));
        }
        f.chart.apply_chart_theme(theme);
        QApplication::processEvents();
        QWidget* viewport = f.chart.plot_widget()->viewport();
        const QImage picture = viewport->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // Clear of the labels at the right edge.
        const int left = viewport->width() / 10, right = viewport->width() / 2;
        for (size_t k = 0; k < std::size(kinds); ++k) {
            SCOPED_TRACE(kinds[k]);
            const QPointF scene = box->mapViewToScene(QPointF(50, prices[k]));
            const double y = f.chart.plot_widget()->mapFromScene(scene).y();
            const PaintedLine line = read_painted_line(picture, y, left, right);
            ASSERT_GT(line.dots, line.span / 5) << "the line is drawn";
            EXPECT_LT(line.dots, line.span * 9 / 10) << "and drawn broken";
            EXPECT_EQ(line.ground, QColor(theme.colour("chart_bg")));
            EXPECT_GE(contrast_ratio(line.dot, line.ground), 3.0)
                << line.dot.name().toStdString() << " on " << line.ground.name().toStdString();
        }
    }
}

TEST(PendingLines, KeysSharingRemovalAndErrors) {
    PendingFixture f;
    f.chart.remove_pending_line(record(R"({"type":"buy_limit","price":5})"));
    f.chart.draw_pending_orders();
    EXPECT_FALSE(f.chart.pending_line_map()) << "nothing before the first line";

    f.limit("buy_limit", 0.0);
    EXPECT_FALSE(f.chart.pending_line_map()) << "a price of 0 has no line";

    // Two orders of one key share a line that outlives either of them.
    f.limit("buy_limit", 5);
    f.limit("buy_limit", 5);
    ASSERT_EQ(f.chart.pending_line_map()->size(), 1u);
    QPointer<plot::InfiniteLine> shared = f.line_of(f.chart.pending_orders()[2]);
    f.chart.cancel_pending_order(1);
    EXPECT_TRUE(shared) << "the other order keeps its line";
    const PendingOrder second = f.chart.pending_orders()[1];
    f.limit("buy_limit", 6);
    f.chart.cancel_pending_order(1);
    EXPECT_FALSE(shared) << "deleted once no order has it";
    f.chart.clear_pending_orders();
    f.chart.remove_pending_line(second);
    f.chart.draw_pending_orders();
    EXPECT_TRUE(f.chart.pending_line_map()->empty());

    const PendingOrder untyped = record(R"({"price":5,"lot_size":1})");
    EXPECT_THROW(f.chart.draw_single_pending_line(untyped), Error);
    EXPECT_THROW(f.chart.remove_pending_line(untyped), Error);
    f.chart.list_pending_order(untyped);
    ASSERT_EQ(f.chart.pending_orders().size(), 1u) << "listed without a line";
    EXPECT_THROW(f.chart.draw_pending_orders(), Error);
}

TEST(PendingLines, ResetEmptiesTheListAndTheNextSyncTheMap) {
    PendingFixture f;
    f.limit("buy_stop", 5);
    f.limit("sell_limit", 6);
    f.chart.reset();
    EXPECT_TRUE(f.chart.pending_orders().empty());
    EXPECT_EQ(f.chart.pending_line_map()->size(), 2u) << "the reset leaves the map";
    f.chart.draw_pending_orders();
    EXPECT_TRUE(f.chart.pending_line_map()->empty());
}

// ---- the order menu ----

TEST(PendingMenu, EntriesBySide) {
    const auto texts = [](double y) {
        QStringList out;
        for (const pending::MenuEntry& e : pending::menu_entries(y, 100.0)) out << e.text;
        return out;
    };
    EXPECT_EQ(texts(99.99), (QStringList{"🟢 Buy Limit", "🔴 Sell Stop", "🔴 Sell Stop-Limit", "🔗 OCO"}));
    EXPECT_EQ(texts(100.01), (QStringList{"🔴 Sell Limit", "🟢 Buy Stop", "🟢 Buy Stop-Limit", "🔗 OCO"}));
    EXPECT_EQ(texts(100.0), (QStringList{"🟢 Buy Limit", "🔴 Sell Limit", "🟢 Buy Stop", "🔴 Sell Stop",
                                         "🟢 Buy Stop-Limit", "🔴 Sell Stop-Limit", "🔗 OCO"}));

    PendingFixture f;
    int menus = 0;
    QString title, first_price;
    QStringList shown;
    f.chart.set_order_menu_runner([&](QMenu& menu) -> QAction* {
        ++menus;
        shown.clear();
        for (QAction* a : menu.actions()) shown << a->text();
        return menu.actions().back();
    });
    f.chart.set_order_dialog_runner([&](QDialog& dialog) {
        title = dialog.windowTitle();
        first_price = static_cast<PendingOrderDialog&>(dialog).price1_input->text();
    });
    const double close = *detail::bar_value(*f.chart.bars(), "close", 100);
    f.chart.show_order_menu(0, close);
    EXPECT_EQ(shown.size(), 7);
    f.chart.show_order_menu(50, 1.234567);
    EXPECT_EQ(title, QStringLiteral("Đặt lệnh OCO"));
    EXPECT_EQ(first_price, QStringLiteral("1.23")) << "the clicked price, at the symbol's tick";
    EXPECT_EQ(menus, 2);

    for (const std::function<void(ChartWidget&)>& spoil :
         std::vector<std::function<void(ChartWidget&)>>{[](ChartWidget& c) { c.set_replay_bar(std::nullopt); },
                                                        [](ChartWidget& c) { c.set_replay_bar(5000); },
                                                        [](ChartWidget& c) { c.set_bars(nullptr); }}) {
        PendingFixture g;
        g.chart.set_order_menu_runner([&](QMenu&) -> QAction* {
            ++menus;
            return nullptr;
        });
        spoil(g.chart);
        g.chart.show_order_menu(0, 1);
    }
    EXPECT_EQ(menus, 2) << "no bars, no replay index or a row outside: no menu";
}

// ---- the dialogs ----

TEST(PendingDialogs, LimitStopFrame) {
    struct Row {
        double tick;
        double price;
        std::pair<double, int> spec;
        std::optional<double> lot_box;
        const char* price_text;
        const char* lot_text;
    } rows[] = {
        {0.01, 1.234567, {0.01, 2}, std::nullopt, "1.23", "0.01"},
        {0.00001, 1.234567, {0.01, 2}, 0.5, "1.23457", "0.50"},
        {0.01, 2000.126, {0.001, 3}, 1.2, "2000.13", "1.200"},
        {0.25, 2000.1, {0.001, 3}, 0.0, "2000.00", "0.001"},
    };
    for (const Row& row : rows) {
        TradingDesk desk{QStringLiteral("XAUUSD")};
        TradingSystem& engine = test::engine_of(desk);
        test::edit_asset_config(engine, [&](AssetConfig& entry) { entry.tick_size = row.tick; });
        PendingHost host;
        host.lot_spec = row.spec;
        PendingChart chart{test::make_bars(50), test::bar_start(), "M1", &desk, &host};
        QDoubleSpinBox box;
        box.setDecimals(3);
        if (row.lot_box) {
            box.setValue(*row.lot_box);
            chart.set_lot_size_input(&box);
        }
        bool opened = false;
        chart.set_order_dialog_runner([&](QDialog& d) {
            auto& dialog = static_cast<PendingOrderDialog&>(d);
            opened = true;
            EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Đặt lệnh sell_stop"));
            EXPECT_EQ(dialog.price_input->text(), QString::fromLatin1(row.price_text)) << row.tick;
            EXPECT_EQ(dialog.lot_input->text(), QString::fromLatin1(row.lot_text));
            const DecimalRange& lot = dialog.lot_input->range();
            EXPECT_DOUBLE_EQ(lot.bottom, row.spec.first);
            EXPECT_DOUBLE_EQ(lot.top, 9999.999);
            EXPECT_EQ(lot.decimals, row.spec.second);
            for (QLineEdit* price : {dialog.price_input, dialog.sl_input, dialog.tp_input})
                EXPECT_EQ(plain_field_of(price), PlainField::Price);
            EXPECT_TRUE(dialog.sl_input->text().isEmpty());
            EXPECT_EQ(dialog.trailing_distance_input->text(), QStringLiteral("0.0"));
            EXPECT_FALSE(dialog.trailing_enabled_cb->isChecked());
        });
        chart.show_order_dialog("sell_stop", row.price);
        EXPECT_TRUE(opened);
    }
}

// The distance is money of the display currency read by the rule of typed numbers at its
// decimals (none for the dong): a text the field refuses converts to nothing.
TEST(PendingDialogs, TrailingDistanceInUsd) {
    struct Row {
        const char* currency;
        const char* typed;
        std::optional<const char*> usd;
    } rows[] = {{"VND", " 26350 ", "1.0"},  {"VND", "263500", "10.0"}, {"VND", "", "0.0"},   {"VND", "0.0", "0.0"},
                {"VND", "263,500", {}},     {"VND", "1,5", {}},        {"VND", "abc", {}},   {"VND", "nan", {}},
                {"VND", "2,635,000.0", {}}, {"USD", "1,5", "1.5"},      {"USD", "12.34", "12.34"},
                {"USD", "1,000", {}},       {"USD", "7.2450", {}}};
    for (const Row& row : rows) {
        PendingFixture f;
        CurrencyConverter converter;
        converter.display_currency = QString::fromLatin1(row.currency);
        f.host.display_converter = &converter;
        with_dialog(f, [&] { f.chart.show_order_dialog("buy_limit", 2000); }, [&](PendingOrderDialog& d) {
            d.trailing_distance_input->setText(QString::fromUtf8(row.typed));
            const std::optional<QString> expected =
                row.usd ? std::optional<QString>(QString::fromLatin1(*row.usd)) : std::nullopt;
            EXPECT_EQ(d.trailing_distance_usd_text(), expected) << row.currency << " " << row.typed;
            const QList<QLabel*> labels = d.findChildren<QLabel*>();
            const QString label = QStringLiteral("Trailing Distance (%1):").arg(QLatin1String(row.currency));
            EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [&](QLabel* l) { return l->text() == label; }));
        });
    }
}

TEST(PendingDialogs, ConfirmHandsOnTheLotReadAndThePricesAsTyped) {
    PendingFixture f;
    with_dialog(f, [&] { f.chart.show_order_dialog("buy_limit", 2000); }, [&](PendingOrderDialog& d) {
        d.sl_input->setText(QStringLiteral(" 1990"));
        d.trailing_enabled_cb->setChecked(true);
        d.trailing_distance_input->setText(QStringLiteral("7"));
        d.lot_input->setText(QStringLiteral("0,3"));
        QTest::mouseClick(d.confirm_btn, Qt::LeftButton);
        EXPECT_EQ(d.result(), QDialog::Accepted);
    });
    ASSERT_EQ(f.chart.pending_orders().size(), 1u);
    EXPECT_EQ(f.chart.pending_orders()[0].stop_loss, 1990.0) << "the blank reached the writer, which reads it";
    EXPECT_EQ(f.chart.pending_orders()[0].lot_size, 0.3);
    EXPECT_EQ(f.chart.pending_orders()[0].trailing_distance, 7.0);

    // Escape records nothing.
    PendingFixture g;
    with_dialog(g, [&] { g.chart.show_stop_limit_dialog("buy_stop_limit", 100); }, [&](PendingOrderDialog& d) {
        QTest::keyClick(&d, Qt::Key_Escape);
        EXPECT_EQ(d.result(), QDialog::Rejected);
    });
    EXPECT_TRUE(g.chart.pending_orders().empty());
}

// A field that holds no value of it is refused by its name, with the text quoted, and selected;
// each dialog keeps its texts and places nothing, then places the order once the field reads.
TEST(PendingDialogs, AFieldThatHoldsNoValueIsRefusedByName) {
    struct Row {
        const char* name;
        std::function<void(ChartWidget&)> open;
        std::function<QLineEdit*(PendingOrderDialog&)> field;
        const char* typed;
        const char* mended;
        const char* refusal;
    };
    const auto lot = [](PendingOrderDialog& d) -> QLineEdit* { return d.lot_input; };
    const auto limit = [](ChartWidget& c) { c.show_order_dialog("buy_limit", 2000); };
    const Row rows[] = {
        {"limit's price", limit, [](PendingOrderDialog& d) -> QLineEdit* { return d.price_input; }, "1990,50", "1990.50",
         "Giá: \"1990,50\" không phải là giá hợp lệ: hãy nhập một số dùng dấu chấm thập phân."},
        {"stop-limit's limit", [](ChartWidget& c) { c.show_stop_limit_dialog("buy_stop_limit", 2000); },
         [](PendingOrderDialog& d) -> QLineEdit* { return d.limit_price_input; }, "2,001", "2001",
         "Limit Price: \"2,001\" không phải là giá hợp lệ: hãy nhập một số dùng dấu chấm thập phân."},
        {"pair's second price", [](ChartWidget& c) { c.show_oco_dialog(2000); },
         [](PendingOrderDialog& d) -> QLineEdit* { return d.price2_input; }, "abc", "1990",
         "Lệnh 2 Giá: \"abc\" không phải là giá hợp lệ: hãy nhập một số dùng dấu chấm thập phân."},
        {"take-profit", limit, [](PendingOrderDialog& d) -> QLineEdit* { return d.tp_input; }, "2010,5", "",
         "Take Profit: \"2010,5\" không phải là giá hợp lệ: hãy nhập một số dùng dấu chấm thập phân."},
        {"emptied lot", limit, lot, "", "0.02", "Lot size: ô đang trống. Hãy nhập một số."},
        {"lot under the step", limit, lot, "0", "0.02", "Lot size: 0 nằm ngoài khoảng 0.01 – 9999.999."},
        {"lot of a thousand or one", limit, lot, "1.000", "1", "Lot size: \"1.000\" có thể có dấu phân cách hàng nghìn."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PendingFixture f;
        with_dialog(f, [&] { row.open(f.chart); }, [&](PendingOrderDialog& d) {
            QLineEdit* field = row.field(d);
            field->setText(QString::fromUtf8(row.typed));
            QTest::mouseClick(d.confirm_btn, Qt::LeftButton);
            EXPECT_NE(d.result(), QDialog::Accepted);
            EXPECT_TRUE(f.chart.pending_orders().empty());
            // Told in the dialog, beside the field: a popup of the window would wait behind it.
            EXPECT_TRUE(f.host.popups.empty());
            EXPECT_TRUE(d.refusal_line->text().startsWith(QString::fromUtf8(row.refusal))) << d.refusal_line->text().toStdString();
            EXPECT_TRUE(is_marked_refused(*field));
            EXPECT_EQ(field->text(), QString::fromUtf8(row.typed)) << "the text stays";
            EXPECT_EQ(field->selectedText(), field->text());
            field->setText(QString::fromUtf8(row.mended));
            QTest::mouseClick(d.confirm_btn, Qt::LeftButton);
            EXPECT_EQ(d.result(), QDialog::Accepted);
        });
        EXPECT_FALSE(f.chart.pending_orders().empty());
    }
}

TEST(PendingDialogs, StopLimitDefaultsAndRule) {
    struct Row {
        const char* type;
        double price;
        const char* limit;
    } rows[] = {{"buy_stop_limit", 100, "100.50"}, {"sell_stop_limit", 100, "99.50"}, {"sell_stop_limit", 0.3, "-0.20"}};
    for (const Row& row : rows) {
        PendingFixture f;
        with_dialog(f, [&] { f.chart.show_stop_limit_dialog(row.type, row.price); }, [&](PendingOrderDialog& d) {
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Đặt lệnh ") + row.type);
            EXPECT_EQ(d.limit_price_input->text(), QString::fromLatin1(row.limit));
            QTest::mouseClick(d.confirm_btn, Qt::LeftButton);
        });
        ASSERT_EQ(f.chart.pending_orders().size(), 1u) << "the default passes the rule";
        EXPECT_EQ(f.chart.pending_orders()[0].stop_price, row.price);
    }

    PendingFixture f;
    with_dialog(f, [&] { f.chart.show_stop_limit_dialog("buy_stop_limit", 100); }, [&](PendingOrderDialog& d) {
        d.limit_price_input->setText(QStringLiteral("99"));
        QTest::mouseClick(d.confirm_btn, Qt::LeftButton);
        EXPECT_NE(d.result(), QDialog::Accepted);
        EXPECT_EQ(d.limit_price_input->text(), QStringLiteral("99")) << "the texts stay";
        EXPECT_EQ(d.refusal_line->text(), QString::fromUtf8("Buy Stop-Limit: Limit Price phải ≥ Stop Price!"));
        EXPECT_TRUE(is_marked_refused(*d.limit_price_input));
        EXPECT_EQ(d.limit_price_input->selectedText(), QStringLiteral("99"));
        d.limit_price_input->setText(QStringLiteral("101"));
        QTest::mouseClick(d.confirm_btn, Qt::LeftButton);
    });
    EXPECT_TRUE(f.host.popups.empty()) << "told in the dialog, not behind it";
    ASSERT_EQ(f.chart.pending_orders().size(), 1u);
    EXPECT_EQ(f.chart.pending_orders()[0].limit_price, 101.0);
}

QStringList combo_items(const QComboBox* combo) {
    QStringList out;
    for (int i = 0; i < combo->count(); ++i) out << combo->itemText(i);
    return out;
}

// Each leg's list by its own price against the reference (the latest bid, else the last drawn
// close, else the click); confirming the first entries places the pair unless the bid has
// reached a leg.
TEST(PendingDialogs, OcoTypesAndSecondPrice) {
    const QStringList below{"Buy Limit", "Sell Stop"}, above{"Sell Limit", "Buy Stop"},
        all{"Buy Limit", "Sell Limit", "Buy Stop", "Sell Stop"};
    struct Row {
        std::optional<double> bid;
        bool drawn;
        double click;
        QStringList leg1, leg2;
        const char* second;
        std::vector<QString> placed;  // empty: refused
    } rows[] = {
        {2000.0, true, 1995.0, below, above, "2005.00", {"buy_limit", "sell_limit"}},
        {2000.0, true, 2005.0, above, below, "1995.00", {"sell_limit", "buy_limit"}},
        {2000.0, true, 2000.0, all, above, "2010.00", {}},  // a buy limit at the bid fills at once
        {2000.0, true, 1990.0, below, all, "2000.00", {}},
        {std::nullopt, true, 50.0, below, below, "60.00", {"buy_limit", "buy_limit"}},  // the last drawn close
        {std::nullopt, false, 1000.0, all, above, "1010.00", {"buy_limit", "sell_limit"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.click);
        PendingFixture f;
        f.chart.edit_cursor().last_close_price = row.bid;
        if (!row.drawn) f.chart.set_plot_data(nullptr);
        with_dialog(f, [&] { f.chart.show_oco_dialog(row.click); }, [&](PendingOrderDialog& d) {
            EXPECT_EQ(combo_items(d.type1_combo), row.leg1);
            EXPECT_EQ(combo_items(d.type2_combo), row.leg2);
            EXPECT_EQ(d.price2_input->text(), QString::fromLatin1(row.second));
            QTest::mouseClick(d.confirm_btn, Qt::LeftButton);
            // A leg the bid has reached is told in the dialog, which stays open.
            EXPECT_EQ(d.refusal_line->told(), row.placed.empty()) << d.refusal_line->text().toStdString();
        });
        EXPECT_EQ(f.types(), row.placed);
        EXPECT_TRUE(f.host.popups.empty());
    }
}

// A leg's list follows the price typed into its field, key by key; the type the trader picked
// comes back whenever the list holds it, and a text that is no price leaves the list alone.
TEST(PendingDialogs, OcoListsFollowTheTypedPrices) {
    PendingFixture f;
    f.chart.edit_cursor().last_close_price = 2000.0;
    with_dialog(f, [&] { f.chart.show_oco_dialog(2005); }, [&](PendingOrderDialog& d) {
        for (auto [combo, field] :
             {std::pair{d.type1_combo, d.price1_input}, std::pair{d.type2_combo, d.price2_input}}) {
            SCOPED_TRACE(combo == d.type1_combo ? "leg 1" : "leg 2");
            const auto type = [&](const char* text) {
                field->setFocus();
                field->selectAll();
                QTest::keyClick(field, Qt::Key_Delete);
                QTest::keyClicks(field, QString::fromLatin1(text));
            };
            type("1990");
            ASSERT_EQ(combo_items(combo), (QStringList{"Buy Limit", "Sell Stop"}));
            combo->setCurrentIndex(1);
            emit combo->activated(1);  // the trader's pick
            type("2010");
            EXPECT_EQ(combo_items(combo), (QStringList{"Sell Limit", "Buy Stop"}));
            EXPECT_EQ(combo->currentText(), "Sell Limit") << "the first entry when the pick is not listed";
            type("1980");
            EXPECT_EQ(combo->currentText(), "Sell Stop") << "the pick again";
            type("abc");
            EXPECT_EQ(combo->currentText(), "Sell Stop");
            type("2000");
            EXPECT_EQ(combo_items(combo), (QStringList{"Buy Limit", "Sell Limit", "Buy Stop", "Sell Stop"}));
            EXPECT_EQ(combo->currentText(), "Sell Stop");
        }
    });
}

TEST(PendingDialogs, TextsInEnglish) {
    struct English {
        English() { set_ui_language(QStringLiteral("en")); }
        ~English() { set_ui_language(QStringLiteral("vi")); }
    } english;
    PendingFixture f;
    with_dialog(f, [&] { f.chart.show_oco_dialog(2000); }, [&](PendingOrderDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Place OCO Order"));
        EXPECT_EQ(d.confirm_btn->text(), QStringLiteral("Confirm"));
        QStringList labels;
        for (QLabel* l : d.findChildren<QLabel*>()) labels << l->text();
        EXPECT_TRUE(labels.contains(QStringLiteral("Order 1 Price:")));
        EXPECT_TRUE(labels.contains(QStringLiteral("Stop Loss (price):")));
    });
}

}  // namespace
}  // namespace tessaro
