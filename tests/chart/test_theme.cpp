// Theme colours of a chart and its watermark.

#include "chart/chart_counters.h"
#include "chart/faded_label.h"
#include "chart_fixtures.h"
#include "support/themes.h"
#include "trading/trading_desk.h"
#include "trading/trading_system.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QPainter>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

using test::ChartTestHost;

TEST(ChartTheme, MidnightWithTheGridShown) {
    ChartWidget chart(nullptr, test::bar_start());
    const Theme& midnight = theme_by_name("Midnight");
    chart.apply_chart_theme(midnight);
    EXPECT_EQ(chart.current_theme(), &midnight);
    EXPECT_EQ(chart.plot_widget()->backgroundBrush().color(), QColor("#0F161B"));
    const QColor text("#B8C0CC");
    for (plot::AxisItem* axis : {static_cast<plot::AxisItem*>(chart.time_axis()),
                                 static_cast<plot::AxisItem*>(chart.price_axis())}) {
        EXPECT_EQ(axis->textPen().color(), text);
        EXPECT_EQ(axis->pen().color(), text);
        EXPECT_EQ(axis->grid(), 0);
    }
    EXPECT_EQ(chart.last_candle_label()->color(), text);
    EXPECT_EQ(chart.v_line()->pen().color(), text);
    EXPECT_EQ(chart.v_line()->pen().style(), Qt::DashLine);
    EXPECT_EQ(chart.h_line()->pen(), chart.v_line()->pen());
    QColor grid("#2F383F");
    grid.setAlpha(90);
    EXPECT_EQ(chart.fixed_grid()->grid_color, grid);
    EXPECT_EQ(chart.fixed_grid()->alpha, 90);
    EXPECT_TRUE(chart.fixed_grid()->isVisible());
    EXPECT_EQ(chart.watermark_symbol()->styleSheet(),
              "background: transparent; border: none; color: #b8c0cc; font-family: 'Segoe UI'; font-size: 24px; "
              "font-weight: 800;");
    EXPECT_DOUBLE_EQ(chart.watermark_logo()->opacity(), 0.08);
    EXPECT_DOUBLE_EQ(chart.watermark_symbol()->opacity(), 0.3);
}

TEST(ChartTheme, LightThemeAndGridOff) {
    ChartTestHost host;
    host.set("show_grid", "false");
    ChartWidget chart(nullptr, test::bar_start(), "M1", nullptr, &host);
    chart.apply_chart_theme(theme_by_name("Mint Minimal"));
    EXPECT_DOUBLE_EQ(chart.watermark_logo()->opacity(), 0.06);
    EXPECT_DOUBLE_EQ(chart.watermark_symbol()->opacity(), 0.26);
    EXPECT_EQ(chart.fixed_grid()->alpha, 0);
    EXPECT_EQ(chart.fixed_grid()->grid_color.alpha(), 0);
    EXPECT_FALSE(chart.fixed_grid()->isVisible());
    EXPECT_TRUE(chart.watermark_symbol()->styleSheet().contains("color: #263549;"));
}

TEST(ChartTheme, WatermarkColoursBeforeAnyChartTheme) {
    // No theme anywhere: the background counts as white.
    ChartWidget bare(nullptr, test::bar_start());
    EXPECT_TRUE(bare.watermark_symbol()->styleSheet().contains("color: #263549;"));
    EXPECT_DOUBLE_EQ(bare.watermark_logo()->opacity(), 0.06);
    EXPECT_DOUBLE_EQ(bare.watermark_symbol()->opacity(), 0.26);
    // The main window's theme until the chart has its own.
    ChartTestHost host;
    host.app_theme = &theme_by_name("Midnight");
    ChartWidget chart(nullptr, test::bar_start(), "M1", nullptr, &host);
    EXPECT_TRUE(chart.watermark_symbol()->styleSheet().contains("color: #b8c0cc;"));
    EXPECT_DOUBLE_EQ(chart.watermark_symbol()->opacity(), 0.3);
    chart.apply_chart_theme(theme_by_name("Ocean Mist"));
    EXPECT_TRUE(chart.watermark_symbol()->styleSheet().contains("color: #1c2a38;"));
}

