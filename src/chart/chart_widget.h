#pragma once
// One price chart: the bars of one timeframe on a candle plot with a time axis, a price axis, a
// fixed pixel grid and a watermark, the state of its replay and view, and every overlay of the
// trading simulation. The main window creates one per chart window and keeps them in its chart
// list; the first is the master that drives the replay clock.
//
// Members are grouped by the concern that owns them. Those marked "later" are stand-ins that do
// nothing yet: the candle drawing, the viewport, the replay, the overlays and the crosshair fill
// them in.

#include "chart/chart_host.h"
#include "chart/fixed_grid_item.h"
#include "chart/price_axis.h"
#include "chart/time_axis.h"
#include "platform/frame/frame.h"
#include "platform/ini/ini_file.h"
#include "platform/plot/bar_item.h"
#include "platform/plot/curve_item.h"
#include "platform/plot/infinite_line.h"
#include "platform/plot/layout_widget.h"
#include "platform/plot/text_item.h"
#include "support/datetime.h"
#include "trading/trading_chart.h"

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
#include <memory>
#include <optional>
#include <vector>

class QGraphicsOpacityEffect;

namespace tessaro {

class TradingSystem;
struct PositionRecord;
struct Theme;

// A pending order of the chart; the order area gives it its fields.
struct PendingOrder {};

class ChartWidget : public QWidget, public TradingChart {
    Q_OBJECT
public:
    // Reads the display settings from the host's settings object (fallbacks without one), builds
    // the plot, the grid and the first window of bars and prepares the replay. Fails with the
    // settings object's text for a malformed display flag or grid spacing.
    ChartWidget(frame::FramePtr data, DateTime start_date, QString timeframe = QStringLiteral("M1"),
                TradingSystem* trading_system = nullptr, ChartHost* backtest_app = nullptr,
                QWidget* parent = nullptr);
    ~ChartWidget() override;

    // ---- plot assembly ----
    void setup_ui();
    // The first candles: the visible window drawn with repaints suspended; a drawing surface
    // that cannot be allocated retries once with half the candles (at least 80).
    void _draw_first_candles();

    // ---- theme and watermark ----
    void apply_chart_theme(const Theme& theme);
    void _apply_chart_watermark_theme();
    void _update_chart_watermark_text();
    void _position_chart_watermark();

    // ---- visible data ----
    // The window of `num_candles` bars clamped to the data and the replay bar, rows with a
    // non-finite price (or volume) dropped; stores the clamped `start_idx`. Never null.
    frame::FramePtr get_visible_data();
    // Whether the frame (or `plot_data`) can be drawn; on yes stores it, volumes repaired, as
    // `plot_data`.
    bool is_data_valid(const frame::FramePtr& data = nullptr);
    void initialize_plot_data();
    void reset_candle_cache() { last_candle_start.reset(); }

    // ---- chart mode and deferred redraw ----
    void set_chart_mode(const QString& mode);
    void _hide_all_items();
    void _hide_volume_items();
    void deferred_draw();
    void _retry_full_update() { update_plot(true); }

    // ---- viewport (rows of `data` at the right end) ----
    long long _tv_current_end_global() const;
    long long _tv_visible_end_global() const;
    void _set_manual_y_mode();

    // ---- later: candles, viewport, replay, overlays, crosshair ----
    virtual void update_plot(bool full_update = false);
    virtual void draw_candlestick(const frame::FramePtr& plot_data = nullptr, bool force_init = false);
    virtual void _update_volume();
    virtual void initialize_backtest();
    virtual void init_crosshair();
    virtual void update_price_labels_position();
    virtual void _position_tv_right_handle();
    virtual void _sync_position_line_label_positions();
    virtual void _sync_session_rect_vertical_range();
    virtual void on_motion_notify(QPointF scene_pos);
    virtual void toggle_auto_y();
    virtual void advance_backtest();
    virtual void _tv_finish_navigation_refresh();
    virtual void _tv_set_num_candles_right_anchored(int new_num, std::optional<long long> endpoint_global,
                                                    bool full_update);
    virtual void _tv_restore_running_replay_view();
    virtual void _hide_live_replay_candle_overlay();
    bool eventFilter(QObject* watched, QEvent* event) override;

    // ---- TradingChart ----
    void set_need_refresh_positions(bool value) override { _need_refresh_positions = value; }
    void set_need_refresh_trades(bool value) override { _need_refresh_trades = value; }
    bool skip_ui_update() const override { return skip_ui_update_; }
    void count_skip_mode_order_opened() override { ++skip_mode_orders_opened; }
    QObject* timer_context() override { return this; }

