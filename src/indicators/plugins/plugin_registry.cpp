/*
 * Imports the plug-ins found in the indicators folders through the Python host module, wraps the
 * ones that load in adapters and runs them. Python objects are handled under PythonLock, and an
 * adapter's turn lets one calculation in at a time. Imports and asynchronous runs happen on
 * detached threads with a time limit, and a Relay carries an asynchronous answer back to the
 * receiver's thread. A scan walks the folders in priority order and yields a registry and one
 * diagnostic per candidate; the current diagnostics sit in g_diagnostics as a list that is
 * replaced, not edited.
 */
#include "indicators/plugins/plugin_registry.h"

#include "indicators/constants.h"

#include "indicators/plugins/plugin_files.h"
#include "indicators/plugins/py_convert_p.h"
#include "indicators/plugins/python_runtime.h"
#include "platform/base/error.h"

#include <QDir>
#include <QSet>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace tessaro::indicators {

namespace py = pybind11;

struct ExternalIndicatorAdapter::Impl {
    py::object adapter;  // tessaro_plugin_host.ExternalIndicatorAdapter
    // The C++ copies of the plug-in's recent results, by the identity of the result dict (the
    // adapter hands back the same dict on a cache hit); the dicts are held so ids stay unique.
    std::deque<std::pair<py::object, std::shared_ptr<const PluginResult>>> copies;
};

namespace {

// Never null: it starts as an empty list, and the setter ignores a null pointer. A plain
// shared_ptr has no lock of its own, so a replacement must not run at the same time as another
// access.
std::shared_ptr<const std::vector<PluginDiagnostic>> g_diagnostics = std::make_shared<std::vector<PluginDiagnostic>>();

// The caller must hold PythonLock, as load_one does. An absent text key gives an empty string,
// while a missing "params" or "outputs" raises a Python error that load_one records.
PluginMeta meta_from_py(const py::handle& meta) {
    PluginMeta out;
    out.values = detail::to_ordered(meta);
    const auto text = [&](const char* key) { return out.values.value(QString::fromLatin1(key)).toString(); };
    out.id = text("id");
    out.name = text("name");
    out.pane = text("pane");
    out.version = text("version");
    out.category = text("category");
    out.description = text("description");
    out.author = text("author");
    out.api_version = out.values.value(QStringLiteral("api_version")).toInt();
    out.warmup = out.values.value(QStringLiteral("warmup")).toInt();
    out.plugin_hash = text("plugin_hash");
    out.plugin_entry = text("plugin_entry");
    out.plugin_path = text("plugin_path");
    for (auto param : meta["params"]) out.params.push_back(detail::to_ordered(param));
    for (auto item : py::reinterpret_borrow<py::dict>(meta["outputs"]))
        out.outputs.emplace_back(detail::to_qstring(item.first), detail::to_ordered(item.second));
    for (auto name : detail::host_module().attr("required_series")(meta)) out.required_series.push_back(detail::to_qstring(py::str(name)));
    return out;
}

[[noreturn]] void throw_python_error(py::error_already_set& error) { throw Error(detail::python_error_text(error)); }

}  // namespace

ExternalIndicatorAdapter::ExternalIndicatorAdapter(PluginMeta meta, std::unique_ptr<Impl> impl)
    : _meta(std::move(meta)), _impl(std::move(impl)) {}

ExternalIndicatorAdapter::~ExternalIndicatorAdapter() {
    if (!_impl) return;
    // The last owner may let go on any thread, and freeing the Impl drops Python references, which
    // needs the lock.
    PythonLock lock;
    _impl.reset();
}

std::shared_ptr<const PluginResult> ExternalIndicatorAdapter::operator()(const frame::FramePtr& data,
                                                                         const QVariantMap& params,
                                                                         const QString& caller) {
    // _take_turn returns false only when a failure is stored, so the optional has a value here.
    // This path has no time limit of its own, unlike calculate_async.
    if (!_take_turn()) throw Error(*failure());
    // Gives the turn back when _run throws as well; otherwise later callers would wait forever.
    struct Turn {
        ExternalIndicatorAdapter& adapter;
        ~Turn() { adapter._give_turn(); }
    } turn{*this};
    return _run(data, params, caller);
}

