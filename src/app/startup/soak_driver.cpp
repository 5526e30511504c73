/*
 * Plays the part of a trader on the real window: an application-wide event filter answers dialogs
 * as they appear, while timers on one object drive the window's own controls. A poll first waits
 * for the sample file, its chart and a funded account, then presses Play and hands over to the
 * timers for trading, reporting, loop gaps and an optional step limit. These share the same clock,
 * counters and window pointer. The preparation has to finish in that order, because the later
 * timers are created only once it has. The time limit and the step limit both end in the same
 * closing routine, which acts once.
 */
#include "app/startup/soak_driver.h"

#include "app/constants.h"
#include "app/funding/amount_dialog.h"
#include "app/main_window.h"
#include "app/startup/driver_steps_p.h"
#include "app/startup/start_stages.h"
#include "chart/chart_widget.h"
#include "data/data_processor.h"
#include "persistence/file_write.h"
#include "support/ui_text.h"
#include "trading/trading_desk.h"
#include "trading/trading_system.h"
#include "widgets/custom_popup.h"
#include "widgets/level_start_guided_button.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QElapsedTimer>
#include <QEvent>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QSlider>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>

namespace tessaro {

namespace {

// Used both for the wait before the replay and for the check of the step limit.
constexpr int POLL_MS = 100;
// A deposit whose booking has not shown in the balance by then was refused.
constexpr int DEPOSIT_WAIT_MS = 10000;
constexpr double DEPOSIT_USD = 1000.0;
// Each top-up fills the open positions up to this number with market orders; filled pending orders
// can take the count above it.
constexpr size_t KEPT_POSITIONS = 2;
// The buy limit above the ask fills at every top-up once trading is allowed: beyond this many open
// positions it waits for the stops and targets to close some.
constexpr size_t MOST_POSITIONS = 6;
constexpr size_t KEPT_PENDING = 2;
constexpr double LOT = 0.01;
// In price units. A buy entered at 2000.00 gets its stop at 1998.00 and its target at 2002.00; a
// sell at the same price gets them the other way round.
constexpr double EXIT_DISTANCE = 2.0;    // stop-loss and take-profit from the entry
constexpr double TRAILING_USD = 1.5;     // the buys' trailing stop, for their whole lot
constexpr double LIMIT_ABOVE_ASK = 5.0;  // a buy limit above the ask is reached at once
constexpr double STOP_BELOW_BID = 1.0;

// Answers each message box with Yes, else its default or first button, the amount box with
// DEPOSIT_USD (or the most it books) and the program's own dialogs as the smoke run
// does (the exit review saves and exits), and counts what the program shows.
class SoakWatcher final : public QObject {
public:
    using QObject::QObject;
    // Counts show events, so a popup hidden and shown again counts twice.
    long long popups_opened = 0;
    long long boxes_shown = 0;
    // Sees each show event before the widget does and passes it on, so the widget still appears
    // normally. A custom popup is only counted here and stays open until the next report closes
    // it.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Show) return QObject::eventFilter(watched, event);
        if (qobject_cast<CustomPopup*>(watched)) ++popups_opened;
        if (auto* box = qobject_cast<QMessageBox*>(watched)) {
            ++boxes_shown;
            detail::answer_message_box(*box);
        }
        // The specific kinds are tested before the plain dialog: an input dialog is a QDialog too,
        // and the general answer would give it no amount.
        if (auto* amount = qobject_cast<AmountDialog*>(watched))
            answer_once_shown(*amount);
        else if (auto* input = qobject_cast<QInputDialog*>(watched))
            answer_text(*input);
        else if (auto* dialog = qobject_cast<QDialog*>(watched); dialog && !qobject_cast<CustomPopup*>(dialog))
            detail::answer_dialog(*dialog);
        return QObject::eventFilter(watched, event);
    }

private:
    // The show event is still being delivered at this point, so the answer waits for the next turn
    // of the event loop. The box is also the timer's context, so a box destroyed before then gets
    // no answer.
    static void answer_once_shown(AmountDialog& box) {
        QPointer<AmountDialog> guard(&box);
        QTimer::singleShot(0, &box, [guard] {
            if (guard) detail::answer_amount(*guard, DEPOSIT_USD);
        });
    }
    // Types the amount with two decimals, "1000.00", and accepts, deferred for the same reason as
    // the amount box.
    static void answer_text(QInputDialog& input) {
        QPointer<QInputDialog> guard(&input);
        QTimer::singleShot(0, &input, [guard] {
            if (!guard) return;
            guard->setTextValue(QString::number(DEPOSIT_USD, 'f', 2));
            guard->accept();
        });
    }
};

// Child of the window, so it and its timers end with the window. Its methods still test the window
// pointer, since a call may come while the window is going away.
class Soak final : public QObject {
public:
    Soak(VavororeZiz& window, SoakWatcher& watcher, int seconds, long long steps, StartStages* stages)
        : QObject(&window), _window(&window), _watcher(watcher), _seconds(seconds), _steps(steps), _stages(stages) {}

