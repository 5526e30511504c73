// Construction and state of a chart; the members of each concern live in that concern's file.

#include "chart/chart_widget.h"

#include "chart/chart_counters.h"
#include "chart/constants.h"
#include "chart/chart_widget_p.h"
#include "chart/chart_replay_p.h"
#include "data/data_processor.h"
#include "support/ui_text.h"
#include "trading/trading_desk.h"
#include "trading/trading_system.h"

#include <QGraphicsScene>

#include <algorithm>
#include <climits>

namespace tessaro {

namespace cc = chart_constants;

namespace {
// Builds a chart in a fixed order and answers where its bars currently end. The constructor reads
// the settings, makes the timers, the indicator manager and the plot, and only then adds the grid,
// fills the first window and prepares the replay, since each of these uses what came before. The
// two end rows, the current one and the visible one, are computed on each call from the bars, the
// replay bar and the window, so they need no updating when those change.
const QString SETTINGS = QStringLiteral("Settings");
}  // namespace

// The engine is taken from the desk in the same step, so the two pointers always belong together;
// a null desk clears both. The listed orders are followed anew because that connection belongs to
// the desk.
void ChartWidget::set_desk(TradingDesk* desk_) {
    _desk = desk_;
    _trading_system = desk_ ? &desk_->engine() : nullptr;
    _follow_listed_pending_orders();
}

ChartWidget::ChartWidget(frame::FramePtr initial_bars, DateTime start_date, QString timeframe, TradingDesk* desk_,
                         ChartHost* backtest_app, QWidget* parent)
    : QWidget(parent),
      _bars(std::move(initial_bars)),
      _adjust_cooldown(cc::ADJUST_COOLDOWN_MS),
      _tv_right_margin_min_px(cc::RIGHT_MARGIN_MIN_PX),
      _tv_right_margin_max_ratio(cc::RIGHT_MARGIN_MAX_RATIO),
      ema_alpha(cc::EMA_ALPHA),
      high_load_threshold(cc::HIGH_LOAD_THRESHOLD_MS),
      high_interval(cc::HIGH_INTERVAL_MS),
      low_load_threshold(cc::LOW_LOAD_THRESHOLD_MS),
      _start_date(start_date),
      _timeframe(std::move(timeframe)),
      _desk(desk_),
      _trading_system(desk_ ? &desk_->engine() : nullptr),
      _backtest_app(backtest_app),
      _speed(cc::DEFAULT_SPEED),
      _plot_update_interval(cc::PLOT_UPDATE_INTERVAL_MS),
      _original_plot_interval(_plot_update_interval) {
    DataProcessor* processor = backtest_app ? backtest_app->data_processor() : nullptr;
    // Remembers which tick window the bars came from; without a data processor it is 0.
    _data_window_generation = processor ? processor->window_generation() : 0;
    if (_trading_system) _asset = _trading_system->symbol();
    _follow_listed_pending_orders();

    // Only the shared settings object is read: a chart never looks for a settings file of its own.
    _cached_config = backtest_app ? backtest_app->config() : nullptr;
    if (!_cached_config) {
        // An empty settings object of the chart's own makes every read below return its fallback,
        // and lets `_read_grid_spacing` use the pointer without a test. The host's object is only
        // pointed to, so it must outlive the chart.
        _own_config = std::make_unique<ini::IniFile>();
        _cached_config = _own_config.get();
    }
    const ini::IniFile& config = *_cached_config;
    _candle_up = config.get(SETTINGS, QStringLiteral("candle_up_color"), QStringLiteral("green"));
    _candle_down = config.get(SETTINGS, QStringLiteral("candle_down_color"), QStringLiteral("red"));
    _show_grid = config.getboolean(SETTINGS, QStringLiteral("show_grid"), true);
    _show_close_line = config.getboolean(SETTINGS, QStringLiteral("show_close_line"), true);
    _show_volume = config.getboolean(SETTINGS, QStringLiteral("show_volume"), true);
    _show_trade_history = config.getboolean(SETTINGS, QStringLiteral("show_trade_history"), true);
    _show_color_filter = config.getboolean(SETTINGS, QStringLiteral("show_color_filter"), true);
    _show_ask_line = config.getboolean(SETTINGS, QStringLiteral("show_ask_line"), true);
    _hide_labels_axes = config.getboolean(SETTINGS, QStringLiteral("hide_labels_axes"), false);
    _show_sessions = config.getboolean(SETTINGS, QStringLiteral("show_sessions"), false);

    // The three timers are children of the chart and are deleted with it. They exist before
    // `setup_ui` and `initialize_backtest` run, and none is started here.
    _backtest_timer = new QTimer(this);
    _backtest_timer->setSingleShot(false);
    // At the fastest levels a coarse timer would stretch every 1 ms interval.
    _backtest_timer->setTimerType(Qt::PreciseTimer);
    connect(_backtest_timer, &QTimer::timeout, this, [this] { _on_backtest_timer(); });
    _draw_timer = new QTimer(this);
    _draw_timer->setSingleShot(true);
    _draw_timer->setInterval(cc::DRAW_TIMER_MS);
    connect(_draw_timer, &QTimer::timeout, this, [this] { deferred_draw(); });
    _tv_nav_full_timer = new QTimer(this);
    _tv_nav_full_timer->setSingleShot(true);
    _tv_nav_full_timer->setInterval(cc::NAV_FULL_REFRESH_MS);
    connect(_tv_nav_full_timer, &QTimer::timeout, this, [this] { _tv_finish_navigation_refresh(); });

    _indicator_manager = backtest_app ? backtest_app->make_indicator_manager(this)
                                     : std::make_unique<IndicatorManager>(this);
    if (_desk) _desk->set_chart(this);

    setup_ui();

    // Made after `setup_ui`, which provides the scene it is added to. Without a scene the item has
    // no other owner, and the destructor deletes it.
    _fixed_grid = new FixedGridItem(_read_grid_spacing(), QColor(220, 220, 220), 0);
    if (_plot_widget && _plot_widget->plotScene())
        _plot_widget->plotScene()->addItem(_fixed_grid);
    _fixed_grid->setVisible(_show_grid);
    _fixed_grid->update_size(cc::GRID_SCENE_WIDTH, cc::GRID_SCENE_HEIGHT);

    // Bars without rows skip the first window, but the replay is prepared in either case.
    if (_bars && _bars->height() > 0) initialize_plot_data();
    initialize_backtest();
}

// The body runs before the base class deletes the child widgets, so a scene owned by the canvas
// still exists here and the item can be asked for it.
ChartWidget::~ChartWidget() {
    // The grid is a top-level scene item: the scene (a child of the canvas) deletes it. One that
    // never reached a scene is ours.
    if (_fixed_grid && !_fixed_grid->scene()) delete _fixed_grid;
}

int ChartWidget::_read_grid_spacing() const {
    const long long spacing =
        _cached_config->getint(SETTINGS, QStringLiteral("grid_spacing"), cc::DEFAULT_GRID_SPACING);
    // Clamped as a 64-bit value before narrowing, so 5,000,000,000 becomes INT_MAX and does not
    // wrap round.
    return int(std::clamp<long long>(spacing, 1, INT_MAX));
}

// The last row the chart may show: the replay bar, or the last bar outside a replay. With 500 bars
// a replay bar of 700 gives 499. No bars gives 0, the same as a single bar, so callers that need
// the difference test for rows first.
long long ChartWidget::_tv_current_end_global() const {
    if (!bars() || bars()->height() == 0) return 0;
    const long long last = bars()->height() - 1;
    if (!_backtest_idx) return last;
    return std::clamp<long long>(*_backtest_idx, 0, last);
}

long long ChartWidget::_tv_visible_end_global() const {
    if (!bars() || bars()->height() == 0) return 0;
    // A start of 400 with 100 candles ends at row 499; with the current end at 450 the result is
    // 450. Comparing this value with the current end tells whether the window is scrolled back.
    const long long end = _start_idx + std::max(1, _num_candles) - 1;
    return std::max<long long>(0, std::min(end, _tv_current_end_global()));
}

// Does nothing when the mode is already manual. The flag is cleared before the button is looked
// at, so it takes effect even while there is no button.
void ChartWidget::_set_manual_y_mode() {
    if (!_auto_adjust_y) return;
    _auto_adjust_y = false;
    if (!_btn_auto_y) return;
    detail::set_auto_y_look(_btn_auto_y, false);
}

}  // namespace tessaro
