// The signs of the training modes: the level badge's emoji, the training-centre button's mode,
// rules and tooltip, and the mode border that outlives the account bar's restyle.

#include "window_fixtures.h"

#include "app/level_stories/training_indicators.h"
#include "support/themes.h"

#include <QLayout>
#include <QPushButton>
#include <QToolButton>

namespace tessaro::test {
namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

TEST(TrainingIndicators, LevelBadgeEmoji) {
    const std::pair<std::optional<long long>, const char*> rows[] = {
        {1, "🌱"}, {2, "⚔️"}, {3, "🥉"}, {4, "🥈"}, {5, "🥇"}, {6, "🏆"}, {0, "🌱"}, {7, "🌱"}, {std::nullopt, "🌱"}};
    for (const auto& [level, text] : rows) EXPECT_EQ(level_badge_text(QStringLiteral("FOUNDATION"), level), u(text));
    EXPECT_EQ(level_badge_text(QStringLiteral("PRO"), 2), u("🏆"));
}

TEST(TrainingIndicators, ButtonModePrecedenceAccentAndTooltip) {
    const Theme& mint = theme_by_name(QStringLiteral("Mint Minimal"));
    const Theme& midnight = theme_by_name(QStringLiteral("Midnight"));
    const QString normal = u("Bình thường");
    struct Row {
        bool fund;
        QString reaction;
        bool level;
        const Theme* theme;
        const char* accent;
        QString line;
    } rows[] = {
        {true, u("Dễ"), true, &mint, "#AB47BC", u("Thi quỹ đang bật")},
        {false, u("Dễ"), true, &mint, "#F0A000", u("Phản ứng: Dễ")},
        {false, normal, true, &mint, "#2F80ED", u("Theo Level đang bật")},
        {false, QString(), false, &mint, "#263549", u("Quản lý luyện tập")},
        {false, normal, false, &midnight, "#D0D8E3", u("Quản lý luyện tập")},
    };
    for (const Row& r : rows) {
        const TrainingButtonMode m = training_button_mode(r.fund, r.reaction, r.level, *r.theme);
        EXPECT_EQ(m.accent, r.accent);
        EXPECT_EQ(m.mode_line, r.line);
    }
    EXPECT_EQ(training_manager_mode_sheet(mint, QStringLiteral("#2F80ED")),
              "QToolButton#trainingManagerButton {background: #8CA6B8; border: 1px solid #2F80ED; border-radius: 7px; "
              "padding: 4px;}QToolButton#trainingManagerButton:hover {background: #7A95A8; border: 2px solid "
              "#2F80ED;}QToolButton#trainingManagerButton:pressed {background: #7A95A8; padding-top: 5px;}");
    EXPECT_EQ(training_manager_tooltip(u("Thi quỹ đang bật"), true, QString(), true),
              u("Thi quỹ đang bật\n\n• Theo Level: Bật\n• Phản ứng: Bình thường\n• Thi quỹ: Bật\n\n"
                "Bấm để quản lý Level · Reaction · Thi quỹ"));
}

class TrainingButtonWindow : public WindowTest {};

TEST_F(TrainingButtonWindow, TheModeBorderOutlivesTheAccountBarRestyle) {
    VavororeZiz w(options());
    w.level_progress().restore_training_on(true);
    w.challenge_session()->stop();
    w._update_training_manager_button();
    EXPECT_TRUE(w.training_manager_button()->styleSheet().contains(QStringLiteral("border: 1px solid #2F80ED")));
    EXPECT_TRUE(w.training_manager_button()->toolTip().startsWith(u("Theo Level đang bật\n\n• Theo Level: Bật")));
    EXPECT_FALSE(w.training_manager_button()->icon().isNull());
    w._apply_account_bar_theme();
    const QString sheet = w.training_manager_button()->styleSheet();
    EXPECT_TRUE(sheet.endsWith(QStringLiteral(
        "QToolButton#trainingManagerButton {border: 1px solid #2F80ED;}"
        "QToolButton#trainingManagerButton:hover {border: 2px solid #2F80ED;}")))
        << sheet.toStdString();
}

TEST_F(TrainingButtonWindow, TheLevelBadgeIsBuiltOnlyWithoutAStatusBar) {
    VavororeZiz w(options());
    const QString name = QStringLiteral("levelBadge");
    w.level_progress().restore_training_on(true);
    w.update_level_icon();
    EXPECT_EQ(w.findChild<QPushButton*>(name), nullptr);

    w.set_level_bar(nullptr);
    w.level_progress().set_profile(QStringLiteral("PRO"));
    w.level_box()->layout()->addWidget(new QWidget);
    w.update_level_icon();
    QPushButton* badge = w.findChild<QPushButton*>(name);
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(badge->text(), u("🏆"));
    EXPECT_TRUE(badge->isFlat());
    EXPECT_EQ(badge->styleSheet(), "QPushButton {font-size:22px; border:none; background:transparent;}");
    ASSERT_EQ(w.level_box()->layout()->count(), 1);
    EXPECT_EQ(w.level_box()->layout()->itemAt(0)->widget(), badge);

    w.level_progress().restore_training_on(false);
    w.update_level_icon();
    EXPECT_EQ(w.findChild<QPushButton*>(name), badge);
    EXPECT_TRUE(badge->isHidden());
}

}  // namespace
}  // namespace tessaro::test
