#pragma once
// A main window whose chart windows are the real ones, over ticks put straight into its data
// processor, with the later areas' members the chart windows call recorded.

#include "typed_fields.h"
#include "window_fixtures.h"
#include "common/desk_seam.h"

#include "chart/chart_fixtures.h"
#include "chart/replay_fixtures.h"

#include "chart/chart_widget.h"
#include "chart/pending_order_dialog.h"
#include "data/data_processor.h"
#include "platform/ini/ini_text.h"
#include "support/json.h"
#include "support/clock.h"
#include "support/random.h"
#include "trading/trading_desk.h"
#include "trading/trading_system.h"
#include "widgets/custom_popup.h"
#include "widgets/prompt_service.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QDateTimeEdit>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

namespace tessaro::test {

// `count` ticks from `first`, one every `step_s` seconds; the bid wanders in a saw-tooth so that
// bars have distinct highs and lows, the ask is 0.3 above it, volumes count 1, 2, 3 ...
inline frame::FramePtr tick_run(DateTime first, int count, double step_s) {
    std::vector<Tick> ticks;
    ticks.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        const double bid = 2000.0 + 0.1 * (i % 37) - 0.05 * (i % 11) + 0.001 * i;
        ticks.push_back({first.add_seconds(step_s * i), bid, bid + 0.3, double(i % 5 + 1)});
    }
    return make_ticks(ticks);
}

inline DateTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int us = 0) {
    return DateTime::from_fields(y, mo, d, h, mi, s, us);
}

// The bars of a chart as text: every column's value in every row.
inline std::string bars_text(const frame::FramePtr& bars) {
    if (!bars) return "none";
    std::string out;
    for (int64_t row = 0; row < bars->height(); ++row) {
        for (const frame::Column& col : bars->columns()) {
            if (!col.is_valid(row)) out += "null";
            else if (col.type().id == frame::TypeId::Datetime) out += std::to_string(col.i64()[size_t(row)]);
            else out += QString::number(col.as_double(row), 'g', 17).toStdString();
            out += ' ';
        }
        out += '\n';
    }
    return out;
}

class ChartsWindow : public VavororeZiz {
public:
    explicit ChartsWindow(WindowOptions options) : VavororeZiz(with_usage_windows_answered(std::move(options))) {}
    int missions = 0;
    int quotes = 0;
    // Whether the order buttons are written too, as the window writes them.
    bool quotes_shown = false;
    void _schedule_startup_mission_if_ready() override { ++missions; }
    void _refresh_order_quotes() override {
        ++quotes;
        if (quotes_shown) VavororeZiz::_refresh_order_quotes();
    }
};

class ChartWindowTest : public WindowTest {
protected:
    void TearDown() override {
        charts_window.reset();
        flush();
        WindowTest::TearDown();
    }

    ChartsWindow& make_charts_window(Started started = Started::AfterItsSteps) {
        charts_window = std::make_unique<ChartsWindow>(options());
        return handed_over(*charts_window, started);
    }

    // Ends the window as the program ends, with its close: a window only dropped leaves its
    // session mark as a kill does, and the next start in the same working folder tells it.
    void end_window() {
        if (!charts_window) return;
        charts_window->close();
        charts_window.reset();
        flush();
        ASSERT_FALSE(QFileInfo::exists(working() + "/user/session.open")) << "the close left its session mark";
    }

    // Ticks of two days from 2024-03-04 00:00, one every 30 s.
    static frame::FramePtr two_days() { return tick_run(at(2024, 3, 4), 2 * 24 * 120, 30.0); }

    // As a load leaves the processor (see load_ticks_as_loaded), and the replay point's controls
    // as a load leaves them: the start's restrictions, run before any data was there, left them
    // off.
    void load(ChartsWindow& w, const frame::FramePtr& ticks) {
        test::load_ticks_as_loaded(*w.processor(), ticks);
        if (w.engine()) w.trading_desk()->set_tick_data(ticks);
        w._sync_training_replay_lock_ui();
    }

    // See message_boxes_while.
    static QStringList boxes_while(const std::function<void()>& act, bool until_input_ended = false) {
        return message_boxes_while(act, until_input_ended);
    }

    static void set_start(ChartsWindow& w, DateTime t) { w.start_date_field()->setDateTime(TimeUtils::to_qdatetime(t)); }

    static void tick_timeframe(ChartsWindow& w, const QString& code) {
        for (QAbstractButton* b : w.timeframe_buttons()->buttons())
            if (b->text() == code) b->setChecked(true);
    }

    // The slippage draws and the clock pinned for as long as a replay runs, so that two runs of one
    // replay draw and stamp alike.
    struct PinnedRun {
        EngineRandom seeded{7};
        ScopedRandom random{seeded};
        FixedClock clock{at(2024, 6, 1, 9)};
        ScopedClock pin{clock};
    };

