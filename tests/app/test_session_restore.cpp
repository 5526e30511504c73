// The session restore: the progress overlay, the stages after a load with their order, texts and
// run guard, the overlay's time limit, the chart chain's done callback,
// and the pure view-end and rectangle helpers.

#include "chart_window_fixtures.h"
#include "app/history/history_panel.h"
#include "app/account_bar/account_figures.h"
#include "common/desk_seam.h"
#include "common/window_save_seam.h"

#include "app/charts/chart_look_managers.h"
#include "app/restore_geometry.h"
#include "app/training_hub/training_hub_host.h"
#include "app/training_hub/training_manager_dialog.h"
#include "chart/chart_widget.h"
#include "chart/pending_order.h"
#include "data/bars.h"
#include "data/data_processor.h"
#include "data/tick_arrays.h"
#include "persistence/file_write.h"
#include "persistence/runtime_state.h"
#include "persistence/symbol_state.h"
#include "trading/currency_converter.h"
#include "trading/records.h"
#include "trading/trading_system.h"
#include "support/clock.h"
#include "support/random.h"
#include "support/time_utils.h"
#include "widgets/prompt_service.h"

#include <QLabel>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QCloseEvent>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QDateTimeEdit>
#include <QGuiApplication>
#include <QScreen>
#include <QSlider>
#include <QSplitter>
#include <QTabWidget>
#include <QSignalBlocker>
#include <QSignalSpy>
#include <QTest>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QElapsedTimer>

#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <random>

#include "chart/chart_widget_p.h"
#include "platform/plot/infinite_line.h"
#include "platform/plot/text_item.h"

namespace tessaro::test {
namespace {

// A processor that makes no loader: every load declines with its popup at once.
class RefusingProcessor final : public DataProcessor {
protected:
    FileThread* _make_loader(const QString&, const TimeValue&) override { return nullptr; }
};

struct Step {
    int delay_ms;
    std::function<void()> run;
};

// A window whose restore steps wait in a list until the test runs them.
class RestoreWindow : public ChartsWindow {
public:
    explicit RestoreWindow(WindowOptions o) : ChartsWindow(std::move(o)) {
        set_dialog(&WindowDialogs::restore_scheduler, [this](int delay_ms, std::function<void()> step) {
            pending.push_back({delay_ms, std::move(step)});
        });
        // The history's record count stays as the constructor's rebuild left it, so every rebuild
        // noted here was forced.
        QObject::connect(history_view(), &HistoryPanel::history_table_updated, this,
                         [this] { calls.push_back("history:forced"); });
    }
    std::vector<Step> pending;
    std::vector<QString> calls;
    bool visuals_call_back = true;

    // Runs the oldest pending step; returns its delay.
    int run_next() {
        EXPECT_FALSE(pending.empty());
        if (pending.empty()) return -1;
        Step step = std::move(pending.front());
        pending.erase(pending.begin());
        step.run();
        return step.delay_ms;
    }
    QString status() const { return restore_message_text() ? restore_message_text()->text() : QString(); }

    void add_new_chart() override {
        calls.push_back("add_new_chart");
        ChartsWindow::add_new_chart();
    }
    std::optional<RestoredFile> _apply_workspace_core_v2(const json::Value* ws, double offset) override {
        calls.push_back(QStringLiteral("core:%1").arg(offset));
        return ChartsWindow::_apply_workspace_core_v2(ws, offset);
    }
    void _restore_visual_state_staged(const QString&, double, std::function<void()> done) override {
        calls.push_back("visuals");
        if (visuals_call_back) done();
    }
};

class SessionRestoreTest : public StateFolderTest {
protected:
    void TearDown() override {
        restore_window.reset();
        StateFolderTest::TearDown();
    }

    RestoreWindow& make_restore_window() {
        restore_window = std::make_unique<RestoreWindow>(options());
        restore_window->resize(900, 600);
        restore_window->show();
        flush();  // the central widget is shown from the event loop
        return *restore_window;
    }

    // A new window whose load of `data_file` (two days of ticks, the start box at 2024-03-05 12:00)
    // has just begun its restore, the stages waiting.
    RestoreWindow& restoring_after_load() {
        RestoreWindow& w = make_restore_window();
        w.processor()->install_ticks(two_days());
        w.trading_desk()->set_tick_data(w.processor()->data());
        w.processor()->set_current_file(data_file);
        set_start(w, at(2024, 3, 5, 12));
        w.restore_after_load();
        return w;
    }

    // A new window whose load of `data_file` found the per-file state `state` and the workspace
    // `workspace` and has run the restore's stages (the time, the chart, the account).
    RestoreWindow& restored_from(const std::string& state, const std::string& workspace) {
        RestoreWindow& w = make_restore_window();
        for (const auto& [path, text] : {std::pair{*w._symbol_state_path_for_file(data_file), state},
                                         std::pair{*w._workspace_path_for_file(data_file), workspace}}) {
            QDir().mkpath(QFileInfo(path).absolutePath());
            write_file(path, text);
        }
        w.processor()->install_ticks(two_days());
        w.trading_desk()->set_tick_data(w.processor()->data());
        w.processor()->set_current_file(data_file);
        set_start(w, at(2024, 3, 5, 12));
        w.restore_after_load();
        for (int step = 0; step < 3; ++step) w.run_next();
        return w;
    }

    // A loaded file with a symbol-state file holding `state_text` under [BacktestState].
    void loaded_with_state(RestoreWindow& w, const QString& state_text) {
        w.processor()->install_ticks(two_days());
        if (w.engine()) w.trading_desk()->set_tick_data(w.processor()->data());
        w.processor()->set_current_file(data_file);
        set_start(w, at(2024, 3, 5, 12));
        const QString path = *w._symbol_state_path_for_file(data_file);
        QDir().mkpath(QFileInfo(path).absolutePath());
        write_file(path, ("[BacktestState]\n" + state_text).toStdString());
    }

