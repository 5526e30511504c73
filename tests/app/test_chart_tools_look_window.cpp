// What the trader reads on a chart of the window, in every theme, taken from the pixels: a note
// placed with the note tool, the RSI and MACD panes added through the indicator list, and a long
// and a short position drawn with the palette's tools, their labels beside their handles and
// beside their zones.

#include "chart_window_fixtures.h"

#include "app/statistics/stats_panel.h"
#include "drawing/chart_drawing_manager.h"
#include "drawing/drawing_object.h"
#include "drawing/note_text_item.h"
#include "drawing/object_manager_dialog.h"
#include "drawing/position_tool_handle.h"
#include "indicators/dialog/indicator_dialog.h"
#include "indicators/ui/indicator_manager.h"
#include "platform/plot/axis_item.h"
#include "platform/plot/curve_item.h"
#include "platform/plot/infinite_line.h"
#include "platform/plot/layout_widget.h"
#include "platform/plot/plot_item.h"
#include "platform/plot/text_item.h"
#include "platform/plot/view_box.h"
#include "widgets/prompt_service.h"
#include "widgets/readable_colour.h"
#include "widgets/replay_controls_overlay.h"

#include <QComboBox>
#include <QGraphicsTextItem>
#include <QGraphicsView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTabBar>
#include <QSplitter>
#include <QTabWidget>
#include <QTest>

#include <algorithm>

namespace tessaro::test {
namespace {

// What a painted part shows: the pixels where two pictures of one rectangle differ, one taken with
// the part and one without it; its ink is the middle colour of the hundredth of those pixels that
// stand out most from the ground beneath them (the glyphs' fully covered pixels, as the window
// check reads them, not their anti-aliased edges).
struct Ink {
    bool drawn = false;
    QColor ink, ground;
    double ratio = 1.0;
};

QColor middle_by_luminance(std::vector<QColor> colours) {
    std::sort(colours.begin(), colours.end(),
              [](const QColor& a, const QColor& b) { return contrast_ratio(a, Qt::black) < contrast_ratio(b, Qt::black); });
    return colours[colours.size() / 2];
}

Ink ink_between(const QImage& with, const QImage& without) {
    constexpr int DIFFERENT = 24;  // summed over the three channels
    std::vector<QColor> ground;
    std::vector<std::pair<QColor, QColor>> differing;  // (with, without)
    for (int y = 0; y < std::min(with.height(), without.height()); ++y)
        for (int x = 0; x < std::min(with.width(), without.width()); ++x) {
            const QColor a = with.pixelColor(x, y), b = without.pixelColor(x, y);
            if (std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) <= DIFFERENT)
                continue;
            differing.emplace_back(a, b);
            ground.push_back(b);
        }
    Ink out;
    if (differing.empty()) return out;
    out.drawn = true;
    out.ground = middle_by_luminance(ground);
    std::sort(differing.begin(), differing.end(), [&](const auto& a, const auto& b) {
        return contrast_ratio(a.first, out.ground) > contrast_ratio(b.first, out.ground);
    });
    std::vector<QColor> strongest;
    for (size_t i = 0; i < std::max<size_t>(1, differing.size() / 100); ++i) strongest.push_back(differing[i].first);
    out.ink = middle_by_luminance(strongest);
    out.ratio = contrast_ratio(out.ink, out.ground);
    return out;
}

std::string describe(const Ink& ink) {
    return QStringLiteral("%1:1 (%2 on %3)")
        .arg(ink.ratio, 0, 'f', 2)
        .arg(ink.ink.name(), ink.ground.name())
        .toStdString();
}

class ChartToolsLookTest : public ChartWindowTest {
protected:
    // `settings`: more lines of the [Settings] section.
    ChartsWindow& themed_window(const char* theme, const char* settings = "") {
        write_settings(QStringLiteral("[User]\nsurvey_completed = True\n\n[Settings]\nhas_shown_guide = True\nlevel_based_training = False\ntheme = %1\n%2")
                           .arg(QLatin1String(theme), QLatin1String(settings)));
        ChartsWindow& w = make_charts_window();
        replay_charts(w, two_days(), at(2024, 3, 5), {}, 0.0);
        w.showNormal();
        w.resize(1366, 768);
        run_events_for(100);
        return w;
    }

    // `item` in the window's pixels, as the chart's view shows it.
    static QRect in_window(ChartsWindow& w, ChartWidget* chart, const QGraphicsItem* item) {
        QGraphicsView* view = chart->plot_widget();
        const QRectF device = item->deviceTransform(view->viewportTransform()).mapRect(item->boundingRect());
        return QRect(view->viewport()->mapTo(&w, device.topLeft().toPoint()), device.size().toSize());
    }

    // The pictures of `r` with `item` shown and with it at no opacity.
    static Ink read_item(ChartsWindow& w, const QRect& r, QGraphicsItem* item) {
        const QImage with = w.grab(r).toImage().convertToFormat(QImage::Format_RGB32);
        const qreal opacity = item->opacity();
        item->setOpacity(0.0);
        const QImage without = w.grab(r).toImage().convertToFormat(QImage::Format_RGB32);
        item->setOpacity(opacity);
        return ink_between(with, without);
    }

    // The indicator list's dialogs confirmed as they open while it lives; after it the real
    // dialogs and colour chooser are back.
    struct AcceptedDialogs {
        AcceptedDialogs() {
            indicators::set_dialog_runner([](indicators::IndicatorDialog&) { return int(QDialog::Accepted); });
        }
        ~AcceptedDialogs() {
            indicators::set_dialog_runner({});
            set_prompt_service(nullptr);
        }
    };

    // The window in the theme of `entry` with its first chart and that chart's ground.
    struct ThemedChart {
        ChartsWindow& w;
        ChartWidget* chart;
        QColor ground;
    };
    ThemedChart themed_chart(const ThemeEntry& entry) {
        ChartsWindow& w = themed_window(std::string(entry.name).c_str());
        return {w, w.chart_list().front(), QColor(entry.colours.chart_bg.data())};
    }

    // The ink of one line of a pane as the window shows it, read over the pane's whole box; a
    // level line's words are left out of both pictures, so that they cannot stand in for a faint
    // line.
    static Ink line_ink(ChartsWindow& w, ChartWidget* chart, plot::PlotItem* pane, QGraphicsItem* line) {
        plot::LineLabel* words = nullptr;
        if (auto* level = dynamic_cast<plot::InfiniteLine*>(line)) words = level->label();
        if (words) words->setVisible(false);
        const Ink ink = read_item(w, in_window(w, chart, pane->getViewBox()), line);
        if (words) words->setVisible(true);
        return ink;
    }

