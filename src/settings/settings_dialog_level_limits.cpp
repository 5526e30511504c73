// What the trader's level fixes in the dialog while level training is on: the lockable boxes, the
// leverage cap and the practice difficulties, applied to the controls alone or also written into
// the settings object; and the two switches that take effect at the click (level training,
// deposit control) instead of waiting for OK.

#include "settings/settings_dialog.h"

#include "platform/base/core_log.h"
#include "platform/base/error.h"
#include "platform/ini/ini_file.h"
#include "platform/ini/text_forms.h"
#include "settings/settings_dialog_host.h"
#include "settings/settings_dialog_p.h"
#include "support/ui_text.h"
#include "widgets/prompt_service.h"

#include <QCheckBox>
#include <QComboBox>
#include <QSignalBlocker>
#include <QTimer>

namespace tessaro {

namespace {

// Each of the level constants is the first level that gets the feature: the table locks with < and
// enables with >=. At level 2 the axes box is still forced on, at level 3 it is free.
constexpr long long FREE_HIDE_AXES_LEVEL = 3;
constexpr long long FOUNDATION_ONE_CLICK_LEVEL = 4;
constexpr long long ONE_CLICK_LEVEL = 3;
constexpr long long EASY_LEVEL = 2;
constexpr long long MEDIUM_LEVEL = 5;
constexpr long long HARD_LEVEL = 6;
// Lies above the largest entry of LEVERAGE_CHOICES, 10000, so a restriction to it removes no
// entry.
constexpr long long UNCAPPED_LEVERAGE = 999999;
constexpr int AXES_REFRESH_DELAY_MS = 500;

const char* const HIDE_AXES_REASON = "Cấp độ 1 & 2: Bắt buộc ẩn trục thời gian để luyện trực giác nến.";

// The tests run upwards and the first that holds decides: level 4 fails lvl < 3, passes lvl < 5
// and gets 500. Level 5 gets 1000, and level 6 or more has no effective cap.
long long leverage_cap(long long lvl) {
    if (lvl < 3) return 200;
    if (lvl < 5) return 500;
    if (lvl < 6) return 1000;
    return UNCAPPED_LEVERAGE;
}

// The entry text as its whole number; fails with tessaro::Error for any other text.
long long leverage_value(const QString& text) {
    // toLongLong returns 0 for text it cannot read, so only ok tells a failure from a real zero.
    // Empty text and numbers beyond long long fail too.
    bool ok = false;
    const long long value = text.toLongLong(&ok);
    if (!ok) throw Error(QStringLiteral("invalid literal for int() with base 10: '%1'").arg(text));
    return value;
}

}  // namespace

// One reading of the level and profile, passed through a whole pass so that the lock test and the
// reason shown to the trader use the same minimum level.
struct SettingsDialog::LevelLimits {
    long long lvl = 1;
    QString profile;
    long long min_level_one_click = ONE_CLICK_LEVEL;
    QString one_click_reason() const {
        return QStringLiteral("One-click chỉ dành cho Level ") + QString::number(min_level_one_click) +
               QStringLiteral(" trở lên (") + profile + QStringLiteral(") để tránh vào lệnh cảm tính.");
    }
};

SettingsDialog::LevelLimits SettingsDialog::read_level_limits() {
    LevelLimits limits;
    limits.lvl = current_level();
    limits.profile = backtest_app->user_profile().value_or(QStringLiteral("UNKNOWN"));
    // At level 3 a FOUNDATION trader is still refused one-click trading, while every other
    // profile, the "UNKNOWN" fallback included, already has it.
    limits.min_level_one_click = limits.profile == QLatin1String("FOUNDATION") ? FOUNDATION_ONE_CLICK_LEVEL : ONE_CLICK_LEVEL;
    return limits;
}

void SettingsDialog::_restore_leverage_options() {
    if (!leverage_combo) return;
    const QString current = leverage_combo->currentText();
    // Clearing and refilling would otherwise signal passing values to whatever listens to the box.
    // The earlier choice is put back only if the full list holds it.
    const QSignalBlocker blocker(leverage_combo);
    leverage_combo->clear();
    for (const char* choice : detail::LEVERAGE_CHOICES) leverage_combo->addItem(QString::fromLatin1(choice));
    if (leverage_combo->findText(current) >= 0) leverage_combo->setCurrentText(current);
}

// Starts from the full list, so a higher cap brings back entries that an earlier, lower cap
// removed. The blocker of the rebuild is gone by then: the removals and the final selection do
// signal.
void SettingsDialog::restrict_leverage(long long max_val) {
    _restore_leverage_options();
    // The rebuild quietly skips a missing box, but a cap cannot be kept without one, so the
    // calling pass ends here with an error.
    if (!leverage_combo) throw Error(QStringLiteral("'SettingsDialog' object has no attribute 'leverage_combo'"));
    // Runs from the end because removing an entry shifts those after it. With a cap of 200, the
    // entries 10000 down to 500 go and 200 becomes the last.
    for (int i = leverage_combo->count() - 1; i >= 0; --i)
        if (leverage_value(leverage_combo->itemText(i)) > max_val) leverage_combo->removeItem(i);
    if (leverage_value(leverage_combo->currentText()) > max_val) leverage_combo->setCurrentText(QString::number(max_val));
}

// The box stays enabled so that a click still arrives and can be answered with the reason.
// Dropping the old handler first keeps one handler per box however often the limits are applied;
// otherwise one click would warn several times. Setting the box from code does not emit clicked,
// so it never raises the warning.
void SettingsDialog::_force_lock_ui(QCheckBox* widget, const QString& msg) {
    _unlock_ui(widget);
    _lock_connections[widget] = connect(widget, &QCheckBox::clicked, this, [this, msg] { show_locked_msg(msg); });
}

void SettingsDialog::_unlock_ui(QCheckBox* widget) {
    // Every handler of the lockable boxes is a lock handler: none other is ever connected.
    QObject::disconnect(widget, &QCheckBox::clicked, nullptr, nullptr);
    _lock_connections.erase(widget);
}

// A box without a lock yields a default connection, which tests as false.
QMetaObject::Connection SettingsDialog::lock_connection(QCheckBox* widget) const {
    const auto it = _lock_connections.find(widget);
    return it == _lock_connections.end() ? QMetaObject::Connection() : it->second;
}

// Runs after the click has already toggled the box, so the limits are applied again to undo it.
// That replaces the very connection whose handler is running; Qt keeps the handler object until
// the call returns, so the captured reason stays readable.
void SettingsDialog::show_locked_msg(const QString& reason) {
    // The forced state is back before the warning shows.
    apply_settings_restrictions();
    prompt_service().message(this, QMessageBox::Warning, ui_text("Kỷ Luật Hệ Thống"),
                             ui_text(QStringLiteral("🛑 <b>TÍNH NĂNG ĐANG BỊ KHÓA</b><br><br>") + reason +
                                     QStringLiteral("<br><br><i>Hãy tập trung hoàn thành lộ trình hiện tại!</i>")));
}

// Lifts locks, disabled states and the leverage cap, but leaves every tick as it is and writes no
// setting. The normal difficulty is not in the list because the level table never disables it.
void SettingsDialog::_unlock_all_level_controls() {
    _unlock_ui(hide_labels_axes_checkbox);
    _unlock_ui(one_click_trading_checkbox);
    for (QWidget* w : std::initializer_list<QWidget*>{hide_labels_axes_checkbox, one_click_trading_checkbox,
                                                      lock_funding_checkbox, leverage_combo})
        w->setEnabled(true);
    _restore_leverage_options();
    for (QCheckBox* box : {training_easy, training_medium, training_hard}) box->setEnabled(true);
}

// Has to come after the level pass, since _unlock_all_level_controls enables the axes box again.
// Once disabled, the box sends no clicks, so its lock warning cannot appear either.
void SettingsDialog::apply_strict_challenge_rule() {
    if (!backtest_app->_fund_challenge_strict_active()) return;
    hide_labels_axes_checkbox->setEnabled(false);
    hide_labels_axes_checkbox->setToolTip(
        ui_choice("Challenge đang chạy: trục thời gian được khóa ẩn cho tới khi kết thúc Challenge.",
                  "Challenge active: the time axis remains hidden until the Challenge ends."));
}

// Changes only the shared settings object; the click handlers below call save_config afterwards.
void SettingsDialog::set_setting(const QString& key, const QString& value) {
    config().ensure_section(detail::SETTINGS);
    config().set(detail::SETTINGS, key, value);
}

// The setting and the window's flag change together, because save_and_apply_config_restrictions
// refills the box of a hidden dialog from the window's flag.
void SettingsDialog::write_hide_axes(bool hide_axes) {
    set_setting(QStringLiteral("hide_labels_axes"), ini::bool_text(hide_axes));
    backtest_app->set_hide_labels_axes(hide_axes);
}

void SettingsDialog::clear_hide_axes() {
    {
        const QSignalBlocker blocker(hide_labels_axes_checkbox);
        hide_labels_axes_checkbox->setChecked(false);
    }
    write_hide_axes(false);
}

// The table of the levels; `write_settings` adds the writes and the chart refresh of the save.
void SettingsDialog::apply_level_table(const LevelLimits& limits, bool write_settings) {
    const long long lvl = limits.lvl;
    // Below the free level the tick is forced and then guarded by a lock handler; from that level
    // on, the trader's own tick stays and is what gets written.
    if (lvl < FREE_HIDE_AXES_LEVEL) {
        hide_labels_axes_checkbox->setChecked(true);
        if (write_settings) write_hide_axes(true);
        _force_lock_ui(hide_labels_axes_checkbox, QString::fromUtf8(HIDE_AXES_REASON));
    } else {
        _unlock_ui(hide_labels_axes_checkbox);
        if (write_settings) write_hide_axes(hide_labels_axes_checkbox->isChecked());
    }
    if (write_settings) {
        // The timer holds the dialog and the value read now; it fires also on a dialog never shown.
        const bool hide_axes = hide_labels_axes_checkbox->isChecked();
        // With the dialog as context, Qt drops the call if the dialog is destroyed before the
        // delay ends.
        QTimer::singleShot(AXES_REFRESH_DELAY_MS, this, [this, hide_axes] { update_charts_axes(hide_axes); });
    }
    // A locked box is also cleared, while reaching the level only removes the lock and does not
    // tick the box for the trader.
    if (lvl < limits.min_level_one_click) {
        one_click_trading_checkbox->setChecked(false);
        if (write_settings) set_setting(QStringLiteral("one_click_trading"), QStringLiteral("False"));
        _force_lock_ui(one_click_trading_checkbox, limits.one_click_reason());
    } else {
        _unlock_ui(one_click_trading_checkbox);
    }
    lock_funding_checkbox->setEnabled(true);
    restrict_leverage(leverage_cap(lvl));
    // At level 5 easy and medium are open and hard is not. Disabling a difficulty does not untick
    // it or change the window's training mode.
    training_normal->setEnabled(true);
    training_easy->setEnabled(lvl >= EASY_LEVEL);
    training_medium->setEnabled(lvl >= MEDIUM_LEVEL);
    training_hard->setEnabled(lvl >= HARD_LEVEL);
}

// Touches the controls only, and follows the dialog's own level box rather than the window's flag.
void SettingsDialog::apply_settings_restrictions() {
    if (!backtest_app) return;
    const LevelLimits limits = read_level_limits();
    if (!level_training_checkbox->isChecked()) _unlock_all_level_controls();
    else apply_level_table(limits, false);
    apply_strict_challenge_rule();
}

void SettingsDialog::save_and_apply_config_restrictions() {
    if (!backtest_app) return;
    // A dialog nobody sees (kept after it closed, or built for this call) may hold stale boxes:
    // the window's own state decides there, so a stale box never reverts a later change.
    if (!isVisible()) {
        // The boxes are being brought in line with the window, not changed by the trader, so their
        // signals stay blocked until this block ends.
        const QSignalBlocker level_blocker(level_training_checkbox);
        level_training_checkbox->setChecked(backtest_app->level_based_training());
        const QSignalBlocker hide_blocker(hide_labels_axes_checkbox);
        hide_labels_axes_checkbox->setChecked(backtest_app->hide_labels_axes());
    }
    const bool level_based = level_training_checkbox->isChecked();
    // The window learns the state before either branch runs, so it is told also when level
    // training is off and the function returns early.
    backtest_app->_set_level_training_active(level_based);
    if (!level_based) {
        clear_hide_axes();
        _unlock_all_level_controls();
        // The setting and the controls are already changed here, so a chart that fails to redraw
        // is only logged.
        try {
            update_charts_axes(false);
        } catch (...) {
            log_caught_failure("level training off (chart axes)");
        }
        return;
    }
    apply_level_table(read_level_limits(), true);
}

// By the time clicked arrives the box already shows the new state, so a refusal must set it back
// to !checked, with signals blocked.
void SettingsDialog::on_level_training_clicked(bool checked) {
    if (!backtest_app) return;
    const QString message =
        checked ? QStringLiteral("Bạn có thực sự muốn BẬT chế độ luyện tập theo Level?\n\n"
                                 "Thay đổi sẽ được lưu và áp dụng ngay, không cần bấm Áp dụng.")
                : QStringLiteral("Bạn có thực sự muốn TẮT chế độ luyện tập theo Level?\n\n"
                                 "Thay đổi sẽ được lưu và áp dụng ngay, không cần bấm Áp dụng.");
    const PromptAnswer answer = prompt_service().question(this, QMessageBox::Question,
                                                          ui_text("Xác nhận chế độ luyện tập theo Level"),
                                                          ui_text(message), PromptAnswer::No);
    if (answer != PromptAnswer::Yes) {
        const QSignalBlocker blocker(level_training_checkbox);
        level_training_checkbox->setChecked(!checked);
        return;
    }
    const bool enabled = checked;
    // Must precede save_and_apply_config_restrictions, which on a dialog that is not visible takes
    // the level box from the window.
    backtest_app->_set_level_training_active(enabled);
    if (!enabled) clear_hide_axes();
    save_and_apply_config_restrictions();
    // These writes follow the level pass so that they store the limited values: at level 2 a
    // leverage of 1000 has become 200 and one-click trading is off.
    set_setting(QStringLiteral("lock_funding"), ini::bool_text(lock_funding_checkbox->isChecked()));
    set_setting(QStringLiteral("one_click_trading"), ini::bool_text(one_click_trading_checkbox->isChecked()));
    if (leverage_combo) set_setting(QStringLiteral("leverage"), leverage_combo->currentText());
    if (mini_lot_checkbox) set_setting(QStringLiteral("mini_lot_enabled"), ini::bool_text(mini_lot_checkbox->isChecked()));
    // A failure in the engine's funding lock is logged and must not keep the settings above from
    // being saved.
    try {
        backtest_app->toggle_lock_funding(lock_funding_checkbox->isChecked());
    } catch (...) {
        log_caught_failure("level limits (funding lock)");
    }
    backtest_app->save_config();
    SettingsDialogHost* app = backtest_app;
    // Each refresh has its own try, so one that fails does not stop the ones after it.
    for (void (SettingsDialogHost::*refresh)() :
         {&SettingsDialogHost::apply_user_restrictions, &SettingsDialogHost::update_level_icon,
          &SettingsDialogHost::update_fund_challenge_icon, &SettingsDialogHost::update_lock_countdown}) {
        try {
            (app->*refresh)();
        } catch (...) {
            log_caught_failure("level limits (refreshing the window)");
        }
    }
    // The save pass leaves out the strict challenge rule and may have enabled the axes box, so
    // this last pass puts the rule back.
    apply_settings_restrictions();
}

// Only switching off asks for confirmation, with No as the default answer; switching on goes
// straight to the write.
void SettingsDialog::on_lock_funding_clicked(bool checked) {
    if (!backtest_app) return;
    const bool enabled = checked;
    if (!enabled) {
        const PromptAnswer answer = prompt_service().question(
            this, QMessageBox::Warning, ui_text("Tắt kiểm soát nạp vốn?"),
            ui_text("Kiểm soát nạp vốn giúp tạo khoảng nghỉ giữa các chu kỳ nạp, hạn chế nạp bù sau thua lỗ và rèn "
                    "kỷ luật quản lý vốn.\n\nĐể việc luyện tập mang lại hiệu quả và giúp bạn tiến bộ, chúng tôi "
                    "khuyến nghị HẠN CHẾ TẮT chức năng này.\n\nNếu tiếp tục tắt:\n• Hạn mức/cooldown nạp vốn sẽ "
                    "tạm thời được bỏ qua và nút Ví được mở lại.\n• Lịch sử chu kỳ và thời gian khóa hiện tại KHÔNG "
                    "bị xóa; nếu bật lại trước khi hết thời gian, khóa sẽ tiếp tục.\n• Khóa mở lệnh do Margin Call "
                    "hoặc vi phạm rủi ro vẫn có hiệu lực.\n\nBạn vẫn muốn tắt kiểm soát nạp vốn?"),
            PromptAnswer::No);
        if (answer != PromptAnswer::Yes) {
            const QSignalBlocker blocker(lock_funding_checkbox);
            lock_funding_checkbox->setChecked(true);
            return;
        }
    }
    set_setting(QStringLiteral("lock_funding"), ini::bool_text(enabled));
    SettingsDialogHost* app = backtest_app;
    // Failures are caught step by step: if the engine refuses the switch with an error, the
    // setting is still saved and the countdown still updated. The write above is outside this
    // guard, so its failure ends the handler.
    const auto guarded = [](auto&& step) {
        try {
            step();
        } catch (...) {
            log_caught_failure("funding lock switch (a step)");
        }
    };
    guarded([&] { app->toggle_lock_funding(enabled); });
    guarded([&] { app->save_config(); });
    guarded([&] { app->update_lock_countdown(); });
    if (enabled) {
        guarded([&] {
            app->show_popup(ui_text("Đã bật lại kiểm soát nạp vốn. Trạng thái chu kỳ/cooldown hôm nay tiếp tục từ "
                                    "dữ liệu đã lưu."));
        });
    }
}

}  // namespace tessaro
