// Small reactions that keep related controls consistent while the user edits: the colour filter
// follows trade history, the rate field follows the currency, random jumps with a demanding mode
// hide the axes, and the two candle colour pickers.

#include "settings/settings_dialog.h"

#include "platform/base/number_format.h"
#include "settings/settings_dialog_host.h"
#include "support/ui_text.h"
#include "widgets/decimal_field.h"
#include "widgets/prompt_service.h"

#include <QCheckBox>
#include <QPushButton>
#include <QSignalBlocker>

namespace tessaro {

void SettingsDialog::toggle_color_filter_checkbox(bool checked) {
    color_filter_checkbox->setVisible(checked);
    if (!checked) color_filter_checkbox->setChecked(false);
}

void SettingsDialog::update_rate_input(const QString& currency) {
    if (currency == QLatin1String("USD")) {
        rate_input->setEnabled(false);
        rate_input->setText(ui_text("1.000000"));
        return;
    }
    const QString key = QLatin1String(RATE_KEY_PREFIX) + currency.toLower();
    QString text = read_text(QString::fromLatin1(SETTINGS_SECTION), key, QString());
    bool use_default = text.isEmpty();
    if (!use_default) {
        bool ok = false;
        const double stored = text.toDouble(&ok);
        if (!ok) report_unreadable(QStringLiteral("[Settings] ") + key, QStringLiteral("Not a number: ") + text);
        use_default = !ok || stored <= 0.0;
    }
    if (use_default) {
        double rate = 1.0;
        for (const CurrencyRate& entry : DEFAULT_RATES)
            if (currency == QLatin1String(entry.code.data(), qsizetype(entry.code.size()))) rate = entry.units_per_usd;
        text = QString::fromStdString(format_float_repr(rate));
    }
    // The stored rate as the field takes it typed: "7.245", the shortest form of a typed "7.2450",
    // shows its fourth place again, and reads as the same rate.
    rate_input->setText(ui_text(unambiguous_decimal_text(text, rate_input->range())));
    rate_input->setEnabled(true);
}

void SettingsDialog::auto_enable_hide_axes_when_both() {
    if (!backtest_app) return;
    const bool demanding = training_medium->isChecked() || training_hard->isChecked();
    if (!random_jump_checkbox->isChecked() || !demanding) return;
    if (hide_labels_axes_checkbox->isChecked()) return;
    {
        const QSignalBlocker blocker(hide_labels_axes_checkbox);
        hide_labels_axes_checkbox->setChecked(true);
    }
    hide_labels_axes_checkbox->setToolTip(
        ui_text("Tự động bật vì: Nhảy thời gian ngẫu nhiên + chế độ luyện tập trung bình/khó"));
}

void SettingsDialog::choose_candle_color(QColor& colour, QPushButton* button) {
    const std::optional<QColor> chosen = prompt_service().choose_color(this, colour);
    if (!chosen || !chosen->isValid()) return;
    colour = *chosen;
    button->setStyleSheet(QStringLiteral("background-color: ") + colour.name());
}

void SettingsDialog::choose_candle_up_color() { choose_candle_color(candle_up_color, candle_up_button); }

void SettingsDialog::choose_candle_down_color() { choose_candle_color(candle_down_color, candle_down_button); }

}  // namespace tessaro
