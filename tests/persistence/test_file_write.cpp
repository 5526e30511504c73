// Whole-file writes: a short write's reason and name, the old file kept whole, the stale
// temporaries an interrupted replace leaves beside its target, replaces put in the order their
// content was taken, and a replace that is still running as the process ends.

#include "common/test_support.h"
#include "persistence/file_write.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <condition_variable>
#include <csignal>
#include <mutex>
#include <system_error>
#include <thread>

#ifndef _WIN32
#include <sys/resource.h>
#endif

namespace tessaro::test {
namespace {

QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

#ifndef _WIN32
// Files of this process may grow to `limit_bytes` and no further, as on a disk that fills up:
// a write past it is cut short, then fails with EFBIG (the signal that would end the process is
// ignored meanwhile).
class ScopedFileSizeLimit {
public:
    explicit ScopedFileSizeLimit(rlim_t limit_bytes) {
        getrlimit(RLIMIT_FSIZE, &_old);
        _old_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{limit_bytes, _old.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~ScopedFileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &_old);
        std::signal(SIGXFSZ, _old_handler);
    }

private:
    rlimit _old{};
    void (*_old_handler)(int) = nullptr;
};

TEST(FileWrite, AShortWriteNamesTheFileBeingSavedAndTheSystemsReason) {
    const QString reason = QString::fromStdString(std::generic_category().message(EFBIG));
    struct Row {
        const char* name;
        rlim_t limit;
        qsizetype size;
    } rows[] = {
        {"within Qt's write buffer", 100, 1000},
        {"past it", 4096, 256 * 1024},
    };
    for (const Row& row : rows) {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath("strategies.json");
        write_file(path, "{\"version\":1}");
        QString atomic, direct;
        {
            const ScopedFileSizeLimit full(row.limit);
            atomic = error_of([&] { replace_file_atomically(path, QByteArray(row.size, 'x')); });
            direct = error_of([&] { write_file_direct(dir.filePath("report.csv"), QByteArray(row.size, 'x')); });
        }
        EXPECT_EQ(atomic, QString::fromUtf8("Không ghi được ") + path + ": " + reason) << row.name;
        EXPECT_EQ(direct, QString::fromUtf8("Không ghi được ") + dir.filePath("report.csv") + ": " + reason) << row.name;
        EXPECT_EQ(read_file(path), "{\"version\":1}") << row.name;
        EXPECT_EQ(entries(dir.path()), QStringList({"report.csv", "strategies.json"})) << row.name;
    }
}
#endif

TEST(FileWrite, AReplaceRemovesOnlyTheStaleTemporariesOfItsOwnTarget) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QStringList stale{".a.json.Ab12Cd.tmp", ".a.json.zZ9900.tmp"};
    const QStringList others{
        ".b.json.Ab12Cd.tmp",      // another target
        ".a.json.Ab12C.tmp",       // not a name this writer makes
        ".a.json.Ab-2Cd.tmp",
        ".a.json.Ab12Cd.tmp.keep",
        "a.json.Ab12Cd.tmp",
        ".xa.json.Ab12Cd.tmp",
        "b.json",
    };
    for (const QString& name : stale + others) write_file(dir.filePath(name), "left over");
    replace_file_atomically(dir.filePath("a.json"), "new");
    EXPECT_EQ(read_file(dir.filePath("a.json")), "new");
    QStringList expected = others;
    expected << "a.json";
    expected.sort();
    EXPECT_EQ(entries(dir.path()), expected);
}

// A save of the same target that runs while another is still writing leaves that one's temporary
// alone, so both complete.
TEST(FileWrite, ATemporaryStillBeingWrittenIsNeverTakenForStale) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("a.json");
    bool inner_ran = false;
    AtomicWriteOptions outer;
    outer.before_rename = [&](const QString& temporary) {
        replace_file_atomically(path, "inner");
        inner_ran = true;
        EXPECT_TRUE(QFileInfo::exists(temporary));
    };
    replace_file_atomically(path, "outer", outer);
    EXPECT_TRUE(inner_ran);
    EXPECT_EQ(read_file(path), "outer");
    EXPECT_EQ(entries(dir.path()), QStringList{"a.json"});
}