    // A window on `settings` at 1366 x 768, shown and active (the keyboard goes there), with one
    // chart over two days of ticks from a replay start of 2024-03-05 12:00.
    ChartsWindow& shown_on_two_days(const QString& settings) {
        write_settings(settings);
        ChartsWindow& w = make_charts_window();
        load(w, two_days());
        set_start(w, at(2024, 3, 5, 12));
        w.resize(1366, 768);
        EXPECT_TRUE(shown_active(w));
        w.add_new_chart();
        return w;
    }

    // `w` set to replay `ticks` from `start` on a master and one follower per timeframe (each
    // picked before its chart is added), the master stepping in batches of `budget_ms` (0: one
    // step per timeout), over an account of 10 000 $; the master.
    ChartWidget* replay_charts(ChartsWindow& w, const frame::FramePtr& ticks, DateTime start,
                               const std::vector<QString>& follower_timeframes, double budget_ms) {
        load(w, ticks);
        w.loading_session()->name_symbol("XAUUSD");
        set_start(w, start);
        w.add_new_chart();
        for (const QString& timeframe : follower_timeframes) {
            tick_timeframe(w, timeframe);
            w.add_new_chart();
        }
        EXPECT_EQ(w.chart_list().size(), follower_timeframes.size() + 1);
        ChartWidget* master = w.chart_list().front();
        master->set_replay_batch_budget_ms(budget_ms);
        w.trading_desk()->restore_balance({.initial_balance = 10'000.0, .account_balance = 10'000.0, .peak_balance = 10'000.0});
        return master;
    }

    // Skip mode: a loaded strategy trading on its own with the real-time interface off.
    static void enter_skip_mode(ChartsWindow& w) {
        w.set_realtime_ui_off_wanted(true);
        w.set_auto_trading_on(true);
        w.set_strategy_loaded(true);
        w.update_ui_update_policy();
    }

    // A chart's timeframe, replay time and tick, then its bars (every column of every row).
    static std::string chart_state_text(const ChartWidget& chart) {
        return chart.timeframe().toStdString() + " " +
               (chart.current_time() ? chart.current_time()->isoformat(' ') : std::string("-")) + " tick " +
               std::to_string(chart.tick_idx().value_or(-1)) + "\n" + bars_text(chart.bars());
    }

    static std::vector<QString> popup_texts(QWidget& w) {
        std::vector<QString> out;
        for (CustomPopup* popup : w.findChildren<CustomPopup*>())
            if (popup->findChild<QLabel*>("msg")) out.push_back(popup_words(*popup));
        return out;
    }

    // A master chart at bar 10 of a 100-tick replay, with these quotes on the chart and in the
    // engine; the window's account timer is stopped.
    static ChartWidget* add_master_chart(VavororeZiz& w, double bid, double ask) {
        w.equity_timer()->stop();
        const frame::FramePtr ticks = tick_run(at(2024, 3, 4), 100, 30.0);
        w.processor()->install_ticks(ticks);
        w.trading_desk()->set_tick_data(ticks);
        auto* chart = new ChartWidget(make_bars(50), bar_start(), "M1", w.trading_desk(), &w.chart_host(), &w);
        chart->set_master(true);
        chart->set_replay_bar(10);
        chart->edit_cursor().current_time = at(2024, 3, 4, 0, 10);
        w.append_chart(chart);
        chart->edit_cursor().last_close_price = bid;
        chart->edit_cursor().current_ask_price = ask;
        w.trading_desk()->set_quote(bid, ask);
        return chart;
    }

    // The master chart's quotes moved to `bid` / `ask`, and the engine's with them.
    static void set_master_quotes(VavororeZiz& w, double bid, double ask) {
        ChartWidget* master = w.chart_list().front();
        master->edit_cursor().last_close_price = bid;
        master->edit_cursor().current_ask_price = ask;
        w.trading_desk()->set_quote(bid, ask);
    }

    // A master chart (as add_master_chart) over an account funded with 2 000 $ that holds `open`
    // buy positions of 0.01 lot, which the positions table closes at one click; null when the
    // engine refused the deposit or an order.
    static ChartWidget* master_with_open_positions(VavororeZiz& w, int open) {
        ChartWidget* master = add_master_chart(w, 2001.0, 2001.5);
        const ActionResult funded = engine_of(*w.trading_desk()).add_funds(2000.0, at(2024, 3, 4));
        EXPECT_TRUE(funded.ok) << funded.message.toStdString();
        if (!funded.ok) return nullptr;
        for (int i = 0; i < open; ++i) {
            const ActionResult placed =
                master->place_order(QStringLiteral("buy"), std::nullopt, std::nullopt, {}, QVariant(0.01));
            EXPECT_TRUE(placed.ok) << placed.message.toStdString();
            if (!placed.ok) return nullptr;
        }
        w.settings()->ensure_section(QStringLiteral("Settings"));
        w.settings()->set(QStringLiteral("Settings"), QStringLiteral("one_click_trading"), QStringLiteral("true"));
        return master;
    }

    // The point of the plot view at the middle of the candles and `price`.
    static QPoint point_at(ChartWidget* chart, double price) {
        plot::ViewBox* box = chart->candle_plot()->getViewBox();
        const double middle = (box->viewRange().x.min + box->viewRange().x.max) / 2;
        return chart->plot_widget()->mapFromScene(box->mapViewToScene(QPointF(middle, price)));
    }

    // Right-clicks the chart at `price`, picks the menu's entry of type key `type` ("oco" for the
    // pair) and runs `on_dialog` on the dialog it opens (closed afterwards if still open); whether
    // both came.
    static bool from_menu(ChartWidget* chart, double price, const QString& type,
                          const std::function<void(PendingOrderDialog&)>& on_dialog) {
        bool menu_seen = false, dialog_seen = false;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!menu_seen) {
                auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                if (!menu) return;
                for (QAction* action : menu->actions())
                    if (action->data().toString() == type) {
                        menu_seen = true;
                        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
                        return;
                    }
                ADD_FAILURE() << "no entry " << type.toStdString();
                menu->close();
                poll.stop();
                return;
            }
            auto* dialog = qobject_cast<PendingOrderDialog*>(QApplication::activeModalWidget());
            if (!dialog || dialog_seen) return;
            dialog_seen = true;
            poll.stop();
            EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));
            on_dialog(*dialog);
            if (dialog->isVisible()) dialog->reject();
        });
        poll.start();
        QTest::mouseClick(chart->plot_widget()->viewport(), Qt::RightButton, {}, point_at(chart, price));
        flush();
        return menu_seen && dialog_seen;
    }

    static QMdiSubWindow* window_of(ChartWidget* chart) { return qobject_cast<QMdiSubWindow*>(chart->parentWidget()); }

    // Delivers queued events and deferred deletes.
    static void flush() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    }

    std::unique_ptr<ChartsWindow> charts_window;
};

