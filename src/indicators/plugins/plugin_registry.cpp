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

std::shared_ptr<const std::vector<PluginDiagnostic>> g_diagnostics = std::make_shared<std::vector<PluginDiagnostic>>();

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
    PythonLock lock;
    _impl.reset();
}

std::shared_ptr<const PluginResult> ExternalIndicatorAdapter::operator()(const frame::FramePtr& data,
                                                                         const QVariantMap& params,
                                                                         const QString& caller) {
    PythonLock lock;
    try {
        py::object frame = detail::frame_to_py(data);
        py::object result = _impl->adapter(frame, detail::to_py(params), detail::to_py(caller));
        for (auto it = _impl->copies.begin(); it != _impl->copies.end(); ++it) {
            if (it->first.ptr() != result.ptr()) continue;
            auto copy = it->second;
            _impl->copies.erase(it);
            _impl->copies.emplace_back(result, copy);
            return copy;
        }
        auto copy = std::make_shared<PluginResult>();
        for (auto item : py::reinterpret_borrow<py::dict>(result))
            copy->emplace_back(detail::to_qstring(py::str(item.first)), detail::series_from_py(item.second));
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
        if (loaded_codes.contains(copy.id)) {
            fill(DISABLED, QString::fromUtf8("Đã có indicator cùng ID ở thư mục ưu tiên"));
            return;
        }
        py::object adapter = host.attr("make_adapter")(module, meta, detail::to_py(path), detail::to_py(root));
        auto impl = std::make_unique<ExternalIndicatorAdapter::Impl>();
        impl->adapter = adapter;
        const QString id = copy.id;
        fill(LOADED, QString());
        registry.add(id, {copy, std::make_shared<ExternalIndicatorAdapter>(copy, std::move(impl))});
    } catch (py::error_already_set& error) {
        record.error = detail::python_error_text(error);
    }
}

// One import on a thread of its own: a plug-in that blocks in a call the time limit cannot
// interrupt (a sleep, a read) is left behind there, and what it gives later is dropped.
struct ImportJob {
    std::mutex mutex;
    std::condition_variable done_signal;
    bool done = false;
    PluginDiagnostic record;
    PluginRegistry registry;  // the candidate's entry when it loaded
};

// Imports one candidate within the time limit; false when it did not finish in time.
bool import_within_limit(const PluginCandidate& candidate, PluginDiagnostic& record, const QSet<QString>& loaded_codes,
                         PluginRegistry& registry) {
    auto job = std::make_shared<ImportJob>();
    job->record = record;
    std::thread([job, candidate, loaded_codes] {
        PluginDiagnostic mine = job->record;
        PluginRegistry found;
        try {
            load_one(candidate, mine, loaded_codes, found);
        } catch (const std::exception& error) {
            mine.error = QString::fromUtf8(error.what());
        }
        std::lock_guard lock(job->mutex);
        job->record = std::move(mine);
        job->registry = std::move(found);
        job->done = true;
        job->done_signal.notify_all();
    }).detach();
    // The watchdog interrupts plug-in code that runs at the limit; the margin lets its own message
    // stand for a loop, so only a call it cannot reach ends here.
    const auto wait = std::chrono::milliseconds(plugin_call_limit_ms() + 2 * PLUGIN_CALL_REPEAT_MS);
    std::unique_lock lock(job->mutex);
    if (!job->done_signal.wait_for(lock, wait, [&] { return job->done; })) return false;
    record = std::move(job->record);
    for (auto& [id, entry] : job->registry.entries()) registry.add(id, entry);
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
            PluginDiagnostic record{candidate.entry_key, QDir::toNativeSeparators(candidate.path), FAILED, {}, {}, {}, {}, {}, {}};
            if (loaded_entries.contains(candidate.entry_key)) {
                record.status = DISABLED;
                record.error = QString::fromUtf8("Đã có bản ưu tiên trong thư mục indicators chính");
            } else {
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
                    loaded_codes.insert(*record.id);
                }
            }
            records->push_back(std::move(record));
        }
    }
    return scan;
}

namespace {

// The scan thread's way back: deleted with its receiver, after which the scan's result is dropped.
class ScanRelay final : public QObject {
public:
    struct Link {
        std::mutex mutex;
        ScanRelay* relay = nullptr;
    };
    ScanRelay(QObject* receiver, std::function<void(PluginScan)> done)
        : QObject(receiver), link(std::make_shared<Link>()), _done(std::move(done)) {
        link->relay = this;
    }
    ~ScanRelay() override {
        std::lock_guard lock(link->mutex);
        link->relay = nullptr;
    }
    void deliver(PluginScan scan) {
        const auto done = std::move(_done);
        deleteLater();
        if (done) done(std::move(scan));
    }
    const std::shared_ptr<Link> link;

private:
    std::function<void(PluginScan)> _done;
};

}  // namespace

void scan_external_indicators_async(QObject* receiver, std::function<void(PluginScan)> done) {
    auto* relay = new ScanRelay(receiver, std::move(done));
    std::thread([link = relay->link] {
        PluginScan scan;
        try {
            scan = scan_external_indicators();
        } catch (const std::exception& error) {
            scan.registry = std::make_shared<PluginRegistry>();
            scan.failure = QString::fromUtf8(error.what());
        }
        std::lock_guard lock(link->mutex);
        if (ScanRelay* target = link->relay)
            QMetaObject::invokeMethod(target, [target, scan = std::move(scan)]() mutable { target->deliver(std::move(scan)); },
                                      Qt::QueuedConnection);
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

QString plugin_system_status() {
    const PythonStatus& status = ensure_python();
    return status.available ? QString() : status.reason;
}

}  // namespace tessaro::indicators