bool ExternalIndicatorAdapter::_take_turn() {
    std::unique_lock lock(_turn_mutex);
    // The failure is part of the condition so that callers queued behind a stuck run wake up and
    // are refused. A true result obliges the caller to see that _give_turn is called.
    _turn_free.wait(lock, [&] { return !_busy || _failure; });
    if (_failure) return false;
    _busy = true;
    return true;
}

void ExternalIndicatorAdapter::_give_turn() {
    {
        std::lock_guard lock(_turn_mutex);
        _busy = false;
    }
    _turn_free.notify_all();
}

void ExternalIndicatorAdapter::_abandon(const QString& reason) {
    {
        std::lock_guard lock(_turn_mutex);
        // _busy is left alone. Should the stuck run end later, its own _give_turn clears it, but
        // the stored reason still turns new runs away.
        _failure = reason;
    }
    _turn_free.notify_all();
}

std::optional<QString> ExternalIndicatorAdapter::failure() const {
    std::lock_guard lock(_turn_mutex);
    return _failure;
}

std::shared_ptr<const PluginResult> ExternalIndicatorAdapter::_run(const frame::FramePtr& data,
                                                                   const QVariantMap& params, const QString& caller) {
    // Declared before the Python objects so that they are released while it is still held; the
    // catch block, which reads the error's text, runs under it too.
    PythonLock lock;
    try {
        py::object frame = detail::frame_to_py(data);
        py::object result = _impl->adapter(frame, detail::to_py(params), detail::to_py(caller));
        for (auto it = _impl->copies.begin(); it != _impl->copies.end(); ++it) {
            if (it->first.ptr() != result.ptr()) continue;
            // The pointer is copied out before erase invalidates the iterator. Adding the pair
            // again at the back leaves the least recently used one at the front.
            auto copy = it->second;
            _impl->copies.erase(it);
            _impl->copies.emplace_back(result, copy);
            return copy;
        }
        auto copy = std::make_shared<PluginResult>();
        for (auto item : py::reinterpret_borrow<py::dict>(result))
            copy->emplace_back(detail::to_qstring(py::str(item.first)), detail::series_from_py(item.second));
        // The deque is then trimmed from the front to the adapter's own max_cache, which bounds
        // how many result dicts are kept alive here.
        _impl->copies.emplace_back(result, copy);
        while (_impl->copies.size() > size_t(_impl->adapter.attr("max_cache").cast<int>())) _impl->copies.pop_front();
        return copy;
    } catch (py::error_already_set& error) {
        throw_python_error(error);
    }
}

void ExternalIndicatorAdapter::clear_cache() {
    PythonLock lock;
    _impl->adapter.attr("clear_cache")();
    _impl->copies.clear();
}

PluginRunCounts ExternalIndicatorAdapter::counts() const {
    PythonLock lock;
    return {_impl->adapter.attr("plugin_runs").cast<long long>(), _impl->adapter.attr("update_calls").cast<long long>(),
            _impl->adapter.attr("initialize_calls").cast<long long>()};
}

// The pointer refers into the registry, so it is valid no longer than the registry itself; null
// means an unknown ID.
const PluginRegistry::Entry* PluginRegistry::find(const QString& id) const {
    for (const auto& [key, entry] : _entries)
        if (key == id) return &entry;
    return nullptr;
}

QStringList PluginRegistry::ids() const {
    QStringList out;
    for (const auto& entry : _entries) out.push_back(entry.first);
    return out;
}

