/*
 * Plays the intro video in a process of its own and talks to the simulator through flag files.
 * Player signals write the ready flag once and, at the end or on an error, mark the video as
 * finished with either its last frame or a text screen on show. A poll timer watches the other
 * direction: the abort flag closes the window at once, the done flag only after the video has
 * finished. Both lead to _finish_helper(), which runs once and ends the event loop, after which
 * the entry function removes the flags.
 */
#include "app/startup/startup_video_splash.h"

#include "app/startup/intro_flags.h"
#include "support/clock.h"
#include "support/ui_text.h"

#include <QApplication>
#include <QAudioOutput>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMediaPlayer>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QVideoSink>
#include <QVideoWidget>

#include <memory>

namespace tessaro {

StartupVideoSplash::StartupVideoSplash(const QString& video_path_, const QString& ready_flag_,
                                       const QString& done_flag_, QWidget* parent)
    : QDialog(parent),
      video_path(video_path_),
      ready_flag(ready_flag_),
      done_flag(done_flag_),
      monotonic_seconds([] { return program_clock().monotonic_seconds(); }) {
    // The stall count starts here, so a player that never reports a position still runs into the
    // limit.
    _last_progress_at = monotonic_seconds();
    setWindowTitle(QStringLiteral("Tessaro Trading Simulator"));
    setWindowFlags(Qt::FramelessWindowHint | Qt::SplashScreen | Qt::WindowStaysOnTopHint);
    setModal(false);
    setStyleSheet(QStringLiteral("QDialog{background:#000;border:none;}"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    video_widget = new QVideoWidget(this);
    video_widget->setStyleSheet(QStringLiteral("background:#000;"));
    video_widget->setAspectRatioMode(Qt::KeepAspectRatioByExpanding);
    // Reads the mode back: where the widget did not take the expanding mode, stretching still
    // fills the screen.
    if (video_widget->aspectRatioMode() != Qt::KeepAspectRatioByExpanding) video_widget->setAspectRatioMode(Qt::IgnoreAspectRatio);
    layout->addWidget(video_widget, 1);

    last_frame_label = new QLabel(this);
    last_frame_label->setAlignment(Qt::AlignCenter);
    last_frame_label->setStyleSheet(QStringLiteral("background:#000;"));
    last_frame_label->hide();
    layout->addWidget(last_frame_label, 1);

    fallback_label = new QLabel(ui_text("Đang khởi động Tessaro…"), this);
    fallback_label->setAlignment(Qt::AlignCenter);
    fallback_label->setStyleSheet(
        QStringLiteral("background:#071018;color:#dce8f2;font-size:18pt;font-weight:800;"));
    fallback_label->hide();
    layout->addWidget(fallback_label, 1);

    player = new QMediaPlayer(this);
    audio_output = new QAudioOutput(this);
    audio_output->setVolume(float(SPLASH_VOLUME));
    player->setAudioOutput(audio_output);
    player->setVideoOutput(video_widget);

    connect(video_widget->videoSink(), &QVideoSink::videoFrameChanged, this, &StartupVideoSplash::_remember_frame);
    connect(player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
        switch (status) {
        case QMediaPlayer::LoadedMedia:
        case QMediaPlayer::BufferedMedia:
            // Several signals may announce readiness (loaded, playing, position); each calls
            // _mark_video_ready(), and the first to arrive writes the flag.
            QTimer::singleShot(SPLASH_LOADED_READY_MS, this, [this] { _mark_video_ready(); });
            break;
        case QMediaPlayer::EndOfMedia: _hold_last_frame(); break;
        case QMediaPlayer::InvalidMedia:
        case QMediaPlayer::NoMedia: _show_fallback(); break;
        default: break;
        }
    });
    connect(player, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error, const QString&) { _show_fallback(); });
    connect(player, &QMediaPlayer::positionChanged, this, &StartupVideoSplash::_on_position_changed);
    connect(player, &QMediaPlayer::playbackStateChanged, this, [this](QMediaPlayer::PlaybackState state) {
        if (state == QMediaPlayer::PlayingState)
            QTimer::singleShot(SPLASH_PLAYING_READY_MS, this, [this] { _mark_video_ready(); });
    });

    _parent_watch_timer = new QTimer(this);
    _parent_watch_timer->setInterval(SPLASH_POLL_INTERVAL_MS);
    connect(_parent_watch_timer, &QTimer::timeout, this, &StartupVideoSplash::_poll_parent_done);
    _parent_watch_timer->start();

    if (QScreen* screen = QGuiApplication::primaryScreen()) setGeometry(screen->geometry());
}

void StartupVideoSplash::start() {
    const QFileInfo info(video_path);
    if (video_path.isEmpty() || !info.isFile()) {
        _show_fallback();
        return;
    }
    player->setSource(QUrl::fromLocalFile(info.absoluteFilePath()));
    player->play();
}

void StartupVideoSplash::_touch_flag(const QString& path) { touch_flag(path, true); }

void StartupVideoSplash::_mark_video_ready() {
    // Later calls do nothing, so the flag file is not written again after the simulator may have
    // dealt with it.
    if (_ready_written) return;
    _ready_written = true;
    _touch_flag(ready_flag);
}

void StartupVideoSplash::_on_position_changed(qint64 position) {
    // Any change of position counts as progress for the stall check, even one too small to mark
    // the video ready.
    _last_progress_at = monotonic_seconds();
    if (position > SPLASH_POSITION_READY_MS) _mark_video_ready();
}

void StartupVideoSplash::_remember_frame(const QVideoFrame& frame) {
    // Invalid frames are dropped, and frames after the end are ignored, so the kept one stays the
    // last real picture.
    if (frame.isValid() && !_video_finished) _last_video_frame = frame;
}

void StartupVideoSplash::_poll_parent_done() {
    // The abort path is derived from the done flag, so without one the poll does nothing, the
    // stall check included.
    if (done_flag.isEmpty()) return;
    if (flag_exists(abort_flag_path(done_flag))) {
        _finish_helper(true);
        return;
    }
    // A stalled video becomes the text screen, which also counts as finished; the next line can
    // then honour a done flag in this same poll.
    if (!_video_finished && monotonic_seconds() - _last_progress_at > SPLASH_STALL_SECONDS) _show_fallback();
    if (_video_finished && flag_exists(done_flag)) _finish_helper(false);
}

void StartupVideoSplash::_quit_helper() {
    hide();
    if (QCoreApplication::instance()) QTimer::singleShot(0, qApp, [] { QCoreApplication::quit(); });
}

void StartupVideoSplash::_finish_helper(bool immediate) {
    // The abort flag, the done flag and direct callers may all arrive here; only the first starts
    // the closing.
    if (_closing_started) return;
    _closing_started = true;
    _parent_watch_timer->stop();
    player->stop();
    if (immediate) {
        _quit_helper();
        return;
    }
    _fade_animation = new QPropertyAnimation(this, "windowOpacity", this);
    _fade_animation->setDuration(SPLASH_FADE_MS);
    _fade_animation->setStartValue(windowOpacity());
    _fade_animation->setEndValue(0.0);
    _fade_animation->setEasingCurve(QEasingCurve::InOutCubic);
    connect(_fade_animation, &QPropertyAnimation::finished, this, &StartupVideoSplash::_quit_helper);
    _fade_animation->start();
    // Ends the helper even if the 220 ms fade never reports its end. Whichever comes first at or
    // before 420 ms quits; a second call only repeats the hide and the quit.
    QTimer::singleShot(SPLASH_QUIT_SAFETY_MS, this, &StartupVideoSplash::_quit_helper);
}

void StartupVideoSplash::_hold_last_frame() {
    _video_finished = true;
    if (_last_video_frame) {
        // Converting to an image is left to the end, so no frame is converted during playback.
        ++frame_conversions;
        const QImage image = _last_video_frame->toImage();
        // If the conversion fails, the video widget stays on show instead of an empty label.
        if (!image.isNull()) {
            _last_frame_pixmap = QPixmap::fromImage(image);
            _resize_last_frame();
            video_widget->hide();
            last_frame_label->show();
        }
    }
    // Asks at once, so a done flag already written does not wait for the next timer tick.
    _poll_parent_done();
}

void StartupVideoSplash::_resize_last_frame() {
    if (!_last_frame_pixmap) return;
    // Scaled from the unscaled pixmap each time, so repeated resizes do not add up their losses.
    last_frame_label->setPixmap(_last_frame_pixmap->scaled(size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
}

void StartupVideoSplash::_show_fallback() {
    _video_finished = true;
    player->stop();
    video_widget->hide();
    last_frame_label->hide();
    fallback_label->show();
    // The text screen counts as ready too; otherwise a simulator waiting for the flag would see
    // nothing from a video that cannot play.
    _mark_video_ready();
}

void StartupVideoSplash::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    _resize_last_frame();
}

void StartupVideoSplash::mousePressEvent(QMouseEvent* event) {
    _skip_requested = true;
    event->accept();
}

void StartupVideoSplash::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        _skip_requested = true;
        event->accept();
        return;
    default: QDialog::keyPressEvent(event);
    }
}

int run_startup_video_helper(const QStringList& arguments, const QString& program) {
    if (arguments.isEmpty()) return 2;
    const QString video = arguments.value(0);
    const QString ready = arguments.value(1);
    const QString done = arguments.value(2);

    // QApplication keeps references to argc and argv, so these locals are declared before it and
    // outlive it.
    QByteArray program_bytes = program.toLocal8Bit();
    int argc = 1;
    char* argv[] = {program_bytes.data(), nullptr};
    QApplication app(argc, argv);
    auto splash = std::make_unique<StartupVideoSplash>(video, ready, done);
    app.setProperty("_tsr_splash", QVariant::fromValue(static_cast<QObject*>(splash.get())));
    splash->showFullScreen();
    splash->raise();
    splash->activateWindow();
    // Queued, so playback or the text screen starts once the event loop runs and the window has
    // been shown.
    QTimer::singleShot(0, splash.get(), [s = splash.get()] { s->start(); });
    const int result = app.exec();
    for (const QString& path : {ready, done, abort_flag_path(done)}) remove_flag(path);
    // Widgets have to be destroyed while the QApplication still exists.
    splash.reset();
    return result;
}

}  // namespace tessaro