    // The clock starts here, before the file is loaded and the deposit made, so that time counts
    // towards the run's seconds.
    void start() {
        _clock.start();
        if (_window && _window->trading_desk())
            connect(_window->trading_desk(), &TradingDesk::order_booked, this, [this] { ++_booked; });
        auto* poll = new QTimer(this);
        connect(poll, &QTimer::timeout, this, [this, poll] {
            // The order matters: the deposit is asked for only after the chart is shown, because
            // funded() is not called until prepared() holds.
            if (!_window || !prepared() || !funded()) return;
            poll->stop();
            if (_stages) _stages->over();
            detail::say_stage("soak", "playing");
            _window->replay_speed_slider()->setValue(_window->replay_speed_slider()->maximum());
            _window->run_pause_button()->click();
            // Called once directly so that the first orders do not wait for the first timer tick,
            // 2000 ms later.
            keep_trading();
            watch_gaps();
            _last_report_ms = _clock.elapsed();
            // The step limit is measured from here, so steps the chart had already counted are not
            // part of it.
            _steps_at_start = steps_now();
            _last_report_steps = _steps_at_start;
            auto* top_up = new QTimer(this);
            connect(top_up, &QTimer::timeout, this, [this] { keep_trading(); });
            top_up->start(SOAK_TOP_UP_MS);
            auto* report = new QTimer(this);
            connect(report, &QTimer::timeout, this, [this] { report_and_close_popups(); });
            report->start(SOAK_REPORT_MS);
            // An additional limit: the seconds are still checked in keep_trading(), so whichever
            // is reached first ends the run. Being polled, it can be overshot by the steps taken
            // between two looks.
            if (_steps > 0) {
                auto* count = new QTimer(this);
                connect(count, &QTimer::timeout, this, [this] {
                    if (steps_now() - _steps_at_start >= _steps) finish();
                });
                count->start(POLL_MS);
            }
        });
        poll->start(POLL_MS);
    }

private:
    // How long the event loop is held while the replay plays: a short timer's lateness.
    void watch_gaps() {
        auto* probe = new QTimer(this);
        // Qt's default coarse timer may shift its timeouts to save wakeups, which would show up as
        // lateness here.
        probe->setTimerType(Qt::PreciseTimer);
        _probe_clock.start();
        connect(probe, &QTimer::timeout, this, [this] {
            // restart() returns the time since the previous tick and resets the clock in one step.
            // A tick 310 ms after the last one is a gap of 300 ms and counts as long; one after
            // 260 ms gives exactly 250 and does not.
            const qint64 gap_ms = _probe_clock.restart() - SOAK_GAP_PROBE_MS;
            _longest_gap_ms = std::max(_longest_gap_ms, gap_ms);
            if (gap_ms > SOAK_LONG_GAP_MS) ++_long_gaps;
        });
        probe->start(SOAK_GAP_PROBE_MS);
    }

    // The first sample file loaded and its chart shown.
    bool prepared() {
        // The selector is searched again at every poll until it offers a sample file; once one is
        // picked, later polls go on to the load.
        if (!_picked) {
            QComboBox* combo = _window->data_selector();
            for (int i = 0; combo && i < combo->count(); ++i)
                if (combo->itemData(i).toString().contains(QLatin1String("/datademo/"))) {
                    tell(QStringLiteral("file picked ") + combo->itemData(i).toString());
                    combo->setCurrentIndex(i);
                    _picked = true;
                    break;
                }
            return false;
        }
        // Data alone is not enough: while the session still holds a loader, the load counts as
        // unfinished.
        if (!_window->processor() || !_window->processor()->data() || _window->loading_session()->loader()) return false;
        if (_window->chart_list().empty()) {
            // The button is pressed at most once; later polls just wait for the chart to appear.
            if (!_chart_asked && _window->update_chart_button()) {
                tell(QStringLiteral("chart asked"));
                _window->update_chart_button()->click();
            }
            _chart_asked = true;
            return false;
        }
        // Visibility is not enough either: the chart must have a replay time before trading can
        // start.
        const bool shown = _window->chart_list().front() && _window->chart_list().front()->isVisible() &&
                           _window->chart_list().front()->current_time();
        // exchange() returns the old flag, so the stage is told once although this method is
        // polled again throughout the wait for the deposit.
        if (shown && !std::exchange(_chart_told, true)) tell(QStringLiteral("chart shown"));
        return shown;
    }

