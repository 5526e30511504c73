// The history tables as a panel of their own over a real engine: the change check and what each
// rebuild announces, the money colours on every theme, the column menu and its stored choice, the
// row menu and the export dialog.

#include "app/history/history_panel.h"
#include "app/history/history_panel_services.h"
#include "common/engine_desk.h"
#include "platform/base/error.h"
#include "platform/ini/ini_file.h"
#include "reports/history_rows.h"
#include "support/themes.h"
#include "support/ui_language.h"
#include "trading/metrics_fixtures.h"
#include "trading/trading_system.h"
#include "widgets/readable_colour.h"

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QFile>
#include <QHeaderView>
#include <QMenu>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace tessaro::test {
namespace {

struct Message {
    bool parented;
    QString kind;
    QString title;
    QString text;
};

// The window's answers, kept by the test: a theme, a settings object, saves and reviews counted.
class FakeHistoryServices final : public NullHistoryPanelServices {
public:
    const Theme* shown_theme = nullptr;
    ini::IniFile settings_file;
    int saves = 0;
    QStringList reviewed;  // the close-time texts handed to the review
    bool lots_fail = false;

    const Theme* theme() const override { return shown_theme; }
    ini::IniFile* settings() override { return &settings_file; }
    void save_settings() override { ++saves; }
    void view_trade_history_chart(const QString& close_time) override { reviewed << close_time; }
    QString format_lot_size(double lot) const override {
        if (lots_fail) throw Error(QStringLiteral("no lot format"));
        return NullHistoryPanelServices::format_lot_size(lot);
    }
};

class HistoryPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        set_ui_language(QStringLiteral("vi"));
        ASSERT_TRUE(dir.isValid());
        FundingRecord deposit = funding(100.0, day(0));
        deposit.real_time = day(0);
        ClosedTradeRecord loss = trade(-30.0, day(1, 10));
        loss.real_close_time = day(1);
        engine.replace_funding_history({deposit});
        engine.replace_trade_history({loss});
    }
    void TearDown() override { set_ui_language(QStringLiteral("vi")); }

    // The panel in a window of its own, its tables placed as the main window places them.
    HistoryPanel& make_panel() {
        auto* tabs = new QTabWidget(&window);
        panel = new HistoryPanel(engine, services, tabs);
        tabs->addTab(panel->history_table(), QStringLiteral("history"));
        tabs->addTab(panel->fund_history_table(), QStringLiteral("challenge"));
        panel->message_box = [this](QWidget* parent, const QString& kind, const QString& title, const QString& text) {
            messages.push_back({parent != nullptr, kind, title, text});
        };
        return *panel;
    }
    static QString cell(const QTableWidget* table, int row, int column) {
        const QTableWidgetItem* item = table->item(row, column);
        return item ? item->text() : QStringLiteral("<none>");
    }

    QTemporaryDir dir;
    TradingSystem engine{QStringLiteral("XAUUSD")};
    FakeHistoryServices services;
    std::vector<Message> messages;
    QWidget window;
    HistoryPanel* panel = nullptr;  // owned by the window's tabs
};