    static QAbstractButton* palette_button(ChartsWindow& w, const QString& mode) {
        for (const auto& [name, button] : *w.drawing_palette_buttons())
            if (name == mode) return button;
        return nullptr;
    }
};

TEST_F(ChartToolsLookTest, NotesPanesAndPositionToolsReadOnEveryThemesChart) {
    const AcceptedDialogs accepted;
    for (const ThemeEntry& entry : THEMES) {
        SCOPED_TRACE(std::string(entry.name));
        const auto [w, chart, ground] = themed_chart(entry);
        auto* drawings = dynamic_cast<drawing::ChartDrawingManager*>(chart->drawing_manager());
        auto* indicators = dynamic_cast<indicators::IndicatorManager*>(chart->indicator_manager());
        ASSERT_TRUE(drawings && indicators);

        // The two panes, as the indicator list adds them.
        for (const char* name : {"RSI", "MACD"}) w.indicator_selector()->setCurrentText(QString::fromLatin1(name));
        flush();
        run_events_for(50);
        ASSERT_EQ(indicators->items.size(), 2u);

        QWidget* view = chart->plot_widget()->viewport();
        const QRectF plot = chart->candle_plot()->getViewBox()->sceneBoundingRect();
        const auto at_share = [&](double x, double y) {
            return chart->plot_widget()->mapFromScene(QPointF(plot.left() + x * plot.width(), plot.top() + y * plot.height()));
        };
        const auto drag = [&](const char* mode, QPoint from, QPoint to) {
            QTest::mouseClick(palette_button(w, QString::fromLatin1(mode)), Qt::LeftButton);
            QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, from);
            for (int step = 1; step <= 8; ++step) QTest::mouseMove(view, from + (to - from) * step / 8);
            QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, to);
            flush();
        };
        // A note with the note tool, its text written in place.
        QTest::mouseClick(palette_button(w, QStringLiteral("Note")), Qt::LeftButton);
        QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, at_share(0.15, 0.2));
        flush();
        auto* editor = chart->findChild<drawing::InlineNoteEditor*>();
        ASSERT_NE(editor, nullptr);
        QTest::keyClicks(editor, QStringLiteral("Vung khang cu"));
        QTest::keyClick(editor, Qt::Key_Return);
        flush();
        // A long position, and a short whose stop stands close above its entry.
        drag("Long Position", at_share(0.35, 0.5), at_share(0.45, 0.3));
        drag("Short Position", at_share(0.65, 0.45), at_share(0.72, 0.48));
        run_events_for(100);
        ASSERT_EQ(drawings->objects.size(), 3u);

        // The note's words on its box.
        const drawing::DrawingObjectPtr note = drawings->objects[0];
        auto* note_item = qobject_cast<drawing::NoteTextItem*>(note->artist.data());
        ASSERT_NE(note_item, nullptr);
        const Ink note_ink = read_item(w, in_window(w, chart, note_item), note_item->textItem());
        EXPECT_GE(note_ink.ratio, 4.5) << "note: " << describe(note_ink);

        // Each pane's scale: its labels read as words, its line as a line; its level labels read.
        for (const indicators::IndicatorManager::ItemPtr& record : indicators->items) {
            SCOPED_TRACE(record->name.toStdString());
            ASSERT_NE(record->panel, nullptr);
            plot::AxisItem* axis = record->panel->getAxis(QStringLiteral("right"));
            ASSERT_NE(axis, nullptr);
            const QRect strip = in_window(w, chart, axis);
            const qreal pen = axis->opacity();
            const QImage with = w.grab(strip).toImage().convertToFormat(QImage::Format_RGB32);
            axis->setOpacity(0.0);
            const QImage without = w.grab(strip).toImage().convertToFormat(QImage::Format_RGB32);
            axis->setOpacity(pen);
            constexpr int LINE_COLUMNS = 3;
            const Ink line = ink_between(with.copy(0, 0, LINE_COLUMNS, with.height()),
                                         without.copy(0, 0, LINE_COLUMNS, without.height()));
            const Ink labels = ink_between(with.copy(LINE_COLUMNS, 0, with.width(), with.height()),
                                           without.copy(LINE_COLUMNS, 0, without.width(), without.height()));
            EXPECT_TRUE(line.drawn && labels.drawn);
            EXPECT_GE(line.ratio, 3.0) << "scale line: " << describe(line);
            EXPECT_GE(labels.ratio, 4.5) << "scale labels: " << describe(labels);
            for (plot::InfiniteLine* level : record->ref_lines.value_or(std::vector<plot::InfiniteLine*>{})) {
                plot::LineLabel* label = level->label();
                if (!label) continue;
                const Ink words = read_item(w, in_window(w, chart, label), label->textItem());
                EXPECT_GE(words.ratio, 4.5) << "level " << label->toPlainText().toStdString() << ": " << describe(words);
            }
            // The gear and the bin beside the pane's name.
            ASSERT_NE(record->label_item, nullptr);
            for (QPushButton* button : {record->label_item->settings_button, record->label_item->remove_button}) {
                ASSERT_NE(button, nullptr);
                // The button lives in the label's own widget, shown in the chart's scene.
                QGraphicsView* chart_view = chart->plot_widget();
                const QPointF in_label = button->mapTo(record->label_item->widget(), QPointF(0, 0));
                const QPointF device =
                    record->label_item->deviceTransform(chart_view->viewportTransform()).map(in_label);
                const QRect r(chart_view->viewport()->mapTo(&w, device.toPoint()), button->size());
                const QImage shown = w.grab(r).toImage().convertToFormat(QImage::Format_RGB32);
                const QIcon icon = button->icon();
                button->setIcon(QIcon());
                run_events_for(20);
                const QImage bare = w.grab(r).toImage().convertToFormat(QImage::Format_RGB32);
                button->setIcon(icon);
                const Ink glyph = ink_between(shown, bare);
                EXPECT_TRUE(glyph.drawn);
                EXPECT_GE(glyph.ratio, 3.0) << "pane icon: " << describe(glyph);
            }
        }

        // The position tools' words on their tags; each tag clear of the handles and of the zones.
        for (size_t i = 1; i < drawings->objects.size(); ++i) {
            const drawing::DrawingObjectPtr tool = drawings->objects[i];
            SCOPED_TRACE(tool->type_or(QString()).toStdString());
            // Selected as the trader selects it: a click on its entry line, a third of the way along.
            ASSERT_EQ(tool->relative_coords.size(), 4u);
            const double entry_x = *tool->relative_coords[0].x, right_x = *tool->relative_coords[1].x;
            const QPointF on_line = chart->candle_plot()->getViewBox()->mapViewToScene(
                QPointF(entry_x + (right_x - entry_x) / 3, *tool->relative_coords[0].price));
            QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, chart->plot_widget()->mapFromScene(on_line));
            flush();
            std::vector<std::pair<std::string, QRect>> handles;
            for (const auto& [role, handle] : tool->position_handles) {
                ASSERT_TRUE(handle && handle->isVisible()) << role.toStdString();
                handles.emplace_back(role.toStdString(), in_window(w, chart, handle));
            }
            const QRect tp_zone = in_window(w, chart, tool->tp_fill.data());
            const QRect sl_zone = in_window(w, chart, tool->sl_fill.data());
            std::vector<QRect> tags;
            for (QGraphicsObject* item : {tool->tp_label.data(), tool->entry_label.data(), tool->sl_label.data()}) {
                auto* tag = qobject_cast<plot::TextItem*>(item);
                ASSERT_NE(tag, nullptr);
                SCOPED_TRACE(tag->toPlainText().toStdString());
                const QRect r = in_window(w, chart, tag);
                tags.push_back(r);
                const Ink words = read_item(w, r, tag->textItem());
                EXPECT_GE(words.ratio, 4.5) << describe(words);
                std::string covering;
                for (const auto& [role, handle] : handles)
                    if (r.intersects(handle)) covering += " " + role;
                EXPECT_EQ(covering, "") << "handles over the tag";
            }
            // Each zone shows a band of its own height across the tool that no tag covers.
            for (const QRect& zone : {tp_zone, sl_zone}) {
                int open_rows = 0;
                for (int y = zone.top(); y <= zone.bottom(); ++y) {
                    const bool covered = std::any_of(tags.begin(), tags.end(), [&](const QRect& tag) {
                        return tag.top() <= y && y <= tag.bottom() && tag.left() <= zone.left() && tag.right() >= zone.right();
                    });
                    if (!covered) ++open_rows;
                }
                EXPECT_GE(open_rows, zone.height() / 2) << "the tags cover the zone " << zone.height() << " px high";
            }
        }
        charts_window.reset();
        flush();
    }
}

}  // namespace
}  // namespace tessaro::test

