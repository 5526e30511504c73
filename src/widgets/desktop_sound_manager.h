#pragma once
// The program's sound-effect service on the desktop: plays the short WAV files of the folder
// "sounds" beside the program through Qt Multimedia, one player per sound for the whole run,
// obeys the owner's sound switch and drops a repeat of the same sound within a quarter second.

#include "support/sound_manager.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>

namespace tessaro {

// One sound's player with its audio output.
class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    virtual void set_source(const QString& path) = 0;
    virtual void set_volume(double volume) = 0;
    virtual bool is_playing() const = 0;
    virtual void stop() = 0;
    virtual void start() = 0;
};

// Makes the players; tests count players, starts, stops and volumes without an audio device.
class SoundPlayerFactory {
public:
    virtual ~SoundPlayerFactory() = default;
    // Objects the player creates are children of `parent` (the service).
    virtual std::unique_ptr<SoundPlayer> create(QObject* parent) = 0;
};

// The factory of real players: a QMediaPlayer with a QAudioOutput at volume 0.7.
std::unique_ptr<SoundPlayerFactory> make_media_player_factory();

inline constexpr double SOUND_MIN_INTERVAL_S = 0.25;
inline constexpr double SOUND_DEFAULT_VOLUME = 0.7;

class DesktopSoundManager : public QObject, public SoundManager {
    Q_OBJECT
public:
    // `parent` is the owner whose `sound_enabled` switch is obeyed: it is asked on every play
    // while the owner lives; an owner without a switch counts as enabled, an owner being
    // destroyed as muted. Without an owner every call plays. Touches neither disk nor audio.
    explicit DesktopSoundManager(QObject* parent = nullptr, std::function<bool()> sound_enabled = {},
                                 std::unique_ptr<SoundPlayerFactory> players = {});
    ~DesktopSoundManager() override;

    // `filename` as a file name of the sounds folder; "welcome", "welcome.mp3" and
    // "Welcome.wav" all name the file welcome.wav (the exact spelling first, else any spelling
    // of that name).
    void play(const QString& filename, double volume = SOUND_DEFAULT_VOLUME) override;
    void stop_sound(const QString& filename);
    void stop_all();

    // The name with ".wav" in place of its extension (appended when it has none).
    static QString normalize_name(const QString& filename);

    QString sounds_dir;
    double min_interval = SOUND_MIN_INTERVAL_S;

private:
    struct Entry {
        std::unique_ptr<SoundPlayer> player;
        QString path;  // the file the player's source points at
    };

    SoundPlayer* _get_player(const QString& name, const QString& key);
    std::optional<QString> resolve_file(const QString& name, const QString& key) const;
    bool muted() const;

    std::function<bool()> _sound_enabled;
    std::unique_ptr<SoundPlayerFactory> _factory;
    bool _has_owner = false;
    bool _owner_gone = false;
    // Keyed by the case-folded normalised name.
    std::unordered_map<QString, Entry> _players;
    std::unordered_map<QString, double> _last_play_time;  // monotonic seconds of the last accepted start
};

}  // namespace tessaro
