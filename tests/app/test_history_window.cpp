// The history tables in the main window: the columns' widths under the window's theme, the stored
// column choice across a restart, and the wiring of a close to the tables and the CSV export.

#include "app/history/history_panel.h"
#include "app/positions/positions_panel.h"
#include "trading/challenge_session.h"
#include "app/statistics/stats_panel.h"
#include "chart_window_fixtures.h"
#include "common/desk_seam.h"
#include "common/engine_desk.h"
#include "platform/ini/ini_file.h"
#include "reports/history_rows.h"
#include "support/json.h"
#include "support/ui_language.h"
#include "trading/metrics_fixtures.h"
#include "trading/trading_system.h"
#include "widgets/readable_colour.h"
#include "window_fixtures.h"

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QTableWidget>

#include <algorithm>
#include <string>
#include <vector>

namespace tessaro::test {
namespace {

class HistoryWindowTest : public WindowTest {
protected:
    RecordingWindow& window_with_history() {
        RecordingWindow& w = make_window();
        w.history_view()->message_box = [this](QWidget*, const QString&, const QString&, const QString& text) {
            messages.push_back(text);
        };
        FundingRecord deposit = funding(100.0, day(0));
        deposit.real_time = day(0);
        ClosedTradeRecord loss = trade(-30.0, day(1, 10));
        loss.real_close_time = day(1);
        engine_of(*w.trading_desk()).replace_funding_history({deposit});
        engine_of(*w.trading_desk()).replace_trade_history({loss});
        return w;
    }
    QString cell(const QTableWidget* table, int row, int column) {
        const QTableWidgetItem* item = table->item(row, column);
        return item ? item->text() : QStringLiteral("<none>");
    }
    std::vector<QString> messages;
};

struct HeaderAccess : QHeaderView {
    using QHeaderView::sectionSizeFromContents;
};

// What a header section needs to show its text whole: the style's own size of the section, its
// text in the section's font with the section's padding, margins and border.
int header_need(QHeaderView* header, int column) {
    return (header->*(&HeaderAccess::sectionSizeFromContents))(column).width();
}

// A one-line cell needs its text and the delegate's margins on both sides.
int cell_need(const QTableWidget* table, const QTableWidgetItem* item) {
    const int margin = table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1;
    return QFontMetrics(table->font()).horizontalAdvance(item->text()) + 2 * margin;
}

// Both history tables, at the widths a trader gives the window and in both languages: every
// header and every cell reads whole. The notes take what the other columns leave, never less
// than their header or their longest note, and where that is wider than the window the table
// scrolls. The challenge table has no rows: its columns are as wide as their headers alone.
TEST_F(HistoryWindowTest, HeadersAndCellsReadWholeAtEveryWindowWidth) {
    RecordingWindow& w = window_with_history();
    test::edit_trade(engine_of(*w.trading_desk()), 0, [](ClosedTradeRecord& t) { t.close_note = QString::fromUtf8("Đóng do chạm SL"); });
    w.apply_theme(QStringLiteral("Midnight"));
    w.showNormal();
    const struct {
        int width;
        std::vector<int> hidden;
    } cases[] = {{1000, {}}, {1366, {}}, {1600, {}}, {1920, {}}, {1600, {HISTORY_COL_OPEN_NOTE, 3, 4, 5}}};
    for (const char* language : {"vi", "en"}) {
        set_ui_language(QString::fromLatin1(language));
        w.history_view()->update_history_table(true);
        for (const auto& c : cases) {
            for (int column = 0; column < HISTORY_COLUMN_COUNT; ++column) {
                const bool hide = std::find(c.hidden.begin(), c.hidden.end(), column) != c.hidden.end();
                w.history_view()->history_table()->setColumnHidden(column, hide);
            }
            w.setGeometry(QRect(QPoint(0, 0), QSize(c.width, 800)));
            for (QTableWidget* table : {w.history_view()->history_table(), w.history_view()->fund_history_table()}) {
                w.bottom_tabs()->setCurrentWidget(table);
                run_events_for(50);
                const std::string where = std::string(language) + " at " + std::to_string(c.width) + " px, " +
                                          (table == w.history_view()->history_table() ? "trades" : "challenge") +
                                          (c.hidden.empty() ? "" : ", columns hidden");
                ASSERT_EQ(w.width(), c.width) << where;
                QHeaderView* header = table->horizontalHeader();
                for (int column = 0; column < HISTORY_COLUMN_COUNT; ++column) {
                    if (table->isColumnHidden(column)) continue;
                    const QString text = header->model()->headerData(column, Qt::Horizontal).toString();
                    EXPECT_GE(header->sectionSize(column), header_need(header, column))
                        << where << ", header \"" << text.toStdString() << "\"";
                    for (int row = 0; row < table->rowCount(); ++row)
                        EXPECT_GE(header->sectionSize(column), cell_need(table, table->item(row, column)))
                            << where << ", cell \"" << table->item(row, column)->text().toStdString() << "\"";
                }
                if (header->length() > header->viewport()->width())
                    EXPECT_GT(table->horizontalScrollBar()->maximum(), 0) << where;
                else
                    EXPECT_EQ(header->length(), header->viewport()->width()) << where << ": the notes fill the rest";
            }
        }
    }
}

TEST_F(HistoryWindowTest, NoteHeadersStayWholeWhetherTheWindowLeavesThemRoomOrNot) {
    RecordingWindow& w = window_with_history();
    w.history_view()->update_history_table(true);
    ASSERT_EQ(w.history_view()->fund_history_table()->rowCount(), 0);
    w.showNormal();
    for (const char* language : {"vi", "en"}) {
        set_ui_language(QString::fromLatin1(language));
        w.history_view()->update_history_table(true);
        for (QTableWidget* table : {w.history_view()->history_table(), w.history_view()->fund_history_table()}) {
            w.bottom_tabs()->setCurrentWidget(table);
            QHeaderView* header = table->horizontalHeader();
            // 1000 px: the sized columns take the width; 3000 px: the notes share the rest.
            for (const int width : {1000, 3000}) {
                w.resize(width, 700);
                run_events_for(20);
                const std::string where = std::string(language) +
                                          (table == w.history_view()->history_table() ? " history" : " challenge history") + " at " +
                                          std::to_string(width) + " px";
                int total = 0;
                for (int column = 0; column < header->count(); ++column) total += header->sectionSize(column);
                for (const int note : {16, 17})
                    EXPECT_GE(header->sectionSize(note), header->sectionSizeHint(note)) << where << ", column " << note;
                if (width == 3000) {
                    EXPECT_EQ(total, header->viewport()->width()) << where;
                } else {
                    EXPECT_GT(table->horizontalScrollBar()->maximum(), 0) << where;
                }
            }
        }
    }
}

// The trader's column choice is read back when the program starts again.
TEST_F(HistoryWindowTest, TheSavedColumnChoiceComesBackAtStart) {
    {
        RecordingWindow& w = window_with_history();
        HistoryPanel& history = *w.history_view();
        history.update_history_table(true);
        ASSERT_EQ(history.history_checkboxes().size(), 18u) << "the window builds the menu once the columns exist";
        history.history_checkboxes()[8].second->setChecked(false);
        history.history_checkboxes()[9].second->setChecked(false);
        history.history_menu()->actions().back()->trigger();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0], QString::fromUtf8("Đã lưu cấu hình cột History"));
    }
    window.reset();
    RecordingWindow& again = make_window();
    HistoryPanel& history = *again.history_view();
    EXPECT_TRUE(history.history_table()->isColumnHidden(8));
    EXPECT_TRUE(history.history_table()->isColumnHidden(9));
    history.show_history_columns_menu(QPoint(1, 1));
    EXPECT_FALSE(history.history_checkboxes()[8].second->isChecked());
    EXPECT_TRUE(history.history_checkboxes()[10].second->isChecked());
    history.history_menu()->hide();
}

