// The hidden fourth tab, "Luyện Thi Quỹ": its controls, the package labels in the display
// currency, loading the stored challenge, the level-5 gate and the lock countdown on the switch.

#include "settings/settings_dialog.h"

#include "platform/base/core_log.h"
#include "platform/ini/ini_file.h"
#include "settings/settings_dialog_host.h"
#include "settings/settings_dialog_p.h"
#include "support/clock.h"
#include "support/ui_text.h"
#include "widgets/decimal_field.h"
#include "widgets/prompt_service.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tessaro {

namespace {

// Builds the fund challenge tab, fills it from the [FundChallenge] section and keeps its switch
// and inputs in step with the level gate and the lock. build_fund_tab creates the controls that
// the other methods work on, so it has to run before them. Turning the switch runs
// on_fund_mode_toggled, which applies the gate and enables or disables the inputs. Loading ends in
// update_fund_lock_status, which either locks the tab or runs that same gate again on the switch
// as it then stands.
const QString FUND = QStringLiteral("FundChallenge");
// Shared by the build and the lock refresh, which puts it back once the countdown text is no
// longer needed.
const QString FUND_SWITCH_TEXT = QStringLiteral("Bật chế độ luyện thi quỹ");
constexpr int GRID_SPACING = 10;
constexpr int LOCK_STATUS_DELAY_MS = 10;
constexpr long long FUND_FROM_LEVEL = 5;
// Whole US dollars. Each amount also forms the key a package is stored under, so changing one
// leaves a stored key of the old amount without a matching item.
constexpr double PACKAGES_USD[] = {5000, 10000, 15000, 20000, 50000, 100000, 400000};

// One row per limit edit. The initial text is both what a new edit shows and what loading falls
// back to when the key is absent.
struct LimitField {
    const char* initial;
    const char* key;   // in [FundChallenge]
    const char* name;  // what a refusal calls the field
};
// In the order of the edits: drawdown, daily loss, consistency, profit target, days, deadline.
constexpr LimitField LIMITS[] = {{"10", "max_drawdown", "Max Loss (%)"},
                                 {"5", "daily_loss", "Daily Loss Limit (%)"},
                                 {"40", "consistency", "Consistency Rule (%)"},
                                 {"10", "profit_target", "Profit Target (%)"},
                                 {"4", "min_trading_days", "Số ngày giao dịch tối thiểu"},
                                 {"30", "max_challenge_days", "Thời hạn Challenge (ngày)"}};

constexpr DecimalRange PERCENT_RANGE{0.0, 100.0, 2};
// Counts of days: no mark at all.
constexpr DecimalRange DAYS_RANGE{1.0, 3650.0, 0, false, true};

const char* const INSTRUCTION_STYLE =
    "QLabel { color: #1976D2; font-size: 13px; padding: 8px; background-color: #E3F2FD; "
    "border: 1px solid #90CAF9; border-radius: 6px; }";

}  // namespace

// The switch is left out on purpose: these are the widgets it disables, and it has to stay usable
// itself to turn them on again.
std::vector<QWidget*> SettingsDialog::fund_inputs() const {
    return {fund_package_combo, max_dd_edit,           daily_loss_edit,        consistency_edit,
            profit_target_edit, min_trading_days_edit, max_challenge_days_edit};
}