namespace tessaro::test {
namespace {

// A theme chosen after the panes were added: their scales, the RSI's level words and the gear and
// bin beside their names take the new ground's shades at once.
TEST_F(ChartToolsLookTest, PanesFollowAThemeChosenAfterThem) {
    const AcceptedDialogs accepted;
    ChartsWindow& w = themed_window("Midnight");
    ChartWidget* chart = w.chart_list().front();
    auto* indicators = dynamic_cast<indicators::IndicatorManager*>(chart->indicator_manager());
    ASSERT_NE(indicators, nullptr);
    for (const char* name : {"RSI", "MACD"}) w.indicator_selector()->setCurrentText(QString::fromLatin1(name));
    flush();
    ASSERT_EQ(indicators->items.size(), 2u);
    for (const char* theme : {"Mint Minimal", "Ocean Mist", "Sunset Gold"}) {
        SCOPED_TRACE(theme);
        w.apply_theme(QString::fromLatin1(theme));
        const QColor ground(theme_by_name(QString::fromLatin1(theme)).colour("chart_bg"));
        // The chart takes the theme a turn of the event loop later.
        ASSERT_TRUE(run_loop_until([&] { return chart->ground_colour() == ground; }, 5000));
        for (const indicators::IndicatorManager::ItemPtr& record : indicators->items) {
            SCOPED_TRACE(record->name.toStdString());
            plot::AxisItem* axis = record->panel->getAxis(QStringLiteral("right"));
            EXPECT_GE(contrast_ratio(axis->textPen().color(), ground), 4.5);
            EXPECT_GE(contrast_ratio(axis->pen().color(), ground), 3.0);
            for (plot::InfiniteLine* level : record->ref_lines.value_or(std::vector<plot::InfiniteLine*>{})) {
                plot::LineLabel* label = level->label();
                ASSERT_NE(label, nullptr);
                EXPECT_GE(contrast_ratio(label->color(), ground), 4.5);
            }
            // The glyph's colour: that of its most covered pixels.
            for (QPushButton* button : {record->label_item->settings_button, record->label_item->remove_button}) {
                const QImage glyph = button->icon().pixmap(QSize(16, 16)).toImage().convertToFormat(QImage::Format_ARGB32);
                int most = 0;
                QColor ink;
                for (int y = 0; y < glyph.height(); ++y)
                    for (int x = 0; x < glyph.width(); ++x)
                        if (const int alpha = qAlpha(glyph.pixel(x, y)); alpha > most) {
                            most = alpha;
                            ink = QColor(QRgb(glyph.pixel(x, y) | 0xFF000000u));
                        }
                ASSERT_GT(most, 128);
                EXPECT_GE(contrast_ratio(ink, ground), 3.0) << ink.name().toStdString();
            }
        }
    }
}

// The object manager's row buttons, opened from the drawing palette, show their marks on their
// button in every theme: the gear and the bin read as icons.
TEST_F(ChartToolsLookTest, TheObjectManagersRowButtonsReadInEveryTheme) {
    const auto [w, chart, first_ground] = themed_chart(THEMES.front());
    auto* drawings = dynamic_cast<drawing::ChartDrawingManager*>(chart->drawing_manager());
    ASSERT_NE(drawings, nullptr);
    QWidget* view = chart->plot_widget()->viewport();
    const QRectF plot = chart->candle_plot()->getViewBox()->sceneBoundingRect();
    const auto at_share = [&](double x, double y) {
        return chart->plot_widget()->mapFromScene(QPointF(plot.left() + x * plot.width(), plot.top() + y * plot.height()));
    };
    QTest::mouseClick(palette_button(w, QStringLiteral("Rectangle")), Qt::LeftButton);
    const QPoint from = at_share(0.3, 0.3), to = at_share(0.5, 0.6);
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, from);
    for (int step = 1; step <= 8; ++step) QTest::mouseMove(view, from + (to - from) * step / 8);
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, to);
    flush();
    ASSERT_EQ(drawings->objects.size(), 1u);
    for (const ThemeEntry& entry : THEMES) {
        SCOPED_TRACE(std::string(entry.name));
        w.apply_theme(QString::fromLatin1(entry.name.data(), qsizetype(entry.name.size())));
        run_events_for(50);
        QTest::mouseClick(palette_button(w, QStringLiteral("Objects")), Qt::LeftButton);
        drawing::ObjectManagerDialog* manager = nullptr;
        ASSERT_TRUE(run_loop_until(
            [&] {
                for (QWidget* top : QApplication::topLevelWidgets())
                    if (auto* d = qobject_cast<drawing::ObjectManagerDialog*>(top); d && d->isVisible()) manager = d;
                return manager != nullptr;
            },
            5000));
        run_events_for(50);
        ASSERT_GE(manager->table->rowCount(), 1);
        for (const int column : {4, 5}) {
            auto* button = qobject_cast<QPushButton*>(manager->table->cellWidget(0, column));
            ASSERT_NE(button, nullptr);
            SCOPED_TRACE(button->toolTip().toStdString());
            const QString text = button->text();
            const QIcon icon = button->icon();
            const QImage shown = button->grab().toImage().convertToFormat(QImage::Format_RGB32);
            button->setText(QString());
            button->setIcon(QIcon());
            const QImage bare = button->grab().toImage().convertToFormat(QImage::Format_RGB32);
            button->setText(text);
            button->setIcon(icon);
            const Ink mark = ink_between(shown, bare);
            EXPECT_TRUE(mark.drawn);
            EXPECT_GE(mark.ratio, 3.0) << describe(mark);
        }
        manager->close();
        run_events_for(20);
    }
}

