// The statistics tab inside the main window: switching to it refills the filters from the
// engine's history and fills the table, the note filters reach the metrics, the page follows the
// history and a close, and its rows read whole in the window.

#include "app/history/history_panel.h"
#include "app/statistics/stats_panel.h"
#include "app/statistics/stats_room.h"
#include "chart_window_fixtures.h"
#include "common/desk_seam.h"
#include "common/marks_ink.h"
#include "common/stats_panel_seam.h"
#include "support/ui_text.h"
#include "trading/constants.h"
#include "trading/metrics_fixtures.h"
#include "trading/trading_system.h"
#include "widgets/readable_colour.h"
#include "widgets/checkable_combo_box.h"
#include "window_fixtures.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include <map>
#include <tuple>

namespace tessaro::test {
namespace {

class StatisticsWindowTest : public WindowTest {
protected:
    // A window shown at `size` over a deposit of 1 000 and `history`, the statistics tab open.
    RecordingWindow& shown_page(QSize size, const std::vector<ClosedTradeRecord>& history) {
        RecordingWindow& w = make_window();
        w.showNormal();
        w.resize(size);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
        engine_of(*w.trading_desk()).restore_funding_record(funding(1000.0, day(0)));
        engine_of(*w.trading_desk()).replace_trade_history(history);
        w.bottom_tabs()->setCurrentIndex(w.bottom_tabs()->indexOf(w.stats_view()));
        return w;
    }

