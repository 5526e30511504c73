// The equity chart and the equity risk bar: how the chart normalises its points and where its
// lines and shades fall, and where the bar's zones, glows and markers stand.

#include "app/fund_challenge/equity_chart_widget.h"
#include "app/fund_challenge/equity_risk_bar.h"

#include "platform/base/error.h"
#include "platform/ini/ini_file.h"
#include "trading/currency_converter.h"
#include "widgets/readable_colour.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tessaro {
namespace {

QImage render(QWidget& widget, QSize size) {
    widget.resize(size);
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::white);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

QVariantMap point(double equity, std::optional<double> floor = {}) {
    QVariantMap p{{QStringLiteral("equity"), equity}, {QStringLiteral("date"), QStringLiteral("2024-01-02")}};
    if (floor) p.insert(QStringLiteral("daily_floor"), *floor);
    return p;
}

// ---- chart construction ----

TEST(EquityChart, NormalisesItsEntriesToAtLeastTwoPoints) {
    const EquityChartWidget empty(QVariantList{}, 5000, 5500, 4500);
    ASSERT_EQ(empty.chart_data.size(), 2u);
    EXPECT_DOUBLE_EQ(*empty.chart_data[1].equity, 5000);
    EXPECT_DOUBLE_EQ(*empty.chart_data[1].daily_floor, 4750);
    EXPECT_DOUBLE_EQ(empty.current_balance, 5000);
    EXPECT_EQ(empty.minimumHeight(), 220);
    EXPECT_EQ(empty.maximumHeight(), 520);

    const EquityChartWidget single(QVariantList{point(5100)}, 5000, 5500, 4500);
    ASSERT_EQ(single.chart_data.size(), 2u);
    EXPECT_DOUBLE_EQ(*single.chart_data[0].equity, 5100);
    EXPECT_FALSE(single.chart_data[1].daily_floor.has_value());

    const EquityChartWidget bare(QVariantList{5200, QStringLiteral("5300")}, 5000, 5500, 4500);
    EXPECT_DOUBLE_EQ(*bare.chart_data[0].equity, 5200);
    EXPECT_DOUBLE_EQ(*bare.chart_data[0].daily_floor, 4750);
    EXPECT_DOUBLE_EQ(bare.current_balance, 5300);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const EquityChartWidget finite(QVariantList{point(5000), point(nan), point(5100, inf), inf, point(5050)}, 5000, 5500,
                                   4500);
    ASSERT_EQ(finite.chart_data.size(), 2u);
    EXPECT_DOUBLE_EQ(finite.current_balance, 5050);

    const EquityChartWidget history(std::vector<EquityHistoryPoint>{{5000, 4750}, {5100, 4845}}, 5000, 5500, 4500);
    EXPECT_DOUBLE_EQ(*history.chart_data[1].daily_floor, 4845);
}

TEST(EquityChart, RefusesAnEntryThatIsNeitherARecordNorANumber) {
    struct Case {
        QVariantList data;
        const char* message;
    };
    for (const Case& c : {Case{QVariantList{QVariant(QVariantList{1, 2})}, "Điểm equity không hợp lệ: "},
                          Case{{QStringLiteral("abc")}, "Điểm equity không hợp lệ: abc"},
                          Case{{point(5000), QVariantMap{{QStringLiteral("date"), 1}}},
                               "Điểm equity cuối cùng không có equity"}}) {
        try {
            EquityChartWidget chart(c.data, 5000, 5500, 4500);
            ADD_FAILURE() << "accepted " << c.message;
        } catch (const Error& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
        }
    }
}

TEST(EquityChart, WritesMoneyWithTwoDecimalsAndCommasWithoutAFormatter) {
    const EquityChartWidget plain(QVariantList{}, 5000, 5500, 4500);
    EXPECT_EQ(plain.money_text(5000), QStringLiteral("5,000.00"));
    EXPECT_EQ(plain.money_text(-1234.5), QStringLiteral("-1,234.50"));
    EXPECT_EQ(plain.money_text(999.999), QStringLiteral("1,000.00"));
    EXPECT_EQ(plain.money_text(1234567.0), QStringLiteral("1,234,567.00"));
    const EquityChartWidget formatted(QVariantList{}, 5000, 5500, 4500, nullptr,
                                      [](double v) { return QStringLiteral("%1 €").arg(v); });
    EXPECT_EQ(formatted.money_text(5000), QStringLiteral("5000 €"));
}

// ---- chart painting ----

bool is_white(const QColor& c) { return c == QColor(Qt::white); }

TEST(EquityChart, DrawsNothingWhenThePlotHasNoWidth) {
    EquityChartWidget chart(QVariantList{point(5100), point(4900)}, 5000, 5500, 4500);
    const QImage image = render(chart, QSize(240, 300));
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3) ASSERT_TRUE(is_white(image.pixelColor(x, y))) << x << "," << y;
}

