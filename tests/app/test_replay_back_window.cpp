// Every way the replay moves back, tried from the window in either language with a position opened
// or a pending order placed after the point it would land on: the move is refused and told by
// name (how many, their sides, their times), nothing moves, and the position closed afterwards
// closes after it opened, in the history and in the per-file state. With every position at or
// before that point the replay moves as before. The ways: "Cập nhật" with an earlier REPLAY time,
// the one-candle rewind, the jump to a row of the trade history (its menu and its question
// clicked), the plain random-day jump and the reaction training's random jump.

#include "chart_window_fixtures.h"
#include "common/desk_seam.h"
#include "common/window_system_input.h"
#include "common/window_save_seam.h"

#include "app/account_bar/account_bar.h"
#include "app/account_bar/account_figures.h"
#include "app/history/history_panel.h"
#include "app/positions/positions_action_delegate.h"
#include "app/positions/positions_panel.h"
#include "reports/history_rows.h"
#include "platform/ini/ini_file.h"
#include "support/datetime_parser.h"
#include "support/json.h"
#include "support/ui_text.h"
#include "trading/challenge_session.h"
#include "trading/challenge_terms.h"
#include "trading/fund_challenge.h"
#include "trading/records.h"
#include "trading/rounding.h"
#include "trading/trading_desk.h"
#include "trading/trading_system.h"
#include "widgets/refusal_line.h"

#include <QAction>
#include <QAbstractButton>
#include <QLineEdit>
#include <QMdiArea>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <set>
#include <tuple>

namespace tessaro::test {
namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

const QString DATA_FILE = QStringLiteral("/data/XAUUSD_2024.parquet");

QString time_text(DateTime t) { return QString::fromStdString(t.strftime("%Y-%m-%d %H:%M:%S")); }

// The window's replay time and the master chart's as they stand when the first popup of the
// window shows (a refusal is told before anything plays on).
class TimesAtFirstPopup final : public QObject {
public:
    explicit TimesAtFirstPopup(VavororeZiz& w) : _w(w) { qApp->installEventFilter(this); }
    ~TimesAtFirstPopup() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* object, QEvent* event) override {
        if (!seen && event->type() == QEvent::Show && qobject_cast<CustomPopup*>(object)) {
            seen = true;
            window_time = _w.master_replay_time();
            chart_time = _w.chart_list().empty() ? std::nullopt : _w.chart_list().front()->current_time();
        }
        return false;
    }
    bool seen = false;
    std::optional<DateTime> window_time;
    std::optional<DateTime> chart_time;

private:
    VavororeZiz& _w;
};

// The ways the replay moves back.
enum class Way { Update, Rewind, HistoryRow, RandomDay, ReactionJump };

// What stands open when the replay is moved: a buy of 0.01 lot, or a buy limit of 0.01 lot, at
// the time the replay stands at (later than where it would land), or a buy opened before where it
// lands.
enum class Open { LaterPosition, LaterPending, EarlierPosition };

class ReplayBackWindowTest : public StateFolderTest, public ::testing::WithParamInterface<const char*> {
protected:
    const char* language() const { return GetParam(); }
    bool english() const { return QLatin1String(GetParam()) == QLatin1String("en"); }

    // A fresh window in the test's language at 1366 x 768 over two days of ticks from 2024-03-04
    // (one every 30 s) on DATA_FILE, paused at 2024-03-05 12:00, on an account funded with 10 000 $.
    ChartsWindow& fresh_window(bool random_jump = false) {
        charts_window.reset();
        flush();
        take_shown_popups();
        QDir(state.path()).removeRecursively();
        QDir().mkpath(state.path());
        // The window before this one ended without its close: its session mark goes with it.
        QFile::remove(working() + QStringLiteral("/user/session.open"));
        write_settings(QStringLiteral("[User]\nsurvey_completed = True\n\n[Settings]\nhas_shown_guide = True\n"
                                      "level_based_training = False\none_click_trading = True\nlock_funding = False\n"
                                      "random_jump_enabled = %2\nui_language = %1\n")
                           .arg(QLatin1String(language()), random_jump ? u("True") : u("False")));
        ChartsWindow& w = window_on_file(DATA_FILE);
        w.set_dialog(&WindowDialogs::exec_stop_out_box,
                     [](QMessageBox& box) { ADD_FAILURE() << "stop-out: " << box.text().toStdString(); });
        w.resize(1366, 768);
        w.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
        const ActionResult funded = w.trading_desk()->add_funds(10'000.0, at(2024, 3, 4));
        EXPECT_TRUE(funded.ok) << funded.message.toStdString();
        w.set_random_jump(random_jump);
        // Closed from the positions table at one click, without the close dialog.
        w.settings()->set(QStringLiteral("Settings"), QStringLiteral("one_click_trading"), QStringLiteral("True"));
        flush();
        take_shown_popups();
        return w;
    }

    static ChartWidget* master(ChartsWindow& w) { return w.chart_list().front(); }
    static std::optional<DateTime> replay_time(ChartsWindow& w) { return master(w)->current_time(); }

    // The REPLAY field set to `t` and "Cập nhật" clicked.
    static void click_update(ChartsWindow& w, DateTime t) {
        set_start(w, t);
        QTest::mouseClick(w.update_chart_button(), Qt::LeftButton);
    }

    // The replay moved to `t` by "Cập nhật", with nothing refused on the way.
    static void stand_at(ChartsWindow& w, DateTime t) {
        if (replay_time(w) == t) return;
        click_update(w, t);
        ASSERT_TRUE(run_loop_until([&] { return replay_time(w) == t; }, 10000)) << "the replay did not reach " << t.isoformat(' ');
        flush();
        ASSERT_EQ(take_shown_popups(), QStringList{});
    }

    static void open_buy(ChartsWindow& w) {
        const ActionResult placed =
            master(w)->place_order(QStringLiteral("buy"), std::nullopt, std::nullopt, {}, QVariant(0.01));
        ASSERT_TRUE(placed.ok) << placed.message.toStdString();
    }
    static void place_buy_limit(ChartsWindow& w) {
        const double bid = master(w)->last_close_price().value_or(0.0);
        ASSERT_GT(bid, 0.0);
        master(w)->add_pending_order("buy_limit", bid - 5.0, 0.01, QVariant(), QVariant(), false, 0.0, nullptr);
        ASSERT_EQ(master(w)->pending_orders().size(), 1u);
    }

    // A buy opened and closed at once at `t`: a row of the trade history closed at `t`.
    static void trade_at(ChartsWindow& w, DateTime t) {
        stand_at(w, t);
        const size_t open = w.engine()->positions().size();
        open_buy(w);
        w.close_position_at_index(int(open));
        ASSERT_EQ(w.engine()->positions().size(), open);
        ASSERT_FALSE(w.engine()->trade_history().empty());
        ASSERT_EQ(w.engine()->trade_history().back().close_time, t);
    }

    // The way taken from where the replay stands, as the trader takes it: "Cập nhật" to `update_to`,
    // the one-candle rewind, the jump from the history's one trade row, the random-day jump or the
    // reaction training's random jump.
    static void take_way(ChartsWindow& w, Way way, DateTime update_to) {
        switch (way) {
        case Way::Update:
            click_update(w, update_to);
            break;
        case Way::Rewind:
            QTest::mouseClick(w.rewind_button(), Qt::LeftButton);
            break;
        case Way::HistoryRow:
            ASSERT_NO_FATAL_FAILURE(jump_from_history_row(w));
            break;
        case Way::RandomDay:
            ASSERT_TRUE(w.jump_to_random_day(false));
            break;
        case Way::ReactionJump:
            w.set_practice_mode(u("Dễ"));
            w.set_mode_to_start(u("Dễ"));
            w.finalize_start_training();
            break;
        }
    }

    // The history table's only trade row right-clicked where it shows, its menu's one action clicked and
    // the question answered "Có" / "Yes" with a click.
    static void jump_from_history_row(ChartsWindow& w) { jump_from_history_row(w, 1, 0, {}, {}); }

    // The same with `trades` trade rows, the one `pick` places from the top right-clicked,
    // `while_menu` run while the row's menu stands open, before its action is clicked, and
    // `while_asked` while the question stands open, before its answer.
    static void jump_from_history_row(ChartsWindow& w, size_t trades, size_t pick, const std::function<void()>& while_menu,
                                      const std::function<void()>& while_asked) {
        QTableWidget* table = w.history_view()->history_table();
        for (int i = 0; i < w.bottom_tabs()->count(); ++i)
            if (QWidget* page = w.bottom_tabs()->widget(i); page == table || page->isAncestorOf(table))
                w.bottom_tabs()->setCurrentIndex(i);
        w.history_view()->update_history_table(true);
        flush();
        std::vector<int> trade_rows;
        for (int row = 0; row < table->rowCount(); ++row)
            if (const QTableWidgetItem* side = table->item(row, HISTORY_COL_TYPE);
                side && (side->text() == u("Buy") || side->text() == u("Sell")))
                trade_rows.push_back(row);
        ASSERT_EQ(trade_rows.size(), trades) << "the trades' rows (the deposit has its own)";
        const QPoint at = table->visualItemRect(table->item(trade_rows[pick], 0)).center();
        int menus = 0, questions = 0;
        QTimer answer;
        answer.setInterval(10);
        QObject::connect(&answer, &QTimer::timeout, [&] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget()); menu && menu->isVisible()) {
                ++menus;
                if (while_menu) {
                    answer.stop();
                    while_menu();
                    answer.start();
                }
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(menu->actions().front()).center());
                return;
            }
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); box && box->isVisible()) {
                ++questions;
                if (while_asked) {
                    answer.stop();
                    while_asked();
                    answer.start();
                }
                QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton);
            }
        });
        answer.start();
        QContextMenuEvent right_click(QContextMenuEvent::Mouse, at, table->viewport()->mapToGlobal(at));
        QApplication::sendEvent(table->viewport(), &right_click);
        answer.stop();
        EXPECT_EQ(menus, 1);
        EXPECT_EQ(questions, 1);
    }

    // The refusal as the popup shows it, the target written `target` (a pattern).
    QRegularExpression refusal(const QString& target_pattern, Open open, DateTime placed) const {
        const QString t = time_text(placed);
        const QString head = english() ? u("The replay cannot move back before an open order: the orders below were "
                                           "opened after ")
                                       : u("Không thể đưa replay về trước lệnh đang mở: các lệnh dưới đây được mở sau mốc ");
        QString body;
        if (open == Open::LaterPosition)
            body = english() ? u("Positions (1):\n• Buy 0.01 lot, opened at ") + t +
                                   u("\n\nClose these positions first, then move the replay.")
                             : u("Vị thế (1):\n• Buy 0.01 lot, mở lúc ") + t +
                                   u("\n\nHãy đóng các vị thế này trước, rồi chuyển replay.");
        else
            body = english() ? u("Pending orders (1):\n• Buy Limit 0.01 lot, placed at ") + t +
                                   u("\n\nCancel these pending orders first, then move the replay.")
                             : u("Lệnh chờ (1):\n• Buy Limit 0.01 lot, đặt lúc ") + t +
                                   u("\n\nHãy hủy các lệnh chờ này trước, rồi chuyển replay.");
        return QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(head) + target_pattern +
                                  QRegularExpression::escape(QStringLiteral(".\n\n") + body) + QStringLiteral("$"));
    }

    // A list of the per-file state as the file holds it now.
    std::optional<json::Document> stored_list(ChartsWindow& w, const char* key) {
        return stored_state_list(w, DATA_FILE, key);
    }

    // No trade closes before it opened: in the engine's history and, once saved, in the per-file state.
    void no_close_before_open(ChartsWindow& w, size_t trades) {
        ASSERT_EQ(w.engine()->trade_history().size(), trades);
        for (const ClosedTradeRecord& trade : w.engine()->trade_history()) {
            ASSERT_TRUE(trade.open_time && trade.close_time);
            EXPECT_GE(*trade.close_time, *trade.open_time)
                << "closed " << trade.close_time->isoformat(' ') << ", opened " << trade.open_time->isoformat(' ');
        }
        ASSERT_TRUE(booked_saves_written(w));
        const std::optional<json::Document> stored = stored_list(w, "trade_history");
        ASSERT_TRUE(stored && stored->IsArray());
        ASSERT_EQ(stored->Size(), trades);
        for (const json::Value& trade : stored->GetArray()) {
            const auto read = [&trade](const char* key) {
                return try_parse_iso8601(json::to_qstring(trade[key]));
            };
            const std::optional<ParsedDateTime> opened = read("open_time"), closed = read("close_time");
            ASSERT_TRUE(opened && closed);
            EXPECT_GE(closed->wall, opened->wall) << "in the per-file state";
        }
    }

    // No fill slips; a random point is drawn a quarter or three quarters into the data, in turn,
    // so the reaction jump lands on the day the replay does not stand on, whichever that is.
    class AlternatingDraws final : public RandomSource {
    public:
        double random() override { return (_turn++ % 2) == 0 ? 0.25 : 0.75; }
        double gauss(double, double) override { return 0.0; }
        int64_t randint(int64_t a, int64_t) override { return a; }
        uint64_t bits64() override { return 0; }

    private:
        unsigned _turn = 0;
    } draws;
    ScopedRandom pin_random{draws};
};

