// A window's scrolling body: the window opens showing the whole content where the screen is tall
// enough (a top-level window would otherwise stop at two thirds of the screen), and stays on the
// screen, scrolling the rest, where it is not.

#include "widgets/whole_content_scroll_area.h"

#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

TEST(WholeContentScrollArea, WindowShowsTheWholeContentOrStaysOnTheScreenAndScrolls) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case {
        const char* name;
        int content_height;
        bool scrolls;
    } cases[] = {
        {"three quarters of the screen", screen.height() * 3 / 4, false},
        {"taller than the screen", screen.height() * 3 / 2, true},
    };
    for (const Case& c : cases) {
        QDialog dialog;
        dialog.setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
        auto* content = new QWidget;
        auto* body = new QWidget;
        body->setFixedSize(300, c.content_height);
        (new QVBoxLayout(content))->addWidget(body);
        content->layout()->setContentsMargins(0, 0, 0, 0);
        auto* layout = new QVBoxLayout(&dialog);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* area = new WholeContentScrollArea(content);
        layout->addWidget(area);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog)) << c.name;
        EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.height() > screen.height() * 2 / 3; }, 10000)) << c.name;
        QCoreApplication::processEvents();
        EXPECT_TRUE(screen.contains(dialog.frameGeometry())) << c.name;
        EXPECT_EQ(area->verticalScrollBar()->maximum() > 0, c.scrolls) << c.name;
        if (!c.scrolls) {
            EXPECT_GE(area->viewport()->height(), c.content_height) << c.name;
        }
        EXPECT_GE(area->viewport()->width(), 300) << c.name;
    }
}

}  // namespace
}  // namespace tessaro