namespace {

const QString LOADED = QStringLiteral("loaded");
const QString FAILED = QStringLiteral("error");
const QString DISABLED = QStringLiteral("disabled");

// Imports one candidate and registers it, or records why not.
void load_one(const PluginCandidate& candidate, PluginDiagnostic& record, const QSet<QString>& loaded_codes,
              PluginRegistry& registry) {
    const QString path = QDir::toNativeSeparators(candidate.path);
    const QString root = QDir::toNativeSeparators(candidate.plugin_root);
    // Hashed before the lock is taken, so reading the files does not hold up other Python work.
    const QString file_hash = hash_external_plugin(candidate.path, candidate.plugin_root);
    PythonLock lock;
    try {
        py::module_& host = detail::host_module();
        py::tuple loaded = host.attr("load_candidate")(detail::to_py(candidate.entry_key), detail::to_py(path),
                                                       detail::to_py(root), candidate.package, detail::to_py(file_hash));
        py::object module = loaded[0];
        py::object meta = loaded[1];
        PluginMeta copy = meta_from_py(meta);
        const auto fill = [&](const QString& status, const QString& error) {
            record.status = status;
            record.error = error;
            record.id = copy.id;
            record.name = copy.name;
            record.version = copy.version;
            record.api_version = copy.api_version;
            record.hash = file_hash;
        };
        // The ID is known only after loading, so a duplicate has already been imported by now; it
        // gets no adapter.
        if (loaded_codes.contains(copy.id)) {
            fill(DISABLED, QString::fromUtf8("Đã có indicator cùng ID ở thư mục ưu tiên"));
            return;
        }
        py::object adapter = host.attr("make_adapter")(module, meta, detail::to_py(path), detail::to_py(root));
        auto impl = std::make_unique<ExternalIndicatorAdapter::Impl>();
        impl->adapter = adapter;
        const QString id = copy.id;
        // Set after make_adapter has returned, so an adapter that raises leaves the record with
        // the status it came with, which is FAILED in a scan.
        fill(LOADED, QString());
        registry.add(id, {copy, std::make_shared<ExternalIndicatorAdapter>(copy, std::move(impl))});
    } catch (py::error_already_set& error) {
        record.error = detail::python_error_text(error);
    }
}

// Runs `body` (which never throws) on a thread of its own and waits for it up to the time limit:
// plug-in code that blocks in a call the limit cannot interrupt (a sleep, a read) is left behind
// there, and what it gives later is dropped. Nothing when it did not finish in time.
template <class T>
std::optional<T> run_within_limit(std::function<T()> body) {
    // Shared by the waiter and the thread, so a body that ends after the time limit still finds a
    // live Job to write to.
    struct Job {
        std::mutex mutex;
        std::condition_variable done_signal;
        std::optional<T> value;
    };
    auto job = std::make_shared<Job>();
    std::thread([job, body = std::move(body)] {
        // An exception leaving this thread would end the program through std::terminate. The body
        // runs without the mutex, which wait_for has to get back before it can time out.
        T value = body();
        std::lock_guard lock(job->mutex);
        job->value = std::move(value);
        job->done_signal.notify_all();
    }).detach();
    // The watchdog interrupts plug-in code that runs at the limit; the margin lets its own message
    // stand for a loop, so only a call it cannot reach ends here.
    const auto wait = std::chrono::milliseconds(plugin_call_limit_ms() + 2 * PLUGIN_CALL_REPEAT_MS);
    std::unique_lock lock(job->mutex);
    if (!job->done_signal.wait_for(lock, wait, [&] { return job->value.has_value(); })) return std::nullopt;
    return std::move(job->value);
}

// Imports one candidate within the time limit; false when it did not finish in time.
bool import_within_limit(const PluginCandidate& candidate, PluginDiagnostic& record, const QSet<QString>& loaded_codes,
                         PluginRegistry& registry) {
    // The thread works on its own record and registry, and the lambda captures copies: after a
    // timeout it may still be running when the caller's objects are gone.
    struct Imported {
        PluginDiagnostic record;
        PluginRegistry registry;  // the candidate's entry when it loaded
    };
    std::optional<Imported> imported = run_within_limit<Imported>([start = record, candidate, loaded_codes] {
        Imported mine{start, {}};
        try {
            load_one(candidate, mine.record, loaded_codes, mine.registry);
        } catch (const std::exception& error) {
            mine.record.error = QString::fromUtf8(error.what());
        }
        return mine;
    });
    if (!imported) return false;
    record = std::move(imported->record);
    for (auto& [id, entry] : imported->registry.entries()) registry.add(id, entry);
    return true;
}

}  // namespace

