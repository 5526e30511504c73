// Editing a plug-in indicator: the dialog (parented to the main window, whose registry gives the
// plug-in's form) filled with the saved parameters; on confirmation the indicator is removed and
// added again with a new identifier.
#include "indicators/dialog/indicator_dialog.h"
#include "indicators/ui/indicator_manager.h"
#include "chart/chart_host.h"
#include "chart/chart_widget.h"
#include "platform/ini/ini_file.h"
#include "support/ui_text.h"
#include "widgets/custom_popup.h"

#include <QPointer>

namespace tessaro::indicators {

void IndicatorManager::_edit_external(const ItemPtr& item) {
    const QString name = item->name.toUpper();
    const QVariantMap saved = item->external.value(QStringLiteral("params")).toMap();
    std::optional<OrderedConfig> config;
    QPointer<IndicatorDialog> dialog;
    try {
        dialog = new IndicatorDialog(name, chart->window());
        if (dialog->_external_inputs)
            for (const auto& [key, entry] : *dialog->_external_inputs)
                if (saved.contains(key)) dialog->_set_external_input_value(entry, saved.value(key));
        const int result = run_dialog(*dialog);
        if (!dialog) return;
        if (result == QDialog::Accepted) config = dialog->get_config();
    } catch (const std::exception&) {
        config.reset();
    }
    if (!dialog) return;
    delete dialog.data();
    if (!config) return;
    // The old record is kept whole, so a re-add that fails puts it back instead of losing it.
    QVariantMap old_config = item->external;
    old_config.insert(QStringLiteral("name"), name);
    old_config.insert(QStringLiteral("indicator_id"), item->indicator_id);
    old_config.insert(QStringLiteral("params"), saved);
    try {
        remove_indicator(item->indicator_id);
        if (add_indicator(config->to_map())) return;
        add_indicator(old_config);
        static const ini::IniFile no_settings;
        ChartHost* host = chart->backtest_app;
        const ini::IniFile* settings = host ? host->config() : nullptr;
        show_popup(chart, settings ? *settings : no_settings,
                   ui_text(QStringLiteral("Không thể áp dụng thiết lập mới; chỉ báo giữ thiết lập cũ.")));
    } catch (const std::exception&) {
    }
}

}  // namespace tessaro::indicators
