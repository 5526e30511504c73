#pragma once
// The words of the level story dialog: the story of a profile and level (title, mission,
// practice environment, closing line) and the level's targets condensed into one short line, in
// the interface language. Both are pure lookups over the story table and the requirement rows.

#include <QString>

namespace tessaro {

struct LevelStoryContent {
    QString title;
    QString mission;      // rich text: bold figures, "<br>" breaks
    QString environment;  // rich text: three "• " bullets separated by "<br>"
    QString closing;
};

// An unknown profile reads FOUNDATION; a level its profile lacks reads DISCIPLINED's, else
// DISCIPLINED level 6.
LevelStoryContent level_story_content(const QString& profile, long long level);
// At most three parts joined by "   •   "; a fallback line when the row sets nothing.
QString level_story_target_line(const QString& profile, long long level);

}  // namespace tessaro
