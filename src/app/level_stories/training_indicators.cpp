/*
 * Turns the training state into display values: a badge icon, an accent colour with its mode line,
 * style sheets and a tooltip. The functions keep no state, so a caller has to ask again after the
 * mode, theme or interface language changes.
 */
#include "app/level_stories/training_indicators.h"

#include "support/themes.h"
#include "support/ui_text.h"

#include <QStringList>

namespace tessaro {

namespace {

// An empty string counts as a missing theme colour. Calls can be nested into a chain, as with
// header_text, then text, then a fixed colour.
QString colour_or(const Theme& theme, std::string_view key, const QString& fallback) {
    const QString v = theme.colour(key);
    return v.isEmpty() ? fallback : v;
}

}  // namespace

QString level_badge_text(const QString& profile, std::optional<long long> level) {
    if (profile == QLatin1String("PRO")) return QString::fromUtf8("🏆");
    static const char* const ICONS[] = {"🌱", "⚔️", "🥉", "🥈", "🥇", "🏆"};
    const long long lvl = level.value_or(1);
    // Guards the array index: level 3 reads entry 2, while 0 or 7 falls through to the level 1
    // icon, which a missing level gets too.
    if (lvl >= 1 && lvl <= 6) return QString::fromUtf8(ICONS[lvl - 1]);
    return QString::fromUtf8("🌱");
}

// Several modes can be on at once; the order of the tests ranks them as fund, reaction, level, and
// the first match hides the rest.
TrainingButtonMode training_button_mode(bool fund_on, const QString& reaction_mode, bool level_on, const Theme& theme) {
    // Compared untranslated, so a translated word for normal would count as an active reaction.
    const QString normal = QString::fromUtf8("Bình thường");
    if (fund_on) return {QStringLiteral("#AB47BC"), ui_text("Thi quỹ đang bật")};
    if (!reaction_mode.isEmpty() && reaction_mode != normal)
        return {QStringLiteral("#F0A000"), ui_text(QString::fromUtf8("Phản ứng: ") + reaction_mode)};
    if (level_on) return {QStringLiteral("#2F80ED"), ui_text("Theo Level đang bật")};
    const QString base = colour_or(theme, "header_text", colour_or(theme, "text", QStringLiteral("#263549")));
    return {base, ui_text("Quản lý luyện tập")};
}

QString training_manager_mode_sheet(const Theme& theme, const QString& accent) {
    const QString bg = colour_or(theme, "button", QStringLiteral("#8CA6B8"));
    const QString hover = colour_or(theme, "button_hover", bg);
    return QStringLiteral("QToolButton#trainingManagerButton {background: %1; border: 1px solid %2; border-radius: 7px; "
                          "padding: 4px;}"
                          "QToolButton#trainingManagerButton:hover {background: %3; border: 2px solid %2;}"
                          "QToolButton#trainingManagerButton:pressed {background: %3; padding-top: 5px;}")
        .arg(bg, accent, hover);
}

QString training_manager_accent_rules(const QString& accent) {
    // Sets borders alone and leaves the backgrounds to other rules.
    return QStringLiteral("QToolButton#trainingManagerButton {border: 1px solid %1;}"
                          "QToolButton#trainingManagerButton:hover {border: 2px solid %1;}")
        .arg(accent);
}

QString training_manager_tooltip(const QString& mode_line, bool level_on, const QString& reaction_mode, bool fund_on) {
    const QString on = ui_text("Bật");
    const QString off = ui_text("Tắt");
    const QString reaction = reaction_mode.isEmpty() ? QString::fromUtf8("Bình thường") : reaction_mode;
    // The empty entries become blank lines in the tooltip.
    const QStringList lines{mode_line,
                            QString(),
                            QString::fromUtf8("• Theo Level: ") + (level_on ? on : off),
                            QString::fromUtf8("• Phản ứng: ") + reaction,
                            QString::fromUtf8("• Thi quỹ: ") + (fund_on ? on : off),
                            QString(),
                            QString::fromUtf8("Bấm để quản lý Level · Reaction · Thi quỹ")};
    return ui_text(lines.join(QLatin1Char('\n')));
}

}  // namespace tessaro
