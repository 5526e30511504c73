// The fund challenge switched from the practice centre as the trader does it, in either language:
// the box ticked or unticked by a click, "Áp dụng" clicked and the question answered by a click
// on its own button. Off with a position and a pending order of its own: the question names them
// and both go before the switch, the close booked in the challenge's history and saved with it,
// nothing left for the next start; a run stopped at its end takes them with it too. A start over
// a challenge's position left open with no challenge running: told, and closed into the
// challenge's history. On over pending orders only: the button says it cancels them. A breach
// of the daily loss on the running replay closes with its reason as the failure's box tells it.
// A start point the trader does not choose (a challenge's start or restart, a level start point)
// is on disk with the replay's move there, and a kill before that is told as a loss.

#include "chart_window_fixtures.h"
#include "common/desk_seam.h"
#include "common/no_slippage.h"
#include "common/window_save_seam.h"

#include "app/history/history_export.h"
#include "app/history/history_panel.h"
#include "app/training_hub/training_manager_dialog.h"
#include "persistence/file_write.h"
#include "persistence/workspace_file.h"
#include "platform/ini/ini_file.h"
#include "platform/ini/ini_text.h"
#include "reports/history_rows.h"
#include "support/json.h"
#include "support/time_utils.h"
#include "support/ui_text.h"
#include "trading/challenge_session.h"
#include "trading/currency_converter.h"
#include "trading/records.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tessaro::test {
namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

const QString DATA_FILE = QStringLiteral("/data/XAUUSD_2024.parquet");

// The per-file state's account section of a practice account funded with 10 000 $.
const std::string PRACTICE_ACCOUNT =
    "[AccountState]\nfunding_history = [{\"type\": \"deposit\", \"amount\": 10000.0, \"time\": "
    "\"2024-03-05T08:00:00\", \"balance_after\": 10000.0}]\n"
    "account_balance = 10000.0\npeak_balance = 10000.0\nmax_drawdown = 0.0\n\n";

// A question box as the trader saw it and the button clicked to answer it.
struct Asked {
    QString title;
    QString text;
    QStringList buttons;
    QString clicked;
};

class ChallengeSwitchTest : public StateFolderTest {
protected:
    // A window in `language`, shown at 1366 x 768 over two days of ticks on DATA_FILE, its
    // replay at 2024-03-05 12:00, on a practice account of 10 000 $.
    ChartsWindow& window_in(const char* language) {
        fresh_state_folder();
        write_settings(QStringLiteral("[Settings]\nui_language = %1\n").arg(QLatin1String(language)));
        ChartsWindow& w = window_on_file(DATA_FILE);
        w.resize(1366, 768);
        w.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
        w.trading_desk()->restore_balance({.initial_balance = 10'000.0, .account_balance = 10'000.0, .peak_balance = 10'000.0});
        flush();
        return w;
    }

    // The practice centre opened from the window, its challenge box clicked, "Áp dụng" clicked,
    // each question box answered by a click on its accepting button; the boxes, in order. False
    // in `closed` when the centre stayed open (it is then cancelled).
    std::vector<Asked> click_challenge_switch(ChartsWindow& w, bool* closed = nullptr) {
        std::vector<Asked> asked;
        QTimer answer;
        answer.setInterval(10);
        QObject::connect(&answer, &QTimer::timeout, [&asked] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible()) return;
            Asked seen{box->windowTitle(), box->text(), {}, {}};
            QAbstractButton* accept = nullptr;
            for (QAbstractButton* button : box->buttons()) {
                seen.buttons << button->text();
                const QMessageBox::ButtonRole role = box->buttonRole(button);
                if (!accept && (role == QMessageBox::YesRole || role == QMessageBox::AcceptRole)) accept = button;
            }
            if (!accept) return;
            seen.clicked = accept->text();
            asked.push_back(seen);
            QTest::mouseClick(accept, Qt::LeftButton);
        });
        answer.start();
        bool seen_hub = false;
        bool hub_closed = false;
        QTimer::singleShot(0, [&] {
            auto* hub = qobject_cast<TrainingManagerDialog*>(QApplication::activeModalWidget());
            if (!hub) return;
            seen_hub = true;
            EXPECT_TRUE(QTest::qWaitForWindowActive(hub));
            QTest::mouseClick(hub->fund_checkbox, Qt::LeftButton, {}, QPoint(5, hub->fund_checkbox->height() / 2));
            QTest::mouseClick(hub->apply_btn, Qt::LeftButton);
            hub_closed = !hub->isVisible();
            if (!hub_closed) hub->reject();
        });
        w.show_training_manager();
        EXPECT_TRUE(seen_hub) << "the practice centre did not open";
        if (closed) *closed = hub_closed;
        flush();
        return asked;
    }

    // The popups shown, in turn: each closed lets the next one waiting show.
    static QStringList take_all_popups() {
        QStringList told;
        for (QStringList shown = take_shown_popups(); !shown.isEmpty(); flush(), shown = take_shown_popups()) told << shown;
        return told;
    }

    // No file's saved session: each case starts from its own.
    void fresh_state_folder() {
        end_window();
        QDir(state.path()).removeRecursively();
        QDir().mkpath(state.path());
    }

    // The challenge running on its 5 000 $ package, as a start from the practice centre leaves it.
    static void challenge_running(ChartsWindow& w) {
        ASSERT_TRUE(w.challenge_session()
                        ->start(QStringLiteral("5000 USD"), true, {{QStringLiteral("package"), QStringLiteral("5000 USD")}})
                        .ok);
        w.save_config();
        ASSERT_TRUE(w.fund_challenge_on());
    }