    std::unique_ptr<RestoreWindow> restore_window;
    QString data_file = "/data/ticks.parquet";
};

TEST_F(SessionRestoreTest, TheOverlayIsBuiltOnceAndItsSpinnerGoesOnWhereItStopped) {
    RestoreWindow& w = make_restore_window();
    QWidget* overlay = w._ensure_restore_overlay();
    ASSERT_TRUE(overlay);
    EXPECT_EQ(overlay, w._ensure_restore_overlay());
    EXPECT_EQ(overlay->parentWidget(), w.centralWidget());
    EXPECT_EQ(overlay->objectName(), "sessionRestoreOverlay");
    EXPECT_FALSE(overlay->isVisible());
    auto* card = overlay->findChild<QFrame*>("sessionRestoreCard");
    ASSERT_TRUE(card);
    EXPECT_EQ(card->size(), QSize(430, 150));
    EXPECT_EQ(w.restore_hint_text()->text(), "Vui lòng chờ trong giây lát");
    EXPECT_EQ(w._restore_progress()->maximum(), 0);
    EXPECT_FALSE(w.restore_spinner_timer()->isActive());
    EXPECT_EQ(w.restore_spinner_timer()->interval(), 110);

    EXPECT_EQ(w.restore_spinner_text()->text(), "◐");
    std::vector<QString> glyphs;
    for (int i = 0; i < 3; ++i) {
        w._advance_restore_spinner();
        glyphs.push_back(w.restore_spinner_text()->text());
    }
    w._show_restore_overlay();
    w._finish_restore_overlay();
    w._show_restore_overlay();
    for (int i = 0; i < 2; ++i) {
        w._advance_restore_spinner();
        glyphs.push_back(w.restore_spinner_text()->text());
    }
    EXPECT_EQ(glyphs, (std::vector<QString>{"◓", "◑", "◒", "◐", "◓"}));
    EXPECT_EQ(w.centralWidget()->findChildren<QFrame*>("sessionRestoreOverlay").size(), 1);
}

TEST_F(SessionRestoreTest, TextsHintsAndTheAccountTimer) {
    RestoreWindow& w = make_restore_window();
    w.equity_timer()->start(3000);
    w._show_restore_overlay("Đang chuẩn bị phiên làm việc…", "gợi ý");
    EXPECT_TRUE(w.restore_overlay()->isVisible());
    EXPECT_FALSE(w.equity_timer()->isActive());
    EXPECT_TRUE(w.restore_equity_timer_was_active());
    // A second display leaves the remembered state; empty texts keep the old ones.
    w._show_restore_overlay(QString(), QString());
    EXPECT_TRUE(w.restore_equity_timer_was_active());
    EXPECT_EQ(w.status(), "Đang chuẩn bị phiên làm việc…");
    EXPECT_EQ(w.restore_hint_text()->text(), "gợi ý");
    // On a shown overlay an absent hint keeps the hint and an empty one empties it.
    w._set_restore_status("Đang dựng biểu đồ phiên trước…");
    EXPECT_EQ(w.restore_hint_text()->text(), "gợi ý");
    w._set_restore_status("Đang dựng biểu đồ phiên trước…", QString());
    EXPECT_EQ(w.restore_hint_text()->text(), "");

    w._finish_restore_overlay();
    EXPECT_FALSE(w.restore_overlay()->isVisible());
    EXPECT_TRUE(w.equity_timer()->isActive());
    EXPECT_EQ(w.equity_timer()->interval(), 1000);  // the interval it had before is not kept
    EXPECT_FALSE(w.restore_equity_timer_was_active());
    w.equity_timer()->stop();
    w._finish_restore_overlay();
    EXPECT_FALSE(w.equity_timer()->isActive());
}

TEST_F(SessionRestoreTest, FileProgressClampsAndPicksItsRow) {
    RestoreWindow& w = make_restore_window();
    struct Row {
        int value;
        int shown;
        const char* message;
        const char* hint;
    };
    const Row rows[] = {
        {150, 100, "Đang chuẩn bị dữ liệu Replay…", "Sắp hoàn tất tải file"},
        {-5, 0, "Đang đọc dữ liệu thị trường…", "File lớn có thể cần thêm thời gian"},
        {49, 49, "Đang đọc dữ liệu thị trường…", "File lớn có thể cần thêm thời gian"},
        {50, 50, "Đang chuẩn hóa dữ liệu…", "Ứng dụng vẫn đang hoạt động"},
        {84, 84, "Đang chuẩn hóa dữ liệu…", "Ứng dụng vẫn đang hoạt động"},
        {85, 85, "Đang chuẩn bị dữ liệu Replay…", "Sắp hoàn tất tải file"},
    };
    w._ensure_restore_overlay();
    for (const Row& row : rows) {
        w._on_restore_file_progress(row.value);
        EXPECT_EQ(w._restore_progress()->maximum(), 100) << row.value;
        EXPECT_EQ(w._restore_progress()->value(), row.shown) << row.value;
        EXPECT_EQ(w.status(), QString::fromUtf8(row.message)) << row.value;
        EXPECT_EQ(w.restore_hint_text()->text(), QString::fromUtf8(row.hint)) << row.value;
    }
}

TEST_F(SessionRestoreTest, NothingToRestoreOnlyEndsTheOverlay) {
    RestoreWindow& w = make_restore_window();
    w.restore_after_load();  // no file
    w.processor()->set_current_file(data_file);
    w.restore_after_load();  // neither a symbol-state file nor a workspace
    EXPECT_TRUE(w.pending.empty());
    EXPECT_TRUE(w.calls.empty());
    EXPECT_FALSE(w.restore_overlay() && w.restore_overlay()->isVisible());
}

TEST_F(SessionRestoreTest, StagesRunInOrderWithTheirDelaysTextsAndTheShiftedAnchor) {
    RestoreWindow& w = make_restore_window();
    // Saved while Vietnam time was off; the setting is on now: +5 h.
    loaded_with_state(w, "last_current_time = 2024-03-04T10:00:00\ndisplay_vietnam_time_at_save = false\n"
                         "last_timeframe = M5\n");
    w.restore_after_load();
    EXPECT_EQ(w.status(), "Đang chuẩn bị phiên làm việc…");
    EXPECT_EQ(w.master_replay_time(), at(2024, 3, 4, 15));
    EXPECT_EQ(w.restored_master_time(), at(2024, 3, 4, 15));
    EXPECT_EQ(w.timeframe_buttons()->checkedButton()->text(), "M5");

    EXPECT_EQ(w.run_next(), 20);
    EXPECT_EQ(w.status(), "Đang chuẩn bị mốc Replay…");
    EXPECT_EQ(TimeUtils::from_qdatetime(w.start_date_field()->dateTime()), at(2024, 3, 4, 15));
    EXPECT_EQ(w.run_next(), 25);
    EXPECT_EQ(w.status(), "Đang dựng biểu đồ phiên trước…");
    ASSERT_EQ(w.chart_list().size(), 1u);
    EXPECT_EQ(w.chart_list()[0]->timeframe(), "M5");
    EXPECT_EQ(w.run_next(), 70);
    EXPECT_EQ(w.status(), "Đang khôi phục lệnh và tài khoản…");
    EXPECT_EQ(w.run_next(), 20);  // visuals, which call back at once
    EXPECT_EQ(w.status(), "Đang hoàn tất giao diện…");
    EXPECT_TRUE(w.restore_overlay()->isVisible());
    w.restore_runs().fail_open();
    EXPECT_EQ(w.run_next(), 25);  // finish
    EXPECT_FALSE(w.restore_overlay()->isVisible());
    EXPECT_FALSE(w.startup_safe_mode());
    EXPECT_EQ(w.calls, (std::vector<QString>{"add_new_chart", "core:5", "visuals", "history:forced"}));
    std::vector<int> later;
    for (const Step& s : w.pending) later.push_back(s.delay_ms);
    EXPECT_EQ(later, (std::vector<int>{80, 220, 500, 120, 250}));
}

TEST_F(SessionRestoreTest, AnchorOffsetAndTimeframeRules) {
    struct Case {
        const char* name;
        QString state;
        std::optional<QString> workspace;  // the workspace payload, written beside the state
        DateTime anchor;
        QString offset_call;
        QString timeframe;
    };
    const Case cases[] = {
        {"missing flag counts as false", "last_current_time = 2024-03-04T10:00:00\n", std::nullopt, at(2024, 3, 4, 15),
         "core:5", "M1"},
        {"equal flags", "last_current_time = 2024-03-04T10:00:00\ndisplay_vietnam_time_at_save = true\n", std::nullopt,
         at(2024, 3, 4, 10), "core:0", "M1"},
        {"before the data clamps to the first tick", "last_current_time = 2024-03-01T10:00:00\n"
                                                     "display_vietnam_time_at_save = true\n",
         std::nullopt, at(2024, 3, 4), "core:0", "M1"},
        {"unknown timeframe keeps the checked button", "last_current_time = 2024-03-04T10:00:00\n"
                                                      "display_vietnam_time_at_save = true\nlast_timeframe = X9\n",
         std::nullopt, at(2024, 3, 4, 10), "core:0", "M1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RestoreWindow& w = make_restore_window();
        loaded_with_state(w, c.state);
        w.restore_after_load();
        EXPECT_EQ(w.master_replay_time(), c.anchor);
        EXPECT_EQ(w.timeframe_buttons()->checkedButton()->text(), c.timeframe);
        for (int i = 0; i < 3; ++i) w.run_next();
        ASSERT_GE(w.calls.size(), 2u);
        EXPECT_EQ(w.calls[1], c.offset_call);
        restore_window.reset();
        flush();
    }
}

TEST_F(SessionRestoreTest, ALaterLoadReplacesTheRunningRestore) {
    RestoreWindow& w = make_restore_window();
    loaded_with_state(w, "last_current_time = 2024-03-04T10:00:00\n");
    w.restore_after_load();
    w.run_next();  // run 1: start date
    std::vector<Step> first_run = std::move(w.pending);
    w.pending.clear();
    w.restore_after_load();  // the next load's run
    for (Step& s : first_run) s.run();
    EXPECT_TRUE(w.calls.empty());  // run 1 built no chart and applied no state
    while (!w.pending.empty() && w.calls.size() < 3) w.run_next();
    EXPECT_EQ(w.calls, (std::vector<QString>{"add_new_chart", "core:5", "visuals"}));
}

TEST_F(SessionRestoreTest, ARunThatNeverEndsGivesTheOverlayBackAfterItsLimit) {
    RestoreWindow& w = make_restore_window();
    w.visuals_call_back = false;
    w.restore_runs().set_limit_ms(40);
    loaded_with_state(w, "last_current_time = 2024-03-04T10:00:00\n");
    w.equity_timer()->start(1000);
    w.restore_after_load();
    for (int i = 0; i < 4; ++i) w.run_next();
    EXPECT_TRUE(w.restore_overlay()->isVisible());
    EXPECT_FALSE(w.equity_timer()->isActive());
    run_events_for(120);
    EXPECT_FALSE(w.restore_overlay()->isVisible());
    EXPECT_TRUE(w.equity_timer()->isActive());

    // A replaced run's limit ends nothing: the overlay of the next run stays.
    w.restore_runs().set_limit_ms(40);
    w.restore_after_load();
    w.restore_runs().set_limit_ms(60000);
    w.restore_after_load();
    run_events_for(120);
    EXPECT_TRUE(w.restore_overlay()->isVisible());
}

// Pending orders are kept with the open positions in both saved files and come back on the
// master chart with their lines at the next start; a file saved without them reads as before.
TEST_F(SessionRestoreTest, PendingOrdersComeBackWithThePositionsAtTheNextStart) {
    QString workspace_path, state_path;
    {
        ChartsWindow& before = window_on_file(data_file);
        workspace_path = *before._workspace_path_for_file(data_file);
        state_path = *before._symbol_state_path_for_file(data_file);
        ChartWidget* master = before.chart_list().front();
        master->add_pending_order("buy_stop", 2105.5, 0.02, 2090.0, 2120.0, false, 0.0, nullptr);
        master->add_oco_order("buy_limit", 1990.0, "sell_stop", 1980.0, 0.01, {}, {}, true, 12.5, nullptr);
        ASSERT_EQ(master->pending_orders().size(), 3u);
        before.set_master_time(at(2024, 3, 5, 12));
        ASSERT_TRUE(before._save_workspace_file(true, true));
        before.save_symbol_state_for_current_file(true);
        charts_window.reset();
        flush();
    }
    const auto restored = [this](const char* what) {
        SCOPED_TRACE(what);
        RestoreWindow& w = restoring_after_load();
        for (int step = 0; step < 3; ++step) w.run_next();  // the time, the chart, the account
        EXPECT_EQ(w.status(), QString::fromUtf8("Đang khôi phục lệnh và tài khoản…"));
        EXPECT_FALSE(w.chart_list().empty());
        return std::vector<PendingOrder>(w.chart_list().empty() ? std::vector<PendingOrder>{} : w.chart_list().front()->pending_orders());
    };
    const auto check = [](const std::vector<PendingOrder>& orders) {
        ASSERT_EQ(orders.size(), 3u);
        EXPECT_EQ(orders[0].type, QStringLiteral("buy_stop"));
        EXPECT_EQ(orders[0].price, 2105.5);
        EXPECT_EQ(orders[0].lot_size, 0.02);
        EXPECT_EQ(orders[0].stop_loss, 2090.0);
        EXPECT_EQ(orders[0].take_profit, 2120.0);
        EXPECT_EQ(orders[1].oco_id, orders[2].oco_id);
        EXPECT_EQ(orders[1].oco_partner, QStringLiteral("sell_stop"));
        EXPECT_EQ(orders[2].trailing_distance, 12.5);
    };
    check(restored("both files"));
    EXPECT_EQ(restore_window->chart_list().front()->pending_line_map()->size(), 3u);
    restore_window.reset();
    flush();

    // The symbol-state file alone brings them back too.
    ASSERT_TRUE(QFile::remove(workspace_path));
    check(restored("symbol state"));
    restore_window.reset();
    flush();

    // Saved before pending orders were kept: nothing of them, and the rest restores as before.
    write_file(state_path, "[BacktestState]\nlast_current_time = 2024-03-05T12:00:00\npositions = []\n");
    EXPECT_TRUE(restored("an older file").empty());
}

// ---- what the desk books, as a crash a moment later leaves the files ----

struct BookedAccount {
    size_t positions = 0;
    size_t pending = 0;
    size_t trades = 0;
    std::optional<double> first_stop;
    bool operator==(const BookedAccount&) const = default;
};

std::ostream& operator<<(std::ostream& out, const BookedAccount& a) {
    return out << a.positions << " positions, " << a.pending << " pending, " << a.trades << " trades, stop "
               << (a.first_stop ? std::to_string(*a.first_stop) : std::string("none"));
}

// Each booking is on disk, in the per-file state and in the workspace's account alike, within a
// second and with no close: the window is dropped as a kill leaves it, and the next start brings
// the booking back (from both files, and from the per-file state alone). A kill that falls between
// the two files of the booking's save (the per-file state written, the workspace file not yet:
// the files are taken as they stand when the workspace write begins) brings it back as well.
TEST_F(SessionRestoreTest, EachBookingIsKeptWhenTheProgramIsKilledASecondAfterItOrBetweenItsTwoFiles) {
    using Step = std::function<void(ChartsWindow&, ChartWidget&)>;
    const Step none = [](ChartsWindow&, ChartWidget&) {};
    const Step buy = [](ChartsWindow&, ChartWidget& master) {
        ASSERT_TRUE(master.place_order(QStringLiteral("buy"), std::nullopt, std::nullopt, {}, QVariant(0.01), 1990.0).ok);
    };
    const Step buy_limit = [](ChartsWindow&, ChartWidget& master) {
        master.add_pending_order("buy_limit", 1999.0, 0.01, QVariant(), QVariant(), false, 0.0, nullptr);
        ASSERT_EQ(master.pending_orders().size(), 1u);
    };
    struct Row {
        const char* booking;
        Step before;
        Step action;
        BookedAccount kept;
    } rows[] = {
        {"a market order", none, buy, {1, 0, 0, 1990.0}},
        {"a pending order", none, buy_limit, {0, 1, 0, std::nullopt}},
        {"its fill", buy_limit,
         [](ChartsWindow&, ChartWidget& master) {
             master.manage_pending_orders(1998.5, 1999.0, at(2024, 3, 5, 12));
             ASSERT_TRUE(master.pending_orders().empty());
         },
         {1, 0, 0, std::nullopt}},
        {"a close", buy,
         [](ChartsWindow&, ChartWidget& master) { ASSERT_TRUE(master.close_position(0, QStringLiteral("tay")).ok); },
         {0, 0, 1, std::nullopt}},
        {"a moved stop", buy,
         [](ChartsWindow& w, ChartWidget&) {
             ASSERT_TRUE(w.trading_desk()->set_stop_loss(0, 1985.0));
             w.trading_desk()->announce_trader_change({PositionChange::Kind::Edited, 0, std::nullopt});
         },
         {1, 0, 0, 1985.0}},
    };
    const auto account_of = [](ChartsWindow& w) {
        const TradingSystem& engine = *w.engine();
        return BookedAccount{engine.positions().size(),
                             w.chart_list().empty() ? 0u : w.chart_list().front()->pending_orders().size(),
                             engine.trade_history().size(),
                             engine.positions().empty() ? std::nullopt : engine.positions().front().stop_loss};
    };
    // The stored files as a kill leaves them; an absent file stays absent.
    struct StoredFiles {
        std::map<QString, std::optional<std::string>> contents;
        void take(const std::vector<QString>& paths) {
            for (const QString& path : paths)
                contents[path] = QFileInfo::exists(path) ? std::optional(read_file(path)) : std::nullopt;
        }
        void put_back() const {
            for (const auto& [path, content] : contents) {
                QFile::remove(path);
                if (content) write_file(path, *content);
            }
        }
    };
    for (const bool between_files : {false, true}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.booking) + (between_files ? ", killed between its two files" : ", killed after it"));
            QString workspace_path, state_path;
            {
                ChartsWindow& w = window_on_file(data_file);
                workspace_path = *w._workspace_path_for_file(data_file);
                state_path = *w._symbol_state_path_for_file(data_file);
                w.set_dialog(&WindowDialogs::exec_stop_out_box,
                             [](QMessageBox& box) { ADD_FAILURE() << "stop-out: " << box.text().toStdString(); });
                FundingRecord deposit;
                deposit.amount = 10000;
                engine_of(*w.trading_desk()).restore_funding_record(deposit);
                engine_of(*w.trading_desk()).account_balance = 10000;
                engine_of(*w.trading_desk()).leverage = 100;
                w.trading_desk()->place_quote(2001.0, 2001.5, at(2024, 3, 5, 12));
                w.set_master_time(at(2024, 3, 5, 12));
                ChartWidget& master = *w.chart_list().front();
                row.before(w, master);
                // What stood before the booking was saved, as a close or an autosave left it: the
                // booked save of what came before is written first, so that it cannot land later.
                ASSERT_TRUE(booked_saves_written(w));
                ASSERT_TRUE(w._save_workspace_file(false, true));
                w.save_symbol_state_for_current_file(true);
                const std::string workspace_before = read_file(workspace_path);
                const std::string state_before = read_file(state_path);
                std::mutex taken_lock;
                StoredFiles at_kill;
                if (between_files) {
                    const std::vector<QString> paths = {state_path, workspace_path,
                                                        workspace_path + QLatin1String(WORKSPACE_BACKUP_SUFFIX)};
                    set_write_fault([&, paths](const QString& path) {
                        const std::lock_guard lock(taken_lock);
                        if (path == workspace_path && at_kill.contents.empty()) at_kill.take(paths);
                        return 0;
                    });
                }
                row.action(w, master);
                const BookedAccount booked = account_of(w);
                ASSERT_EQ(booked, row.kept);
                EXPECT_TRUE(process_events_until(
                    [&] { return read_file(workspace_path) != workspace_before && read_file(state_path) != state_before; },
                    20000))
                    << "the booking's save never reached both files";
                charts_window.reset();  // no close and none of its saves
                flush();
                set_write_fault({});
                const std::lock_guard lock(taken_lock);
                if (between_files) {
                    ASSERT_FALSE(at_kill.contents.empty()) << "the booking's save never wrote the workspace file";
                    EXPECT_NE(at_kill.contents[state_path], state_before) << "the per-file state was not written first";
                    EXPECT_EQ(at_kill.contents[workspace_path], workspace_before);
                    at_kill.put_back();
                }
            }
            const auto restored = [&](const char* what) {
                SCOPED_TRACE(what);
                RestoreWindow& w = restoring_after_load();
                for (int step = 0; step < 3; ++step) w.run_next();  // the time, the chart, the account
                EXPECT_EQ(account_of(w), row.kept);
                restore_window.reset();
                flush();
            };
            restored("both files");
            // The workspace's backup holds the state before the booking: it goes with the workspace.
            ASSERT_TRUE(QFile::remove(workspace_path));
            QFile::remove(workspace_path + QLatin1String(WORKSPACE_BACKUP_SUFFIX));
            restored("the per-file state alone");
            QFile::remove(state_path);
            QFile::remove(workspace_path + QLatin1String(WORKSPACE_BACKUP_SUFFIX));
        }
    }
}