TEST_F(HistoryPanelTest, RebuildsOnlyWhenTheCountChangesOrWhenForcedAndAnnouncesEachRebuild) {
    services.shown_theme = &theme_by_name(QStringLiteral("Midnight"));
    HistoryPanel& p = make_panel();
    QTableWidget* history = p.history_table();
    QSignalSpy rebuilt(&p, &HistoryPanel::history_table_updated);
    ASSERT_EQ(history->rowCount(), 2);  // the panel's first rebuild
    EXPECT_EQ(history->columnCount(), 18);
    EXPECT_EQ(cell(history, 0, 12), "-30.00 $");
    EXPECT_EQ(history->item(0, 12)->foreground().color(), QColor("#FF4444"));
    EXPECT_EQ(cell(history, 0, 13), "70.00 $");
    // Measured by the panel, not by Qt at every change of the rows.
    EXPECT_EQ(history->horizontalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
    EXPECT_FALSE(history->item(0, 3)->flags() & Qt::ItemIsEditable);

    test::edit_trade(engine, 0, [](ClosedTradeRecord& t) { t.profit = -40.0; });
    const long long written = p.items_written();
    p.update_history_table();
    EXPECT_EQ(cell(history, 0, 12), "-30.00 $");
    EXPECT_EQ(p.items_written(), written);
    EXPECT_EQ(rebuilt.count(), 0);
    p.update_history_table(true);
    EXPECT_EQ(cell(history, 0, 12), "-40.00 $");
    EXPECT_EQ(rebuilt.count(), 1);

    ClosedTradeRecord fund = trade(5.0, day(2), QStringLiteral("Challenge ([Fund])"));
    engine.restore_trade(fund);
    p.update_history_table();
    EXPECT_EQ(p.fund_history_table()->rowCount(), 1);
    EXPECT_EQ(history->rowCount(), 2);
    EXPECT_EQ(rebuilt.count(), 2);

    // A rebuild that fails is announced and tried again by the next call, unforced.
    engine.restore_trade(trade(1.0, day(3)));
    services.lots_fail = true;
    p.update_history_table();
    EXPECT_EQ(history->rowCount(), 2);
    EXPECT_EQ(rebuilt.count(), 3);
    services.lots_fail = false;
    p.update_history_table();
    EXPECT_EQ(history->rowCount(), 3);
    EXPECT_EQ(rebuilt.count(), 4);
}

// A loss's red and a profit's green stay where they read on the theme's table ground and take
// their nearest readable shade where they do not; a theme change recolours the rows already shown.
TEST_F(HistoryPanelTest, MoneyColoursReadOnEveryTheme) {
    ClosedTradeRecord profit = trade(12.0, day(2, 10));
    profit.real_close_time = day(2);
    ClosedTradeRecord fund_loss = trade(-8.0, day(3, 10), QStringLiteral("Challenge ([Fund])"));
    fund_loss.real_close_time = day(3);
    engine.restore_trade(profit);
    engine.restore_trade(fund_loss);
    services.shown_theme = &theme_by_name(QStringLiteral("Midnight"));
    HistoryPanel& p = make_panel();
    QTableWidget* history = p.history_table();
    QTableWidget* fund = p.fund_history_table();
    ASSERT_EQ(history->rowCount(), 3);
    ASSERT_EQ(fund->rowCount(), 1);
    ASSERT_EQ(cell(history, 0, 12), "12.00 $");
    ASSERT_EQ(cell(history, 1, 12), "-30.00 $");

    const struct {
        const char* theme;
        const char* red;
        const char* green;
    } rows[] = {
        {"Mint Minimal", "#B33030", "#307730"},
        {"Midnight", "#FF4444", "#44AA44"},
        {"Ocean Mist", "#992929", "#296629"},
        // Sunset Gold's ground leaves the red at 4.49:1: a shade lighter.
        {"Sunset Gold", "#FF5757", "#44AA44"},
    };
    for (const auto& row : rows) {
        const Theme& theme = theme_by_name(QString::fromLatin1(row.theme));
        const QColor ground(theme.colour("table_bg"));
        services.shown_theme = &theme;
        p.recolour_history_cells();
        for (const bool rebuilt : {false, true}) {
            if (rebuilt) p.update_history_table(true);
            const std::string where = std::string(row.theme) + (rebuilt ? ", rebuilt" : ", recoloured");
            const QColor green = history->item(0, 12)->foreground().color();
            const QColor red = history->item(1, 12)->foreground().color();
            EXPECT_EQ(red.name().toUpper(), row.red) << where;
            EXPECT_EQ(green.name().toUpper(), row.green) << where;
            EXPECT_EQ(fund->item(0, 12)->foreground().color().name().toUpper(), row.red) << where;
            EXPECT_GE(contrast_ratio(red, ground), 4.5) << where;
            EXPECT_GE(contrast_ratio(green, ground), 4.5) << where;
            // The deposit row has no colour of its own.
            EXPECT_EQ(history->item(2, 12)->foreground().style(), Qt::NoBrush) << where;
        }
    }
}

// What a table shows, cell by cell: the headers, then each cell's text, tooltip, colour (and the
// colour its row gives it), alignment and flags.
std::vector<QString> shown_cells(const QTableWidget* table) {
    std::vector<QString> out;
    out.push_back(QStringLiteral("%1x%2").arg(table->rowCount()).arg(table->columnCount()));
    for (int column = 0; column < table->columnCount(); ++column) {
        const QTableWidgetItem* header = table->horizontalHeaderItem(column);
        out.push_back(QStringLiteral("header %1: %2").arg(column).arg(header ? header->text() : QStringLiteral("<none>")));
    }
    for (int row = 0; row < table->rowCount(); ++row) {
        for (int column = 0; column < table->columnCount(); ++column) {
            const QTableWidgetItem* item = table->item(row, column);
            if (!item) {
                out.push_back(QStringLiteral("(%1,%2) <none>").arg(row).arg(column));
                continue;
            }
            const QVariant brush = item->data(Qt::ForegroundRole);
            out.push_back(QStringLiteral("(%1,%2) %3 | %4 | %5 | %6 | %7 | %8")
                              .arg(row)
                              .arg(column)
                              .arg(item->text(), item->toolTip(),
                                   brush.isValid() ? brush.value<QBrush>().color().name() : QStringLiteral("-"),
                                   item->data(Qt::UserRole + 61).toString())
                              .arg(item->textAlignment())
                              .arg(int(item->flags())));
        }
    }
    return out;
}

// Random bookings of every kind (trades and challenge trades of three challenges, deposits,
// withdrawals, a protection after a loss, at the latest time, at a time already shown, earlier,
// or with none), with the column choice changed, forced rebuilds and whole lists put back
// between them: after each step the panel that follows the records shows exactly what a panel
// built afresh over the same records shows, and a booked trade writes only its own rows,
// wherever they land.
TEST_F(HistoryPanelTest, FollowedBookingsShowWhatAFreshPanelShows) {
    services.shown_theme = &theme_by_name(QStringLiteral("Midnight"));
    services.settings_file.ensure_section(QStringLiteral("FundChallenge"));
    services.settings_file.set(QStringLiteral("FundChallenge"), QStringLiteral("package"), QStringLiteral("5,000 USD"));
    for (const unsigned seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        engine.replace_trade_history({});
        engine.replace_funding_history({});
        std::mt19937 random(seed);
        const auto chance = [&random](int percent) { return int(random() % 100) < percent; };
        int latest_minute = 0;
        std::vector<DateTime> times;
        // The wall-clock time of the next booking: mostly the latest, now and then one shown
        // already, an earlier one or none.
        const auto booking_time = [&]() -> std::optional<DateTime> {
            const int pick = int(random() % 100);
            if (pick < 8) return std::nullopt;
            if (pick < 18 && !times.empty()) return times[random() % times.size()];
            if (pick < 26) return day(0, 0, int(random() % std::max(1, latest_minute)));
            latest_minute += 1 + int(random() % 3);
            const DateTime t = day(0, 0, latest_minute);
            times.push_back(t);
            return t;
        };
        const auto money = [&random] { return double(int(random() % 20001) - 10000) / 100.0; };
        HistoryPanel& p = make_panel();
        for (int step = 0; step < 80; ++step) {
            SCOPED_TRACE("step " + std::to_string(step));
            const int kind = int(random() % 100);
            if (kind < 55) {
                ClosedTradeRecord t = trade(money(), day(0, 1), chance(20) ? QStringLiteral("Thi ([Fund])") : QString(),
                                            chance(50) ? "buy" : "sell");
                t.real_close_time = booking_time();
                int added_rows = 1;
                if (chance(30)) t.close_note = QStringLiteral("Đóng do chạm SL");
                if (chance(30)) t.asset = QStringLiteral("EURUSD");
                t.trade_id = QStringLiteral("T%1").arg(step);
                t.challenge_id = QStringLiteral("2024-03-0%1T09:00:00").arg(1 + random() % 3);
                const long long written = p.items_written();
                const std::optional<DateTime> when = t.real_close_time;
                engine.restore_trade(t);
                if (chance(10) && t.profit < 0) {
                    FundingRecord cover = protection(5.0, *t.trade_id, day(0, 1));
                    cover.real_time = when;
                    engine.restore_funding_record(cover);
                    ++added_rows;
                }
                p.update_history_table();
                EXPECT_EQ(p.items_written() - written, added_rows * HISTORY_COLUMN_COUNT) << "only the booking's rows written";
            } else if (kind < 80) {
                FundingRecord entry = funding(chance(70) ? std::abs(money()) : -std::abs(money()), day(0, 2));
                entry.real_time = booking_time();
                if (chance(15)) entry.extra.insert_or_assign("note", "\"Quỹ ([Fund])\"");
                engine.restore_funding_record(entry);
                p.update_history_table();
            } else if (kind < 86) {
                p.history_table()->setColumnHidden(int(random() % HISTORY_COLUMN_COUNT), chance(50));
                p.update_history_table();
            } else if (kind < 92) {
                p.update_history_table(true);
            } else if (kind < 96) {
                // A list put back whole, as long as before: the next booking rebuilds.
                std::vector<ClosedTradeRecord> trades = engine.trade_history();
                if (!trades.empty()) trades.front().profit = money();
                engine.replace_trade_history(std::move(trades));
                engine.restore_trade(trade(money(), day(0, 3)));
                p.update_history_table();
            } else {
                std::vector<FundingRecord> entries = engine.funding_history();
                if (!entries.empty()) entries.front().amount = std::abs(money());
                engine.replace_funding_history(std::move(entries));
                engine.restore_funding_record(funding(1.0, day(0, 4)));
                p.update_history_table();
            }
            QWidget fresh_window;
            auto* fresh_tabs = new QTabWidget(&fresh_window);
            const HistoryPanel fresh(engine, services, fresh_tabs);
            for (const auto& [followed, built, name] :
                 {std::tuple{p.history_table(), fresh.history_table(), "trade table"},
                  std::tuple{p.fund_history_table(), fresh.fund_history_table(), "challenge table"}}) {
                const std::vector<QString> want = shown_cells(built);
                const std::vector<QString> got = shown_cells(followed);
                ASSERT_EQ(got.size(), want.size()) << name << ": " << got.front().toStdString() << " against "
                                                   << want.front().toStdString();
                for (size_t i = 0; i < want.size(); ++i)
                    ASSERT_EQ(got[i].toStdString(), want[i].toStdString()) << name;
            }
        }
        delete panel->parent();
        panel = nullptr;
    }
}

TEST_F(HistoryPanelTest, ColumnMenuSavesTheTicksAndTheStoredChoiceComesBack) {
    HistoryPanel& p = make_panel();
    QTableWidget* history = p.history_table();
    // The menu the panel built before its first rows has no boxes; the window builds it again.
    EXPECT_TRUE(p.history_checkboxes().empty());
    p.init_history_table_context_menu();
    ASSERT_EQ(p.history_checkboxes().size(), 18u);
    EXPECT_EQ(p.history_checkboxes()[8].second->text(), "Lot");
    p.history_checkboxes()[8].second->setChecked(false);
    p.history_checkboxes()[9].second->setChecked(false);
    // Reopening without saving takes the ticks from the table again.
    p.show_history_columns_menu(QPoint(1, 1));
    EXPECT_TRUE(p.history_checkboxes()[8].second->isChecked());
    p.history_menu()->hide();
    p.history_checkboxes()[8].second->setChecked(false);
    p.history_checkboxes()[9].second->setChecked(false);
    const QList<QAction*> actions = p.history_menu()->actions();
    ASSERT_EQ(actions.back()->text(), QString::fromUtf8("Lưu cấu hình cột History"));
    actions.back()->trigger();
    EXPECT_TRUE(history->isColumnHidden(8));
    EXPECT_TRUE(history->isColumnHidden(9));
    EXPECT_FALSE(history->isColumnHidden(10));
    const QString expected = "True,True,True,True,True,True,True,True,False,False,True,True,True,True,True,True,True,True";
    EXPECT_EQ(services.settings_file.value("UI", "history_columns_visible").value_or(QString()), expected);
    EXPECT_EQ(services.saves, 1);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].parented);
    EXPECT_EQ(messages[0].title, QString::fromUtf8("Thành công"));
    EXPECT_EQ(messages[0].text, QString::fromUtf8("Đã lưu cấu hình cột History"));
    p.update_history_table(true);
    EXPECT_TRUE(history->isColumnHidden(8));
    EXPECT_FALSE(p.fund_history_table()->isColumnHidden(8));

    // The two readers of the stored choice: only the start-up reader trims an entry.
    services.settings_file.set("UI", "history_columns_visible", "True, True,False");
    p.load_history_column_config();
    EXPECT_EQ(std::vector<bool>({history->isColumnHidden(0), history->isColumnHidden(1), history->isColumnHidden(2)}),
              std::vector<bool>({false, true, true}));
    p.load_ui_column_config();
    EXPECT_EQ(std::vector<bool>({history->isColumnHidden(0), history->isColumnHidden(1), history->isColumnHidden(2)}),
              std::vector<bool>({false, false, true}));
    EXPECT_TRUE(history->isColumnHidden(8)) << "columns without an entry stay as they are";
    p.init_history_table_context_menu();
    EXPECT_FALSE(p.history_checkboxes()[2].second->isChecked());
}

