#pragma once
// The main window's shared helpers across its concern files: its readers of settings values, the
// style sheets, and the helpers of the replay dialogs, the saved pending orders and the custom
// strategies. Its adapters to the areas' host interfaces are in window_area_hosts.h.

#include "app/main_window.h"
#include "app/main_window/window_area_hosts.h"
#include "platform/base/core_log.h"
#include "strategy/strategy_plugins.h"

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

// The greeting after a load (a file's first load, and the add-chart's guide before any data), as
// it is written and catalogued: a bold heading in a fixed blue, the next steps, a closing line.
extern const char* const LOAD_GREETING;
// The greeting's `markup`, in either language, with its heading's blue in the nearest shade that
// reads on the popups of `theme` (the blue itself where it reads).
QString with_readable_greeting_heading(const QString& markup, const Theme& theme);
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

}  // namespace tessaro::detail
