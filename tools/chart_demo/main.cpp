// chart_demo [--theme NAME] [--no-grid] [--timeframe TF] [--bar-minutes N] [--mode candlestick|line]
//            [--no-volume] [--forming rising|doji] [--manual-y] [--lines hover|drag]
//            [--crosshair BAR] [--measure FROM,TO] [--sessions] [--vietnam-time] [--replay N]
//            [--skip-popup] [--trades] [--levels plain|drag|capped|question] [--screenshot file.png]
// --replay N replays N ticks (one every 10 s) of a generated tick frame through the data
// processor and the trading engine before the screenshot; --skip-popup shows the skip-mode
// progress popup and writes it (not the chart) to the screenshot.
// One chart on 600 generated bars (hourly unless --bar-minutes). --forming draws the last candle
// as the replay's forming candle; --manual-y drags the price axis first (manual scale). With
// --lines it adds the bid and ask lines and the entry line of an open buy, hovered or dragged
// towards a stop-loss by a simulated mouse; --crosshair puts the forced crosshair over a bar,
// --measure a live measurement between two bars, --sessions the session boxes, --trades closed
// trades and two open positions on a replay at the last bar. The navigation
// options work on ticks written to a temporary tick file, the chart holding only its last 120
// bars: --pan drags the plot right by PX pixels (older history is loaded at the end of the drag),
// --wheel turns the wheel (positive away: more candles), --handle-drag drags the right-edge
// handle by PX pixels and --switch-tf changes the timeframe (the title is printed). With --screenshot
// it renders the window into the file and quits; otherwise it stays open.
// Pending orders: --pending draws a line of each kind and a one-cancels-other pair;
// --order-popup menu-below|menu-above|limit|stop-limit|oco writes the order menu or that dialog
// (not the chart) to the screenshot; --lang en shows the texts in English.

#include "chart/chart_host.h"
#include "chart/chart_view_box.h"
#include "platform/frame/parquet.h"
#include "platform/plot/events.h"
#include "chart/chart_replay.h"
#include "data/data_processor.h"
#include "chart/chart_widget.h"
#include "chart/entry_drag_line.h"
#include "pending_demo.h"
#include "support/ui_language.h"
#include "platform/ini/ini_file.h"
#include "platform/plot/view_box.h"
#include "support/themes.h"
#include "trading/trading_desk.h"
#include "trading/trading_system.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QCursor>
#include <QMessageBox>
#include <QPointer>
#include <QDialog>
#include <QMouseEvent>
#include <QPalette>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iostream>
#include <random>
#include <tuple>

