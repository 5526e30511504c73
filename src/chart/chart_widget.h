#pragma once
// One price chart: the bars of one timeframe on a candle plot with a time axis, a price axis, a
// fixed pixel grid and a watermark, the state of its replay and view, and every overlay of the
// trading simulation. The main window creates one per chart window and keeps them in its chart
// list; the first is the master that drives the replay clock.
//
// Members are grouped by the concern that owns them; each concern's bodies live in its own file
// (chart_refresh.cpp, chart_replay.cpp, chart_trade_overlay.cpp, ...).

#include "chart/chart_host.h"
#include "chart/chart_replay.h"
#include "chart/chart_view_window.h"
#include "chart/close_order_dialog.h"
#include "chart/constants.h"
#include "chart/entry_drag_line.h"
#include "chart/fixed_grid_item.h"
#include "chart/pending_order.h"
#include "chart/pending_entry_line.h"
#include "chart/pending_order_dialog.h"
#include "chart/price_axis.h"
#include "chart/rounded_price_label.h"
#include "chart/sl_tp_lines.h"
#include "chart/slow_sl_tp_line.h"
#include "chart/time_axis.h"
#include "platform/frame/frame.h"
#include "platform/ini/ini_file.h"
#include "platform/plot/bar_item.h"
#include "platform/plot/curve_item.h"
#include "platform/plot/infinite_line.h"
#include "platform/plot/layout_widget.h"
#include "platform/plot/scatter_item.h"
#include "platform/plot/text_item.h"
#include "support/datetime.h"
#include "support/action_result.h"
#include "support/time_utils.h"
#include "data/tick_arrays.h"
#include "trading/ordered_map.h"
#include "trading/strategy_executor.h"
#include "trading/trading_chart.h"

#include <QElapsedTimer>
#include <QGraphicsRectItem>
#include <QIcon>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVariant>
#include <QWidget>

#include <array>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <unordered_map>
#include <vector>

class QDialog;
class QDoubleSpinBox;
class QGraphicsPolygonItem;

namespace tessaro {

namespace detail {
struct ReplayBars;
struct ReplayEngine;
class FadedLabel;
}
class TradingDesk;
class TradingSystem;
class DataProcessor;
struct PositionRecord;
struct Theme;


class ChartWidget : public QWidget, public TradingChart {
    Q_OBJECT
public:
    // ---- the view's state: readers and named members ----
    // Redraw requests and remembered states of the refresh.
    bool flags_changed() const { return _flags_changed; }
    // A display flag changed: the next refresh redraws the candles in full.
    void mark_flags_changed() { _flags_changed = true; }
    // The time privacy pass asks for the time axis hidden (strict replay, or level training's
    // hidden time), beside the host's own fund-challenge rule.
    bool fund_challenge_hide_time_axis() const { return _fund_challenge_hide_time_axis; }
    void set_fund_challenge_hide_time_axis(bool hide) { _fund_challenge_hide_time_axis = hide; }
    // The (price axis, time axis) shown state set last; none: unknown, the next refresh sets both.
    const std::optional<std::pair<bool, bool>>& last_axis_visibility_state() const {
        return _last_axis_visibility_state;
    }
    void record_axis_visibility(std::pair<bool, bool> shown) { _last_axis_visibility_state = shown; }
    void forget_axis_visibility() { _last_axis_visibility_state.reset(); }
    // The time privacy: the (strict, training hides time, hide all) switches applied last; none:
    // the next privacy pass applies its switches again.
    const std::optional<std::tuple<bool, bool, bool>>& fund_challenge_privacy_applied() const {
        return _fund_challenge_privacy_applied;
    }
    void record_fund_challenge_privacy(std::tuple<bool, bool, bool> applied) {
        _fund_challenge_privacy_applied = applied;
    }
    void forget_fund_challenge_privacy() { _fund_challenge_privacy_applied.reset(); }
    // The data processor's tick window the bars were cut from; -1: a window it no longer holds,
    // so that the quick re-cut from the chart's own bars is refused.
    long long data_window_generation() const { return _data_window_generation; }
    void set_data_window_generation(long long generation) { _data_window_generation = generation; }
    void mark_data_window_stale() { _data_window_generation = -1; }
    // The symbol of the engine the chart was made with; none without one.
    const std::optional<QString>& asset() const { return _asset; }
    // The candle plot and its price axis (none before setup_ui), and the theme applied last
    // (none before the first apply_chart_theme).
    plot::PlotItem* candle_plot() const { return _candle_plot; }
    PriceAxis* price_axis() const { return _price_axis; }
    const Theme* current_theme() const { return _current_theme; }

    // The window of bars drawn (null: absent) and the row of the bars it starts at.
    const frame::FramePtr& plot_data() const { return _plot_data; }
    void set_plot_data(frame::FramePtr window) { _plot_data = std::move(window); }
    long long start_idx() const { return _start_idx; }
    void set_start_idx(long long start) { _start_idx = start; }
    // How many bars the window holds.
    int num_candles() const { return _num_candles; }
    void set_num_candles(int count) { _num_candles = count; }
    // "candlestick" or "line". set_chart_mode switches and redraws; restore_chart_mode takes the
    // mode a saved session had as it is and leaves the drawing to the next refresh.
    const QString& chart_mode() const { return _chart_mode; }
    void restore_chart_mode(QString mode) { _chart_mode = std::move(mode); }
    // The timeframe changed a moment ago (the flag drops by itself a little later).
    bool just_changed_timeframe() const { return _just_changed_timeframe; }
    void set_just_changed_timeframe(bool changed) { _just_changed_timeframe = changed; }
    // The vertical range follows the visible bars; toggle_auto_y also updates the button.
    bool auto_adjust_y() const { return _auto_adjust_y; }
    void set_auto_adjust_y(bool on) { _auto_adjust_y = on; }
    // When the vertical range was fitted last (ms of the monotonic clock): the next fit waits for
    // the cooldown after it. Whether a fit is running.
    double last_adjust_time() const { return _last_adjust_time; }
    void set_last_adjust_time(double ms) { _last_adjust_time = ms; }
    bool is_adjusting() const { return _is_adjusting; }
    void set_adjusting(bool adjusting) { _is_adjusting = adjusting; }
    // The window was moved back from the latest bars.
    bool is_scrolled_to_history() const { return _is_scrolled_to_history; }
    void set_scrolled_to_history(bool scrolled) { _is_scrolled_to_history = scrolled; }
    // No older history is left to load in front of the bars.
    bool history_exhausted_left() const { return _history_exhausted_left; }
    void set_history_exhausted_left(bool exhausted) { _history_exhausted_left = exhausted; }
    // The free space right of the last bar, in pixels. _set_tv_right_margin_px clamps it and
    // applies it to the view; restore_tv_right_margin_px takes a saved value as it is.
    double tv_right_margin_px() const { return _tv_right_margin_px; }
    void restore_tv_right_margin_px(double px) { _tv_right_margin_px = px; }
    // A light navigation refresh is running: the full refresh waits for the burst to end.
    bool tv_nav_light_active() const { return _tv_nav_light_active; }
    void set_tv_nav_light_active(bool active) { _tv_nav_light_active = active; }
    // A pan of the view is running (from the press to the release).
    bool is_scrolling() const { return _is_scrolling; }
    void begin_scroll() { _is_scrolling = true; }
    void end_scroll() { _is_scrolling = false; }

    // Items of the two modes and the volume's view box; none until first drawn.
    plot::BarItem* up_bars() const { return _up_bars; }
    plot::BarItem* down_bars() const { return _down_bars; }
    plot::CurveItem* close_line() const { return _close_line; }
    plot::ViewBox* volume_viewbox() const { return _volume_viewbox; }
    // The bid line and the tags of the bid and the ask (update_close_price_line).
    const QPointer<plot::InfiniteLine>& bid_line() const { return _bid_line; }
    const QPointer<RoundedPriceLabel>& bid_label() const { return _bid_label; }
    const QPointer<RoundedPriceLabel>& ask_label() const { return _ask_label; }
    // Tags on the price axis that update_price_labels_position keeps at their prices: entry
    // tags by entry price, SL/TP and trailing-stop tags by line key at their `target_price`.
    const OrderedMap<double, QPointer<RoundedPriceLabel>>& pos_axis_labels() const { return _pos_axis_labels; }
    const OrderedMap<SlTpLineKey, QPointer<RoundedPriceLabel>>& sl_tp_axis_labels() const {
        return _sl_tp_axis_labels;
    }
    const OrderedMap<TrailingGroupKey, QPointer<RoundedPriceLabel>>& tsl_axis_labels() const {
        return _tsl_axis_labels;
    }
    // Pending-order line key to line; none until the first line is drawn. Lines are deleted
    // when removed.
    const std::optional<OrderedMap<pending::LineKey, QPointer<plot::InfiniteLine>>>& pending_line_map() const {
        return _pending_line_map;
    }
    // How the order menu and the dialogs run; empty runners take the modal loops (tests and
    // demos replace them).
    const PendingOrderUi& pending_order_ui() const { return _pending_order_ui; }
    void set_order_menu_runner(std::function<QAction*(QMenu& menu)> run) {
        _pending_order_ui.exec_menu = std::move(run);
    }
    void set_order_dialog_runner(std::function<void(QDialog& dialog)> run) {
        _pending_order_ui.exec_dialog = std::move(run);
    }

protected:
    // Stand-ins a test subclass puts in place of the items the chart makes itself.
    void set_candle_plot(plot::PlotItem* plot) { _candle_plot = plot; }
    void set_price_axis(PriceAxis* axis) { _price_axis = axis; }
    void forget_current_theme() { _current_theme = nullptr; }
    void set_up_bars(plot::BarItem* bars) { _up_bars = bars; }
    void set_close_line(plot::CurveItem* line) { _close_line = line; }
    void set_volume_viewbox(plot::ViewBox* box) { _volume_viewbox = box; }
    void set_bid_line(plot::InfiniteLine* line) { _bid_line = line; }
    void set_bid_label(RoundedPriceLabel* label) { _bid_label = label; }
    void set_ask_label(RoundedPriceLabel* label) { _ask_label = label; }
    void place_pos_axis_label(double price, RoundedPriceLabel* label) {
        _pos_axis_labels.insert_or_assign(price, label);
    }
    void place_sl_tp_axis_label(const SlTpLineKey& key, RoundedPriceLabel* label) {
        _sl_tp_axis_labels.insert_or_assign(key, label);
    }
    void place_tsl_axis_label(const TrailingGroupKey& key, RoundedPriceLabel* label) {
        _tsl_axis_labels.insert_or_assign(key, label);
    }

public:
    // Reads the display settings from the host's settings object (fallbacks without one), builds
    // the plot, the grid and the first window of bars and prepares the replay. Fails with the
    // settings object's text for a malformed display flag or grid spacing.
    ChartWidget(frame::FramePtr bars, DateTime start_date, QString timeframe = QStringLiteral("M1"),
                TradingDesk* desk = nullptr, ChartHost* backtest_app = nullptr,
                QWidget* parent = nullptr);
    ~ChartWidget() override;

