// The level story dialog: its three modes, the badge, the practice-time bar, the environment card
// and its two buttons.

#include "app/level_stories/level_story_dialog.h"
#include "platform/base/error.h"
#include "support/ui_language.h"

#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

// Decodes as UTF-8 because the expected texts hold Vietnamese letters and signs such as "·";
// fromLatin1 would turn each of their bytes into a separate character.
QString u(const char* s) { return QString::fromUtf8(s); }

LevelStoryInputs inputs(long long level = 2) {
    LevelStoryInputs in;
    in.profile = QStringLiteral("FOUNDATION");
    in.level = level;
    return in;
}

// The first row sets both survey_intro and completed_level, so it also pins precedence: a
// completed level wins over the intro. Its eyebrow must say 3, the completed level, although
// inputs() leaves level at 2.
TEST(LevelStoryDialog, ModeGivesTitleAndEyebrow) {
    struct Row {
        bool intro;
        std::optional<long long> completed;
        const char* title;
        const char* eyebrow;
        const char* colour;
    } rows[] = {
        {true, 3, "Level mới đã mở", "CẤP 3 HOÀN THÀNH ✓", "#86efac"},
        {true, std::nullopt, "Lộ trình luyện tập của bạn", "LỘ TRÌNH CỦA BẠN ĐÃ SẴN SÀNG", "#fbbf24"},
        {false, std::nullopt, "Nhiệm vụ luyện tập", "NHIỆM VỤ HIỆN TẠI", "#fbbf24"},
    };
    for (const Row& r : rows) {
        LevelStoryInputs in = inputs();
        in.survey_intro = r.intro;
        in.completed_level = r.completed;
        LevelStoryDialog dialog(in, {});
        EXPECT_EQ(dialog.windowTitle(), u(r.title));
        const QLabel* eyebrow = dialog.findChild<QLabel*>(QStringLiteral("StoryEyebrow"));
        // ASSERT rather than EXPECT, since the next lines dereference the pointer.
        ASSERT_NE(eyebrow, nullptr);
        EXPECT_EQ(eyebrow->text(), u(r.eyebrow));
        EXPECT_TRUE(eyebrow->styleSheet().contains(QString::fromLatin1(r.colour)));
        EXPECT_EQ(dialog.minimumWidth(), 660);
        EXPECT_EQ(dialog.maximumWidth(), 760);
    }
}

TEST(LevelStoryDialog, BadgeBarAndEnvironmentCard) {
    LevelStoryInputs in = inputs(4);
    // Markup in the profile name must show literally. text() returns the raw string whatever the
    // format, so the PlainText check is what proves that the tags are not rendered.
    in.profile = QStringLiteral("<i>me</i>");
    in.target_minutes = 90;
    in.counted_minutes = 120;
    {
        LevelStoryDialog dialog(in, {});
        const QLabel* badge = dialog.findChild<QLabel*>(QStringLiteral("StoryBadge"));
        ASSERT_NE(badge, nullptr);
        EXPECT_EQ(badge->text(), u("<i>me</i> · CẤP 4"));
        EXPECT_EQ(badge->textFormat(), Qt::PlainText);
        const QProgressBar* bar = dialog.findChild<QProgressBar*>();
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->maximum(), 90);
        // 120 counted minutes against a target of 90 fill the bar to 90, while the label keeps the
        // real 2h. QProgressBar ignores a setValue beyond its range, so the value has to be capped
        // first.
        EXPECT_EQ(bar->value(), 90);
        EXPECT_EQ(bar->format(), u("Thời gian luyện 2h / 1h 30m"));
        EXPECT_NE(dialog.findChild<QFrame*>(QStringLiteral("InfoCard")), nullptr);
    }
    // Without a target there must be no bar at all; a QProgressBar with the range 0 to 0 would
    // show a busy indicator.
    in.target_minutes = 0;
    LevelStoryDialog dialog(in, {});
    EXPECT_EQ(dialog.findChild<QProgressBar*>(), nullptr);
}

TEST(LevelStoryDialog, DetailFailureIsIgnoredAndOkAccepts) {
    int opened = 0;
    // The callback counts before it throws, so the test can tell a swallowed error from a callback
    // that never ran. click() runs its handlers synchronously, so an Error the dialog let through
    // would surface here.
    LevelStoryDialog dialog(inputs(), [&] {
        ++opened;
        throw Error("roadmap failed");
    });
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    dialog.findChild<QPushButton*>(QStringLiteral("MissionSecondary"))->click();
    EXPECT_EQ(opened, 1);
    // The detail button must leave the dialog unaccepted, even after the failure; the count moves
    // only with the OK button.
    EXPECT_EQ(accepted.count(), 0);
    dialog.findChild<QPushButton*>(QStringLiteral("MissionOK"))->click();
    EXPECT_EQ(accepted.count(), 1);
}

}  // namespace
}  // namespace tessaro
