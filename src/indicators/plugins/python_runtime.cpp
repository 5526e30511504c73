#include "indicators/plugins/python_runtime.h"

#include "indicators/constants.h"
#include "indicators/plugins/python_runtime_p.h"
#include "platform/base/core_log.h"
#include "support/folders.h"

#include <QDir>
#include <QFileInfo>

#include <pythread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace tessaro::indicators {

namespace py = pybind11;

namespace detail {
QString python_error_text(py::error_already_set& error);
QString to_qstring(const py::handle& text);
}  // namespace detail

namespace {

using Clock = std::chrono::steady_clock;

std::atomic<int> g_call_limit_ms{PLUGIN_CALL_LIMIT_MS};
QString g_module_dir;
PyObject* g_timeout_type = nullptr;     // tessaro_host.PluginTimeout (a BaseException)
PyObject* g_call_error_type = nullptr;  // tessaro_host.PluginCallError (an Exception)

// Raises PluginTimeout in the thread of each plug-in call that overruns, repeating until that call
// returns. Every thread's call is timed on its own, so an import left behind in a stuck thread never
// lifts the limit of the calls after it. Calls begin and end under the interpreter lock, and the
// watchdog raises under it, so an interrupt never lands in a later call of the same thread.
class Watchdog {
public:
    Watchdog() : _thread([this] { run(); }) { _thread.detach(); }

    // Starts timing a call of the current thread; gives the ticket end() takes.
    uint64_t begin() {
        uint64_t ticket = 0;
        {
            std::lock_guard lock(_mutex);
            ticket = ++_next_ticket;
            _calls.push_back({ticket, PyThread_get_thread_ident(),
                              Clock::now() + std::chrono::milliseconds(g_call_limit_ms.load()), false});
        }
        _wake.notify_all();
        return ticket;
    }

    // Ends the call; says whether it overran. A timeout raised but not yet delivered is cleared.
    bool end(uint64_t ticket) {
        bool timed_out = false;
        unsigned long thread_id = 0;
        {
            std::lock_guard lock(_mutex);
            for (auto it = _calls.begin(); it != _calls.end(); ++it) {
                if (it->ticket != ticket) continue;
                timed_out = it->timed_out;
                thread_id = it->thread_id;
                _calls.erase(it);
                break;
            }
        }
        _wake.notify_all();
        if (timed_out) PyThreadState_SetAsyncExc(thread_id, nullptr);
        return timed_out;
    }

private:
    struct Call {
        uint64_t ticket;
        unsigned long thread_id;
        Clock::time_point deadline;
        bool timed_out;
    };

    void run() {
        std::unique_lock lock(_mutex);
        for (;;) {
            if (_calls.empty()) {
                _wake.wait(lock);
                continue;
            }
            Clock::time_point first = _calls.front().deadline;
            for (const Call& call : _calls) first = std::min(first, call.deadline);
            if (Clock::now() < first) {
                _wake.wait_until(lock, first);
                continue;
            }
            lock.unlock();
            const PyGILState_STATE state = PyGILState_Ensure();
            lock.lock();
            // Under the interpreter lock no call can begin or end: the list is as it stands.
            const Clock::time_point now = Clock::now();
            for (Call& call : _calls) {
                if (call.deadline > now) continue;
                PyThreadState_SetAsyncExc(call.thread_id, g_timeout_type);
                call.timed_out = true;
                call.deadline = now + std::chrono::milliseconds(PLUGIN_CALL_REPEAT_MS);
            }
            lock.unlock();
            PyGILState_Release(state);
            lock.lock();
        }
    }

    std::mutex _mutex;
    std::condition_variable _wake;
    uint64_t _next_ticket = 0;
    std::vector<Call> _calls;
    std::thread _thread;
};

Watchdog& watchdog() {
    static Watchdog* instance = new Watchdog;  // lives as long as the interpreter: never finalised
    return *instance;
}

// How deep the current thread is inside plug-in code: a nested entry runs under the outer limit.
thread_local int t_plugin_depth = 0;

[[noreturn]] void raise_call_error(const QString& message) {
    PyErr_SetString(g_call_error_type, message.toUtf8().constData());
    throw py::error_already_set();
}


// One entry into plug-in code under the time limit. An exit request or keyboard interrupt
// becomes an ordinary error of the plug-in, so plug-in code never ends the program.
py::object guard(const py::function& function, const py::args& args) {
    Watchdog& dog = watchdog();
    if (t_plugin_depth > 0) return function(*args);  // nested entry: the outer limit applies
    const uint64_t ticket = dog.begin();
    py::object result;
    std::optional<py::error_already_set> failure;
    ++t_plugin_depth;
    try {
        result = function(*args);
    } catch (py::error_already_set& error) {
        // Passed on: raised again below, once the watchdog has stopped.
        failure.emplace(std::move(error));
    } catch (...) {
        --t_plugin_depth;
        dog.end(ticket);
        throw;
    }
    --t_plugin_depth;
    if (dog.end(ticket)) raise_call_error(QString::fromUtf8(PLUGIN_CALL_LIMIT_TEXT));
    if (failure) {
        if (failure->matches(PyExc_SystemExit) || failure->matches(PyExc_KeyboardInterrupt) ||
            failure->matches(g_timeout_type))
            raise_call_error(detail::python_error_text(*failure));
        throw std::move(*failure);
    }
    return result;
}

}  // namespace

}  // namespace tessaro::indicators

