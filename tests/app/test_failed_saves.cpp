// A save of the trader's data that cannot succeed: each writer of the main window tells it once
// per cause, in the themed popup and in the log, keeps the old file whole and succeeds again at
// the next save once the cause is gone.

#include "chart_window_fixtures.h"

#include "app/strategy_library_dialogs.h"
#include "persistence/file_write.h"
#include "persistence/strategy_library.h"
#include "support/ui_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

#include <cctype>
#include <algorithm>
#include <cerrno>
#include <optional>
#include <ostream>

namespace tessaro::test {
namespace {

struct RecordedBoxes final : StrategyLibraryDialogs {
    void warning(QWidget*, const QString& title, const QString& text) override { shown << title + "|" + text; }
    QStringList shown;
};

struct Writer {
    const char* name;
    const char* log_name;  // as the log line names it
    std::function<QString(ChartsWindow&)> file;  // the file the writer keeps
    std::function<void(ChartsWindow&)> save;
    const char* first_line_vi;  // the popup's first line; none for the strategies' own box
    const char* first_line_en;
};

void PrintTo(const Writer& writer, std::ostream* out) { *out << writer.name; }

class FailedSaves : public StateFolderTest, public ::testing::WithParamInterface<Writer> {
protected:
    ChartsWindow& window_with_chart() {
        ChartsWindow& w = window_on_file(QStringLiteral("/data/XAUUSD_2024.parquet"));
        w.strategy_dialogs = boxes;
        // What the chart's own short timers clear by the time an autosave tick comes.
        for (ChartWidget* chart : w.chart_list()) {
            chart->just_changed_timeframe = chart->_is_adjusting = chart->is_scrolling = false;
            chart->tv_nav_full_timer()->stop();
        }
        return w;
    }

    // The popups shown since the last call, as "title|text"; closes them.
    QStringList take(QWidget& w) {
        QStringList out;
        for (CustomPopup* popup : w.findChildren<CustomPopup*>()) {
            if (auto* label = popup->findChild<QLabel*>("msg")) out << popup->windowTitle() + "|" + label->text();
            popup->close();
            delete popup;
        }
        return out;
    }

    // The writer's file after a first save, with what that save showed cleared.
    QString saved_once(const Writer& writer, ChartsWindow& w) {
        const QString file = writer.file(w);
        writer.save(w);
        take(w);
        boxes->shown.clear();
        return file;
    }

    // Puts a plain file where the folder of `file` was; the folder waits aside.
    static void block_folder(const QString& file) {
        const QString folder = QFileInfo(file).absolutePath();
        ASSERT_TRUE(QDir().rename(folder, folder + ".aside"));
        write_file(folder, "a plain file");
    }
    static void unblock_folder(const QString& file) {
        const QString folder = QFileInfo(file).absolutePath();
        ASSERT_TRUE(QFile::remove(folder));
        ASSERT_TRUE(QDir().rename(folder + ".aside", folder));
    }