    // ---- plot assembly ----
    void setup_ui();
    // The first candles: the visible window drawn with repaints suspended; a drawing surface
    // that cannot be allocated retries once with half the candles (at least 80).
    void _draw_first_candles();

    // ---- theme and watermark ----
    void apply_chart_theme(const Theme& theme);
    void _position_chart_watermark();
    // The chart's ground in its theme, or in the window's before one was applied (white without
    // either).
    QColor ground_colour() const;
    // A plot of the chart (the candles', an indicator's panel) in the look of the chart's scales:
    // its axes' words and lines in the theme's text colour, in its nearest shade that reads as
    // words on the chart's ground. apply_chart_theme gives it to every plot of the chart.
    void apply_scale_look(plot::PlotItem* plot) const;

    // ---- visible data ----
    // The window of `num_candles` bars clamped to the data and the replay bar, rows with a
    // non-finite price (or volume) dropped; stores the clamped `start_idx`. Never null.
    frame::FramePtr get_visible_data();
    // Whether the frame (or `plot_data`) can be drawn; on yes stores it, volumes repaired, as
    // `plot_data`.
    bool is_data_valid(const frame::FramePtr& data = nullptr);
    void initialize_plot_data();

    // ---- chart mode and deferred redraw ----
    void set_chart_mode(const QString& mode);
    void _hide_all_items();
    void _hide_volume_items();
    void deferred_draw();
    void _retry_full_update() { update_plot(true); }

    // ---- viewport (rows of the bars at the right end) ----
    long long _tv_current_end_global() const;
    long long _tv_visible_end_global() const;
    void _set_manual_y_mode();

    // ---- candles, replay, crosshair and price tags ----
    virtual void update_plot(bool full_update = false);
    std::optional<ChartViewWindow> view_window() const;
    // A view put back; candles that moved out of its prices meanwhile are fitted in once.
    void show_view_window(const ChartViewWindow& view);
    // Drawn again in full from its window of bars with the view kept: a change of look (colours,
    // lines, the legend's time), which moves neither the bars shown nor the prices.
    void redraw_keeping_view();
    virtual void draw_candlestick(const frame::FramePtr& plot_data = nullptr, bool force_init = false);
    // Prepares the chart for replay (bars checked, current bar, visible window, forming candle,
    // tick position) and draws once; `is_backtest_ready` says whether it could. A time that
    // normalize_time rejects fails with its error.
    virtual void initialize_backtest(const TimeValue& current_time = {});
    virtual void update_price_labels_position();
    virtual void _position_tv_right_handle();
    virtual void _sync_position_line_label_positions();
    virtual void _sync_session_rect_vertical_range();
    virtual void on_motion_notify(QPointF scene_pos);
    virtual void toggle_auto_y();
    // One replay step (see chart_replay.cpp). The timer calls it without arguments; the main
    // window's sync_backtest gives a follower the shifted master time and speed. (Taken by
    // reference: an optional built for the call is stored in parts and read back whole, a stall
    // on every step.) The skip-mode batch takes the master's quiet steps in place
    // (_run_master_steps): a subclass that stands in for this step stands in for that one too.
    virtual void advance_backtest(const std::optional<DateTime>& master_time = std::nullopt,
                                  const std::optional<int>& master_speed = std::nullopt);
    // The whole step, for every step a follower's short way within its candle cannot take.
    void _advance_backtest_in_full(std::optional<DateTime> master_time, std::optional<int> master_speed);
    // What a run of the master's skip-mode steps made: its steps, and whether the last of them was
    // bare (the master's quiet step alone, with no stage entered).
    struct MasterStepRun {
        long long made = 0;
        bool last_bare = false;
    };
    // The skip-mode batch's steps of the master, in skip mode: at most `most`, one after the other
    // while each is bare, and none after the first that is not. The quiet step is taken in place,
    // with no call a step. `alive` is the batch's note that the chart still exists: once it is
    // false, nothing of the chart is read.
    virtual MasterStepRun _run_master_steps(long long most, const bool& alive);
    // The same through advance_backtest, a call a step: what a subclass that stands in for the
    // step (a test's chart) runs instead.
    MasterStepRun _run_master_steps_one_by_one(long long most, const bool& alive);
    // A follower's step to the master's (shifted) time `master_time`. While the follower's candle
    // stays open and nothing asks for more, the step only records the time: one comparison
    // against `_defer_until_micros`. What the step would have done is done when someone reads
    // the chart (the accessors below).
    // (Taken by reference: an optional copied for the call is stored in two parts and read back
    // whole, a stall on every deferred step.)
    void follow_master(const std::optional<DateTime>& master_time, const std::optional<int>& master_speed) {
        if (master_time && master_time->micros() < _defer_until_micros) [[likely]] {
            _deferred_to_micros = master_time->micros();
            ++_step_counter;
            return;
        }
        advance_backtest(master_time, master_speed);
    }
    // The window's batched refresh after the followers' step. While the replay runs outside skip
    // mode every chart redraws itself at its own pace inside its step, so a chart drawn within
    // its interval is left as it is; otherwise it redraws now.
    void refresh_after_follow(bool replay_running);
    virtual void _tv_set_num_candles_right_anchored(int new_num, std::optional<long long> endpoint_global,
                                                    bool full_update);
    virtual void _tv_restore_running_replay_view();
    virtual void _hide_live_replay_candle_overlay();
    bool eventFilter(QObject* watched, QEvent* event) override;

    // ---- candles, volume, plot refresh and the viewport ----
    // Candle drawing: the full redraw from the candle caches and the incremental one.
    void update_last_candle(const frame::FramePtr& plot_data = nullptr);
    // `name` is "up_wick_plot" or "down_wick_plot"; `mask` runs over the candle caches.
    void _draw_wick(const std::vector<uint8_t>& mask, const QString& color, const QString& name, bool is_up_candle);
    // Forming candle of the replay, drawn over the last plotted candle.
    bool _ensure_live_replay_candle_overlay();
    void _update_live_replay_candle_graphics();
    void _live_replay_autoscale_if_needed(double live_low, double live_high);
    // Where the refresh's catch-alls send what they swallow (scope: the step that failed): the
    // core log line, once per step and failure, since the user never sees a redraw failure.
    // Called only from inside the catch that swallowed `error`.
    virtual void _on_refresh_error(const QString& scope, const std::exception& error);
    // What the refresh calls of the neighbouring concerns: the trade overlays, the history loader
    // and the replay priming.
    virtual void refresh_overlays(bool full_rebuild);
    virtual long long _prepend_history_bars(std::optional<long long> requested_bars);
    // Places the chart on the last tick at or before the anchor and primes its candle rows from
    // its bars; false (never an error) when there is no tick data or no anchor.
    virtual bool _prime_incremental_replay_state(std::optional<DateTime> anchor_time);
    // Right-anchored window.
    long long _tv_max_start_idx() const;
    virtual std::optional<QRect> _tv_plot_bounds() const;
    double _tv_plot_width() const;
    double _tv_effective_right_margin_px(std::optional<long long> visible_len = std::nullopt) const;
    double _tv_margin_bars_from_px(double margin_px, std::optional<long long> visible_len = std::nullopt) const;
    std::pair<double, double> _tv_x_range_for_plot() const;
    frame::FramePtr _tv_get_visible_data_fast();
    bool _tv_update_scrolled_state();
    void _tv_apply_x_range(bool preserve_y = true);
    void _tv_sync_time_axis(const frame::FramePtr& frame = nullptr);
    // Navigation refresh: light at once, full once the burst has ended.
    virtual void _tv_refresh_visible_window(bool full_update = true);
    void _tv_light_refresh_visible_window();
    void _tv_schedule_full_refresh(double delay_ms = 140);
    // Vertical scale.
    void adjust_axes(plot::ViewBox* vb, std::pair<double, double> y_range);
    bool _tv_fit_visible_y_once(const frame::FramePtr& frame = nullptr);
    bool _tv_validate_visible_y(const frame::FramePtr& frame = nullptr, bool force_fit = false);
    // Window changes.
    void _set_tv_right_margin_px(double value, bool refresh = true);
    virtual void jump_to_latest_view(bool refresh = true);

    // The candle being formed by the replay; a key the replay did not fill is empty.
    struct FormingCandle {
        std::optional<DateTime> datetime{};
        std::optional<double> open{}, high{}, low{}, close{};
        std::optional<double> ask_open{}, ask_high{}, ask_low{}, ask_close{};
        std::optional<double> volume{};
    };
    // A shared candle record: the forming candle is the last element of `data_rows` itself.
    class CandleRef {
    public:
        CandleRef() = default;
        CandleRef(std::nullopt_t) {}
        CandleRef(const FormingCandle& candle) : _p(std::make_shared<FormingCandle>(candle)) {}
        CandleRef(std::shared_ptr<FormingCandle> candle) : _p(std::move(candle)) {}
        explicit operator bool() const { return _p != nullptr; }
        FormingCandle* operator->() const { return _p.get(); }
        FormingCandle& operator*() const { return *_p; }
        void reset() { _p.reset(); }
        const std::shared_ptr<FormingCandle>& shared() const { return _p; }