    // ---- inputs and collaborators ----
    frame::FramePtr data;
    DateTime start_date;
    QString timeframe;
    TradingSystem* trading_system;
    ChartHost* backtest_app;
    long long _data_window_generation = 0;
    std::optional<QString> asset;
    // The host's settings object, or the chart's own empty one.
    ini::IniFile* _cached_config = nullptr;
    std::unique_ptr<IndicatorManager> indicator_manager;
    DrawingManager* drawing_manager = nullptr;
    plot::GraphicsLayoutWidget* plot_widget = nullptr;
    plot::PlotItem* candle_plot = nullptr;
    TimeAxis* time_axis = nullptr;
    PriceAxis* price_axis = nullptr;
    FixedGridItem* fixed_grid = nullptr;
    const Theme* current_theme = nullptr;  // none before the first apply_chart_theme
    // Set by the main window after creation.
    bool is_master = false;
    QWidget* lot_size_input = nullptr;
    QWidget* btn_auto_trade = nullptr;

    // ---- display settings ----
    QString candle_up;
    QString candle_down;
    bool show_grid = true;
    bool show_close_line = true;
    bool show_volume = true;
    bool show_trade_history = true;
    bool show_color_filter = true;
    bool show_ask_line = true;
    bool hide_labels_axes = false;
    bool show_sessions = false;

    // ---- view state ----
    frame::FramePtr plot_data;  // null: absent
    long long start_idx = 0;
    int num_candles;
    QString chart_mode = QStringLiteral("candlestick");
    bool just_changed_timeframe = false;
    bool auto_adjust_y = true;
    double _last_adjust_time = 0;
    int _adjust_cooldown;
    bool _is_adjusting = false;
    bool is_scrolled_to_history = false;
    bool _history_exhausted_left = false;
    double _tv_right_margin_px;
    double _tv_right_margin_min_px;
    double _tv_right_margin_max_ratio;
    QWidget* _tv_right_handle = nullptr;
    bool _tv_nav_light_active = false;
    bool is_scrolling = false;
    std::optional<QString> _tv_axis_drag_mode;
    std::optional<QPointF> _tv_axis_drag_origin;
    std::optional<int> _tv_axis_drag_num;
    std::optional<long long> _tv_axis_drag_endpoint;
    std::optional<std::pair<double, double>> _tv_axis_drag_y_range;
    std::optional<int> _tv_axis_last_num;

    // ---- replay state ----
    std::optional<long long> backtest_idx;
    std::optional<DateTime> current_time;
    bool is_backtest_running = false;
    bool is_backtest_ready = false;
    int speed;
    bool auto_trading = false;
    bool skip_ui_update_ = false;
    std::optional<DateTime> last_reference_time;
    std::optional<double> last_close_price;
    std::optional<DateTime> last_candle_start;
    std::optional<double> skip_start_real_time;
    std::optional<DateTime> skip_start_backtest_time;
    QWidget* skip_progress_dialog = nullptr;
    QTimer* progress_timer = nullptr;
    int skip_mode_orders_opened = 0;
    int skip_mode_orders_closed = 0;

    // ---- adaptive redraw of the replay step (ms) ----
    double last_plot_update = 0;
    int plot_update_interval;
    int original_plot_interval;
    bool pending_full_update = false;
    double tick_duration_avg = 0.0;
    double ema_alpha;
    int high_load_threshold;
    int high_interval;
    int low_load_threshold;

    // ---- caches and refresh requests ----
    std::optional<plot::Range> _cached_y_range;
    std::optional<std::pair<DateTime, DateTime>> _cached_time_range;
    bool _force_full_update = false;
    bool _candles_initialized = false;
    bool _indicator_dirty = true;
    bool _need_refresh_positions = false;
    bool _need_refresh_trades = false;

