// The positions table as a panel of its own over a real trading desk: its rows, in-place refresh
// and rebuilds, the cell texts and money format, the row buttons handing their order to the
// window's actions, and what it does when the desk announces (at once, on the next turn, at the
// step's pace, and a failing refresh kept to itself).

#include "app/positions/positions_panel.h"
#include "app/positions/positions_panel_services.h"
#include "app/positions/positions_action_delegate.h"
#include "common/desk_seam.h"
#include "common/engine_desk.h"
#include "common/test_support.h"
#include "platform/base/error.h"
#include "support/clock.h"
#include "support/ui_language.h"
#include "support/ui_text.h"
#include "trading/currency_converter.h"
#include "trading/trading_desk.h"
#include "trading/trading_system.h"
#include "widgets/readable_colour.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QPalette>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace tessaro::test {
namespace {

DateTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int us = 0) {
    return DateTime::from_fields(y, mo, d, h, mi, s, us);
}

// The window's answers, kept by the test: pending orders, skip mode, the converter, and what the
// buttons asked for.
class FakePositionsServices final : public NullPositionsPanelServices {
public:
    std::vector<PendingOrder> pending;
    bool skip = false;
    bool valued = true;
    // What the list of pending orders throws, when set.
    std::function<void()> pending_failure;
    std::function<void()> converter_failure;  // thrown while the rows are written, after the valuation
    std::optional<CurrencyConverter> money;
    std::vector<std::string> asked;

    bool skip_ui_update() const override { return skip; }
    bool can_value() const override { return valued; }
    const std::vector<PendingOrder>& pending_orders() const override {
        if (pending_failure) pending_failure();
        return pending;
    }
    const CurrencyConverter* converter() const override {
        if (converter_failure) converter_failure();
        return money ? &*money : nullptr;
    }
    void close_position(int index, const std::optional<QString>& trade_id) override {
        asked.push_back("close " + std::to_string(index) + " " + trade_id.value_or("-").toStdString());
    }
    void close_all_positions() override { asked.push_back("close all"); }
    void cancel_pending_order(uint64_t identity) override { asked.push_back("cancel " + std::to_string(identity)); }
    void show_trailing_sl_dialog(int index) override { asked.push_back("trailing " + std::to_string(index)); }
};

class PositionsPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        set_ui_language(QStringLiteral("vi"));
        desk.set_quote(2001.0, 2001.5, at(2024, 3, 4, 0, 10));
    }
    PositionsPanel& make_panel() {
        window.resize(1400, 400);
        auto* layout = new QVBoxLayout(&window);
        panel = new PositionsPanel(desk, services, &window);
        layout->addWidget(panel->table());
        return *panel;
    }
    TradingSystem& engine() { return engine_of(desk); }
    // `finish` completes the record before it is put in.
    const PositionRecord& add_position(const QString& trade_id, double open_price = 2000.0,
                                       const std::function<void(PositionRecord&)>& finish = {}) {
        return restore_open_position(engine(), trade_id, open_price, finish);
    }
    PendingOrder& add_pending(double price) {
        PendingOrder o;
        o.type = QStringLiteral("buy_limit");
        o.price = price;
        o.lot_size = 0.02;
        o.time = at(2024, 3, 4, 0, 5);
        o.identity = 700 + services.pending.size();
        services.pending.push_back(o);
        return services.pending.back();
    }
    // A refresh that fails once its profits are valued (the rows' money cannot be written), its log
    // line kept out of the test's output.
    void refresh_failing_after_valuation(PositionsPanel& p) {
        services.converter_failure = [] { throw Error(QStringLiteral("no converter")); };
        testing::internal::CaptureStderr();
        p.update_positions_table();
        testing::internal::GetCapturedStderr();
        services.converter_failure = {};
    }
    static QString text(QTableWidget* t, int r, int c) { return t->item(r, c) ? t->item(r, c)->text() : QString("<none>"); }
    // Presses and releases the mouse on button `n` of a row's Action cell, as the table paints it.
    static bool click(QTableWidget* table, int row, int n) {
        table->window()->show();
        const QModelIndex index = table->model()->index(row, 11);
        const std::vector<QRect> rects = PositionsActionDelegate::layout(
            table->visualRect(index), PositionsActionDelegate::faces(index), PositionsActionDelegate::row_of(index));
        if (n >= int(rects.size())) return false;
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, rects[size_t(n)].center());
        return true;
    }
    static void flush() {
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }

    TradingDesk desk{QStringLiteral("XAUUSD")};
    FakePositionsServices services;
    QWidget window;
    PositionsPanel* panel = nullptr;  // owned by the window
};

