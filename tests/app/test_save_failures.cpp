// A save of the trader's data that cannot succeed, without the window: each writer (the
// workspace store, the symbol-state file, settings.ini, the strategy library) keeps its old file
// whole and fails with the cause; the notice tells each cause once, in the popup and the log, and
// once the cause is gone the next save writes and a later failure is told anew. A read-only file
// is refused with its mode kept.

#include "app/workspace_store/save_notice.h"
#include "app/workspace_store/workspace_store.h"

#include "common/test_support.h"
#include "persistence/app_config.h"
#include "persistence/config_host.h"
#include "persistence/file_write.h"
#include "persistence/strategy_library.h"
#include "persistence/symbol_state.h"
#include "platform/base/error.h"
#include "support/json.h"
#include "support/ui_language.h"
#include "support/ui_text.h"
#include "trading/trading_desk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <memory>
#include <optional>

namespace tessaro::test {
namespace {

// A session with an open data file and nothing else, for the store's snapshot.
struct OpenFile final : NullWorkspaceHost {
    QString workspace_file() const override { return QStringLiteral("/data/XAUUSD_2024.parquet"); }
};

// The four writers, each over its own file; `save` gives the cause of a failed save, none when
// the file was written.
struct Writers {
    explicit Writers(const QString& folder) : settings(folder + "/user/settings.ini") {}
    TradingDesk desk{QStringLiteral("XAUUSD")};
    OpenFile host;
    WorkspaceStore store{desk, host};
    AppConfig settings;
    NullConfigHost config_host;
};

struct Writer {
    const char* name;
    SaveTarget target;
    const char* log_name;  // as the log line names it
    const char* file;      // under the test's folder
    std::function<void(Writers&, const QString& path)> write;  // fails with tessaro::Error
    const char* first_line_vi;  // the popup's first line; none for the strategies' own box
    const char* first_line_en;
};

void PrintTo(const Writer& writer, std::ostream* out) { *out << writer.name; }

StrategyLibrary one_strategy() {
    StrategyLibrary library;
    StrategyLibraryRecord record;
    record.config = std::make_shared<json::Document>(json::parse(R"({"rules": []})"));
    library.put(QStringLiteral("A"), std::move(record));
    return library;
}

const Writer WRITERS[] = {
    {"Workspace", SaveTarget::Workspace, "the workspace", "user/workspaces/XAUUSD_2024.json",
     [](Writers& w, const QString& path) { ASSERT_TRUE(w.store.save(path, true)); },
     "Không lưu được phiên làm việc của file dữ liệu này (bố cục, biểu đồ, chỉ báo, hình vẽ, vị thế, lệnh chờ).",
     "The session of this data file (layout, charts, indicators, drawings, positions, pending orders) could not be "
     "saved."},
    {"SymbolState", SaveTarget::SymbolState, "the symbol state", "user/symbols/XAUUSD_2024.ini",
     [](Writers&, const QString& path) {
         SymbolStateInput in;
         in.last_file = QStringLiteral("/data/XAUUSD_2024.parquet");
         write_symbol_state_file(path, build_symbol_state_sections(in));
     },
     "Không lưu được lệnh và tài khoản của file dữ liệu này.", "The orders and account of this data file could not be saved."},
    {"Settings", SaveTarget::Settings, "settings.ini", "user/settings.ini",
     [](Writers& w, const QString&) {
         if (const std::optional<QString> failure = w.settings.save_config(w.config_host)) throw Error(failure->toStdString());
     },
     "Không lưu được cài đặt (settings.ini).", "The settings (settings.ini) could not be saved."},
    {"Strategies", SaveTarget::Strategies, "strategies.json", "user/strategies.json",
     [](Writers&, const QString& path) { save_strategy_library(path, one_strategy()); }, nullptr, nullptr},
};

// What the trader hears of one save: the popup (for the strategies, the library's box) and the
// failure recorded for the next save's notice.
struct Heard {
    std::optional<QString> cause;
    std::optional<SaveNotice> popup;
    std::optional<SaveNotice> box;
};

class SaveFailuresTest : public ::testing::TestWithParam<Writer> {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        path = folder.path() + "/" + QString::fromLatin1(GetParam().file);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        writers = std::make_unique<Writers>(folder.path());
    }
    void TearDown() override {
        set_write_fault({});
        set_ui_language("vi");
    }