// A position closed from the positions table: the history gains exactly its row, the CSV export
// gains its line, and the row menu's review reaches the window's jump to its close.
class HistoryCloseTest : public ChartWindowTest {};

// A close made with the trade history or the statistics tab shown, over a history of 60 trades:
// the table gains the close's row on top and writes only its cells, the rows shown before keep
// their items, and every column is still as wide as its header and cells need, the new row's
// longer texts included, without being sized to its contents at every change.
TEST_F(HistoryCloseTest, ACloseWritesOnlyItsOwnRowWhicheverTabIsShown) {
    for (const bool statistics_shown : {false, true}) {
        SCOPED_TRACE(statistics_shown ? "statistics shown" : "history shown");
        ChartsWindow& w = make_charts_window();
        ASSERT_TRUE(master_with_open_positions(w, 2));
        std::vector<ClosedTradeRecord> history;
        for (int i = 0; i < 60; ++i) {
            ClosedTradeRecord t = trade(double(i % 7) - 3.0, day(i, 10));
            t.real_close_time = day(i);
            history.push_back(t);
        }
        engine_of(*w.trading_desk()).replace_trade_history(history);
        HistoryPanel& panel = *w.history_view();
        QTableWidget* table = panel.history_table();
        w.bottom_tabs()->setCurrentWidget(statistics_shown ? static_cast<QWidget*>(w.stats_view()) : table);
        w.showNormal();
        panel.update_history_table();
        flush();
        const int rows = table->rowCount();
        ASSERT_GT(rows, 60);
        std::vector<const QTableWidgetItem*> kept;
        for (int row = 0; row < rows; ++row) kept.push_back(table->item(row, HISTORY_COL_CLOSE_TIME));
        const long long written = panel.items_written();

        w.close_position_at_index(0);
        flush();
        ASSERT_EQ(table->rowCount(), rows + 1);
        EXPECT_EQ(panel.items_written() - written, HISTORY_COLUMN_COUNT);
        for (int row = 0; row < rows; ++row) EXPECT_EQ(table->item(row + 1, HISTORY_COL_CLOSE_TIME), kept[size_t(row)]) << "row " << row;
        EXPECT_EQ(table->item(0, 0)->text(), QString::number(rows + 1));
        QHeaderView* header = table->horizontalHeader();
        for (int column = 0; column < HISTORY_COLUMN_COUNT; ++column) {
            if (column == HISTORY_COL_OPEN_NOTE || column == HISTORY_COL_CLOSE_NOTE) continue;
            EXPECT_EQ(header->sectionResizeMode(column), QHeaderView::Fixed) << "column " << column;
            EXPECT_GE(header->sectionSize(column), header_need(header, column)) << "column " << column;
            EXPECT_GE(header->sectionSize(column), cell_need(table, table->item(0, column))) << "column " << column;
        }
        charts_window.reset();
    }
}