// A chart window test whose prompts (warnings, questions, choices) go to `prompts`, a service of
// the test's own kind, while each test runs.
template <typename Prompts>
class PromptedChartWindowTest : public ChartWindowTest {
protected:
    void SetUp() override {
        ChartWindowTest::SetUp();
        set_prompt_service(prompts);
    }
    void TearDown() override {
        set_prompt_service(nullptr);
        ChartWindowTest::TearDown();
    }
    std::shared_ptr<Prompts> prompts = std::make_shared<Prompts>();
};

// ---- per-file saved state: a chart window test with its own per-user state folder ----
class StateFolderTest : public ChartWindowTest {
protected:
    void SetUp() override {
        ChartWindowTest::SetUp();
        ASSERT_TRUE(state.isValid());
        env = std::make_unique<ScopedEnv>("LOCALAPPDATA", state.path());
    }
    void TearDown() override {
        ChartWindowTest::TearDown();
        env.reset();
    }

    // A window with one chart over two days of ticks, replay start 2024-03-05 12:00, on `data_file`,
    // its start over: a last session the settings name (an earlier window's) was looked for first.
    ChartsWindow& window_on_file(const QString& data_file) {
        ChartsWindow& w = make_charts_window();
        EXPECT_TRUE(run_loop_until([&] { return !w.restoring_at_startup(); }, 10000)) << "the start's restore never ended";
        load(w, two_days());
        set_start(w, at(2024, 3, 5, 12));
        w.add_new_chart();
        flush();
        w.processor()->set_current_file(data_file);
        return w;
    }

    // A list of the per-file state of `data_file` (its `BacktestState` key `key`) as the file
    // holds it now; none when the file or the key cannot be read.
    static std::optional<json::Document> stored_state_list(VavororeZiz& w, const QString& data_file, const char* key) {
        const ini::ReadResult read = ini::read_ini_file(*w._symbol_state_path_for_file(data_file), ini::Dialect::symbol_state());
        if (!read.ok()) return std::nullopt;
        const std::optional<QString> text = read.document.value(QStringLiteral("BacktestState"), QString::fromLatin1(key));
        if (!text) return std::nullopt;
        return json::parse(text->toStdString());
    }

    QTemporaryDir state;
    std::unique_ptr<ScopedEnv> env;
};
// ---- end of per-file saved state ----

}  // namespace tessaro::test
