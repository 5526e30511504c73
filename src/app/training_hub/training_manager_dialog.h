#pragma once
// The practice centre: the modal dialog in which the trader sets up level training, reaction
// training and the fund challenge side by side. Built anew at each opening from the main window
// and the settings; its refreshes keep every control's availability and status texts current
// (at once on a change, and once a second); Apply checks the choices against the trader's level
// and the challenge lock, writes them and closes.

#include "app/training_hub/hub_fund_fields.h"
#include "app/training_hub/hub_theme.h"
#include "widgets/refusal_line.h"

#include <QDialog>
#include <QString>

#include <array>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QTimer;
class QVBoxLayout;
class QGridLayout;

namespace tessaro {

class TrainingHubHost;
struct Theme;

struct HubModeMeta {
    std::string_view key;
    std::string_view icon;
    std::string_view title;
    std::string_view description;
    int required_level;
    int row;
    int column;
};

class TrainingManagerDialog : public QDialog {
    Q_OBJECT

public:
    // The four modes in their fixed order (the grid's order too), with their lowest level while
    // level training is on and their (icon, title, description). One table, so the level a mode
    // needs (MODE_LEVEL_REQUIREMENTS, read through required_level) and its texts never disagree.
    static const std::array<HubModeMeta, 4> MODE_META;
    static int required_level(const QString& mode);
    static const HubModeMeta& mode_meta(const QString& mode);  // normal mode for an unknown key
    // The fund challenge needs this level while level training is on (not a mode's level).
    static constexpr long long FUND_CHALLENGE_LEVEL = 5;
    static constexpr const char* DEFAULT_DURATION = "30 phút";

    // `parent` defaults to the main window.
    explicit TrainingManagerDialog(TrainingHubHost& app, QWidget* parent = nullptr);
    ~TrainingManagerDialog() override;

    TrainingHubHost& app;
    // The same window under the name the practice-session report looks it up by.
    TrainingHubHost* backtest_app = nullptr;

    QString _theme_name;
    Theme const* _theme = nullptr;
    HubThemeTokens _c;

    // Header.
    QLabel* header_overview = nullptr;
    QLabel* profile_chip = nullptr;
    QLabel* quick_status_chip = nullptr;
    // Card 01.
    QLabel* level_state_chip = nullptr;
    QCheckBox* level_checkbox = nullptr;
    QLabel* level_info_banner = nullptr;
    // Card 02.
    QLabel* reaction_head_chip = nullptr;
    QButtonGroup* reaction_button_group = nullptr;
    std::vector<std::pair<QString, QPushButton*>> reaction_mode_buttons;  // in mode order
    QComboBox* duration_combo = nullptr;
    QCheckBox* random_jump_checkbox = nullptr;
    QLabel* reaction_status = nullptr;
    QPushButton* training_report_btn = nullptr;
    // Card 03.
    QLabel* fund_state_chip = nullptr;
    QCheckBox* fund_checkbox = nullptr;
    QLabel* fund_lock_banner = nullptr;
    QFrame* fund_config_container = nullptr;
    QComboBox* fund_package_combo = nullptr;
    DecimalLineEdit* max_dd_edit = nullptr;
    DecimalLineEdit* daily_loss_edit = nullptr;
    DecimalLineEdit* consistency_edit = nullptr;
    DecimalLineEdit* profit_target_edit = nullptr;
    DecimalLineEdit* min_trading_days_edit = nullptr;
    DecimalLineEdit* max_challenge_days_edit = nullptr;
    QFrame* behavior_config_container = nullptr;
    QCheckBox* behavior_tracking_checkbox = nullptr;
    DecimalLineEdit* revenge_window_edit = nullptr;
    DecimalLineEdit* risk_after_loss_edit = nullptr;
    DecimalLineEdit* overtrade_max_edit = nullptr;
    DecimalLineEdit* overtrade_window_edit = nullptr;
    // The refusals of the challenge's and of the behaviour's fields, under each card's fields.
    RefusalLine* fund_refusal_line = nullptr;
    RefusalLine* behavior_refusal_line = nullptr;
    QLabel* fund_status = nullptr;
    QPushButton* fund_history_btn = nullptr;
    // Footer.
    QPushButton* cancel_btn = nullptr;
    QPushButton* apply_btn = nullptr;

    QTimer* _status_timer = nullptr;
    bool _fund_blocked = false;
    bool _fund_currently_active = false;

    // Runs of each refresh over the program's life (the benchmark and the wiring tests read them).
    static inline long long availability_runs = 0;
    static inline long long reaction_status_runs = 0;
    static inline long long level_summary_runs = 0;
    static inline long long fund_fields_runs = 0;

    // ---- theme ----
    void _build_theme_tokens();
    void _apply_dialog_theme();
    static QWidget* _field_caption(const QString& title, const QString& subtitle);

    // ---- refreshes ----
    void _refresh_availability();
    void _refresh_level_summary();
    void _refresh_reaction_status();
    void _refresh_fund_fields();
    QString _selected_reaction_mode() const;
    void _select_reaction_mode(const QString& mode);
    QPushButton* mode_button(const QString& mode) const;

    // ---- Apply ----
    void _apply();
    bool _apply_level_training(bool enabled);
    bool _apply_reaction();
    bool _apply_fund_challenge();

private:
    // Apply's checks, all made before its first write; false when one refused.
    bool check_before_apply();
    long long current_level() const;
    QString profile_chip_text() const;
    // `enabled` of the section by the flag; a text that is no boolean word takes the flag.
    bool stored_fund_enabled() const;
    // The item data of the current `duration_combo` entry; DEFAULT_DURATION when it has none.
    QString selected_duration() const;
    // The challenge and behaviour fields, in the order of HubField.
    std::array<DecimalLineEdit*, HUB_FIELD_COUNT> number_fields() const;
    // A number field of `field`'s rule holding `text`, its refusals told in its card's line.
    DecimalLineEdit* make_number_field(HubField field, const QString& text);
    // Tells `message` about `field` in the refusal line of the card that holds it.
    void tell_refused(DecimalLineEdit* field, const QString& message, RefusalLine::FieldHolds holds);
    RefusalLine* refusal_line_of(const QWidget* field) const;
    // The challenge fields' values; none, the refusal told and the field selected, when one holds
    // no value of it.
    std::optional<HubFundFieldValues> _read_fund_fields();

    void build_header(QVBoxLayout* root);
    QFrame* build_card_frame(QVBoxLayout*& layout, const char* number, const char* title, const char* description,
                             QLabel*& chip, const char* chip_name, const char* chip_text, bool own_spacing);
    void build_level_card(QVBoxLayout* body);
    void build_reaction_card(QVBoxLayout* body);
    void build_fund_card(QVBoxLayout* body);
    void build_fund_rules(QGridLayout* grid);
    void build_behaviour(QVBoxLayout* fund_layout);
    void build_footer(QVBoxLayout* root);
    void wire();

    mutable bool _bad_enabled_told = false;
    // Set while _apply runs its steps after its own checks, which the steps then do not repeat.
    bool _checks_passed = false;
    // The strict-mode start the fund step asks for (its `randomize`), scheduled once the
    // settings are saved.
    std::optional<bool> _pending_strict_start;
};

}  // namespace tessaro
