// The intro video window's flag protocol and fallback, and the simulator's reveal of its main
// window around the intro helper.

#include "app/constants.h"
#include "app/startup/intro_flags.h"
#include "app/startup/intro_reveal.h"
#include "app/startup/startup_video_splash.h"
#include "common/test_support.h"
#include "window_fixtures.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QAudioOutput>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMediaPlayer>
#include <QPropertyAnimation>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVideoWidget>

namespace tessaro::test {
namespace {

// Checks both sides of the intro: the splash window that plays the video, and the reveal that
// holds the main window back until the helper has ended. The two sides talk through flag files,
// where ready means the picture is up, done asks for a fade once the video is over, and abort asks
// for an immediate close. Splash tests use real flags in a temporary directory with a hand-moved
// clock, and call the handlers directly instead of playing a video. Reveal tests replace the
// process with a fake and record flag writes in lists. The last test covers work that waits on the
// application property set by the reveal.
class SplashTest : public ::testing::Test {
protected:
    QString ready() const { return dir.filePath("x.ready"); }
    QString done() const { return dir.filePath("x.done"); }
    QString abort_() const { return dir.filePath("x.done.abort"); }
    std::unique_ptr<StartupVideoSplash> make(const QString& video) {
        auto s = std::make_unique<StartupVideoSplash>(video, ready(), done());
        // Time moves when a test assigns `now`, so stalls need no real waiting. The progress stamp
        // is set again on the next line because the constructor ran before this clock was in
        // place.
        s->monotonic_seconds = [this] { return now; };
        s->_last_progress_at = now;
        return s;
    }
    // Each test gets its own directory, so flags left by one test cannot be seen by the next.
    QTemporaryDir dir;
    double now = 100.0;
};

TEST_F(SplashTest, WindowAsBuilt) {
    auto s = make(QString());
    EXPECT_EQ(s->windowTitle(), "Tessaro Trading Simulator");
    // The mask keeps just these three flags, so other bits in the window flags do not affect the
    // comparison.
    EXPECT_EQ(s->windowFlags() & (Qt::FramelessWindowHint | Qt::SplashScreen | Qt::WindowStaysOnTopHint),
              Qt::FramelessWindowHint | Qt::SplashScreen | Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(s->isModal());
    EXPECT_EQ(s->styleSheet(), "QDialog{background:#000;border:none;}");
    EXPECT_EQ(s->video_widget->aspectRatioMode(), Qt::KeepAspectRatioByExpanding);
    EXPECT_EQ(s->fallback_label->text(), QString::fromUtf8("Đang khởi động Tessaro…"));
    EXPECT_EQ(s->fallback_label->styleSheet(), "background:#071018;color:#dce8f2;font-size:18pt;font-weight:800;");
    EXPECT_FLOAT_EQ(s->audio_output->volume(), 0.65f);
    EXPECT_TRUE(s->_parent_watch_timer->isActive());
    EXPECT_EQ(s->_parent_watch_timer->interval(), 45);
    EXPECT_EQ(s->geometry(), QGuiApplication::primaryScreen()->geometry());
}

TEST_F(SplashTest, MissingOrNonRegularVideoShowsTheFallbackWithTheReadyFlag) {
    // The directory exists but is not a regular file, so a plain existence check would let it
    // through.
    for (const QString& video : {QString(), dir.path(), dir.filePath("missing.mp4")}) {
        // Removes the flag of the previous round, which would otherwise satisfy the check below.
        QFile::remove(ready());
        auto s = make(video);
        s->show();
        s->start();
        EXPECT_TRUE(s->fallback_label->isVisible()) << video.toStdString();
        EXPECT_FALSE(s->video_widget->isVisible());
        // The fallback counts as the end of the video, which is what lets a done flag close the
        // window afterwards.
        EXPECT_TRUE(s->_video_finished);
        EXPECT_EQ(read_file(ready()), "1");
    }
}

TEST_F(SplashTest, ReadyFlagOnceAndPositionTrigger) {
    auto s = make(QString());
    // The threshold is strict: position 20 leaves the flag unwritten, and 21 writes it and stamps
    // the progress time.
    s->_on_position_changed(20);
    EXPECT_FALSE(QFile::exists(ready()));
    now = 101.0;
    s->_on_position_changed(21);
    EXPECT_DOUBLE_EQ(s->_last_progress_at, 101.0);
    EXPECT_EQ(read_file(ready()), "1");
    // With the file gone, a second write by any of the three calls below would bring it back and
    // be noticed.
    QFile::remove(ready());
    s->_on_position_changed(500);
    s->_mark_video_ready();
    s->_show_fallback();
    EXPECT_FALSE(QFile::exists(ready())) << "written once only";
}

TEST_F(SplashTest, PollHonoursAbortAtOnceAndDoneOnlyAfterTheVideo) {
    {
        auto s = make(QString());
        StartupVideoSplash::_touch_flag(done());
        s->_poll_parent_done();
        EXPECT_FALSE(s->_closing_started) << "a done flag never cuts the video short";
        s->_hold_last_frame();  // the end, with no frame kept: the surface stays, the poll runs
        EXPECT_TRUE(s->video_widget->isVisibleTo(s.get()));
        EXPECT_FALSE(s->last_frame_label->isVisibleTo(s.get()));
        EXPECT_EQ(s->frame_conversions, 0);
        EXPECT_TRUE(s->_closing_started);
        ASSERT_NE(s->_fade_animation, nullptr);
        EXPECT_EQ(s->_fade_animation->duration(), 220);
        EXPECT_EQ(s->_fade_animation->easingCurve().type(), QEasingCurve::InOutCubic);
        EXPECT_EQ(s->_fade_animation->endValue().toDouble(), 0.0);
        // The watch stops once closing starts, so later ticks have nothing to start again.
        EXPECT_FALSE(s->_parent_watch_timer->isActive());
        // The blocks share one directory, so each removes its flag before the next begins.
        QFile::remove(done());
    }
    {
        auto s = make(QString());
        s->show();
        StartupVideoSplash::_touch_flag(abort_());
        // The video has not finished here, yet the abort closes the window; a done flag in the
        // same state had no effect in the block above.
        s->_poll_parent_done();
        EXPECT_TRUE(s->_closing_started);
        EXPECT_EQ(s->_fade_animation, nullptr) << "the abort closes without a fade";
        EXPECT_FALSE(s->isVisible());
        s->_finish_helper(false);  // once only
        EXPECT_EQ(s->_fade_animation, nullptr);
        QFile::remove(abort_());
    }
    {
        // Built by hand because `make` always passes a done path.
        auto s = std::make_unique<StartupVideoSplash>(QString(), ready(), QString());
        StartupVideoSplash::_touch_flag(abort_());
        s->_poll_parent_done();
        EXPECT_FALSE(s->_closing_started) << "without a done path the helper never closes itself";
        QFile::remove(abort_());
    }
}

TEST_F(SplashTest, StallOfMoreThan25SecondsShowsTheFallback) {
    auto s = make(QString());
    s->show();
    // Progress was stamped at 100.0, so the clock now reads 125.0 and the gap is exactly 25
    // seconds, which still counts as playing. The extra 0.01 below crosses the limit.
    now += 25.0;
    s->_poll_parent_done();
    EXPECT_FALSE(s->_video_finished);
    // Set before the poll that detects the stall: that one poll must first end the video with the
    // fallback and then act on the flag.
    StartupVideoSplash::_touch_flag(done());
    now += 0.01;
    s->_poll_parent_done();  // the fallback and the fade in the same tick
    EXPECT_TRUE(s->fallback_label->isVisible());
    EXPECT_EQ(read_file(ready()), "1");
    EXPECT_TRUE(s->_closing_started);
}

TEST_F(SplashTest, HeldLastFrameIsConvertedOnceAndRescaledFromTheFullPixmap) {
    auto s = make(QString());
    s->resize(400, 200);
    s->show();
    QImage image(80, 20, QImage::Format_RGB32);
    image.fill(Qt::red);
    // A frame built from pixels the way a sink delivers one.
    QVideoFrame from_image(QVideoFrameFormat(image.size(), QVideoFrameFormat::Format_BGRX8888));
    ASSERT_TRUE(from_image.map(QVideoFrame::WriteOnly));
    // Copied row by row because the frame may pad its rows beyond the image's 320 bytes.
    for (int y = 0; y < image.height(); ++y)
        memcpy(from_image.bits(0) + y * from_image.bytesPerLine(0), image.constScanLine(y), size_t(image.bytesPerLine()));
    from_image.unmap();
    s->_remember_frame(QVideoFrame());  // not valid: ignored
    EXPECT_FALSE(s->_last_video_frame.has_value());
    s->_remember_frame(from_image);
    s->_hold_last_frame();
    EXPECT_EQ(s->frame_conversions, 1);
    ASSERT_TRUE(s->_last_frame_pixmap.has_value());
    EXPECT_EQ(s->_last_frame_pixmap->size(), QSize(80, 20));
    EXPECT_TRUE(s->last_frame_label->isVisible());
    EXPECT_FALSE(s->video_widget->isVisible());
    // Covering takes the larger of the two scale factors: 400/80 = 5 and 200/20 = 10, so 80x20
    // grows tenfold to 800x200 and the sides overhang.
    EXPECT_EQ(s->last_frame_label->pixmap().size(), QSize(800, 200));  // expanded to cover 400x200
    s->_remember_frame(QVideoFrame(QVideoFrameFormat(QSize(8, 8), QVideoFrameFormat::Format_BGRX8888)));
    EXPECT_EQ(s->_last_video_frame->size(), QSize(80, 20)) << "frames after the end are not kept";
    // At 300x300 the factors are 3.75 and 15, giving 1200x300. The expected value uses the
    // window's actual size, and the kept pixmap stays 80x20 so that scaling does not build on an
    // already scaled picture.
    s->resize(300, 300);
    EXPECT_EQ(s->last_frame_label->pixmap().size(), QSize(80, 20).scaled(s->size(), Qt::KeepAspectRatioByExpanding));
    EXPECT_NE(s->size(), QSize(400, 200));
    EXPECT_EQ(s->_last_frame_pixmap->size(), QSize(80, 20));
    EXPECT_EQ(s->frame_conversions, 1);
}

TEST_F(SplashTest, ClicksAndSkipKeysAreSwallowed) {
    auto s = make(QString());
    s->show();
    // A plain QDialog closes on Escape and lets Enter press a default button, so the window has to
    // catch these keys itself.
    for (int key : {Qt::Key_Escape, Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}) {
        QTest::keyClick(s.get(), Qt::Key(key));
        EXPECT_TRUE(s->isVisible()) << key;
    }
    QTest::mouseClick(s.get(), Qt::LeftButton);
    EXPECT_TRUE(s->isVisible());
    // The request is recorded although the window stays open.
    EXPECT_TRUE(s->_skip_requested);
    QKeyEvent other(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    QApplication::sendEvent(s.get(), &other);
    EXPECT_FALSE(other.isAccepted()) << "other keys get the dialog's standard handling";
}

// ---- the reveal ----

class FakeChild final : public desktop::ChildProcess {
public:
    // The child is moved into the reveal, so the fixture steers and observes it through these
    // pointers to its own variables.
    explicit FakeChild(bool* ended, int* ends) : _ended(ended), _ends(ends) {}
    bool has_ended() override { return *_ended; }
    long long pid() const override { return 1; }
    // Ending the fake also makes `has_ended` true, as it would for a process that was really
    // stopped.
    void end(int) override {
        ++*_ends;
        *_ended = true;
    }

private:
    bool* _ended;
    int* _ends;
};

class RevealTest : public ::testing::Test {
protected:
    // These properties live on the application object that the tests share. An invalid QVariant
    // removes a dynamic property, whereas a leftover `false` would make later callers of
    // `_after_intro` wait.
    void TearDown() override {
        qApp->setProperty(APP_HAS_INTRO_PROPERTY, QVariant());
        qApp->setProperty(APP_INTRO_REVEALED_PROPERTY, QVariant());
    }
    // Without a helper the reveal gets a null child and empty flag paths. The hooks record the
    // paths, so no flag file is touched.
    IntroReveal& make(bool with_helper) {
        IntroRevealHooks hooks;
        hooks.write_flag = [this](const QString& p) { written << p; };
        hooks.remove_flag = [this](const QString& p) { removed << p; };
        hooks.check_app_updates = [this] { ++update_checks; };
        std::unique_ptr<desktop::ChildProcess> child;
        if (with_helper) child = std::make_unique<FakeChild>(&ended, &ends);
        reveal = std::make_unique<IntroReveal>(std::move(child), with_helper ? "r" : "", with_helper ? "d" : "",
                                               std::move(hooks), nullptr);
        return *reveal;
    }
    QMainWindow window;
    std::unique_ptr<IntroReveal> reveal;
    QStringList written, removed;
    int update_checks = 0;
    bool ended = false;
    int ends = 0;
};

TEST_F(RevealTest, WithoutAnIntroTheReadyReportRevealsAtOnce) {
    IntroReveal& r = make(false);
    EXPECT_FALSE(r._tsr_has_intro);
    EXPECT_FALSE(qApp->property(APP_HAS_INTRO_PROPERTY).toBool());
    EXPECT_TRUE(r._tsr_intro_gate_timer->isActive());
    EXPECT_EQ(r._tsr_intro_gate_timer->interval(), 25);
    window.show();
    r.attach_main_window(&window, true);  // ready inside the constructor: the 0 ms shot
    // The ready report is queued, so nothing is revealed until the event loop runs in the wait
    // below.
    EXPECT_FALSE(r._tsr_intro_revealed);
    QTRY_VERIFY_WITH_TIMEOUT(r._tsr_intro_revealed, 5000);
    EXPECT_TRUE(qApp->property(APP_INTRO_REVEALED_PROPERTY).toBool());
    EXPECT_FALSE(r._tsr_intro_gate_timer->isActive());
    EXPECT_TRUE(written.isEmpty());
    EXPECT_TRUE(removed.isEmpty());
    // Focus is restored once at the reveal and once more by a deferred retry, hence 1 here and 2
    // after the wait.
    EXPECT_EQ(r.focus_restores, 1);
    QTRY_COMPARE_WITH_TIMEOUT(r.focus_restores, 2, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(update_checks, 1, 10000);
    // After the reveal, each of these entry points must do nothing: the focus count stays at 2 and
    // no flag is written.
    r._on_main_ready();
    r._intro_fail_open();
    r._try_reveal_main();
    EXPECT_EQ(r.focus_restores, 2);
    EXPECT_TRUE(written.isEmpty());
}

TEST_F(RevealTest, AWindowClosedBeforeTheFocusRetryStaysClosed) {
    IntroReveal& r = make(false);
    window.show();
    r.attach_main_window(&window, true);
    QTRY_VERIFY_WITH_TIMEOUT(r._tsr_intro_revealed, 5000);
    EXPECT_EQ(r.focus_restores, 1);
    // The close falls between the first focus restore and the retry. The retry must notice the
    // hidden window and leave it alone, so the count stays at 1.
    ASSERT_TRUE(window.close());
    r._restore_focus();  // the deferred retry, run now
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(r.focus_restores, 1);
}

TEST_F(RevealTest, WithTheHelperRunningThePrimedWindowWaitsForItsEnd) {
    IntroReveal& r = make(true);
    EXPECT_TRUE(r._tsr_has_intro);
    EXPECT_TRUE(qApp->property(APP_HAS_INTRO_PROPERTY).toBool());
    // The window is shown but fully transparent; the ready report makes it opaque and maximized
    // while the helper is still running.
    window.setWindowOpacity(0.0);
    window.show();
    r.attach_main_window(&window, false);
    r._on_main_ready();
    EXPECT_DOUBLE_EQ(window.windowOpacity(), 1.0);
    EXPECT_TRUE(window.windowState() & Qt::WindowMaximized);
    EXPECT_TRUE(written.isEmpty()) << "the done flag follows 160 ms later";
    QTRY_COMPARE_WITH_TIMEOUT(written, QStringList({"d"}), 5000);
    r._on_main_ready();
    EXPECT_EQ(written, QStringList({"d"})) << "once";
    EXPECT_FALSE(r._tsr_intro_revealed);
    // Nothing calls the reveal here; its gate timer has to notice that the child has ended.
    ended = true;
    QTRY_VERIFY_WITH_TIMEOUT(r._tsr_intro_revealed, 5000);
    EXPECT_EQ(removed, QStringList({"r", "d"})) << "never the abort flag";
    EXPECT_EQ(ends, 0);
}

TEST_F(RevealTest, FailOpenAbortsAndEndsAHungHelper) {
    IntroReveal& r = make(true);
    window.setWindowOpacity(0.0);
    window.show();
    r.attach_main_window(&window, false);
    r._intro_fail_open();
    EXPECT_TRUE(r._tsr_main_ready);
    // The abort flag is written before the done flag, so a helper that sees done can already find
    // the abort.
    EXPECT_EQ(written, QStringList({"d.abort", "d"}));
    QTRY_VERIFY_WITH_TIMEOUT(r._tsr_intro_revealed, 10000);
    // `ended` turns true just through `end`, so the reveal had to stop the helper, and did so a
    // single time.
    EXPECT_EQ(ends, 1);
    EXPECT_DOUBLE_EQ(window.windowOpacity(), 1.0);
    r._on_main_ready();
    EXPECT_EQ(written, QStringList({"d.abort", "d"}));
    r._abort_intro();  // on quit: written again
    EXPECT_EQ(written.last(), "d.abort");
}

TEST_F(RevealTest, FailOpenWithoutAWindowDoesNothing) {
    IntroReveal& r = make(true);
    // No window was attached, so there is nothing to reveal and the helper gets no flag.
    r._intro_fail_open();
    EXPECT_FALSE(r._tsr_main_ready);
    EXPECT_TRUE(written.isEmpty());
}

}  // namespace
}  // namespace tessaro::test

namespace tessaro::test {
namespace {

using AfterIntroTest = WindowTest;

TEST_F(AfterIntroTest, RunsAtOnceWithoutTheEntrysStateOrAfterTheRevealElsePollsUntilIt) {
    RecordingWindow& w = make_window();
    int runs = 0;
    qApp->setProperty(APP_INTRO_REVEALED_PROPERTY, QVariant());
    w._after_intro([&] { ++runs; });
    EXPECT_EQ(runs, 1) << "no reveal state (a tool, a test): at once";
    // The property has three states: missing runs the callback at once, `false` makes it wait,
    // `true` runs it at once. Missing and `false` both convert to false, so the code must tell
    // them apart by validity.
    qApp->setProperty(APP_INTRO_REVEALED_PROPERTY, false);
    w._after_intro([&] { ++runs; });
    EXPECT_EQ(runs, 1);
    // The pending callback is picked up by polling, so it runs during the wait and not inside this
    // call.
    qApp->setProperty(APP_INTRO_REVEALED_PROPERTY, true);
    QTRY_COMPARE_WITH_TIMEOUT(runs, 2, 5000);
    w._after_intro([&] { ++runs; });
    EXPECT_EQ(runs, 3);
    qApp->setProperty(APP_INTRO_REVEALED_PROPERTY, QVariant());
}

}  // namespace
}  // namespace tessaro::test
