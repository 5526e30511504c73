// Two programs on two working folders and one data file (a sample file, which every working folder
// shares): the per-file state lives under the per-user folder, keyed by the data file alone, so
// the second program to load the file is told which program and working folder hold it, loads
// nothing of it and saves nothing over the first one's account. The file is free again once the
// first one loads another file or closes, and a lock left by a program that was killed holds
// nothing.

#include "data_loading_fixtures.h"
#include "typed_fields.h"

#include "app/data_session/saved_state_lock.h"
#include "settings/settings_dialog.h"
#include "app/training_hub/training_manager_dialog.h"
#include "chart/chart_widget.h"
#include "chart/pending_order.h"
#include "common/desk_seam.h"
#include "common/window_save_seam.h"
#include "data/data_processor.h"
#include "persistence/file_write.h"
#include "persistence/runtime_state.h"
#include "support/ui_language.h"
#include "support/ui_text.h"
#include "trading/trading_desk.h"
#include "trading/trading_system.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

namespace tessaro::test {
namespace {

const char* const SETTINGS =
    "[User]\nsurvey_completed = True\n\n[Settings]\nhas_shown_guide = True\nlevel_based_training = False\n";

QString held_text(const QString& data_file, const QString& process, const QString& folder) {
    return QString::fromUtf8("Dữ liệu này đang được một bản Tessaro khác đang chạy mở (tiến trình %1, thư mục làm việc %2):"
                             "\n%3\n\nHai bản cùng mở một dữ liệu sẽ ghi đè lệnh và tài khoản của nhau, nên bản này không "
                             "mở dữ liệu đó và không lưu gì cho nó. Hãy đóng dữ liệu đó ở bản kia (chọn dữ liệu khác hoặc "
                             "thoát) rồi chọn lại.")
        .arg(process, folder, QDir::toNativeSeparators(data_file));
}

QString taken_text(const QString& data_file, const QString& process, const QString& folder) {
    return QString::fromUtf8("Dữ liệu này đang được một bản Tessaro khác đang chạy mở (tiến trình %1, thư mục làm việc %2):"
                             "\n%3\n\nBản này đã mở dữ liệu đó khi chưa khóa được phần lưu của nó, và bản kia đã mở nó "
                             "sau đó. Hai bản cùng mở một dữ liệu sẽ ghi đè lệnh và tài khoản của nhau, nên từ giờ bản này "
                             "không lưu gì cho nó nữa: những gì đặt ở đây sau lần lưu cuối sẽ không được lưu. Hãy đóng dữ "
                             "liệu đó ở bản kia (chọn dữ liệu khác hoặc thoát) rồi chọn lại dữ liệu này ở đây để mở nó như "
                             "bản kia đã lưu.")
        .arg(process, folder, QDir::toNativeSeparators(data_file));
}

class SavedStateLockTest : public ReplayingTest {
protected:
    QString other_working() const { return dir.path() + "/work_b"; }

    // A second program: the same per-user folder and sample files, its own working folder (its
    // first start there writes its settings).
    std::unique_ptr<ReplayingWindow> make_other() {
        if (!QFileInfo::exists(other_working() + "/user/settings.ini")) {
            QDir().mkpath(other_working() + "/user");
            write_file(other_working() + "/user/settings.ini", SETTINGS);
        }
        WindowOptions o = options();
        o.working_dir = [folder = other_working()] { return folder; };
        auto w = std::make_unique<ReplayingWindow>(std::move(o));
        w->demo_dir = demo();
        return w;
    }