    void tell(const QString& stage) const {
        if (_stages) _stages->say(stage);
    }

    // The account of a fresh working folder is empty: money goes in through the wallet menu's
    // deposit, as a trader puts it in, and the replay starts once the balance shows it (or the
    // deposit was refused; the lines then show a balance of 0 and no trades).
    bool funded() {
        const TradingSystem* engine = _window->engine();
        if (!engine) return false;
        if (!_deposit_asked) {
            _deposit_asked = true;
            // Taken before the deposit, so money already in the account is not mistaken for it.
            _balance_before_deposit = engine->account_balance;
            _deposit_clock.start();
            QAction* deposit = nullptr;
            // The comparison is exact, so the label passes through ui_text to follow the interface
            // language and loses its leading spaces.
            for (QAction* action : _window->wallet_actions() ? _window->wallet_actions()->actions() : QList<QAction*>())
                if (action->text() == ui_text("  Nạp Tiền").trimmed()) deposit = action;
            if (!deposit) {
                // Without the menu entry the replay starts anyway, on whatever balance there is.
                detail::say_stage("soak", "no deposit action");
                return true;
            }
            tell(QStringLiteral("deposit asked"));
            // Later: the amount dialog runs its own event loop, inside this timer's call otherwise.
            QPointer<QAction> guard(deposit);
            QTimer::singleShot(0, this, [guard] {
                if (guard) guard->trigger();
            });
            return false;
        }
        // Half a cent absorbs floating-point noise. Any larger rise is accepted, so a deposit
        // booked at less than DEPOSIT_USD also starts the replay.
        if (engine->account_balance - _balance_before_deposit > 0.005) {
            std::printf("soak: deposited balance=%.2f\n", engine->account_balance);
            std::fflush(stdout);
            return true;
        }
        if (_deposit_clock.elapsed() < DEPOSIT_WAIT_MS) return false;
        detail::say_stage("soak", "deposit refused");
        return true;
    }

    // Gives 0 when there is no window or chart, so callers need no check of their own.
    long long steps_now() const {
        const ChartWidget* master = !_window || _window->chart_list().empty() ? nullptr : _window->chart_list().front();
        return master ? master->step_counter() : 0;
    }

    // Reached from the step counter and from keep_trading(). The flag is set before anything else
    // because closing can open dialogs with their own event loop, in which the timers still fire
    // and would come back here. The last report is printed while the window and its account can
    // still be read.
    void finish() {
        if (_finished || !_window) return;
        _finished = true;
        report_and_close_popups();
        _window->pause_replay();
        _window->close();
    }