TEST_F(HistoryCloseTest, ACloseAddsOneHistoryRowAndChangesTheCsv) {
    ChartsWindow& w = make_charts_window();
    ASSERT_TRUE(master_with_open_positions(w, 2));
    HistoryPanel& history = *w.history_view();
    history.message_box = [](QWidget*, const QString&, const QString&, const QString&) {};
    history.exec_export_dialog = [](QDialog&) { return int(QDialog::Accepted); };
    const QString csv = dir.path() + "/history.csv";
    history.get_export_path = [&csv](const QString&, const QString&) { return csv; };
    const auto csv_lines = [&] {
        history.export_history();
        QFile file(csv);
        if (!file.open(QIODevice::ReadOnly)) return QStringList();
        return QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    };

    w.close_position_at_index(0);
    ASSERT_EQ(w.engine()->trade_history().size(), 1u);
    const int rows = history.history_table()->rowCount();
    const QStringList before = csv_lines();
    ASSERT_EQ(before.size(), 2) << before.join(QLatin1Char('|')).toStdString();

    QSignalSpy rebuilt(&history, &HistoryPanel::history_table_updated);
    w.close_position_at_index(0);
    ASSERT_EQ(w.engine()->trade_history().size(), 2u);
    EXPECT_EQ(history.history_table()->rowCount(), rows + 1);
    EXPECT_EQ(rebuilt.count(), 1) << "the chart's announcement and the panel's own refresh rebuild once";
    const QStringList after = csv_lines();
    ASSERT_EQ(after.size(), before.size() + 1);
    EXPECT_TRUE(after.contains(before.value(1)));

    std::vector<QString> questions;
    w.set_dialog(&WindowDialogs::confirm_history_jump, [&questions](const QString&, const QString& text) {
        questions.push_back(text);
        return false;
    });
    history.exec_history_row_menu = [](QMenu& menu, const QPoint&) { return menu.actions().front(); };
    history.history_table()->resize(1200, 400);
    history.show_history_context_menu(QPoint(5, history.history_table()->rowHeight(0) / 2));
    EXPECT_EQ(questions.size(), 1u);
}

