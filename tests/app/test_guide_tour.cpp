// The guided tour: the step card's read rule and placement, the 26 steps with their fallbacks,
// the end of a tour, the pulsing frame, the updated-tour offer and the help centre.

#include "chart_window_fixtures.h"

#include "common/screen_fit.h"
#include "app/guide/guide_tooltip.h"
#include "drawing/draggable_popup.h"
#include "platform/ini/ini_text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMessageBox>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextBrowser>
#include <QToolButton>

namespace tessaro::test {
namespace {

// Checks the tour at two levels: the step card alone on a bare parent widget, then the whole tour
// in a real window. This window counts mission checks instead of running them, so a test can see
// whether and when the end of a tour asks for one. The window tests build it through the fixture,
// start the tour and advance by ticking the read box before clicking, then compare the card, the
// frame and the settings file. Modal dialogs are replaced by callbacks that read them and may
// press their buttons, so the calls that open them return without a user.
class TourWindow : public ChartsWindow {
public:
    using ChartsWindow::ChartsWindow;
    int mission_checks = 0;
    int tours = 0;
    void _schedule_startup_mission_if_ready() override { ++mission_checks; }
};

class GuideTest : public ChartWindowTest {
protected:
    // Each call replaces the window held by the fixture, so a reference from an earlier call is
    // dead afterwards. The exposure check is an EXPECT because a gtest ASSERT cannot be used in a
    // function that returns a value.
    TourWindow& tour_window() {
        charts_window = std::make_unique<TourWindow>(options());
        auto& w = static_cast<TourWindow&>(*charts_window);
        w.resize(1400, 900);
        w.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
        return w;
    }
    // Ticks the read box and asks for the next step.
    static void next(VavororeZiz& w) {
        // The order matters: the button is disabled until the box is ticked, and click() on a
        // disabled button does nothing. The box has to be ticked anew for each step because
        // showing a step clears it.
        w.guide_card()->read_check->setChecked(true);
        w.guide_card()->next_btn->click();
    }
};

TEST(GuideTooltipCard, ReadBoxGatesTheNextButton) {
    QWidget parent;
    parent.resize(800, 600);
    parent.show();
    GuideTooltip tip(&parent);
    QSignalSpy spy(&tip, &GuideTooltip::next_requested);
    EXPECT_FALSE(tip.isVisible());
    EXPECT_EQ(tip.next_btn->text(), QStringLiteral("Xem tiếp  →"));
    // With no target at all the card still appears; the last argument marks the final step and
    // changes the button's text from next to finish.
    tip.show_below(nullptr, QStringLiteral("<b>A</b>"), true);
    EXPECT_TRUE(tip.isVisible());
    EXPECT_EQ(tip.message_label->text(), QStringLiteral("<b>A</b>"));
    EXPECT_EQ(tip.next_btn->text(), QStringLiteral("Hoàn tất  ✓"));
    EXPECT_FALSE(tip.next_btn->isEnabled());
    EXPECT_EQ(tip.next_btn->toolTip(), QStringLiteral("Hãy tích 'Đã đọc' trước khi xem bước tiếp theo"));
    // Emitting the signal directly gets past the disabled state, so a spy count of 0 proves that
    // the handler checks the box itself.
    QMetaObject::invokeMethod(tip.next_btn, "clicked");  // the button is disabled: the box decides
    EXPECT_EQ(spy.count(), 0);
    tip.read_check->setChecked(true);
    EXPECT_TRUE(tip.next_btn->isEnabled());
    EXPECT_EQ(tip.next_btn->toolTip(), QStringLiteral("Sang bước hướng dẫn tiếp theo"));
    tip.next_btn->click();
    EXPECT_EQ(spy.count(), 1);
    tip.show_below(nullptr, QStringLiteral("B"), false);
    EXPECT_FALSE(tip.read_check->isChecked());
    EXPECT_FALSE(tip.next_btn->isEnabled());
    EXPECT_EQ(tip.next_btn->text(), QStringLiteral("Xem tiếp  →"));
    EXPECT_GE(tip.width(), 340);
    EXPECT_LE(tip.width(), 470);
    // The mask still spans the full card although its corners are cut, so no edge is lost.
    EXPECT_EQ(tip.mask().boundingRect().size(), tip.size());
    EXPECT_FALSE(tip.mask().contains(QPoint(0, 0)));  // the corners are cut away
}

TEST(GuideTooltipCard, NothingVisibleChangesNothing) {
    QWidget parent;
    GuideTooltip tip(&parent);
    QWidget hidden;
    // A target that is given but not visible differs from a null one: the call returns with the
    // card hidden and its text untouched.
    tip.show_below(&hidden, QStringLiteral("X"));
    EXPECT_FALSE(tip.isVisible());
    EXPECT_TRUE(tip.message_label->text().isEmpty());
}

TEST(GuideTooltipCard, PlacedBelowTheTargetInsideTheParent) {
    QWidget parent;
    parent.setGeometry(100, 100, 900, 700);
    struct Case {
        const char* name;
        QRect target;  // in the parent
        int width_of_parent;
    };
    const Case cases[] = {
        {"centred below", {300, 100, 200, 30}, 900},
        {"narrow target", {300, 100, 20, 30}, 900},
        {"right edge", {860, 100, 40, 30}, 900},
        {"bottom edge", {300, 680, 200, 20}, 900},
        {"small parent", {10, 10, 50, 20}, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The last case shrinks the parent to 300 x 120, narrower than the card's least width of
        // 340, so the card cannot fit inside.
        parent.resize(c.width_of_parent, c.width_of_parent == 300 ? 120 : 700);
        QWidget target(&parent);
        target.setGeometry(c.target);
        target.show();
        parent.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&parent));
        GuideTooltip tip(&parent);
        tip.show_below(&target, QStringLiteral("Một bước của tour"));
        // The card's position is in screen coordinates, while the expected values below are
        // relative to the parent.
        const QPoint at = parent.mapFromGlobal(tip.pos());
        // The centring offset never goes negative. For a card 340 wide even the 200 wide target
        // gives 100 - 170 = -70, held at 0, so the card starts at the target's left edge, x 300.
        const int x = std::max(0, c.target.width() / 2 - tip.width() / 2) + c.target.x();
        // QRect::bottom() is the last row inside the rectangle, so 1 is added to reach the edge
        // before the gap of 18: 100 + 30 + 18 = 148.
        const int y = c.target.bottom() + 1 + 18;
        // The outer max wins when both margins cannot be kept. With a card 340 wide, the target at
        // x 860 gives 900 - 340 - 14 = 546, while the 300 wide parent gives -54 and so 14.
        EXPECT_EQ(at.x(), std::max(14, std::min(x, parent.width() - tip.width() - 14)));
        EXPECT_EQ(at.y(), std::max(14, std::min(y, parent.height() - tip.height() - 14)));
    }
}

TEST_F(GuideTest, TourRunsTwentySixStepsAndRecordsItsEnd) {
    TourWindow& w = tour_window();
    w.start_new_user_guide();
    ASSERT_EQ(w.guide_tour_steps().size(), 26u);
    EXPECT_EQ(w.guide_tour_steps()[0].widget.data(), static_cast<QWidget*>(w.data_selector()));
    // The step points at the "Objects" button if the palette has one, and otherwise at the palette
    // itself. Both outcomes are tested, the second by emptying the button list and starting the
    // tour again.
    QWidget* objects = w.drawing_palette();
    for (const auto& [name, button] : *w.drawing_palette_buttons())
        if (name == QLatin1String("Objects")) objects = button;
    EXPECT_EQ(w.guide_tour_steps()[11].widget.data(), objects);
    const DrawingButtons kept = *w.drawing_palette_buttons();
    w.drawing_palette_buttons()->clear();
    w.start_new_user_guide();
    EXPECT_EQ(w.guide_tour_steps()[11].widget.data(), static_cast<QWidget*>(w.drawing_palette()));  // no "Objects" button
    *w.drawing_palette_buttons() = kept;
    EXPECT_EQ(w.guide_tour_steps()[16].widget.data(), w.training_manager_button() ? static_cast<QWidget*>(w.training_manager_button())
                                                               : static_cast<QWidget*>(w.settings_button()));
    EXPECT_TRUE(w.guide_tour_steps()[16].msg.contains(QStringLiteral("<span style='color:#67e8f9;'><b>")));
    // Follows this tour's card without owning it and turns null once the card is deleted, which is
    // checked after the next tour starts.
    QPointer<GuideTooltip> first = w.guide_card();
    for (int n = 1; n <= 26; ++n) {
        ASSERT_TRUE(w.guide_card()->isVisible()) << n;
        EXPECT_TRUE(w.guide_card()->message_label->text().contains(QStringLiteral("BƯỚC %1/26").arg(n)));
        EXPECT_EQ(w.guide_card()->next_btn->text(), n == 26 ? QStringLiteral("Hoàn tất  ✓") : QStringLiteral("Xem tiếp  →"));
        QWidget* target = w.guide_tour_steps()[static_cast<size_t>(n - 1)].widget;
        // A frame is expected exactly when the step's target exists and is visible, so the loop
        // holds whichever buttons this window shows.
        EXPECT_EQ(w.guide_highlight() != nullptr, target && target->isVisible()) << n;
        next(w);
    }
    // The step index counts from 0, so 26 is one past the last step, shown as 26/26 at index 25.
    EXPECT_EQ(w.guide_step(), 26);
    EXPECT_FALSE(w.guide_card()->isVisible());
    EXPECT_FALSE(w.guide_highlight());
    QLabel* done = nullptr;
    for (QLabel* label : w.findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
        if (label->text().contains(QStringLiteral("HOÀN TẤT!"))) done = label;
    ASSERT_TRUE(done);
    EXPECT_EQ(done->x(), w.width() / 2 - done->width() / 2);
    EXPECT_EQ(done->y(), w.height() / 2 - done->height() / 2);
    // Read back from disk rather than from the window, so the end of the tour must already have
    // been written.
    const ini::IniFile file = ini::read_ini_file(settings_path(), ini::Dialect{}).document;
    EXPECT_EQ(file.get("Settings", "has_shown_guide"), QStringLiteral("True"));
    EXPECT_EQ(file.get("Settings", "guide_version"), QStringLiteral("3"));
    EXPECT_EQ(file.get("Settings", "guide_prompt_version"), QStringLiteral("3"));

    // A new tour replaces the old card and cancels the ended tour's mission check.
    w.start_new_user_guide();
    flush();
    EXPECT_FALSE(first);
    EXPECT_TRUE(w.guide_card()->message_label->text().contains(QStringLiteral("BƯỚC 1/26")));
    // Long enough for the check to have come due: the next test sees it arrive between 5000 and
    // 6000 after a tour ends.
    run_events_for(6000);
    EXPECT_EQ(w.mission_checks, 0);
}

TEST_F(GuideTest, EndedTourAsksForTheMissionLater) {
    TourWindow& w = tour_window();
    w.start_new_user_guide();
    for (int n = 0; n < 26; ++n) next(w);
    // Nothing may fire by 5000 and one check must have fired by 6000, which brackets the delay
    // without fixing its exact value.
    run_events_for(5000);
    EXPECT_EQ(w.mission_checks, 0);
    run_events_for(1000);
    EXPECT_EQ(w.mission_checks, 1);
}

TEST_F(GuideTest, HiddenTargetFallsBackWithoutHighlight) {
    TourWindow& w = tour_window();
    w.settings_button()->hide();
    w.start_new_user_guide();
    while (w.guide_step() < 12) next(w);  // step 13: the settings button
    // The frame of the step before must be gone as well, not left around its old target.
    EXPECT_FALSE(w.guide_highlight());
    EXPECT_TRUE(w.guide_card()->isVisible());
}

TEST_F(GuideTest, HighlightFramesTheTargetAndOnlyOne) {
    TourWindow& w = tour_window();
    w.highlight_widget(w.data_selector());
    // The second call has to replace the first frame. The colour's alpha of 5 is not used: the
    // border is drawn with 180, so a faint colour still gives a clear frame.
    w.highlight_widget(w.update_chart_button(), QColor(10, 20, 30, 5));
    flush();
    const auto overlays = w.findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
    int frames = 0;
    for (QLabel* label : overlays) frames += label->styleSheet().contains(QStringLiteral("border: 4px solid"));
    EXPECT_EQ(frames, 1);
    ASSERT_TRUE(w.guide_highlight());
    // Mapped through the screen because the button may sit inside nested containers, while the
    // frame is a direct child of the window.
    const QPoint at = w.mapFromGlobal(w.update_chart_button()->mapToGlobal(QPoint(0, 0)));
    EXPECT_EQ(w.guide_highlight()->geometry(),
              QRect(at.x() - 4, at.y() - 4, w.update_chart_button()->width() + 8, w.update_chart_button()->height() + 8));
    EXPECT_TRUE(w.guide_highlight()->styleSheet().contains(QStringLiteral("rgba(10, 20, 30, 180)")));
    EXPECT_TRUE(w.guide_highlight()->styleSheet().contains(QStringLiteral("border-radius: 8px")));
    EXPECT_TRUE(w.guide_highlight()->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_TRUE(qobject_cast<QGraphicsOpacityEffect*>(w.guide_highlight()->graphicsEffect()));
    auto* animation = qobject_cast<QPropertyAnimation*>(w.guide_highlight_animation());
    ASSERT_TRUE(animation);
    EXPECT_EQ(animation->state(), QAbstractAnimation::Running);
    // A loop count of -1 repeats until the animation is stopped, so it must end together with the
    // frame.
    EXPECT_EQ(animation->loopCount(), -1);
    EXPECT_EQ(animation->duration(), 1000);
    w.remove_highlight();
    // The second call finds nothing left to remove and must do no harm.
    w.remove_highlight();
    flush();
    EXPECT_FALSE(w.guide_highlight());
    EXPECT_FALSE(w.guide_highlight_animation());
}

TEST_F(GuideTest, OfferRecordsItselfAndStartsTheTourOnlyWhenChosen) {
    for (const bool view : {false, true}) {
        // Written anew in each pass, since the offer in the first pass has already raised the
        // stored number to 3.
        write_settings("[Settings]\nguide_prompt_version = 2\n");
        TourWindow& w = tour_window();
        QStringList buttons;
        w.set_dialog(&WindowDialogs::exec_guide_offer, [&](QMessageBox& box) {
            for (QAbstractButton* b : box.buttons()) buttons << b->text();
            EXPECT_EQ(box.defaultButton()->text(), QStringLiteral("Xem hướng dẫn mới"));
            box.show();
            // Return presses the default button, the one that starts the tour; Escape counts as
            // putting it off.
            QTest::keyClick(&box, view ? Qt::Key_Return : Qt::Key_Escape);
        });
        EXPECT_EQ(w.offer_updated_guide(), view);
        EXPECT_EQ(buttons, (QStringList{QStringLiteral("Xem hướng dẫn mới"), QStringLiteral("Để sau")}));
        // Recorded in both passes, so an offer that was put off counts as made just like one that
        // was taken.
        EXPECT_EQ(ini::read_ini_file(settings_path(), ini::Dialect{}).document.get("Settings", "guide_prompt_version"),
                  QStringLiteral("3"));
        EXPECT_FALSE(w.guide_card());  // the tour starts from a timer, after the offer has returned
        run_events_for(150);
        EXPECT_EQ(static_cast<bool>(w.guide_card()), view);
    }
}

TEST_F(GuideTest, HelpCentreStartsTheTourOnlyFromItsGuideButton) {
    for (const char* button : {"HelpRunGuide", "HelpClose", ""}) {
        // A fresh window for each way of closing, so a guide card from an earlier pass cannot
        // satisfy the check at the end.
        TourWindow& w = tour_window();
        QSize size;
        QString html;
        w.set_dialog(&WindowDialogs::exec_help_center, [&](QDialog& dialog) {
            size = dialog.size();
            html = dialog.findChild<QTextBrowser*>()->toHtml();
            dialog.show();
            // A named button is clicked; without a name the dialog is closed by Escape. Either way
            // it must have hidden itself by the time the callback ends.
            if (*button) dialog.findChild<QPushButton*>(QString::fromLatin1(button))->click();
            else QTest::keyClick(&dialog, Qt::Key_Escape);
            EXPECT_FALSE(dialog.isVisible());
        });
        w.show_app_help_center();
        EXPECT_EQ(size, opened_size(QSize(980, 760), {}, &w));
        EXPECT_TRUE(html.contains(QStringLiteral("13. Phím tắt quan trọng")));
        // Wrapped in QByteArray to compare the characters; two plain char pointers would compare
        // addresses.
        EXPECT_EQ(static_cast<bool>(w.guide_card()), QByteArray(button) == "HelpRunGuide") << button;
    }
}

TEST_F(GuideTest, EnglishTourAndHelpCentre) {
    // Set before the window is built, so the window and the tour both start in English.
    set_ui_language(QStringLiteral("en"));
    TourWindow& w = tour_window();
    w.start_new_user_guide();
    EXPECT_TRUE(w.guide_card()->message_label->text().contains(QStringLiteral("STEP 1/26"))) << w.guide_card()->message_label->text().toStdString();
    EXPECT_TRUE(w.guide_card()->message_label->text().contains(QStringLiteral("<b>Data</b>")));
    EXPECT_EQ(w.guide_card()->next_btn->text(), QStringLiteral("Next  →"));
    QString html, title;
    // This callback only reads the dialog and never shows it, so the title and text must be
    // complete by the time it is handed over.
    w.set_dialog(&WindowDialogs::exec_help_center, [&](QDialog& dialog) {
        title = dialog.windowTitle();
        html = dialog.findChild<QTextBrowser*>()->toHtml();
    });
    w.show_app_help_center();
    EXPECT_EQ(title, QStringLiteral("Tessaro Help Center"));
    EXPECT_TRUE(html.contains(QStringLiteral("13. Important Shortcuts")));
}

}  // namespace
}  // namespace tessaro::test