// ---- saved values that are no finite number ----

// One stored file of the account, with the values a row puts in place of its marks.
std::string stored_account(const std::map<std::string, std::string>& values) {
    std::string text =
        "[BacktestState]\nlast_current_time = 2024-03-05T12:00:00\n"
        "positions = [{\"type\": \"buy\", \"open_price\": 2001.5, \"open_time\": \"2024-03-05T10:00:00\", "
        "\"lot_size\": 0.01}, {\"type\": \"sell\", \"open_price\": @PRICE, \"open_time\": \"2024-03-05T11:00:00\", "
        "\"lot_size\": @LOT}]\n"
        "trade_history = [{\"type\": \"buy\", \"open_price\": 1990.0, \"lot_size\": 0.01, \"open_time\": "
        "\"2024-03-05T09:00:00\", \"close_time\": \"2024-03-05T09:30:00\", \"profit\": @PROFIT}]\n\n"
        "[AccountState]\nfunding_history = [{\"type\": \"deposit\", \"amount\": @AMOUNT, \"time\": "
        "\"2024-03-05T08:00:00\", \"balance_after\": 10000.0}]\n"
        "account_balance = @BALANCE\npeak_balance = 10200.0\nmax_drawdown = 87.75\n\n";
    const std::map<std::string, std::string> defaults = {
        {"@PRICE", "2010.0"}, {"@LOT", "0.02"}, {"@PROFIT", "12.5"}, {"@AMOUNT", "10000.0"}, {"@BALANCE", "10100.25"}};
    for (const auto& [mark, fallback] : defaults) {
        const auto given = values.find(mark);
        text.replace(text.find(mark), mark.size(), given == values.end() ? fallback : given->second);
    }
    return text;
}

// The account's records as one text.
std::string text_of_records(const TradingSystem& engine) {
    json::Document scratch;
    json::Allocator& a = scratch.GetAllocator();
    const json::WriteOptions any = {.allow_nan_inf = true};
    return json::write(to_json(engine.positions(), a), any) + "\n" + json::write(to_json(engine.trade_history(), a), any) +
           "\n" + json::write(to_json(engine.funding_history(), a), any);
}

// Whether a stored text holds a number that is not finite, in any of the forms one is written.
bool holds_non_finite(const std::string& text) {
    static const QRegularExpression token(QStringLiteral("\\b(nan|inf|infinity)\\b"),
                                          QRegularExpression::CaseInsensitiveOption);
    return token.match(QString::fromStdString(text)).hasMatch();
}

// The notice's lines on what the restored account lacks: the parts, the balance shown without
// them when it is summed from them, and the hold until the trader plays on.
QString lack_lines(VavororeZiz& w, const char* lacks, std::optional<double> shown_balance) {
    QString lines = QString::fromUtf8("Tài khoản hiện thiếu: %1.\n").arg(QString::fromUtf8(lacks));
    if (shown_balance)
        lines += QString::fromUtf8("Số dư đang hiển thị chưa tính phần thiếu này: %1.\n")
                     .arg(w.ensure_currency_converter()->format(*shown_balance));
    return lines + QString::fromUtf8("Replay đang dừng; Stop Out, Margin Call và khóa giao dịch không xảy ra trước khi "
                                     "bạn bấm Chạy.");
}

