// The signs of the active training modes: which training status bar shows, and the training-centre
// button's icon, border and tooltip.

#include "app/level_stories/training_indicators.h"
#include "app/level_status/level_training_status_bar.h"
#include "app/main_window.h"
#include "app/main_window/main_window_layout_p.h"
#include "app/main_window/main_window_training_indicators_p.h"
#include "app/account_bar/account_bar_theme.h"
#include "platform/base/core_log.h"
#include "platform/icons/icon_font.h"
#include "platform/ini/ini_file.h"
#include "support/themes.h"
#include "support/ui_text.h"
#include "trading/trading_system.h"
#include "widgets/custom_popup.h"

#include <QLayout>
#include <QPushButton>
#include <QToolButton>

namespace tessaro {

namespace {

// The window's own theme wins. Without one the name saved under Settings/theme is looked up, with
// the default theme name standing in when that key or the settings object is absent, so the button
// can be styled before a theme is set.
const Theme& training_centre_theme(const VavororeZiz& w) {
    if (w.current_theme()) return *w.current_theme();
    QString name = QString::fromUtf8(DEFAULT_THEME_NAME.data(), static_cast<qsizetype>(DEFAULT_THEME_NAME.size()));
    if (w.settings()) name = w.settings()->get(QStringLiteral("Settings"), QStringLiteral("theme"), name);
    return theme_by_name(name);
}

// Both the border given to the account bar and the button's own look take their mode from here.
// Deriving one of them separately could let the two show different accents.
TrainingButtonMode training_centre_mode(const VavororeZiz& w) {
    return training_button_mode(w.fund_challenge_on(), w.practice_mode(), w.level_progress().training_on(),
                                training_centre_theme(w));
}

}  // namespace

QString training_manager_mode_border(const VavororeZiz& window) {
    return training_manager_accent_rules(training_centre_mode(window).accent);
}

// The challenge takes precedence: with challenge and level training both on, the challenge bar is
// active and the level bar is switched off. Each bar has its own try block, so a failure in one
// still lets the other be brought up to date.
void VavororeZiz::_sync_training_status_bars() {
    const bool challenge_on = fund_challenge_on();
    const bool level_on = _level_progress.training_on();
    // A refusal of the level's entry rule stays only while that rule holds.
    if (!level_on || (trading_system && trading_system->max_positions > 0))
        close_popups(this, QString::fromLatin1(LEVEL_ENTRY_REFUSAL_CAUSE));
    if (auto* bar = fund_challenge_status_bar) {
        try {
            bar->set_active(challenge_on);
        } catch (...) {
            log_caught_failure("VavororeZiz::_sync_training_status_bars (fund challenge bar)");
            // A bar that failed while switching may show a half-set state, so it is hidden rather
            // than left on screen.
            bar->hide();
        }
    }
    if (auto* bar = level_status_bar) {
        try {
            bar->set_training_enabled(level_on && !challenge_on);
            if (level_on && !challenge_on) bar->refresh(true);
        } catch (...) {
            log_caught_failure("VavororeZiz::_sync_training_status_bars (level bar)");
        }
    }
}

// The level shows in one of two places. With a level status bar the badge is removed and its
// holder hidden; without one, the badge is rebuilt on each call while training is on, so its text
// follows the current profile and level.
void VavororeZiz::update_level_icon() {
    // The badge is found by its name: the window keeps no pointer to it.
    const QString badge_name = QStringLiteral("levelBadge");
    QPushButton* old_badge = findChild<QPushButton*>(badge_name);
    // An empty holder is hidden: it takes no spacing of the top strip's right end.
    if (level_status_bar) {
        _sync_training_status_bars();
        if (old_badge) {
            // deleteLater waits for the event loop, so the old badge lives on for a while. Without
            // its name, findChild cannot return it in place of a newer badge.
            old_badge->setObjectName(QString());
            old_badge->deleteLater();
        }
        if (level_container) level_container->hide();
        return;
    }
    if (!_level_progress.training_on()) {
        // The badge keeps its name here, so the next call with training on finds it and replaces
        // it.
        if (old_badge) old_badge->hide();
        if (level_container) level_container->hide();
        return;
    }
    if (old_badge) {
        old_badge->setObjectName(QString());
        old_badge->deleteLater();
    }
    auto* badge = new QPushButton(ui_text(level_badge_text(_level_progress.profile(), _level_progress.level())), this);
    badge->setObjectName(badge_name);
    badge->setCursor(Qt::PointingHandCursor);
    badge->setStyleSheet(QStringLiteral("QPushButton {font-size:22px; border:none; background:transparent;}"));
    badge->setFlat(true);
    badge->setFocusPolicy(Qt::NoFocus);
    connect(badge, &QPushButton::clicked, this, [this] { show_progress_dialog(); });
    QLayout* holder = level_container ? level_container->layout() : nullptr;
    if (!holder) return;
    // takeAt passes ownership of the layout item to the caller, and deleting the item does not
    // delete its widget, hence the two separate deletions. The old badge may turn up here again; a
    // second deleteLater on one object is harmless in Qt.
    while (QLayoutItem* item = holder->takeAt(0)) {
        if (QWidget* w = item->widget()) w->deleteLater();
        delete item;
    }
    holder->addWidget(badge);
    level_container->show();
}

void VavororeZiz::_update_training_manager_button() {
    if (!btn_training_manager) return;
    const Theme& theme = training_centre_theme(*this);
    const TrainingButtonMode mode = training_centre_mode(*this);
    const QIcon icon = icons::icon(QStringLiteral("fa5s.graduation-cap"), account_bar_button_icon_colour(&theme, mode.accent));
    if (icon.isNull()) {
        btn_training_manager->setText(ui_text("LV"));
    } else {
        btn_training_manager->setIcon(icon);
        btn_training_manager->setIconSize(QSize(20, 20));
        // Clears the "LV" that an earlier call without an icon may have left beside the picture.
        btn_training_manager->setText(ui_text(QString()));
    }
    btn_training_manager->setStyleSheet(training_manager_mode_sheet(theme, mode.accent));
    btn_training_manager->setToolTip(
        training_manager_tooltip(mode.mode_line, _level_progress.training_on(), training_mode, fund_challenge_on()));
}

}  // namespace tessaro
