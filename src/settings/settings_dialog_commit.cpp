// OK: the commit of the dialog's values into the settings object, the fund-challenge section,
// the main window, its converter, engine and sound service, the one save of settings.ini and the
// money views; the per-chart work follows on the next event-loop turn (settings_dialog_heavy.cpp).

#include "settings/settings_dialog.h"

#include "platform/base/core_log.h"
#include "platform/base/error.h"
#include "platform/base/number_format.h"
#include "platform/ini/ini_file.h"
#include "platform/ini/text_forms.h"
#include "settings/settings_dialog_host.h"
#include "settings/settings_dialog_p.h"
#include "support/clock.h"
#include "widgets/decimal_field.h"
#include "widgets/finish_typed_fields.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTimer>

namespace tessaro {

namespace {

const QString FUND = QStringLiteral("FundChallenge");
constexpr int ICON_REFRESH_DELAY_MS = 100;
constexpr long long DEFAULT_MIN_TRADING_DAYS = 4;
constexpr long long DEFAULT_MAX_CHALLENGE_DAYS = 30;

// The keys of a running challenge that switching it off removes; the lock's keys stay.
const char* const SESSION_KEYS[] = {"package",          "max_drawdown",       "daily_loss",   "consistency",
                                    "profit_target",    "min_trading_days",   "max_challenge_days",
                                    "created_time",     "daily_start_balance", "daily_start_date"};

// A number field's text as the section stores it: `fallback` when empty, the decimal comma the
// field takes written as a point ("12,5" is 12.5), any other text as it stands.
QString text_or(const DecimalLineEdit* edit, const char* fallback) {
    const QString text = edit ? edit->text() : QString();
    if (text.isEmpty()) return QString::fromLatin1(fallback);
    if (decimal_value(text, edit->range())) return QString(text).trimmed().replace(QLatin1Char(','), QLatin1Char('.'));
    return text;
}

}  // namespace

void SettingsDialog::accept() {
    if (!backtest_app) {
        QDialog::accept();
        return;
    }
    // One commit per dialog: a double click, a button with two slots or a second accept after a
    // tool's own would otherwise run the deferred chart step twice.
    if (_commit_pending || _committed) return;
    // A number the trader has not finished is finished first: a refused one commits nothing, and
    // the next OK commits the value its refusal put back.
    if (!finish_typed_fields(*this)) return;
    _commit_pending = true;
    ++_preview_theme_generation;
    if (!_run_step("OK", [this] { _commit(get_settings()); })) _commit_pending = false;
}

bool SettingsDialog::_run_step(const char* step, const std::function<void()>& body) {
    QString reason;
    try {
        body();
        return true;
    } catch (const std::exception& e) {
        reason = QString::fromUtf8(e.what());
    } catch (...) {
        // Passed on: written below with the step's name.
        reason = QStringLiteral("lỗi không xác định");
    }
    write_core_line(QStringLiteral("Cài đặt: %1 không hoàn tất (%2); hộp thoại vẫn mở").arg(QString::fromUtf8(step), reason));
    return false;
}

void SettingsDialog::_commit(const SettingsValues& settings) {
    SettingsDialogHost& app = *backtest_app;
    ini::IniFile& config = app.config();
    const QString section = QString::fromLatin1(SETTINGS_SECTION);

    config.ensure_section(FUND);
    _commit_fund_challenge();
    app.update_wallet_challenge_lock();

    write_hide_axes(hide_labels_axes_checkbox->isChecked());
    app._set_level_training_active(level_training_checkbox->isChecked());
    app.save_config();
    app.sync_level_status_bar();
    QTimer::singleShot(ICON_REFRESH_DELAY_MS, this, [host = backtest_app] {
        host->update_level_icon();
        host->update_fund_challenge_icon();
    });

    const QString currency = settings.text(QStringLiteral("display_currency"), QStringLiteral("USD"));
    CurrencyConverter* converter = app.converter_for_update();
    if (converter) converter->display_currency = currency;
    const bool sound_on = settings.flag(QStringLiteral("enable_sound"), true);
    app.set_committed_values({currency, sound_on, settings.flag(QStringLiteral("random_jump_enabled")),
                              settings.flag(QStringLiteral("show_trade_history"), true),
                              settings.flag(QStringLiteral("show_color_filter"), true)});

    if (currency != QLatin1String("USD") && converter) {
        const QString code = currency.toUpper();
        const QString key = QLatin1String(RATE_KEY_PREFIX) + currency.toLower();
        double rate = default_rate_for(code);
        if (settings.contains(key)) {
            if (!parse_float_strict(settings.text(key).toStdString(), rate)) throw Error(QStringLiteral("Tỷ giá không hợp lệ"));
        } else if (const std::optional<double> stored = parse_stored_rate(config.get(section, key))) {
            // Without a valid typed rate the rate saved before stays, rather than the default.
            rate = *stored;
        }
        converter->rates[code] = rate;
    }

    if (!sound_on) app.stop_sound(QStringLiteral("psycho_tick.wav"));

    long long leverage = 0;
    if (!parse_int_strict(settings.text(QStringLiteral("leverage")).toStdString(), leverage))
        throw Error(QStringLiteral("Đòn bẩy không hợp lệ: ") + settings.text(QStringLiteral("leverage")));
    app.set_engine_leverage(leverage);

    const QString mode = settings.text(QStringLiteral("training_mode"), QString::fromUtf8(detail::MODE_NORMAL));
    if (mode != app.training_mode()) app.toggle_training_mode(mode);

    const QString duration = settings.text(QStringLiteral("training_duration"), QStringLiteral("30 phút"));
    config.set(section, QStringLiteral("training_duration"), duration);
    app.set_training_total_minutes(duration_minutes(duration));

    const QString window_mode = app.training_mode();
    config.set(section, QStringLiteral("training_mode"), window_mode.isEmpty() ? mode : window_mode);
    if (converter) converter->save_to_config();
    app.link_engine_converter();

    _refresh_money_views();
    update_fund_lock_status();

    const bool theme_changed = settings.text(QStringLiteral("theme")) != old_theme;
    const bool vn_time_changed = settings.flag(QStringLiteral("display_vietnam_time"), true) != old_vietnam_time;
    QTimer::singleShot(0, this, [this, settings, theme_changed, vn_time_changed] {
        apply_heavy_settings(settings, theme_changed, vn_time_changed);
    });
}

void SettingsDialog::_commit_fund_challenge() {
    SettingsDialogHost& app = *backtest_app;
    const bool enabled = fund_mode_checkbox->isChecked();
    const QString package_data = fund_package_combo->currentData().toString();
    const QString package = package_data.isEmpty() ? fund_package_combo->currentText() : package_data;

    bool changed = enabled != initial_fund_enabled;
    if (!changed && enabled) {
        const std::pair<QString, const QString*> compared[] = {
            {package, &initial_fund_package},
            {max_dd_edit->text(), &initial_max_dd},
            {daily_loss_edit->text(), &initial_daily_loss},
            {consistency_edit->text(), &initial_consistency},
            {profit_target_edit->text(), &initial_profit_target},
            {min_trading_days_edit->text(), &initial_min_trading_days},
            {max_challenge_days_edit->text(), &initial_max_challenge_days},
        };
        for (const auto& [now, before] : compared)
            if (now != *before) {
                changed = true;
                break;
            }
    }
    if (!changed) return;

    if (!enabled) {
        SettingsDialogHost::FundChallengeChange off;
        for (const char* key : SESSION_KEYS) off.removed_keys.push_back(QString::fromLatin1(key));
        (void)app.set_fund_challenge(off);
        return;
    }
    const bool package_changed = package != initial_fund_package;
    // A day field the validator let stand without a number takes that field's default.
    const long long min_days =
        std::max(1LL, parse_day_count(text_or(min_trading_days_edit, "4"), DEFAULT_MIN_TRADING_DAYS));
    const long long max_days =
        std::max(min_days, parse_day_count(text_or(max_challenge_days_edit, "30"), DEFAULT_MAX_CHALLENGE_DAYS));
    SettingsDialogHost::FundChallengeChange on;
    on.enabled = true;
    on.package = package;
    on.terms = {{QStringLiteral("package"), package},
                {QStringLiteral("max_drawdown"), text_or(max_dd_edit, "10")},
                {QStringLiteral("daily_loss"), text_or(daily_loss_edit, "5")},
                {QStringLiteral("consistency"), text_or(consistency_edit, "40")},
                {QStringLiteral("profit_target"), text_or(profit_target_edit, "10")},
                {QStringLiteral("min_trading_days"), QString::number(min_days)},
                {QStringLiteral("max_challenge_days"), QString::number(max_days)}};
    if (!initial_fund_enabled || package_changed) {
        on.terms.insert(on.terms.end(), {{QStringLiteral("created_time"), program_clock().now().to_qstring()},
                                         {QStringLiteral("daily_start_balance"), QString()},
                                         {QStringLiteral("daily_start_date"), QString()}});
        on.engine = true;
        on.new_session = true;
    }
    const ActionResult started = app.set_fund_challenge(on);
    // The fund tab stays hidden, so no box asks to close the orders first: the refusal is said here.
    if (!started.ok) write_core_line(QStringLiteral("settings commit (fund challenge): ") + started.message);
}

void SettingsDialog::_refresh_money_views() {
    SettingsDialogHost& app = *backtest_app;
    try {
        app.update_equity_label();
        app.update_positions_table();
        app.update_history_table(true);
        app.update_stats(true);
        app._sync_training_status_bars();
    } catch (...) {
        log_caught_failure("settings commit (refreshing the views)");
        // The views refresh again with the next replay step; the commit goes on.
    }
}

}  // namespace tessaro
