// What a kill leaves of a close at a level: the level's record of the close goes to disk with the
// close itself and nothing of it earlier. The files are taken as a kill would leave them at every
// moment of the close's save (right after the close, as each file's write begins, once all are
// written), with no close of the window and none of its saves.

#include "chart_window_fixtures.h"
#include "strategy_window_fixtures.h"
#include "common/window_save_seam.h"
#include "write_watch.h"

#include "app/main_window/settings_dialog_adapter.h"
#include "settings/settings_dialog.h"

#include "persistence/file_write.h"
#include "persistence/symbol_state.h"
#include "platform/ini/ini_text.h"
#include "trading/trading_system.h"
#include "training/level_progress.h"

#include <QFileInfo>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <functional>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace tessaro::test {
namespace {

constexpr long long TRADES_BEFORE = 10;

// settings.ini and the per-file state as one kill leaves them, read settings first: the per-file
// state, when it is written first, is then at least as new as the settings beside it.
struct KilledFiles {
    std::string moment;
    std::optional<std::string> settings;
    std::optional<std::string> state;
};

// What the two files say of the level and of the account.
struct LevelOnDisk {
    long long trades_completed = 0;
    long long losing_trades = 0;
    double gross_loss = 0.0;
    long long current_streak = 0;
    double real_seconds = 0.0;
    bool held_violation = false;
    long long streak_lock_count = 0;
    QString lock_reason;
    size_t trades_in_history = 0;
};

std::ostream& operator<<(std::ostream& out, const LevelOnDisk& d) {
    return out << "trades_completed " << d.trades_completed << ", losing " << d.losing_trades << ", gross loss "
               << d.gross_loss << ", streak " << d.current_streak << ", held " << d.held_violation << ", streak locks "
               << d.streak_lock_count << ", lock '" << d.lock_reason.toStdString() << "', history "
               << d.trades_in_history;
}

LevelOnDisk read_level_on_disk(const KilledFiles& files, const QString& state_path) {
    LevelOnDisk d;
    if (files.settings) {
        const ini::ReadResult read = ini::parse_ini(QByteArray::fromStdString(*files.settings), ini::Dialect::settings_ini());
        EXPECT_TRUE(read.ok()) << files.moment;
        const ini::IniFile& c = read.document;
        const auto number = [&](const char* section, const char* key) {
            return c.value(QString::fromLatin1(section), QString::fromLatin1(key)).value_or(QStringLiteral("0")).toDouble();
        };
        d.trades_completed = (long long)number("Progress", "trades_completed");
        d.losing_trades = (long long)number("Progress", "level_losing_trades");
        d.gross_loss = number("Progress", "level_gross_loss");
        d.current_streak = (long long)number("Progress", "current_streak");
        d.real_seconds = number("Progress", "level_real_seconds");
        d.held_violation = c.has_option(QStringLiteral("Progress"), QStringLiteral("held_violation"));
        d.streak_lock_count = (long long)number("Penalty", "streak_lock_count");
        d.lock_reason = c.value(QStringLiteral("Penalty"), QStringLiteral("lock_reason")).value_or(QString());
    }
    if (files.state) {
        // Read back from a file of its own, as the next start reads it.
        const QString copy = state_path + QStringLiteral(".killed");
        write_file(copy, *files.state);
        const SymbolStateRead read = read_symbol_state_file(copy, true, true, 0);
        QFile::remove(copy);
        if (read.trade_history.IsArray()) d.trades_in_history = read.trade_history.Size();
    }
    return d;
}

class LevelCloseSaveTest : public StateFolderTest {
protected:
    // A FOUNDATION trader at level 5 (a stop-loss on every close, at most five losses in a row)
    // with training on, ten trades counted and 120 s practised, on a data file whose files hold
    // that and a buy open with `stop_loss`.
    ChartsWindow& trading_at_level_5(std::optional<double> stop_loss) {
        ChartsWindow& w = window_on_file(data_file);
        w.set_dialog(&WindowDialogs::exec_stop_out_box,
                     [](QMessageBox& box) { ADD_FAILURE() << "stop-out: " << box.text().toStdString(); });
        TradingSystem& engine = engine_of(*w.trading_desk());
        fund_account(*w.trading_desk(), 10000);
        engine.leverage = 100;
        w.loading_session()->name_symbol(QStringLiteral("XAUUSD"));
        w.level_progress().set_profile(QStringLiteral("FOUNDATION"));
        LevelProgressSnapshot s = w.level_progress().snapshot();
        s.level = 5;
        s.real_seconds = 120.0;
        s.stats.level_trades = TRADES_BEFORE;
        s.active_windows = {{QStringLiteral("2019-01-01T00:00:00"), std::nullopt}};
        s.balance_origin = 10000;
        w.level_progress().restore(s);
        w.level_progress().restore_training_on(true);
        w.settings()->set(QStringLiteral("Settings"), QStringLiteral("level_based_training"), QStringLiteral("True"));
        w.level_progress().restore_replay_lock({true, QStringLiteral("XAUUSD"), {}});
        w.trading_desk()->place_quote(2001.0, 2001.5, at(2024, 3, 5, 12));
        w.set_master_time(at(2024, 3, 5, 12));
        ChartWidget& master = *w.chart_list().front();
        EXPECT_TRUE(master.place_order(QStringLiteral("buy"), std::nullopt, std::nullopt, {}, QVariant(0.01),
                                       stop_loss ? QVariant(*stop_loss) : QVariant())
                        .ok);
        EXPECT_TRUE(engine.positions().size() == 1 && engine.positions().front().level_active_at_entry);
        // What stood before the close is on disk, as the open's own save left it.
        EXPECT_TRUE(booked_saves_written(w));
        w.save_config();
        w.save_symbol_state_for_current_file(true);
        EXPECT_TRUE(booked_saves_written(w));
        take_shown_popups();
        return w;
    }