    // The statistics page's label and value cells, row by row and left to right, as a window in
    // `language` shows them for a deposit of 1 000 and `history`.
    std::vector<std::pair<QString, QString>> page_cells(const char* language,
                                                        const std::vector<ClosedTradeRecord>& history) {
        write_settings(QStringLiteral("[Settings]\nui_language = %1\n").arg(QLatin1String(language)));
        RecordingWindow& w = make_window();
        engine_of(*w.trading_desk()).restore_funding_record(funding(1000.0, day(0)));
        engine_of(*w.trading_desk()).replace_trade_history(history);
        w.bottom_tabs()->setCurrentIndex(w.bottom_tabs()->indexOf(w.stats_view()));
        const QTableWidget* table = w.stats_view()->stats_table();
        EXPECT_GT(table->rowCount(), 30);
        std::vector<std::pair<QString, QString>> cells;
        for (int r = 0; r < table->rowCount(); ++r) {
            for (int c = 0; c + 1 < table->columnCount(); c += 2) {
                const QTableWidgetItem* label = table->item(r, c);
                const QTableWidgetItem* value = table->item(r, c + 1);
                if (!label || !value || table->columnSpan(r, c) > 1) continue;
                cells.emplace_back(label->text(), value->text());
            }
        }
        window.reset();
        return cells;
    }
};

TEST_F(StatisticsWindowTest, SwitchingToTheTabFillsFiltersAndTable) {
    RecordingWindow& w = make_window();
    ASSERT_NE(w.engine(), nullptr);
    engine_of(*w.trading_desk()).restore_funding_record(funding(1000.0, day(0)));
    engine_of(*w.trading_desk()).replace_trade_history({trade(10.0, day(1), QStringLiteral("A")), trade(-4.0, day(2), QStringLiteral("B"))});
    w.bottom_tabs()->setCurrentIndex(w.bottom_tabs()->indexOf(w.stats_view()));
    EXPECT_EQ(w.stats_view()->current_metrics().total_trades, 2);
    EXPECT_EQ(w.stats_view()->stats_table()->columnCount(), 4);
    EXPECT_GT(w.stats_view()->stats_table()->rowCount(), 30);
    ASSERT_EQ(w.stats_view()->open_note_combo()->count(), 5);  // Select All, Unselect All, blank, A, B
    EXPECT_EQ(w.stats_view()->open_note_combo()->itemData(3, Qt::UserRole).toString(), QStringLiteral("A"));

    auto* model = qobject_cast<QStandardItemModel*>(w.stats_view()->open_note_combo()->model());
    model->item(4)->setCheckState(Qt::Checked);  // "B"
    w.stats_view()->update_filter_btn()->click();
    EXPECT_EQ(w.stats_view()->current_metrics().total_trades, 1);
}

// The detailed comparison by note heads its columns in the interface language: in English every
// header is English ("Tổng lệnh" read "Tổng trades", a word-by-word half translation).
TEST_F(StatisticsWindowTest, TheNoteComparisonHeadsItsColumnsInTheInterfaceLanguage) {
    const struct {
        const char* language;
        QStringList headers;
    } cases[] = {
        {"vi", {QString::fromUtf8("Tên Note"), QString::fromUtf8("Tổng lệnh"), QString::fromUtf8("Thắng"),
                QString::fromUtf8("Thua"), "Win Rate (%)", "Net Profit", "Gross Profit", "Gross Loss", "Profit Factor",
                "Max Win Streak", "Avg R:R"}},
        {"en", {"Note", "Total trades", "Win", "Loss", "Win Rate (%)", "Net Profit", "Gross Profit", "Gross Loss",
                "Profit Factor", "Max Win Streak", "Avg R:R"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        write_settings(QStringLiteral("[Settings]\nui_language = %1\n").arg(QLatin1String(c.language)));
        RecordingWindow& w = make_window();
        engine_of(*w.trading_desk()).restore_funding_record(funding(1000.0, day(0)));
        engine_of(*w.trading_desk()).replace_trade_history({trade(10.0, day(1), QStringLiteral("A")),
                                                            trade(-4.0, day(2), QStringLiteral("B"))});
        w.bottom_tabs()->setCurrentIndex(w.bottom_tabs()->indexOf(w.stats_view()));
        const QTableWidget* page = w.stats_view()->stats_table();
        const QTableWidget* notes = nullptr;
        for (int r = 0; r < page->rowCount() && !notes; ++r) notes = qobject_cast<const QTableWidget*>(page->cellWidget(r, 0));
        ASSERT_TRUE(notes) << "no comparison by note on the page";
        QStringList headers;
        for (int column = 0; column < notes->columnCount(); ++column)
            headers << (notes->horizontalHeaderItem(column) ? notes->horizontalHeaderItem(column)->text() : QString());
        EXPECT_EQ(headers, c.headers);
        window.reset();
    }
}

// A switch to another data file puts that file's account in place and rebuilds the history: the
// statistics on show follow it instead of keeping the old file's figures.
TEST_F(StatisticsWindowTest, AnotherFilesHistoryShowsItsOwnFigures) {
    RecordingWindow& w = make_window();
    engine_of(*w.trading_desk()).restore_funding_record(funding(1000.0, day(0)));
    engine_of(*w.trading_desk()).replace_trade_history({trade(10.0, day(1), QStringLiteral("A")), trade(-4.0, day(2), QStringLiteral("B"))});
    w.bottom_tabs()->setCurrentIndex(w.bottom_tabs()->indexOf(w.stats_view()));
    ASSERT_EQ(w.stats_view()->current_metrics().total_trades, 2);
    engine_of(*w.trading_desk()).replace_trade_history({trade(5.0, day(1), QStringLiteral("C"))});
    QSignalSpy refreshed(w.stats_view(), &StatsPanel::refreshed);
    w.history_view()->update_history_table(true);
    while (!StatsPanelSeam::settled(*w.stats_view())) ASSERT_TRUE(refreshed.wait(20000)) << "the page never said it refreshed";
    EXPECT_EQ(w.stats_view()->current_metrics().total_trades, 1);
    EXPECT_EQ(w.stats_view()->open_note_combo()->itemData(3, Qt::UserRole).toString(), QStringLiteral("C"));
}

// The room below the chart holds a few rows at most: the page scrolls and the table shows every
// row whole, a long label broken into lines, in both languages, instead of squeezing its rows.
TEST_F(StatisticsWindowTest, EveryRowShowsWholeAndThePageScrolls) {
    for (const char* language : {"vi", "en"}) {
        SCOPED_TRACE(language);
        set_ui_language(QString::fromLatin1(language));
        // Maximised on the screen as the start shows it (a size asked before the start's end
        // never held: the window came back to the screen's area, where the rows were measured).
        RecordingWindow& w = make_window();
        ASSERT_TRUE(w.isMaximized());
        engine_of(*w.trading_desk()).restore_funding_record(funding(1000.0, day(0)));
        engine_of(*w.trading_desk()).replace_trade_history({trade(10.0, day(1), QStringLiteral("A")), trade(-4.0, day(2), QStringLiteral("B"))});
        w.bottom_tabs()->setCurrentIndex(w.bottom_tabs()->indexOf(w.stats_view()));
        QTableWidget* table = w.stats_view()->stats_table();
        auto* page = w.stats_view()->page_scroll();
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(page->isAncestorOf(table));
        // The rows' fit runs once their change is over, on a timer that a busy machine can put
        // behind any fixed wait: wait for the fitted table itself.
        const auto fitted = [&] {
            return table->rowCount() > 30 && table->viewport()->height() >= table->verticalHeader()->length();
        };
        EXPECT_TRUE(QTest::qWaitFor(fitted, 10000));
        run_events_for(50);
        ASSERT_GT(table->rowCount(), 30);
        EXPECT_GT(page->widget()->height(), page->viewport()->height()) << "the page scrolls, not the table";
        EXPECT_EQ(table->verticalScrollBar()->value(), 0);
        EXPECT_GE(table->viewport()->height(), table->verticalHeader()->length());

        bool wrapped = false;
        for (int row = 0; row < table->rowCount(); ++row) {
            for (int column = 0; column < table->columnCount(); ++column) {
                const QTableWidgetItem* item = table->item(row, column);
                if (!item || item->text().isEmpty() || table->columnSpan(row, column) > 1) continue;
                const QRect cell = table->visualItemRect(item);
                ASSERT_TRUE(table->viewport()->rect().contains(cell)) << row << "," << column;
                const QVariant own_font = item->data(Qt::FontRole);
                const QFontMetrics fm(own_font.isValid() ? own_font.value<QFont>() : table->font());
                const QRect room = cell.adjusted(3, 0, -3, 0);
                const QRect need = fm.boundingRect(room, Qt::TextWordWrap | int(item->textAlignment()), item->text());
                EXPECT_LE(need.height(), cell.height()) << item->text().toStdString();
                // A word wider than the cell (the file's name, a rule line) has no place to break:
                // the test screen is narrower than a desktop one.
                int widest_word = 0;
                for (const QString& word : item->text().split(QLatin1Char(' ')))
                    widest_word = std::max(widest_word, fm.horizontalAdvance(word));
                if (widest_word <= room.width()) {
                    EXPECT_LE(need.width(), room.width()) << item->text().toStdString();
                }
                wrapped = wrapped || need.height() > fm.lineSpacing() + 2;
            }
        }
        EXPECT_TRUE(wrapped) << "no label is long enough to need a second line";
        for (const StatsCardWidgets& card : w.stats_view()->stats_cards())
            EXPECT_GE(card.frame->height(), card.frame->minimumSizeHint().height()) << card.key.toStdString();
        window.reset();
    }
}

// Five stops the engine closed and one trader's close above its stop, all at a loss: the row of
// losses with a stop counts all six under a label that says just that, and no row that speaks of
// early exits counts more than the one early exit there was, in either language.
TEST_F(StatisticsWindowTest, AStopHitIsNoEarlyExitOnThePage) {
    const auto lost_with_stop = [](double close_price, int close_day, const char* close_note) {
        // 0.01 lot of 100 000 units bought at 100: every 0.001 of price is 1 USD.
        ClosedTradeRecord t = trade((close_price - 100.0) * 1000.0, day(close_day));
        t.close_price = close_price;
        t.stop_loss = 99.99;
        t.close_note = QString::fromUtf8(close_note);
        return t;
    };
    std::vector<ClosedTradeRecord> history;
    for (int d = 1; d <= 5; ++d) history.push_back(lost_with_stop(99.99, d, CLOSE_NOTE_HIT_SL));
    history.push_back(lost_with_stop(99.995, 6, ""));
    const struct {
        const char* language;
        const char* sl_lost_label;
        const char* early_exit_word;
    } rows[] = {{"vi", "Có đặt SL nhưng vẫn thua", "thoát sớm"}, {"en", "Had an SL but still lost", "early exit"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.language);
        int sl_lost_rows = 0, early_exit_rows = 0;
        for (const auto& [text, value] : page_cells(row.language, history)) {
            if (text == QString::fromUtf8(row.sl_lost_label)) {
                ++sl_lost_rows;
                EXPECT_TRUE(value.startsWith(QStringLiteral("6 "))) << value.toStdString();
                EXPECT_TRUE(value.contains(QStringLiteral("(100.0%)"))) << value.toStdString();
            }
            if (text.contains(QString::fromUtf8(row.early_exit_word), Qt::CaseInsensitive)) {
                ++early_exit_rows;
                const int count = value.section(QLatin1Char(' '), 0, 0).toInt();
                EXPECT_LE(count, 1) << text.toStdString() << ": " << value.toStdString();
            }
        }
        EXPECT_EQ(sl_lost_rows, 1);
        EXPECT_EQ(early_exit_rows, 0) << "no row speaks of early exits";
    }
}

// Two wins without a target: one the engine closed by its trailing stop, one the trader closed.
// The row of wins without a target counts both under a label that says just that (a stop hit is
// no early exit), and the stop's own row counts the trailing stop, in either language.
TEST_F(StatisticsWindowTest, WinsWithoutATargetAreCountedUnderALabelThatSaysSo) {
    // 0.01 lot of 100 000 units bought at 100: every 0.001 of price is 1 USD.
    ClosedTradeRecord trailed = trade(16.70, day(1));
    trailed.close_price = 100.0167;
    trailed.stop_loss = 100.0167;
    trailed.close_note = QString::fromLatin1(CLOSE_NOTE_TRAILING_SL);
    ClosedTradeRecord by_hand = trade(5.0, day(2));
    by_hand.close_price = 100.005;
    const std::vector<ClosedTradeRecord> history{trailed, by_hand};
    const struct {
        const char* language;
        const char* no_tp_won_label;
        const char* sl_hit_label;
        const char* early_exit_word;
    } rows[] = {{"vi", "Không đặt TP nhưng vẫn thắng", "Dính đúng SL theo kế hoạch", "thoát sớm"},
                {"en", "No TP but still won", "Stopped at the planned SL", "early exit"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.language);
        std::map<QString, QString> value_of;
        for (const auto& [label, value] : page_cells(row.language, history)) {
            value_of[label] = value;
            EXPECT_FALSE(label.contains(QString::fromUtf8(row.early_exit_word), Qt::CaseInsensitive)) << label.toStdString();
        }
        const auto no_tp_won = value_of.find(QString::fromUtf8(row.no_tp_won_label));
        ASSERT_NE(no_tp_won, value_of.end());
        EXPECT_TRUE(no_tp_won->second.startsWith(QStringLiteral("2 "))) << no_tp_won->second.toStdString();
        const auto sl_hit = value_of.find(QString::fromUtf8(row.sl_hit_label));
        ASSERT_NE(sl_hit, value_of.end());
        EXPECT_TRUE(sl_hit->second.startsWith(QStringLiteral("1 "))) << sl_hit->second.toStdString();
    }
}

// A position closed from the positions table while the statistics are on show: the statistics
// are computed once more and count the trade.
class StatisticsCloseTest : public ChartWindowTest {};

TEST_F(StatisticsCloseTest, ACloseRefreshesTheStatisticsOnce) {
    ChartsWindow& w = make_charts_window();
    ASSERT_TRUE(master_with_open_positions(w, 1));
    StatsPanel& stats = *w.stats_view();
    int refreshes = 0;
    stats.metrics_source = [&w, &refreshes](const NoteFilters& filters) {
        ++refreshes;
        return w.engine()->get_performance_metrics(filters);
    };
    w.bottom_tabs()->setCurrentIndex(w.bottom_tabs()->indexOf(&stats));
    ASSERT_EQ(refreshes, 1);
    EXPECT_EQ(stats.current_metrics().form, PerformanceMetrics::Form::Empty);
    w.close_position_at_index(0);
    ASSERT_EQ(w.engine()->trade_history().size(), 1u);
    EXPECT_EQ(refreshes, 2);
    EXPECT_EQ(stats.current_metrics().total_trades, 1);

    // A window that has no converter (yet) makes the shared one from its settings.
    w.drop_currency_converter();
    w.bottom_tabs()->setCurrentIndex(0);
    w.bottom_tabs()->setCurrentIndex(w.bottom_tabs()->indexOf(&stats));
    EXPECT_EQ(refreshes, 3);
    EXPECT_NE(w.currency_converter(), nullptr);
}

// On a laptop's screen the room below the chart shows a strip of the page: opening the tab gives
// the panel the height of the cards and eight metric rows, and leaving it gives the chart its
// height back; once the trader has dragged the splitter, the tab opens at the trader's sizes.
TEST_F(StatisticsWindowTest, OnALaptopTheTabOpensWithItsCardsAndEightRowsInView) {
    RecordingWindow& w = make_window();
    w.showNormal();
    w.resize(1366, 768);
    run_events_for(20);
    engine_of(*w.trading_desk()).restore_funding_record(funding(1000.0, day(0)));
    engine_of(*w.trading_desk()).replace_trade_history({trade(10.0, day(1), QStringLiteral("A")), trade(-4.0, day(2), QStringLiteral("B"))});
    QScrollArea* page = w.stats_view()->page_scroll();
    ASSERT_NE(page, nullptr);
    QTableWidget* table = w.stats_view()->stats_table();
    const int stats = w.bottom_tabs()->indexOf(w.stats_view());
    const auto open_stats = [&] {
        w.bottom_tabs()->setCurrentIndex(stats);
        EXPECT_TRUE(QTest::qWaitFor([&] { return table->rowCount() > 30 && table->viewport()->height() >= table->verticalHeader()->length(); }, 10000));
        run_events_for(50);
    };
    // The lowest edge of the cards and of the eighth row, in the page's viewport.
    const auto eighth_row_bottom = [&] {
        const QRect row = table->visualRect(table->model()->index(7, 0));
        return table->viewport()->mapTo(page->viewport(), row.bottomLeft()).y();
    };
    const QList<int> before = w.main_splitter_widget()->sizes();
    open_stats();
    EXPECT_EQ(page->verticalScrollBar()->value(), 0);
    EXPECT_LE(eighth_row_bottom(), page->viewport()->height());
    for (const StatsCardWidgets& card : w.stats_view()->stats_cards())
        EXPECT_LE(card.frame->mapTo(page->viewport(), QPoint(0, card.frame->height())).y(), page->viewport()->height())
            << card.key.toStdString();
    EXPECT_GE(w.main_splitter_widget()->sizes()[0], StatisticsRoom::CHART_MIN_PX);
    w.bottom_tabs()->setCurrentIndex(0);
    EXPECT_EQ(w.main_splitter_widget()->sizes(), before);

    // The trader drags the handle: from then on the sizes are the trader's.
    struct SplitterAccess : QSplitter {
        using QSplitter::moveSplitter;
    };
    (w.main_splitter_widget()->*(&SplitterAccess::moveSplitter))(before[0] + 40, 1);
    const QList<int> dragged = w.main_splitter_widget()->sizes();
    ASSERT_NE(dragged, before);
    open_stats();
    EXPECT_EQ(w.main_splitter_widget()->sizes(), dragged);
    EXPECT_GT(eighth_row_bottom(), page->viewport()->height());
    w.bottom_tabs()->setCurrentIndex(0);
    EXPECT_EQ(w.main_splitter_widget()->sizes(), dragged);
}

// The report button clicked on the page at 1366 x 768, in either language: the report is written,
// and a line of the page below the button, in view, tells where, whether the opener answered that
// it opened the report or that it could not (on a desktop where no browser comes up it may
// answer either way); no box stands over the window. A second report's path replaces the first.
TEST_F(StatisticsWindowTest, AWrittenReportsPathIsToldInALineOfThePage) {
    for (const char* language : {"vi", "en"}) {
        SCOPED_TRACE(language);
        write_settings(QStringLiteral("[Settings]\nui_language = %1\n").arg(QLatin1String(language)));
        RecordingWindow& w = shown_page(QSize(1366, 768), {trade(10.0, day(1), QStringLiteral("A")),
                                                            trade(-4.0, day(2), QStringLiteral("B"))});
        StatsPanel& panel = *w.stats_view();
        ASSERT_TRUE(QTest::qWaitFor([&] { return panel.current_metrics().total_trades == 2; }, 10000));
        panel.report_chart_library = QString();
        QStringList boxes;
        panel.message_box = [&boxes](QWidget*, const QString&, const QString& title, const QString&) { boxes << title; };
        QStringList written;
        for (const bool opened : {true, false}) {
            SCOPED_TRACE(opened ? "the opener answered it opened the report" : "the opener answered it could not");
            panel.open_report_url = [opened](const QUrl&) { return opened; };
            panel.page_scroll()->ensureWidgetVisible(panel.diagnosis_btn());
            QTest::mouseClick(panel.diagnosis_btn(), Qt::LeftButton);
            ASSERT_TRUE(panel.last_report_path().has_value());
            const QString path = *panel.last_report_path();
            written << path;
            EXPECT_TRUE(QFileInfo(path).isFile());
            QLabel* line = panel.report_line();
            ASSERT_NE(line, nullptr);
            const QString told = QLatin1String(language) == QLatin1String("en") ? QStringLiteral("Report saved at: ") + path
                                                                                : QString::fromUtf8("Báo cáo đã lưu tại: ") + path;
            // In view as the click has ended: the page scrolled to it.
            const QRect in_view(line->mapTo(panel.page_scroll()->viewport(), QPoint(0, 0)), line->size());
            EXPECT_TRUE(line->isVisible());
            EXPECT_TRUE(panel.page_scroll()->viewport()->rect().contains(in_view))
                << "the line at " << in_view.y() << " of a " << panel.page_scroll()->viewport()->height() << " px view";
            // The path is marked as the trader's own data, so that no translation touches it.
            EXPECT_EQ(line->text().remove(QChar(UI_DATA_OPEN)).remove(QChar(UI_DATA_CLOSE)), told);
            EXPECT_GE(line->height(), line->heightForWidth(line->width())) << "the path is cut";
            EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QStringLiteral(" | ")).toStdString();
            EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        }
        EXPECT_NE(written[0], written[1]);
        for (const QString& path : written) QFile::remove(path);
        window.reset();
    }
}

// A click on a note filter opens its list and the list stays open while its entries are ticked,
// one click each; a click outside it, or on the filter again, closes it. The clicks go through
// the window's handle, the way the window system delivers the trader's: the list that opens on
// the press is then the window that the release reaches.
TEST_F(StatisticsWindowTest, ANoteFilterOpensWithAClickAndStaysOpenWhileItsEntriesAreTicked) {
    ClosedTradeRecord a = trade(10.0, day(1), QStringLiteral("A"));
    a.close_note = QStringLiteral("X");
    ClosedTradeRecord b = trade(-4.0, day(2), QStringLiteral("B"));
    b.close_note = QStringLiteral("Y");
    RecordingWindow& w = shown_page({1366, 768}, {a, b});
    run_events_for(50);
    const auto click = [](QWidget* widget, QPoint at) {
        QWidget* top = widget->window();
        QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, widget->mapTo(top, at));
        run_events_for(20);
    };
    for (CheckableComboBox* combo : {w.stats_view()->open_note_combo(), w.stats_view()->close_note_combo()}) {
        SCOPED_TRACE(combo == w.stats_view()->open_note_combo() ? "open note" : "close note");
        ASSERT_EQ(combo->count(), 5);  // Select All, Unselect All, blank and the two notes
        ASSERT_TRUE(combo->isVisible());
        auto* items = qobject_cast<QStandardItemModel*>(combo->model());
        const auto ticks = [items] {
            std::vector<bool> on;
            for (int row = 0; row < items->rowCount(); ++row) on.push_back(items->item(row)->checkState() == Qt::Checked);
            return on;
        };
        const std::vector<bool> none(5, false);
        QAbstractItemView* list = combo->view();

        click(combo->lineEdit(), combo->lineEdit()->rect().center());
        ASSERT_TRUE(list->isVisible()) << "a click opens the list";
        EXPECT_EQ(ticks(), none) << "the click that opened it ticks nothing";
        for (const int row : {3, 4}) {
            click(list->viewport(), list->visualRect(items->index(row, 0)).center());
            EXPECT_TRUE(list->isVisible()) << "the list stays open while entries are ticked";
        }
        EXPECT_EQ(ticks(), (std::vector<bool>{false, false, false, true, true}));
        EXPECT_EQ(combo->lineEdit()->text(), items->item(3)->text() + QStringLiteral(", ") + items->item(4)->text());

        // A click on the filter while its list is open closes it, and it stays closed.
        click(combo->lineEdit(), combo->lineEdit()->rect().center());
        EXPECT_FALSE(list->isVisible()) << "a click on the filter closes its open list";
        // Where the platform hands a press that closed a list on to the widget below (Windows),
        // that press would open the list again: the list keeps it.
        EXPECT_TRUE(list->window()->testAttribute(Qt::WA_NoMouseReplay));
        run_events_for(50);
        EXPECT_FALSE(list->isVisible()) << "and it does not open again";
        EXPECT_EQ(ticks(), (std::vector<bool>{false, false, false, true, true}));

        // A click outside (on the empty end of the filters' row) closes it and ticks nothing.
        click(combo->lineEdit(), combo->lineEdit()->rect().center());
        ASSERT_TRUE(list->isVisible());
        click(list->viewport(), list->visualRect(items->index(1, 0)).center());  // Unselect All
        EXPECT_TRUE(list->isVisible());
        EXPECT_EQ(ticks(), none);
        QWidget* row = combo->parentWidget();
        const QPoint empty_end(row->width() - 20, row->height() / 2);
        ASSERT_EQ(row->childAt(empty_end), nullptr);
        ASSERT_FALSE(list->window()->geometry().contains(row->mapToGlobal(empty_end)));
        click(row, empty_end);
        EXPECT_FALSE(list->isVisible()) << "a click outside closes the list";
        EXPECT_FALSE(list->window()->testAttribute(Qt::WA_NoMouseReplay)) << "a press elsewhere goes on where it went";
        EXPECT_EQ(ticks(), none);
    }
}

// The pointer's comings and goings are the window system's to tell: these tests run on xcb under a
// virtual X display.
class StatisticsWindowOnX11 : public StatisticsWindowTest {
protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X display";
        StatisticsWindowTest::SetUp();
    }
};

// A note filter whose list a click elsewhere closed is no longer under the pointer: it shows its
// resting fill, not the fill it had under the pointer when the list opened.
TEST_F(StatisticsWindowOnX11, ANoteFilterLosesItsHoverFillWhenItsListClosesElsewhere) {
    RecordingWindow& w = shown_page({1366, 768}, {trade(10.0, day(1), QStringLiteral("A"))});
    w.apply_theme(QStringLiteral("Sunset Gold"));
    run_events_for(50);
    CheckableComboBox* combo = w.stats_view()->open_note_combo();
    QWidget* top = combo->window();
    QWidget* row = combo->parentWidget();
    const QPoint empty_end(row->width() - 20, row->height() / 2);
    ASSERT_EQ(row->childAt(empty_end), nullptr);
    const auto move = [&](QWidget* widget, QPoint at) {
        QTest::mouseMove(top->windowHandle(), widget->mapTo(top, at));
        run_events_for(20);
    };
    const auto click = [&](QWidget* widget, QPoint at) {
        QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, widget->mapTo(top, at));
        run_events_for(20);
    };
    // The fill beside the filter's left edge, half-way down, where no word lies.
    const auto fill = [combo] { return combo->grab().toImage().pixelColor(3, combo->height() / 2); };
    move(row, empty_end);
    const QColor resting = fill();
    move(combo->lineEdit(), combo->lineEdit()->rect().center());
    ASSERT_TRUE(combo->lineEdit()->underMouse());
    ASSERT_NE(fill(), resting) << "the filter has a fill of its own under the pointer";

