// A damaged value in a data file's saved state, as the trader meets it at the next start of the
// real window: the value is refused, the account comes back without it and the notice says what
// it lacks; nothing is closed, called or locked on that account before the trader plays on, and
// playing on does not stop out an account that lacks a part until the trader moves money on it.
// What one file lacked and the other gave back whole is not told.

#include "data_loading_fixtures.h"

#include "app/account_bar/account_bar.h"
#include "app/account_bar/account_figures.h"
#include "app/workspace_store/workspace_store.h"
#include "common/desk_seam.h"
#include "common/window_save_seam.h"
#include "persistence/file_write.h"
#include "persistence/runtime_state.h"
#include "persistence/save_mark.h"
#include "platform/ini/ini_file.h"
#include "platform/ini/ini_text.h"
#include "support/clock.h"
#include "support/json.h"
#include "support/time_utils.h"
#include "support/ui_language.h"
#include "support/ui_text.h"
#include "trading/capital_discipline.h"
#include "trading/currency_converter.h"
#include "trading/trading_desk.h"
#include "trading/trading_system.h"

#include <QDialog>
#include <QImage>
#include <QTimer>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <map>
#include <mutex>

namespace tessaro::test {
namespace {

DateTime at(int y, int mo, int d, int h = 0, int mi = 0) { return DateTime::from_fields(y, mo, d, h, mi); }

const QString DATA_NAME = QStringLiteral("XAUUSD_restore.parquet");

// The account both files keep: a deposit of 1 000 $, a closed trade of +1.50 $ and two open
// positions that together stand 0.40 $ down at the saved replay time; `@EXTRA` stands for a third
// position and `@AMOUNT` for the deposit.
std::string account_text(const std::string& extra_position, const std::string& amount) {
    return R"("positions": [{"idx": 0, "trade_id": "a1", "asset": "XAUUSD", "type": "buy", "open_price": 2005.0, )"
           R"("open_time": "2024-03-05T10:00:00", "lot_size": 0.01, "status": "open"}, )"
           R"({"idx": 1, "trade_id": "b2", "asset": "XAUUSD", "type": "sell", "open_price": 2004.8, )"
           R"("open_time": "2024-03-05T11:00:00", "lot_size": 0.01, "status": "open"})" +
           extra_position + "]@" +
           R"("trade_history": [{"type": "buy", "open_price": 2000.0, "lot_size": 0.01, "open_time": )"
           R"("2024-03-05T08:30:00", "close_time": "2024-03-05T09:00:00", "close_price": 2001.5, "profit": 1.5, )"
           R"("asset": "XAUUSD"}]@)"
           R"("funding_history": [{"type": "Nạp vốn", "amount": )" +
           amount + R"(, "time": "2024-03-05T08:00:00", "balance_after": 1000.0}]@)";
}

std::vector<std::string> account_parts(const std::string& extra_position, const std::string& amount) {
    std::vector<std::string> parts;
    std::string text = account_text(extra_position, amount);
    for (size_t at = text.find('@'); at != std::string::npos; at = text.find('@')) {
        parts.push_back(text.substr(0, at));
        text.erase(0, at + 1);
    }
    return parts;  // "positions": [...], "trade_history": [...], "funding_history": [...]
}

// The per-file state, its lists as INI values.
std::string state_file(const std::string& extra_position, const std::string& amount) {
    const std::vector<std::string> parts = account_parts(extra_position, amount);
    const auto value = [](const std::string& part) { return part.substr(part.find('[')); };
    return "[BacktestState]\nlast_current_time = 2024-03-05T12:00:00\ndisplay_vietnam_time_at_save = false\n"
           "last_timeframe = M5\nlast_file = " + DATA_NAME.toStdString() + "\npositions = " + value(parts[0]) +
           "\ntrade_history = " + value(parts[1]) + "\n\n[AccountState]\nfunding_history = " + value(parts[2]) +
           "\naccount_balance = 1001.5\npeak_balance = 1001.5\nmax_drawdown = 0.0\n\n";
}

// The workspace file; `lists` says which of the account's lists it holds.
std::string workspace_file(const std::string& extra_position, const std::string& amount,
                           const std::vector<int>& lists = {0, 1, 2}) {
    const std::vector<std::string> parts = account_parts(extra_position, amount);
    std::string account;
    for (int list : lists) account += parts[size_t(list)] + ", ";
    return R"({"schema_version": 3, "state_namespace": "runtime_state_v10", "file_name": ")" + DATA_NAME.toStdString() +
           R"(", "display_vietnam_time_at_save": false, "replay": {"current_time": "2024-03-05T12:00:00"}, )"
           R"("account": {)" + account +
           R"("account_balance": 1001.5, "peak_balance": 1001.5, "max_drawdown": 0.0}})";
}

// A stop-out's report box, as the trader would meet it.
struct StopOuts {
    int shown = 0;
};

class DamagedSavedValueTest : public ReplayingTest {
protected:
    void SetUp() override {
        ReplayingTest::SetUp();
        // Three days of ticks every five minutes from 2024-03-04: at the saved replay time,
        // 2024-03-05 12:00, the bid is 2004.32 and the ask 2004.52.
        data_file = write_tick_file(data_dir() + "/" + DATA_NAME, ticks_between(at(2024, 3, 4), at(2024, 3, 7), 5));
    }

    // The saved state files of the data file under the per-user state root in force.
    QString state_path() const {
        return *runtime_state_root() + "/symbols/" + runtime_state_key(data_file) + SYMBOL_STATE_SUFFIX;
    }
    QString workspace_path() const {
        return *runtime_state_root() + "/workspaces/" + runtime_state_key(data_file) + WORKSPACE_FILE_SUFFIX;
    }
    void store(const QString& path, const std::string& text) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        write_file(path, text);
    }

    // The next start of the program on the data file worked with last, until its restore and the
    // refreshes that follow it ran; the stop-out boxes it shows are counted.
    ReplayingWindow& start(StopOuts& stop_outs, const QString& language = QStringLiteral("vi"),
                           const QString& more_settings = QString()) {
        write_settings(settings_saved_as(
            "[User]\nsurvey_completed = True\n\n[Settings]\nhas_shown_guide = True\nui_language = " + language +
            "\nlevel_based_training = False\ndisplay_vietnam_time = False\n\n[BacktestState]\nlast_file = " + data_name +
            "\n" + more_settings));
        return start_on_settings(stop_outs);
    }
    // The next start on the settings.ini the working folder holds.
    ReplayingWindow& start_on_settings(StopOuts& stop_outs) {
        WindowOptions o = options();
        o.dialogs.exec_stop_out_box = [&stop_outs](QMessageBox&) { ++stop_outs.shown; };
        replaying = std::make_unique<ReplayingWindow>(std::move(o));
        replaying->demo_dir = demo();
        ReplayingWindow& w = *replaying;
        EXPECT_TRUE(wait_until([&] { return w.startup_ready_announced() && !w.restore_runs().under_way(); }));
        // The restore's later refreshes (the tables' and the account bar's), and one more of the
        // account bar, as its timer or any booking would make before Play.
        run_loop_until([] { return false; }, 400);
        w.account_bar_view()->update_equity_label();
        run_loop_until([] { return false; }, 50);
        return w;
    }

    // Drops the window as a kill leaves it; the next start has no unsaved close to tell of.
    void drop() {
        if (!replaying) return;
        replaying->pause_replay();
        QFile::remove(replaying->_session_mark_path());
        replaying.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QString data_name = DATA_NAME;
    QString data_file;
    // settings.ini as the next start finds it, from the text the program would have written.
    std::function<QString(const QString&)> settings_saved_as = [](const QString& text) { return text; };
};

std::vector<std::string> trade_ids(const TradingSystem& engine) {
    std::vector<std::string> ids;
    for (const PositionRecord& p : engine.positions()) ids.push_back(p.trade_id.value_or(QString()).toStdString());
    return ids;
}

// The notice of a refused value names where the original was kept, a path longer than the box is
// wide on a laptop's screen: in both languages the box shows the whole path on lines of its own
// width, its words whole, and no line runs into the box's margins on either side.
TEST_F(DamagedSavedValueTest, TheNoticeShowsALongPathOfTheKeptOriginalWhole) {
    for (const char* language : {"vi", "en"}) {
        SCOPED_TRACE(language);
        const QTemporaryDir state_root;
        const ScopedEnv own_root("LOCALAPPDATA", state_root.path());
        // A data file with a long name: the kept copy's name is longer than a line of the box.
        data_name = QStringLiteral("XAUUSD_ticks_from_the_broker_for_the_whole_of_2024_restore.parquet");
        data_file = write_tick_file(data_dir() + "/" + data_name, ticks_between(at(2024, 3, 4), at(2024, 3, 7), 5));
        store(state_path(), QString::fromStdString(state_file("", "NaN")).replace(DATA_NAME, data_name).toStdString());
        StopOuts stop_outs;
        ReplayingWindow& w = start(stop_outs, QString::fromLatin1(language));
        w.showNormal();
        w.resize(1366, 768);
        std::vector<CustomPopup*> popups = shown_popups();
        ASSERT_EQ(popups.size(), 1u);
        CustomPopup& popup = *popups.front();
        run_loop_until([] { return false; }, 50);
        auto* label = popup.findChild<QLabel*>(QStringLiteral("msg"));
        ASSERT_NE(label, nullptr);
        const QString path = state_path() + ".rejected";
        const QString shown = label->text().remove(QChar(0x200B));
        ASSERT_TRUE(shown.contains(path)) << shown.toStdString();
        ASSERT_GT(label->fontMetrics().horizontalAdvance(path), label->contentsRect().width()) << "the path fits a line";

        // Every word that is no path stands whole: nothing may break it.
        for (const QString& word : shown.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
            if (!word.contains(QLatin1Char('/'))) {
                EXPECT_TRUE(label->text().contains(word)) << word.toStdString();
            }
        }
        // The label's text drawn as the label draws it, at the width of its text's room but
        // without the label's cut there: no line runs past the room on either side.
        const QRect room = label->contentsRect();
        constexpr int BESIDE_PX = 300;
        QImage drawn(room.width() + 2 * BESIDE_PX, room.height(), QImage::Format_ARGB32);
        drawn.fill(Qt::transparent);
        {
            QPainter painter(&drawn);
            painter.setFont(label->font());
            painter.setPen(Qt::black);
            painter.drawText(QRect(BESIDE_PX, 0, room.width(), room.height()),
                             int(label->alignment()) | Qt::TextWordWrap | Qt::TextDontClip, label->text());
        }
        int beside = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                if (x < BESIDE_PX - 1 || x > BESIDE_PX + room.width()) beside += qAlpha(drawn.pixel(x, y)) != 0;
        EXPECT_EQ(beside, 0) << "pixels of text past the edges of the lines, which the label cuts";
        take_shown_popups();
        drop();
    }
}

