#pragma once
// A shown chart with the real stop-loss, take-profit and trailing lines, the real drag and the
// real hover card; the main window's members these reach are recorded in one call list, and the
// card's active-window test is answered by the fixture.

#include "chart/chart_widget.h"
#include "chart_fixtures.h"
#include "common/desk_seam.h"
#include "common/engine_desk.h"
#include "common/widget_mouse.h"
#include "support/ui_language.h"
#include "trading/currency_converter.h"
#include "trading/trading_desk.h"
#include "trading/trading_system.h"

#include <QApplication>
#include <QTest>

#include <optional>
#include <vector>

namespace tessaro::test {

class LevelsHost : public ChartTestHost {
public:
    std::vector<QString> calls;
    bool training = false;
    bool challenge = false;
    CurrencyConverter* display_converter = nullptr;
    std::vector<ChartWidget*> chart_list;
    int speed_level = 1;
    int slider_value = 7;
    std::vector<std::optional<int>> labels;  // each speed-label call, none: from the slider
    std::vector<QString> popups;               // the messages told the trader

    bool level_based_training() override { return training; }
    bool fund_challenge_enabled() override { return challenge; }
    CurrencyConverter* converter() override { return display_converter; }
    std::vector<ChartWidget*> charts() override { return chart_list; }
    int master_speed() override { return speed_level; }
    void set_master_speed(int level) override { speed_level = level; }
    void _update_speed_value_label(std::optional<int> value) override { labels.push_back(value); }
    std::optional<QString> format_lot_size(double lot) override { return QString::number(lot, 'f', 2); }
    void show_popup(const QString& message, const QString&) override { popups.push_back(message); }
};

// Records the redraw members around the real ones.
class LevelsChart : public ChartWidget {
public:
    using ChartWidget::ChartWidget;
    // A chart without its candle plot or its price axis.
    using ChartWidget::set_candle_plot;
    using ChartWidget::set_price_axis;
    std::vector<QString>* calls = nullptr;
    int placements = 0;

    void note(const char* what) {
        if (calls) calls->push_back(QString::fromLatin1(what));
    }
    void update_sl_tp_lines() override {
        note("update_sl_tp_lines");
        ChartWidget::update_sl_tp_lines();
    }
    void update_trailing_sl_lines_only() override {
        note("update_trailing_sl_lines_only");
        ChartWidget::update_trailing_sl_lines_only();
    }
    void draw_pending_orders() override { note("draw_pending_orders"); }
    void update_price_labels_position() override {
        ++placements;
        ChartWidget::update_price_labels_position();
    }
    void _hide_sl_tp_hover_card() override {
        note("hide_card");
        ChartWidget::_hide_sl_tp_hover_card();
    }
    void _end_sl_tp_drag_slowdown() override {
        note("slowdown_end");
        ChartWidget::_end_sl_tp_drag_slowdown();
    }
};

inline PositionRecord level_position(const char* type, double open, std::optional<double> sl,
                                     std::optional<double> tp, double lot = 0.5) {
    PositionRecord pos;
    pos.type = QString::fromUtf8(type);
    pos.open_price = open;
    pos.lot_size = lot;
    pos.stop_loss = sl;
    pos.take_profit = tp;
    return pos;
}


// A chart of 300 bars 900 x 600 on XAUUSD (contract size 100, tick 0.01), shown, its candle
// view at x 0..100 and y 1990..2010; the card may show.
struct ShownLevels {
    TradingDesk desk{QStringLiteral("XAUUSD")};
    TradingSystem& engine = engine_of(desk);
    LevelsHost host;
    LevelsChart chart{make_bars(300), bar_start(), "M1", &desk, &host};

    ShownLevels() {
        chart.calls = &host.calls;
        // What the tables hear of a change the trader finished on the chart.
        QObject::connect(&desk, &TradingDesk::trader_changed,
                         [this](const PositionChange&) { host.calls.push_back(QStringLiteral("trader_changed")); });
        chart.set_sl_tp_card_window_active([] { return true; });
        chart.resize(900, 600);
        chart.show();
        QApplication::processEvents();
        set_range(0, 100, 1990, 2010);
    }
    plot::ViewBox* box() const { return chart.candle_plot()->getViewBox(); }
    void set_range(double x0, double x1, double y0, double y1) {
        set_view_range(box(), plot::Range{x0, x1}, plot::Range{y0, y1});
        QApplication::processEvents();
    }
    void set_equity(double equity) {
        test::record_equity(desk, equity);
    }
    QWidget* viewport() const { return chart.plot_widget()->viewport(); }
    QPoint at(double x, double price) const { return box()->mapViewToScene(QPointF(x, price)).toPoint(); }
    void move(QPoint p, Qt::MouseButtons held = Qt::LeftButton) {
        QMouseEvent ev(QEvent::MouseMove, QPointF(p), viewport()->mapToGlobal(QPointF(p)), Qt::NoButton, held,
                       Qt::NoModifier);
        QApplication::sendEvent(viewport(), &ev);
    }
    void press(QPoint p) { QTest::mousePress(viewport(), Qt::LeftButton, {}, p); }
    void release(QPoint p) { QTest::mouseRelease(viewport(), Qt::LeftButton, {}, p); }
    // Deletes what the sweeps left for the event loop.
    static void flush_deletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
};

}  // namespace tessaro::test