// On a laptop's screen the statistics page takes the room it needs below the chart; the chart's
// candles keep a height to read them by, panes and all.
TEST_F(ChartToolsLookTest, TheCandlesKeepTheirHeightWhenTheStatisticsOpenOnALaptop) {
    ChartsWindow& w = themed_window("Mint Minimal");
    ChartWidget* chart = w.chart_list().front();
    auto* indicators = dynamic_cast<indicators::IndicatorManager*>(chart->indicator_manager());
    ASSERT_NE(indicators, nullptr);
    for (const char* name : {"RSI", "MACD"}) ASSERT_TRUE(indicators->add_indicator({{"name", name}})) << name;
    flush();
    run_events_for(50);
    plot::ViewBox* candles = chart->candle_plot()->getViewBox();
    const double before = candles->sceneBoundingRect().height();
    QTabBar* tabs = w.bottom_tabs()->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(w.bottom_tabs()->indexOf(w.stats_view())).center());
    run_events_for(200);
    ASSERT_EQ(w.bottom_tabs()->currentWidget(), w.stats_view());
    const double after = candles->sceneBoundingRect().height();
    // The panes give way first: the candles keep two fifths of the chart's height.
    const int chart_px = chart->plot_widget()->viewport()->height();
    EXPECT_GE(after, std::floor(chart_px * 0.4)) << "the candles shrank from " << before << " px to " << after << " of " << chart_px;
    EXPECT_GE(after, 100.0);
}

// A position tool's tags stay whole inside the plot and clear of what stands over it: the chart's
// OHLC line at its top and the replay controls floating over its lower part, on a laptop's
// screen with the statistics open, opened before the tool is drawn or after it. A short drawn near
// the top has its stop above the entry; a long and a short drawn where the controls float have
// their entry and target tags there.
TEST_F(ChartToolsLookTest, APositionToolsTagsStayInsideThePlotAndClearOfTheOhlcLineAndTheControls) {
    ChartsWindow& w = themed_window("Mint Minimal");
    ChartWidget* chart = w.chart_list().front();
    auto* drawings = dynamic_cast<drawing::ChartDrawingManager*>(chart->drawing_manager());
    ASSERT_NE(drawings, nullptr);
    QTabBar* tabs = w.bottom_tabs()->tabBar();
    const auto open_tab = [&](int index) {
        QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(index).center());
        run_events_for(200);
        ASSERT_EQ(w.bottom_tabs()->currentIndex(), index);
    };
    const int statistics = w.bottom_tabs()->indexOf(w.stats_view());
    QWidget* controls = w.replay_controls_overlay();
    ASSERT_NE(controls, nullptr);

    QGraphicsView* view = chart->plot_widget();
    plot::ViewBox* box = chart->candle_plot()->getViewBox();
    const auto scene_rect_of = [&](QWidget* widget) {
        const QPoint top_left = view->viewport()->mapFromGlobal(widget->mapToGlobal(QPoint(0, 0)));
        return view->mapToScene(QRect(top_left, widget->size())).boundingRect();
    };
    struct Tool {
        const char* name;
        const char* mode;
        QPointF from, to;  // shares of the plot
        bool statistics_after;
    };
    const Tool tools[] = {
        {"a short near the top", "Short Position", {0.3, 0.07}, {0.38, 0.1}, false},
        {"a long under the controls", "Long Position", {0.47, 0.9}, {0.53, 0.84}, false},
        {"a short under the controls", "Short Position", {0.5, 0.8}, {0.56, 0.84}, false},
        {"a long under the controls, the statistics opened after it", "Long Position", {0.47, 0.9}, {0.53, 0.84}, true},
    };
    for (const Tool& tool : tools) {
        SCOPED_TRACE(tool.name);
        drawings->clear_all();
        open_tab(tool.statistics_after ? 0 : statistics);
        const QRectF plot = box->sceneBoundingRect();
        const auto at_share = [&](QPointF share) {
            return view->mapFromScene(QPointF(plot.left() + share.x() * plot.width(), plot.top() + share.y() * plot.height()));
        };
        QTest::mouseClick(palette_button(w, QString::fromLatin1(tool.mode)), Qt::LeftButton);
        const QPoint from = at_share(tool.from), to = at_share(tool.to);
        QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, from);
        for (int step = 1; step <= 8; ++step) QTest::mouseMove(view->viewport(), from + (to - from) * step / 8);
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, to);
        flush();
        run_events_for(100);
        if (tool.statistics_after) open_tab(statistics);
        ASSERT_TRUE(controls->isVisible());
        ASSERT_EQ(drawings->objects.size(), 1u);
        const drawing::DrawingObjectPtr drawn = drawings->objects.front();
        const QRectF plot_now = box->sceneBoundingRect();
        const QRectF ohlc = chart->last_candle_label()->sceneBoundingRect();
        ASSERT_FALSE(ohlc.isEmpty());
        const QRectF over = scene_rect_of(controls);
        for (const auto& [name, item] : {std::pair{"TP", drawn->tp_label.data()}, std::pair{"Entry", drawn->entry_label.data()},
                                         std::pair{"SL", drawn->sl_label.data()}}) {
            SCOPED_TRACE(name);
            ASSERT_NE(item, nullptr);
            ASSERT_TRUE(item->isVisible());
            const QRectF tag = item->sceneBoundingRect();
            EXPECT_TRUE(plot_now.adjusted(-0.5, -0.5, 0.5, 0.5).contains(tag)) << "the tag leaves the plot";
            EXPECT_FALSE(tag.intersects(ohlc)) << "the tag and the OHLC line paint over each other";
            EXPECT_FALSE(tag.intersects(over)) << "the replay controls cover the tag";
        }
    }
}

}  // namespace
}  // namespace tessaro::test

