#pragma once
// SettingsDialog: the settings and tools window. The constructor builds every tab from the shared
// settings object and the main window's live state, loads the stored fund-challenge values, takes
// their snapshot and applies the level restrictions, whether or not the dialog is ever shown.

#include "chart/chart_view_window.h"
#include "settings/settings_values.h"
#include "trading/constants.h"
#include "trading/currency_converter.h"
#include "widgets/decimal_field.h"

#include <QColor>
#include <QDialog>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QTabWidget;
class QVBoxLayout;

namespace tessaro {

class RefusalLine;
class SettingsDialogHost;

namespace detail {
// The display values a preview or a cancel puts on a chart.
struct ChartDisplay {
    bool show_grid = true;
    bool show_close_line = true;
    bool show_ask_line = true;
    bool show_volume = true;
    bool show_trade_history = true;
    bool hide_labels_axes = false;
    QString candle_up;
    QString candle_down;
    bool operator==(const ChartDisplay&) const = default;
};
}  // namespace detail
namespace ini {
class IniFile;
}

// A candle colour preset of the appearance group.
struct CandlePreset {
    QString up;
    QString down;
};

class SettingsDialog : public QDialog {
    Q_OBJECT
public:
    using CurrencyConverter = tessaro::CurrencyConverter;
    static constexpr const auto& DEFAULT_RATES = tessaro::DEFAULT_RATES;
    static constexpr const auto& SYMBOLS = tessaro::SYMBOLS;

    // `host` is the main window (null: a dialog without one, over an empty settings object).
    // `shown` says whether the dialog is built for the trader (the settings action) or only to
    // apply its restrictions (after a level-up or the survey), which never warns.
    explicit SettingsDialog(SettingsDialogHost* host, QWidget* parent = nullptr, bool shown = true);
    ~SettingsDialog() override;

    // ---- behaviours the build wires: OK, Cancel, Preview, the level limits, the two switches ----
    void accept() override;
    void reject() override;
    void preview_settings();
    void apply_settings_restrictions();
    void save_and_apply_config_restrictions();
    // The controls as `[Settings]` values, also copied into the settings object.
    SettingsValues get_settings();
    void on_lock_funding_clicked(bool checked);
    void on_level_training_clicked(bool checked);

    // ---- tools of the tools tab ----
    void reset_current_symbol_completely();
    void reset_and_resurvey();
    void reset_all_app_config_preserve_data_setup_account();

    // ---- small control reactions ----
    void toggle_color_filter_checkbox(bool checked);
    void update_rate_input(const QString& currency);
    void auto_enable_hide_axes_when_both();
    void choose_candle_up_color();
    void choose_candle_down_color();

    // ---- fund challenge tab ----
    void toggle_fund_challenge_ui(bool checked);
    void on_fund_mode_toggled(bool checked);
    void load_fund_challenge_settings();
    void update_fund_lock_status();

    // Every timed practice session of the open file as one page in the browser. `host` is the
    // dialog it runs on (this dialog or the practice centre): the parent of its message boxes.
    static void show_all_training_reports(QWidget* host, SettingsDialogHost& app);
    // Whether the dialog was built for the trader (see the constructor).
    bool built_to_be_shown() const { return _shown; }

    SettingsDialogHost* backtest_app = nullptr;
    bool reset_survey_in_progress = false;
    QString old_theme;
    bool old_vietnam_time = true;

    // Appearance.
    QComboBox* theme_combo = nullptr;
    QComboBox* language_combo = nullptr;
    QString _initial_ui_language;
    std::vector<std::pair<QString, CandlePreset>> candle_presets;
    QComboBox* candle_preset_combo = nullptr;
    QPushButton* candle_up_button = nullptr;
    QPushButton* candle_down_button = nullptr;
    QColor candle_up_color;
    QColor candle_down_color;

