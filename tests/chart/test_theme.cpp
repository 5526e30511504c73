// Theme colours of a chart and its watermark.

#include "chart/chart_counters.h"
#include "chart_fixtures.h"
#include "support/themes.h"
#include "trading/trading_desk.h"
#include "trading/trading_system.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

using test::FakeHost;

TEST(ChartTheme, MidnightWithTheGridShown) {
    ChartWidget chart(nullptr, test::bar_start());
    const Theme& midnight = theme_by_name("Midnight");
    chart.apply_chart_theme(midnight);
    EXPECT_EQ(chart.current_theme, &midnight);
    EXPECT_EQ(chart.plot_widget->backgroundBrush().color(), QColor("#0F161B"));
    const QColor text("#B8C0CC");
    for (plot::AxisItem* axis : {static_cast<plot::AxisItem*>(chart.time_axis),
                                 static_cast<plot::AxisItem*>(chart.price_axis)}) {
        EXPECT_EQ(axis->textPen().color(), text);
        EXPECT_EQ(axis->pen().color(), text);
        EXPECT_EQ(axis->grid(), 0);
    }
    EXPECT_EQ(chart.last_candle_label->color(), text);
    EXPECT_EQ(chart.v_line->pen().color(), text);
    EXPECT_EQ(chart.v_line->pen().style(), Qt::DashLine);
    EXPECT_EQ(chart.h_line->pen(), chart.v_line->pen());
    QColor grid("#2F383F");
    grid.setAlpha(90);
    EXPECT_EQ(chart.fixed_grid->grid_color, grid);
    EXPECT_EQ(chart.fixed_grid->alpha, 90);
    EXPECT_TRUE(chart.fixed_grid->isVisible());
    EXPECT_EQ(chart.watermark_symbol->styleSheet(),
              "background: transparent; border: none; color: #b8c0cc; font-family: 'Segoe UI'; font-size: 24px; "
              "font-weight: 800;");
    EXPECT_DOUBLE_EQ(chart._watermark_logo_opacity->opacity(), 0.08);
    EXPECT_DOUBLE_EQ(chart._watermark_text_opacity->opacity(), 0.3);
}

TEST(ChartTheme, LightThemeAndGridOff) {
    FakeHost host;
    host.set("show_grid", "false");
    ChartWidget chart(nullptr, test::bar_start(), "M1", nullptr, &host);
    chart.apply_chart_theme(theme_by_name("Mint Minimal"));
    EXPECT_DOUBLE_EQ(chart._watermark_logo_opacity->opacity(), 0.06);
    EXPECT_DOUBLE_EQ(chart._watermark_text_opacity->opacity(), 0.26);
    EXPECT_EQ(chart.fixed_grid->alpha, 0);
    EXPECT_EQ(chart.fixed_grid->grid_color.alpha(), 0);
    EXPECT_FALSE(chart.fixed_grid->isVisible());
    EXPECT_TRUE(chart.watermark_symbol->styleSheet().contains("color: #263549;"));
}

TEST(ChartTheme, WatermarkColoursBeforeAnyChartTheme) {
    // No theme anywhere: the background counts as white.
    ChartWidget bare(nullptr, test::bar_start());
    EXPECT_TRUE(bare.watermark_symbol->styleSheet().contains("color: #263549;"));
    EXPECT_DOUBLE_EQ(bare._watermark_logo_opacity->opacity(), 0.06);
    EXPECT_DOUBLE_EQ(bare._watermark_text_opacity->opacity(), 0.26);
    // The main window's theme until the chart has its own.
    FakeHost host;
    host.app_theme = &theme_by_name("Midnight");
    ChartWidget chart(nullptr, test::bar_start(), "M1", nullptr, &host);
    EXPECT_TRUE(chart.watermark_symbol->styleSheet().contains("color: #b8c0cc;"));
    EXPECT_DOUBLE_EQ(chart._watermark_text_opacity->opacity(), 0.3);
    chart.apply_chart_theme(theme_by_name("Ocean Mist"));
    EXPECT_TRUE(chart.watermark_symbol->styleSheet().contains("color: #1c2a38;"));
}

TEST(ChartWatermark, TextFromSymbolAndTimeframe) {
    EXPECT_EQ(detail::watermark_text("XAUUSD", "H1"), QString::fromUtf8("XAUUSD · H1"));
    EXPECT_EQ(detail::watermark_text("", "M5"), "M5");
    EXPECT_EQ(detail::watermark_text("XAUUSD", ""), "XAUUSD");
    EXPECT_EQ(detail::watermark_text("", ""), "");
    TradingDesk desk(QStringLiteral("XAUUSD"));
    TradingSystem& engine = desk.engine();
    ChartWidget chart(nullptr, test::bar_start(), "H1", &desk);
    EXPECT_EQ(chart.watermark_symbol->text(), QString::fromUtf8("XAUUSD · H1"));
    ChartWidget alone(nullptr, test::bar_start(), "M5");
    EXPECT_EQ(alone.watermark_symbol->text(), "M5");
}

TEST(ChartWatermark, LayoutInsideTheDataArea) {
    // A 1000 x 600 area centred on (500, 300).
    const auto big = detail::watermark_layout(QRect(1, 1, 1000, 600));
    ASSERT_TRUE(big);
    EXPECT_EQ(big->container, QRect(330, 195, 340, 210));
    EXPECT_EQ(big->logo, QRect(70, 5, 200, 200));
    EXPECT_EQ(big->text, QRect(0, 85, 340, 40));
    const auto small = detail::watermark_layout(QRect(0, 0, 150, 90));
    ASSERT_TRUE(small);
    EXPECT_EQ(small->container.size(), QSize(150, 90));
    EXPECT_EQ(small->logo, QRect(30, 0, 90, 90));
    EXPECT_EQ(small->text, QRect(0, 25, 150, 40));
    EXPECT_FALSE(detail::watermark_layout(QRect(0, 0, 0, 300)));
    EXPECT_FALSE(detail::watermark_layout(QRect(0, 0, 300, -2)));
}

TEST(ChartWatermark, PlacedOverTheViewBoxAndRenderedOncePerSize) {
    ChartWidget chart(nullptr, test::bar_start());
    chart.resize(1000, 700);
    chart.show();
    QApplication::processEvents();
    const QRect box = chart.candle_plot->getViewBox()->sceneBoundingRect().toAlignedRect();
    EXPECT_EQ(chart.watermark_container->pos(), box.center() - QPoint(170, 105));
    EXPECT_EQ(chart.watermark_container->size(), QSize(340, 210));
    EXPECT_EQ(chart._watermark_logo_size, 200);
    auto& renders = detail::chart_counters().logo_renders;
    const long before = renders;
    chart.resize(1100, 720);
    QApplication::processEvents();
    chart.resize(1050, 710);
    QApplication::processEvents();
    EXPECT_EQ(renders, before) << "the same logo size is not rendered again";
    chart.resize(300, 150);
    QApplication::processEvents();
    EXPECT_EQ(renders, before + 1);
    EXPECT_LT(*chart._watermark_logo_size, 200);
    // A collapsed plot: the watermark keeps its place.
    const QRect kept = chart.watermark_container->geometry();
    chart.candle_plot->getViewBox()->resize(0, 0);
    chart._position_chart_watermark();
    EXPECT_EQ(chart.watermark_container->geometry(), kept);
}

}  // namespace
}  // namespace tessaro
