#pragma once
// The main window's adapters to the areas' host interfaces, and its readers of settings values.
// The interfaces share member names (trading_system, charts, config) whose shapes differ, and the
// window holds attributes of those very names, so each interface gets an adapter of its own.

#include "app/main_window.h"
#include "app/workspace_store/workspace_host.h"
#include "chart/chart_host.h"
#include "persistence/config_host.h"
#include "platform/base/core_log.h"
#include "strategy/strategy_plugins.h"
#include "trading/level_close_listener.h"
#include "trading/trading_desk.h"
#include "trading/trading_host.h"

#include <QString>

#include <exception>
#include <initializer_list>

namespace tessaro::detail {

// Settings reads at start: a missing section or key gives the fallback; a present value that
// does not read as its type gives the fallback too, with one standard-error line naming it, so a
// typo in settings.ini never stops the program from starting.
bool read_bool(const ini::IniFile& config, const char* section, const char* key, bool fallback);
long long read_int(const ini::IniFile& config, const char* section, const char* key, long long fallback);
double read_float(const ini::IniFile& config, const char* section, const char* key, double fallback);
QString read_text(const ini::IniFile& config, const char* section, const char* key, const QString& fallback);

// The application style sheet of a theme without and with the table-header rules.
QString base_stylesheet(const Theme& theme);
// `preferred` ("#RRGGBB") where it reads on `background` (4.5:1 with a margin for anti-aliased
// edges), else that colour moved towards white or black by the least tenth that reads.
QString readable_text(const QString& background, const QString& preferred);
QString header_stylesheet(const Theme& theme);
// Each bar given (null: skipped) restyled for `theme`; a bar that fails keeps its old look and
// the rest are themed all the same.
void theme_status_bars(std::initializer_list<ThemedStatusBar*> bars, const Theme& theme);

// ---- dialogs over the running replay (positions panel, position editing) ----
// The index of the open position with `trade_id` now; none once it has gone, or without an id.
std::optional<int> position_index_by_trade_id(const TradingSystem& ts, const std::optional<QString>& trade_id);
// Lowers a running replay to `speed` while a modal dialog is open and gives the former speed
// for setting it back; none when the replay is not running.
std::optional<int> slow_replay(ChartWidget* chart, int speed);
// ---- end of dialogs over the running replay ----

// ---- pending orders in the saved session ----
// The master chart's pending orders as the saved session keeps them beside the positions; none
// without a master chart.
std::optional<json::Value> saved_pending_orders(const VavororeZiz& w, json::Allocator& a);
// Puts a saved list back on the master chart in place of its own; a record that cannot trigger
// is left out with one log line naming `source`.
void restore_saved_pending_orders(VavororeZiz& w, const json::Value& list, const char* source);
// ---- end of pending orders in the saved session ----

// ---- custom strategies ----
// The window's loaded plug-ins as the strategy rules see them, in load order (null without a
// registry). A plug-in whose parameter specifications cannot be written out is left out, with
// one log line naming it.
std::shared_ptr<const StrategyPluginRegistry> strategy_plugins_of(const VavororeZiz& window);
// ---- end of custom strategies ----

// ---- fund challenge flow ----
// The text of a caught error for a "[Tessaro core] " line.
inline QString what_of(const std::exception_ptr& error) { return failure_text(error); }
// ---- end fund challenge flow ----

// Level training's part of the engine's closes: the window's level rules over its level owner.
class WindowLevelListener final : public LevelCloseListener {
public:
    explicit WindowLevelListener(VavororeZiz& w) : w(w) {}
    void on_trade_closed(bool is_win, bool is_loss, double trade_profit, bool has_sl) override;
    bool suppress_violation_check() const override;
    void set_suppress_violation_check(bool on) override;
    std::optional<QString> check_violation(const std::optional<LevelProgressMetrics>& metrics) const override;
    void trigger_violation_reset(const QString& message) override;
    double level_balance_origin() const override;
    void set_level_balance_origin(double balance) override;
    bool level_trade_in_active_window(const ClosedTradeRecord& trade) const override;

private:
    VavororeZiz& w;
};

class WindowTradingHost final : public TradingHost {
public:
    explicit WindowTradingHost(VavororeZiz& w) : w(w) {}

    ini::IniFile* config() const override;
    std::shared_ptr<CurrencyConverter> converter() const override;
    void save_config() override;
    bool level_based_training() const override;
    bool fund_challenge_enabled() const override;
    bool is_mini_lot_enabled() const override;
    std::optional<QString> format_lot_size(double lot) const override;
    QString app_session_id() const override;
    SoundManager* sound() const override;
    std::vector<TradingChart*> charts() const override;
    void show_popup(const QString& message, const QString& title, const QString& icon) override;
    const TradingSystem* trading_system() const override;
    std::optional<QString> current_file() const override;
    std::optional<QString> user_profile() const override;
    std::optional<long long> user_level() const override;
    void show_popup(const QString& message, const QString& title = QString()) override;
    bool has_charts() const override;
    // ---- training modes ----
    bool reaction_order_allowed() override;
    std::optional<DateTime> master_chart_time() const override;
    // ---- level rules ----
    std::optional<LevelRiskLimits> get_level_requirements(const QString& profile, long long level) const override;
    void notify_inactive_level_lock(DateTime now) override;
    // ---- end of level rules ----
    // ---- usage journal: the practice mode and the run's trade hooks ----
    QString current_practice_mode_key() override;
    void register_session_trade_open(const PositionRecord& pos) override;
    void register_session_trade_close(ClosedTradeRecord& trade) override;
    // ---- end of usage journal ----
    // ---- a margin refusal stops automatic trading ----
    void uncheck_auto_trade() override;
    void show_cause_popup(const QString& cause, const QString& message) override;
    // ---- the folders the asset table is read from ----
    QString program_dir() const override;
    QString user_dir() const override;

private:
    VavororeZiz& w;
};

class WindowChartHost final : public ChartHost {
public:
    explicit WindowChartHost(VavororeZiz& w) : w(w) {}