const DateTime T12 = at(2024, 3, 5, 12), T15 = at(2024, 3, 5, 15), T18 = at(2024, 3, 5, 18);
const DateTime DAY_BEFORE_18 = at(2024, 3, 4, 18);

struct Row {
    const char* name;
    Open open;
};
constexpr Row ROWS[] = {
    {"a position opened later", Open::LaterPosition},
    {"a pending order placed later", Open::LaterPending},
    {"a position opened earlier", Open::EarlierPosition},
};

// Each way once per row: the window set up as the row says, the way taken, then what was refused
// or moved checked, and every order closed or cancelled.
class ReplayBackWaysTest : public ReplayBackWindowTest {
protected:
    void try_way(Way way) {
        for (const Row& row : ROWS) {
            SCOPED_TRACE(std::string(language()) + ": " + row.name);
            const bool random_way = way == Way::RandomDay || way == Way::ReactionJump;
            ChartsWindow& w = fresh_window(way == Way::ReactionJump);
            // Where the orders stand and where the replay stands when it is moved: the random ways
            // land on the other day of the data, back to 4 March from 5 March, on to 5 March from
            // 4 March; the others a few hours back on 5 March.
            const bool later = row.open != Open::EarlierPosition;
            const DateTime stand = random_way && !later ? DAY_BEFORE_18 : T18;
            if (way == Way::HistoryRow && later) {
                ASSERT_NO_FATAL_FAILURE(trade_at(w, T12));
            }
            if (row.open == Open::EarlierPosition) {
                ASSERT_NO_FATAL_FAILURE(stand_at(w, random_way ? stand : T12));
                ASSERT_NO_FATAL_FAILURE(open_buy(w));
                if (way == Way::HistoryRow) {
                    ASSERT_NO_FATAL_FAILURE(trade_at(w, T15));
                }
            }
            ASSERT_NO_FATAL_FAILURE(stand_at(w, stand));
            const DateTime placed = row.open == Open::EarlierPosition ? (random_way ? stand : T12) : stand;
            if (row.open == Open::LaterPosition) {
                ASSERT_NO_FATAL_FAILURE(open_buy(w));
            } else if (row.open == Open::LaterPending) {
                ASSERT_NO_FATAL_FAILURE(place_buy_limit(w));
            }
            ASSERT_TRUE(booked_saves_written(w));
            const size_t trades = w.engine()->trade_history().size();
            const std::vector<PositionRecord> positions = w.engine()->positions();
            const size_t pending = master(w)->pending_orders().size();
            const std::string bars = bars_text(master(w)->bars());
            const QDateTime field = w.start_date_field()->dateTime();

            // The way taken, and where it lands when it is not refused (a pattern of its time).
            const auto escaped = [](DateTime t) { return QRegularExpression::escape(time_text(t)); };
            const DateTime closed =
                way == Way::HistoryRow ? *w.engine()->trade_history().back().close_time : DateTime();
            const QString target =
                way == Way::Update       ? escaped(T15)
                : way == Way::Rewind     ? escaped(stand - master(w)->get_time_delta())
                : way == Way::HistoryRow ? escaped(closed + std::chrono::minutes(w._get_timeframe_offset_minutes()))
                : way == Way::RandomDay  ? escaped(later ? at(2024, 3, 4) : at(2024, 3, 5))
                                         : QStringLiteral("2024-03-0%1 \\d\\d:\\d\\d:00").arg(later ? 4 : 5);
            std::optional<DateTime> right_after;
            ASSERT_NO_FATAL_FAILURE(take_way(w, way, T15));
            right_after = replay_time(w);

            if (later) {
                // Refused and told by name; nothing moved.
                EXPECT_TRUE(run_loop_until([] { return !shown_popups().empty(); }, 10000)) << "nothing was told";
                const QStringList told = take_shown_popups();
                EXPECT_EQ(told.size(), 1) << told.join(u" | ").toStdString();
                if (!told.isEmpty()) {
                    EXPECT_TRUE(refusal(target, row.open, placed).match(told[0]).hasMatch()) << told[0].toStdString();
                } else {
                    // A move that went through lands after its deferred step: given the time to,
                    // so that what it booked shows below.
                    run_loop_until([&] { return replay_time(w) != right_after; }, 2000);
                }
                if (way == Way::ReactionJump) {
                    // The session starts from where the replay stood, and the REPLAY field and the
                    // master time stay there with it.
                    EXPECT_EQ(right_after, stand);
                    w.pause_replay();
                    EXPECT_GE(replay_time(w).value_or(DateTime()), stand);
                    EXPECT_EQ(w.master_replay_time(), stand)
                        << "the master time stands at " << w.master_replay_time().value_or(DateTime()).isoformat(' ');
                    EXPECT_EQ(w.start_date_field()->dateTime(), field)
                        << "the REPLAY field reads " << w.start_date_field()->text().toStdString();
                } else {
                    flush();
                    EXPECT_EQ(replay_time(w), stand);
                    EXPECT_EQ(w.master_replay_time(), stand);
                    EXPECT_EQ(bars_text(master(w)->bars()), bars);
                    EXPECT_FALSE(master(w)->is_backtest_running());
                    if (way != Way::Update) {
                        EXPECT_EQ(w.start_date_field()->dateTime(), field);
                    }
                }
                EXPECT_EQ(w.engine()->positions(), positions);
                EXPECT_EQ(master(w)->pending_orders().size(), pending);
            } else {
                // Moved as before: to the point the way lands on.
                const QRegularExpression landing(QStringLiteral("^") + target + QStringLiteral("$"));
                ASSERT_TRUE(run_loop_until(
                    [&] { return replay_time(w) && landing.match(time_text(*replay_time(w))).hasMatch(); }, 10000))
                    << "the replay stands at " << replay_time(w).value_or(DateTime()).isoformat(' ');
                // A random jump plays on from where it landed: paused there for the closes below.
                if (random_way) {
                    ASSERT_TRUE(run_loop_until([&] { return master(w)->is_backtest_running(); }, 10000));
                    w.pause_replay();
                }
                flush();
                const QStringList told = take_shown_popups();
                EXPECT_TRUE(told.filter(u("lệnh đang mở")).isEmpty() && told.filter(u("open order")).isEmpty())
                    << told.join(u" | ").toStdString();
            }

            // Everything closed or cancelled at the replay's time: no close before its open.
            if (!w.engine()->positions().empty()) {
                const std::optional<DateTime> now = replay_time(w);
                w.close_position_at_index(0);
                ASSERT_TRUE(w.engine()->positions().empty());
                EXPECT_EQ(w.engine()->trade_history().back().close_time, now);
            }
            if (!master(w)->pending_orders().empty()) w.cancel_pending_order(0);
            EXPECT_TRUE(master(w)->pending_orders().empty());
            no_close_before_open(w, trades + (row.open == Open::LaterPending ? 0 : 1));
            charts_window.reset();
            flush();
        }
    }
};

TEST_P(ReplayBackWaysTest, TheUpdateButton) { try_way(Way::Update); }
TEST_P(ReplayBackWaysTest, TheOneCandleRewind) { try_way(Way::Rewind); }
TEST_P(ReplayBackWaysTest, TheJumpToAHistoryRow) { try_way(Way::HistoryRow); }
TEST_P(ReplayBackWaysTest, TheRandomDayJump) { try_way(Way::RandomDay); }
TEST_P(ReplayBackWaysTest, TheReactionTrainingsRandomJump) { try_way(Way::ReactionJump); }

INSTANTIATE_TEST_SUITE_P(Languages, ReplayBackWaysTest, ::testing::Values("vi", "en"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// "Cập nhật" clicked with the REPLAY field before two buys and three pending orders placed at two
// later times, a sell opened before it: the popup, under its title, counts and names each of the
// five by its side (a stop-limit as the order menu names it), lot and time, in the order the
// account and the list hold them, leaves the sell out, and asks for both closes and cancels;
// nothing moves.
TEST_P(ReplayBackWindowTest, TheRefusalNamesEveryOrderAfterThePoint) {
    ChartsWindow& w = fresh_window();
    ASSERT_NO_FATAL_FAILURE(stand_at(w, T12));
    ASSERT_TRUE(master(w)->place_order(QStringLiteral("sell"), std::nullopt, std::nullopt, {}, QVariant(0.03)).ok);
    ASSERT_NO_FATAL_FAILURE(stand_at(w, T15));
    ASSERT_NO_FATAL_FAILURE(open_buy(w));
    ASSERT_NO_FATAL_FAILURE(place_buy_limit(w));
    ASSERT_NO_FATAL_FAILURE(stand_at(w, T18));
    ASSERT_TRUE(master(w)->place_order(QStringLiteral("buy"), std::nullopt, std::nullopt, {}, QVariant(0.02)).ok);
    master(w)->add_pending_order("sell_stop", master(w)->last_close_price().value_or(0.0) - 5.0, 0.01, QVariant(),
                                 QVariant(), false, 0.0, nullptr);
    // Named as the order menu and its dialog name it.
    const double above = master(w)->last_close_price().value_or(0.0) + 5.0;
    master(w)->add_stop_limit_order("buy_stop_limit", above, above, 0.01, QVariant(), QVariant(), false, 0.0, nullptr);
    ASSERT_EQ(master(w)->pending_orders().size(), 3u);
    const std::string bars = bars_text(master(w)->bars());

    click_update(w, at(2024, 3, 5, 14));
    const std::vector<CustomPopup*> shown = shown_popups();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]->windowTitle(), english() ? u("Cannot move the Replay") : u("Không thể chuyển Replay"));
    const QString expected =
        english()
            ? u("The replay cannot move back before an open order: the orders below were opened after 2024-03-05 "
                "14:00:00.\n\nPositions (2):\n• Buy 0.01 lot, opened at 2024-03-05 15:00:00\n• Buy 0.02 lot, opened at "
                "2024-03-05 18:00:00\nPending orders (3):\n• Buy Limit 0.01 lot, placed at 2024-03-05 15:00:00\n• Sell "
                "Stop 0.01 lot, placed at 2024-03-05 18:00:00\n• Buy Stop-Limit 0.01 lot, placed at 2024-03-05 "
                "18:00:00\n\nClose these positions and cancel these pending orders "
                "first, then move the replay.")
            : u("Không thể đưa replay về trước lệnh đang mở: các lệnh dưới đây được mở sau mốc 2024-03-05 14:00:00.\n\n"
                "Vị thế (2):\n• Buy 0.01 lot, mở lúc 2024-03-05 15:00:00\n• Buy 0.02 lot, mở lúc 2024-03-05 18:00:00\n"
                "Lệnh chờ (3):\n• Buy Limit 0.01 lot, đặt lúc 2024-03-05 15:00:00\n• Sell Stop 0.01 lot, đặt lúc "
                "2024-03-05 18:00:00\n• Buy Stop-Limit 0.01 lot, đặt lúc 2024-03-05 18:00:00\n\nHãy đóng các vị thế và "
                "hủy các lệnh chờ này trước, rồi chuyển replay.");
    EXPECT_EQ(popup_words(*shown[0]), expected);
    take_shown_popups();
    flush();
    EXPECT_EQ(replay_time(w), T18);
    EXPECT_EQ(bars_text(master(w)->bars()), bars);
    EXPECT_EQ(w.engine()->positions().size(), 3u);
}

