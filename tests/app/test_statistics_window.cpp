// The statistics tab inside the main window: switching to it refills the filters from the
// engine's history and fills the table; the note filters reach the metrics.

#include "trading/metrics_fixtures.h"
#include "trading/trading_system.h"
#include "widgets/checkable_combo_box.h"
#include "window_fixtures.h"

#include <QListView>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableWidget>

namespace tessaro::test {
namespace {

using StatisticsWindowTest = WindowTest;

TEST_F(StatisticsWindowTest, SwitchingToTheTabFillsFiltersAndTable) {
    RecordingWindow& w = make_window();
    ASSERT_NE(w.trading_system, nullptr);
    w.trading_system->funding_history.push_back(funding(1000.0, day(0)));
    w.trading_system->trade_history = {trade(10.0, day(1), QStringLiteral("A")), trade(-4.0, day(2), QStringLiteral("B"))};
    w.tab_widget->setCurrentIndex(w.tab_widget->indexOf(w.stats_widget));
    EXPECT_EQ(w.current_metrics.total_trades, 2);
    EXPECT_EQ(w.stats_table->columnCount(), 4);
    EXPECT_GT(w.stats_table->rowCount(), 30);
    ASSERT_EQ(w.open_note_combo->count(), 5);  // Select All, Unselect All, blank, A, B
    EXPECT_EQ(w.open_note_combo->itemData(3, Qt::UserRole).toString(), QStringLiteral("A"));

    auto* model = qobject_cast<QStandardItemModel*>(w.open_note_combo->model());
    model->item(4)->setCheckState(Qt::Checked);  // "B"
    w.update_filter_btn->click();
    EXPECT_EQ(w.current_metrics.total_trades, 1);
}

// "All" filters nothing on its side, so ticking it in either filter hides nothing in the other,
// whatever notes the trades carry.
TEST_F(StatisticsWindowTest, TickingAllNarrowsNothing) {
    RecordingWindow& w = make_window();
    w.trading_system->trade_history = {trade(10.0, day(1), QStringLiteral("A"))};
    for (const bool close_side : {true, false}) {
        CheckableComboBox* ticked = close_side ? w.close_note_combo : w.open_note_combo;
        CheckableComboBox* other = close_side ? w.open_note_combo : w.close_note_combo;
        auto* model = qobject_cast<QStandardItemModel*>(ticked->model());
        ASSERT_EQ(ticked->itemText(0), QStringLiteral("All"));
        model->item(0)->setCheckState(Qt::Checked);
        auto* view = qobject_cast<QListView*>(other->view());
        for (int row = 0; row < other->count(); ++row)
            EXPECT_FALSE(view->isRowHidden(row)) << close_side << " " << other->itemText(row).toStdString();
        model->item(0)->setCheckState(Qt::Unchecked);
    }
}

}  // namespace
}  // namespace tessaro::test