// A value that is no finite number where a number is kept (NaN, an infinity, a number beyond the
// range of double however many digits it has, a text), or a list that cannot be read, with no
// workspace file: its record (or, for a figure, the figures from it on) stays out and everything
// else comes back; the file is kept aside whole and the trader is told once what was refused,
// where the copy is and what the account lacks. The next save writes nothing that is not finite,
// and the restore after it refuses nothing.
TEST_F(SessionRestoreTest, ARefusedSavedValueStaysOutTheRestComesBackAndTheTraderIsToldOnce) {
    struct Row {
        const char* name;
        std::map<std::string, std::string> values;
        const char* cut_after = nullptr;  // the positions line ends after this text
        size_t positions = 2;
        size_t trades = 1;
        size_t funding = 1;
        // The account's balance: the stored one, or where the account lacks a part the balance
        // counts (or the balance itself) the one its lists give, at both starts (the hold saved).
        double balance = 10100.25;
        const char* refused = "";
        const char* lacks = "";  // what the account lacks, as the notice names it
        std::optional<double> shown_balance = std::nullopt;  // told when the balance shown lacks a part
    };
    const char* figures = "các số liệu tài khoản từ account_balance trở đi";
    const Row rows[] = {
        {"balance nan", {{"@BALANCE", "nan"}}, nullptr, 2, 1, 1, 10012.5, "mục account_balance không phải là số hữu hạn (nan)",
         figures},
        {"balance 1e400", {{"@BALANCE", "1e400"}}, nullptr, 2, 1, 1, 10012.5,
         "mục account_balance không phải là số hữu hạn (1e400)", figures},
        {"balance inf", {{"@BALANCE", "-inf"}}, nullptr, 2, 1, 1, 10012.5, "mục account_balance không phải là số hữu hạn (-inf)",
         figures},
        {"balance text", {{"@BALANCE", "lots"}}, nullptr, 2, 1, 1, 10012.5, "mục account_balance không phải là số hữu hạn (lots)",
         figures},
        {"balance of a thousand digits", {{"@BALANCE", std::string(1000, '9')}}, nullptr, 2, 1, 1, 10012.5,
         "mục account_balance không phải là số hữu hạn (9999999999999999999999999999999999999999…)", figures},
        {"price NaN", {{"@PRICE", "NaN"}}, nullptr, 1, 1, 1, 10100.25, "mục positions[2].open_price không phải là số hữu hạn (NaN)",
         "vị thế đang mở thứ 2"},
        {"price text", {{"@PRICE", "\"abc\""}}, nullptr, 1, 1, 1, 10100.25,
         "mục positions[2].open_price không phải là số hữu hạn (\"abc\")", "vị thế đang mở thứ 2"},
        {"lot 1e400", {{"@LOT", "1e400"}}, nullptr, 1, 1, 1, 10100.25, "mục positions[2].lot_size không phải là số hữu hạn (Infinity)",
         "vị thế đang mở thứ 2"},
        {"profit -Infinity", {{"@PROFIT", "-Infinity"}}, nullptr, 2, 0, 1, 10000.0,
         "mục trade_history[1].profit không phải là số hữu hạn (-Infinity)", "lệnh đã đóng thứ 1", 10000.0},
        {"funding NaN", {{"@AMOUNT", "NaN"}}, nullptr, 2, 1, 0, 12.5,
         "mục funding_history[1].amount không phải là số hữu hạn (NaN)", "khoản nạp/rút vốn thứ 1", 12.5},
        {"cut list", {}, "\"type\": \"sell\", \"open_pr", 0, 1, 1, 10100.25, "mục positions không đọc được", "các vị thế đang mở"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QTemporaryDir state_root;
        const ScopedEnv own_root("LOCALAPPDATA", state_root.path());
        std::string stored = stored_account(row.values);
        if (row.cut_after) {
            const size_t cut = stored.find(row.cut_after) + std::strlen(row.cut_after);
            stored.erase(cut, stored.find('\n', cut) - cut);
        }
        QString state_path;
        std::string restored_records;
        for (int start = 0; start < 2; ++start) {
            SCOPED_TRACE(start);
            RestoreWindow& w = make_restore_window();
            state_path = *w._symbol_state_path_for_file(data_file);
            if (start == 0) {
                QDir().mkpath(QFileInfo(state_path).absolutePath());
                write_file(state_path, stored);
            }
            ASSERT_FALSE(QFileInfo::exists(*w._workspace_path_for_file(data_file)));
            w.processor()->install_ticks(two_days());
            w.trading_desk()->set_tick_data(w.processor()->data());
            w.processor()->set_current_file(data_file);
            set_start(w, at(2024, 3, 5, 12));
            w.restore_after_load();
            for (int step = 0; step < 3; ++step) w.run_next();  // the time, the chart, the account
            const QStringList told = take_shown_popups();

            const TradingSystem& engine = *w.engine();
            EXPECT_EQ(engine.positions().size(), row.positions);
            EXPECT_EQ(engine.trade_history().size(), row.trades);
            EXPECT_EQ(engine.funding_history().size(), row.funding);
            EXPECT_EQ(engine.account_balance, row.balance);
            EXPECT_TRUE(std::isfinite(engine.account_balance));
            for (const PositionRecord& p : engine.positions()) {
                EXPECT_TRUE(p.open_price && std::isfinite(*p.open_price));
                EXPECT_TRUE(p.lot_size && std::isfinite(*p.lot_size));
            }
            const std::string records = text_of_records(engine);
            if (start == 0) {
                ASSERT_EQ(told.size(), 1) << told.join("|").toStdString();
                EXPECT_EQ(told[0], QString::fromUtf8("Một phần dữ liệu đã lưu của file này không dùng được nên không "
                                                     "được nạp; phần còn lại đã được nạp.\n") +
                                       QString::fromUtf8(row.refused) + QString::fromUtf8(". Bản gốc được giữ ở ") +
                                       state_path + ".rejected.\n" + lack_lines(w, row.lacks, row.shown_balance));
                EXPECT_EQ(read_file(state_path + ".rejected"), stored);
                restored_records = records;
                // What the session goes on with is saved with nothing that is not finite.
                engine_of(*w.trading_desk()).account_balance = 10100.25;
                w.save_symbol_state_for_current_file(true);
                EXPECT_FALSE(holds_non_finite(read_file(state_path))) << read_file(state_path);
            } else {
                EXPECT_TRUE(told.isEmpty()) << told.join("|").toStdString();
                EXPECT_EQ(records, restored_records);
            }
            // The next start stands for one after a close: the mark of a close without its saves
            // goes as a close takes it, so that its notice (shown once the start-up's deferred
            // steps ran, sooner or later on a busy machine) is not counted as the refusal's.
            QFile::remove(w._session_mark_path());
            restore_window.reset();
            flush();
        }
        EXPECT_EQ(QDir(QFileInfo(state_path).absolutePath()).entryList({"*.rejected*"}, QDir::Files).size(), 1);
    }
}

// The workspace file's account is read by the same rule: a record or figure that is no finite
// number stays out, and the workspace file is kept aside and told in the same one notice. The
// balance the symbol-state file holds sound comes back from there, and is told so; the figures
// after it still come from the workspace.
TEST_F(SessionRestoreTest, ARefusedWorkspaceAccountValueStaysOutAndIsToldInTheSameNotice) {
    const std::string workspace =
        R"({"schema_version":3,"state_namespace":"runtime_state_v10","file_name":"ticks.parquet",)"
        R"("account":{"positions":[{"type":"buy","open_price":2001.5,"open_time":"2024-03-05T10:00:00","lot_size":0.01},)"
        R"({"type":"sell","open_price":NaN,"open_time":"2024-03-05T11:00:00","lot_size":0.02}],)"
        R"("account_balance":Infinity,"peak_balance":10300.0}})";
    RestoreWindow& w = restored_from(stored_account({}), workspace);
    const QString state_path = *w._symbol_state_path_for_file(data_file);
    const QString workspace_path = *w._workspace_path_for_file(data_file);
    const QStringList told = take_shown_popups();
    ASSERT_EQ(told.size(), 1) << told.join("|").toStdString();
    EXPECT_EQ(told[0],
              QString::fromUtf8("Một phần dữ liệu đã lưu của file này không dùng được nên không được nạp; phần còn lại "
                                "đã được nạp.\nmục account.positions[2].open_price không phải là số hữu hạn (NaN); mục "
                                "account.account_balance không phải là số hữu hạn (Infinity). Bản gốc được giữ ở ") +
                  workspace_path + ".rejected.\n" +
                  QString::fromUtf8("Lấy từ %1, đúng như tệp đó lưu lần cuối: số liệu tài khoản account_balance.\n")
                      .arg(state_path) +
                  lack_lines(w, "vị thế đang mở thứ 2", std::nullopt));
    EXPECT_EQ(read_file(workspace_path + ".rejected"), workspace);
    ASSERT_EQ(w.engine()->positions().size(), 1u);
    EXPECT_EQ(w.engine()->positions()[0].open_price, 2001.5);
    EXPECT_EQ(w.engine()->account_balance, 10100.25);
    EXPECT_EQ(w.engine()->peak_balance, 10300.0);
}

// A workspace record whose time reads as no time (a hand edit) is a damaged record like one whose
// number does: the per-file state's sound copy comes back in its place and the trader is told.
// Read as it stood, the record came back without its time and the next save wrote it so into both
// files, losing the sound copy's time without a word.
TEST_F(SessionRestoreTest, AWorkspaceRecordWithATimeThatIsNoTimeComesBackFromTheSoundCopy) {
    std::string state = stored_account({});
    const std::string trade = "{\"type\": \"buy\", \"open_price\": 1990.0";
    state.replace(state.find(trade), trade.size(), "{\"trade_id\": \"t1\", \"type\": \"buy\", \"open_price\": 1990.0");
    RestoreWindow& w = restored_from(
        state, R"({"schema_version":3,"state_namespace":"runtime_state_v10","file_name":"ticks.parquet",)"
               R"("account":{"trade_history":[{"trade_id":"t1","type":"buy","open_price":1990.0,"lot_size":0.01,)"
               R"("open_time":"2024-03-05T09:00:00","close_time":"garbage","profit":12.5}]}})");
    const QString state_path = *w._symbol_state_path_for_file(data_file);
    const QStringList told = take_shown_popups();
    ASSERT_EQ(told.size(), 1) << told.join("|").toStdString();
    EXPECT_TRUE(told[0].contains(QString::fromUtf8("mục account.trade_history[1].close_time có thời gian không đọc được")))
        << told[0].toStdString();
    EXPECT_TRUE(told[0].contains(QString::fromUtf8("Lấy từ %1, đúng như tệp đó lưu lần cuối").arg(state_path)))
        << told[0].toStdString();
    ASSERT_EQ(w.engine()->trade_history().size(), 1u);
    EXPECT_EQ(w.engine()->trade_history()[0].close_time, at(2024, 3, 5, 9, 30));
}

// A workspace record's time that reads as no time, of any kind (a number, a flag, an object, a
// blank text, a word, and null where every record of the kind has the time), is refused and told
// as a word is: the per-file state's sound copy comes back in its place, for every kind of record.
// The next saves write the sound time into both files, so that neither reader refuses its file
// at the next start and nothing is told or set aside again. Read as it stood, the record came
// back without its time, the first save wrote null into both files, and the per-file state's
// reader then refused its own file and set a new copy aside at every start, never told.
TEST_F(SessionRestoreTest, AWorkspaceTimeOfAnyKindThatIsNoTimeIsRefusedAndTheSoundCopyComesBack) {
    const std::map<std::string, std::string> sound = {
        {"positions", R"([{"trade_id": "p1", "type": "buy", "open_price": 2001.5, "open_time": "2024-03-05T10:00:00", )"
                      R"("lot_size": 0.01}])"},
        {"trade_history", R"([{"trade_id": "t1", "type": "buy", "open_price": 1990.0, "lot_size": 0.01, "open_time": )"
                          R"("2024-03-05T09:00:00", "close_time": "2024-03-05T09:30:00", "profit": 12.5}])"},
        {"pending_orders", R"([{"type": "buy_limit", "price": 1995.0, "lot_size": 0.01, "time": "2024-03-05T11:00:00", )"
                           R"("status": "pending"}])"},
        {"funding_history", R"([{"type": "deposit", "amount": 10000.0, "time": "2024-03-05T08:00:00", )"
                            R"("balance_after": 10000.0}])"},
    };
    const auto state_text = [&] {
        return "[BacktestState]\nlast_current_time = 2024-03-05T12:00:00\npositions = " + sound.at("positions") +
               "\ntrade_history = " + sound.at("trade_history") + "\npending_orders = " + sound.at("pending_orders") +
               "\n\n[AccountState]\nfunding_history = " + sound.at("funding_history") +
               "\naccount_balance = 10012.5\npeak_balance = 10012.5\nmax_drawdown = 0.0\n\n";
    };
    struct Kind {
        const char* list;
        const char* key;
        const char* sound_time;
        bool may_be_null;  // a pending order made before the first replay step has no time
    };
    const Kind kinds[] = {
        {"trade_history", "close_time", "2024-03-05T09:30:00", false},
        {"trade_history", "open_time", "2024-03-05T09:00:00", false},
        {"positions", "open_time", "2024-03-05T10:00:00", false},
        {"funding_history", "time", "2024-03-05T08:00:00", false},
        {"pending_orders", "time", "2024-03-05T11:00:00", true},
    };
    // The time each restored record of the account holds under the kind's key, as saved.
    const auto restored_time = [](RestoreWindow& w, const Kind& kind) -> std::optional<DateTime> {
        const std::string_view list = kind.list;
        const std::string_view key = kind.key;
        const TradingSystem& engine = *w.engine();
        if (list == "positions" && engine.positions().size() == 1) return engine.positions()[0].open_time;
        if (list == "trade_history" && engine.trade_history().size() == 1)
            return key == "open_time" ? engine.trade_history()[0].open_time : engine.trade_history()[0].close_time;
        if (list == "funding_history" && engine.funding_history().size() == 1) return engine.funding_history()[0].time;
        if (list == "pending_orders" && !w.chart_list().empty() && w.chart_list().front()->pending_orders().size() == 1)
            return w.chart_list().front()->pending_orders()[0].time.value();
        ADD_FAILURE() << "the " << list << " did not come back whole";
        return std::nullopt;
    };
    for (const Kind& kind : kinds) {
        for (const char* stored : {"1704067200", "true", "{}", R"("")", "null", R"("garbage")"}) {
            SCOPED_TRACE(std::string(kind.list) + "." + kind.key + " = " + stored);
            const QTemporaryDir state_root;
            const ScopedEnv own_root("LOCALAPPDATA", state_root.path());
            json::Document edited = json::parse(sound.at(kind.list));
            edited[0][kind.key] = json::Value(json::parse(stored), edited.GetAllocator());
            std::string workspace =
                R"({"schema_version":3,"state_namespace":"runtime_state_v10","file_name":"ticks.parquet","account":{)";
            for (const char* list : {"positions", "pending_orders", "trade_history", "funding_history"})
                workspace += "\"" + std::string(list) + "\":" +
                             (list == std::string_view(kind.list) ? json::write(edited) : sound.at(list)) + ",";
            workspace += R"("account_balance":10012.5,"peak_balance":10012.5,"max_drawdown":0.0}})";

            RestoreWindow& w = restored_from(state_text(), workspace);
            const QString state_path = *w._symbol_state_path_for_file(data_file);
            const QString workspace_path = *w._workspace_path_for_file(data_file);
            const QStringList told = take_shown_popups();
            const bool stands = kind.may_be_null && std::string_view(stored) == "null";
            if (stands) {
                EXPECT_TRUE(told.isEmpty()) << told.join("|").toStdString();
                EXPECT_EQ(restored_time(w, kind), std::nullopt);
                continue;
            }
            ASSERT_EQ(told.size(), 1) << told.join("|").toStdString();
            EXPECT_TRUE(told[0].contains(QString::fromUtf8("mục account.%1[1].%2 có thời gian không đọc được. Bản gốc "
                                                           "được giữ ở %3.rejected.")
                                             .arg(kind.list, kind.key, workspace_path)))
                << told[0].toStdString();
            EXPECT_TRUE(told[0].contains(QString::fromUtf8("Lấy từ %1, đúng như tệp đó lưu lần cuối").arg(state_path)))
                << told[0].toStdString();
            const DateTime sound_time = *TimeUtils::normalize_time(QString::fromLatin1(kind.sound_time));
            EXPECT_EQ(restored_time(w, kind), sound_time);

            // Both files take the sound time, and neither reader refuses what was saved.
            w.save_symbol_state_for_current_file(true);
            ASSERT_TRUE(w._save_workspace_file(false, true));
            const SymbolStateRead read = read_symbol_state_file(state_path, false, true, 0);
            EXPECT_TRUE(read.refused.empty()) << refused_values_reason(read.refused).toStdString();
            const json::Document saved = json::parse(read_file(workspace_path), {.allow_nan_inf = true});
            ASSERT_TRUE(saved["account"].HasMember(kind.list));
            EXPECT_EQ(json::write(saved["account"][kind.list][0][kind.key]), std::string("\"") + kind.sound_time + "\"");
            QFile::remove(w._session_mark_path());
            restore_window.reset();
            flush();

            RestoreWindow& again = restoring_after_load();
            for (int step = 0; step < 3; ++step) again.run_next();
            EXPECT_TRUE(take_shown_popups().isEmpty());
            EXPECT_EQ(restored_time(again, kind), sound_time);
            for (const QString& folder : {QFileInfo(state_path).absolutePath(), QFileInfo(workspace_path).absolutePath()})
                EXPECT_EQ(QDir(folder).entryList({"*.rejected*"}, QDir::Files),
                          folder == QFileInfo(workspace_path).absolutePath()
                              ? QStringList{QFileInfo(workspace_path).fileName() + ".rejected"}
                              : QStringList{});
            QFile::remove(again._session_mark_path());
            restore_window.reset();
            flush();
        }
    }
}

// A window that closes without asking: the exit's saves run as the user's confirmed close runs them.
class ExitingWindow : public ChartsWindow {
public:
    using ChartsWindow::ChartsWindow;
    std::pair<bool, QVariantMap> _show_exit_quick_review(bool) override { return {true, {}}; }
};

// Where one chart's replay stands: the time and the quote its price tags show.
struct ChartPoint {
    std::optional<DateTime> time;
    std::optional<double> bid;
    std::optional<double> ask;
    bool operator==(const ChartPoint&) const = default;
};

std::string point_text(const ChartPoint& p) {
    return (p.time ? p.time->isoformat(' ') : std::string("-")) + " " +
           (p.bid ? QString::number(*p.bid, 'f', 3).toStdString() : std::string("-")) + "/" +
           (p.ask ? QString::number(*p.ask, 'f', 3).toStdString() : std::string("-"));
}

ChartPoint point_of(const ChartWidget& chart) {
    return {chart.current_time(), chart.last_close_price(), chart.current_ask_price()};
}

// Ticks of two days from 2024-03-04 00:00 at uneven gaps of 0.05 s to 4 s, their times in
// microseconds, as a real feed has them: a time cut to whole seconds names an earlier tick.
frame::FramePtr uneven_ticks() {
    std::vector<Tick> ticks;
    std::mt19937_64 draw(5);
    double t_s = 0.0, bid = 2080.0;
    while (t_s < 2 * 86400.0) {
        t_s += 0.05 + double(draw() % 4000) / 1000.0;
        bid += (double(draw() % 21) - 10.0) * 0.01;
        const double spread = 0.1 + double(draw() % 50) / 100.0;
        ticks.push_back({at(2024, 3, 4).add_micros(int64_t(std::llround(t_s * 1e6))), bid, bid + spread, 1.0});
    }
    return make_ticks(ticks);
}

// The bar a chart shows last (what its legend reads): its time and prices.
std::string shown_bar(const frame::FramePtr& bars) {
    if (!bars || bars->height() == 0) return "none";
    const int64_t row = bars->height() - 1;
    const std::optional<DateTime> time = detail::frame_time_at(bars->column("datetime"), row);
    std::string out = time ? time->isoformat(' ') : std::string("-");
    for (const char* name : {"open", "high", "low", "close"})
        out += std::string(" ") + name + " " + QString::number(bars->column(name).as_double(row), 'f', 3).toStdString();
    return out;
}

// The time the legend names ("Time: 2024-03-05 01:26 | O: ...").
QString legend_time(const ChartWidget& chart) {
    const QString text = chart.last_candle_label() ? chart.last_candle_label()->toPlainText() : QString();
    return text.section(QStringLiteral(" | "), 0, 0);
}

TEST_F(SessionRestoreTest, ARestartComesBackWhereTheExitLeftTheMasterTheFollowerAndTheTradingBar) {
    struct Case {
        const char* name;
        bool running_at_exit;
    };
    // A replay point inside an M1 bar and an H1 bar, on a tick with a fraction of a second.
    const frame::FramePtr ticks = uneven_ticks();
    for (const Case c : {Case{"paused before the exit", false}, Case{"running at the exit", true}}) {
        SCOPED_TRACE(c.name);
        std::vector<ChartPoint> at_exit;
        std::vector<std::string> bars_at_exit;
        std::vector<QString> legends_at_exit;
        {
            const PinnedRun pinned;
            charts_window = std::make_unique<ExitingWindow>(options());
            ChartsWindow& before = *charts_window;
            tick_timeframe(before, "M1");  // the last run's exit kept the follower's H1 checked
            ChartWidget* master = replay_charts(before, ticks, at(2024, 3, 5, 1), {"H1"}, 0.0);
            before.processor()->set_current_file(data_file);
            before.replay_speed_slider()->setValue(30);
            before.toggle_backtest();
            ASSERT_TRUE(run_loop_until([&] { return master->current_time() >= at(2024, 3, 5, 1, 7, 10); }, 60000));
            if (!c.running_at_exit) before.pause_replay();
            flush();
            for (const ChartWidget* chart : before.chart_list()) {
                at_exit.push_back(point_of(*chart));
                bars_at_exit.push_back(shown_bar(chart->bars()));
                const std::optional<DateTime> bar_time =
                    detail::frame_time_at(chart->bars()->column("datetime"), chart->bars()->height() - 1);
                legends_at_exit.push_back(QStringLiteral("Time: ") + QString::fromStdString(bar_time->strftime("%Y-%m-%d %H:%M")));
            }
            QCloseEvent event;
            before.closeEvent(&event);
            ASSERT_TRUE(event.isAccepted());
            charts_window.reset();
            flush();
        }
        ASSERT_EQ(at_exit.size(), 2u);
        // Both charts stood on one tick, so the follower's quote is the master's.
        ASSERT_EQ(at_exit[1], at_exit[0]) << point_text(at_exit[1]) << " vs " << point_text(at_exit[0]);

        // The load leaves the start box where the user had it last, not at the exit's point.
        RestoreWindow& w = make_restore_window();
        w.processor()->install_ticks(ticks);
        w.trading_desk()->set_tick_data(w.processor()->data());
        w.processor()->set_current_file(data_file);
        set_start(w, at(2024, 3, 5, 1));
        w.restore_after_load();
        for (int guard = 0; guard < 100 && !w.pending.empty(); ++guard) w.run_next();
        ASSERT_TRUE(w.pending.empty());
        flush();

        ASSERT_EQ(w.chart_list().size(), 2u);
        for (size_t i = 0; i < 2; ++i) {
            SCOPED_TRACE("chart " + std::to_string(i + 1));
            const ChartWidget& chart = *w.chart_list()[i];
            EXPECT_EQ(point_text(point_of(chart)), point_text(at_exit[i]));
            EXPECT_EQ(shown_bar(chart.bars()), bars_at_exit[i]);
            EXPECT_EQ(shown_bar(chart.plot_data()), bars_at_exit[i]) << "the bar the chart shows last";
            EXPECT_EQ(legend_time(chart), legends_at_exit[i]);
            ASSERT_TRUE(chart.bid_line() && chart.ask_line());
            EXPECT_EQ(chart.bid_line()->value(), at_exit[i].bid.value_or(0.0));
            EXPECT_EQ(chart.ask_line()->value(), at_exit[i].ask.value_or(0.0));
        }
        EXPECT_EQ(w.trading_desk()->bid(), at_exit[0].bid);
        EXPECT_EQ(w.trading_desk()->ask(), at_exit[0].ask);
        w.VavororeZiz::_refresh_order_quotes();
        EXPECT_EQ(w.buy_button()->text(), order_quote_label(QString::fromUtf8("MUA"), at_exit[0].ask));
        EXPECT_EQ(w.sell_button()->text(), order_quote_label(QString::fromUtf8("BÁN"), at_exit[0].bid));
        restore_window.reset();
        flush();
    }
}

// The chart windows come back where the trader left them, one partly over the other, and the one
// brought to the front stays in front and active: the charts come back into a chart area that is
// smaller than at the exit (its layout comes back after them) and not shown until they are all
// there.
TEST_F(SessionRestoreTest, ARestartPutsTheChartWindowsBackWhereAndHowTheyStood) {
    const QRect first(342, 0, 640, 393), second(40, 0, 650, 393);
    const auto stacking = [](VavororeZiz& w) {
        std::vector<int> order;  // chart numbers from the back to the front
        for (QMdiSubWindow* sub : w.chart_area()->subWindowList(QMdiArea::StackingOrder)) {
            const auto it = std::find(w.chart_list().begin(), w.chart_list().end(), sub->widget());
            if (it != w.chart_list().end()) order.push_back(int(it - w.chart_list().begin()) + 1);
        }
        return order;
    };
    {
        const PinnedRun pinned;
        charts_window = std::make_unique<ExitingWindow>(options());
        ChartsWindow& before = *charts_window;
        before.resize(1366, 768);
        before.show();
        flush();
        replay_charts(before, two_days(), at(2024, 3, 5, 1), {"H1"}, 0.0);
        before.processor()->set_current_file(data_file);
        flush();
        ASSERT_EQ(before.chart_list().size(), 2u);
        QMdiSubWindow* one = window_of(before.chart_list()[0]);
        QMdiSubWindow* two = window_of(before.chart_list()[1]);
        one->showNormal();
        one->setGeometry(first);
        two->setGeometry(second);
        before.chart_area()->setActiveSubWindow(one);
        flush();
        ASSERT_EQ(one->geometry(), first);
        ASSERT_EQ(two->geometry(), second);
        ASSERT_EQ(stacking(before), (std::vector<int>{2, 1}));
        QCloseEvent event;
        before.closeEvent(&event);
        ASSERT_TRUE(event.isAccepted());
        charts_window.reset();
        flush();
    }
    RestoreWindow& w = make_restore_window();
    w.processor()->install_ticks(two_days());
    w.trading_desk()->set_tick_data(w.processor()->data());
    w.processor()->set_current_file(data_file);
    set_start(w, at(2024, 3, 5, 1));
    w.hide();
    w.restore_after_load();
    for (int guard = 0; guard < 100 && !w.pending.empty(); ++guard) w.run_next();
    w.show();
    ASSERT_TRUE(w.pending.empty());
    flush();
    ASSERT_EQ(w.chart_list().size(), 2u);
    EXPECT_EQ(window_of(w.chart_list()[0])->geometry(), first);
    EXPECT_EQ(window_of(w.chart_list()[1])->geometry(), second);
    EXPECT_EQ(stacking(w), (std::vector<int>{2, 1})) << "chart 1 came back behind chart 2";
    EXPECT_EQ(w.focused_chart(), w.chart_list()[0]);
    restore_window.reset();
    flush();
}

// What a saved session holds as the trader sees it: the account, the orders, the history, the
// replay point and every chart's quote.
struct SessionView {
    double balance = 0.0;
    std::vector<PositionRecord> positions;
    std::vector<std::string> pending;  // each pending order as it is stored
    std::vector<ClosedTradeRecord> history;
    std::optional<DateTime> replay_point;
    std::vector<std::string> quotes;
    bool operator==(const SessionView&) const = default;
};

SessionView view_of(const VavororeZiz& w) {
    SessionView v;
    const TradingSystem& ts = *w.engine();
    v.balance = ts.account_balance;
    v.positions = ts.positions();
    v.history = ts.trade_history();
    if (!w.chart_list().empty()) {
        json::Document scratch;
        for (const PendingOrder& order : w.chart_list().front()->pending_orders())
            v.pending.push_back(json::write(order.to_json(scratch.GetAllocator())));
        v.replay_point = w.chart_list().front()->current_time();
    }
    for (const ChartWidget* chart : w.chart_list()) v.quotes.push_back(point_text(point_of(*chart)));
    return v;
}

std::string view_text(const SessionView& v) {
    std::string out = "balance " + QString::number(v.balance, 'f', 4).toStdString() + ", " +
                      std::to_string(v.positions.size()) + " positions, " + std::to_string(v.history.size()) +
                      " closed, replay " + (v.replay_point ? v.replay_point->isoformat(' ') : std::string("-"));
    for (const std::string& p : v.pending) out += "\n  pending " + p;
    for (const std::string& q : v.quotes) out += "\n  chart " + q;
    return out;
}

void start_challenge_from_the_hub(VavororeZiz& w) {
    const std::unique_ptr<TrainingHubHost> host = make_window_training_hub_host(w);
    TrainingManagerDialog hub(*host);
    hub.fund_checkbox->setChecked(true);
    hub.apply_btn->click();
}

// Answers every box with its first button.
struct YesPrompts final : PromptService {
    PromptAnswer choice(QWidget*, QMessageBox::Icon, const QString&, const QString&, const QString&,
                        const QString&) override {
        return PromptAnswer::Yes;
    }
    void warning(QWidget*, const QString&, const QString&) override {}
    PromptAnswer question(QWidget*, QMessageBox::Icon, const QString&, const QString&, PromptAnswer) override {
        return PromptAnswer::Yes;
    }
};

// Random sessions (trades, pending orders, replay steps, the challenge switched on at a drawn
// start point and off again) are saved as the exit saves them; after the restart, and after a
// switch to another file and back, each comes back as it was saved.
class RandomSessionRestore : public SessionRestoreTest, public ::testing::WithParamInterface<uint64_t> {
protected:
    void SetUp() override {
        SessionRestoreTest::SetUp();
        set_prompt_service(prompts);
    }
    void TearDown() override {
        restore_window.reset();
        charts_window.reset();
        flush();
        set_prompt_service(nullptr);
        SessionRestoreTest::TearDown();
    }
    std::shared_ptr<YesPrompts> prompts = std::make_shared<YesPrompts>();
};

TEST_P(RandomSessionRestore, ComesBackAsItWasSavedAfterEachRestore) {
    const uint64_t seed = GetParam();
    std::mt19937_64 draw(seed);
    EngineRandom seeded{seed};  // the challenge's start point and the fills draw from it
    const ScopedRandom random{seeded};
    FixedClock clock{at(2024, 6, 1, 9)};
    const ScopedClock pin{clock};
    charts_window = std::make_unique<ChartsWindow>(options());
    VavororeZiz* live = charts_window.get();
    const double opening = live->engine()->initial_balance;
    replay_charts(*charts_window, two_days(), at(2024, 3, 5, 12), {"M5"}, 0.0);
    charts_window->processor()->set_current_file(data_file);
    // The money comes in as the trader's deposit, which the saved account keeps.
    live->trading_desk()->restore_balance({.initial_balance = opening, .account_balance = opening, .peak_balance = opening});
    const ActionResult funded = live->trading_desk()->add_funds(2000.0, at(2024, 3, 5, 12));
    ASSERT_TRUE(funded.ok) << funded.message.toStdString();
    const auto no_stop_out = [](VavororeZiz& w) {
        w.set_dialog(&WindowDialogs::exec_stop_out_box, [&w](QMessageBox& box) {
            ADD_FAILURE() << "stopped out: " << view_text(view_of(w)) << "\n" << box.text().toStdString();
        });
    };
    no_stop_out(*live);

    const auto restored = [&](const SessionView& saved, const char* what) {
        SCOPED_TRACE(what);
        for (int guard = 0; guard < 200 && !restore_window->pending.empty(); ++guard) restore_window->run_next();
        flush();
        const SessionView now = view_of(*restore_window);
        EXPECT_EQ(now, saved) << "now:\n" << view_text(now) << "\nsaved:\n" << view_text(saved);
    };
    std::string ops;  // what the sequence did, for a failure's message
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        for (int op = 0; op < 6; ++op) {
            SCOPED_TRACE(ops);
            ChartWidget* master = live->chart_list().front();
            const int kind = int(draw() % 5);
            ops += "tpsxc"[kind];
            switch (kind) {
            case 0:
                (void)master->place_order(draw() % 2 ? QStringLiteral("buy") : QStringLiteral("sell"), std::nullopt,
                                          std::nullopt, {}, QVariant(0.01 * double(1 + draw() % 3)));
                break;
            case 1: {
                const double bid = master->last_close_price().value_or(2000.0);
                master->add_pending_order(QStringLiteral("buy_limit"), bid - 1.0 - double(draw() % 50) / 10.0, 0.01,
                                          {}, {}, false, 0.0, nullptr);
                break;
            }
            case 2:
                for (int k = int(1 + draw() % 40); k > 0; --k) {
                    master->advance_backtest();
                    live->sync_backtest();
                }
                break;
            case 3:
                if (live->engine()->positions().empty()) break;
                (void)live->trading_desk()->close_position(0, *live->trading_desk()->bid(),
                                                           *live->trading_desk()->ask(),
                                                           TimeValue(*master->current_time()));
                break;
            case 4:
                if (live->fund_challenge_on())
                    live->disable_fund_challenge_mode();
                else {
                    // The start moves the replay to the drawn point. Its chart refresh waits
                    // 80 ms on a timer, which a loaded machine runs late: the sequence goes on
                    // once the master stands at the new point.
                    live->make_chart_active(master);
                    const std::optional<DateTime> before = master->current_time();
                    start_challenge_from_the_hub(*live);
                    (void)QTest::qWaitFor([&] { return live->chart_list().front()->current_time() != before; }, 10000);
                }
                run_events_for(150);
                // One replay step after the switch.
                live->chart_list().front()->advance_backtest();
                live->sync_backtest();
                break;
            }
            flush();
        }
        // The challenge is stopped, then the exit's saves.
        if (live->fund_challenge_on()) live->disable_fund_challenge_mode();
        flush();
        ASSERT_TRUE(live->_save_workspace_file(true, true));
        live->save_symbol_state_for_current_file(true);
        live->save_config();
        const SessionView saved = view_of(*live);
        charts_window.reset();
        restore_window.reset();
        flush();

        RestoreWindow& w = restoring_after_load();
        no_stop_out(w);
        restored(saved, "after the restart");

        // A switch saves the file it leaves, restores the other one and later this one again.
        ASSERT_TRUE(w._save_workspace_file(true, true));
        w.save_symbol_state_for_current_file(true);
        w.processor()->set_current_file(QStringLiteral("/data/other.parquet"));
        w.restore_after_load();
        for (int guard = 0; guard < 200 && !w.pending.empty(); ++guard) w.run_next();
        w.processor()->set_current_file(data_file);
        w.restore_after_load();
        restored(saved, "after a switch to another file and back");
        live = &w;
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomSessionRestore, ::testing::Values(11u, 23u, 37u, 41u));

TEST_F(SessionRestoreTest, TheChartChainCallsBackOnceWhateverItsEntriesHold) {
    RestoreWindow& w = make_restore_window();
    loaded_with_state(w, "");
    w.ChartsWindow::add_new_chart();
    ASSERT_EQ(w.chart_list().size(), 1u);
    const json::Document ws = json::parse(
        R"({"charts":[{"timeframe":"M1"}, 7, {"timeframe":"M5","window_geometry":[1,2,3]}, "x",
                      {"timeframe":"M15","window_geometry":[-5000,-5000,300.7,200]}],
            "active_chart_index":7})");
    int done = 0;
    w._restore_workspace_charts_v2(&ws, 0.0, [&] { ++done; });
    EXPECT_EQ(done, 0);  // nothing before the first event-loop turn
    std::vector<int> delays;
    while (!w.pending.empty()) delays.push_back(w.run_next());
    EXPECT_EQ(done, 1);
    EXPECT_EQ(delays, (std::vector<int>{0, 20, 20, 20, 20, 20}));
    ASSERT_EQ(w.chart_list().size(), 3u);
    EXPECT_EQ(w.focused_chart(), w.chart_list()[2]);
    EXPECT_EQ(w.timeframe_buttons()->checkedButton()->text(), "M15");
    // The off-screen window comes back inside the chart area with its size.
    QMdiSubWindow* last = window_of(w.chart_list()[2]);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->geometry().size(), QSize(300, 200));
    EXPECT_TRUE(w.chart_area()->viewport()->rect().contains(last->geometry().topLeft()));

    const json::Document empty = json::parse(R"({"charts":[]})");
    w._restore_workspace_charts_v2(&empty, 0.0, [&] { ++done; });
    EXPECT_EQ(done, 2);  // before return
}