// A buy and a sell closed from the positions table and exported as the trade history: read back
// as a spreadsheet reads a CSV (Python's csv module), the first column of each trade's row holds
// the side the history table's "Loại" shows for it, in either language; the other columns keep
// what they held.
TEST_F(HistoryCloseTest, TheCsvExportHoldsTheSideOfEveryTradeAsTheHistoryTableShowsIt) {
    ChartsWindow& w = make_charts_window();
    ChartWidget* master = master_with_open_positions(w, 1);
    ASSERT_TRUE(master);
    ASSERT_TRUE(master->place_order(QStringLiteral("sell"), std::nullopt, std::nullopt, {}, QVariant(0.02)).ok);
    w.close_position_at_index(1);
    w.close_position_at_index(0);
    ASSERT_EQ(w.engine()->trade_history().size(), 2u);
    HistoryPanel& history = *w.history_view();
    history.update_history_table(true);
    // The table's sides of the trades, in the order they closed (the table shows the newest first).
    QStringList shown;
    for (int row = history.history_table()->rowCount(); row-- > 0;) {
        const QTableWidgetItem* item = history.history_table()->item(row, HISTORY_COL_TYPE);
        const QString side = item ? item->text() : QString();
        if (side == "Buy" || side == "Sell") shown << side;
    }
    ASSERT_EQ(shown, (QStringList{"Sell", "Buy"}));

    history.message_box = [](QWidget*, const QString&, const QString&, const QString&) {};
    history.exec_export_dialog = [](QDialog&) { return int(QDialog::Accepted); };
    const QString csv = dir.path() + "/history.csv";
    history.get_export_path = [&csv](const QString&, const QString&) { return csv; };
    const char* script = R"PY(
import csv, json, sys
with open(sys.argv[1], newline="", encoding="utf-8-sig") as f:
    json.dump(list(csv.reader(f)), sys.stdout, ensure_ascii=False)
)PY";
    for (const char* language : {"vi", "en"}) {
        SCOPED_TRACE(language);
        set_ui_language(QString::fromLatin1(language));
        history.export_history();
        set_ui_language(QStringLiteral("vi"));
        QProcess reader;
        reader.start(QStringLiteral("/usr/bin/python3"), {"-c", script, csv});
        ASSERT_TRUE(reader.waitForFinished(60000));
        ASSERT_EQ(reader.exitCode(), 0) << reader.readAllStandardError().toStdString();
        const json::Document rows = json::parse(reader.readAllStandardOutput().toStdString());
        ASSERT_TRUE(rows.IsArray());
        ASSERT_EQ(rows.Size(), 3u);
        EXPECT_EQ(json::to_qstring(rows[0][0]), QString::fromUtf8(std::string(language) == "en" ? "Side" : "Loại"));
        for (rapidjson::SizeType r = 1; r < rows.Size(); ++r) {
            ASSERT_EQ(rows[r].Size(), 15u) << "row " << r;
            EXPECT_EQ(json::to_qstring(rows[r][0]), shown[qsizetype(r - 1)]) << "row " << r;
            EXPECT_EQ(json::to_qstring(rows[r][1]), "XAUUSD") << "row " << r;
        }
        EXPECT_EQ(json::to_qstring(rows[1][6]), "0.020") << "the sell's lot";
        EXPECT_EQ(json::to_qstring(rows[2][6]), "0.010") << "the buy's lot";
    }
}

// Challenge trades taken at their targets by the replay's exit check while the positions or the
// statistics are on show: the first visit of the challenge history after the closes shows them,
// newest on top, next to the rows of the closes it showed before.
TEST_F(HistoryCloseTest, TheChallengeHistoryShowsItsClosesOnTheFirstVisitAfterThem) {
    for (const bool statistics_shown : {false, true}) {
        SCOPED_TRACE(statistics_shown ? "statistics shown" : "positions shown");
        ChartsWindow& w = make_charts_window();
        ChartWidget* master = add_master_chart(w, 2001.0, 2001.5);
        ASSERT_TRUE(w.challenge_session()->start(QStringLiteral("5,000 USD"), true, {}).ok);
        QTableWidget* challenge_rows = w.history_view()->fund_history_table();
        QWidget* elsewhere = statistics_shown ? static_cast<QWidget*>(w.stats_view()) : w.positions_view()->table();
        w.showNormal();
        double bid = 2001.0;
        // `count` challenge buys taken at their target of 1 $ above the ask by the next exit check.
        const auto take_at_target = [&](int count) {
            for (int i = 0; i < count; ++i)
                ASSERT_TRUE(master->place_order(QStringLiteral("buy"), std::nullopt, std::nullopt, {}, QVariant(0.01),
                                                QVariant(), QVariant(bid + 1.5)).ok);
            bid += 2.0;
            w.trading_desk()->check_sl_tp(bid, bid + 0.5, *master->current_time());
            ASSERT_TRUE(w.engine()->positions().empty());
        };
        for (const int closes : {1, 2}) {
            SCOPED_TRACE(std::to_string(closes) + " closes");
            w.bottom_tabs()->setCurrentWidget(elsewhere);
            flush();
            ASSERT_NO_FATAL_FAILURE(take_at_target(closes));
            flush();
            w.bottom_tabs()->setCurrentWidget(challenge_rows);
            ASSERT_EQ(challenge_rows->rowCount(), int(w.engine()->trade_history().size()));
            const QTableWidgetItem* top = challenge_rows->item(0, HISTORY_COL_NUMBER);
            ASSERT_NE(top, nullptr);
            EXPECT_EQ(top->text(), QString::number(challenge_rows->rowCount()));
        }
        charts_window.reset();
    }
}

}  // namespace
}  // namespace tessaro::test