    private:
        std::shared_ptr<FormingCandle> _p;
    };
    // Candle caches of the full drawing (row i at x = i); absent until the first draw.
    long long cached_n() const { return _cached_n; }
    const std::vector<int64_t>& cached_x() const { return _cached_x; }
    const std::vector<double>& cached_opens() const { return _cached_opens; }
    double cached_max_vol() const { return _cached_max_vol; }
    const std::optional<QString>& last_label() const { return _last_label; }
    const std::optional<QString>& last_candle_up() const { return _last_candle_up; }
    // The replay step's forming candle at the screen's pace: ticks that come faster than a frame
    // (speeds of a timer under one frame) draw it at most once a frame, and the last of them is
    // drawn by one pending single shot at the end of the frame.
    bool live_candle_draw_pending() const { return _live_candle_draw_pending; }
    void _draw_live_candle_at_frame_pace(int timer_interval_ms);

private:
    // The rest of the candle caches and of the states the refresh compares with.
    std::vector<double> _cached_highs, _cached_lows, _cached_closes, _cached_volumes;
    std::vector<uint8_t> _cached_up_mask;
    std::optional<QString> _current_mode;
    std::optional<bool> _last_show_volume, _last_show_grid, _last_show_ask_line, _last_show_close_line,
        _last_show_trade_history, _last_show_color_filter;
    std::optional<QString> _last_candle_down;
    std::optional<std::tuple<int, int, bool, bool, bool>> _last_fixed_grid_state;
    std::optional<DateTime> _last_trade_overlay_origin;
    long long _live_y_adjust_last_ms = 0;
    // When the forming candle was drawn last at the screen's pace.
    QElapsedTimer _live_candle_drawn;

public:
    // ---- TradingChart ----
    void set_need_refresh_positions(bool value) override { _need_refresh_positions = value; }
    void set_need_refresh_trades(bool value) override { _need_refresh_trades = value; }
    bool skip_ui_update() const override { return _skip_ui_update; }
    void count_skip_mode_order_opened() override { ++_skip_mode_orders_opened; }
    void count_skip_mode_order_closed() override { ++_skip_mode_orders_closed; }
    QObject* timer_context() override { return this; }

    // ---- inputs and collaborators ----
    // The chart's bars: the history and, during a replay, the candles of the ticks stepped so far.
    // A replay step only records its tick in the candle rows (`data_rows`); the columns follow
    // them here, when someone reads them, so a chart nobody draws or reads between two candles
    // builds nothing. Every reader (the chart's own drawing, the window's panels, drawings,
    // strategies, indicators) goes through here. Reading is const: what it builds is a cache of
    // the candle rows.
    const frame::FramePtr& bars() const;
    // Replaces the bars (a new timeframe, a rebuilt window, older history in front); candle rows
    // recorded for the bars that went are not carried over.
    void set_bars(frame::FramePtr bars);
    // A replay step changed the candle rows (`rebuilt`: made them anew from the ticks).
    void _candle_rows_changed(bool rebuilt) {
        _bars_stale = true;
        _bars_rebuild = _bars_rebuild || rebuilt;
    }
    // Drops the candle rows (a reset, a new timeframe, a re-cut); the bars keep what they held.
    void _forget_candle_rows();

    // Where the replay stands on this chart: its tick, the tick's time and prices, the candle rows
    // and the forming candle (the last row). A follower in skip mode leaves them behind while its
    // candle stays open and brings them up to date from the shared ticks when they are read, so
    // every reader goes through these accessors; every writer goes through edit_cursor(), which
    // also ends the deferring (whatever a writer changes, the next step must see).
    struct ReplayCursor {
        std::optional<long long> tick_idx;
        std::optional<long long> last_processed_idx;  // the tick the candle rows hold last
        std::optional<DateTime> current_time;
        std::optional<DateTime> last_reference_time;
        std::optional<double> last_close_price;
        std::optional<double> current_ask_price;  // the latest ask, beside the bid above
        CandleRef current_candle;
        // The replay candles, one per bar of the bars; null: a bar not turned into a record.
        std::vector<std::shared_ptr<FormingCandle>> data_rows;
        // On tick `idx` at `time` with its prices, as a step that consumed it leaves the cursor.
        void land(long long idx, double bid, double ask, const std::optional<DateTime>& time) {
            tick_idx = idx;
            last_processed_idx = idx;
            last_close_price = bid;
            current_ask_price = ask;
            last_reference_time = time;
            current_time = time;
        }
    };
    const ReplayCursor& cursor() const {
        _catch_up();
        return _cursor;
    }
    ReplayCursor& edit_cursor() {
        _catch_up();
        _stop_deferring();
        _forget_quiet_candle();
        // The master's cursor moved other than by its step (a jump, a seek, a reset): the
        // followers' next step must see where it went.
        if (_is_master) _stop_followers_deferring();
        return _cursor;
    }
    const std::optional<long long>& tick_idx() const { return cursor().tick_idx; }
    const std::optional<long long>& last_processed_idx() const { return cursor().last_processed_idx; }
    const std::optional<DateTime>& current_time() const { return cursor().current_time; }
    const std::optional<DateTime>& last_reference_time() const { return cursor().last_reference_time; }
    const std::optional<double>& last_close_price() const { return cursor().last_close_price; }
    const std::optional<double>& current_ask_price() const { return cursor().current_ask_price; }
    const CandleRef& current_candle() const { return cursor().current_candle; }
    const std::vector<std::shared_ptr<FormingCandle>>& data_rows() const { return cursor().data_rows; }
    // Drops what the master's quiet step kept of its forming candle (`_quiet_candle`).
    void _forget_quiet_candle() { _quiet_candle = {}; }
    // Whether steps of the master were noted but not made yet.
    bool has_deferred_steps() const { return _deferred_to_micros != NO_DEFERRED_TIME; }
    // No step is deferred from now on until a full step allows it again: a pending order, a new
    // timeframe, new bars, a jump or any edit of the cursor may change what the next step does.
    void _stop_deferring() { _defer_until_micros = DEFER_NEVER; }

private:
    static constexpr int64_t DEFER_NEVER = std::numeric_limits<int64_t>::min();
    static constexpr int64_t NO_DEFERRED_TIME = std::numeric_limits<int64_t>::min();
    ReplayCursor _cursor;
    // Master times below this are deferred (DEFER_NEVER: none); the last master time deferred.
    int64_t _defer_until_micros = DEFER_NEVER;
    int64_t _deferred_to_micros = NO_DEFERRED_TIME;
    long long _defer_last_tick = -1;
    void _catch_up() const {
        if (_deferred_to_micros != NO_DEFERRED_TIME) [[unlikely]]
            const_cast<ChartWidget*>(this)->_catch_up_deferred();
    }
    void _catch_up_deferred();
    void _stop_followers_deferring();
    // The replay step's own way to the cursor (chart_replay.cpp): no catch-up to do, and a
    // master's step leaves its followers' deferring alone.
    friend struct detail::ReplayEngine;

    frame::FramePtr _bars;
    bool _bars_stale = false;    // the candle rows changed since `_bars` was built
    bool _bars_rebuild = false;  // ... and were made anew since
    void _build_bars();

public:
    void set_desk(TradingDesk* desk);
    // The host's settings object, or the chart's own empty one.
    ini::IniFile* settings() const { return _cached_config; }
    IndicatorManager* indicator_manager() const { return _indicator_manager.get(); }
    DrawingManager* drawing_manager() const { return _drawing_manager; }
    // A drawing tool waits for its points: the order lines leave their clicks, double clicks and
    // drags to it, so that no level is moved or one answer away from removal while drawing.
    bool drawing_tool_armed() const { return _drawing_manager && _drawing_manager->drawing_mode.has_value(); }
    plot::GraphicsLayoutWidget* plot_widget() const { return _plot_widget; }
    TimeAxis* time_axis() const { return _time_axis; }
    FixedGridItem* fixed_grid() const { return _fixed_grid; }
    QDoubleSpinBox* lot_size_input() const { return _lot_size_input; }
    void set_lot_size_input(QDoubleSpinBox* input) { _lot_size_input = input; }
    QWidget* btn_auto_trade() const { return _btn_auto_trade; }
    void set_btn_auto_trade(QWidget* button) { _btn_auto_trade = button; }

    // ---- display settings ----
    const QString& candle_up() const { return _candle_up; }
    void set_candle_up(QString value) { _candle_up = std::move(value); }
    const QString& candle_down() const { return _candle_down; }
    void set_candle_down(QString value) { _candle_down = std::move(value); }
    bool show_grid() const { return _show_grid; }
    void set_show_grid(bool value) { _show_grid = value; }
    bool show_close_line() const { return _show_close_line; }
    void set_show_close_line(bool value) { _show_close_line = value; }
    bool show_volume() const { return _show_volume; }
    void set_show_volume(bool value) { _show_volume = value; }
    bool show_trade_history() const { return _show_trade_history; }
    void set_show_trade_history(bool value) { _show_trade_history = value; }
    bool show_color_filter() const { return _show_color_filter; }
    void set_show_color_filter(bool value) { _show_color_filter = value; }
    bool show_ask_line() const { return _show_ask_line; }
    void set_show_ask_line(bool value) { _show_ask_line = value; }
    bool hide_labels_axes() const { return _hide_labels_axes; }
    void set_hide_labels_axes(bool value) { _hide_labels_axes = value; }
    bool show_sessions() const { return _show_sessions; }
    void set_show_sessions(bool value) { _show_sessions = value; }

    // ---- view state ----
    QWidget* tv_right_handle() const { return _tv_right_handle; }
    const std::optional<QString>& tv_axis_drag_mode() const { return _tv_axis_drag_mode; }
    const std::optional<QPointF>& tv_axis_drag_origin() const { return _tv_axis_drag_origin; }
    const std::optional<int>& tv_axis_drag_num() const { return _tv_axis_drag_num; }
    const std::optional<long long>& tv_axis_drag_endpoint() const { return _tv_axis_drag_endpoint; }
    const std::optional<std::pair<double, double>>& tv_axis_drag_y_range() const { return _tv_axis_drag_y_range; }
    const std::optional<int>& tv_axis_last_num() const { return _tv_axis_last_num; }

private:
    int _adjust_cooldown;
    double _tv_right_margin_min_px;
    double _tv_right_margin_max_ratio;

public:

    // ---- replay state ----
    // When the skip mode started, on the wall clock and in the replay.
    const std::optional<DateTime>& skip_start_real_time() const { return _skip_start_real_time; }
    const std::optional<DateTime>& skip_start_backtest_time() const { return _skip_start_backtest_time; }
    // The skip-mode progress popup, a child window of the chart: it closes with it.
    const QPointer<QDialog>& skip_progress_dialog() const { return _skip_progress_dialog; }
    const QPointer<QTimer>& progress_timer() const { return _progress_timer; }
    // The chart's window closes: the popup's refresh timer stops and goes.
    void stop_skip_progress_timer() {
        if (QTimer* progress = _progress_timer) {
            progress->stop();
            progress->deleteLater();
            _progress_timer = nullptr;
        }
    }
    int skip_mode_orders_opened() const { return _skip_mode_orders_opened; }
    int skip_mode_orders_closed() const { return _skip_mode_orders_closed; }
    const QPointer<QLabel>& lbl_time() const { return _lbl_time; }
    const QPointer<QLabel>& lbl_orders() const { return _lbl_orders; }
    const QPointer<QLabel>& lbl_equity() const { return _lbl_equity; }

    // ---- replay engine (chart_replay*.cpp) ----
    long long replay_synced_row_count() const { return _replay_synced_row_count; }
    // The end-of-data handler is queued once per arrival at the end of the data.
    bool replay_end_queued() const { return _replay_end_queued; }

private:
    // The candle length of `_candle_timeframe` (replay_candle_length_micros), looked up again
    // only when the timeframe changes, and the span [start, end) in microseconds of the candle
    // the last step's tick fell in (end 0: none yet).
    QString _candle_timeframe;
    int64_t _candle_length_micros = 0;
    int64_t _candle_span_start_micros = 0, _candle_span_end_micros = 0;
    // What the master's quiet step found of its forming candle and its cursor (chart_replay.cpp):
    // the candle rows stand as the step left them, the candle's fields are all there, its span and
    // the timeframe it was cut for are the chart's, and the cursor's tick is its last processed
    // one. Those tests give the same answer until the candle closes, so they are made once a
    // candle; the step then tests the processor's revision and the tick against the span and the
    // data's last second only. Whatever may change an answer drops it: any other step of the
    // chart, an edit of the cursor, new bars, tick arrays, timeframe, host or role, a reset. (The
    // host's answers are asked on every step: they change without telling the chart.)
    struct QuietCandle {
        FormingCandle* candle = nullptr;
        long long tick_end = 0;  // the ticks before this one may be quiet (the last tick never is)
        // A quiet tick's time in nanoseconds lies in [first_ns, end_ns): inside the candle's span
        // and before the last second of the data (a missing time, NOT_A_TIME, lies below).
        int64_t first_ns = 0, end_ns = 0;
        // The processor the data's end was read from, and its replay inputs' count then (null:
        // nothing kept).
        const DataProcessor* processor = nullptr;
        uint64_t processor_revision = 0;
    };
    QuietCandle _quiet_candle;
    std::map<QString, double> _core_error_report_times;
    std::optional<DateTime> _last_strategy_closed_bar_time;
    // The growable bar columns behind the bars during the replay (bars()).
    std::shared_ptr<detail::ReplayBars> _replay_bars;
    // The pace of the running master's timer: when the steps at its interval started counting
    // (on the program's monotonic clock) and how many of them have run since.
    struct ReplayPace {
        int interval_ms = -1;
        std::optional<double> since_s;
        long long base = 0;   // steps due when `since_s` was taken
        long long steps = 0;  // steps run since then
    };
    ReplayPace _replay_pace;
    void _set_replay_pace(int interval_ms, long long due_now);

public:

    // Replay start, pause and speed.
    void start_backtest(int speed);
    void pause_backtest() override;
    // Clamps the level to 1..30; on the master sets the timer interval (0 ms in skip mode) when
    // it changes.
    void apply_speed(std::optional<int> speed = std::nullopt);
    void update_speed(int speed) { apply_speed(speed); }
    void apply_auto_trading_state(bool state) { _auto_trading = state; }
    // The positions table and account bar of the master, at most every 0.12 s and 0.25 s.
    void _refresh_trade_ui_throttled(bool force = false);
    // The pending orders' trigger pass of a step (chart_pending_orders.cpp) and the custom
    // strategy of the chart (the strategy area fills it in).
    virtual void manage_pending_orders(double bid, double ask, DateTime time);
    virtual StrategyStepResult execute_auto_strategy(const frame::FramePtr& closed_bars, long long closed_idx,
                                                     DateTime time, double bid, double ask);
    // ---- automatic strategy: the engine's strategy trades and reads through this chart
    // (chart_strategy.cpp) ----
    ActionResult place_strategy_order(const QString& side, double bid, double ask, DateTime time, double lot_size,
                                      std::optional<double> stop_loss, std::optional<double> take_profit,
                                      bool trailing_sl_enabled, double trailing_distance, const QString& note) override;
    frame::FramePtr strategy_resample(const QString& timeframe, std::optional<DateTime> end_time) override;
    // Through the chart's indicator manager, which runs the window's plug-ins.
    std::optional<std::vector<frame::Column>> strategy_external_series(const QString& id, const QString& output,
                                                                       const QVariantList& params,
                                                                       const frame::FramePtr& bars) override;
    // ---- end of automatic strategy ----
    // The skip-mode progress popup.
    void _open_skip_progress_popup();
    void _update_skip_progress_ui();

    // ---- adaptive redraw of the replay step (ms) ----

private:
    double ema_alpha;
    int high_load_threshold;
    int high_interval;
    int low_load_threshold;

public:

    // ---- caches and refresh requests ----
    const std::optional<plot::Range>& cached_y_range() const { return _cached_y_range; }
    // The candle caches and the remembered price and time ranges are made again at the next draw
    // (the window moved the chart to other bars).
    void forget_candle_caches() {
        _candle_caches_made = false;
        _cached_y_range.reset();
        _cached_time_range.reset();
    }
    bool need_refresh_positions() const { return _need_refresh_positions; }
    bool need_refresh_trades() const { return _need_refresh_trades; }

    // ---- overlay items and collections ----
    // The quotes inside which no listed record triggers: a bid above every bid-tested trigger
    // price and an ask below every ask-tested one (each is reached at equality). Worked out by a
    // step that found nothing to trigger and held until the list changes, so that a quiet step
    // costs two comparisons whatever the number of orders.
    struct PendingBand {
        bool valid = false;
        double bid_floor = 0.0;
        double ask_ceiling = 0.0;
    };
    const PendingBand& pending_band() const { return _pending_band; }
    // The quote lies inside the band of the list as it stands: no listed record triggers, and a
    // step's pass would find nothing to do. Never true for an empty list, whose band is not valid.
    bool pending_quote_inside_band(double bid, double ask) const {
        const PendingBand& band = _pending_band;
        return band.valid && band.bid_floor < bid && ask < band.ask_ceiling;
    }

private:
    // Per listed record, the causes of the refusals told about its fill (see
    // TradingSystem::RetriedOrderScope): a reached order that the account or its own levels keep
    // refusing is tried at every step but told once per cause, for as long as it is listed.
    std::unordered_map<uint64_t, std::vector<QString>> _pending_refusals_told;
    // Set while a triggered order books at its own fill quotes: those price the fill only, and the
    // desk's quote stays the step's for whatever reads the account meanwhile (the refusal's free
    // margin, the refresh of the pause a refusal makes, a stop-out it runs).
    bool _filling_pending_order = false;
    // The chart owns its pending orders: every change goes through its named methods (the
    // writers, the cancels, the pass's fills and conversions, the restores, the reset), each of
    // which ends in `_pending_orders_changed`, so the band is never left on an older list.
    std::vector<PendingOrder> _pending_orders;
    PendingBand _pending_band;
    // False only while the list is empty and no refusal is remembered: the step's pending stage
    // then has nothing to do and is not entered (one flag read rather than the stage's call on
    // every tick of every chart). Set by every change of the list, cleared by the stage that
    // found the list empty.
    bool _pending_stage_due = false;
    // Every change of the pending orders ends here: the band, the follower's deferring and the
    // step's pending stage all depend on the list.
    void _pending_orders_changed() {
        _pending_band.valid = false;
        _pending_stage_due = true;
        _stop_deferring();
    }
    // The pass over the records once the quick tests of a step found something to look at.
    void _run_pending_pass(double bid, double ask, DateTime time);
    // Appends `order`, draws its line and tells the desk. When drawing or telling fails, the
    // record is taken out again (with its line) unless `keep_on_failure`, and the failure goes on.
    void _record_pending_order(const PendingOrder& order, bool keep_on_failure);
    // Takes the record out of the list (not its line).
    void _unlist_pending_order(uint64_t identity);
    // The records the lines are drawn for: those of the list chart.
    const std::vector<PendingOrder>& _listed_pending_orders() { return pending_list_chart()->_pending_orders; }
    // A chart that lists none itself redraws the list chart's lines whenever the desk tells of a
    // change of the list; connected to the desk the chart trades through.
    QMetaObject::Connection _listed_orders_followed;
    void _follow_listed_pending_orders();

public:
    const std::vector<QGraphicsRectItem*>& session_lines() const { return _session_lines; }
    plot::TextItem* last_candle_label() const { return _last_candle_label; }
    // The level line being dragged ("sl" or "tp") and its position's index; none: no drag.
    const std::optional<QString>& dragging() const { return _dragging; }
    const std::optional<int>& dragging_pos_idx() const { return _dragging_pos_idx; }
    void set_level_drag(std::optional<QString> kind, std::optional<int> pos_idx) {
        _dragging = std::move(kind);
        _dragging_pos_idx = pos_idx;
    }
    QWidget* sl_tp_hover_card() const { return _sl_tp_hover_card; }
    const std::optional<QString>& last_sl_tp_hover_html() const { return _last_sl_tp_hover_html; }
    // Items of the two modes and of the forming candle; none until first drawn.
    plot::CurveItem* up_wick_plot() const { return _up_wick_plot; }
    plot::CurveItem* down_wick_plot() const { return _down_wick_plot; }
    QGraphicsItem* live_candle_wick() const { return _live_candle_wick; }
    QGraphicsItem* live_candle_body() const { return _live_candle_body; }
    QGraphicsItem* live_candle_doji() const { return _live_candle_doji; }
    plot::BarItem* volume_up_bars() const { return _volume_up_bars; }
    plot::BarItem* volume_down_bars() const { return _volume_down_bars; }