TEST(ChartWatermark, TextFromSymbolAndTimeframe) {
    EXPECT_EQ(detail::watermark_text("XAUUSD", "H1"), QString::fromUtf8("XAUUSD · H1"));
    EXPECT_EQ(detail::watermark_text("", "M5"), "M5");
    EXPECT_EQ(detail::watermark_text("XAUUSD", ""), "XAUUSD");
    EXPECT_EQ(detail::watermark_text("", ""), "");
    TradingDesk desk(QStringLiteral("XAUUSD"));
    ChartWidget chart(nullptr, test::bar_start(), "H1", &desk);
    EXPECT_EQ(chart.watermark_symbol()->text(), QString::fromUtf8("XAUUSD · H1"));
    ChartWidget alone(nullptr, test::bar_start(), "M5");
    EXPECT_EQ(alone.watermark_symbol()->text(), "M5");
}

// The labels over `background`, as the window shows them, in a picture.
template <class Make>
QImage shown_over(const QColor& background, const QSize& size, Make&& make) {
    QWidget holder;
    holder.resize(size);
    holder.setAutoFillBackground(true);
    QPalette palette = holder.palette();
    palette.setColor(QPalette::Window, background);
    holder.setPalette(palette);
    QLabel* label = make(&holder);
    label->setGeometry(QRect(QPoint(0, 0), size));
    return holder.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The largest difference of one colour channel between two pictures of one size.
int largest_channel_difference(const QImage& a, const QImage& b) {
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q))});
        }
    return largest;
}

// The painter's fade draws what an opacity effect drew: each theme's logo and text over the
// chart's background, against the same labels faded by an opacity effect, channel by channel.
TEST(ChartWatermark, FadedByThePainterAsAnOpacityEffectFadedIt) {
    QPixmap drawn_logo(200, 200);
    drawn_logo.fill(Qt::transparent);
    {
        QPainter painter(&drawn_logo);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(QColor("#2E7D32"));
        painter.setPen(QPen(QColor("#90CAF9"), 12));
        painter.drawEllipse(20, 20, 160, 160);
    }
    for (const char* name : {"Midnight", "Mint Minimal"}) {
        ChartWidget chart(nullptr, test::bar_start(), "H1");
        chart.apply_chart_theme(theme_by_name(name));
        const QColor background = chart.plot_widget()->backgroundBrush().color();
        const detail::FadedLabel& text = *chart.watermark_symbol();
        const detail::FadedLabel& logo = *chart.watermark_logo();
        const QPixmap picture = logo.pixmap().isNull() ? drawn_logo : logo.pixmap();
        struct Case {
            const detail::FadedLabel& label;
            QSize size;
            bool is_picture;
        };
        for (const Case& c : {Case{text, QSize(340, 40), false}, Case{logo, picture.size(), true}}) {
            const auto fill = [&](QLabel* l) {
                l->setAlignment(c.label.alignment());
                l->setStyleSheet(c.label.styleSheet());
                if (c.is_picture) l->setPixmap(picture);
                else l->setText(c.label.text());
                return l;
            };
            const QImage faded = shown_over(background, c.size, [&](QWidget* parent) {
                auto* l = new detail::FadedLabel(parent);
                l->set_opacity(c.label.opacity());
                return fill(l);
            });
            const QImage effect = shown_over(background, c.size, [&](QWidget* parent) {
                auto* l = new QLabel(parent);
                auto* fade = new QGraphicsOpacityEffect(l);
                fade->setOpacity(c.label.opacity());
                l->setGraphicsEffect(fade);
                return fill(l);
            });
            const QImage bare = shown_over(background, c.size, [&](QWidget* parent) { return new QLabel(parent); });
            EXPECT_GT(largest_channel_difference(effect, bare), 3) << name << " " << c.is_picture << ": something is drawn";
            // The effect's offscreen picture rounds each channel once more: two steps of 255 at most.
            EXPECT_LE(largest_channel_difference(faded, effect), 2) << name << " " << c.is_picture;
        }
    }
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
    const QRect box = chart.candle_plot()->getViewBox()->sceneBoundingRect().toAlignedRect();
    EXPECT_EQ(chart.watermark_container()->pos(), box.center() - QPoint(170, 105));
    EXPECT_EQ(chart.watermark_container()->size(), QSize(340, 210));
    EXPECT_EQ(chart.watermark_logo_size(), 200);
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
    EXPECT_LT(*chart.watermark_logo_size(), 200);
    // A collapsed plot: the watermark keeps its place.
    const QRect kept = chart.watermark_container()->geometry();
    chart.candle_plot()->getViewBox()->resize(0, 0);
    chart._position_chart_watermark();
    EXPECT_EQ(chart.watermark_container()->geometry(), kept);
}

}  // namespace
}  // namespace tessaro
