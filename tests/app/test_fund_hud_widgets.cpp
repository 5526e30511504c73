// The fund-challenge bar's painted pieces: the fill bar's clamp, repaint economy and fill, and the
// rotating slot's list handling, slides and resets.

#include "app/fund_challenge/hud_widgets.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QParallelAnimationGroup>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tessaro::detail {
namespace {

// Drives the fill bar and the rotating slot through their public calls and reads back pixels,
// label positions, repaint counts and signals. Bar pixels come from this helper, which paints onto
// a transparent image without the window background, so a sampled pixel holds only what the widget
// drew. The slot tests share a fixture with a shown host and run on real timers, so their waits
// are built from ROTATE_MS and ANIM_MS plus slack. A spy on currentChanged tells a reset or a
// finished slide from an update in place, which emits nothing.
QImage render(QWidget& widget) {
    QImage image(widget.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// ---- SignedFillBar ----

TEST(SignedFillBar, ClampsByModeWithTheUpperBoundFirstAndShowsNaNEmpty) {
    struct Case {
        const char* mode;
        double input;
        double stored;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const Case& c : {Case{"signed", 0.5, 0.5}, Case{"signed", -3.0, -1.0}, Case{"signed", 2.0, 1.0},
                          Case{"positive", -0.4, 0.0}, Case{"positive", 0.7, 0.7}, Case{"positive", 9.0, 1.0},
                          Case{"other", -0.4, 0.0}, Case{"signed", nan, 0.0}, Case{"positive", nan, 0.0}}) {
        SignedFillBar bar(QString::fromLatin1(c.mode));
        // A known value comes first, so a result of 0.0 proves the second call stored it: if NaN
        // were simply ignored, 0.25 would still be there.
        bar.setValue(0.25);
        bar.setValue(c.input);
        EXPECT_DOUBLE_EQ(bar.value(), c.stored) << c.mode << " " << c.input;
    }
}

TEST(SignedFillBar, RepaintsOnlyOnAChangeAboveOneMillionth) {
    SignedFillBar bar;
    EXPECT_EQ(bar.height(), SignedFillBar::HEIGHT_PX);
    EXPECT_EQ(bar.sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    // Half a millionth away from the initial 0.0 is dropped altogether: neither painted nor
    // stored, so the next change is still measured from 0.0.
    bar.setValue(0.0000005);
    EXPECT_EQ(bar.repaint_requests(), 0);
    EXPECT_DOUBLE_EQ(bar.value(), 0.0);
    bar.setValue(0.000002);
    EXPECT_EQ(bar.repaint_requests(), 1);
    // The values alternate between 0.0000020 and 0.0000024. Their gap of 4e-7 stays under the
    // threshold, so a thousand calls add no repaint.
    for (int i = 0; i < 1000; ++i) bar.setValue(0.000002 + (i % 2) * 4e-7);
    EXPECT_EQ(bar.repaint_requests(), 1);
    bar.setTheme();  // colours unchanged, still one repaint
    EXPECT_EQ(bar.repaint_requests(), 2);
    // Only the track is set here; the other colours keep the theme's defaults, which the check on
    // pos_start confirms.
    FillBarTheme track;
    track.track = QStringLiteral("#28313A");
    bar.setTheme(track);
    EXPECT_EQ(bar.track(), QColor("#28313A"));
    EXPECT_EQ(bar.pos_start(), QColor("#2F80ED"));
}

TEST(SignedFillBar, FillsFromTheLeftWithThePairOfItsSignAndMode) {
    FillBarTheme colours;
    colours.track = QStringLiteral("#000000");
    // Start and end of each pair are equal, so the gradient is one flat colour and a pixel can be
    // compared exactly.
    colours.pos_start = colours.pos_end = QStringLiteral("#0000FF");
    colours.neg_start = colours.neg_end = QStringLiteral("#FF0000");
    struct Case {
        const char* mode;
        double value;
        QColor at_quarter;  // x 50 of 200
        QColor at_three_quarters;
    };
    const QColor blue(0, 0, 255), red(255, 0, 0), black(0, 0, 0);
    // The fill is the magnitude times the width of 200: 0.5 ends at x 100 and 0.7 at x 140, so
    // both cover x 50 but not x 150. Signed -3.0 is stored as -1.0 and fills the whole bar.
    // Positive mode paints with the neg pair, hence red for 0.7.
    for (const Case& c : {Case{"signed", 0.5, blue, black}, Case{"signed", -0.5, red, black},
                          Case{"signed", -3.0, red, red}, Case{"positive", 0.7, red, black},
                          Case{"positive", 1.0, red, red}, Case{"positive", -0.4, black, black},
                          Case{"signed", 0.0, black, black}}) {
        SignedFillBar bar(QString::fromLatin1(c.mode));
        bar.setTheme(colours);
        bar.resize(200, SignedFillBar::HEIGHT_PX);
        bar.setValue(c.value);
        const QImage image = render(bar);
        EXPECT_EQ(image.pixelColor(50, 6), c.at_quarter) << c.mode << " " << c.value;
        EXPECT_EQ(image.pixelColor(150, 6), c.at_three_quarters) << c.mode << " " << c.value;
    }
}

// ---- RotatingMetricWidget ----

class RotatingSlot : public ::testing::Test {
protected:
    RotatingSlot() {
        host.resize(400, 40);
        slot.resize(200, 16);
        // Qt holds back resize events for hidden widgets. With the host shown, the slot is visible
        // too and a resize reaches it at once, so tests can read the label geometry on the next
        // line.
        host.show();
    }
    QWidget host;
    // Declared after host so that it is destroyed first and leaves its parent; the other way
    // round, host would try to delete a member.
    RotatingMetricWidget slot{QStringLiteral("fundHudMeta"), &host};
};

TEST_F(RotatingSlot, StartsStillOnADashAndCleansTheList) {
    QSignalSpy changed(&slot, &RotatingMetricWidget::currentChanged);
    EXPECT_EQ(slot.current_label()->text(), QStringLiteral("—"));
    EXPECT_EQ(slot.currentIndex(), 0);
    EXPECT_FALSE(slot.timer_active());
    EXPECT_TRUE(slot.current_label()->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_TRUE(slot.next_label()->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(slot.current_label()->objectName(), QStringLiteral("fundHudMeta"));

    slot.setItems({QStringLiteral("  one  ")});  // same count as the dash: in place, no signal
    EXPECT_EQ(slot.current_label()->text(), QStringLiteral("one"));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_FALSE(slot.timer_active());

    // Two of the four entries are blank and drop out. Going from one text to two changes the
    // count, which resets to index 0, emits and starts the rotation.
    slot.setItems({QStringLiteral(" a "), QString(), QStringLiteral("   "), QStringLiteral("42")});
    EXPECT_EQ(slot.texts(), QStringList({"a", "42"}));
    EXPECT_EQ(slot.current_label()->text(), QStringLiteral("a"));
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.takeFirst().at(0).toInt(), 0);
    EXPECT_TRUE(slot.timer_active());

    slot.setItems({QStringLiteral(" "), QString()});  // all blank: the dash, rotation stopped
    EXPECT_EQ(slot.texts(), QStringList({"—"}));
    EXPECT_EQ(slot.current_label()->text(), QStringLiteral("—"));
    EXPECT_FALSE(slot.timer_active());
    // takeFirst emptied the spy above, so this one signal belongs to the drop from two texts to
    // the dash.
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(RotatingSlot, SlidesEveryIntervalAndUpdatesInPlaceWithoutDelayingTheSlides) {
    slot.setItems({QStringLiteral("first"), QStringLiteral("second")});
    QSignalSpy changed(&slot, &RotatingMetricWidget::currentChanged);
    // The owner hands over fresh texts of the same count more often than the interval.
    QTimer feeder;
    int round = 0;
    QObject::connect(&feeder, &QTimer::timeout, [&] {
        ++round;
        slot.setItems({QStringLiteral("first %1").arg(round), QStringLiteral("second %1").arg(round)});
    });
    // If setItems restarted the rotation timer, a feed this frequent would keep pushing the slide
    // back and the wait below would time out.
    feeder.start(1000);
    ASSERT_TRUE(changed.wait(RotatingMetricWidget::ROTATE_MS + RotatingMetricWidget::ANIM_MS + 1500));
    EXPECT_EQ(changed.takeFirst().at(0).toInt(), 1);
    EXPECT_EQ(slot.currentIndex(), 1);
    EXPECT_EQ(slot.current_label()->geometry().topLeft(), QPoint(0, 0));
    // The spare label is parked one slot height, 16, below the visible area, with its text
    // cleared, ready for the next slide.
    EXPECT_EQ(slot.next_label()->geometry().topLeft(), QPoint(0, 16));
    EXPECT_EQ(slot.next_label()->text(), QString());
    EXPECT_TRUE(slot.current_label()->text().startsWith(QStringLiteral("second")));
    ASSERT_TRUE(changed.wait(RotatingMetricWidget::ROTATE_MS + 1500));
    EXPECT_EQ(changed.takeFirst().at(0).toInt(), 0);
    EXPECT_TRUE(slot.current_label()->text().startsWith(QStringLiteral("first")));
    // Objects released with deleteLater remain children until this event is delivered, so pending
    // deletions are forced through before counting.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(slot.findChildren<QParallelAnimationGroup*>().isEmpty());  // each slide disposed of
}

TEST_F(RotatingSlot, AResetDuringASlideEndsItSoTheIndexNamesTheTextOnShow) {
    slot.setItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    QSignalSpy changed(&slot, &RotatingMetricWidget::currentChanged);
    // Wait until a slide is under way.
    QElapsedTimer clock;
    clock.start();
    while (!slot.animating() && clock.elapsed() < RotatingMetricWidget::ROTATE_MS + 2000) QTest::qWait(5);
    ASSERT_TRUE(slot.animating());
    slot.setItems({QStringLiteral("x"), QStringLiteral("y")});
    // Exactly one signal, carrying 0, means the slide emitted nothing when it started and the
    // reset emitted before setItems returned.
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.takeFirst().at(0).toInt(), 0);
    // A cut slide whose end handler still ran would emit and advance the index within this time.
    QTest::qWait(RotatingMetricWidget::ANIM_MS + 150);  // past the end the cut slide would have had
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(slot.currentIndex(), 0);
    EXPECT_FALSE(slot.animating());
    EXPECT_EQ(slot.current_label()->text(), QStringLiteral("x"));
    EXPECT_EQ(slot.current_label()->pos(), QPoint(0, 0));
    EXPECT_EQ(slot.next_label()->pos(), QPoint(0, 16));
}

TEST_F(RotatingSlot, AResizePlacesTheLabelsAtTheFullSize) {
    slot.setFixedHeight(21);
    // A width of 4 is below the labels' floor of 10, so they are laid out 10 wide; 300 is above it
    // and is used as it is.
    slot.resize(4, 21);
    EXPECT_EQ(slot.current_label()->geometry(), QRect(0, 0, 10, 21));
    EXPECT_EQ(slot.next_label()->geometry(), QRect(0, 21, 10, 21));
    slot.resize(300, 21);
    EXPECT_EQ(slot.current_label()->geometry(), QRect(0, 0, 300, 21));
}

}  // namespace
}  // namespace tessaro::detail
