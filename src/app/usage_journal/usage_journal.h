#pragma once
// The usage journal: one record per run of the program, the snapshot that sets this run beside
// the earlier ones, the all-time trade baseline from the legacy workspace files, and the short
// texts the exit review and the start-up mission show. Core only: no widget is built here.

#include "support/datetime.h"
#include "support/json.h"
#include "trading/records.h"

#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tessaro {

class CurrencyConverter;
namespace ini {
class IniFile;
}  // namespace ini

inline constexpr const char* USAGE_JOURNAL_FILE_NAME = "usage_sessions.v1.json";
inline constexpr int USAGE_JOURNAL_MAX_ENTRIES = 500;
inline constexpr int USAGE_JOURNAL_SCHEMA_VERSION = 1;
// A legacy workspace file larger than this is skipped by the baseline scan.
inline constexpr qint64 LEGACY_WORKSPACE_MAX_BYTES = 256LL * 1024 * 1024;

// The record of one run, as the journal stores it (keys in this order).
struct UsageSessionRecord {
    QString session_id;
    QString start;  // ISO text of the naive local time
    QString end;
    long long duration_seconds = 0;
    long long trades = 0;
    long long orders_opened = 0;
    long long wins = 0;
    double win_rate = 0.0;
    std::optional<double> profit;  // absent: no closed trade, written as the whole number 0
    bool used_level = false;
    bool used_challenge = false;

    std::string to_json_text() const;
    // The map the close hands back to the journal; `from_variant` reads it back (missing keys
    // keep their defaults).
    QVariantMap to_variant() const;
    static UsageSessionRecord from_variant(const QVariantMap& map);
};

// What the run has gathered so far (the main window's usage-session state).
struct UsageRunState {
    QString session_id;
    std::optional<DateTime> started_at;
    // How long the run has lasted on the monotonic clock, so that a step of the machine's wall
    // clock is no use time; absent: the end's wall time less `started_at`.
    std::optional<double> elapsed_seconds;
    std::vector<ClosedTradeRecord> closed_trades;
    long long trade_open_count = 0;
    bool used_level = false;
    bool used_challenge = false;
};

// The all-time counts of the legacy workspace files.
struct GlobalTradeBaseline {
    long long total_orders = 0;
    long long total_trades = 0;
    long long wins = 0;
    double profit = 0.0;
};

// A journal entry as the snapshot reads it: a missing, null, false, empty or unreadable value
// counts as 0, and an entry that is no object as an empty one.
struct UsageEntryFigures {
    bool empty = true;  // no object, or an object without members
    double duration_seconds = 0.0;
    double trades = 0.0;
    bool has_orders_opened = false;
    double orders_opened = 0.0;
    double win_rate = 0.0;
    double profit = 0.0;
    QString session_id;  // the text form of a stored `session_id`; "" when absent or false
};
UsageEntryFigures read_usage_entry(const std::string& entry_json);

struct UsageAverage {
    double duration_seconds = 0.0;
    double trades = 0.0;
    double orders_opened = 0.0;
    double win_rate = 0.0;
    double profit = 0.0;
};

struct UsageTotals {
    long long duration_seconds = 0;
    long long orders = 0;
    long long trades = 0;
};

struct UsageSessionSnapshot {
    UsageSessionRecord current;
    std::optional<UsageEntryFigures> previous;  // absent when the journal is empty
    UsageAverage average;
    UsageTotals totals;
};

// Entries are the journal's own JSON texts, oldest first.
UsageSessionSnapshot build_usage_snapshot(const UsageRunState& run, const std::vector<std::string>& journal,
                                          const GlobalTradeBaseline& baseline, DateTime end);

// ---- the journal file ----
// The last 500 entries of the file, each as compact JSON text; [] when there is no file or it
// is not a journal. An existing file that cannot be read is kept aside first under
// "<name>.bad-YYYYMMDD-HHMMSS" (`now` names it); `report` gets one line about it.
std::vector<std::string> load_usage_journal(const QString& path, DateTime now,
                                            const std::function<void(const QString&)>& report = {});
// The compact file text of `entries` (the last 500).
QByteArray usage_journal_text(const std::vector<std::string>& entries, DateTime saved_at);
// Creates the folder and replaces the file in one step; fails with tessaro::Error.
void save_usage_journal(const QString& path, const std::vector<std::string>& entries, DateTime saved_at);
// The journal with `record` appended (cut to the last 500), or absent when an entry with the
// record's non-empty `session_id` is already stored.
std::optional<std::vector<std::string>> journal_with_record(const std::vector<std::string>& entries,
                                                            const UsageSessionRecord& record);

// ---- the all-time baseline ----
// "id:<trade_id>" or "fp:<sha-1 of the ten fields>" of one closed trade or position object.
QString trade_fingerprint(const json::Value& trade);
// Scans the "*.workspace.v2.json" files directly in `user_dir`; an unreadable or oversized file
// is skipped with one line to `report`.
GlobalTradeBaseline preload_global_trade_summary(const QString& user_dir,
                                                 const std::function<void(const QString&)>& report = {});

// ---- texts ----
// "0m", "59m", "1h 00m", "25h 01m"; absent, negative or non-finite seconds give "0m".
QString format_duration_short(std::optional<double> seconds);
// The money text of an amount: the converter's signed form, else "+12.50".
QString usage_money_text(const CurrencyConverter* converter, double amount_usd);
// The one-sentence feedback of the exit review (interface language).
QString derive_quick_session_comment(const UsageSessionRecord& current, const std::optional<UsageEntryFigures>& previous,
                                     const std::optional<UsageAverage>& average, const CurrencyConverter* converter);

// ---- the practice mode ----
struct PracticeModeInputs {
    bool fund_challenge_enabled = false;
    const ini::IniFile* config = nullptr;
    bool level_based_training = false;
    QString training_mode;
};
// "challenge", "level", "reaction" or "free": the first rule that holds.
QString practice_mode_key(const PracticeModeInputs& in);

// ---- the fund challenge's start-up figures ----
struct ChallengeStartupFigures {
    QString package = QStringLiteral("\u2014");
    double profit_pct = 0.0;
    double target = 0.0;
    double daily_loss = 0.0;
    double max_dd = 0.0;
    double consistency = 0.0;
    long long trades = 0;
    double win_rate = 0.0;
};
struct ChallengeSummaryFigures {
    double profit_pct = 0.0;
    long long total_trades = 0;
    double winrate = 0.0;
};
// `metrics` gives the summary (absent without one) and may throw; any failure gives the whole
// default record.
ChallengeStartupFigures challenge_startup_data(const ini::IniFile* config,
                                               const std::function<std::optional<ChallengeSummaryFigures>()>& metrics);

// ---- level condition rows of the mission list ----
struct LevelMissionConditionRow {
    QString label;
    QString value;
    bool ok = false;
};
// `current` and `required` are numbers or texts; one that does not convert gives "C / R".
LevelMissionConditionRow format_level_condition(const QString& name, bool ok, const QVariant& current,
                                                const QVariant& required, bool has_status_bar);

}  // namespace tessaro