// The history row of a trade closed at 12:00 right-clicked, its menu's action chosen; while the
// row's menu, or the question after it, stands open a buy opened at 15:00 is closed, and the
// history, newest first, moves the 12:00 trade down a row and puts the new one in its place.
// "Có" / "Yes" takes the replay to the trade whose row was clicked (its close plus one M1 candle),
// not to the one booked meanwhile: the trade is the one right-clicked.
TEST_P(ReplayBackWindowTest, AHistoryJumpGoesToTheRowClickedWhenATradeIsBookedWhileItsMenuOrQuestionIsOpen) {
    for (const bool in_menu : {true, false}) {
        SCOPED_TRACE(in_menu ? "booked while the menu is open" : "booked while the question is open");
        ChartsWindow& w = fresh_window();
        ASSERT_NO_FATAL_FAILURE(trade_at(w, T12));
        ASSERT_NO_FATAL_FAILURE(stand_at(w, T15));
        ASSERT_NO_FATAL_FAILURE(open_buy(w));
        QTableWidget* table = w.history_view()->history_table();
        const auto row_of = [&](DateTime closed) {
            for (int row = 0; row < table->rowCount(); ++row)
                if (w.history_view()->close_time_text(row).trimmed() == time_text(closed)) return row;
            return -1;
        };
        const auto book_one = [&] {
            const int clicked = row_of(T12);
            w.close_position_at_index(0);
            ASSERT_EQ(w.engine()->trade_history().size(), 2u);
            ASSERT_TRUE(run_loop_until([&] { return row_of(T12) == clicked + 1; }, 5000))
                << "the history did not move the clicked trade down a row";
            EXPECT_EQ(row_of(T15), clicked);
        };
        ASSERT_NO_FATAL_FAILURE(jump_from_history_row(w, 1, 0, in_menu ? std::function<void()>(book_one) : nullptr,
                                                      in_menu ? nullptr : std::function<void()>(book_one)));
        const DateTime clicked_trade = T12 + std::chrono::minutes(w._get_timeframe_offset_minutes());
        ASSERT_TRUE(run_loop_until([&] { return replay_time(w) && replay_time(w) != T15; }, 10000))
            << "the jump was not made";
        flush();
        EXPECT_EQ(replay_time(w), clicked_trade) << replay_time(w).value_or(DateTime()).isoformat(' ');
        EXPECT_EQ(w.master_replay_time(), clicked_trade);
        EXPECT_EQ(take_shown_popups(), QStringList{});
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, ReplayBackWindowTest, ::testing::Values("vi", "en"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// "Cập nhật" refused over a buy and 28 pending orders: the refusal names 29 orders, more lines
// than a laptop's screen holds. On the screen the popup opens on (framed by the window manager
// where one runs), its frame stands inside the screen's free area; OK shows whole, on top, and
// closes the popup at a click; the message still holds every line, the ones below its fold
// reached by scrolling. The screen is a window system's (on X, bare and under a window manager).
class ReplayRefusalOnTheScreen : public ReplayBackWindowTest {
protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X display";
        ReplayBackWindowTest::SetUp();
    }
};

TEST_P(ReplayRefusalOnTheScreen, ALongListKeepsThePopupAndItsOkOnTheScreen) {
    constexpr int PENDING = 28;
    ChartsWindow& w = fresh_window();
    ASSERT_NO_FATAL_FAILURE(stand_at(w, T18));
    ASSERT_NO_FATAL_FAILURE(open_buy(w));
    const double bid = master(w)->last_close_price().value_or(0.0);
    ASSERT_GT(bid, 0.0);
    for (int i = 0; i < PENDING; ++i)
        master(w)->add_pending_order("buy_limit", bid - 5.0 - i, 0.01, QVariant(), QVariant(), false, 0.0, nullptr);
    ASSERT_EQ(master(w)->pending_orders().size(), size_t(PENDING));

    set_start(w, T15);
    window_click(w.update_chart_button());
    ASSERT_TRUE(run_loop_until([] { return !shown_popups().empty(); }, 10000)) << "nothing was told";
    const QPointer<CustomPopup> popup = shown_popups().front();
    ASSERT_EQ(popup->windowTitle(), english() ? u("Cannot move the Replay") : u("Không thể chuyển Replay"));
    if (!qEnvironmentVariableIsEmpty("TESSARO_WINDOW_MANAGER")) {
        // The window manager frames the popup once it has mapped it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return popup && popup->frameGeometry().height() > popup->height(); },
                                    WINDOW_SYSTEM_WAIT_MS))
            << "the window manager never framed the popup";
        ASSERT_TRUE(window_manager_caught_up());
    }
    const QRect area = popup->screen()->availableGeometry();
    const QRect frame = popup->frameGeometry();
    EXPECT_TRUE(area.contains(frame)) << "the popup's frame " << frame.width() << "x" << frame.height() << " at "
                                      << frame.x() << "," << frame.y() << " on the " << area.width() << "x"
                                      << area.height() << " screen";
    auto* ok = popup->findChild<QPushButton*>(QStringLiteral("ok"));
    ASSERT_NE(ok, nullptr);
    const QRect ok_on_screen(ok->mapToGlobal(QPoint(0, 0)), ok->size());
    EXPECT_TRUE(area.contains(ok_on_screen)) << "OK at " << ok_on_screen.y() << ", " << ok_on_screen.height() << " px high";
    EXPECT_TRUE(popup->geometry().contains(ok_on_screen)) << "OK is cut by its window";
    EXPECT_EQ(QApplication::topLevelAt(ok_on_screen.center()), popup.data()) << "OK is not on top";

    const QString words = popup_words(*popup);
    EXPECT_EQ(words.count(english() ? u("• Buy Limit 0.01 lot, placed at 2024-03-05 18:00:00")
                                    : u("• Buy Limit 0.01 lot, đặt lúc 2024-03-05 18:00:00")),
              PENDING);
    EXPECT_TRUE(words.endsWith(english() ? u("Close these positions and cancel these pending orders first, then move the replay.")
                                         : u("Hãy đóng các vị thế và hủy các lệnh chờ này trước, rồi chuyển replay.")));

    window_click(ok);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !popup || !popup->isVisible(); })) << "OK left the popup open";
    EXPECT_EQ(replay_time(w), T18);
    EXPECT_EQ(master(w)->pending_orders().size(), size_t(PENDING));
}

INSTANTIATE_TEST_SUITE_P(Languages, ReplayRefusalOnTheScreen, ::testing::Values("vi", "en"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// ---- the fund challenge ----

// A challenge whose deadline is its first trading day, so the first close fails it while the rest
// of its orders stay open.
class ChallengeRestartTest : public ReplayBackWindowTest {
protected:
    static constexpr const char* RUN = "2024-06-01T09:00:00";

    static void challenge_running(ChartsWindow& w) {
        const ChallengeTerms terms = {{QStringLiteral("package"), QStringLiteral("5000 USD")},
                                      {QStringLiteral("created_time"), QString::fromLatin1(RUN)},
                                      {QStringLiteral("min_trading_days"), QStringLiteral("1")},
                                      {QStringLiteral("max_challenge_days"), QStringLiteral("1")},
                                      {QStringLiteral("profit_target"), QStringLiteral("10")}};
        ASSERT_TRUE(w.challenge_session()->start(QStringLiteral("5000 USD"), true, terms).ok);
        w.save_config();
        ASSERT_TRUE(w.fund_challenge_on());
    }

    // The outcome box answered with a click on `button` (its Vietnamese text); what it said, and
    // whether the move that ended the run had returned when it showed.
    struct Outcome {
        int boxes = 0;
        QString text;
        bool after_the_move = false;
    };
    template <class Move>
    static Outcome answer_outcome(const char* button, Move&& move) {
        const BoxesAskedFor outcome_box;
        Outcome seen;
        bool returned = false;
        QTimer answer;
        answer.setInterval(10);
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible()) return;
            for (QAbstractButton* choice : box->buttons())
                if (choice->text() == ui_text(QString::fromUtf8(button))) {
                    ++seen.boxes;
                    seen.text = box->informativeText();
                    seen.after_the_move = returned;
                    QTest::mouseClick(choice, Qt::LeftButton);
                    return;
                }
        });
        answer.start();
        move();
        returned = true;
        run_loop_until([&] { return seen.boxes > 0; }, 10000);
        answer.stop();
        return seen;
    }
};