    // The lines a chart shows for positions and pending orders.
    static size_t order_lines(const ChartWidget& chart) {
        size_t lines = 0;
        for (const auto& [price, line] : chart.pos_hlines())
            if (line && line->isVisible()) ++lines;
        for (const auto& [key, line] : chart.sl_tp_lines())
            if (line && line->isVisible()) ++lines;
        if (chart.pending_line_map())
            for (const auto& [key, line] : *chart.pending_line_map())
                if (line && line->isVisible()) ++lines;
        return lines;
    }

    // A list of the per-file state as the file holds it now.
    std::optional<json::Document> stored_list(ChartsWindow& w, const char* key) {
        return stored_state_list(w, DATA_FILE, key);
    }

    // A new window on DATA_FILE whose restore of the saved session has run to its end; `before`
    // runs before the restore begins.
    ChartsWindow& next_start(const std::function<void(ChartsWindow&)>& before = {}) {
        end_window();
        return start_again(before);
    }

    // A start in `language` over the per-file state `state` of DATA_FILE (no workspace file),
    // the challenge off.
    ChartsWindow& start_over_state(const char* language, const std::string& state) {
        fresh_state_folder();
        write_settings(QStringLiteral("[Settings]\nui_language = %1\n\n[FundChallenge]\nenabled = False\npackage = 5000 USD\n")
                           .arg(QLatin1String(language)));
        return next_start([&state](ChartsWindow& fresh) {
            const QString path = *fresh._symbol_state_path_for_file(DATA_FILE);
            QFile::remove(*fresh._workspace_path_for_file(DATA_FILE));
            QDir().mkpath(QFileInfo(path).absolutePath());
            write_file(path, state);
        });
    }

    // The files of the per-file state, the workspace, settings.ini and the session mark as they
    // stand now, by path; none where one is missing.
    using Files = std::map<QString, std::optional<std::string>>;
    QStringList saved_files(ChartsWindow& w) const {
        return {settings_path(), *w._symbol_state_path_for_file(DATA_FILE), *w._workspace_path_for_file(DATA_FILE),
                working() + "/user/session.open"};
    }
    static Files files_now(const QStringList& paths) {
        Files files;
        for (const QString& path : paths) files[path] = QFileInfo::exists(path) ? std::optional(read_file(path)) : std::nullopt;
        return files;
    }

    // The window killed (no close, none of its saves) with `files` as the kill left them, and the
    // next start as next_start() makes it.
    ChartsWindow& start_after_kill(const Files& files) {
        charts_window.reset();
        flush();
        for (const auto& [path, content] : files) {
            QFile::remove(path);
            if (content) write_file(path, *content);
        }
        return start_again();
    }

    ChartsWindow& start_again(const std::function<void(ChartsWindow&)>& before = {}) {
        take_shown_popups();
        ChartsWindow& w = make_charts_window();
        // What the start tells of the last session comes with its notices, before the restore.
        EXPECT_TRUE(run_loop_until([&] { return !w.restoring_at_startup() && w.startup_notices_done(); }, 10000));
        // The last session's file is a name only: the start tells it is missing.
        told_at_start.clear();
        for (const QString& told : take_all_popups())
            if (!told.contains(QFileInfo(DATA_FILE).fileName())) told_at_start << told;
        w.set_dialog(&WindowDialogs::exec_stop_out_box,
                     [](QMessageBox& box) { ADD_FAILURE() << "stop-out: " << box.text().toStdString(); });
        if (before) before(w);
        load(w, two_days());
        w.processor()->set_current_file(DATA_FILE);
        set_start(w, at(2024, 3, 5, 12));
        w.restore_after_load();
        EXPECT_TRUE(run_loop_until([&] { return !w.restore_runs().under_way(); }, 20000));
        flush();
        return w;
    }

    // What the last next_start() told before its restore, the missing file of the last session aside.
    QStringList told_at_start;
    NoSlippage no_slippage;
    ScopedRandom pin_random{no_slippage};
};

