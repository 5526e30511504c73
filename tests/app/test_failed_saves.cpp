// A close whose saves cannot succeed, through the real window: the close asks before anything
// stops and never promises a later save, and the next start tells once that the last session was
// not saved. What each writer does with a failed save (told once per cause, the old file kept
// whole, the next save writing) is proven without the window in test_save_failures.cpp.

#include "chart_window_fixtures.h"
#include "common/desk_seam.h"
#include "common/window_save_seam.h"
#include "write_watch.h"

#include "app/startup/orderly_termination.h"
#include "persistence/file_write.h"
#include "platform/desktop/termination_watch.h"
#include "support/ui_text.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <cctype>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <functional>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <vector>
#include <optional>
#include <ostream>

namespace tessaro::test {
namespace {

// ---- a close on a full disk ----

// Only a hang reaches these bounds.
constexpr int CLOSE_BOUND_MS = 10000;
constexpr int START_BOUND_MS = 60000;

// Every file write fails as on a full disk while it lives.
struct FullDisk {
    FullDisk() { set_write_fault([](const QString&) { return ENOSPC; }); }
    ~FullDisk() { set_write_fault({}); }
};

enum class Answer { Dismiss, QuitWithoutSaving, RetryWithRoom };

// The balance the per-file state at `path` holds. Read from its key: a search for the digits
// alone also finds them in the save mark, the clock's microseconds, about once in seventy saves.
std::optional<double> saved_balance(const QString& path) {
    const std::string text = read_file(path);
    const std::string key = "\naccount_balance = ";
    const size_t at = text.find(key);
    if (at == std::string::npos) return std::nullopt;
    return std::stod(text.substr(at + key.size(), text.find('\n', at + key.size()) - at - key.size()));
}

class UnsavedClose : public StateFolderTest {
protected:
    // A window on a data file, its start over and its files saved. What its start told of the
    // last session's close is read first: it comes with the start's deferred steps, which a slow
    // machine runs before this returns, and the popups taken here would take it with them.
    ChartsWindow& trading_window() {
        ChartsWindow& w = window_on_file(QStringLiteral("/data/XAUUSD_2024.parquet"));
        EXPECT_FALSE(w.restoring_at_startup()) << "the start's restore ended";
        told_at_start.reset();
        if (run_loop_until([&] { return w.post_startup_started(); }, START_BOUND_MS)) {
            QStringList told;
            for (const QString& text : popup_texts(w))
                if (text.startsWith(QString::fromUtf8("Lần trước chương trình đóng"))) told << text;
            told_at_start = told;
        }
        w.save_workspace_v2(true, true);
        w.save_symbol_state_for_current_file(true);
        take_shown_popups();
        return w;
    }
    QString mark() const { return working() + "/user/session.open"; }

    // Answers each question of the close as `answer` says and records its text and buttons; a
    // retry frees the disk first.
    void answer_with(ChartsWindow& w, Answer answer, std::optional<FullDisk>& disk) {
        w.set_dialog(&WindowDialogs::exec_unsaved_close_box, [this, answer, &disk](QMessageBox& box) {
            QStringList buttons;
            for (QAbstractButton* button : box.buttons()) buttons << button->text();
            asked << box.text() + "|" + buttons.join(",");
            const QString pick = answer == Answer::QuitWithoutSaving ? ui_text("Thoát không lưu") : ui_text("Thử lại");
            if (answer == Answer::Dismiss) return;
            if (answer == Answer::RetryWithRoom) disk.reset();
            for (QAbstractButton* button : box.buttons())
                if (button->text() == pick) button->click();
        });
    }

    // What the start of the last trading_window() told of the last session's close; absent when
    // its start-up steps never ran.
    std::optional<QStringList> told_of_last_session() const { return told_at_start; }