// A failed run's box answered "Thi lại từ đầu" with a click while a buy of the run and a pending
// order of it are still open: the box names them, they go with the failed run (the buy closed at
// the quote into its history with the stop's note, the order cancelled), and the new run starts
// bare from its hidden start, which lies before the buy opened; the new run's figures count none
// of them, and the per-file state holds no open order and no close before its open.
TEST_P(ChallengeRestartTest, AFailedRunRestartedWithOrdersOpenTakesThemWithIt) {
    ChartsWindow& w = fresh_window();
    ASSERT_NO_FATAL_FAILURE(challenge_running(w));
    ASSERT_NO_FATAL_FAILURE(open_buy(w));
    ASSERT_NO_FATAL_FAILURE(open_buy(w));
    ASSERT_NO_FATAL_FAILURE(place_buy_limit(w));
    const DateTime failed_at = *replay_time(w);
    const double bid = master(w)->last_close_price().value_or(0.0);

    // The run's first trading day is its last: the close fails it.
    const Outcome outcome = answer_outcome("Thi lại từ đầu", [&] { w.close_position_at_index(0); });
    const QString& box_text = outcome.text;
    ASSERT_EQ(outcome.boxes, 1) << "no failure box";
    const QString named = english() ? u("The Challenge account holds 1 open position and 1 pending order")
                                    : u("Tài khoản Challenge đang có 1 vị thế mở và 1 lệnh chờ");
    EXPECT_TRUE(box_text.contains(named)) << box_text.toStdString();

    // Gone with the failed run: closed at the quote of the failure, into its history.
    EXPECT_TRUE(w.engine()->positions().empty());
    EXPECT_TRUE(master(w)->pending_orders().empty());
    ASSERT_EQ(w.engine()->trade_history().size(), 2u);
    for (const ClosedTradeRecord& trade : w.engine()->trade_history()) {
        EXPECT_EQ(trade.challenge_id.value_or(QString()), QString::fromLatin1(RUN));
        EXPECT_EQ(trade.close_time, failed_at);
    }
    const ClosedTradeRecord& taken = w.engine()->trade_history().back();
    EXPECT_EQ(taken.close_note.value_or(QString()), u("Đóng khi tắt Challenge"));
    EXPECT_DOUBLE_EQ(taken.close_price.value_or(0.0), bid);

    // The new run: started, counting nothing of the old one, its replay at its hidden start.
    ASSERT_TRUE(run_loop_until(
        [&] { return !w.settings()->get("FundChallenge", "random_anchor").isEmpty() && !shown_popups().empty(); }, 10000));
    EXPECT_TRUE(w.fund_challenge_on());
    EXPECT_NE(w.settings()->get("FundChallenge", "created_time"), QString::fromLatin1(RUN));
    const std::optional<ParsedDateTime> stored_start = try_parse_iso8601(w.settings()->get("FundChallenge", "random_anchor"));
    ASSERT_TRUE(stored_start);
    const std::optional<DateTime> start = stored_start->wall;
    EXPECT_LT(*start, failed_at) << "the new start lies before the orders of the failed run";
    ASSERT_TRUE(run_loop_until([&] { return replay_time(w) == start; }, 10000));
    const QStringList told = take_shown_popups();
    EXPECT_TRUE(told.filter(u("lệnh đang mở")).isEmpty() && told.filter(u("open order")).isEmpty())
        << told.join(u" | ").toStdString();
    const FundChallengeMetrics figures = engine_of(*w.trading_desk()).get_fund_challenge_metrics();
    ASSERT_TRUE(figures.summary);
    EXPECT_EQ(figures.summary->total_trades, 0);

    ASSERT_NO_FATAL_FAILURE(no_close_before_open(w, 2));
    const std::optional<json::Document> positions = stored_list(w, "positions");
    const std::optional<json::Document> pending = stored_list(w, "pending_orders");
    ASSERT_TRUE(positions && pending);
    EXPECT_EQ(positions->Size(), 0u);
    EXPECT_EQ(pending->Size(), 0u);
}

