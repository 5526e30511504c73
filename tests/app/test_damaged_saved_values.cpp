// A damaged value in a data file's saved state, as the trader meets it at the next start of the
// real window: the value is refused, the account comes back without it and the notice says what
// it lacks; nothing is closed, called or locked on that account before the trader plays on, and
// playing on lifts the hold. What one file lacked and the other gave back whole is not told.

#include "data_loading_fixtures.h"

#include "persistence/runtime_state.h"
#include "support/ui_language.h"
#include "support/ui_text.h"
#include "trading/currency_converter.h"
#include "trading/trading_desk.h"
#include "trading/trading_system.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>

#include <map>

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
    ReplayingWindow& start(StopOuts& stop_outs, const QString& language = QStringLiteral("vi")) {
        write_settings("[User]\nsurvey_completed = True\n\n[Settings]\nhas_shown_guide = True\nui_language = " +
                       language +
                       "\nlevel_based_training = False\ndisplay_vietnam_time = False\n\n[BacktestState]\nlast_file = " +
                       DATA_NAME + "\n");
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

    QString data_file;
};

std::vector<std::string> trade_ids(const TradingSystem& engine) {
    std::vector<std::string> ids;
    for (const PositionRecord& p : engine.positions()) ids.push_back(p.trade_id.value_or(QString()).toStdString());
    return ids;
}

// A refused deposit (in either file) and a third position with a negative price or a huge lot:
// after the start both whole positions are there and nothing is closed, called or locked, though
// the account shown without the deposit is below the stop-out floor; the replay is paused and the
// notice says what the account lacks. Playing on (Play, or one candle on) lifts the hold: the
// account without its deposit is then stopped out as any other would be.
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
        bool stopped_out_on_play;  // the account without the refused value is below the floor
        PlayOn play_on = PlayOn::play;
    };
    const Row rows[] = {
        {"a deposit of NaN in the per-file state", Damaged::state, "", "NaN",
         "mục funding_history[1].amount không phải là số hữu hạn (NaN)", "khoản nạp/rút vốn thứ 1", true},
        {"a deposit of \"abc\" in the workspace", Damaged::workspace, "", R"("abc")",
         "mục account.funding_history[1].amount không phải là số hữu hạn (\"abc\")", "khoản nạp/rút vốn thứ 1", true,
         PlayOn::one_candle},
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
            damaged_path = workspace_path();
            store(state_path(), state_file("", "1000.0"));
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
        QString told = QString::fromUtf8("Một phần dữ liệu đã lưu của file này không dùng được nên không được nạp; phần "
                                         "còn lại đã được nạp.\n%1. Bản gốc được giữ ở %2.rejected.\nTài khoản hiện "
                                         "thiếu: %3.\n")
                           .arg(QString::fromUtf8(row.refused), damaged_path, QString::fromUtf8(row.lacks));
        if (row.stopped_out_on_play)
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
        if (row.stopped_out_on_play) {
            EXPECT_TRUE(wait_until([&] { return stop_outs.shown > 0; }));
            EXPECT_TRUE(engine.positions().empty());
            EXPECT_EQ(engine.margin_call_count, 1);
        }
        drop();
    }
}

// The notice says what did not come back: a value the per-file state lacked is not told when the
// workspace file gave that part of the account back whole (its copy is still kept aside), and is
// told, with the hold, when the workspace did not hold that part.
TEST_F(DamagedSavedValueTest, WhatTheWorkspaceGaveBackWholeIsNotToldAsMissing) {
    struct Row {
        const char* name;
        std::string state;
        std::string workspace;
        size_t funding;  // the deposits that came back
        const char* told;  // none: nothing is told
    };
    const std::string nines(1000, '9');
    std::string damaged_balance = state_file("", "1000.0");
    damaged_balance.replace(damaged_balance.find("account_balance = 1001.5"), 24, "account_balance = " + nines);
    const Row rows[] = {
        {"a deposit the workspace holds", state_file("", "NaN"), workspace_file("", "1000.0"), 1, nullptr},
        {"a balance of a thousand digits and the figures after it, which the workspace holds", damaged_balance,
         workspace_file("", "1000.0"), 1, nullptr},
        {"a deposit the workspace does not hold", state_file("", "NaN"), workspace_file("", "1000.0", {0, 1}), 0,
         "mục funding_history[1].amount không phải là số hữu hạn (NaN)"},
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
        EXPECT_EQ(engine.account_balance, 1001.5);
        EXPECT_EQ(engine.peak_balance, 1001.5);
        EXPECT_EQ(stop_outs.shown, 0);
        EXPECT_EQ(read_file(state_path() + ".rejected"), row.state);
        const QStringList popups = take_shown_popups();
        if (!row.told) {
            EXPECT_TRUE(popups.isEmpty()) << popups.join("|").toStdString();
        } else {
            // The account without its deposit stands below the stop-out floor, held until Play.
            ASSERT_EQ(popups.size(), 1) << popups.join("|").toStdString();
            EXPECT_TRUE(popups[0].contains(QString::fromUtf8(row.told))) << popups[0].toStdString();
            EXPECT_TRUE(popups[0].contains(QString::fromUtf8("Tài khoản hiện thiếu: khoản nạp/rút vốn thứ 1.")))
                << popups[0].toStdString();
            w.run_pause_button()->click();
            EXPECT_TRUE(wait_until([&] { return stop_outs.shown > 0; }));
        }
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

}  // namespace
}  // namespace tessaro::test
