// Per-user folders, the program's own file and the folder checks made before writing.
#include "common/qt_printers.h"
#include "common/test_support.h"
#include "platform/desktop/desktop_paths.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <optional>

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

namespace tessaro::desktop {
namespace {

using test::ScopedEnv;

// Each test gets its own temporary folder, so links, permissions and files made by one test are
// not seen by the next. QTemporaryDir removes the folder when the fixture is destroyed.
class DesktopPaths : public ::testing::Test {
protected:
    QString path(const QString& relative) const { return dir.path() + QLatin1Char('/') + relative; }
    // The content does not matter: callers only need a regular file standing where a folder is
    // expected.
    void touch(const QString& relative) const { test::write_file(path(relative), "x"); }
    QTemporaryDir dir;
};

#ifndef Q_OS_WIN
TEST_F(DesktopPaths, LocalAppDataIsTheVariableWhenSetElseTheGenericDataFolder) {
    // Qt takes the generic data folder from this variable on Linux, so the two fallback cases get
    // a known answer instead of the real user's folder.
    const ScopedEnv data_home("XDG_DATA_HOME", path("share"));
    struct Case {
        const char* name;
        // An empty optional stands for a variable that is absent, a null QString for one that is
        // present but empty. Both must fall back to the share folder.
        std::optional<QString> value;
        QString expected;
    };
    const Case cases[] = {
        {"set", path("Local"), path("Local")},
        {"native separators and a trailing slash", path("Local//x/"), path("Local/x")},
        {"empty", QString(), path("share")},
        {"unset", std::nullopt, path("share")},
    };
    for (const Case& c : cases) {
        // Declared inside the loop, so the setting of one case ends before the next case begins.
        const ScopedEnv local("LOCALAPPDATA", c.value);
        EXPECT_EQ(local_app_data_dir(), c.expected) << c.name;
    }
}

TEST_F(DesktopPaths, DocumentsIsTheStandardDocumentsFolder) {
    const ScopedEnv home("HOME", dir.path());
    // On Linux Qt looks in the configuration folder for user-dirs.dirs, which can rename or move
    // Documents. Pointing it at a folder that was never created leaves the plain Documents under
    // HOME.
    const ScopedEnv config("XDG_CONFIG_HOME", path("config"));
    EXPECT_EQ(home_dir(), dir.path());
    EXPECT_EQ(documents_dir(), path("Documents"));
}
#endif

TEST_F(DesktopPaths, MakeFolderCreatesParentsAndAcceptsAnExistingFolder) {
    QString error;
    EXPECT_TRUE(make_folder(path("a/b/c"), &error)) << error.toStdString();
    EXPECT_TRUE(QFileInfo(path("a/b/c")).isDir());
    EXPECT_TRUE(make_folder(path("a/b/c"), &error));
    // Here a/b already exists and only the last level is new; its name has a space and letters
    // outside ASCII.
    EXPECT_TRUE(make_folder(path("a/b/ü ğ"), &error));
    EXPECT_TRUE(QFileInfo(path("a/b/ü ğ")).isDir());
}

TEST_F(DesktopPaths, MakeFolderGivesTheReasonOfAFailure) {
    touch("file");
    // Three different obstacles: a regular file at the target itself, a regular file where a
    // parent folder is needed, and an empty path.
    for (const QString& target : {path("file"), path("file/sub"), QString()}) {
        // A fresh string for each target, so the text of an earlier failure cannot satisfy the
        // check.
        QString error;
        EXPECT_FALSE(make_folder(target, &error)) << target.toStdString();
        EXPECT_FALSE(error.isEmpty()) << target.toStdString();
    }
    EXPECT_FALSE(make_private_folder(path("file/sub")));
}

TEST_F(DesktopPaths, FolderIsWritableNeedsAnExistingFolder) {
    touch("file");
    EXPECT_TRUE(folder_is_writable(dir.path()));
    // The owner may write to this file, yet the answer must be no, because the question is about
    // folders.
    EXPECT_FALSE(folder_is_writable(path("file")));
    EXPECT_FALSE(folder_is_writable(path("missing")));
    EXPECT_FALSE(folder_is_writable(QString()));
}

#ifndef Q_OS_WIN
TEST_F(DesktopPaths, FolderIsWritableFollowsThePermissions) {
    // This is mode 0555; with WriteOwner added it becomes 0755.
    const auto read_exec = QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                           QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;
    ASSERT_TRUE(make_folder(path("ro")));
    // QTemporaryDir creates its folder for the owner alone. The other user tried below needs
    // search permission on it to reach ro at all.
    QFile::setPermissions(dir.path(), read_exec | QFileDevice::WriteOwner);
    if (::geteuid() == 0) {
        // The superuser may write everywhere: ask as an ordinary user in a child process.
        QFile::setPermissions(path("ro"), read_exec | QFileDevice::WriteOwner);
        const QString ro = path("ro");
        // The statement runs in a child process, so giving up root does not affect the later
        // tests. The group is changed first, because after setuid the process may no longer change
        // it. Exit codes tell the failures apart: 2 for the switch of user, 3 for a wrong reason,
        // 1 for a folder reported writable.
        EXPECT_EXIT(
            {
                if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
                if (folder_write_refusal(ro) != QStringLiteral("Permission denied")) ::_exit(3);
                ::_exit(folder_is_writable(ro) ? 1 : 0);
            },
            ::testing::ExitedWithCode(0), "");
    } else {
        QFile::setPermissions(path("ro"), read_exec);
        EXPECT_FALSE(folder_is_writable(path("ro")));
        // The system's own reason, for the trader to read.
        EXPECT_EQ(folder_write_refusal(path("ro")), QStringLiteral("Permission denied"));
        // Back to 0755, so that both branches reach the final checks with a folder this process
        // can write to.
        QFile::setPermissions(path("ro"), read_exec | QFileDevice::WriteOwner);
    }
    EXPECT_TRUE(folder_is_writable(path("ro")));
    EXPECT_EQ(folder_write_refusal(path("ro")), QString());
}

TEST_F(DesktopPaths, PrivateFolderIsOwnerOnlyNewOrExisting) {
    const auto owner_only = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    // Qt reports the current user's rights in the User bits beside the Owner bits. They are masked
    // out, so that the comparison sees only owner, group and others.
    const auto mode = [](const QString& p) {
        return QFileInfo(p).permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
    };
    ASSERT_TRUE(make_private_folder(path("cache/new")));
    EXPECT_EQ(mode(path("cache/new")), owner_only);

    // An existing folder open to everyone for reading (0755) must be tightened to 0700, not just
    // accepted as it is.
    ASSERT_TRUE(make_folder(path("open")));
    QFile::setPermissions(path("open"), owner_only | QFileDevice::ReadGroup | QFileDevice::ExeGroup |
                                            QFileDevice::ReadOther | QFileDevice::ExeOther);
    ASSERT_TRUE(make_private_folder(path("open")));
    EXPECT_EQ(mode(path("open")), owner_only);
}

TEST_F(DesktopPaths, ResolvePathFollowsLinksOfTheExistingPart) {
    ASSERT_TRUE(make_folder(path("real/inner")));
    ASSERT_TRUE(QFile::link(path("real"), path("link")));
    // The temporary folder may itself lie behind a link, so the expected paths are built from the
    // canonical form.
    const QString real = QFileInfo(path("real")).canonicalFilePath();
    struct Case {
        QString input;
        QString base;
        QString expected;
    };
    // The link is resolved even when the rest of the path does not exist: link/missing/more/
    // becomes real/missing/more, without its trailing slash. Dot segments disappear, and the
    // missing app.EXE keeps its letter case.
    const Case cases[] = {
        {QStringLiteral("link/inner"), dir.path(), real + QStringLiteral("/inner")},
        {path("link/./inner/../app.EXE"), QString(), real + QStringLiteral("/app.EXE")},
        {QStringLiteral("link/missing/more/"), dir.path(), real + QStringLiteral("/missing/more")},
        {path("link/inner/.."), QString(), real},
    };
    for (const Case& c : cases) EXPECT_EQ(resolve_path(c.input, c.base), c.expected) << c.input.toStdString();
}
#endif

TEST(DesktopProgram, StartPathAndExecutableOfTheRunningProgram) {
    // The start path is the first argument unchanged, whereas the executable path below has its
    // links resolved. value(0) gives an empty string if there are no arguments.
    EXPECT_EQ(program_start_path(), QCoreApplication::arguments().value(0));
    const QString exe = executable_path();
    EXPECT_TRUE(QFileInfo(exe).isFile()) << exe.toStdString();
    EXPECT_EQ(exe, QFileInfo(exe).canonicalFilePath());
    EXPECT_EQ(executable_dir(), QFileInfo(exe).absolutePath());
    EXPECT_EQ(current_dir(), QDir::currentPath());
}

}  // namespace
}  // namespace tessaro::desktop