    click(combo->lineEdit(), combo->lineEdit()->rect().center());
    ASSERT_TRUE(combo->view()->isVisible());
    click(row, empty_end);
    ASSERT_FALSE(combo->view()->isVisible());
    run_events_for(50);
    EXPECT_FALSE(combo->underMouse());
    EXPECT_FALSE(combo->lineEdit()->underMouse());
    EXPECT_EQ(fill(), resting) << fill().name().toStdString() << " at rest " << resting.name().toStdString();
}

// The strongest contrast of a cell's pixels with the cell's ground (its most common colour): what
// the darkest or brightest core of its text gives.
double ink_on_ground(const QImage& cell) {
    std::map<QRgb, int> counts;
    for (int y = 0; y < cell.height(); ++y)
        for (int x = 0; x < cell.width(); ++x) ++counts[cell.pixel(x, y) | 0xFF000000u];
    QRgb ground = 0;
    int most = -1;
    for (const auto& [rgb, n] : counts)
        if (n > most) std::tie(ground, most) = std::pair{rgb, n};
    double best = 1.0;
    for (const auto& [rgb, n] : counts) best = std::max(best, contrast_ratio(QColor(rgb), QColor(ground)));
    return best;
}

// The block headers of the page ("--- THEO HƯỚNG GIAO DỊCH (BUY vs SELL) ---", "┌ BUY" and its
// closing rule, the per-note title) read on the page's ground in every theme, as soon as the
// theme is switched: the page is not computed again for it.
TEST_F(StatisticsWindowTest, TheBlockHeadersReadInEveryThemeRightAfterTheSwitch) {
    RecordingWindow& w =
        shown_page({1600, 1000}, {trade(10.0, day(1), QStringLiteral("A")), trade(-4.0, day(2), QStringLiteral("B"), "sell")});
    QTableWidget* table = w.stats_view()->stats_table();
    ASSERT_TRUE(QTest::qWaitFor([&] { return table->rowCount() > 30; }, 10000));
    run_events_for(50);
    QSignalSpy refreshed(w.stats_view(), &StatsPanel::refreshed);
    for (const char* theme : {"Sunset Gold", "Midnight", "Ocean Mist", "Mint Minimal"}) {
        SCOPED_TRACE(theme);
        w.apply_theme(QString::fromLatin1(theme));
        run_events_for(20);
        int read = 0;
        for (int row = 0; row < table->rowCount(); ++row) {
            for (int column = 0; column < table->columnCount(); ++column) {
                const QTableWidgetItem* item = table->item(row, column);
                if (!item) continue;
                const QString text = item->text();
                const bool rule = text.startsWith(QChar(0x2514));
                if (!(text.startsWith(QStringLiteral("---")) || text.startsWith(QChar(0x250C)) || rule ||
                      text.contains(QString::fromUtf8("📊"))))
                    continue;
                table->scrollToItem(item);
                w.stats_view()->page_scroll()->ensureWidgetVisible(table);
                const QRect cell = table->visualItemRect(item) & table->viewport()->rect();
                ASSERT_FALSE(cell.isEmpty()) << text.toStdString();
                const double ratio = ink_on_ground(table->viewport()->grab(cell).toImage());
                // The closing rule is a line: 3:1.
                EXPECT_GE(ratio, rule ? 3.0 : 4.5) << text.toStdString() << " reads " << ratio << ":1";
                ++read;
            }
        }
        EXPECT_EQ(read, 6) << "the direction headline, two sides' headers and rules, the per-note title";
    }
    EXPECT_EQ(refreshed.count(), 0) << "the switch computed the page again";
}