    // A sample file of four days of ticks every five minutes.
    QString sample_file(const QString& name) const {
        return write_tick_file(demo() + "/" + name,
                               ticks_between(DateTime::from_fields(2024, 3, 1), DateTime::from_fields(2024, 3, 5), 5));
    }
    static bool loaded(VavororeZiz& w, const QString& file) {
        return wait_until([&] {
            return w.processor()->data() && !w.loading_session()->loader() && w.processor()->current_file() &&
                   QFileInfo(*w.processor()->current_file()) == QFileInfo(file);
        });
    }
    static std::string state_of(VavororeZiz& w, const QString& file) {
        const std::optional<QString> path = w._symbol_state_path_for_file(file);
        return path && QFileInfo::exists(*path) ? read_file(*path) : std::string();
    }
    // A per-user root where no lock file can be made: a file stands where the locks' folder goes,
    // as a full disk refuses the lock file. Removing the returned path makes room for it again.
    static QString block_lock_files() {
        const QString locks = *runtime_state_root() + "/locks";
        QDir().mkpath(*runtime_state_root());
        write_file(locks, "not a folder");
        return locks;
    }
    // A booking of 0.01 lot on the master chart; its trade id, empty when it was refused.
    static std::string book(VavororeZiz& w, const char* side) {
        if (!w.chart_list().front()->place_order(QString::fromLatin1(side), std::nullopt, std::nullopt, {}, QVariant(0.01)).ok)
            return std::string();
        return engine_of(*w.trading_desk()).positions().back().trade_id.value_or(QString()).toStdString();
    }
    // The road to a file another program took from this one, both programs in `language`: the
    // first one (its settings with `first_settings` added) loads `file` while no lock file can be
    // made, shows its chart and books a deposit and, `with_buy`, a buy, whose save meets `fault`
    // (none: it is written); room is made, and a second program loads the file, taking its lock
    // and the first one's account of it as saved. The second one is returned.
    std::unique_ptr<ReplayingWindow> take_file_from_first(const QString& file, const char* language,
                                                          const QString& first_settings = {},
                                                          std::function<int(const QString&)> fault = {},
                                                          bool with_buy = true,
                                                          std::function<void(ReplayingWindow&)> then = {}) {
        const QString settings = QString::fromUtf8(SETTINGS) + "ui_language = " + QString::fromLatin1(language) + "\n";
        write_settings(settings + first_settings);
        QDir().mkpath(other_working() + "/user");
        write_file(other_working() + "/user/settings.ini", with_every_section(settings).toStdString());
        const QString locks = block_lock_files();
        ReplayingWindow& a = make_replaying();
        a._switch_to_data_path(file, false);
        EXPECT_TRUE(loaded(a, file));
        show_chart_from_march_2();
        take_shown_popups();
        EXPECT_TRUE(a.trading_desk()->add_funds(500.0, DateTime::from_fields(2024, 3, 2)).ok);
        if (with_buy) {
            EXPECT_FALSE(book(a, "buy").empty());
        }
        if (then) then(a);
        set_write_fault(std::move(fault));
        EXPECT_TRUE(booked_saves_written(a));
        set_write_fault({});
        QFile::remove(locks);
        std::unique_ptr<ReplayingWindow> b = make_other();
        EXPECT_TRUE(wait_until([&] { return b->startup_ready_announced(); }));
        b->_switch_to_data_path(file, false);
        EXPECT_TRUE(loaded(*b, file));
        EXPECT_TRUE(wait_until([&] { return !b->restore_runs().under_way(); }));
        EXPECT_TRUE(saves_written(*b));
        return b;
    }
    // The sections of the settings file at `path` that carry the account, as its text has them
    // (without the blank lines after them, which follow the sections' order).
    static std::string account_sections(const QString& path) {
        const std::string text = read_file(path);
        std::string out;
        for (const char* name : {"[Funding]\n", "[BacktestState]\n"}) {
            const size_t at = text.find(name);
            if (at == std::string::npos) {
                out += std::string(name) + "(none)\n";
                continue;
            }
            std::string section = text.substr(at, text.find("\n[", at) - at);
            while (section.ends_with('\n')) section.pop_back();
            out += section + "\n\n";
        }
        return out;
    }
    // The one notice the first window `a` shows once another program took `file`: its words, as
    // `language` gives them.
    QString taken_notice_of(VavororeZiz& a, const QString& file, const char* language) const {
        const QStringList notices = take_popups(a);
        EXPECT_EQ(notices.size(), 1) << notices.join("\n").toStdString();
        const QString notice = notices.value(0);
        if (std::string_view(language) == "vi") {
            EXPECT_EQ(notice, taken_text(file, QString::number(QCoreApplication::applicationPid()),
                                         QDir::toNativeSeparators(other_working())));
        } else {
            EXPECT_TRUE(notice.startsWith("This data is open in another running copy of Tessaro")) << notice.toStdString();
        }
        return notice;
    }
    // What of the window's account of `file` shows and is on disk: its figures and records, the
    // account's sections of its settings.ini, and the file's saved state without its save mark
    // (the other program, which holds the file, may save it again meanwhile).
    struct AccountMark {
        QStringList account;
        std::string settings;
        QString state;
        bool operator==(const AccountMark&) const = default;
    };
    AccountMark account_mark(VavororeZiz& w, const QString& file) const {
        const TradingSystem& engine = engine_of(*w.trading_desk());
        AccountMark mark{{QString::number(engine.account_balance, 'f', 2), QString::number(engine.total_deposited, 'f', 2),
                          QString::number(engine.funding_history().size()),
                          QString::number(engine.trade_history().size())},
                         account_sections(settings_path()),
                         QString::fromStdString(state_of(w, file))
                             .remove(QRegularExpression(QStringLiteral("^save_mark = .*\n"),
                                                        QRegularExpression::MultilineOption))};
        for (const PositionRecord& p : engine.positions()) mark.account << p.trade_id.value_or(QString());
        return mark;
    }
    // Once the first window's saves are done, its account of `file` is still `before`; then both
    // programs go.
    void expect_untouched_then_close(const AccountMark& before, const QString& file, std::unique_ptr<ReplayingWindow>& b) {
        EXPECT_TRUE(saves_written(*replaying));
        const AccountMark after = account_mark(*replaying, file);
        EXPECT_EQ(after.account, before.account);
        EXPECT_EQ(after.settings, before.settings);
        EXPECT_EQ(after.state, before.state);
        EXPECT_TRUE(b->close());
        b.reset();
        replaying->reset_app();
        replaying.reset();
    }
};

TEST_F(SavedStateLockTest, ASecondProgramIsToldWhichProgramHoldsTheFileAndSavesNothingOverItsAccount) {
    write_settings(SETTINGS);
    const QString file = sample_file("XAUUSD_demo.parquet");
    const QString other_file = sample_file("EURUSD_demo.parquet");
    const QString pid = QString::number(QCoreApplication::applicationPid());

    // The first program books a deposit and a buy on the sample file and saves them.
    ReplayingWindow& a = make_replaying();
    a._switch_to_data_path(file, false);
    ASSERT_TRUE(loaded(a, file));
    ASSERT_NO_FATAL_FAILURE(show_chart_from_march_2());
    take_shown_popups();
    const ActionResult funded = engine_of(*a.trading_desk()).add_funds(500.0, DateTime::from_fields(2024, 3, 2));
    ASSERT_TRUE(funded.ok) << funded.message.toStdString();
    ChartWidget* master = a.chart_list().front();
    ASSERT_TRUE(master->place_order(QStringLiteral("buy"), std::nullopt, std::nullopt, {}, QVariant(0.01)).ok);
    const QString booked = engine_of(*a.trading_desk()).positions().front().trade_id.value_or(QString());
    ASSERT_FALSE(booked.isEmpty());
    a.save_symbol_state_for_current_file(true);
    a.save_workspace_v2(true, true);
    const std::string saved = state_of(a, file);
    ASSERT_NE(saved.find(booked.toStdString()), std::string::npos);

    // The second program picks the same file: told which program and working folder hold it, it
    // loads nothing, and its saves write nothing for the file.
    std::unique_ptr<ReplayingWindow> b = make_other();
    ASSERT_TRUE(wait_until([&] { return b->startup_ready_announced(); }));
    take_shown_popups();
    b->_switch_to_data_path(file, false);
    EXPECT_EQ(take_shown_popups(), QStringList({held_text(file, pid, QDir::toNativeSeparators(working()))}));
    EXPECT_FALSE(b->processor()->current_file());
    EXPECT_TRUE(b->chart_list().empty());
    b->save_symbol_state_for_current_file(true);
    b->save_workspace_v2(true, true);
    EXPECT_EQ(state_of(*b, file), saved);

    // The first program loads another file: this one is free, and the second finds the first's
    // account in it. The first is now told the second holds it.
    a._switch_to_data_path(other_file, false);
    ASSERT_TRUE(loaded(a, other_file));
    take_shown_popups();
    b->_switch_to_data_path(file, false);
    ASSERT_TRUE(loaded(*b, file));
    ASSERT_TRUE(wait_until([&] { return engine_of(*b->trading_desk()).positions().size() == 1; }));
    EXPECT_EQ(engine_of(*b->trading_desk()).positions().front().trade_id, booked);
    take_shown_popups();
    a._switch_to_data_path(file, false);
    EXPECT_EQ(take_shown_popups(), QStringList({held_text(file, pid, QDir::toNativeSeparators(other_working()))}));
    EXPECT_TRUE(a.processor()->current_file() && QFileInfo(*a.processor()->current_file()) == QFileInfo(other_file));

    // The second program closes: the file is the first's to load again. Its next start names the
    // file as its last one and is told, and loads nothing of it.
    ASSERT_TRUE(b->close());
    b.reset();
    a._switch_to_data_path(file, false);
    ASSERT_TRUE(loaded(a, file));
    ASSERT_TRUE(wait_until([&] { return engine_of(*a.trading_desk()).positions().size() == 1; }));
    take_shown_popups();
    ASSERT_NE(read_file(other_working() + "/user/settings.ini").find("last_file = XAUUSD_demo.parquet\n"), std::string::npos);
    std::unique_ptr<ReplayingWindow> again = make_other();
    const QString told = held_text(file, pid, QDir::toNativeSeparators(working()));
    QStringList seen;
    EXPECT_TRUE(wait_until([&] {
        seen << take_shown_popups();
        return again->startup_ready_announced() && seen.contains(told);
    })) << seen.join("\n").toStdString();
    EXPECT_EQ(seen, QStringList({told}));
    EXPECT_FALSE(again->processor()->current_file());
    EXPECT_TRUE(again->chart_list().empty());
    ASSERT_TRUE(again->close());
    again.reset();
    EXPECT_NE(state_of(a, file).find(booked.toStdString()), std::string::npos);
}

// A per-user root where no lock file can be made (a file stands where the locks' folder goes, as a
// full disk refuses the lock file), then room for it again: the first program loaded the file
// without its lock and asks for it before each save of the file. Taken before a second program
// comes, the second is told and loads nothing; taken first by the second program, which has its
// own account of the file since, the first is told once that it saves nothing more of it, and
// saves nothing over the second's bookings; picked again, the file comes back as the second saved
// it, and is the first's to save. Nothing either program saved is lost.
TEST_F(SavedStateLockTest, AFileLoadedWithoutItsLockAsksForItAgainBeforeEachSave) {
    write_settings(SETTINGS);
    const QString file = sample_file("XAUUSD_demo.parquet");
    const QString pid = QString::number(QCoreApplication::applicationPid());
    const auto show_chart = [](VavororeZiz& w) {
        w.start_date_field()->setDateTime(TimeUtils::to_qdatetime(DateTime::from_fields(2024, 3, 2)));
        w.update_chart_button()->click();
        return wait_until([&] { return !w.chart_list().empty() && w.chart_list().front()->isVisible(); });
    };
    const auto ids = [](VavororeZiz& w) {
        std::vector<std::string> out;
        for (const PositionRecord& p : engine_of(*w.trading_desk()).positions())
            out.push_back(p.trade_id.value_or(QString()).toStdString());
        return out;
    };
    const auto holds = [](const std::string& saved, const std::string& id) { return saved.find(id) != std::string::npos; };

    for (const bool second_first : {false, true}) {
        SCOPED_TRACE(second_first ? "the second program takes the file first" : "the first saves before the second comes");
        const QTemporaryDir state_root;
        const ScopedEnv own_root("LOCALAPPDATA", state_root.path());
        // Each row starts both programs afresh, with no last file to restore.
        write_settings(SETTINGS);
        QDir().mkpath(other_working() + "/user");
        write_file(other_working() + "/user/settings.ini", with_every_section(QString::fromUtf8(SETTINGS)).toStdString());
        const QString locks = block_lock_files();

        ReplayingWindow& a = make_replaying();
        a._switch_to_data_path(file, false);
        ASSERT_TRUE(loaded(a, file));
        ASSERT_TRUE(show_chart(a));
        take_shown_popups();
        // While no lock file can be made, a booking is saved as the load was: without one.
        ASSERT_TRUE(engine_of(*a.trading_desk()).add_funds(500.0, DateTime::from_fields(2024, 3, 2)).ok);
        const std::string first_buy = book(a, "buy");
        ASSERT_TRUE(booked_saves_written(a));
        ASSERT_TRUE(holds(state_of(a, file), first_buy));
        EXPECT_FALSE(QFileInfo(locks).isDir());
        QFile::remove(locks);

        std::unique_ptr<ReplayingWindow> b = make_other();
        ASSERT_TRUE(wait_until([&] { return b->startup_ready_announced(); }));
        take_shown_popups();
        if (!second_first) {
            // The first program's next save takes the lock before it writes.
            const std::string second_buy = book(a, "buy");
            ASSERT_TRUE(booked_saves_written(a));
            EXPECT_TRUE(take_shown_popups().isEmpty());
            const std::string saved = state_of(a, file);
            EXPECT_TRUE(holds(saved, first_buy) && holds(saved, second_buy)) << saved;
            b->_switch_to_data_path(file, false);
            EXPECT_EQ(take_shown_popups(), QStringList({held_text(file, pid, QDir::toNativeSeparators(working()))}));
            EXPECT_FALSE(b->processor()->current_file());
            b->save_symbol_state_for_current_file(true);
            b->save_workspace_v2(true, true);
            ASSERT_TRUE(b->close());
            b.reset();
            EXPECT_EQ(state_of(a, file), saved);
        } else {
            b->_switch_to_data_path(file, false);
            ASSERT_TRUE(loaded(*b, file));
            ASSERT_TRUE(wait_until([&] { return ids(*b) == std::vector<std::string>{first_buy}; }));
            EXPECT_TRUE(take_shown_popups().isEmpty());
            // The first program's next booking asks for the lock before it books and finds the
            // second holding the file: refused, told once, and nothing of it goes over the second's
            // account.
            const std::string before_refusal = state_of(a, file);
            EXPECT_TRUE(book(a, "buy").empty());
            ASSERT_TRUE(booked_saves_written(a));
            EXPECT_EQ(take_shown_popups(), QStringList({taken_text(file, pid, QDir::toNativeSeparators(other_working()))}));
            EXPECT_EQ(ids(a), std::vector<std::string>{first_buy});
            EXPECT_EQ(state_of(a, file), before_refusal);
            ASSERT_TRUE(show_chart(*b));
            take_shown_popups();
            const std::string sell = book(*b, "sell");
            ASSERT_TRUE(booked_saves_written(*b));
            ASSERT_TRUE(b->close());
            b.reset();
            const std::string by_second = state_of(a, file);
            EXPECT_TRUE(holds(by_second, first_buy) && holds(by_second, sell)) << by_second;
            // The first program's later saves write nothing of the file, and tell nothing again;
            // a booking there is refused with the notice's words.
            a.save_symbol_state_for_current_file(true);
            a.save_workspace_v2(true, true);
            const ActionResult refused =
                a.chart_list().front()->place_order(QStringLiteral("buy"), std::nullopt, std::nullopt, {}, QVariant(0.01));
            EXPECT_EQ(refused, ActionResult::failure(taken_text(file, pid, QDir::toNativeSeparators(other_working()))));
            ASSERT_TRUE(booked_saves_written(a));
            EXPECT_EQ(state_of(a, file), by_second);
            EXPECT_TRUE(take_shown_popups().isEmpty());
            // Picked again, the file comes back as the second program saved it, and the first's
            // bookings on it are saved again.
            a._switch_to_data_path(file, false);
            ASSERT_TRUE(loaded(a, file));
            ASSERT_TRUE(wait_until([&] { return ids(a) == std::vector<std::string>{first_buy, sell}; }));
            if (a.chart_list().empty()) {
                ASSERT_TRUE(show_chart(a));
            }
            take_shown_popups();
            const std::string later_buy = book(a, "buy");
            ASSERT_TRUE(booked_saves_written(a));
            const std::string saved = state_of(a, file);
            EXPECT_TRUE(holds(saved, sell) && holds(saved, later_buy)) << saved;
            EXPECT_TRUE(take_shown_popups().isEmpty());
        }
        replaying->reset_app();
        replaying.reset();
    }
}

// From the notice that another program took the file on, the first window books nothing more on
// it, whatever the trader does: the replay stops, and Play, a step on, a deposit and an order are
// refused with the notice's words, so nothing of the file's account changes in the window, in its
// settings.ini or in the file's saved state (the other program's now).
TEST_F(SavedStateLockTest, FromTheTakenNoticeOnPlayAndEveryBookingOnTheFileAreRefusedWithItsWords) {
    const QString file = sample_file("XAUUSD_demo.parquet");
    for (const char* language : {"vi", "en"}) {
        SCOPED_TRACE(language);
        const QTemporaryDir state_root;
        const ScopedEnv own_root("LOCALAPPDATA", state_root.path());
        std::unique_ptr<ReplayingWindow> b = take_file_from_first(file, language, "one_click_trading = True\n");
        ReplayingWindow& a = *replaying;
        ASSERT_TRUE(wait_until([&] { return engine_of(*b->trading_desk()).positions().size() == 1; }));
        take_popups(a);
        ChartWidget* master = a.chart_list().front();

        // The first window's next booking, its Play, asks for the lock first and finds the file
        // taken: the replay does not start, and the notice is told.
        a.run_pause_button()->click();
        const QString notice = taken_notice_of(a, file, language);
        EXPECT_FALSE(master->is_backtest_running()) << "the replay does not start";

        const AccountMark before = account_mark(a, file);
        const std::optional<DateTime> replay_before = master->current_time();

        QStringList funding;
        a.set_dialog(&WindowDialogs::funding_amount_dialog, [](const AmountPromptRequest&) { return std::optional(5.0); });
        a.set_dialog(&WindowDialogs::funding_result_box, [&funding](bool ok, const QString& title, const QString& text) {
            funding << QString(ok ? "ok|" : "refused|") + title + "|" + text;
        });
        QAction* deposit = a.wallet_actions()->actions().front();
        ASSERT_EQ(deposit->text(), ui_text("  Nạp Tiền").trimmed());
        deposit->trigger();
        EXPECT_EQ(funding, QStringList{"refused|" + ui_text("Nạp Vốn Thất Bại") + "|" + notice});

        EXPECT_EQ(message_boxes_while([&] { a.buy_button()->click(); }, true),
                  QStringList{ui_text("Lỗi đặt lệnh") + "|" + notice});

        // A pending order placed (through the writer the order dialogs call) is refused with the
        // same words and not listed; one that stands (put back as a restore puts it back) is not
        // cancelled from the window.
        const double bid = master->last_close_price().value_or(2000.0);
        master->add_pending_order(QStringLiteral("buy_limit"), bid - 5.0, 0.01, QVariant(), QVariant(), false, 0.0,
                                  nullptr);
        EXPECT_TRUE(master->pending_orders().empty()) << "the pending order was listed";
        EXPECT_EQ(take_popups(a), QStringList{notice});
        PendingOrder standing;
        standing.type = QStringLiteral("buy_limit");
        standing.price = bid - 5.0;
        standing.lot_size = 0.01;
        if (replay_before) standing.time = *replay_before;
        ASSERT_EQ(master->restore_pending_orders({standing}), 0);
        ASSERT_EQ(master->pending_orders().size(), 1u);
        a.cancel_pending_order(0);
        EXPECT_EQ(master->pending_orders().size(), 1u) << "the pending order was cancelled";
        EXPECT_EQ(take_popups(a), QStringList{notice});

        for (QAbstractButton* replay : {static_cast<QAbstractButton*>(a.run_pause_button()),
                                        static_cast<QAbstractButton*>(a.forward_button())}) {
            replay->click();
            EXPECT_EQ(take_popups(a), QStringList{notice});
            EXPECT_FALSE(master->is_backtest_running());
            EXPECT_EQ(master->current_time(), replay_before);
        }
        expect_untouched_then_close(before, file, b);
    }
}

// A file loaded while its lock could not be made, then taken by a second program, the first window
// told nothing yet: its next deposit or order asks for the lock before it books, finds the file
// taken and is refused with the notice's words; the notice is told, and nothing of the booking
// reaches the window's account, its settings.ini or the file's saved state. Asked only at the
// booking's save, the deposit was told done and counted in settings.ini, the order booked, before
// the notice came.
TEST_F(SavedStateLockTest, TheFirstBookingAfterTheFileWasTakenIsRefusedBeforeAnythingOfItIsBooked) {
    const QString file = sample_file("XAUUSD_demo.parquet");
    enum class Booking { deposit, order };
    for (const Booking booking : {Booking::deposit, Booking::order}) {
        for (const char* language : {"vi", "en"}) {
            SCOPED_TRACE(std::string(booking == Booking::deposit ? "a deposit, " : "an order, ") + language);
            const QTemporaryDir state_root;
            const ScopedEnv own_root("LOCALAPPDATA", state_root.path());
            std::unique_ptr<ReplayingWindow> b = take_file_from_first(file, language, "one_click_trading = True\n");
            ReplayingWindow& a = *replaying;
            ASSERT_TRUE(wait_until([&] { return engine_of(*b->trading_desk()).positions().size() == 1; }));
            take_popups(a);
            ASSERT_FALSE(a.loaded_file_taken());
            const AccountMark before = account_mark(a, file);

            QStringList told;
            if (booking == Booking::deposit) {
                a.set_dialog(&WindowDialogs::funding_amount_dialog, [](const AmountPromptRequest&) { return std::optional(5.0); });
                a.set_dialog(&WindowDialogs::funding_result_box, [&told](bool ok, const QString& title, const QString& text) {
                    told << QString(ok ? "ok|" : "refused|") + title + "|" + text;
                });
                a.wallet_actions()->actions().front()->trigger();
            } else {
                told = message_boxes_while([&] { a.buy_button()->click(); }, true);
            }
            const QString notice = taken_notice_of(a, file, language);
            EXPECT_EQ(told, QStringList{booking == Booking::deposit ? "refused|" + ui_text("Nạp Vốn Thất Bại") + "|" + notice
                                                                    : ui_text("Lỗi đặt lệnh") + "|" + notice});
            EXPECT_TRUE(a.loaded_file_taken());
            expect_untouched_then_close(before, file, b);
        }
    }
}

// A running replay of a file another program took, the window told nothing yet, reaches the tick
// where the account falls to its floor or where the buy's stop loss is hit: the stop-out or the
// exit asks for the lock first, finds the file taken and books nothing. The position stays open,
// no margin call is counted, the notice is told as for Play and the replay stops; settings.ini and
// the file's saved state stay as they were. Before, the stop-out closed the position and counted
// the loss and the margin call in settings.ini, which no file held.
TEST_F(SavedStateLockTest, AStopOutOrAStopLossReachedOnATakenFileBooksNothingAndTellsTheNotice) {
    // Four days of ticks every five minutes whose bid falls from about 2003 to 1000 at 00:30 on
    // March 2, half an hour into the replay the chart is shown at.
    const DateTime crash = DateTime::from_fields(2024, 3, 2, 0, 30);
    frame::FramePtr rows = ticks_between(DateTime::from_fields(2024, 3, 1), DateTime::from_fields(2024, 3, 5), 5);
    {
        const std::span<const int64_t> times = rows->column("datetime").i64();
        std::vector<double> bids(rows->column("bid").f64().begin(), rows->column("bid").f64().end());
        std::vector<double> asks(bids.size());
        for (size_t i = 0; i < bids.size(); ++i) {
            if (times[i] >= crash.nanos()) bids[i] = 1000.0;
            asks[i] = bids[i] + 0.2;
        }
        std::vector<int64_t> kept(times.begin(), times.end());
        rows = frame::Frame::make({frame::Column::from_datetime("datetime", std::move(kept), frame::TimeUnit::Nanoseconds),
                                   frame::Column::from_float64("bid", std::move(bids)),
                                   frame::Column::from_float64("ask", std::move(asks)),
                                   frame::Column::from_float64("volume", std::vector<double>(times.size(), 1.0))});
    }
    const QString file = write_tick_file(demo() + "/XAUUSD_demo.parquet", rows);
    enum class Exit { stop_out, stop_loss };
    for (const Exit exit : {Exit::stop_out, Exit::stop_loss}) {
        SCOPED_TRACE(exit == Exit::stop_out ? "the stop-out" : "the stop loss");
        const QTemporaryDir state_root;
        const ScopedEnv own_root("LOCALAPPDATA", state_root.path());
        // The buy's stop set, and the replay playing, while the file is still this window's; the
        // test holds the replay's timer until the other program has taken the file.
        const auto play_held = [exit, crash](ReplayingWindow& w) {
            if (exit == Exit::stop_loss) {
                EXPECT_TRUE(w.trading_desk()->set_stop_loss(0, 1990.0));
            }
            w.run_pause_button()->click();
            ChartWidget* master = w.chart_list().front();
            EXPECT_TRUE(master->is_backtest_running());
            master->backtest_timer()->stop();
            EXPECT_LT(*master->current_time(), crash);
        };
        std::unique_ptr<ReplayingWindow> b = take_file_from_first(file, "vi", "one_click_trading = True\n", {}, true, play_held);
        ReplayingWindow& a = *replaying;
        ASSERT_TRUE(wait_until([&] { return engine_of(*b->trading_desk()).positions().size() == 1; }));
        take_popups(a);
        ASSERT_FALSE(a.loaded_file_taken());
        int reports = 0;
        a.set_dialog(&WindowDialogs::exec_stop_out_box, [&reports](QMessageBox&) { ++reports; });
        const AccountMark before = account_mark(a, file);
        ASSERT_EQ(before.account.size(), 5);
        const std::string settings_before = read_file(settings_path());

        ChartWidget* master = a.chart_list().front();
        master->backtest_timer()->start();
        ASSERT_TRUE(wait_until([&] { return a.loaded_file_taken() || !master->is_backtest_running(); }));
        taken_notice_of(a, file, "vi");
        EXPECT_TRUE(a.loaded_file_taken());
        EXPECT_FALSE(master->is_backtest_running());
        EXPECT_EQ(engine_of(*a.trading_desk()).margin_call_count, 0);
        EXPECT_TRUE(saves_written(a));
        EXPECT_EQ(reports, 0);
        EXPECT_EQ(read_file(settings_path()), settings_before);
        expect_untouched_then_close(before, file, b);
    }
}

// On a file another program took, with no order open, the trader's wipe of the file's data (gear,
// "Công cụ & Dữ liệu", "⚠ RESET TOÀN BỘ DỮ LIỆU FILE NÀY", "Có") and the practice centre's challenge
// switch, by real clicks: each is refused with the notice's words, the notice is told once, and
// nothing is written: the window's account, its settings.ini and the file's saved state stay as
// they were, the challenge does not start and the replay stays where it was. Before, the wipe
// emptied the account and told "Reset hoàn tất" while the saved state stayed, and the challenge
// started, locked at a point of a replay this window no longer saved.
TEST_F(SavedStateLockTest, TheWipeToolAndTheChallengeSwitchOnATakenFileAreRefusedWithItsWordsAndWriteNothing) {
    const QString file = sample_file("XAUUSD_demo.parquet");
    enum class Tool { wipe, challenge };
    for (const Tool tool : {Tool::wipe, Tool::challenge}) {
        for (const char* language : {"vi", "en"}) {
            SCOPED_TRACE(std::string(tool == Tool::wipe ? "the wipe, " : "the challenge switch, ") + language);
            const QTemporaryDir state_root;
            const ScopedEnv own_root("LOCALAPPDATA", state_root.path());
            std::unique_ptr<ReplayingWindow> b = take_file_from_first(file, language, {}, {}, false);
            ReplayingWindow& a = *replaying;
            take_popups(a);
            ASSERT_FALSE(a.loaded_file_taken());
            a.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&a));
            const AccountMark before = account_mark(a, file);
            ASSERT_EQ(before.account.front(), "500.00");
            ASSERT_TRUE(before.state.contains("\"amount\": 500.0")) << before.state.toStdString();
            const std::string settings_before = read_file(settings_path());
            const std::optional<DateTime> replay_before = a.chart_list().front()->current_time();

            QStringList boxes;
            if (tool == Tool::wipe) {
                const bool opened = drive_modal<SettingsDialog>(
                    [&] { QTest::mouseClick(a.settings_button(), Qt::LeftButton); },
                    [&](SettingsDialog& d) {
                        auto* tabs = d.findChild<QTabWidget*>();
                        ASSERT_TRUE(tabs);
                        for (int i = 0; i < tabs->count(); ++i)
                            if (tabs->widget(i)->isAncestorOf(d.reset_full_btn))
                                QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(i).center());
                        ASSERT_TRUE(d.reset_full_btn->isVisible());
                        boxes = boxes_accepted_while([&] { QTest::mouseClick(d.reset_full_btn, Qt::LeftButton); });
                    });
                ASSERT_TRUE(opened);
            } else {
                bool seen_hub = false;
                QTimer::singleShot(0, [&] {
                    auto* hub = qobject_cast<TrainingManagerDialog*>(QApplication::activeModalWidget());
                    if (!hub) return;
                    seen_hub = true;
                    EXPECT_TRUE(QTest::qWaitForWindowActive(hub));
                    boxes = boxes_accepted_while([&] {
                        QTest::mouseClick(hub->fund_checkbox, Qt::LeftButton, {}, QPoint(5, hub->fund_checkbox->height() / 2));
                        QTest::mouseClick(hub->apply_btn, Qt::LeftButton);
                    });
                    EXPECT_TRUE(hub->isVisible()) << "the centre stays open: nothing was applied";
                    hub->reject();
                });
                QTest::mouseClick(a.training_manager_button(), Qt::LeftButton);
                ASSERT_TRUE(seen_hub) << "the practice centre did not open";
            }
            const QString notice = taken_notice_of(a, file, language);
            ASSERT_FALSE(boxes.isEmpty());
            EXPECT_FALSE(boxes.join("\n").contains(ui_text("Reset hoàn tất"))) << boxes.join("\n").toStdString();
            EXPECT_TRUE(boxes.back().contains(QString(notice).replace("\n", "<br>")) || boxes.back().contains(notice))
                << boxes.back().toStdString();
            EXPECT_EQ(boxes.size(), tool == Tool::wipe ? 2 : 1) << boxes.join("\n").toStdString();
            EXPECT_TRUE(a.loaded_file_taken());
            EXPECT_FALSE(a.fund_challenge_on());
            EXPECT_EQ(a.chart_list().front()->current_time(), replay_before);
            // The settings dialog writes its own display settings as it opens; the centre, nothing.
            if (tool == Tool::challenge) {
                EXPECT_TRUE(saves_written(a));
                EXPECT_EQ(read_file(settings_path()), settings_before);
            }
            expect_untouched_then_close(before, file, b);
        }
    }
}

