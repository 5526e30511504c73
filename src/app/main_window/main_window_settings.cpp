// The main window's consumers of settings.ini: the fund-challenge switch and day, the stored
// table columns, the lot size mode, and the settings dialog's completion on the window's side.

#include "app/constants.h"
#include "app/history/history_panel.h"
#include "app/positions/positions_panel.h"
#include "app/main_window.h"
#include "app/main_window/main_window_layout_p.h"
#include "app/main_window/settings_dialog_adapter.h"
#include "platform/base/core_log.h"
#include "platform/base/error.h"
#include "platform/base/number_format.h"
#include "platform/ini/ini_file.h"
#include "support/clock.h"
#include "support/ui_text.h"
#include "trading/trading_desk.h"
#include "trading/trading_system.h"

#include <QDoubleSpinBox>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QTimer>

#include <cmath>

namespace tessaro {

namespace {

const QString FUND_SECTION = QStringLiteral("FundChallenge");

}  // namespace

void VavororeZiz::load_fund_challenge_config() {
    if (challenge) challenge->load();
    update_wallet_challenge_lock();
    if (!config->has_section(FUND_SECTION)) return;
    _arm_startup_step(FUND_LOCK_STATUS_DELAY_MS, [this] { load_fund_challenge_lock_status(); });
    if (fund_challenge_on()) _arm_startup_step(FUND_STRICT_UI_DELAY_MS, [this] { _sync_fund_challenge_strict_ui(); });
}

void VavororeZiz::load_ui_column_config() {
    const QString section = QStringLiteral("UI");
    const auto apply = [&](QTableWidget* table, const char* key) {
        const auto value = config->value(section, QString::fromLatin1(key));
        if (!value) return;
        if (!table) throw Error(QStringLiteral("Bảng chưa được tạo"));
        const QStringList entries = value->split(QLatin1Char(','));
        for (int i = 0; i < entries.size() && i < table->columnCount(); ++i)
            table->setColumnHidden(i, entries[i].trimmed() != QLatin1String("True"));
    };
    try {
        apply(positions_panel ? positions_panel->table() : nullptr, "positions_columns_visible");
        if (!history_panel) throw Error(QStringLiteral("Bảng chưa được tạo"));
        history_panel->load_ui_column_config();
    } catch (...) {
        // The columns keep the state they reached; nothing is shown for stored values.
        log_caught_failure("VavororeZiz::load_ui_column_config");
    }
}

bool VavororeZiz::is_mini_lot_enabled() const {
    try {
        return config && config->getboolean(QStringLiteral("Settings"), QStringLiteral("mini_lot_enabled"), false);
    } catch (...) {
        log_caught_failure("VavororeZiz::is_mini_lot_enabled");
        return false;
    }
}

std::pair<double, int> VavororeZiz::lot_step_spec() const {
    return is_mini_lot_enabled() ? std::pair{MINI_LOT_STEP, MINI_LOT_DECIMALS}
                                 : std::pair{STANDARD_LOT_STEP, STANDARD_LOT_DECIMALS};
}

QString VavororeZiz::format_lot_size(double value) const {
    int decimals = lot_step_spec().second;
    if (value != 0.0 && std::fabs(value) < STANDARD_LOT_STEP) decimals = std::max(decimals, 3);
    if (std::isnan(value)) return QStringLiteral("nan");
    return fixed_point_text(value, decimals);
}

QString VavororeZiz::format_lot_size(const QString& value) const {
    bool ok = false;
    const double number = value.trimmed().toDouble(&ok);
    return ok ? format_lot_size(number) : value;
}

void VavororeZiz::apply_lot_size_mode() {
    if (!lot_size_input) return;
    const auto [step, decimals] = lot_step_spec();
    const double current = lot_size_input->value();
    // Unblocked again on every path, a failing step included.
    const QSignalBlocker blocker(lot_size_input);
    lot_size_input->setDecimals(decimals);
    lot_size_input->setSingleStep(step);
    lot_size_input->setRange(step, LOT_MAX);
    lot_size_input->setValue(std::max(current, step));
    lot_size_input->setToolTip(detail::lot_size_tooltip(step < STANDARD_LOT_STEP));
}

void VavororeZiz::open_settings_dialog() {
    settings_dialog = _options.settings_dialog_factory ? _options.settings_dialog_factory(*this)
                                                       : make_settings_dialog(*this, true);
    try {
        settings_dialog->apply_settings_restrictions();
        if (!settings_dialog->exec_dialog()) return;
        const QString initial_language = settings_dialog->_initial_ui_language();
        const QVariantMap values = settings_dialog->get_settings();
        const auto lock = values.constFind(QStringLiteral("lock_funding"));
        desk->toggle_lock_funding(lock == values.constEnd() || lock->toBool());
        const auto duration = values.constFind(QStringLiteral("training_duration"));
        if (duration == values.constEnd()) throw Error(QStringLiteral("Thiếu training_duration trong cài đặt"));
        config->set(QStringLiteral("Settings"), QStringLiteral("training_duration"), duration->toString());
        save_config();
        apply_lot_size_mode();
        apply_user_restrictions();
        apply_theme();
        if (values.value(QStringLiteral("ui_language")).toString() != initial_language)
            QMessageBox::information(this, ui_text("Ngôn ngữ giao diện"),
                                     ui_text("Ngôn ngữ mới sẽ được áp dụng khi bạn mở lại ứng dụng."));
    } catch (const std::exception& e) {
        // The steps done so far stay; the program carries on.
        write_core_line(QStringLiteral("Lỗi khi áp dụng cài đặt: ") + QString::fromUtf8(e.what()));
    }
}

}  // namespace tessaro