    // Display.
    QCheckBox* vietnam_time_checkbox = nullptr;
    QCheckBox* show_sessions_checkbox = nullptr;
    QComboBox* data_mode_combo = nullptr;
    QCheckBox* grid_checkbox = nullptr;
    QCheckBox* volume_checkbox = nullptr;
    QCheckBox* ask_line_checkbox = nullptr;
    QCheckBox* close_line_checkbox = nullptr;
    QCheckBox* trade_history_checkbox = nullptr;
    QCheckBox* color_filter_checkbox = nullptr;
    QCheckBox* sound_checkbox = nullptr;
    QCheckBox* hide_labels_axes_checkbox = nullptr;

    // Trading.
    QComboBox* currency_combo = nullptr;
    DecimalLineEdit* rate_input = nullptr;
    QComboBox* leverage_combo = nullptr;
    QCheckBox* mini_lot_checkbox = nullptr;
    QCheckBox* one_click_trading_checkbox = nullptr;
    QCheckBox* lock_funding_checkbox = nullptr;
    QCheckBox* tplus2_checkbox = nullptr;
    QCheckBox* level_training_checkbox = nullptr;
    QLabel* level_note_label = nullptr;
    QGroupBox* group_level_training = nullptr;

    // Reaction training.
    QComboBox* training_duration_combo = nullptr;
    QLabel* training_duration_label = nullptr;
    QCheckBox* training_normal = nullptr;
    QCheckBox* training_easy = nullptr;
    QCheckBox* training_medium = nullptr;
    QCheckBox* training_hard = nullptr;
    QGroupBox* group_training = nullptr;
    QCheckBox* random_jump_checkbox = nullptr;

    // Tools.
    QPushButton* reset_full_btn = nullptr;
    QPushButton* reset_survey_btn = nullptr;
    QPushButton* reset_app_config_btn = nullptr;

    // Fund challenge.
    QCheckBox* fund_mode_checkbox = nullptr;
    QComboBox* fund_package_combo = nullptr;
    DecimalLineEdit* max_dd_edit = nullptr;
    DecimalLineEdit* daily_loss_edit = nullptr;
    DecimalLineEdit* consistency_edit = nullptr;
    DecimalLineEdit* profit_target_edit = nullptr;
    DecimalLineEdit* min_trading_days_edit = nullptr;
    DecimalLineEdit* max_challenge_days_edit = nullptr;
    QWidget* tab_fund = nullptr;

    // Fund-challenge snapshot, taken once after loading.
    bool initial_fund_enabled = false;
    QString initial_fund_package;
    QString initial_max_dd;
    QString initial_daily_loss;
    QString initial_consistency;
    QString initial_profit_target;
    QString initial_min_trading_days;
    QString initial_max_challenge_days;

    QPushButton* preview_btn = nullptr;
    // The refusals of the typed fields, under the rate on the trading tab.
    RefusalLine* refusal_line = nullptr;

private:
    void setup_ui();
    void build_appearance_group(QVBoxLayout* visual_layout);
    void build_display_tab(QTabWidget* tabs, QWidget* tab_visual, QVBoxLayout* visual_layout);
    void build_trading_tab(QTabWidget* tabs);
    void build_reaction_group(QTabWidget* tabs, QWidget* tab_trading, QVBoxLayout* trading_layout);
    void build_tools_tab(QTabWidget* tabs);
    int build_fund_tab(QTabWidget* tabs);
    void _refresh_fund_package_currency_labels();
    void _open_tessaro_data_center();
    void on_candle_preset_changed(const QString& preset_name);
    // The dialog's candle colours and their swatches.
    void _show_candle_colours(const QString& up, const QString& down);
    void set_exclusive(const QString& mode_name);
    void choose_candle_color(QColor& colour, QPushButton* button);
    std::vector<QWidget*> fund_inputs() const;

    // Reads that fall back on a stored value that cannot be read, saying so once per key.
    bool read_bool(const QString& section, const QString& key, bool fallback);
    QString read_text(const QString& section, const QString& key, const QString& fallback);
    void report_unreadable(const QString& what, const QString& error);
    // The trader's level for the level rules (1 when unknown).
    long long current_level();

    ini::IniFile& config();

