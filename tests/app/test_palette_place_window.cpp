// The drawing palette on a trader's desktop, where a window manager frames the main window (a
// title bar above it) and keeps a maximised window where it put it: the palette stands 4 px below
// the top row and 10 px inside its right end, where the X server has both, once the program has
// started and once a restart has put back a saved place of the window; a click on each control of
// the row under the palette's width reaches that control and does its job, and none of them picks
// a drawing tool. Measured as the X server has the windows: the toolkit's own geometry is what it
// last heard or asked for, and a click lands where the X server has the window. The same rows run
// on a bare X server, where nothing frames the window and the start gives it the screen's area.

#include "window_fixtures.h"

#include "app/startup/intro_reveal.h"
#include "drawing/draggable_popup.h"
#include "support/json.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <string>
#include <vector>

namespace tessaro::test {
namespace {

// Counts the events of `types` that reach `target`, spontaneous (from the window system) or the
// program's own.
struct EventCount : QObject {
    EventCount(QWidget* target, std::vector<QEvent::Type> types, bool spontaneous)
        : _types(std::move(types)), _spontaneous(spontaneous) {
        target->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->spontaneous() == _spontaneous &&
            std::find(_types.begin(), _types.end(), event->type()) != _types.end())
            ++count;
        return false;
    }
    int count = 0;

private:
    std::vector<QEvent::Type> _types;
    bool _spontaneous;
};

struct PalettePlace {
    const char* name;
    const char* language;
    // The workspace's window entry a restart puts back; none for the start.
    const char* saved_ui;
    // The size of a saved place that is no maximised window; none otherwise.
    QSize saved_size = {};
};
void PrintTo(const PalettePlace& c, std::ostream* out) { *out << c.name; }

class PalettePlaceOnX11 : public WindowTest, public ::testing::WithParamInterface<PalettePlace> {
protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X display";
        WindowTest::SetUp();
    }

    // The window as the program starts it: maximised as it is built, then revealed with the
    // program's own reveal, whose second focus step has run. The program builds its window for
    // longer than the window manager takes to frame and maximise it: the reveal comes once the
    // window has heard of its frame, as it does there. The reveal asks no place of the framed
    // window (the toolkit takes an asked place at once, as a move of its own): the window manager
    // gave it, and answers another with no change. On a bare X server the reveal gives the
    // window the screen's area itself.
    RecordingWindow& started_window(const char* language) {
        write_settings(QStringLiteral("[Settings]\nui_language = %1\nhas_shown_guide = True\nlevel_based_training = False\n"
                                      "[User]\nprofile = PRO\nsurvey_completed = True\n")
                           .arg(QLatin1String(language)));
        RecordingWindow& w = make_window();
        const bool managed = !qEnvironmentVariableIsEmpty("TESSARO_WINDOW_MANAGER");
        if (managed) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return w.frameGeometry() != w.geometry(); }, WINDOW_SYSTEM_WAIT_MS))
                << "the window manager never framed the window";
        }
        EXPECT_TRUE(window_manager_caught_up());
        EventCount own_places(&w, {QEvent::Move, QEvent::Resize}, /*spontaneous=*/false);
        reveal = std::make_unique<IntroReveal>(nullptr, QString(), QString(), IntroRevealHooks{}, nullptr);
        QObject::connect(&w, &VavororeZiz::startup_ready, reveal.get(), &IntroReveal::_on_main_ready);
        reveal->attach_main_window(&w, w.startup_ready_announced());
        EXPECT_TRUE(QTest::qWaitFor([&] { return reveal->focus_restores >= 2; }, WINDOW_SYSTEM_WAIT_MS))
            << "the reveal's focus steps never ran";
        if (managed) {
            EXPECT_EQ(own_places.count, 0) << "the reveal asked a place of the window the window manager framed";
        } else {
            EXPECT_EQ(w.geometry(), w.screen()->availableGeometry()) << "nothing gave the maximised window the screen";
        }
        return w;
    }

    // The window started, and for a restart the saved place put back as the restore does, once
    // the window manager has done what the window asked and told it.
    RecordingWindow& placed_window(const PalettePlace& c) {
        RecordingWindow& w = started_window(c.language);
        if (c.saved_ui) {
            EXPECT_TRUE(window_manager_caught_up());
            const json::Document workspace = json::parse(std::string(R"({"ui":)") + c.saved_ui + "}");
            w._restore_workspace_ui_state(&workspace);
            if (c.saved_size.isValid()) {
                // A maximised window takes no rectangle: the restore makes it a window of its own
                // size first, whose size the X server then holds.
                EXPECT_TRUE(window_manager_settled(&w));
                EXPECT_FALSE(w.isMaximized()) << "the saved place was asked of a maximised window";
                EXPECT_EQ(on_screen(&w).size(), c.saved_size);
            }
        }
        EXPECT_TRUE(window_manager_settled(&w));
        settle();
        return w;
    }

    // The palette's frame where the X server has it.
    static QRect palette_frame_on_screen(const QWidget* palette) {
        const QRect inner = palette->geometry(), outer = palette->frameGeometry();
        return on_screen(palette).marginsAdded(QMargins(inner.left() - outer.left(), inner.top() - outer.top(),
                                                        outer.right() - inner.right(), outer.bottom() - inner.bottom()));
    }

    // The palette at its home place: its frame 4 px below the row, its right edge 10 px inside the
    // row's, clear of the row.
    static ::testing::AssertionResult at_home(const QWidget* palette, const QWidget* row) {
        const QRect frame = palette_frame_on_screen(palette), row_rect = on_screen(row);
        const auto text = [](const QRect& r) {
            return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
                   std::to_string(r.height());
        };
        if (frame.isEmpty() || row_rect.isEmpty()) return ::testing::AssertionFailure() << "not on the screen";
        if (frame.intersects(row_rect) || frame.top() != row_rect.bottom() + 1 + 4 || frame.right() != row_rect.right() - 10)
            return ::testing::AssertionFailure() << "the palette's frame (" << text(frame) << ") against the top row ("
                                                 << text(row_rect) << ")";
        return ::testing::AssertionSuccess();
    }

    void TearDown() override {
        reveal.reset();
        WindowTest::TearDown();
    }

    std::unique_ptr<IntroReveal> reveal;
};

