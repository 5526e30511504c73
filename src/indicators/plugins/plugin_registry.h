#pragma once
// The plug-in registry: the scan of the indicators folders, one diagnostic record per candidate,
// the normalised metadata of each loaded plug-in and its runtime adapter. The rest of the
// program sees C++ copies; the Python objects stay inside these classes, which take the
// interpreter lock in every method and in their destructors.

#include "indicators/ordered_config.h"
#include "platform/frame/frame.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace tessaro::indicators {

// The normalised `INDICATOR` of one plug-in.
struct PluginMeta {
    OrderedConfig values;  // every key in the plug-in's order; nested maps and lists as QVariant
    QString id, name, pane, version, category, description, author;
    int api_version = 1;
    int warmup = 0;
    std::vector<OrderedConfig> params;                       // PluginParamSpec, in declared order
    std::vector<std::pair<QString, OrderedConfig>> outputs;  // PluginOutputSpec by output name, in order
    QStringList required_series;                             // what one run must deliver
    QString plugin_hash, plugin_entry, plugin_path;
};

// One candidate of the last scan.
struct PluginDiagnostic {
    QString entry, path, status, error;  // status: "loaded", "error" or "disabled"
    std::optional<QString> id, name, version;
    std::optional<int> api_version;
    std::optional<QString> hash;
};

// One series of a plug-in's result, as the host reads it: numbers (booleans as 0/1), or the
// elements themselves (colour texts, None as a null QVariant).
struct PluginSeries {
    enum class Kind { Numeric, Boolean, Generic };
    Kind kind = Kind::Numeric;
    int ndim = 1;  // 0: a single value was returned
    std::vector<double> numbers;
    QVariantList values;  // Generic only
    qsizetype size() const { return kind == Kind::Generic ? values.size() : qsizetype(numbers.size()); }
};
using PluginResult = std::vector<std::pair<QString, PluginSeries>>;

// Counters for benchmarks and tests: how often plug-in code ran.
struct PluginRunCounts {
    long long plugin_runs = 0;  // calculate calls
    long long update_calls = 0;
    long long initialize_calls = 0;
};

// What one calculation on a worker gave: the series (null for a result that is not a mapping),
// or the text of its failure.
struct PluginOutcome {
    std::shared_ptr<const PluginResult> result;
    std::optional<QString> error;
};

// Marks the loaded plug-in `id` failed with `reason` in the records of the last scan (the
// plug-in list shows it until the next scan). GUI thread.
void mark_external_indicator_failed(const QString& id, const QString& reason);

// Runs one loaded plug-in (shared by every chart and strategy series that uses it): parameters
// completed with their defaults, a cache of 24 recent results, whole-frame or bar by bar. Its runs
// take turns, so the plug-in's own state is never entered by two threads at once.
class ExternalIndicatorAdapter : public std::enable_shared_from_this<ExternalIndicatorAdapter> {
public:
    struct Impl;
    ExternalIndicatorAdapter(PluginMeta meta, std::unique_ptr<Impl> impl);
    ~ExternalIndicatorAdapter();
    ExternalIndicatorAdapter(const ExternalIndicatorAdapter&) = delete;
    ExternalIndicatorAdapter& operator=(const ExternalIndicatorAdapter&) = delete;

    // The series of the plug-in over the bars; fails with tessaro::Error carrying the plug-in's
    // message. `caller` keeps the bar-by-bar records of two callers apart. A cached result is
    // shared, never changed.
    std::shared_ptr<const PluginResult> operator()(const frame::FramePtr& data, const QVariantMap& params = {},
                                                   const QString& caller = {});
    // The same run on a thread of its own, its outcome handed to `done` on the thread of `receiver`
    // by a queued call (nothing arrives once `receiver` is gone). The calling thread never waits
    // for the interpreter. A run that does not come back within the time limit (a call blocked
    // where the limit cannot reach it) is left behind: the plug-in is then failed for good, and
    // this run and every later one end with PLUGIN_CALL_LIMIT_TEXT, and the plug-in is marked failed
    // in the records of the last scan when this run's outcome arrives.
    void calculate_async(frame::FramePtr data, QVariantMap params, QString caller, QObject* receiver,
                         std::function<void(PluginOutcome)> done);
    // Why the plug-in no longer runs (a run left behind), else nothing.
    std::optional<QString> failure() const;
    void clear_cache();
    const PluginMeta& meta() const { return _meta; }
    PluginRunCounts counts() const;

private:
    // Waits for the turn to run; false when the plug-in has failed meanwhile.
    bool _take_turn();
    void _give_turn();
    void _abandon(const QString& reason);
    std::shared_ptr<const PluginResult> _run(const frame::FramePtr& data, const QVariantMap& params,
                                             const QString& caller);

    PluginMeta _meta;
    std::unique_ptr<Impl> _impl;
    mutable std::mutex _turn_mutex;
    std::condition_variable _turn_free;
    bool _busy = false;
    std::optional<QString> _failure;
};

// The loaded plug-ins by id, in load order.
class PluginRegistry {
public:
    struct Entry {
        PluginMeta meta;
        std::shared_ptr<ExternalIndicatorAdapter> adapter;
    };
    const Entry* find(const QString& id) const;
    bool contains(const QString& id) const { return find(id) != nullptr; }
    QStringList ids() const;
    const std::vector<std::pair<QString, Entry>>& entries() const { return _entries; }
    qsizetype size() const { return qsizetype(_entries.size()); }
    void add(const QString& id, Entry entry) { _entries.emplace_back(id, std::move(entry)); }

private:
    std::vector<std::pair<QString, Entry>> _entries;
};
using PluginRegistryPtr = std::shared_ptr<const PluginRegistry>;

// Why a plug-in whose import did not finish within the time limit was left behind.
inline constexpr const char* PLUGIN_IMPORT_ABANDONED_TEXT = "Plugin nạp quá 5 giây nên đã bị bỏ qua";

// What one scan found: the registry, a record per candidate, and the candidates whose import was
// left behind for running past the time limit.
struct PluginScan {
    PluginRegistryPtr registry;
    std::shared_ptr<const std::vector<PluginDiagnostic>> diagnostics;
    std::vector<PluginDiagnostic> abandoned;
    QString failure;  // set by scan_external_indicators_async() when a folder could not be read
};

// Scans both folders and imports every enabled candidate, each on a thread of its own: an import
// that has not finished within the time limit is left running and recorded as failed. Safe from
// any thread; changes no shared state (set_external_indicator_diagnostics() publishes the
// records). Fails with tessaro::Error only when a folder cannot be created or listed. Without
// the interpreter the registry is empty (plugin_system_status() says why).
PluginScan scan_external_indicators();
// Runs scan_external_indicators() on a thread of its own and hands the scan to `done` on the
// thread of `receiver` by a queued call. Nothing waits for the scan, and nothing arrives once
// `receiver` is gone.
void scan_external_indicators_async(QObject* receiver, std::function<void(PluginScan)> done);
// A scan whose records become the diagnostics at once (the previous ones stay when it fails).
PluginRegistryPtr load_external_indicators();
// The records of the last completed scan, replaced as a whole by each scan. GUI thread.
std::shared_ptr<const std::vector<PluginDiagnostic>> external_indicator_diagnostics();
void set_external_indicator_diagnostics(std::shared_ptr<const std::vector<PluginDiagnostic>> diagnostics);
// Empty when the plug-in system works, else why it is off.
QString plugin_system_status();

}  // namespace tessaro::indicators