// The menu is built twice at start-up (by the layout and by the window); one right click on the
// header still opens it once.
TEST_F(HistoryPanelTest, HeaderMenuOpensOnceHoweverOftenItIsBuilt) {
    HistoryPanel& p = make_panel();
    p.init_history_table_context_menu();
    p.init_history_table_context_menu();
    QSignalSpy shown(p.history_menu(), &QMenu::aboutToShow);
    emit p.history_table()->horizontalHeader()->customContextMenuRequested(QPoint(5, 5));
    EXPECT_EQ(shown.count(), 1);
    p.history_menu()->hide();
    QSignalSpy fund_shown(p.history_menu(), &QMenu::aboutToShow);
    emit p.fund_history_table()->horizontalHeader()->customContextMenuRequested(QPoint(5, 5));
    EXPECT_EQ(fund_shown.count(), 0) << "the challenge table has no column menu";
}

TEST_F(HistoryPanelTest, RowMenuOnlyOnTradeRowsWithACloseTime) {
    HistoryPanel& p = make_panel();
    QTableWidget* history = p.history_table();
    history->resize(1200, 400);
    std::vector<QString> offered;
    p.exec_history_row_menu = [&](QMenu& menu, const QPoint&) -> QAction* {
        offered.push_back(menu.actions().front()->text());
        return menu.actions().front();
    };
    const int row_height = history->rowHeight(0);
    p.show_history_context_menu(QPoint(5, row_height / 2));               // the trade
    p.show_history_context_menu(QPoint(5, row_height + row_height / 2));  // the deposit
    p.show_history_context_menu(QPoint(5, 20 * row_height));              // below the rows
    ASSERT_EQ(offered.size(), 1u);
    EXPECT_EQ(offered[0], QString::fromUtf8("Xem lại biểu đồ lịch sử lệnh này"));
    EXPECT_EQ(services.reviewed, QStringList{cell(history, 0, HISTORY_COL_CLOSE_TIME)});
    EXPECT_EQ(p.close_time_text(0), cell(history, 0, HISTORY_COL_CLOSE_TIME));
    EXPECT_FALSE(p.close_time_text(0).isEmpty());
    EXPECT_EQ(p.close_time_text(7), QString());

    // A trade row whose close-time cell is empty offers nothing; a dismissed menu reviews nothing.
    history->item(0, HISTORY_COL_CLOSE_TIME)->setText(QString());
    p.show_history_context_menu(QPoint(5, row_height / 2));
    EXPECT_EQ(offered.size(), 1u);
    p.update_history_table(true);
    p.exec_history_row_menu = [&](QMenu& menu, const QPoint&) -> QAction* {
        offered.push_back(menu.actions().front()->text());
        return nullptr;
    };
    p.show_history_context_menu(QPoint(5, row_height / 2));
    EXPECT_EQ(offered.size(), 2u);
    EXPECT_EQ(services.reviewed.size(), 1);

    set_ui_language("en");
    p.update_history_table(true);
    p.show_history_context_menu(QPoint(5, row_height / 2));
    ASSERT_EQ(offered.size(), 3u);
    EXPECT_EQ(offered[2], "Review This Trade on the Chart");
    EXPECT_EQ(cell(history, 0, 2), "Buy");
}

