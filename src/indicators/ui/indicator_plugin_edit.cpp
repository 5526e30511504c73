// Editing a plug-in indicator: the dialog (parented to the main window, whose registry gives the
// plug-in's form) filled with the saved parameters; on confirmation the indicator is removed and
// added again with a new identifier.
#include "indicators/dialog/indicator_dialog.h"
#include "indicators/ui/indicator_manager.h"
#include "chart/chart_widget.h"
#include "platform/base/core_log.h"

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
        log_caught_failure("editing a plug-in indicator (dialog)");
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
    _replace_indicator(item->indicator_id, config->to_map(), old_config);
}

}  // namespace tessaro::indicators
