// The history tables in the main window: the change check, the columns' widths, the column menu
// and its stored choice, the row menu, the export dialog and the report button.

#include "common/engine_desk.h"
#include "platform/ini/ini_file.h"
#include "reports/history_rows.h"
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
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QTableWidget>

#include <algorithm>
#include <string>
#include <vector>

namespace tessaro::test {
namespace {

struct Message {
    bool parented;
    QString kind;
    QString title;
    QString text;
};

class HistoryWindowTest : public WindowTest {
protected:
    RecordingWindow& window_with_history() {
        RecordingWindow& w = make_window();
        w.history_message_box = [this](QWidget* parent, const QString& kind, const QString& title, const QString& text) {
            messages.push_back({parent != nullptr, kind, title, text});
        };
        FundingRecord deposit = funding(100.0, day(0));
        deposit.real_time = day(0);
        ClosedTradeRecord loss = trade(-30.0, day(1, 10));
        loss.real_close_time = day(1);
        w.trading_system->replace_funding_history({deposit});
        w.trading_system->replace_trade_history({loss});
        return w;
    }
    QString cell(const QTableWidget* table, int row, int column) {
        const QTableWidgetItem* item = table->item(row, column);
        return item ? item->text() : QStringLiteral("<none>");
    }
    std::vector<Message> messages;
};

TEST_F(HistoryWindowTest, RebuildsOnlyWhenTheCountChangesOrWhenForced) {
    RecordingWindow& w = window_with_history();
    w.apply_theme(QStringLiteral("Midnight"));
    w.update_history_table();
    ASSERT_EQ(w.history_table->rowCount(), 2);
    EXPECT_EQ(w.history_table->columnCount(), 18);
    EXPECT_EQ(cell(w.history_table, 0, 12), "-30.00 $");
    EXPECT_EQ(w.history_table->item(0, 12)->foreground().color(), QColor("#FF4444"));
    EXPECT_EQ(cell(w.history_table, 0, 13), "70.00 $");
    EXPECT_EQ(w.history_table->horizontalHeader()->sectionResizeMode(0), QHeaderView::ResizeToContents);
    EXPECT_FALSE(w.history_table->item(0, 3)->flags() & Qt::ItemIsEditable);

    test::edit_trade(*w.trading_system, 0, [](ClosedTradeRecord& t) { t.profit = -40.0; });
    w.update_history_table();
    EXPECT_EQ(cell(w.history_table, 0, 12), "-30.00 $");
    w.update_history_table(true);
    EXPECT_EQ(cell(w.history_table, 0, 12), "-40.00 $");

    ClosedTradeRecord fund = trade(5.0, day(2), QStringLiteral("Challenge ([Fund])"));
    w.trading_system->restore_trade(fund);
    w.update_history_table();
    EXPECT_EQ(w.fund_history_table->rowCount(), 1);
    EXPECT_EQ(w.history_table->rowCount(), 2);
}

// A loss's red and a profit's green stay where they read on the theme's table ground and take
// their nearest readable shade where they do not; a theme change recolours the rows already shown.
TEST_F(HistoryWindowTest, MoneyColoursReadOnEveryTheme) {
    RecordingWindow& w = window_with_history();
    ClosedTradeRecord profit = trade(12.0, day(2, 10));
    profit.real_close_time = day(2);
    ClosedTradeRecord fund_loss = trade(-8.0, day(3, 10), QStringLiteral("Challenge ([Fund])"));
    fund_loss.real_close_time = day(3);
    w.trading_system->restore_trade(profit);
    w.trading_system->restore_trade(fund_loss);
    w.apply_theme(QStringLiteral("Midnight"));
    w.update_history_table(true);
    ASSERT_EQ(w.history_table->rowCount(), 3);
    ASSERT_EQ(w.fund_history_table->rowCount(), 1);
    ASSERT_EQ(cell(w.history_table, 0, 12), "12.00 $");
    ASSERT_EQ(cell(w.history_table, 1, 12), "-30.00 $");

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
        const QColor ground(theme_by_name(QString::fromLatin1(row.theme)).colour("table_bg"));
        w.apply_theme(QString::fromLatin1(row.theme));
        for (const bool rebuilt : {false, true}) {
            if (rebuilt) w.update_history_table(true);
            const std::string where = std::string(row.theme) + (rebuilt ? ", rebuilt" : ", recoloured");
            const QColor green = w.history_table->item(0, 12)->foreground().color();
            const QColor red = w.history_table->item(1, 12)->foreground().color();
            EXPECT_EQ(red.name().toUpper(), row.red) << where;
            EXPECT_EQ(green.name().toUpper(), row.green) << where;
            EXPECT_EQ(w.fund_history_table->item(0, 12)->foreground().color().name().toUpper(), row.red) << where;
            EXPECT_GE(contrast_ratio(red, ground), 4.5) << where;
            EXPECT_GE(contrast_ratio(green, ground), 4.5) << where;
            // The deposit row has no colour of its own.
            EXPECT_EQ(w.history_table->item(2, 12)->foreground().style(), Qt::NoBrush) << where;
        }
    }
}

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
    test::edit_trade(*w.trading_system, 0, [](ClosedTradeRecord& t) { t.close_note = QString::fromUtf8("Đóng do chạm SL"); });
    w.apply_theme(QStringLiteral("Midnight"));
    w.showNormal();
    const struct {
        int width;
        std::vector<int> hidden;
    } cases[] = {{1000, {}}, {1366, {}}, {1600, {}}, {1920, {}}, {1600, {HISTORY_COL_OPEN_NOTE, 3, 4, 5}}};
    for (const char* language : {"vi", "en"}) {
        set_ui_language(QString::fromLatin1(language));
        w.update_history_table(true);
        for (const auto& c : cases) {
            for (int column = 0; column < HISTORY_COLUMN_COUNT; ++column) {
                const bool hide = std::find(c.hidden.begin(), c.hidden.end(), column) != c.hidden.end();
                w.history_table->setColumnHidden(column, hide);
            }
            w.setGeometry(QRect(QPoint(0, 0), QSize(c.width, 800)));
            for (QTableWidget* table : {w.history_table, w.fund_history_table}) {
                w.tab_widget->setCurrentWidget(table);
                run_events_for(50);
                const std::string where = std::string(language) + " at " + std::to_string(c.width) + " px, " +
                                          (table == w.history_table ? "trades" : "challenge") +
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

TEST_F(HistoryWindowTest, ColumnMenuSavesTheTicksAndTheyComeBackAtStart) {
    {
        RecordingWindow& w = window_with_history();
        w.update_history_table(true);
        w.init_history_table_context_menu();
        ASSERT_EQ(w.history_checkboxes.size(), 18u);
        EXPECT_EQ(w.history_checkboxes[8].second->text(), "Lot");
        w.history_checkboxes[8].second->setChecked(false);
        w.history_checkboxes[9].second->setChecked(false);
        // Reopening without saving takes the ticks from the table again.
        w.VavororeZiz::show_history_columns_menu(QPoint(1, 1));
        EXPECT_TRUE(w.history_checkboxes[8].second->isChecked());
        w.history_menu->hide();
        w.history_checkboxes[8].second->setChecked(false);
        w.history_checkboxes[9].second->setChecked(false);
        const QList<QAction*> actions = w.history_menu->actions();
        ASSERT_EQ(actions.back()->text(), QString::fromUtf8("Lưu cấu hình cột History"));
        actions.back()->trigger();
        EXPECT_TRUE(w.history_table->isColumnHidden(8));
        EXPECT_TRUE(w.history_table->isColumnHidden(9));
        EXPECT_FALSE(w.history_table->isColumnHidden(10));
        const QString expected = "True,True,True,True,True,True,True,True,False,False,True,True,True,True,True,True,True,True";
        EXPECT_EQ(w.config->value("UI", "history_columns_visible").value_or(QString()), expected);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].title, QString::fromUtf8("Thành công"));
        EXPECT_EQ(messages[0].text, QString::fromUtf8("Đã lưu cấu hình cột History"));
        w.update_history_table(true);
        EXPECT_TRUE(w.history_table->isColumnHidden(8));
        EXPECT_FALSE(w.fund_history_table->isColumnHidden(8));
    }
    window.reset();
    RecordingWindow& again = make_window();
    EXPECT_TRUE(again.history_table->isColumnHidden(8));
    EXPECT_TRUE(again.history_table->isColumnHidden(9));
    again.VavororeZiz::show_history_columns_menu(QPoint(1, 1));
    EXPECT_FALSE(again.history_checkboxes[8].second->isChecked());
    EXPECT_TRUE(again.history_checkboxes[10].second->isChecked());
    again.history_menu->hide();
}

TEST_F(HistoryWindowTest, RowMenuOnlyOnTradeRowsWithACloseTime) {
    RecordingWindow& w = window_with_history();
    w.update_history_table(true);
    w.history_table->resize(1200, 400);
    std::vector<QString> offered;
    w.exec_history_row_menu = [&](QMenu& menu, const QPoint&) -> QAction* {
        offered.push_back(menu.actions().front()->text());
        return menu.actions().front();
    };
    std::vector<QString> questions;
    w.confirm_history_jump = [&](const QString&, const QString& text) {
        questions.push_back(text);
        return false;
    };
    const int row_height = w.history_table->rowHeight(0);
    w.show_history_context_menu(QPoint(5, row_height / 2));        // the trade
    w.show_history_context_menu(QPoint(5, row_height + row_height / 2));  // the deposit
    w.show_history_context_menu(QPoint(5, 20 * row_height));     // below the rows
    ASSERT_EQ(offered.size(), 1u);
    EXPECT_EQ(offered[0], QString::fromUtf8("Xem lại biểu đồ lịch sử lệnh này"));
    EXPECT_EQ(questions.size(), 1u);

    set_ui_language("en");
    w.update_history_table(true);
    w.show_history_context_menu(QPoint(5, row_height / 2));
    ASSERT_EQ(offered.size(), 2u);
    EXPECT_EQ(offered[1], "Review This Trade on the Chart");
    EXPECT_EQ(cell(w.history_table, 0, 2), "Buy");
}

TEST_F(HistoryWindowTest, NoteHeadersStayWholeWhetherTheWindowLeavesThemRoomOrNot) {
    RecordingWindow& w = window_with_history();
    w.update_history_table(true);
    ASSERT_EQ(w.fund_history_table->rowCount(), 0);
    w.showNormal();
    for (const char* language : {"vi", "en"}) {
        set_ui_language(QString::fromLatin1(language));
        w.update_history_table(true);
        for (QTableWidget* table : {w.history_table, w.fund_history_table}) {
            w.tab_widget->setCurrentWidget(table);
            QHeaderView* header = table->horizontalHeader();
            // 1000 px: the sized columns take the width; 3000 px: the notes share the rest.
            for (const int width : {1000, 3000}) {
                w.resize(width, 700);
                run_events_for(20);
                const std::string where = std::string(language) +
                                          (table == w.history_table ? " history" : " challenge history") + " at " +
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

TEST_F(HistoryWindowTest, ExportDialogWritesTheChosenContent) {
    RecordingWindow& w = window_with_history();
    const QString path = dir.path() + "/out.csv";
    int choice = 0;
    std::vector<QString> titles;
    w.exec_export_dialog = [&](QDialog& dialog) {
        titles.push_back(dialog.windowTitle());
        EXPECT_EQ(dialog.size(), QSize(300, 150));
        const QList<QRadioButton*> radios = dialog.findChildren<QRadioButton*>();
        EXPECT_TRUE(radios[0]->isChecked());
        if (choice < 0) return int(QDialog::Rejected);
        radios[choice]->setChecked(true);
        return int(QDialog::Accepted);
    };
    int save_dialogs = 0;
    w.get_export_path = [&](const QString& caption, const QString& filter) {
        ++save_dialogs;
        EXPECT_EQ(caption, QString::fromUtf8("Lưu dữ liệu"));
        EXPECT_EQ(filter, "CSV Files (*.csv)");
        return path;
    };
    choice = -1;
    w.export_history();
    EXPECT_EQ(save_dialogs, 0);

    choice = 1;
    w.export_history();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].title, QString::fromUtf8("Thành công"));
    EXPECT_EQ(messages[0].text, QString::fromUtf8("Đã xuất thành công → ") + path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().startsWith(QByteArray("\xEF\xBB\xBF") + QString::fromUtf8("Loại,Cặp\r\n").toUtf8()));
    file.close();

    // An empty history and "history": the engine's notice without parent, then the error box.
    messages.clear();
    w.trading_system->replace_trade_history({});
    choice = 0;
    w.export_history();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_FALSE(messages[0].parented);
    EXPECT_EQ(messages[0].text, QString::fromUtf8("Không có dữ liệu để xuất"));
    EXPECT_EQ(messages[1].kind, "critical");
    EXPECT_EQ(messages[1].text, QString::fromUtf8("Không có dữ liệu"));

    // A folder that does not exist: the engine's error box, then the dialog's; no file.
    messages.clear();
    w.get_export_path = [&](const QString&, const QString&) { return dir.path() + "/missing/out.csv"; };
    choice = 2;
    w.export_history();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].title, QString::fromUtf8("Lỗi xuất file"));
    EXPECT_TRUE(messages[0].text.startsWith(QString::fromUtf8("Đã xảy ra lỗi:\n")));
    EXPECT_EQ(messages[1].title, QString::fromUtf8("Lỗi"));
    EXPECT_TRUE(titles.size() == 4 && titles[0] == QString::fromUtf8("Chọn dữ liệu để xuất"));
}

TEST_F(HistoryWindowTest, ReportButtonWritesTheReportAndTellsWhereWhenNoBrowserStarts) {
    RecordingWindow& w = window_with_history();
    w.show_trade_diagnosis();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].title, QString::fromUtf8("Chưa có dữ liệu"));