    ini::IniFile* config() override;
    const Theme* theme() override;
    std::vector<ChartWidget*> charts() override;
    size_t chart_count() override;
    ChartWidget* master_chart() override;
    DataProcessor* data_processor() override;
    std::optional<DateTime> master_time() override;
    int master_speed() override;
    void sync_backtest() override;
    std::optional<QString> drawing_key() override;
    void set_drawing_key(const std::optional<QString>& key) override;
    bool skip_ui_update() override;
    bool is_closing() override;
    void set_master_time(std::optional<DateTime> time) override;
    void set_master_speed(int level) override;
    void show_popup(const QString& message, const QString& title) override;
    bool count_pause_candle(const QString& timeframe) override;
    QWidget* main_widget() override;
    // ---- drawing modes (main_window_drawing.cpp) ----
    void set_drawing_mode(std::optional<QString> mode) override;
    DrawingManager* make_drawing_manager(plot::PlotItem* plot, ChartWidget* chart) override;
    // ---- drawings ----
    void mark_workspace_dirty() override;
    // ---- end of drawings ----
    // ---- pending orders ----
    std::pair<double, int> lot_step_spec() override;
    CurrencyConverter* converter() override;
    std::optional<QString> format_lot_size(double lot) override;
    // ---- end of pending orders ----
    // ---- indicators ----
    std::unique_ptr<IndicatorManager> make_indicator_manager(ChartWidget* chart) override;
    // ---- plug-in indicators ----
    bool has_external_indicator(const QString& name) override;
    void _refresh_external_slot_ui() override { w._refresh_external_slot_ui(); }
    // ---- end of plug-in indicators ----
    // ---- replay control: the strict state and the end of a locked level-training replay ----
    bool fund_challenge_enabled() override;
    bool level_based_training() override;
    void _handle_training_replay_end() override;
    void end_startup_fallback() override;
    // ---- replay point and speed: the picking mode the view reads and the speed label ----
    bool replay_point_mode() override;
    ChartWidget* replay_cut_chart() override;
    void _update_speed_value_label(std::optional<int> value = std::nullopt) override;
    // ---- end of replay point and speed ----
private:
    VavororeZiz& w;
};

// The window's answers for the parts of the workspace its widgets hold (main_window_workspace.cpp).
class WindowWorkspaceHost final : public WorkspaceHost {
public:
    explicit WindowWorkspaceHost(VavororeZiz& window) : w(window) {}
    QString workspace_file() const override;
    bool display_vietnam_time_at_save() const override;
    WorkspaceReplay replay() const override;
    int active_chart_index() const override;
    json::Value chart_entries(json::Allocator& allocator) override;
    json::Value ui_state(json::Allocator& allocator) override;
    std::optional<json::Value> pending_orders(json::Allocator& allocator) const override;
    void restore_pending_orders(const json::Value& list, const char* source) override;
    QVariantList training_sessions() const override;
    void restore_training_sessions(const QVariantList& sessions) override;

private:
    VavororeZiz& w;
};

class WindowConfigHost final : public ConfigHost {
public:
    explicit WindowConfigHost(VavororeZiz& w) : w(w) {}
    // ---- level windows ----
    void _load_level_windows() override;
    // ---- end of level windows ----

    ConfigEngine* trading_system() override;
    std::optional<QString> user_profile() const override;
    void set_user_profile(const QString& v) override;
    LevelProgress* level_progress() override;
    std::optional<QString> checked_timeframe() const override;
    std::optional<DataSelectorState> file_combo() const override;
    std::optional<QString> current_file() const override;

private:
    VavororeZiz& w;
};

// The trading engine as configuration loading and the writer see it.
class EngineConfigAdapter final : public ConfigEngine {
public:
    EngineConfigAdapter(TradingDesk& desk, ini::IniFile* config) : _desk(desk), e(desk.engine()), _config(config) {}

    void set_lock_until(const std::optional<DateTime>& v) override;
    void set_lock_reason(const std::optional<QString>& v) override;
    void set_margin_call_count(long long v) override;
    void set_last_margin_call_time(const std::optional<DateTime>& v) override;
    bool lock_funding_enabled() const override;
    ConfigScalarMap user_risk_profile() const override;
    std::optional<ConfigScalar> funding_reference() const override;
    std::optional<ConfigScalar> funding_reference_source() const override;
    long long margin_call_count() const override;
    std::optional<DateTime> last_margin_call_time() const override;
    std::optional<DateTime> lock_until() const override;
    std::optional<ConfigScalar> lock_reason() const override;
    FundingState funding_state() const override;
    void _ensure_capital_discipline_day(DateTime now) override;
    ini::IniFile* config() override;

private:
    TradingDesk& _desk;
    const TradingSystem& e;
    ini::IniFile* _config;  // the shared settings object the engine was built with
};

}  // namespace tessaro::detail
