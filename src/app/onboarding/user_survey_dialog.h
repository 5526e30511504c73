#pragma once
// The onboarding questionnaire: one multiple-choice question per page along a beginner or a
// trader branch, then the capital page with its live funding estimate. Finishing accepts the
// dialog and emits the trader profile with the survey record.

#include "app/onboarding/survey_logic.h"

#include <QDialog>

#include <memory>
#include <utility>
#include <vector>

class QComboBox;
class QFormLayout;
class QFrame;
class QLabel;
class QLineEdit;
class QSlider;
class QStackedWidget;

namespace tessaro {

namespace ini {
class IniFile;
}  // namespace ini

class UserSurveyDialog : public QDialog {
    Q_OBJECT
public:
    // `parent_converter` is the main window's shared converter (kept as it is); without one the
    // dialog makes its own from `config`, showing VND.
    explicit UserSurveyDialog(QWidget* parent = nullptr, std::shared_ptr<CurrencyConverter> parent_converter = {},
                              ini::IniFile* config = nullptr);
    ~UserSurveyDialog() override;

    QString calculate_profile() const { return tessaro::calculate_profile(answers); }
    void next_step(const QString& key, const QString& answer);
    QWidget* create_risk_page();
    void format_vnd_and_update_usd();
    void update_funding_preview();
    std::tuple<double, double, double> _capital_values_usd() const;
    ProfileResponses get_risk_responses() const;
    ProfileResponses calculate_recommendations(ProfileResponses& responses) const {
        return tessaro::calculate_recommendations(answers, responses);
    }
    void finalize_survey();

    // The record emitted by the last finish.
    const UserSurveyResult& survey_result() const { return _result; }

    SurveyAnswers answers;
    int current_step_count = 1;
    int total_steps_estimate = 5;
    std::shared_ptr<CurrencyConverter> converter;
    double rate_vnd_to_usd = 26350.0;

    QFrame* main_frame = nullptr;
    QSlider* progress_bar = nullptr;
    QStackedWidget* stack = nullptr;

    QString capital_profile;
    QLineEdit* income_input = nullptr;
    QLineEdit* assets_input = nullptr;
    QLineEdit* real_deposit_input = nullptr;
    QLabel* income_usd_label = nullptr;
    QLabel* assets_usd_label = nullptr;
    QLabel* real_usd_label = nullptr;
    QComboBox* risk_combo = nullptr;
    QLabel* funding_preview_amount = nullptr;
    QLabel* funding_preview_detail = nullptr;

signals:
    void survey_completed(const QString& profile, const tessaro::UserSurveyResult& result);

private:
    using Options = std::vector<std::pair<const char*, const char*>>;
    void init_ui();
    void create_question_page(const char* question, const Options& options, const QString& key);
    void create_q1();
    void setup_branch_beginner();
    void setup_branch_trader();
    QLineEdit* add_money_row(QFormLayout* form, const char* label, const char* placeholder, bool focus,
                             QLabel** usd_label);

    UserSurveyResult _result;
};

}  // namespace tessaro