TEST_F(PositionsPanelTest, TableRebuildsRowsAndRefreshesInPlaceWithoutWrites) {
    PositionsPanel& p = make_panel();
    ASSERT_TRUE(engine().config());
    test::edit_asset_config(engine(), [](AssetConfig& entry) { entry.tick_size = 0.00001; });  // a 5-digit symbol
    add_position("a1", 1.08543, [](PositionRecord& r) {
        r.stop_loss = 1.08549;
        r.trailing_sl_enabled = true;
    });
    add_position("a2", 2000.0);
    add_pending(1999.5);
    QTableWidget* t = p.table();
    p.update_positions_table();

    ASSERT_EQ(t->rowCount(), 4);
    EXPECT_EQ(t->horizontalHeaderItem(6)->text(), "Spread");
    EXPECT_EQ(t->horizontalHeaderItem(7)->text(), "P/L");
    EXPECT_EQ(text(t, 0, 0), "Total");
    EXPECT_TRUE(t->item(0, 0)->font().bold());
    EXPECT_EQ(text(t, 1, 1), "1.08543");
    EXPECT_EQ(text(t, 1, 4), "1.08549");
    EXPECT_EQ(text(t, 1, 5), "");
    EXPECT_EQ(text(t, 1, 2), "2024-03-04 00:00:00");
    EXPECT_EQ(text(t, 1, 8), "Open");
    EXPECT_EQ(text(t, 3, 8), "Pending");
    EXPECT_EQ(text(t, 3, 7), "0.00");
    // Money's green and red, or their nearest shades that read on the table's ground.
    const QColor ground = t->palette().color(QPalette::Base);
    EXPECT_EQ(t->item(3, 7)->foreground().color(), readable_on(ground, QColor("#44AA44"), READABLE_TEXT));
    EXPECT_EQ(t->item(1, 6)->foreground().color(), readable_on(ground, QColor("#FF4444"), READABLE_TEXT));
    EXPECT_FALSE(t->item(1, 0)->flags() & Qt::ItemIsEditable);
    const QModelIndex first_action = t->model()->index(1, 11);
    ASSERT_EQ(PositionsActionDelegate::faces(first_action).size(), 2u);
    EXPECT_EQ(PositionsActionDelegate::faces(first_action)[1].background, QColor("#2E7D32"));
    EXPECT_EQ(PositionsActionDelegate::faces(t->model()->index(2, 11))[1].background, QColor("#2471A3"));
    EXPECT_EQ(PositionsActionDelegate::faces(t->model()->index(3, 11))[0].text, "Cancel");

    // Nothing changed: no item, widget or text is made; the profits are valued once.
    const PositionsPanel::Counters before = p.counters();
    p.update_positions_table();
    EXPECT_EQ(p.counters().items_created, before.items_created);
    EXPECT_EQ(p.counters().widgets_created, before.widgets_created);
    EXPECT_EQ(p.counters().texts_written, before.texts_written);
    EXPECT_EQ(p.counters().valuations, before.valuations + 1);

    // A price move rewrites the P/L in place; a stop move its cell.
    desk.set_quote(2003.0, 2003.5);
    test::edit_position(engine(), 1, [&](PositionRecord& r) { r.stop_loss = 1995.0; });
    p.update_positions_table();
    EXPECT_EQ(p.counters().rebuilds, before.rebuilds);
    EXPECT_EQ(text(t, 2, 4), "1995.00000");
    EXPECT_EQ(text(t, 2, 7), p.format_money(*engine().calculate_unrealized_profit()[1].net_profit, 2));

    // The same count with another position: the row is rebuilt whole, buttons included.
    test::drop_position(engine(), 0);
    add_position("b9", 1500.0);
    p.update_positions_table();
    EXPECT_EQ(p.counters().rebuilds, before.rebuilds + 1);
    EXPECT_EQ(text(t, 2, 1), "1500.00000");

    // Skip mode: nothing at all, not even a valuation.
    services.skip = true;
    const long long valued_before = p.counters().valuations;
    engine().replace_positions({});
    p.update_positions_table();
    EXPECT_EQ(t->rowCount(), 4);
    EXPECT_EQ(p.counters().valuations, valued_before);

    // No position: row 0 empty; where nothing can be valued no row carries a total.
    services.skip = false;
    services.valued = false;
    const long long valuations = p.counters().valuations;
    p.update_positions_table();
    EXPECT_EQ(t->rowCount(), 2);
    EXPECT_FALSE(t->item(0, 0));
    EXPECT_FALSE(t->item(0, 11));
    EXPECT_EQ(p.counters().valuations, valuations);
}

