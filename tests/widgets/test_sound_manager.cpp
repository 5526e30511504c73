// The desktop sound service with a pinned clock and players that only count: names, the repeat
// guard, the owner's switch, files that come and go, restarts and volumes, and the engine's call.

#include "support/clock.h"
#include "widgets/desktop_sound_manager.h"

#include "common/engine_desk.h"
#include "trading/desk_reactions.h"
#include "trading/order_fixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace tessaro {
namespace {

// What one player was told to do. It lives apart from the player so that a test can read it after
// the player is gone. Nothing ends a sound by itself: playing stays true from a start until a
// stop.
struct PlayerLog {
    QString source;
    std::vector<double> volumes;  // per set_volume
    int starts = 0;
    int stops = 0;
    bool playing = false;
};

// Makes no sound and writes each call into a log it borrows, which must outlive it.
class CountingPlayer final : public SoundPlayer {
public:
    explicit CountingPlayer(PlayerLog& log) : _log(log) {}
    void set_source(const QString& path) override { _log.source = path; }
    void set_volume(double volume) override { _log.volumes.push_back(volume); }
    bool is_playing() const override { return _log.playing; }
    void stop() override {
        ++_log.stops;
        _log.playing = false;
    }
    void start() override {
        ++_log.starts;
        _log.playing = true;
    }

private:
    PlayerLog& _log;
};

// Gives each player a log of its own, appended in order of creation, so players[0] belongs to the
// first name that really sounded and the size of the list tells how many players were made.
class CountingFactory final : public SoundPlayerFactory {
public:
    // The logs are held by pointer because the list grows while players keep references to earlier
    // entries; a vector of plain PlayerLog would move them on growth and leave those references
    // dangling.
    explicit CountingFactory(std::vector<std::unique_ptr<PlayerLog>>& logs) : _logs(logs) {}
    std::unique_ptr<SoundPlayer> create(QObject*) override {
        _logs.push_back(std::make_unique<PlayerLog>());
        return std::make_unique<CountingPlayer>(*_logs.back());
    }

private:
    std::vector<std::unique_ptr<PlayerLog>>& _logs;
};

// A minimal WAV file: a RIFF header and no samples.
void write_wav(const QString& path) {
    QFile file(path);
    // A failed assertion here leaves only this helper; the calling test goes on without the file.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const char header[] = "RIFF\x24\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\x22\x56\0\0\x44\xac\0\0\x02\0\x10\0data\0\0\0\0";
    // The length is given because the header contains zero bytes, at which a C string would end.
    // The minus one drops the literal's closing zero, leaving 44 bytes.
    file.write(header, sizeof(header) - 1);
}

// The service with a folder, a clock and player logs of its own. The order of the members is
// needed: the logs are declared before the service because its factory takes a reference to them
// during construction, and because members are destroyed in reverse, so the players go before the
// logs they write to. The clock likewise outlasts its pin.
struct SoundDesk {
    explicit SoundDesk(QObject* owner = nullptr, std::function<bool()> enabled = {})
        : sound(owner, std::move(enabled), std::make_unique<CountingFactory>(players)) {
        sound.sounds_dir = folder.path();
    }
    void add(const char* name) { write_wav(QDir(folder.path()).filePath(QString::fromLatin1(name))); }
    void remove(const char* name) { QFile::remove(QDir(folder.path()).filePath(QString::fromLatin1(name))); }
    // Also checks the number of players, so a test that expects one start notices a second player
    // as well.
    PlayerLog& only_player() {
        EXPECT_EQ(players.size(), 1u);
        return *players.front();
    }

