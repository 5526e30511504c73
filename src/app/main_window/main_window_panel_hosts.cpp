// The window's side of the panels' host interfaces (window_panel_hosts.h).

#include "app/main_window/window_panel_hosts.h"

#include "app/account_bar/account_figures.h"
#include "platform/base/core_log.h"

#include "app/level_status/level_training_status_bar.h"
#include "app/main_window.h"
#include "chart/chart_widget.h"
#include "data/data_processor.h"
#include "platform/ini/ini_file.h"
#include "support/folders.h"
#include "trading/currency_converter.h"
#include "trading/trading_desk.h"
#include "trading/trading_system.h"
#include "training/level_referee.h"

#include <QTimer>

namespace tessaro {

// ---- fund-challenge heads-up bar ----

bool WindowFundChallengeHost::fund_challenge_enabled() const { return _window.fund_challenge_on(); }
ini::IniFile* WindowFundChallengeHost::config() const { return _window.settings(); }
// Borrowed pointer, null while the window has no converter: this getter does not make one, unlike
// those of the account bar and the history tables. renew_currency_converter replaces the object,
// so ask again instead of keeping the pointer.
const CurrencyConverter* WindowFundChallengeHost::converter() const { return _window.currency_converter().get(); }

// Without an engine the answer is none and the desk is not touched.
std::optional<FundChallengeStatus> WindowFundChallengeHost::current_fund_challenge_status() {
    if (!_window.engine()) return std::nullopt;
    return _window.trading_desk()->get_current_fund_challenge_status();
}

std::optional<FundChallengeMetrics> WindowFundChallengeHost::fund_challenge_metrics() {
    if (!_window.engine()) return std::nullopt;
    return _window.trading_desk()->get_fund_challenge_metrics();
}

const Theme* WindowFundChallengeHost::theme() const { return _window.current_theme(); }
void WindowFundChallengeHost::show_fund_challenge_info() { _window.show_fund_challenge_info(); }

// ---- level status bar ----

bool WindowLevelStatusHost::level_based_training() const { return _window.level_progress().training_on(); }
QString WindowLevelStatusHost::user_profile() const { return _window.level_progress().profile(); }
std::optional<long long> WindowLevelStatusHost::stored_level() const { return _window.level_progress().level(); }

LevelRequirements WindowLevelStatusHost::level_requirements(const QString& profile, long long level) const {
    return get_level_requirements(profile, level);
}

std::optional<LevelProgressMetrics> WindowLevelStatusHost::key_progress_metrics() {
    if (!_window.engine()) return std::nullopt;
    return _window.engine()->get_key_progress_metrics();
}

// The bar only sets off the check: the level referee carries it out, and its answer goes back
// unchanged.
bool WindowLevelStatusHost::enforce_level_dd_violation(const std::optional<LevelProgressMetrics>& metrics) {
    return _window.level_referee().enforce_dd_violation(metrics);
}

long long WindowLevelStatusHost::level_trades() const { return _window.level_progress().stats().level_trades; }
// Despite the name, the number handed over is the practice time in minutes from the level
// progress, the same figure the survey's roadmap takes as counted minutes.
long long WindowLevelStatusHost::pending_candle_inc() const { return _window.level_progress().practice_minutes(); }
double WindowLevelStatusHost::level_avg_rr() const { return _window.level_progress().stats().level_avg_rr; }
std::optional<double> WindowLevelStatusHost::current_dd_limit() const { return _window.level_progress().penalty().current_dd_limit; }
long long WindowLevelStatusHost::current_streak() const { return _window.level_progress().current_streak(); }

std::optional<DateTime> WindowLevelStatusHost::lock_until() const {
    if (!_window.engine()) return std::nullopt;
    return _window.engine()->lock_until;
}

const Theme* WindowLevelStatusHost::theme() const { return _window.current_theme(); }

// The default name is given twice because there are two ways to lack a theme: no settings object,
// and settings without the entry.
QString WindowLevelStatusHost::settings_theme() const {
    if (!_window.settings()) return QStringLiteral("Mint Minimal");
    return _window.settings()->get(QStringLiteral("Settings"), QStringLiteral("theme"), QStringLiteral("Mint Minimal"));
}

void WindowLevelStatusHost::show_progress_dialog() { _window.show_progress_dialog(); }

// ---- level roadmap ----

bool WindowRoadmapHost::has_trading_system() const { return _window.engine() != nullptr; }

std::optional<QString> WindowRoadmapHost::lock_reason() const {
    if (!_window.engine()) return std::nullopt;
    return _window.engine()->lock_reason.value();
}

LevelTrainingStatusBar* WindowRoadmapHost::level_status_bar() {
    return _window.level_bar();
}

// ---- data centre ----

QWidget* WindowDataCentreHost::dialog_parent() const { return &_window; }
QString WindowDataCentreHost::data_folder() const { return _window.data_folder(); }
QString WindowDataCentreHost::dataset_folder() const { return _window.datasets()->data_root(); }
QString WindowDataCentreHost::manifest_status() const { return _window.datasets()->status(); }
QVariantMap WindowDataCentreHost::remote_catalogue() const { return _window.datasets()->remote_catalog(); }

// Copies only the meta map of each local descriptor under its symbol, so the caller owns the
// result and later changes to the window's descriptors do not show in it.
std::map<QString, QVariantMap> WindowDataCentreHost::local_dataset_entries() const {
    std::map<QString, QVariantMap> entries;
    for (const auto& [symbol, record] : _window._tessaro_local_descriptors()) entries.emplace(symbol, record.meta);
    return entries;
}

QString WindowDataCentreHost::descriptor_path(const QString& symbol) const {
    return _window._tessaro_descriptor_path(symbol);
}

std::pair<std::optional<DateTime>, std::optional<DateTime>> WindowDataCentreHost::local_coverage(
    const QString& symbol, const QVariantMap& entry) const {
    return _window._tessaro_local_coverage(symbol, entry);
}

bool WindowDataCentreHost::is_used(const QString& symbol) const { return _window._tessaro_is_used(symbol); }
void WindowDataCentreHost::refresh_catalogue() { _window.refresh_tessaro_data_catalog(true); }
void WindowDataCentreHost::show_popup(const QString& message) { _window.show_popup(message); }
void WindowDataCentreHost::add_local_file() { _window.download_file(); }

// Starts the sync from the event loop, after the calling code has returned. Symbol and dates are
// captured by value because the caller's references may be gone by then. The window is captured
// instead of this host and is also the timer's context, so its destruction cancels the call.
void WindowDataCentreHost::start_symbol_sync_later(const QString& symbol, const DateTime& start, const DateTime& end) {
    VavororeZiz* window = &_window;
    QTimer::singleShot(0, window, [window, symbol, start, end] { window->_start_tessaro_symbol_sync(symbol, start, end); });
}

// ---- history tables and statistics page ----

namespace {

// The window's shared converter, made from the settings when it has none.
const CurrencyConverter& shared_converter(VavororeZiz& window) {
    // The dereference relies on ensure_currency_converter filling an empty pointer first. The
    // reference carries no ownership, so fetch it again after renew_currency_converter.
    return *window.ensure_currency_converter();
}

// The order of the tests matters: an empty list and a null first entry are ruled out before the
// chart is asked. Either case counts as not replaying.
bool master_replaying(const VavororeZiz& window) {
    return !window.chart_list().empty() && window.chart_list().front() && window.chart_list().front()->is_backtest_running();
}

}  // namespace

bool WindowHistoryServices::master_chart_replaying() const { return master_replaying(_window); }
const Theme* WindowHistoryServices::theme() const { return _window.current_theme(); }
ini::IniFile* WindowHistoryServices::settings() { return _window.settings(); }
void WindowHistoryServices::save_settings() { _window.save_config(); }
const CurrencyConverter& WindowHistoryServices::converter() { return shared_converter(_window); }
QString WindowHistoryServices::format_lot_size(double lot) const { return _window.format_lot_size(lot); }
void WindowHistoryServices::view_trade_history_chart(const QString& close_time_text) {
    _window.on_view_trade_history_chart(close_time_text);
}

// ---- the positions panel ----

namespace {
// Null for an empty list, but the first entry may itself be null, so callers test the result in
// both cases.
ChartWidget* master_chart(const VavororeZiz& window) { return window.chart_list().empty() ? nullptr : window.chart_list().front(); }
}  // namespace

bool WindowPositionsServices::skip_ui_update() const { return _window.ui_updates_skipped(); }
// Needs price data and a master chart with a current time. The processor's filtered ticks come
// first; if they are missing or have no rows, the master's bars stand in. Without a master chart
// the answer is no even when ticks are loaded.
bool WindowPositionsServices::can_value() const {
    ChartWidget* master = master_chart(_window);
    frame::FramePtr ticks = _window.processor() ? _window.processor()->filtered_data() : nullptr;
    if ((!ticks || ticks->height() == 0) && master) ticks = master->bars();
    return ticks && master && master->current_time();
}
// Returns a reference, so the case without a master chart needs an empty list that outlives the
// call: the member _none. Otherwise the list belongs to the chart and changes with it.
const std::vector<PendingOrder>& WindowPositionsServices::pending_orders() const {
    ChartWidget* master = master_chart(_window);
    return master ? master->pending_orders() : _none;
}
const CurrencyConverter* WindowPositionsServices::converter() const { return _window.currency_converter().get(); }
QString WindowPositionsServices::format_lot_size(double lot) const { return _window.format_lot_size(lot); }
ini::IniFile* WindowPositionsServices::settings() { return _window.settings(); }
void WindowPositionsServices::save_settings() { _window.save_config(); }
void WindowPositionsServices::close_position(int index, const std::optional<QString>& trade_id) {
    _window._close_position_by_id(index, trade_id);
}
void WindowPositionsServices::close_all_positions() { _window.close_all_positions(); }
void WindowPositionsServices::cancel_pending_order(uint64_t identity) { _window._cancel_pending_by_identity(identity); }
void WindowPositionsServices::show_trailing_sl_dialog(int index) { _window.show_trailing_sl_dialog(index); }
void WindowPositionsServices::show_sl_tp_context_menu(const QPoint& pos) { _window.show_sl_tp_context_menu(pos); }

// ---- the account bar ----

namespace {

// The margin warning and the stop-out act outside the start-up's restore and safe mode, and once
// a restore that lacked part of the account has been played on.
bool risk_actions_on(const VavororeZiz& w) {
    // Each condition switches the actions off by itself: a start-up restore still running, safe
    // mode, or risk held after an incomplete restore. Otherwise figures from a half-restored
    // account could set off a stop-out.
    return !w.restoring_at_startup() && !w.startup_safe_mode() && !w.restore_runs().risk_held();
}

}  // namespace

const Theme* WindowAccountBarServices::theme() const { return _window.current_theme(); }
bool WindowAccountBarServices::wallet_challenge_mode() const { return _window.fund_challenge_on(); }
const ini::IniFile* WindowAccountBarServices::settings() const { return _window.settings(); }
std::shared_ptr<const CurrencyConverter> WindowAccountBarServices::converter() {
    // Called for its effect: it creates the converter if the window has none, so the pointer
    // returned next is not null. The caller shares ownership and keeps this converter alive even
    // if renew_currency_converter swaps the window's own.
    shared_converter(_window);
    return _window.currency_converter();
}
bool WindowAccountBarServices::skip_ui_update() const { return _window.ui_updates_skipped(); }
void WindowAccountBarServices::show_order_quotes() { _window._refresh_order_quotes(); }
bool WindowAccountBarServices::risk_actions_enabled() const { return risk_actions_on(_window); }
SoundManager* WindowAccountBarServices::sound() { return _window._account_sound(); }

// On top of the conditions for risk actions, an open stop-out box blocks a further stop-out, so
// prices moving while the trader reads it do not start a second one.
bool WindowStopOutJudge::may_act() {
    // A report waiting for skip mode to end holds nothing back: the account may be stopped out
    // again once the margin call's lock lets new positions in.
    return risk_actions_on(_window) && !_window.stop_out_box_open();
}
std::optional<StopOutFigures> WindowStopOutJudge::figures() { return stop_out_figures(_desk, _window.settings(), _sums); }

void WindowAccountBarServices::style_trade_controls() { _window._style_trade_controls(); }

// ---- the statistics page ----

bool WindowStatsServices::master_chart_replaying() const { return master_replaying(_window); }
const CurrencyConverter& WindowStatsServices::converter() { return shared_converter(_window); }
QFont WindowStatsServices::control_font() const { return _window.control_font(); }
std::optional<QString> WindowStatsServices::current_file() const {
    return _window.processor() ? _window.processor()->current_file() : std::nullopt;
}
QString WindowStatsServices::program_folder() const { return get_app_dir(); }
QString WindowStatsServices::working_folder() const { return _window.working_folder(); }

// ---- chart sub-windows ----

std::shared_ptr<ChartSubWindowHost> VavororeZiz::chart_sub_window_host() {
    // Created at the first request and then shared by later callers. A holder of the shared
    // pointer can keep the host alive after the window has gone, which is why the host's methods
    // test _window first.
    if (!_chart_sub_window_host) _chart_sub_window_host = std::make_shared<WindowChartSubWindowHost>(*this);
    return _chart_sub_window_host;
}

WindowChartSubWindowHost::WindowChartSubWindowHost(VavororeZiz& window) : _window(&window) {}

const Theme* WindowChartSubWindowHost::theme() const { return _window ? _window->current_theme() : nullptr; }

// Without a window there is no chart list left to take the chart from, so the call does nothing.
void WindowChartSubWindowHost::forget_chart(ChartWidget* chart) {
    if (VavororeZiz* window = _window) window->_forget_chart(chart);
}

// Makes the converter on first need and returns the window's own pointer by reference. That
// reference follows the member: after renew_currency_converter it leads to the new converter,
// while a copy taken earlier still holds the old one.
const std::shared_ptr<CurrencyConverter>& VavororeZiz::ensure_currency_converter() {
    if (!converter) converter = std::make_shared<CurrencyConverter>(config);
    return converter;
}

// Builds a new object instead of reloading the present one, so code holding a shared copy keeps an
// unchanged converter until it asks the window again.
void VavororeZiz::renew_currency_converter() {
    converter = std::make_shared<CurrencyConverter>(config);
    converter->load_from_config();
}


}  // namespace tessaro