// A refresh that fails after valuing leaves its valuation to the next refresh at the same quotes
// and positions: shown without valuing again, and where nothing can be valued rather than zeros.
// A change of the quotes, the positions or the terms values afresh.
TEST_F(PositionsPanelTest, AFailedRefreshLeavesItsValuationToTheNextAtTheSameQuotes) {
    PositionsPanel& p = make_panel();
    QTableWidget* t = p.table();
    add_position("a1", 1990.0);
    p.update_positions_table();
    const auto pl_at_quotes = [&] { return p.format_money(*engine().calculate_unrealized_profit()[0].net_profit, 4); };

    desk.set_quote(2003.0, 2003.5);
    refresh_failing_after_valuation(p);
    ASSERT_TRUE(p.holds_valuation());
    const long long valued = p.counters().valuations;

    services.valued = false;
    p.update_positions_table();
    EXPECT_EQ(text(t, 1, 7), pl_at_quotes()) << "the kept valuation, not zero";
    services.valued = true;
    p.update_positions_table();
    EXPECT_EQ(text(t, 1, 7), pl_at_quotes());
    EXPECT_EQ(p.counters().valuations, valued) << "the same quotes and positions are not valued again";
    EXPECT_TRUE(p.holds_valuation());

    desk.set_quote(2004.0, 2004.5);
    p.update_positions_table();
    EXPECT_EQ(p.counters().valuations, valued + 1);
    EXPECT_EQ(text(t, 1, 7), pl_at_quotes());
    EXPECT_FALSE(p.holds_valuation()) << "a refresh that completes keeps nothing";

    // Every change of the positions or the terms drops a kept valuation.
    const struct {
        const char* name;
        std::function<void()> change;
    } drops[] = {
        {"a stop edited", [&] { ASSERT_TRUE(engine().set_stop_loss(0, 1980.0)); }},
        {"the list put back", [&] { test::edit_position(engine(), 0, [](PositionRecord& r) { r.lot_size = 0.02; }); }},
        {"the leverage", [&] { desk.set_leverage(100); }},
    };
    for (const auto& drop : drops) {
        SCOPED_TRACE(drop.name);
        refresh_failing_after_valuation(p);
        ASSERT_TRUE(p.holds_valuation());
        drop.change();
        EXPECT_FALSE(p.holds_valuation());
    }
}

// The kept valuation against a fresh one over random sequences of quotes, position changes,
// refreshes that fail and refreshes where nothing can be valued: after every refresh that
// completes and can value, each row shows the profit valued afresh.
TEST_F(PositionsPanelTest, AKeptValuationAlwaysShowsWhatAFreshOneWould) {
    PositionsPanel& p = make_panel();
    QTableWidget* t = p.table();
    std::mt19937 draw(20240304);
    const auto pick = [&](int n) { return int(draw() % unsigned(n)); };
    add_position("a0", 1995.0);
    int next_id = 1;
    for (int step = 0; step < 400; ++step) {
        switch (pick(6)) {
            case 0: desk.set_quote(2000.0 + pick(3), 2000.5 + pick(3)); break;
            case 1:
                if (engine().positions().size() < 4) add_position(QStringLiteral("a%1").arg(next_id++), 1990.0 + pick(20));
                break;
            case 2:
                if (!engine().positions().empty()) test::drop_position(engine(), size_t(pick(int(engine().positions().size()))));
                break;
            case 3:
                if (!engine().positions().empty())
                    test::edit_position(engine(), 0, [&](PositionRecord& r) { r.lot_size = 0.01 * (1 + pick(3)); });
                break;
            default: break;
        }
        services.valued = pick(5) != 0;
        if (pick(4) == 0) {
            refresh_failing_after_valuation(p);
            continue;
        }
        p.update_positions_table();
        if (!services.valued) continue;
        const std::vector<UnrealizedRow> fresh = engine().calculate_unrealized_profit();
        ASSERT_EQ(fresh.size(), engine().positions().size());
        for (size_t k = 0; k < fresh.size(); ++k)
            ASSERT_EQ(text(t, int(k) + 1, 7), p.format_money(fresh[k].net_profit.value_or(0.0), 4))
                << "step " << step << ", row " << k + 1;
    }
}

TEST(PositionsCellTimes, ReadAsTheirStrftimeText) {
    for (const DateTime time : {at(2024, 1, 2, 3, 4, 5), at(1, 1, 1), at(999, 12, 31, 23, 59, 59, 999999),
                                at(1969, 12, 31, 23, 59, 59, 500000), at(1970, 1, 1), DateTime::max()})
        EXPECT_EQ(PositionsPanel::safe_cell_value(std::optional(time)), QString::fromStdString(time.strftime("%Y-%m-%d %H:%M:%S")))
            << time.isoformat();
    EXPECT_EQ(PositionsPanel::safe_cell_value(std::optional<DateTime>()), "");
}