namespace tessaro::test {
namespace {

// Answers every colour chooser with one colour.
class ChooserAnswer final : public PromptService {
public:
    explicit ChooserAnswer(QColor answer) : _answer(std::move(answer)) {}
    std::optional<QColor> choose_color(QWidget*, const QColor&) override { return _answer; }

private:
    QColor _answer;
};

// The colours an indicator's lines are drawn in: the pens of its curves and level lines (the
// record keeps the colours it comes with, which the chart draws in their shades for its ground).
std::vector<std::pair<std::string, QColor>> line_colours(const indicators::IndicatorItem& r) {
    std::vector<std::pair<std::string, QColor>> out;
    if (r.item) out.emplace_back("curve", r.item->pen().color());
    for (QGraphicsItem* sub : r.sub_items.value_or(std::vector<QGraphicsItem*>{})) {
        if (auto* curve = dynamic_cast<plot::CurveItem*>(sub); curve && curve->pen().style() != Qt::NoPen)
            out.emplace_back("sub curve", curve->pen().color());
        if (auto* line = dynamic_cast<plot::InfiniteLine*>(sub)) out.emplace_back("sub line", line->pen().color());
    }
    for (plot::InfiniteLine* line : r.ref_lines.value_or(std::vector<plot::InfiniteLine*>{}))
        out.emplace_back("level", line->pen().color());
    return out;
}

// Each built-in indicator added from the indicator list, its colours left as the list offers
// them, and one added without its dialog (as a restored or training indicator is), draws its
// lines at 3:1 on each theme's chart; a colour the trader picks stays as picked.
TEST_F(ChartToolsLookTest, ANewIndicatorsBuiltInLinesStandOutOnEveryThemesChart) {
    const char* const listed[] = {"SMA",        "EMA", "BOLLINGER", "ICHIMOKU", "RSI",        "MACD",
                                  "STOCHASTIC", "CCI", "OBV",       "ATR",      "SUPERTREND", "VWAP", "PIVOT"};
    const AcceptedDialogs accepted;
    for (const ThemeEntry& entry : THEMES) {
        SCOPED_TRACE(std::string(entry.name));
        const auto [w, chart, ground] = themed_chart(entry);
        auto* indicators = dynamic_cast<indicators::IndicatorManager*>(chart->indicator_manager());
        ASSERT_NE(indicators, nullptr);
        for (const char* name : listed) w.indicator_selector()->setCurrentText(QString::fromLatin1(name));
        ASSERT_TRUE(indicators->add_indicator({{"name", "WILLIAMS_R"}}));
        flush();
        ASSERT_EQ(indicators->items.size(), std::size(listed) + 1);
        for (const indicators::IndicatorManager::ItemPtr& record : indicators->items) {
            SCOPED_TRACE(record->name.toStdString());
            for (const auto& [what, colour] : line_colours(*record))
                EXPECT_GE(contrast_ratio(colour, ground), 3.0) << what << " " << colour.name().toStdString();
        }

        // The trader picks white for the RSI's line: it stays white on every ground.
        set_prompt_service(std::make_shared<ChooserAnswer>(QColor(Qt::white)));
        indicators::set_dialog_runner([](indicators::IndicatorDialog& dialog) {
            for (const auto& [key, button] : dialog.color_buttons)
                if (key == QLatin1String("rsi_line")) QTest::mouseClick(button, Qt::LeftButton);
            return int(QDialog::Accepted);
        });
        w.indicator_selector()->setCurrentText(QStringLiteral("RSI"));
        set_prompt_service(nullptr);
        indicators::set_dialog_runner([](indicators::IndicatorDialog&) { return int(QDialog::Accepted); });
        ASSERT_EQ(indicators->items.size(), std::size(listed) + 2);
        const indicators::IndicatorItem& picked = *indicators->items.back();
        ASSERT_TRUE(picked.color && picked.item);
        EXPECT_EQ(picked.color->name(), QStringLiteral("#ffffff"));
        EXPECT_EQ(picked.item->pen().color().name(), QStringLiteral("#ffffff"));
        charts_window.reset();
        flush();
    }
}

// Ticks of two days from 2024-03-04, two to a time stamp 30 s apart, the second of each pair a
// few cents off the first, as a data file's ticks of one second come.
frame::FramePtr paired_ticks() {
    std::vector<Tick> ticks;
    const DateTime first = at(2024, 3, 4);
    for (int i = 0; i < 2 * 2 * 24 * 120; ++i) {
        const double bid = 2000.0 + 0.1 * (i % 37) - 0.05 * (i % 11) + (i % 2 ? 0.26 : 0.0);
        ticks.push_back({first.add_seconds(30.0 * (i / 2)), bid, bid + 0.36, 1.0});
    }
    return make_ticks(ticks);
}

// A chart added while the replay is paused leaves every chart at the current quotes: the first
// chart's bid and ask lines stand where the account's quotes and the new chart's lines stand,
// also where ticks share a time stamp.
TEST_F(ChartToolsLookTest, AddingAChartLeavesEveryChartAtTheCurrentQuotes) {
    write_settings(QStringLiteral("[User]\nsurvey_completed = True\n\n[Settings]\nhas_shown_guide = True\n"
                                  "level_based_training = False\n"));
    ChartsWindow& w = make_charts_window();
    replay_charts(w, paired_ticks(), at(2024, 3, 5), {}, 0.0);
    w.showNormal();
    w.resize(1366, 768);
    run_events_for(100);
    ChartWidget* master = w.chart_list().front();
    master->set_replay_batch_budget_ms(0.0);
    w.replay_speed_slider()->setValue(20);
    w.toggle_backtest();
    ASSERT_TRUE(master->is_backtest_running());
    ASSERT_TRUE(run_loop_until([&] { return master->step_counter() > 40; }, 20000));
    w.toggle_backtest();
    const std::optional<double> paused_bid = w.trading_desk()->bid();
    ASSERT_TRUE(paused_bid);
    EXPECT_DOUBLE_EQ(master->bid_line()->value(), *paused_bid);
    ASSERT_FALSE(master->is_backtest_running());
    run_events_for(100);
    QTest::mouseClick(w.add_table_button(), Qt::LeftButton);
    flush();
    run_events_for(100);
    ASSERT_EQ(w.chart_list().size(), 2u);
    ChartWidget* added = w.chart_list().back();
    const std::optional<double> bid = w.trading_desk()->bid(), ask = w.trading_desk()->ask();
    ASSERT_TRUE(bid && ask);
    for (ChartWidget* chart : {master, added}) {
        SCOPED_TRACE(chart == master ? "first chart" : "added chart");
        ASSERT_TRUE(chart->bid_line() && chart->ask_line());
        EXPECT_DOUBLE_EQ(chart->bid_line()->value(), *bid);
        EXPECT_DOUBLE_EQ(chart->ask_line()->value(), *ask);
    }
}

}  // namespace
}  // namespace tessaro::test