    // One top-up pass: ends the run when its time is over, fills up market and pending orders,
    // then restarts a replay at the end of its data or plays on a stopped one. It works from the
    // current state at each call, so a pass that returns early is made up for by the next.
    void keep_trading() {
        if (!_window || _window->chart_list().empty()) return;
        if (_clock.elapsed() >= qint64(_seconds) * 1000) {
            finish();
            return;
        }
        ChartWidget* master = _window->chart_list().front();
        const TradingSystem* engine = _window->engine();
        const std::optional<double> quoted_bid = engine ? engine->latest_bid() : std::nullopt;
        const std::optional<double> quoted_ask = engine ? engine->latest_ask() : std::nullopt;
        // Orders are priced from both quotes, so a pass without either one does nothing.
        if (!master || !quoted_bid || !quoted_ask) return;
        const double bid = *quoted_bid;
        const double ask = *quoted_ask;
        size_t open = 0;
        // Records with another status, or none, do not count as open.
        for (const PositionRecord& position : engine->positions())
            if (position.status.value_or(QString()) == QLatin1String("open")) ++open;
        // A trader told of the lock waits for its end before placing market orders again; the
        // pending orders stay and meet the lock at every step.
        if (!_window->trading_desk()->is_trading_entry_locked())
            for (size_t i = open; i < KEPT_POSITIONS; ++i) {
                // The counter runs on across passes, so buys and sells alternate over the whole
                // run; a refused order uses up its turn too.
                const bool buy = (_orders_placed++ % 2) == 0;
                // A buy enters at the ask and a sell at the bid. With a bid of 1999.50, the sell's
                // sign of -1 puts its stop at 2001.50 and its target at 1997.50.
                const double entry = buy ? ask : bid;
                const double sign = buy ? 1.0 : -1.0;
                const ActionResult placed =
                    master->place_order(buy ? QStringLiteral("buy") : QStringLiteral("sell"), std::nullopt,
                                        std::nullopt, TimeValue(), LOT, entry - sign * EXIT_DISTANCE,
                                        entry + sign * EXIT_DISTANCE, buy, buy ? TRAILING_USD : 0.0);
                // Only market orders are counted here; the results of the pending orders below are
                // not looked at.
                if (!placed.ok) ++_refused;
            }
        // Looks at which kinds are already waiting, so that a pass adds at most one of each and
        // never a second of the same kind.
        bool limit = false, stop = false;
        for (const PendingOrder& order : master->pending_orders()) {
            limit = limit || order.type.value_or(QString()) == QLatin1String(pending::BUY_LIMIT);
            stop = stop || order.type.value_or(QString()) == QLatin1String(pending::SELL_STOP);
        }
        if (master->pending_orders().size() < KEPT_PENDING) {
            // The exits are set around the ask, not the limit price, as the fill is expected near
            // the ask. With an ask of 2000.00 the limit is 2005.00, the stop 1998.00 and the
            // target 2002.00.
            if (!limit && open < MOST_POSITIONS)
                master->add_pending_order(QString::fromLatin1(pending::BUY_LIMIT), ask + LIMIT_ABOVE_ASK, LOT,
                                          ask - EXIT_DISTANCE, ask + EXIT_DISTANCE, false, 0.0, nullptr);
            // Here the exits are set around the trigger price: a bid of 1999.50 gives a trigger at
            // 1998.50, a stop at 2000.50 and a target at 1996.50.
            if (!stop)
                master->add_pending_order(QString::fromLatin1(pending::SELL_STOP), bid - STOP_BELOW_BID, LOT,
                                          bid - STOP_BELOW_BID + EXIT_DISTANCE, bid - STOP_BELOW_BID - EXIT_DISTANCE,
                                          false, 0.0, nullptr);
        }
        // The end of the data: the replay starts again from the first day. A replay at the last
        // tick goes on running and taking that tick again, its time standing still, so the end is
        // looked for whether it runs or not.
        const DataProcessor* dp = _window->processor();
        // Within 60 seconds of the last date counts as the end: with data up to 23:59:00, a replay
        // time of 23:58:00 already restarts.
        if (dp && dp->max_date() && master->current_time() &&
            master->current_time()->add_seconds(60.0) >= *dp->max_date() && dp->min_date()) {
            if (master->is_backtest_running()) _window->pause_replay();
            ++_restarts;
            // The start is set one day after the earliest date. Play is left to the next pass,
            // which finds the replay stopped, so a restart normally adds to the plays as well.
            _window->start_date_field()->setDateTime(TimeUtils::to_qdatetime(dp->min_date()->add_seconds(86400.0)));
            _window->update_chart_button()->click();
            return;
        }
        if (master->is_backtest_running()) return;
        ++_plays;
        _window->run_pause_button()->click();
    }