// The strict start of a challenge over an order of the account that opened after the hidden
// start it draws (only a restart whose closes failed could leave one): refused and told without
// the hidden time, nothing moved, nothing of the start stored.
TEST_P(ChallengeRestartTest, AStrictStartBeforeAnOpenOrderIsRefusedWithoutShowingItsTime) {
    ChartsWindow& w = fresh_window();
    ASSERT_NO_FATAL_FAILURE(challenge_running(w));
    ASSERT_NO_FATAL_FAILURE(open_buy(w));
    const DateTime placed = *replay_time(w);
    const std::string bars = bars_text(master(w)->bars());
    EXPECT_FALSE(w._activate_fund_challenge_strict_mode(true));
    const QStringList told = take_shown_popups();
    ASSERT_EQ(told.size(), 1);
    const QString expected =
        english() ? u("The replay cannot move back before an open order: the orders below were opened after the "
                      "Challenge's new start.\n\nPositions (1):\n• Buy 0.01 lot, opened at ") +
                        time_text(placed) + u("\n\nClose these positions first, then move the replay.")
                  : u("Không thể đưa replay về trước lệnh đang mở: các lệnh dưới đây được mở sau mốc bắt đầu mới của "
                      "Challenge.\n\nVị thế (1):\n• Buy 0.01 lot, mở lúc ") +
                        time_text(placed) + u("\n\nHãy đóng các vị thế này trước, rồi chuyển replay.");
    EXPECT_EQ(told[0], expected);
    flush();
    EXPECT_EQ(replay_time(w), placed);
    EXPECT_EQ(bars_text(master(w)->bars()), bars);
    EXPECT_EQ(w.settings()->get("FundChallenge", "random_anchor"), QString());
    EXPECT_EQ(w.engine()->positions().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Languages, ChallengeRestartTest, ::testing::Values("vi", "en"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// A challenge of 5 000 $ (daily loss 5 %, maximum loss 10 %) crossed by a buy without a stop: the
// first tick after the replay's time whose bid loses the day's 250 $ on the buy's lot, found in
// the window's ticks. The lot is sized from the ticks so that the rest of the data crosses it.
class ChallengeBreachTest : public ChallengeRestartTest {
protected:
    struct Breach {
        DateTime time;
        double bid = 0.0;
    };

    static void loss_limits_running(ChartsWindow& w) {
        const ChallengeTerms terms = {{QStringLiteral("package"), QStringLiteral("5000 USD")},
                                      {QStringLiteral("created_time"), QStringLiteral("2024-03-01T09:00:00")},
                                      {QStringLiteral("min_trading_days"), QStringLiteral("1")},
                                      {QStringLiteral("profit_target"), QStringLiteral("10")},
                                      {QStringLiteral("daily_loss"), QStringLiteral("5")},
                                      {QStringLiteral("max_drawdown"), QStringLiteral("10")}};
        ASSERT_TRUE(w.challenge_session()->start(QStringLiteral("5000 USD"), true, terms).ok);
        w.save_config();
        ASSERT_TRUE(w.fund_challenge_on());
    }

    // The bids after the replay's time, with their times.
    static std::vector<std::pair<DateTime, double>> bids_after(ChartsWindow& w, DateTime after) {
        const frame::FramePtr ticks = w.processor()->filtered_data();
        const frame::Column& times = ticks->column("datetime");
        std::vector<std::pair<DateTime, double>> out;
        for (int64_t r = 0; r < ticks->height(); ++r) {
            const DateTime t = DateTime::from_micros(unit_to_micros(times.i64()[size_t(r)], times.type().unit));
            if (t > after) out.emplace_back(t, ticks->column("bid").as_double(r));
        }
        return out;
    }

    // A buy opened at the quote with a lot that loses about 320 $ at the lowest bid still to come.
    static double open_losing_buy(ChartsWindow& w) {
        const double ask = master(w)->current_ask_price().value_or(0.0);
        double lowest = ask;
        for (const auto& [t, bid] : bids_after(w, *replay_time(w))) lowest = std::min(lowest, bid);
        const double contract = w.engine()->config()->contract_size;
        EXPECT_GT(ask - lowest, 1.0) << "the data never falls far enough";
        const double lot = std::ceil(320.0 / ((ask - lowest) * contract) * 100.0) / 100.0;
        const ActionResult placed =
            master(w)->place_order(QStringLiteral("buy"), std::nullopt, std::nullopt, {}, QVariant(lot));
        EXPECT_TRUE(placed.ok) << placed.message.toStdString();
        return lot;
    }

    static std::optional<Breach> first_breach(ChartsWindow& w, DateTime after) {
        const PositionRecord& buy = w.engine()->positions().front();
        const double contract = w.engine()->config()->contract_size;
        for (const auto& [t, bid] : bids_after(w, after)) {
            const double floating = round_half_even((bid - *buy.open_price) * *buy.lot_size * contract, 2);
            if (5000.0 + floating < 4750.0) return Breach{t, bid};
        }
        return std::nullopt;
    }

    void expect_breach_booked(ChartsWindow& w, const Breach& breach, const Outcome& outcome) {
        EXPECT_EQ(outcome.boxes, 1);
        EXPECT_TRUE(outcome.after_the_move) << "the outcome box showed inside the move";
        const QString reason = english() ? u("Reason: Daily Loss (") : u("Lý do: Daily Loss (");
        EXPECT_TRUE(outcome.text.startsWith(reason)) << outcome.text.toStdString();
        const std::vector<ClosedTradeRecord>& history = w.engine()->trade_history();
        ASSERT_EQ(history.size(), 1u);
        EXPECT_EQ(history[0].close_time, breach.time);
        EXPECT_DOUBLE_EQ(history[0].close_price.value_or(0.0), breach.bid);
        EXPECT_TRUE(history[0].close_note.value_or(QString()).startsWith(u("Đóng do Fund Challenge Violation: Daily Loss (")))
            << history[0].close_note.value_or(QString()).toStdString();
        EXPECT_TRUE(w.engine()->positions().empty());
        // The move stands at the breach.
        EXPECT_EQ(replay_time(w), breach.time);
        EXPECT_FALSE(w.fund_challenge_on());
    }
};

// A D1 one-candle step ("Tiến 1 nến", clicked) over the tick where the buy loses the day's 250 $:
// closed there at that tick's bid with the daily loss as the reason, the step stands there, and
// the failure box comes once the step has ended.
TEST_P(ChallengeBreachTest, ADailyStepStopsAtTheDailyLoss) {
    ChartsWindow& w = fresh_window();
    ASSERT_NO_FATAL_FAILURE(loss_limits_running(w));
    for (QAbstractButton* button : w.timeframe_buttons()->buttons())
        if (button->text() == u("D1")) QTest::mouseClick(button, Qt::LeftButton);
    flush();
    ASSERT_EQ(master(w)->timeframe(), u("D1"));
    const DateTime stand = *replay_time(w);
    open_losing_buy(w);
    ASSERT_EQ(w.engine()->positions().size(), 1u);
    const std::optional<Breach> breach = first_breach(w, stand);
    ASSERT_TRUE(breach);
    const Outcome outcome = answer_outcome("Dừng Challenge", [&] { QTest::mouseClick(w.forward_button(), Qt::LeftButton); });
    expect_breach_booked(w, *breach, outcome);
}

// A strategy buying one lot without a stop at its first closed bar, trading in skip mode ("Auto"
// clicked, then Play): the run is judged at each tick as the played replay is, closed at the tick
// where the buy loses the day's 250 $, and skip mode ends there; the failure box comes after the
// step.
TEST_P(ChallengeBreachTest, AStrategyInSkipModeIsStoppedAtTheDailyLoss) {
    ChartsWindow& w = fresh_window();
    ASSERT_NO_FATAL_FAILURE(loss_limits_running(w));
    const DateTime stand = *replay_time(w);
    const double ask = master(w)->current_ask_price().value_or(0.0);
    double lowest = ask;
    for (const auto& [t, bid] : bids_after(w, stand)) lowest = std::min(lowest, bid);
    ASSERT_GT(ask - lowest, 1.0) << "the data never falls far enough";
    const double lot = std::ceil(360.0 / ((ask - lowest) * w.engine()->config()->contract_size) * 100.0) / 100.0;
    QDir().mkpath(working() + u("/user"));
    QFile library(working() + u("/user/strategies.json"));
    ASSERT_TRUE(library.open(QIODevice::WriteOnly));
    library.write(QStringLiteral(R"({"version": 1, "strategies": {"Dip": {"config": {"lot_size": %1, "sl_usd": 0, )"
                                 R"("tp_usd": 0, "max_positions": 1, "rules": [{"type": "entry", "indicator": "RANDOM", )"
                                 R"("action": "buy"}]}, "realtime_ui_update": false}}})")
                      .arg(lot)
                      .toUtf8());
    library.close();
    w._refresh_strategy_dropdown();
    w.strategy_selector()->setCurrentIndex(w.strategy_selector()->findData(u("Dip")));
    flush();
    if (!w.auto_trade_button()->isChecked()) QTest::mouseClick(w.auto_trade_button(), Qt::LeftButton);
    flush();
    ASSERT_TRUE(w.ui_updates_skipped()) << "not in skip mode";
    const Outcome outcome = answer_outcome("Dừng Challenge", [&] { QTest::mouseClick(w.run_pause_button(), Qt::LeftButton); });
    ASSERT_EQ(w.engine()->trade_history().size(), 1u);
    const ClosedTradeRecord& trade = w.engine()->trade_history().front();
    ASSERT_TRUE(trade.open_time && trade.open_price);
    // Where the strategy's buy first loses the day's 250 $.
    std::optional<Breach> breach;
    for (const auto& [t, bid] : bids_after(w, *trade.open_time))
        if (5000.0 + round_half_even((bid - *trade.open_price) * lot * w.engine()->config()->contract_size, 2) < 4750.0) {
            breach = Breach{t, bid};
            break;
        }
    ASSERT_TRUE(breach);
    expect_breach_booked(w, *breach, outcome);
    EXPECT_FALSE(master(w)->is_backtest_running()) << "skip mode went on past the breach";
}

INSTANTIATE_TEST_SUITE_P(Languages, ChallengeBreachTest, ::testing::Values("vi", "en"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// ---- moves forward ----

// What stands open while the replay is moved forward, the first five crossed within minutes: a
// buy's stop-loss (1.00 under the bid) or take-profit (0.60 over it), a sell's stop-loss (0.60
// over the ask) or take-profit (1.00 under it), a buy's trailing stop (2.00 $ for its 0.01 lot,
// which moves at the first new high past its open price), a buy limit 1.00 under the bid; or a
// buy with its levels and a buy limit 40.00 away, which nothing on the way reaches.
enum class Level { BuyStop, BuyTarget, SellStop, SellTarget, Trailing, Pending, Nothing };

struct LevelRow {
    const char* name;
    Level level;
};
constexpr LevelRow LEVEL_ROWS[] = {
    {"a buy's stop-loss", Level::BuyStop},   {"a buy's take-profit", Level::BuyTarget},
    {"a sell's stop-loss", Level::SellStop}, {"a sell's take-profit", Level::SellTarget},
    {"a trailing stop", Level::Trailing},    {"a pending order's price", Level::Pending},
    {"nothing on the way", Level::Nothing},
};

constexpr double TRAILING_USD = 2.0;

// Where and when the market first reaches the level of what stands open, read from the ticks
// themselves: the first tick after `after` whose quote reaches it, and for the trailing stop the
// stop its first move leaves (the stop 2.00 under the highest bid since the open, as the engine rounds it).
struct Reached {
    DateTime time;
    double bid = 0.0;
    double ask = 0.0;
    std::optional<double> moved_to;
};

class ReplayForwardTest : public ReplayBackWindowTest {
protected:
    static double tenths(double price) { return std::round(price * 10.0) / 10.0; }

    static void place(ChartsWindow& w, Level level) {
        ChartWidget* m = master(w);
        const double bid = m->last_close_price().value_or(0.0), ask = m->current_ask_price().value_or(0.0);
        ASSERT_GT(bid, 0.0);
        const auto market = [&](const char* side, QVariant stop, QVariant target) {
            const ActionResult placed =
                m->place_order(QString::fromLatin1(side), std::nullopt, std::nullopt, {}, QVariant(0.01), stop, target);
            ASSERT_TRUE(placed.ok) << placed.message.toStdString();
        };
        const auto buy_limit = [&](double price) {
            m->add_pending_order("buy_limit", price, 0.01, QVariant(), QVariant(), false, 0.0, nullptr);
            ASSERT_FALSE(m->pending_orders().empty());
        };
        switch (level) {
            case Level::BuyStop:
                return market("buy", tenths(bid - 1.0), QVariant());
            case Level::BuyTarget:
                return market("buy", QVariant(), tenths(bid + 0.6));
            case Level::SellStop:
                return market("sell", tenths(ask + 0.6), QVariant());
            case Level::SellTarget:
                return market("sell", QVariant(), tenths(ask - 1.0));
            case Level::Trailing:
                market("buy", QVariant(), QVariant());
                ASSERT_TRUE(w.trading_desk()->enable_trailing_sl(0, TRAILING_USD).ok);
                return;
            case Level::Pending:
                return buy_limit(tenths(bid - 1.0));
            case Level::Nothing:
                market("buy", tenths(bid - 40.0), tenths(bid + 40.0));
                return buy_limit(tenths(bid - 40.0));
        }
    }

    // The first tick of the window's ticks after `after` that reaches the level `level` placed.
    static std::optional<Reached> reached(ChartsWindow& w, Level level, DateTime after) {
        const frame::FramePtr ticks = w.processor()->filtered_data();
        const frame::Column& times = ticks->column("datetime");
        const frame::Column& bids = ticks->column("bid");
        const frame::Column& asks = ticks->column("ask");
        const PositionRecord* pos = w.engine()->positions().empty() ? nullptr : &w.engine()->positions().front();
        double extreme = pos && pos->open_price ? *pos->open_price : 0.0;
        for (int64_t row = 0; row < ticks->height(); ++row) {
            const DateTime t = DateTime::from_micros(unit_to_micros(times.i64()[size_t(row)], times.type().unit));
            if (t <= after) continue;
            const double bid = bids.as_double(row), ask = asks.as_double(row);
            bool hit = false;
            std::optional<double> moved;
            switch (level) {
                case Level::BuyStop:
                    hit = bid <= *pos->stop_loss;
                    break;
                case Level::BuyTarget:
                    hit = bid >= *pos->take_profit;
                    break;
                case Level::SellStop:
                    hit = ask >= *pos->stop_loss;
                    break;
                case Level::SellTarget:
                    hit = ask <= *pos->take_profit;
                    break;
                case Level::Trailing:
                    extreme = std::max(extreme, bid);
                    moved = round_half_even(extreme - TRAILING_USD, w.engine()->price_decimals());
                    hit = *moved > *pos->stop_loss;
                    break;
                case Level::Pending:
                    hit = bid <= *master(w)->pending_orders().front().price;
                    break;
                case Level::Nothing:
                    break;
            }
            if (hit) return Reached{t, bid, ask, moved};
        }
        return std::nullopt;
    }

    // The refusal as the popup shows it, the target written `target_pattern`.
    QRegularExpression forward_refusal(const QString& target_pattern, ChartsWindow& w, Level level,
                                       const Reached& at) const {
        const QString when = time_text(at.time);
        const auto price = [](double v) { return QString::number(v, 'f', 2); };
        QString line;
        const PositionRecord* pos = w.engine()->positions().empty() ? nullptr : &w.engine()->positions().front();
        if (level == Level::Pending) {
            const PendingOrder& order = master(w)->pending_orders().front();
            line = (english() ? u("• Pending order Buy Limit 0.01 lot, placed at ")
                              : u("• Lệnh chờ Buy Limit 0.01 lot, đặt lúc ")) +
                   time_text(*order.time.value()) + (english() ? u(": trigger price ") : u(": giá kích hoạt ")) +
                   price(*order.price.value()) + (english() ? u(", reached at ") : u(", giá chạm lúc ")) + when;
        } else {
            const QString side = pos->type == u("buy") ? u("Buy") : u("Sell");
            line = (english() ? u("• Position ") : u("• Vị thế ")) + side + u(" 0.01 lot, ") +
                   (english() ? u("opened at ") : u("mở lúc ")) + time_text(*pos->open_time) + u(": ");
            if (level == Level::Trailing)
                line += english() ? u("the Trailing Stop ") + price(*pos->stop_loss) + u(" moves to ") +
                                        price(*at.moved_to) + u(" at ") + when
                                  : u("Trailing Stop ") + price(*pos->stop_loss) + u(" dời tới ") +
                                        price(*at.moved_to) + u(" lúc ") + when;
            else {
                const bool target = level == Level::BuyTarget || level == Level::SellTarget;
                line +=
                    (target ? u("Take Profit ") + price(*pos->take_profit) : u("Stop Loss ") + price(*pos->stop_loss)) +
                    (english() ? u(", reached at ") : u(", giá chạm lúc ")) + when;
            }
        }
        const QString head = english() ? u("The replay cannot move on to ") : u("Không thể đưa replay tới mốc ");
        const QString rest =
            english() ? u(": before then the price reaches a level of an open order, which the jump would pass over.")
                      : u(": trước mốc đó giá chạm một mức của lệnh đang mở, và bước nhảy sẽ bỏ qua mức này.");
        const QString advice =
            level == Level::Pending
                ? (english()
                       ? u("Play the replay there (normal or Skip Mode), where the pending order is filled at its "
                           "own price and time, or cancel this pending order first, then move the replay.")
                       : u("Hãy chạy replay tới đó (chế độ thường hoặc Skip Mode), nơi lệnh chờ được khớp tại giá "
                           "và thời điểm của nó, hoặc hủy lệnh chờ này trước, rồi chuyển replay."))
                : (english() ? u("Play the replay there (normal or Skip Mode), where this level is filled at its own "
                                 "price and time, or close this position first, then move the replay.")
                             : u("Hãy chạy replay tới đó (chế độ thường hoặc Skip Mode), nơi mức này được khớp tại giá "
                                 "và thời điểm của nó, hoặc đóng vị thế này trước, rồi chuyển replay."));
        return QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(head) + target_pattern +
                                  QRegularExpression::escape(rest + u("\n\n") + line + u("\n\n") + advice) +
                                  QStringLiteral("$"));
    }

    // The replay played on from where it stands, a tick a step (as Play does), until it books
    // what stands open: its time and, for a trailing stop, the stop it moved to.
    static std::optional<Reached> played_to_booking(ChartsWindow& w, Level level) {
        ChartWidget* m = master(w);
        static constexpr double NO_STOP = -1.0;
        const auto stop_now = [&w] {
            return w.engine()->positions().empty() ? NO_STOP
                                                   : w.engine()->positions().front().stop_loss.value_or(NO_STOP);
        };
        const double first_stop = stop_now();
        const size_t trades = w.engine()->trade_history().size();
        for (int step = 0; step < 3000; ++step) {
            m->advance_backtest();
            const DateTime now = *m->current_time();
            const Reached here{now, *m->last_close_price(), *m->current_ask_price(), std::nullopt};
            if (level == Level::Pending && m->pending_orders().empty()) return here;
            if (level == Level::Trailing && stop_now() != first_stop)
                return Reached{now, here.bid, here.ask, w.engine()->positions().front().stop_loss};
            if (w.engine()->trade_history().size() > trades) return here;
        }
        return std::nullopt;
    }

    // The P/L of the positions table's one position and the account bar's open P/L, as numbers.
    static std::pair<double, double> shown_profits(ChartsWindow& w) {
        const auto number = [](const QString& text) {
            static const QRegularExpression figure(QStringLiteral("[-+]?\\d+(\\.\\d+)?"));
            return figure.match(QString(text).replace(QChar(0x2212), u'-').remove(u',')).captured(0).toDouble();
        };
        QTableWidgetItem* cell = w.positions_view()->table()->item(1, 7);
        return {cell ? number(cell->text()) : std::nan(""), number(w.account_bar_view()->open_pl_value()->text())};
    }
};

// Each way forward once per row: the window set up as the row says, the way taken, then what was
// refused (and later booked by playing on) or moved checked, and every order closed or cancelled.
class ReplayForwardWaysTest : public ReplayForwardTest {
protected:
    void try_way(Way way) {
        for (const LevelRow& row : LEVEL_ROWS) {
            SCOPED_TRACE(std::string(language()) + ": " + row.name);
            const bool random_way = way == Way::RandomDay || way == Way::ReactionJump;
            ChartsWindow& w = fresh_window(way == Way::ReactionJump);
            // The random ways jump from 4 March to 5 March, the others from 12:00 on 5 March on.
            const DateTime stand = random_way ? DAY_BEFORE_18 : T12;
            if (way == Way::HistoryRow) {
                ASSERT_NO_FATAL_FAILURE(trade_at(w, T15));
            }
            ASSERT_NO_FATAL_FAILURE(stand_at(w, stand));
            ASSERT_NO_FATAL_FAILURE(place(w, row.level));
            ASSERT_TRUE(booked_saves_written(w));
            const size_t trades = w.engine()->trade_history().size();
            const std::vector<PositionRecord> positions = w.engine()->positions();
            const size_t pending = master(w)->pending_orders().size();
            const std::string bars = bars_text(master(w)->bars());
            const std::optional<Reached> market = reached(w, row.level, stand);
            ASSERT_EQ(market.has_value(), row.level != Level::Nothing);

            ASSERT_NE(way, Way::Rewind) << "no way forward";
            const TimesAtFirstPopup told_at(w);
            const auto escaped = [](DateTime t) { return QRegularExpression::escape(time_text(t)); };
            const QString target =
                way == Way::Update       ? escaped(T15)
                : way == Way::HistoryRow ? escaped(T15 + std::chrono::minutes(w._get_timeframe_offset_minutes()))
                : way == Way::RandomDay  ? escaped(at(2024, 3, 5))
                                         : QStringLiteral("2024-03-05 \\d\\d:\\d\\d:00");
            ASSERT_NO_FATAL_FAILURE(take_way(w, way, T15));

            if (market) {
                // Refused and told with the level and its time; nothing moved, nothing booked.
                ASSERT_TRUE(run_loop_until([] { return !shown_popups().empty(); }, 10000)) << "nothing was told";
                const std::vector<CustomPopup*> shown = shown_popups();
                ASSERT_EQ(shown.size(), 1u);
                EXPECT_EQ(shown[0]->windowTitle(),
                          english() ? u("Cannot move the Replay") : u("Không thể chuyển Replay"));
                const QString told = popup_words(*shown[0]);
                EXPECT_TRUE(forward_refusal(target, w, row.level, *market).match(told).hasMatch())
                    << told.toStdString();
                // The REPLAY field reads the time the replay stands at, not the one asked for; so
                // do the window's replay time and the chart's when the refusal is told, whichever
                // way asked (the reaction jump's session plays on from there after it).
                EXPECT_EQ(TimeUtils::normalize_time(w.start_date_field()->dateTime()), stand);
                EXPECT_TRUE(told_at.seen);
                EXPECT_EQ(told_at.window_time, stand);
                EXPECT_EQ(told_at.chart_time, stand);
                QTest::mouseClick(shown[0]->findChild<QPushButton*>(QStringLiteral("ok")), Qt::LeftButton);
                flush();
                if (way == Way::ReactionJump) {
                    // The session starts from where the replay stood, and the window's replay time
                    // is the chart's (not the refused anchor).
                    w.pause_replay();
                    EXPECT_GE(replay_time(w).value_or(DateTime()), stand);
                    EXPECT_EQ(w.master_replay_time(), replay_time(w));
                    EXPECT_EQ(w.engine()->positions(), positions);
                    EXPECT_EQ(w.engine()->trade_history().size(), trades);
                } else {
                    EXPECT_EQ(replay_time(w), stand);
                    EXPECT_EQ(w.master_replay_time(), stand);
                    EXPECT_EQ(bars_text(master(w)->bars()), bars);
                    EXPECT_FALSE(master(w)->is_backtest_running());
                    EXPECT_EQ(w.engine()->positions(), positions);
                    EXPECT_EQ(master(w)->pending_orders().size(), pending);
                    EXPECT_EQ(w.engine()->trade_history().size(), trades);
                }
                // Played on, the replay books the level at the time told.
                if (replay_time(w) < market->time) {
                    const std::optional<Reached> booked = played_to_booking(w, row.level);
                    ASSERT_TRUE(booked) << "nothing was booked";
                    EXPECT_EQ(booked->time, market->time);
                    EXPECT_EQ(booked->moved_to, market->moved_to);
                }
            } else {
                // Moved as before, to the point the way lands on; each row valued at the new quote.
                const QRegularExpression landing(QStringLiteral("^") + target + QStringLiteral("$"));
                ASSERT_TRUE(run_loop_until(
                    [&] { return replay_time(w) && landing.match(time_text(*replay_time(w))).hasMatch(); }, 10000))
                    << "the replay stands at " << replay_time(w).value_or(DateTime()).isoformat(' ');
                if (random_way) {
                    ASSERT_TRUE(run_loop_until([&] { return master(w)->is_backtest_running(); }, 10000));
                    w.pause_replay();
                }
                flush();
                EXPECT_EQ(take_shown_popups(), QStringList{});
                EXPECT_EQ(w.engine()->positions().size(), 1u);
                ASSERT_EQ(master(w)->pending_orders().size(), 1u);
                const auto [row_profit, bar_profit] = shown_profits(w);
                EXPECT_NEAR(row_profit, bar_profit, 1e-9) << "the row and the account bar at the replay's quote";
                const double valued = w.trading_desk()->calculate_unrealized_profit().front().net_profit.value_or(0.0);
                EXPECT_NEAR(row_profit, round_half_even(valued, 2), 1e-9);
            }

            // Everything closed or cancelled at the replay's time: no close before its open.
            while (!w.engine()->positions().empty()) w.close_position_at_index(0);
            while (!master(w)->pending_orders().empty()) w.cancel_pending_order(0);
            const size_t closed = w.engine()->trade_history().size();
            ASSERT_NO_FATAL_FAILURE(no_close_before_open(w, closed));
            charts_window.reset();
            flush();
        }
    }
};

TEST_P(ReplayForwardWaysTest, TheUpdateButton) { try_way(Way::Update); }
TEST_P(ReplayForwardWaysTest, TheJumpToAHistoryRow) { try_way(Way::HistoryRow); }
TEST_P(ReplayForwardWaysTest, TheRandomDayJump) { try_way(Way::RandomDay); }
TEST_P(ReplayForwardWaysTest, TheReactionTrainingsRandomJump) { try_way(Way::ReactionJump); }

INSTANTIATE_TEST_SUITE_P(Languages, ReplayForwardWaysTest, ::testing::Values("vi", "en"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// The one-candle step forward ("Tiến 1 nến", clicked) on M15 over each row's level: what its
// fifteen minutes of ticks reach is booked at its own tick and price, not at the quote the step
// lands on (the trailing stop's moves too, up to the tick that stops it out), and the history and
// the per-file state hold it so; with nothing on the way the step moves as before. Each row of the
// positions table reads the account bar's P/L after the step.
TEST_P(ReplayForwardTest, TheOneCandleStepBooksWhatItsTicksReachAtTheirOwnTick) {
    for (const LevelRow& row : LEVEL_ROWS) {
        SCOPED_TRACE(row.name);
        ChartsWindow& w = fresh_window();
        for (QAbstractButton* button : w.timeframe_buttons()->buttons())
            if (button->text() == u("M15")) QTest::mouseClick(button, Qt::LeftButton);
        flush();
        ASSERT_EQ(master(w)->timeframe(), u("M15"));
        const DateTime stand = replay_time(w).value_or(DateTime());
        ASSERT_NO_FATAL_FAILURE(place(w, row.level));
        const std::optional<Reached> market = reached(w, row.level, stand);
        const DateTime lands = stand + std::chrono::minutes(15);
        ASSERT_EQ(market.has_value(), row.level != Level::Nothing);
        if (market) {
            ASSERT_LE(market->time, lands) << "the row's level lies beyond the step";
        }
        const std::vector<PositionRecord> before = w.engine()->positions();

        QTest::mouseClick(w.forward_button(), Qt::LeftButton);
        flush();
        EXPECT_EQ(replay_time(w), lands);
        EXPECT_EQ(take_shown_popups(), QStringList{});
        ASSERT_TRUE(booked_saves_written(w));
        const std::optional<json::Document> stored = stored_list(w, "trade_history");
        ASSERT_TRUE(stored && stored->IsArray());
        const std::vector<ClosedTradeRecord>& history = w.engine()->trade_history();
        switch (row.level) {
            case Level::BuyStop:
            case Level::BuyTarget:
            case Level::SellStop:
            case Level::SellTarget: {
                // Closed at the first tick that reached the level, at that tick's quote.
                ASSERT_EQ(history.size(), 1u);
                const bool buy = row.level == Level::BuyStop || row.level == Level::BuyTarget;
                const bool target = row.level == Level::BuyTarget || row.level == Level::SellTarget;
                EXPECT_EQ(history[0].close_time, market->time);
                EXPECT_EQ(history[0].close_note.value_or(QString()), target ? u("Hit TP") : u("Hit SL"));
                EXPECT_DOUBLE_EQ(history[0].close_price.value_or(0.0), buy ? market->bid : market->ask);
                EXPECT_TRUE(w.engine()->positions().empty());
                ASSERT_EQ(stored->Size(), 1u);
                const std::optional<ParsedDateTime> closed =
                    try_parse_iso8601(json::to_qstring((*stored)[0]["close_time"]));
                ASSERT_TRUE(closed);
                EXPECT_EQ(closed->wall, market->time) << "in the per-file state";
                break;
            }
            case Level::Trailing: {
                // The stop followed each new high of the step's ticks, 2.00 under it, until a tick
                // came down to it: closed there, at that tick's bid.
                std::optional<double> stop = before.front().stop_loss;
                double highest = *before.front().open_price;
                std::optional<Reached> hit;
                const frame::FramePtr ticks = w.processor()->filtered_data();
                const frame::Column& times = ticks->column("datetime");
                for (int64_t r = 0; r < ticks->height() && !hit; ++r) {
                    const DateTime t = DateTime::from_micros(unit_to_micros(times.i64()[size_t(r)], times.type().unit));
                    if (t <= stand || t > lands) continue;
                    const double bid = ticks->column("bid").as_double(r);
                    highest = std::max(highest, bid);
                    stop = std::max(*stop, round_half_even(highest - TRAILING_USD, w.engine()->price_decimals()));
                    if (bid <= *stop) hit = Reached{t, bid, ticks->column("ask").as_double(r), stop};
                }
                ASSERT_TRUE(hit) << "the row's trailing stop is not reached within the step";
                ASSERT_EQ(history.size(), 1u);
                EXPECT_EQ(history[0].close_time, hit->time);
                EXPECT_EQ(history[0].close_note.value_or(QString()), u("Trailing SL"));
                EXPECT_DOUBLE_EQ(history[0].close_price.value_or(0.0), hit->bid);
                EXPECT_TRUE(w.engine()->positions().empty());
                ASSERT_EQ(stored->Size(), 1u);
                const std::optional<ParsedDateTime> closed =
                    try_parse_iso8601(json::to_qstring((*stored)[0]["close_time"]));
                ASSERT_TRUE(closed);
                EXPECT_EQ(closed->wall, hit->time) << "in the per-file state";
                break;
            }
            case Level::Pending: {
                // Filled at the first tick that reached its price, as a position opened then.
                EXPECT_TRUE(master(w)->pending_orders().empty());
                ASSERT_EQ(w.engine()->positions().size(), 1u);
                EXPECT_EQ(w.engine()->positions().front().open_time, market->time);
                EXPECT_EQ(w.engine()->positions().front().note.value_or(QString()), u("Pending buy_limit activated"));
                const std::optional<json::Document> open = stored_list(w, "positions");
                ASSERT_TRUE(open && open->IsArray() && open->Size() == 1u);
                break;
            }
            case Level::Nothing:
                EXPECT_TRUE(history.empty());
                EXPECT_EQ(w.engine()->positions().size(), 1u);
                EXPECT_EQ(master(w)->pending_orders().size(), 1u);
                break;
        }
        if (!w.engine()->positions().empty()) {
            const auto [row_profit, bar_profit] = shown_profits(w);
            EXPECT_NEAR(row_profit, bar_profit, 1e-9) << "the row and the account bar at the step's quote";
        }
        charts_window.reset();
        flush();
    }
}

// ---- the orders of a second chart window ----

// A second chart window ("Thêm Biểu Đồ" clicked) beside the master, the window as the trader has
// it: its orders are the account's, on the master's one list.
class SecondChartTest : public ReplayForwardTest {
protected:
    // "Thêm Biểu Đồ" / "Add Chart" clicked: the chart it opens.
    static ChartWidget* add_second_chart(ChartsWindow& w) {
        const size_t before = w.chart_list().size();
        QTest::mouseClick(w.add_table_button(), Qt::LeftButton);
        flush();
        EXPECT_EQ(w.chart_list().size(), before + 1);
        return w.chart_list().size() > before ? w.chart_list().back() : nullptr;
    }

    // The replay at 12:00 and the chart "Thêm Biểu Đồ" opens, its window made the active one.
    static ChartWidget* second_chart_active_at_noon(ChartsWindow& w) {
        stand_at(w, T12);
        ChartWidget* second = add_second_chart(w);
        EXPECT_TRUE(second);
        if (second) activate(w, second);
        return second;
    }

    // The chart's window made the active one with a click on its plot.
    static void activate(ChartsWindow& w, ChartWidget* chart) {
        QTest::mouseClick(chart->plot_widget()->viewport(), Qt::LeftButton, {}, chart->plot_widget()->viewport()->rect().center());
        flush();
        ASSERT_EQ(w.chart_area()->activeSubWindow(), window_of(chart));
    }

    // The entries of `chart`'s order menu right-clicked at `price` (their type keys, top to bottom),
    // the menu closed unchosen.
    static QStringList menu_types_at(ChartWidget* chart, double price) {
        QStringList types;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu) return;
            poll.stop();
            for (QAction* action : menu->actions()) types << action->data().toString();
            menu->close();
        });
        poll.start();
        QTest::mouseClick(chart->plot_widget()->viewport(), Qt::RightButton, {}, point_at(chart, price));
        flush();
        return types;
    }

    // A Buy Limit of 0.01 lot at `price` placed from `chart`'s menu, right-clicked a little under
    // its bid (in sight), its price typed.
    static void buy_limit_from_menu(ChartWidget* chart, double price) {
        const double click = tenths(chart->last_close_price().value_or(0.0) - 1.0);
        ASSERT_TRUE(from_menu(chart, click, QStringLiteral("buy_limit"), [&](PendingOrderDialog& d) {
            type_keys(d.price_input, QString::number(price, 'f', 2));
            type_keys(d.lot_input, QStringLiteral("0.01"));
            QTest::mouseClick(d.confirm_btn, Qt::LeftButton);
            EXPECT_FALSE(d.isVisible()) << d.refusal_line->text().toStdString();
        }));
    }

    // A window started over the saved state of DATA_FILE, as a start loads it: its charts and the
    // account come back.
    ChartsWindow& started_again(size_t pending) {
        ChartsWindow& w = make_charts_window();
        EXPECT_TRUE(run_loop_until([&] { return !w.restoring_at_startup(); }, 10000)) << "the start's restore never ended";
        w.resize(1366, 768);
        w.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
        load(w, two_days());
        w.processor()->set_current_file(DATA_FILE);
        set_start(w, T12);
        w.restore_after_load();
        EXPECT_TRUE(run_loop_until(
            [&] { return !w.chart_list().empty() && master(w)->pending_orders().size() == pending && !w.restore_runs().under_way(); },
            15000))
            << (w.chart_list().empty() ? 0 : master(w)->pending_orders().size()) << " pending orders came back";
        flush();
        take_shown_popups();
        return w;
    }

    // The (type, price, time placed) of each order on the master's list.
    static std::vector<std::tuple<QString, double, DateTime>> listed(ChartsWindow& w) {
        std::vector<std::tuple<QString, double, DateTime>> out;
        for (const PendingOrder& o : master(w)->pending_orders())
            out.emplace_back(o.type.value_or(QString()), o.price.value().value_or(0.0), o.time.value().value_or(DateTime()));
        return out;
    }

    // Every chart of the window draws one line per listed order, at its price; the followers list none.
    static void every_chart_shows(ChartsWindow& w) {
        std::multiset<double> prices;
        for (const PendingOrder& o : master(w)->pending_orders()) prices.insert(o.price.value().value_or(0.0));
        for (size_t i = 0; i < w.chart_list().size(); ++i) {
            SCOPED_TRACE("chart " + std::to_string(i + 1));
            ChartWidget* chart = w.chart_list()[i];
            if (i > 0) {
                EXPECT_TRUE(chart->pending_orders().empty());
            }
            std::multiset<double> drawn;
            if (chart->pending_line_map())
                for (const auto& [key, line] : *chart->pending_line_map())
                    if (line) drawn.insert(line->value());
            EXPECT_EQ(drawn, prices);
        }
    }

    // The Cancel button of the positions table's first pending row clicked.
    static void cancel_first_pending_row(ChartsWindow& w) {
        QTableWidget* table = w.positions_view()->table();
        w.positions_view()->update_positions_table();
        const int row = int(w.engine()->positions().size()) + 1;
        ASSERT_LT(row, table->rowCount());
        table->scrollToItem(table->item(row, 11));
        const QModelIndex index = table->model()->index(row, 11);
        const std::vector<PositionsButtonFace> faces = PositionsActionDelegate::faces(index);
        ASSERT_EQ(faces.size(), 1u);
        EXPECT_EQ(faces[0].text, u("Cancel"));
        const std::vector<QRect> rects =
            PositionsActionDelegate::layout(table->visualRect(index), faces, PositionsActionDelegate::row_of(index));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, rects[0].center());
        flush();
    }
};

// A Buy Limit placed from the menu of "Biểu đồ XAUUSD M1 (2)" is the account's: on the master's
// list, drawn on both charts, in the positions table; "Cập nhật" over its price, the second chart
// active, is refused naming it, and played on it fills at the tick that reaches it. Placed again,
// it comes back after a close and a start, and after a kill as the last save had it (a second
// order with it); the positions table's Cancel takes each away from every chart and the saved state.
TEST_P(SecondChartTest, APendingOrderOfASecondChartIsTheAccountsOwn) {
    ChartsWindow& w = fresh_window();
    ChartWidget* second = nullptr;
    ASSERT_NO_FATAL_FAILURE(second = second_chart_active_at_noon(w));
    ASSERT_TRUE(second);
    const double price = tenths(master(w)->last_close_price().value_or(0.0) - 1.0);
    ASSERT_NO_FATAL_FAILURE(buy_limit_from_menu(second, price));
    ASSERT_EQ(listed(w), (std::vector<std::tuple<QString, double, DateTime>>{{u("buy_limit"), price, T12}}));
    ASSERT_NO_FATAL_FAILURE(every_chart_shows(w));
    w.positions_view()->update_positions_table();
    EXPECT_EQ(w.positions_view()->table()->rowCount(), 2) << "the order's row under the header row";

    // A jump over its price, the second chart active: refused, naming it.
    const std::optional<Reached> market = reached(w, Level::Pending, T12);
    ASSERT_TRUE(market);
    click_update(w, T15);
    ASSERT_TRUE(run_loop_until([] { return !shown_popups().empty(); }, 10000)) << "nothing was told";
    const QStringList told = take_shown_popups();
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(forward_refusal(QRegularExpression::escape(time_text(T15)), w, Level::Pending, *market)
                    .match(told[0]).hasMatch())
        << told[0].toStdString();
    flush();
    EXPECT_EQ(replay_time(w), T12);
    // Played on, it fills at the tick that reaches it, at the master's time.
    const std::optional<Reached> booked = played_to_booking(w, Level::Pending);
    ASSERT_TRUE(booked);
    EXPECT_EQ(booked->time, market->time);
    ASSERT_EQ(w.engine()->positions().size(), 1u);
    EXPECT_EQ(w.engine()->positions().front().open_time, market->time);
    EXPECT_EQ(w.engine()->positions().front().note.value_or(QString()), u("Pending buy_limit activated"));
    w.close_position_at_index(0);
    ASSERT_NO_FATAL_FAILURE(every_chart_shows(w));

    // Placed again from the second chart, then the window closed and started again: it comes back.
    const DateTime placed = *replay_time(w);
    const double again = tenths(master(w)->last_close_price().value_or(0.0) - 30.0);
    ASSERT_NO_FATAL_FAILURE(buy_limit_from_menu(second, again));
    const std::vector<std::tuple<QString, double, DateTime>> one{{u("buy_limit"), again, placed}};
    ASSERT_EQ(listed(w), one);
    ASSERT_NO_FATAL_FAILURE(end_window());
    {
        ChartsWindow& restarted = started_again(1);
        EXPECT_EQ(listed(restarted), one);
        ASSERT_NO_FATAL_FAILURE(every_chart_shows(restarted));
        // A second order from a second chart, saved, then the program killed: both come back.
        ChartWidget* other = restarted.chart_list().size() > 1 ? restarted.chart_list().back() : add_second_chart(restarted);
        ASSERT_TRUE(other);
        const double third = tenths(master(restarted)->last_close_price().value_or(0.0) - 35.0);
        ASSERT_NO_FATAL_FAILURE(buy_limit_from_menu(other, third));
        ASSERT_EQ(master(restarted)->pending_orders().size(), 2u);
        ASSERT_TRUE(booked_saves_written(restarted));
        const std::optional<json::Document> stored = stored_list(restarted, "pending_orders");
        ASSERT_TRUE(stored && stored->IsArray());
        EXPECT_EQ(stored->Size(), 2u);
        charts_window.reset();  // a kill: no close and none of its saves
        flush();
    }
    ChartsWindow& after_kill = started_again(2);
    const std::vector<std::tuple<QString, double, DateTime>> both = listed(after_kill);
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[0], one[0]);
    ASSERT_NO_FATAL_FAILURE(every_chart_shows(after_kill));

    // Cancelled from the positions table, one row after the other: gone from every chart and the file.
    ASSERT_NO_FATAL_FAILURE(cancel_first_pending_row(after_kill));
    EXPECT_EQ(master(after_kill)->pending_orders().size(), 1u);
    ASSERT_NO_FATAL_FAILURE(cancel_first_pending_row(after_kill));
    EXPECT_TRUE(master(after_kill)->pending_orders().empty());
    ASSERT_NO_FATAL_FAILURE(every_chart_shows(after_kill));
    ASSERT_TRUE(booked_saves_written(after_kill));
    const std::optional<json::Document> stored = stored_list(after_kill, "pending_orders");
    EXPECT_TRUE(!stored || (stored->IsArray() && stored->Empty()));
}

// With the second chart window active and nothing open, "Cập nhật" to a later time moves the
// replay: the master and the second chart stand there and the REPLAY field reads it.
TEST_P(SecondChartTest, TheUpdateButtonMovesTheReplayWhicheverChartIsActive) {
    ChartsWindow& w = fresh_window();
    ChartWidget* second = nullptr;
    ASSERT_NO_FATAL_FAILURE(second = second_chart_active_at_noon(w));
    ASSERT_TRUE(second);
    click_update(w, T15);
    EXPECT_TRUE(run_loop_until([&] { return replay_time(w) == T15 || !shown_popups().empty(); }, 10000))
        << "the move was neither made nor told: the replay stands at "
        << replay_time(w).value_or(DateTime()).isoformat(' ');
    flush();
    EXPECT_EQ(take_shown_popups(), QStringList{});
    EXPECT_EQ(replay_time(w), T15);
    EXPECT_EQ(w.master_replay_time(), T15);
    EXPECT_EQ(second->current_time(), T15);
    EXPECT_EQ(TimeUtils::normalize_time(w.start_date_field()->dateTime()), T15);
}

// A follower shifted in time ("Lệch (phút)" -10) is the active window, its close 2.12 under the
// master's bid: right-clicked between the two, its menu and the pair's types are those that wait
// at the master's bid, where the order is listed and triggered, and the BUY and SELL buttons read
// the master's quote, the one a BUY clicked there books.
TEST_P(SecondChartTest, AFollowerShiftedInTimeOffersAndQuotesAtTheMastersPrice) {
    ChartsWindow& w = fresh_window();
    w.quotes_shown = true;
    ASSERT_NO_FATAL_FAILURE(stand_at(w, T12));
    w.offset_field()->setText(u("-10"));
    ChartWidget* second = add_second_chart(w);
    ASSERT_TRUE(second);
    // Made the active window after the master's window was.
    w.chart_area()->setActiveSubWindow(window_of(master(w)));
    w.chart_area()->setActiveSubWindow(window_of(second));
    flush();
    ASSERT_EQ(w.focused_chart(), second);
    ASSERT_EQ(second->current_time(), T12 - std::chrono::minutes(10));
    const double bid = master(w)->last_close_price().value_or(0.0), ask = master(w)->current_ask_price().value_or(0.0);
    const double own = second->last_close_price().value_or(0.0);
    ASSERT_GT(bid - own, 2.0) << "the follower's close lies under the master's bid";
    const double click = (bid + own) / 2.0;
    ASSERT_TRUE(second->plot_widget()->viewport()->rect().contains(point_at(second, click)));

    // Under the master's bid: the orders that wait there, not those it would fill at once.
    EXPECT_EQ(menu_types_at(second, click),
              (QStringList{u("buy_limit"), u("sell_stop"), u("sell_stop_limit"), u("oco")}));
    QStringList first_leg, second_leg;
    ASSERT_TRUE(from_menu(second, click, u("oco"), [&](PendingOrderDialog& d) {
        for (int i = 0; i < d.type1_combo->count(); ++i) first_leg << d.type1_combo->itemText(i);
        for (int i = 0; i < d.type2_combo->count(); ++i) second_leg << d.type2_combo->itemText(i);
    }));
    EXPECT_EQ(first_leg, (QStringList{u("Buy Limit"), u("Sell Stop")}));
    EXPECT_EQ(second_leg, (QStringList{u("Sell Limit"), u("Buy Stop")})) << "10 above the click lies over the bid";

    const QString buy_shown = w.buy_button()->text();
    EXPECT_EQ(buy_shown, ui_text(order_quote_label(QString::fromUtf8("MUA"), ask)));
    EXPECT_EQ(w.sell_button()->text(), ui_text(order_quote_label(QString::fromUtf8("BÁN"), bid)));
    QTest::mouseClick(w.buy_button(), Qt::LeftButton);
    flush();
    ASSERT_EQ(w.engine()->positions().size(), 1u);
    EXPECT_EQ(ui_text(order_quote_label(QString::fromUtf8("MUA"), w.engine()->positions().front().open_price)), buy_shown);
}

// The master stands on a tick before the REPLAY field's time: the field read 12:00:45 when the
// chart was made, and the chart stands on its bar's opening tick, 12:00:00. The window "Thêm Biểu
// Đồ" opens then, and the one a move of the whole replay brings along, show no tick the master
// has not reached: they stand on the master's tick, at its quote, with no candle after its candle.
TEST_P(SecondChartTest, NoChartWindowShowsATickPastTheMasters) {
    ChartsWindow& w = fresh_window();
    w.quotes_shown = true;
    const DateTime asked = T12.add_seconds(45);
    struct Case {
        const char* name;
        bool by_update;  // the chart made by "Cập nhật" with no chart window open, else by "Thêm Biểu Đồ"
    };
    for (const Case& c : {Case{"by Cập nhật", true}, Case{"by Thêm Biểu Đồ", false}}) {
        SCOPED_TRACE(c.name);
        for (ChartWidget* chart : std::vector<ChartWidget*>(w.chart_list())) window_of(chart)->close();
        flush();
        ASSERT_TRUE(run_loop_until([&] { return w.chart_list().empty(); }, 10000));
        if (c.by_update) {
            click_update(w, asked);
            ASSERT_TRUE(run_loop_until([&] { return !w.chart_list().empty() && replay_time(w); }, 10000));
        } else {
            set_start(w, asked);
            ASSERT_TRUE(add_second_chart(w));
        }
        flush();
        ASSERT_EQ(take_shown_popups(), QStringList{});
        ChartWidget* m = master(w);
        ASSERT_LT(replay_time(w), asked) << "the master stands before the field's time";

        ChartWidget* second = add_second_chart(w);
        ASSERT_TRUE(second);
        w.chart_area()->setActiveSubWindow(window_of(m));
        w.chart_area()->setActiveSubWindow(window_of(second));
        flush();
        ASSERT_EQ(w.focused_chart(), second);
        const auto shows_the_masters_tick = [&](const char* when) {
            SCOPED_TRACE(when);
            const auto time_text = [](const std::optional<DateTime>& t) { return t ? t->isoformat(' ') : std::string("-"); };
            EXPECT_EQ(time_text(second->current_time()), time_text(m->current_time()));
            EXPECT_EQ(second->last_close_price(), m->last_close_price());
            EXPECT_EQ(second->current_ask_price(), m->current_ask_price());
            ASSERT_TRUE(second->bars() && second->bars()->height() > 0);
            const frame::Column& times = second->bars()->column("datetime");
            const DateTime last = DateTime::from_micros(
                unit_to_micros(times.i64()[size_t(second->bars()->height() - 1)], times.type().unit));
            EXPECT_LE(last, *m->current_time()) << "a candle the master has not reached: " << last.isoformat(' ');
            EXPECT_EQ(w.buy_button()->text(), ui_text(order_quote_label(QString::fromUtf8("MUA"), m->current_ask_price())));
        };
        shows_the_masters_tick("opened");
        // The whole replay moved with the second window active: the master re-cut, the second
        // brought along.
        click_update(w, asked.add_seconds(60));
        ASSERT_TRUE(run_loop_until([&] { return replay_time(w) > asked; }, 10000));
        flush();
        ASSERT_EQ(take_shown_popups(), QStringList{});
        shows_the_masters_tick("brought along");
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, SecondChartTest, ::testing::Values("vi", "en"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// "Không thể chuyển Replay" answered OK with a click: the REPLAY field reads the time the replay
// stands at, for a move back before an open position (typed 09:00, the replay at 10:00) and a
// move forward over a position's take-profit.
TEST_P(ReplayForwardTest, AfterARefusalsOkTheReplayFieldReadsTheTimeInForce) {
    const DateTime t10 = at(2024, 3, 5, 10);
    struct Case {
        const char* name;
        DateTime typed;
        Level level;
    } cases[] = {{"back before the position", at(2024, 3, 5, 9), Level::Nothing},
                 {"forward over its take-profit", at(2024, 3, 5, 13), Level::BuyTarget}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChartsWindow& w = fresh_window();
        ASSERT_NO_FATAL_FAILURE(stand_at(w, t10));
        ASSERT_NO_FATAL_FAILURE(place(w, c.level));
        click_update(w, c.typed);
        ASSERT_TRUE(run_loop_until([] { return !shown_popups().empty(); }, 10000)) << "nothing was told";
        const std::vector<CustomPopup*> shown = shown_popups();
        ASSERT_EQ(shown.size(), 1u);
        QTest::mouseClick(shown[0]->findChild<QPushButton*>(QStringLiteral("ok")), Qt::LeftButton);
        flush();
        EXPECT_TRUE(shown_popups().empty());
        EXPECT_EQ(replay_time(w), t10);
        EXPECT_EQ(w.start_date_field()->dateTime(), TimeUtils::to_qdatetime(t10));
        EXPECT_EQ(w.start_date_field()->text(), u("2024-03-05 10:00:00"));
        charts_window.reset();
        flush();
    }
}

// A sell stop-limit whose stop the market reaches before the time asked for, the move refused:
// the refusal names the order as the order menu and its dialog do ("Sell Stop-Limit"), while the
// positions table keeps its own name for it; the refusal opens on the window and the screen, where
// the X server has both.
TEST_P(ReplayForwardTest, TheRefusalNamesAStopLimitAsTheMenuDoesAndOpensOverTheWindow) {
    ChartsWindow& w = fresh_window();
    ASSERT_NO_FATAL_FAILURE(stand_at(w, T12));
    ChartWidget* m = master(w);
    const double bid = m->last_close_price().value_or(0.0);
    ASSERT_GT(bid, 0.0);
    const double stop = tenths(bid - 1.0);
    m->add_stop_limit_order("sell_stop_limit", stop, stop, 0.01, QVariant(), QVariant(), false, 0.0, nullptr);
    ASSERT_EQ(m->pending_orders().size(), 1u);
    w.positions_view()->update_positions_table();
    flush();
    bool listed = false;
    for (int row = 0; row < w.positions_view()->table()->rowCount(); ++row)
        for (int column = 0; column < w.positions_view()->table()->columnCount(); ++column)
            if (const QTableWidgetItem* cell = w.positions_view()->table()->item(row, column))
                listed = listed || cell->text() == u("Sell Stop Limit");
    EXPECT_TRUE(listed) << "the positions table does not list the order as Sell Stop Limit";

    set_start(w, T15);
    window_click(w.update_chart_button());
    ASSERT_TRUE(run_loop_until([] { return !shown_popups().empty(); }, 10000)) << "nothing was told";
    const std::vector<CustomPopup*> shown = shown_popups();
    ASSERT_EQ(shown.size(), 1u);
    const QString told = popup_words(*shown[0]);
    const QString named = english() ? u("• Pending order Sell Stop-Limit 0.01 lot, placed at ")
                                    : u("• Lệnh chờ Sell Stop-Limit 0.01 lot, đặt lúc ");
    EXPECT_TRUE(told.contains(named)) << told.toStdString();
    EXPECT_FALSE(told.contains(u("Stop Limit"))) << told.toStdString();

    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        CustomPopup* popup = shown[0];
        ASSERT_TRUE(QTest::qWaitForWindowExposed(popup));
        ASSERT_TRUE(window_manager_caught_up());
        settle();
        const QRect box = on_screen(popup), window = on_screen(&w);
        const QRect area = popup->screen()->availableGeometry();
        const auto text = [](const QRect& r) {
            return std::to_string(r.width()) + "x" + std::to_string(r.height()) + " at " + std::to_string(r.x()) + "," +
                   std::to_string(r.y());
        };
        EXPECT_TRUE(area.contains(box)) << "the box " << text(box);
        EXPECT_TRUE(window.contains(box)) << "the box " << text(box) << ", the window " << text(window);
        // Centred over the window, as the dialog placed it, whatever the window system answered late
        // (the dialog stands a little above the middle, by the title bar it allows for).
        EXPECT_LT(std::abs(box.center().x() - window.center().x()), 30)
            << "the box " << text(box) << " is not over the middle of the window " << text(window);
        EXPECT_LT(std::abs(box.center().y() - window.center().y()), 80)
            << "the box " << text(box) << " is not over the middle of the window " << text(window);
    }
    const QPointer<CustomPopup> refusal = shown[0];
    window_click(refusal->findChild<QPushButton*>(QStringLiteral("ok")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !refusal || !refusal->isVisible(); })) << "OK left the popup open";
    EXPECT_EQ(replay_time(w), T12);
}

INSTANTIATE_TEST_SUITE_P(Languages, ReplayForwardTest, ::testing::Values("vi", "en"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
}  // namespace tessaro::test