namespace tessaro::test {
namespace {

// The lines of the RSI and MACD panes, each named and with its pane: the RSI's line and its 70
// and 30 levels, the MACD's line and its signal.
struct PaneLine {
    std::string what;
    plot::PlotItem* pane;
    QGraphicsItem* line;
};
std::vector<PaneLine> pane_lines(const indicators::IndicatorManager& m) {
    std::vector<PaneLine> out;
    for (const indicators::IndicatorManager::ItemPtr& r : m.items) {
        const std::string name = r->name.toStdString();
        if (r->name == "RSI") {
            out.push_back({name + " line", r->panel, r->item});
            for (plot::InfiniteLine* level : r->ref_lines.value_or(std::vector<plot::InfiniteLine*>{}))
                out.push_back({name + " level " + level->label()->toPlainText().toStdString(), r->panel, level});
        } else if (r->name == "MACD" && r->sub_items && r->sub_items->size() >= 2) {
            out.push_back({name + " line", r->panel, r->sub_items->at(0)});
            out.push_back({name + " signal", r->panel, r->sub_items->at(1)});
        }
    }
    return out;
}

const indicators::IndicatorItem* record_named(const indicators::IndicatorManager& m, const char* name) {
    for (const indicators::IndicatorManager::ItemPtr& r : m.items)
        if (r->name == QLatin1String(name)) return r.get();
    return nullptr;
}

// A purple the trader picked for a moving average: it stays as picked on every ground.
const QColor PICKED("#8E24AA");

// An RSI and a MACD added from the indicator list in one theme keep the colours they come with
// and draw them, as the pixels show, at 3:1 on the chart of every theme chosen after them and on
// that of a window that restores them in another theme; a picked colour stays as picked.
TEST_F(ChartToolsLookTest, BuiltInPaneColoursFollowEveryThemeChosenAfterThemAndARestart) {
    const AcceptedDialogs accepted;
    const auto expect_lines_read = [&](ChartsWindow& w, ChartWidget* chart, const indicators::IndicatorManager& m) {
        const QColor ground = chart->ground_colour();
        for (const PaneLine& p : pane_lines(m)) {
            SCOPED_TRACE(p.what);
            ASSERT_TRUE(p.pane && p.line);
            const Ink ink = line_ink(w, chart, p.pane, p.line);
            ASSERT_TRUE(ink.drawn);
            EXPECT_GE(ink.ratio, 3.0) << describe(ink) << " on the chart's " << ground.name().toStdString();
        }
        const indicators::IndicatorItem* sma = record_named(m, "SMA");
        ASSERT_TRUE(sma && sma->item);
        EXPECT_EQ(sma->item->pen().color().name(), PICKED.name());
    };
    for (const ThemeEntry& made_in : THEMES) {
        SCOPED_TRACE("made in " + std::string(made_in.name));
        std::vector<indicators::OrderedConfig> saved;
        {
            const auto [w, chart, ground] = themed_chart(made_in);
            auto* m = dynamic_cast<indicators::IndicatorManager*>(chart->indicator_manager());
            ASSERT_NE(m, nullptr);
            for (const char* name : {"RSI", "MACD"}) w.indicator_selector()->setCurrentText(QString::fromLatin1(name));
            ASSERT_TRUE(m->add_indicator({{"name", "SMA"}, {"color", PICKED}}));
            flush();
            ASSERT_EQ(pane_lines(*m).size(), 5u);
            for (const ThemeEntry& chosen : THEMES) {
                if (chosen.name == made_in.name) continue;
                SCOPED_TRACE("then " + std::string(chosen.name));
                const QColor now(chosen.colours.chart_bg.data());
                w.apply_theme(QString::fromUtf8(chosen.name.data(), qsizetype(chosen.name.size())));
                ASSERT_TRUE(run_loop_until([&] { return chart->ground_colour() == now; }, 5000));
                run_events_for(50);
                expect_lines_read(w, chart, *m);
            }
            // The saved list keeps the colours the indicators come with, not a shade of one ground.
            saved = m->get_serializable_configs();
            for (const indicators::OrderedConfig& entry : saved) {
                if (entry.value("name") == "MACD") {
                    EXPECT_EQ(entry.value("signal_color").toString().toStdString(), "#ffffff00");
                } else if (entry.value("name") == "RSI") {
                    EXPECT_EQ(entry.value("rsi_upper_color").toString().toStdString(), "#ffbbbbbb");
                }
            }
            charts_window.reset();
            flush();
        }
        // A restart in the next theme restores them from the saved list.
        const ThemeEntry& next = THEMES[size_t((&made_in - THEMES.data() + 1) % THEMES.size())];
        SCOPED_TRACE("restored in " + std::string(next.name));
        const auto [w, chart, ground] = themed_chart(next);
        auto* m = dynamic_cast<indicators::IndicatorManager*>(chart->indicator_manager());
        ASSERT_NE(m, nullptr);
        m->load_and_add_indicators(saved);
        chart->update_plot();
        flush();
        run_events_for(50);
        ASSERT_EQ(pane_lines(*m).size(), 5u);
        expect_lines_read(w, chart, *m);
        charts_window.reset();
        flush();
    }
}

// The replay bar's speed value, read from its pixels revealed and as the bar rests faded, in the
// shade of the theme chosen last: after every switch from any theme to any other.
TEST_F(ChartToolsLookTest, TheReplaySpeedValueReadsAfterEveryThemeSwitch) {
    ChartsWindow& w = themed_window("Midnight");
    w.replay_speed_slider()->setValue(10);
    QLabel* value = w.speed_value_text();
    ASSERT_EQ(value->text(), "x10");
    for (const ThemeEntry& from : THEMES)
        for (const ThemeEntry& to : THEMES) {
            if (from.name == to.name) continue;
            SCOPED_TRACE(std::string(from.name) + " then " + std::string(to.name));
            w.apply_theme(QString::fromUtf8(from.name.data(), qsizetype(from.name.size())));
            flush();
            w.apply_theme(QString::fromUtf8(to.name.data(), qsizetype(to.name.size())));
            flush();
            const QImage with = value->grab().toImage().convertToFormat(QImage::Format_RGB32);
            value->setText(QString());
            const QImage without = value->grab().toImage().convertToFormat(QImage::Format_RGB32);
            value->setText(QStringLiteral("x10"));
            const Ink ink = ink_between(with, without);
            ASSERT_TRUE(ink.drawn);
            EXPECT_EQ(ink.ground, QColor(to.colours.chart_bg.data())) << describe(ink);
            EXPECT_GE(ink.ratio, 4.5) << describe(ink);
            const Ink faded{true, blended(ink.ground, ink.ink, REPLAY_OVERLAY_DIMMED_OPACITY), ink.ground,
                            contrast_ratio(blended(ink.ground, ink.ink, REPLAY_OVERLAY_DIMMED_OPACITY), ink.ground)};
            EXPECT_GE(faded.ratio, 3.0) << "at rest " << describe(faded);
        }
    // A held line's slowed speed on show stays the one shown through a switch.
    w.chart_host()._update_speed_value_label(7);
    w.apply_theme(QStringLiteral("Ocean Mist"));
    flush();
    EXPECT_EQ(value->text(), "x7");
}

}  // namespace
}  // namespace tessaro::test