// Ordered replaces of one target: whichever thread renames last, the content taken last stays; the
// overtaken one is dropped with its temporary, and an unordered replace is not held to the order.
TEST(FileWrite, AnOrderedReplaceOvertakenByALaterOneIsDroppedAndLeavesNoTemporary) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("a.json");
    const unsigned long long earlier = next_write_order();
    const unsigned long long later = next_write_order();
    EXPECT_LT(earlier, later);
    AtomicWriteOptions overtaken;
    overtaken.order = earlier;
    bool later_written = false;
    overtaken.before_rename = [&](const QString&) {
        AtomicWriteOptions last;
        last.order = later;
        later_written = replace_file_atomically(path, "later", last);
    };
    EXPECT_FALSE(replace_file_atomically(path, "earlier", overtaken));
    EXPECT_TRUE(later_written);
    EXPECT_EQ(read_file(path), "later");
    EXPECT_EQ(entries(dir.path()), QStringList{"a.json"});
    AtomicWriteOptions next;
    next.order = next_write_order();
    EXPECT_TRUE(replace_file_atomically(path, "next", next));
    EXPECT_TRUE(replace_file_atomically(path, "unordered"));
    EXPECT_EQ(read_file(path), "unordered");
}

// ---- a replace still running as the process ends ----

// Set in a child of this test program: the target it writes.
constexpr const char* REPLACE_AT_EXIT_ENV = "TESSARO_REPLACE_AT_EXIT";

// An ordered replace held on its own thread by the fault seam and let go only while the process's
// statics are destroyed. Constructed before main, before the statics of the libraries this
// program links, it is destroyed after theirs.
class ReplaceAtExit {
public:
    void start(const QString& path) {
        set_write_fault([this](const QString&) {
            std::unique_lock lock(_lock);
            if (_holding) return 0;
            _holding = true;
            _changed.notify_all();
            _changed.wait(lock, [this] { return _released; });
            return 0;
        });
        const unsigned long long order = next_write_order();
        _thread = std::thread([path, order] {
            AtomicWriteOptions options;
            options.order = order;
            replace_file_atomically(path, "older", options);
        });
        std::unique_lock lock(_lock);
        _changed.wait(lock, [this] { return _holding; });
    }
    ~ReplaceAtExit() {
        if (!_thread.joinable()) return;
        {
            const std::lock_guard lock(_lock);
            _released = true;
        }
        _changed.notify_all();
        _thread.join();
    }

private:
    std::mutex _lock;
    std::condition_variable _changed;
    bool _holding = false;
    bool _released = false;
    std::thread _thread;
};
ReplaceAtExit replace_at_exit;

// A replace that ends while the process ends (a slow disk's write that the program's end let go)
// finds what the writers share still there: the process ends with 0, the later content stays and no
// temporary is left. Run in a child of this test program, whose end is the one looked at.
TEST(FileWrite, AReplaceStillRunningAsTheProcessEndsEndsOnNothingDestroyed) {
    if (const QString target = qEnvironmentVariable(REPLACE_AT_EXIT_ENV); !target.isEmpty()) {
        AtomicWriteOptions first;
        first.order = next_write_order();
        ASSERT_TRUE(replace_file_atomically(target, "first", first));
        replace_at_exit.start(target);
        AtomicWriteOptions later;
        later.order = next_write_order();
        EXPECT_TRUE(replace_file_atomically(target, "later", later));
        return;
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("a.json");
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(REPLACE_AT_EXIT_ENV), path);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=FileWrite.AReplaceStillRunningAsTheProcessEndsEndsOnNothingDestroyed")});
    ASSERT_TRUE(child.waitForFinished(120'000));
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardOutput().toStdString()
                                   << child.readAllStandardError().toStdString();
    EXPECT_EQ(read_file(path), "later");
    EXPECT_EQ(entries(dir.path()), QStringList{"a.json"});
}

}  // namespace
}  // namespace tessaro::test