TEST_P(PalettePlaceOnX11, ThePaletteStandsBelowTheTopRowAndEveryControlOfTheRowTakesItsClick) {
    RecordingWindow& w = placed_window(GetParam());
    drawing::DraggablePopup* palette = w.drawing_palette();
    QWidget* row = w.toolbar_frame();
    ASSERT_TRUE(palette && palette->isVisible() && row);
    ASSERT_EQ(w._drawing_popup_anchor(), row) << "the row is the palette's anchor here (no level bar)";
    EXPECT_TRUE(at_home(palette, row));
    const QRect palette_frame = palette_frame_on_screen(palette);

    // Every control of the row under the palette's width, clicked in its lower part (where the
    // palette stood): the press reaches it and it does its job. Lists, menus and boxes it opens
    // are shut. A control the row shows nothing of at that point (a narrow window's strip scrolls
    // its right end under the end's buttons) is not the palette's to cover.
    std::vector<std::pair<QWidget*, QPoint>> controls;
    for (QWidget* widget : row->findChildren<QWidget*>()) {
        if (!widget->isVisible() || !widget->isEnabled()) continue;
        if (!qobject_cast<QAbstractButton*>(widget) && !qobject_cast<QComboBox*>(widget) && !qobject_cast<QLineEdit*>(widget))
            continue;
        const QRect at = on_screen(widget);
        if (at.right() < palette_frame.left() || at.left() > palette_frame.right()) continue;
        const QPoint lower(at.center().x(), at.top() + at.height() * 3 / 4);
        const QWidget* shown = w.childAt(widget->mapTo(&w, lower - at.topLeft()));
        if (shown == widget) controls.emplace_back(widget, lower);
    }
    ASSERT_GE(controls.size(), 3u) << "the palette's width spans the row's right end";

    // The boxes the clicks open ("Manage Custom Indicators", the settings) are the test's own to shut.
    const BoxesAskedFor opened_by_the_clicks([&w](const QWidget* box) { return box != &w; });
    QStringList opened;
    QTimer shut;
    shut.setInterval(10);
    QObject::connect(&shut, &QTimer::timeout, [&] {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            opened << QString::fromLatin1(popup->metaObject()->className());
            popup->close();
        } else if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != &w) {
            opened << QString::fromLatin1(modal->metaObject()->className());
            modal->close();
        }
    });
    shut.start();
    for (const auto& [control, lower] : controls) {
        auto* button = qobject_cast<QAbstractButton*>(control);
        SCOPED_TRACE(std::string(control->metaObject()->className()) + " \"" +
                     (button ? (button->text().isEmpty() ? button->toolTip() : button->text()) : control->toolTip()).toStdString() +
                     "\"");
        opened.clear();
        const int charts_added = w.count("add_new_chart");
        int clicks = 0;
        if (button) QObject::connect(button, &QAbstractButton::clicked, &shut, [&clicks] { ++clicks; });
        const EventCount presses(control, {QEvent::MouseButtonPress}, /*spontaneous=*/true);
        EXPECT_EQ(click_on_screen(lower), &w) << "the click went to another window";
        settle();
        EXPECT_TRUE(QTest::qWaitFor([&] {
            QWidget* modal = QApplication::activeModalWidget();
            return !QApplication::activePopupWidget() && (!modal || modal == &w);
        }));
        EXPECT_EQ(presses.count, 1) << "the press did not reach it";
        if (auto* tool = qobject_cast<QToolButton*>(control); tool && tool->menu()) {
            EXPECT_TRUE(opened.contains(QStringLiteral("QMenu"))) << "its menu did not open";
        } else if (button) {
            EXPECT_EQ(clicks, 1) << "the button was not clicked";
            if (button == w.add_table_button()) {
                EXPECT_EQ(w.count("add_new_chart"), charts_added + 1);
            }
            if (button == w.settings_button()) {
                EXPECT_FALSE(opened.isEmpty()) << "the settings did not open";
            }
        } else if (qobject_cast<QComboBox*>(control)) {
            EXPECT_FALSE(opened.isEmpty()) << "its list did not open";
        }
        EXPECT_EQ(w.chart_tool_mode(), std::nullopt) << "the click picked a drawing tool";
    }
    shut.stop();
}