TEST_F(SessionRestoreTest, AChartEntryBringsBackItsViewEndAndItsAutoYRule) {
    RestoreWindow& w = make_restore_window();
    loaded_with_state(w, "");
    w.ChartsWindow::add_new_chart();
    ASSERT_EQ(w.chart_list().size(), 1u);
    ChartWidget* chart = w.chart_list()[0];
    ASSERT_TRUE(chart->bars() && chart->bars()->height() > 60);
    chart->set_replay_bar(chart->bars()->height() - 1);
    const TimeArray times = time_array_of(chart->bars()->column("datetime"));
    const DateTime bar_40 = DateTime::from_micros(unit_to_micros(times.values[40], times.unit));
    const json::Document entry =
        json::parse(std::string(R"({"was_scrolled_to_history":true,"auto_adjust_y":false,"view_end_time":")") +
                    bar_40.add_seconds(30).isoformat() + R"("})");
    w._restore_chart_window_state_v2(chart, entry, 0.0);
    // A time between bars ends the view at the earlier one.
    EXPECT_EQ(chart->start_idx(), std::max<long long>(0, 41 - std::max<long long>(10, chart->num_candles())));
    EXPECT_TRUE(chart->is_scrolled_to_history());
    ASSERT_TRUE(chart->btn_auto_y());
    EXPECT_EQ(chart->btn_auto_y()->text(), "N");
    EXPECT_EQ(chart->btn_auto_y()->styleSheet(),
              "QPushButton { background-color: #f44336; color: white; border: none; font-weight: bold; font-size: 13px; }");
}