    bool _shown = true;
    // The settings object of a dialog built without a main window.
    std::unique_ptr<ini::IniFile> _own_config;
    std::set<QString> _reported;

    // ---- settings behaviour: collect, commit, deferred chart step, preview, cancel ----
public:
    // The controls as values, without touching the settings object (what Preview shows).
    SettingsValues collect_settings();
    // Tells a number field's refusal in the dialog's refusal line, the field framed: it has taken
    // back the text it held before the typing, which the next OK or Preview applies as it stands.
    void tell_refused(DecimalLineEdit* field, const QString& message);
    // Makes a new hide-axes choice take effect on every open chart.
    void update_charts_axes(bool hide_axes);
    // Cancel's re-apply of the stored display settings to the window and the charts.
    void _apply_config_to_app_and_charts(ini::IniFile& config);
    // The per-chart half of OK, run by a zero-delay timer; ends with the base-class accept.
    void apply_heavy_settings(const SettingsValues& settings, bool theme_changed, bool vn_time_changed);
    // True from an OK until its deferred step ends with the dialog still open.
    bool commit_pending() const { return _commit_pending; }

private:
    void _commit(const SettingsValues& settings);
    void _commit_fund_challenge();
    void _refresh_money_views();
    // Runs one step the behaviour leaves unguarded: false, with one line on standard error, when
    // it fails (the dialog then stays open).
    bool _run_step(const char* step, const std::function<void()>& body);
    bool _commit_pending = false;
    bool _committed = false;
    // Bumped by OK and Cancel: a preview's theme still pending from before then does not land.
    int _preview_theme_generation = 0;
    // What the charts showed when the dialog opened, and the stored text of each display key
    // then. Cancel gives a key back the value it showed as long as nothing committed the key
    // meanwhile, whether that value came from the file, a fallback or a restored session.
    struct OpenedChartDisplay {
        QPointer<QObject> chart;
        detail::ChartDisplay shown;
        bool show_sessions = false;
        // The bars and prices in view before the dialog's first redraw of the chart (a preview);
        // a Cancel that gives the chart its display back gives it this view back too.
        std::optional<ChartViewWindow> view;
    };
    std::vector<OpenedChartDisplay> _opened_charts;
    std::vector<std::pair<QString, std::optional<QString>>> _opened_stored;
    bool _opened_window_hide_axes = false;
    // Per display key, taken by Cancel before it reads the file again: true while the settings
    // object still holds the text it held when the dialog opened (nothing committed the key).
    std::map<QString, bool> _uncommitted;
    void _remember_opened_display();
    void _note_uncommitted_keys();
    // ---- end settings behaviour ----
    // ---- level limits, immediate switches and settings tools ----
public:
    // The full leverage list, then the entries above `max_val` taken out.
    void _restore_leverage_options();
    void restrict_leverage(long long max_val);
    void _unlock_all_level_controls();
    // A locked box keeps one `clicked` handler that re-applies the limits and warns with `msg`.
    void _force_lock_ui(QCheckBox* widget, const QString& msg);
    void _unlock_ui(QCheckBox* widget);
    void show_locked_msg(const QString& reason);
    // The handle of a box's lock handler; invalid while the box is free.
    QMetaObject::Connection lock_connection(QCheckBox* widget) const;

private:
    // The limits read for one pass: the level, the profile and the derived thresholds.
    struct LevelLimits;
    LevelLimits read_level_limits();
    void apply_level_table(const LevelLimits& limits, bool write_settings);
    void apply_strict_challenge_rule();
    void set_setting(const QString& key, const QString& value);
    // `hide_labels_axes` in the settings object and on the window.
    void write_hide_axes(bool hide_axes);
    // The hide-axes box unchecked without its signals, and the setting written off.
    void clear_hide_axes();
    // The full configuration reset once both confirmations are given.
    void run_app_config_reset();
    std::map<QCheckBox*, QMetaObject::Connection> _lock_connections;
    // ---- end level limits, immediate switches and settings tools ----
};

}  // namespace tessaro