    // ---- overlay items and collections ----
    std::vector<PendingOrder> pending_orders;
    std::vector<QGraphicsRectItem*> session_lines;
    plot::TextItem* last_candle_label = nullptr;
    std::optional<QString> dragging;  // "sl" or "tp"
    std::optional<int> dragging_pos_idx;
    QWidget* _sl_tp_hover_card = nullptr;
    std::optional<QString> _last_sl_tp_hover_html;
    // Items of the two modes and of the forming candle; none until first drawn.
    plot::BarItem* up_bars = nullptr;
    plot::BarItem* down_bars = nullptr;
    plot::CurveItem* up_wick_plot = nullptr;
    plot::CurveItem* down_wick_plot = nullptr;
    plot::CurveItem* close_line = nullptr;
    QGraphicsItem* _live_candle_wick = nullptr;
    QGraphicsItem* _live_candle_body = nullptr;
    QGraphicsItem* _live_candle_doji = nullptr;
    plot::BarItem* volume_up_bars = nullptr;
    plot::BarItem* volume_down_bars = nullptr;
    plot::ViewBox* volume_viewbox = nullptr;

    // ---- crosshair, motion hub, follower crosshair, measuring tool and session boxes ----
    // Places the crosshair at a scene point inside the candle view (hides it outside, unless a
    // measurement runs); shown only in the forced mode or while measuring.
    void update_crosshair(QPointF pos, Qt::KeyboardModifiers modifiers);
    void hide_crosshair();
    // Switches the forced crosshair mode with its cross cursor; returns the new state.
    bool toggle_crosshair_force();
    // Places, colours and shows both axis tags; an empty text or an empty range hides a tag.
    void update_crosshair_labels(double x_data, double y_data, const QString& time_text, const QString& price_text);
    // The two-point measurement: the second point completes it, a third starts a new one.
    void add_measure_point(double x, double y);
    void update_measurement();
    void update_measurement_live(double x1, double y1, double x2, double y2);
    // Brings the session boxes up to date with `plot_data`, assigning only the rows not assigned
    // before; `force` rebuilds them all.
    void update_session_lines(bool force = false);
    void clear_session_lines();

    QPointer<plot::PlotItem> _candle_plot_guard;  // the candle plot, null once it is deleted
    plot::InfiniteLine* v_line = nullptr;
    plot::InfiniteLine* h_line = nullptr;
    bool crosshair_forced = false;
    bool is_measuring = false;
    std::optional<QPointF> measure_start_pos;
    std::vector<QPointF> measure_points;
    QColor measure_color;
    QColor measure_bg_color;
    plot::CurveItem* measure_line = nullptr;
    plot::TextItem* measure_label = nullptr;
    QGraphicsRectItem* measure_bg = nullptr;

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
    std::optional<std::pair<double, double>> _session_y_bounds;  // (bottom, top)
    std::optional<std::array<QBrush, 3>> _session_brushes_qt;
    QPen _session_no_pen;

    // The SL/TP hover card the hub drives; these do nothing until the card is built.
    virtual void _hide_sl_tp_hover_card();
    // The position index and level key ("stop_loss" or "take_profit") of the line within reach.
    virtual std::pair<std::optional<int>, std::optional<QString>> _sl_tp_hover_target(plot::ViewBox* view_box,
                                                                                      QPointF scene_pos,
                                                                                      double view_x);
    virtual double _pl_at_price(const PositionRecord& position, double price);
    // `rr_ratio` none: shown as "--".
    virtual void update_sl_tp_tooltip(double y, double pl_at_cursor, std::optional<double> rr_ratio,
                                      std::optional<QString> warning_msg, const QString& level_kind);

    // ---- timers (children of the widget; none started here) ----
    QTimer* backtest_timer = nullptr;
    QTimer* draw_timer = nullptr;
    QTimer* _tv_nav_full_timer = nullptr;

    // ---- floating widgets ----
    QPushButton* btn_auto_y = nullptr;
    QWidget* watermark_container = nullptr;
    QLabel* watermark_logo = nullptr;
    QLabel* watermark_symbol = nullptr;
    QIcon _watermark_icon;
    std::optional<int> _watermark_logo_size;
    QGraphicsOpacityEffect* _watermark_logo_opacity = nullptr;
    QGraphicsOpacityEffect* _watermark_text_opacity = nullptr;

signals:
    void status_update(const QString& text);
    void endTimeChanged(const QVariant& time);
    void crosshairTimeChanged(const QVariant& time);

public slots:
    virtual void on_crosshair_time_changed(const QVariant& time);
    virtual void on_end_time_changed(const QVariant& time);
    void update_position_hlines() override {}
    void update_sl_tp_lines() override {}
    void update_trailing_sl_lines_only() override {}

private:
    // `grid_spacing` of [Settings] (fallback 50); a value of 0 or less is taken as 1.
    int _read_grid_spacing() const;
    void _schedule_position_overlays();

    std::unique_ptr<ini::IniFile> _own_config;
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