    std::shared_ptr<RecordedBoxes> boxes = std::make_shared<RecordedBoxes>();
};

StrategyLibrary one_strategy(const char* name) {
    StrategyLibrary library;
    StrategyLibraryRecord record;
    record.config = std::make_shared<json::Document>(json::parse(R"({"rules": []})"));
    library.put(QString::fromLatin1(name), std::move(record));
    return library;
}

const Writer WRITERS[] = {
    {"workspace and its autosave", "the workspace", [](ChartsWindow& w) { return *w._workspace_path_for_file(); },
     [](ChartsWindow& w) {
         w.save_workspace_v2(true, true);
         w._workspace_autosave_tick();
     },
     "Không lưu được phiên làm việc của file dữ liệu này (bố cục, biểu đồ, chỉ báo, hình vẽ, vị thế, lệnh chờ).",
     "The session of this data file (layout, charts, indicators, drawings, positions, pending orders) could not be "
     "saved."},
    {"symbol state", "the symbol state", [](ChartsWindow& w) { return *w._symbol_state_path_for_file(); },
     [](ChartsWindow& w) { w.save_symbol_state_for_current_file(true); },
     "Không lưu được lệnh và tài khoản của file dữ liệu này.",
     "The orders and account of this data file could not be saved."},
    {"settings", "settings.ini", [](ChartsWindow& w) { return w.settings_path(); },
     [](ChartsWindow& w) { w.save_config(); }, "Không lưu được cài đặt (settings.ini).",
     "The settings (settings.ini) could not be saved."},
    {"strategies", "strategies.json", [](ChartsWindow& w) { return w._strategy_library_path(); },
     [](ChartsWindow& w) { w._save_strategy_library(one_strategy("A")); }, nullptr, nullptr},
};

TEST_P(FailedSaves, TellsACauseOnceLogsItAndTriesAgain) {
    const Writer& writer = GetParam();
    ChartsWindow& w = window_with_chart();
    const QString file = saved_once(writer, w);
    ASSERT_TRUE(QFileInfo::exists(file)) << writer.name;

    for (const char* language : {"vi", "en"}) {
        set_ui_language(QString::fromLatin1(language));
        const std::string before = read_file(file);
        block_folder(file);
        testing::internal::CaptureStderr();
        writer.save(w);
        writer.save(w);
        const std::string log = testing::internal::GetCapturedStderr();
        const std::string line = std::string("[Tessaro core] Saving ") + writer.log_name + " failed: ";
        EXPECT_NE(log.find(line), std::string::npos) << writer.name << " " << language << ": " << log;
        EXPECT_EQ(log.find(line), log.rfind(line)) << writer.name << " " << language << ": logged once";
        const QStringList popups = take(w);
        const bool english = QLatin1String(language) == QLatin1String("en");
        if (writer.first_line_vi) {
            ASSERT_EQ(popups.size(), 1) << writer.name << " " << language;
            const QStringList lines = popups[0].split('\n');
            ASSERT_EQ(lines.size(), 3) << popups[0].toStdString();
            EXPECT_EQ(lines[0], english ? QString("Save failed|") + writer.first_line_en
                                        : QString::fromUtf8("Lỗi lưu dữ liệu|") + QString::fromUtf8(writer.first_line_vi));
            EXPECT_TRUE(lines[1].startsWith(english ? "Cannot " : QString::fromUtf8("Không "))) << lines[1].toStdString();
            EXPECT_TRUE(lines[1].contains(QFileInfo(file).absolutePath())) << lines[1].toStdString();
            EXPECT_EQ(lines[2], english ? "The program tries again at the next save."
                                        : QString::fromUtf8("Chương trình sẽ thử lại ở lần lưu sau."));
        } else {
            // The library answers each save action with its own box.
            EXPECT_TRUE(popups.isEmpty()) << writer.name;
            ASSERT_EQ(boxes->shown.size(), 2) << writer.name;
            EXPECT_TRUE(boxes->shown[0].startsWith(english ? "Error|Could not save strategy:\nCannot "
                                                           : QString::fromUtf8("Lỗi|Không thể lưu chiến lược:\nKhông ")))
                << boxes->shown[0].toStdString();
            boxes->shown.clear();
        }
        unblock_folder(file);
        EXPECT_EQ(read_file(file), before) << writer.name << ": the old file stays whole";
        // The cause gone, the next save writes, quietly, and a later failure is told anew.
        testing::internal::CaptureStderr();
        writer.save(w);
        EXPECT_EQ(testing::internal::GetCapturedStderr().find("Saving"), std::string::npos) << writer.name;
        EXPECT_TRUE(take(w).isEmpty()) << writer.name;
        EXPECT_TRUE(boxes->shown.isEmpty()) << writer.name;
    }
    set_ui_language("vi");
}

// A file the trader made read-only is not replaced behind their back (as on Windows, where it
// cannot be): the save is told as failed with the reason, the file keeps its bytes and mode, and
// once it is writable again the next save writes it and leaves its mode as it was.
TEST_P(FailedSaves, AReadOnlyFileIsRefusedAndEveryFileKeepsItsMode) {
    const Writer& writer = GetParam();
    ChartsWindow& w = window_with_chart();
    const QString file = saved_once(writer, w);
    ASSERT_TRUE(QFileInfo::exists(file)) << writer.name;
    const auto read_only = QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    const auto shared = read_only | QFileDevice::WriteOwner;
    const auto mode = [&] {
        return QFileInfo(file).permissions() & (read_only | QFileDevice::WriteOwner | QFileDevice::WriteGroup |
                                                QFileDevice::WriteOther | QFileDevice::ExeOwner);
    };
    for (const char* language : {"vi", "en"}) {
        set_ui_language(QString::fromLatin1(language));
        const bool english = QLatin1String(language) == QLatin1String("en");
        ASSERT_TRUE(QFile::setPermissions(file, read_only));
        const std::string before = read_file(file);
        writer.save(w);
        writer.save(w);
        const QString reason = english ? QString("Cannot write %1: the file is read-only").arg(ui_data(file))
                                       : QString::fromUtf8("Không ghi được %1: tệp đang ở chế độ chỉ đọc").arg(file);
        const QStringList popups = take(w);
        if (writer.first_line_vi) {
            ASSERT_EQ(popups.size(), 1) << writer.name << " " << language;
            EXPECT_EQ(popups[0].split('\n').value(1), reason) << popups[0].toStdString();
        } else {
            ASSERT_EQ(boxes->shown.size(), 2) << writer.name;
            EXPECT_TRUE(boxes->shown[0].endsWith(reason)) << boxes->shown[0].toStdString();
            boxes->shown.clear();
        }
        EXPECT_EQ(read_file(file), before) << writer.name;
        EXPECT_EQ(mode(), read_only) << writer.name;
        // Writable again, with a mode of the trader's own: written, and the mode stays.
        ASSERT_TRUE(QFile::setPermissions(file, shared));
        writer.save(w);
        EXPECT_TRUE(take(w).isEmpty()) << writer.name;
        EXPECT_TRUE(boxes->shown.isEmpty()) << writer.name;
        EXPECT_EQ(mode(), shared) << writer.name;
    }
    set_ui_language("vi");
}

INSTANTIATE_TEST_SUITE_P(EveryWriter, FailedSaves, ::testing::ValuesIn(WRITERS), [](const auto& info) {
    std::string name;
    bool word_start = true;
    for (const char* c = info.param.name; *c; ++c) {
        if (*c == ' ') {
            word_start = true;
            continue;
        }
        name += word_start ? char(std::toupper(static_cast<unsigned char>(*c))) : *c;
        word_start = false;
    }
    return name;
});

// ---- a close on a full disk ----

// Every file write fails as on a full disk while it lives.
struct FullDisk {
    FullDisk() { set_write_fault([](const QString&) { return ENOSPC; }); }
    ~FullDisk() { set_write_fault({}); }
};

enum class Answer { Dismiss, QuitWithoutSaving, RetryWithRoom };

class UnsavedClose : public StateFolderTest {
protected:
    ChartsWindow& trading_window() {
        ChartsWindow& w = window_on_file(QStringLiteral("/data/XAUUSD_2024.parquet"));
        w.save_workspace_v2(true, true);
        w.save_symbol_state_for_current_file(true);
        take_shown_popups();
        return w;
    }
    QString mark() const { return working() + "/user/session.open"; }