PluginScan scan_external_indicators() {
    PluginScan scan;
    auto registry = std::make_shared<PluginRegistry>();
    auto records = std::make_shared<std::vector<PluginDiagnostic>>();
    scan.registry = registry;
    scan.diagnostics = records;
    if (!ensure_python().available) return scan;
    const QStringList dirs = get_indicator_search_dirs();
    const QSet<QString> disabled = load_external_disabled_plugins();
    QSet<QString> loaded_entries, loaded_codes;
    for (const QString& dir : dirs) {
        for (const PluginCandidate& candidate : external_candidate_files(dir)) {
            // Starts out as FAILED, so a refused candidate or a failed import needs just its
            // reason filled in.
            PluginDiagnostic record{candidate.entry_key, QDir::toNativeSeparators(candidate.path), FAILED, {}, {}, {}, {}, {}, {}};
            if (loaded_entries.contains(candidate.entry_key)) {
                record.status = DISABLED;
                record.error = QString::fromUtf8("Đã có bản ưu tiên trong thư mục indicators chính");
            } else {
                // Claimed before the outcome is known: when rsi_plus.py in the first folder is
                // broken, the copy in the second folder is still not tried.
                loaded_entries.insert(candidate.entry_key);
                if (disabled.contains(candidate.entry_key)) {
                    record.status = DISABLED;
                    record.error = QString::fromUtf8("Đã tắt bởi người dùng");
                } else if (!candidate.skipped.isEmpty()) {
                    record.error = candidate.skipped;
                } else if (!import_within_limit(candidate, record, loaded_codes, *registry)) {
                    record.status = FAILED;
                    record.error = QString::fromUtf8(PLUGIN_IMPORT_ABANDONED_TEXT);
                    scan.abandoned.push_back(record);
                } else if (record.status == LOADED && record.id) {
                    // IDs are reserved by loaded plug-ins alone, so a failed one does not block
                    // another with the same ID.
                    loaded_codes.insert(*record.id);
                }
            }
            records->push_back(std::move(record));
        }
    }
    return scan;
}

namespace {

// A worker's way back to the thread of its receiver: deleted with the receiver, after which the
// worker's result is dropped.
template <class T>
class Relay final : public QObject {
public:
    // Outlives the relay through the worker's shared_ptr. The mutex covers both the null test and
    // the queuing, so the relay cannot be destroyed between them.
    struct Link {
        std::mutex mutex;
        Relay* relay = nullptr;
    };
    Relay(QObject* receiver, std::function<void(T)> done)
        : QObject(receiver), link(std::make_shared<Link>()), _done(std::move(done)) {
        link->relay = this;
    }
    ~Relay() override {
        std::lock_guard lock(link->mutex);
        link->relay = nullptr;
    }
    // From the worker: queues the result for the receiver's thread.
    static void post(const std::shared_ptr<Link>& link, T value) {
        std::lock_guard lock(link->mutex);
        // The call is queued, so deliver runs in the event loop of the relay's thread; Qt drops it
        // if the relay is destroyed first.
        if (Relay* target = link->relay)
            QMetaObject::invokeMethod(target, [target, value = std::move(value)]() mutable { target->deliver(std::move(value)); },
                                      Qt::QueuedConnection);
    }
    const std::shared_ptr<Link> link;

private:
    void deliver(T value) {
        // The callback is moved out first because it may delete the receiver and this relay with
        // it; no member is touched after that call.
        const auto done = std::move(_done);
        deleteLater();
        if (done) done(std::move(value));
    }
    std::function<void(T)> _done;
};

}  // namespace