TEST(EquityChart, ShadesAboveAndBelowTheAccountSizeLine) {
    // Capital 5000, target 5500, max loss 4500, equity rising to 5400 then falling to 4600;
    // highest 5500, lowest 4500, span 1000, padding 80: y(v) = 30 + 340 − (v − 4420) / 1160 × 340.
    EquityChartWidget chart(QVariantList{point(5000, 4750), point(5400, 4750), point(4600, 4750), point(4600, 4750)},
                            5000, 5500, 4500);
    const QImage image = render(chart, QSize(800, 400));
    auto y_of = [](double v) { return 30 + 340 - (v - 4420) / 1160.0 * 340; };
    // x of point 1 = 120 + 560/3; just under its peak lies the upper shade.
    const int x1 = 120 + 560 / 3;
    const QColor above = image.pixelColor(x1, static_cast<int>(y_of(5200)));
    EXPECT_GT(above.green(), above.red());  // teal over white
    EXPECT_LT(above.red(), 255);
    // Between points 2 and 3 (both at 4600) the lower shade is pinkish.
    const int x2 = 120 + 2 * 560 / 3 + 60;
    const QColor below = image.pixelColor(x2, static_cast<int>(y_of(4800)));
    EXPECT_GT(below.red(), below.green());
    EXPECT_LT(below.green(), 255);
    // The max-loss level line crosses the plot in red, the target line in green.
    const QColor max_loss = image.pixelColor(400, static_cast<int>(y_of(4500)));
    EXPECT_GT(max_loss.red(), 200);
    EXPECT_LT(max_loss.green(), 140);
}

TEST(EquityChart, AFlatSeriesSpansTenthOfTheCapitalAroundMidHeight) {
    EquityChartWidget chart(QVariantList{point(5000, 5000), point(5000, 5000)}, 5000, 5000, 5000);
    // Span 4960..5040: every line at mid-height of the plot, y = 30 + 340 / 2 = 200.
    const QImage image = render(chart, QSize(800, 400));
    const QColor mid = image.pixelColor(400, 200);
    EXPECT_FALSE(is_white(mid));
    EXPECT_TRUE(is_white(image.pixelColor(400, 150)));
    EXPECT_TRUE(is_white(image.pixelColor(400, 250)));
}

TEST(EquityChart, KeepsEverythingWithinThePlotRowsAtEveryHeight) {
    for (int h = 220; h <= 520; h += 60) {
        EquityChartWidget chart(QVariantList{point(5000, 4750), point(5600, 4700), point(4300, 4600)}, 5000, 5500,
                                4500);
        const QImage image = render(chart, QSize(800, h));
        // The plot columns (between the tags) stay white above y 30 − 10 and below h − 30 + 10.
        for (int x = 200; x < 600; x += 7) {
            EXPECT_TRUE(is_white(image.pixelColor(x, 18))) << h;
            EXPECT_TRUE(is_white(image.pixelColor(x, h - 18))) << h;
        }
    }
}