// A refused deposit (in either file) and a third position with a negative price or a huge lot:
// after the start both whole positions are there and nothing is closed, called or locked, though
// the account shown without the deposit is below the stop-out floor; the replay is paused and the
// notice says what the account lacks. Playing on (Play, or one candle on) ends the restore's hold,
// but the account that lacks a part is still not stopped out: the trader is told so.
TEST_F(DamagedSavedValueTest, ARestoreThatRefusedPartOfTheAccountClosesNothingBeforeThePlayerPlaysOn) {
    enum class Damaged { state, workspace };
    enum class PlayOn { play, one_candle };
    struct Row {
        const char* name;
        Damaged in;
        std::string extra_position;
        std::string amount;
        const char* refused;  // the notice's line for the refused value, before the copy's place
        const char* lacks;
        bool balance_lacks;  // the balance shown lacks the refused value (and is below the floor)
        PlayOn play_on = PlayOn::play;
        const char* state_refused = nullptr;  // the per-file state's own line, when it refused it too
    };
    const Row rows[] = {
        {"a deposit of NaN in the per-file state", Damaged::state, "", "NaN",
         "mục funding_history[1].amount không phải là số hữu hạn (NaN)", "khoản nạp/rút vốn thứ 1", true},
        {"a deposit of \"abc\" in the workspace", Damaged::workspace, "", R"("abc")",
         "mục account.funding_history[1].amount không phải là số hữu hạn (\"abc\")", "khoản nạp/rút vốn thứ 1", true,
         PlayOn::one_candle, "mục funding_history[1].amount không phải là số hữu hạn (\"abc\")"},
        {"a negative price in the per-file state", Damaged::state,
         R"(, {"idx": 2, "trade_id": "c3", "asset": "XAUUSD", "type": "sell", "open_price": -5.0, )"
         R"("open_time": "2024-03-05T11:30:00", "lot_size": 0.01, "status": "open"})",
         "1000.0", "mục positions[3].open_price nằm ngoài khoảng hợp lệ (-5.0)", "vị thế đang mở thứ 3", false},
        {"a huge lot in the workspace", Damaged::workspace,
         R"(, {"idx": 2, "trade_id": "c3", "asset": "XAUUSD", "type": "buy", "open_price": 2005.0, )"
         R"("open_time": "2024-03-05T11:30:00", "lot_size": 1e300, "status": "open"})",
         "1000.0", "mục account.positions[3].lot_size nằm ngoài khoảng hợp lệ (1e+300)", "vị thế đang mở thứ 3", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QTemporaryDir state_root;
        const ScopedEnv own_root("LOCALAPPDATA", state_root.path());
        QString damaged_path;
        if (row.in == Damaged::state) {
            damaged_path = state_path();
            store(state_path(), state_file(row.extra_position, row.amount));
        } else {
            // The per-file state holds the same deposit, so that nothing stands in for a refused one.
            damaged_path = workspace_path();
            store(state_path(), state_file("", row.amount));
            store(workspace_path(), workspace_file(row.extra_position, row.amount));
        }
        StopOuts stop_outs;
        ReplayingWindow& w = start(stop_outs);
        const TradingSystem& engine = *w.engine();

        EXPECT_EQ(trade_ids(engine), (std::vector<std::string>{"a1", "b2"}));
        EXPECT_EQ(engine.trade_history().size(), 1u);
        EXPECT_EQ(stop_outs.shown, 0);
        EXPECT_EQ(engine.margin_call_count, 0);
        EXPECT_FALSE(engine.is_margin_call_triggered);
        EXPECT_FALSE(engine.trading_lock_until);
        EXPECT_FALSE(engine.deposit_lock_until);
        EXPECT_FALSE(w.replay_running());
        // A per-file state that refused the same deposit is told too, as kept aside: the workspace's
        // copy did not stand in for it.
        const QString state_line =
            row.state_refused
                ? QString::fromUtf8("%1. Bản gốc được giữ ở %2.rejected.\n").arg(QString::fromUtf8(row.state_refused), state_path())
                : QString();
        QString told = QString::fromUtf8("Một phần dữ liệu đã lưu của file này không dùng được nên không được nạp; phần "
                                         "còn lại đã được nạp.\n%1%2. Bản gốc được giữ ở %3.rejected.\nTài khoản hiện "
                                         "thiếu: %4.\n")
                           .arg(state_line, QString::fromUtf8(row.refused), damaged_path, QString::fromUtf8(row.lacks));
        if (row.balance_lacks)
            told += QString::fromUtf8("Số dư đang hiển thị chưa tính phần thiếu này: %1.\n")
                        .arg(w.ensure_currency_converter()->format(1.5));
        told += QString::fromUtf8("Replay đang dừng; Stop Out, Margin Call và khóa giao dịch không xảy ra trước khi bạn "
                                  "bấm Chạy.");
        EXPECT_EQ(take_shown_popups(), QStringList{told});

        // The trader plays on: the account is valued as it came back.
        if (row.play_on == PlayOn::play)
            w.run_pause_button()->click();
        else
            w.forward_candles();
        // The replay moved on past the saved time with the restore's hold lifted, and the account
        // that came back lacking a part is neither closed nor called.
        ASSERT_TRUE(wait_until([&] { return w.master_replay_time() > at(2024, 3, 5, 12); }));
        w.account_bar_view()->update_equity_label();
        EXPECT_FALSE(w.restore_runs().risk_held());
        EXPECT_EQ(stop_outs.shown, 0);
        EXPECT_EQ(trade_ids(engine), (std::vector<std::string>{"a1", "b2"}));
        EXPECT_EQ(engine.margin_call_count, 0);
        const QStringList held = take_shown_popups();
        ASSERT_EQ(held.size(), 1) << held.join("|").toStdString();
        EXPECT_TRUE(held[0].startsWith(QString::fromUtf8("Tài khoản khôi phục được vẫn thiếu: %1.").arg(QString::fromUtf8(row.lacks))))
            << held[0].toStdString();
        drop();
    }
}

// The notice says what did not come back: a value the per-file state lacked is told with the
// workspace's copy that came in its place when the workspace gave that part of the account back
// whole (the original kept aside), and is told missing, with the hold, when it did not.
TEST_F(DamagedSavedValueTest, WhatTheWorkspaceGaveBackWholeIsNotToldAsMissing) {
    struct Row {
        const char* name;
        std::string state;
        std::string workspace;
        size_t funding;  // the deposits that came back
        const char* told;
        const char* stood_in;  // what the workspace gave in its place; none: told missing
    };
    const std::string nines(1000, '9');
    std::string damaged_balance = state_file("", "1000.0");
    damaged_balance.replace(damaged_balance.find("account_balance = 1001.5"), 24, "account_balance = " + nines);
    const Row rows[] = {
        {"a deposit the workspace holds", state_file("", "NaN"), workspace_file("", "1000.0"), 1,
         "mục funding_history[1].amount không phải là số hữu hạn (NaN)", "khoản nạp/rút vốn thứ 1"},
        {"a balance of a thousand digits and the figures after it, which the workspace holds", damaged_balance,
         workspace_file("", "1000.0"), 1, "mục account_balance không phải là số hữu hạn", "số liệu tài khoản account_balance"},
        {"a deposit the workspace does not hold", state_file("", "NaN"), workspace_file("", "1000.0", {0, 1}), 0,
         "mục funding_history[1].amount không phải là số hữu hạn (NaN)", nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QTemporaryDir state_root;
        const ScopedEnv own_root("LOCALAPPDATA", state_root.path());
        store(state_path(), row.state);
        store(workspace_path(), row.workspace);
        StopOuts stop_outs;
        ReplayingWindow& w = start(stop_outs);
        const TradingSystem& engine = *w.engine();
        EXPECT_EQ(trade_ids(engine), (std::vector<std::string>{"a1", "b2"}));
        EXPECT_EQ(engine.funding_history().size(), row.funding);
        // Without its deposit the account reads the balance its lists give, as the bar sums it.
        EXPECT_EQ(engine.account_balance, row.funding == 0 ? 1.5 : 1001.5);
        EXPECT_EQ(engine.peak_balance, 1001.5);
        EXPECT_EQ(stop_outs.shown, 0);
        EXPECT_EQ(read_file(state_path() + ".rejected"), row.state);
        const QStringList popups = take_shown_popups();
        ASSERT_EQ(popups.size(), 1) << popups.join("|").toStdString();
        EXPECT_TRUE(popups[0].contains(QString::fromUtf8(row.told))) << popups[0].toStdString();
        if (row.stood_in) {
            EXPECT_TRUE(popups[0].endsWith(QString::fromUtf8("Lấy từ %1, đúng như tệp đó lưu lần cuối: %2.")
                                               .arg(workspace_path(), QString::fromUtf8(row.stood_in))))
                << popups[0].toStdString();
            EXPECT_FALSE(popups[0].contains(QString::fromUtf8("Tài khoản hiện thiếu"))) << popups[0].toStdString();
        } else {
            // The account without its deposit stands below the stop-out floor, and is not
            // stopped out on it when the trader plays on.
            EXPECT_TRUE(popups[0].contains(QString::fromUtf8("Tài khoản hiện thiếu: khoản nạp/rút vốn thứ 1.")))
                << popups[0].toStdString();
            w.run_pause_button()->click();
            ASSERT_TRUE(wait_until([&] { return w.master_replay_time() > at(2024, 3, 5, 12); }));
            w.account_bar_view()->update_equity_label();
            EXPECT_EQ(stop_outs.shown, 0);
            EXPECT_EQ(trade_ids(engine), (std::vector<std::string>{"a1", "b2"}));
        }
        drop();
    }
}

// `text` with `from` replaced by `to` (once, where it stands).
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// The files with the mark of the save that wrote them. A per-file state with a mark holds the
// totals too, as every save since the marks writes them.
std::string state_with_mark(const std::string& state, const std::string& mark) {
    std::string marked = replaced(state, "last_timeframe = M5\n", "last_timeframe = M5\nsave_mark = " + mark + "\n");
    if (marked.find("total_profit") == std::string::npos)
        marked = replaced(marked, "max_drawdown = 0.0\n",
                          "max_drawdown = 0.0\ntotal_profit = 1.5\ntotal_deposited = 1000.0\ntotal_withdrawn = 0.0\n");
    return marked;
}
std::string workspace_with_mark(const std::string& workspace, const std::string& mark) {
    return replaced(workspace, R"({"schema_version")", R"({"save_mark": )" + mark + R"(, "schema_version")");
}

// The copy of `path` kept aside; empty when there is none.
std::string kept_aside(const QString& path) {
    const QString copy = path + ".rejected";
    return QFileInfo::exists(copy) ? read_file(copy) : std::string();
}

// The text of a file without its blanks, as its numbers and keys are looked for.
std::string compact(const QString& path) {
    std::string text = read_file(path);
    std::erase_if(text, [](char c) { return c == ' '; });
    return text;
}

// A value refused in one file comes back from the other when that file holds it sound: a third
// position with a huge lot, a deposit that is no number, a balance that is no number, in either
// file, with either file the later one. After the next save both files hold it. The trader is
// told which value came from the other file when the per-file state or the file the restore
// takes refused it; a damaged copy in a workspace it does not take is only kept aside. Damaged in
// both files, the value is told missing as before and both originals are kept aside.
TEST_F(DamagedSavedValueTest, AValueRefusedInOneFileComesBackFromTheOtherWhereItIsSound) {
    enum class Damage { position, deposit, balance };
    enum class Damaged { state, workspace, both };
    enum class Later { state, workspace };
    struct Case {
        Damage damage;
        Damaged in;
        Later later;
    };
    const std::string c3 = R"(, {"idx": 2, "trade_id": "c3", "asset": "XAUUSD", "type": "buy", "open_price": 2005.0, )"
                           R"("open_time": "2024-03-05T11:30:00", "lot_size": @LOT, "status": "open"})";
    const auto files = [&](Damage damage, bool damaged) {
        const std::string extra = damage == Damage::position ? replaced(c3, "@LOT", damaged ? "1e300" : "0.01") : "";
        const std::string amount = damage == Damage::deposit && damaged ? "NaN" : "1000.0";
        std::string state = state_file(extra, amount), workspace = workspace_file(extra, amount);
        if (damage == Damage::balance && damaged) {
            state = replaced(state, "account_balance = 1001.5", "account_balance = nan");
            workspace = replaced(workspace, R"("account_balance": 1001.5)", R"("account_balance": NaN)");
        }
        return std::pair{state, workspace};
    };
    std::vector<Case> cases;
    for (Damage damage : {Damage::position, Damage::deposit, Damage::balance})
        for (Damaged in : {Damaged::state, Damaged::workspace, Damaged::both})
            for (Later later : {Later::state, Later::workspace}) cases.push_back({damage, in, later});
    const char* damage_names[] = {"a huge lot", "a deposit of NaN", "a balance of NaN"};
    const char* damaged_names[] = {"in the per-file state", "in the workspace", "in both files"};
    for (const Case& c : cases) {
        const bool state_later = c.later == Later::state;
        SCOPED_TRACE(std::string(damage_names[int(c.damage)]) + " " + damaged_names[int(c.in)] +
                     (state_later ? ", the per-file state later" : ", the workspace later"));
        const QTemporaryDir state_root;
        const ScopedEnv own_root("LOCALAPPDATA", state_root.path());
        const auto [sound_state, sound_workspace] = files(c.damage, false);
        const auto [damaged_state, damaged_workspace] = files(c.damage, true);
        const bool state_damaged = c.in != Damaged::workspace, workspace_damaged = c.in != Damaged::state;
        const std::string state = state_with_mark(state_damaged ? damaged_state : sound_state, state_later ? "200" : "100");
        const std::string workspace =
            workspace_with_mark(workspace_damaged ? damaged_workspace : sound_workspace, state_later ? "100" : "200");
        store(state_path(), state);
        store(workspace_path(), workspace);
        StopOuts stop_outs;
        ReplayingWindow& w = start(stop_outs);
        const TradingSystem& engine = *w.engine();
        const QStringList popups = take_shown_popups();
        EXPECT_EQ(stop_outs.shown, 0);
        if (state_damaged) {
            EXPECT_EQ(kept_aside(state_path()), state);
        }
        if (workspace_damaged) {
            EXPECT_EQ(kept_aside(workspace_path()), workspace);
        }

        const QString taken = state_later ? state_path() : workspace_path();
        // The refused value as the notice names it in the per-file state or in the workspace.
        const auto refused_in = [&](bool in_state) {
            const QString where = in_state ? QString() : QStringLiteral("account.");
            const QString refused[] = {
                QString::fromUtf8("mục %1positions[3].lot_size nằm ngoài khoảng hợp lệ (1e+300)").arg(where),
                QString::fromUtf8("mục %1funding_history[1].amount không phải là số hữu hạn (%2)").arg(where, "NaN"),
                QString::fromUtf8("mục %1account_balance không phải là số hữu hạn (%2)").arg(where, in_state ? "nan" : "NaN"),
            };
            return refused[int(c.damage)];
        };
        const char* named[] = {"vị thế đang mở thứ 3", "khoản nạp/rút vốn thứ 1", "số liệu tài khoản account_balance"};
        const char* lacks[] = {"vị thế đang mở thứ 3", "khoản nạp/rút vốn thứ 1",
                               "các số liệu tài khoản từ account_balance trở đi"};
        if (c.in == Damaged::both) {
            // Neither file holds it: told as missing, as the file taken refused it.
            ASSERT_EQ(popups.size(), 1) << popups.join("|").toStdString();
            EXPECT_TRUE(popups[0].contains(refused_in(state_later) + QString::fromUtf8(". Bản gốc được giữ ở ") + taken +
                                           ".rejected."))
                << popups[0].toStdString();
            EXPECT_TRUE(popups[0].contains(QString::fromUtf8("Tài khoản hiện thiếu: %1.").arg(QString::fromUtf8(lacks[int(c.damage)]))))
                << popups[0].toStdString();
            drop();
            continue;
        }
        // The value came back.
        EXPECT_EQ(trade_ids(engine), c.damage == Damage::position ? (std::vector<std::string>{"a1", "b2", "c3"})
                                                                  : (std::vector<std::string>{"a1", "b2"}));
        for (const PositionRecord& p : engine.positions()) EXPECT_EQ(p.lot_size, 0.01);
        ASSERT_EQ(engine.funding_history().size(), 1u);
        EXPECT_EQ(engine.funding_history()[0].amount, 1000.0);
        EXPECT_EQ(engine.account_balance, 1001.5);
        EXPECT_FALSE(w.restore_runs().risk_held());
        if (state_damaged || !state_later) {
            const QString told = state_damaged ? state_path() : workspace_path();
            const QString other = state_damaged ? workspace_path() : state_path();
            EXPECT_EQ(popups, QStringList{QString::fromUtf8("Một phần dữ liệu đã lưu của file này không dùng được nên "
                                                            "không được nạp; phần còn lại đã được nạp.\n%1. Bản gốc được "
                                                            "giữ ở %2.rejected.\nLấy từ %3, đúng như tệp đó lưu lần cuối: "
                                                            "%4.")
                                              .arg(refused_in(state_damaged), told, other,
                                                   QString::fromUtf8(named[int(c.damage)]))});
        } else {
            EXPECT_TRUE(popups.isEmpty()) << popups.join("|").toStdString();
        }

        // The next save writes it into both files; the originals stay kept aside once.
        w.save_symbol_state_for_current_file(true);
        ASSERT_TRUE(w._save_workspace_file(false, true));
        const std::string saved_state = compact(state_path()), saved_workspace = compact(workspace_path());
        switch (c.damage) {
            case Damage::position:
                for (const std::string& saved : {saved_state, saved_workspace}) {
                    EXPECT_NE(saved.find(R"("trade_id":"c3")"), std::string::npos) << saved;
                    EXPECT_EQ(saved.find("e+300"), std::string::npos) << saved;
                    EXPECT_EQ(saved.find("e300"), std::string::npos) << saved;
                }
                break;
            case Damage::deposit:
                for (const std::string& saved : {saved_state, saved_workspace}) {
                    EXPECT_NE(saved.find(R"("amount":1000.0)"), std::string::npos) << saved;
                    EXPECT_EQ(saved.find("NaN"), std::string::npos) << saved;
                }
                break;
            case Damage::balance:
                EXPECT_NE(saved_state.find("account_balance=1001.5"), std::string::npos) << saved_state;
                EXPECT_NE(saved_workspace.find(R"("account_balance":1001.5)"), std::string::npos) << saved_workspace;
                break;
        }
        if (state_damaged) {
            EXPECT_EQ(kept_aside(state_path()), state);
        }
        if (workspace_damaged) {
            EXPECT_EQ(kept_aside(workspace_path()), workspace);
        }
        for (const QString& path : {state_path(), workspace_path()})
            EXPECT_LE(QDir(QFileInfo(path).absolutePath()).entryList({"*.rejected*"}, QDir::Files).size(), 1);
        drop();
    }
}

// Values no session writes are refused as damaged: a deposit or a balance protection of 0 or
// below, a withdrawal of 0 or above, an account figure beyond any amount, a deposit or withdrawal
// total below 0 (in either file, or in the settings), a save mark that is no whole number from 0
// to 2^62. Each is told, its file kept aside, and nothing is closed, called or locked before the
// trader plays on.
TEST_F(DamagedSavedValueTest, AValueNoSessionWritesIsRefusedToldAndKeptAside) {
    enum class In { state, workspace, settings };
    struct Row {
        const char* name;
        In in;
        std::string from;  // replaced in the file by `to`
        std::string to;
        const char* refused;  // the notice's line for it
        const char* lacks;    // none: the account lacks nothing
    };
    const std::string deposit_state = R"("type": "Nạp vốn", "amount": 1000.0)";
    const Row rows[] = {
        {"a deposit of -500 in the per-file state", In::state, deposit_state, R"("type": "Nạp vốn", "amount": -500.0)",
         "mục funding_history[1].amount nằm ngoài khoảng hợp lệ (-500.0)", "khoản nạp/rút vốn thứ 1"},
        {"a deposit of 0 in the workspace", In::workspace, deposit_state, R"("type": "Nạp vốn", "amount": 0)",
         "mục account.funding_history[1].amount nằm ngoài khoảng hợp lệ (0)", "khoản nạp/rút vốn thứ 1"},
        {"a balance protection of -3 in lower case", In::state, deposit_state,
         R"("type": "balance_protection", "amount": -3.0)",
         "mục funding_history[1].amount nằm ngoài khoảng hợp lệ (-3.0)", "khoản nạp/rút vốn thứ 1"},
        {"a withdrawal stored positive", In::workspace, deposit_state, R"("type": "Rút vốn", "amount": 250.0)",
         "mục account.funding_history[1].amount nằm ngoài khoảng hợp lệ (250.0)", "khoản nạp/rút vốn thứ 1"},
        {"a balance of 1e300 in the per-file state", In::state, "account_balance = 1001.5", "account_balance = 1e300",
         "mục account_balance nằm ngoài khoảng hợp lệ (1e300)", "các số liệu tài khoản từ account_balance trở đi"},
        {"a balance of 1e300 in the workspace", In::workspace, R"("account_balance": 1001.5)",
         R"("account_balance": 1e300)", "mục account.account_balance nằm ngoài khoảng hợp lệ (1e+300)",
         "các số liệu tài khoản từ account_balance trở đi"},
        {"a deposit total of -500 in the workspace", In::workspace, R"("max_drawdown": 0.0)",
         R"("max_drawdown": 0.0, "total_deposited": -500.0)",
         "mục account.total_deposited nằm ngoài khoảng hợp lệ (-500.0)", "các số liệu tài khoản từ total_deposited trở đi"},
        {"a deposit total of 1e300 in the workspace", In::workspace, R"("max_drawdown": 0.0)",
         R"("max_drawdown": 0.0, "total_deposited": 1e300)",
         "mục account.total_deposited nằm ngoài khoảng hợp lệ (1e+300)", "các số liệu tài khoản từ total_deposited trở đi"},
        {"a withdrawal total of -1 in the per-file state", In::state, "max_drawdown = 0.0",
         "max_drawdown = 0.0\ntotal_profit = -20.0\ntotal_deposited = 1000.0\ntotal_withdrawn = -1",
         "mục total_withdrawn nằm ngoài khoảng hợp lệ (-1)", "các số liệu tài khoản từ total_withdrawn trở đi"},
        {"a mark of text", In::state, "last_timeframe = M5\n", "last_timeframe = M5\nsave_mark = later\n",
         "mục save_mark không phải là một mốc lưu hợp lệ (later)", nullptr},
        {"a mark of -1", In::state, "last_timeframe = M5\n", "last_timeframe = M5\nsave_mark = -1\n",
         "mục save_mark không phải là một mốc lưu hợp lệ (-1)", nullptr},
        {"a mark of 2^63 - 1", In::workspace, R"({"schema_version")",
         R"({"save_mark": 9223372036854775807, "schema_version")",
         "mục save_mark không phải là một mốc lưu hợp lệ (9223372036854775807)", nullptr},
        {"a mark beyond 2^63", In::workspace, R"({"schema_version")",
         R"({"save_mark": 9223372036854775808, "schema_version")",
         "mục save_mark không phải là một mốc lưu hợp lệ (9223372036854775808)", nullptr},
        {"a deposit total of -500 in the settings", In::settings, "", "[Funding]\ntotal_deposited = -500\n",
         "mục [Funding] total_deposited nằm ngoài khoảng hợp lệ (-500)", nullptr},
        {"a withdrawal total of 1e300 in the settings", In::settings, "",
         "[Funding]\ntotal_deposited = 1000.0\ntotal_withdrawn = 1e300\n",
         "mục [Funding] total_withdrawn nằm ngoài khoảng hợp lệ (1e300)", nullptr},
        {"a mark as text", In::workspace, R"({"schema_version")", R"({"save_mark": "7", "schema_version")",
         "mục save_mark không phải là một mốc lưu hợp lệ (\"7\")", nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QTemporaryDir state_root;
        const ScopedEnv own_root("LOCALAPPDATA", state_root.path());
        const bool in_state = row.in == In::state;
        QString path;
        std::string stored;
        if (row.in == In::settings) {
            // The account comes back whole from its file; the settings hold the damaged total.
            store(state_path(), state_file("", "1000.0"));
            path = settings_path();
        } else {
            path = in_state ? state_path() : workspace_path();
            stored = replaced(in_state ? state_file("", "1000.0") : workspace_file("", "1000.0"), row.from, row.to);
            store(path, stored);
        }
        StopOuts stop_outs;
        ReplayingWindow& w =
            start(stop_outs, QStringLiteral("vi"), row.in == In::settings ? QString::fromStdString(row.to) : QString());
        if (row.in == In::settings) {
            stored = kept_aside(path);
            EXPECT_NE(stored.find(row.to), std::string::npos) << stored;
        }
        const TradingSystem& engine = *w.engine();
        const QStringList popups = take_shown_popups();
        ASSERT_EQ(popups.size(), 1) << popups.join("|").toStdString();
        EXPECT_TRUE(popups[0].contains(QString::fromUtf8(row.refused) + QString::fromUtf8(". Bản gốc được giữ ở ") + path +
                                       ".rejected."))
            << popups[0].toStdString();
        if (row.lacks)
            EXPECT_TRUE(popups[0].contains(QString::fromUtf8("Tài khoản hiện thiếu: %1.").arg(QString::fromUtf8(row.lacks))))
                << popups[0].toStdString();
        else
            EXPECT_FALSE(popups[0].contains(QString::fromUtf8("Tài khoản hiện thiếu"))) << popups[0].toStdString();
        EXPECT_EQ(kept_aside(path), stored);
        EXPECT_EQ(trade_ids(engine), (std::vector<std::string>{"a1", "b2"}));
        EXPECT_EQ(stop_outs.shown, 0);
        EXPECT_EQ(engine.margin_call_count, 0);
        EXPECT_FALSE(engine.trading_lock_until);
        EXPECT_FALSE(w.replay_running());
        EXPECT_TRUE(std::isfinite(engine.account_balance));
        EXPECT_LE(std::fabs(engine.account_balance), 1e15);
        EXPECT_GE(engine.total_deposited, 0.0);
        EXPECT_GE(engine.total_withdrawn, 0.0);
        drop();
        // The settings live in the working folder all rows share.
        if (row.in == In::settings) QFile::remove(path + ".rejected");
    }
}

// The save marks of both files as the next start reads them, and whether it takes the account of
// the per-file state over the workspace's.
struct ReadBack {
    StoredSaveMark state;
    StoredSaveMark workspace;
    bool state_taken = false;
};

// Every save writes a mark the next start takes and orders the two files, whatever marks they came
// with: a deposit whose per-file state was written and whose workspace was not (a kill between the
// two files of its save) comes back at the next start, from the highest mark the reader accepts as
// from any other. After a whole save both files carry one mark and bring the same account back, and
// a kill between the two files of the next save still brings back the later one. Neither file is
// refused or set aside.
TEST_F(DamagedSavedValueTest, EverySaveWritesAMarkTheNextStartTakes) {
    const std::string highest = std::to_string(MAX_SAVE_MARK), below = std::to_string(MAX_SAVE_MARK - 1);
    const long long clock_mark = at(2024, 3, 5, 12).micros();
    struct Row {
        const char* name;
        std::string state_mark;
        std::string workspace_mark;
        bool state_taken_before;
    };
    const Row rows[] = {
        {"both files at the highest mark", highest, highest, false},
        {"both files one below it", below, below, false},
        {"both files at a clock's mark", std::to_string(clock_mark), std::to_string(clock_mark), false},
        {"the workspace at the highest mark, the per-file state below it", below, highest, false},
        {"the per-file state at the highest mark, the workspace below it", highest, below, true},
        // Past the highest mark the marks run round from 0: a wrapped mark is the later one.
        {"the per-file state wrapped past the highest mark, the workspace at it", "5", highest, true},
        {"the workspace wrapped past the highest mark, the per-file state at it", highest, "5", false},
    };
    const auto read_back = [&] {
        ReadBack back;
        const ini::ReadResult state = ini::read_ini_file(state_path(), ini::Dialect::symbol_state());
        EXPECT_TRUE(state.ok());
        const QString section = QStringLiteral("BacktestState");
        const SavedSymbolState saved{state.document.get(section, QStringLiteral("last_current_time")),
                                     state.document.get(section, QStringLiteral("display_vietnam_time_at_save")),
                                     state.document.get(section, QStringLiteral("last_timeframe")),
                                     state.document.get(section, QStringLiteral("save_mark"))};
        const json::Document workspace = json::parse(read_file(workspace_path()));
        back.state = WorkspaceStore::state_save_mark(saved);
        back.workspace = WorkspaceStore::workspace_save_mark(&workspace);
        back.state_taken = WorkspaceStore::restore_point(&workspace, saved, false).account_from_state;
        return back;
    };
    // The next start brings back the account with `deposits` booked, and tells nothing.
    const auto expect_account = [&](const std::vector<double>& deposits, double balance) -> ReplayingWindow& {
        StopOuts stop_outs;
        ReplayingWindow& w = start(stop_outs);
        const TradingSystem& engine = *w.engine();
        EXPECT_EQ(take_shown_popups(), QStringList());
        EXPECT_TRUE(kept_aside(state_path()).empty());
        EXPECT_TRUE(kept_aside(workspace_path()).empty());
        EXPECT_EQ(trade_ids(engine), (std::vector<std::string>{"a1", "b2"}));
        std::vector<double> booked;
        for (const FundingRecord& record : engine.funding_history()) booked.push_back(record.amount.value_or(0.0));
        EXPECT_EQ(booked, deposits);
        EXPECT_DOUBLE_EQ(engine.account_balance, balance);
        return w;
    };
    // A deposit booked and its per-file state written; the program is killed before its workspace.
    const auto deposit_and_kill_between_the_files = [&](ReplayingWindow& w, double amount) {
        ASSERT_TRUE(w.trading_desk()->add_funds(amount, at(2024, 3, 5, 12)).ok);
        w.save_symbol_state_for_current_file(true);
        drop();
        const ReadBack back = read_back();
        ASSERT_TRUE(back.state.mark && back.workspace.mark) << "a mark the reader refuses was written";
        EXPECT_TRUE(later_save_mark(back.state, back.workspace))
            << "per-file state " << *back.state.mark << ", workspace " << *back.workspace.mark;
        EXPECT_TRUE(back.state_taken);
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QTemporaryDir state_root;
        const ScopedEnv own_root("LOCALAPPDATA", state_root.path());
        store(state_path(), state_with_mark(state_file("", "1000.0"), row.state_mark));
        store(workspace_path(), workspace_with_mark(workspace_file("", "1000.0"), row.workspace_mark));
        EXPECT_EQ(read_back().state_taken, row.state_taken_before);

        // The first save from the marks the files came with is killed between its two files.
        deposit_and_kill_between_the_files(expect_account({1000.0}, 1001.5), 7.0);
        // Both files saved whole: one mark, the same account.
        {
            ReplayingWindow& w = expect_account({1000.0, 7.0}, 1008.5);
            w.save_symbol_state_for_current_file(true);
            ASSERT_TRUE(w._save_workspace_file(false, true));
            drop();
        }
        const ReadBack back = read_back();
        ASSERT_TRUE(back.state.mark && back.workspace.mark) << "a mark the reader refuses was written";
        EXPECT_EQ(*back.state.mark, *back.workspace.mark) << "both files from the same account";
        EXPECT_FALSE(back.state_taken) << "equal marks: the workspace";
        // The next save is killed between its two files too.
        deposit_and_kill_between_the_files(expect_account({1000.0, 7.0}, 1008.5), 3.0);
        expect_account({1000.0, 7.0, 3.0}, 1011.5);
        drop();
    }
}

// The same notice in the English interface, as the trader reads it (the marks around the
// trader's own data show nothing).
TEST_F(DamagedSavedValueTest, TheNoticeOfWhatTheAccountLacksReadsInEnglish) {
    store(state_path(), state_file("", "NaN"));
    StopOuts stop_outs;
    ReplayingWindow& w = start(stop_outs, QStringLiteral("en"));
    QStringList popups = take_shown_popups();
    for (QString& text : popups) text.remove(QChar(UI_DATA_OPEN)).remove(QChar(UI_DATA_CLOSE));
    EXPECT_EQ(popups, QStringList{QString("Part of this file's saved data could not be used and was not loaded; the rest "
                                          "was loaded.\nentry funding_history[1].amount is not a finite number (NaN). "
                                          "The original is kept as %1.rejected.\nThe account now lacks: deposit or "
                                          "withdrawal no. 1.\nThe balance shown does not count what is missing: %2.\n"
                                          "The replay is paused; no Stop Out, Margin Call or trading lock happens "
                                          "before you press Play.")
                                      .arg(state_path(), w.ensure_currency_converter()->format(1.5))});
    EXPECT_EQ(stop_outs.shown, 0);
    drop();
    set_ui_language(QStringLiteral("vi"));
}

// A deposit that neither file holds sound (NaN in both, or a lower-case balance protection of -3
// with no other copy) leaves an account the program itself calls incomplete. Playing on does not
// stop it out, though what is shown stands below the floor: a stop-loss still closes its
// position, and the trader is told once, at the first Play, what is missing and that their next
// deposit or withdrawal ends the hold. The hold is saved with the account, so the next start
// keeps it and tells it again at its first Play; a deposit then brings the stop-out back, and it
// closes the account as any other.
TEST_F(DamagedSavedValueTest, AnAccountThatCameBackIncompleteIsNotStoppedOutUntilTheNextDeposit) {
    // A third position, a sell whose stop-loss at 2004.60 the ask reaches eight candles after the
    // saved time; the shown equity without the deposit is 1.10 $, below the 2 $ floor.
    const std::string c3 = R"(, {"idx": 2, "trade_id": "c3", "asset": "XAUUSD", "type": "sell", "open_price": 2004.8, )"
                           R"("open_time": "2024-03-05T11:30:00", "lot_size": 0.01, "stop_loss": 2004.6, )"
                           R"("status": "open"})";
    const std::string protection = R"("type": "balance_protection", "amount": -3.0)";
    const std::string deposit = R"("type": "Nạp vốn", "amount": 1000.0)";
    struct Row {
        const char* name;
        const char* language;
        std::string state;
        std::optional<std::string> workspace;
        const char* box;  // %1: what the account lacks
        const char* lacks;
    };
    const Row rows[] = {
        {"a deposit of NaN in both files", "vi", state_file(c3, "NaN"), workspace_file(c3, "NaN"),
         "Tài khoản khôi phục được vẫn thiếu: %1.\nVì số liệu chưa đầy đủ, Stop Out, Margin Call và các lệnh thanh lý "
         "của Level đang được tạm giữ: không vị thế nào bị thanh lý theo các số liệu này. SL, TP, trailing stop và "
         "lệnh chờ vẫn chạy như thường.\nLần nạp hoặc rút vốn tiếp theo (hoặc đặt lại tài khoản) sẽ kết thúc việc tạm "
         "giữ.",
         "khoản nạp/rút vốn thứ 1"},
        {"a lower-case balance protection of -3 with no other copy, in English", "en",
         replaced(state_file(c3, "1000.0"), deposit, protection), std::nullopt,
         "The restored account still lacks: %1.\nAs its figures are incomplete, Stop Out, Margin Call and the Level's "
         "liquidations are held: no position is liquidated on these figures. Stop-loss, take-profit, trailing stops and "
         "pending orders still run as usual.\nYour next deposit or withdrawal (or an account reset) ends the hold.",
         "deposit or withdrawal no. 1"},
    };
    const auto shown = [] {
        QStringList texts = take_shown_popups();
        for (QString& text : texts) text.remove(QChar(UI_DATA_OPEN)).remove(QChar(UI_DATA_CLOSE));
        return texts;
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QTemporaryDir state_root;
        const ScopedEnv own_root("LOCALAPPDATA", state_root.path());
        store(state_path(), row.state);
        if (row.workspace) store(workspace_path(), *row.workspace);
        const QString box = QString::fromUtf8(row.box).arg(QString::fromUtf8(row.lacks));
        const auto sl_closed = [](const TradingSystem& engine) {
            return std::any_of(engine.trade_history().begin(), engine.trade_history().end(), [](const ClosedTradeRecord& t) {
                return t.trade_id == QStringLiteral("c3") && t.close_note.value_or(QString()).contains("Hit SL");
            });
        };
        // Plays until the stop-loss closed c3 (or a stop-out came), and the account bar valued the
        // account once more after that.
        const auto play_past_the_stop = [&](ReplayingWindow& w, StopOuts& stop_outs) {
            const TradingSystem& engine = *w.engine();
            int refreshes = 0;
            const QMetaObject::Connection counted =
                QObject::connect(w.account_bar_view(), &AccountBar::account_bar_updated, [&] { ++refreshes; });
            w.replay_speed_slider()->setValue(w.replay_speed_slider()->maximum());
            w.run_pause_button()->click();
            EXPECT_TRUE(wait_until([&] { return sl_closed(engine) || stop_outs.shown > 0; }));
            refreshes = 0;
            EXPECT_TRUE(wait_until([&] { return refreshes > 0 || stop_outs.shown > 0; }));
            QObject::disconnect(counted);
            w.pause_replay();
        };

        StopOuts stop_outs;
        {
            ReplayingWindow& w = start(stop_outs, QString::fromLatin1(row.language));
            const TradingSystem& engine = *w.engine();
            EXPECT_EQ(trade_ids(engine), (std::vector<std::string>{"a1", "b2", "c3"}));
            const QStringList notice = shown();
            ASSERT_EQ(notice.size(), 1) << notice.join("|").toStdString();
            EXPECT_TRUE(notice[0].contains(row.lacks)) << notice[0].toStdString();

            play_past_the_stop(w, stop_outs);
            EXPECT_EQ(stop_outs.shown, 0);
            EXPECT_TRUE(sl_closed(engine));
            EXPECT_EQ(trade_ids(engine), (std::vector<std::string>{"a1", "b2"}));
            EXPECT_EQ(engine.margin_call_count, 0);
            EXPECT_FALSE(engine.trading_lock_until);
            EXPECT_EQ(shown(), QStringList{box});
            // A later Play of the same session tells nothing more.
            const DateTime paused_at = *w.master_replay_time();
            w.run_pause_button()->click();
            ASSERT_TRUE(wait_until([&] { return w.master_replay_time() > paused_at; }));
            w.pause_replay();
            EXPECT_TRUE(shown().isEmpty());
            EXPECT_EQ(stop_outs.shown, 0);
            w.save_symbol_state_for_current_file(true);
            ASSERT_TRUE(w._save_workspace_file(false, true));
            drop();
        }

        // The next start: nothing damaged is left to tell, and the hold came back with the account.
        ReplayingWindow& w = start(stop_outs, QString::fromLatin1(row.language));
        const TradingSystem& engine = *w.engine();
        EXPECT_TRUE(shown().isEmpty());
        EXPECT_EQ(trade_ids(engine), (std::vector<std::string>{"a1", "b2"}));
        const DateTime resumed_at = *w.master_replay_time();
        w.replay_speed_slider()->setValue(w.replay_speed_slider()->maximum());
        int refreshes = 0;
        const QMetaObject::Connection counted =
            QObject::connect(w.account_bar_view(), &AccountBar::account_bar_updated, [&] { ++refreshes; });
        w.run_pause_button()->click();
        ASSERT_TRUE(wait_until([&] { return (w.master_replay_time() > resumed_at && refreshes > 1) || stop_outs.shown > 0; }));
        QObject::disconnect(counted);
        w.pause_replay();
        EXPECT_EQ(stop_outs.shown, 0);
        EXPECT_EQ(trade_ids(engine), (std::vector<std::string>{"a1", "b2"}));
        EXPECT_EQ(shown(), QStringList{box});

        // A deposit of 10 cents ends the hold: the account, still below the floor, is stopped out
        // at the first tick the replay plays after it.
        w.set_dialog(&WindowDialogs::funding_amount_dialog, [](const AmountPromptRequest&) { return std::optional(0.10); });
        w.set_dialog(&WindowDialogs::funding_result_box, [](bool, const QString&, const QString&) {});
        w.handle_add_funds();
        w.run_pause_button()->click();
        EXPECT_TRUE(wait_until([&] { return stop_outs.shown > 0; }));
        w.pause_replay();
        EXPECT_TRUE(engine.positions().empty());
        EXPECT_EQ(engine.margin_call_count, 1);
        (void)shown();
        drop();
        set_ui_language(QStringLiteral("vi"));
    }
}


// A replay speed in the workspace that is no finite number is refused like any damaged saved
// value: told, its file kept aside, and the speed stays as it was; the account comes back whole
// from whichever file the restore takes it, and nothing is said to be missing from it.
TEST_F(DamagedSavedValueTest, AReplaySpeedThatIsNoNumberIsRefusedToldAndKeptAside) {
    struct Row {
        const char* name;
        std::string speed;
        const char* refused;
        bool state_later = false;
    };
    const Row rows[] = {
        {"NaN", "NaN", "mục replay.speed không phải là số hữu hạn (NaN)"},
        {"Infinity", "Infinity", "mục replay.speed không phải là số hữu hạn (Infinity)"},
        {"a text", R"("fast")", "mục replay.speed không phải là số hữu hạn (\"fast\")"},
        {"NaN, the per-file state later", "NaN", "mục replay.speed không phải là số hữu hạn (NaN)", true},
    };
    // The speed of a start whose workspace saved none.
    int unsaved_speed = 0;
    {
        const QTemporaryDir state_root;
        const ScopedEnv own_root("LOCALAPPDATA", state_root.path());
        store(state_path(), state_file("", "1000.0"));
        store(workspace_path(), workspace_file("", "1000.0"));
        StopOuts stop_outs;
        unsaved_speed = start(stop_outs).master_replay_speed();
        take_shown_popups();
        drop();
    }
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QTemporaryDir state_root;
        const ScopedEnv own_root("LOCALAPPDATA", state_root.path());
        std::string workspace = replaced(workspace_file("", "1000.0"), R"("replay": {"current_time")",
                                         R"("replay": {"speed": )" + row.speed + R"(, "current_time")");
        std::string state = state_file("", "1000.0");
        if (row.state_later) {
            state = state_with_mark(state, "200");
            workspace = workspace_with_mark(workspace, "100");
        }
        store(state_path(), state);
        store(workspace_path(), workspace);
        StopOuts stop_outs;
        ReplayingWindow& w = start(stop_outs);
        const TradingSystem& engine = *w.engine();
        const QStringList popups = take_shown_popups();
        ASSERT_EQ(popups.size(), 1) << popups.join("|").toStdString();
        EXPECT_TRUE(popups[0].contains(QString::fromUtf8(row.refused) + QString::fromUtf8(". Bản gốc được giữ ở ") +
                                       workspace_path() + ".rejected."))
            << popups[0].toStdString();
        EXPECT_FALSE(popups[0].contains(QString::fromUtf8("Tài khoản hiện thiếu"))) << popups[0].toStdString();
        EXPECT_EQ(kept_aside(workspace_path()), workspace);
        EXPECT_TRUE(kept_aside(state_path()).empty());
        EXPECT_EQ(w.master_replay_speed(), unsaved_speed);
        EXPECT_EQ(trade_ids(engine), (std::vector<std::string>{"a1", "b2"}));
        EXPECT_EQ(engine.funding_history().size(), 1u);
        EXPECT_EQ(engine.account_balance, 1001.5);
        EXPECT_EQ(stop_outs.shown, 0);
        EXPECT_FALSE(w.replay_running());
        drop();
    }
}

}  // namespace
// A workspace file that cannot be read at all (a number of a thousand digits in it) stands aside
// for its backup: the backup's account comes back, the trader is told which file was set aside,
// where it is kept and which backup was read instead, and the damaged file is out of the way at
// once, so that the next save neither makes it the backup nor sets it aside again. Without a
// backup, the per-file state's account comes back and the notice says no more than the first;
// without either, nothing comes back and the notice is the same.
TEST_F(DamagedSavedValueTest, AnUnreadableWorkspaceFileIsSetAsideAndItsBackupStandsIn) {
    const std::string third = R"(, {"idx": 2, "trade_id": "c3", "asset": "XAUUSD", "type": "buy", "open_price": 2005.0, )"
                              R"("open_time": "2024-03-05T11:30:00", "lot_size": 0.01, "status": "open"})";
    std::string unreadable = workspace_file(third, "1000.0");
    unreadable.replace(unreadable.find("\"max_drawdown\": 0.0"), 19, "\"max_drawdown\": " + std::string(1000, '7'));
    struct Row {
        const char* name;
        const char* language;
        bool backup;
        bool state;  // the per-file state is there
        std::vector<std::string> positions;
        const char* told;  // %1: the file's name, %2: the copy's path, %3: the backup's name
    };
    const Row rows[] = {
        {"a backup beside it", "vi", true, true, {"a1", "b2", "c3"},
         "Một phần dữ liệu đã lưu của file này không dùng được nên không được nạp; phần còn lại đã được nạp.\n"
         "tệp %1 không đọc được nên không được nạp. Bản gốc được giữ ở %2.\n"
         "Bản sao lưu %3 (lần lưu trước đó) đã được nạp thay."},
        {"a backup beside it, in English", "en", true, true, {"a1", "b2", "c3"},
         "Part of this file's saved data could not be used and was not loaded; the rest was loaded.\n"
         "file %1 could not be read and was not loaded. The original is kept as %2.\n"
         "Its backup %3 (the save before it) was loaded in its place."},
        {"no backup", "vi", false, true, {"a1", "b2"},
         "Một phần dữ liệu đã lưu của file này không dùng được nên không được nạp; phần còn lại đã được nạp.\n"
         "tệp %1 không đọc được nên không được nạp. Bản gốc được giữ ở %2."},
        // With no other copy the account lacks all that every save writes, as with a per-file
        // state that could not be read; %3: the balance shown.
        {"neither a backup nor the per-file state", "vi", false, false, {},
         "Một phần dữ liệu đã lưu của file này không dùng được nên không được nạp; phần còn lại đã được nạp.\n"
         "tệp %1 không đọc được nên không được nạp. Bản gốc được giữ ở %2.\n"
         "Tài khoản hiện thiếu: các vị thế đang mở, lịch sử lệnh đã đóng, lịch sử nạp/rút vốn, các số liệu tài khoản từ "
         "account_balance trở đi.\nSố dư đang hiển thị chưa tính phần thiếu này: %3.\nReplay đang dừng; Stop Out, "
         "Margin Call và khóa giao dịch không xảy ra trước khi bạn bấm Chạy."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QTemporaryDir state_root;
        const ScopedEnv own_root("LOCALAPPDATA", state_root.path());
        const QString backup = workspace_path() + WORKSPACE_BACKUP_SUFFIX;
        const std::string sound_backup = workspace_file(third, "1000.0");
        if (row.state) store(state_path(), state_file("", "1000.0"));
        store(workspace_path(), unreadable);
        if (row.backup) store(backup, sound_backup);
        StopOuts stop_outs;
        ReplayingWindow& w = start(stop_outs, QString::fromLatin1(row.language));

        EXPECT_EQ(trade_ids(*w.engine()), row.positions);
        const QString kept = workspace_path() + ".rejected";
        QStringList popups = take_shown_popups();
        for (QString& text : popups) text.remove(QChar(UI_DATA_OPEN)).remove(QChar(UI_DATA_CLOSE));
        QString told = QString::fromUtf8(row.told).arg(QFileInfo(workspace_path()).fileName(), kept);
        if (row.backup) told = told.arg(QFileInfo(backup).fileName());
        if (!row.backup && !row.state)
            told = told.arg(w.ensure_currency_converter()->format(
                compute_account_figures(*w.trading_desk(), w.settings()).account_balance));
        EXPECT_EQ(popups, QStringList{told});
        EXPECT_EQ(read_file(kept), unreadable);

        // The saves write the account as it came back (a data file with nothing restored opens no
        // chart and saves no workspace); the damaged text becomes no backup and is kept aside once.
        if (row.state) {
            w.save_workspace_v2(true, true);
            w.save_workspace_v2(true, true);
            for (const QString& file : {workspace_path(), backup}) {
                SCOPED_TRACE(file.toStdString());
                ASSERT_TRUE(QFileInfo::exists(file));
                const json::Document saved = json::parse(read_file(file), {.allow_nan_inf = true});
                EXPECT_EQ(saved["account"]["positions"].Size(), row.positions.size());
            }
        }
        EXPECT_EQ(QDir(QFileInfo(kept).absolutePath()).entryList({"*.rejected*"}, QDir::Files),
                  QStringList{QFileInfo(kept).fileName()});
        drop();
        set_ui_language(QStringLiteral("vi"));
    }
}

namespace {

const QString HELD_BOX_TAIL = QString::fromUtf8(
    "\nVì số liệu chưa đầy đủ, Stop Out, Margin Call và các lệnh thanh lý của Level đang được tạm giữ: không vị thế "
    "nào bị thanh lý theo các số liệu này. SL, TP, trailing stop và lệnh chờ vẫn chạy như thường.\nLần nạp hoặc rút "
    "vốn tiếp theo (hoặc đặt lại tài khoản) sẽ kết thúc việc tạm giữ.");
const QString NOTICE_HEAD = QString::fromUtf8(
    "Một phần dữ liệu đã lưu của file này không dùng được nên không được nạp; phần còn lại đã được nạp.\n");
const QString PAUSED_LINE =
    QString::fromUtf8("Replay đang dừng; Stop Out, Margin Call và khóa giao dịch không xảy ra trước khi bạn bấm Chạy.");

// The popups shown since the last look, the marks around the trader's own data left out.
QStringList shown_texts() {
    QStringList texts = take_shown_popups();
    for (QString& text : texts) text.remove(QChar(UI_DATA_OPEN)).remove(QChar(UI_DATA_CLOSE));
    return texts;
}

// The account the hold's files keep once a deposit left both funding lists: the two positions
// and the closed trade of +1.50 $, no funding entry, the figures of the whole account and the
// hold that names the lost deposit; `hold` is the stored value of the hold key in each file.
std::string held_state_file(const std::string& hold) {
    std::string state = replaced(state_with_mark(state_file("", "1000.0"), "100"),
                                 R"(funding_history = [{"type": "Nạp vốn", "amount": 1000.0, "time": )"
                                 R"("2024-03-05T08:00:00", "balance_after": 1000.0}])",
                                 "funding_history = []");
    return replaced(state, "total_withdrawn = 0.0\n", "total_withdrawn = 0.0\nstop_out_held_for = " + hold + "\n");
}
std::string held_workspace_file(const std::string& hold) {
    std::string workspace = replaced(workspace_with_mark(workspace_file("", "1000.0"), "100"),
                                     R"("funding_history": [{"type": "Nạp vốn", "amount": 1000.0, "time": )"
                                     R"("2024-03-05T08:00:00", "balance_after": 1000.0}])",
                                     R"("funding_history": [])");
    return replaced(workspace, R"("max_drawdown": 0.0})",
                    R"("max_drawdown": 0.0, "total_profit": 1.5, "total_deposited": 1000.0, "total_withdrawn": 0.0, )"
                    R"("stop_out_held_for": )" + hold + "}");
}

// Plays on from the restore until the replay passed the saved time and the account bar valued the
// account once more (or a stop-out came), then pauses.
void play_past_the_saved_time(ReplayingWindow& w, StopOuts& stop_outs) {
    int refreshes = 0;
    const QMetaObject::Connection counted =
        QObject::connect(w.account_bar_view(), &AccountBar::account_bar_updated, [&] { ++refreshes; });
    w.replay_speed_slider()->setValue(w.replay_speed_slider()->maximum());
    w.run_pause_button()->click();
    EXPECT_TRUE(wait_until([&] {
        return (w.master_replay_time() > at(2024, 3, 5, 12, 30) && refreshes > 1) || stop_outs.shown > 0;
    }));
    QObject::disconnect(counted);
    w.pause_replay();
}

}  // namespace

// A workspace file a newer program left (the program updates itself, and the trader may go back
// to the older one), or one of another store or another data file, is read but not taken: the
// older backup stands in as before, and the trader is told as of an unreadable file which file
// was set aside, where its copy is and which backup was read instead, with or without the
// per-file state beside it. The saves that follow write the account as it came back and leave
// the copy as it was: the newer file is never written over.
TEST_F(DamagedSavedValueTest, AWorkspaceThisProgramDoesNotTakeIsSetAsideToldAndNeverWrittenOver) {
    const std::string third = R"(, {"idx": 2, "trade_id": "c3", "asset": "XAUUSD", "type": "buy", "open_price": 2005.0, )"
                              R"("open_time": "2024-03-05T11:30:00", "lot_size": 0.01, "status": "open"})";
    const std::string newer = workspace_file(third, "1000.0");
    struct Row {
        const char* name;
        std::string stored;
        bool state;  // the per-file state is there
    };
    const Row rows[] = {
        {"a newer program's, no per-file state", replaced(newer, R"("schema_version": 3)", R"("schema_version": 4)"), false},
        {"a newer program's, beside the per-file state", replaced(newer, R"("schema_version": 3)", R"("schema_version": 4)"),
         true},
        {"another store's", replaced(newer, "runtime_state_v10", "runtime_state_v11"), false},
        {"another data file's", replaced(newer, DATA_NAME.toStdString(), "EURUSD_restore.parquet"), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QTemporaryDir state_root;
        const ScopedEnv own_root("LOCALAPPDATA", state_root.path());
        const QString backup = workspace_path() + WORKSPACE_BACKUP_SUFFIX;
        if (row.state) store(state_path(), state_file("", "1000.0"));
        store(workspace_path(), row.stored);
        store(backup, workspace_file("", "1000.0"));
        StopOuts stop_outs;
        ReplayingWindow& w = start(stop_outs);

        EXPECT_EQ(trade_ids(*w.engine()), (std::vector<std::string>{"a1", "b2"}));
        const QString kept = workspace_path() + ".rejected";
        EXPECT_EQ(shown_texts(),
                  QStringList{NOTICE_HEAD + QString::fromUtf8("tệp %1 không đọc được nên không được nạp. Bản gốc được giữ ở "
                                                              "%2.\nBản sao lưu %3 (lần lưu trước đó) đã được nạp thay.")
                                                .arg(QFileInfo(workspace_path()).fileName(), kept,
                                                     QFileInfo(backup).fileName())});
        w.save_workspace_v2(true, true);
        w.save_workspace_v2(true, true);
        for (const QString& file : {workspace_path(), backup}) {
            SCOPED_TRACE(file.toStdString());
            ASSERT_TRUE(QFileInfo::exists(file));
            const json::Document saved = json::parse(read_file(file), {.allow_nan_inf = true});
            EXPECT_EQ(saved["schema_version"].GetInt(), 3);
            EXPECT_EQ(saved["account"]["positions"].Size(), 2u);
        }
        EXPECT_EQ(read_file(kept), row.stored);
        EXPECT_EQ(QDir(QFileInfo(kept).absolutePath()).entryList({"*.rejected*"}, QDir::Files),
                  QStringList{QFileInfo(kept).fileName()});
        drop();
    }
}


// A per-file state that cannot be read at all (cut inside a section header), or one cut at a
// line's end after its positions (a file this program wrote: it carries a save mark, and every
// save writes the trades, the funding and the figures after the positions), with no workspace,
// is told as a refused workspace is: what the account lacks and where the copy is kept; nothing
// is stopped out on the figures it lacks, though what is shown stands below the floor, and the
// hold is saved for the next start. With a workspace that holds the account, the account comes
// back whole: the unreadable file is told and kept aside, and so is the cut one, with what came
// from the workspace in its place. Once saved, the next start tells nothing.
//
// Cut before its save mark (after any of the lines ahead of it, or inside the mark's line), the
// file lacks the lists every save writes for an account: it was cut too, and is told and held
// the same way. So is an older file without a mark cut after its positions, and an empty one:
// read as an empty account, it was neither told nor set aside, and the balance stood at 0 beside
// the deposits the settings counted.
TEST_F(DamagedSavedValueTest, APerFileStateRefusedWholeOrCutIsToldWithWhatTheAccountLacks) {
    const std::string whole = state_with_mark(state_file("", "1000.0"), "100");
    const std::string unreadable = whole.substr(0, whole.find("[AccountState]") + 8);
    const std::string cut = whole.substr(0, whole.find("\ntrade_history") + 1);
    // As the writer orders it: the mark after the file's name.
    const std::string written =
        replaced(replaced(whole, "save_mark = 100\n", ""), DATA_NAME.toStdString() + "\n",
                 DATA_NAME.toStdString() + "\nsave_mark = 100\n");
    const auto first_lines = [&](int count) {
        size_t end = 0;
        for (int i = 0; i < count; ++i) end = written.find('\n', end) + 1;
        return written.substr(0, end);
    };
    const std::string unmarked = state_file("", "1000.0");
    const char* all_missing =
        "các mục positions, trade_history, funding_history, account_balance, peak_balance, max_drawdown, "
        "total_profit, total_deposited, total_withdrawn không có trong tệp";
    const char* all_lacks =
        "các vị thế đang mở, lịch sử lệnh đã đóng, lịch sử nạp/rút vốn, các số liệu tài khoản từ account_balance trở đi";
    const std::string workspace =
        replaced(workspace_with_mark(workspace_file("", "1000.0"), "100"), R"("max_drawdown": 0.0})",
                 R"("max_drawdown": 0.0, "total_profit": 1.5, "total_deposited": 1000.0, "total_withdrawn": 0.0})");
    struct Row {
        const char* name;
        std::string state;
        bool with_workspace;
        std::vector<std::string> positions;
        const char* refused;  // the notice's item; none: nothing is told
        const char* lacks;    // none: the account lacks nothing
        bool balance_lacks;
        const char* from_workspace = nullptr;  // what the notice says came from the workspace
    };
    const char* after_positions_missing =
        "các mục trade_history, funding_history, account_balance, peak_balance, max_drawdown, total_profit, "
        "total_deposited, total_withdrawn không có trong tệp";
    const Row rows[] = {
        {"refused whole, no workspace", unreadable, false, {}, "tệp %1 không đọc được nên không được nạp",
         "các vị thế đang mở, lịch sử lệnh đã đóng, lịch sử nạp/rút vốn, các số liệu tài khoản từ account_balance trở đi",
         true},
        {"refused whole, with a workspace", unreadable, true, {"a1", "b2"}, "tệp %1 không đọc được nên không được nạp",
         nullptr, false},
        {"cut after its positions, no workspace", cut, false, {"a1", "b2"}, after_positions_missing,
         "lịch sử lệnh đã đóng, lịch sử nạp/rút vốn, các số liệu tài khoản từ account_balance trở đi", true},
        {"cut after its positions, with a workspace", cut, true, {"a1", "b2"}, after_positions_missing, nullptr, false,
         "lịch sử lệnh đã đóng, lịch sử nạp/rút vốn, các số liệu tài khoản từ account_balance trở đi"},
        {"cut after its file's name, with a workspace", first_lines(5), true, {"a1", "b2"}, all_missing, nullptr, false,
         "các vị thế đang mở, lịch sử lệnh đã đóng, lịch sử nạp/rút vốn, các số liệu tài khoản từ account_balance trở đi"},
        // Cut before its header: nothing of the file was written, or all of it was lost.
        {"empty, no workspace", "", false, {}, all_missing, all_lacks, true},
        {"blank lines only, no workspace", "\n\n", false, {}, all_missing, all_lacks, true},
        {"empty, with a workspace", "", true, {"a1", "b2"}, all_missing, nullptr, false,
         "các vị thế đang mở, lịch sử lệnh đã đóng, lịch sử nạp/rút vốn, các số liệu tài khoản từ account_balance trở đi"},
        {"cut after its header, no workspace", first_lines(1), false, {}, all_missing, all_lacks, true},
        {"cut after its replay time, no workspace", first_lines(2), false, {}, all_missing, all_lacks, true},
        {"cut after its time display, no workspace", first_lines(3), false, {}, all_missing, all_lacks, true},
        {"cut after its timeframe, no workspace", first_lines(4), false, {}, all_missing, all_lacks, true},
        {"cut after its file's name, no workspace", first_lines(5), false, {}, all_missing, all_lacks, true},
        {"cut after its save mark, no workspace", first_lines(6), false, {}, all_missing, all_lacks, true},
        {"cut inside its save mark, no workspace", first_lines(5) + "save_mark = \n", false, {},
         "mục save_mark không đọc được; các mục positions, trade_history, funding_history, account_balance, "
         "peak_balance, max_drawdown, total_profit, total_deposited, total_withdrawn không có trong tệp",
         all_lacks, true},
        {"without a mark, cut after its positions, no workspace",
         unmarked.substr(0, unmarked.find("\ntrade_history") + 1), false, {"a1", "b2"},
         "các mục trade_history, funding_history, account_balance, peak_balance, max_drawdown, total_profit, "
         "total_deposited, total_withdrawn không có trong tệp",
         "lịch sử lệnh đã đóng, lịch sử nạp/rút vốn, các số liệu tài khoản từ account_balance trở đi", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QTemporaryDir state_root;
        const ScopedEnv own_root("LOCALAPPDATA", state_root.path());
        store(state_path(), row.state);
        if (row.with_workspace) store(workspace_path(), workspace);
        StopOuts stop_outs;
        {
            ReplayingWindow& w = start(stop_outs);
            const TradingSystem& engine = *w.engine();
            EXPECT_EQ(trade_ids(engine), row.positions);
            EXPECT_EQ(stop_outs.shown, 0);
            EXPECT_TRUE(QFileInfo::exists(state_path() + ".rejected"));
            EXPECT_EQ(kept_aside(state_path()), row.state);
            const QStringList notice = shown_texts();
            if (!row.refused) {
                EXPECT_TRUE(notice.isEmpty()) << notice.join("|").toStdString();
            } else {
                QString told = NOTICE_HEAD +
                               QString::fromUtf8(row.refused).replace(QStringLiteral("%1"), QFileInfo(state_path()).fileName()) +
                               QString::fromUtf8(". Bản gốc được giữ ở %1.rejected.").arg(state_path());
                if (row.lacks) {
                    told += QString::fromUtf8("\nTài khoản hiện thiếu: %1.").arg(QString::fromUtf8(row.lacks));
                    if (row.balance_lacks)
                        told += QString::fromUtf8("\nSố dư đang hiển thị chưa tính phần thiếu này: %1.")
                                    .arg(w.ensure_currency_converter()->format(
                                        compute_account_figures(*w.trading_desk(), w.settings()).account_balance));
                    told += "\n" + PAUSED_LINE;
                }
                if (row.from_workspace)
                    told += QString::fromUtf8("\nLấy từ %1, đúng như tệp đó lưu lần cuối: %2.")
                                .arg(workspace_path(), QString::fromUtf8(row.from_workspace));
                EXPECT_EQ(notice, QStringList{told});
            }
            EXPECT_EQ(w.trading_desk()->stop_out_held(), row.lacks != nullptr);
            if (!row.lacks) {
                if (row.refused) {
                    // Told once: saved whole, the next start finds nothing to tell.
                    w.save_symbol_state_for_current_file(true);
                    ASSERT_TRUE(w._save_workspace_file(false, true));
                    drop();
                    ReplayingWindow& again = start(stop_outs);
                    EXPECT_TRUE(shown_texts().isEmpty());
                    EXPECT_EQ(trade_ids(*again.engine()), row.positions);
                    EXPECT_FALSE(again.trading_desk()->stop_out_held());
                }
                drop();
                continue;
            }
            // The account shown without its trades and funding stands below the floor; playing on
            // closes nothing, and the trader hears what is held.
            play_past_the_saved_time(w, stop_outs);
            EXPECT_EQ(stop_outs.shown, 0);
            EXPECT_EQ(trade_ids(engine), row.positions);
            EXPECT_EQ(shown_texts(),
                      QStringList{QString::fromUtf8("Tài khoản khôi phục được vẫn thiếu: %1.").arg(QString::fromUtf8(row.lacks)) +
                                  HELD_BOX_TAIL});
            w.save_symbol_state_for_current_file(true);
            ASSERT_TRUE(w._save_workspace_file(false, true));
            drop();
        }
        // The next start tells nothing refused again, and the hold came back with the account.
        ReplayingWindow& w = start(stop_outs);
        EXPECT_TRUE(shown_texts().isEmpty());
        EXPECT_TRUE(w.trading_desk()->stop_out_held());
        play_past_the_saved_time(w, stop_outs);
        EXPECT_EQ(stop_outs.shown, 0);
        EXPECT_EQ(shown_texts(),
                  QStringList{QString::fromUtf8("Tài khoản khôi phục được vẫn thiếu: %1.").arg(QString::fromUtf8(row.lacks)) +
                              HELD_BOX_TAIL});
        drop();
    }
}

// A record of the per-file state that the reader refuses, beside a sound workspace whose copy of
// the list stands in: the account comes back whole, and the trader hears it as a refusal in the
// workspace is heard, in one notice: what was set aside, where the original is kept, and what came
// from the workspace in its place. A start over the same file with nothing saved between (a kill)
// tells it again and keeps no second copy; once saved, the next start has nothing to tell.
TEST_F(DamagedSavedValueTest, ARecordRefusedInThePerFileStateIsToldWithTheWorkspaceCopyThatStoodIn) {
    const std::string close_time = R"(, "close_time": "2024-03-05T09:00:00")";
    const std::string open_time = R"("open_time": "2024-03-05T10:00:00")";
    const std::string deposit_time = R"("time": "2024-03-05T08:00:00")";
    const std::string profit = R"("profit": 1.5)";
    struct Row {
        const char* name;
        std::string from, to;  // the damage in the per-file state
        const char* item;
        const char* stood_in;
        const char* language = "vi";
    };
    const Row rows[] = {
        {"a close time that is a number", close_time, R"(, "close_time": 5)",
         "mục trade_history có thời gian không đọc được", "lịch sử lệnh đã đóng"},
        {"a close time that is a flag", close_time, R"(, "close_time": true)",
         "mục trade_history có thời gian không đọc được", "lịch sử lệnh đã đóng"},
        {"a close time that is an object", close_time, R"(, "close_time": {})",
         "mục trade_history có thời gian không đọc được", "lịch sử lệnh đã đóng"},
        {"a blank close time", close_time, R"(, "close_time": "")",
         "mục trade_history có thời gian không đọc được", "lịch sử lệnh đã đóng"},
        {"a close time of null", close_time, R"(, "close_time": null)",
         "mục trade_history có thời gian không đọc được", "lịch sử lệnh đã đóng"},
        {"no close time", close_time, "", "mục trade_history có thời gian không đọc được", "lịch sử lệnh đã đóng"},
        {"a position's open time that is a number", open_time, R"("open_time": 1709632800)",
         "mục positions có thời gian không đọc được", "các vị thế đang mở"},
        {"a deposit's time that is a flag", deposit_time, R"("time": false)",
         "mục funding_history có thời gian không đọc được", "lịch sử nạp/rút vốn"},
        {"a profit that is a text", profit, R"("profit": "abc")",
         "mục trade_history[1].profit không phải là số hữu hạn (\"abc\")", "lệnh đã đóng thứ 1"},
        {"a profit that is a text, in English", profit, R"("profit": "abc")",
         "entry trade_history[1].profit is not a finite number (\"abc\")", "closed trade no. 1", "en"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QTemporaryDir state_root;
        const ScopedEnv own_root("LOCALAPPDATA", state_root.path());
        const std::string damaged = replaced(state_file("", "1000.0"), row.from, row.to);
        store(workspace_path(), workspace_file("", "1000.0"));
        const bool english = std::string_view(row.language) == "en";
        const QString told =
            english ? QString::fromUtf8("Part of this file's saved data could not be used and was not loaded; the "
                                        "rest was loaded.\n%1. The original is kept as %2.rejected.\nTaken from %3, as "
                                        "that file last saved it: %4.")
                          .arg(QString::fromUtf8(row.item), state_path(), workspace_path(), QString::fromUtf8(row.stood_in))
                    : NOTICE_HEAD + QString::fromUtf8("%1. Bản gốc được giữ ở %2.rejected.\nLấy từ %3, đúng như tệp đó lưu "
                                                      "lần cuối: %4.")
                                        .arg(QString::fromUtf8(row.item), state_path(), workspace_path(),
                                             QString::fromUtf8(row.stood_in));
        StopOuts stop_outs;
        for (const char* moment : {"the first start", "a start after a kill before any save wrote the file"}) {
            SCOPED_TRACE(moment);
            // The restore's save writes the file anew; killed before it, the file is as it was.
            store(state_path(), damaged);
            ReplayingWindow& w = start(stop_outs, QString::fromLatin1(row.language));
            const TradingSystem& engine = *w.engine();
            EXPECT_EQ(trade_ids(engine), (std::vector<std::string>{"a1", "b2"}));
            EXPECT_EQ(engine.trade_history().size(), 1u);
            ASSERT_EQ(engine.funding_history().size(), 1u);
            EXPECT_EQ(engine.account_balance, 1001.5);
            EXPECT_FALSE(w.trading_desk()->stop_out_held());
            EXPECT_EQ(shown_texts(), QStringList{told});
            EXPECT_EQ(kept_aside(state_path()), damaged);
            EXPECT_EQ(QDir(QFileInfo(state_path()).absolutePath()).entryList({"*.rejected*"}, QDir::Files),
                      QStringList{QFileInfo(state_path()).fileName() + ".rejected"});
            w.save_symbol_state_for_current_file(true);
            ASSERT_TRUE(w._save_workspace_file(false, true));
            drop();
        }
        // Saved whole, the file holds the workspace's records, and the next start tells nothing.
        ReplayingWindow& w = start(stop_outs, QString::fromLatin1(row.language));
        EXPECT_TRUE(shown_texts().isEmpty());
        EXPECT_EQ(w.engine()->trade_history().size(), 1u);
        EXPECT_EQ(kept_aside(state_path()), damaged);
        EXPECT_EQ(QDir(QFileInfo(state_path()).absolutePath()).entryList({"*.rejected*"}, QDir::Files).size(), 1);
        drop();
    }
}

// The machine's clock moved to noon of a fixed day: what holds until midnight does not depend on
// the hour the test runs at.
class NoonClock final : public Clock {
public:
    explicit NoonClock(const Clock& machine) : _machine(machine), _started(machine.now()) {}
    DateTime now() const override { return NOON.add_micros(_machine.now().micros() - _started.micros()); }
    DateTime utc_now() const override { return now(); }
    double monotonic_seconds() const override { return _machine.monotonic_seconds(); }
    static inline const DateTime NOON = DateTime::from_fields(2027, 1, 2, 12);

private:
    const Clock& _machine;
    const DateTime _started;
};

// A settings.ini cut at a line's end after its [Progress] lacks [GlobalMetrics] and [Funding]: the
// start tells it and keeps the file aside; the account's totals come back from the data file's
// saved state, the deposits wait for midnight as the day's cooldown is not known, and the next
// save writes both into the file, so that the start after it tells nothing and the deposits still
// wait. Read as it stood, nothing was told, no copy was kept, and the next save wrote [Funding]
// with no totals, no cycle and no cooldown.
TEST_F(DamagedSavedValueTest, ASettingsFileCutAfterItsProgressIsToldKeptAsideAndKeepsTheCooldown) {
    const QTemporaryDir state_root;
    const ScopedEnv own_root("LOCALAPPDATA", state_root.path());
    const NoonClock clock(program_clock());
    const ScopedClock pin(clock);
    store(state_path(), replaced(state_file("", "1000.0"), "max_drawdown = 0.0\n",
                                 "max_drawdown = 0.0\ntotal_profit = 1.5\ntotal_deposited = 1000.0\ntotal_withdrawn = 0.0\n"));
    const QString cut = "[User]\nsurvey_completed = True\nprofile = PRO\n\n[Settings]\nhas_shown_guide = True\n"
                        "ui_language = vi\nlevel_based_training = False\ndisplay_vietnam_time = False\nlock_funding = True\n\n"
                        "[RiskProfile]\n\n[Penalty]\nmargin_call_count = 0\n\n[BacktestState]\nlast_file = " +
                        data_name + "\n\n[Progress]\ncurrent_level = 1\n";
    write_settings_as_is(cut);
    {
        QFile file(settings_path());
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(TimeUtils::to_qdatetime(NoonClock::NOON.add_seconds(-3600)),
                                     QFileDevice::FileModificationTime));
    }
    const DateTime midnight = DateTime::from_fields(2027, 1, 3);
    StopOuts stop_outs;
    {
        ReplayingWindow& w = start_on_settings(stop_outs);
        EXPECT_EQ(shown_texts(),
                  QStringList{QString::fromUtf8("settings.ini: các mục [GlobalMetrics], [Funding] không có trong tệp. Bản gốc "
                                                "được giữ ở %1.rejected; những giá trị trong các mục thiếu đã mất và giá "
                                                "trị mặc định được dùng thay.\nTổng nạp, tổng rút và lợi nhuận của tài "
                                                "khoản được lấy lại từ dữ liệu đã lưu của file dữ liệu khi file đó được "
                                                "nạp.\nNạp vốn bị khóa đến 00:00 vì chu kỳ nạp vốn và thời gian chờ nạp vốn "
                                                "của hôm nay đã mất.")
                                  .arg(settings_path())});
        EXPECT_EQ(read_file(settings_path() + ".rejected"), cut.toStdString());
        TradingSystem& engine = engine_of(*w.trading_desk());
        EXPECT_EQ(engine.total_deposited, 1000.0);
        EXPECT_EQ(engine.deposit_lock_until, midnight);
        EXPECT_TRUE(engine.is_deposit_locked(program_clock().now()));
        w.save_config();
        const ini::ReadResult saved = ini::read_ini_file(settings_path(), ini::Dialect::settings_ini());
        ASSERT_TRUE(saved.ok());
        EXPECT_EQ(saved.document.get("Funding", "total_deposited"), "1000.0");
        EXPECT_EQ(saved.document.get("Funding", "deposit_lock_until"), "2027-01-03T00:00:00");
        drop();
    }
    ReplayingWindow& again = start_on_settings(stop_outs);
    EXPECT_TRUE(shown_texts().isEmpty());
    EXPECT_TRUE(engine_of(*again.trading_desk()).is_deposit_locked(program_clock().now()));
    EXPECT_EQ(QDir(working() + "/user").entryList({"settings.ini.rejected*"}, QDir::Files),
              QStringList{"settings.ini.rejected"});
    drop();
}

// A new user writes settings.ini with the language line alone before the first start: where no
// account was ever kept (no per-file state, no workspace), the start is a first start with the
// file's own keys over the first-run values, in the file's language, telling nothing and holding
// nothing: the deposit box opens, as at a start with no file at all. Where an account was kept,
// the same file is one that lost its sections: told and held as before. Taken for a cut file,
// the new user was told of lost sections and could not deposit until midnight.
TEST_F(DamagedSavedValueTest, AFirstStartOverAHandWrittenLanguageLineIsQuietAndTakesADeposit) {
    const NoonClock clock(program_clock());
    const ScopedClock pin(clock);
    const struct Row {
        const char* name;
        const char* settings;  // none: no settings.ini
        bool account_kept;
        const char* language;
    } rows[] = {
        {"no settings file", nullptr, false, "vi"},
        {"the language line alone", "[Settings]\nui_language = en\n", false, "en"},
        {"the language line alone where an account was kept", "[Settings]\nui_language = en\n", true, "en"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QTemporaryDir state_root;
        const ScopedEnv own_root("LOCALAPPDATA", state_root.path());
        QFile::remove(settings_path());
        if (row.settings) write_settings_as_is(QString::fromUtf8(row.settings));
        if (row.account_kept) store(state_path(), state_file("", "1000.0"));
        StopOuts stop_outs;
        ReplayingWindow& w = start_on_settings(stop_outs);
        EXPECT_EQ(ui_language(), row.language);
        const QStringList told = shown_texts();
        TradingSystem& engine = engine_of(*w.trading_desk());
        EXPECT_TRUE(engine.lock_funding_enabled);
        EXPECT_EQ(engine.is_deposit_locked(program_clock().now()), row.account_kept);
        EXPECT_EQ(w.wallet_button()->isEnabled(), !row.account_kept);
        if (row.account_kept) {
            ASSERT_EQ(told.size(), 1) << told.join("|").toStdString();
            EXPECT_TRUE(told[0].contains("[User], [Progress], [GlobalMetrics], [BacktestState], [RiskProfile], [Penalty], "
                                         "[Funding] are missing from the file"))
                << told[0].toStdString();
            EXPECT_TRUE(told[0].contains("Deposits are locked until 00:00")) << told[0].toStdString();
            EXPECT_EQ(engine.deposit_lock_until, DateTime::from_fields(2027, 1, 3));
            drop();
            continue;
        }
        EXPECT_TRUE(told.isEmpty()) << told.join("|").toStdString();
        std::vector<AmountPromptRequest> asked;
        w.set_dialog(&WindowDialogs::funding_amount_dialog, [&asked](const AmountPromptRequest& request) {
            asked.push_back(request);
            return std::optional<double>();
        });
        w.wallet_actions()->actions().front()->trigger();
        EXPECT_EQ(asked.size(), 1u);
        EXPECT_TRUE(shown_texts().isEmpty());
        // Saved, the file holds every section and no hold, and no copy of it was kept aside.
        w.save_config();
        const ini::ReadResult saved = ini::read_ini_file(settings_path(), ini::Dialect::settings_ini());
        ASSERT_TRUE(saved.ok());
        EXPECT_EQ(saved.document.get("Settings", "lock_funding"), "True");
        EXPECT_EQ(saved.document.get("Settings", "ui_language", "(none)"), row.settings ? "en" : "(none)");
        EXPECT_EQ(saved.document.get("Funding", "deposit_lock_until"), "");
        EXPECT_TRUE(saved.document.has_section("GlobalMetrics"));
        EXPECT_TRUE(QDir(working() + "/user").entryList({"settings.ini.rejected*"}, QDir::Files).isEmpty());
        drop();
    }
}

// A workspace whose objects hold a key twice (a hand edit, a merge tool): the start takes each
// key's last value, in the replay, a chart, its indicator and a closed trade alike, and logs the
// repeat once; the next save writes every key once, and the start after it comes back the same.
TEST_F(DamagedSavedValueTest, AKeyGivenTwiceInTheWorkspaceComesBackAsItsLastValueAndIsSavedOnce) {
    const QTemporaryDir state_root;
    const ScopedEnv own_root("LOCALAPPDATA", state_root.path());
    store(workspace_path(),
          R"({"schema_version": 3, "state_namespace": "runtime_state_v10", "file_name": ")" + DATA_NAME.toStdString() +
              R"(", "display_vietnam_time_at_save": false, )"
              R"("replay": {"current_time": "2024-03-05T12:00:00", "speed": 2, "speed": 4}, )"
              R"("charts": [{"timeframe": "M5", "indicators": [{"name": "EMA", "period": 21, "period": 50}], )"
              R"("timeframe": "M15"}], )"
              R"("account": {"positions": [], "trade_history": [{"type": "buy", "open_price": 2000.0, "lot_size": 0.01, )"
              R"("open_time": "2024-03-05T08:30:00", "close_time": "2024-03-05T09:00:00", "close_price": 2001.5, )"
              R"("profit": 1.5, "asset": "XAUUSD", "profit": 2.5}], "funding_history": [{"type": "Nạp vốn", "amount": )"
              R"(1000.0, "time": "2024-03-05T08:00:00", "balance_after": 1000.0}], "account_balance": 1002.5, )"
              R"("peak_balance": 1002.5, "max_drawdown": 0.0}})");
    struct Seen {
        std::optional<double> profit;
        int speed = 0;
        QString timeframe;
        std::string indicators;
        bool operator==(const Seen&) const = default;
    };
    const auto seen = [](ReplayingWindow& w) {
        Seen now;
        if (!w.engine()->trade_history().empty()) now.profit = w.engine()->trade_history().front().profit;
        now.speed = w.master_replay_speed();
        ChartWidget* master = w.chart_list().empty() ? nullptr : w.chart_list().front();
        if (!master) return now;
        now.timeframe = master->timeframe();
        const json::Document looks = w._capture_chart_visual_state(master);
        if (const json::Value* indicators = json::find(looks, "indicators")) now.indicators = json::write(*indicators);
        return now;
    };
    const auto indicators_back = [&](ReplayingWindow& w) {
        return wait_until([&] { return seen(w).indicators.find("EMA") != std::string::npos; });
    };
    StopOuts stop_outs;
    testing::internal::CaptureStderr();
    ReplayingWindow& w = start(stop_outs);
    const bool first_back = indicators_back(w);
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(first_back);
    const Seen first = seen(w);
    EXPECT_EQ(first.profit, 2.5);
    EXPECT_EQ(first.speed, 4);
    EXPECT_EQ(first.timeframe, QStringLiteral("M15"));
    EXPECT_NE(first.indicators.find(R"("period":50,)"), std::string::npos) << first.indicators;
    EXPECT_TRUE(shown_texts().isEmpty());
    const std::string logged = QFileInfo(workspace_path()).fileName().toStdString() + " holds the keys \"speed\", "
                               "\"period\", \"timeframe\", \"profit\" more than once in one object";
    EXPECT_NE(log.find(logged), std::string::npos) << log;
    EXPECT_EQ(log.find(logged), log.rfind(logged)) << "logged more than once: " << log;

    // Saved, each key is written once; the next start comes back as this one stood.
    w.save_symbol_state_for_current_file(true);
    ASSERT_TRUE(w._save_workspace_file(false, true));
    json::RepeatedKeys repeated;
    const json::Document saved = json::parse(read_file(workspace_path()), {.allow_bom = false, .allow_nan_inf = true}, &repeated);
    EXPECT_TRUE(repeated.empty()) << repeated.front();
    EXPECT_EQ((*json::find(*json::find(saved, "replay"), "speed")).GetInt(), 4);
    drop();
    ReplayingWindow& again = start(stop_outs);
    ASSERT_TRUE(indicators_back(again));
    EXPECT_EQ(seen(again), first);
    EXPECT_TRUE(shown_texts().isEmpty());
    drop();
}

// A per-file state or a settings.ini that an editor saved with a UTF-8 byte-order mark, its lines
// ending as the program wrote them or in CR LF: read past the mark, the account comes back whole
// and the settings stand; nothing is told, held or kept aside, and the next save writes no mark.
TEST_F(DamagedSavedValueTest, AFileSavedWithAByteOrderMarkIsReadPastIt) {
    const QString mark = QString(QChar(0xFEFF));
    const auto edited = [&](const QString& text, bool crlf) {
        return mark + (crlf ? QString(text).replace(QStringLiteral("\n"), QStringLiteral("\r\n")) : text);
    };
    struct Row {
        const char* name;
        bool state_marked;
        bool settings_marked;
        bool crlf;
        bool with_workspace = false;  // beside the state, marked and ended as it is
    };
    const Row rows[] = {
        {"the per-file state", true, false, false},
        {"the per-file state, CR LF", true, false, true},
        {"settings.ini", false, true, false},
        {"settings.ini, CR LF", false, true, true},
        {"both, CR LF", true, true, true},
        {"all three files, CR LF", true, true, true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QTemporaryDir state_root;
        const ScopedEnv own_root("LOCALAPPDATA", state_root.path());
        const QString state = QString::fromStdString(state_with_mark(state_file("", "1000.0"), "100"));
        store(state_path(), (row.state_marked ? edited(state, row.crlf) : state).toStdString());
        if (row.with_workspace)
            store(workspace_path(),
                  edited(QString::fromStdString(workspace_with_mark(workspace_file("", "1000.0"), "100")), row.crlf)
                      .toStdString());
        settings_saved_as = [&](const QString& text) { return row.settings_marked ? edited(text, row.crlf) : text; };
        StopOuts stop_outs;
        ReplayingWindow& w = start(stop_outs, QStringLiteral("en"));
        const TradingSystem& engine = *w.engine();
        EXPECT_EQ(trade_ids(engine), (std::vector<std::string>{"a1", "b2"}));
        EXPECT_EQ(engine.account_balance, 1001.5);
        EXPECT_EQ(engine.total_deposited, 1000.0);
        EXPECT_EQ(engine.trade_history().size(), 1u);
        EXPECT_EQ(ui_language(), QStringLiteral("en"));
        EXPECT_FALSE(w.trading_desk()->stop_out_held());
        EXPECT_TRUE(shown_texts().isEmpty()) << shown_texts().join("|").toStdString();
        w.save_symbol_state_for_current_file(true);
        w.save_config();
        EXPECT_EQ(kept_aside(state_path()), "");
        EXPECT_EQ(kept_aside(settings_path()), "");
        for (const QString& path : {state_path(), settings_path()})
            EXPECT_EQ(read_file(path).rfind('[', 0), 0u) << path.toStdString();
        if (row.with_workspace) {
            EXPECT_EQ(kept_aside(workspace_path()), "");
            w.save_workspace_v2(true, true);
            EXPECT_EQ(read_file(workspace_path()).rfind('{', 0), 0u);
        }
        drop();
        set_ui_language(QStringLiteral("vi"));
    }
    settings_saved_as = [](const QString& text) { return text; };
}

// A hold key that cannot be read, on an account saved while held (the deposit left both funding
// lists, the shown equity of 1.10 $ below the floor): read where the account came from, it holds
// the stop-out for a part it cannot name, is told with what the account lacks, and nothing closes
// before Play nor after it until the trader moves money; damaged only in the per-file state whose
// account the workspace's replaced, the workspace's hold stands, and the notice says so.
TEST_F(DamagedSavedValueTest, AnUnreadableHoldKeyHoldsTheStopOutUntilTheTraderMovesMoney) {
    const std::string sound = R"(["funding_history[1]"])";
    const std::string damaged = R"({"x": 1})";
    struct Row {
        const char* name;
        bool state_damaged;
        bool workspace_damaged;
        const char* told;  // %1: the per-file state, %2: the workspace
        const char* held;  // what the box at Play says the account lacks
        bool lacks_unknown = true;  // the notice tells the account lacks a part nobody can name
    };
    const Row rows[] = {
        {"in the workspace", false, true,
         "mục account.stop_out_held_for không đọc được. Bản gốc được giữ ở %2.rejected.",
         "khoản nạp/rút vốn thứ 1, một phần chưa xác định"},
        {"in both files", true, true,
         "mục stop_out_held_for không đọc được. Bản gốc được giữ ở %1.rejected.\n"
         "mục account.stop_out_held_for không đọc được. Bản gốc được giữ ở %2.rejected.",
         "một phần chưa xác định"},
        {"in the per-file state, whose account the workspace's replaced", true, false,
         "mục stop_out_held_for không đọc được. Bản gốc được giữ ở %1.rejected.\n"
         "Lấy từ %2, đúng như tệp đó lưu lần cuối: việc tạm giữ Stop Out đã lưu.",
         "khoản nạp/rút vốn thứ 1", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QTemporaryDir state_root;
        const ScopedEnv own_root("LOCALAPPDATA", state_root.path());
        store(state_path(), held_state_file(row.state_damaged ? damaged : sound));
        store(workspace_path(), held_workspace_file(row.workspace_damaged ? damaged : sound));
        StopOuts stop_outs;
        ReplayingWindow& w = start(stop_outs);
        const TradingSystem& engine = *w.engine();
        // The restore and the refreshes after it, paused: nothing is closed.
        EXPECT_EQ(stop_outs.shown, 0);
        EXPECT_EQ(trade_ids(engine), (std::vector<std::string>{"a1", "b2"}));
        EXPECT_EQ(engine.margin_call_count, 0);
        EXPECT_TRUE(w.trading_desk()->stop_out_held());
        // The balance saved beside lists that lack the deposit is not a second balance: the
        // account reads the one its lists give.
        EXPECT_EQ(engine.account_balance, 1.5);
        const QString told = NOTICE_HEAD + QString::fromUtf8(row.told)
                                               .replace(QStringLiteral("%1"), state_path())
                                               .replace(QStringLiteral("%2"), workspace_path());
        EXPECT_EQ(shown_texts(),
                  QStringList{row.lacks_unknown
                                  ? told + QString::fromUtf8("\nTài khoản hiện thiếu: một phần chưa xác định.\n") + PAUSED_LINE
                                  : told});
        if (row.state_damaged) {
            EXPECT_FALSE(kept_aside(state_path()).empty());
        }
        play_past_the_saved_time(w, stop_outs);
        EXPECT_EQ(stop_outs.shown, 0);
        EXPECT_EQ(trade_ids(engine), (std::vector<std::string>{"a1", "b2"}));
        EXPECT_EQ(shown_texts(),
                  QStringList{QString::fromUtf8("Tài khoản khôi phục được vẫn thiếu: %1.").arg(QString::fromUtf8(row.held)) +
                              HELD_BOX_TAIL});
        // The next deposit ends the hold: the account below the floor is stopped out at the next
        // tick the replay plays.
        w.set_dialog(&WindowDialogs::funding_amount_dialog, [](const AmountPromptRequest&) { return std::optional(0.10); });
        w.set_dialog(&WindowDialogs::funding_result_box, [](bool, const QString&, const QString&) {});
        w.handle_add_funds();
        w.run_pause_button()->click();
        EXPECT_TRUE(wait_until([&] { return stop_outs.shown > 0; }));
        w.pause_replay();
        EXPECT_TRUE(engine.positions().empty());
        (void)shown_texts();
        drop();
    }
}

// A close without a stop-loss while the account was held left its violation waiting in the level's
// progress; the trader's deposit ends the hold, and the level is reset and told. Killed at any
// moment of the saves that follow, the next start finds the account as the files hold it: still
// held, the violation still waits; no longer held while the violation still waits (the reset's
// own save was lost), the reset is done again and told with its own notice, as the first one was,
// once; with the reset saved, nothing more happens.
TEST_F(DamagedSavedValueTest, AHeldViolationsResetLostWithAKillIsDoneAgainAtTheNextStartAndTold) {
    // The level's story box of every start in level training, closed as the trader closes it.
    const BoxesAskedFor story_boxes;
    QTimer trader;
    QObject::connect(&trader, &QTimer::timeout, [] {
        if (auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget())) box->reject();
    });
    trader.start(20);
    const QTemporaryDir state_root;
    const ScopedEnv own_root("LOCALAPPDATA", state_root.path());
    const std::string hold = R"(["funding_history[1]"])";
    store(state_path(), held_state_file(hold));
    store(workspace_path(), held_workspace_file(hold));
    settings_saved_as = [](const QString& text) {
        QString levelled = text;
        levelled.replace(QStringLiteral("level_based_training = False"), QStringLiteral("level_based_training = True"));
        levelled.replace(QStringLiteral("survey_completed = True"), QStringLiteral("survey_completed = True\nprofile = DISCIPLINED"));
        return levelled + "\n[Progress]\ncurrent_level = 3\ntrades_completed = 2\nheld_violation = missing_stop_loss\n";
    };
    const QString reset_notice = QString::fromUtf8(
        "⚠️ VI PHẠM: Lệnh không có Stop Loss!\n\nTiến trình Level 3 đã reset về 0.\nThời gian luyện, số lệnh và các chỉ "
        "số của lượt luyện hiện tại phải tích lũy lại từ đầu.");

    struct Files {
        std::string moment;
        std::optional<std::string> settings, state, workspace;
    };
    const QString settings = QFileInfo(settings_path()).absoluteFilePath();
    const QString state = QFileInfo(state_path()).absoluteFilePath();
    const QString workspace = QFileInfo(workspace_path()).absoluteFilePath();
    std::mutex lock;
    std::vector<Files> taken;
    const auto take = [&](const std::string& moment) {
        Files files{moment, {}, {}, {}};
        if (QFileInfo::exists(settings)) files.settings = read_file(settings);
        if (QFileInfo::exists(state)) files.state = read_file(state);
        if (QFileInfo::exists(workspace)) files.workspace = read_file(workspace);
        const std::lock_guard guard(lock);
        taken.push_back(std::move(files));
    };
    {
        StopOuts stop_outs;
        ReplayingWindow& w = start(stop_outs);
        ASSERT_TRUE(w.trading_desk()->stop_out_held());
        ASSERT_TRUE(w.level_progress().held_violation());
        (void)shown_texts();
        // The files as a kill leaves them as each write begins, on the thread that writes it.
        set_write_fault([&](const QString& path) {
            const QString file = QFileInfo(path).absoluteFilePath();
            if (file == settings || file == state || file == workspace)
                take("as " + QFileInfo(path).fileName().toStdString() + " is written");
            return 0;
        });
        w.set_dialog(&WindowDialogs::funding_amount_dialog, [](const AmountPromptRequest&) { return std::optional(10.0); });
        w.set_dialog(&WindowDialogs::funding_result_box, [](bool, const QString&, const QString&) {});
        w.handle_add_funds();
        take("right after the deposit");
        ASSERT_TRUE(wait_until([&] { return !w.level_progress().held_violation(); }));
        EXPECT_TRUE(saves_written(w));
        set_write_fault({});
        take("once every save is written");
        EXPECT_EQ(shown_texts(), QStringList{reset_notice});
        EXPECT_EQ(w.level_progress().stats().level_trades, 0);
        drop();
    }

    settings_saved_as = [](const QString& text) { return text; };
    int redone = 0, still_held = 0;
    for (const Files& files : taken) {
        SCOPED_TRACE(files.moment);
        for (const auto& [path, content] : {std::pair{settings, files.settings}, std::pair{state, files.state},
                                            std::pair{workspace, files.workspace}}) {
            QFile::remove(path);
            if (content) write_file(path, *content);
        }
        const bool waits = files.settings && files.settings->find("held_violation = missing_stop_loss") != std::string::npos;
        StopOuts stop_outs;
        ReplayingWindow& w = start_on_settings(stop_outs);
        if (w.trading_desk()->stop_out_held()) {
            ++still_held;
            EXPECT_TRUE(waits);
            EXPECT_TRUE(w.level_progress().held_violation());
            EXPECT_EQ(w.level_progress().stats().level_trades, 2);
            EXPECT_TRUE(shown_texts().isEmpty());
            drop();
            continue;
        }
        if (waits) {
            ++redone;
            ASSERT_TRUE(wait_until([&] { return !w.level_progress().held_violation(); }));
            EXPECT_EQ(shown_texts(), QStringList{reset_notice});
            EXPECT_EQ(w.level_progress().stats().level_trades, 0);
            EXPECT_TRUE(w.engine()->positions().empty());
            ASSERT_TRUE(saves_written(w));
            EXPECT_EQ(read_file(settings).find("held_violation"), std::string::npos);
            drop();
            // Told once: the start after it has nothing to do again.
            ReplayingWindow& again = start_on_settings(stop_outs);
            EXPECT_TRUE(shown_texts().isEmpty());
            EXPECT_FALSE(again.level_progress().held_violation());
            EXPECT_EQ(again.level_progress().stats().level_trades, 0);
            drop();
            continue;
        }
        EXPECT_TRUE(shown_texts().isEmpty());
        EXPECT_EQ(w.level_progress().stats().level_trades, 0);
        drop();
    }
    // Both the kill before the deposit's save and the kill between it and the reset's are met.
    EXPECT_GT(still_held, 0);
    EXPECT_GT(redone, 0);
}

// The notices of a file cut at a line's end, with and without a workspace that holds the account,
// and of a hold that cannot be read, and the box at the first Play, in the English interface.
TEST_F(DamagedSavedValueTest, TheNoticesOfACutFileAndOfAnUnreadableHoldReadInEnglish) {
    const std::string whole = state_with_mark(state_file("", "1000.0"), "100");
    struct Row {
        const char* name;
        std::string state;
        std::optional<std::string> workspace;
        const char* told;  // %1: the per-file state, %2: the workspace
        const char* held;  // none: nothing is held
    };
    const std::string workspace =
        replaced(workspace_with_mark(workspace_file("", "1000.0"), "100"), R"("max_drawdown": 0.0})",
                 R"("max_drawdown": 0.0, "total_profit": 1.5, "total_deposited": 1000.0, "total_withdrawn": 0.0})");
    const Row rows[] = {
        {"a per-file state cut after its positions, beside the workspace", whole.substr(0, whole.find("\ntrade_history") + 1),
         workspace,
         "entries trade_history, funding_history, account_balance, peak_balance, max_drawdown, total_profit, "
         "total_deposited, total_withdrawn are missing from the file. The original is kept as %1.rejected.\nTaken from "
         "%2, as that file last saved it: the closed-trade history, the deposit and withdrawal history, the account "
         "figures from account_balance on.",
         nullptr},
        {"a per-file state cut after its positions", whole.substr(0, whole.find("\ntrade_history") + 1), std::nullopt,
         "entries trade_history, funding_history, account_balance, peak_balance, max_drawdown, total_profit, "
         "total_deposited, total_withdrawn are missing from the file. The original is kept as %1.rejected.\nThe account "
         "now lacks: the closed-trade history, the deposit and withdrawal history, the account figures from "
         "account_balance on.\nThe balance shown does not count what is missing: %3.",
         "the closed-trade history, the deposit and withdrawal history, the account figures from account_balance on"},
        {"a hold that cannot be read in both files", held_state_file(R"({"x": 1})"), held_workspace_file(R"({"x": 1})"),
         "entry stop_out_held_for could not be read. The original is kept as %1.rejected.\nentry "
         "account.stop_out_held_for could not be read. The original is kept as %2.rejected.\nThe account now lacks: an "
         "unidentified part.",
         "an unidentified part"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QTemporaryDir state_root;
        const ScopedEnv own_root("LOCALAPPDATA", state_root.path());
        store(state_path(), row.state);
        if (row.workspace) store(workspace_path(), *row.workspace);
        StopOuts stop_outs;
        ReplayingWindow& w = start(stop_outs, QStringLiteral("en"));
        const QString shown_balance = w.ensure_currency_converter()->format(
            compute_account_figures(*w.trading_desk(), w.settings()).account_balance);
        QString told = QString::fromUtf8("Part of this file's saved data could not be used and was not loaded; the "
                                         "rest was loaded.\n") +
                       QString::fromUtf8(row.told)
                           .replace(QStringLiteral("%1"), state_path())
                           .replace(QStringLiteral("%2"), workspace_path())
                           .replace(QStringLiteral("%3"), shown_balance);
        if (row.held)
            told += QStringLiteral("\nThe replay is paused; no Stop Out, Margin Call or trading lock happens before you "
                                   "press Play.");
        EXPECT_EQ(shown_texts(), QStringList{told});
        EXPECT_EQ(w.trading_desk()->stop_out_held(), row.held != nullptr);
        if (!row.held) {
            drop();
            set_ui_language(QStringLiteral("vi"));
            continue;
        }
        play_past_the_saved_time(w, stop_outs);
        EXPECT_EQ(stop_outs.shown, 0);
        EXPECT_EQ(shown_texts(),
                  QStringList{QStringLiteral("The restored account still lacks: %1.\nAs its figures are incomplete, Stop "
                                             "Out, Margin Call and the Level's liquidations are held: no position is "
                                             "liquidated on these figures. Stop-loss, take-profit, trailing stops and "
                                             "pending orders still run as usual.\nYour next deposit or withdrawal (or an "
                                             "account reset) ends the hold.")
                                  .arg(QString::fromUtf8(row.held))});
        drop();
        set_ui_language(QStringLiteral("vi"));
    }
}

// Only the pending orders unreadable: the account the stop-out measures came back whole, so
// nothing is held. The notice says what the account lacks, without the hold's line, and no file
// saves a hold.
TEST_F(DamagedSavedValueTest, UnreadablePendingOrdersHoldNothing) {
    const std::string state =
        replaced(state_file("", "1000.0"), "\ntrade_history = ", "\npending_orders = [{\"type\": \"buy_li\ntrade_history = ");
    store(state_path(), state);
    StopOuts stop_outs;
    ReplayingWindow& w = start(stop_outs);
    EXPECT_EQ(shown_texts(), QStringList{NOTICE_HEAD + QString::fromUtf8("mục pending_orders không đọc được. Bản gốc được "
                                                                         "giữ ở %1.rejected.\nTài khoản hiện thiếu: các "
                                                                         "lệnh chờ.")
                                                           .arg(state_path())});
    EXPECT_FALSE(w.trading_desk()->stop_out_held());
    EXPECT_FALSE(w.restore_runs().risk_held());
    EXPECT_EQ(trade_ids(*w.engine()), (std::vector<std::string>{"a1", "b2"}));
    w.save_symbol_state_for_current_file(true);
    ASSERT_TRUE(w._save_workspace_file(false, true));
    for (const QString& path : {state_path(), workspace_path()})
        EXPECT_EQ(read_file(path).find("stop_out_held_for"), std::string::npos) << path.toStdString();
    drop();
}

// The hold of a lost deposit, carried past the deposit or the withdrawal that ends it: the
// account bar, the withdrawal box, the stop-out's report and the balance protection read one
// balance, the one the lists give; the protection brings it to zero, and a share of a capital
// that cannot be measured reads "—".
TEST_F(DamagedSavedValueTest, AfterTheHoldEndsTheAccountReadsOneBalance) {
    // A sell of 0.1 lot from 2000.0 stands about 45 $ down at the saved time and loses on.
    const std::string d4 = R"(, {"idx": 2, "trade_id": "d4", "asset": "XAUUSD", "type": "sell", "open_price": 2000.0, )"
                           R"("open_time": "2024-03-05T11:30:00", "lot_size": 0.1, "status": "open"})";
    enum class Ends { deposit, withdrawal };
    struct Row {
        const char* name;
        Ends ends;
        bool capital_measured;  // the stop-out's capital base once the hold ended
    };
    const Row rows[] = {
        {"ended by a deposit of 0.10", Ends::deposit, true},
        {"ended by a withdrawal of 0.10", Ends::withdrawal, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QTemporaryDir state_root;
        const ScopedEnv own_root("LOCALAPPDATA", state_root.path());
        store(state_path(), state_file(d4, "NaN"));
        store(workspace_path(), workspace_file(d4, "NaN"));
        StopOuts stop_outs;
        QString report;
        ReplayingWindow& w = start(stop_outs);
        w.set_dialog(&WindowDialogs::exec_stop_out_box, [&](QMessageBox& box) {
            ++stop_outs.shown;
            report = box.text();
        });
        const TradingSystem& engine = *w.engine();
        const auto shown_balance = [&] { return compute_account_figures(*w.trading_desk(), w.settings()).account_balance; };
        const CurrencyConverter& money = *w.ensure_currency_converter();
        (void)shown_texts();
        // Held: one balance, what the lists give (the closed trade's 1.50 $), and no share of the
        // engine's starting thousandth of a dollar.
        EXPECT_DOUBLE_EQ(shown_balance(), 1.5);
        EXPECT_DOUBLE_EQ(engine.account_balance, 1.5);
        w.account_bar_view()->update_equity_label();
        EXPECT_EQ(w.account_bar_view()->change_pct()->text(), QString::fromUtf8("—"));
        play_past_the_saved_time(w, stop_outs);
        (void)shown_texts();
        EXPECT_EQ(stop_outs.shown, 0);
        std::vector<AmountPromptRequest> asked;
        w.set_dialog(&WindowDialogs::funding_amount_dialog, [&](const AmountPromptRequest& request) {
            asked.push_back(request);
            return std::optional(0.10);
        });
        w.set_dialog(&WindowDialogs::funding_result_box, [](bool, const QString&, const QString&) {});
        if (row.ends == Ends::deposit) {
            w.handle_add_funds();
        } else {
            w.withdraw_funds();
            ASSERT_EQ(asked.size(), 1u);
            // The box offers the balance the bar shows.
            EXPECT_EQ(asked[0].maximum_text, money.format(1.5));
        }
        // Stopped out at the next tick the replay plays.
        w.run_pause_button()->click();
        ASSERT_TRUE(wait_until([&] { return stop_outs.shown > 0; }));
        w.pause_replay();
        EXPECT_TRUE(engine.positions().empty());
        // The report reads the share of the capital base, or "—" where there is none to measure.
        if (row.capital_measured)
            EXPECT_FALSE(report.contains(QString::fromUtf8("Equity còn lại: —"))) << report.toStdString();
        else
            EXPECT_TRUE(report.contains(QString::fromUtf8("Equity còn lại: — vốn nền"))) << report.toStdString();
        EXPECT_FALSE(report.contains("inf")) << report.toStdString();
        // The protection brought the one balance to zero.
        ASSERT_FALSE(engine.funding_history().empty());
        EXPECT_EQ(engine.funding_history().back().type.value_or(QString()), QStringLiteral("BALANCE_PROTECTION"));
        EXPECT_DOUBLE_EQ(engine.account_balance, 0.0);
        EXPECT_NEAR(shown_balance(), 0.0, 0.005);
        w.account_bar_view()->update_equity_label();
        EXPECT_EQ(w.account_bar_view()->equity_value()->text(), money.format(0.0));
        if (!row.capital_measured) {
            EXPECT_EQ(w.account_bar_view()->change_pct()->text(), QString::fromUtf8("—"));
        }
        (void)shown_texts();
        drop();
    }
}

}  // namespace tessaro::test
