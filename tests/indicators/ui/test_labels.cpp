// The labels: their parts, z order, places in the price plot's column and in their panels, and
// the buttons acting on the indicator each was built for.

#include "indicator_fixtures.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

namespace tessaro::indicators {
namespace {

using test::ChartFixture;

TEST(IndicatorLabels, PartsAndZOrder) {
    ChartFixture f;
    IndicatorManager& m = f.manager();
    IndicatorLabel* first = m._create_label("SMA(14)", QColor("#00FF00"), nullptr, false, "a");
    IndicatorLabel* grey = m._create_label("X", std::nullopt, nullptr, false, "b");
    EXPECT_EQ(first->zValue(), 10000);
    EXPECT_EQ(grey->zValue(), 10001);
    EXPECT_EQ(m.indicator_id_counter, 2);
    EXPECT_EQ(first->_label_widget->text(), "SMA(14)");
    EXPECT_EQ(first->_color_dot->styleSheet(), "background-color: #00ff00; border: none; border-radius: 5px;");
    EXPECT_EQ(grey->_color_dot->styleSheet(), "background-color: #808080; border: none; border-radius: 5px;");
    EXPECT_EQ(first->_color_dot->size(), QSize(10, 10));
    EXPECT_EQ(first->settings_button->size(), QSize(16, 16));
    EXPECT_TRUE(first->settings_button->text().isEmpty());
    EXPECT_NE(first->remove_button->styleSheet().indexOf("#ef5350"), -1);
    EXPECT_EQ(first->scene(), f.chart.candle_plot()->scene());
    delete first;
    delete grey;
}

TEST(IndicatorLabels, OverlayColumnAndPanelPlaces) {
    ChartFixture f;
    test::RecordingManager& m = f.manager();
    ASSERT_TRUE(f.add({{"name", "SMA"}}));
    ASSERT_TRUE(f.add({{"name", "RSI"}}));
    ASSERT_TRUE(f.add({{"name", "EMA"}}));
    EXPECT_EQ(m.items[0]->label_item->pos(), QPointF(14, 32));
    EXPECT_EQ(m.items[2]->label_item->pos(), QPointF(14, 54));
    EXPECT_EQ(m.items[1]->label_item->parentItem(), m.rsi_plot->getViewBox());
    EXPECT_EQ(m.items[1]->label_item->pos(), QPointF(10, 2));

    // A second label in the panel goes beside the first; a full redraw never makes a later one
    // land on either.
    ASSERT_TRUE(f.add({{"name", "RSI"}, {"period", 7}}));
    EXPECT_EQ(m.items[3]->label_item->pos(), QPointF(160, 2));
    m.redraw_all();
    ASSERT_TRUE(f.add({{"name", "RSI"}, {"period", 21}}));
    EXPECT_EQ(m.items[4]->label_item->pos(), QPointF(310, 2));

    // The column closes up when a record leaves the list.
    m.items.erase(m.items.begin());
    m._update_overlay_label_positions();
    EXPECT_EQ(m.items[1]->label_item->pos(), QPointF(14, 32));
}

TEST(IndicatorLabels, ButtonsActOnTheirOwnIndicator) {
    ChartFixture f;
    test::RecordingManager& m = f.manager();
    ASSERT_TRUE(f.add({{"name", "SMA"}}));
    ASSERT_TRUE(f.add({{"name", "OBV"}}));
    const QString first = m.items[0]->indicator_id, second = m.items[1]->indicator_id;
    m.items[1]->label_item->remove_button->click();
    m.items[0]->label_item->settings_button->click();
    EXPECT_EQ(m.removes, std::vector<QString>{second});
    EXPECT_EQ(m.edits, std::vector<QString>{first});
}

}  // namespace
}  // namespace tessaro::indicators