// currency_combo and rate_input must exist before this runs, since their signals are connected
// here. Returns the index the new page got in the tab widget.
int SettingsDialog::build_fund_tab(QTabWidget* tabs) {
    auto* page = new QWidget;
    auto* fund_layout = new QVBoxLayout(page);
    fund_layout->setSpacing(detail::TAB_SPACING);
    auto* group_challenge = new QGroupBox(ui_text("Chế độ Luyện Thi Quỹ"));
    auto* grid_fund = new QGridLayout;
    grid_fund->setSpacing(GRID_SPACING);

    fund_mode_checkbox = new QCheckBox(ui_text(FUND_SWITCH_TEXT));
    fund_mode_checkbox->setStyleSheet(QStringLiteral("font-weight: bold; color: #d32f2f;"));
    connect(fund_mode_checkbox, &QCheckBox::toggled, this, &SettingsDialog::on_fund_mode_toggled);
    grid_fund->addWidget(fund_mode_checkbox, 0, 0, 1, 2);
    // Deferred to the event loop, so the first lock check, which can reach the level training box
    // through the gate, runs after the current call chain has ended. With the dialog as context,
    // the call is dropped if the dialog is destroyed first.
    QTimer::singleShot(LOCK_STATUS_DELAY_MS, this, [this] { update_fund_lock_status(); });

    // Item data is the package key that is stored; the text is the amount in the display currency.
    fund_package_combo = new QComboBox;
    // Fallback for a dialog without a host or whose host has no converter. It is declared before
    // the reference below because that may bind to it.
    const CurrencyConverter own_converter(&config());
    const CurrencyConverter& converter =
        backtest_app && backtest_app->converter() ? *backtest_app->converter() : own_converter;
    for (const double amount_usd : PACKAGES_USD) {
        // The cast yields plain digits: 5000.0 becomes "5000 USD", the same form as the fallback
        // key used when loading.
        const QString canonical = QString::number(static_cast<long long>(amount_usd)) + QStringLiteral(" USD");
        fund_package_combo->addItem(converter.format(amount_usd), canonical);
    }
    connect(currency_combo, &QComboBox::currentTextChanged, this, [this] { _refresh_fund_package_currency_labels(); });
    connect(rate_input, &QLineEdit::textChanged, this, [this] { _refresh_fund_package_currency_labels(); });

    // Addresses of the member pointers, so the loop can create each edit and store it in its
    // member. The order must match LIMITS, because one index picks both.
    DecimalLineEdit** const edits[] = {&max_dd_edit,        &daily_loss_edit,       &consistency_edit,
                                       &profit_target_edit, &min_trading_days_edit, &max_challenge_days_edit};
    for (std::size_t i = 0; i < std::size(edits); ++i) {
        // Indexes 0 to 3 are the percentages, 4 and 5 the day counts; a limit inserted among them
        // moves this boundary.
        auto* edit = new DecimalLineEdit(i < 4 ? PERCENT_RANGE : DAYS_RANGE);
        edit->setText(QString::fromLatin1(LIMITS[i].initial));
        edit->set_field_name(QString::fromUtf8(LIMITS[i].name));
        edit->setAlignment(Qt::AlignRight);
        connect(edit, &DecimalLineEdit::refused, this, [this, edit](const QString& message) { tell_refused(edit, message); });
        *edits[i] = edit;
    }

    // Copies the edit pointers, so it has to come after the loop that sets them.
    const std::pair<QString, QWidget*> rows[] = {
        {ui_text("Gói thi:"), fund_package_combo},
        {ui_text("Max Loss (%):"), max_dd_edit},
        {ui_text("Daily Loss Limit (%):"), daily_loss_edit},
        {ui_text("Consistency Rule (%):"), consistency_edit},
        {ui_text("Profit Target (%):"), profit_target_edit},
        {ui_choice("Số ngày giao dịch tối thiểu:", "Minimum Trading Days:"), min_trading_days_edit},
        {ui_choice("Thời hạn Challenge (ngày):", "Challenge Deadline (days):"), max_challenge_days_edit},
    };
    int row = 1;
    for (const auto& [label, field] : rows) {
        grid_fund->addWidget(new QLabel(label), row, 0);
        grid_fund->addWidget(field, row, 1);
        ++row;
    }

    const QString instruction_text =
        QStringLiteral("Hướng dẫn:\n• Cần tắt chế độ luyện tập theo level nếu bạn chưa đạt Lv6");
    auto* instruction_label = new QLabel(ui_text(instruction_text));
    instruction_label->setStyleSheet(QString::fromLatin1(INSTRUCTION_STYLE));
    instruction_label->setWordWrap(true);
    // The switch takes row 0 and the seven fields rows 1 to 7, which makes 8 the first free row;
    // another field would need this number raised.
    grid_fund->addWidget(instruction_label, 8, 0, 1, 2);

    group_challenge->setLayout(grid_fund);
    fund_layout->addWidget(group_challenge);
    fund_layout->addStretch();
    tab_fund = page;
    return tabs->addTab(tab_fund, ui_text("Luyện Thi Quỹ"));
}