TEST(EquityChart, TagsOfNearbyLevelsStandApartInsideTheChartNearestTheirOwnLines) {
    struct Case {
        const char* name;
        QVariantList data;
        double capital, target, max_loss;
        QSize size;
    };
    const Case cases[] = {
        {"balance beside account size", {point(5000, 4750), point(5006, 4750)}, 5000, 5500, 4500, {800, 300}},
        {"balance beside daily loss", {point(5000, 4800), point(4803, 4800)}, 5000, 5500, 4500, {800, 300}},
        {"breach: balance and daily loss on the maximum loss", {point(5000, 4750), point(4503)}, 5000, 5500, 4500,
         {1600, 400}},
        {"the flat start: balance on account size", {}, 5000, 5500, 4500, {800, 220}},
        {"four tags at the top edge", {point(5000, 5000.1), point(5000.2, 5000.1)}, 5000, 5000.5, 4000, {800, 220}},
        {"three tags at the bottom edge", {point(5000, 4500.2), point(4500.1, 4500.2)}, 5000, 5500, 4500, {800, 220}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EquityChartWidget chart(c.data, c.capital, c.target, c.max_loss);
        const QImage image = render(chart, c.size);
        const std::vector<EquityChartTag> tags = chart.tags();
        ASSERT_EQ(tags.size(), 5u);
        for (size_t i = 0; i < tags.size(); ++i) {
            const EquityChartTag& tag = tags[i];
            SCOPED_TRACE(tag.title.toStdString());
            EXPECT_TRUE(chart.rect().contains(tag.title_box) && chart.rect().contains(tag.value_box));
            // Each tag is painted where it stands, in its own colour.
            EXPECT_EQ(image.pixelColor(tag.title_box.left() + 3, tag.centre_y), tag.colour);
            EXPECT_EQ(image.pixelColor(tag.value_box.right() - 3, tag.centre_y), tag.colour);
            for (size_t j = 0; j < tags.size(); ++j) {
                if (j == i) continue;
                EXPECT_FALSE(tag.title_box.intersects(tags[j].title_box)) << tags[j].title.toStdString();
                EXPECT_FALSE(tag.value_box.intersects(tags[j].value_box)) << tags[j].title.toStdString();
                // Tags keep the order of their lines; a pixel is given to lines a pixel apart.
                if (tag.line_y < tags[j].line_y) {
                    EXPECT_LT(tag.centre_y, tags[j].centre_y) << tags[j].title.toStdString();
                }
                EXPECT_LE(std::abs(tag.centre_y - tag.line_y), std::abs(tag.centre_y - tags[j].line_y) + 1)
                    << tags[j].title.toStdString();
            }
        }
    }
}

TEST(EquityChart, ATagWithNoLevelNearStaysOnItsLine) {
    // Capital 5000, target 5500, max loss 4500, floor 4750, balance 5250: the five levels lie at
    // least 70 px apart on a 400 px chart.
    EquityChartWidget chart(QVariantList{point(5000, 4750), point(5250, 4750)}, 5000, 5500, 4500);
    render(chart, QSize(800, 400));
    for (const EquityChartTag& tag : chart.tags()) {
        EXPECT_EQ(tag.centre_y, tag.line_y) << tag.title.toStdString();
        EXPECT_EQ(tag.title_box, QRect(12, tag.line_y - 10, tag.title_box.width(), 20));
        EXPECT_EQ(tag.value_box.right(), 800 - 16 - 1);
    }
}

// Each tag's title and value read on its colour: white on the red and teal tags, a dark shade on
// the light green and grey ones (white reads 2.5:1 on the Profit Target's green).
TEST(EquityChart, TagTextsReadOnTheirColours) {
    EquityChartWidget chart(QVariantList{point(5000, 4750), point(5250, 4750)}, 5000, 5500, 4500);
    const QImage image = render(chart, QSize(800, 400));
    ASSERT_EQ(chart.tags().size(), 5u);
    for (const EquityChartTag& tag : chart.tags()) {
        for (const QRect& box : {tag.title_box, tag.value_box}) {
            // The strongest ink inside the box, against the tag's own fill.
            double best = 1.0;
            for (int y = box.top() + 2; y < box.bottom() - 1; ++y)
                for (int x = box.left() + 6; x < box.right() - 2; ++x)
                    best = std::max(best, contrast_ratio(image.pixelColor(x, y), tag.colour));
            EXPECT_GE(best, 4.5) << tag.title.toStdString();
        }
    }
}

// ---- risk bar ----

class Source final : public QWidget, public ConverterSource {
public:
    const CurrencyConverter* shared = nullptr;
    ini::IniFile* settings = nullptr;
    const CurrencyConverter* converter() const override { return shared; }
    ini::IniFile* config() const override { return settings; }
};

TEST(EquityRiskBar, TakesTheParentsConverterElseItsSettings) {
    EquityRiskBar plain;
    EXPECT_EQ(plain.minimumWidth(), 800);
    EXPECT_EQ(plain.minimumHeight(), 200);
    EXPECT_EQ(plain.converter(5000), QStringLiteral("5,000.00 $"));

    ini::IniFile settings;
    settings.ensure_section(QStringLiteral("Settings"));
    settings.set(QStringLiteral("Settings"), QStringLiteral("display_currency"), QStringLiteral("EUR"));
    settings.set(QStringLiteral("Settings"), QStringLiteral("usd_to_eur"), QStringLiteral("0.5"));
    Source parent;
    parent.settings = &settings;
    EquityRiskBar from_settings(&parent);
    EXPECT_EQ(from_settings.converter(5000), QStringLiteral("2,500.00 €"));

    CurrencyConverter shared;
    shared.display_currency = QStringLiteral("JPY");
    parent.shared = &shared;
    EquityRiskBar from_converter(&parent);
    EXPECT_TRUE(from_converter.converter(5000).endsWith(QStringLiteral("¥")));
}

QColor at(const QImage& image, int x, int y) { return image.pixelColor(x, y); }

TEST(EquityRiskBar, AllZeroIsBothPassedAndFailedAtTheLeftEnd) {
    EquityRiskBar bar;
    const QImage image = render(bar, QSize(800, 200));
    // The red cover over the green track, far from the markers.
    const QColor cover = at(image, 400, 59);
    EXPECT_GT(cover.red(), cover.green());
    // The target glow stands at x 60 above the bar (y 40 lies above the bar's top at 45).
    const QColor glow = at(image, 63, 41);
    EXPECT_GT(glow.green(), glow.blue());
    EXPECT_LT(glow.red(), 250);
    // The cover's outline is the passed glow's second pen: green along the bar's top edge.
    const QColor outline = at(image, 400, 43);
    EXPECT_GT(outline.green(), outline.red());
}

TEST(EquityRiskBar, ClampsOnlyTheCurrentMarkerAndReadsFloorsAndTargetInclusively) {
    struct Case {
        const char* name;
        double current;
        bool failed;
        bool passed;
    };
    // Floors 4500 (total) and 4750 (daily), capital 5000, target 5500.
    for (const Case& c : {Case{"safe", 5100, false, false}, Case{"at the daily floor", 4750, true, false},
                          Case{"at the total floor", 4500, true, false}, Case{"at the target", 5500, false, true},
                          Case{"above the cap", 9000, false, true}, Case{"below both floors", 4000, true, false}}) {
        EquityRiskBar bar;
        bar.set_values(5000, c.current, 4750, 4500, 5500);
        const QImage image = render(bar, QSize(800, 200));
        // A glow on the current equity only while above both floors: its opaque core is amber.
        const int scale_top = static_cast<int>(std::min(std::max(5500.0, c.current), 8250.0));
        const int raw_x = 60 + static_cast<int>((c.current - 4500) / (scale_top - 4500) * 680);
        const int current_x = std::clamp(raw_x, 60, 740);
        const QColor core = at(image, current_x, 60);
        if (c.failed) {
            EXPECT_FALSE(core.red() > 200 && core.green() > 120 && core.blue() < 60) << c.name;
        } else {
            EXPECT_GT(core.red(), 200) << c.name;
            EXPECT_GT(core.green(), 120) << c.name;
            EXPECT_LT(core.blue(), 60) << c.name;
        }
        // The red cover lifts the red of the track near the right end (about 135 uncovered).
        const QColor track = at(image, 720, 59);
        if (c.failed) {
            EXPECT_GT(track.red(), 150) << c.name;
        } else {
            EXPECT_LT(track.red(), 150) << c.name;
        }
        // The current-equity marker (blue, pointing down, apex at y 39) stays inside the bar's
        // ends; the daily-floor marker is drawn over it where the two meet.
        if (c.current != 4750) {
            const QColor marker = at(image, current_x, 33);
            EXPECT_GT(marker.blue(), marker.red()) << c.name;
        }
    }
}

TEST(EquityRiskBar, AFailingConverterStopsThePaintingAndEndsThePainter) {
    EquityRiskBar bar;
    bar.set_values(5000, 5100, 4750, 4500, 5500);
    int calls = 0;
    bar.converter = [&calls](double) -> QString {
        ++calls;
        throw Error("no rates");
    };
    const QImage image = render(bar, QSize(800, 200));
    EXPECT_EQ(calls, 1);
    const QColor track = at(image, 700, 59);  // the zones before the labels stay
    EXPECT_GT(track.green(), track.blue());
    // The painter was ended: the widget paints again.
    bar.converter = [](double) { return QStringLiteral("ok"); };
    const QImage again = render(bar, QSize(800, 200));
    EXPECT_FALSE(again.isNull());
}

}  // namespace
}  // namespace tessaro
