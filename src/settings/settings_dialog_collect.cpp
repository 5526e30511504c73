// Collecting the dialog's controls as `[Settings]` values, and the copy into the settings object
// that OK and the settings action read back.

#include "settings/settings_dialog.h"

#include "platform/ini/ini_file.h"
#include "platform/ini/text_forms.h"
#include "settings/settings_dialog_host.h"
#include "settings/settings_dialog_p.h"
#include "support/ui_text.h"
#include "widgets/decimal_field.h"
#include "widgets/refusal_line.h"

#include <QCheckBox>
#include <QComboBox>

namespace tessaro {

namespace {

constexpr const char* DEFAULT_LEVERAGE_TEXT = "500";
constexpr const char* DEFAULT_DATA_MODE = "auto";

}  // namespace

SettingsValues SettingsDialog::collect_settings() {
    SettingsValues values;
    const auto put = [&values](const char* key, const QVariant& value) { values.set(QString::fromLatin1(key), value); };
    put("theme", theme_combo->currentText());
    put("ui_language", language_combo->currentData().toString());
    put("show_grid", grid_checkbox->isChecked());
    put("show_close_line", close_line_checkbox->isChecked());
    put("show_ask_line", ask_line_checkbox->isChecked());
    put("show_volume", volume_checkbox->isChecked());
    const bool trade_history = trade_history_checkbox->isChecked();
    put("show_trade_history", trade_history);
    put("show_color_filter", trade_history && color_filter_checkbox->isChecked());
    put("hide_labels_axes", hide_labels_axes_checkbox->isChecked());
    put("lock_funding", lock_funding_checkbox->isChecked());
    put("candle_up_color", candle_up_color.name());
    put("candle_preset_name", candle_preset_combo->currentText());
    put("candle_down_color", candle_down_color.name());
    put("one_click_trading", one_click_trading_checkbox->isChecked());
    const QString currency = currency_combo->currentText();
    put("display_currency", currency);
    put("tplus2_mode", tplus2_checkbox->isChecked());
    put("leverage", leverage_combo ? leverage_combo->currentText() : QString::fromLatin1(DEFAULT_LEVERAGE_TEXT));
    put("mini_lot_enabled", mini_lot_checkbox ? mini_lot_checkbox->isChecked() : false);
    put("enable_sound", sound_checkbox->isChecked());
    put("random_jump_enabled", random_jump_checkbox->isChecked());
    put("level_based_training", level_training_checkbox->isChecked());
    put("display_vietnam_time", vietnam_time_checkbox->isChecked());
    put("training_duration", training_duration_combo->currentData().toString());
    put("show_sessions", show_sessions_checkbox->isChecked());
    put("data_mode", data_mode_combo ? data_mode_combo->currentData().toString() : QString::fromLatin1(DEFAULT_DATA_MODE));

    const char* mode = detail::MODE_NORMAL;
    if (training_easy->isChecked())
        mode = detail::MODE_EASY;
    else if (training_medium->isChecked())
        mode = detail::MODE_MEDIUM;
    else if (training_hard->isChecked())
        mode = detail::MODE_HARD;
    put("training_mode", QString::fromUtf8(mode));

    if (currency != QLatin1String("USD")) {
        // Read as the field reads it; a text it refuses adds nothing: the stored rate stays.
        if (const std::optional<double> rate = rate_input->number())
            values.set(QLatin1String(RATE_KEY_PREFIX) + currency.toLower(), ini::decimal_text(*rate));
    }
    return values;
}

void SettingsDialog::tell_refused(DecimalLineEdit* field, const QString& message) {
    // The dialog applies every value it shows, and the value the refusal put back is the one it
    // held before, named in the refusal: the press that met the refusal applies nothing, the next
    // applies the dialog as it stands, that value with every other change.
    refusal_line->tell(message, field, RefusalLine::FieldHolds::Refused);
}

SettingsValues SettingsDialog::get_settings() {
    SettingsValues values = collect_settings();
    if (backtest_app) {
        ini::IniFile& settings = backtest_app->config();
        const QString section = QString::fromLatin1(SETTINGS_SECTION);
        settings.ensure_section(section);
        for (const auto& [key, value] : values.entries()) settings.set(section, key, SettingsValues::stored_text(value));
    }
    return values;
}

}  // namespace tessaro