// Every text is computed afresh from the dollar amount in the item data, not from the text shown,
// so repeated currency or rate changes do not add up.
void SettingsDialog::_refresh_fund_package_currency_labels() {
    // Previews an unsaved currency choice: only the item texts change, never the data, the
    // selection, the shared converter or a setting. Nothing here reports an error.
    try {
        const QString curr = currency_combo->currentText().toUpper();
        CurrencyConverter preview_converter(&config());
        preview_converter.display_currency = curr;
        // The package amounts are in dollars already, so USD needs no rate from the field.
        if (curr != QLatin1String("USD")) {
            // The rate as the field reads it: a text it will refuse previews the stored rate.
            if (const std::optional<double> rate = rate_input->number())
                preview_converter.rates.insert_or_assign(curr, *rate);
        }
        const QVariant selected_data = fund_package_combo->currentData();
        for (int idx = 0; idx < fund_package_combo->count(); ++idx) {
            const QString raw = fund_package_combo->itemData(idx).toString();
            const QStringList words = raw.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (words.isEmpty()) continue;
            bool ok = false;
            // Works on a copy because remove() edits in place and the list is const. "5000 USD"
            // gives 5000; an item whose first word is no number keeps its text.
            const double amount = QString(words.front()).remove(QLatin1Char(',')).toDouble(&ok);
            if (!ok) continue;
            fund_package_combo->setItemText(idx, preview_converter.format(amount));
        }
        const int restore_idx = selected_data.isValid() ? fund_package_combo->findData(selected_data) : -1;
        if (restore_idx >= 0) fund_package_combo->setCurrentIndex(restore_idx);
    } catch (...) {
        log_caught_failure("fund package texts in the display currency");
        // Texts already rewritten keep their new value; the rest keep theirs.
    }
}

// Only the enabled state changes: the package and the limits typed in survive switching off and on
// again.
void SettingsDialog::toggle_fund_challenge_ui(bool checked) {
    for (QWidget* input : fund_inputs()) input->setEnabled(checked);
}

// Runs as the switch's slot and directly from the lock refresh. The gate follows the level
// training box as it stands in the dialog: with it ticked, level 4 is refused and level 5 passes;
// with it clear, the level is not looked at.
void SettingsDialog::on_fund_mode_toggled(bool checked) {
    if (!backtest_app) return;
    if (!level_training_checkbox->isChecked()) {
        toggle_fund_challenge_ui(checked);
        return;
    }
    const long long level = current_level();
    if (checked && level < FUND_FROM_LEVEL) {
        // Unchecked before the warning, not after: the deferred lock refresh may run while the box
        // is open and would otherwise find the switch on and warn a second time.
        {
            // Without the blocker, clearing the box would emit toggled and enter this slot again
            // from within itself.
            const QSignalBlocker blocker(fund_mode_checkbox);
            fund_mode_checkbox->setChecked(false);
        }
        // A dialog built only for its restrictions applies the gate without a word.
        if (_shown)
            prompt_service().warning(this, ui_text("Chưa đủ điều kiện"),
                                     ui_text(QStringLiteral("Chế độ luyện thi quỹ chỉ áp dụng cho **Level 5** trở lên.\n\n"
                                                            "Hiện tại bạn đang ở Level %1.")
                                                 .arg(level)));
        return;
    }
    toggle_fund_challenge_ui(checked);
}

