// Fingerprints of plug-in files and the list of switched-off plug-ins.
#include "plugin_fixtures.h"

#include "common/test_support.h"
#include "platform/base/core_log.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <functional>

namespace tessaro::test {
namespace {

using namespace tessaro::indicators;

// Works out the expected fingerprint apart from the code under test: SHA-256 as lower-case hex.
QString sha(const QByteArray& bytes) { return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()); }

class PluginFiles : public PluginFolder {};

TEST_F(PluginFiles, FingerprintsCoverNamesAndBytesOfEveryPythonFile) {
    const QString single = write("a.py", "x = 1\n");
    // The two literals join into one text, the file name followed directly by its bytes. For a
    // file that lies in the root itself only that file counts.
    EXPECT_EQ(hash_external_plugin(single, indicators()), sha("a.py" "x = 1\n"));

    const QString entry = write("pkg/indicator.py", "I\n");
    // The folder of the package is the root, so names are hashed relative to it: indicator.py and
    // not pkg/indicator.py.
    const QString root = QFileInfo(entry).absolutePath();
    EXPECT_EQ(hash_external_plugin(entry, root), sha("indicator.py" "I\n"));
    write("pkg/lib/calc.py", "C\n");
    write("pkg/lib.py", "L\n");
    write("pkg/_private/h.py", "H\n");
    write("pkg/data.csv", "1,2\n");
    const QString whole = sha("_private/h.py" "H\n" "indicator.py" "I\n" "lib/calc.py" "C\n" "lib.py" "L\n");
    // Compared as plain text, lib.py would come before lib/calc.py, because "." sorts below "/".
    // Going part by part, lib comes before lib.py.
    EXPECT_EQ(hash_external_plugin(entry, root), whole);  // lib/ before lib.py: component order
    write("pkg/data.csv", "3,4\n");
    // Data files are left out, so changing one keeps the fingerprint.
    EXPECT_EQ(hash_external_plugin(entry, root), whole);
    write("pkg/_private/h.py", "H2\n");
    // A Python file in a folder with a leading underscore does count.
    EXPECT_NE(hash_external_plugin(entry, root), whole);
    // A missing file gives an empty text instead of an error.
    EXPECT_EQ(hash_external_plugin(QDir(indicators()).filePath("missing.py"), indicators()), "");
}

TEST_F(PluginFiles, TheDisabledListReadsOnlyAnArray) {
    // A null text means that there is no file at all, which differs from a file that exists and is
    // empty.
    struct Case {
        const char* text;
        QStringList keys;
    };
    // An object, an array cut short and an array behind a byte order mark all read as an empty
    // list. In a proper array a number becomes its text and a repeated name counts once.
    const Case cases[] = {
        {nullptr, {}},
        {"", {}},
        {"{\"a.py\": 1}", {}},
        {"[\"a.py\"", {}},
        {"\xEF\xBB\xBF[\"a.py\"]", {}},
        {"[\"b.py\", \"a.py\", \"b.py\", 7]", {"7", "a.py", "b.py"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(no file)");
        // The file of the case before must go, or the case without a file would read it.
        QFile::remove(external_disabled_path());
        if (c.text) write(DISABLED_PLUGINS_FILE, c.text);
        QStringList keys = load_external_disabled_plugins().values();
        // A set has no fixed order, so the names are sorted before they are compared.
        keys.sort();
        EXPECT_EQ(keys, c.keys);
    }
}

TEST_F(PluginFiles, TheDisabledListIsWrittenSortedThroughAReplace) {
    // The repeated b.py folds into one entry of the set.
    ASSERT_TRUE(save_external_disabled_plugins({"b.py", "Zeta", "a.py", "b.py", "quote\"é"}));
    // Sorting goes by character code, so the capital in Zeta comes before a.py. The quote is
    // escaped, é is written as it is, and there is no line break at the end.
    EXPECT_EQ(read_file(external_disabled_path()), "[\n  \"Zeta\",\n  \"a.py\",\n  \"b.py\",\n  \"quote\\\"é\"\n]");
    ASSERT_TRUE(save_external_disabled_plugins({}));
    EXPECT_EQ(read_file(external_disabled_path()), "[]");
    // An unreadable list is kept beside the new one, never lost.
    write(DISABLED_PLUGINS_FILE, "[\"a.py\", broken");
    ASSERT_TRUE(save_external_disabled_plugins({"c.py"}));
    EXPECT_EQ(read_file(external_disabled_path() + DISABLED_PLUGINS_REJECTED_SUFFIX), "[\"a.py\", broken");
    EXPECT_EQ(read_file(external_disabled_path()), "[\n  \"c.py\"\n]");
}

TEST_F(PluginFiles, ALinkedListOutsideTheFolderIsNeitherReadNorWrittenThrough) {
    QTemporaryDir outside;
    const QString target = QDir(outside.path()).filePath("elsewhere.json");
    write_file(target, "[\"a.py\"]");
    QDir().mkpath(indicators());
    // The link stands where the list is expected, while its target lies in another folder.
    ASSERT_TRUE(QFile::link(target, external_disabled_path()));
    // The target names a.py, so an empty result shows that the link was not followed.
    EXPECT_TRUE(load_external_disabled_plugins().isEmpty());
    ASSERT_TRUE(save_external_disabled_plugins({"b.py"}));
    // The save put a file of its own in place of the link and left the target alone.
    EXPECT_EQ(read_file(target), "[\"a.py\"]");
    EXPECT_FALSE(QFileInfo(external_disabled_path()).isSymLink());
    EXPECT_EQ(load_external_disabled_plugins(), QSet<QString>{"b.py"});
}

TEST_F(PluginFiles, AListThatCannotBeWrittenKeepsTheOldOneAndSaysWhyOncePerKind) {
    // One way to make a save fail; arrange runs after a good save, so there is a list to keep.
    struct Case {
        const char* name;
        std::function<void()> arrange;
        const char* why;       // in the one core line of two failed saves
        const char* left;      // what the list file holds afterwards; none where a folder stands
    };
    const QString list = external_disabled_path();
    const QString kept = list + DISABLED_PLUGINS_REJECTED_SUFFIX;
    const Case cases[] = {
        {"a folder where the list should be",
         [&] {
             // A folder cannot be made while a file has its name, so the list goes first.
             QFile::remove(list);
             QDir().mkpath(list);
         },
         "", nullptr},
        {"the unreadable list cannot be kept aside",
         [&] {
             write(DISABLED_PLUGINS_FILE, "[\"a.py\", broken");
             // A folder with something in it takes the name under which the unreadable list would
             // be kept. Without that copy the save must give up, or the old text would be lost.
             QDir().mkpath(QDir(kept).filePath("taken"));
         },
         "the unreadable list cannot be kept as ", "[\"a.py\", broken"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(save_external_disabled_plugins({"a.py"}));
        c.arrange();
        // A kind of failure is logged once, so what earlier saves logged must be forgotten before
        // the count below means anything.
        forget_logged_failures();
        testing::internal::CaptureStderr();
        EXPECT_FALSE(save_external_disabled_plugins({"b.py"}));
        // The same failure a second time must add no line.
        EXPECT_FALSE(save_external_disabled_plugins({"b.py"}));
        const std::string log = testing::internal::GetCapturedStderr();
        const std::string start = std::string(CORE_LOG_PREFIX) + "saving the list of disabled plug-ins failed: Error: " +
                                  QDir::toNativeSeparators(list).toStdString() + ": " + c.why;
        // A find from the back limited to position 0 tests for a prefix, so the system's own
        // wording after it stays free.
        EXPECT_EQ(log.rfind(start, 0), 0u) << log;
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
        if (c.left) {
            EXPECT_EQ(read_file(list), c.left);
        }
        // The obstacle may be a folder or a file: removing as a folder leaves a plain file alone,
        // and the last remove takes that one. The next case needs both names free.
        QDir(list).removeRecursively();
        QDir(kept).removeRecursively();
        QFile::remove(list);
    }
}

}  // namespace
}  // namespace tessaro::test
