#pragma once
// The embedded interpreter of the plug-in indicators: started once, lazily, by the first thread
// that asks, without Python's signal handlers. After start-up no thread holds the interpreter
// lock; code that calls into Python takes it (`PythonLock`). Every entry into plug-in code runs
// under a time limit enforced by a watchdog thread, timed for each calling thread on its own.

#include "indicators/constants.h"

#include <QString>

namespace tessaro::indicators {

struct PythonStatus {
    bool available = false;
    QString reason;  // why the plug-in system is off (Vietnamese, shown through ui_text)
};

// Starts the interpreter at the first call and imports numpy and the host module; later calls
// give the same status; safe from any thread. Never throws: a missing piece leaves the plug-in system off.
const PythonStatus& ensure_python();
// The status without starting anything (not started yet: unavailable with an empty reason).
bool python_started();

// The folder holding the host module and our frame module (the program's `python` folder by
// default). Takes effect only before the first ensure_python().
void set_python_module_dir(const QString& folder);
QString python_module_dir();

// The limit of one entry into plug-in code; tests shorten it. The message stays the same.
void set_plugin_call_limit_ms(int limit_ms);
int plugin_call_limit_ms();

// Holds the interpreter lock for its scope (pybind11's gil_scoped_acquire, without exposing it).
class PythonLock {
public:
    PythonLock();
    ~PythonLock();
    PythonLock(const PythonLock&) = delete;
    PythonLock& operator=(const PythonLock&) = delete;

private:
    int _state;
};

}  // namespace tessaro::indicators