void SettingsDialog::load_fund_challenge_settings() {
    ini::IniFile& settings = config();
    // With no host or no stored section the challenge counts as off, and the lock state is not
    // asked for.
    if (!backtest_app || !settings.has_section(FUND)) {
        fund_mode_checkbox->setChecked(false);
        toggle_fund_challenge_ui(false);
        return;
    }
    try {
        bool enabled = false;
        try {
            enabled = settings.getboolean(FUND, QStringLiteral("enabled"), false);
        } catch (const std::exception& e) {
            // Reported here, where the key is known, then rethrown so that the outer handler
            // switches the challenge off.
            report_unreadable(QStringLiteral("[FundChallenge] enabled"), QString::fromUtf8(e.what()));
            throw;
        }
        // May run the gate at once, which can clear the box again. The local flag keeps the stored
        // value, so at level 3 with level training ticked the stored package and limits are still
        // filled in below.
        fund_mode_checkbox->setChecked(enabled);
        if (enabled) {
            // A stored package that matches no item gives -1, and the current selection stays.
            const int index = fund_package_combo->findData(settings.get(FUND, QStringLiteral("package"), QStringLiteral("5000 USD")));
            if (index >= 0) fund_package_combo->setCurrentIndex(index);
            // Same order as LIMITS, whose keys and fallbacks are picked by the same index.
            const std::vector<DecimalLineEdit*> edits{max_dd_edit,        daily_loss_edit,
                                                      consistency_edit,   profit_target_edit,
                                                      min_trading_days_edit, max_challenge_days_edit};
            for (std::size_t i = 0; i < edits.size(); ++i)
                edits[i]->setText(ui_text(settings.get(FUND, QString::fromLatin1(LIMITS[i].key), QString::fromLatin1(LIMITS[i].initial))));
        }
        // With the stored state even when the gate refused it; the lock display below evens them.
        toggle_fund_challenge_ui(enabled);
    } catch (...) {
        log_caught_failure("loading the fund challenge settings");
        fund_mode_checkbox->setChecked(false);
        toggle_fund_challenge_ui(false);
    }
    // Has to come last: it disables the inputs again if the gate cleared the switch or a lock is
    // running. It also runs after a failed load.
    update_fund_lock_status();
}

void SettingsDialog::update_fund_lock_status() {
    if (!backtest_app || !fund_mode_checkbox) return;
    try {
        const auto [locked, text] = backtest_app->is_fund_challenge_locked();
        const std::optional<DateTime> until = backtest_app->fund_lock_until();
        // A lock without an end time has nothing to count down to and is handled as unlocked.
        if (locked && until) {
            const double remaining = DateTime::seconds_between(*until, program_clock().now());
            // Fractions are cut and an end already past shows as zero. 125.9 seconds become 125
            // and read 02:05; minutes do not roll into hours, so 3725 seconds read 62:05.
            const long long total = std::max<long long>(0, static_cast<long long>(std::trunc(remaining)));
            const QString label = QStringLiteral("Bật chế độ luyện thi quỹ (ĐANG KHÓA - %1:%2)")
                                      .arg(total / 60, 2, 10, QLatin1Char('0'))
                                      .arg(total % 60, 2, 10, QLatin1Char('0'));
            fund_mode_checkbox->setText(ui_text(label));
            // The tick itself is left as it is; only the ability to change it is taken away, along
            // with the inputs.
            fund_mode_checkbox->setEnabled(false);
            toggle_fund_challenge_ui(false);
            return;
        }
        fund_mode_checkbox->setText(ui_text(FUND_SWITCH_TEXT));
        fund_mode_checkbox->setEnabled(true);
        // Called directly because toggled is not emitted when the tick has not changed, yet the
        // gate and the inputs must still be brought in line with it, for instance after a lock has
        // ended.
        on_fund_mode_toggled(fund_mode_checkbox->isChecked());
    } catch (...) {
        log_caught_failure("fund challenge switch state");
        fund_mode_checkbox->setText(ui_text(FUND_SWITCH_TEXT));
        fund_mode_checkbox->setEnabled(true);
    }
}

}  // namespace tessaro
