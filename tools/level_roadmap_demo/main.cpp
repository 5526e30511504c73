// The level roadmap and the level story as a trader sees them: one picture per profile, level,
// lock state, theme and interface language, and one per story mode.
#include "../common/demo_shot.h"
#include "app/level_roadmap/progress_dialog.h"
#include "app/level_stories/level_story_dialog.h"
#include "support/clock.h"
#include "support/themes.h"
#include "support/ui_language.h"
#include "training/level_rules.h"

#include <QApplication>
#include <QDir>

#include <limits>

namespace {

using namespace tessaro;

// Stands in for the program's level state: main fills the public fields, and the dialog reads them
// back through the overridden getters. The trade and candle counts grow with the level, so level 4
// reports 72 trades and 100 pending candles, and the pictures of different levels differ in more
// than their number.
class DemoLevel final : public NullLevelStatusHost {
public:
    QString profile;
    long long level = 1;
    // Empty means not locked; otherwise the moment at which the lock ends.
    std::optional<DateTime> lock;
    QString theme_name;
    LevelProgressMetrics metrics{6.5, 6.5, 0, 0, 1.1};
    QString user_profile() const override { return profile; }
    std::optional<long long> stored_level() const override { return level; }
    std::optional<LevelProgressMetrics> key_progress_metrics() override { return metrics; }
    long long level_trades() const override { return 18 * level; }
    long long pending_candle_inc() const override { return 25 * level; }
    long long current_streak() const override { return 2; }
    std::optional<DateTime> lock_until() const override { return lock; }
    QString settings_theme() const override { return theme_name; }
};

// Holds the level state by value and hands out a reference to it, so the host must outlive the
// dialog that is built on it. The lock reason is the same in every picture; whether the level is
// locked is told by the lock time alone.
class DemoHost final : public NullRoadmapHost {
public:
    DemoLevel state;
    LevelStatusHost& level_state() override { return state; }
    std::optional<QString> lock_reason() const override { return QStringLiteral("loss_streak"); }
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/level_roadmap_demo");
    QDir().mkpath(folder);
    bool ok = true;
    // Each language gives 18 roadmap pictures per theme (3 profiles, 3 levels, locked or not) and
    // 3 story pictures.
    for (const char* language : {"vi", "en"}) {
        set_ui_language(QString::fromLatin1(language));
        for (const ThemeEntry& entry : THEMES) {
            const QString theme_name = QString::fromLatin1(entry.name.data(), int(entry.name.size()));
            for (const char* profile : {"FOUNDATION", "DISCIPLINED", "PRO"}) {
                for (const long long level : {1LL, 4LL, 6LL}) {
                    for (const bool locked : {false, true}) {
                        // A fresh host for each picture keeps a lock from carrying over into the
                        // next one. It is declared before the dialog, so it is destroyed after it.
                        DemoHost host;
                        host.state.profile = QString::fromLatin1(profile);
                        host.state.level = level;
                        host.state.theme_name = theme_name;
                        // The lock ends 1505 seconds from now on the program's clock. The 5
                        // seconds over 25 minutes leave room for building and drawing the dialog,
                        // so the time left is still above 25 minutes if the grab comes within
                        // them.
                        if (locked) host.state.lock = program_clock().now().add_seconds(25 * 60 + 5);
                        ProgressDialog dialog(host);
                        dialog.resize(640, 1400);
                        dialog.show();
                        QApplication::processEvents();
                        // The first arg call fills the four text markers at once, and the next two
                        // fill the level and the lock suffix, so a name ends in PRO_L4_locked.png
                        // or PRO_L4.png. Spaces in the theme name become underscores.
                        const QString file = QStringLiteral("%1/roadmap_%2_%3_%4_L%5%6.png")
                                                 .arg(folder, QString::fromLatin1(language),
                                                      theme_name.simplified().replace(' ', '_'),
                                                      QString::fromLatin1(profile))
                                                 .arg(level)
                                                 .arg(locked ? "_locked" : "");
                        // The picture is saved before ok is looked at, so an earlier failure does
                        // not skip it.
                        ok = demo::save_shot(dialog.grab(), file) && ok;
                    }
                }
            }
        }
        // The stories stand outside the theme loop, so there is one set per language and the file
        // names carry no theme. With in.level at 3 below, the levelup entry names level 2 as the
        // one just completed; the other two have no completed level and differ in the intro flag.
        const struct {
            const char* name;
            bool intro;
            std::optional<long long> completed;
        } modes[] = {{"levelup", false, 2}, {"roadmap", true, std::nullopt}, {"mission", false, std::nullopt}};
        for (const auto& m : modes) {
            LevelStoryInputs in;
            in.profile = QStringLiteral("FOUNDATION");
            in.level = 3;
            in.survey_intro = m.intro;
            in.completed_level = m.completed;
            in.counted_minutes = 40;
            in.target_minutes = level_target_minutes(get_level_requirements(QStringLiteral("DISCIPLINED"), 1));
            LevelStoryDialog dialog(in, {});
            dialog.show();
            QApplication::processEvents();
            ok = demo::save_shot(dialog.grab(), QStringLiteral("%1/story_%2_%3.png")
                                                     .arg(folder, QString::fromLatin1(language),
                                                          QString::fromLatin1(m.name))) && ok;
        }
    }
    return ok ? 0 : 1;
}
