// Trades on the chart: the time mapping and view trimming of the trade overlay, the overlay
// pass and its refresh, the entry lines of open positions, the close from an entry line, and
// market orders and closes through the chart.

#include "trading/trading_desk.h"
#include "common/desk_seam.h"
#include "common/engine_desk.h"
#include "chart/chart_orders_p.h"
#include "chart/chart_trade_overlay_p.h"
#include "chart/constants.h"
#include "lines_fixtures.h"
#include "platform/base/error.h"
#include "support/random.h"
#include "support/sound_manager.h"
#include "trading/trading_host.h"
#include "widgets/readable_colour.h"

#include <QDialog>
#include <QDoubleSpinBox>
#include <QGraphicsPolygonItem>

#include <gtest/gtest.h>

#include <functional>

namespace tessaro {
namespace {

using test::make_position;

DateTime at(int hour, int minute, int second = 0) { return DateTime::from_fields(2024, 3, 4, hour, minute, second); }
DateTime bar(int i) { return test::bar_start().add_micros(int64_t(i) * 60'000'000LL); }

// ---- time mapping and view trimming ----

TEST(TradeOverlayMapping, TimesMapToTheLastBarAtOrBeforeThem) {
    const std::vector<int64_t> bars{at(10, 0).micros(), at(10, 5).micros(), at(10, 10).micros()};
    struct Row {
        std::optional<DateTime> time;
        long long expected;
    } rows[] = {{at(10, 0), 0},        {at(10, 4, 59), 0}, {at(10, 5), 1},
                {at(9, 59), -1},       {at(10, 30), 2},    {std::nullopt, -1}};
    for (const Row& row : rows)
        EXPECT_EQ(detail::get_indices(bars, {row.time}), std::vector<long long>{row.expected});
    EXPECT_EQ(detail::get_indices(bars, {std::nullopt, at(10, 7), std::nullopt}), (std::vector<long long>{-1, 1, -1}));
    EXPECT_TRUE(detail::get_indices(bars, {}).empty());
    EXPECT_EQ(detail::get_indices({}, {at(10, 0)}), std::vector<long long>{-1});
    const std::vector<int64_t> twice{at(10, 0).micros(), at(10, 0).micros(), at(10, 5).micros()};
    EXPECT_EQ(detail::get_indices(twice, {at(10, 0)}), std::vector<long long>{1}) << "the later of equal times";
}

TEST(TradeOverlayMapping, ViewTrimKeepsBothEnds) {
    const auto [x, y] = detail::filter_in_view({3, 3.5, 4, 10, 10.5}, {1, 2, 3, 4, 5}, 3.5, 10);
    EXPECT_EQ(x, (plot::Vec{3.5, 4, 10}));
    EXPECT_EQ(y, (plot::Vec{2, 3, 4}));
}

// ---- the overlay pass and its refresh ----

ClosedTradeRecord trade(const char* type, int open_bar, int close_bar, double open_price, double close_price,
                        std::optional<double> sl = {}, std::optional<double> tp = {}) {
    ClosedTradeRecord t;
    t.type = QString::fromUtf8(type);
    t.open_time = bar(open_bar);
    t.close_time = bar(close_bar);
    t.open_price = open_price;
    t.close_price = close_price;
    t.stop_loss = sl;
    t.take_profit = tp;
    return t;
}

class OverlayChart : public test::LinesChart {
public:
    using LinesChart::LinesChart;
    bool fail_sl_tp = false;
    std::vector<QString> steps;
    void update_sl_tp_lines() override {
        steps.push_back(QStringLiteral("sl_tp"));
        if (fail_sl_tp) throw Error(QStringLiteral("broken"));
    }
    void draw_pending_orders() override { steps.push_back(QStringLiteral("pending")); }
    void update_trailing_sl_lines_only() override { steps.push_back(QStringLiteral("trailing")); }
};

// A shown 900 x 600 chart of 300 one-minute bars, its view at bars 0..100.
struct OverlayFixture {
    TradingDesk desk{QStringLiteral("XAUUSD")};
    TradingSystem& engine = test::engine_of(desk);
    test::LinesHost host;
    OverlayChart chart{test::make_bars(300), test::bar_start(), "M1", &desk, &host};
    OverlayFixture() {
        chart.resize(900, 600);
        chart.show();
        QApplication::processEvents();
        chart.candle_plot()->getViewBox()->setLimits({std::nullopt, std::nullopt, -1e9, 1e9});
        chart.candle_plot()->getViewBox()->setRange(plot::Range{0, 100}, plot::Range{90, 110}, 0.0);
        chart.set_plot_data(test::make_bars(300));
        QApplication::processEvents();
    }
    plot::Vec curve_x(const char* key) {
        const QPointer<plot::CurveItem>* c = chart.trade_lines_combined().find(QString::fromLatin1(key));
        return c && *c ? (*c)->getData().first : plot::Vec{};
    }
    int marker_count(const char* key) {
        const QPointer<plot::ScatterItem>* s = chart.marker_items().find(QString::fromLatin1(key));
        return s && *s ? int((*s)->points().size()) : 0;
    }
    std::pair<double, double> draw(std::optional<DateTime> tmin = {}, std::optional<DateTime> tmax = {}) {
        return chart.draw_trades_and_positions(99, 101, tmin, tmax);
    }
};

bool same_points(const plot::Vec& a, const plot::Vec& b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (!(a[i] == b[i] || (std::isnan(a[i]) && std::isnan(b[i])))) return false;
    return true;
}

TEST(TradeOverlay, DrawsLinesMarkersAndZonesOfTheTradesOnItsBars) {
    OverlayFixture f;
    const double nan = test::NaN;
    f.engine.replace_trade_history({
        trade("BUY", 10, 20, 100, 102, 95, 108),   // capitals: still a buy
        trade("sell", 30, 150, 103, 101, {}, 97),  // exit outside the view: no exit marker
        trade("sell", 40, 45, 100, 99),
        trade("hold", 50, 60, 100, 99),            // no side: skipped
    });
    ClosedTradeRecord before = trade("buy", 0, 5, 100, 101, 90, 110);
    before.open_time = test::bar_start().add_micros(-60'000'000LL);  // opened before the first bar
    f.engine.restore_trade(before);
    ClosedTradeRecord late = trade("buy", 290, 0, 100, 104);
    late.close_time = bar(400);  // closed after the last bar: the last bar
    f.engine.restore_trade(late);

    const auto [y_min, y_max] = f.draw();
    EXPECT_TRUE(same_points(f.curve_x("buy"), {10, 20, nan, 290, 299, nan}));
    EXPECT_TRUE(same_points(f.curve_x("sell"), {30, 150, nan, 40, 45, nan}));
    EXPECT_EQ(f.marker_count("buy_open"), 1);
    EXPECT_EQ(f.marker_count("buy_close"), 1);
    EXPECT_EQ(f.marker_count("sell_open"), 2);
    EXPECT_EQ(f.marker_count("sell_close"), 1);
    EXPECT_EQ(f.chart.sl_tp_plotitems().size(), 3u) << "SL and TP of the first trade, TP of the second";
    EXPECT_EQ(f.chart.sl_tp_plotitems()[0]->polygon(),
              QPolygonF({QPointF(10, 100), QPointF(20, 100), QPointF(20, 95), QPointF(10, 95)}));
    EXPECT_EQ(f.chart.sl_tp_plotitems()[0]->brush().color(), QColor(255, 80, 80, 60));
    EXPECT_EQ(f.chart.sl_tp_plotitems()[1]->brush().color(), QColor(80, 255, 80, 60));
    EXPECT_EQ(y_min, 95);
    EXPECT_EQ(y_max, 108);
    const QPen pen = (*f.chart.trade_lines_combined().find(QStringLiteral("buy")))->pen();
    EXPECT_EQ(pen.color(), QColor(24, 145, 72, 225));
    EXPECT_EQ(pen.style(), Qt::DashLine);
    EXPECT_EQ((*f.chart.trade_lines_combined().find(QStringLiteral("buy")))->zValue(), 18);
}

TEST(TradeOverlay, WindowFlagsAndRegistries) {
    OverlayFixture f;
    f.engine.replace_trade_history({trade("buy", 10, 20, 100, 102, 95, 108), trade("buy", 30, 40, 100, 101)});
    // Inclusive window: close time at time_min, open time at time_max.
    f.draw(bar(20), bar(30));
    EXPECT_EQ(f.curve_x("buy").size(), 6);
    f.draw(bar(21), bar(29));
    EXPECT_TRUE(f.curve_x("buy").isEmpty());
    EXPECT_FALSE(f.chart.trade_lines_combined().contains(QStringLiteral("buy")));

    // Items are reused and keep their creation look.
    f.draw();
    plot::ScatterItem* marker = *f.chart.marker_items().find(QStringLiteral("buy_open"));
    f.chart.update_marker_scatter(QStringLiteral("buy_open"), {5}, {100}, {1, 2, 3});
    EXPECT_EQ(*f.chart.marker_items().find(QStringLiteral("buy_open")), marker);
    EXPECT_EQ(marker->style().brush.color(), QColor(0, 102, 204, 245));
    EXPECT_EQ(marker->style().symbol, QStringLiteral("t1"));

    // Zones off: no zone and a range without SL/TP.
    f.chart.set_show_color_filter(false);
    EXPECT_EQ(f.draw(), (std::pair<double, double>{99, 102}));
    EXPECT_TRUE(f.chart.sl_tp_plotitems().empty());
    EXPECT_EQ(f.marker_count("buy_open"), 2);

    // History off: lines, markers and zones go; position markers are still drawn.
    f.chart.set_show_color_filter(true);
    f.draw();
    PositionRecord open = make_position("sell", 101, "p");
    open.open_time = bar(50);
    f.engine.replace_positions({open});
    f.chart.set_show_trade_history(false);
    f.draw();
    EXPECT_TRUE(f.chart.trade_lines_combined().empty());
    EXPECT_TRUE(f.chart.marker_items().empty());
    EXPECT_TRUE(f.chart.sl_tp_plotitems().empty());
    ASSERT_TRUE(f.chart.pos_items().contains(QStringLiteral("sell")));
    plot::ScatterItem* pos = *f.chart.pos_items().find(QStringLiteral("sell"));
    EXPECT_EQ(pos->points().front().pos, QPointF(50, 101));
    EXPECT_EQ(pos->style().symbol, QStringLiteral("t"));
    EXPECT_EQ(pos->style().brush.color(), QColor(255, 80, 80));

    // The cleanup never touches the position markers.
    f.chart._cleanup_markers_and_sl_tp(true);
    EXPECT_TRUE(f.chart.pos_items().contains(QStringLiteral("sell")));
}

TEST(TradeOverlay, NoBarDataTakesTheDashedLinesOffWithTheMarkers) {
    // Lines whose bars are gone would stand at places that mean nothing: the pass and the
    // refresh both take them off.
    for (const bool refresh : {false, true}) {
        OverlayFixture f;
        f.engine.replace_trade_history({trade("buy", 10, 20, 100, 102, 95)});
        PositionRecord open = make_position("buy", 100, "p");
        open.open_time = bar(60);
        f.engine.replace_positions({open});
        f.draw();
        ASSERT_EQ(f.curve_x("buy").size(), 3);
        f.chart.set_plot_data(detail::bar_schema_empty_frame());
        if (refresh)
            f.chart.refresh_overlays(false);
        else
            f.chart.draw_trades_and_positions(0, 1, {}, {});
        EXPECT_TRUE(f.chart.marker_items().empty()) << refresh;
        EXPECT_TRUE(f.chart.sl_tp_plotitems().empty()) << refresh;
        EXPECT_TRUE(f.chart.trade_lines_combined().empty()) << refresh;
        if (refresh) {
            EXPECT_TRUE(f.chart.pos_items().empty());
        }
    }
}

TEST(TradeOverlay, ZonesAreReusedAcrossPassesAndFollowTheTrades) {
    OverlayFixture f;
    f.engine.replace_trade_history({trade("buy", 10, 20, 100, 102, 95, 108), trade("sell", 30, 40, 103, 101, 106)});
    f.draw();
    ASSERT_EQ(f.chart.sl_tp_plotitems().size(), 3u);
    const std::vector<QGraphicsPolygonItem*> first = f.chart.sl_tp_plotitems();
    f.draw();
    EXPECT_EQ(f.chart.sl_tp_plotitems(), first) << "the same items, nothing made or dropped";
    // A trade less: the zones that stay are reshaped in order, the surplus goes.
    f.engine.replace_trade_history({f.engine.trade_history().begin() + 1, f.engine.trade_history().end()});
    f.draw();
    ASSERT_EQ(f.chart.sl_tp_plotitems().size(), 1u);
    EXPECT_EQ(f.chart.sl_tp_plotitems()[0], first[0]);
    EXPECT_EQ(f.chart.sl_tp_plotitems()[0]->polygon(),
              QPolygonF({QPointF(30, 103), QPointF(40, 103), QPointF(40, 106), QPointF(30, 106)}));
    EXPECT_EQ(f.chart.sl_tp_plotitems()[0]->brush().color(), QColor(255, 80, 80, 60));
}

TEST(TradeOverlayRefresh, RebuildsOnceAndGuardsEachStep) {
    OverlayFixture f;
    f.engine.replace_trade_history({trade("buy", 10, 20, 100, 102, 95, 108)});
    PositionRecord open = make_position("buy", 100, "p");
    open.open_time = bar(60);
    f.engine.replace_positions({open});
    f.chart.forget_candle_caches();
    plot::ViewBox* box = f.chart.candle_plot()->getViewBox();
    box->enableAutoRange();
    f.chart.fail_sl_tp = true;
    const size_t items_before = f.chart.candle_plot()->scene()->items().size();

    f.chart.refresh_overlays(true);
    f.chart.refresh_overlays(false);
    EXPECT_EQ(f.chart.steps, (std::vector<QString>{"sl_tp", "pending", "trailing", "sl_tp", "pending", "trailing"}));
    EXPECT_EQ(f.chart.sl_tp_plotitems().size(), 2u);
    EXPECT_EQ(f.chart.pos_items().size(), 1u);
    EXPECT_EQ(f.chart.marker_items().size(), 2u);
    // One curve (drawn through a child path), two markers, one position marker, two zones.
    EXPECT_EQ(f.chart.candle_plot()->scene()->items().size(), items_before + 7);
    EXPECT_FALSE(box->autoRangeEnabled().first);
    EXPECT_FALSE(box->autoRangeEnabled().second);

    f.chart.set_plot_data(detail::bar_schema_empty_frame());
    f.chart.steps.clear();
    f.chart.refresh_overlays(false);
    EXPECT_TRUE(f.chart.steps.empty()) << "no bars: nothing is refreshed";
}

// ---- entry lines ----

struct LinesFixture : test::ShownLinesChart {
    LinesFixture() {
        // The candles lie near 100: lift the fitted limits before showing 1990..2010.
        box()->setLimits({std::nullopt, std::nullopt, -1e9, 1e9});
        set_range(0, 100, 1990, 2010);
    }
    void set(std::vector<PositionRecord> positions) {
        engine.replace_positions(std::move(positions));
        chart.update_position_hlines();
    }
    EntryDragLine* line(double price) {
        const QPointer<EntryDragLine>* l = chart.pos_hlines().find(price);
        return l ? l->data() : nullptr;
    }
};

TEST(EntryLines, OneLineAndTagPerEntryPrice) {
    LinesFixture f;
    f.set({make_position("buy", 2001.5, "a", 0.1), make_position("sell", 2001.5, "b", 2),
           make_position("SELL", 1995, "c", 0.005), make_position("buy", 0, "d")});
    ASSERT_EQ(f.chart.pos_hlines().size(), 2u);
    ASSERT_EQ(f.chart.pos_axis_labels().size(), 2u);
    EntryDragLine* shared = f.line(2001.5);
    EXPECT_EQ(shared->pos_idx, 0);
    EXPECT_EQ(shared->label()->toPlainText(), QStringLiteral("BUY 0.10"));
    EXPECT_EQ(shared->default_pen.color(), QColor(30, 100, 200, 230));
    // The lot's label is a filled tag in the line's colour whose text reads on it, drawn above
    // the bid and ask lines that often cross it.
    for (EntryDragLine* l : {shared, f.line(1995)}) {
        const plot::LineLabel* label = l->label();
        const QColor fill = label->fill.color();
        EXPECT_EQ(label->fill.style(), Qt::SolidPattern);
        EXPECT_EQ(fill.alpha(), 255);
        EXPECT_EQ(fill.rgb(), l->default_pen.color().rgb());
        EXPECT_GE(contrast_ratio(label->color(), fill), 4.5) << label->toPlainText().toStdString();
        EXPECT_GT(l->zValue(), std::max(chart_constants::BID_Z, chart_constants::ASK_Z));
    }
    EXPECT_EQ(f.line(1995)->label()->toPlainText(), QStringLiteral("SELL 0.005"));
    EXPECT_EQ(f.line(1995)->default_pen.color(), QColor(200, 100, 30, 230));
    RoundedPriceLabel* tag = *f.chart.pos_axis_labels().find(2001.5);
    EXPECT_EQ(tag->toPlainText(), QStringLiteral("2001.50000"));
    EXPECT_EQ(tag->parentItem(), f.chart.price_axis());
    EXPECT_EQ(tag->zValue(), 900);

    // The first position closes: its price stays open through the second, which the line now
    // addresses and shows, side and lot; a second update makes nothing new.
    f.set({make_position("sell", 2001.5, "b", 2), make_position("SELL", 1995, "c", 0.005)});
    EntryDragLine* sell = f.line(2001.5);
    ASSERT_TRUE(sell);
    EXPECT_EQ(sell->pos_idx, 0);
    EXPECT_EQ(sell->label()->toPlainText(), QStringLiteral("SELL 2.00"));
    EXPECT_EQ(sell->default_pen.color(), QColor(200, 100, 30, 230));
    EXPECT_EQ((*f.chart.pos_axis_labels().find(2001.5))->_bg_color, QColor(200, 100, 30, 230));
    EXPECT_EQ(f.chart.pos_hlines().size(), 2u);
    f.set({make_position("sell", 2001.5, "b", 2), make_position("SELL", 1995, "c", 0.005)});
    EXPECT_EQ(f.line(2001.5), sell);
    // Another lot at the same price and side: the same line with a new label.
    f.set({make_position("sell", 2001.5, "b2", 0.5), make_position("SELL", 1995, "c", 0.005)});
    EXPECT_EQ(f.line(2001.5), sell);
    EXPECT_EQ(sell->label()->toPlainText(), QStringLiteral("SELL 0.50"));
    f.set({make_position("SELL", 1995, "c", 0.005)});
    EXPECT_EQ(f.line(2001.5), nullptr);
    EXPECT_FALSE(f.chart.pos_axis_labels().contains(2001.5));
    EXPECT_EQ(f.line(1995)->pos_idx, 0);
    f.set({});
    EXPECT_TRUE(f.chart.pos_hlines().empty());
    EXPECT_TRUE(f.chart.pos_axis_labels().empty());
}

TEST(EntryLines, PositionWithoutTypeFailsToTheCaller) {
    LinesFixture f;
    PositionRecord pos = make_position("buy", 2000, "a");
    pos.type.reset();
    f.engine.replace_positions({pos});
    EXPECT_THROW(f.chart.update_position_hlines(), Error);
}

TEST(EntryLines, TagsGoIntoThePlotWithoutAnAxis) {
    LinesFixture f;
    PriceAxis* axis = f.chart.price_axis();
    f.chart.set_price_axis(nullptr);
    f.set({make_position("buy", 2000, "a")});
    EXPECT_EQ((*f.chart.pos_axis_labels().find(2000.0))->parentItem() == nullptr, false);
    EXPECT_NE((*f.chart.pos_axis_labels().find(2000.0))->parentItem(), axis);
    f.chart.set_price_axis(axis);
}

TEST(EntryLines, LabelFractionAndSide) {
    struct Row {
        std::optional<double> width;
        double expected;
    } rows[] = {{0.5, 0.98}, {1, 0.98}, {20, 0.8}, {700, 0.99}, {2000, 0.995}, {std::nullopt, 1 - 7.0 / 600}};
    for (const Row& row : rows)
        EXPECT_DOUBLE_EQ(detail::position_line_label_fraction(row.width), row.expected) << row.width.value_or(-1);

    LinesFixture f;  // view 1990..2010: the centre is 2000
    f.set({make_position("buy", 2005, "a"), make_position("buy", 1995, "b")});
    const QRectF upper = f.line(2005)->label()->sceneBoundingRect();
    const QRectF lower = f.line(1995)->label()->sceneBoundingRect();
    const double upper_y = f.box()->mapViewToScene(QPointF(0, 2005)).y();
    const double lower_y = f.box()->mapViewToScene(QPointF(0, 1995)).y();
    EXPECT_LE(upper.bottom(), upper_y + 1) << "above a line in the upper half";
    EXPECT_GE(lower.top(), lower_y - 1) << "below a line in the lower half";
    const double right = f.box()->sceneBoundingRect().right();
    EXPECT_NEAR(upper.right(), right - 7, 1.5);
}

// ---- the close from an entry line ----

class RecordingSound : public SoundManager {
public:
    std::vector<std::pair<QString, double>> played;
    void play(const QString& file, double volume) override { played.emplace_back(file, volume); }
};

class SoundHost : public NullTradingHost {
public:
    RecordingSound* recorder = nullptr;
    SoundManager* sound() const override { return recorder; }
};

class TablesHost : public test::LinesHost {
public:
    // What the tables hear from the desk: "booked" after an order, "closed" after the trader's close.
    std::vector<QString> calls;
};

class FakeDialog : public CloseOrderDialog {
public:
    std::function<int()> on_exec;
    int exec() override { return on_exec(); }
    QString get_data() const override { return QStringLiteral("[😇 Tự tin] 🎯 Chạm TP"); }
};

struct CloseFixture {
    RecordingSound sound;
    SoundHost trading_host;
    TradingDesk desk{QStringLiteral("XAUUSD"), nullptr, &trading_host};
    TradingSystem& engine = test::engine_of(desk);
    TablesHost host;
    test::LinesChart chart{test::make_bars(300), test::bar_start(), "M1", &desk, &host};
    int dialogs = 0;
    std::function<int()> on_exec = [] { return int(QDialog::Accepted); };