    // ---- crosshair, motion hub, follower crosshair, measuring tool and session boxes ----
    // Places the crosshair at a scene point inside the candle view (hides it outside, unless a
    // measurement runs); shown only in the forced mode or while measuring.
    void update_crosshair(QPointF pos, Qt::KeyboardModifiers modifiers);
    // Switches the forced crosshair mode with its cross cursor; returns the new state.
    bool toggle_crosshair_force();
    // Places, colours and shows both axis tags; an empty text or an empty range hides a tag.
    void update_crosshair_labels(double x_data, double y_data, const QString& time_text, const QString& price_text);
    // The two-point measurement: the second point completes it, a third starts a new one.
    void add_measure_point(double x, double y);
    void update_measurement_live(double x1, double y1, double x2, double y2);
    // Brings the session boxes up to date with `plot_data`, assigning only the rows not assigned
    // before; `force` rebuilds them all.
    virtual void update_session_lines(bool force = false);
    void clear_session_lines();

    plot::InfiniteLine* v_line() const { return _v_line; }
    plot::InfiniteLine* h_line() const { return _h_line; }
    bool crosshair_forced() const { return _crosshair_forced; }
    bool is_measuring() const { return _is_measuring; }
    const std::optional<QPointF>& measure_start_pos() const { return _measure_start_pos; }
    // A Shift-drag measurement from `start` (view coordinates), until end_measuring.
    void begin_measuring(QPointF start) {
        _is_measuring = true;
        _measure_start_pos = start;
    }
    void end_measuring() {
        _is_measuring = false;
        _measure_start_pos.reset();
    }
    // The measurement's points go; its items stay until they are hidden.
    void clear_measure_points() { _measure_points.clear(); }
    const std::vector<QPointF>& measure_points() const { return _measure_points; }
    const QColor& measure_color() const { return _measure_color; }
    const QColor& measure_bg_color() const { return _measure_bg_color; }
    plot::CurveItem* measure_line() const { return _measure_line; }
    plot::TextItem* measure_label() const { return _measure_label; }
    QGraphicsRectItem* measure_bg() const { return _measure_bg; }
    const std::optional<std::pair<double, double>>& session_box_y_bounds() const { return _session_y_bounds; }

private:
    QPointer<plot::PlotItem> _candle_plot_guard;  // the candle plot, null once it is deleted
    struct SessionBoxRecord {
        double start = 0;  // left edge: the session's first row, lowered by every slide
        QGraphicsRectItem* item = nullptr;
    };
    // The open box of each session, in the order of sessions::SESSION_KEYS.
    std::array<std::optional<SessionBoxRecord>, 3> _session_active;
    long long _session_processed_count = 0;
    std::optional<DateTime> _session_last_datetime;
    std::optional<DateTime> _session_first_datetime;
    std::optional<std::pair<QString, bool>> _session_context;  // (timeframe, Vietnam time)
    std::optional<std::array<QBrush, 3>> _session_brushes_qt;
    QPen _session_no_pen;

public:

    // The SL/TP hover card the hub drives (with the card members of the lines block below): the
    // position index and level key ("stop_loss" or "take_profit") of the line nearest the
    // pointer, under 12 px away (the earlier position, then its stop-loss, wins a tie).
    virtual std::pair<std::optional<int>, std::optional<QString>> _sl_tp_hover_target(plot::ViewBox* view_box,
                                                                                      QPointF scene_pos,
                                                                                      double view_x);

    // ---- timers (children of the widget; none started here) ----
    QTimer* draw_timer() const { return _draw_timer; }
    QTimer* tv_nav_full_timer() const { return _tv_nav_full_timer; }

    // ---- floating widgets ----
    QPushButton* btn_auto_y() const { return _btn_auto_y; }
    QWidget* watermark_container() const { return _watermark_container; }
    detail::FadedLabel* watermark_logo() const { return _watermark_logo; }
    detail::FadedLabel* watermark_symbol() const { return _watermark_symbol; }
    const QIcon& watermark_icon() const { return _watermark_icon; }
    const std::optional<int>& watermark_logo_size() const { return _watermark_logo_size; }

    // ---- chart lines and price tags: bid and ask lines, axis tags, entry-line drags ----
    // Settles the bid and the ask (the chart's, else the engine's, else before the replay is
    // ready the last visible bar), then makes, moves or removes both lines and their tags and
    // places the tags. Nothing changes while either price is unknown. Graphics errors reach
    // the caller.
    virtual void update_close_price_line();
    const QPointer<plot::InfiniteLine>& ask_line() const { return _ask_line; }
    // The replay slow-down while a line is held, the close of an entry line's position, the
    // profit-or-loss rule and the hover card (see the SL/TP lines block).
    virtual void _begin_sl_tp_drag_slowdown();
    virtual void _end_sl_tp_drag_slowdown();
    virtual void _handle_entry_double_click(int pos_idx);
    virtual double _pl_at_price(const PositionRecord& pos, double price);
    virtual std::optional<double> _price_at_pl(const PositionRecord& pos, double target_pl);
    // `rr_ratio` none: no ratio (the card shows "--"); `level_kind` "sl" or "tp".
    virtual void update_sl_tp_tooltip(double y, double pl_at_cursor, std::optional<double> rr_ratio,
                                      std::optional<QString> warning_msg = {},
                                      std::optional<QString> level_kind = {});
    virtual void _hide_sl_tp_hover_card();

    // ==== SL/TP and trailing-stop lines: the lines and tags, their drag with the risk cap, the
    // replay slow-down, double-click removal and the hover card (chart_sl_tp_lines.cpp,
    // chart_sl_tp_drag.cpp, chart_sl_tp_removal.cpp, sl_tp_hover_card.cpp) ====
    // One step of a user's drag of the line (idx, dragging_type): writes the level (capped at the
    // opening risk in level training), shows the card and re-prices the line's tag. A level on the
    // wrong side of the quote (level_refusal) is not written: the level that stood stays, and the
    // card says why. An index past the end does nothing. Program moves of a line never come here.
    void drag_sl_tp(int idx, const QString& dragging_type, double new_value);
    // The end of that drag: slow-down ended, card hidden, drag state cleared, lines rebuilt (a
    // refused line goes back to its level), a level written announced as the trader's edit. A
    // drag whose last step was refused is written when the quote now takes it, otherwise the
    // trader is told why through the host's popup.
    void end_drag_sl_tp(int pos_idx, const QString& dragging_type);
    // The double-click handler of an SL/TP line, bound to its index and kind when made; it asks
    // before it removes the level and returns whether it took the event.
    std::function<bool(QGraphicsSceneMouseEvent*)> _make_line_click_handler(detail::SlowSLTPLine* line);
    // Turns off the trailing stops of the group's positions (those still in the group).
    void _delete_trailing_group(detail::TrailingStopLine* line);
    void _delete_single_sl_tp(detail::SlowSLTPLine* line);
    // The stop-loss ("sl") or take-profit ("tp") of the position at `idx` removed, through the
    // engine's edits; and the desk told that the trader finished a change (-1: several positions).
    void remove_level(long long idx, const QString& kind);
    void announce_trader_edit(long long idx);
    void _handle_tsl_click(const plot::MouseClickEvent& ev, detail::TrailingStopLine* line);
    // Removes the stop ("sl") or target ("tp") at `price` from every position that has it.
    void _handle_combined_line_click(const plot::MouseClickEvent& ev, double price, const QString& prefix);
    // A price as the hover card writes it: the decimals of the symbol's tick size, thousands
    // grouped.
    QString _format_sl_tp_hover_price(double price) const;
    // Whether the card may show: the chart's window is the active one (tests replace it).
    void set_sl_tp_card_window_active(std::function<bool()> active) { _sl_tp_card_window_active = std::move(active); }

    const OrderedMap<SlTpLineKey, QPointer<detail::SlowSLTPLine>>& sl_tp_lines() const { return _sl_tp_lines; }
    const OrderedMap<TrailingGroupKey, QPointer<detail::TrailingStopLine>>& trailing_sl_lines() const { return _trailing_sl_lines; }
    QLabel* sl_tp_hover_content() const { return _sl_tp_hover_content; }
    // The removal question; none: the modal question box.
    void set_sl_tp_removal_question(SlTpRemovalQuestion question) { _sl_tp_removal_question = std::move(question); }
    // ---- end of SL/TP and trailing-stop lines ----

    // ---- trades on the chart: trade overlay, entry lines, market orders and closes ----
    // The closed trades of the account over the candles (entry-to-exit dashed lines, execution
    // markers, SL/TP zones) and a marker per open position. Returns the price range widened by
    // the drawn trades (and by their SL/TP levels when zones are drawn). Per-trade faults skip
    // that trade; an open position whose time cannot be read fails to the caller.
    std::pair<double, double> draw_trades_and_positions(double y_min, double y_max, std::optional<DateTime> time_min,
                                                        std::optional<DateTime> time_max,
                                                        const frame::FramePtr& plot_data = nullptr);
    // The overlay items, reused by key: one curve per side, one scatter per marker kind and per
    // open-position side; zones are rebuilt on every pass.
    void update_marker_scatter(const QString& key, const plot::Vec& x, const plot::Vec& y,
                               const std::array<int, 3>& brush_color, const QString& symbol = QStringLiteral("t"),
                               double size = 7.5, int alpha = 240);
    // Takes the execution markers and the zones off the plot (and the dashed lines with the
    // flag); the open-position markers stay.
    void _cleanup_markers_and_sl_tp(bool clear_history_lines = false);
    // refresh_overlays (declared with the refresh) redraws every trading overlay over the
    // candles except the entry lines; `full_rebuild` changes nothing, and the view's automatic
    // range is switched off for good.
    // Removes the pending lines whose records are gone; draws none.
    virtual void draw_pending_orders();

