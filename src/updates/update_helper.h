#pragma once
// The process that outlives the program to start a downloaded installer: a batch script for the
// Windows command interpreter that waits for the program's process to end, or, when it cannot be
// started, the program itself in its apply-update role.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>

namespace tessaro {

// Starts a detached process; the process id, or nullopt when it could not be started.
using DetachedStarter =
    std::function<std::optional<qint64>(const QString& program, const QStringList& arguments, const QString& working_dir)>;
std::optional<qint64> start_detached_default(const QString& program, const QStringList& arguments, const QString& working_dir);

// The 13 lines of the script, CR LF after each, UTF-8 without a byte-order mark.
QByteArray build_update_script(qint64 parent_pid, const QString& installer);

// The command interpreter by its absolute system path, never looked up on the search path.
QString command_interpreter_path();

// The argument list that starts this program again (its own executable file), then `extra_args`.
QStringList _runtime_self_command(const QVariantList& extra_args);

struct UpdateHelperStart {
    qint64 pid = 0;
    QString script_path;  // empty when the fallback started
};

// Writes the script into the update folder and starts it; falls back to the apply-update role.
// nullopt when the installer is not an existing regular file (nothing is created then) or when
// neither could be started.
std::optional<UpdateHelperStart> _launch_update_helper(const QString& installer_path, const QVariant& parent_pid,
                                                       const QString& version = {},
                                                       const DetachedStarter& start = start_detached_default);

}  // namespace tessaro
