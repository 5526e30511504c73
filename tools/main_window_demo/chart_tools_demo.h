#pragma once
// The chart's tools drawn on the sample file's chart as a trader draws them: the RSI and MACD
// panes through the indicator list, a note with the note tool, a long and a short position, a
// triangle and an up arrow with the palette and the mouse; with "stats" the statistics tab is
// opened after them, with "drag" the long position is dragged by its body; with "edges" a long
// note and three positions are drawn at the plot's edges, then the statistics are opened.

#include "chart/chart_widget.h"
#include "indicators/dialog/indicator_dialog.h"
#include "platform/plot/layout_widget.h"
#include "platform/plot/plot_item.h"
#include "platform/plot/view_box.h"
#include "widgets/custom_popup.h"
#include "demo_scenes.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

namespace chart_tools_demo {

inline void draw(tessaro::demo::DemoWindow& window, const QString& what) {
    using namespace tessaro;
    if (window.chart_list().empty()) return;
    ChartWidget* chart = window.chart_list().front();
    // The greeting of the load stands over the chart: read, it goes.
    for (CustomPopup* popup : window.findChildren<CustomPopup*>()) popup->close();
    window.activateWindow();
    indicators::set_dialog_runner([](indicators::IndicatorDialog&) { return int(QDialog::Accepted); });
    for (const char* name : {"RSI", "MACD"}) window.indicator_selector()->setCurrentText(QString::fromLatin1(name));
    indicators::set_dialog_runner({});
    demo::settle();

    QWidget* view = chart->plot_widget()->viewport();
    const QRectF plot = chart->candle_plot()->getViewBox()->sceneBoundingRect();
    const auto at = [&](double x, double y) {
        return chart->plot_widget()->mapFromScene(QPointF(plot.left() + x * plot.width(), plot.top() + y * plot.height()));
    };
    const auto tool = [&](const char* mode) {
        for (const auto& [name, button] : *window.drawing_palette_buttons())
            if (name == QLatin1String(mode)) QTest::mouseClick(button, Qt::LeftButton);
    };
    const auto drag = [&](QPoint from, QPoint to) {
        QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, from);
        for (int step = 1; step <= 8; ++step) QTest::mouseMove(view, from + (to - from) * step / 8);
        QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, to);
        demo::settle(100);
    };
    const auto click = [&](QPoint p) {
        QTest::mouseMove(view, p);
        QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, p);
        // Apart in time, so that no two clicks make a double click.
        QTest::qWait(QApplication::doubleClickInterval() + 50);
    };
    if (what.contains(QLatin1String("edges"))) {
        // At the plot's edges: a long note at the left edge, a short near the top, a long and a
        // short where the replay controls float; then the statistics open beneath the chart.
        tool("Note");
        click(at(0.02, 0.6));
        if (auto* editor = chart->findChild<QLineEdit*>()) {
            QTest::keyClicks(editor, QStringLiteral("Vung khang cu manh tuan truoc, cho gia quay lai roi moi vao lenh"));
            QTest::keyClick(editor, Qt::Key_Return);
        }
        tool("Short Position");
        drag(at(0.3, 0.06), at(0.36, 0.1));
        tool("Long Position");
        drag(at(0.47, 0.92), at(0.52, 0.85));
        tool("Short Position");
        drag(at(0.6, 0.86), at(0.66, 0.9));
        QTabBar* tabs = window.bottom_tabs()->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(tabs->count() - 1).center());
        demo::settle(400);
        return;
    }
    tool("Note");
    click(at(0.12, 0.25));
    if (auto* editor = chart->findChild<QLineEdit*>()) {
        QTest::keyClicks(editor, QStringLiteral("Vung khang cu"));
        QTest::keyClick(editor, Qt::Key_Return);
    }
    tool("Long Position");
    drag(at(0.3, 0.55), at(0.38, 0.35));
    tool("Short Position");
    drag(at(0.5, 0.45), at(0.56, 0.48));
    tool("triangle");
    for (const QPoint& p : {at(0.66, 0.3), at(0.76, 0.6), at(0.7, 0.15)}) click(p);
    tool("arrow_up");
    click(at(0.82, 0.7));
    for (int step = 1; step <= 6; ++step) QTest::mouseMove(view, at(0.82 + 0.01 * step, 0.7 - 0.05 * step));
    demo::settle();
    if (what.contains(QLatin1String("drag"))) {
        const QPoint body = at(0.31, 0.5);
        click(at(0.86, 0.4));  // the arrow's head
        drag(body, body + QPoint(60, -30));
    }
    if (what.contains(QLatin1String("stats"))) {
        QTabBar* tabs = window.bottom_tabs()->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(tabs->count() - 1).center());
    }
    demo::settle(400);
}

}  // namespace chart_tools_demo