    // Entry lines of open positions: one dashed line and one axis tag per distinct entry price.
    // A position without `type` fails to the caller.
    void update_position_hlines() override;
    // Where along a horizontal position line its label goes (0.8 to 0.995).
    double _position_line_label_fraction() const;
    // _sync_position_line_label_positions re-places the labels of every entry line at that
    // fraction; _handle_entry_double_click closes the line's position once the close dialog
    // confirms it, finding the position again by its trade id when the dialog returns.

    // Market orders and closes through the chart. The chart's own refusals are (false,
    // "xin chào") and, for a close without a replay position, (false, "Xin chào"); the engine's
    // results pass through unchanged (a close's success gets the slippage of its fill appended).
    ActionResult place_order(const QString& side, std::optional<double> bid = {}, std::optional<double> ask = {},
                             const TimeValue& time = {}, const QVariant& lot_size = {},
                             const QVariant& stop_loss = {}, const QVariant& take_profit = {},
                             bool trailing_sl_enabled = false, double trailing_distance = 0.0,
                             const std::optional<QString>& note = {},
                             std::optional<double> initial_risk_usd = {}, std::optional<double> limit_price = {});
    ActionResult close_position(long long pos_idx, const std::optional<QString>& note = {});

    const OrderedMap<QString, QPointer<plot::CurveItem>>& trade_lines_combined() const { return _trade_lines_combined; }
    const OrderedMap<QString, QPointer<plot::ScatterItem>>& marker_items() const { return _marker_items; }
    const OrderedMap<QString, QPointer<plot::ScatterItem>>& pos_items() const { return _pos_items; }
    const std::vector<QGraphicsPolygonItem*>& sl_tp_plotitems() const { return _sl_tp_plotitems; }
    const OrderedMap<double, QPointer<EntryDragLine>>& pos_hlines() const { return _pos_hlines; }
    // Makes the entry-line close dialog; without one no close is confirmed.
    void set_close_order_dialog_factory(CloseOrderDialogFactory factory) { _close_order_dialog_factory = std::move(factory); }
    // ---- end of trades on the chart ----

    // ---- order dialog: its pending entry line ----
    // The entry line of the order dialog opened last, or none; set and cleared by that dialog.
    const QPointer<PendingEntryLine>& pending_entry_line() const { return _pending_entry_line; }
    void set_pending_entry_line(PendingEntryLine* line) { _pending_entry_line = line; }
    // ---- end of order dialog ----

    // ==== navigation and timeline: view box pan, wheel zoom, right-edge handle, axis-strip
    // drags, older history, rewind, forward jump, timeframe change, following the master, reset
    // (chart_navigation.cpp, chart_timeline.cpp) ====
    // The pending-order menu of a right press at price `y` (x is not used); counted.
    virtual void show_order_menu(double x, double y);
    int order_menu_requests() const { return _order_menu_requests; }
    // The properties dialog of a new note; none: no dialog can be shown, the note is not added.
    using ObjectPropertiesDialogFactory =
        std::function<std::unique_ptr<ObjectPropertiesDialog>(const NoteDraft& draft, QWidget* parent)>;
    const ObjectPropertiesDialogFactory& object_properties_dialog_factory() const {
        return _object_properties_dialog_factory;
    }
    void set_object_properties_dialog_factory(ObjectPropertiesDialogFactory factory) {
        _object_properties_dialog_factory = std::move(factory);
    }
    // ==== pending orders: records, triggering, lines, the order menu and its dialogs
    // (chart_pending_orders.cpp, chart_pending_lines.cpp, pending_order_dialog.cpp) ====
    // The writers parse the dialogs' texts, record the order, draw its line and refresh the
    // positions table. The dialog writers close their dialog once the order is recorded; a
    // refusal is shown to the trader as a popup and leaves the dialog open, and the list never
    // keeps a record the dialog refused.
    void add_pending_order(const QString& order_type, const QVariant& price, const QVariant& lot_size,
                           const QVariant& sl, const QVariant& tp, bool trailing_enabled,
                           const QVariant& trailing_distance, QDialog* dialog);
    // The plain writer of the pair legs and of the limit order a triggered stop-limit becomes;
    // the new record, none when it failed.
    std::optional<PendingOrder> add_pending_order_internal(
        const QString& order_type, const QVariant& price, const QVariant& lot_size, const QVariant& sl = {},
        const QVariant& tp = {}, bool trailing_enabled = false,
        const QVariant& trailing_distance = QStringLiteral("0.0"), const std::optional<QString>& note = {});
    void add_stop_limit_order(const QString& order_type, const QVariant& stop_price, const QVariant& limit_price,
                              const QVariant& lot_size, const QVariant& sl, const QVariant& tp, bool trailing_enabled,
                              const QVariant& trailing_distance, QDialog* dialog);
    void add_oco_order(const QString& type1, const QVariant& price1, const QString& type2, const QVariant& price2,
                       const QVariant& lot_size, const QVariant& sl, const QVariant& tp, bool trailing_enabled,
                       const QVariant& trailing_distance, QDialog* dialog);
    // The listed records, read only; the methods around it are the only ways to change them.
    // Only the master lists any: the writers of every other chart put their orders on its list.
    const std::vector<PendingOrder>& pending_orders() const { return _pending_orders; }
    // The chart whose list holds the account's pending orders: the master, whichever chart's menu
    // placed an order, so that one list is shown, cancelled, saved, looked at ahead and triggered
    // at the master's replay time; the chart itself without a host or while there is no master.
    ChartWidget* pending_list_chart();
    // On a chart that lists none itself, the lines of the list chart's records (and no others):
    // every chart of the file shows the account's orders. Nothing on the list chart.
    void show_listed_pending_lines();
    // Lists a ready record as it stands, with its line, and tells the desk (a tool's or a
    // session's record; the trader's orders come through the writers). A line that cannot be
    // drawn is logged and left to the next line sync: the record stays.
    void list_pending_order(const PendingOrder& order);
    // The records in place of the chart's own listed ones, as they stand, each with its line (the
    // old lines go); the desk is told. (On the chart itself, the list chart or not: the window hands
    // the list over when the master's place passes to another chart.)
    void replace_pending_orders(const std::vector<PendingOrder>& orders);
    void clear_pending_orders() { replace_pending_orders({}); }
    // The chart's listed records in place of `to`'s, with the refusals told about each fill: an
    // order the account keeps refusing is told once per cause whichever chart lists it. The
    // chart lists none afterwards; both tell the desk.
    void hand_pending_orders_to(ChartWidget& to);
    // Removes every record of the order's pair and tells the desk; their lines stay until the
    // next line sync.
    void handle_oco_cancel(const PendingOrder& order);
    // The trader's cancel of the record at `idx` (and of the other leg of its pair) with their
    // lines; the desk is told. False, with nothing cancelled, for an index outside the list and
    // while the desk refuses bookings.
    bool cancel_pending_order(int idx);
    // The pending orders of a saved session in place of the listed ones, each with its line; a
    // record no trigger rule could act on (an unknown type, no lot, no price) is left out.
    // Returns how many were left out.
    int restore_pending_orders(const std::vector<PendingOrder>& orders);
    // (manage_pending_orders, declared with the replay, is the trigger pass of every step.)
    // The market order of a triggered order through place_order, filled at `price` with the
    // step's `spread` (ask minus bid) between the two quotes it is given.
    virtual ActionResult _fill_pending_order(const PendingOrder& order, const QString& side, double price,
                                             double spread, double lot, DateTime time);
    // One record's line, replacing the line of the same key; a record without `type` fails
    // with "'type'".
    void draw_single_pending_line(const PendingOrder& order);
    void remove_pending_line(const PendingOrder& order);
    // The dialogs at a clicked price (shown at the symbol's tick size).
    void show_order_dialog(const QString& order_type, double price);
    void show_stop_limit_dialog(const QString& order_type, double price);
    void show_oco_dialog(double price);
    // The symbol's smallest price step (0.01 without a symbol).
    double price_tick_size() const;
    // ==== end of pending orders ====