// The cards' captions are small bold capitals and their hints small text: in each theme, with the
// highest marks Vietnamese stacks over capitals, the marks stand whole above the capitals.
TEST_F(StatisticsWindowTest, TheCardsShowTheMarksOverTheirCapitals) {
    for (const char* theme : {"Midnight", "Mint Minimal"}) {
        SCOPED_TRACE(theme);
        RecordingWindow& w = make_window();
        w.apply_theme(QString::fromLatin1(theme));
        w.showNormal();
        w.resize(1366, 768);
        engine_of(*w.trading_desk()).restore_funding_record(funding(1000.0, day(0)));
        engine_of(*w.trading_desk()).replace_trade_history({trade(10.0, day(1), QStringLiteral("A"))});
        w.bottom_tabs()->setCurrentIndex(w.bottom_tabs()->indexOf(w.stats_view()));
        run_events_for(50);
        int read = 0;
        for (const char* style : {"statsCardCaption", "statsCardHint"}) {
            for (QLabel* label : w.stats_view()->findChildren<QLabel*>(QString::fromLatin1(style))) {
                if (!label->isVisible()) continue;
                const QString own = label->text();
                const MarkRows rows = mark_rows(*label, label->font(), [label](const QString& text) { label->setText(text); },
                                                own, label->contentsRect().width());
                EXPECT_GT(rows.drawn, 1) << style;
                EXPECT_GE(rows.shown, rows.drawn) << style << " " << own.toStdString();
                ++read;
            }
        }
        EXPECT_EQ(read, 12);
    }
}

}  // namespace
}  // namespace tessaro::test