    // Closes the buy at a loss and takes the files as a kill would leave them at each moment of
    // what follows: right after the close, as each write of either file begins (on the thread
    // that writes it), and once every save is written. `after_close` runs right after the close,
    // before the event loop turns.
    std::vector<KilledFiles> close_and_take_the_files(ChartsWindow& w,
                                                      const std::function<void()>& after_close = {}) {
        const QString settings = QFileInfo(settings_path()).absoluteFilePath();
        const QString state = QFileInfo(*w._symbol_state_path_for_file()).absoluteFilePath();
        std::mutex lock;
        std::vector<KilledFiles> taken;
        const auto take = [&](const std::string& moment) {
            KilledFiles files{moment, {}, {}};
            if (QFileInfo::exists(settings)) files.settings = read_file(settings);
            if (QFileInfo::exists(state)) files.state = read_file(state);
            const std::lock_guard guard(lock);
            taken.push_back(std::move(files));
        };
        set_write_fault([&](const QString& path) {
            const QString file = QFileInfo(path).absoluteFilePath();
            if (file == settings || file == state) take("as " + QFileInfo(path).fileName().toStdString() + " is written");
            return 0;
        });
        w.trading_desk()->place_quote(2000.0, 2000.5, at(2024, 3, 5, 12, 1));
        EXPECT_TRUE(w.chart_list().front()->close_position(0, QStringLiteral("tay")).ok);
        take("right after the close");
        if (after_close) after_close();
        EXPECT_TRUE(booked_saves_written(w)) << "the close's save was never written";
        set_write_fault({});
        take("once every save is written");
        return taken;
    }

    // At no moment does the level hold a count, a violation or a lock for a close the per-file
    // state beside it lacks; the last files hold the close and its whole record.
    void expect_the_level_never_ahead(const std::vector<KilledFiles>& taken, const QString& state_path) {
        for (const KilledFiles& files : taken) {
            SCOPED_TRACE(files.moment);
            const LevelOnDisk d = read_level_on_disk(files, state_path);
            if (d.trades_in_history == 0) {
                EXPECT_EQ(d.trades_completed, TRADES_BEFORE) << d;
                EXPECT_EQ(d.losing_trades, 0) << d;
                EXPECT_FALSE(d.held_violation) << d;
                EXPECT_EQ(d.streak_lock_count, 0) << d;
                EXPECT_NE(d.lock_reason, QStringLiteral("loss_streak")) << d;
            }
        }
        ASSERT_FALSE(taken.empty());
        const LevelOnDisk last = read_level_on_disk(taken.back(), state_path);
        EXPECT_EQ(last.trades_in_history, 1u) << last;
        EXPECT_EQ(last.trades_completed, TRADES_BEFORE + 1) << last;
        EXPECT_EQ(last.losing_trades, 1) << last;
        EXPECT_GT(last.gross_loss, 0.0) << last;
        EXPECT_GE(last.real_seconds, 120.0) << "the session's level time goes with the save: " << last;
    }

