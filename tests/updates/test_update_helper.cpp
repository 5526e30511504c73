// The batch script that starts the installer once the program has ended, its launch, the
// fallback to the program's own apply-update role, and the checks before an installer may run.

#include "update_fixtures.h"
#include "common/qt_printers.h"

#include "updates/installer_store.h"
#include "updates/update_helper.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <unistd.h>

namespace tessaro {
namespace {

struct StartCall {
    QString program;
    QStringList arguments;
    QString working_dir;
    QByteArray script;  // the script's bytes when the call started it
};

TEST(UpdateScript, ExactBytes) {
    const QByteArray expected =
        "@echo off\r\n"
        "setlocal\r\n"
        "set \"TSR_PID=4242\"\r\n"
        ":wait_parent\r\n"
        "tasklist /FI \"PID eq %TSR_PID%\" /NH 2>NUL | findstr /R /C:\"[ ]%TSR_PID%[ ]\" >NUL\r\n"
        "if not errorlevel 1 (\r\n"
        "  timeout /T 1 /NOBREAK >NUL\r\n"
        "  goto wait_parent\r\n"
        ")\r\n"
        "timeout /T 1 /NOBREAK >NUL\r\n"
        "start \"\" \"C:\\Tệp \"\"x\"\"\\Setup.exe\"\r\n"
        "del \"%~f0\"\r\n"
        "endlocal\r\n";
    EXPECT_EQ(build_update_script(4242, QStringLiteral("C:\\Tệp \"x\"\\Setup.exe")), expected);
}

TEST(UpdateHelperLaunch, ScriptThenFallback) {
    test::ScopedUserFolders folders;
    const QString installer = test::write_verified_installer("MZ body");
    std::vector<StartCall> calls;
    bool interpreter_starts = true;
    const DetachedStarter starter = [&](const QString& program, const QStringList& arguments, const QString& dir) -> std::optional<qint64> {
        StartCall call{program, arguments, dir, {}};
        if (arguments.size() == 3) {
            QFile script(arguments[2]);
            if (script.open(QIODevice::ReadOnly)) call.script = script.readAll();
        }
        calls.push_back(call);
        if (program == command_interpreter_path() && !interpreter_starts) return std::nullopt;
        return 77;
    };
    const auto first = _launch_update_helper(installer, 4242, "3.5", starter);
    const auto second = _launch_update_helper(installer, QStringLiteral("4242"), "3.5", starter);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first->script_path, second->script_path);
    const QRegularExpression name(QStringLiteral("^tessaro_apply_%1_[0-9a-f]{32}\\.cmd$").arg(QCoreApplication::applicationPid()));
    EXPECT_TRUE(name.match(QFileInfo(first->script_path).fileName()).hasMatch()) << first->script_path.toStdString();
    EXPECT_EQ(calls[0].program, command_interpreter_path());
    EXPECT_TRUE(QDir::isAbsolutePath(calls[0].program) || calls[0].program.startsWith("C:\\"));
    EXPECT_EQ(calls[0].arguments, QStringList({"/d", "/c", first->script_path}));
    EXPECT_EQ(calls[0].working_dir, update_folder_path());
    EXPECT_EQ(calls[0].script, build_update_script(4242, QDir::toNativeSeparators(installer)));

    calls.clear();
    interpreter_starts = false;
    const auto fallback = _launch_update_helper(installer, QStringLiteral("not a pid"), QString(), starter);
    ASSERT_TRUE(fallback.has_value());
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_FALSE(QFile::exists(calls[0].arguments.value(2)));  // the failed script is gone
    EXPECT_EQ(calls[1].program, _runtime_self_command({}).at(0));
    EXPECT_EQ(calls[1].arguments, QStringList({"--tsr-apply-update", installer, "0", ""}));
}

TEST(UpdateHelperLaunch, NothingForAMissingInstallerOrAFolder) {
    test::ScopedUserFolders folders;
    int starts = 0;
    const DetachedStarter starter = [&](const QString&, const QStringList&, const QString&) -> std::optional<qint64> {
        ++starts;
        return 1;
    };
    EXPECT_FALSE(_launch_update_helper(QDir(folders.path()).filePath("missing.exe"), 1, {}, starter));
    EXPECT_FALSE(_launch_update_helper(folders.path(), 1, {}, starter));
    EXPECT_EQ(starts, 0);
    EXPECT_FALSE(QFileInfo::exists(update_folder_path()));
}

TEST(UpdateHelperLaunch, RuntimeSelfCommand) {
    const QStringList command = _runtime_self_command({12, QStringLiteral("x"), 2.5});
    ASSERT_EQ(command.size(), 4);
    EXPECT_EQ(QFileInfo(command[0]).canonicalFilePath(), QFileInfo("/proc/self/exe").canonicalFilePath());
    EXPECT_EQ(command.mid(1), QStringList({"12", "x", "2.5"}));
    EXPECT_EQ(_runtime_self_command({}).size(), 1);
}

TEST(InstallerBeforeRun, RefusesWhatWasNotVerifiedHere) {
    test::ScopedUserFolders folders;
    const QByteArray body = "MZ verified body";
    const QString good = test::write_verified_installer(body);
    EXPECT_EQ(check_installer_before_run(good), std::nullopt);

    const auto write = [](const QString& path, const QByteArray& bytes) {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
    };
    const QString folder = update_folder_path();
    const QString changed = test::write_verified_installer(body, "changed.exe");
    write(changed, "MZ verified bodx");
    const QString longer = test::write_verified_installer(body, "longer.exe");
    write(longer, body + "!");
    const QString not_mz = test::write_verified_installer("PK zip", "zip.exe");
    const QString no_record = QDir(folder).filePath("bare.exe");
    write(no_record, body);
    const QString link = QDir(folder).filePath("link.exe");
    ASSERT_EQ(::symlink(QFile::encodeName(good).constData(), QFile::encodeName(link).constData()), 0);
    const QString outside = QDir(folders.path()).filePath("outside.exe");
    write(outside, body);
    write_installer_record(outside, body.size(), test::sha256_hex(body), nullptr);

    const std::pair<QString, QString> rows[] = {
        {changed, "SHA256 của bộ cài không khớp release."},
        {longer, "Dung lượng bộ cài tải về không khớp release."},
        {not_mz, "Tệp tải về không phải bộ cài Windows hợp lệ."},
        {no_record, "Bộ cài không có bản ghi kiểm tra."},
        {link, "Không tìm thấy bộ cài đã tải."},
        {folder, "Không tìm thấy bộ cài đã tải."},
        {outside, "Bộ cài không nằm trong thư mục cập nhật."},
    };
    for (const auto& [path, text] : rows) EXPECT_EQ(check_installer_before_run(path).value_or("runs"), text) << path.toStdString();
#ifndef Q_OS_WIN
    EXPECT_EQ(QFile::permissions(folder) & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::ExeOther), 0);
#endif
}

}  // namespace
}  // namespace tessaro