    w.current_metrics = w.trading_system->get_performance_metrics();
    w.report_chart_library = QString();
    const QString app_dir = dir.path() + "/app";
    QDir().mkpath(app_dir);
    w.report_app_dir = [&] { return app_dir; };
    std::vector<QUrl> opened;
    w.open_report_url = [&](const QUrl& url) {
        opened.push_back(url);
        return false;
    };
    messages.clear();
    w.show_trade_diagnosis();
    ASSERT_TRUE(w.last_report_path.has_value());
    EXPECT_TRUE(w.last_report_path->startsWith(app_dir + "/BaoCao/Master_Report_Replay_"));
    EXPECT_TRUE(QFileInfo(*w.last_report_path).isAbsolute());
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(*w.last_report_path));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, QString::fromUtf8("Bạn có thể mở báo cáo tại:\n") + *w.last_report_path);
    QFile report(*w.last_report_path);
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    EXPECT_TRUE(report.readAll().startsWith("<!doctype html><html lang=\"vi\">"));

    // A program folder that cannot hold the report folder: the working folder's is used.
    QFile blocker(dir.path() + "/ro");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    w.report_app_dir = [&] { return dir.path() + "/ro"; };
    w.open_report_url = [](const QUrl&) { return true; };
    messages.clear();
    w.show_trade_diagnosis();
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(w.last_report_path->startsWith(QDir(w.user_working_dir).absoluteFilePath("BaoCao") + "/"))
        << w.last_report_path->toStdString();
}

}  // namespace
}  // namespace tessaro::test