PYBIND11_EMBEDDED_MODULE(tessaro_host, m) {
    using namespace tessaro::indicators;
    g_timeout_type = PyErr_NewException("tessaro_host.PluginTimeout", PyExc_BaseException, nullptr);
    g_call_error_type = PyErr_NewException("tessaro_host.PluginCallError", PyExc_Exception, nullptr);
    m.add_object("PluginTimeout", pybind11::handle(g_timeout_type));
    m.add_object("PluginCallError", pybind11::handle(g_call_error_type));
    m.def("guard", &guard);
}

namespace tessaro::indicators {

namespace detail {

namespace {
py::module_* g_host = nullptr;
}

py::module_& host_module() { return *g_host; }

QString to_qstring(const py::handle& text) {
    Py_ssize_t size = 0;
    const char* data = PyUnicode_AsUTF8AndSize(text.ptr(), &size);
    if (!data) {
        PyErr_Clear();
        return {};
    }
    return QString::fromUtf8(data, size);
}

py::str to_py(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    return py::str(bytes.constData(), size_t(bytes.size()));
}

QString python_error_text(py::error_already_set& error) {
    try {
        // An exit request or interrupt is named, since its bare text ("", "0") says nothing.
        if (!error.matches(PyExc_Exception)) {
            const QString type = to_qstring(py::getattr(error.type(), "__name__"));
            const QString text = to_qstring(py::str(error.value()));
            return text.isEmpty() ? type : type + QStringLiteral(": ") + text;
        }
        return to_qstring(py::str(error.value()));
    } catch (py::error_already_set&) {
        log_caught_failure("describing a Python error");
        return {};
    }
}

}  // namespace detail

namespace {

PythonStatus g_status;
std::atomic<bool> g_started{false};

QString find_module_dir() {
    if (!g_module_dir.isEmpty()) return g_module_dir;
    const QString beside = QDir(get_app_dir()).filePath(QStringLiteral("python"));
    if (QFileInfo::exists(QDir(beside).filePath(QStringLiteral("tessaro_plugin_host.py")))) return beside;
#ifdef TESSARO_PLUGIN_PYTHON_SOURCE_DIR
    return QString::fromUtf8(TESSARO_PLUGIN_PYTHON_SOURCE_DIR);
#else
    return beside;
#endif
}

// Imports what the plug-in system needs; gives the reason when a piece is missing.
QString import_pieces(const QString& folder) {
    py::module_ sys = py::module_::import("sys");
    // No __pycache__ folders in the user's plug-in folders or the program's folder.
    sys.attr("dont_write_bytecode") = true;
    // After site-packages: our frame module is found only when no real Polars is importable.
    sys.attr("path").attr("append")(detail::to_py(folder));
    try {
        py::module_::import("numpy");
    } catch (py::error_already_set& error) {
        return QString::fromUtf8("Thiếu numpy nên chỉ báo tự thêm đang tắt: %1").arg(detail::python_error_text(error));
    }
    try {
        detail::g_host = new py::module_(py::module_::import("tessaro_plugin_host"));
    } catch (py::error_already_set& error) {
        return QString::fromUtf8("Không nạp được phần chạy chỉ báo tự thêm: %1").arg(detail::python_error_text(error));
    }
    return {};
}

}  // namespace

const PythonStatus& ensure_python() {
    // The plug-in scan asks from its own thread while the window may ask from the GUI thread: the
    // first caller starts the interpreter, the others wait for its status.
    static std::mutex starting;
    std::lock_guard lock(starting);
    if (g_started) return g_status;
    try {
        // Never finalised: Python objects held by widgets and registries may outlive any scope.
        new py::scoped_interpreter(false, 0, nullptr, false);
    } catch (const std::exception& error) {
        g_status.reason = QString::fromUtf8("Không khởi động được Python cho chỉ báo tự thêm: %1")
                              .arg(QString::fromUtf8(error.what()));
        g_started = true;
        return g_status;
    }
    QString reason;
    try {
        reason = import_pieces(find_module_dir());
    } catch (py::error_already_set& error) {
        reason = QString::fromUtf8("Không nạp được phần chạy chỉ báo tự thêm: %1").arg(detail::python_error_text(error));
    }
    watchdog();
    g_status.available = reason.isEmpty();
    g_status.reason = reason;
    PyEval_SaveThread();  // every thread takes the lock around each call from now on
    g_started = true;
    return g_status;
}

bool python_started() { return g_started && g_status.available; }

void set_python_module_dir(const QString& folder) { g_module_dir = folder; }
QString python_module_dir() { return find_module_dir(); }

void set_plugin_call_limit_ms(int limit_ms) { g_call_limit_ms = limit_ms; }
int plugin_call_limit_ms() { return g_call_limit_ms.load(); }

PythonLock::PythonLock() : _state(int(PyGILState_Ensure())) {}
PythonLock::~PythonLock() { PyGILState_Release(PyGILState_STATE(_state)); }

}  // namespace tessaro::indicators