TEST_F(PositionsPanelTest, FormatMoneyAsksFourDecimalsOnlyWhereTheCurrencyHasDecimals) {
    PositionsPanel& p = make_panel();
    EXPECT_EQ(p.format_money(-1234.5678, 4), "-1234.57") << "without a converter: two decimals";
    services.money.emplace();
    services.money->display_currency = "USD";
    EXPECT_EQ(p.format_money(-1234.5, 4), services.money->format(-1234.5, {}, false, false, 4));
    EXPECT_EQ(p.format_money(12.0, 2), services.money->format(12.0));
    services.money->display_currency = "VND";
    EXPECT_EQ(p.format_money(12.3456, 4), services.money->format(12.3456));
}

// The Type cell names the order as a trader reads it, and a position's P/L shows cents as the
// Total does ("-3.14 $", not "-3.1400 $").
TEST_F(PositionsPanelTest, TheTypeCellNamesTheOrderAndTheProfitShowsCents) {
    PositionsPanel& p = make_panel();
    services.money.emplace();
    services.money->display_currency = "USD";
    add_position("a1", 2000.0, [](PositionRecord& r) { r.type = QStringLiteral("buy"); });
    add_position("a2", 2004.1234, [](PositionRecord& r) { r.type = QStringLiteral("sell"); });
    add_pending(1990.0);
    add_pending(1980.0).type = QStringLiteral("sell_stop_limit");
    QTableWidget* t = p.table();
    p.update_positions_table();
    ASSERT_EQ(t->rowCount(), 5);
    const char* names[] = {"Buy", "Sell", "Buy Limit", "Sell Stop Limit"};
    for (int row = 1; row <= 4; ++row) EXPECT_EQ(text(t, row, 0), names[row - 1]) << row;
    const std::vector<UnrealizedRow> profits = engine().calculate_unrealized_profit();
    for (int row = 1; row <= 2; ++row) {
        const double net = profits[size_t(row - 1)].net_profit.value_or(0.0);
        EXPECT_EQ(text(t, row, 7), services.money->format(net)) << row;
    }
    // The in-place refresh after a price move writes cents too.
    desk.set_quote(2003.0, 2003.5);
    p.update_positions_table();
    const double moved = engine().calculate_unrealized_profit()[1].net_profit.value_or(0.0);
    EXPECT_EQ(text(t, 2, 7), services.money->format(moved));
}

// The header before the first refresh, the header a refresh writes and the column menu's names
// come from one list of the columns.
TEST_F(PositionsPanelTest, HeadersAndColumnMenuNameTheColumnsInTheirOrder) {
    set_ui_language(QStringLiteral("en"));
    PositionsPanel& p = make_panel();
    QTableWidget* t = p.table();
    const auto headers = [t] {
        QStringList out;
        for (int c = 0; c < t->columnCount(); ++c) out << t->horizontalHeaderItem(c)->text();
        return out;
    };
    const QStringList before = headers();
    p.update_positions_table();
    const QStringList after = headers();
    QStringList menu;
    for (const auto& [column, box] : p.column_checkboxes()) menu << QString::number(column) + " " + box->text();
    const QStringList placeholder{ui_text("Giá"), ui_text("Phí chênh lệch"), ui_text("Lợi Nhuận")};
    set_ui_language(QStringLiteral("vi"));
    ASSERT_EQ(before.size(), 12);
    EXPECT_EQ(QStringList({before[1], before[6], before[7]}), placeholder);
    EXPECT_NE(placeholder[1], "Phí chênh lệch") << "the placeholder's headers are translated";
    EXPECT_EQ(after[6], "Spread");
    EXPECT_EQ(after[7], "P/L");
    EXPECT_EQ(after[11], "Action");
    EXPECT_EQ(menu, QStringList({"0 Type", "1 Price", "2 Time", "3 Lot Size", "4 SL", "5 TP", "6 Spread Cost",
                                 "7 Net Profit", "8 Status", "9 OCO ID", "10 Note"}));
}