    // Prints one line of totals and then closes the popups, in that order, so that the line still
    // counts them as shown.
    void report_and_close_popups() {
        if (!_window) return;
        // Every visible top-level widget counts as a window, popups included.
        int shown = 0, windows = 0;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (!widget->isVisible()) continue;
            ++windows;
            if (qobject_cast<CustomPopup*>(widget)) ++shown;
        }
        const ChartWidget* master = _window->chart_list().empty() ? nullptr : _window->chart_list().front();
        const TradingSystem* engine = _window->engine();
        const qint64 now_ms = _clock.elapsed();
        const long long steps = steps_now();
        const double span_s = double(now_ms - _last_report_ms) / 1000.0;
        // The rate covers only the time since the last report: 3000 steps in 30 s print as 100.
        // The final report can follow another at once, hence the guard against a zero span.
        const double steps_per_s = span_s > 0 ? double(steps - _last_report_steps) / span_s : 0.0;
        _last_report_ms = now_ms;
        _last_report_steps = steps;
        const std::string replay_time =
            master && master->current_time() ? master->current_time()->isoformat('T') : std::string("-");
        // Apart from the rate, the counters and the longest gap are never reset between reports.
        // The steps are the master's own counter, not reduced by its value at the start, and the
        // positions are the engine's whole list, whatever their status.
        std::printf("soak: t=%lld steps=%lld steps_per_s=%.0f replay=%s positions=%zu pending=%zu booked=%lld trades=%zu "
                    "balance=%.2f refused=%lld plays=%lld restarts=%lld popups_opened=%lld popups_shown=%d boxes_shown=%lld "
                    "windows=%d file_writes=%lld longest_gap_ms=%lld gaps_over_250ms=%lld\n",
                    static_cast<long long>(now_ms / 1000), steps, steps_per_s, replay_time.c_str(),
                    engine ? engine->positions().size() : size_t(0), master ? master->pending_orders().size() : size_t(0),
                    _booked, engine ? engine->trade_history().size() : size_t(0),
                    engine ? engine->account_balance : 0.0, _refused, _plays, _restarts, _watcher.popups_opened, shown,
                    _watcher.boxes_shown, windows, file_write_counters().renames, static_cast<long long>(_longest_gap_ms),
                    _long_gaps);
        std::fflush(stdout);
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* popup = qobject_cast<CustomPopup*>(widget); popup && popup->isVisible()) popup->close();
    }

    QPointer<VavororeZiz> _window;
    // Owned by the application object, not by this one; only its counters are read here.
    SoakWatcher& _watcher;
    int _seconds;
    // Zero means no step limit.
    long long _steps;
    // May be null, and is not owned; the stages are then simply not told.
    StartStages* _stages;
    QElapsedTimer _clock;
    QElapsedTimer _deposit_clock;
    QElapsedTimer _probe_clock;
    qint64 _longest_gap_ms = 0;
    long long _long_gaps = 0;
    bool _picked = false;
    bool _chart_asked = false;
    bool _chart_told = false;
    bool _deposit_asked = false;
    bool _finished = false;
    double _balance_before_deposit = 0.0;
    long long _orders_placed = 0;
    long long _booked = 0;
    long long _refused = 0;
    long long _plays = 0;
    long long _restarts = 0;
    long long _steps_at_start = 0;
    long long _last_report_steps = 0;
    qint64 _last_report_ms = 0;
};

}  // namespace

// The filter goes in straight away, before the window announces that it is ready, so dialogs shown
// during the rest of the start are answered too.
void install_soak_driver(QApplication& app, VavororeZiz& window, StartStages* stages) {
    auto* watcher = new SoakWatcher(&app);
    app.installEventFilter(watcher);
    bool ok = false;
    const int seconds = qEnvironmentVariableIntValue(SOAK_SECONDS_ENV, &ok);
    bool steps_ok = false;
    const long long steps = qEnvironmentVariable(SOAK_STEPS_ENV).toLongLong(&steps_ok);
    // A missing, unreadable or non-positive value falls back to the default seconds, or to no step
    // limit.
    auto* soak = new Soak(window, *watcher, ok && seconds > 0 ? seconds : SOAK_DEFAULT_SECONDS,
                          steps_ok && steps > 0 ? steps : 0, stages);
    // Only the exact text "0" turns these saves off; unset or anything else leaves them on.
    if (qEnvironmentVariable(SOAK_BOOKED_SAVES_ENV) == QLatin1String("0")) window.stop_booked_saves();
    QPointer<Soak> guard(soak);
    const auto begin = [guard] {
        if (guard) guard->start();
    };
    // If the signal has already been sent, connecting to it would wait for nothing, so the run is
    // queued on the event loop instead. Otherwise the single-shot connection keeps a repeated
    // signal from starting it twice.
    if (window.startup_ready_announced())
        QTimer::singleShot(0, &window, begin);
    else
        QObject::connect(&window, &VavororeZiz::startup_ready, &window, begin, Qt::SingleShotConnection);
}

}  // namespace tessaro
