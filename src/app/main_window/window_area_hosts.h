#pragma once
// The main window as the lower areas call back into it: the level referee's host, the trading,
// chart, configuration and workspace hosts, and the engine as the configuration loader sees it.
// The interfaces share member names (trading_system, charts, config) whose shapes differ, and the
// window holds attributes of those very names, so each interface gets an adapter of its own.

#include "app/main_window.h"
#include "app/workspace_store/booked_save.h"
#include "app/workspace_store/workspace_host.h"
#include "chart/chart_host.h"
#include "persistence/config_host.h"
#include "trading/trading_desk.h"
#include "trading/trading_host.h"
#include "training/level_referee_host.h"

namespace tessaro::detail {

// What the level's referee asks of the window: the start point still awaited and the master
// chart's price for a liquidation.
class WindowLevelRefereeHost final : public LevelRefereeHost {
public:
    explicit WindowLevelRefereeHost(VavororeZiz& w) : w(w) {}
    bool waiting_for_start() const override;
    std::optional<LiquidationQuote> liquidation_quote() const override;

private:
    VavororeZiz& w;
};

class WindowTradingHost final : public TradingHost {
public:
    explicit WindowTradingHost(VavororeZiz& w) : w(w) {}

    ini::IniFile* const* config_slot() const override;
    std::shared_ptr<CurrencyConverter> converter() const override;
    void save_config() override;
    bool level_based_training() const override;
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
    // ---- end of level rules ----
    // ---- usage journal: the practice mode and the run's trade hooks ----
    QString current_practice_mode_key() override;
    void register_session_trade_open(const PositionRecord& pos) override;
    void register_session_trade_close(ClosedTradeRecord& trade) override;
    // ---- end of usage journal ----
    // ---- a margin refusal stops automatic trading ----
    void uncheck_auto_trade() override;
    void show_cause_popup(const QString& cause, const QString& message) override;
    std::optional<QString> level_position_rule() const override { return w.level_position_rule(); }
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
    QuietStepInputs quiet_step_inputs() override;
    std::optional<DateTime> master_time() override;
    int master_speed() override;
    void sync_backtest() override;
    std::optional<QString> drawing_key() override;
    void set_drawing_key(const std::optional<QString>& key) override;
    bool skip_ui_update() override;
    bool is_closing() override;
    void set_master_time(std::optional<DateTime> time) override;
    void set_master_speed(int level) override;
    void publish_master_step(DateTime time, int level) override;
    void show_popup(const QString& message, const QString& title) override;
    void show_failure_popup(const QString& message, const QString& title) override;
    void show_refusal_popup(const QString& message, const QString& title) override;
    bool count_pause_candle(const QString& timeframe) override;
    QWidget* main_widget() override;
    // ---- drawing modes (main_window_drawing.cpp) ----
    std::vector<QRect> controls_over_charts() override;
    void set_drawing_mode(std::optional<QString> mode) override;
    DrawingManager* make_drawing_manager(plot::PlotItem* plot, ChartWidget* chart) override;
    // ---- drawings ----
    void mark_workspace_dirty() override;
    // ---- end of drawings ----
    // ---- pending orders ----
    std::pair<double, int> lot_step_spec() override;
    LevelOrderRules level_order_rules(LevelLockTelling telling) override { return w.level_order_rules(telling); }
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

// Where the desk's bookings are written (main_window_workspace.cpp): the per-file state and the
// workspace file, whose account the restore reads after it, at the same moment.
class WindowBookedSaveHost final : public BookedSaveHost {
public:
    explicit WindowBookedSaveHost(VavororeZiz& window) : w(window) {}
    QString booked_file() const override;
    Outcome save_booked_changes() override;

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
    bool account_ever_kept() const override;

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
