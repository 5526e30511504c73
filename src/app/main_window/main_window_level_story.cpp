// The level story after a level-up: shown once no other modal window is open.

#include "app/level_stories/level_story_dialog.h"
#include "app/main_window.h"
#include "platform/base/core_log.h"
#include "training/level_requirements.h"
#include "training/level_rules.h"

#include <QApplication>
#include <QTimer>

namespace tessaro {

namespace {

constexpr int LEVEL_STORY_RETRY_MS = 350;

}  // namespace

// Reschedules itself with the same two levels until no other modal window is active or the main
// window is closing.
void VavororeZiz::_show_level_up_story_when_clear(long long completed_level, long long new_level) {
    if (is_closing) return;
    QWidget* modal = nullptr;
    try {
        modal = QApplication::activeModalWidget();
    } catch (...) {
        log_caught_failure("VavororeZiz::_show_level_up_story_when_clear");
        modal = nullptr;  // a failed query counts as clear
    }
    if (modal && modal != this) {
        // If another modal window closes after one second, the checks at 0, 350 and 700 ms find it
        // open and the story appears at about 1050 ms.
        QTimer::singleShot(LEVEL_STORY_RETRY_MS, this,
                           [this, completed_level, new_level] { _show_level_up_story_when_clear(completed_level, new_level); });
        return;
    }
    LevelStoryInputs in;
    in.profile = level_profile_or_default(_level_progress.profile());
    // A new level of 0 means none was given: the current level is used, and level 1 if that is 0
    // too.
    in.level = new_level != 0 ? new_level : ((_level_progress.level() != 0 ? _level_progress.level() : 1));
    in.completed_level = completed_level;
    in.target_minutes = level_target_minutes(get_level_requirements(in.profile, in.level));
    // Read when the story opens, not when the level was passed.
    in.counted_minutes = _level_progress.practice_minutes();
    LevelStoryDialog dialog(in, [this] { show_progress_dialog(); }, this);
    // Blocks until the story is closed, so the dialog can live on the stack.
    dialog.exec();
}

}  // namespace tessaro