// Off with a buy of its own (with its stop and target) and a buy stop waiting: the question names
// both; after "Có" the buy is closed at the bid and the order cancelled before the switch, both
// gone from the table and the chart, the close in the challenge's history with its mark and its
// note, the practice account as it was; the one save holds the close, the history and the switch,
// and the next start finds nothing of the challenge left open.
TEST_F(ChallengeSwitchTest, TurningTheChallengeOffClosesItsPositionsAndCancelsItsPendingOrders) {
    const struct {
        const char* language;
        const char* names;  // what the question says the challenge holds
        const char* note;   // the close note as the challenge's history shows it
    } cases[] = {
        {"vi", "Tài khoản Challenge đang có 1 vị thế mở và 1 lệnh chờ", "Đóng khi tắt Challenge"},
        {"en", "The Challenge account holds 1 open position and 1 pending order", "Closed when the Challenge was turned off"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        ChartsWindow& w = window_in(c.language);
        challenge_running(w);
        ChartWidget* master = w.chart_list().front();
        const double bid = master->last_close_price().value_or(0.0);
        const double ask = master->current_ask_price().value_or(0.0);
        ASSERT_GT(bid, 0.0);
        ASSERT_TRUE(master->place_order(QStringLiteral("buy"), std::nullopt, std::nullopt, {}, QVariant(0.10),
                                        QVariant(ask - 5.0), QVariant(ask + 10.0)).ok);
        master->add_pending_order("buy_stop", ask + 20.0, 0.01, QVariant(), QVariant(), false, 0.0, nullptr);
        ASSERT_EQ(w.engine()->positions().size(), 1u);
        ASSERT_TRUE(TradingSystem::_is_fund_margin_position(w.engine()->positions()[0]));
        ASSERT_EQ(master->pending_orders().size(), 1u);
        w.positions_view()->update_positions_table();
        flush();
        ASSERT_GT(order_lines(*master), 0u);
        ASSERT_TRUE(saves_written(w) && booked_saves_written(w));
        const double balance = w.engine()->account_balance;
        const double total_profit = w.engine()->total_profit;

        bool closed = false;
        const std::vector<Asked> asked = click_challenge_switch(w, &closed);
        EXPECT_TRUE(closed) << "the practice centre stayed open";
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].title, ui_text("Tắt luyện thi quỹ?"));
        EXPECT_TRUE(asked[0].text.contains(u(c.names))) << asked[0].text.toStdString();

        // Both gone: from the engine, the table and the chart; the switch off.
        EXPECT_FALSE(w.fund_challenge_on());
        EXPECT_EQ(w.settings()->get("FundChallenge", "enabled"), "False");
        EXPECT_TRUE(w.engine()->positions().empty());
        EXPECT_TRUE(master->pending_orders().empty());
        EXPECT_EQ(w.positions_view()->table()->rowCount(), 1) << "the total row alone";
        EXPECT_EQ(order_lines(*master), 0u);

        // The close, at the bid, is the challenge's: its mark and the stop's note; the practice
        // account books nothing of it.
        ASSERT_EQ(w.engine()->trade_history().size(), 1u);
        const ClosedTradeRecord& trade = w.engine()->trade_history().back();
        EXPECT_TRUE(trade.open_note.value_or(QString()).contains(QStringLiteral("([Fund])")));
        EXPECT_EQ(trade.close_note.value_or(QString()), u("Đóng khi tắt Challenge"));
        EXPECT_DOUBLE_EQ(trade.close_price.value_or(0.0), bid);
        EXPECT_NE(trade.profit.value_or(0.0), 0.0);
        EXPECT_DOUBLE_EQ(w.engine()->account_balance, balance);
        EXPECT_DOUBLE_EQ(w.engine()->total_profit, total_profit);
        w.account_bar_view()->update_equity_label();
        EXPECT_EQ(w.account_bar_view()->equity_value()->text(), w.currency_converter()->format(balance));
        w.history_view()->update_history_table(true);
        const QTableWidget* challenge_rows = w.history_view()->fund_history_table();
        ASSERT_EQ(challenge_rows->rowCount(), 1);
        EXPECT_EQ(challenge_rows->item(0, HISTORY_COL_CLOSE_NOTE)->text(), u(c.note));

        // The action's save, without waiting for the booking's own: the per-file state holds the
        // close and no order, the settings file the switch.
        ASSERT_TRUE(saves_written(w));
        const std::optional<json::Document> positions = stored_list(w, "positions");
        const std::optional<json::Document> pending = stored_list(w, "pending_orders");
        const std::optional<json::Document> trades = stored_list(w, "trade_history");
        ASSERT_TRUE(positions && pending && trades);
        EXPECT_EQ(positions->Size(), 0u);
        EXPECT_EQ(pending->Size(), 0u);
        EXPECT_EQ(trades->Size(), 1u);
        const ini::ReadResult settings = ini::read_ini_file(settings_path(), ini::Dialect::settings_ini());
        ASSERT_TRUE(settings.ok());
        EXPECT_EQ(settings.document.get("FundChallenge", "enabled"), "False");
        ASSERT_TRUE(booked_saves_written(w));

        // The next start holds nothing stranded and tells nothing of it.
        ChartsWindow& again = next_start();
        EXPECT_TRUE(again.engine()->positions().empty());
        EXPECT_TRUE(again.chart_list().front()->pending_orders().empty());
        EXPECT_EQ(again.engine()->trade_history().size(), 1u);
        EXPECT_DOUBLE_EQ(again.engine()->account_balance, balance);
        EXPECT_EQ(told_at_start, QStringList{});
        EXPECT_EQ(take_shown_popups(), QStringList{});
        end_window();
    }
}

// A run that fails and is stopped at its box ("Dừng Challenge") takes its open position and its
// pending order with it, as the switch off does; the practice account books nothing of them.
TEST_F(ChallengeSwitchTest, ARunStoppedAtItsEndTakesItsOrdersWithIt) {
    ChartsWindow& w = window_in("vi");
    challenge_running(w);
    ChartWidget* master = w.chart_list().front();
    const double ask = master->current_ask_price().value_or(0.0);
    ASSERT_TRUE(master->place_order(QStringLiteral("buy"), std::nullopt, std::nullopt, {}, QVariant(0.10)).ok);
    master->add_pending_order("buy_stop", ask + 20.0, 0.01, QVariant(), QVariant(), false, 0.0, nullptr);
    const double balance = w.engine()->account_balance;
    w.set_dialog(&WindowDialogs::exec_fund_outcome_box, [](QMessageBox& box) -> QAbstractButton* {
        for (QAbstractButton* b : box.buttons())
            if (b->text() == u("Dừng Challenge")) return b;
        return nullptr;
    });
    w.engine()->challenge_referee()->breach(QStringLiteral("Daily Loss (6.00% > 5.0%)"));
    flush();
    EXPECT_FALSE(w.fund_challenge_on());
    EXPECT_TRUE(w.engine()->positions().empty());
    EXPECT_TRUE(master->pending_orders().empty());
    ASSERT_EQ(w.engine()->trade_history().size(), 1u);
    EXPECT_EQ(w.engine()->trade_history().back().close_note.value_or(QString()), u("Đóng khi tắt Challenge"));
    EXPECT_DOUBLE_EQ(w.engine()->account_balance, balance);
}

