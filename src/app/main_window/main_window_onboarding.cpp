// Onboarding on the main window: the welcome box of a first start, the survey run and the
// application of its result to the profile, the level path and the funding figures.

#include "app/level_stories/level_story_dialog.h"
#include "app/main_window.h"
#include "app/onboarding/user_survey_dialog.h"
#include "persistence/app_config.h"
#include "platform/base/core_log.h"
#include "platform/ini/ini_file.h"
#include "platform/ini/ini_text.h"
#include "support/clock.h"
#include "support/ui_text.h"
#include "trading/capital_discipline.h"
#include "trading/trading_desk.h"
#include "trading/trading_system.h"
#include "training/level_requirements.h"
#include "training/level_rules.h"

#include <QMessageBox>
#include <QPushButton>

#include <cmath>
#include <limits>

namespace tessaro {

namespace {

constexpr int START_NOTICE_AFTER_SURVEY_MS = 450;
// Ratio between the two drawdown limits set after the survey: a level with max_dd 4 gets 4 as the
// first limit and 4 * 2.5 = 10 as the second.
constexpr double HARD_DD_CAP_FACTOR = 2.5;

// The survey's risk record in the engine's form: its own keys as fields, the rest kept in order.
std::shared_ptr<UserRiskProfile> risk_profile_from(const ProfileResponses& responses) {
    auto record = std::make_shared<UserRiskProfile>();
    // A value that does not convert leaves its own field empty and is logged, so one bad number
    // does not cost the rest of the record.
    const auto number = [](const ProfileValue& v) -> std::optional<double> {
        try {
            return profile_value_float(v);
        } catch (const std::exception&) {
            log_caught_failure("risk profile (reading a number)");
            return std::nullopt;
        }
    };
    // Keys are matched by exact, case-sensitive spelling. One that matches no field lands in extra
    // under its own name, so an added answer is carried along.
    for (const auto& [key, value] : responses) {
        if (key == QLatin1String("income")) record->income = number(value);
        else if (key == QLatin1String("assets")) record->assets = number(value);
        else if (key == QLatin1String("real_usd")) record->real_usd = number(value);
        else if (key == QLatin1String("funding_reference")) record->funding_reference = number(value);
        else if (key == QLatin1String("funding_source")) record->funding_source = profile_value_text(value);
        else if (key == QLatin1String("risk_level")) record->risk_level = profile_value_text(value);
        else if (key == QLatin1String("risk_factor")) record->risk_factor = number(value);
        else if (key == QLatin1String("exp_factor")) record->exp_factor = number(value);
        else if (key == QLatin1String("profile")) record->profile = profile_value_text(value);
        else if (key == QLatin1String("funding_policy_version")) record->funding_policy_version = profile_value_int(value);
        else record->extra.insert_or_assign(key, value);
    }
    return record;
}

// Reads one recommendation. A missing key and a stored empty value both give none without a log
// line; a value that fails to convert gives none and is logged.
std::optional<double> optional_number(const ProfileResponses& map, const char* key) {
    const ProfileValue* value = map.find(QString::fromLatin1(key));
    if (!value || std::holds_alternative<std::monostate>(*value)) return std::nullopt;
    try {
        return profile_value_float(*value);
    } catch (const std::exception&) {
        log_caught_failure("risk profile (reading a number)");
        return std::nullopt;
    }
}

}  // namespace

// The survey starts from the clicked button, not from exec's return value, so a replacement in
// _options.dialogs has to leave a clicked button on the box for the survey to open.
void VavororeZiz::show_initial_welcome() {
    QMessageBox box(this);
    box.setIcon(QMessageBox::NoIcon);
    box.setWindowTitle(ui_text("Chào mừng"));
    box.setTextFormat(Qt::RichText);
    box.setText(ui_text(
        "<h2>Chào mừng bạn đến với TESSARO!</h2><p>Nơi hỗ trợ bạn rèn luyện và cải thiện khả năng giao dịch tài chính "
        "chuyên nghiệp.</p><p>Sau đây là một số câu hỏi ngắn giúp chúng tôi <b>cá nhân hóa trải nghiệm</b> của bạn tốt "
        "hơn.<br><i>(Câu hỏi đơn giản; các số tiền bạn nhập chỉ được lưu trên máy này)</i></p>"));
    QPushButton* start = box.addButton(ui_text("Bắt đầu khảo sát"), QMessageBox::AcceptRole);
    box.setDefaultButton(start);
    // The only button is also the escape button: closing the box opens the survey all the same.
    box.setEscapeButton(start);
    if (_options.dialogs.exec_welcome_box)
        _options.dialogs.exec_welcome_box(box);
    else
        box.exec();
    if (box.clickedButton() == start) init_onboarding_survey();
}

void VavororeZiz::init_onboarding_survey() {
    UserSurveyDialog dialog(this, converter, config);
    // The connection has to stand before the dialog runs: this signal is how the result reaches
    // the window here, and one emitted without a receiver is lost.
    connect(&dialog, &UserSurveyDialog::survey_completed, this,
            [this](const QString& profile, const UserSurveyResult& result) { show_profile_result_popup(profile, result); });
    if (_options.dialogs.exec_survey)
        _options.dialogs.exec_survey(dialog);
    else
        dialog.exec();
    // Reached however the dialog ended, so a level still without its start point gets its replay
    // lock shown and its notice queued even when no result came.
    if (_level_training_waiting_for_start()) {
        _training_replay_notice_symbol.reset();
        _sync_training_replay_lock_ui();
        _queue_training_start_notice(START_NOTICE_AFTER_SURVEY_MS, true);
    }
}

// Applies a survey result in order: profile and settings entries, level start, drawdown limits,
// advice for the desk, the save with its check, then the window's own displays. The roadmap comes
// last because its dialog blocks until it is closed.
void VavororeZiz::show_profile_result_popup(const QString& profile_in, const UserSurveyResult& answers) {
    _startup_mission_shown = true;
    const bool known = profile_in == QLatin1String("FOUNDATION") || profile_in == QLatin1String("DISCIPLINED") ||
                       profile_in == QLatin1String("PRO");
    // The match is exact: "pro" or an empty text becomes FOUNDATION. Later steps read the profile
    // back from _level_progress, not from profile_in, and so work with a known name.
    _level_progress.set_profile(known ? profile_in : QStringLiteral("FOUNDATION"));

    const QString user = QStringLiteral("User"), settings = QStringLiteral("Settings");
    if (config) {
        config->ensure_section(user);
        config->set(user, QStringLiteral("profile"), _level_progress.profile());
        config->set(user, QStringLiteral("survey_completed"), QStringLiteral("True"));
        // Answers that cannot be written as JSON are replaced by an empty object; survey_completed
        // is already True, so _is_survey_completed still answers yes.
        try {
            config->set(user, QStringLiteral("survey_data"), QString::fromStdString(answers.to_json()));
        } catch (...) {
            log_caught_failure("VavororeZiz::show_profile_result_popup (survey data)");
            config->set(user, QStringLiteral("survey_data"), QStringLiteral("{}"));
        }
    }

    _level_progress.restore_training_on(true);
    // The lock is cleared before write_replay_lock below, which would otherwise write the former
    // state into the settings.
    _level_progress.clear_replay_lock();
    _training_replay_notice_symbol.reset();
    if (config) {
        config->ensure_section(settings);
        config->set(settings, QStringLiteral("level_based_training"), QStringLiteral("True"));
        _level_progress.write_replay_lock(*config);
    }

    // PRO enters at level 6, the other two profiles at level 1.
    const long long level = _level_progress.profile() == QLatin1String("PRO") ? 6 : 1;
    _level_progress.start_profile(level, program_clock().now(), _level_balance(), _level_progress.training_on());
    _store_level_progress();

    const LevelRequirements req = get_level_requirements(_level_progress.profile(), level);
    // A level without max_dd gets infinity for both limits, so no finite drawdown reaches them.
    if (req.max_dd)
        _level_progress.apply_dd_limits(*req.max_dd, *req.max_dd * HARD_DD_CAP_FACTOR);
    else
        _level_progress.apply_dd_limits(std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity());

    if (desk) {
        const ProfileResponses& rec = answers.recommendations;
        // A number the survey did not give, or gave unreadably, stays empty in the advice, which
        // keeps "no advice" apart from an advice of zero.
        TradingDesk::FundingAdvice advice;
        advice.funding_reference = optional_number(rec, "funding_reference");
        const ProfileValue* source = rec.find(QStringLiteral("funding_source"));
        advice.funding_reference_source = source ? std::optional<QString>(profile_value_text(*source)) : std::nullopt;
        advice.deposit_limit_per_transaction = optional_number(rec, "deposit_limit_per_transaction");
        advice.recommended_max_fund = optional_number(rec, "funding_reference");
        advice.recommended_loss_per_order = optional_number(rec, "recommended_loss_per_order");
        advice.max_fund_after_call_base = optional_number(rec, "max_fund_after_call_base");
        desk->set_risk_profile(risk_profile_from(answers.risk_responses), advice);
    }

    save_config();
    // The user is told when the file kept nothing: otherwise the next start would ask again
    // without a word, after the roadmap had said everything was set.
    bool told = false;
    const auto tell_unsaved = [this, &told] {
        if (told) return;
        told = true;
        show_popup(ui_text("Không lưu được kết quả khảo sát; khảo sát sẽ được hỏi lại ở lần mở sau."), ui_text("Cảnh báo"),
                   QStringLiteral("warning"));
    };
    if (!_survey_result_saved()) tell_unsaved();

    update_level_icon();
    apply_speed_restrictions();
    apply_user_restrictions();
    // A failure here costs the settings dialog alone: it is dropped, and the second file check and
    // the roadmap still follow.
    try {
        settings_dialog = _make_hidden_settings_dialog();
        if (settings_dialog) settings_dialog->save_and_apply_config_restrictions();
    } catch (...) {
        log_caught_failure("VavororeZiz::show_profile_result_popup (settings dialog)");
        settings_dialog.reset();
    }
    // The settings dialog saves again; a result that still is not on disk is told once.
    if (!told && !_survey_result_saved()) tell_unsaved();

    const long long story_level = (_level_progress.level() != 0 ? _level_progress.level() : 1);
    _show_survey_roadmap_story(_level_progress.profile(), story_level);
}

// Blocks in exec until the story is closed. The dialog lives on the stack, so its callback into
// this window is not needed after the function returns.
void VavororeZiz::_show_survey_roadmap_story(const QString& profile, long long level) {
    LevelStoryInputs in;
    in.profile = profile;
    in.level = level;
    in.survey_intro = true;
    in.target_minutes = level_target_minutes(get_level_requirements(profile, level));
    in.counted_minutes = _level_progress.practice_minutes();
    LevelStoryDialog dialog(in, [this] { show_progress_dialog(); }, this);
    dialog.exec();
}

// The survey's answer as settings.ini keeps it.
bool VavororeZiz::_is_survey_completed() {
    if (!config) return false;
    try {
        // Three sources in falling priority: a readable survey_completed decides alone, so False
        // wins over stored answers; without it stored answers count as completed; without those
        // has_shown_guide decides.
        if (config->has_option(QStringLiteral("User"), QStringLiteral("survey_completed"))) {
            if (auto flag = ini::IniFile::parse_boolean(config->get(QStringLiteral("User"), QStringLiteral("survey_completed"))))
                return *flag;
        }
        const QString data = config->get(QStringLiteral("User"), QStringLiteral("survey_data"), QStringLiteral("{}")).trimmed();
        // Blank text and the placeholders {}, null and None count as no answers; other text counts
        // as answers, even if it is not valid JSON.
        if (!data.isEmpty() && data != QLatin1String("{}") && data != QLatin1String("null") && data != QLatin1String("None"))
            return true;
        return config->getboolean(QStringLiteral("Settings"), QStringLiteral("has_shown_guide"), false);
    } catch (...) {
        log_caught_failure("VavororeZiz::_is_survey_completed");
        return false;
    }
}

// Reads the file again instead of relying on the entries in memory, which hold the result whether
// or not the save reached the disk.
bool VavororeZiz::_survey_result_saved() {
    if (!app_config || !config) return false;
    const ini::ReadResult stored = ini::read_ini_file(app_config->config_file(), config->dialect());
    if (!stored.ok()) return false;
    try {
        const auto flag = ini::IniFile::parse_boolean(stored.document.get(QStringLiteral("User"), QStringLiteral("survey_completed")));
        // The flag alone proves little: a file left from an earlier survey also says True. If its
        // survey_data differs from the answers in memory, the new result counts as unsaved.
        return flag.value_or(false) &&
               stored.document.get(QStringLiteral("User"), QStringLiteral("survey_data")) ==
                   config->get(QStringLiteral("User"), QStringLiteral("survey_data"));
    } catch (...) {
        log_caught_failure("VavororeZiz::_survey_result_saved");
        return false;
    }
}

}  // namespace tessaro
