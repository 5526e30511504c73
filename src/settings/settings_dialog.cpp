// The dialog's frame: the constructor, the tab order of setup_ui, the button row and the closing
// sequence, and the reads of stored values that fall back instead of failing the build.

#include "settings/settings_dialog.h"

#include "platform/base/core_log.h"
#include "platform/base/error.h"
#include "platform/ini/ini_file.h"
#include "settings/settings_dialog_host.h"
#include "settings/settings_dialog_p.h"
#include "support/ui_text.h"
#include "widgets/refusal_line.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tessaro {

namespace {

constexpr int MIN_WIDTH = 550;
constexpr int MIN_HEIGHT = 680;
// A rate's longest refusal at the dialog's width (a possible thousand, both ways to write it) and
// the rate the field keeps.
constexpr int REFUSAL_LINES = 3;
// Apply is bold; its fill is the confirm look the theme gives a dialog's default button.
const char* const APPLY_STYLE = "font-weight: bold;";

}  // namespace

SettingsDialog::SettingsDialog(SettingsDialogHost* host, QWidget* parent, bool shown)
    : QDialog(parent), backtest_app(host), _shown(shown) {
    if (!backtest_app) _own_config = std::make_unique<ini::IniFile>();
    setMinimumHeight(MIN_HEIGHT);
    reset_survey_in_progress = false;
    old_theme = read_text(detail::SETTINGS, QStringLiteral("theme"), QStringLiteral("Mint Minimal"));
    old_vietnam_time = read_bool(detail::SETTINGS, QStringLiteral("display_vietnam_time"), true);
    setup_ui();
    _remember_opened_display();
}

SettingsDialog::~SettingsDialog() = default;

ini::IniFile& SettingsDialog::config() { return backtest_app ? backtest_app->config() : *_own_config; }

void SettingsDialog::setup_ui() {
    setWindowTitle(ui_text("Cài đặt & Công cụ hệ thống"));
    setMinimumWidth(MIN_WIDTH);
    auto* layout = new QVBoxLayout(this);
    auto* tabs = new QTabWidget;
    layout->addWidget(tabs);
    // Made before the tabs' fields, whose refusals it tells; the trading tab places it under the
    // rate, the one field a trader types here.
    refusal_line = new RefusalLine(this, REFUSAL_LINES);

    auto* tab_visual = new QWidget;
    auto* visual_layout = new QVBoxLayout(tab_visual);
    visual_layout->setSpacing(detail::TAB_SPACING);
    build_appearance_group(visual_layout);
    build_display_tab(tabs, tab_visual, visual_layout);
    build_trading_tab(tabs);
    build_tools_tab(tabs);
    const int fund_tab_index = build_fund_tab(tabs);

    // The fund page stays in the widget (its controls carry the stored challenge) but is never
    // reachable; where the tab bar keeps it visible it is at least disabled.
    tabs->setTabVisible(fund_tab_index, false);
    if (tabs->isTabVisible(fund_tab_index)) tabs->setTabEnabled(fund_tab_index, false);
    load_fund_challenge_settings();
    initial_fund_enabled = fund_mode_checkbox->isChecked();
    const QString package_data = fund_package_combo->currentData().toString();
    initial_fund_package = package_data.isEmpty() ? fund_package_combo->currentText() : package_data;
    initial_max_dd = max_dd_edit->text();
    initial_daily_loss = daily_loss_edit->text();
    initial_consistency = consistency_edit->text();
    initial_profit_target = profit_target_edit->text();
    initial_min_trading_days = min_trading_days_edit->text();
    initial_max_challenge_days = max_challenge_days_edit->text();

    auto* btn_box = new QDialogButtonBox;
    btn_box->addButton(ui_text("Hủy bỏ"), QDialogButtonBox::RejectRole);
    preview_btn = btn_box->addButton(QStringLiteral("Preview"), QDialogButtonBox::ActionRole);
    QPushButton* apply_btn = btn_box->addButton(ui_text("Áp dụng"), QDialogButtonBox::AcceptRole);
    apply_btn->setStyleSheet(QString::fromLatin1(APPLY_STYLE));
    connect(btn_box, &QDialogButtonBox::rejected, this, &SettingsDialog::reject);
    connect(btn_box, &QDialogButtonBox::accepted, this, &SettingsDialog::accept);
    connect(preview_btn, &QPushButton::clicked, this, &SettingsDialog::preview_settings);
    layout->addWidget(btn_box);
    // Made the default once it is in the dialog: a button outside it cannot be the dialog's
    // default, and the dialog would give the first button of its pages the Enter key instead.
    apply_btn->setDefault(true);

    // The hide-axes rule runs only on later changes of these boxes: their first states are set.
    for (QCheckBox* box : {random_jump_checkbox, training_normal, training_easy, training_medium, training_hard})
        connect(box, &QCheckBox::toggled, this, [this] { auto_enable_hide_axes_when_both(); });
    apply_settings_restrictions();
    connect(trade_history_checkbox, &QCheckBox::toggled, this, &SettingsDialog::toggle_color_filter_checkbox);
    toggle_color_filter_checkbox(trade_history_checkbox->isChecked());
}

bool SettingsDialog::read_bool(const QString& section, const QString& key, bool fallback) {
    try {
        return config().getboolean(section, key, fallback);
    } catch (const std::exception& e) {
        report_unreadable(QStringLiteral("[%1] %2").arg(section, key), QString::fromUtf8(e.what()));
        return fallback;
    }
}

QString SettingsDialog::read_text(const QString& section, const QString& key, const QString& fallback) {
    try {
        return config().get(section, key, fallback);
    } catch (const std::exception& e) {
        report_unreadable(QStringLiteral("[%1] %2").arg(section, key), QString::fromUtf8(e.what()));
        return fallback;
    }
}

void SettingsDialog::report_unreadable(const QString& what, const QString& error) {
    // A dialog reads some keys twice (the snapshot and its control); one line each is enough.
    if (!_reported.insert(what).second) return;
    write_core_line(QStringLiteral("Cài đặt: không đọc được %1 (%2); dùng giá trị mặc định").arg(what, error));
}

long long SettingsDialog::current_level() {
    if (!backtest_app) return 1;
    const std::optional<UserProgress> progress = backtest_app->user_progress();
    if (!progress) {
        report_unreadable(QStringLiteral("user_progress"), QStringLiteral("không có"));
        return 1;
    }
    return progress->level.value_or(1);
}

}  // namespace tessaro
