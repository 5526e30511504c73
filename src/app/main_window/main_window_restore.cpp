// The restore that follows every load of a data file: the replay anchor and timeframe from the
// file's workspace or symbol-state file, then stages on single-shot timers behind the overlay
// (start point, master chart, positions and account, the charts' looks, the window's layout) and
// a closing step that refreshes the tables, redraws the order overlays and ends the overlay.
// A later load replaces a run: every stage checks that its run is still the current one.

#include "app/account_bar/account_bar.h"
#include "app/charts/chart_window_rules.h"
#include "app/positions/positions_panel.h"
#include "app/history/history_panel.h"
#include "app/main_window.h"
#include "app/workspace_store/workspace_store.h"
#include "chart/chart_widget.h"
#include "data/data_processor.h"
#include "data/tick_arrays.h"
#include "data/bars.h"
#include "persistence/workspace_file.h"
#include "platform/base/core_log.h"
#include "platform/ini/ini_text.h"
#include "support/time_utils.h"
#include "support/ui_text.h"
#include "trading/trading_desk.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QDateTimeEdit>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QSignalBlocker>
#include <QTimer>

#include <algorithm>

namespace tessaro {

namespace {

inline constexpr int STAGE_PREPARE_TIME_DELAY_MS = 20;
inline constexpr int STAGE_BUILD_CHART_DELAY_MS = 25;
inline constexpr int STAGE_RESTORE_CORE_DELAY_MS = 70;
inline constexpr int STAGE_VISUALS_DELAY_MS = 20;
inline constexpr int STAGE_FINISH_DELAY_MS = 25;
inline constexpr int SECOND_SNAP_DELAY_MS = 120;
inline constexpr int LATE_TABLE_REFRESH_DELAY_MS = 250;
inline constexpr int OVERLAY_PASS_DELAYS_MS[] = {80, 220, 500};

struct PostLoadRestoreRun {
    long long id = 0;
    QString current_file;
    std::optional<json::Document> workspace;
    double time_offset_hours = 0.0;
    std::optional<DateTime> loaded_time;
    // The per-file state was written after the workspace: its account stays (RestorePoint).
    bool account_from_state = false;
    // The per-file state holds the deposit and withdrawal totals.
    bool state_holds_funding_totals = false;
    bool finished = false;