namespace {

using namespace tessaro;

frame::FramePtr generated_bars(int n, int64_t bar_minutes) {
    std::mt19937 rng(11);
    std::normal_distribution<double> step(0, 2.0);
    std::uniform_real_distribution<double> wick(0.2, 3.0);
    std::vector<int64_t> times;
    std::vector<double> open, high, low, close, ask_open, ask_high, ask_low, ask_close, volume;
    const DateTime start = DateTime::from_fields(2024, 3, 4);
    double price = 2050;
    for (int i = 0; i < n; ++i) {
        const double o = price, c = o + step(rng);
        const double h = std::max(o, c) + wick(rng), l = std::min(o, c) - wick(rng);
        price = c;
        times.push_back(start.micros() + int64_t(i) * bar_minutes * 60'000'000LL);
        open.push_back(o);
        high.push_back(h);
        low.push_back(l);
        close.push_back(c);
        ask_open.push_back(o + 0.3);
        ask_high.push_back(h + 0.3);
        ask_low.push_back(l + 0.3);
        ask_close.push_back(c + 0.3);
        volume.push_back(100 + i % 50);
    }
    return frame::Frame::make({frame::Column::from_datetime("datetime", times, frame::TimeUnit::Microseconds),
                               frame::Column::from_float64("open", open), frame::Column::from_float64("high", high),
                               frame::Column::from_float64("low", low), frame::Column::from_float64("close", close),
                               frame::Column::from_float64("ask_open", ask_open),
                               frame::Column::from_float64("ask_high", ask_high),
                               frame::Column::from_float64("ask_low", ask_low),
                               frame::Column::from_float64("ask_close", ask_close),
                               frame::Column::from_float64("volume", volume)});
}

void send_mouse(QWidget* viewport, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
    QMouseEvent ev(type, QPointF(at), viewport->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(viewport, &ev);
}

// The bid and ask of the last bar, and an open buy whose entry line the pointer hovers or drags
// (held below the entry, so the temporary stop-loss line and its tag show).
void show_lines(ChartWidget& chart, TradingDesk& desk, const frame::FramePtr& window, double lo, double hi,
                const QString& mode) {
    const int64_t last = window->height() - 1;
    chart.edit_cursor().last_close_price = window->column("close").f64()[size_t(last)];
    chart.edit_cursor().current_ask_price = window->column("ask_close").f64()[size_t(last)];
    chart.update_close_price_line();

    const double entry = lo + (hi - lo) * 0.55;
    PositionRecord pos;
    pos.type = QStringLiteral("buy");
    pos.open_price = entry;
    pos.lot_size = 0.1;
    pos.trade_id = QStringLiteral("demo");
    desk.restore_position(pos);
    auto* line = new EntryDragLine(0, &chart, entry, 0, std::nullopt, QStringLiteral("BUY 0.1"),
                                   {.position = 0.05, .color = QColor(30, 100, 200, 230), .anchors = {}});
    chart.candle_plot()->addItem(line);
    line->setZValue(50);

    plot::ViewBox* box = chart.candle_plot()->getViewBox();
    QWidget* viewport = chart.plot_widget()->viewport();
    const double x = double(window->height()) * 0.6;
    const QPoint on = box->mapViewToScene(QPointF(x, entry)).toPoint();
    send_mouse(viewport, QEvent::MouseMove, on + QPoint(0, -40), Qt::NoButton, Qt::NoButton);
    send_mouse(viewport, QEvent::MouseMove, on, Qt::NoButton, Qt::NoButton);
    if (mode != QLatin1String("drag")) return;
    send_mouse(viewport, QEvent::MouseButtonPress, on, Qt::LeftButton, Qt::LeftButton);
    const QPoint stop = box->mapViewToScene(QPointF(x, lo + (hi - lo) * 0.3)).toPoint();
    for (int i = 1; i <= 5; ++i)
        send_mouse(viewport, QEvent::MouseMove, on + (stop - on) * i / 5, Qt::NoButton, Qt::LeftButton);
}

// Closed trades on the window's bars (markers, entry-to-exit lines, SL/TP zones) and two open
// positions with their entry lines, labels and axis tags.
void show_trades(ChartWidget& chart, TradingDesk& desk, const frame::FramePtr& window, double lo, double hi) {
    const int64_t n = window->height();
    const auto time_of = [&](int64_t row) {
        return DateTime::from_micros(window->column("datetime").i64()[size_t(std::clamp<int64_t>(row, 0, n - 1))]);
    };
    const auto close_of = [&](int64_t row) { return window->column("close").f64()[size_t(std::clamp<int64_t>(row, 0, n - 1))]; };
    const double span = hi - lo;
    const struct {
        const char* type;
        double from, to;
        bool sl, tp;
    } trades[] = {{"buy", 0.15, 0.25, true, true}, {"sell", 0.35, 0.45, true, true},
                  {"buy", 0.55, 0.62, false, true}, {"sell", 0.7, 0.8, true, false}};
    for (const auto& t : trades) {
        ClosedTradeRecord trade;
        trade.type = QString::fromLatin1(t.type);
        const int64_t open_row = int64_t(double(n) * t.from), close_row = int64_t(double(n) * t.to);
        trade.open_time = time_of(open_row);
        trade.close_time = time_of(close_row);
        trade.open_price = close_of(open_row);
        trade.close_price = close_of(close_row);
        const double sign = trade.type == QLatin1String("buy") ? 1 : -1;
        if (t.sl) trade.stop_loss = *trade.open_price - sign * span * 0.06;
        if (t.tp) trade.take_profit = *trade.open_price + sign * span * 0.1;
        desk.restore_trade(trade);
    }
    for (const auto& [type, share, trade_id] : {std::tuple{"buy", 0.85, "long"}, std::tuple{"sell", 0.9, "short"}}) {
        PositionRecord pos;
        pos.type = QString::fromLatin1(type);
        pos.open_time = time_of(int64_t(double(n) * share));
        pos.open_price = lo + span * (pos.type == QLatin1String("buy") ? 0.62 : 0.2);
        pos.lot_size = pos.type == QLatin1String("buy") ? 0.1 : 0.25;
        pos.trade_id = QString::fromLatin1(trade_id);
        desk.restore_position(pos);
    }
    chart.update_position_hlines();
    chart.refresh_overlays(true);
}

class DemoHost : public NullChartHost {
public:
    ini::IniFile settings;
    const Theme* app_theme = nullptr;
    DataProcessor processor;
    std::optional<DateTime> master;
    ini::IniFile* config() override { return &settings; }
    const Theme* theme() override { return app_theme; }
    DataProcessor* data_processor() override { return &processor; }
    std::optional<DateTime> master_time() override { return master; }
    void set_master_time(std::optional<DateTime> t) override { master = t; }
    std::vector<ChartWidget*> chart_list;
    std::vector<ChartWidget*> charts() override { return chart_list; }
    // SL/TP lines: the risk cap of a stop-loss drag applies in level training.
    bool training = false;
    bool level_based_training() override { return training; }
};

// Ticks every 10 s from 4 March 2024, a random walk around 2050.
frame::FramePtr generated_ticks(int n) {
    std::mt19937 rng(5);
    std::normal_distribution<double> step(0, 0.35);
    std::vector<int64_t> ns;
    std::vector<double> bid, ask, vol;
    double price = 2050;
    for (int i = 0; i < n; ++i) {
        price += step(rng);
        ns.push_back((DateTime::from_fields(2024, 3, 4).micros() + int64_t(i) * 10'000'000LL) * 1000);
        bid.push_back(price);
        ask.push_back(price + 0.3);
        vol.push_back(1 + i % 5);
    }
    return frame::Frame::make({frame::Column::from_datetime("datetime", ns, frame::TimeUnit::Nanoseconds),
                               frame::Column::from_float64("bid", bid), frame::Column::from_float64("ask", ask),
                               frame::Column::from_float64("volume", vol)});
}

// ---- SL/TP lines: --levels plain|drag|capped|question ----
// Two open positions with their stop-loss and take-profit lines and tags, and two trailing buys
// sharing one group line. "drag" and "capped" hold the buy's stop-loss line dragged below its
// stop (capped: in level training with an opening risk smaller than that loss), with the hover
// card; "question" double-clicks the sell's take-profit line and shows the removal question.
QPointer<QWidget> demo_question;

void show_levels(ChartWidget& chart, DemoHost& host, TradingDesk& desk, const frame::FramePtr& window, double lo,
                 double hi, const QString& mode) {
    const auto at = [&](double share) { return lo + (hi - lo) * share; };
    const auto position = [&](const char* type, double open, std::optional<double> sl, std::optional<double> tp,
                               bool trailing) {
        PositionRecord pos;
        pos.type = QString::fromLatin1(type);
        pos.open_price = open;
        pos.lot_size = 0.5;
        pos.stop_loss = sl;
        pos.take_profit = tp;
        pos.trade_id = QStringLiteral("demo-%1").arg(desk.engine().positions().size());
        pos.trailing_sl_enabled = trailing;
        desk.restore_position(pos);
    };
    position("buy", at(0.55), at(0.38), at(0.88), false);
    position("sell", at(0.5), at(0.72), at(0.12), false);
    for (int i = 0; i < 2; ++i) position("buy", at(0.6), at(0.22), std::nullopt, true);
    auto figures = std::make_shared<EquityInfo>();
    figures->equity = 10000;
    chart.desk()->record_equity(std::move(figures));
    chart.update_position_hlines();
    chart.update_sl_tp_lines();
    chart.update_trailing_sl_lines_only();
    // A virtual display without a window manager never makes the window active.
    chart.set_sl_tp_card_window_active([] { return true; });

    plot::ViewBox* box = chart.candle_plot()->getViewBox();
    QWidget* viewport = chart.plot_widget()->viewport();
    const double x = double(window->height()) * 0.35;
    const auto pixel = [&](double price) { return box->mapViewToScene(QPointF(x, price)).toPoint(); };
    if (mode == QLatin1String("drag") || mode == QLatin1String("capped")) {
        // The card sits by the pointer the display reports, which a simulated drag does not move
        // (moving it would end the drag): the drag ends there, below the buy's stop-loss.
        QPoint to = viewport->mapFromGlobal(QCursor::pos());
        const QPoint from = pixel(at(0.38));
        if (!viewport->rect().contains(to) || box->mapSceneToView(QPointF(to)).y() >= at(0.38)) to = pixel(at(0.28));
        to.setX(from.x());
        if (mode == QLatin1String("capped")) {
            host.training = true;
            // Half the loss at the drag's end: the stop is held halfway.
            const double end_price = box->mapSceneToView(QPointF(to)).y();
            std::vector<PositionRecord> held = desk.engine().positions();
            held[0].initial_risk_usd = -chart._pl_at_price(held[0], (at(0.38) + end_price) / 2);
            desk.replace_positions(std::move(held));
        }
        send_mouse(viewport, QEvent::MouseMove, from, Qt::NoButton, Qt::NoButton);
        send_mouse(viewport, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        for (int i = 1; i <= 5; ++i)
            send_mouse(viewport, QEvent::MouseMove, from + (to - from) * i / 5, Qt::NoButton, Qt::LeftButton);
    } else if (mode == QLatin1String("question")) {
        chart.set_sl_tp_removal_question([](QWidget* parent, const QString& title, const QString& text) {
            // Shown without its own event loop, so the screenshot can be taken.
            auto box = detail::make_removal_question_box(parent, title, text);
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->show();
            demo_question = box.release();
            return false;
        });
        const QPoint on = pixel(at(0.12));
        send_mouse(viewport, QEvent::MouseButtonPress, on, Qt::LeftButton, Qt::LeftButton);
        send_mouse(viewport, QEvent::MouseButtonRelease, on, Qt::LeftButton, Qt::NoButton);
        send_mouse(viewport, QEvent::MouseButtonDblClick, on, Qt::LeftButton, Qt::LeftButton);
        send_mouse(viewport, QEvent::MouseButtonRelease, on, Qt::LeftButton, Qt::NoButton);
    }
}
// ---- end of SL/TP lines ----

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption theme_opt("theme", "Theme name.", "name", "Midnight");
    QCommandLineOption grid_opt("no-grid", "Hide the grid.");
    QCommandLineOption tf_opt("timeframe", "Timeframe code.", "tf", "H1");
    QCommandLineOption shot_opt("screenshot", "Write the window to this PNG and quit.", "file");
    QCommandLineOption lines_opt("lines", "Bid/ask lines and an entry line, hovered or dragged.", "hover|drag");
    QCommandLineOption mode_opt("mode", "Chart mode.", "mode", "candlestick");
    QCommandLineOption volume_opt("no-volume", "Hide the volume panel.");
    QCommandLineOption forming_opt("forming", "Forming candle: rising or doji.", "kind");
    QCommandLineOption manual_opt("manual-y", "Switch to manual Y as a price-axis drag does.");
    QCommandLineOption minutes_opt("bar-minutes", "Minutes per generated bar.", "n", "60");
    QCommandLineOption cross_opt("crosshair", "Forced crosshair over this bar of the window.", "bar");
    QCommandLineOption measure_opt("measure", "Live measurement from one bar to another.", "from,to");
    QCommandLineOption sessions_opt("sessions", "Show the trading sessions.");
    QCommandLineOption vn_opt("vietnam-time", "Session hours in Vietnam time.");
    QCommandLineOption replay_opt("replay", "Replay this many ticks before the screenshot.", "n");
    QCommandLineOption popup_opt("skip-popup", "Show the skip-mode progress popup.");
    QCommandLineOption trades_opt("trades", "Closed trades with their zones and two open positions.");
    QCommandLineOption pan_opt("pan", "Drag the plot right by this many pixels.", "px");
    QCommandLineOption wheel_opt("wheel", "Wheel notches (positive: away from the user).", "n");
    QCommandLineOption handle_opt("handle-drag", "Drag the right-edge handle by this many pixels.", "px");
    QCommandLineOption switch_tf_opt("switch-tf", "Change to this timeframe after the start.", "tf");
    parser.addOptions({theme_opt, grid_opt, tf_opt, shot_opt, lines_opt, mode_opt, volume_opt, forming_opt,
                       manual_opt, minutes_opt, cross_opt, measure_opt, sessions_opt, vn_opt, replay_opt, popup_opt,
                       trades_opt, pan_opt, wheel_opt, handle_opt, switch_tf_opt});
    QCommandLineOption levels_opt("levels", "SL/TP and trailing lines: plain, drag, capped or question.", "mode");
    parser.addOption(levels_opt);
    // ---- pending orders ----
    QCommandLineOption pending_opt("pending", "Pending lines of every kind and a one-cancels-other pair.");
    QCommandLineOption order_popup_opt("order-popup", "Show the order menu or an order dialog.", "what");
    QCommandLineOption lang_opt("lang", "Interface language (vi or en).", "code", "vi");
    parser.addOptions({pending_opt, order_popup_opt, lang_opt});
    // ---- end of pending orders ----
    parser.process(app);
    set_ui_language(parser.value(lang_opt));

    DemoHost host;
    host.settings.add_section("Settings");
    host.settings.set("Settings", "show_grid", parser.isSet(grid_opt) ? "False" : "True");
    host.settings.set("Settings", "show_volume", parser.isSet(volume_opt) ? "False" : "True");
    host.settings.set("Settings", "show_sessions", parser.isSet(sessions_opt) ? "True" : "False");
    host.settings.set("Settings", "display_vietnam_time", parser.isSet(vn_opt) ? "True" : "False");
    const Theme& theme = theme_by_name(parser.value(theme_opt));
    host.app_theme = &theme;
    TradingDesk desk(QStringLiteral("XAUUSD"));
    frame::FramePtr bars = generated_bars(600, std::max(1, parser.value(minutes_opt).toInt()));
    DateTime start = DateTime::from_fields(2024, 3, 4);
    const int replay_steps = parser.value(replay_opt).toInt();
    const bool navigate = parser.isSet(pan_opt) || parser.isSet(wheel_opt) || parser.isSet(handle_opt) ||
                          parser.isSet(switch_tf_opt);
    QTemporaryDir tick_dir;
    if (parser.isSet(replay_opt)) {
        // 400 minutes of history from the ticks, then the replay from there.
        const frame::FramePtr ticks = generated_ticks(2400 + replay_steps + 10);
        host.processor.install_ticks(ticks);
        start = start.add_seconds(2400 * 10.0);
        bars = host.processor.resample_data(parser.value(tf_opt), start, true);
    } else if (navigate) {
        // Two days of ticks in a file the history loader reads; the chart starts with its last
        // 120 bars so that a pan or a wheel zoom has older history to load.
        const frame::FramePtr ticks = generated_ticks(6 * 60 * 48);
        const QString path = tick_dir.filePath("ticks.parquet");
        frame::parquet::write_file(*ticks, path.toStdString());
        host.processor.install_ticks(ticks);
        host.processor.set_current_file(path);
        host.processor.set_source_range(start, start.add_seconds(10.0 * (ticks->height() - 1)));
        start = *host.processor.global_max_date();
        bars = host.processor.resample_data(parser.value(tf_opt), start, true);
        bars = bars->slice(std::max<int64_t>(0, bars->height() - 120), 120);
    }

    // The trades and the levels need bars to sit on: their replay starts at the last bar.
    if ((parser.isSet(trades_opt) || parser.isSet(levels_opt)) && !parser.isSet(replay_opt))
        start = DateTime::from_micros(bars->column("datetime").i64()[size_t(bars->height() - 1)]);
    // The chart's sub-window: the timeframe change writes its title.
    QWidget frame_window;
    frame_window.setWindowTitle("chart_demo");
    auto* frame_layout = new QVBoxLayout(&frame_window);
    frame_layout->setContentsMargins(0, 0, 0, 0);
    ChartWidget chart(bars, start, parser.value(tf_opt), &desk, &host);
    frame_layout->addWidget(&chart);
    host.chart_list = {&chart};
    chart.apply_chart_theme(theme);
    frame_window.resize(1200, 700);
    frame_window.show();

    chart.set_chart_mode(parser.value(mode_opt));
    chart.jump_to_latest_view(true);
    if (parser.isSet(replay_opt)) {
        chart.set_master(true);
        chart.initialize_backtest(start);
        chart.jump_to_latest_view(true);
        for (int i = 0; i < replay_steps; ++i) chart.advance_backtest();
        chart.update_plot(true);
        chart.advance_backtest();  // one more tick of the same candle: the forming candle shows
        chart.update_close_price_line();
    }
    if (parser.isSet(popup_opt)) {
        // The popup draws with the application palette's roles: give it the theme's colours.
        QPalette palette = QApplication::palette();
        const auto colour = [&](std::string_view v) { return QColor(QString::fromUtf8(v.data(), qsizetype(v.size()))); };
        palette.setColor(QPalette::Window, colour(theme.popup));
        palette.setColor(QPalette::WindowText, colour(theme.text));
        palette.setColor(QPalette::ButtonText, colour(theme.text));
        palette.setColor(QPalette::Mid, colour(theme.border));
        palette.setColor(QPalette::Highlight, colour(theme.button_hover));
        palette.setColor(QPalette::HighlightedText, colour(theme.text));
        QApplication::setPalette(palette);
        chart.set_skip_ui_update(true);
        // The popup counts from the replay time it opens at: it opens 26 h 5 min back, and the
        // replay returns to where it stood.
        const std::optional<DateTime> now = chart.current_time();
        if (now) chart.edit_cursor().current_time = now->add_seconds(-26 * 3600 - 300);
        chart._open_skip_progress_popup();
        if (now) chart.edit_cursor().current_time = now;
        chart.count_skip_mode_order_opened();
        chart.count_skip_mode_order_opened();
        chart.count_skip_mode_order_closed();
        chart._update_skip_progress_ui();
    }
    if (parser.isSet(forming_opt)) {
        // The last plotted candle is the one being formed; the replay's last tick sets its close.
        const frame::FramePtr window = chart.plot_data();
        const int64_t last = window->height() - 1;
        const auto value = [&](const char* name) { return window->column(name).f64()[size_t(last)]; };
        const double open = value("open");
        const bool doji = parser.value(forming_opt) == QLatin1String("doji");
        chart.edit_cursor().current_candle = ChartWidget::FormingCandle{
            .datetime = DateTime::from_micros(window->column("datetime").i64()[size_t(last)]),
            .open = open, .high = value("high") + 4, .low = value("low"), .close = value("close")};
        chart.edit_cursor().last_close_price = doji ? open : value("high") + 4;
        chart._update_live_replay_candle_graphics();
    }
    if (parser.isSet(manual_opt)) {
        // What a drag on the price axis does: manual scale, then a rescaled range.
        chart._set_manual_y_mode();
        plot::ViewBox* box = chart.candle_plot()->getViewBox();
        const plot::Range y = box->viewRange().y;
        const double centre = (y.min + y.max) / 2, span = y.span() * 1.8;
        box->setYRange(centre - span / 2, centre + span / 2, 0.0);
    }

    // Once the window is drawn: the shown bars and their lowest low and highest high.
    const auto on_drawn_window = [&](std::function<void(const frame::FramePtr&, double, double)> show) {
        QTimer::singleShot(100, &app, [&chart, show] {
            const frame::FramePtr window = chart.plot_data();
            double lo = INFINITY, hi = -INFINITY;
            for (double v : window->column("low").f64()) lo = std::min(lo, v);
            for (double v : window->column("high").f64()) hi = std::max(hi, v);
            show(window, lo, hi);
        });
    };
    if (parser.isSet(lines_opt))
        on_drawn_window([&](const frame::FramePtr& window, double lo, double hi) {
            show_lines(chart, desk, window, lo, hi, parser.value(lines_opt));
        });
    if (parser.isSet(levels_opt))
        on_drawn_window([&](const frame::FramePtr& window, double lo, double hi) {
            show_levels(chart, host, desk, window, lo, hi, parser.value(levels_opt));
        });
    if (parser.isSet(trades_opt))
        on_drawn_window([&](const frame::FramePtr& window, double lo, double hi) {
            show_trades(chart, desk, window, lo, hi);
        });


    chart.update_session_lines();
    // The crosshair and the measurement as the pointer would leave them, at a bar's middle price.
    const frame::FramePtr window = chart.plot_data();
    const int64_t last = window->height() - 1;
    const auto at_bar = [&](int bar, double share) {
        const size_t row = size_t(std::clamp<int64_t>(bar, 0, last));
        const double low = window->column("low").f64()[row], high = window->column("high").f64()[row];
        return chart.candle_plot()->getViewBox()->mapViewToScene(QPointF(bar, low + (high - low) * share));
    };
    if (parser.isSet(measure_opt)) {
        const QStringList ends = parser.value(measure_opt).split(',');
        if (!chart.crosshair_forced()) chart.toggle_crosshair_force();
        const QPointF from = at_bar(ends.value(0).toInt(), 0.0);
        chart.begin_measuring(chart.candle_plot()->getViewBox()->mapSceneToView(from));
        chart.on_motion_notify(at_bar(ends.value(1).toInt(), 1.0));
    }
    if (parser.isSet(cross_opt)) {
        if (!chart.crosshair_forced()) chart.toggle_crosshair_force();
        chart.on_motion_notify(at_bar(parser.value(cross_opt).toInt(), 0.5));
    }

    if (navigate) {
        if (!chart.is_backtest_ready()) chart.initialize_backtest(start);
        chart.jump_to_latest_view(true);
        chart.set_master(true);
        QApplication::processEvents();
        if (parser.isSet(switch_tf_opt)) {
            chart.update_timeframe(parser.value(switch_tf_opt), &host.processor);
            std::cout << "title: " << frame_window.windowTitle().toStdString() << "\n";
        }
        if (parser.isSet(pan_opt)) {
            // A left drag of the plot: the finishing event applies every whole bar gathered.
            auto* box = static_cast<CustomViewBox*>(chart.candle_plot()->getViewBox());
            const QPointF from = box->sceneBoundingRect().center();
            const QPointF to = from + QPointF(parser.value(pan_opt).toDouble(), 0);
            for (const auto& [pos, last, begin, end] :
                 {std::tuple{from, from, true, false}, std::tuple{to, from, false, false}, std::tuple{to, to, false, true}}) {
                plot::MouseDragEvent ev(Qt::LeftButton, Qt::LeftButton, Qt::NoModifier, pos, last, from, begin, end);
                ev.setReceiver(box);
                box->mouseDragEvent(&ev, std::nullopt);
            }
            std::cout << "bars " << chart.bars()->height() << ", start_idx " << chart.start_idx() << "\n";
        }
        const int notches = parser.value(wheel_opt).toInt();
        for (int i = 0; i < std::abs(notches); ++i) {
            QWheelEvent ev(QPointF(300, 300), QPointF(300, 300), QPoint(), QPoint(0, notches > 0 ? 120 : -120),
                           Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(chart.plot_widget()->viewport(), &ev);
        }
        if (notches != 0) std::cout << "num_candles " << chart.num_candles() << "\n";
        if (parser.isSet(handle_opt)) {
            QWidget* handle = chart.tv_right_handle();
            const double travel = parser.value(handle_opt).toDouble();
            const auto send = [&](QEvent::Type type, double x, Qt::MouseButtons held) {
                QMouseEvent ev(type, QPointF(6, 4), QPointF(x, 10), Qt::LeftButton, held, Qt::NoModifier);
                static_cast<QObject*>(handle)->event(&ev);
            };
            send(QEvent::MouseButtonPress, 500, Qt::LeftButton);
            send(QEvent::MouseMove, 500 + travel, Qt::LeftButton);
            send(QEvent::MouseButtonRelease, 500 + travel, Qt::NoButton);
            std::cout << "right margin " << chart.tv_right_margin_px() << " px\n";
        }
    }

    // ---- pending orders ----
    if (parser.isSet(pending_opt))
        on_drawn_window([&](const frame::FramePtr&, double lo, double hi) { show_pending_lines(chart, lo, hi); });
    if (parser.isSet(order_popup_opt)) {
        QTimer::singleShot(300, &app, [&] {
            app.exit(pending_popup_shot(chart, parser.value(order_popup_opt), parser.value(shot_opt)) ? 0 : 1);
        });
        return app.exec();
    }
    // ---- end of pending orders ----

    if (parser.isSet(shot_opt)) {
        QTimer::singleShot(200, &app, [&] {
            QWidget* shown = chart.skip_progress_dialog() ? static_cast<QWidget*>(chart.skip_progress_dialog().data())
                             : demo_question              ? demo_question.data()
                                                          : static_cast<QWidget*>(&frame_window);
            const bool ok = shown->grab().save(parser.value(shot_opt));
            std::cout << (ok ? "wrote " : "could not write ") << parser.value(shot_opt).toStdString() << "\n";
            app.exit(ok ? 0 : 1);
        });
    }
    return app.exec();
}
