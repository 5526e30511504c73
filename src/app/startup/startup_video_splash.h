#pragma once
// The intro helper process's one window: the intro video full screen above everything, its last
// frame held at the end, a one-line text screen when the video cannot play; it stays until the
// simulator writes its done flag (after the video) or its abort flag (at once).

#include <QDialog>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QVideoFrame>

#include <functional>
#include <optional>

class QAudioOutput;
class QLabel;
class QMediaPlayer;
class QPropertyAnimation;
class QTimer;
class QVideoWidget;

namespace tessaro {

inline constexpr int SPLASH_POLL_INTERVAL_MS = 45;
inline constexpr double SPLASH_STALL_SECONDS = 25.0;
inline constexpr int SPLASH_FADE_MS = 220;
inline constexpr int SPLASH_QUIT_SAFETY_MS = 420;
inline constexpr int SPLASH_PLAYING_READY_MS = 90;
inline constexpr int SPLASH_LOADED_READY_MS = 180;
inline constexpr qint64 SPLASH_POSITION_READY_MS = 20;
inline constexpr double SPLASH_VOLUME = 0.65;

class StartupVideoSplash : public QDialog {
    Q_OBJECT
public:
    explicit StartupVideoSplash(const QString& video_path, const QString& ready_flag = {},
                                const QString& done_flag = {}, QWidget* parent = nullptr);

    void start();
    static void _touch_flag(const QString& path);
    void _mark_video_ready();
    void _poll_parent_done();
    void _finish_helper(bool immediate = false);
    void _show_fallback();
    void _hold_last_frame();
    void _resize_last_frame();
    void _remember_frame(const QVideoFrame& frame);
    void _on_position_changed(qint64 position);

    QString video_path;
    QString ready_flag;
    QString done_flag;
    bool _ready_written = false;
    bool _video_finished = false;
    std::optional<QVideoFrame> _last_video_frame;
    double _last_progress_at = 0.0;
    QVideoWidget* video_widget = nullptr;
    QLabel* last_frame_label = nullptr;
    QLabel* fallback_label = nullptr;
    QMediaPlayer* player = nullptr;
    QAudioOutput* audio_output = nullptr;
    QTimer* _parent_watch_timer = nullptr;
    std::optional<QPixmap> _last_frame_pixmap;
    bool _closing_started = false;
    QPropertyAnimation* _fade_animation = nullptr;
    // A click or a skip key was seen; nothing reads it (the intro runs on unchanged).
    bool _skip_requested = false;

    // The monotonic clock in seconds; tests replace it.
    std::function<double()> monotonic_seconds;
    // Frame-to-image conversions made (one per held end).
    int frame_conversions = 0;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void _quit_helper();
};

// The helper role's entry: `arguments` are those after the switch (video, ready, done); exit 2
// without a video path, else the event loop's result. `program` becomes the application's only
// command-line argument.
int run_startup_video_helper(const QStringList& arguments, const QString& program);

}  // namespace tessaro