    QStringList asked;
    std::optional<QStringList> told_at_start;
    const QString told_not_orderly = QString::fromUtf8(
        "Lần trước chương trình đóng không đúng cách; lệnh và tài khoản được giữ như lần lưu cuối.");
    const QString told_orders_lost = QString::fromUtf8(
        "Lần trước chương trình đóng khi chưa lưu được lệnh và tài khoản; những thay đổi sau lần lưu cuối đã mất.");
    const QString told_settings_lost = QString::fromUtf8(
        "Lần trước chương trình đóng khi chưa lưu được cài đặt; những thay đổi cài đặt sau lần lưu cuối đã mất.");
    // A full disk fails the usage journal too.
    const QString told_all_lost = QString::fromUtf8(
        "Lần trước chương trình đóng khi chưa lưu được lệnh, tài khoản và cài đặt; những thay đổi sau lần lưu cuối đã "
        "mất. Nhật ký phiên sử dụng của lần chạy đó cũng không được lưu.");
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
        // The full disk fails settings.ini and the usage journal too: the question names all three.
        const auto full_disk_reason = [&row](const QString& path) {
            return QString::fromUtf8(row.language[0] == 'e' ? "Cannot write %1: No space left on device"
                                                            : "Không ghi được %1: No space left on device")
                .arg(ui_data(path));
        };
        const QString settings_reason = full_disk_reason(settings_path());
        const QString journal_reason = full_disk_reason(working() + "/user/usage_sessions.v1.json");
        const QString question =
            row.language[0] == 'e'
                ? QString("Orders and account could not be saved: %1. The settings could not be saved: %2. The usage "
                          "journal could not be saved: %3. Try again, or quit without saving?|Try again,Quit without "
                          "saving")
                      .arg(reason, settings_reason, journal_reason)
                : QString::fromUtf8("Không lưu được lệnh và tài khoản: %1. Không lưu được cài đặt: %2. Không lưu được "
                                    "nhật ký phiên sử dụng: %3. Thử lại hay thoát mà không lưu?|Thử lại,Thoát không lưu")
                      .arg(reason, settings_reason, journal_reason);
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
            EXPECT_EQ(saved_balance(state_file), 777.0) << "the retry saved the account";
        else
            EXPECT_EQ(read_file(state_file), before);
        charts_window.reset();
        flush();
        QFile::remove(mark());
    }
    set_ui_language("vi");
}

// The question names what could not be saved: with only settings.ini read-only the orders and
// the account were written, and the close asks about the settings alone; with both failing it
// names both, each with its cause.
TEST_F(UnsavedClose, TheQuestionNamesWhatWasNotSaved) {
    struct Row {
        const char* name;
        bool orders_fail;
    };
    for (const Row& row : {Row{"settings only", false}, Row{"settings and orders", true}}) {
        SCOPED_TRACE(row.name);
        ChartsWindow& w = trading_window();
        const QString state_file = *w._symbol_state_path_for_file();
        const QString settings_file = settings_path();
        set_write_fault([&](const QString& path) {
            if (QFileInfo(path).fileName() == QLatin1String("settings.ini")) return EACCES;
            if (QFileInfo(path).fileName() == QLatin1String("usage_sessions.v1.json")) return 0;
            return row.orders_fail ? ENOSPC : 0;
        });
        std::optional<FullDisk> no_retry;
        asked.clear();
        answer_with(w, Answer::Dismiss, no_retry);
        EXPECT_FALSE(w.close());
        set_write_fault({});
        QString question;
        if (row.orders_fail)
            question += QString::fromUtf8("Không lưu được lệnh và tài khoản: Không ghi được %1: No space left on "
                                          "device. ")
                            .arg(state_file);
        question += QString::fromUtf8("Không lưu được cài đặt: Không ghi được %1: Permission denied. Thử lại hay "
                                      "thoát mà không lưu?|Thử lại,Thoát không lưu")
                        .arg(settings_file);
        EXPECT_EQ(asked, QStringList({question}));
        take_shown_popups();
        w.set_dialog(&WindowDialogs::exec_unsaved_close_box, [](QMessageBox&) { ADD_FAILURE() << "the saves succeeded"; });
        ASSERT_TRUE(w.close());
        charts_window.reset();
        flush();
    }
}

// What a close could not save is named wherever it is told: the question, the log line of a quit
// without saving and the next start. The usage journal that cannot be written (its folder
// unwritable) is asked about as the settings are, a retry with room writes it, and a quit without
// saving tells the next start of it.
TEST_F(UnsavedClose, EachFileTheCloseCouldNotSaveIsNamedInTheQuestionTheLogAndTheNextStart) {
    const QString journal_path = working() + "/user/usage_sessions.v1.json";
    const auto failing = [](std::initializer_list<const char*> names) {
        std::vector<QString> files;
        for (const char* name : names) files.push_back(QString::fromLatin1(name));
        return [files](const QString& path) {
            const QString name = QFileInfo(path).fileName();
            if (name == QLatin1String("settings.ini") || name == QLatin1String("usage_sessions.v1.json"))
                return std::find(files.begin(), files.end(), name) != files.end() ? EACCES : 0;
            return std::find(files.begin(), files.end(), QStringLiteral("state")) != files.end() ? ENOSPC : 0;
        };
    };
    const QString told_journal_lost = QString::fromUtf8(
        "Lần trước chương trình đóng khi chưa lưu được nhật ký phiên sử dụng; lần chạy đó không có trong nhật ký.");
    struct Row {
        const char* name;
        std::function<int(const QString&)> fault;
        QStringList asked;  // the question's sentences before its last
        QString logged;     // after "[Tessaro core] The window closed without its "
        QString told;       // at the next start
        bool journal_fails = true;
    };
    const QString settings_cause = QString::fromUtf8("Không ghi được %1: Permission denied").arg(settings_path());
    const QString journal_cause = QString::fromUtf8("Không ghi được %1: Permission denied").arg(journal_path);
    const Row rows[] = {
        {"settings.ini read-only", failing({"settings.ini"}),
         {QString::fromUtf8("Không lưu được cài đặt: %1.").arg(settings_cause)},
         QStringLiteral("settings saved: ") + settings_cause, told_settings_lost, false},
        {"the usage journal not written", failing({"usage_sessions.v1.json"}),
         {QString::fromUtf8("Không lưu được nhật ký phiên sử dụng: %1.").arg(journal_cause)},
         QStringLiteral("usage journal saved: ") + journal_cause, told_journal_lost},
        {"the settings and the usage journal", failing({"settings.ini", "usage_sessions.v1.json"}),
         {QString::fromUtf8("Không lưu được cài đặt: %1.").arg(settings_cause),
          QString::fromUtf8("Không lưu được nhật ký phiên sử dụng: %1.").arg(journal_cause)},
         QStringLiteral("settings and usage journal saved: settings: %1; usage journal: %2").arg(settings_cause, journal_cause),
         told_settings_lost + QLatin1Char(' ') +
             QString::fromUtf8("Nhật ký phiên sử dụng của lần chạy đó cũng không được lưu.")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        for (const Answer answer : {Answer::RetryWithRoom, Answer::QuitWithoutSaving}) {
            SCOPED_TRACE(answer == Answer::RetryWithRoom ? "retry with room" : "quit without saving");
            QFile::remove(journal_path);
            {
                ChartsWindow& w = trading_window();
                asked.clear();
                // The retry's room: every write goes through once the question is answered.
                bool answered = false;
                set_write_fault([&](const QString& path) { return answered ? 0 : row.fault(path); });
                w.set_dialog(&WindowDialogs::exec_unsaved_close_box, [&, answer](QMessageBox& box) {
                    QStringList buttons;
                    for (QAbstractButton* button : box.buttons()) buttons << button->text();
                    asked << box.text() + "|" + buttons.join(",");
                    if (answer == Answer::RetryWithRoom) answered = true;
                    const QString pick = answer == Answer::QuitWithoutSaving ? ui_text("Thoát không lưu") : ui_text("Thử lại");
                    for (QAbstractButton* button : box.buttons())
                        if (button->text() == pick) button->click();
                });
                testing::internal::CaptureStderr();
                EXPECT_TRUE(w.close());
                const std::string err = testing::internal::GetCapturedStderr();
                set_write_fault({});
                EXPECT_EQ(asked, QStringList({(row.asked + QStringList{ui_text("Thử lại hay thoát mà không lưu?")}).join(' ') +
                                              QString::fromUtf8("|Thử lại,Thoát không lưu")}));
                const std::string logged = "[Tessaro core] The window closed without its " + row.logged.toStdString() + "\n";
                if (answer == Answer::QuitWithoutSaving) {
                    EXPECT_NE(err.find(logged), std::string::npos) << err;
                    EXPECT_EQ(err.find("orders and account"), std::string::npos) << err;
                } else {
                    EXPECT_EQ(err.find("The window closed without"), std::string::npos) << err;
                }
                EXPECT_EQ(QFileInfo::exists(journal_path), answer == Answer::RetryWithRoom || !row.journal_fails);
                take_shown_popups();
                charts_window.reset();
                flush();
            }
            ChartsWindow& w = trading_window();
            EXPECT_EQ(told_of_last_session(),
                      answer == Answer::QuitWithoutSaving ? QStringList({row.told}) : QStringList());
            ASSERT_TRUE(w.close());
            charts_window.reset();
            flush();
        }
    }
}

// The close a request to end the program makes (a signal, the desktop session's end) shows no
// exit review and is never refused: its saves are made, a failed one is asked about only while a
// question can be answered, a question closed without an answer quits without saving, and the
// session mark tells the next start of what was lost. A close under way is not started again.
TEST_F(UnsavedClose, TheEndOfTheProgramClosesWithTheSavesAndIsNeverRefused) {
    struct Row {
        const char* name;
        bool full_disk;
        bool can_ask;
        Answer answer;
        int questions;
        bool saved;
    };
    const Row rows[] = {
        {"the saves succeed", false, true, Answer::Dismiss, 0, true},
        {"nobody to ask", true, false, Answer::Dismiss, 0, false},
        {"the question closed without an answer", true, true, Answer::Dismiss, 1, false},
        {"a retry with room", true, true, Answer::RetryWithRoom, 1, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ChartsWindow& w = trading_window();
        const QString state_file = *w._symbol_state_path_for_file();
        w.trading_desk()->restore_balance({.initial_balance = 777.0, .account_balance = 777.0, .peak_balance = 777.0});
        w.set_dialog(&WindowDialogs::exec_exit_review, [](QDialog&) {
            ADD_FAILURE() << "the end of the program shows the exit review";
            return int(QDialog::Rejected);
        });
        std::optional<FullDisk> disk;
        if (row.full_disk) disk.emplace();
        asked.clear();
        answer_with(w, row.answer, disk);

        EXPECT_TRUE(w.close_for_termination([&row] { return row.can_ask; }));
        EXPECT_EQ(asked.size(), row.questions);
        EXPECT_FALSE(w.isVisible());
        EXPECT_EQ(QFileInfo::exists(mark()), !row.saved);
        disk.reset();
        EXPECT_EQ(saved_balance(state_file) == 777.0, row.saved);
        EXPECT_FALSE(w.close_for_termination([] { return true; }));
        take_shown_popups();
        charts_window.reset();
        flush();
        QFile::remove(mark());
    }
}

// What the start after a session that quit without saving tells, once: what that close could not
// save. A kill while a booking was not yet on disk counts as the orders and account lost; a kill
// once every booking's save had landed lost nothing and is told as a close that was not orderly;
// a kill before the session booked anything lost nothing and is not told. A close that saved ends
// the mark: the start after it tells nothing.
TEST_F(UnsavedClose, TheNextStartTellsOnceWhatTheLastSessionDidNotSave) {
    const auto settings_only = [](const QString& path) {
        return QFileInfo(path).fileName() == QLatin1String("settings.ini") ? EACCES : 0;
    };
    const auto state_only = [](const QString& path) {
        const QString name = QFileInfo(path).fileName();
        return name == QLatin1String("settings.ini") || name == QLatin1String("usage_sessions.v1.json") ? 0 : ENOSPC;
    };
    // Before the close or the kill: nothing booked, a deposit booked, a deposit whose save landed,
    // or one whose save landed and a withdrawal after it not yet saved.
    enum class Books { Nothing, Unsaved, Saved, SavedThenUnsaved };
    struct Row {
        const char* name;
        std::function<int(const QString&)> fault;  // none: the program is killed
        QString told;  // empty: nothing
        Books books = Books::Unsaved;
    };
    const Row rows[] = {
        {"the disk full", [](const QString&) { return ENOSPC; }, told_all_lost},
        {"only settings.ini read-only", settings_only, told_settings_lost},
        {"only the data file's state", state_only, told_orders_lost},
        {"killed after a booking not yet saved", nullptr, told_orders_lost},
        {"killed after a booking whose save landed", nullptr, told_not_orderly, Books::Saved},
        {"killed after a saved booking and a later one not yet saved", nullptr, told_orders_lost,
         Books::SavedThenUnsaved},
        {"killed before any booking", nullptr, QString(), Books::Nothing},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        {
            ChartsWindow& w = trading_window();
            EXPECT_EQ(told_of_last_session(), QStringList());
            if (row.books != Books::Nothing) {
                ASSERT_TRUE(w.trading_desk()->add_funds(500.0, at(2024, 3, 5, 12)).ok);
            }
            if (row.books == Books::Saved || row.books == Books::SavedThenUnsaved) {
                ASSERT_TRUE(booked_saves_written(w));
                // The mark is rewritten off the GUI thread once the save's outcome is told.
                EXPECT_TRUE(process_events_until(
                    [&] { return read_file(mark()).find("\nsaved ") != std::string::npos; }, START_BOUND_MS));
            }
            if (row.books == Books::SavedThenUnsaved) {
                ASSERT_TRUE(w.trading_desk()->add_funds(20.0, at(2024, 3, 5, 12, 5)).ok);
            }
            if (row.fault) {
                std::optional<FullDisk> no_retry;
                answer_with(w, Answer::QuitWithoutSaving, no_retry);
                set_write_fault(row.fault);
                EXPECT_TRUE(w.close());
                set_write_fault({});
            }
            charts_window.reset();
            flush();
        }
        {
            ChartsWindow& w = trading_window();
            EXPECT_EQ(told_of_last_session(), row.told.isEmpty() ? QStringList() : QStringList({row.told}));
            w.set_dialog(&WindowDialogs::exec_unsaved_close_box,
                         [](QMessageBox&) { ADD_FAILURE() << "the saves succeeded"; });
            ASSERT_TRUE(w.close());
            EXPECT_FALSE(QFileInfo::exists(mark()));
            charts_window.reset();
            flush();
        }
        ChartsWindow& w = trading_window();
        EXPECT_EQ(told_of_last_session(), QStringList());
        ASSERT_TRUE(w.close());
        charts_window.reset();
        flush();
    }
}

// The files as a kill leaves them: each path with its content, none where it is missing.
using KilledFiles = std::map<QString, std::optional<std::string>>;

KilledFiles files_now(const QStringList& paths) {
    KilledFiles files;
    for (const QString& path : paths) files[path] = QFileInfo::exists(path) ? std::optional(read_file(path)) : std::nullopt;
    return files;
}

void put_back(const KilledFiles& files) {
    for (const auto& [path, content] : files) {
        QFile::remove(path);
        if (content) write_file(path, *content);
    }
}

// The save after a booking writes the per-file state, then settings.ini, then the workspace file.
// Once the first two are on disk the booking is, and the mark says so without waiting for the
// workspace file: a kill while that file is still being written (a busy disk) lost nothing, and
// the next start tells only that the close was not orderly.
TEST_F(UnsavedClose, TheMarkSaysSavedOnceTheBookingsFilesAreWrittenBeforeTheWorkspace) {
    ChartsWindow& w = trading_window();
    const QString state = *w._symbol_state_path_for_file();
    const QString workspace = *w._workspace_path_for_file();
    const double balance = w.engine()->account_balance;
    KilledFiles killed;
    {
        WriteWatch watch;
        watch.hold(workspace);
        ASSERT_TRUE(w.trading_desk()->add_funds(500.0, at(2024, 3, 5, 12)).ok);
        ASSERT_TRUE(process_events_until([&] { return watch.holding(); }, START_BOUND_MS))
            << "the booking's save wrote no workspace file";
        EXPECT_TRUE(process_events_until([&] { return read_file(mark()).find("\nsaved ") != std::string::npos; },
                                         START_BOUND_MS))
            << "the mark waits for the workspace file";
        killed = files_now({mark(), state, settings_path(), workspace});
        watch.release();
        ASSERT_TRUE(saves_written(w));
    }
    ASSERT_TRUE(killed[state]);
    EXPECT_EQ(saved_balance(state), balance + 500.0);
    charts_window.reset();
    flush();
    put_back(killed);
    EXPECT_EQ(saved_balance(state), balance + 500.0) << "the booking is on disk";
    trading_window();
    EXPECT_EQ(told_of_last_session(), QStringList{told_not_orderly});
}

// A save handed to the writer at once after a booking (a settings save takes the booking's save
// with it) writes the mark the booking asked for before its own files, even while the mark's own
// writer is slow to write it (held here): a kill once one of the files holds the booking finds the
// mark saying that a change was not yet saved, never the "unchanged" of a session that lost nothing.
TEST_F(UnsavedClose, ABookingIsOnDiskOnlyOnceTheMarkSaysAChangeWaitsToBeSaved) {
    ChartsWindow& w = trading_window();
    const QString state = QFileInfo(*w._symbol_state_path_for_file()).absoluteFilePath();
    const QString settings = QFileInfo(settings_path()).absoluteFilePath();
    const QString mark_path = QFileInfo(mark()).absoluteFilePath();
    ASSERT_NE(read_file(mark()).find("\nunchanged "), std::string::npos);
    std::mutex lock;
    std::condition_variable changed;
    bool released = false;
    std::vector<std::string> marks_at_files;  // the mark as each write of the two files begins
    set_write_fault([&](const QString& path) {
        const QString file = QFileInfo(path).absoluteFilePath();
        std::unique_lock guard(lock);
        if (file == mark_path && QThread::currentThread()->objectName() == QLatin1String("session mark writer")) {
            changed.wait(guard, [&] { return released; });
        } else if (file == state || file == settings) {
            marks_at_files.push_back(read_file(mark_path));
            released = true;
            changed.notify_all();
        }
        return 0;
    });
    ASSERT_TRUE(w.trading_desk()->add_funds(500.0, at(2024, 3, 5, 12)).ok);
    w.save_config();
    EXPECT_TRUE(booked_saves_written(w));
    {
        const std::lock_guard guard(lock);
        released = true;
        changed.notify_all();
    }
    set_write_fault({});
    ASSERT_FALSE(marks_at_files.empty());
    for (const std::string& at_file : marks_at_files) {
        const size_t names = at_file.find('\n') + 1;
        EXPECT_EQ(at_file.substr(names).find_first_not_of(" \n"), std::string::npos)
            << "the mark as the booking's save wrote its files: " << at_file;
    }
}

// A deposit's own save and, right after it, a settings save that takes the deposit's booked save
// with it: two copies of the per-file state holding the same bookings. The first one written
// already holds every booking, so the mark says saved from then on, before the second is written:
// a kill between the two lost nothing.
TEST_F(UnsavedClose, AnEarlierCopyHoldingEveryBookingMarksTheSessionSavedWhileALaterCopyWaits) {
    ChartsWindow& w = trading_window();
    const QString state = *w._symbol_state_path_for_file();
    engine_of(*w.trading_desk()).lock_funding_enabled = false;
    w.set_dialog(&WindowDialogs::funding_amount_dialog, [](const AmountPromptRequest&) { return std::optional(250.0); });
    w.set_dialog(&WindowDialogs::funding_result_box, [](bool, const QString&, const QString&) {});
    std::mutex lock;
    std::vector<std::string> marks_at_state;  // the mark as each write of the per-file state begins
    WriteWatch watch;
    watch.observe([&](const QString& path) {
        if (path != state) return;
        const std::lock_guard guard(lock);
        marks_at_state.push_back(read_file(mark()));
    });
    watch.hold(state);
    w.handle_add_funds();
    ASSERT_TRUE(process_events_until([&] { return watch.holding(); }, START_BOUND_MS)) << "the deposit saved no state";
    ASSERT_TRUE(WindowSaveSeam::booked_save_pending(w));
    w.save_config();
    ASSERT_TRUE(WindowSaveSeam::writer(w).follow_up_waiting()) << "no second copy waits";
    watch.release();
    ASSERT_TRUE(saves_written(w));
    const std::lock_guard guard(lock);
    ASSERT_EQ(marks_at_state.size(), 2u);
    EXPECT_NE(marks_at_state[1].find("\nsaved "), std::string::npos)
        << "the mark as the second copy was written: " << marks_at_state[1];
}

// The mark says saved only once the per-file state copy that holds every booking so far is
// written: the copy of an earlier booking landing after a later one (booked while the earlier
// copy was being written, or already copied for its own save) leaves it unsaved. The later
// booking's own write fails here, so a kill after it lost that booking, and the next start says
// so, never that the close only was not orderly.
TEST_F(UnsavedClose, AnEarlierBookingsStateLandingAfterALaterBookingLeavesTheMarkUnsaved) {
    const struct {
        const char* name;
        bool later_copied;  // the later booking's save taken at once, its copy waiting behind the write
    } rows[] = {{"the later booking not yet copied", false}, {"the later booking's copy waiting", true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ChartsWindow& w = trading_window();
        const QString state = *w._symbol_state_path_for_file();
        const QString workspace = *w._workspace_path_for_file();
        const double balance = w.engine()->account_balance;
        {
            WriteWatch watch;
            watch.hold(state);
            ASSERT_TRUE(w.trading_desk()->add_funds(500.0, at(2024, 3, 5, 12)).ok);
            ASSERT_TRUE(process_events_until([&] { return watch.holding(); }, START_BOUND_MS));
            ASSERT_TRUE(w.trading_desk()->add_funds(20.0, at(2024, 3, 5, 12, 5)).ok);
            if (row.later_copied) {
                w.save_config();
                ASSERT_TRUE(WindowSaveSeam::writer(w).follow_up_waiting());
            }
            // The earlier copy lands and its save goes on to its workspace file, with no event
            // handled meanwhile: the later booking's save cannot begin before its write is made to fail.
            const int workspace_writes = watch.writes(workspace);
            watch.release();
            const QDeadlineTimer bound(START_BOUND_MS);
            while (watch.writes(workspace) == workspace_writes && !bound.hasExpired()) QThread::yieldCurrentThread();
            ASSERT_GT(watch.writes(workspace), workspace_writes) << "the earlier save never reached its workspace file";
            watch.fail(state);
            ASSERT_TRUE(booked_saves_written(w));
        }
        EXPECT_EQ(saved_balance(state), balance + 500.0) << "the earlier copy on disk";
        take_shown_popups();
        // Killed: the mark's last write lands as the window goes.
        charts_window.reset();
        flush();
        trading_window();
        EXPECT_EQ(told_of_last_session(), QStringList{told_orders_lost});
        ASSERT_TRUE(charts_window->close());
        charts_window.reset();
        flush();
    }
}

#ifndef Q_OS_WIN
// Once the program is asked to end, the close's question about a failed save waits no longer than
// its bound (shortened here): unanswered, it quits without saving, the program ends with 0 and the
// next start names what was lost. The question is the end's own close's, or the trader's close's
// when the request comes while it is open.
TEST_F(UnsavedClose, TheQuestionTimesOutIntoQuitWithoutSavingOnceTheProgramIsToEnd) {
    unsaved_close_timeout_ms = 200;
    // Only a question that waits for ever reaches this bound.
    constexpr int QUESTION_BOUND_MS = 60000;
    struct Row {
        const char* name;
        bool traders_close;
    };
    for (const Row& row : {Row{"the end of the program's close asks", false},
                           Row{"the trader's close asks when the end comes", true}}) {
        SCOPED_TRACE(row.name);
        {
            ChartsWindow& w = trading_window();
            const auto ending = install_orderly_termination(*static_cast<QApplication*>(QCoreApplication::instance()), w);
            int questions = 0;
            bool left_waiting = false;
            w.set_dialog(&WindowDialogs::exec_unsaved_close_box, [&](QMessageBox& box) {
                ++questions;
                if (row.traders_close && questions == 1) std::raise(SIGTERM);
                QTimer::singleShot(QUESTION_BOUND_MS, &box, [&] {
                    left_waiting = true;
                    box.reject();
                });
                box.exec();
            });
            std::optional<FullDisk> disk(std::in_place);
            const bool closed = row.traders_close ? w.close() : w.close_for_termination([] { return true; });
            EXPECT_TRUE(closed);
            disk.reset();
            EXPECT_FALSE(left_waiting) << "the question waited past its bound";
            EXPECT_EQ(questions, 1);
            EXPECT_FALSE(w.isVisible());
            EXPECT_TRUE(QFileInfo::exists(mark()));
            if (row.traders_close) {
                // The end of the program follows the close: the application's loop ends with 0.
                QEventLoop loop;
                QTimer::singleShot(CLOSE_BOUND_MS, &loop, [&loop] { loop.exit(1); });
                EXPECT_EQ(loop.exec(), 0);
                clear_application_quit();
            }
            take_shown_popups();
            charts_window.reset();
            flush();
        }
        ChartsWindow& w = trading_window();
        EXPECT_EQ(told_of_last_session(), QStringList({told_all_lost}));
        ASSERT_TRUE(w.close());
        charts_window.reset();
        flush();
    }
}
#endif

}  // namespace
}  // namespace tessaro::test