    QString data_file = QStringLiteral("/data/XAUUSD_2024.parquet");
};

// A counted losing close with its stop-loss: the close's own save writes the per-file state, then
// settings.ini with the level's count of it, its loss, the streak and the level's time.
TEST_F(LevelCloseSaveTest, ACountedCloseReachesTheLevelsRecordOnlyAfterTheHistory) {
    ChartsWindow& w = trading_at_level_5(1990.0);
    const QString state = *w._symbol_state_path_for_file();
    const std::vector<KilledFiles> taken = close_and_take_the_files(w);
    expect_the_level_never_ahead(taken, state);
    EXPECT_EQ(read_level_on_disk(taken.back(), state).current_streak, 1);
    const auto state_first = std::find_if(taken.begin(), taken.end(), [](const KilledFiles& f) {
        return f.moment.find("is written") != std::string::npos;
    });
    ASSERT_NE(state_first, taken.end());
    EXPECT_NE(state_first->moment.find(QFileInfo(state).fileName().toStdString()), std::string::npos)
        << "the close's save writes the per-file state first, not " << state_first->moment;
}

// The rules that save the level during a close: a close without a stop-loss while the account is
// held (its violation waits for the hold's end, across a restart too), and a sixth loss in a row
// (the streak lock). Killed before the close's save, neither the trade nor its count, violation or
// lock comes back; once saved, all of them do.
TEST_F(LevelCloseSaveTest, AHeldViolationOrAStreakLockReachesTheDiskOnlyWithItsClose) {
    struct Row {
        const char* name;
        std::optional<double> stop_loss;
        bool held;
        long long streak_before;
    };
    for (const Row& row : {Row{"a held close without a stop-loss", std::nullopt, true, 0},
                           Row{"a close that sets the streak lock", 1990.0, false, 5}}) {
        SCOPED_TRACE(row.name);
        ChartsWindow& w = trading_at_level_5(row.stop_loss);
        const QString state = *w._symbol_state_path_for_file();
        if (row.held) w.trading_desk()->hold_stop_out_for({QStringLiteral("funding_history[1]")});
        LevelProgressSnapshot s = w.level_progress().snapshot();
        s.current_streak = row.streak_before;
        w.level_progress().restore(s);
        const std::vector<KilledFiles> taken = close_and_take_the_files(w);
        expect_the_level_never_ahead(taken, state);
        const LevelOnDisk last = read_level_on_disk(taken.back(), state);
        EXPECT_EQ(last.held_violation, row.held) << last;
        EXPECT_EQ(last.streak_lock_count, row.held ? 0 : 1) << last;
        EXPECT_EQ(last.lock_reason == QStringLiteral("loss_streak"), !row.held) << last;

        // The next start from the files a kill right after the close left: the level as before.
        const auto at_close = std::find_if(taken.begin(), taken.end(),
                                           [](const KilledFiles& f) { return f.moment == "right after the close"; });
        ASSERT_NE(at_close, taken.end());
        const KilledFiles& killed = *at_close;
        charts_window.reset();
        flush();
        for (const auto& [path, content] : {std::pair{settings_path(), killed.settings}, std::pair{state, killed.state}}) {
            QFile::remove(path);
            if (content) write_file(path, *content);
        }
        // The close's save runs on its own thread and may be anywhere in its writes when the files
        // are taken: before them (neither the trade nor its record), between the per-file state
        // and settings.ini (the trade without its record: the level a close behind, never ahead,
        // as checked above), or past both. The restart holds what those files hold.
        const LevelOnDisk on_disk = read_level_on_disk(killed, state);
        ChartsWindow& next = make_charts_window();
        EXPECT_EQ(next.level_progress().stats().level_trades, on_disk.trades_completed) << on_disk;
        EXPECT_EQ(next.level_progress().held_violation().has_value(), on_disk.held_violation) << on_disk;
        EXPECT_EQ(next.level_progress().penalty().streak_lock_count, on_disk.streak_lock_count) << on_disk;
        if (on_disk.trades_completed == TRADES_BEFORE + 1) {
            EXPECT_EQ(next.level_progress().held_violation().has_value(), row.held) << on_disk;
            EXPECT_EQ(next.level_progress().penalty().streak_lock_count, row.held ? 0 : 1) << on_disk;
        }
        charts_window.reset();
        flush();
        QFile::remove(settings_path());
        QFile::remove(state);
    }
}

// A settings save while the close's booking still waits for its save (a level rule, the practice
// clock): with the account free, it takes that save at once, the close's per-file state and then
// settings.ini, without waiting for the booking's delay; while a restore holds part of the account,
// the booking's save waits for it to end and settings.ini waits with it, written after that state.
// At no moment does the level count the close ahead of the history.
TEST_F(LevelCloseSaveTest, ASettingsSaveWhileTheCloseWaitsForItsSaveFollowsTheClosesState) {
    const struct {
        const char* name;
        bool restore_under_way;
    } rows[] = {{"the account free", false}, {"a restore under way", true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ChartsWindow& w = trading_at_level_5(1990.0);
        const QString state = *w._symbol_state_path_for_file();
        const std::string settings_before = read_file(settings_path());
        const std::vector<KilledFiles> taken = close_and_take_the_files(w, [&] {
            ASSERT_TRUE(WindowSaveSeam::booked_save_pending(w)) << "the close's save does not wait";
            const long long run = row.restore_under_way ? w.restore_runs().begin_run() : 0;
            w.save_config();
            if (!row.restore_under_way) {
                EXPECT_FALSE(WindowSaveSeam::booked_save_pending(w)) << "the settings save waits for the booking's delay";
                EXPECT_TRUE(WindowSaveSeam::writer(w).symbol_state_unwritten());
                return;
            }
            EXPECT_TRUE(WindowSaveSeam::booked_save_pending(w));
            EXPECT_FALSE(WindowSaveSeam::writer(w).busy());
            EXPECT_EQ(read_file(settings_path()), settings_before) << "settings.ini written ahead of the close's state";
            w.restore_runs().end_run(run);
        });
        expect_the_level_never_ahead(taken, state);
        charts_window.reset();
        flush();
        QFile::remove(settings_path());
        QFile::remove(state);
    }
}

// A press and a release at the middle of `widget`.
void click(QWidget* widget) {
    ASSERT_TRUE(widget->isVisible());
    const QPoint middle = widget->rect().center();
    QTest::mousePress(widget, Qt::LeftButton, {}, middle);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, middle);
}

// The settings dialog's Cancel reads settings.ini back; while a write of newer settings is still
// under way off the GUI thread (a close's save, then level training switched off, both written
// after the close's per-file state), it takes what that write puts in place, not the older file:
// the save after the Cancel keeps the switch and the level's newer progress.
TEST_F(LevelCloseSaveTest, ACancelWhileTheSettingsAreStillBeingWrittenKeepsTheNewerSettings) {
    ChartsWindow& w = trading_at_level_5(1990.0);
    ASSERT_EQ(w.settings()->get("Settings", "level_based_training"), QStringLiteral("True"));
    const QString settings = QFileInfo(settings_path()).absoluteFilePath();
    WriteWatch watch;
    watch.hold(settings);
    w.trading_desk()->place_quote(2000.0, 2000.5, at(2024, 3, 5, 12, 1));
    ASSERT_TRUE(w.chart_list().front()->close_position(0, QStringLiteral("tay")).ok);
    ASSERT_TRUE(process_events_until([&] { return watch.holding(); }, 20000)) << "the close's save wrote no settings";

    // As the practice centre switches it: at once, with a save.
    w._set_level_training_active(false);
    w.save_config();
    EXPECT_TRUE(watch.holding());

    std::unique_ptr<SettingsDialogHandle> handle = make_settings_dialog(w, true);
    SettingsDialog* d = handle->dialog();
    d->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(d));
    QPushButton* cancel = nullptr;
    for (QPushButton* button : d->findChildren<QPushButton*>())
        if (button->text() == QString::fromUtf8("Hủy bỏ")) cancel = button;
    ASSERT_TRUE(cancel);
    click(cancel);
    EXPECT_FALSE(d->isVisible());

    watch.release();
    ASSERT_TRUE(saves_written(w));
    w.save_config();
    ASSERT_TRUE(saves_written(w));
    const ini::ReadResult stored = ini::read_ini_file(settings, ini::Dialect::settings_ini());
    ASSERT_TRUE(stored.ok());
    EXPECT_EQ(stored.document.value("Settings", "level_based_training"), QStringLiteral("False"));
    EXPECT_EQ(stored.document.value("Progress", "trades_completed"), QString::number(TRADES_BEFORE + 1));
    // The level's window closed with the switch.
    EXPECT_FALSE(stored.document.value("Progress", "level_active_windows").value_or(QString()).contains("null"));
}

}  // namespace
}  // namespace tessaro::test
