// The practice centre's refreshes: which choices the level and the challenge lock allow now,
// and the chips, banners and summaries that follow from the choices.

#include "app/training_hub/training_hub_host.h"
#include "app/training_hub/training_manager_dialog.h"

#include "platform/base/core_log.h"
#include "support/ui_text.h"
#include "widgets/decimal_field.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace tessaro {

namespace {

// Holds UTF-8 bytes, since the bullet is not ASCII, so it is decoded with fromUtf8 where it is
// used.
const char* const SEPARATOR = "  •  ";

// A string_view need not end in a null, so its size is passed along; the QString holds its own
// copy of the text.
QString u8(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

}  // namespace

// Searches by key and gives null for a mode without a button, so callers check the result before
// using it.
QPushButton* TrainingManagerDialog::mode_button(const QString& mode) const {
    for (const auto& [key, button] : reaction_mode_buttons)
        if (key == mode) return button;
    return nullptr;
}

// Falls back to the first mode of MODE_META when no button is checked, so the refreshes can look
// up a title and a level even then.
QString TrainingManagerDialog::_selected_reaction_mode() const {
    for (const auto& [key, button] : reaction_mode_buttons)
        if (button->isChecked()) return key;
    return u8(MODE_META[0].key);
}

// An unknown mode leaves the selection as it was. Checking a button that is already checked emits
// no `toggled`, so selecting the current mode again starts no further refresh.
void TrainingManagerDialog::_select_reaction_mode(const QString& mode) {
    if (QPushButton* button = mode_button(mode)) button->setChecked(true);
}

// The order matters: buttons first, then a replacement for a selection the level forbids, then the
// texts that read the selection, then the challenge lock, and last the header, which sums up both.
// A nested run caused by the replacement raises the counter too.
void TrainingManagerDialog::_refresh_availability() {
    ++availability_runs;
    const long long level = current_level();
    const bool level_on = level_checkbox->isChecked();
    level_state_chip->setText(ui_text(level_on ? "🟢 ĐANG BẬT" : "🔴 ĐANG TẮT"));
    profile_chip->setText(profile_chip_text());

    for (const auto& [mode, button] : reaction_mode_buttons) {
        const int need = required_level(mode);
        // The level counts only while level training is on. With a need of 3 at LV2, the button is
        // disabled when the box is ticked and enabled when it is not.
        const bool allowed = !level_on || level >= need;
        button->setEnabled(allowed);
        button->setToolTip(allowed ? ui_text(u8(mode_meta(mode).description))
                                   : ui_text(QStringLiteral("Cần LV%1 khi Luyện tập theo Level đang bật.").arg(need)));
    }
    // Disabling a button does not uncheck it, so the selected mode may be one the loop above has
    // just closed.
    const QString selected = _selected_reaction_mode();
    if (level_on && level < required_level(selected)) {
        // The loop has no break, so the last entry in table order that the level reaches wins:
        // with needs of 1, 3 and 5 at LV4 it ends on the second. The first mode stands when none
        // qualifies.
        QString replacement = u8(MODE_META[0].key);
        for (const HubModeMeta& meta : MODE_META)
            if (meta.required_level <= level) replacement = u8(meta.key);
        // Not blocked: the check emits `toggled` and the refreshes run nested, as on a click.
        _select_reaction_mode(replacement);
    }
    _refresh_reaction_status();
    _refresh_level_summary();

    bool locked = false;
    QString reason;
    try {
        std::tie(locked, reason) = app.is_fund_challenge_locked();
    } catch (...) {
        // The failure is logged and the refresh goes on, so the fund fields and the header are
        // still brought up to date.
        log_caught_failure("TrainingManagerDialog::_refresh_availability (fund challenge lock)");
        locked = false;
        reason.clear();
    }
    // Separate from the host's lock: it holds only while level training is on, so unticking that
    // box lifts it and leaves a host lock in place.
    const bool level_blocks_fund = level_on && level < FUND_CHALLENGE_LEVEL;
    // Taken from the stored state, not from the checkbox, so a tick not yet applied does not count
    // as a running challenge.
    _fund_currently_active = stored_fund_enabled();
    _fund_blocked = locked || level_blocks_fund;

    if (_fund_blocked) {
        // When both blocks hold, the host's reason is shown rather than the level. The level text
        // spells out LV5 itself, so it must change together with FUND_CHALLENGE_LEVEL.
        const QString lock_text =
            locked ? QStringLiteral("🔒 Luyện thi quỹ đang bị khóa: ") + ui_text(reason) +
                         QStringLiteral("\nBạn không thể kích hoạt Challenge cho đến khi thời gian khóa kết thúc.")
                   : QStringLiteral("🔒 CHƯA MỞ KHÓA  •  Cần LV5\nBạn đang ở LV%1. Khi Luyện tập theo Level được bật, "
                                    "Challenge chỉ khả dụng từ LV5.")
                         .arg(level);
        fund_lock_banner->setText(ui_text(lock_text));
        fund_lock_banner->show();
        fund_state_chip->setText(ui_text("🔒 ĐANG KHÓA"));
        // A running challenge can still be switched off.
        fund_checkbox->setEnabled(_fund_currently_active && fund_checkbox->isChecked());
        // Without a running challenge a tick made earlier is taken back, so a blocked challenge
        // does not stay selected. With one running the tick stays until the trader removes it,
        // after which the next blocked run disables the box.
        if (!_fund_currently_active) fund_checkbox->setChecked(false);
    } else {
        fund_lock_banner->hide();
        fund_checkbox->setEnabled(true);
        fund_state_chip->setText(ui_text(fund_checkbox->isChecked() ? "🟣 ĐANG BẬT" : "🟢 SẴN SÀNG"));
    }
    // Must follow the block above, because it reads `_fund_blocked` and both the tick and the
    // enabled state of the checkbox.
    _refresh_fund_fields();

    // Blocked is tested first, so a challenge still running under a lock is shown as locked, not
    // as on.
    const char* challenge_state = _fund_blocked             ? "Challenge khóa"
                                  : fund_checkbox->isChecked() ? "Challenge bật"
                                                               : "Challenge sẵn sàng";
    // Read again instead of using `selected`, which may name the mode that was replaced above.
    const QString reaction_state = u8(mode_meta(_selected_reaction_mode()).title);
    header_overview->setText(ui_choice(
        QStringLiteral("Level: ") + (level_on ? QStringLiteral("Bật") : QStringLiteral("Tắt")) +
            QStringLiteral("  •  Phản ứng: ") + reaction_state + QStringLiteral("  •  Thi quỹ: ") +
            QString::fromUtf8(challenge_state),
        QStringLiteral("Level: ") + (level_on ? QStringLiteral("On") : QStringLiteral("Off")) +
            QStringLiteral("  •  Reaction: ") + ui_text(reaction_state) + QStringLiteral("  •  Funded Challenge: ") +
            ui_text(challenge_state)));
    quick_status_chip->setText(ui_text((level_checkbox->isChecked() ? QStringLiteral("🟢 ") : QStringLiteral("🔵 ")) +
                                       ui_text(reaction_state)));
}

// Sets the profile chip as well, so the chip and the banner show the same level when this runs on
// its own.
void TrainingManagerDialog::_refresh_level_summary() {
    ++level_summary_runs;
    const long long level = current_level();
    profile_chip->setText(profile_chip_text());
    const QString lv = QString::number(level);
    level_info_banner->setText(
        level_checkbox->isChecked()
            ? ui_choice(QStringLiteral("Level hiện tại: LV%1. Hệ thống sẽ tự áp dụng giới hạn và tính năng mở khóa theo "
                                       "Level.")
                            .arg(lv),
                        QStringLiteral("Current Level: LV%1. The system automatically applies Level limits and unlocks.")
                            .arg(lv))
            : ui_choice(QStringLiteral("Level hiện tại: LV%1. Bạn đang tắt kiểm soát theo Level; các chế độ nâng cao có "
                                       "thể hoạt động linh hoạt hơn.")
                            .arg(lv),
                        QStringLiteral("Current Level: LV%1. Level controls are disabled; advanced modes can operate "
                                       "more freely.")
                            .arg(lv)));
}

void TrainingManagerDialog::_refresh_reaction_status() {
    ++reaction_status_runs;
    const QString mode = _selected_reaction_mode();
    const HubModeMeta& meta = mode_meta(mode);
    const int need = required_level(mode);
    const long long level = current_level();
    const QString caption = u8(meta.title);
    // The same test that disables the button, so the text and the button agree on whether the mode
    // is open.
    if (level_checkbox->isChecked() && level < need) {
        reaction_status->setText(ui_text(
            QStringLiteral("🔒 %1 hiện chưa khả dụng. Cần LV%2, trong khi Level hiện tại của bạn là LV%3.\n"
                           "Bạn có thể chọn một chế độ thấp hơn hoặc tiếp tục luyện để mở khóa.")
                .arg(ui_text(caption))
                .arg(need)
                .arg(level)));
    } else {
        const QString jump = ui_text(random_jump_checkbox->isChecked() ? "Random Jump bật" : "Random Jump tắt");
        const QString separator = QString::fromUtf8(SEPARATOR);
        // Composed from parts already in the interface language: the whole has no wording of its own.
        const QString duration = selected_duration();
        // `replace` changes the string in place, hence the copy. A duration of "15 phút" is shown
        // as "15 min" in English.
        const QString shown_duration =
            ui_choice(duration, QString(duration).replace(QStringLiteral("phút"), QStringLiteral("min")));
        reaction_status->setText(ui_text(u8(meta.icon) + QLatin1Char(' ') + ui_text(caption) + separator +
                                         shown_duration + separator + jump + QLatin1Char('\n') +
                                         ui_text(u8(meta.description))));
    }
    reaction_head_chip->setText(ui_text(caption));
}

// Works from the `_fund_blocked` left by the last _refresh_availability and does not ask the host
// again.
void TrainingManagerDialog::_refresh_fund_fields() {
    ++fund_fields_runs;
    const bool blocked = _fund_blocked;
    fund_config_container->setVisible(!blocked);
    if (behavior_config_container) behavior_config_container->setVisible(!blocked);
    // Settings open only for a ticked, enabled checkbox with no block; unticking it greys them out
    // but leaves them visible.
    const bool fields_on = fund_checkbox->isChecked() && fund_checkbox->isEnabled() && !blocked;
    fund_package_combo->setEnabled(fields_on);
    for (QLineEdit* edit : {max_dd_edit, daily_loss_edit, consistency_edit, profit_target_edit, min_trading_days_edit,
                            max_challenge_days_edit})
        edit->setEnabled(fields_on);
    // The checkbox may be absent. Its four edits are used only under this test, so they must exist
    // whenever it does.
    if (behavior_tracking_checkbox) {
        behavior_tracking_checkbox->setEnabled(fields_on);
        // A second gate: the behaviour limits need the challenge fields open and their own box
        // ticked as well.
        const bool behaviour_on = fields_on && behavior_tracking_checkbox->isChecked();
        for (QLineEdit* edit : {revenge_window_edit, risk_after_loss_edit, overtrade_max_edit, overtrade_window_edit})
            edit->setEnabled(behaviour_on);
    }
    // A refusal of a field the trader can no longer edit holds nothing back, and goes.
    for (RefusalLine* line : {fund_refusal_line, behavior_refusal_line})
        if (const QWidget* field = line->refused_field(); field && (!field->isEnabled() || blocked)) line->clear_refusal();
    // The banner already explains the block, so the status line is hidden; the next unblocked run
    // shows it again.
    if (blocked) {
        fund_status->hide();
        return;
    }
    fund_status->show();
    fund_status->setText(fund_checkbox->isChecked()
                             ? ui_choice(QStringLiteral("Challenge đang sẵn sàng. Quy tắc vốn dùng để pass/fail; kỷ luật "
                                                        "hành vi chỉ cảnh báo."),
                                         QStringLiteral("Challenge is ready. Capital rules control pass/fail; behavioral "
                                                        "discipline is warning-only."))
                             : ui_text("Bạn có thể cấu hình trước các tham số rồi bật Challenge khi muốn bắt đầu."));
}

}  // namespace tessaro
