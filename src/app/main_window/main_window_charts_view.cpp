// A chart's view and look as the chart windows set them: the snap to the replay anchor, the
// synchronisation of the followers to the master's time after a one-candle step, and the capture
// and restore of a chart's look for the workspace.

#include "app/charts/chart_look_managers.h"
#include "app/charts/chart_window_rules.h"
#include "app/main_window.h"
#include "chart/chart_widget.h"
#include "data/data_processor.h"
#include "platform/base/core_log.h"
#include "platform/base/error.h"
#include "trading/trading_desk.h"
#include "trading/trading_system.h"

#include <algorithm>

namespace tessaro {

namespace {

// Moves charts to a replay moment and turns a chart's look into JSON and back. The snap and the
// follower sync share one path: a time is turned into a bar row, the row sets the replay bar and
// the start index, and only then are the visible rows taken and drawn. Capture writes a record
// that restore reads by the same keys, with indicators and drawings passing through the look
// managers when there are any. Failures in the guarded steps are logged, so one bad list, overlay
// or follower chart does not stop the rest.
constexpr int DEFAULT_NUM_CANDLES = 200;

json::Value empty_list() { return json::Value(rapidjson::kArrayType); }

// A manager's list, or an empty one when it gives no list or fails.
template <typename F>
json::Value listed_or_empty(F&& read) {
    try {
        json::Value list = read();
        // Anything but an array falls through to the empty list, so callers can store the result
        // under a list key without checking its type.
        if (list.IsArray()) return list;
    } catch (...) {
        log_caught_failure("ChartLookManagers (reading a list)");
    }
    return empty_list();
}

}  // namespace

// These base versions do nothing: with them a capture holds two empty arrays and a restore adds
// nothing to the chart.
json::Value ChartLookManagers::indicator_configs(ChartWidget&, json::Allocator&) { return empty_list(); }
json::Value ChartLookManagers::drawing_objects(ChartWidget&, json::Allocator&) { return empty_list(); }
void ChartLookManagers::load_and_add_indicators(ChartWidget&, const json::Value&) {}
void ChartLookManagers::load_and_add_objects(ChartWidget&, const json::Value&, double) {}

// Returns without touching the chart when there is no data, no rows or no "datetime" column.
// Otherwise the chart is moved to its replay bar and redrawn; `force_y` additionally fits the
// price axis to the visible rows once.
void VavororeZiz::_snap_chart_to_replay_anchor(ChartWidget* chart, bool force_y) {
    if (!chart) return;
    const frame::FramePtr data = chart->bars();
    if (!data || data->height() == 0 || !data->has_column("datetime")) return;
    const std::optional<DateTime> current_time = TimeUtils::normalize_time(chart->current_time());
    // A replay bar the chart already has is kept. Only a missing one is worked out, from the
    // chart's current time or, without a usable time, as the last row: 500 rows give 499.
    if (!chart->backtest_idx()) {
        long long anchor = data->height() - 1;
        if (current_time) {
            try {
                const TimeArray times = time_array_of(data->column("datetime"));
                anchor = anchor_bar_index(times.values.span(), times.unit, current_time);
            } catch (const std::exception&) {
                log_caught_failure("VavororeZiz::_snap_chart_to_replay_anchor");
                anchor = data->height() - 1;
            }
        }
        chart->set_replay_bar(anchor);
    }
    // The dereference relies on the replay bar being set by now, either beforehand or in the block
    // above.
    chart->set_start_idx(snap_start_index(*chart->backtest_idx(), chart->num_candles()));
    chart->set_scrolled_to_history(false);
    chart->end_scroll();
    chart->set_history_exhausted_left(false);
    // The caches are dropped before the visible rows are taken and drawn, so the redraw does not
    // start from candles of the earlier position.
    chart->forget_candle_caches();
    chart->mark_full_update_due();
    chart->set_plot_data(chart->get_visible_data());
    // With nothing visible the drawing steps are skipped, but the new replay bar, start index and
    // cleared scroll flags stay.
    if (!chart->plot_data() || chart->plot_data()->height() == 0) return;
    chart->_tv_sync_time_axis(chart->plot_data());
    chart->update_plot(true);
    chart->_tv_apply_x_range(true);
    if (force_y) chart->_tv_fit_visible_y_once(chart->plot_data());
    // Session boxes and overlays have a try block each, so a failure in the first still lets the
    // second refresh. Exceptions from the steps above are not caught here and reach the caller.
    try {
        chart->_sync_session_rect_vertical_range();
    } catch (const std::exception&) {
        log_caught_failure("VavororeZiz::_snap_chart_to_replay_anchor (session boxes)");
    }
    try {
        chart->refresh_overlays(true);
    } catch (const std::exception&) {
        log_caught_failure("VavororeZiz::_snap_chart_to_replay_anchor (overlays)");
    }
}

void VavororeZiz::sync_all_charts_to_current_time() {
    // This also keeps `front()` below from being called on an empty list.
    if (charts.size() < 2) return;
    ChartWidget* master = charts.front();
    if (!master->current_time()) return;
    const std::optional<DateTime> master_at = TimeUtils::normalize_time(master->current_time());
    if (!master_at) return;
    // The loop runs over a copy, so a change to `charts` during a redraw cannot invalidate its
    // iterators.
    const std::vector<ChartWidget*> followers(charts.begin() + 1, charts.end());
    for (ChartWidget* chart : followers) {
        try {
            chart->edit_cursor().current_time = master_at;
            // The forming bar is shown on every timeframe, M1 included, so every follower shows
            // the master's moment.
            chart->set_bars(data_processor->resample_data(chart->timeframe(), ResampleEnd(master_at), true));
            // A follower left without bars has already taken the master's time, but its replay
            // bar, quote and plot are not updated here.
            if (!chart->bars()) continue;
            chart->set_bars(TimeUtils::normalize_dataframe(chart->bars(), "datetime"));
            if (chart->bars()->height() == 0) continue;
            const TimeArray bar_times = time_array_of(chart->bars()->column("datetime"));
            chart->set_replay_bar(anchor_bar_index(bar_times.values.span(), bar_times.unit, master_at));

            const frame::FramePtr& ticks = data_processor->filtered_data();
            if (ticks && ticks->height() > 0) {
                const TimeArray tick_times = time_array_of(ticks->column("datetime"));
                // The tick row is looked up separately from the bar row: the same moment has a
                // different index in the ticks than in the follower's resampled bars.
                const long long row = anchor_bar_index(tick_times.values.span(), tick_times.unit, master_at);
                ChartWidget::ReplayCursor& cursor = chart->edit_cursor();
                cursor.last_close_price = ticks->column("bid").as_double(row);
                cursor.current_ask_price = ticks->column("ask").as_double(row);
                if (chart->desk()) chart->desk()->set_quote(chart->last_close_price(), chart->current_ask_price());
            }
            // Puts the replay bar about half a window from the left edge, never starting below row
            // 0. With 200 candles, bar 500 starts at 400, while bar 30 would give -70 and starts
            // at 0.
            chart->set_start_idx(std::max(0LL, *chart->backtest_idx() - static_cast<long long>(chart->num_candles() * 0.5)));
            chart->set_plot_data(chart->get_visible_data());
            chart->update_plot(true);
        } catch (const std::exception&) {
            // This chart keeps what was set; the next one is synchronised.
            log_caught_failure("VavororeZiz::sync_all_charts_to_current_time (one chart)");
        }
    }
}

// A null chart still gives a full record with the defaults: candlestick, 200 candles, automatic
// scaling and two empty lists.
json::Document VavororeZiz::_capture_chart_visual_state(ChartWidget* chart) {
    json::Document state;
    state.SetObject();
    json::Allocator& a = state.GetAllocator();
    json::Value indicators = empty_list();
    json::Value objects = empty_list();
    QString mode = QStringLiteral("candlestick");
    int num_candles = DEFAULT_NUM_CANDLES;
    bool auto_y = true;
    if (chart) {
        if (!chart->chart_mode().isEmpty()) mode = chart->chart_mode();
        if (chart->num_candles() != 0) num_candles = chart->num_candles();
        auto_y = chart->auto_adjust_y();
        if (chart_look_managers) {
            // The managers are handed the document's own allocator because the returned values end
            // up inside `state` and must live as long as it does.
            indicators = listed_or_empty([&] { return chart_look_managers->indicator_configs(*chart, a); });
            objects = listed_or_empty([&] { return chart_look_managers->drawing_objects(*chart, a); });
        }
    }
    // AddMember moves the value in, so `indicators` and `objects` are null afterwards and must not
    // be read again.
    state.AddMember("indicators", indicators, a);
    state.AddMember("objects", objects, a);
    state.AddMember("chart_mode", json::make_string(mode, a), a);
    state.AddMember("num_candles", json::Value(num_candles), a);
    state.AddMember("auto_adjust_y", json::Value(auto_y), a);
    return state;
}

void VavororeZiz::_restore_chart_visual_state(ChartWidget* chart, const json::Value* state, double time_offset_hours) {
    if (!chart || !state || state->IsNull()) return;
    // An empty object, array or string counts as no saved look and leaves the chart as it is.
    // Other non-records, such as a number or a filled array, go on to the error below.
    if ((state->IsObject() && state->MemberCount() == 0) || (state->IsArray() && state->Empty()) ||
        (state->IsString() && state->GetStringLength() == 0))
        return;
    const bool record = state->IsObject();
    const auto member = [&](std::string_view key) { return record ? json::find(*state, key) : nullptr; };

    chart->set_num_candles(restored_num_candles(member("num_candles")));
    // This throw is outside the try blocks, so the caller must expect it. The candle count has
    // already been set by then, from a null member.
    if (!record) throw Error(QStringLiteral("Trạng thái biểu đồ không phải bản ghi"));
    // The wish is left for a caller that restores the window state afterwards; the chart itself
    // always scales automatically after a restore.
    chart->setProperty("_restore_desired_auto_y", restored_auto_y(member("auto_adjust_y")));
    chart->set_auto_adjust_y(true);
    if (const std::optional<double> margin =
            restored_right_margin(member("right_margin_px"), chart->tv_right_margin_px()))
        chart->restore_tv_right_margin_px(*margin);
    try {
        chart->set_start_idx(chart->_tv_max_start_idx());
        chart->set_scrolled_to_history(false);
        chart->set_plot_data(chart->get_visible_data());
    } catch (const std::exception&) {
        log_caught_failure("VavororeZiz::_restore_chart_visual_state (view at the right edge)");
    }
    chart->restore_chart_mode(restored_chart_mode(member("chart_mode")));
    chart->mark_full_update_due();
    // Indicators and drawings are loaded independently, so a failure in one does not cost the
    // other. A missing or empty list loads nothing, and nothing here removes what the chart
    // already shows.
    if (chart_look_managers) {
        try {
            const json::Value* indicators = member("indicators");
            if (indicators && indicators->IsArray() && !indicators->Empty())
                chart_look_managers->load_and_add_indicators(*chart, *indicators);
        } catch (const std::exception&) {
            log_caught_failure("VavororeZiz::_restore_chart_visual_state (indicators)");
        }
        try {
            const json::Value* objects = member("objects");
            if (objects && objects->IsArray() && !objects->Empty())
                chart_look_managers->load_and_add_objects(*chart, *objects, time_offset_hours);
        } catch (const std::exception&) {
            log_caught_failure("VavororeZiz::_restore_chart_visual_state (drawings)");
        }
    }
    // The redraw comes last so that it covers the restored mode, indicators and drawings together.
    try {
        chart->mark_indicators_dirty();
        chart->update_plot(true);
    } catch (const std::exception&) {
        log_caught_failure("VavororeZiz::_restore_chart_visual_state (redraw)");
    }
}

}  // namespace tessaro