    const json::Value* workspace_value() const { return workspace ? &*workspace : nullptr; }
};

bool non_empty_object(const json::Value* v) { return v && v->IsObject() && v->MemberCount() > 0; }

// Whether applying the workspace set the account's deposit and withdrawal totals.
bool workspace_holds_funding_totals(const json::Value* workspace) {
    const json::Value* account = non_empty_object(workspace) ? json::find(*workspace, "account") : nullptr;
    return non_empty_object(account) && json::find(*account, "total_deposited");
}

std::optional<DateTime> frame_bound(const TickFrame& data, bool upper) {
    if (!data || data->height() == 0 || !data->has_column("datetime")) return std::nullopt;
    const TimeArray times = time_array_of(data->column("datetime"));
    const auto span = times.values.span();
    if (span.empty()) return std::nullopt;
    const auto [lo, hi] = std::minmax_element(span.begin(), span.end());
    return DateTime::from_epoch_micros_checked(unit_to_micros(upper ? *hi : *lo, times.unit));
}

std::optional<DateTime> last_frame_time(const TickFrame& data) {
    if (!data || data->height() == 0 || !data->has_column("datetime")) return std::nullopt;
    const TimeArray times = time_array_of(data->column("datetime"));
    const auto span = times.values.span();
    if (span.empty()) return std::nullopt;
    return DateTime::from_epoch_micros_checked(unit_to_micros(span.back(), times.unit));
}

void report_swallowed(const char* where) {
    try {
        throw;
    } catch (const std::exception& e) {
        write_core_line(QStringLiteral("Session restore, %1: %2").arg(QString::fromLatin1(where), QString::fromUtf8(e.what())));
    } catch (...) {
        write_core_line(QStringLiteral("Session restore, %1 failed").arg(QString::fromLatin1(where)));
    }
}

}  // namespace

void VavororeZiz::_restore_later(int delay_ms, std::function<void()> step) {
    if (_options.dialogs.restore_scheduler) {
        _options.dialogs.restore_scheduler(delay_ms, std::move(step));
        return;
    }
    QTimer::singleShot(delay_ms, this, std::move(step));
}

void VavororeZiz::set_tf_button(const QString& timeframe) {
    if (!tf_button_group) return;
    const QSignalBlocker blocker(tf_button_group);
    for (QAbstractButton* button : tf_button_group->buttons()) {
        if (button->text() == timeframe) {
            button->setChecked(true);
            return;
        }
    }
}

void VavororeZiz::restore_after_load() {
    auto run = std::make_shared<PostLoadRestoreRun>();
    run->id = _restore_runs.begin_run();

    // 1-3. What there is to restore.
    run->current_file = data_processor && data_processor->current_file() ? *data_processor->current_file() : QString();
    if (run->current_file.isEmpty()) {
        _restore_runs.end_run(run->id);
        _finish_restore_overlay();
        return;
    }
    std::optional<QString> state_path;
    try {
        state_path = _symbol_state_path_for_file(run->current_file);
        run->workspace = _load_workspace_v2(run->current_file);
    } catch (...) {
        report_swallowed("reading the saved state");
    }
    const bool state_exists = state_path && QFileInfo::exists(*state_path);
    if (!state_exists && !non_empty_object(run->workspace_value())) {
        // A workspace file that could not be read may be all that was saved: it is told all the same.
        try {
            RestoredFiles files;
            if (const std::optional<QString> unreadable = _set_aside_unreadable_workspace(run->current_file, nullptr))
                files.workspace = RestoredFile{*unreadable, true, {}, {}, {}};
            _settle_restored_account(files);
        } catch (...) {
            report_swallowed("setting the unreadable workspace file aside");
        }
        _carry_funding_booked_without_file(false);
        _restore_runs.end_run(run->id);
        _finish_restore_overlay();
        return;
    }

    // 4-7. The symbol-state file (an unreadable one counts as one without BacktestState) and the
    // workspace, which wins where it holds a value.
    std::optional<SavedSymbolState> saved_state;
    if (state_exists) {
        const ini::ReadResult read = ini::read_ini_file(*state_path, ini::Dialect::symbol_state());
        const QString section = QStringLiteral("BacktestState");
        if (read.ok() && read.document.has_section(section)) {
            saved_state = SavedSymbolState{
                read.document.get(section, QStringLiteral("last_current_time")),
                read.document.get(section, QStringLiteral("display_vietnam_time_at_save"), QStringLiteral("false")),
                read.document.get(section, QStringLiteral("last_timeframe")),
                read.document.get(section, QStringLiteral("save_mark"))};
            run->state_holds_funding_totals =
                read.document.value(QStringLiteral("AccountState"), QStringLiteral("total_deposited")).has_value();
        }
    }
    const RestorePoint point =
        WorkspaceStore::restore_point(run->workspace_value(), saved_state, _display_vietnam_time_setting());
    // The next save's mark is above both files' whichever the clock says now.
    if (workspace_store) {
        for (const StoredSaveMark& stored : {WorkspaceStore::workspace_save_mark(run->workspace_value()),
                                             WorkspaceStore::state_save_mark(saved_state)})
            if (stored.mark) workspace_store->saw_save_mark(*stored.mark);
    }
    run->account_from_state = point.account_from_state;
    if (point.account_from_state)
        write_core_line(QStringLiteral("Session restore of %1: the per-file state was saved after the workspace file; "
                                       "its account is restored")
                            .arg(QFileInfo(run->current_file).fileName()));
    std::optional<DateTime> anchor = point.anchor;
    run->time_offset_hours = point.time_offset_hours;
    const QString saved_timeframe = point.timeframe;

    // 8-9. Data to restore onto, and the overlay.
    if (!data_processor->data() || data_processor->data()->height() == 0) {
        _carry_funding_booked_without_file(false);
        _restore_runs.end_run(run->id);
        _finish_restore_overlay();
        return;
    }
    _show_restore_overlay(QStringLiteral("Đang chuẩn bị phiên làm việc…"));
    // The overlay never stays up for a run that does not end: it is handed back after the limit.
    const long long run_id = run->id;
    QTimer::singleShot(_restore_runs.limit_ms(), this, [this, run] {
        if (run->finished || !_restore_runs.current(run->id)) return;
        write_core_line(QStringLiteral("Session restore of %1 did not end in %2 ms; the overlay is closed")
                            .arg(run->current_file)
                            .arg(_restore_runs.limit_ms()));
        _restore_runs.end_run(run->id);
        _finish_restore_overlay();
    });

    // 10-13. Anchor inside the data.
    if (!anchor) {
        try {
            if (start_date_edit) anchor = TimeUtils::normalize_time(start_date_edit->dateTime());
        } catch (...) {
            log_caught_failure("VavororeZiz::restore_after_load (anchor from the start date box)");
        }
        if (!anchor) anchor = last_frame_time(data_processor->data());
    }
    const std::optional<DateTime> lower = data_processor->global_min_date() ? data_processor->global_min_date()
                                                                          : frame_bound(data_processor->data(), false);
    const std::optional<DateTime> upper = data_processor->global_max_date() ? data_processor->global_max_date()
                                                                          : frame_bound(data_processor->data(), true);
    if (anchor && lower && *anchor < *lower) anchor = lower;
    if (anchor && upper && *anchor > *upper) anchor = upper;
    master_time = anchor;
    _restore_runs.resume_at(anchor);
    run->loaded_time = anchor;

    // 14. The timeframe the start date and the chart take.
    if (!saved_timeframe.isEmpty()) set_tf_button(saved_timeframe);

    // 15. The stages, each bound to this run.
    auto alive = [this, run_id] { return _restore_runs.current(run_id); };
    auto stage_finalize = [this, run, alive] {
        if (!alive()) return;
        _set_restore_status(QStringLiteral("Đang hoàn tất giao diện…"));
        try {
            _restore_workspace_ui_state(run->workspace_value());
        } catch (...) {
            report_swallowed("the window state");
        }
        _restore_later(STAGE_FINISH_DELAY_MS, [this, run, alive] {
            if (!alive()) return;
            run->finished = true;
            _restore_runs.end_run(run->id);
            try {
                positions_panel->update_positions_table();
                history_panel->update_history_table(true);
                account_bar->update_equity_label();
            } catch (...) {
                report_swallowed("the tables");
            }
            try {
                _refresh_restored_order_overlays(true);
            } catch (...) {
                report_swallowed("the order overlays");
            }
            try {
                _cancel_stranded_challenge_orders();
            } catch (...) {
                report_swallowed("cancelling the pending orders a stopped challenge left");
            }
            try {
                _close_stranded_challenge_positions();
            } catch (...) {
                report_swallowed("closing the positions a stopped challenge left open");
            }
            _restore_runs.end_safe_mode();
            _finish_restore_overlay();
            try {
                ChartWidget* chart = active_chart ? active_chart.data() : (charts.empty() ? nullptr : charts.front());
                if (chart) {
                    _snap_chart_to_replay_anchor(chart, true);
                    QPointer<ChartWidget> bound = chart;
                    _restore_later(SECOND_SNAP_DELAY_MS, [this, bound] {
                        if (bound) _snap_chart_to_replay_anchor(bound, true);
                    });
                }
            } catch (...) {
                report_swallowed("the snap");
            }
            _restore_later(LATE_TABLE_REFRESH_DELAY_MS, [this] { refresh_all_tables_and_stats(); });
        });
    };
    auto stage_restore_visuals = [this, run, alive, stage_finalize] {
        if (!alive()) return;
        try {
            const json::Value* ws = run->workspace_value();
            const json::Value* chart_list = non_empty_object(ws) ? json::find(*ws, "charts") : nullptr;
            if (chart_list && chart_list->IsArray() && !chart_list->Empty()) {
                _set_restore_status(QStringLiteral("Đang khôi phục workspace nhiều biểu đồ…"));
                _restore_workspace_charts_v2(ws, run->time_offset_hours, stage_finalize);
            } else {
                _restore_visual_state_staged(run->current_file, run->time_offset_hours, stage_finalize);
            }
        } catch (...) {
            report_swallowed("the charts' looks");
            _restore_later(0, stage_finalize);
        }
    };
    auto stage_restore_core = [this, run, alive, stage_restore_visuals] {
        if (!alive()) return;
        _set_restore_status(QStringLiteral("Đang khôi phục lệnh và tài khoản…"));
        // Each file's account stands in for what the other file's refuses (the symbol-state
        // file's is taken by its reader, for the workspace's step after it).
        const json::Value* workspace = run->workspace_value();
        try {
            if (const std::optional<QString> path = _loaded_workspace_path(workspace))
                _stand_ins_from_workspace = std::make_shared<const StoredAccount>(
                    WorkspaceStore::stored_account(workspace, run->time_offset_hours, *path));
        } catch (...) {
            report_swallowed("the workspace account beside the symbol state");
        }
        // Each restore holds the stop-out anew, from what each file gave the account: what it now
        // lacks and what the account it puts back lacked when it was saved.
        if (desk) desk->hold_stop_out_for({});
        RestoredFiles files;
        files.account_from_state = run->account_from_state;
        std::optional<QString> workspace_unreadable;
        try {
            workspace_unreadable = _set_aside_unreadable_workspace(run->current_file, run->workspace_value());
        } catch (...) {
            report_swallowed("setting the unreadable workspace file aside");
        }
        try {
            files.state = load_symbol_state(run->current_file, false, true, run->time_offset_hours);
        } catch (...) {
            report_swallowed("the symbol state");
            // A file its reader rejected gave nothing; it is told as a workspace that cannot be read.
            try {
                if (const std::optional<QString> state_path = _symbol_state_path_for_file(run->current_file))
                    files.state = _set_aside_unreadable_state(*state_path);
            } catch (...) {
                report_swallowed("setting the unreadable symbol state aside");
            }
        }
        try {
            if (!run->account_from_state) {
                files.workspace = _apply_workspace_core_v2(workspace, run->time_offset_hours);
            } else if (_stand_ins_from_workspace) {
                // Its account is not taken: its copy is kept aside, and what it refused of the
                // account is no loss.
                _set_aside_refused(_stand_ins_from_workspace->path, _stand_ins_from_workspace->refused);
                files.workspace = RestoredFile{_stand_ins_from_workspace->path, false,
                                               _stand_ins_from_workspace->refused, {}, {}};
            }
        } catch (...) {
            report_swallowed("the workspace account");
        }
        if (!files.workspace && workspace_unreadable) files.workspace = RestoredFile{*workspace_unreadable, true, {}, {}, {}};
        _stand_ins_from_workspace.reset();
        _stand_ins_from_state.reset();
        try {
            _settle_restored_account(files);
        } catch (...) {
            report_swallowed("what the account lacks");
        }
        _carry_funding_booked_without_file(
            run->state_holds_funding_totals ||
            (!run->account_from_state && workspace_holds_funding_totals(run->workspace_value())));
        _restore_later(STAGE_VISUALS_DELAY_MS, stage_restore_visuals);
    };
    auto stage_build_chart = [this, run, alive, stage_restore_core] {
        if (!alive()) return;
        _set_restore_status(QStringLiteral("Đang dựng biểu đồ phiên trước…"));
        try {
            if (!charts.empty()) {
                const std::vector<ChartWidget*> old_charts = charts;
                for (ChartWidget* chart : old_charts) {
                    try {
                        if (auto* window = qobject_cast<QMdiSubWindow*>(chart ? chart->parentWidget() : nullptr)) {
                            if (mdi_area) mdi_area->removeSubWindow(window);
                            window->close();
                        }
                    } catch (...) {
                        report_swallowed("closing an old chart");
                    }
                }
                charts.clear();
                active_chart = nullptr;
            }
            add_new_chart();
            // A new master opens at the REPLAY field, which holds whole seconds, on the bars
            // completed before it. The saved point is a tick inside a bar: the master is cut again
            // up to that tick, its bar still forming, and the master time is that tick, so that
            // the followers (put on the master's time) stand on it too, as they did at the save.
            ChartWidget* master = charts.empty() ? nullptr : charts.front();
            if (master && run->loaded_time) {
                std::optional<int64_t> max_bars;
                if (_restore_runs.at_startup()) max_bars = startup_bar_limit(master->timeframe());
                const frame::FramePtr bars =
                    data_processor->resample_data(master->timeframe(), ResampleEnd(run->loaded_time), true, max_bars);
                if (bars && bars->height() > 0) {
                    master->set_bars(bars);
                    master->_forget_candle_rows();
                    master->forget_candle_caches();
                    master->mark_full_update_due();
                }
                master_time = run->loaded_time;
                master->initialize_backtest(TimeValue(*run->loaded_time));
            }
        } catch (...) {
            report_swallowed("building the chart");
            run->finished = true;
            _restore_runs.end_run(run->id);
            _finish_restore_overlay();
            return;
        }
        _restore_later(STAGE_RESTORE_CORE_DELAY_MS, stage_restore_core);
    };
    auto stage_prepare_time = [this, run, alive, stage_build_chart] {
        if (!alive()) return;
        try {
            _set_restore_status(QStringLiteral("Đang chuẩn bị mốc Replay…"));
            const QDateTime qdt = TimeUtils::to_qdatetime(run->loaded_time);
            if (qdt.isValid()) _safe_set_start_date(qdt);
        } catch (...) {
            report_swallowed("the start date");
        }
        _restore_later(STAGE_BUILD_CHART_DELAY_MS, stage_build_chart);
    };
    _restore_later(STAGE_PREPARE_TIME_DELAY_MS, stage_prepare_time);
}

void VavororeZiz::_refresh_restored_order_overlays(bool repeat) {
    auto pass = [this] {
        const std::vector<ChartWidget*> copy = charts;
        for (ChartWidget* chart : copy) {
            if (!chart) continue;
            const std::function<void()> steps[] = {
                [chart] {
                    chart->set_need_refresh_positions(true);
                    chart->set_need_refresh_trades(true);
                },
                [chart] { chart->refresh_overlays(true); },
                [chart] { chart->update_position_hlines(); },
                [chart] { chart->update_sl_tp_lines(); },
                [chart] { chart->update_trailing_sl_lines_only(); },
                [chart] { chart->_sync_position_line_label_positions(); },
                [chart] { chart->update(); },
            };
            for (const std::function<void()>& step : steps) {
                try {
                    step();
                } catch (...) {
                    report_swallowed("an order overlay step");
                }
            }
        }
    };
    pass();
    if (!repeat) return;
    for (int delay_ms : OVERLAY_PASS_DELAYS_MS) _restore_later(delay_ms, pass);
}

void VavororeZiz::_safe_set_start_date(const QDateTime& value) {
    if (!value.isValid() || !start_date_edit) return;
    start_date_edit->blockSignals(true);
    try {
        start_date_edit->setDateTime(value);
        update_start_date(value);
    } catch (...) {
        start_date_edit->blockSignals(false);
        throw;
    }
    start_date_edit->blockSignals(false);
}

}  // namespace tessaro