// The per-file state of a day when a challenge was stopped with a position open: that buy marked
// as the challenge's beside a practice sell, the challenge off. The start tells the trader and
// closes the challenge's buy at its first quote into the challenge's history; the practice sell
// and the practice balance stay as they were.
TEST_F(ChallengeSwitchTest, AStartClosesAPositionTheChallengeLeftOpenIntoTheChallengesHistory) {
    const std::string state =
        "[BacktestState]\nlast_current_time = 2024-03-05T12:00:00\n"
        "positions = [{\"type\": \"buy\", \"open_price\": 1990.0, \"open_time\": \"2024-03-05T10:00:00\", "
        "\"lot_size\": 0.1, \"note\": \"([Fund])\", \"status\": \"open\", \"trade_id\": \"fund-buy\"}, "
        "{\"type\": \"sell\", \"open_price\": 2010.0, \"open_time\": \"2024-03-05T11:00:00\", \"lot_size\": 0.01, "
        "\"status\": \"open\", \"trade_id\": \"practice-sell\"}]\n"
        "trade_history = []\n\n" + PRACTICE_ACCOUNT;
    const struct {
        const char* language;
        const char* told;
    } cases[] = {
        {"vi", "Challenge đã tắt nhưng còn vị thế của Challenge đang mở. Các vị thế này được đóng theo giá hiện tại và "
               "ghi vào lịch sử Challenge; số dư tài khoản luyện tập không đổi."},
        {"en", "The Challenge is off, but positions of the Challenge were still open. They are closed at the current "
               "quotes and booked in the Challenge history; the practice account's balance is unchanged."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        ChartsWindow& w = start_over_state(c.language, state);
        const QStringList told = take_shown_popups();
        EXPECT_EQ(told_at_start, QStringList{});
        EXPECT_EQ(told, QStringList{u(c.told)});
        ASSERT_EQ(w.engine()->positions().size(), 1u);
        EXPECT_EQ(w.engine()->positions()[0].trade_id, QStringLiteral("practice-sell"));
        ASSERT_EQ(w.engine()->trade_history().size(), 1u);
        const ClosedTradeRecord& trade = w.engine()->trade_history().back();
        EXPECT_EQ(trade.trade_id, QStringLiteral("fund-buy"));
        EXPECT_TRUE(trade.open_note.value_or(QString()).contains(QStringLiteral("([Fund])")));
        EXPECT_EQ(trade.close_note.value_or(QString()), u("Đóng khi tắt Challenge"));
        EXPECT_DOUBLE_EQ(trade.close_price.value_or(0.0), w.chart_list().front()->last_close_price().value_or(-1.0))
            << "closed at the first quote";
        EXPECT_NE(trade.profit.value_or(0.0), 0.0);
        EXPECT_DOUBLE_EQ(w.engine()->account_balance, 10000.0) << "booked to the practice balance";
        w.history_view()->update_history_table(true);
        EXPECT_EQ(w.history_view()->fund_history_table()->rowCount(), 1);
        ASSERT_TRUE(booked_saves_written(w));
        const std::optional<json::Document> positions = stored_list(w, "positions");
        ASSERT_TRUE(positions);
        EXPECT_EQ(positions->Size(), 1u) << "the close is saved";
        end_window();
    }
}

// The per-file state of a day when a challenge holding only pending orders was switched off and
// the program killed before their cancel reached the disk: a buy limit of the challenge (its mark)
// beside a practice sell limit, the challenge off. The start cancels the challenge's order before
// the replay steps on, tells the trader, and keeps the practice order.
TEST_F(ChallengeSwitchTest, AStartCancelsThePendingOrdersAStoppedChallengeLeftAndKeepsThePracticeOnes) {
    const std::string state =
        "[BacktestState]\nlast_current_time = 2024-03-05T12:00:00\npositions = []\n"
        "pending_orders = [{\"type\": \"buy_limit\", \"price\": 1980.0, \"lot_size\": 0.01, \"stop_loss\": null, "
        "\"take_profit\": null, \"trailing_sl_enabled\": false, \"trailing_distance\": 0.0, \"time\": "
        "\"2024-03-05T11:00:00\", \"status\": \"pending\", \"fund_challenge\": true}, {\"type\": \"sell_limit\", "
        "\"price\": 2050.0, \"lot_size\": 0.02, \"stop_loss\": null, \"take_profit\": null, \"trailing_sl_enabled\": "
        "false, \"trailing_distance\": 0.0, \"time\": \"2024-03-05T11:30:00\", \"status\": \"pending\"}]\n"
        "trade_history = []\n\n" + PRACTICE_ACCOUNT;
    const struct {
        const char* language;
        const char* told;
    } cases[] = {
        {"vi", "Challenge đã tắt nhưng còn lệnh chờ của Challenge. Các lệnh chờ này đã được hủy; tài khoản luyện tập "
               "không đổi."},
        {"en", "The Challenge is off, but pending orders of the Challenge were still waiting. They are cancelled; the "
               "practice account is unchanged."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        ChartsWindow& w = start_over_state(c.language, state);
        EXPECT_EQ(told_at_start, QStringList{});
        EXPECT_EQ(take_all_popups(), QStringList{u(c.told)});
        const std::vector<PendingOrder>& pending = w.chart_list().front()->pending_orders();
        ASSERT_EQ(pending.size(), 1u);
        EXPECT_EQ(pending[0].type.value_or(QString()), QStringLiteral("sell_limit"));
        EXPECT_FALSE(pending[0].fund_challenge.present());
        EXPECT_TRUE(w.engine()->positions().empty());
        EXPECT_TRUE(w.engine()->trade_history().empty());
        EXPECT_DOUBLE_EQ(w.engine()->account_balance, 10000.0);
        ASSERT_TRUE(booked_saves_written(w));
        const std::optional<json::Document> saved = stored_list(w, "pending_orders");
        ASSERT_TRUE(saved);
        EXPECT_EQ(saved->Size(), 1u) << "the cancel is saved";
        end_window();
    }
}

// A pending order placed while a challenge runs carries the challenge's mark in both saved
// files; one placed in the practice account carries none.
TEST_F(ChallengeSwitchTest, APendingOrderOfTheChallengeIsSavedWithItsMark) {
    ChartsWindow& w = window_in("vi");
    ChartWidget* master = w.chart_list().front();
    const double bid = master->last_close_price().value_or(0.0);
    master->add_pending_order("buy_limit", bid - 20.0, 0.01, QVariant(), QVariant(), false, 0.0, nullptr);
    ASSERT_TRUE(booked_saves_written(w));
    std::optional<json::Document> saved = stored_list(w, "pending_orders");
    ASSERT_TRUE(saved && saved->Size() == 1);
    EXPECT_FALSE((*saved)[0].HasMember("fund_challenge")) << "a practice order";
    master->cancel_pending_order(0);
    challenge_running(w);
    master->add_pending_order("buy_limit", bid - 20.0, 0.01, QVariant(), QVariant(), false, 0.0, nullptr);
    master->add_oco_order("buy_limit", bid - 30.0, "sell_limit", bid + 30.0, 0.01, QVariant(), QVariant(), false, 0.0,
                          nullptr);
    ASSERT_TRUE(booked_saves_written(w));
    saved = stored_list(w, "pending_orders");
    ASSERT_TRUE(saved && saved->Size() == 3);
    for (const json::Value& order : saved->GetArray())
        EXPECT_TRUE(order.HasMember("fund_challenge") && order["fund_challenge"].IsTrue());
    const std::optional<json::Document> workspace = read_workspace_file(*w._workspace_path_for_file(DATA_FILE),
                                                                        QFileInfo(DATA_FILE).fileName());
    ASSERT_TRUE(workspace);
    const json::Value& listed = (*workspace)["account"]["pending_orders"];
    ASSERT_TRUE(listed.IsArray() && listed.Size() == 3);
    for (const json::Value& order : listed.GetArray()) EXPECT_TRUE(order["fund_challenge"].IsTrue());
}

// The per-file state's pending orders in `state`, the text of that file; none without the file.
size_t pending_in(const std::optional<std::string>& state) {
    if (!state) return 0;
    const ini::ReadResult read = ini::parse_ini(QByteArray::fromStdString(*state), ini::Dialect::symbol_state());
    const std::optional<QString> text = read.document.value(QStringLiteral("BacktestState"), QStringLiteral("pending_orders"));
    if (!text) return 0;
    const json::Document list = json::parse(text->toStdString());
    return list.IsArray() ? list.Size() : 0;
}

// A challenge switched off in the practice centre holding a pending buy limit (alone, or beside a
// buy of its own), killed at every moment of the switch's writes: as each write of settings.ini,
// the per-file state and the workspace file begins, and once all are written. Each next start
// finds the challenge running with all it held, or off with nothing of it left in the practice
// account: its pending order never waits there to fill as a practice position. A start that has
// to take them out itself (the switch on disk, the orders not) tells so; one that finds them gone
// tells nothing of them.
TEST_F(ChallengeSwitchTest, AKillAtAnyMomentOfTheSwitchOffLeavesNoOrderOfTheChallengeInThePracticeAccount) {
    const struct {
        const char* language;
        bool with_position;
        QStringList told;  // by a start that takes the challenge's orders out itself
    } rows[] = {
        {"vi", false,
         {u("Challenge đã tắt nhưng còn lệnh chờ của Challenge. Các lệnh chờ này đã được hủy; tài khoản luyện tập không "
            "đổi.")}},
        {"en", true,
         {u("The Challenge is off, but pending orders of the Challenge were still waiting. They are cancelled; the "
            "practice account is unchanged."),
          u("The Challenge is off, but positions of the Challenge were still open. They are closed at the current quotes "
            "and booked in the Challenge history; the practice account's balance is unchanged.")}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.language);
        ChartsWindow& w = window_in(row.language);
        challenge_running(w);
        ChartWidget* master = w.chart_list().front();
        const double bid = master->last_close_price().value_or(0.0);
        ASSERT_GT(bid, 0.0);
        if (row.with_position) {
            ASSERT_TRUE(master->place_order(QStringLiteral("buy"), std::nullopt, std::nullopt, {}, QVariant(0.10)).ok);
        }
        master->add_pending_order("buy_limit", bid - 20.0, 0.01, QVariant(), QVariant(), false, 0.0, nullptr);
        ASSERT_EQ(master->pending_orders().size(), 1u);
        ASSERT_TRUE(booked_saves_written(w));
        const double balance = w.engine()->account_balance;

        struct Moment {
            std::string name;
            Files files;
        };
        std::mutex lock;
        std::vector<Moment> moments;
        const QStringList paths = saved_files(w);
        const QString state = paths[1];
        const auto take = [&](const std::string& name) {
            Files files = files_now(paths);
            const std::lock_guard guard(lock);
            moments.push_back({name, std::move(files)});
        };
        // On the thread that writes, as each write of the three files begins.
        set_write_fault([&](const QString& path) {
            for (const QString& file : paths.mid(0, 3))
                if (QFileInfo(path).absoluteFilePath() == QFileInfo(file).absoluteFilePath())
                    take("as " + QFileInfo(path).fileName().toStdString() + " is written");
            return 0;
        });
        bool closed = false;
        ASSERT_EQ(click_challenge_switch(w, &closed).size(), 1u);
        EXPECT_TRUE(closed);
        ASSERT_FALSE(w.fund_challenge_on());
        ASSERT_TRUE(saves_written(w) && booked_saves_written(w));
        set_write_fault({});
        take("once every save is written");

        int running = 0;
        int taken_out = 0;
        for (const Moment& moment : moments) {
            SCOPED_TRACE(moment.name);
            const size_t pending_on_disk = pending_in(moment.files.at(state));
            ChartsWindow& again = start_after_kill(moment.files);
            const QStringList told = take_all_popups();
            const std::vector<PendingOrder>& pending = again.chart_list().front()->pending_orders();
            const std::vector<PositionRecord>& positions = again.engine()->positions();
            if (again.fund_challenge_on()) {
                ++running;
                ASSERT_EQ(pending.size(), 1u) << "the running challenge lost its pending order";
                EXPECT_EQ(pending[0].type.value_or(QString()), QStringLiteral("buy_limit"));
                EXPECT_EQ(positions.size(), row.with_position ? 1u : 0u);
                EXPECT_TRUE(again.engine()->trade_history().empty());
                EXPECT_EQ(told, QStringList{});
            } else {
                EXPECT_TRUE(pending.empty()) << "an order of the challenge waits in the practice account";
                EXPECT_TRUE(positions.empty());
                ASSERT_EQ(again.engine()->trade_history().size(), row.with_position ? 1u : 0u);
                if (row.with_position) {
                    EXPECT_TRUE(again.engine()->trade_history()[0].open_note.value_or(QString()).contains("([Fund])"));
                }
                EXPECT_DOUBLE_EQ(again.engine()->account_balance, balance);
                if (pending_on_disk > 0) ++taken_out;
                EXPECT_EQ(told, pending_on_disk > 0 ? row.told : QStringList{});
            }
        }
        EXPECT_GT(running, 0) << "no kill found the challenge as it stood before the switch";
        EXPECT_GT(taken_out, 0) << "no kill found the switch on disk without its orders taken out";
        end_window();
    }
}

// The challenge switched on over practice pending orders only: the box offers to cancel them, and
// its button says so; clicked, the orders are cancelled and the challenge starts.
TEST_F(ChallengeSwitchTest, AStartOverPendingOrdersOnlyOffersToCancelThem) {
    const struct {
        const char* language;
        const char* question;
        const char* button;
    } cases[] = {
        {"vi", "Hủy các lệnh chờ rồi bắt đầu Challenge?", "Hủy lệnh và bắt đầu"},
        {"en", "Cancel the pending orders and start the Challenge?", "Cancel and start"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        ChartsWindow& w = window_in(c.language);
        ChartWidget* master = w.chart_list().front();
        master->add_pending_order("buy_stop", master->current_ask_price().value_or(0.0) + 20.0, 0.01, QVariant(),
                                  QVariant(), false, 0.0, nullptr);
        ASSERT_EQ(master->pending_orders().size(), 1u);
        const std::vector<Asked> asked = click_challenge_switch(w);
        ASSERT_FALSE(asked.empty());
        EXPECT_TRUE(asked[0].text.endsWith(u(c.question))) << asked[0].text.toStdString();
        EXPECT_EQ(asked[0].clicked, u(c.button));
        EXPECT_TRUE(master->pending_orders().empty());
        EXPECT_TRUE(w.fund_challenge_on());
        end_window();
    }
}

// A loss past the daily limit on the running replay: the challenge closes its position with the
// breach's reason in its note, one percent sign to each figure as the failure's box shows them,
// in the history, its table, the CSV, the per-file state as its reader reads it and after the
// next start (the file itself writes each sign doubled, as its format keeps a "%").
TEST_F(ChallengeSwitchTest, ABreachNotesItsReasonWithOnePercentSignWhereverItIsRead) {
    for (const char* language : {"vi", "en"}) {
        SCOPED_TRACE(language);
        const bool en = QLatin1String(language) == QLatin1String("en");
        ChartsWindow& w = window_in(language);
        challenge_running(w);
        w.settings()->set("FundChallenge", "daily_loss", "1.0");
        w.save_config();
        ChartWidget* master = w.chart_list().front();
        QString told;
        w.set_dialog(&WindowDialogs::exec_fund_outcome_box, [&told](QMessageBox& box) -> QAbstractButton* {
            told = box.informativeText();
            for (QAbstractButton* b : box.buttons())
                if (box.buttonRole(b) == QMessageBox::NoRole) return b;  // stop the challenge
            return nullptr;
        });
        ASSERT_TRUE(master->place_order(QStringLiteral("buy"), std::nullopt, std::nullopt, {}, QVariant(1.0)).ok);
        w.replay_speed_slider()->setValue(20);
        w.run_pause_button()->click();
        ASSERT_TRUE(run_loop_until([&] { return w.engine()->positions().empty(); }, 20000)) << "no breach";
        if (master->is_backtest_running()) w.run_pause_button()->click();
        flush();

        // "Daily Loss (5.78% > 1.0%)" as the box told it.
        const qsizetype from = told.indexOf(QStringLiteral("Daily Loss ("));
        ASSERT_GE(from, 0) << told.toStdString();
        const QString reason = told.mid(from, told.indexOf(QLatin1Char(')'), from) + 1 - from);
        EXPECT_EQ(reason.count(QLatin1Char('%')), 2) << reason.toStdString();
        const QString note = u("Đóng do Fund Challenge Violation: ") + reason;
        ASSERT_EQ(w.engine()->trade_history().size(), 1u);
        EXPECT_EQ(w.engine()->trade_history()[0].close_note, note);
        w.history_view()->update_history_table(true);
        ASSERT_EQ(w.history_view()->fund_history_table()->rowCount(), 1);
        EXPECT_EQ(w.history_view()->fund_history_table()->item(0, HISTORY_COL_CLOSE_NOTE)->text(),
                  en ? QStringLiteral("Closed due to Fund Challenge Violation: ") + reason : note);
        const QString csv = QDir(state.path()).filePath(QStringLiteral("history.csv"));
        ASSERT_TRUE(export_history(*w.engine(), csv, QStringLiteral("history"), [](const QString&, const QString&, const QString&) {}).ok);
        QFile exported(csv);
        ASSERT_TRUE(exported.open(QIODevice::ReadOnly));
        const QString csv_text = QString::fromUtf8(exported.readAll());
        EXPECT_TRUE(csv_text.contains(QStringLiteral("Fund Challenge Violation: ") + reason)) << csv_text.toStdString();
        EXPECT_FALSE(csv_text.contains(QStringLiteral("%%")));

        ASSERT_TRUE(saves_written(w));
        const std::optional<json::Document> trades = stored_list(w, "trade_history");
        ASSERT_TRUE(trades && trades->IsArray() && trades->Size() == 1u);
        EXPECT_EQ(json::to_qstring((*trades)[0]["close_note"]), note);
        ChartsWindow& again = next_start();
        ASSERT_EQ(again.engine()->trade_history().size(), 1u);
        EXPECT_EQ(again.engine()->trade_history()[0].close_note, note);
        charts_window.reset();
        flush();
    }
}


// ---- a start point the trader does not choose, on disk with the move that sets it ----

const QString TOLD_ORDERS_LOST = u("Lần trước chương trình đóng khi chưa lưu được lệnh và tài khoản; những thay đổi "
                                   "sau lần lưu cuối đã mất.");
const QString STRICT_NOTICE = u("Challenge đã bắt đầu tại một mốc ngẫu nhiên và mốc này đã bị khóa.");

// A time as a failure shows it.
std::string shown(const std::optional<DateTime>& t) { return t ? t->isoformat(' ') : std::string("none"); }

class StartPointSaveTest : public ChallengeSwitchTest {
protected:
    // A window in Vietnamese as window_in() makes it, whose practice account took a deposit of
    // 5 $ at its replay point, on disk with the point; no autosave runs.
    ChartsWindow& practice_on_disk() {
        ChartsWindow& w = window_in("vi");
        w.autosave_timer()->stop();
        EXPECT_TRUE(w.trading_desk()->add_funds(5.0, at(2024, 3, 5, 12)).ok);
        EXPECT_TRUE(saves_written(w) && booked_saves_written(w));
        EXPECT_EQ(shown(saved_replay(w).state), shown(at(2024, 3, 5, 12)));
        return w;
    }

    // The replay time the per-file state and the workspace file of DATA_FILE hold now.
    struct SavedReplay {
        std::optional<DateTime> state;
        std::optional<DateTime> workspace;
    };
    static SavedReplay saved_replay(ChartsWindow& w) {
        SavedReplay saved;
        const ini::ReadResult state = ini::read_ini_file(*w._symbol_state_path_for_file(DATA_FILE), ini::Dialect::symbol_state());
        if (state.ok()) saved.state = TimeUtils::normalize_time(state.document.get("BacktestState", "last_current_time"));
        const std::optional<json::Document> workspace =
            read_workspace_file(*w._workspace_path_for_file(DATA_FILE), QFileInfo(DATA_FILE).fileName());
        const json::Value* replay = workspace ? json::find(*workspace, "replay") : nullptr;
        const json::Value* current = replay && replay->IsObject() ? json::find(*replay, "current_time") : nullptr;
        if (current && current->IsString()) saved.workspace = TimeUtils::normalize_time(json::to_qstring(*current));
        return saved;
    }

    // The start point settings.ini names on disk, at `section` / `key`.
    std::optional<DateTime> anchor_on_disk(const char* section, const char* key) const {
        const ini::ReadResult read = ini::read_ini_file(settings_path(), ini::Dialect::settings_ini());
        if (!read.ok()) return std::nullopt;
        return TimeUtils::normalize_time(read.document.get(section, key));
    }

    static std::optional<DateTime> replay_time(ChartsWindow& w) {
        return w.chart_list().empty() ? std::nullopt : TimeUtils::normalize_time(w.chart_list().front()->current_time());
    }

    // Handles the events until a popup shows `words`; the popups shown meanwhile are closed.
    static bool notice_shown(const QString& words) {
        bool seen = false;
        return run_loop_until(
            [&] {
                for (const QString& text : take_shown_popups()) seen = seen || text.contains(words);
                return seen;
            },
            10000);
    }

    // The challenge switched on in the practice centre by clicks, told by its notice; the replay
    // then lands at its hidden start.
    void start_by_clicks(ChartsWindow& w) {
        bool closed = false;
        EXPECT_EQ(click_challenge_switch(w, &closed).size(), 0u) << "no question over an account without orders";
        EXPECT_TRUE(closed);
        EXPECT_TRUE(notice_shown(STRICT_NOTICE)) << "no notice of the start";
        ASSERT_TRUE(w.fund_challenge_on());
    }

    // The running challenge broken on its daily loss by a buy on the running replay, and
    // restarted from the failure's box with "Thi lại từ đầu"; told by the start's notice.
    void restart_after_breach(ChartsWindow& w) {
        ASSERT_NO_FATAL_FAILURE(start_by_clicks(w));
        ASSERT_TRUE(run_loop_until([&] { return replay_time(w) == anchor_on_disk("FundChallenge", "random_anchor"); }, 10000));
        w.settings()->set("FundChallenge", "daily_loss", "1.0");
        w.save_config();
        w.set_dialog(&WindowDialogs::exec_fund_outcome_box, [this](QMessageBox& box) -> QAbstractButton* {
            for (QAbstractButton* b : box.buttons())
                if (b->text() == u("Thi lại từ đầu")) return restarted = true, b;
            ADD_FAILURE() << "no restart offered: " << box.informativeText().toStdString();
            return nullptr;
        });
        ChartWidget* master = w.chart_list().front();
        ASSERT_TRUE(master->place_order(QStringLiteral("buy"), std::nullopt, std::nullopt, {}, QVariant(1.0)).ok);
        w.replay_speed_slider()->setValue(20);
        QTest::mouseClick(w.run_pause_button(), Qt::LeftButton);
        ASSERT_TRUE(run_loop_until([&] { return restarted; }, 20000)) << "no breach";
        EXPECT_TRUE(notice_shown(STRICT_NOTICE)) << "no notice of the restart";
        ASSERT_TRUE(w.fund_challenge_on());
        EXPECT_FALSE(master->is_backtest_running());
    }

    // Level training below level 6 waiting for a start point: 2024-03-04 18:00 picked in REPLAY,
    // "BẮT ĐẦU LV" clicked and the box's "BẮT ĐẦU LUYỆN TẬP" clicked.
    void confirm_level_start(ChartsWindow& w) {
        w.level_progress().restore_training_on(true);
        put_level(w, 2);
        w.loading_session()->name_symbol("XAUUSD");
        w._sync_training_replay_lock_ui();
        w.set_dialog(&WindowDialogs::exec_level_start_guide, [](QDialog&) { return int(QDialog::Rejected); });
        w.set_dialog(&WindowDialogs::exec_training_anchor_box, [this](QMessageBox& box) -> QAbstractButton* {
            for (QAbstractButton* b : box.buttons())
                if (b->text() == u("BẮT ĐẦU LUYỆN TẬP")) return confirmed = true, b;
            return nullptr;
        });
        set_start(w, at(2024, 3, 4, 18));
        ASSERT_EQ(w.update_chart_button()->text(), u("BẮT ĐẦU LV"));
        QTest::mouseClick(w.update_chart_button(), Qt::LeftButton);
        EXPECT_TRUE(confirmed) << "the start point was not asked for";
        ASSERT_TRUE(w._training_replay_locked_for_current_symbol());
    }

    // Whether the failure's box was answered with the restart, and the start point's box with
    // its confirmation.
    bool restarted = false;
    bool confirmed = false;
};

// Where a start the trader does not choose lands, the per-file state and the workspace file hold
// it as their replay time, beside the settings.ini that names it, with no autosave (both held the
// practice point before): a challenge
// started from the practice centre over an account without orders, the same restarted from the
// failure's box with "Thi lại từ đầu", and a level start point confirmed with "BẮT ĐẦU LUYỆN TẬP".
TEST_F(StartPointSaveTest, AStartPointIsOnDiskWithTheMoveThatSetsIt) {
    const struct {
        const char* name;
        std::function<void(ChartsWindow&)> start;
        const char* section;
        const char* key;
    } rows[] = {
        {"a challenge started", [this](ChartsWindow& w) { start_by_clicks(w); }, "FundChallenge", "random_anchor"},
        {"a challenge restarted after a breach", [this](ChartsWindow& w) { restart_after_breach(w); }, "FundChallenge",
         "random_anchor"},
        {"a level start point confirmed", [this](ChartsWindow& w) { confirm_level_start(w); }, "Settings",
         "training_replay_lock_anchor"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ChartsWindow& w = practice_on_disk();
        ASSERT_NO_FATAL_FAILURE(row.start(w));
        ASSERT_TRUE(saves_written(w) && booked_saves_written(w));
        const std::optional<DateTime> anchor = anchor_on_disk(row.section, row.key);
        ASSERT_TRUE(anchor) << "settings.ini names no start point";
        // The landing, then whatever it hands to the writer.
        ASSERT_TRUE(run_loop_until([&] { return replay_time(w) == anchor; }, 10000)) << "the replay never reached " << anchor->isoformat(' ');
        ASSERT_TRUE(saves_written(w) && booked_saves_written(w));
        const SavedReplay saved = saved_replay(w);
        EXPECT_EQ(shown(saved.state), shown(anchor)) << "the per-file state";
        EXPECT_EQ(shown(saved.workspace), shown(anchor)) << "the workspace file";
        end_window();
    }
}

// A challenge started from the practice centre, killed at every moment of its start's writes: as
// each write of settings.ini, the per-file state and the workspace file begins, and once all are
// written. Each next start resumes the challenge at its hidden start, or tells that the last
// session's changes were lost: none resumes it at the trader's own practice point unsaid.
TEST_F(StartPointSaveTest, AKillAtAnyMomentOfTheStartNeverResumesItUnsaidAtThePracticePoint) {
    ChartsWindow& w = practice_on_disk();
    struct Moment {
        std::string name;
        Files files;
    };
    std::mutex lock;
    std::vector<Moment> moments;
    const QStringList paths = saved_files(w);
    set_write_fault([&](const QString& path) {
        for (const QString& file : paths.mid(0, 3))
            if (QFileInfo(path).absoluteFilePath() == QFileInfo(file).absoluteFilePath()) {
                Files files = files_now(paths);
                const std::lock_guard guard(lock);
                moments.push_back({"as " + QFileInfo(path).fileName().toStdString() + " is written", std::move(files)});
            }
        return 0;
    });
    ASSERT_NO_FATAL_FAILURE(start_by_clicks(w));
    const std::optional<DateTime> anchor = TimeUtils::normalize_time(w.settings()->get("FundChallenge", "random_anchor"));
    ASSERT_TRUE(anchor);
    ASSERT_TRUE(run_loop_until([&] { return replay_time(w) == anchor; }, 10000));
    ASSERT_TRUE(saves_written(w) && booked_saves_written(w));
    set_write_fault({});
    moments.push_back({"once every save is written", files_now(paths)});

    int resumed = 0;
    int told_lost = 0;
    for (const Moment& moment : moments) {
        SCOPED_TRACE(moment.name);
        ChartsWindow& again = start_after_kill(moment.files);
        const std::optional<DateTime> point = replay_time(again);
        if (again.fund_challenge_on() && point == anchor) {
            ++resumed;
        } else if (again.fund_challenge_on()) {
            EXPECT_TRUE(told_at_start.contains(TOLD_ORDERS_LOST))
                << "resumed at " << shown(point) << ", told: " << told_at_start.join(" | ").toStdString();
            ++told_lost;
        }
        charts_window.reset();
        flush();
    }
    EXPECT_GT(resumed, 0) << "no kill found the challenge at its start";
    EXPECT_GT(told_lost, 0) << "no kill fell between the start and its landing";
}

}  // namespace
}  // namespace tessaro::test