    // Answers each question of the close as `answer` says and records its text and buttons; a
    // retry frees the disk first.
    void answer_with(ChartsWindow& w, Answer answer, std::optional<FullDisk>& disk) {
        w.exec_unsaved_close_box = [this, answer, &disk](QMessageBox& box) {
            QStringList buttons;
            for (QAbstractButton* button : box.buttons()) buttons << button->text();
            asked << box.text() + "|" + buttons.join(",");
            const QString pick = answer == Answer::QuitWithoutSaving ? ui_text("Thoát không lưu") : ui_text("Thử lại");
            if (answer == Answer::Dismiss) return;
            if (answer == Answer::RetryWithRoom) disk.reset();
            for (QAbstractButton* button : box.buttons())
                if (button->text() == pick) button->click();
        };
    }

    QStringList asked;
};

TEST_F(UnsavedClose, AsksBeforeAnythingStopsAndNeverPromisesALaterSave) {
    struct Row {
        Answer answer;
        const char* language;
        bool closes;
        bool mark_stays;
    };
    const Row rows[] = {
        {Answer::Dismiss, "vi", false, true},
        {Answer::QuitWithoutSaving, "en", true, true},
        {Answer::RetryWithRoom, "vi", true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(int(row.answer));
        ChartsWindow& w = trading_window();
        set_ui_language(QString::fromLatin1(row.language));
        ASSERT_TRUE(QFileInfo::exists(mark()));
        const QString state_file = *w._symbol_state_path_for_file();
        const std::string before = read_file(state_file);
        w.trading_desk()->restore_balance({.initial_balance = 777.0, .account_balance = 777.0, .peak_balance = 777.0});
        w.equity_timer()->start(1000);
        std::optional<FullDisk> disk(std::in_place);
        asked.clear();
        answer_with(w, row.answer, disk);

        EXPECT_EQ(w.close(), row.closes);
        const QString reason = QString::fromUtf8(row.language[0] == 'e' ? "Cannot write %1: No space left on device"
                                                                        : "Không ghi được %1: No space left on device")
                                   .arg(ui_data(state_file));
        const QString question =
            row.language[0] == 'e'
                ? QString("Orders and account could not be saved: %1. Try again, or quit without saving?|Try again,Quit "
                          "without saving")
                      .arg(reason)
                : QString::fromUtf8("Không lưu được lệnh và tài khoản: %1. Thử lại hay thoát mà không lưu?|Thử lại,"
                                    "Thoát không lưu")
                      .arg(reason);
        EXPECT_EQ(asked, QStringList({question}));
        const QStringList popups = take_shown_popups();
        EXPECT_TRUE(popups.isEmpty()) << "no popup promises a later save: " << popups.join("\n").toStdString();
        EXPECT_EQ(QFileInfo::exists(mark()), row.mark_stays);
        if (!row.closes) {
            EXPECT_TRUE(w.isVisible());
            EXPECT_FALSE(w.closing());
            EXPECT_TRUE(w.equity_timer()->isActive());
            EXPECT_EQ(w.chart_list().size(), 1u);
        }
        disk.reset();
        if (row.answer == Answer::RetryWithRoom)
            EXPECT_NE(read_file(state_file).find("777"), std::string::npos) << "the retry saved the account";
        else
            EXPECT_EQ(read_file(state_file), before);
        charts_window.reset();
        flush();
        QFile::remove(mark());
    }
    set_ui_language("vi");
}

// The start after a session that quit without saving says so once; a close that saved ends it.
TEST_F(UnsavedClose, TheNextStartTellsOnceThatTheLastSessionWasNotSaved) {
    const QString told = QString::fromUtf8(
        "Lần trước chương trình đóng khi chưa lưu được lệnh và tài khoản; những thay đổi sau lần lưu cuối đã mất.");
    const auto told_at_start = [&](ChartsWindow& w) {
        run_loop_until([&] { return w.post_startup_started(); }, 5000);
        const std::vector<QString> texts = popup_texts(w);
        take_shown_popups();
        return int(std::count(texts.begin(), texts.end(), told));
    };
    {
        ChartsWindow& w = trading_window();
        EXPECT_EQ(told_at_start(w), 0);
        std::optional<FullDisk> disk(std::in_place);
        answer_with(w, Answer::QuitWithoutSaving, disk);
        ASSERT_TRUE(w.close());
        charts_window.reset();
        flush();
    }
    {
        ChartsWindow& w = trading_window();
        EXPECT_EQ(told_at_start(w), 1);
        w.exec_unsaved_close_box = [](QMessageBox&) { ADD_FAILURE() << "the saves succeeded"; };
        ASSERT_TRUE(w.close());
        EXPECT_FALSE(QFileInfo::exists(mark()));
        charts_window.reset();
        flush();
    }
    ChartsWindow& w = trading_window();
    EXPECT_EQ(told_at_start(w), 0);
}

}  // namespace
}  // namespace tessaro::test