    CloseFixture() {
        QObject::connect(&desk, &TradingDesk::order_booked,
                         [this](const BookedOrder&) { host.calls.push_back(QStringLiteral("booked")); });
        QObject::connect(&desk, &TradingDesk::trader_changed, [this](const PositionChange& change) {
            if (change.kind == PositionChange::Kind::Closed) host.calls.push_back(QStringLiteral("closed"));
        });
        trading_host.recorder = &sound;
        engine.account_balance = 1e6;
        desk.set_quote(2000.0, 2000.3);
        PositionRecord a = make_position("buy", 1990, "a", 0.01), b = make_position("buy", 1995, "b", 0.01);
        a.open_time = b.open_time = bar(10);
        engine.replace_positions({a, b});
        chart.edit_cursor().current_time = bar(100);
        chart.set_replay_bar(100);
        chart.set_close_order_dialog_factory([this](int, const TradingSystem*, ChartWidget*, QWidget*) {
            ++dialogs;
            auto dialog = std::make_unique<FakeDialog>();
            dialog->on_exec = on_exec;
            return std::unique_ptr<CloseOrderDialog>(std::move(dialog));
        });
    }
    void double_click(int idx) { chart.ChartWidget::_handle_entry_double_click(idx); }
};

TEST(EntryLineClose, SlowsTheReplayNeverSpeedsItUp) {
    struct Row {
        bool running;
        int before, during, after;
        bool stop_inside;
    } rows[] = {{true, 10, 2, 10, false}, {true, 1, 1, 1, false}, {false, 10, 10, 10, false},
                {true, 10, 2, 2, true}};
    for (const Row& row : rows) {
        CloseFixture f;
        f.chart.mark_backtest_running(row.running);
        f.chart.set_speed(row.before);
        int during = 0;
        f.on_exec = [&] {
            during = f.chart.speed();
            if (row.stop_inside) f.chart.mark_backtest_running(false);
            return int(QDialog::Rejected);
        };
        f.double_click(0);
        EXPECT_EQ(during, row.during) << row.before;
        EXPECT_EQ(f.chart.speed(), row.after) << row.before;
        EXPECT_EQ(f.engine.positions().size(), 2u) << "cancelled: nothing closed";
    }
}

TEST(EntryLineClose, ClosesThePositionOfTheLineFoundAgainByTradeId) {
    CloseFixture f;
    f.on_exec = [&] {
        // A stop closes the position before it while the dialog is open.
        test::drop_position(f.engine, 0);
        return int(QDialog::Accepted);
    };
    f.double_click(1);
    EXPECT_TRUE(f.engine.positions().empty()) << "position b closed, though its index moved";
    ASSERT_EQ(f.engine.trade_history().size(), 1u);
    EXPECT_EQ(f.engine.trade_history().back().trade_id, QStringLiteral("b"));
    EXPECT_EQ(f.engine.trade_history().back().close_note, QStringLiteral("[😇 Tự tin] 🎯 Chạm TP"));
    EXPECT_EQ(f.sound.played, (std::vector<std::pair<QString, double>>{{"close_order.wav", 0.7}}));
    EXPECT_EQ(f.host.calls, std::vector<QString>{"closed"});

    CloseFixture gone;
    gone.on_exec = [&] {
        test::drop_position(gone.engine, 0);
        return int(QDialog::Accepted);
    };
    gone.double_click(0);
    EXPECT_EQ(gone.engine.positions().size(), 1u) << "the line's own position is gone: nothing else closes";
    EXPECT_TRUE(gone.engine.trade_history().empty());

    CloseFixture outside;
    outside.chart.mark_backtest_running(true);
    outside.chart.set_speed(10);
    outside.double_click(2);
    EXPECT_EQ(outside.dialogs, 0);
    EXPECT_EQ(outside.chart.speed(), 10);
}

// ---- market orders and closes through the chart ----

TEST(ChartOrders, SafeFloat) {
    struct Row {
        QVariant value;
        std::optional<double> expected;
    } rows[] = {{QStringLiteral(" 1,5 "), 1.5},
                {QString::fromUtf8("1\u00A0000,25"), 1000.25},
                {QStringLiteral("1,000.50"), std::nullopt},
                {0.1, 0.1},
                {QString(), std::nullopt},
                {QVariant(), std::nullopt},
                {QStringLiteral("abc"), std::nullopt}};
    for (const Row& row : rows) EXPECT_EQ(detail::safe_float(row.value), row.expected) << row.value.toString().toStdString();
}

TEST(ChartOrders, SlippageSuffix) {
    EXPECT_EQ(detail::slippage_suffix(-0.00035, -0.0000125), QStringLiteral(" (Slippage: -0.000350, -0.0013%)"));
    EXPECT_EQ(detail::slippage_suffix({}, {}), QStringLiteral(" (Slippage: +0.000000, +0.0000%)"));
}

struct OrderFixture : CloseFixture {
    OrderFixture() {
        engine.replace_positions({});
        desk.set_quote(std::nullopt, std::nullopt);
        chart.edit_cursor().last_close_price = 2000.0;
        chart.edit_cursor().current_ask_price = 2000.3;
    }
};

TEST(ChartOrders, RefusalsBeforeTheEngine) {
    {
        OrderFixture f;
        f.chart.set_replay_bar(std::nullopt);
        EXPECT_EQ(f.chart.place_order("buy", 2000.0, 2000.3, bar(5)), ActionResult::failure("xin chào"));
        EXPECT_EQ(f.chart.close_position(0), ActionResult::failure("Xin chào"));
        EXPECT_FALSE(f.engine.latest_bid());
        // The strategy tells its refusals to the trader: the chart's placeholder is no reason.
        EXPECT_EQ(f.chart.place_strategy_order("buy", 2000.0, 2000.3, bar(5), 0.01, {}, {}, false, 0.0, "Entry"),
                  ActionResult::failure());
    }
    {
        OrderFixture f;
        f.desk.set_quote(1999.0, 1999.3);
        EXPECT_EQ(f.chart.place_order("buy", 0.0), ActionResult::failure("xin chào"));
        EXPECT_EQ(f.chart.place_strategy_order("buy", 0.0, 1999.3, bar(5), 0.01, {}, {}, false, 0.0, "Entry"),
                  ActionResult::failure());
        EXPECT_EQ(f.engine.latest_bid(), 1999.0) << "a refused quote is never written";
        EXPECT_EQ(f.engine.latest_ask(), 1999.3);
        f.chart.edit_cursor().last_close_price.reset();
        f.desk.set_quote(std::nullopt, f.desk.ask());
        EXPECT_EQ(f.chart.place_order("buy"), ActionResult::failure("xin chào"));
        EXPECT_EQ(f.chart.close_position(0), ActionResult::failure("xin chào")) << "no engine quote";
        EXPECT_TRUE(f.engine.positions().empty());
    }
}

TEST(ChartOrders, QuoteLotAndLevels) {
    OrderFixture f;
    f.desk.set_quote(f.desk.bid(), 1500.0);  // the chart's own quote comes first
    QDoubleSpinBox lot_box;
    lot_box.setDecimals(2);
    lot_box.setValue(0.25);
    f.chart.set_lot_size_input(&lot_box);
    ASSERT_TRUE(f.chart.place_order("buy", 2001.0, std::nullopt, {}, {}, QStringLiteral(""), 0).ok);
    EXPECT_EQ(f.engine.latest_bid(), 2001.0);
    EXPECT_EQ(f.engine.latest_ask(), 2000.3) << "a given bid with the chart's ask";
    const PositionRecord& pos = f.engine.positions().back();
    EXPECT_EQ(pos.lot_size, 0.25);
    EXPECT_EQ(pos.open_time, bar(100));
    EXPECT_FALSE(pos.stop_loss && *pos.stop_loss != 0);
    EXPECT_EQ(f.host.calls, std::vector<QString>{"booked"}) << "told once, when the booking is done";
    QApplication::processEvents();
    EXPECT_EQ(f.host.calls, std::vector<QString>{"booked"});

    // Skip mode leaves the tables to their listeners (they stand still); the booking is told.
    f.chart.set_skip_ui_update(true);
    f.host.calls.clear();
    ASSERT_TRUE(f.chart.place_order("sell", {}, {}, {}, QStringLiteral("0,5")).ok);
    EXPECT_EQ(f.engine.positions().back().lot_size, 0.5);
    ASSERT_TRUE(f.chart.place_order("sell").ok);
    EXPECT_EQ(f.engine.positions().back().lot_size, 0.01) << "skip mode ignores the trading panel";
    EXPECT_EQ(f.host.calls, (std::vector<QString>{"booked", "booked"}));
}

TEST(ChartOrders, EngineMessagesPassThrough) {
    OrderFixture f;
    EXPECT_EQ(f.chart.place_order("BUY"), ActionResult::failure("Lệnh không hợp lệ"));
    EXPECT_EQ(f.chart.place_order("buy", {}, {}, {}, -1.0), ActionResult::failure("Lot size không hợp lệ"));
    f.desk.set_quote(2000.0, 2000.3);
    EXPECT_EQ(f.chart.close_position(3), ActionResult::failure("Chỉ số vị thế không tồn tại"));
    EXPECT_EQ(f.chart.close_position(-1), ActionResult::failure("Chỉ số vị thế không tồn tại"));
    QApplication::processEvents();
    EXPECT_TRUE(f.host.calls.empty());
}

TEST(ChartOrders, CloseAppendsSlippageAndRefreshesInOrder) {
    OrderFixture f;
    ASSERT_TRUE(f.chart.place_order("buy").ok);
    QApplication::processEvents();
    f.host.calls.clear();
    const ActionResult result = f.chart.close_position(0, QStringLiteral("tay"));
    ASSERT_TRUE(result.ok);
    const ClosedTradeRecord& last = f.engine.trade_history().back();
    EXPECT_TRUE(result.message.endsWith(detail::slippage_suffix(last.close_slippage_value, last.close_slippage_pct)))
        << result.message.toStdString();
    EXPECT_EQ(f.host.calls, std::vector<QString>{"closed"});

    f.chart.set_skip_ui_update(true);
    ASSERT_TRUE(f.chart.place_order("buy").ok);
    f.host.calls.clear();
    const ActionResult quiet = f.chart.close_position(0);
    EXPECT_FALSE(quiet.message.contains(QStringLiteral("Slippage")));
    EXPECT_EQ(f.host.calls, std::vector<QString>{"closed"}) << "the listeners stand still in skip mode";
}

}  // namespace
}  // namespace tessaro
