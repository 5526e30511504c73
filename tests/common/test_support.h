#pragma once
// Small helpers shared by the test programs.

#include "common/qt_printers.h"

#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <optional>
#include <ostream>
#include <string>

namespace tessaro::test {

// Path of a fixture under tests/data/.
QString data_path(const QString& relative);
std::string data_path_std(const std::string& relative);

// Whole file as bytes.
std::string read_file(const QString& path);
void write_file(const QString& path, const std::string& bytes);

// The message of the tessaro::Error that `fn` throws, or "(no error)".
QString error_of(const std::function<void()>& fn);

// Runs the event loop until a timer of `ms` milliseconds fires. Every timer due earlier fires
// before it, however late a loaded machine runs them; QTest::qWait can return before a timer that
// was due has run.
void run_events_for(int ms);

// Handles the events due until `done` holds or `limit_ms` have passed; whether it holds. Unlike an
// event loop's run it goes on after a test asked the application to quit.
bool process_events_until(const std::function<bool()>& done, int limit_ms);

// Sets (or, with no value, removes) an environment variable for the life of the object, then puts
// the old state back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<QString> value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* _name;
    std::optional<QByteArray> _old;
};

}  // namespace tessaro::test
