// The runtime-state root with its private fallback, and the per-file key.

#include "persistence/runtime_state.h"

#include "common/test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

namespace tessaro {
namespace {

using test::ScopedEnv;

// Takes what follows the last underscore, because a stem may hold underscores itself:
// "XAUUSD_2024_" plus ten digits gives just those ten digits.
QString digest_of(const QString& key) { return key.mid(key.lastIndexOf(QLatin1Char('_')) + 1); }

// lstat describes a link itself and not its target. The zeroed struct makes a failed call read as
// mode 0, which cannot pass for 0700.
mode_t mode_of(const QString& path) {
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 0777;
}

TEST(RuntimeStateRoot, LocalAppDataThenHomeThenPrivateTemporaryFolder) {
    QTemporaryDir dir;
    const QString local = dir.filePath("local");
    {
        ScopedEnv env("LOCALAPPDATA", local);
        const std::optional<QString> root = runtime_state_root();
        ASSERT_TRUE(root);
        EXPECT_EQ(*root, local + "/Tessaro/runtime_state_v10");
        EXPECT_TRUE(QFileInfo(*root).isDir());
    }
    {
        // With no LOCALAPPDATA value the root moves under HOME, where the product folder is
        // ".tessaro", in lower case with a dot.
        ScopedEnv env("LOCALAPPDATA", QString());
        ScopedEnv home("HOME", dir.filePath("home"));
        EXPECT_EQ(runtime_state_root(), dir.filePath("home") + "/.tessaro/runtime_state_v10");
    }
    {
        // A LOCALAPPDATA that cannot be made goes straight to the temporary folder, never home.
        test::write_file(dir.filePath("blocked"), "file");
        // "blocked" is a plain file, so no folder can be created below it, whatever the user's
        // rights.
        ScopedEnv env("LOCALAPPDATA", dir.filePath("blocked") + "/sub");
        ScopedEnv home("HOME", dir.filePath("home2"));
        ScopedEnv tmp("TMPDIR", dir.filePath("tmp"));
        QDir().mkpath(dir.filePath("tmp"));
        // The user id in the name keeps accounts that share one temporary folder apart.
        const QString product = dir.filePath("tmp") + "/Tessaro-" + QString::number(::getuid());
        EXPECT_EQ(runtime_state_root(), product + "/runtime_state_v10");
        EXPECT_FALSE(QFileInfo::exists(dir.filePath("home2")));
        // Both levels have to be closed to group and others, not just the outer one.
        EXPECT_EQ(mode_of(product), 0700u);
        EXPECT_EQ(mode_of(product + "/runtime_state_v10"), 0700u);
    }
}

TEST(RuntimeStateRoot, PrivateFallbackNarrowsAnOpenFolderAndRefusesALink) {
    QTemporaryDir dir;
    const QString product = dir.filePath("Tessaro-" + QString::number(::getuid()));
    // The folder already exists and is opened to everyone by an explicit chmod, as the mode mkpath
    // gives depends on the umask. The call has to narrow it to 0700 and still use it.
    QDir().mkpath(product);
    ::chmod(QFile::encodeName(product).constData(), 0777);
    EXPECT_EQ(private_runtime_state_root(dir.path()), product + "/runtime_state_v10");
    EXPECT_EQ(mode_of(product), 0700u);

    QTemporaryDir planted;
    QDir().mkpath(planted.filePath("elsewhere"));
    // The link bears the exact name the fallback would use. Following it would put state in a
    // folder of someone else's choosing, so the call returns nothing and "elsewhere" must stay
    // empty.
    QFile::link(planted.filePath("elsewhere"), planted.filePath("Tessaro-" + QString::number(::getuid())));
    testing::internal::CaptureStderr();
    EXPECT_EQ(private_runtime_state_root(planted.path()), std::nullopt);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(QFileInfo::exists(planted.filePath("elsewhere/runtime_state_v10")));
    // Reported once per run: the first refusal of the process writes the line.
    if (!log.empty()) {
        EXPECT_NE(log.find("[Tessaro core] Per-file state is not saved in this run"), std::string::npos);
    }
}

TEST(RuntimeStateKey, SafeStemAndDigest) {
    struct Case {
        const char* path;
        const char* stem;
    };
    // A run of unsuitable characters becomes one underscore: in "BTC-USD (1)" the blank and the
    // opening bracket give one, the closing bracket another. Only the last suffix is dropped, a
    // name that is all suffix stays whole, and a path without a name becomes "dataset".
    const Case cases[] = {
        {"/data/XAUUSD 2024.parquet", "XAUUSD_2024"},
        {"/data/Dữ liệu vàng.parquet", "D_li_u_v_ng"},
        {"/data/BTC-USD (1).parquet", "BTC-USD_1_"},
        {"/data/file.tar.gz", "file.tar"},
        {"/data/.parquet", ".parquet"},
        {"/", "dataset"},
        {"/data/ßßß.parquet", "_"},
    };
    static const QRegularExpression digest(QStringLiteral("^[0-9a-f]{10}$"));
    for (const Case& c : cases) {
        const QString key = runtime_state_key(QString::fromUtf8(c.path));
        // The tail is an underscore and ten hex digits, 11 characters. A key of 22 characters
        // therefore has a stem of 11, such as "XAUUSD_2024".
        EXPECT_EQ(key.left(key.size() - 11), QString::fromUtf8(c.stem)) << c.path;
        EXPECT_EQ(key.at(key.size() - 11), QLatin1Char('_')) << c.path;
        EXPECT_TRUE(digest.match(digest_of(key)).hasMatch()) << c.path;
    }
    // The stem is cut at 80 characters: of the 100 letters 80 remain, and the underscore before
    // the digest is the 81st character.
    const QString long_name = QString(100, QLatin1Char('a')) + ".parquet";
    EXPECT_EQ(runtime_state_key("/d/" + long_name).left(81), QString(80, QLatin1Char('a')) + "_");
}

TEST(RuntimeStateKey, DigestFollowsTheFileNotItsSpelling) {
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath("A"));
    QDir().mkpath(dir.filePath("a"));
    // None of the parquet files is created here, so the key has to come from the path alone.
    const QString absolute = dir.filePath("A/x.parquet");
    const QString relative = QDir::current().relativeFilePath(absolute);
    EXPECT_EQ(runtime_state_key(relative), runtime_state_key(absolute));
    EXPECT_EQ(runtime_state_key(dir.filePath("A/./../A/x.parquet")), runtime_state_key(absolute));
    // Linux tells the two folders apart, so the two files keep separate state.
    EXPECT_NE(digest_of(runtime_state_key(dir.filePath("a/x.parquet"))), digest_of(runtime_state_key(absolute)));
    // Same name in another folder: same stem, another digest; a name in another case: another stem.
    EXPECT_NE(runtime_state_key(dir.filePath("a/x.parquet")), runtime_state_key(absolute));
    // The stem keeps the case of the file name.
    EXPECT_TRUE(runtime_state_key(dir.filePath("A/X.parquet")).startsWith("X_"));
}

// An account was kept under a root once a file stands in its per-file state or workspace folder,
// whatever the file (a backup, a copy kept aside); the lock folder and other files do not count.
TEST(KeptAccount, AnyFileOfThePerFileStateOrWorkspaceFoldersCounts) {
    const struct {
        const char* file;  // none: an empty root
        bool kept;
    } rows[] = {
        {nullptr, false},
        {"locks/XAUUSD_0123456789.lock", false},
        {"datasets_used.json", false},
        {"symbols/XAUUSD_0123456789.ini", true},
        {"workspaces/XAUUSD_0123456789.workspace.v3.json.backup", true},
        {"symbols/XAUUSD_0123456789.ini.rejected", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.file ? row.file : "empty");
        // Each row gets a fresh root, so a file of one row cannot count for the next.
        QTemporaryDir root;
        if (row.file) {
            const QString path = root.path() + QLatin1Char('/') + QLatin1String(row.file);
            QDir().mkpath(QFileInfo(path).absolutePath());
            // Opening for writing creates an empty file, which is enough: its presence counts, not
            // its content.
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        EXPECT_EQ(holds_kept_account(root.path()), row.kept);
    }
    EXPECT_FALSE(holds_kept_account(QString()));
}

TEST(RejectedStateFiles, ANoteIsTakenOnce) {
    // Notes are held per path, and taking one removes it. The second take therefore finds nothing,
    // as does a path that was never noted.
    note_rejected_state_file("/s/a.ini", "line 3: key given twice");
    EXPECT_EQ(take_rejected_state_file("/s/a.ini"), QString("line 3: key given twice"));
    EXPECT_EQ(take_rejected_state_file("/s/a.ini"), std::nullopt);
    EXPECT_EQ(take_rejected_state_file("/s/b.ini"), std::nullopt);
}

}  // namespace
}  // namespace tessaro
