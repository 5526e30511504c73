// The fund challenge's strict mode: its preconditions, the hidden random start, the activation
// and clearing, the charts' time privacy and the lock display of the replay controls.

#include "app/main_window.h"
#include "app/main_window/main_window_p.h"
#include "app/main_window/main_window_training_p.h"
#include "chart/chart_widget.h"
#include "data/bars.h"
#include "data/data_processor.h"
#include "platform/base/core_log.h"
#include "platform/base/number_format.h"
#include "platform/ini/ini_file.h"
#include "support/random.h"
#include "support/ui_text.h"
#include "trading/trading_system.h"
#include "widgets/level_start_guided_button.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QFrame>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSignalBlocker>
#include <QThread>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <tuple>

namespace tessaro {

namespace {

// The two INI sections used here are handled differently: activation makes sure FundChallenge
// exists before writing to it, while Settings is read and written only when the file already has
// it.
const QString SETTINGS = QStringLiteral("Settings");
const QString FUND_CHALLENGE = QStringLiteral("FundChallenge");
constexpr double DAY_S = 86400.0;
// The room kept between a hidden start and the end of the data, used once the span after the
// earliest allowed start is at least this long. The start notice tells the trader the same figure
// of 40 days, so the two have to change together.
constexpr double FORTY_DAYS_S = 40 * DAY_S;
constexpr int GRID_PRICE_MARGIN_PX = 50;
constexpr int GRID_TIME_MARGIN_PX = 30;
// The fixed widths of update_chart_btn follow its three captions in _sync_training_replay_lock_ui:
// locked, waiting for the level to start, and plain update. A longer caption needs its width
// changed here.
constexpr int APPLY_LOCKED_WIDTH_PX = 82;
constexpr int APPLY_REQUIRED_WIDTH_PX = 112;
constexpr int APPLY_DEFAULT_WIDTH_PX = 68;

// A null thread, or one whose state cannot be read, counts as not running, so neither holds up a
// challenge start.
bool thread_running(QThread* thread) {
    try {
        return thread && thread->isRunning();
    } catch (...) {
        log_caught_failure("thread state");
        return false;
    }
}

// The first and last time of a tick frame's datetime column.
std::pair<std::optional<DateTime>, std::optional<DateTime>> frame_range(const frame::FramePtr& data) {
    // The whole column is scanned, so the rows need not be sorted. Nulls and times that do not
    // convert are skipped, and a column that is not a datetime gives an empty pair. Both bounds
    // are set by the first usable row, so they are present or absent together.
    if (!data || data->is_empty() || !data->has_column("datetime")) return {};
    std::optional<DateTime> lo, hi;
    const frame::Column& times = data->column("datetime");
    for (int64_t i = 0; i < times.size(); ++i) {
        if (times.is_null(i) || !times.type().is_datetime()) continue;
        const std::optional<DateTime> t =
            DateTime::from_epoch_micros_checked(unit_to_micros(times.i64()[size_t(i)], times.type().unit));
        if (!t) continue;
        if (!lo || *t < *lo) lo = t;
        if (!hi || *t > *hi) hi = t;
    }
    return {lo, hi};
}

}  // namespace

// ---- strict mode ----

bool VavororeZiz::_fund_challenge_can_start_strict(bool show_message) {
    // The order matters: data_processor is dereferenced only after _has_loaded_data() has said
    // yes. The file name is needed as well as the data, because the challenge locks its source.
    const bool loaded = _has_loaded_data() && data_processor->current_file() && !data_processor->current_file()->isEmpty();
    if (!loaded) {
        if (show_message)
            show_popup(ui_choice("Hãy tải và chọn một mã dữ liệu trước khi bật Luyện Thi Quỹ.\n\nSau khi Challenge bắt "
                                 "đầu, mã dữ liệu sẽ bị khóa cho tới khi bạn kết thúc Challenge.",
                                 "Load and select a dataset before enabling Funded Challenge Practice.\n\nOnce the "
                                 "Challenge starts, the dataset is locked until the Challenge ends."),
                       ui_choice("Cần chọn dữ liệu", "Dataset required"));
        return false;
    }
    for (QThread* thread : {data_session->loader(), dataset_catalogue->sync_thread()}) {
        if (!thread_running(thread)) continue;
        if (show_message)
            show_popup(ui_choice("Đang có tác vụ tải/cập nhật dữ liệu. Hãy chờ tác vụ hoàn tất rồi bật Luyện Thi Quỹ.",
                                 "A data load/update task is still running. Wait for it to finish before enabling the "
                                 "Funded Challenge."),
                       ui_choice("Dữ liệu đang cập nhật", "Data update in progress"));
        return false;
    }
    return true;
}

// Picks the hidden start and returns it with the days of data left after it. An empty first member
// means that no start exists and the caller must refuse; a remainder of 0.0 beside a real time is
// a valid answer for data with no span.
std::pair<std::optional<DateTime>, double> VavororeZiz::_choose_fund_challenge_random_anchor() {
    if (!_has_loaded_data()) return {std::nullopt, 0.0};
    std::optional<DateTime> data_min, data_max;
    try {
        data_min = data_processor->global_min_date();
        data_max = data_processor->global_max_date();
        // The processor's own bounds are preferred, and the frame is scanned only when one of them
        // is missing. A bound that is already known is kept, so the two ends may come from
        // different sources.
        if (!data_min || !data_max) {
            const auto [lo, hi] = frame_range(data_processor->data());
            if (!data_min) data_min = lo;
            if (!data_max) data_max = hi;
        }
    } catch (...) {
        log_caught_failure("VavororeZiz::_choose_fund_challenge_random_anchor");
        return {std::nullopt, 0.0};
    }
    if (!data_min) return {std::nullopt, 0.0};
    if (!data_max || *data_max <= *data_min) return {data_min, 0.0};
    // With more than two days of data the first day is left out, so the start has at least a day
    // of candles behind it. Shorter data may start at its very first time.
    const DateTime min_anchor =
        DateTime::seconds_between(*data_max, *data_min) > 2 * DAY_S ? data_min->add_seconds(DAY_S) : *data_min;
    // The latest start allowed. With 100 days of data, min_anchor is day 1, full_span is 99 days
    // and upper is day 60, which leaves at least 40. With 11 days the span is 10, under the forty,
    // so upper is halfway, at day 6. With exactly 41 days upper equals min_anchor, the draw below
    // is skipped and the start is day 1.
    const double full_span = DateTime::seconds_between(*data_max, min_anchor);
    const DateTime upper =
        full_span >= FORTY_DAYS_S ? data_max->add_seconds(-FORTY_DAYS_S) : min_anchor.add_seconds(full_span * 0.5);
    DateTime anchor = min_anchor;
    if (upper > min_anchor) {
        const double offset_sec = program_random().uniform(0.0, DateTime::seconds_between(upper, min_anchor));
        anchor = min_anchor.add_seconds(offset_sec);
        constexpr int64_t MINUTE_US = 60'000'000;
        const int64_t us = anchor.micros();
        // Rounds down to the whole minute. The second modulo keeps the remainder positive for
        // times before 1970: -30 s has the remainder -30, which becomes 30, and the result is -60
        // s rather than 0. Rounding down moves the start away from the end of the data, so the
        // forty days are kept.
        anchor = *DateTime::from_epoch_micros_checked(us - ((us % MINUTE_US) + MINUTE_US) % MINUTE_US);
    }
    const double remaining_days = std::max(0.0, DateTime::seconds_between(*data_max, anchor) / DAY_S);
    return {TimeUtils::normalize_time(TimeValue(anchor)), remaining_days};
}

// Applies strict mode to a challenge that is already active; it does not switch one on. With
// randomize it draws a new hidden start and moves the replay there. Without it the replay stays
// put and only the source lock, the random-jump switch and the controls are brought in line. False
// means that strict mode is not active or the start was refused.
bool VavororeZiz::_activate_fund_challenge_strict_mode(bool randomize) {
    if (!_fund_challenge_strict_active()) {
        _sync_fund_challenge_strict_ui();
        return false;
    }
    if (randomize && !_fund_challenge_can_start_strict(true)) return false;
    // The start point is found before anything changes: a challenge that cannot start leaves the
    // source lock, the level lock and the running replay as they were.
    std::optional<DateTime> anchor;
    double remaining_days = 0.0;
    if (randomize) {
        std::tie(anchor, remaining_days) = _choose_fund_challenge_random_anchor();
        if (!anchor) {
            show_popup(ui_choice("Không tìm được mốc dữ liệu hợp lệ để bắt đầu Challenge.",
                                 "No valid data point was found for the Challenge start."),
                       ui_choice("Không thể bắt đầu Challenge", "Cannot start Challenge"));
            return false;
        }
        // The start closes the practice orders (and a restart the failed run's) before it comes
        // here; one still open after its hidden start refuses it, the start kept hidden.
        if (_replay_move_refused(anchor, true)) return false;
    }
    config->ensure_section(FUND_CHALLENGE);
    // What the start changes before it moves the replay, to be put back when the move fails.
    const auto stored = [this](const char* section, const char* key) {
        return config->value(section == nullptr ? FUND_CHALLENGE : QString::fromLatin1(section), QString::fromLatin1(key));
    };
    // An absent option stays distinct from an empty one: the snapshot holds no value for it, and
    // put_back then removes the option instead of writing an empty text.
    const std::optional<QString> before_source = stored(nullptr, "locked_source");
    const std::optional<QString> before_anchor = stored(nullptr, "random_anchor");
    const std::optional<QString> before_days = stored(nullptr, "random_remaining_days");
    const std::optional<QString> before_jump_setting =
        config->has_section(SETTINGS) ? stored("Settings", "random_jump_enabled") : std::nullopt;
    const bool before_jump = random_jump_enabled;
    // Taken before _clear_training_replay_lock below, which would otherwise leave nothing to
    // restore.
    const LevelReplayLock before_lock = _level_progress.replay_lock();
    const bool before_lock_handled = _training_replay_completion_handled;
    // Puts back the settings, the random-jump switch and the training lock, not the play state of
    // charts paused on the way. The values are restored first, then saved, and the controls are
    // synced last because they are drawn from that state. The snapshots are captured by reference,
    // so this must not outlive the call.
    const auto put_back = [&] {
        const auto restore = [this](const QString& section, const char* key, const std::optional<QString>& value) {
            if (value)
                config->set(section, QString::fromLatin1(key), *value);
            else
                config->remove_option(section, QString::fromLatin1(key));
        };
        restore(FUND_CHALLENGE, "locked_source", before_source);
        restore(FUND_CHALLENGE, "random_anchor", before_anchor);
        restore(FUND_CHALLENGE, "random_remaining_days", before_days);
        if (config->has_section(SETTINGS)) restore(SETTINGS, "random_jump_enabled", before_jump_setting);
        random_jump_enabled = before_jump;
        _level_progress.restore_replay_lock(before_lock);
        _training_replay_completion_handled = before_lock_handled;
        _save_training_replay_lock_state();
        save_config();
        _sync_training_replay_lock_ui();
        _sync_fund_challenge_strict_ui();
    };
    // A new start takes the file now loaded as its source. A call without randomize keeps a source
    // already stored and fills in only a missing one, so reopening with another file loaded does
    // not shift the lock. An empty path is not written.
    const QString current_source = _fund_challenge_current_source_path();
    if (!current_source.isEmpty() && (randomize || _fund_challenge_locked_source_path().isEmpty()))
        config->set(FUND_CHALLENGE, QStringLiteral("locked_source"), current_source);
    random_jump_enabled = false;
    try {
        if (config->has_section(SETTINGS)) config->set(SETTINGS, QStringLiteral("random_jump_enabled"), QStringLiteral("False"));
    } catch (...) {
        log_caught_failure("VavororeZiz::_activate_fund_challenge_strict_mode (random jump setting)");
    }
    if (randomize) {
        try {
            _clear_training_replay_lock(true);
        } catch (...) {
            log_caught_failure("VavororeZiz::_activate_fund_challenge_strict_mode (clearing the training lock)");
        }
        // The loop walks a copy, so a change to `charts` while one is being paused cannot disturb
        // it. Each chart has its own try, so one that fails to pause does not keep the others
        // running.
        for (ChartWidget* chart : std::vector<ChartWidget*>(charts)) {
            try {
                if (chart && chart->is_backtest_running()) chart->pause_backtest();
            } catch (...) {
                log_caught_failure("VavororeZiz::_activate_fund_challenge_strict_mode (pausing a chart)");
            }
        }
        is_running = false;
        _show_run_pause_icon(false);
        // Besides recording the start, a non-empty random_anchor is what
        // _clear_fund_challenge_strict_state later reads to know that this challenge moved the
        // replay. It is written before the move, and put_back undoes it if the move fails.
        config->set(FUND_CHALLENGE, QStringLiteral("random_anchor"), anchor->to_qstring());
        config->set(FUND_CHALLENGE, QStringLiteral("random_remaining_days"), fixed_point_text(remaining_days, 2));
        // update_start_date returns at once while strict mode is active unless this flag is up, so
        // without it the challenge's own move would be refused. It must come down on the failing
        // path as well as here below, or later date changes would pass the lock.
        _fund_challenge_internal_replay_change = true;
        try {
            const QDateTime qdt = TimeUtils::to_qdatetime(anchor);
            if (qdt.isValid()) _safe_set_start_date(qdt);
            refresh_chart_instantly(80, true);
        } catch (...) {
            // The replay could not move to the start point: no challenge runs from a point it
            // never reached, so the locks go back to what they were and the trader is told once.
            _fund_challenge_internal_replay_change = false;
            // The reason is copied into a string before put_back runs, since putting back may
            // throw and handle an exception of its own. The popup must still tell the trader why
            // the start failed.
            const QString why = detail::what_of(std::current_exception());
            write_core_line(QStringLiteral("fund challenge start: the replay did not move to the start point: ") + why);
            try {
                // Guarded separately: a failure while restoring is logged, and the popup and the
                // false result still follow.
                put_back();
            } catch (...) {
                write_core_line(QStringLiteral("fund challenge start: putting the locks back: ") +
                                detail::what_of(std::current_exception()));
            }
            show_popup(ui_choice("Không thể chuyển Replay tới mốc bắt đầu của Challenge:\n",
                                 "The Replay could not move to the Challenge start point:\n") +
                           ui_text(why) +
                           ui_choice("\n\nNguồn dữ liệu, mốc Replay và khóa luyện tập được giữ như trước.",
                                     "\n\nThe data source, the Replay point and the practice lock stay as they were."),
                       ui_choice("Không thể bắt đầu Challenge", "Cannot start Challenge"));
            return false;
        }
        _fund_challenge_internal_replay_change = false;
        show_popup(ui_choice("Challenge đã bắt đầu tại một mốc ngẫu nhiên và mốc này đã bị khóa.\n\n• Không thể đổi mã / "
                             "file dữ liệu\n• Không thể cập nhật hoặc cắt lại Replay\n• Không thể lùi nến\n• Ngày/giờ "
                             "thật được ẩn\n• Nếu dữ liệu đủ dài, điểm bắt đầu luôn cách cuối dữ liệu ít nhất 40 ngày",
                             "The Challenge has started from a hidden random point and that point is now locked.\n\n• "
                             "Dataset/file cannot be changed\n• Replay cannot be updated or recut\n• Candles cannot be "
                             "rewound\n• Exact calendar time is hidden\n• When enough data exists, the start point is "
                             "always at least 40 days before the dataset end"),
                   ui_choice("Challenge · Chế độ nghiêm ngặt", "Challenge · Strict mode"));
    }
    save_config();
    _sync_fund_challenge_strict_ui();
    return true;
}

// Forgets the stored source and start of a challenge and brings the screen up to date. It does not
// end the challenge: the controls are synced from _fund_challenge_strict_active(), so they stay
// locked unless that is already false when this is called.
void VavororeZiz::_clear_fund_challenge_strict_state() {
    // A challenge that moved the replay to its start point leaves it where the challenge stood.
    bool moved_replay = false;
    try {
        // Read before the keys are blanked below, which would erase the answer. A text of spaces
        // alone counts as no start point.
        moved_replay = config && !config->value(FUND_CHALLENGE, QStringLiteral("random_anchor"))
                                      .value_or(QString())
                                      .trimmed()
                                      .isEmpty();
        if (config && config->has_section(FUND_CHALLENGE)) {
            for (const char* key : {"locked_source", "random_anchor", "random_remaining_days"})
                config->set(FUND_CHALLENGE, QString::fromLatin1(key), QString());
            save_config();
        }
    } catch (...) {
        log_caught_failure("VavororeZiz::_clear_fund_challenge_strict_state");
    }
    // The sync comes before the redraw, so the charts are no longer told to hide their time when
    // their legends are drawn again.
    _sync_fund_challenge_strict_ui();
    if (!moved_replay) return;
    // Shown at once, paused too: every legend with its time again, the REPLAY field at the point
    // the replay goes on from, the order buttons at its quote.
    for (ChartWidget* chart : std::vector<ChartWidget*>(charts)) {
        try {
            chart->redraw_keeping_view();
        } catch (...) {
            log_caught_failure("VavororeZiz::_clear_fund_challenge_strict_state (redrawing a chart)");
        }
    }
    if (start_date_edit && !charts.empty()) {
        const QDateTime point = TimeUtils::to_qdatetime(charts.front()->current_time());
        if (point.isValid()) {
            // The field only reports where the replay stands. With its signals blocked, setting it
            // is not taken for a date chosen by the trader.
            const QSignalBlocker quiet(start_date_edit);
            start_date_edit->setDateTime(point);
        }
    }
    _refresh_order_quotes();
}

// ---- time privacy ----

void VavororeZiz::_apply_fund_challenge_time_privacy(bool enabled) {
    const bool strict = enabled;
    // The same hide_labels_axes switch has two strengths. During level training it hides the time
    // alone; outside training it hides the price side too. A challenge hides the time whatever the
    // switch says.
    const bool training_hide_time_app = _level_progress.training_on() && hide_labels_axes;
    const bool manual_hide_all = hide_labels_axes && !_level_progress.training_on();
    const bool hide_time = strict || training_hide_time_app || manual_hide_all;
    const std::tuple<bool, bool, bool> privacy_state{strict, training_hide_time_app, manual_hide_all};
    // Whether the price axis and the time axis show, in that order. A challenge with the switch
    // off gives {true, false}: prices stay and times go. The switch outside training gives {false,
    // false}, and with nothing hidden it is {true, true}.
    const std::pair<bool, bool> axis_state{!manual_hide_all, !hide_time};

    // Charts come from both the list and the open windows, since either may hold one the other
    // lacks. A window with another kind of widget casts to null and is dropped, and a chart found
    // twice is handled once.
    std::vector<ChartWidget*> collected;
    const auto collect = [&](ChartWidget* chart) {
        if (chart && std::find(collected.begin(), collected.end(), chart) == collected.end()) collected.push_back(chart);
    };
    for (ChartWidget* chart : charts) collect(chart);
    try {
        if (mdi_area)
            for (QMdiSubWindow* sub : mdi_area->subWindowList()) collect(qobject_cast<ChartWidget*>(sub->widget()));
    } catch (...) {
        log_caught_failure("VavororeZiz::_apply_fund_challenge_time_privacy (listing the windows)");
    }

    for (ChartWidget* chart : collected) {
        try {
            const auto previous = chart->fund_challenge_privacy_applied();
            chart->set_fund_challenge_hide_time_axis(strict || training_hide_time_app);
            chart->set_hide_labels_axes(hide_labels_axes);
            if (chart->last_candle_label()) chart->last_candle_label()->setVisible(!manual_hide_all);
            if (chart->time_axis()) {
                if (chart->time_axis()->cross_time_label) chart->time_axis()->cross_time_label->setVisible(!hide_time);
                if (chart->time_axis()->cross_time_bg) chart->time_axis()->cross_time_bg->setVisible(!hide_time);
            }
            // The cheap setters above run on each call, so labels shown again in between are
            // hidden once more. The axis and grid work below is skipped for a chart that already
            // has this state.
            if (previous == privacy_state) continue;
            // The axes are compared on their own because different privacy states can share one
            // axis state: a challenge and training with hidden labels both give {true, false}, and
            // going from one to the other needs no axis change.
            if (chart->candle_plot() && chart->last_axis_visibility_state() != axis_state) {
                chart->candle_plot()->showAxis(QStringLiteral("right"), axis_state.first);
                chart->candle_plot()->showAxis(QStringLiteral("bottom"), axis_state.second);
                chart->record_axis_visibility(axis_state);
            }
            if (FixedGridItem* grid = chart->fixed_grid()) {
                // The grid keeps room for an axis only while that axis shows: 50 px on the right
                // for prices, 30 px below for times, and 0 where the axis is hidden. The pixmap is
                // rebuilt only when a margin really changes.
                const int right = manual_hide_all ? 0 : GRID_PRICE_MARGIN_PX;
                const int bottom = hide_time ? 0 : GRID_TIME_MARGIN_PX;
                const bool changed = grid->margin_right != right || grid->margin_bottom != bottom;
                grid->margin_right = right;
                grid->margin_bottom = bottom;
                if (changed) grid->update_pixmap();
            }
            // Recorded only after the axes and grid are done. If one of those steps throws, the
            // old state stays and the next call tries this chart again.
            chart->record_fund_challenge_privacy(privacy_state);
            try {
                if (chart->candle_plot()) chart->candle_plot()->update();
            } catch (...) {
                log_caught_failure("VavororeZiz::_apply_fund_challenge_time_privacy (repainting the candles)");
            }
        } catch (...) {
            log_caught_failure("VavororeZiz::_apply_fund_challenge_time_privacy (one chart)");
        }
    }
}

// ---- the lock display ----

void VavororeZiz::_sync_fund_challenge_strict_ui() {
    // Everything below is derived from this one flag, so the function can be called again at any
    // time. Tooltips of the data and date controls are set only while locked;
    // _sync_training_replay_lock_ui words the date controls for the unlocked case.
    const bool active = _fund_challenge_strict_active();
    const QString strict_tip = ui_choice(
        "Đã khóa trong Luyện Thi Quỹ. Kết thúc Challenge để thay đổi dữ liệu hoặc mốc Replay.",
        "Locked during Funded Challenge. End the Challenge to change data or the Replay point.");
    if (file_combo) {
        file_combo->setEnabled(!active);
        if (active)
            file_combo->setToolTip(ui_choice("Mã dữ liệu đã khóa cho phiên Challenge hiện tại.",
                                             "The dataset is locked for the current Challenge."));
    }
    if (replay_date_group) replay_date_group->setVisible(!active);
    if (start_date_edit) {
        start_date_edit->setEnabled(!active);
        if (active) start_date_edit->setToolTip(strict_tip);
    }
    if (update_chart_btn) {
        update_chart_btn->setVisible(!active);
        update_chart_btn->setEnabled(!active);
        if (active) update_chart_btn->setToolTip(strict_tip);
    }
    if (replay_point_btn) {
        replay_point_btn->setVisible(!active);
        replay_point_btn->setEnabled(!active);
        if (active) replay_point_btn->setToolTip(strict_tip);
    }
    if (rewind_btn) {
        if (active) {
            rewind_btn->setEnabled(false);
            rewind_btn->setToolTip(ui_choice("Challenge chỉ cho phép Replay tiến về phía trước.",
                                             "Challenge Replay is forward-only."));
        } else {
            // Outside a challenge, rewinding can still be withheld: it stays off while the trading
            // system has lock funding enabled.
            const bool deposit_control = trading_system && trading_system->lock_funding_enabled;
            rewind_btn->setEnabled(!deposit_control);
            rewind_btn->setToolTip(ui_text("Lùi 1 nến"));
        }
    }
    if (offset_input) {
        if (active) {
            // Saved only once per challenge, because this sync runs repeatedly. With an offset of
            // "15", the first run stores "15" and shows "0"; a second run without the check would
            // store that "0" and lose the trader's value. The reset after restoring lets the next
            // challenge save afresh.
            if (!_fund_challenge_prev_offset) _fund_challenge_prev_offset = offset_input->text();
            offset_input->setText(ui_text("0"));
            offset_input->setReadOnly(true);
            offset_input->setToolTip(ui_choice("Offset bị khóa ở 0 trong Challenge để tránh nhìn dữ liệu tương lai.",
                                               "Offset is locked at 0 during the Challenge to prevent future-data "
                                               "leakage."));
        } else {
            offset_input->setReadOnly(false);
            offset_input->setToolTip(ui_text("Cài đặt thời gian lệch giữa biểu đồ phụ và master (phút)"));
            if (_fund_challenge_prev_offset) {
                offset_input->setText(*_fund_challenge_prev_offset);
                _fund_challenge_prev_offset.reset();
            }
        }
    }
    _apply_fund_challenge_time_privacy(active);
}

void VavororeZiz::_sync_training_replay_lock_ui() {
    // `required` says that the level asks for a confirmed start, `locked` that the current
    // symbol's start is already fixed. Together they give the three looks of the controls: locked,
    // which is tested first, then waiting for START LV, then free.
    const bool required = _training_date_lock_required();
    if (_level_progress.replay_lock().active && !required) {
        // A lock the level no longer asks for goes; its announcement comes back here without it
        // and sets the controls.
        _level_progress.clear_replay_lock();
        try {
            if (config && config->has_section(SETTINGS)) {
                _level_progress.write_replay_lock(*config);
                save_config();
            }
        } catch (...) {
            log_caught_failure("VavororeZiz::_sync_training_replay_lock_ui (clearing the stored lock)");
        }
        return;
    }
    // Stays false if the check throws, which leaves the date field and its button disabled rather
    // than usable without data.
    bool has_data = false;
    try {
        has_data = _has_loaded_data();
    } catch (...) {
        log_caught_failure("VavororeZiz::_sync_training_replay_lock_ui (loaded data)");
    }
    const bool locked = _training_replay_locked_for_current_symbol();
    if (start_date_edit) {
        start_date_edit->setEnabled(has_data && !locked);
        start_date_edit->setToolTip(
            locked ? ui_text("Mốc bắt đầu đã khóa trong Level Training.\nHãy replay tiến tới cuối dữ liệu hoặc chuyển "
                             "sang mã khác để chọn mốc mới.")
            : required ? ui_choice("Chọn ngày/giờ bắt đầu LV, sau đó bấm BẮT ĐẦU LV để xác nhận.\nReplay và MUA/BÁN "
                                   "đang chờ bước này.",
                                   "Choose a start date/time, then click START LV to confirm.\nReplay and BUY/SELL are "
                                   "waiting for this step.")
                       : ui_text("Chọn mốc thời gian bắt đầu Replay"));
    }
    if (update_chart_btn) {
        update_chart_btn->setEnabled(has_data && !locked);
        if (locked) {
            update_chart_btn->setText(ui_choice("Đang luyện", "Training"));
            update_chart_btn->setFixedWidth(APPLY_LOCKED_WIDTH_PX);
            // Takes the window's font again, since the START LV state makes this button bold and
            // that would otherwise carry over. The free state below does the same.
            update_chart_btn->setFont(font());
            update_chart_btn->setToolTip(ui_choice("Đã khóa mốc Replay. Hoàn thành dữ liệu hiện tại để mở lại.",
                                                   "Replay point locked. Finish the current data to choose another."));
        } else if (required) {
            update_chart_btn->setText(ui_choice("BẮT ĐẦU LV", "START LV"));
            update_chart_btn->setFixedWidth(APPLY_REQUIRED_WIDTH_PX);
            QFont bold = update_chart_btn->font();
            bold.setBold(true);
            update_chart_btn->setFont(bold);
            update_chart_btn->setToolTip(
                ui_choice("Bước 1: Chọn ngày/giờ Replay.\nBước 2: Nhấn BẮT ĐẦU LV để xác nhận.\nLệnh và Replay chỉ mở "
                          "khóa sau khi xác nhận.",
                          "Step 1: Choose a Replay date/time.\nStep 2: Press START LV to confirm.\nTrading and Replay "
                          "unlock after confirmation."));
        } else {
            update_chart_btn->setText(ui_choice("Cập nhật", "Update"));
            update_chart_btn->setFixedWidth(APPLY_DEFAULT_WIDTH_PX);
            update_chart_btn->setFont(font());
            update_chart_btn->setToolTip(ui_choice("Áp dụng mốc Replay đã chọn", "Apply the selected Replay point"));
        }
    }
    if (replay_point_btn) {
        replay_point_btn->setEnabled(!locked);
        replay_point_btn->setToolTip(locked ? ui_text("Replay Point đang khóa trong Level Training.")
                                            : ui_text("Chọn nến làm điểm Replay\nDi chuột đến nến cần chọn và click trái"));
    }
    if (required && !locked) {
        const QString tip = ui_choice(detail::LEVEL_NOT_STARTED_VI, detail::LEVEL_NOT_STARTED_EN);
        for (detail::LevelStartGuidedButton* button : {run_pause_btn, btn_buy, btn_sell}) {
            if (!button) continue;
            // Off, as the lock tick asks while the level waits: the button stays enabled for the
            // level's guide and knows it is held so, so that the tick after the wait gives Play
            // and forward back together.
            button->setEnabled(false);
            button->setToolTip(tip);
        }
        // Marks the hint as shown while the level waits for its start; the other branch calls
        // _drop_level_start_hint once that wait is over.
        _level_start_hint_shown = true;
        // A lock that holds BUY and SELL is still named before the hint, until the tick says it ended.
        if (_order_lock_shown) _tell_order_lock(_order_lock_shown);
    } else {
        _drop_level_start_hint();
    }
    // Comes last so that the challenge wins: the lines above may have enabled the date field and
    // the buttons by the training rules, and an active challenge disables them again.
    if (_fund_challenge_strict_active()) _sync_fund_challenge_strict_ui();
}

}  // namespace tessaro
