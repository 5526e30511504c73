// The level story texts: the lookup's fallbacks, the markup of every entry, and the target line
// of each profile and level.

#include "app/level_stories/level_story_texts.h"
#include "support/ui_language.h"

#include <gtest/gtest.h>

namespace tessaro {
namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

// The UI language outlives a single test, so TearDown puts Vietnamese back even when a test fails
// halfway. Tests that compare Vietnamese text without choosing a language first depend on it.
class LevelStoryTexts : public testing::Test {
protected:
    void TearDown() override { set_ui_language(QStringLiteral("vi")); }
};

// An empty profile and the lowercase "pro" must both give the same level 2 title. Levels 0 and 7,
// just outside the range 1 to 6, share one title instead of failing.
TEST_F(LevelStoryTexts, LookupFallsBackToFoundationThenDisciplined) {
    struct Row {
        const char* profile;
        long long level;
        const char* title;
    } rows[] = {
        {"PRO", 3, "Chọn lọc cơ hội"},       {"PRO", 6, "Tối ưu và duy trì"},
        {"", 2, "Một lệnh, một kế hoạch"},   {"pro", 2, "Một lệnh, một kế hoạch"},
        {"FOUNDATION", 0, "Duy trì phong độ"}, {"FOUNDATION", 7, "Duy trì phong độ"},
    };
    for (const Row& r : rows) EXPECT_EQ(level_story_content(u(r.profile), r.level).title, u(r.title)) << r.profile;
    // The language is looked up on each call, so the PRO level 3 entry checked above now comes
    // back in English.
    set_ui_language(QStringLiteral("en"));
    EXPECT_EQ(level_story_content(QStringLiteral("PRO"), 3).title, "Select Better Opportunities");
}

TEST_F(LevelStoryTexts, EveryEntryHasThreeBulletsInBothLanguages) {
    for (const char* lang : {"vi", "en"}) {
        set_ui_language(QString::fromLatin1(lang));
        for (const char* profile : {"FOUNDATION", "DISCIPLINED", "PRO"}) {
            for (long long level = 1; level <= 6; ++level) {
                // The loops cover 2 languages, 3 profiles and 6 levels, 36 entries in all; the
                // trace names the one that failed.
                SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(lang, profile).arg(level).toStdString());
                const LevelStoryContent c = level_story_content(QString::fromLatin1(profile), level);
                EXPECT_EQ(c.environment.count(u("• ")), 3);
                // Three bullets need exactly two breaks between them, so a trailing <br> would
                // fail here.
                EXPECT_EQ(c.environment.count(QStringLiteral("<br>")), 2);
                EXPECT_FALSE(c.mission.isEmpty());
                // Titles must hold no tags, while a mission may use bold as long as each opening
                // tag has a closing one.
                EXPECT_FALSE(c.title.contains(QLatin1Char('<')));
                EXPECT_EQ(c.mission.count(QStringLiteral("<b>")), c.mission.count(QStringLiteral("</b>")));
            }
        }
    }
}

// Whole strings are compared because the order of the parts differs by profile: FOUNDATION 4 puts
// drawdown before profit factor, DISCIPLINED 2 the other way round. Unlike the content lookup, the
// target line does not borrow another profile's entry: OTHER at level 2 gets the general sentence,
// not FOUNDATION's 35 trades.
TEST_F(LevelStoryTexts, TargetLineOfEveryLevel) {
    struct Row {
        const char* profile;
        long long level;
        const char* vi;
    } rows[] = {
        {"FOUNDATION", 1, "Quan sát tối thiểu 30m"},
        {"FOUNDATION", 2, "35 lệnh   •   ≥ 1h 30m luyện tập"},
        {"FOUNDATION", 3, "65 lệnh   •   Hệ số lợi nhuận (PF) ≥ 0.8"},
        {"FOUNDATION", 4, "70 lệnh   •   Sụt giảm vốn (DD) ≤ 18%   •   Hệ số lợi nhuận (PF) ≥ 1.0"},
        {"FOUNDATION", 6, "DD ≤ 12%"},
        {"DISCIPLINED", 2, "120 lệnh   •   Hệ số lợi nhuận (PF) ≥ 1.0   •   Sụt giảm vốn (DD) ≤ 16%"},
        {"PRO", 5, "500 lệnh   •   Hệ số lợi nhuận (PF) ≥ 1.4   •   Sụt giảm vốn (DD) ≤ 8%"},
        {"DISCIPLINED", 6, "DD ≤ 8%"},
        {"FOUNDATION", 0, "Duy trì kỷ luật và chất lượng quyết định"},
        {"OTHER", 2, "Duy trì kỷ luật và chất lượng quyết định"},
    };
    for (const Row& r : rows) EXPECT_EQ(level_story_target_line(u(r.profile), r.level), u(r.vi)) << r.profile << r.level;
    const QString d1 = level_story_target_line(QStringLiteral("DISCIPLINED"), 1);
    // Only the start is compared, so the practice time after the last "≥" is left open; the
    // streamed text shows it on failure.
    EXPECT_TRUE(d1.startsWith(u("80 lệnh   •   Sụt giảm vốn (DD) ≤ 20%   •   ≥ "))) << d1.toStdString();
    set_ui_language(QStringLiteral("en"));
    EXPECT_EQ(level_story_target_line(QStringLiteral("FOUNDATION"), 1), "Observe for at least 30m");
    EXPECT_EQ(level_story_target_line(QStringLiteral("DISCIPLINED"), 3),
              u("200 trades   •   Profit Factor (PF) ≥ 1.2   •   Drawdown (DD) ≤ 12%"));
    // This line has no words to translate, so it must equal the Vietnamese row for the same level.
    EXPECT_EQ(level_story_target_line(QStringLiteral("FOUNDATION"), 6), u("DD ≤ 12%"));
}

}  // namespace
}  // namespace tessaro