    // One save as the window makes it: a success clears the failures, a failure goes through the
    // notice.
    Heard save() {
        Heard heard;
        try {
            GetParam().write(*writers, path);
            failures.succeeded(GetParam().target);
        } catch (const std::exception& e) {
            heard.cause = QString::fromUtf8(e.what());
            heard.popup = failed_save_notice(failures, GetParam().target, *heard.cause, false);
            if (GetParam().target == SaveTarget::Strategies) heard.box = strategy_save_box(*heard.cause);
        }
        return heard;
    }

    QTemporaryDir folder;
    QString path;
    std::unique_ptr<Writers> writers;
    SaveFailures failures;
};

// How a save is made to fail, and the cause it is told with.
struct Cause {
    const char* name;
    std::function<void(const QString& file)> block;
    std::function<void(const QString& file)> unblock;
    // The cause's second popup line (in the language); empty: only its start and folder are known.
    std::function<QString(const QString& file, bool english)> told;
};

// A plain file where the folder of `file` was; the folder waits aside.
void block_folder(const QString& file) {
    const QString folder = QFileInfo(file).absolutePath();
    ASSERT_TRUE(QDir().rename(folder, folder + ".aside"));
    write_file(folder, "a plain file");
}
void unblock_folder(const QString& file) {
    const QString folder = QFileInfo(file).absolutePath();
    ASSERT_TRUE(QFile::remove(folder));
    ASSERT_TRUE(QDir().rename(folder + ".aside", folder));
}

const auto READ_ONLY = QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;

const Cause CAUSES[] = {
    {"the folder is a file", block_folder, unblock_folder, nullptr},
    {"the file is read-only", [](const QString& file) { ASSERT_TRUE(QFile::setPermissions(file, READ_ONLY)); },
     [](const QString& file) { ASSERT_TRUE(QFile::setPermissions(file, READ_ONLY | QFileDevice::WriteOwner)); },
     [](const QString& file, bool english) {
         return english ? QString("Cannot write %1: the file is read-only").arg(ui_data(file))
                        : QString::fromUtf8("Không ghi được %1: tệp đang ở chế độ chỉ đọc").arg(file);
     }},
    {"the disk is full", [](const QString&) { set_write_fault([](const QString&) { return ENOSPC; }); },
     [](const QString&) { set_write_fault({}); },
     [](const QString& file, bool english) {
         return QString::fromUtf8(english ? "Cannot write %1: No space left on device"
                                          : "Không ghi được %1: No space left on device")
             .arg(english ? ui_data(file) : file);
     }},
};

TEST_P(SaveFailuresTest, EachCauseIsToldOnceLoggedOnceAndTheNextSaveWritesOnceItIsGone) {
    const Writer& writer = GetParam();
    ASSERT_FALSE(save().cause);
    ASSERT_TRUE(QFileInfo::exists(path)) << writer.name;
    for (const Cause& cause : CAUSES) {
        for (const char* language : {"vi", "en"}) {
            SCOPED_TRACE(std::string(writer.name) + ", " + cause.name + ", " + language);
            set_ui_language(QString::fromLatin1(language));
            const bool english = QLatin1String(language) == QLatin1String("en");
            const std::string before = read_file(path);
            cause.block(path);
            const auto mode_blocked = QFileInfo(path).permissions();
            testing::internal::CaptureStderr();
            const Heard first = save();
            const Heard second = save();
            const std::string log = testing::internal::GetCapturedStderr();

            ASSERT_TRUE(first.cause && second.cause);
            EXPECT_EQ(*first.cause, *second.cause);
            const std::string line = std::string("[Tessaro core] Saving ") + writer.log_name + " failed: ";
            EXPECT_NE(log.find(line), std::string::npos) << log;
            EXPECT_EQ(log.find(line), log.rfind(line)) << "logged once: " << log;
            EXPECT_FALSE(second.popup) << "told once";
            const QString reason = cause.told ? cause.told(path, english) : QString();
            if (writer.first_line_vi) {
                ASSERT_TRUE(first.popup);
                EXPECT_EQ(first.popup->title, english ? QString("Save failed") : QString::fromUtf8("Lỗi lưu dữ liệu"));
                const QStringList lines = first.popup->text.split('\n');
                ASSERT_EQ(lines.size(), 3) << first.popup->text.toStdString();
                EXPECT_EQ(lines[0], english ? QString::fromUtf8(writer.first_line_en) : QString::fromUtf8(writer.first_line_vi));
                if (cause.told) {
                    EXPECT_EQ(lines[1], reason);
                } else {
                    EXPECT_TRUE(lines[1].startsWith(english ? "Cannot " : QString::fromUtf8("Không "))) << lines[1].toStdString();
                    EXPECT_TRUE(lines[1].contains(QFileInfo(path).absolutePath())) << lines[1].toStdString();
                }
                EXPECT_EQ(lines[2], english ? "The program tries again at the next save."
                                            : QString::fromUtf8("Chương trình sẽ thử lại ở lần lưu sau."));
            } else {
                // The library answers each save action with its own box, and no popup.
                EXPECT_FALSE(first.popup);
                ASSERT_TRUE(first.box && second.box);
                EXPECT_EQ(first.box->title, english ? QString("Error") : QString::fromUtf8("Lỗi"));
                EXPECT_TRUE(first.box->text.startsWith(english ? "Could not save strategy:\nCannot "
                                                               : QString::fromUtf8("Không thể lưu chiến lược:\nKhông ")))
                    << first.box->text.toStdString();
                if (cause.told) {
                    EXPECT_TRUE(first.box->text.endsWith(reason)) << first.box->text.toStdString();
                }
            }
            EXPECT_EQ(QFileInfo(path).permissions(), mode_blocked) << "the failed save keeps the file's mode";
            cause.unblock(path);
            EXPECT_EQ(read_file(path), before) << "the old file stays whole";

            // The cause gone, the next save writes, quietly, and keeps the mode the trader gave.
            const auto mode_now = QFileInfo(path).permissions();
            testing::internal::CaptureStderr();
            const Heard next = save();
            EXPECT_EQ(testing::internal::GetCapturedStderr().find("Saving"), std::string::npos);
            EXPECT_FALSE(next.cause);
            EXPECT_FALSE(next.popup);
            EXPECT_EQ(QFileInfo(path).permissions(), mode_now) << "a save keeps the file's mode";
        }
    }
}

// A failure after a good save is told anew, even with the same cause; a new cause while one is
// still failing is told too; the close tells none (it asks the trader itself).
TEST_P(SaveFailuresTest, AGoodSaveLetsTheSameCauseBeToldAgain) {
    const Writer& writer = GetParam();
    if (!writer.first_line_vi) GTEST_SKIP() << "the library's box answers every failed save";
    ASSERT_FALSE(save().cause);
    set_write_fault([](const QString&) { return ENOSPC; });
    EXPECT_TRUE(save().popup);
    set_write_fault([](const QString&) { return EACCES; });
    EXPECT_TRUE(save().popup) << "another cause";
    set_write_fault({});
    ASSERT_FALSE(save().cause);
    set_write_fault([](const QString&) { return ENOSPC; });
    EXPECT_TRUE(save().popup) << "told anew after the good save";
    EXPECT_FALSE(failed_save_notice(failures, writer.target, QStringLiteral("another cause"), true))
        << "the close asks instead";
    EXPECT_EQ(failures.failing(writer.target), QStringLiteral("another cause"));
}

INSTANTIATE_TEST_SUITE_P(EveryWriter, SaveFailuresTest, ::testing::ValuesIn(WRITERS),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tessaro::test
