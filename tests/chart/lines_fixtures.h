#pragma once
// A shown chart for the line and tag tests: the SL/TP-line and trade members it calls are
// recorded, the profit-or-loss pair follows the linear rule ±(price − entry) × lot × contract
// size, and the main window's training flags and converter are set by the test.

#include "chart/chart_widget.h"
#include "chart_fixtures.h"
#include "common/desk_seam.h"
#include "common/widget_mouse.h"
#include "platform/base/number_format.h"
#include "trading/currency_converter.h"
#include "trading/trading_desk.h"
#include "trading/trading_system.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include <cmath>
#include <optional>
#include <vector>

namespace tessaro::test {

class LinesHost : public ChartTestHost {
public:
    bool training = false;
    bool challenge = false;
    CurrencyConverter* display_converter = nullptr;

    bool level_based_training() override { return training; }
    bool fund_challenge_enabled() override { return challenge; }
    CurrencyConverter* converter() override { return display_converter; }
};

// The arguments of one hover-card call.
struct CardCall {
    double y, pl;
    std::optional<double> ratio;
    std::optional<QString> warning, kind;
};

class LinesChart : public ChartWidget {
public:
    using ChartWidget::ChartWidget;
    // Tags and lines put in place by hand, and a chart without its price axis.
    using ChartWidget::place_pos_axis_label;
    using ChartWidget::place_sl_tp_axis_label;
    using ChartWidget::place_tsl_axis_label;
    using ChartWidget::set_ask_label;
    using ChartWidget::set_bid_label;
    using ChartWidget::set_bid_line;
    using ChartWidget::set_price_axis;
    bool menus_closed = close_order_menus(*this);

    std::vector<QString> slowdown;  // "begin" / "end", in order
    std::vector<int> double_clicks;
    std::vector<CardCall> cards;
    int card_hides = 0;
    int sl_tp_rebuilds = 0;

    void _begin_sl_tp_drag_slowdown() override { slowdown.push_back(QStringLiteral("begin")); }
    void _end_sl_tp_drag_slowdown() override { slowdown.push_back(QStringLiteral("end")); }
    void _handle_entry_double_click(int pos_idx) override { double_clicks.push_back(pos_idx); }
    void update_sl_tp_tooltip(double y, double pl, std::optional<double> ratio, std::optional<QString> warning,
                              std::optional<QString> kind) override {
        cards.push_back({y, pl, ratio, warning, kind});
    }
    void _hide_sl_tp_hover_card() override { ++card_hides; }
    void update_sl_tp_lines() override { ++sl_tp_rebuilds; }

    double units(const PositionRecord& pos) const {
        const AssetConfig* entry = trading_system()->config();
        return pos.lot_size.value_or(0.01) * (entry ? entry->contract_size : 100000);
    }
    double _pl_at_price(const PositionRecord& pos, double price) override {
        const double move = price - *pos.open_price;
        return (pos.type == "buy" ? move : -move) * units(pos);
    }
    std::optional<double> _price_at_pl(const PositionRecord& pos, double target_pl) override {
        if (units(pos) <= 0) return std::nullopt;
        const double move = target_pl / units(pos);
        return round_to_places(*pos.open_price + (pos.type == "buy" ? move : -move),
                               trading_system()->price_decimals());
    }
};

inline PositionRecord make_position(const char* type, double open_price, const char* trade_id, double lot = 0.1) {
    PositionRecord pos;
    pos.type = QString::fromUtf8(type);
    pos.open_price = open_price;
    pos.lot_size = lot;
    pos.trade_id = QString::fromUtf8(trade_id);
    return pos;
}

// A chart of 300 bars 900 x 600 on XAUUSD (contract size 100), shown, its candle view at
// x 0..100 and y 1990..2010 without padding (the candles, around 100, are out of view).
struct ShownLinesChart {
    TradingDesk desk{QStringLiteral("XAUUSD")};
    TradingSystem& engine = engine_of(desk);
    LinesHost host;
    LinesChart chart{make_bars(300), bar_start(), "M1", &desk, &host};

    ShownLinesChart() {
        chart.resize(900, 600);
        chart.show();
        QApplication::processEvents();
        set_range(0, 100, 1990, 2010);
    }
    plot::ViewBox* box() const { return chart.candle_plot()->getViewBox(); }
    // Before the replay is ready the first draw puts the bid and ask lines at the last bar; a
    // test of what one call makes starts without them.
    void remove_price_lines() {
        delete chart.bid_line().data();
        delete chart.ask_line().data();
        delete chart.bid_label().data();
        delete chart.ask_label().data();
    }
    void set_range(double x0, double x1, double y0, double y1) {
        set_view_range(box(), plot::Range{x0, x1}, plot::Range{y0, y1});
        QApplication::processEvents();
    }
    QWidget* viewport() const { return chart.plot_widget()->viewport(); }
    // The viewport pixel of a data point.
    QPoint at(double x, double price) const { return box()->mapViewToScene(QPointF(x, price)).toPoint(); }
    double price_at(QPoint p) const { return box()->mapSceneToView(QPointF(p)).y(); }

    void move(QPoint p) { QTest::mouseMove(viewport(), p); }
    void press(QPoint p, Qt::MouseButton b = Qt::LeftButton) { QTest::mousePress(viewport(), b, {}, p); }
    void release(QPoint p, Qt::MouseButton b = Qt::LeftButton) { QTest::mouseRelease(viewport(), b, {}, p); }
    void double_click(QPoint p) { send_double_click(viewport(), p); }
};

}  // namespace tessaro::test