    // The chart's tick arrays taken from `source`.
    void _timeline_take_arrays(const frame::FramePtr& source, const TickArraysPtr& arrays);
    // The length of one candle of `timeframe` (one minute for a code outside the table).
    Microseconds get_time_delta() const;
    // Moves a paused replay back (forward) by whole candles and redraws at the new position.
    void rewind_candles(double step);
    // Where rewind_candles(step) would take the replay, before anything moves; none where it
    // would not move.
    std::optional<DateTime> rewind_target(double step) const;
    void forward_candles(double step);
    // Switches the chart to another timeframe at its replay time; an unknown name leaves it as it was.
    void update_timeframe(const QString& new_timeframe, DataProcessor* data_processor);
    // Brings the chart back to its state before any replay.
    void reset();

signals:
    void status_update(const QString& text);
    // The strategy's step on this chart did not place an entry that fired, and says why (in
    // Vietnamese, for the shower's ui_text); told once while the same refusal repeats, in skip
    // mode too.
    void strategy_entry_refused(const QString& text);
    // The strategy's step on this chart placed an entry: a refusal told before no longer stands.
    void strategy_entry_placed();
    // The replay of this chart started or paused, whoever asked (the play button, a refused
    // order, a file switch): what shows the replay's state listens.
    void replayRunningChanged(bool running);
    void endTimeChanged(const QVariant& time);
    void crosshairTimeChanged(const QVariant& time);

public slots:
    virtual void on_crosshair_time_changed(const QVariant& time);
    virtual void on_end_time_changed(const QVariant& time);
    // The SL/TP lines and tags, and the trailing-stop group lines and tags, brought in line with
    // the positions (see the SL/TP lines block). A level that is not a finite number, or a
    // trailing position without a side, fails with an Error and ends the call there.
    void update_sl_tp_lines() override;
    void update_trailing_sl_lines_only() override;

public:
    // ---- the replay step's state: readers and named members ----
    // The date the replay starts from, and the timeframe code of the bars.
    DateTime start_date() const { return _start_date; }
    void set_start_date(DateTime start) { _start_date = start; }
    const QString& timeframe() const { return _timeframe; }
    // The caller has given the chart bars of another timeframe: the replay step takes the new
    // candle length at its next tick (update_timeframe is the whole switch).
    void set_timeframe(QString timeframe) {
        _forget_quiet_candle();
        _timeframe = std::move(timeframe);
    }
    // The trading desk and its engine (set_desk sets both), and the host the chart calls back.
    TradingDesk* desk() const { return _desk; }
    const TradingSystem* trading_system() const { return _trading_system; }
    ChartHost* backtest_app() const { return _backtest_app; }
    void set_backtest_app(ChartHost* host) {
        _forget_quiet_candle();
        _backtest_app = host;
    }
    // The master drives the replay clock and its followers; the main window decides which.
    bool is_master() const { return _is_master; }
    void set_master(bool master) {
        _forget_quiet_candle();
        _is_master = master;
    }
    // The bar the replay stands on; none: no replay bar.
    const std::optional<long long>& backtest_idx() const { return _backtest_idx; }
    void set_replay_bar(std::optional<long long> bar) { _backtest_idx = bar; }
    bool is_backtest_running() const { return _is_backtest_running; }
    // The replay counted as running or stopped as it stands: no timer is touched and nobody is
    // told (start_backtest and pause_backtest are the replay's own ways).
    void mark_backtest_running(bool running) { _is_backtest_running = running; }
    bool is_backtest_ready() const { return _is_backtest_ready; }
    void set_backtest_ready(bool ready) { _is_backtest_ready = ready; }
    int speed() const { return _speed; }
    // The level as given, unclamped, with no timer paced (apply_speed clamps and paces).
    void set_speed(int level) { _speed = level; }
    bool auto_trading() const { return _auto_trading; }
    void set_skip_ui_update(bool skip) { _skip_ui_update = skip; }
    const std::optional<DateTime>& last_candle_start() const { return _last_candle_start; }
    // Steps made by this chart, deferred ones included.
    long long step_counter() const { return _step_counter; }
    // The tick arrays and the frame they were taken from.
    const frame::FramePtr& tick_arrays_source() const { return _tick_arrays_source; }
    const TickArraysPtr& tick_arrays() const { return _tick_arrays; }
    const frame::SharedArray<int64_t>& time_array() const { return _time_array; }
    const frame::SharedArray<double>& bid_array() const { return _bid_array; }
    const frame::SharedArray<double>& volume_array() const { return _volume_array; }
    // The data processor's ticks moved: the next step takes the arrays again.
    void mark_tick_arrays_stale() {
        _forget_quiet_candle();
        _tick_arrays_source = nullptr;
    }
    long long replay_build_count() const { return _replay_build_count; }
    long long replay_redraw_count() const { return _replay_redraw_count; }
    long long replay_quiet_step_count() const { return _replay_quiet_step_count; }
    void set_replay_batch_budget_ms(double budget_ms) { _replay_batch_budget_ms = budget_ms; }
    // The adaptive redraw: when the step drew last, its interval now and at rest, and the
    // average step time it follows.
    double last_plot_update() const { return _last_plot_update; }
    int plot_update_interval() const { return _plot_update_interval; }
    int original_plot_interval() const { return _original_plot_interval; }
    double tick_duration_avg() const { return _tick_duration_avg; }
    // The step's next redraw is due at once, whenever it drew last.
    void mark_redraw_due() { _last_plot_update = 0; }
    // Requests of the next refresh: a full redraw, the indicators recomputed.
    bool full_update_due() const { return _full_update_due; }
    void mark_full_update_due() { _full_update_due = true; }
    bool indicator_dirty() const { return _indicator_dirty; }
    void mark_indicators_dirty() { _indicator_dirty = true; }
    bool candles_initialized() const { return _candles_initialized; }
    QTimer* backtest_timer() const { return _backtest_timer; }

protected:
    // Hooks of the tests' chart subclasses, which stand in for the step and the refresh.
    void _set_step_counter(long long steps) { _step_counter = steps; }
    // A quiet step; not `bare` when it entered a stage (which is how a quiet step announces,
    // queues or pauses the replay).
    void _count_quiet_step(bool bare) {
        ++_replay_quiet_step_count;
        if (!bare) ++_replay_quiet_steps_not_bare;
    }
    void _set_last_plot_update(double ms) { _last_plot_update = ms; }
    void _set_plot_update_interval(int ms) { _plot_update_interval = ms; }
    void _clear_full_update_due() { _full_update_due = false; }
    void _clear_indicator_dirty() { _indicator_dirty = false; }
    void _clear_candles_initialized() { _candles_initialized = false; }

private:
    // ---- state read through the accessors above ----
    QString _candle_up;
    QString _candle_down;
    bool _show_grid = true;
    bool _show_close_line = true;
    bool _show_volume = true;
    bool _show_trade_history = true;

    // ---- the view's state ----
    // Redraw requests and remembered states of the refresh.
    bool _flags_changed = false;
    bool _fund_challenge_hide_time_axis = false;
    std::optional<std::pair<bool, bool>> _last_axis_visibility_state;
    // ---- time privacy: the (strict, training hides time, hide all) switches applied last ----
    std::optional<std::tuple<bool, bool, bool>> _fund_challenge_privacy_applied;
    long long _data_window_generation = 0;
    std::optional<QString> _asset;
    plot::PlotItem* _candle_plot = nullptr;
    PriceAxis* _price_axis = nullptr;
    const Theme* _current_theme = nullptr;  // none before the first apply_chart_theme
    frame::FramePtr _plot_data;  // null: absent
    long long _start_idx = 0;
    int _num_candles = chart_constants::DEFAULT_NUM_CANDLES;
    QString _chart_mode = QStringLiteral("candlestick");
    bool _just_changed_timeframe = false;
    bool _auto_adjust_y = true;
    double _last_adjust_time = 0;
    bool _is_adjusting = false;
    bool _is_scrolled_to_history = false;
    bool _history_exhausted_left = false;
    double _tv_right_margin_px = chart_constants::RIGHT_MARGIN_PX;
    bool _tv_nav_light_active = false;
    bool _is_scrolling = false;
    plot::BarItem* _up_bars = nullptr;
    plot::BarItem* _down_bars = nullptr;
    plot::CurveItem* _close_line = nullptr;
    plot::ViewBox* _volume_viewbox = nullptr;
    QPointer<plot::InfiniteLine> _bid_line;
    QPointer<RoundedPriceLabel> _bid_label;
    QPointer<RoundedPriceLabel> _ask_label;
    OrderedMap<double, QPointer<RoundedPriceLabel>> _pos_axis_labels;
    OrderedMap<SlTpLineKey, QPointer<RoundedPriceLabel>> _sl_tp_axis_labels;
    OrderedMap<TrailingGroupKey, QPointer<RoundedPriceLabel>> _tsl_axis_labels;
    std::optional<OrderedMap<pending::LineKey, QPointer<plot::InfiniteLine>>> _pending_line_map;
    PendingOrderUi _pending_order_ui;
    bool _show_color_filter = true;
    bool _show_ask_line = true;
    bool _hide_labels_axes = false;
    bool _show_sessions = false;
    QPointer<QLabel> _lbl_time, _lbl_orders, _lbl_equity;
    bool _is_measuring = false;
    std::optional<QPointF> _measure_start_pos;
    std::optional<QString> _dragging;
    std::optional<int> _dragging_pos_idx;
    // The level a line held by the mouse shows (its price, held at the opening risk where level
    // training caps it). The position keeps its own level until the release, which writes this one
    // where the quote of that moment takes it.
    struct HeldDragLevel {
        int idx;
        std::optional<QString> trade_id;  // of the position at `idx` at the drag's first step
        QString kind;
        double price;
    };
    std::optional<HeldDragLevel> _held_drag_level;
    bool _need_refresh_positions = false;
    bool _need_refresh_trades = false;
    QPointer<QTimer> _progress_timer;
    ObjectPropertiesDialogFactory _object_properties_dialog_factory;
    bool _crosshair_forced = false;
    std::vector<QPointF> _measure_points;
    QPointer<PendingEntryLine> _pending_entry_line;
    QDoubleSpinBox* _lot_size_input = nullptr;
    QWidget* _btn_auto_trade = nullptr;
    CloseOrderDialogFactory _close_order_dialog_factory;
    std::function<bool()> _sl_tp_card_window_active;
    SlTpRemovalQuestion _sl_tp_removal_question;
    std::optional<plot::Range> _cached_y_range;
    std::optional<std::pair<DateTime, DateTime>> _cached_time_range;
    bool _candle_caches_made = false;
    std::unique_ptr<IndicatorManager> _indicator_manager;
    DrawingManager* _drawing_manager = nullptr;
    plot::GraphicsLayoutWidget* _plot_widget = nullptr;
    TimeAxis* _time_axis = nullptr;
    FixedGridItem* _fixed_grid = nullptr;
    std::optional<DateTime> _skip_start_real_time;
    std::optional<DateTime> _skip_start_backtest_time;
    QPointer<QDialog> _skip_progress_dialog;
    int _skip_mode_orders_opened = 0;
    int _skip_mode_orders_closed = 0;
    std::vector<QGraphicsRectItem*> _session_lines;
    plot::TextItem* _last_candle_label = nullptr;
    plot::CurveItem* _up_wick_plot = nullptr;
    plot::CurveItem* _down_wick_plot = nullptr;
    plot::BarItem* _volume_up_bars = nullptr;
    plot::BarItem* _volume_down_bars = nullptr;
    plot::InfiniteLine* _v_line = nullptr;
    plot::InfiniteLine* _h_line = nullptr;
    QColor _measure_color;
    QColor _measure_bg_color;
    plot::CurveItem* _measure_line = nullptr;
    plot::TextItem* _measure_label = nullptr;
    QGraphicsRectItem* _measure_bg = nullptr;
    QTimer* _draw_timer = nullptr;
    QPushButton* _btn_auto_y = nullptr;
    QWidget* _watermark_container = nullptr;
    detail::FadedLabel* _watermark_logo = nullptr;
    detail::FadedLabel* _watermark_symbol = nullptr;
    QPointer<plot::InfiniteLine> _ask_line;
    int _order_menu_requests = 0;
    ini::IniFile* _cached_config = nullptr;
    std::vector<int64_t> _cached_x;
    std::optional<QString> _last_candle_up;
    bool _live_candle_draw_pending = false;
    bool _replay_end_queued = false;
    // Counted by each quiet master step that brought followers along and by each entry to the stop
    // check of a quiet step or to the pending orders' stage: a quiet step that moved it did more
    // than land on the tick, publish it and fold it, and may have queued work, announced or stopped
    // the replay, so the skip-mode batch delivers after it as after a whole step.
    long long _replay_quiet_steps_not_bare = 0;
    std::optional<std::pair<double, double>> _session_y_bounds;  // the session boxes' (bottom, top)
    QLabel* _sl_tp_hover_content = nullptr;
    std::optional<long long> _tv_axis_drag_endpoint;
    std::optional<int> _tv_axis_drag_num;
    std::optional<QPointF> _tv_axis_drag_origin;
    std::optional<std::pair<double, double>> _tv_axis_drag_y_range;
    std::optional<int> _tv_axis_last_num;
    QGraphicsItem* _live_candle_wick = nullptr;
    std::vector<QGraphicsPolygonItem*> _sl_tp_plotitems;  // owned while on the plot
    std::optional<QString> _last_sl_tp_hover_html;
    QTimer* _tv_nav_full_timer = nullptr;
    std::vector<double> _cached_opens;
    std::optional<QString> _last_label;
    QIcon _watermark_icon;
    std::optional<int> _watermark_logo_size;
    QGraphicsItem* _live_candle_body = nullptr;
    QGraphicsItem* _live_candle_doji = nullptr;
    OrderedMap<double, QPointer<EntryDragLine>> _pos_hlines;
    long long _replay_synced_row_count = 0;
    OrderedMap<TrailingGroupKey, QPointer<detail::TrailingStopLine>> _trailing_sl_lines;
    double _cached_max_vol = 0.0;
    long long _cached_n = 0;
    OrderedMap<QString, QPointer<plot::ScatterItem>> _pos_items;
    OrderedMap<SlTpLineKey, QPointer<detail::SlowSLTPLine>> _sl_tp_lines;
    std::optional<QString> _tv_axis_drag_mode;
    QWidget* _tv_right_handle = nullptr;
    OrderedMap<QString, QPointer<plot::ScatterItem>> _marker_items;
    OrderedMap<QString, QPointer<plot::CurveItem>> _trade_lines_combined;
    QWidget* _sl_tp_hover_card = nullptr;

