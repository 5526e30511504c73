/*
 * Hands a downloaded installer over to a process that does not end with the program. The launch
 * function resolves the installer path, writes a batch script with the parent's process id and
 * that path, and passes it to the given starter together with the interpreter's path. If writing
 * or starting fails, the script is deleted and the same starter gets the program's own command
 * line instead.
 */
#include "updates/update_helper.h"

#include "platform/desktop/desktop_paths.h"
#include "updates/installer_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QUuid>

namespace tessaro {

std::optional<qint64> start_detached_default(const QString& program, const QStringList& arguments, const QString& working_dir) {
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setWorkingDirectory(working_dir);
#ifdef Q_OS_WIN
    // The flag is added to those Qt has already set, and keeps a console window from appearing
    // while the script waits.
    process.setCreateProcessArgumentsModifier([](QProcess::CreateProcessArguments* a) { a->flags |= 0x08000000; /* CREATE_NO_WINDOW */ });
#endif
    qint64 pid = 0;
    if (!process.startDetached(&pid)) return std::nullopt;
    return pid;
}

QByteArray build_update_script(qint64 parent_pid, const QString& installer) {
    QString quoted = installer;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    // The spaces around the id in the findstr pattern stop 123 from matching a line for 1234. A
    // match leaves errorlevel 0, so the loop runs on. The empty quotes after start are the window
    // title, without which the quoted path would be taken for it.
    const QStringList lines = {
        QStringLiteral("@echo off"),
        QStringLiteral("setlocal"),
        QStringLiteral("set \"TSR_PID=%1\"").arg(parent_pid),
        QStringLiteral(":wait_parent"),
        QStringLiteral("tasklist /FI \"PID eq %TSR_PID%\" /NH 2>NUL | findstr /R /C:\"[ ]%TSR_PID%[ ]\" >NUL"),
        QStringLiteral("if not errorlevel 1 ("),
        QStringLiteral("  timeout /T 1 /NOBREAK >NUL"),
        QStringLiteral("  goto wait_parent"),
        QStringLiteral(")"),
        QStringLiteral("timeout /T 1 /NOBREAK >NUL"),
        QStringLiteral("start \"\" \"") + quoted + QStringLiteral("\""),
        QStringLiteral("del \"%~f0\""),
        QStringLiteral("endlocal"),
    };
    QByteArray text;
    for (const QString& line : lines) text += line.toUtf8() + "\r\n";
    return text;
}

QString command_interpreter_path() {
    QString root = qEnvironmentVariable("SystemRoot");
    if (root.isEmpty()) root = QStringLiteral("C:\\Windows");
    return QDir::toNativeSeparators(root + QStringLiteral("\\System32\\cmd.exe"));
}

QStringList _runtime_self_command(const QVariantList& extra_args) {
    QStringList command{desktop::executable_path()};
    for (const QVariant& arg : extra_args) command << arg.toString();
    return command;
}

std::optional<UpdateHelperStart> _launch_update_helper(const QString& installer_path, const QVariant& parent_pid,
                                                       const QString& version, const DetachedStarter& start) {
    // An empty result means that the path does not exist. The absolute form matters because the
    // script runs in the update folder, not in the caller's directory.
    const QString installer = QFileInfo(installer_path).canonicalFilePath();
    if (installer.isEmpty() || !QFileInfo(installer).isFile()) return std::nullopt;
    bool ok = false;
    qint64 pid = parent_pid.toLongLong(&ok);
    if (!ok) pid = 0;
    const QString folder = ensure_update_folder();
    const QString script = QDir(folder).filePath(QStringLiteral("tessaro_apply_%1_%2.cmd")
                                                     .arg(QCoreApplication::applicationPid())
                                                     .arg(QUuid::createUuid().toString(QUuid::Id128)));
    {
        QSaveFile file(script);
        const QByteArray text = build_update_script(pid, QDir::toNativeSeparators(installer));
        // commit() puts the complete script under its final name, so the interpreter cannot read a
        // half-written one.
        if (file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.commit()) {
            if (const auto started = start(command_interpreter_path(), {QStringLiteral("/d"), QStringLiteral("/c"), script}, folder))
                return UpdateHelperStart{*started, script};
        }
    }
    QFile::remove(script);
    QStringList command = _runtime_self_command(
        {QStringLiteral("--tsr-apply-update"), installer, QString::number(pid), version});
    // The first entry is the executable and the rest are its arguments, which the starter takes
    // separately.
    const QString program = command.takeFirst();
    if (const auto started = start(program, command, desktop::current_dir())) return UpdateHelperStart{*started, {}};
    return std::nullopt;
}

}  // namespace tessaro