TEST_F(HistoryPanelTest, ExportDialogWritesTheChosenContent) {
    HistoryPanel& p = make_panel();
    const QString path = dir.path() + "/out.csv";
    int choice = 0;
    std::vector<QString> titles;
    p.exec_export_dialog = [&](QDialog& dialog) {
        titles.push_back(dialog.windowTitle());
        // As wide as ever, and at least as tall: as tall as its choices and buttons need.
        EXPECT_EQ(dialog.width(), 300);
        EXPECT_GE(dialog.height(), 150);
        EXPECT_EQ(dialog.parentWidget(), &window);
        const QList<QRadioButton*> radios = dialog.findChildren<QRadioButton*>();
        EXPECT_TRUE(radios[0]->isChecked());
        if (choice < 0) return int(QDialog::Rejected);
        radios[choice]->setChecked(true);
        return int(QDialog::Accepted);
    };
    int save_dialogs = 0;
    p.get_export_path = [&](const QString& caption, const QString& filter) {
        ++save_dialogs;
        EXPECT_EQ(caption, QString::fromUtf8("Lưu dữ liệu"));
        EXPECT_EQ(filter, "CSV Files (*.csv)");
        return path;
    };
    choice = -1;
    p.export_history();
    EXPECT_EQ(save_dialogs, 0);

    choice = 1;
    p.export_history();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].title, QString::fromUtf8("Thành công"));
    EXPECT_EQ(messages[0].text, QString::fromUtf8("Đã xuất thành công → ") + path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().startsWith(QByteArray("\xEF\xBB\xBF") + QString::fromUtf8("Loại,Cặp\r\n").toUtf8()));
    file.close();

    // An empty history and "history": the engine's notice without parent, then the error box.
    messages.clear();
    engine.replace_trade_history({});
    choice = 0;
    p.export_history();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_FALSE(messages[0].parented);
    EXPECT_EQ(messages[0].text, QString::fromUtf8("Không có dữ liệu để xuất"));
    EXPECT_TRUE(messages[1].parented);
    EXPECT_EQ(messages[1].kind, "critical");
    EXPECT_EQ(messages[1].text, QString::fromUtf8("Không có dữ liệu"));

    // A folder that does not exist: the engine's error box, then the dialog's; no file.
    messages.clear();
    p.get_export_path = [&](const QString&, const QString&) { return dir.path() + "/missing/out.csv"; };
    choice = 2;
    p.export_history();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].title, QString::fromUtf8("Lỗi xuất file"));
    EXPECT_TRUE(messages[0].text.startsWith(QString::fromUtf8("Đã xảy ra lỗi:\n")));
    EXPECT_EQ(messages[1].title, QString::fromUtf8("Lỗi"));
    EXPECT_FALSE(QFile::exists(dir.path() + "/missing/out.csv"));
    EXPECT_TRUE(titles.size() == 4 && titles[0] == QString::fromUtf8("Chọn dữ liệu để xuất"));
}

}  // namespace
}  // namespace tessaro::test