// A failed save of the file's state, then the file taken by another program, then the close: this
// window no longer saves that state, so its old failure is not asked about again with its old
// cause, and no retry is offered for it. While a booking of the session had not reached the disk
// the close says what is lost and why, offering a retry only for a part a retry can still write
// (settings.ini here) and naming the loss in the session mark; when the files hold every booking it
// asks nothing and leaves no mark. Taken before the close or found taken by its own save, alike.
TEST_F(SavedStateLockTest, TheCloseOffersARetryOnlyForWhatItCanStillWriteOnceTheFileIsTaken) {
    const QString file = sample_file("XAUUSD_demo.parquet");
    // The files of the data file's state, on a full disk; settings.ini beside them is written.
    const auto full = [](const QString& path) {
        return path.contains("/symbols/") || path.endsWith(".workspace.v3.json") ? ENOSPC : 0;
    };
    const auto workspace_full = [](const QString& path) { return path.endsWith(".workspace.v3.json") ? ENOSPC : 0; };
    const auto settings_refused = [](const QString& path) {
        return QFileInfo(path).fileName() == QLatin1String("settings.ini") ? EACCES : 0;
    };
    const QString taken_part = QString::fromUtf8(
        "Không lưu được lệnh và tài khoản: một bản Tessaro khác đang chạy đã mở dữ liệu này, nên bản này không lưu gì cho "
        "nó nữa.");
    const QString quit_only = taken_part + QString::fromUtf8(" Thoát mà không lưu?|Thoát không lưu");
    const struct {
        const char* name;
        std::function<int(const QString&)> booking_save;  // what the booking's save meets
        bool told_before_close;
        std::function<int(const QString&)> at_close;  // what the close's writes meet until a retry
        QStringList asked;  // the close's questions, a retry answered with room, else Quit
        bool mark_left;
        const char* language = "vi";
    } rows[] = {
        {"the booking's state on a full disk, taken before the close", full, true, {}, {quit_only}, true},
        {"the booking's state on a full disk, found taken by the close", full, false, {}, {quit_only}, true},
        {"settings.ini refused at the close too", full, true, settings_refused,
         {taken_part + QString::fromUtf8(" Không lưu được cài đặt: …. Thử lại hay thoát mà không lưu?|Thử lại,Thoát không lưu"),
          quit_only},
         true},
        {"only the workspace file failed: every booking on disk", workspace_full, true, {}, {}, false},
        {"in English", full, true, {},
         {"Orders and account could not be saved: another running copy of Tessaro opened this data, so this copy saves "
          "nothing more for it. Quit without saving?|Quit without saving"},
         true, "en"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QTemporaryDir state_root;
        const ScopedEnv own_root("LOCALAPPDATA", state_root.path());
        std::unique_ptr<ReplayingWindow> b = take_file_from_first(file, row.language, {}, row.booking_save);
        ReplayingWindow& a = *replaying;
        const std::string by_second = state_of(a, file);
        take_popups(a);
        if (row.told_before_close) {
            a.save_workspace_v2(true, true);
            ASSERT_EQ(take_popups(a).size(), 1) << "the notice";
        }
        QStringList asked;
        a.set_dialog(&WindowDialogs::exec_unsaved_close_box, [&asked](QMessageBox& box) {
            QStringList buttons;
            for (QAbstractButton* button : box.buttons()) buttons << button->text();
            const bool retry = buttons.contains(ui_text("Thử lại"));
            // The settings' cause is the system's words.
            QString text = box.text();
            text.replace(QRegularExpression(QString::fromUtf8("(Không lưu được cài đặt: ).*(\\. Thử lại hay)")), "\\1…\\2");
            asked << text + "|" + buttons.join(",");
            if (asked.size() > 4) return;  // a question that comes back for ever
            if (retry) set_write_fault({});
            for (QAbstractButton* button : box.buttons())
                if (button->text() == ui_text(retry ? "Thử lại" : "Thoát không lưu")) button->click();
        });
        set_write_fault(row.at_close);
        EXPECT_TRUE(a.close());
        set_write_fault({});
        EXPECT_EQ(asked, row.asked);
        const QString mark = working() + "/user/session.open";
        EXPECT_EQ(QFileInfo::exists(mark), row.mark_left);
        if (row.mark_left) {
            EXPECT_NE(read_file(mark).find("\norders_and_account "), std::string::npos) << read_file(mark);
        }
        EXPECT_EQ(state_of(a, file), by_second) << "the other program's account";
        replaying.reset();
        ASSERT_TRUE(b->close());
        b.reset();
        QFile::remove(mark);
    }
}

// A start refused its last file, which another program holds, keeps naming it: the settings it
// saves (at once and at its orderly close) leave `last_file` as they read it, so its next start
// tries that file again. A file the trader then picks is the last file from then on.
TEST_F(SavedStateLockTest, AStartRefusedItsLastFileKeepsNamingItUntilAnotherFileIsPicked) {
    write_settings(SETTINGS);
    const QString file = sample_file("XAUUSD_demo.parquet");
    const QString other_file = sample_file("EURUSD_demo.parquet");
    ReplayingWindow& a = make_replaying();
    a._switch_to_data_path(file, false);
    ASSERT_TRUE(loaded(a, file));
    take_shown_popups();
    QDir().mkpath(other_working() + "/user");
    write_file(other_working() + "/user/settings.ini",
               with_every_section(QString::fromUtf8(SETTINGS) + "\n[BacktestState]\nlast_file = XAUUSD_demo.parquet\n")
                   .toStdString());
    const auto last_file = [&] {
        const std::string text = read_file(other_working() + "/user/settings.ini");
        const size_t at = text.find("last_file = ");
        return at == std::string::npos ? std::string("(none)") : text.substr(at, text.find('\n', at) - at);
    };

    const QString told = held_text(file, QString::number(QCoreApplication::applicationPid()),
                                   QDir::toNativeSeparators(working()));
    for (const char* after : {"an orderly close", "another file picked"}) {
        SCOPED_TRACE(after);
        std::unique_ptr<ReplayingWindow> b = make_other();
        QStringList seen;
        ASSERT_TRUE(wait_until([&] {
            seen << take_shown_popups();
            return b->startup_ready_announced() && seen.contains(told);
        })) << seen.join("\n").toStdString();
        EXPECT_FALSE(b->processor()->current_file());
        // A settings save while nothing is loaded, as the settings dialog or a level's change makes.
        b->save_config();
        EXPECT_EQ(last_file(), "last_file = XAUUSD_demo.parquet");
        if (std::string_view(after) == "another file picked") {
            b->_switch_to_data_path(other_file, false);
            ASSERT_TRUE(loaded(*b, other_file));
            take_shown_popups();
        }
        ASSERT_TRUE(b->close());
        b.reset();
        EXPECT_EQ(last_file(), std::string_view(after) == "an orderly close" ? "last_file = XAUUSD_demo.parquet"
                                                                            : "last_file = EURUSD_demo.parquet");
    }
}

// The lock in one process and against another: a running holder is named by its process, and by
// its working folder once it noted it; a lock left by a program that was killed is taken over
// without a word; a lock let go is free, its note gone with it.
TEST(SavedStateLockClaim, AHeldLockNamesItsHolderAndAKilledHoldersLockIsTakenOver) {
    QTemporaryDir root;
    const QString lock_file = root.filePath("locks/XAUUSD_demo_0123456789.lock");
    const QString data = QStringLiteral("/data/XAUUSD_demo.parquet");

    SavedStateClaim first = claim_saved_state(lock_file, data, QStringLiteral("/work/a"));
    ASSERT_TRUE(first.lock);
    EXPECT_FALSE(first.held_by);
    const SavedStateClaim second = claim_saved_state(lock_file, data, QStringLiteral("/work/b"));
    EXPECT_FALSE(second.lock);
    EXPECT_EQ(second.held_by, (SavedStateHolder{QCoreApplication::applicationPid(), QStringLiteral("/work/a")}));
    first.lock.reset();
    EXPECT_FALSE(QFile::exists(lock_file + SAVED_STATE_HOLDER_SUFFIX));
    SavedStateClaim after = claim_saved_state(lock_file, data, QStringLiteral("/work/b"));
    EXPECT_TRUE(after.lock);
    after.lock.reset();

    // Another process that holds the lock file as the program does, without a note: its process,
    // and "?" for its folder.
    QProcess holder;
    holder.start(QStringLiteral(FOLDER_LOCK_HOLDER), {lock_file, QStringLiteral("30000")});
    ASSERT_TRUE(holder.waitForStarted(5000));
    ASSERT_TRUE(holder.waitForReadyRead(5000));
    const SavedStateClaim against = claim_saved_state(lock_file, data, QStringLiteral("/work/b"));
    EXPECT_FALSE(against.lock);
    ASSERT_TRUE(against.held_by);
    EXPECT_EQ(against.held_by->pid, holder.processId());
    EXPECT_FALSE(against.held_by->working_folder);
    EXPECT_EQ(saved_state_held_text(data, *against.held_by),
              held_text(data, QString::number(holder.processId()), QStringLiteral("?")));
    set_ui_language("en");
    EXPECT_EQ(saved_state_held_text(data, *against.held_by),
              QString("This data is open in another running copy of Tessaro (process %1, working folder ?):\n%2\n\nTwo "
                      "copies with one data file open overwrite each other's orders and account, so this copy does not "
                      "open it and saves nothing for it. Close it in the other copy (pick other data or quit) and pick "
                      "it again.")
                  .arg(holder.processId())
                  .arg(ui_data(QDir::toNativeSeparators(data))));
    EXPECT_EQ(saved_state_taken_text(data, *against.held_by),
              QString("This data is open in another running copy of Tessaro (process %1, working folder ?):\n%2\n\nThis "
                      "copy opened it while its saved state could not be locked, and the other copy opened it "
                      "afterwards. Two copies with one data file open overwrite each other's orders and account, so "
                      "from now on this copy saves nothing for it: what was booked here after the last save is not "
                      "saved. Close it in the other copy (pick other data or quit), then pick this data again here to "
                      "open it as the other copy saved it.")
                  .arg(holder.processId())
                  .arg(ui_data(QDir::toNativeSeparators(data))));
    set_ui_language("vi");
    EXPECT_EQ(saved_state_taken_text(data, *against.held_by),
              taken_text(data, QString::number(holder.processId()), QStringLiteral("?")));
    holder.kill();
    ASSERT_TRUE(holder.waitForFinished(5000));

    // Killed: its lock file stays behind, and holds nothing.
    ASSERT_TRUE(QFile::exists(lock_file));
    const SavedStateClaim taken_over = claim_saved_state(lock_file, data, QStringLiteral("/work/b"));
    EXPECT_TRUE(taken_over.lock);
    EXPECT_FALSE(taken_over.held_by);
}

}  // namespace
}  // namespace tessaro::test