// A palette the trader dragged stays where the drag put it, whatever the window manager does
// meanwhile and after a click on the row, until the window moves or changes size, which puts it
// home below the row again.
TEST_P(PalettePlaceOnX11, ADraggedPaletteStaysUntilTheWindowMovesOrChangesSize) {
    RecordingWindow& w = placed_window(GetParam());
    drawing::DraggablePopup* palette = w.drawing_palette();
    QWidget* row = w.toolbar_frame();
    ASSERT_TRUE(palette && palette->isVisible() && row);
    // The window manager's last answer for the window (maximised or put back) has come: one after
    // the drag would move the window, and the palette home with it.
    ASSERT_TRUE(window_manager_settled(&w));
    ASSERT_TRUE(at_home(palette, row));
    const QPoint home = on_screen(palette).topLeft();
    // Dragged by its header in steps, as a hand moves: the palette follows the pointer, which
    // so stays on the header. Each step lands once the window manager has answered the move
    // before it: a late answer puts the palette back where the step before left it, and the
    // next step then starts from there.
    const QPoint step(-30, 10);
    constexpr int STEPS = 10;
    const QPoint by = step * STEPS;
    const QPoint grip = palette->header_label->geometry().center();
    QTest::mousePress(palette->windowHandle(), Qt::LeftButton, {}, grip);
    for (int i = 0; i < STEPS; ++i) {
        QTest::mouseMove(palette->windowHandle(), grip + step);
        ASSERT_TRUE(window_manager_settled(palette));
    }
    QTest::mouseRelease(palette->windowHandle(), Qt::LeftButton, {}, grip);
    ASSERT_TRUE(window_manager_caught_up());
    settle();
    EXPECT_EQ(on_screen(palette).topLeft(), home + by) << "the drag did not put the palette there";
    const QRect row_rect = on_screen(row);
    EXPECT_EQ(click_on_screen(QPoint(row_rect.left() + 2, row_rect.bottom() - 1)), &w);
    ASSERT_TRUE(window_manager_caught_up());
    settle();
    EXPECT_EQ(on_screen(palette).topLeft(), home + by) << "the palette left the place it was dragged to";

    // The window made smaller (a maximised one back to its own size first).
    if (w.isMaximized()) w.showNormal();
    w.resize(w.width() - 120, w.height() - 40);
    EXPECT_TRUE(QTest::qWaitFor([&] { return on_screen(palette).topLeft() != home + by; }, WINDOW_SYSTEM_WAIT_MS))
        << "the palette stayed where it was dragged";
    ASSERT_TRUE(window_manager_caught_up());
    settle();
    EXPECT_TRUE(at_home(palette, row));
}

// The saved places: the one a session whose window had the screen's whole area saved (as the
// toolkit held it under a window manager), and a window the trader made smaller and placed.
constexpr const char* SAVED_MAXIMISED =
    R"({"main_geometry":[0,0,1366,768],"main_maximized":true,"main_fullscreen":false})";
constexpr const char* SAVED_NORMAL =
    R"({"main_geometry":[100,30,1100,700],"main_maximized":false,"main_fullscreen":false})";

INSTANTIATE_TEST_SUITE_P(Starts, PalettePlaceOnX11,
                         ::testing::Values(PalettePlace{"vi_start", "vi", nullptr}, PalettePlace{"en_start", "en", nullptr},
                                           PalettePlace{"vi_saved_maximised", "vi", SAVED_MAXIMISED},
                                           PalettePlace{"en_saved_maximised", "en", SAVED_MAXIMISED},
                                           PalettePlace{"vi_saved_place", "vi", SAVED_NORMAL, QSize(1100, 700)},
                                           PalettePlace{"en_saved_place", "en", SAVED_NORMAL, QSize(1100, 700)}),
                         [](const ::testing::TestParamInfo<PalettePlace>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tessaro::test
