/*
 * Pumps Qt events, moves whole files as raw bytes, compares output with golden files and swaps
 * environment variables for a scope. golden_mismatch finds its file through data_path and treats
 * the std::runtime_error of read_file as a missing golden. A file that cannot be opened throws,
 * whereas a mismatch comes back as text, empty when the bytes agree.
 */
#include "common/test_support.h"

#include "common/golden_file.h"
#include "platform/base/error.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QThread>
#include <QTimer>

#include <stdexcept>

namespace tessaro::test {

void run_events_for(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool process_events_until(const std::function<bool()>& done, int limit_ms) {
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        // Checked only after `done` has failed, so a condition already true succeeds even with a
        // limit of 0.
        if (waited.elapsed() > limit_ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // processEvents returns at once when nothing is pending; the sleep keeps the loop from
        // spinning.
        QThread::msleep(1);
    }
    return true;
}

QString data_path(const QString& relative) {
    return QStringLiteral(TESSARO_TEST_DATA_DIR) + QLatin1Char('/') + relative;
}

std::string data_path_std(const std::string& relative) { return std::string(TESSARO_TEST_DATA_DIR) + "/" + relative; }

std::string read_file(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read " + path.toStdString());
    const QByteArray bytes = f.readAll();
    return std::string(bytes.constData(), size_t(bytes.size()));
}

void write_file(const QString& path, const std::string& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw std::runtime_error("cannot write " + path.toStdString());
    f.write(bytes.data(), qint64(bytes.size()));
}

std::string golden_mismatch(const std::string& actual, const QString& relative) {
    const QString path = data_path(relative);
    std::string expected;
    try {
        expected = read_file(path);
    } catch (const std::runtime_error&) {
        write_file(path + QStringLiteral(".actual"), actual);
        return "no golden file " + path.toStdString();
    }
    if (expected == actual) {
        // Clears what an earlier failing run left, so an .actual file remains only after a
        // mismatch.
        QFile::remove(path + QStringLiteral(".actual"));
        return {};
    }
    write_file(path + QStringLiteral(".actual"), actual);
    return "differs from " + path.toStdString() + " (see .actual beside it):\n" + actual;
}

QString error_of(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const Error& e) {
        // Any other exception type passes through to the caller.
        return e.message();
    }
    return QStringLiteral("(no error)");
}

// Keeps the pointer, not a copy: `name` must outlive the object.
ScopedEnv::ScopedEnv(const char* name, std::optional<QString> value) : _name(name) {
    // Read before the change below; `_old` stays disengaged for an unset variable, which keeps it
    // distinct from one set to empty.
    if (qEnvironmentVariableIsSet(name)) _old = qgetenv(name);
    if (value)
        qputenv(name, value->toLocal8Bit());
    else
        qunsetenv(name);
}

ScopedEnv::~ScopedEnv() {
    if (_old)
        qputenv(_name, *_old);
    else
        qunsetenv(_name);
}

}  // namespace tessaro::test