namespace tessaro::test {
namespace {

// The replay bar's three media buttons, their icons read from the pixels in every theme with the
// bar revealed: at rest (the pointer over the bar's caption), under the pointer and pressed there.
// Each reads at 3:1 on the fill it stands on in that look (under the pointer the bar's dark hover
// fill, also over a light theme's buttons).
TEST_F(ChartToolsLookTest, TheReplayButtonsIconsReadAtRestUnderThePointerAndPressedAndLookDisabledInEveryTheme) {
    for (const ThemeEntry& entry : THEMES) {
        SCOPED_TRACE(std::string(entry.name));
        // Without the deposit control, whose lock leaves one candle back disabled.
        ChartsWindow& w = themed_window(std::string(entry.name).c_str(), "lock_funding = False\n");
        auto* bar = qobject_cast<ReplayControlsOverlay*>(w.replay_controls_overlay());
        ASSERT_NE(bar, nullptr);
        ASSERT_TRUE(run_loop_until([&] { return bar->isVisible(); }, 5000));
        const auto revealed = [&] {
            return run_loop_until([&] { return bar->_opacity_effect->opacity() == REPLAY_OVERLAY_REVEALED_OPACITY; }, 5000);
        };
        for (QPushButton* button : {w.rewind_button(), static_cast<QPushButton*>(w.run_pause_button()), w.forward_button()}) {
            SCOPED_TRACE(button->toolTip().toStdString());
            ASSERT_TRUE(button->isEnabled());
            const QRect r(button->mapTo(&w, QPoint(0, 0)), button->size());
            const auto read = [&] {
                const QImage with = w.grab(r).toImage().convertToFormat(QImage::Format_RGB32);
                const QIcon icon = button->icon();
                button->setIcon(QIcon());
                const QImage without = w.grab(r).toImage().convertToFormat(QImage::Format_RGB32);
                button->setIcon(icon);
                return ink_between(with, without);
            };
            QTest::mouseMove(w.speed_caption(), w.speed_caption()->rect().center());
            ASSERT_TRUE(revealed());
            ASSERT_FALSE(button->underMouse());
            const Ink rest = read();
            QTest::mouseMove(button, button->rect().center());
            ASSERT_TRUE(button->underMouse());
            const Ink under = read();
            QTest::mousePress(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
            ASSERT_TRUE(button->isDown());
            const Ink pressed = read();
            // Let go beside the button: nothing is clicked.
            QTest::mouseRelease(button, Qt::LeftButton, Qt::NoModifier, QPoint(-20, -20));
            ASSERT_FALSE(button->isDown());
            for (const auto& [look, ink] : {std::pair{"at rest", rest}, std::pair{"under the pointer", under}, std::pair{"pressed", pressed}}) {
                EXPECT_TRUE(ink.drawn) << look;
                EXPECT_GE(ink.ratio, 3.0) << look << ": " << describe(ink);
            }
            // Disabled (a challenge's rewind, play during a margin call) the glyph is plainly
            // fainter than the live one beside it: a trader must not take it for a live button.
            QTest::mouseMove(w.speed_caption(), w.speed_caption()->rect().center());
            ASSERT_TRUE(revealed());
            button->setEnabled(false);
            const Ink disabled = read();
            button->setEnabled(true);
            EXPECT_TRUE(disabled.drawn);
            EXPECT_LT(disabled.ratio, 2.0) << "disabled: " << describe(disabled) << "; at rest: " << describe(rest);
        }
        // Off the bar before the next theme's window opens: a window shown under the pointer
        // takes the widget there as under it, and no move away tells it otherwise.
        QTest::mouseMove(&w, QPoint(5, 5));
    }
}

}  // namespace
}  // namespace tessaro::test

namespace tessaro::test {
namespace {

// A restart of the window: the first one's chart windows, drawings and tabs saved at its close,
// the next one's restored from them after the load of the same ticks.
class ChartToolsRestartTest : public ChartToolsLookTest {
protected:
    void SetUp() override {
        ChartToolsLookTest::SetUp();
        ASSERT_TRUE(state.isValid());
        env = std::make_unique<ScopedEnv>("LOCALAPPDATA", state.path());
    }
    void TearDown() override {
        ChartToolsLookTest::TearDown();
        env.reset();
    }
    // The window closes with its saves, and the next one comes back from them at the same size.
    ChartsWindow& restarted(ChartsWindow& before) {
        EXPECT_TRUE(before._save_workspace_file(true, true)) << "the workspace is written";
        before.save_symbol_state_for_current_file(true);
        before.save_config();
        charts_window.reset();
        flush();
        ChartsWindow& w = make_charts_window();
        w.showNormal();
        w.resize(1366, 768);
        load(w, two_days());
        w.processor()->set_current_file(data_file);
        set_start(w, at(2024, 3, 5));
        w.restore_after_load();
        EXPECT_TRUE(run_loop_until([&] { return !w.restore_runs().under_way(); }, 20000));
        flush();
        run_events_for(200);
        return w;
    }

