// The main window's answers to the trading engine, the charts and the settings layer, and the
// engine's answers to the settings layer.

#include "app/main_window/main_window_p.h"
#include "app/data_session/data_session.h"
#include "chart/chart_replay.h"
#include "chart/chart_widget.h"
#include "data/data_processor.h"
#include "persistence/app_config.h"
#include "persistence/runtime_state.h"
#include "support/folders.h"
#include "trading/capital_discipline.h"
#include "trading/constants.h"
#include "trading/trading_system.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QPushButton>

namespace tessaro::detail {

// ---- TradingHost ----

ini::IniFile* const* WindowTradingHost::config_slot() const { return w.settings_slot(); }
std::shared_ptr<CurrencyConverter> WindowTradingHost::converter() const { return w.currency_converter(); }
void WindowTradingHost::save_config() { w.save_config(); }
bool WindowTradingHost::level_based_training() const { return w.level_progress().training_on(); }
bool WindowTradingHost::is_mini_lot_enabled() const { return w.is_mini_lot_enabled(); }
std::optional<QString> WindowTradingHost::format_lot_size(double lot) const { return w.format_lot_size(lot); }
QString WindowTradingHost::app_session_id() const { return w.app_session_id(); }
SoundManager* WindowTradingHost::sound() const { return w.sound_manager(); }

std::vector<TradingChart*> WindowTradingHost::charts() const {
    std::vector<TradingChart*> out;
    out.reserve(w.chart_list().size());
    for (ChartWidget* chart : w.chart_list()) out.push_back(chart);
    return out;
}

void WindowTradingHost::show_popup(const QString& message, const QString& title, const QString& icon) {
    // The engine's markup (its stop-out and funding summaries) is its own; the texts arrive
    // translated, and the translation layer leaves a translated text as it is.
    w.show_markup_popup(message, title, icon);
}

void WindowTradingHost::show_popup(const QString& message, const QString& title) {
    w.show_popup(message, title.isNull() ? QStringLiteral("Thông báo") : title);
}

const TradingSystem* WindowTradingHost::trading_system() const { return w.engine(); }

std::optional<QString> WindowTradingHost::current_file() const {
    return w.processor() ? w.processor()->current_file() : std::nullopt;
}

std::optional<QString> WindowTradingHost::user_profile() const { return w.level_progress().profile(); }
std::optional<long long> WindowTradingHost::user_level() const { return w.level_progress().level(); }
bool WindowTradingHost::has_charts() const { return !w.chart_list().empty(); }
std::optional<DateTime> WindowTradingHost::master_chart_time() const {
    return w.chart_list().empty() ? std::nullopt : w.chart_list().front()->current_time();
}

void WindowTradingHost::uncheck_auto_trade() {
    // Unchecking through the button runs the Auto switch, which stops the automatic trading.
    if (w.auto_trade_button()) w.auto_trade_button()->setChecked(false);
}
void WindowTradingHost::show_cause_popup(const QString& cause, const QString& message) {
    w.show_cause_popup(cause, message);
}
QString WindowTradingHost::program_dir() const { return get_app_dir(); }
QString WindowTradingHost::user_dir() const { return w.user_folder(); }

// ---- ChartHost ----

ini::IniFile* WindowChartHost::config() { return w.settings(); }
const Theme* WindowChartHost::theme() { return w.current_theme(); }
std::vector<ChartWidget*> WindowChartHost::charts() { return w.chart_list(); }
size_t WindowChartHost::chart_count() { return w.chart_list().size(); }
ChartWidget* WindowChartHost::master_chart() { return w.chart_list().empty() ? nullptr : w.chart_list().front(); }
namespace {
// Asked on every replay step: read from the session itself, a call and a load short of the
// window's view of it (the same processor). A local function, so that both hosts' calls below
// inline it.
DataProcessor* session_processor(const VavororeZiz& w) {
    DataSession* session = w.loading_session();
    return session ? session->processor() : nullptr;
}
}  // namespace
DataProcessor* WindowChartHost::data_processor() { return session_processor(w); }
ChartHost::QuietStepInputs WindowChartHost::quiet_step_inputs() {
    return {session_processor(w), w.chart_list().size()};
}
std::optional<DateTime> WindowChartHost::master_time() { return w.master_replay_time(); }
int WindowChartHost::master_speed() { return w.master_replay_speed(); }
void WindowChartHost::sync_backtest() { w.sync_backtest(); }
bool WindowChartHost::fund_challenge_enabled() { return w._fund_challenge_strict_active(); }
bool WindowChartHost::level_based_training() { return w.level_progress().training_on(); }
void WindowChartHost::end_startup_fallback() {
    // Whatever way the fail-open or the restore ended, a replay the trader starts has its margin
    // warnings back, and its stop-out unless the desk holds it for an account that came back
    // incomplete: the trader then hears so, once.
    w.restore_runs().end_fallback();
    w._tell_stop_out_hold();
}
void WindowChartHost::_handle_training_replay_end() { w._handle_training_replay_end(); }
std::optional<QString> WindowChartHost::drawing_key() { return w.drawing_tool_key(); }
void WindowChartHost::set_drawing_key(const std::optional<QString>& key) { w.set_drawing_key(key); }
bool WindowChartHost::skip_ui_update() { return w.ui_updates_skipped(); }
bool WindowChartHost::is_closing() { return w.closing(); }
void WindowChartHost::set_master_time(std::optional<DateTime> time) { w.set_master_time(time); }
void WindowChartHost::set_master_speed(int level) { w.set_master_speed(level); }
void WindowChartHost::publish_master_step(DateTime time, int level) { w.set_master_step(time, level); }
void WindowChartHost::show_popup(const QString& message, const QString& title) { w.show_popup(message, title); }
void WindowChartHost::show_refusal_popup(const QString& message, const QString& title) {
    w.show_refusal_popup(message, title);
}

void WindowChartHost::show_failure_popup(const QString& message, const QString& title) {
    w.show_failure_popup(message, title);
}
bool WindowChartHost::count_pause_candle(const QString& timeframe) {
    // Most candles come while no pause runs: the timeframe is read only when one does.
    LevelProgress& level = w.level_progress();
    return level.in_pause_window() && level.count_pause_candle(pause_minutes_of(timeframe));
}
QWidget* WindowChartHost::main_widget() { return &w; }
// ---- pending orders ----
std::pair<double, int> WindowChartHost::lot_step_spec() { return w.lot_step_spec(); }
CurrencyConverter* WindowChartHost::converter() { return w.currency_converter().get(); }
std::optional<QString> WindowChartHost::format_lot_size(double lot) { return w.format_lot_size(lot); }
// ---- end of pending orders ----

// ---- ConfigHost ----

ConfigEngine* WindowConfigHost::trading_system() { return w.config_engine(); }
std::optional<QString> WindowConfigHost::user_profile() const { return w.level_progress().profile(); }
void WindowConfigHost::set_user_profile(const QString& v) { w.level_progress().set_profile(v); }
LevelProgress* WindowConfigHost::level_progress() { return &w.level_progress(); }

std::optional<QString> WindowConfigHost::checked_timeframe() const {
    if (!w.timeframe_buttons()) return std::nullopt;
    const QAbstractButton* button = w.timeframe_buttons()->checkedButton();
    if (!button) return std::nullopt;
    return button->text();
}

std::optional<DataSelectorState> WindowConfigHost::file_combo() const {
    if (!w.data_selector()) return std::nullopt;
    DataSelectorState state{w.data_selector()->currentText(), std::nullopt};
    const QVariant data = w.data_selector()->currentData();
    if (data.isValid() && !data.isNull()) state.item_data = data.toString();
    return state;
}

std::optional<QString> WindowConfigHost::current_file() const {
    // A pick of "None" drops the data but keeps the name: only a file whose ticks are loaded counts.
    if (!w.processor() || !w.processor()->data()) return std::nullopt;
    return w.processor()->current_file();
}

bool WindowConfigHost::account_ever_kept() const {
    // Without a root nothing can be known of the runs before: taken as kept, the safe side.
    const QString root = w._runtime_state_root();
    return root.isEmpty() || holds_kept_account(root);
}

// ---- the engine for the settings layer ----

void EngineConfigAdapter::set_lock_until(const std::optional<DateTime>& v) { _desk.restore_lock_until(v); }
void EngineConfigAdapter::set_lock_reason(const std::optional<QString>& v) { _desk.restore_lock_reason(v); }
void EngineConfigAdapter::set_margin_call_count(long long v) {
    _desk.restore_margin_calls(v, e.last_margin_call_time);
}
void EngineConfigAdapter::set_last_margin_call_time(const std::optional<DateTime>& v) {
    _desk.restore_margin_calls(e.margin_call_count, v);
}
bool EngineConfigAdapter::lock_funding_enabled() const { return e.lock_funding_enabled; }

ConfigScalarMap EngineConfigAdapter::user_risk_profile() const {
    ConfigScalarMap out;
    if (!e.user_risk_profile) return out;
    for (const auto& [key, value] : e.user_risk_profile->items()) out.emplace_back(key, value);
    return out;
}

// The engine always has both attributes; a null one is the null scalar.
std::optional<ConfigScalar> EngineConfigAdapter::funding_reference() const {
    return e.funding_reference ? ConfigScalar(*e.funding_reference) : ConfigScalar();
}

std::optional<ConfigScalar> EngineConfigAdapter::funding_reference_source() const {
    return e.funding_reference_source ? ConfigScalar(*e.funding_reference_source) : ConfigScalar();
}

long long EngineConfigAdapter::margin_call_count() const { return e.margin_call_count; }
std::optional<DateTime> EngineConfigAdapter::last_margin_call_time() const { return e.last_margin_call_time; }
std::optional<DateTime> EngineConfigAdapter::lock_until() const { return e.lock_until; }

std::optional<ConfigScalar> EngineConfigAdapter::lock_reason() const {
    if (!e.lock_reason.present()) return std::nullopt;
    return e.lock_reason ? ConfigScalar(*e.lock_reason) : ConfigScalar();
}

FundingState EngineConfigAdapter::funding_state() const {
    FundingState f;
    f.total_deposited = e.total_deposited;
    f.total_withdrawn = e.total_withdrawn;
    f.total_profit = e.total_profit;
    f.total_withdrawn_profit = e.total_withdrawn_profit;
    f.funding_cycle_date = e.funding_cycle_date;
    f.funding_cycles_completed = e.funding_cycles_completed;
    f.funding_cycle_used = e.funding_cycle_used;
    f.funding_cycle_limit = e.funding_cycle_limit;
    f.funding_withdrawal_credit = e.funding_withdrawal_credit;
    f.deposit_lock_until = e.deposit_lock_until;
    f.deposit_lock_reason = e.deposit_lock_reason.value_or(QString());
    f.margin_call_date = e.margin_call_date;
    f.margin_call_daily_count = e.margin_call_daily_count;
    f.trading_lock_until = e.trading_lock_until;
    f.trading_lock_reason = e.trading_lock_reason.value_or(QString());
    return f;
}

void EngineConfigAdapter::_ensure_capital_discipline_day(DateTime now) { _desk.ensure_capital_discipline_day(now); }
ini::IniFile* EngineConfigAdapter::config() { return _config; }

}  // namespace tessaro::detail

// ---- level rules and level windows ----
namespace tessaro::detail {


void WindowConfigHost::_load_level_windows() { w._load_level_windows(); }

}  // namespace tessaro::detail
