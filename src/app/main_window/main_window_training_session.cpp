// Training modes: the trade-window cycle of Medium and Hard, the session clock and its record,
// the session report and the random jumps of the replay point.

#include "app/main_window.h"
#include "app/main_window/main_window_training_p.h"
#include "chart/chart_widget.h"
#include "data/bars.h"
#include "data/data_processor.h"
#include "platform/base/core_log.h"
#include "platform/base/number_format.h"
#include "platform/frame/frame.h"
#include "support/clock.h"
#include "support/random.h"
#include "support/time_utils.h"
#include "support/ui_text.h"
#include "trading/currency_converter.h"
#include "trading/trading_system.h"
#include "training/random_points.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QDateTimeEdit>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <algorithm>

namespace tessaro {

namespace {

// training_mode is compared with these as plain text, so a mode spelled differently anywhere else
// would match none of the checks below.
const QString NORMAL = QString::fromUtf8(TRAINING_MODE_NORMAL);
const QString MEDIUM = QString::fromUtf8(detail::TRAINING_MEDIUM);
const QString HARD = QString::fromUtf8(detail::TRAINING_HARD);
const QString PSYCHO_TICK = QStringLiteral("psycho_tick.wav");

constexpr int PSYCHO_TICK_MS = 50;
constexpr int FLASH_STEP_MS = 400;
constexpr int FLASH_BUTTONS_STEP_MS = 300;
constexpr int WINDOW_RESTART_MS = 3000;
// No new wait begins in a session's last 15 seconds. In a 10 minute session (600 s) a window that
// closes at 584 s is followed by another, one that closes at 585 s is not.
constexpr int RESTART_MARGIN_S = 15;
constexpr long long LAST_SECONDS_MS = 10000;
constexpr int TIME_UP_HIDE_MS = 3000;
constexpr int REPORT_DELAY_MS = 3500;
constexpr int REACTION_REBUILD_MS = 80;
// Counted from the landing, like the 80 ms handed to the chart refresh, and kept longer than it.
// The plain jump keeps the same relation with 300 and 500 ms.
constexpr int REACTION_FINISH_MS = 260;
constexpr int PLAIN_CONTINUE_MS = 100;
constexpr int PLAIN_REBUILD_MS = 300;
constexpr int PLAIN_FINISH_MS = 500;

const char* WAIT_QSS = "font-weight: bold; font-size: 11pt; color: white; background: #D50000; border-radius: 4px;";
const char* OPEN_QSS = "font-weight: bold; font-size: 11pt; color: white; background: green; border-radius: 4px;";
const char* LAST_QSS = "font-weight: bold; color: white; background: #D50000; border-radius: 4px;";

// The trade window is timed on the monotonic clock, so a change of the wall clock does not stretch
// or cut it. The session clock uses now() instead, because its times are stored in the record and
// matched with trades.
long long now_ms() { return static_cast<long long>(program_clock().monotonic_seconds() * 1000.0); }

}  // namespace

// ---- trade-window cycle ----

namespace {

// Runs `step` after `ms` unless the training state has moved on (or the window is gone).
void after(VavororeZiz* w, int ms, std::function<void()> step) {
    // The generation is read when the step is scheduled and compared when it fires.
    // stop_psycho_mode raises the number, which drops every step still pending without having to
    // track its timer.
    const unsigned long long generation = w->training_generation();
    QTimer::singleShot(ms, w, [w, generation, step = std::move(step)] {
        if (w->training_generation() == generation) step();
    });
}

void reaction_styles(VavororeZiz& w) {
    w._style_order_buttons(false, REACTION_ORDER_BUTTON_CORNER_PX);
}

void buttons_enabled(VavororeZiz& w, bool on) {
    if (w.buy_button()) w.buy_button()->setEnabled(on);
    if (w.sell_button()) w.sell_button()->setEnabled(on);
}

void show_wait(VavororeZiz& w) {
    if (!w.psycho_timer_text()) return;
    w.psycho_timer_text()->setText(ui_text(detail::REACTION_WAIT));
    w.psycho_timer_text()->setStyleSheet(QString::fromLatin1(WAIT_QSS));
}

}  // namespace

// The trade time arrives in seconds and is kept in milliseconds, so 20 becomes 20000, while the
// two delay bounds stay in seconds until start_psycho_delay draws from them. The cycle then runs
// from wait to countdown to stop, and back to the wait.
void VavororeZiz::start_psycho_mode(int trade_time_s, int delay_min_s, int delay_max_s, bool flash) {
    psycho_trade_time = static_cast<long long>(trade_time_s) * 1000;
    psycho_delay_min = delay_min_s;
    psycho_delay_max = delay_max_s;
    if (psycho_timer_label) psycho_timer_label->show();
    start_psycho_delay(flash);
}

void VavororeZiz::start_psycho_delay(bool flash) {
    // psycho_active stays true from here through the wait and the countdown, so a second call
    // cannot start a parallel cycle. stop_psycho_countdown clears it before asking for the next
    // one.
    if (psycho_active || psycho_killed || training_mode == NORMAL) return;
    psycho_active = true;
    reaction_trade_window_open = false;
    // The bounds may come in either order: 5 and 3 still give a draw between 3 and 5 seconds,
    // which is then turned into 3000 to 5000 ms.
    const int lo = std::min(psycho_delay_min, psycho_delay_max);
    const int hi = std::max(psycho_delay_min, psycho_delay_max);
    const auto delay_ms = static_cast<int>(program_random().randint(lo, hi) * 1000);
    buttons_enabled(*this, false);
    reaction_styles(*this);
    show_wait(*this);
    after(this, delay_ms, [this, flash] { start_psycho_countdown(flash); });
}

// Mode and kill flag are checked again because they may have changed during the wait. The start
// time is set before the timer runs, since each tick measures from it.
void VavororeZiz::start_psycho_countdown(bool flash) {
    if ((training_mode != MEDIUM && training_mode != HARD) || psycho_killed) return;
    psycho_start_ms = now_ms();
    if (psycho_timer) psycho_timer->start(PSYCHO_TICK_MS);
    reaction_trade_window_open = true;
    // An open window does not by itself free BUY and SELL: while the system blocks entries they
    // stay disabled, although the countdown runs.
    buttons_enabled(*this, !_reaction_entry_blocked_by_system());
    if (sound) sound->play(PSYCHO_TICK, 0.8);
    if (psycho_timer_label) psycho_timer_label->setStyleSheet(QString::fromLatin1(OPEN_QSS));
    if (flash) {
        flash_active = true;
        flash_step = 0;
        continuous_flash();
    }
}

// Even steps show the highlight and odd steps the reaction look, one every 400 ms. Clearing
// flash_active ends the chain at its next step, which restores the look. That step comes well
// within the 3000 ms before a new wait, so two chains do not overlap from one window to the next.
void VavororeZiz::continuous_flash() {
    if (!flash_active || training_mode == NORMAL) {
        reaction_styles(*this);
        return;
    }
    if (flash_step % 2 == 0) {
        _style_order_buttons(true);
    } else {
        reaction_styles(*this);
    }
    ++flash_step;
    after(this, FLASH_STEP_MS, [this] { continuous_flash(); });
}

void VavororeZiz::update_psycho_timer() {
    // The time left is worked out from the start, not counted down per tick, so late ticks add no
    // drift. In a 20000 ms window, 10500 ms elapsed leaves 9500 and the last-seconds style; 20030
    // ms is clamped to 0 and closes the window.
    const long long elapsed = now_ms() - psycho_start_ms;
    const long long remaining = std::max(0LL, psycho_trade_time - elapsed);
    if (psycho_timer_label) {
        psycho_timer_label->setText(reaction_window_text(remaining));
        if (remaining <= LAST_SECONDS_MS) psycho_timer_label->setStyleSheet(QString::fromLatin1(LAST_QSS));
    }
    if (remaining <= 0) stop_psycho_countdown();
}

void VavororeZiz::stop_psycho_countdown() {
    if (psycho_timer) psycho_timer->stop();
    if (sound) sound->stop_sound(PSYCHO_TICK);
    flash_active = false;
    flash_step = 0;
    reaction_trade_window_open = false;
    // In normal mode, or once the session is killed, the cycle ends with the order buttons free
    // instead of locked for another wait.
    if (training_mode == NORMAL || psycho_killed) {
        buttons_enabled(*this, true);
        return;
    }
    buttons_enabled(*this, false);
    reaction_styles(*this);
    show_wait(*this);
    // Must come before the restart is scheduled: start_psycho_delay returns at once while this is
    // true, and the cycle would stop after one window.
    psycho_active = false;
    if (!training_start_time || psycho_killed) return;
    const double elapsed = DateTime::seconds_between(program_clock().now(), *training_start_time);
    const double total = double(training_total_minutes) * 60.0;
    // Zero total minutes means a session without a limit, so the margin is skipped and windows
    // keep coming.
    if (training_total_minutes != 0 && !(elapsed < total - RESTART_MARGIN_S)) return;
    after(this, WINDOW_RESTART_MS, [this] {
        if (training_mode == MEDIUM || training_mode == HARD) start_psycho_delay(true);
    });
}

// Raising the generation cancels the waits, flash steps and restarts scheduled through after(). A
// flash step dropped this way cannot restore the look itself, so the buttons are restyled and
// enabled here.
void VavororeZiz::stop_psycho_mode() {
    ++_training_generation;
    if (psycho_timer) psycho_timer->stop();
    if (psycho_timer_label) {
        psycho_timer_label->hide();
        psycho_timer_label->setText(ui_text("00:00:000"));
    }
    flash_active = false;
    flash_step = 0;
    buttons_enabled(*this, true);
    reaction_styles(*this);
}

// Steps run from 0 to 2 * times, and the last one leaves the highlight off. With times = 2 the
// highlight is on at steps 0 and 2, off at 1, 3 and 4, and the chain ends after 1200 ms. It uses
// the timer directly, so a change of training mode does not cut it short.
void VavororeZiz::flash_buttons(int times) {
    auto step = std::make_shared<std::function<void(int)>>();
    *step = [this, times, weak = std::weak_ptr<std::function<void(int)>>(step)](int n) {
        const bool blink = n < 2 * times && n % 2 == 0;
        _style_order_buttons(blink);
        if (n >= 2 * times) return;
        if (auto self = weak.lock()) QTimer::singleShot(FLASH_BUTTONS_STEP_MS, this, [self, n] { (*self)(n + 1); });
    };
    // The chain keeps itself alive through the pending call's copy.
    auto keep = step;
    (*keep)(0);
}

// ---- session clock, record and report ----

SessionFigures VavororeZiz::_training_session_figures(DateTime start, DateTime end) {
    if (!trading_system) return {};
    return session_figures(select_session_trades(trading_system->trade_history(), start, end));
}

void VavororeZiz::update_training_timer() {
    if (training_mode == NORMAL) return;
    // A session with zero total minutes has no limit, so it is never ended or recorded from here.
    if (!training_start_time || training_total_minutes == 0) return;
    const DateTime now = program_clock().now();
    const double remaining =
        double(training_total_minutes) * 60.0 - DateTime::seconds_between(now, *training_start_time);
    if (remaining > 0) {
        if (training_timer_label) {
            training_timer_label->setText(ui_text(training_clock_text(remaining)));
            training_timer_label->setStyleSheet(training_clock_style(remaining));
        }
        return;
    }
    // Set first so that neither a wait nor a countdown can start while the session is being
    // closed: both starters check this flag.
    psycho_killed = true;
    psycho_active = false;
    flash_active = false;
    flash_step = 0;
    if (psycho_timer) psycho_timer->stop();
    buttons_enabled(*this, true);
    stop_psycho_mode();

    // The record must be built before the switch to normal mode, because it takes training_mode
    // and the start time as they stood in the session. It is also appended and saved first, so the
    // switch cannot lose it.
    const TrainingSessionRecord record = make_session_record(
        *training_start_time, now, training_mode, _training_session_figures(*training_start_time, now),
        training_total_minutes);
    training_sessions.append(record.to_variant());
    save_config();
    toggle_training_mode(NORMAL, true);
    if (training_timer) training_timer->stop();
    if (training_timer_label) {
        training_timer_label->setText(ui_text("HẾT GIỜ!"));
        training_timer_label->setStyleSheet(training_clock_style_with(QStringLiteral("red")));
        training_timer_label->show();
    }
    // Scheduled after stop_psycho_mode and the mode switch on purpose: a step taken out earlier
    // would carry an old generation and never run. Both delays count from here, so the label goes
    // at 3000 ms and the report opens at 3500 ms.
    after(this, TIME_UP_HIDE_MS, [this] {
        if (training_timer_label) training_timer_label->hide();
    });
    after(this, REPORT_DELAY_MS, [this] { show_training_report(); });
}

void VavororeZiz::show_training_report() {
    auto show = [this](const QString& title, const QString& text) {
        QMessageBox box(QMessageBox::Information, title, text, QMessageBox::Ok, this);
        box.setTextFormat(Qt::RichText);
        // When the dialog hook is set it receives the finished box in place of the modal exec, so
        // the text is the same either way.
        if (_options.dialogs.exec_training_report_box)
            _options.dialogs.exec_training_report_box(box);
        else
            box.exec();
    };
    const std::optional<TrainingSessionRecord> session =
        training_sessions.isEmpty() ? std::nullopt : TrainingSessionRecord::from_variant(training_sessions.back());
    if (!session) {
        show(ui_text("Báo cáo luyện tập"), ui_text("Chưa có dữ liệu phiên luyện tập nào."));
        return;
    }
    // The figures are worked out again from the trade history over the recorded span, not read
    // from the record. A span without trades gets the short report, which needs the record alone.
    const SessionFigures figures = _training_session_figures(session->start, session->end);
    if (figures.trades == 0) {
        show(ui_text("Kết quả luyện tập"), ui_text(session_short_report_html(*session)));
        return;
    }
    const SessionBalances balances = session_balances(
        trading_system->trade_history(), trading_system->funding_history(),
        trading_system->_balance_protection_by_trade_id(), session->start, session->end, figures.profit);
    const std::shared_ptr<CurrencyConverter> conv = converter;
    // The formatter holds its own shared pointer, so the converter lives as long as the formatter
    // does. Without a converter amounts are shown in dollars: 12.5 gives "$12.50", or "+$12.50"
    // when a sign is asked for.
    const MoneyFormat money = [conv](double usd, bool signed_) {
        if (conv) return conv->format(usd, QString(), signed_);
        return (signed_ && usd > 0 ? QStringLiteral("+$") : QStringLiteral("$")) + fixed_point_text(usd, 2);
    };
    show(ui_text("Báo cáo chi tiết luyện tập"), ui_text(session_report_html(*session, figures, balances, money)));
}

// ---- random jumps ----

std::optional<DateTime> VavororeZiz::_choose_reaction_random_anchor() {
    if (!data_processor || !data_processor->data() || data_processor->data()->is_empty()) return std::nullopt;
    std::optional<DateTime> first = TimeUtils::normalize_time(data_processor->global_min_date());
    std::optional<DateTime> last = TimeUtils::normalize_time(data_processor->global_max_date());
    try {
        // The processor's global dates come first; the column is scanned just for a bound that is
        // missing. Taking minimum and maximum does not depend on the rows being sorted, and the
        // stored unit is converted because DateTime is built from microseconds here.
        if (!first || !last) {
            const frame::Column& column = data_processor->data()->column("datetime");
            const auto values = column.i64();
            if (values.empty()) return std::nullopt;
            const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
            if (!first) first = DateTime::from_micros(unit_to_micros(*lo, column.type().unit));
            if (!last) last = DateTime::from_micros(unit_to_micros(*hi, column.type().unit));
        }
    } catch (...) {
        log_caught_failure("VavororeZiz::_choose_reaction_random_anchor");
        return std::nullopt;
    }
    std::optional<QDate> current_day;
    if (const auto t = TimeUtils::normalize_time(master_time)) current_day = t->date();
    return TimeUtils::normalize_time(choose_reaction_anchor(first, last, current_day));
}

namespace {

bool has_tick_data(const DataProcessor* processor) {
    return processor && processor->data() && !processor->data()->is_empty() && processor->data()->has_column("datetime");
}

}  // namespace

// An internal jump belongs to starting a reaction session and tries to land at once; a plain one
// pauses the replay and goes on from a timer. True therefore means accepted, not landed: the plain
// jump can still be refused later, and the internal one may be waiting for its tick check. The
// level lock applies to plain jumps alone.
bool VavororeZiz::jump_to_random_day(bool internal_reaction) {
    if (!internal_reaction && _training_replay_locked_for_current_symbol()) {
        show_popup(ui_text("Random Jump đang khóa trong Level Training.\n\nHãy tiếp tục replay tới cuối dữ liệu hoặc "
                           "chuyển sang mã khác."),
                   ui_text("Mốc Replay đã khóa"));
        return false;
    }
    try {
        if (!has_tick_data(data_processor.get())) return false;
        if (internal_reaction) {
            // Raised before any chart is paused and held until the jump finishes. Every refusal
            // here and in _land_reaction_jump has to lower it, or the jump would count as pending
            // for good.
            _reaction_random_jump_pending = true;
            for (ChartWidget* chart : charts) {
                try {
                    // Caught per chart, so one that fails to pause does not leave the ones after
                    // it running.
                    if (chart && chart->is_backtest_running()) chart->pause_backtest();
                } catch (...) {
                    log_caught_failure("VavororeZiz::jump_to_random_day (pausing a chart)");
                }
            }
            _show_run_pause_icon(false);
            const std::optional<DateTime> anchor = _choose_reaction_random_anchor();
            if (!anchor || !TimeUtils::to_qdatetime(anchor).isValid()) {
                _reaction_random_jump_pending = false;
                return false;
            }
            return _land_reaction_jump(*anchor);
        }
        const bool was_running = !charts.empty() && charts.front() && charts.front()->is_backtest_running();
        if (was_running) {
            if (_reaction_training_active()) {
                charts.front()->pause_backtest();
                _show_run_pause_icon(false);
            } else {
                toggle_backtest();
            }
        }
        QTimer::singleShot(PLAIN_CONTINUE_MS, this, [this] {
            _continue_after_pause([this] { _safe_start_backtest_after_jump(); });
        });
        return true;
    } catch (...) {
        log_caught_failure("VavororeZiz::jump_to_random_day");
        // The charts may already be paused when the failure comes, so the replay is started again
        // here and the controls are brought back in line, even though the jump reports false.
        if (internal_reaction) {
            _reaction_random_jump_pending = false;
            _safe_start_backtest();
            _apply_reaction_controls();
        }
        return false;
    }
}

bool VavororeZiz::_land_reaction_jump(DateTime anchor) {
    // A jump that would land before an open order, or pass a level of one, does not happen: the
    // session starts from where the replay stands. One that waits for the look at the ticks it
    // passes goes on with its answer, in the session that asked, and starts that session itself
    // when the answer refuses it.
    const unsigned long long generation = _training_generation;
    if (_replay_move_refused(anchor)) {
        _reaction_random_jump_pending = false;
        return false;
    }
    // The callback runs the whole landing again, refusal check included, since orders may have
    // changed while the ticks were looked at. The captured generation tells whether the session
    // that asked is still the current one.
    const ForwardCheck passed = _replay_forward_checked(anchor, [this, anchor, generation] {
        if (_training_generation != generation) {
            _reaction_random_jump_pending = false;
            return;
        }
        if (_land_reaction_jump(anchor)) return;
        _safe_start_backtest();
        _apply_reaction_controls();
    });
    // True with the pending flag still raised: the callback now owns the rest of the jump.
    if (passed == ForwardCheck::Waiting) return true;
    if (passed == ForwardCheck::Refused) {
        _reaction_random_jump_pending = false;
        return false;
    }
    master_time = anchor;
    _safe_set_start_date(TimeUtils::to_qdatetime(anchor));
    refresh_chart_instantly(REACTION_REBUILD_MS, false, true);
    QTimer::singleShot(REACTION_FINISH_MS, this, [this, generation] {
        _reaction_random_jump_pending = false;
        // A session ended or replaced meanwhile keeps the replay as its switch left it.
        if (_training_generation != generation) return;
        _safe_start_backtest_after_jump();
        _apply_reaction_controls();
    });
    return true;
}

// Picks the day for a plain jump and hands it to _land_random_day. Each exit without a day calls
// finish, because the replay was paused for the jump and finish is what starts it again.
void VavororeZiz::_continue_after_pause(const std::function<void()>& finish) {
    try {
        QString timeframe;
        if (active_chart) timeframe = active_chart->timeframe();
        if (timeframe.isEmpty() && tf_button_group) {
            QAbstractButton* checked = tf_button_group->checkedButton();
            timeframe = checked ? checked->text() : QStringLiteral("M1");
        }
        // Covers a window with neither an active chart nor a button group, as well as a checked
        // button without text.
        if (timeframe.isEmpty()) timeframe = QStringLiteral("M1");
        DataProcessor* dp = data_processor.get();
        if (!dp) return finish();

        std::optional<QDate> current_day;
        if (const auto t = TimeUtils::normalize_time(master_time)) current_day = t->date();
        std::optional<QDate> selected;
        // A windowed processor holds part of the data, so its loaded dates cannot stand for the
        // whole range. A candidate day is drawn from the global bounds first, the window is loaded
        // around it, and the final day is picked from the dates found there, as the candidate
        // itself may hold no ticks.
        if (dp->windowed()) {
            const auto first = TimeUtils::normalize_time(dp->global_min_date());
            const auto last = TimeUtils::normalize_time(dp->global_max_date());
            if (!first || !last) return finish();
            const QDate candidate = candidate_jump_day(first->date(), last->date(), current_day);
            // Twelve hours past midnight centres the request on the candidate day's noon rather
            // than on its border with the day before.
            dp->ensure_window_for_time(DateTime::from_qdate(candidate).add_micros(12 * MICROS_PER_HOUR), true, timeframe);
            if (!dp->data() || dp->data()->is_empty()) return finish();
            selected = pick_jump_date(distinct_dates(dp->data()), current_day, candidate);
        } else {
            if (!dp->data()) return finish();
            selected = pick_jump_date(distinct_dates(dp->data()), current_day, std::nullopt);
        }
        if (!selected) return finish();

        _land_random_day(DateTime::from_qdate(*selected), timeframe, finish);
    } catch (...) {
        log_caught_failure("VavororeZiz::_continue_after_pause");
        finish();
    }
}

// finish runs after a landing, after an error, and when there is no processor or chart to move. A
// refusal returns without it, and so does a wait, whose callback carries finish into the next
// call.
void VavororeZiz::_land_random_day(DateTime new_start, const QString& timeframe, const std::function<void()>& finish) {
    try {
        DataProcessor* dp = data_processor.get();
        if (!dp) return finish();
        // Refused, the jump ends where it paused the replay; a window loaded around the candidate
        // day goes back around the replay's time, where the charts stand, and so it does while the
        // look at the ticks a jump forward passes runs (the jump is asked again with its answer).
        const auto window_back = [&] {
            if (dp->windowed() && !charts.empty() && charts.front())
                dp->ensure_window_for_time(TimeValue(charts.front()->current_time()), false, timeframe);
        };
        if (_replay_move_refused(new_start)) return window_back();
        // timeframe and finish come in by reference but are captured by value: the answer may
        // arrive after this call has returned and its caller's objects are gone.
        if (_replay_forward_checked(new_start, [this, new_start, timeframe, finish] {
                _land_random_day(new_start, timeframe, finish);
            }) != ForwardCheck::Clear)
            return window_back();
        // The ticks around the new start have to be loaded before master_time moves and the charts
        // are rebuilt from them.
        if (dp->windowed()) dp->ensure_window_for_time(new_start, false, timeframe);
        master_time = new_start;
        if (start_date_edit) {
            try {
                start_date_edit->setDateTime(TimeUtils::to_qdatetime(new_start));
                // Pending events are handled right here, so other handlers can run in the middle
                // of the jump. The list of charts is therefore looked at after this point, not
                // before.
                QApplication::processEvents();
            } catch (...) {
                log_caught_failure("VavororeZiz::_continue_after_pause (start date box)");
            }
        }
        if (charts.empty()) return finish();
        refresh_chart_instantly(PLAIN_REBUILD_MS, false, false);
        // The timer keeps its own copy of finish, so the caller's function need not outlive this
        // call.
        QTimer::singleShot(PLAIN_FINISH_MS, this, finish);
    } catch (...) {
        log_caught_failure("VavororeZiz::_land_random_day");
        finish();
    }
}

}  // namespace tessaro
