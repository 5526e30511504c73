// The practice centre's Apply: every refusal and question first, then the level, reaction and
// fund-challenge steps, the save and the main window's refreshes. A refusal or a "No" leaves
// the settings, the window and the hub's choices as they were.

#include "app/training_hub/hub_fund_fields.h"
#include "app/training_hub/orders_phrase.h"
#include "app/training_hub/training_hub_host.h"
#include "app/training_hub/training_manager_dialog.h"

#include "platform/base/core_log.h"
#include "platform/base/error.h"
#include "platform/ini/ini_file.h"
#include "platform/ini/text_forms.h"
#include "support/clock.h"
#include "support/ui_text.h"
#include "trading/fund_challenge_constants.h"
#include "trading/fund_challenge_section.h"
#include "training/practice_session.h"
#include "widgets/decimal_field.h"
#include "widgets/finish_typed_fields.h"
#include "widgets/prompt_service.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QStringList>

#include <functional>

namespace tessaro {

namespace {

const char* const REFUSAL_TITLE = "Chưa đủ điều kiện";

QString u8(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }
QString settings_section() { return QStringLiteral("Settings"); }
QString fund_section() { return QStringLiteral("FundChallenge"); }

void refuse(QWidget* parent, const QString& text) { prompt_service().warning(parent, ui_text(REFUSAL_TITLE), ui_text(text)); }

bool confirmed(QWidget* parent, const QString& title, const QString& text) {
    return prompt_service().question(parent, QMessageBox::Question, title, text, PromptAnswer::No) == PromptAnswer::Yes;
}

// The level-training question; true after Yes.
bool ask_level_change(QWidget* parent, bool enabled) {
    const QString question =
        enabled ? ui_choice(QStringLiteral("Bạn có thực sự muốn BẬT chế độ luyện tập theo Level?\n\nThay đổi sẽ được áp "
                                           "dụng ngay cho các giới hạn luyện tập."),
                            QStringLiteral("Do you really want to ENABLE Level-Based Practice?\n\nThe change is applied "
                                           "immediately to practice limits."))
                : ui_choice(QStringLiteral("Bạn có thực sự muốn TẮT chế độ luyện tập theo Level?\n\nThay đổi sẽ được áp "
                                           "dụng ngay cho các giới hạn luyện tập."),
                            QStringLiteral("Do you really want to DISABLE Level-Based Practice?\n\nThe change is applied "
                                           "immediately to practice limits."));
    return confirmed(parent, ui_text("Xác nhận chế độ luyện tập theo Level"), question);
}

}  // namespace

QString orders_phrase(int positions, int pending) {
    QStringList vi, en;
    if (positions > 0) {
        vi << QStringLiteral("%1 vị thế mở").arg(positions);
        en << (positions == 1 ? QStringLiteral("1 open position") : QStringLiteral("%1 open positions").arg(positions));
    }
    if (pending > 0) {
        vi << QStringLiteral("%1 lệnh chờ").arg(pending);
        en << (pending == 1 ? QStringLiteral("1 pending order") : QStringLiteral("%1 pending orders").arg(pending));
    }
    return ui_choice(vi.join(QStringLiteral(" và ")), en.join(QStringLiteral(" and ")));
}

QString for_kinds(int positions, int pending, const QString& both, const QString& positions_only,
                  const QString& pending_only) {
    if (positions > 0 && pending > 0) return both;
    return positions > 0 ? positions_only : pending_only;
}

namespace {

// The question before a running challenge goes off. Its own positions and pending orders go with
// it, so the question names them, as the start's names the practice account's, and says what
// becomes of them.
bool ask_fund_off(TrainingHubHost& app, QWidget* parent) {
    const auto [positions, pending] = app.challenge_orders();
    QString text = ui_text("Tắt chế độ luyện thi quỹ sẽ kết thúc trạng thái thi quỹ hiện tại. Bạn vẫn muốn tiếp tục?");
    if (positions > 0 || pending > 0) {
        const QString what = orders_phrase(positions, pending);
        const QString fate_vi = for_kinds(
            positions, pending,
            QStringLiteral("Các vị thế sẽ được đóng theo giá hiện tại và các lệnh chờ sẽ bị hủy trước khi tắt."),
            QStringLiteral("Các vị thế sẽ được đóng theo giá hiện tại trước khi tắt."),
            QStringLiteral("Các lệnh chờ sẽ bị hủy trước khi tắt."));
        const QString fate_en = for_kinds(positions, pending,
                                          QStringLiteral("Its positions are closed at the current quotes and its "
                                                         "pending orders cancelled before it goes off."),
                                          QStringLiteral("Its positions are closed at the current quotes before it goes off."),
                                          QStringLiteral("Its pending orders are cancelled before it goes off."));
        text = ui_choice(QStringLiteral("Tắt chế độ luyện thi quỹ sẽ kết thúc trạng thái thi quỹ hiện tại.\n\nTài khoản "
                                        "Challenge đang có %1. %2\n\nBạn vẫn muốn tiếp tục?")
                             .arg(what, fate_vi),
                         QStringLiteral("Turning off Funded Challenge Practice ends the current challenge.\n\nThe "
                                        "Challenge account holds %1. %2\n\nDo you still want to continue?")
                             .arg(what, fate_en));
    }
    return confirmed(parent, ui_text("Tắt luyện thi quỹ?"), text);
}

// The start checks of a challenge that is off: an account that takes no booking (its file taken by
// another program: the start would lock a point of a replay this window can no longer save, and
// clear orders it may not close), the timed lock (a failing query counts as no lock), then the
// strict mode's own check, which tells the user why itself.
bool fund_start_allowed(TrainingHubHost& app, QWidget* parent, QCheckBox* fund_checkbox) {
    if (const std::optional<QString> refused = app.booking_refusal()) {
        refuse(parent, *refused);
        return false;
    }
    std::pair<bool, QString> lock{false, QString()};
    try {
        lock = app.is_fund_challenge_locked();
    } catch (...) {
        log_caught_failure("training hub (fund challenge lock)");
        lock = {false, QString()};
    }
    if (lock.first) {
        refuse(parent, QStringLiteral("Luyện thi quỹ đang bị khóa: ") + lock.second);
        return false;
    }
    if (!app._fund_challenge_can_start_strict(true)) {
        fund_checkbox->setChecked(false);
        return false;
    }
    return true;
}

// A switch that must leave no order behind it: true once `clear` went through; its refusal, or
// its failure (logged as `where`), is told after `lead`, with nothing of the switch made.
bool orders_cleared(QWidget* parent, const char* where, const std::function<ActionResult()>& clear,
                    const QString& lead_vi, const QString& lead_en) {
    ActionResult cleared;
    try {
        cleared = clear();
    } catch (const std::exception& error) {
        log_caught_failure(where);
        cleared = ActionResult::failure(QString::fromUtf8(error.what()));
    }
    if (cleared.ok) return true;
    prompt_service().warning(parent, ui_text(REFUSAL_TITLE), ui_choice(lead_vi, lead_en) + ui_text(cleared.message));
    return false;
}

// A challenge values every open position of the account in its equity and daily loss and lets
// every pending order fill into it, so it starts with none: the trader closes them at the
// current quotes, or goes back with nothing changed. True when the account holds none now.
bool clear_orders_for_challenge(TrainingHubHost& app, QWidget* parent) {
    const auto [positions, pending] = app.open_orders();
    if (positions <= 0 && pending <= 0) return true;
    const QString what = orders_phrase(positions, pending);
    // The offer names only what there is to do.
    const QString offer_vi =
        for_kinds(positions, pending,
                  QStringLiteral("Đóng các vị thế theo giá hiện tại, hủy các lệnh chờ rồi bắt đầu Challenge?"),
                  QStringLiteral("Đóng các vị thế theo giá hiện tại rồi bắt đầu Challenge?"),
                  QStringLiteral("Hủy các lệnh chờ rồi bắt đầu Challenge?"));
    const QString offer_en = for_kinds(positions, pending,
                                       QStringLiteral("Close the positions at the current quotes, cancel the pending "
                                                      "orders and start the Challenge?"),
                                       QStringLiteral("Close the positions at the current quotes and start the Challenge?"),
                                       QStringLiteral("Cancel the pending orders and start the Challenge?"));
    const QString text = ui_choice(
        QStringLiteral("Tài khoản luyện tập đang có %1.\n\nChallenge tính mọi lệnh của tài khoản vào vốn và mức lỗ "
                       "trong ngày của nó, nên chỉ bắt đầu khi tài khoản không còn lệnh nào.\n\n%2")
            .arg(what, offer_vi),
        QStringLiteral("The practice account holds %1.\n\nA Challenge counts every order of the account in its "
                       "equity and daily loss, so it starts only with none open.\n\n%2")
            .arg(what, offer_en));
    const PromptAnswer answer =
        prompt_service().choice(parent, QMessageBox::Question, ui_choice("Còn lệnh đang mở", "Orders still open"), text,
                                // The button names what it does: with no position, it only cancels.
                                ui_text(positions > 0 ? "Đóng lệnh và bắt đầu" : "Hủy lệnh và bắt đầu"),
                                ui_choice("Quay lại", "Go back"));
    if (answer != PromptAnswer::Yes) return false;
    return orders_cleared(parent, "training hub (closing the orders before a challenge)",
                          [&app] { return app.close_orders_for_challenge(); },
                          QStringLiteral("Challenge chưa bắt đầu: còn lệnh chưa đóng được.\n\n"),
                          QStringLiteral("The Challenge has not started: some orders could not be closed.\n\n"));
}

}  // namespace

bool TrainingManagerDialog::check_before_apply() {
    const long long level = current_level();
    const bool level_on = level_checkbox->isChecked();
    const bool fund_on = fund_checkbox->isChecked();
    const QString mode = _selected_reaction_mode();
    const int need = required_level(mode);
    if (level_on && level < need) {
        refuse(this, QStringLiteral("Chế độ %1 yêu cầu LV%2.").arg(mode).arg(need));
        return false;
    }
    if (level_on && fund_on && level < FUND_CHALLENGE_LEVEL) {
        refuse(this, QStringLiteral("Luyện thi quỹ yêu cầu LV5 khi chế độ luyện tập theo Level đang bật."));
        return false;
    }
    const bool old_enabled = stored_fund_enabled();
    if (fund_on && !old_enabled && !fund_start_allowed(app, this, fund_checkbox)) return false;
    if (level_on != app.level_based_training() && !ask_level_change(this, level_on)) return false;
    if (old_enabled && !fund_on && !ask_fund_off(app, this)) return false;
    // Last, once every other question is answered: the close cannot be taken back.
    if (fund_on && !old_enabled && !clear_orders_for_challenge(app, this)) return false;
    return true;
}

std::optional<HubFundFieldValues> TrainingManagerDialog::_read_fund_fields() {
    HubFundFieldTexts texts;
    const std::array<DecimalLineEdit*, HUB_FIELD_COUNT> fields = number_fields();
    for (std::size_t i = 0; i < HUB_FIELD_COUNT; ++i) texts[i] = fields[i]->text();
    const HubFundReading reading = read_hub_fund_fields(texts);
    if (reading.values) return reading.values;
    // A text that stands in the field as stored, or two fields that disagree: told as it stands.
    DecimalLineEdit* refused = fields[std::size_t(*reading.refused)];
    tell_refused(refused, reading.refusal, RefusalLine::FieldHolds::Refused);
    select_typed_field(*refused);
    return std::nullopt;
}

void TrainingManagerDialog::_apply() {
    // A number still being typed is finished first (the field tells its own refusal), and every
    // field is read before the first question or write: a refusal applies nothing.
    if (!finish_typed_fields(*this)) return;
    // A field still holding the value a refusal brought back is given back: the trader has not
    // typed it.
    if (fund_refusal_line->holds_back_confirm() || behavior_refusal_line->holds_back_confirm()) return;
    if (fund_checkbox->isChecked() && !_read_fund_fields()) return;
    if (!check_before_apply()) return;
    _checks_passed = true;
    _pending_strict_start.reset();
    const bool applied = _apply_level_training(level_checkbox->isChecked()) && _apply_reaction() && _apply_fund_challenge();
    _checks_passed = false;
    if (!applied) return;
    try {
        app.save_config();
    } catch (const std::exception& error) {
        log_caught_failure("TrainingManagerDialog::_apply");
        // The choices are in the settings object but not on disk: the hub stays open, so the
        // trader can try again or cancel, and nothing is reported as applied.
        prompt_service().warning(this, ui_text("Lỗi"),
                                 ui_text(QStringLiteral("Không thể lưu cài đặt luyện tập:\n") +
                                         QString::fromUtf8(error.what())));
        return;
    }
    try {
        app.update_lock_countdown();
        app._update_training_manager_button();
        app._sync_training_status_bars();
    } catch (...) {
        // One guard for the three, as the main window's refreshes are cosmetic here.
        log_caught_failure("TrainingManagerDialog::_apply (window refreshes)");
    }
    if (_pending_strict_start) {
        try {
            app.schedule_fund_challenge_strict_start(*_pending_strict_start);
        } catch (...) {
            log_caught_failure("TrainingManagerDialog::_apply (strict start)");
        }
    }
    accept();
}

bool TrainingManagerDialog::_apply_level_training(bool enabled) {
    if (enabled == app.level_based_training()) return true;
    if (!_checks_passed && !ask_level_change(this, enabled)) return false;
    app._set_level_training_active(enabled);
    if (!enabled) {
        app.set_hide_labels_axes(false);
        app.config()->ensure_section(settings_section());
        app.config()->set(settings_section(), QStringLiteral("hide_labels_axes"), QStringLiteral("False"));
    }
    try {
        app.apply_user_restrictions();
    } catch (...) {
        log_caught_failure("TrainingManagerDialog::_apply_level_training (restrictions)");
    }
    try {
        app.set_level_bar_training_enabled(enabled);
    } catch (...) {
        log_caught_failure("TrainingManagerDialog::_apply_level_training (level bar)");
    }
    try {
        app.update_level_icon();
    } catch (...) {
        log_caught_failure("TrainingManagerDialog::_apply_level_training (level icon)");
    }
    return true;
}

bool TrainingManagerDialog::_apply_reaction() {
    const QString mode = _selected_reaction_mode();
    const long long level = current_level();
    const int need = required_level(mode);
    if (level_checkbox->isChecked() && level < need) {
        refuse(this, QStringLiteral("Chế độ %1 yêu cầu LV%2. Hiện tại bạn đang ở LV%3.").arg(mode).arg(need).arg(level));
        return false;
    }
    ini::IniFile& config = *app.config();
    const QString duration = selected_duration();
    const QString running_mode = app.training_mode().value_or(u8(MODE_META[0].key));
    const QString stored_duration =
        config.get(settings_section(), QStringLiteral("training_duration"), QString::fromUtf8(DEFAULT_DURATION));
    config.ensure_section(settings_section());
    config.set(settings_section(), QStringLiteral("training_duration"), duration);
    config.set(settings_section(), QStringLiteral("random_jump_enabled"),
               ini::bool_text(random_jump_checkbox->isChecked()));
    app.set_random_jump_enabled(random_jump_checkbox->isChecked());
    app.set_training_total_minutes(training_duration_minutes(duration));
    // Applying unchanged reaction settings keeps a running session (and its countdown) as it is.
    if (mode != running_mode || duration != stored_duration) app.toggle_training_mode(mode);
    return true;
}

bool TrainingManagerDialog::_apply_fund_challenge() {
    const bool enabled = fund_checkbox->isChecked();
    const bool old_enabled = stored_fund_enabled();
    const long long level = current_level();
    if (!_checks_passed) {
        if (enabled && level_checkbox->isChecked() && level < FUND_CHALLENGE_LEVEL) {
            refuse(this,
                   QStringLiteral("Khi luyện tập theo Level đang bật, Luyện thi quỹ chỉ mở từ LV5.\n\nHiện tại bạn đang ở "
                                  "LV%1.")
                       .arg(level));
            return false;
        }
        if (enabled && !old_enabled && !fund_start_allowed(app, this, fund_checkbox)) return false;
        if (old_enabled && !enabled && !ask_fund_off(app, this)) return false;
        if (enabled && !old_enabled && !clear_orders_for_challenge(app, this)) return false;
    }

    ini::IniFile& config = *app.config();
    const QString section = fund_section();
    // Everything the writes need is worked out first, so the section is never left half written.
    const QString package = fund_package_combo->currentData().toString().isEmpty()
                                ? u8(FUND_DISPLAY_DEFAULT_PACKAGE)
                                : fund_package_combo->currentData().toString();
    std::optional<HubFundFieldValues> values;
    if (enabled) {
        values = _read_fund_fields();
        if (!values) return false;
    }
    const bool package_changed = package != config.get(section, u8(FUND_KEY_PACKAGE), QString());
    const bool newly_enabled = !old_enabled;
    const bool new_session = enabled && (newly_enabled || package_changed);
    const QString created = program_clock().now().to_qstring();

    config.ensure_section(section);
    if (!enabled) {
        // A running challenge's own orders go before its switch, which stays on while any is left.
        if (!orders_cleared(this, "TrainingManagerDialog::_apply_fund_challenge (switching the challenge off)",
                            [this] { return app.set_fund_challenge_state(false, false, {}); },
                            QStringLiteral("Challenge chưa tắt: còn lệnh chưa đóng được.\n\n"),
                            QStringLiteral("The Challenge is still on: some orders could not be closed.\n\n")))
            return false;
        try {
            app._clear_fund_challenge_strict_state();
        } catch (...) {
            log_caught_failure("TrainingManagerDialog::_apply_fund_challenge (clearing the strict state)");
        }
    } else {
        ChallengeTerms terms;
        const auto put = [&](std::string_view key, const QString& value) { terms.emplace_back(u8(key), value); };
        put(FUND_KEY_PACKAGE, package);
        put(FUND_KEY_MAX_DRAWDOWN, values->max_drawdown);
        put(FUND_KEY_DAILY_LOSS, values->daily_loss);
        put(FUND_KEY_CONSISTENCY, values->consistency);
        put(FUND_KEY_PROFIT_TARGET, values->profit_target);
        put(FUND_KEY_MIN_TRADING_DAYS, values->min_trading_days);
        put(FUND_KEY_MAX_CHALLENGE_DAYS, values->max_challenge_days);
        put(FUND_KEY_BEHAVIOR_TRACKING, ini::bool_text(behavior_tracking_checkbox->isChecked()));
        put(FUND_KEY_REVENGE_WINDOW, values->revenge_window_minutes);
        put(FUND_KEY_RISK_AFTER_LOSS, values->risk_after_loss_percent);
        put(FUND_KEY_OVERTRADE_MAX, values->overtrade_max_trades);
        put(FUND_KEY_OVERTRADE_WINDOW, values->overtrade_window_minutes);
        if (new_session) {
            put(FUND_KEY_CREATED_TIME, created);
            put(FUND_KEY_DAILY_START_BALANCE, QString());
            put(FUND_KEY_DAILY_START_DATE, QString());
        }
        const ActionResult started = app.set_fund_challenge_state(true, new_session, terms);
        if (!started.ok) {
            refuse(this, started.message);
            return false;
        }
        try {
            app._mark_session_mode_activity(QStringLiteral("challenge"));
        } catch (...) {
            log_caught_failure("TrainingManagerDialog::_apply_fund_challenge (usage mark)");
        }
    }
    try {
        app.update_wallet_challenge_lock();
        app.update_fund_challenge_icon();
    } catch (...) {
        log_caught_failure("TrainingManagerDialog::_apply_fund_challenge (wallet and icon)");
    }
    if (enabled) {
        _pending_strict_start = newly_enabled;
        if (!_checks_passed) {
            try {
                app.schedule_fund_challenge_strict_start(newly_enabled);
            } catch (...) {
                log_caught_failure("TrainingManagerDialog::_apply_fund_challenge (strict start)");
            }
            _pending_strict_start.reset();
        }
    }
    return true;
}

}  // namespace tessaro