    FixedClock clock{DateTime::from_fields(2024, 1, 1), 5000.0};
    ScopedClock pin{clock};
    QTemporaryDir folder;
    std::vector<std::unique_ptr<PlayerLog>> players;
    DesktopSoundManager sound;
};

TEST(SoundNames, NormalisedToWav) {
    // Only the last suffix is replaced, so a.b.ogg keeps its first dot. The stem keeps its
    // capitals while the suffix comes out in lower case, and an empty name becomes a bare suffix.
    struct Row {
        const char* given;
        const char* normal;
    } rows[] = {{"welcome", "welcome.wav"},         {"welcome.mp3", "welcome.wav"}, {"welcome.wav", "welcome.wav"},
                {"a.b.ogg", "a.b.wav"},             {"Close_order.wav", "Close_order.wav"},
                {"chime.WAV", "chime.wav"},         {"", ".wav"}};
    for (const Row& row : rows)
        EXPECT_EQ(DesktopSoundManager::normalize_name(QString::fromLatin1(row.given)), QString::fromLatin1(row.normal))
            << row.given;
}

TEST(SoundNames, SpellingsOfOneNameShareOnePlayerAndOneGuard) {
    SoundDesk desk;
    desk.add("welcome.wav");
    desk.add("close_order.wav");
    desk.sound.play(QStringLiteral("welcome"));
    desk.sound.play(QStringLiteral("welcome.mp3"));  // inside the guard of the first
    // 0.3 s is past the quarter second, so the third spelling starts the same player again: two
    // starts from three calls.
    desk.clock.advance_seconds(0.3);
    desk.sound.play(QStringLiteral("welcome.wav"));
    ASSERT_EQ(desk.players.size(), 1u);
    EXPECT_EQ(desk.players[0]->starts, 2);
    EXPECT_EQ(desk.players[0]->source, QDir(desk.folder.path()).filePath(QStringLiteral("welcome.wav")));

    // The funding callers spell it with a capital: the same file, player and guard.
    desk.sound.play(QStringLiteral("Close_order.wav"), 0.8);
    // normalize_name keeps the capital, so the sharing of player and guard seen here takes a
    // further step that ignores case. The source checked below is the lower-case file, which
    // matters where file names are case-sensitive.
    desk.sound.play(QStringLiteral("close_order.wav"), 0.7);
    ASSERT_EQ(desk.players.size(), 2u);
    EXPECT_EQ(desk.players[1]->starts, 1);
    EXPECT_EQ(desk.players[1]->source, QDir(desk.folder.path()).filePath(QStringLiteral("close_order.wav")));
    desk.clock.advance_seconds(0.25);
    // Stopping accepts the same loose spelling as playing: no suffix and other capitals still find
    // the player.
    desk.sound.stop_sound(QStringLiteral("CLOSE_ORDER"));
    EXPECT_EQ(desk.players[1]->stops, 1);
}

// Traced for pip_warning: it plays at 0, is dropped at 0.125 and plays again at 0.25, so a call is
// dropped only while less than 0.25 s has passed. Had the dropped call moved the guard, the third
// would be just 0.125 s after it and be dropped too. The steps of 0.125 are exact in binary, which
// lets the test stand right on the boundary.
TEST(SoundGuard, StrictQuarterSecondPerNameArmedBeforeTheLookup) {
    SoundDesk desk;
    desk.add("pip_warning.wav");
    desk.add("sl_hit.wav");
    desk.sound.play(QStringLiteral("pip_warning.wav"), 0.2);
    desk.clock.advance_seconds(0.125);
    desk.sound.play(QStringLiteral("pip_warning.wav"), 0.6);  // dropped, and does not move the guard
    desk.sound.play(QStringLiteral("sl_hit.wav"), 0.5);       // another name sounds at once
    desk.clock.advance_seconds(0.125);                         // exactly 0.25 s after the first
    desk.sound.play(QStringLiteral("pip_warning.wav"), 0.85);
    ASSERT_EQ(desk.players.size(), 2u);
    EXPECT_EQ(desk.players[0]->starts, 2);
    // 0.6 is absent: a dropped call does not touch the volume of the sound already playing.
    EXPECT_EQ(desk.players[0]->volumes, (std::vector<double>{0.2, 0.85}));
    EXPECT_EQ(desk.players[1]->starts, 1);

    // A missing file creates no player but arms the guard.
    desk.sound.play(QStringLiteral("tp_hit.wav"), 0.9);
    EXPECT_EQ(desk.players.size(), 2u);
    desk.add("tp_hit.wav");
    // The file exists by now, so it is the guard armed by the failed call that keeps this one
    // silent. Another 0.05 s completes the quarter second, and the player is made then.
    desk.clock.advance_seconds(0.2);
    desk.sound.play(QStringLiteral("tp_hit.wav"), 0.9);
    EXPECT_EQ(desk.players.size(), 2u);
    desk.clock.advance_seconds(0.05);
    desk.sound.play(QStringLiteral("tp_hit.wav"), 0.9);
    ASSERT_EQ(desk.players.size(), 3u);
    EXPECT_EQ(desk.players[2]->starts, 1);
}

TEST(SoundGuard, AMutedCallArmsNothing) {
    QObject owner;
    bool enabled = false;
    // The switch captures the flag by reference and is asked at each play, so flipping the flag
    // takes effect without telling the service.
    SoundDesk desk(&owner, [&] { return enabled; });
    desk.add("welcome.wav");
    desk.sound.play(QStringLiteral("welcome.wav"));
    EXPECT_TRUE(desk.players.empty());
    enabled = true;
    desk.sound.play(QStringLiteral("welcome.wav"));  // at the same instant: nothing was recorded
    EXPECT_EQ(desk.only_player().starts, 1);
}

TEST(SoundOwner, WithoutOwnerOrSwitchEverythingPlays) {
    // No owner: a switch has nothing to belong to.
    SoundDesk alone(nullptr, [] { return false; });
    alone.add("welcome.wav");
    alone.sound.play(QStringLiteral("welcome"));
    // The switch says no and the sound still starts, so without an owner its answer is not used.
    EXPECT_EQ(alone.only_player().starts, 1);
    // An owner without a switch counts as enabled.
    QObject owner;
    SoundDesk owned(&owner);
    owned.add("welcome.wav");
    owned.sound.play(QStringLiteral("welcome"));
    EXPECT_EQ(owned.only_player().starts, 1);
}

TEST(SoundOwner, AnOwnerBeingDestroyedMutes) {
    // The logs and the folder are locals of the test, so they can still be read after the owner's
    // destruction has taken its children.
    std::vector<std::unique_ptr<PlayerLog>> players;
    QTemporaryDir folder;
    write_wav(QDir(folder.path()).filePath(QStringLiteral("close_all.wav")));
    auto* owner = new QObject;
    // A child torn down with its owner (after the service's owner is gone) calls the service.
    QObject* child = new QObject(owner);
    // Created after the child on purpose: Qt deletes children in the order they were added, so the
    // child's destroyed signal still finds the service alive. The switch says yes and the file
    // exists, which leaves the dying owner as the only reason for silence.
    auto* sound = new DesktopSoundManager(owner, [] { return true; }, std::make_unique<CountingFactory>(players));
    sound->sounds_dir = folder.path();
    QObject::connect(child, &QObject::destroyed, [&] { sound->play(QStringLiteral("close_all.wav")); });
    delete owner;
    EXPECT_TRUE(players.empty());
}

TEST(SoundFiles, CheckedOnEveryCall) {
    SoundDesk desk;
    desk.sound.play(QStringLiteral("countdown_tick.wav"));
    EXPECT_TRUE(desk.players.empty());
    desk.add("countdown_tick.wav");
    // The missing file armed the guard, so a second has to pass before the new file can be heard.
    // The later steps wait for the same reason, so that their silence comes from the file and not
    // from the guard.
    desk.clock.advance_seconds(1);
    desk.sound.play(QStringLiteral("countdown_tick.wav"));
    EXPECT_EQ(desk.only_player().starts, 1);
    desk.remove("countdown_tick.wav");
    desk.clock.advance_seconds(1);
    desk.sound.play(QStringLiteral("countdown_tick.wav"));
    // The player from the earlier call still exists, but a file that has gone keeps it from being
    // started again.
    EXPECT_EQ(desk.only_player().starts, 1);
    // A folder that does not exist is silence, too.
    desk.sound.sounds_dir = desk.folder.filePath(QStringLiteral("missing"));
    desk.clock.advance_seconds(1);
    desk.sound.play(QStringLiteral("countdown_tick.wav"));
    EXPECT_EQ(desk.only_player().starts, 1);
}

TEST(SoundPlayback, ARepeatRestartsFromTheBeginningWhileOthersOverlap) {
    SoundDesk desk;
    desk.add("psycho_tick.wav");
    desk.add("countdown_tick.wav");
    desk.sound.play(QStringLiteral("psycho_tick.wav"), 0.8);
    desk.sound.play(QStringLiteral("countdown_tick.wav"), 0.8);
    ASSERT_EQ(desk.players.size(), 2u);
    EXPECT_TRUE(desk.players[0]->playing && desk.players[1]->playing);  // both sound together
    desk.clock.advance_seconds(0.5);
    desk.sound.play(QStringLiteral("psycho_tick.wav"), 0.8);  // still playing: cut and started over
    // A stop comes with the second start because the log still says playing. The other player gets
    // no stop, so a restart cuts only its own name.
    EXPECT_EQ(desk.players[0]->stops, 1);
    EXPECT_EQ(desk.players[0]->starts, 2);
    EXPECT_EQ(desk.players[1]->stops, 0);

    desk.sound.stop_sound(QStringLiteral("psycho_tick.wav"));
    EXPECT_FALSE(desk.players[0]->playing);
    desk.sound.stop_sound(QStringLiteral("never_played.wav"));  // creates nothing
    EXPECT_EQ(desk.players.size(), 2u);
    desk.sound.stop_all();
    EXPECT_FALSE(desk.players[1]->playing);
    // stop_sound leaves the guard as it was.
    desk.sound.play(QStringLiteral("psycho_tick.wav"), 0.8);
    // The clock has not moved since the restart, so this call falls inside the guard although the
    // sound was stopped in between. The count stays at the two starts from before.
    EXPECT_EQ(desk.players[0]->starts, 2);
}

// Follows one sound through the whole chain: place_order books the order, the desk's reactions
// answer the booking, they get the service from the host, and the service starts a player on the
// file in its folder.
TEST(SoundEngine, AFilledOrderPlaysOrderSuccessThroughTheHost) {
    std::vector<std::unique_ptr<PlayerLog>> players;
    QTemporaryDir folder;
    write_wav(QDir(folder.path()).filePath(QStringLiteral("order_success.wav")));
    DesktopSoundManager sound(nullptr, {}, std::make_unique<CountingFactory>(players));
    sound.sounds_dir = folder.path();

    const DateTime now = DateTime::from_fields(2024, 3, 5, 12, 0);
    FixedClock clock{now};
    ScopedClock pin_clock{clock};
    // Pins the random source as the clock is pinned, so the fill does not vary from run to run.
    test::NoSlippage no_slippage;
    ScopedRandom pin_random{no_slippage};
    // The main window hands out the desktop service.
    struct Host final : test::FakeOrderHost {
        // Borrowed, not owned: the service is a local declared before the host and so outlives it.
        SoundManager* desktop_sound = nullptr;
        SoundManager* sound() const override { return desktop_sound; }
    } host;
    test::FakeChart chart;
    // Set before the order is placed, since the reaction gets its service through the host's
    // sound().
    host.desktop_sound = &sound;
    host.chart_list = {&chart};
    // The booking's sound is the desk's reaction to it, as in the program.
    test::EngineDesk<test::OrderEngine> desk(QStringLiteral("XAUUSD"), nullptr, &host);
    new DeskReactions(desk.desk);
    test::OrderEngine& engine = desk.engine;
    engine.account_balance = 10000;
    engine.leverage = 100;
    engine._ensure_capital_discipline_day(now);
    ASSERT_TRUE(engine.place_order(QStringLiteral("buy"), 2000.0, 2000.5, DateTime::from_fields(2024, 3, 5, 10, 30), 0.1)
                    .ok);
    ASSERT_EQ(players.size(), 1u);
    EXPECT_EQ(players[0]->starts, 1);
    // One entry, so the volume was set once, and 0.5 is the level chosen by the reaction, as the
    // test names none.
    EXPECT_EQ(players[0]->volumes, std::vector<double>{0.5});
}

// Reads the real folder of sounds instead of a temporary one, so it fails when the build has not
// made the files.
TEST(SoundFolder, TheBuildMakesTheSixteenEffects) {
    const QDir sounds(QStringLiteral(TESSARO_SOUNDS_DIR));
    for (const char* name : {"welcome", "order_success", "sl_hit", "tp_hit", "close_order", "close_all",
                             "pip_warning", "stop_out_hit_1", "stop_out_hit_2", "stop_out_hit_3", "stop_out_hit_4",
                             "stop_out_hit_5", "stop_out_hit_6", "countdown_tick", "start_work", "psycho_tick"}) {
        QFile file(sounds.filePath(QString::fromLatin1(name) + QStringLiteral(".wav")));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name;
        // Twelve bytes cover both marks: RIFF at offset 0 and WAVE at offset 8, with a four-byte
        // size between them that is not checked. A shorter file fails the comparison.
        const QByteArray header = file.read(12);
        EXPECT_TRUE(header.startsWith("RIFF") && header.mid(8, 4) == "WAVE") << name;
        // The 44-byte header that write_wav makes would pass the check above and fail this one.
        EXPECT_GT(file.size(), 1000) << name;  // samples, not an empty shell
    }
}

}  // namespace
}  // namespace tessaro