    QString data_file = "/data/XAUUSD_ticks.parquet";
    QTemporaryDir state;
    std::unique_ptr<ScopedEnv> env;
};

// The replay controls float over the chart area wherever its windows stand. With the chart windows
// restored, not maximised, and the chart area shortened by the statistics, a long's and a short's
// tags drawn where the controls float stay clear of them: when the statistics close and open
// again (the chart window keeps its size, the controls move over it), when the chart window is
// dragged under them, and after a restart, whose last step opens the statistics again once the
// tools are back on a chart that is not the active one.
TEST_F(ChartToolsRestartTest, APositionToolsTagsStayClearOfTheControlsWithRestoredChartWindowsAndAfterARestart) {
    ChartsWindow& before = themed_window("Mint Minimal");
    before.processor()->set_current_file(data_file);
    // A second chart, small in a corner, is the active one at the close.
    tick_timeframe(before, "M5");
    before.add_new_chart();
    flush();
    ASSERT_EQ(before.chart_list().size(), 2u);
    QMdiSubWindow* sub = window_of(before.chart_list().front());
    QMdiSubWindow* corner = window_of(before.chart_list().back());
    ASSERT_TRUE(sub && corner);
    sub->showNormal();
    sub->setGeometry(QRect(QPoint(0, 0), before.chart_area()->viewport()->size() - QSize(60, 20)));
    corner->showNormal();
    corner->setGeometry(QRect(0, 0, 320, 140));
    before.chart_area()->setActiveSubWindow(sub);
    flush();
    run_events_for(100);
    QWidget* controls = before.replay_controls_overlay();
    ASSERT_TRUE(controls->isVisible());

    const auto tags_clear = [](ChartsWindow& w, const char* when) {
        SCOPED_TRACE(when);
        QWidget* bar = w.replay_controls_overlay();
        ASSERT_TRUE(bar->isVisible());
        ChartWidget* chart = w.chart_list().front();
        ASSERT_FALSE(window_of(chart)->isMaximized());
        auto* drawings = dynamic_cast<drawing::ChartDrawingManager*>(chart->drawing_manager());
        ASSERT_NE(drawings, nullptr);
        ASSERT_EQ(drawings->objects.size(), 2u) << "the tools on the first chart";
        QGraphicsView* view = chart->plot_widget();
        const QPoint top_left = view->viewport()->mapFromGlobal(bar->mapToGlobal(QPoint(0, 0)));
        const QRectF over = view->mapToScene(QRect(top_left, bar->size())).boundingRect();
        for (const drawing::DrawingObjectPtr& drawn : drawings->objects)
            for (QGraphicsObject* item : {drawn->tp_label.data(), drawn->entry_label.data(), drawn->sl_label.data()}) {
                const auto* tag = qobject_cast<plot::TextItem*>(item);
                ASSERT_NE(tag, nullptr);
                EXPECT_TRUE(tag->isVisible()) << tag->toPlainText().toStdString();
                EXPECT_FALSE(tag->sceneBoundingRect().intersects(over))
                    << "the replay controls cover \"" << tag->toPlainText().toStdString() << "\"";
            }
    };
    const int statistics = before.bottom_tabs()->indexOf(before.stats_view());
    QTabBar* tabs = before.bottom_tabs()->tabBar();
    const auto open_tab = [&](int index) {
        QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(index).center());
        flush();
        run_events_for(200);
        ASSERT_EQ(before.bottom_tabs()->currentIndex(), index);
    };
    open_tab(statistics);
    // The chart at the replay's point, as the restart's last step puts the active chart.
    before._snap_chart_to_replay_anchor(before.chart_list().front(), true);
    flush();
    run_events_for(100);
    // Drawn with a tag of each tool where the controls float over the shortened chart area.
    const auto draw = [&](const char* mode, QPointF from, QPointF to) {
        ChartWidget* chart = before.chart_list().front();
        QGraphicsView* view = chart->plot_widget();
        const QPointF at_bar = view->mapToScene(view->viewport()->mapFromGlobal(controls->mapToGlobal(controls->rect().center())));
        const QRectF plot = chart->candle_plot()->getViewBox()->sceneBoundingRect();
        const auto at = [&](QPointF shift) {
            return view->mapFromScene(at_bar + QPointF(shift.x() * plot.width(), shift.y() * plot.height()));
        };
        QTest::mouseClick(palette_button(before, QString::fromLatin1(mode)), Qt::LeftButton);
        const QPoint a = at(from), b = at(to);
        QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, a);
        for (int step = 1; step <= 8; ++step) QTest::mouseMove(view->viewport(), a + (b - a) * step / 8);
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, b);
        flush();
        run_events_for(100);
    };
    draw("Long Position", {-0.03, 0.08}, {0.03, 0.0});
    draw("Short Position", {0.06, -0.01}, {0.12, 0.04});
    tags_clear(before, "drawn");
    open_tab(0);
    tags_clear(before, "the statistics closed");
    open_tab(statistics);
    tags_clear(before, "the statistics opened again");

    // The chart window dragged down by its title bar: the tags above the controls come under them.
    const QPoint title(sub->width() / 2, 8);
    QTest::mouseMove(sub, title);
    ASSERT_TRUE(run_loop_until([&] { return sub->underMouse(); }, 5000));
    QTest::mousePress(sub, Qt::LeftButton, Qt::NoModifier, title);
    // The window follows the pointer: each step is 5 px below where the pointer is held on it.
    for (int step = 1; step <= 8; ++step) QTest::mouseMove(sub, title + QPoint(0, 5));
    QTest::mouseRelease(sub, Qt::LeftButton, Qt::NoModifier, title);
    flush();
    run_events_for(200);
    ASSERT_EQ(sub->pos(), QPoint(0, 40)) << "the drag moves the window";
    tags_clear(before, "the chart window dragged under the controls");
    sub->move(0, 0);
    before.chart_area()->setActiveSubWindow(corner);
    flush();
    run_events_for(200);

    ChartsWindow& after = restarted(before);
    ASSERT_EQ(after.chart_list().size(), 2u);
    ASSERT_EQ(after.bottom_tabs()->currentIndex(), statistics);
    tags_clear(after, "after the restart");
}

}  // namespace
}  // namespace tessaro::test