// Each button hands the window's action the order its row showed: a position by its trade id
// (the trailing dialog by where that position is now), a pending order by its identity.
TEST_F(PositionsPanelTest, RowButtonsHandTheirOrderToTheWindowsActions) {
    PositionsPanel& p = make_panel();
    add_position("a1");
    add_position("a2");
    const uint64_t identity = add_pending(1990.0).identity;
    p.update_positions_table();
    QTableWidget* t = p.table();
    ASSERT_TRUE(click(t, 2, 0));  // Close on a2
    ASSERT_TRUE(click(t, 0, 0));  // Close All on the Total row
    ASSERT_TRUE(click(t, 3, 0));  // Cancel on the pending order
    // a1 closed meanwhile: a2's row still names a2, now at index 0.
    test::drop_position(engine(), 0);
    ASSERT_TRUE(click(t, 2, 1));  // Trailing SL on a2
    EXPECT_EQ(services.asked, (std::vector<std::string>{"close 1 a2", "close all", "cancel " + std::to_string(identity),
                                                        "trailing 0"}));
}

TEST_F(PositionsPanelTest, FollowsTheDeskAtOnceOnTheNextTurnAndAtTheStepsPace) {
    FixedClock clock(DateTime::from_fields(2024, 1, 1), 0.0);
    ScopedClock pin(clock);
    PositionsPanel& p = make_panel();
    QSignalSpy refreshed(&p, &PositionsPanel::positions_table_updated);

    // A booked order shows after the order returned, and only outside skip mode.
    engine().account_balance = 10000;
    engine().leverage = 100;
    const ActionResult booked = engine().place_order(QStringLiteral("buy"), 2001.0, 2001.5, TimeValue(at(2024, 3, 4, 0, 10)), 0.01);
    ASSERT_TRUE(booked.ok) << booked.message.toStdString();
    EXPECT_EQ(refreshed.count(), 0);
    EXPECT_FALSE(p.holds_valuation());
    flush();
    EXPECT_EQ(refreshed.count(), 1);
    EXPECT_EQ(p.table()->rowCount(), 2);

    // A change the trader finished and a pending order show at once.
    desk.announce_trader_change(PositionChange{PositionChange::Kind::Edited, 0, std::nullopt});
    EXPECT_EQ(refreshed.count(), 2);
    add_pending(1990.0);
    desk.announce_pending_orders();
    EXPECT_EQ(refreshed.count(), 3);
    EXPECT_EQ(p.table()->rowCount(), 3);

    // The step: at most every 0.12 s, the first time and on a new candle at once.
    const struct {
        double at_s;
        bool new_candle;
        int refreshes;
    } rows[] = {{0.0, false, 1}, {0.10, false, 0}, {0.13, false, 1}, {0.20, false, 0}, {0.21, true, 1}};
    for (const auto& row : rows) {
        refreshed.clear();
        clock.set_monotonic(row.at_s);
        desk.announce_step_checked(row.new_candle);
        EXPECT_EQ(refreshed.count(), row.refreshes) << row.at_s;
    }
}

// A refresh that throws from the desk's announcement stays in the panel, whatever it throws and
// wherever: the announcer goes on, the table is left painting and answering, and the failure is
// written once per 5 s under the panel's scope.
TEST_F(PositionsPanelTest, AFailingRefreshNeverReachesTheDesksAnnouncer) {
    FixedClock clock(DateTime::from_fields(2024, 1, 1), 0.0);
    ScopedClock pin(clock);
    PositionsPanel& p = make_panel();
    add_position(QStringLiteral("a1"));
    p.update_positions_table();
    QSignalSpy refreshed(&p, &PositionsPanel::positions_table_updated);
    const std::function<void()> error = [] { throw Error(QStringLiteral("no master chart")); };
    const std::function<void()> other = [] { throw 7; };
    const std::string unknown = "[Tessaro core] positions-ui: unknown: an exception of unknown type\n";
    const struct {
        const char* name;
        std::function<void()> pending;
        std::string log;
    } rows[] = {
        {"inside the table, an Error", error, "[Tessaro core] positions-ui: Error: no master chart\n"},
        {"inside the table, no std::exception", other, unknown},
    };
    double now_s = 0.0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        services.pending_failure = row.pending;
        refreshed.clear();
        now_s += 10.0;
        clock.set_monotonic(now_s);
        testing::internal::CaptureStderr();
        EXPECT_NO_THROW(desk.announce_trader_change(PositionChange{PositionChange::Kind::Closed, 0, std::nullopt}));
        EXPECT_NO_THROW(desk.announce_step_checked(true));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), row.log);
        EXPECT_EQ(refreshed.count(), 2) << "each tried refresh is announced";
        EXPECT_FALSE(p.table()->signalsBlocked());
        EXPECT_TRUE(p.table()->updatesEnabled());
    }
}


}  // namespace
}  // namespace tessaro::test
