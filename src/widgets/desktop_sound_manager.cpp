#include "widgets/desktop_sound_manager.h"

#include "support/clock.h"
#include "support/folders.h"

#include <QAudioOutput>
#include <QDir>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QUrl>

namespace tessaro {

namespace {

const QString WAV_SUFFIX = QStringLiteral(".wav");

class MediaPlayer final : public SoundPlayer {
public:
    explicit MediaPlayer(QObject* parent)
        : _output(new QAudioOutput(parent)), _player(new QMediaPlayer(parent)) {
        _output->setVolume(float(SOUND_DEFAULT_VOLUME));
        _player->setAudioOutput(_output);
    }
    void set_source(const QString& path) override { _player->setSource(QUrl::fromLocalFile(path)); }
    void set_volume(double volume) override { _output->setVolume(float(volume)); }
    bool is_playing() const override { return _player->playbackState() == QMediaPlayer::PlayingState; }
    void stop() override { _player->stop(); }
    void start() override { _player->play(); }

private:
    // Children of the service: they live as long as it does.
    QAudioOutput* _output;
    QMediaPlayer* _player;
};

class MediaPlayerFactory final : public SoundPlayerFactory {
public:
    std::unique_ptr<SoundPlayer> create(QObject* parent) override { return std::make_unique<MediaPlayer>(parent); }
};

QString key_of(const QString& name) { return name.toCaseFolded(); }

}  // namespace

std::unique_ptr<SoundPlayerFactory> make_media_player_factory() { return std::make_unique<MediaPlayerFactory>(); }

DesktopSoundManager::DesktopSoundManager(QObject* parent, std::function<bool()> sound_enabled,
                                         std::unique_ptr<SoundPlayerFactory> players)
    : QObject(parent),
      sounds_dir(QDir(get_app_dir()).filePath(QStringLiteral("sounds"))),
      _sound_enabled(std::move(sound_enabled)),
      _factory(players ? std::move(players) : make_media_player_factory()),
      _has_owner(parent != nullptr) {
    if (parent) connect(parent, &QObject::destroyed, this, [this] { _owner_gone = true; });
}

DesktopSoundManager::~DesktopSoundManager() = default;

QString DesktopSoundManager::normalize_name(const QString& filename) {
    if (filename.endsWith(WAV_SUFFIX)) return filename;
    const qsizetype dot = filename.lastIndexOf(QLatin1Char('.'));
    return (dot < 0 ? filename : filename.left(dot)) + WAV_SUFFIX;
}

bool DesktopSoundManager::muted() const {
    if (!_has_owner) return false;
    if (_owner_gone) return true;
    return _sound_enabled && !_sound_enabled();
}

void DesktopSoundManager::play(const QString& filename, double volume) {
    const double now = program_clock().monotonic_seconds();
    // A muted call records nothing, so the next call after unmuting plays at once.
    if (muted()) return;
    const QString name = normalize_name(filename);
    const QString key = key_of(name);
    const auto last = _last_play_time.find(key);
    if (last != _last_play_time.end() && now - last->second < min_interval) return;
    // Armed before the file is looked up: a missing file is held back like a played one.
    _last_play_time[key] = now;
    SoundPlayer* player = _get_player(name, key);
    if (!player) return;
    player->set_volume(volume);
    // One player per sound: a start while it still plays cuts it and starts it over.
    if (player->is_playing()) player->stop();
    player->start();
}

std::optional<QString> DesktopSoundManager::resolve_file(const QString& name, const QString& key) const {
    // The common case costs one existence check: the file the player already points at.
    const auto known = _players.find(key);
    if (known != _players.end() && QFileInfo::exists(known->second.path)) return known->second.path;
    const QDir folder(sounds_dir);
    const QString exact = folder.filePath(name);
    if (QFileInfo::exists(exact)) return exact;
    // Another letter case of the same name (the callers spell some names with a capital).
    const QStringList files = folder.entryList({QStringLiteral("*")}, QDir::Files);
    for (const QString& file : files)
        if (key_of(file) == key) return folder.filePath(file);
    return std::nullopt;
}

SoundPlayer* DesktopSoundManager::_get_player(const QString& name, const QString& key) {
    // Looked up on every call: a file deleted falls silent, a file added later plays.
    const std::optional<QString> path = resolve_file(name, key);
    if (!path) return nullptr;
    auto found = _players.find(key);
    if (found == _players.end()) found = _players.emplace(key, Entry{_factory->create(this), QString()}).first;
    Entry& entry = found->second;
    if (entry.path != *path) {
        entry.player->set_source(*path);
        entry.path = *path;
    }
    return entry.player.get();
}

void DesktopSoundManager::stop_sound(const QString& filename) {
    const auto found = _players.find(key_of(normalize_name(filename)));
    if (found != _players.end()) found->second.player->stop();
}

void DesktopSoundManager::stop_all() {
    for (const auto& [key, entry] : _players) entry.player->stop();
}

}  // namespace tessaro