TEST_F(SessionRestoreTest, StartUpPicksTheSavedFileAndShowsItsEntryWithoutTheSwitch) {
    QTemporaryDir files;
    const QString local = files.filePath("XAUUSD_m1.parquet");
    write_file(local, "x");
    const QString root = files.filePath("datasets");
    QDir().mkpath(root + "/XAU");
    write_file(root + "/XAU/XAU__TESSARO.ksdt", "{}");
    const QString other = files.filePath("EURUSD_h1.parquet");
    write_file(other, "x");
    // Where a descriptor of the symbol ".." would point without the symbol rule.
    write_file(files.filePath("..__TESSARO.ksdt"), "{}");
    struct Case {
        const char* name;
        QString saved;
        int selected;  // -1: nothing found, the overlay ends
    };
    // The server entry's symbol occurs inside the saved name, so it wins over the local file
    // listed after it: substring matching reopens a different file than the one saved.
    const Case cases[] = {
        {"csv name maps to its parquet entry", "EURUSD_h1.csv", 3},
        {"symbol inside the saved name takes the earlier server entry", "XAUUSD_m1.parquet", 1},
        {"descriptor name by symbol", "XAU__TESSARO.ksdt", 1},
        {"a symbol that is not a folder name has no descriptor", "..__TESSARO.ksdt", -1},
        {"nothing found", "gone.parquet", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RestoreWindow& w = make_restore_window();
        // The window's own start-up report (it had no saved file when it was made) comes first,
        // however slow the machine: the report counted below is the restore's.
        ASSERT_TRUE(QTest::qWaitFor([&] { return w.startup_ready_announced(); }, 10000));
        w.set_startup_ready_announced(false);
        w.datasets()->set_data_root(root);
        {
            const QSignalBlocker blocker(w.data_selector());
            w.data_selector()->clear();
            w.data_selector()->addItem("Chọn file");
            w.data_selector()->addItem("XAU (Server)", QStringLiteral("tessaro://XAU"));
            w.data_selector()->addItem("XAUUSD_m1.parquet", QFileInfo(local).canonicalFilePath());
            w.data_selector()->addItem("EURUSD_h1.parquet", QFileInfo(other).canonicalFilePath());
            w.data_selector()->setCurrentIndex(0);
        }
        w.settings()->set("BacktestState", "last_file", c.saved);
        w.restore_runs().arm_startup(true);
        // The load declines with its popup: the test sees the hand-over only.
        w.loading_session()->replace_processor(std::make_unique<RefusingProcessor>());
        QSignalSpy ready(&w, &VavororeZiz::startup_ready);
        w.restore_backtest_state();
        if (c.selected < 0) {
            EXPECT_EQ(w.data_selector()->currentIndex(), 0);
            EXPECT_FALSE(w.restore_overlay()->isVisible());
            // The trader learns which file of the last session is missing.
            EXPECT_EQ(popup_texts(w),
                      std::vector<QString>{QString::fromUtf8("Không tìm thấy file dữ liệu của phiên trước:\n%1\n\nPhiên làm "
                                                             "việc đã lưu của file này vẫn được giữ nguyên; khi file có "
                                                             "lại trong thư mục dữ liệu, hãy chọn nó để làm tiếp.")
                                               .arg(c.saved)});
            EXPECT_TRUE(QTest::qWaitFor([&] { return ready.count() > 0; }, 10000));
            EXPECT_EQ(ready.count(), 1);
        } else {
            EXPECT_EQ(w.data_selector()->currentIndex(), c.selected);
            EXPECT_EQ(popup_texts(w).size(), 1u);  // the load was asked for
            EXPECT_TRUE(w.restoring_at_startup());
        }
        // As a close takes it: the next case's start has no lost session to tell of.
        QFile::remove(w._session_mark_path());
        restore_window.reset();
        flush();
    }
}

class RecordingLooks final : public ChartLookManagers {
public:
    std::vector<std::string> events;
    json::Document added{rapidjson::kArrayType};
    void load_and_add_indicators(ChartWidget&, const json::Value& configs) override {
        events.push_back("indicator:" + json::write(configs));
    }
    void clear_objects(ChartWidget&) override { events.push_back("clear"); }
    void add_saved_objects(ChartWidget&, const json::Value& objects) override {
        events.push_back("add:" + std::to_string(objects.Size()));
        for (const json::Value& o : objects.GetArray()) added.PushBack(json::Value(o, added.GetAllocator()), added.GetAllocator());
    }
    void update_objects(ChartWidget&) override { events.push_back("update_objects"); }
};

TEST_F(SessionRestoreTest, StagedIndicatorsAndDrawingsComeBackInSmallBatches) {
    RestoreWindow& w = make_restore_window();
    std::string objects = R"([{"type":"trendline","coords":[["2024-03-04T10:00:00",1.5],7],"name":"  Mức  ",)"
                          R"("visible":false,"locked":true,"id":"a1"},)"
                          R"({"type":"trendline","coords":[["not a time",1.0]]},)"
                          R"({"type":"long_position","position_state":{"entry_time":"2024-03-04T11:00:00","entry_price":2}})";
    for (int i = 0; i < 11; ++i) objects += R"(,{"type":"hline","coords":[2000]})";
    objects += "]";  // 14 records, one of them with a time that does not parse
    loaded_with_state(w, QString::fromStdString("indicators = [{\"name\":\"EMA\"},{\"name\":\"RSI\"},{\"name\":\"MACD\"}]\n"
                                                "objects = " + objects + "\n"));
    w.ChartsWindow::add_new_chart();
    auto looks = std::make_shared<RecordingLooks>();
    w.set_chart_looks(looks);
    int done = 0;
    w.ChartsWindow::_restore_visual_state_staged(data_file, -5.0, [&] { ++done; });
    std::vector<std::pair<int, QString>> hints;
    while (!w.pending.empty()) {
        const int delay = w.run_next();
        hints.emplace_back(delay, w.restore_hint_text()->text());
    }
    EXPECT_EQ(done, 1);
    // The hint each step left, with the delay the step was started after.
    EXPECT_EQ(hints, (std::vector<std::pair<int, QString>>{
                         {0, "1/3"}, {12, "2/3"}, {12, "3/3"}, {12, "3/3"}, {15, "6/14"}, {8, "12/14"},
                         {8, "14/14"}, {8, "14/14"}, {15, "14/14"}}));
    EXPECT_EQ(looks->events, (std::vector<std::string>{"indicator:[{\"name\":\"EMA\"}]", "indicator:[{\"name\":\"RSI\"}]",
                                                       "indicator:[{\"name\":\"MACD\"}]", "clear", "add:5", "add:6",
                                                       "add:2", "update_objects"}));
    ASSERT_EQ(looks->added.Size(), 13u);
    const json::Value& first = looks->added[0];
    EXPECT_EQ(json::write(first["coords"]), R"([["2024-03-04T05:00:00",1.5],7])");
    EXPECT_EQ(json::to_qstring(first["name"]), QString::fromUtf8("Mức"));
    EXPECT_EQ(json::to_qstring(first["id"]), "a1");
    EXPECT_FALSE(first["visible"].GetBool());
    EXPECT_TRUE(first["locked"].GetBool());
    const json::Value& position = looks->added[1];
    EXPECT_EQ(json::to_qstring(position["position_state"]["entry_time"]), "2024-03-04T06:00:00");
    EXPECT_EQ(json::to_qstring(position["id"]).size(), 36);  // a fresh UUID
    EXPECT_FALSE(position.HasMember("name"));                // the drawing's default name follows
    EXPECT_TRUE(position["visible"].GetBool());
    EXPECT_FALSE(position["locked"].GetBool());

    // Nothing saved: no clear, no progress, and the callback after the three phases.
    loaded_with_state(w, "");
    looks->events.clear();
    w.ChartsWindow::_restore_visual_state_staged(data_file, 0.0, [&] { ++done; });
    std::vector<int> delays;
    while (!w.pending.empty()) delays.push_back(w.run_next());
    EXPECT_EQ(delays, (std::vector<int>{0, 15, 15}));
    EXPECT_TRUE(looks->events.empty());
    EXPECT_EQ(done, 2);

    // No active chart: the callback runs inside the call.
    w.make_chart_active(nullptr);
    w.ChartsWindow::_restore_visual_state_staged(data_file, 0.0, [&] { ++done; });
    EXPECT_EQ(done, 3);
    EXPECT_TRUE(w.pending.empty());
}

TEST_F(SessionRestoreTest, TheStartDateIsSetWithoutItsSignalAndInvalidTimesAreIgnored) {
    RestoreWindow& w = make_restore_window();
    loaded_with_state(w, "");
    int changes = 0;
    QObject::connect(w.start_date_field(), &QDateTimeEdit::dateTimeChanged, [&] { ++changes; });
    const QDateTime before = w.start_date_field()->dateTime();
    w._safe_set_start_date(QDateTime());
    EXPECT_EQ(w.start_date_field()->dateTime(), before);
    const QDateTime target = TimeUtils::to_qdatetime(at(2024, 3, 5, 6));
    w._safe_set_start_date(target);
    EXPECT_EQ(w.start_date_field()->dateTime(), target);
    EXPECT_EQ(changes, 0);
    EXPECT_FALSE(w.start_date_field()->signalsBlocked());
}

TEST_F(SessionRestoreTest, WindowStateRules) {
    RestoreWindow& w = make_restore_window();
    const int panes = w.main_splitter_widget()->count();
    ASSERT_GE(panes, 2);
    const QList<int> sizes_before = w.main_splitter_widget()->sizes();
    auto apply = [&](const std::string& text) {
        const json::Document ws = json::parse(text);
        w.ChartsWindow::_restore_workspace_ui_state(&ws);
    };
    std::string zeros = "[";
    for (int i = 0; i < panes; ++i) zeros += std::string(i ? "," : "") + "0";
    zeros += "]";
    apply(R"({"ui":{"main_geometry":[10,20,900.7],"splitter_sizes":)" + zeros + R"(,"bottom_tab_index":99},)"
          R"("replay":{"speed":45}})");
    EXPECT_EQ(w.main_splitter_widget()->sizes(), sizes_before);
    EXPECT_EQ(w.bottom_tabs()->currentIndex(), w.bottom_tabs()->count() - 1);
    EXPECT_EQ(w.replay_speed_slider()->value(), std::min(45, w.replay_speed_slider()->maximum()));
    EXPECT_EQ(w.master_replay_speed(), w.replay_speed_slider()->value());
    apply(R"({"ui":{"bottom_tab_index":null}})");
    EXPECT_EQ(w.bottom_tabs()->currentIndex(), 0);
    // Off every screen: brought back onto the screen (the window's minimum size still holds).
    apply(R"({"ui":{"main_geometry":[-9000,-9000,1200.7,700]}})");
    EXPECT_TRUE(QGuiApplication::primaryScreen()->availableGeometry().intersects(w.geometry()));
    apply(R"({"ui":{"main_fullscreen":true,"main_maximized":true}})");
    EXPECT_TRUE(w.windowState() & Qt::WindowFullScreen);
    EXPECT_FALSE(w.windowState() & Qt::WindowMaximized);
}

TEST(RestoreHelpers, ViewEndByBisection) {
    const std::vector<int64_t> times = {10, 20, 30, 40};
    struct Case {
        int64_t t;
        long long end;
    };
    for (const Case c : {Case{30, 2}, Case{35, 2}, Case{5, -1}, Case{10, 0}, Case{99, 3}})
        EXPECT_EQ(view_end_index(times, c.t), c.end) << c.t;
}

TEST(RestoreHelpers, RectanglesComeBackOntoTheArea) {
    const QRect area(0, 0, 1600, 1000);
    struct Case {
        QRect saved;
        QRect fitted;
    };
    const Case cases[] = {
        {QRect(100, 100, 800, 600), QRect(100, 100, 800, 600)},
        {QRect(5000, 5000, 800, 600), QRect(800, 400, 800, 600)},
        {QRect(-3000, 200, 800, 600), QRect(0, 200, 800, 600)},
        {QRect(10, 10, 2000, 1200), QRect(0, 0, 1600, 1000)},
    };
    for (const Case& c : cases) EXPECT_EQ(fit_rect_into(c.saved, area), c.fitted) << c.saved.x();

    // A chart's window stays as saved while its title bar can be reached.
    const Case windows[] = {
        {QRect(342, 0, 640, 393), QRect(342, 0, 640, 393)},     // partly beyond the start-up area
        {QRect(1500, 900, 800, 600), QRect(1500, 900, 800, 600)},
        {QRect(100, -20, 800, 600), QRect(100, 0, 800, 600)},   // the title above the area
        {QRect(-5000, 200, 800, 600), QRect(0, 200, 800, 600)},  // wholly outside
        {QRect(1600, 0, 300, 200), QRect(1300, 0, 300, 200)},
    };
    for (const Case& c : windows) EXPECT_EQ(reachable_rect(c.saved, area), c.fitted) << c.saved.x();
}

}  // namespace
}  // namespace tessaro::test