void scan_external_indicators_async(QObject* receiver, std::function<void(PluginScan)> done) {
    auto* relay = new Relay<PluginScan>(receiver, std::move(done));
    std::thread([link = relay->link] {
        PluginScan scan;
        try {
            scan = scan_external_indicators();
        } catch (const std::exception& error) {
            scan.registry = std::make_shared<PluginRegistry>();
            scan.failure = QString::fromUtf8(error.what());
        }
        Relay<PluginScan>::post(link, std::move(scan));
    }).detach();
}

void ExternalIndicatorAdapter::calculate_async(frame::FramePtr data, QVariantMap params, QString caller,
                                               QObject* receiver, std::function<void(PluginOutcome)> done) {
    // The outcome with whether this very run was left behind.
    using Answer = std::pair<PluginOutcome, bool>;
    // Runs on the receiver's thread, so the diagnostics are changed there, and before done is told
    // of the failure.
    auto* relay = new Relay<Answer>(receiver, [id = _meta.id, done = std::move(done)](Answer answer) {
        if (answer.second) mark_external_indicator_failed(id, *answer.first.error);
        if (done) done(std::move(answer.first));
    });
    // shared_from_this keeps the adapter alive while the thread runs; it requires ownership by a
    // shared_ptr, which load_one provides through make_shared.
    std::thread([self = shared_from_this(), data = std::move(data), params = std::move(params),
                 caller = std::move(caller), link = relay->link] {
        PluginOutcome outcome;
        // The turn is waited for here, so the limit counts from the run's own start.
        if (!self->_take_turn()) {
            outcome.error = self->failure();
            // False because this run was refused rather than stuck, so the record is not marked a
            // second time.
            Relay<Answer>::post(link, {std::move(outcome), false});
            return;
        }
        // This thread waits while run_within_limit starts another for the run itself. Copies are
        // captured because the run may outlast this thread.
        std::optional<PluginOutcome> ran = run_within_limit<PluginOutcome>([self, data, params, caller] {
            PluginOutcome mine;
            try {
                mine.result = self->_run(data, params, caller);
            } catch (const std::exception& error) {
                mine.error = QString::fromUtf8(error.what());
            }
            // Given back from the run's own thread, whether it succeeded or failed, before the
            // answer is posted.
            self->_give_turn();
            return mine;
        });
        if (ran) {
            Relay<Answer>::post(link, {std::move(*ran), false});
            return;
        }
        // The run keeps its turn where it is stuck: every later run fails at once instead.
        self->_abandon(QString::fromUtf8(PLUGIN_CALL_LIMIT_TEXT));
        outcome.error = QString::fromUtf8(PLUGIN_CALL_LIMIT_TEXT);
        Relay<Answer>::post(link, {std::move(outcome), true});
    }).detach();
}

PluginRegistryPtr load_external_indicators() {
    PluginScan scan = scan_external_indicators();
    set_external_indicator_diagnostics(scan.diagnostics);
    return scan.registry;
}

void set_external_indicator_diagnostics(std::shared_ptr<const std::vector<PluginDiagnostic>> diagnostics) {
    if (diagnostics) g_diagnostics = std::move(diagnostics);
}

std::shared_ptr<const std::vector<PluginDiagnostic>> external_indicator_diagnostics() { return g_diagnostics; }

void mark_external_indicator_failed(const QString& id, const QString& reason) {
    // A copy is edited and then swapped in, so holders of the earlier list see no change. A
    // DISABLED duplicate that carries the same ID keeps its own status and reason.
    auto records = std::make_shared<std::vector<PluginDiagnostic>>(*g_diagnostics);
    for (PluginDiagnostic& record : *records)
        if (record.status == LOADED && record.id == id) {
            record.status = FAILED;
            record.error = reason;
        }
    g_diagnostics = std::move(records);
}

QString plugin_system_status() {
    const PythonStatus& status = ensure_python();
    // An empty text means that Python is available.
    return status.available ? QString() : status.reason;
}

}  // namespace tessaro::indicators
