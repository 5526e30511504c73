// The dialogs a chart opens (an indicator's settings from its pane's gear, a drawing's Properties)
// keep the look they have at start once Settings has been opened and cancelled, or the theme
// switched and back: the same size and the same pixels, in every theme.

#include "chart_window_fixtures.h"

#include "drawing/chart_drawing_manager.h"
#include "indicators/dialog/indicator_dialog.h"
#include "indicators/ui/indicator_manager.h"

#include <QApplication>
#include <QTimer>

namespace tessaro::test {
namespace {

// A dialog as it was shown: its size and its picture.
struct ShownDialog {
    QSize size;
    QImage picture;
};

// Pixels that differ between two pictures of one size, summed over the three channels beyond a
// rounding's worth.
int differing_pixels(const QImage& a, const QImage& b) {
    constexpr int DIFFERENT = 12;
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
            if (std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) + std::abs(p.blue() - q.blue()) > DIFFERENT)
                ++count;
        }
    return count;
}

class ChartDialogsLookTest : public ChartWindowTest {
protected:
    ChartsWindow& themed_window(const QString& theme, const char* language) {
        write_settings(QStringLiteral("[User]\nsurvey_completed = True\n\n[Settings]\nhas_shown_guide = True\n"
                                      "level_based_training = False\ntheme = %1\nui_language = %2\n")
                           .arg(theme, QLatin1String(language)));
        ChartsWindow& w = make_charts_window();
        replay_charts(w, two_days(), at(2024, 3, 5), {}, 0.0);
        w.showNormal();
        w.resize(1366, 768);
        run_events_for(100);
        return w;
    }

    // The dialog `open` shows modally, as drawn once it is up; it is then cancelled.
    static ShownDialog shown_by(const std::function<void()>& open) {
        ShownDialog shown;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            run_events_for(50);
            shown = {dialog->size(), dialog->grab().toImage().convertToFormat(QImage::Format_RGB32)};
            dialog->reject();
        });
        open();
        flush();
        return shown;
    }

    // The gear's dialog of the chart's RSI pane and the Properties dialog of its rectangle.
    struct ChartDialogs {
        ShownDialog indicator, properties;
    };
    static ChartDialogs chart_dialogs(ChartWidget* chart) {
        auto* indicators = dynamic_cast<indicators::IndicatorManager*>(chart->indicator_manager());
        auto* drawings = dynamic_cast<drawing::ChartDrawingManager*>(chart->drawing_manager());
        EXPECT_TRUE(indicators && drawings);
        if (!indicators || !drawings) return {};
        if (indicators->items.empty()) indicators->add_indicator({{"name", "RSI"}});
        if (drawings->objects.empty()) drawings->add_object("rectangle", {QPointF(2, 2000.5), QPointF(8, 2001.5)});
        flush();
        const QString rsi = indicators->items.front()->indicator_id;
        const drawing::DrawingObjectPtr rectangle = drawings->objects.front();
        return {shown_by([&] { indicators->edit_indicator(rsi); }),
                shown_by([&] { drawings->edit_object_properties(rectangle); })};
    }
};

TEST_F(ChartDialogsLookTest, AChartsDialogsLookAsAtStartAfterSettingsOrAThemeSwitch) {
    for (const ThemeEntry& entry : THEMES)
        for (const char* language : {"vi", "en"}) {
            const QString theme = QString::fromLatin1(entry.name.data(), qsizetype(entry.name.size()));
            const QString other = theme == QLatin1String("Midnight") ? QStringLiteral("Mint Minimal") : QStringLiteral("Midnight");
            ChartsWindow& w = themed_window(theme, language);
            ASSERT_FALSE(w.chart_list().empty());
            ChartWidget* chart = w.chart_list().front();
            const ChartDialogs at_start = chart_dialogs(chart);
            ASSERT_FALSE(at_start.indicator.picture.isNull()) << entry.name;
            ASSERT_FALSE(at_start.properties.picture.isNull()) << entry.name;

            const struct {
                const char* after;
                std::function<void()> step;
            } rows[] = {
                {"Settings opened and cancelled",
                 [&] {
                     QTimer::singleShot(0, [] {
                         if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) d->reject();
                     });
                     w.open_settings_dialog();
                     // Its Cancel puts the stored theme back a moment later.
                     run_events_for(400);
                     flush();
                 }},
                {"the theme switched and back",
                 [&] {
                     w.apply_theme(other);
                     run_events_for(100);
                     w.apply_theme(theme);
                     run_events_for(100);
                     flush();
                 }},
            };
            for (const auto& row : rows) {
                SCOPED_TRACE(std::string(entry.name) + " in " + language + ", after " + row.after);
                row.step();
                const ChartDialogs after = chart_dialogs(chart);
                for (const auto& [name, before, now] :
                     {std::tuple{"the gear's indicator settings", &at_start.indicator, &after.indicator},
                      std::tuple{"the rectangle's Properties", &at_start.properties, &after.properties}}) {
                    const auto size_text = [](const QSize& size) {
                        return std::to_string(size.width()) + "x" + std::to_string(size.height());
                    };
                    EXPECT_EQ(size_text(now->size), size_text(before->size)) << name << " changed its size";
                    if (now->size == before->size) {
                        EXPECT_EQ(differing_pixels(now->picture, before->picture), 0) << name << " changed its look";
                    }
                }
            }
        }
}

}  // namespace
}  // namespace tessaro::test
