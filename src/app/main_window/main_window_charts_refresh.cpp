// The instant refresh of a chart at a new replay start: the checks, the bars (the fast re-cut of
// the chart's own bars when it applies, else a resample, with one widening of a thin data
// window), and the deferred replacement that puts them on the chart in place or builds the first
// chart window.

#include "app/charts/chart_window_rules.h"
#include "app/charts/custom_mdi_sub_window.h"
#include "app/main_window.h"
#include "app/main_window/main_window_charts_p.h"
#include "app/main_window/main_window_layout_p.h"
#include "chart/chart_widget.h"
#include "data/data_processor.h"
#include "drawing/drawing_tools_manager.h"
#include "platform/base/core_log.h"
#include "platform/ini/ini_file.h"
#include "support/themes.h"
#include "support/ui_catalogue.h"
#include "support/ui_text.h"
#include "trading/trading_desk.h"
#include "trading/trading_system.h"
#include "widgets/level_start_guided_button.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QDateTimeEdit>
#include <QMdiArea>
#include <QSignalBlocker>
#include <QTimer>

#include <algorithm>

namespace tessaro {

namespace {

constexpr int MIN_REFRESH_DELAY_MS = 50;
constexpr int FOLLOW_UP_SNAP_MS = 90;
constexpr int64_t THIN_WINDOW_BARS = 80;
constexpr double MAX_WINDOW_BEFORE_DAYS = 365.0;

// What the refresh hands to its deferred step; the chart and its window are weak, so a chart
// released in between is never used.
struct PendingReplace {
    bool had_chart = false;
    QPointer<ChartWidget> old_chart;
    QPointer<QWidget> old_sub;
    long long old_index = 0;
    bool old_is_master = true;
    std::optional<DateTime> new_start;
    QString timeframe;
    frame::FramePtr resampled_data;
    // The fund challenge's start moves the whole replay: the master is re-cut and every follower
    // stands on its new tick at once, with the order buttons at its quote.
    bool whole_replay = false;
    // A start point the trader does not choose (the challenge's, a level's confirmed one): its
    // landing is saved as a booking.
    bool start_point = false;
};

// The followers put on the master's new tick and drawn there; the order buttons at its quote.
void bring_followers_to_master(VavororeZiz& w) {
    const std::vector<ChartWidget*> list = w.chart_list();
    for (size_t i = 1; i < list.size(); ++i) {
        try {
            w._advance_follower(list[i]);
            w._snap_chart_to_replay_anchor(list[i], true);
        } catch (...) {
            log_caught_failure("VavororeZiz::refresh_chart_instantly (a follower to the new point)");
        }
    }
    w._refresh_order_quotes();
}

// The drawing palette with no mode highlighted.
void clear_palette(DrawingPalette* palette) {
    if (!palette) return;
    for (auto& [mode, button] : palette->drawing_buttons) {
        button->setChecked(false);
        button->setStyleSheet(QString());
    }
}

void drop_tick_caches(const std::vector<ChartWidget*>& charts, bool stale_generation) {
    for (ChartWidget* chart : charts) {
        chart->mark_tick_arrays_stale();
        if (stale_generation) chart->mark_data_window_stale();
    }
}

void replace_chart(VavororeZiz& w, const PendingReplace& p) {
    const QString symbol = w.engine() ? w.engine()->symbol() : QString();
    const QString title = ui_text(chart_window_title(symbol, p.timeframe, p.old_index + 1));
    const auto follow_up_snap = [&w](ChartWidget* chart) {
        w._snap_chart_to_replay_anchor(chart, true);
        QPointer<VavororeZiz> window(&w);
        QTimer::singleShot(FOLLOW_UP_SNAP_MS, chart, [window, chart] {
            if (window) window->_snap_chart_to_replay_anchor(chart, true);
        });
    };
    try {
        ChartWidget* chart = nullptr;
        if (p.had_chart) {
            chart = p.old_chart;
            if (!chart) return;  // released since the refresh: nothing to re-cut
            try {
                chart->backtest_timer()->stop();
            } catch (...) {
                log_caught_failure("VavororeZiz::refresh_chart_instantly (stopping the old chart's replay)");
            }
            chart->mark_backtest_running(false);
            chart->set_bars(p.resampled_data);
            chart->set_data_window_generation(w.processor() ? w.processor()->window_generation() : 0);
            chart->set_start_date(p.new_start.value_or(chart->start_date()));
            chart->set_timeframe(p.timeframe);
            ChartWidget::ReplayCursor& cursor = chart->edit_cursor();
            cursor.current_time = p.new_start;
            cursor.last_reference_time.reset();
            cursor.last_close_price.reset();
            cursor.current_ask_price.reset();
            cursor.tick_idx.reset();
            cursor.last_processed_idx.reset();
            chart->_forget_candle_rows();
            chart->forget_candle_caches();
            chart->mark_redraw_due();
            chart->set_scrolled_to_history(false);
            chart->mark_full_update_due();
            chart->mark_indicators_dirty();
            chart->initialize_backtest(TimeValue(p.new_start));
            follow_up_snap(chart);
            if (auto* sub = qobject_cast<QMdiSubWindow*>(p.old_sub.data())) {
                detail::set_window_title(sub, title);
                try {
                    if (w.chart_area()) w.chart_area()->setActiveSubWindow(sub);
                } catch (...) {
                    log_caught_failure("VavororeZiz::refresh_chart_instantly (activating the re-cut window)");
                }
            }
            w.make_chart_active(chart);
            if (p.old_is_master) w.set_master_time(p.new_start);
        } else {
            chart = new ChartWidget(p.resampled_data, p.new_start.value_or(DateTime()), p.timeframe,
                                    w.trading_desk(), &w.chart_host());
            detail::clear_engine_chart_on_destroy(chart, w.trading_desk(), &w);
            detail::connect_chart_to_window(chart, &w);
            chart->set_master(p.old_is_master);
            // Built before it was the master, the chart primed its replay without telling the desk.
            if (chart->is_master() && w.trading_desk() && chart->last_close_price() && chart->current_ask_price())
                w.trading_desk()->place_quote(chart->last_close_price(), chart->current_ask_price(), chart->current_time());
            chart->set_btn_auto_trade(w.auto_trade_button());
            chart->set_lot_size_input(w.lot_size_box());
            chart->set_close_order_dialog_factory(w._chart_close_dialog_factory());  // positions panel
            auto* sub = new CustomMdiSubWindow(w.chart_sub_window_host(), chart);
            sub->setWidget(chart);
            sub->setWindowTitle(title);
            if (w.chart_area()) w.chart_area()->addSubWindow(sub);
            sub->showMaximized();
            w.insert_chart(size_t(p.old_index), chart);
            w.make_chart_active(chart);
            try {
                if (w.chart_area()) w.chart_area()->setActiveSubWindow(sub);
            } catch (...) {
                log_caught_failure("VavororeZiz::refresh_chart_instantly (activating the new window)");
            }
            // Charts added since the refresh follow the new master, which is the only one: an
            // earlier master gives up the clock and its followers.
            for (ChartWidget* other : std::vector<ChartWidget*>(w.chart_list())) {
                if (other == chart) continue;
                try {
                    if (other->is_master()) {
                        other->pause_backtest();
                        other->set_master(false);
                        detail::hand_over_pending_orders(other, chart);
                        QObject::disconnect(other, &ChartWidget::endTimeChanged, nullptr, nullptr);
                        QObject::disconnect(other, &ChartWidget::crosshairTimeChanged, nullptr, nullptr);
                    }
                    detail::connect_follower(chart, other);
                } catch (...) {
                    log_caught_failure("VavororeZiz::refresh_chart_instantly (rewiring a follower)");
                }
            }
            chart->apply_chart_theme(theme_from_settings(*w.settings()));
            follow_up_snap(chart);
            if (p.old_is_master) w.set_master_time(p.new_start);
        }
        detail::tick_timeframe_button(w.timeframe_buttons(), p.timeframe);
        clear_palette(w.drawing_palette());
        try {
            chart->update_position_hlines();
        } catch (...) {
            log_caught_failure("VavororeZiz::refresh_chart_instantly (position lines)");
        }
        if (p.whole_replay && chart->is_master()) bring_followers_to_master(w);
    } catch (const std::exception& e) {
        log_caught_failure("VavororeZiz::refresh_chart_instantly (replacing the chart)");
        w.show_popup(ui_text(QStringLiteral("Lỗi refresh biểu đồ:\n") + QString::fromUtf8(e.what())));
        w.set_chart_tool_mode(std::nullopt);
    }
}

void do_safe_replace(VavororeZiz& w, const PendingReplace& p) {
    replace_chart(w, p);
    // Saved where it lands, not where it was asked: a save taken before the move writes the old
    // time beside the settings.ini that locks the new one. Taken whatever the replacement did, so
    // the booking the click told of is settled by what stands.
    if (!p.start_point) return;
    try {
        w._start_point_move_ended();
    } catch (...) {
        log_caught_failure("VavororeZiz::refresh_chart_instantly (saving the start point)");
    }
}

}  // namespace

frame::FramePtr VavororeZiz::_fast_resample_existing_chart_to_time(ChartWidget* chart, const QString& timeframe,
                                                                   const TimeValue& end_time) {
    try {
        if (!chart || chart->timeframe() != timeframe) return nullptr;
        DataProcessor* dp = data_processor.get();
        if (dp && dp->windowed() && chart->data_window_generation() != dp->window_generation()) return nullptr;
        const frame::FramePtr bars = chart->bars();
        if (!bars || bars->height() == 0 || !bars->has_column("datetime")) return nullptr;
        const std::optional<DateTime> anchor = TimeUtils::normalize_time(chart->current_time());
        const std::optional<DateTime> end = TimeUtils::normalize_time(end_time);
        if (!anchor || !end || *end > *anchor) return nullptr;
        if (!dp) return nullptr;
        const std::optional<DateTime> bar_start = bar_bucket_start(timeframe, *end);
        if (!bar_start) return nullptr;
        const frame::FramePtr ticks = dp->filtered_data();
        if (!ticks || ticks->height() == 0) return nullptr;
        TickArraysPtr arrays = chart->tick_arrays();
        if (chart->tick_arrays_source() != ticks || !arrays || chart->time_array().empty()) {
            arrays = dp->get_tick_arrays(ticks);
            chart->_timeline_take_arrays(ticks, arrays);
        }
        return recut_with_partial_bar(bars, *arrays, *bar_start, *end);
    } catch (const std::exception&) {
        log_caught_failure("VavororeZiz::_fast_resample_existing_chart_to_time");
        return nullptr;
    }
}

void VavororeZiz::_enable_auto_y_before_date_jump(const TimeValue& target_time) {
    const std::optional<DateTime> target = TimeUtils::normalize_time(target_time);
    for (ChartWidget* chart : std::vector<ChartWidget*>(charts)) {
        if (!chart || chart->auto_adjust_y()) continue;
        const std::optional<DateTime> current = TimeUtils::normalize_time(chart->current_time());
        if (target && current == target) continue;
        chart->toggle_auto_y();
    }
}

void VavororeZiz::refresh_chart_instantly(int delay_ms, bool challenge_internal, bool internal_reaction) {
    const bool internal = challenge_internal || internal_reaction;
    if (_fund_challenge_strict_active() && !(challenge_internal || _fund_challenge_internal_replay_change)) {
        show_popup(ui_choice("Không thể cập nhật/cắt lại mốc Replay khi Challenge đang chạy.",
                             "The Replay start/cut point cannot be changed while the Challenge is active."),
                   ui_choice("Replay đã khóa", "Replay locked"));
        return;
    }
    if (_training_replay_locked_for_current_symbol() && !internal) {
        show_popup(ui_text(QStringLiteral("Mốc Replay đã khóa trong Level Training.\n\nHãy tiếp tục replay tới cuối dữ "
                                          "liệu hoặc chuyển sang mã khác để chọn mốc mới.")),
                   ui_text(QStringLiteral("Mốc Replay đã khóa")));
        return;
    }
    const bool is_running_now =
        std::any_of(charts.begin(), charts.end(), [](ChartWidget* c) { return c->is_backtest_running(); });
    if (is_running_now) {
        if (!internal && _level_training_waiting_for_start()) {
            for (ChartWidget* chart : std::vector<ChartWidget*>(charts)) {
                try {
                    if (chart->is_backtest_running()) chart->pause_backtest();
                } catch (...) {
                    log_caught_failure("VavororeZiz::refresh_chart_instantly (pausing a chart)");
                }
            }
            try {
                _show_run_pause_icon(false);
                if (equity_update_timer) equity_update_timer->stop();
            } catch (...) {
                log_caught_failure("VavororeZiz::refresh_chart_instantly (showing the replay paused)");
            }
        } else {
            show_popup(ui_text(QStringLiteral("Không thể cập nhật biểu đồ!\n\nLý do: Hệ thống Replay đang chạy.\n→ Vui "
                                              "lòng nhấn nút 'Tạm dừng' (Pause) trước khi cập nhật.")));
            return;
        }
    }
    DataProcessor* dp = data_processor.get();
    if (!dp || !dp->filtered_data() || dp->filtered_data()->height() == 0) {
        show_popup(ui_text(QStringLiteral("Không có dữ liệu! Vui lòng chọn lại ngày bắt đầu và ấn cập nhật lại")));
        return;
    }

    PendingReplace p;
    ChartWidget* old_chart = nullptr;
    // The challenge's start point, and any point asked for while another chart's window is active,
    // is the replay's: the master, the replay's clock, is re-cut there in its own timeframe (the
    // checked button names the active chart's) and takes the followers with it. A follower re-cut
    // alone would be put back on the master's time at its next step: the replay would not have
    // moved, and nothing would have said so.
    const bool follower_active = active_chart && !charts.empty() && active_chart.data() != charts.front() &&
                                 std::find(charts.begin(), charts.end(), active_chart.data()) != charts.end();
    p.whole_replay = (challenge_internal || follower_active) && !charts.empty();
    if (p.whole_replay)
        old_chart = charts.front();
    else if (active_chart && std::find(charts.begin(), charts.end(), active_chart.data()) != charts.end())
        old_chart = active_chart;
    else if (!charts.empty())
        old_chart = charts.front();
    p.timeframe = QStringLiteral("M1");
    if (p.whole_replay && !old_chart->timeframe().isEmpty())
        p.timeframe = old_chart->timeframe();
    else if (tf_button_group && tf_button_group->checkedButton())
        p.timeframe = tf_button_group->checkedButton()->text();
    else if (old_chart && !old_chart->timeframe().isEmpty())
        p.timeframe = old_chart->timeframe();
    if (start_date_edit) p.new_start = TimeUtils::normalize_time(start_date_edit->dateTime());
    // Before anything moves: no chart is re-cut to a time before an order that stands open, nor
    // past a level of one that the ticks in between reach (the challenge's hidden start is
    // checked by its own start). A refresh that waits for its look is asked again with its answer.
    if (_replay_move_refused(p.new_start, challenge_internal)) return;
    if (!challenge_internal &&
        _replay_forward_checked(p.new_start, [this, delay_ms, challenge_internal, internal_reaction] {
            refresh_chart_instantly(delay_ms, challenge_internal, internal_reaction);
        }) != ForwardCheck::Clear)
        return;

    bool commit_training_anchor = false;
    if (_training_date_lock_required() && !internal) {
        if (!_confirm_training_replay_anchor(p.new_start)) return;
        commit_training_anchor = true;
    }

    bool data_window_changed = false;
    if (dp->windowed()) {
        try {
            const bool need_context = !dp->window_has_required_context(TimeValue(p.new_start), p.timeframe);
            data_window_changed = dp->ensure_window_for_time(TimeValue(p.new_start), need_context, p.timeframe);
        } catch (const std::exception& e) {
            // The ticks at hand are another time's: a chart cut from them would show a wrong date
            // as the one asked for. The chart stays as it is and the trader is told why.
            write_core_line(QStringLiteral("[Charts] the tick window for %1 cannot be read: %2")
                                .arg(p.new_start ? QString::fromStdString(p.new_start->isoformat(' ')) : QString(),
                                     QString::fromUtf8(e.what())));
            show_failure_popup(detail::fill_template(QStringLiteral("Không chuyển được tới thời điểm đã chọn:\n{0}\n\nBiểu đồ giữ nguyên vị trí."),
                                             {QString::fromUtf8(e.what())}),
                       QStringLiteral("Lỗi"));
            return;
        }
        if (data_window_changed) {
            if (desk) desk->set_tick_data(dp->data());
            drop_tick_caches(charts, false);
        }
    }

    p.had_chart = old_chart != nullptr;
    p.old_chart = old_chart;
    if (old_chart) {
        const auto it = std::find(charts.begin(), charts.end(), old_chart);
        p.old_index = it != charts.end() ? it - charts.begin() : 0;
        p.old_is_master = old_chart->is_master();
        p.old_sub = old_chart->parentWidget();
    }

    clear_all_modes(old_chart);
    current_mode.reset();
    last_sync_time.reset();
    master_speed = 1;
    // A refusal below leaves the master's bars as they were, so the master time goes back too.
    const std::optional<DateTime> previous_master_time = master_time;
    if (p.old_is_master) master_time = p.new_start;

    try {
        frame::FramePtr bars;
        if (!data_window_changed) bars = _fast_resample_existing_chart_to_time(old_chart, p.timeframe, TimeValue(p.new_start));
        if (!bars || bars->height() == 0) bars = dp->resample_data(p.timeframe, ResampleEnd(p.new_start), true);
        if (dp->windowed() && bars && bars->height() > 0 && bars->height() < THIN_WINDOW_BARS) {
            const std::optional<DateTime> global_min = dp->global_min_date();
            if (!global_min || (p.new_start && *p.new_start > global_min->add_seconds(86400.0))) {
                double before_now = dp->window_before_days();
                if (!(before_now != 0.0) || std::isnan(before_now)) before_now = 1.0;
                dp->widen_window_before(std::min(std::max(before_now * 2.0, before_now + 2.0), MAX_WINDOW_BEFORE_DAYS));
                if (dp->ensure_window_for_time(TimeValue(p.new_start), true, p.timeframe)) {
                    if (desk) desk->set_tick_data(dp->data());
                    drop_tick_caches(charts, true);
                    bars = dp->resample_data(p.timeframe, ResampleEnd(p.new_start), true);
                }
            }
        }
        if (!bars || bars->height() == 0) {
            master_time = previous_master_time;
            show_popup(ui_text(QStringLiteral("Không có dữ liệu cho khung thời gian này")));
            return;
        }
        p.resampled_data = bars;
    } catch (const std::exception& e) {
        log_caught_failure("VavororeZiz::refresh_chart_instantly (processing the data)");
        master_time = previous_master_time;
        show_popup(ui_text(QStringLiteral("Lỗi xử lý dữ liệu: ") + QString::fromUtf8(e.what())));
        return;
    }

    p.start_point = challenge_internal || commit_training_anchor;
    if (commit_training_anchor) {
        _start_point_move_asked();
        _commit_training_replay_lock(p.new_start);
    }
    _enable_auto_y_before_date_jump(TimeValue(p.new_start));
    QTimer::singleShot(std::max(MIN_REFRESH_DELAY_MS, delay_ms), this, [this, p] { do_safe_replace(*this, p); });
}

// Drawing tools: the chart's armed tool ends, the palette and the mode clear.
void VavororeZiz::clear_all_modes(ChartWidget* chart) {
    // The tool ends with the points and the rubber band of a drawing under way.
    if (auto* tools = chart ? dynamic_cast<drawing::DrawingToolsManager*>(chart->drawing_manager()) : nullptr)
        tools->set_drawing_mode(std::nullopt);
    else if (chart && chart->drawing_manager())
        chart->drawing_manager()->drawing_mode.reset();
    clear_palette(drawing_popup);
    current_mode.reset();
}

}  // namespace tessaro