    // ---- members only the chart itself and its replay engine call ----
    void _apply_chart_watermark_theme();
    void _update_chart_watermark_text();
    void reset_candle_cache() {
        _forget_quiet_candle();
        _last_candle_start.reset();
    }
    virtual void init_crosshair();
    virtual void _tv_finish_navigation_refresh();
    // The visible bars drawn in full and the whole plot repainted, whatever the plot last painted.
    void _redraw_whole_plot();
    void _update_volume(const std::vector<double>& volumes, const std::vector<int64_t>& x,
                        const std::vector<uint8_t>& up_mask, const QString& up_color_str,
                        const QString& down_color_str, double width);
    // Allows the steps up to the master time `until_micros` (exclusive) to be deferred: the last
    // of them lands on tick `last_tick`, the ticks before it rising one after another.
    void _defer_until(int64_t until_micros, long long last_tick) {
        _defer_until_micros = until_micros;
        _defer_last_tick = last_tick;
    }
    // The replay timer's timeout. Outside skip mode it runs the steps due by the time elapsed since
    // the pace was set, so that a late timer or a long redraw costs no steps: those due within
    // the last REPLAY_CATCH_UP_WINDOW_MS are made up, in runs of at most `_replay_batch_budget_ms`
    // of wall time a timeout; in skip mode it runs steps until that budget is spent, then yields
    // to the event loop. Between two steps it delivers what a step posted, as the event loop would
    // between two timeouts, and it stops at once when the replay is paused or its pace changes.
    void _on_backtest_timer();
    void _run_skip_mode_batch();
    // Moves the data processor's tick window around the replay time in windowed mode and places
    // the chart in the new window; whether the window moved.
    bool _refresh_tick_window_if_needed(const TimeValue& anchor_time);
    // The tick window could not be moved (the data file went away or cannot be read): the
    // replay pauses where it stands and the trader is told what failed, once per pause.
    void _on_tick_window_failure(const std::exception& error);
    // One "[Tessaro core] " line per scope every 5 s; never raises.
    void _report_core_runtime_error(const QString& scope, const std::exception& error);
    void _close_skip_progress_popup();
    void hide_crosshair();
    void update_measurement();
    // One side: the line at `price` (made on first use) and its tag with the price at five
    // decimals; z-values 1000 for the bid, 990 for the ask.
    void update_line_logic(QPointer<plot::InfiniteLine>& line, QPointer<RoundedPriceLabel>& label, double price,
                           const QString& color, bool is_bid = false);
    // The price when it is a finite number above 0, else none.
    static std::optional<double> _finite_price(std::optional<double> value);
    void update_line(const QString& key, const plot::Vec& x, const plot::Vec& y, const std::array<int, 3>& color);
    void update_scatter(const QString& key, const plot::Vec& x, const plot::Vec& y, const std::array<int, 3>& color,
                        const QString& symbol);
    // Drops the zones after the first `count`.
    void _keep_zones(size_t count);
    // Ends the crosshair and the measuring display on the release of Shift.
    void _end_crosshair_and_measuring_display();
    // The axis-strip part of the event filter for the viewport; whether it consumed the event.
    bool _tv_axis_strip_event(QWidget* viewport, QEvent* event);
    // All six axis-strip drag fields back to none.
    void _tv_clear_axis_drag();
    // The replay position on tick `pos` of `arrays` (time, reference, bid, ask, processed index).
    void _timeline_land_on_tick(const TickArrays& arrays, long long pos);
    // The end shared by the rewind and the forward jump: priming, the window at the replay bar
    // and a full redraw.
    void _timeline_common_tail();
    // Ticks `from` + 1 to `to` of `arrays`, which a forward move of the master passes, through the
    // replay step's checks one by one in their order (the quote and the master time at each, the
    // exit check with its trailing moves, the pending orders, the fund challenge's limits), with no
    // candle, redraw or strategy: what they book is booked at its own tick and price. The tick a
    // challenge limit broke at, where the walk stopped; none when it passed them all.
    std::optional<long long> _check_passed_ticks(const TickArrays& arrays, long long from, long long to);

    // `grid_spacing` of [Settings] (fallback 50); a value of 0 or less is taken as 1.
    int _read_grid_spacing() const;
    void _schedule_position_overlays();

    std::unique_ptr<ini::IniFile> _own_config;

private:
    // ---- the replay step's state ----
    DateTime _start_date;
    QString _timeframe;
    // The trading desk the chart trades and quotes through, and its engine to read (both null
    // without one); set together by the constructor and set_desk.
    TradingDesk* _desk = nullptr;
    const TradingSystem* _trading_system = nullptr;
    ChartHost* _backtest_app;
    // Set by the main window after creation.
    bool _is_master = false;
    std::optional<long long> _backtest_idx;
    bool _is_backtest_running = false;
    bool _is_backtest_ready = false;
    int _speed;
    bool _auto_trading = false;
    bool _skip_ui_update = false;
    std::optional<DateTime> _last_candle_start;
    long long _step_counter = 0;
    // The tick arrays of `_tick_arrays_source` (shared with the data processor, never copied).
    frame::FramePtr _tick_arrays_source;  // compared by identity
    TickArraysPtr _tick_arrays;
    frame::SharedArray<int64_t> _time_array;  // nanoseconds, NOT_A_TIME where missing
    frame::SharedArray<double> _bid_array, _ask_array, _volume_array;
    // Counts for the benchmarks: candle rows built from ticks, redraws by the step, master steps
    // that took the quiet way.
    long long _replay_build_count = 0;
    long long _replay_redraw_count = 0;
    long long _replay_quiet_step_count = 0;
    // Wall time one skip-mode timeout may spend on steps; 0: one step per timeout.
    double _replay_batch_budget_ms = REPLAY_BATCH_BUDGET_MS;
    // The adaptive redraw of the replay step (ms).
    double _last_plot_update = 0;
    int _plot_update_interval;
    int _original_plot_interval;
    double _tick_duration_avg = 0.0;
    // Refresh requests.
    bool _full_update_due = false;
    bool _candles_initialized = false;
    bool _indicator_dirty = true;
    QTimer* _backtest_timer = nullptr;
};

namespace detail {

// Where the watermark goes inside `bounds` (the visible data area, viewport pixels): the
// container in the viewport, the logo and the text strip inside the container.
struct WatermarkLayout {
    QRect container, logo, text;
    int logo_size = 0;
};
std::optional<WatermarkLayout> watermark_layout(const QRect& bounds);

// The watermark text: symbol and timeframe joined by " · ", either alone when the other is empty.
QString watermark_text(const QString& symbol, const QString& timeframe);

// The volume band rule: the volume view box over the bottom 6 % of the candle view box, full
// width. Bound to the chart and the candle view box when the volume box is made.
std::function<void()> make_volume_sync(ChartWidget* chart, plot::ViewBox* candle_box);

// The two empty windows: the bar columns (date-times in microseconds, 64-bit float values),
// and the columns of `data`.
frame::FramePtr bar_schema_empty_frame();

}  // namespace detail

}  // namespace tessaro
