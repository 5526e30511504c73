// The window's tools for plug-in indicators: the combo's custom rows, choosing an indicator, the
// plug-in reload (which runs behind the window and never loses an indicator), the usage counts
// and the folder watcher.

#include "app/main_window.h"
#include "app/main_window/main_window_p.h"
#include "chart/chart_widget.h"
#include "indicators/dialog/indicator_dialog.h"
#include "indicators/plugins/plugin_files.h"
#include "indicators/plugins/plugin_registry.h"
#include "indicators/plugins/ui/plugin_indicator_manager.h"
#include "platform/base/core_log.h"
#include "support/ui_text.h"

#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QMessageBox>
#include <QPointer>
#include <QStandardItemModel>
#include <QTimer>

#include <set>
#include <utility>

namespace tessaro {

namespace {

inline constexpr int PLUGIN_RELOAD_DELAY_MS = 450;
inline constexpr const char* PLUGIN_MISSING_TEXT = "Plugin đang bị tắt, bị xóa hoặc load lỗi";

indicators::PluginRegistryPtr registry_of(const VavororeZiz& window) {
    return std::static_pointer_cast<const indicators::PluginRegistry>(window.plugin_registry());
}

indicators::PluginIndicatorManager* plugin_manager_of(ChartWidget* chart) {
    return chart ? dynamic_cast<indicators::PluginIndicatorManager*>(chart->indicator_manager()) : nullptr;
}

// The configuration a reload re-adds an item from: the old item's id, parameters, hash and version.
indicators::OrderedConfig reload_config(const indicators::IndicatorItem& item) {
    const indicators::ExternalState* state = indicators::PluginIndicatorManager::state_of(item);
    const QVariantMap params = state ? state->params.to_map() : item.external.value(QStringLiteral("params")).toMap();
    return indicators::OrderedConfig{
        {QStringLiteral("name"), item.name.toUpper()},
        {QStringLiteral("indicator_id"), item.indicator_id},
        {QStringLiteral("params"), params},
        {QStringLiteral("plugin_hash"),
         state ? state->plugin_hash : item.external.value(QStringLiteral("plugin_hash"), QString()).toString()},
        {QStringLiteral("plugin_version"),
         state ? state->plugin_version : item.external.value(QStringLiteral("plugin_version"), QString()).toString()}};
}

}  // namespace

// ---- the combo's custom rows ----

void VavororeZiz::_refresh_external_indicator_combo() {
    QComboBox* combo = indicator_combo;
    if (!combo) return;
    combo->blockSignals(true);
    try {
        const int count = combo->count();
        for (int row = 0; row < count; ++row) {
            const QString text = combo->itemText(row);
            if (text.startsWith(QString::fromUtf8("── Chỉ báo tự thêm")) ||
                text.startsWith(QStringLiteral("── Custom Indicators"))) {
                while (combo->count() > row) combo->removeItem(row);
                break;
            }
        }
        const indicators::PluginRegistryPtr registry = registry_of(*this);
        auto* model = qobject_cast<QStandardItemModel*>(combo->model());
        if (registry && registry->size() > 0) {
            combo->addItem(ui_choice("── Chỉ báo tự thêm ──", "── Custom Indicators ──"));
            if (QStandardItem* header = model ? model->item(combo->count() - 1) : nullptr) header->setEnabled(false);
            for (const auto& [id, entry] : registry->entries()) {
                combo->addItem(entry.meta.name.isEmpty() ? id : entry.meta.name, id);
                QStandardItem* item = model ? model->item(combo->count() - 1) : nullptr;
                if (!item) continue;
                item->setEnabled(true);
                item->setForeground(QColor(QStringLiteral("#000000")));
                const QString version = entry.meta.version.isEmpty() ? QStringLiteral("1.0.0") : entry.meta.version;
                item->setToolTip(ui_text(id + QStringLiteral(" · API ") + QString::number(entry.meta.api_version) +
                                         QStringLiteral(" · v") + version));
            }
        }
        combo->setCurrentIndex(0);
    } catch (...) {
        combo->blockSignals(false);
        throw;
    }
    combo->blockSignals(false);
}

void VavororeZiz::_refresh_external_slot_ui() {
    try {
        _refresh_external_indicator_combo();
    } catch (...) {
        log_caught_failure("VavororeZiz::_refresh_external_slot_ui");
    }
}

// ---- choosing an indicator ----

void VavororeZiz::on_select_indicator(const QString& indicator) {
    if (indicator.isEmpty() || indicator.startsWith(QString::fromUtf8("──")) || indicator == QLatin1String("None"))
        return;
    QComboBox* combo = indicator_combo;
    if (!combo) return;
    const QString data = combo->currentData().toString();
    const QString code = data.isEmpty() ? indicator.toUpper() : data;
    const indicators::PluginRegistryPtr registry = registry_of(*this);
    const bool plugin = registry && registry->contains(code);

    combo->blockSignals(true);
    try {
        ChartWidget* target = active_chart ? active_chart.data() : (charts.empty() ? nullptr : charts.front());
        if (target && target->indicator_manager()) {
            QPointer<indicators::IndicatorDialog> dialog =
                new indicators::IndicatorDialog(plugin ? code : indicator, this);
            const int result = indicators::run_dialog(*dialog);
            std::optional<indicators::OrderedConfig> config;
            if (dialog && result == QDialog::Accepted) config = dialog->get_config();
            delete dialog.data();
            if (config && (plugin || config->size() > 0)) {
                if (!plugin) config->insert(QStringLiteral("name"), indicator.toUpper());
                auto* manager = static_cast<indicators::IndicatorManager*>(target->indicator_manager());
                if (manager->add_indicator(config->to_map())) target->update_plot();
            }
        }
    } catch (const std::exception& error) {
        log_caught_failure("VavororeZiz::on_select_indicator");
        // The plug-in add names its own failure; anything else is said once here.
        show_popup(QString::fromUtf8("Không thể thêm chỉ báo: ") + QString::fromUtf8(error.what()));
    }
    combo->setCurrentText(QStringLiteral("None"));
    combo->blockSignals(false);
}

// ---- reload ----

void VavororeZiz::reload_external_indicators(bool show_message, std::function<void()> done) {
    if (done) _external_indicator_reload_waiters.push_back(std::move(done));
    _external_indicator_summary_due = _external_indicator_summary_due || show_message;
    ++_external_indicator_rescans;
    _begin_external_indicator_scan();
}

void VavororeZiz::_move_plugin_indicators_onto_registry() {
    const indicators::PluginRegistryPtr registry = registry_of(*this);
    const std::vector<ChartWidget*> snapshot = charts;
    for (ChartWidget* chart : snapshot) {
        indicators::PluginIndicatorManager* manager = plugin_manager_of(chart);
        if (!manager) continue;
        std::vector<indicators::IndicatorManager::ItemPtr> plugin_items;
        for (const auto& record : manager->items)
            if (record->kind == "external") plugin_items.push_back(record);
        for (const auto& record : plugin_items) {
            const QString code = record->name.toUpper();
            const indicators::PluginRegistry::Entry* entry = registry ? registry->find(code) : nullptr;
            if (!entry) {
                manager->_set_external_error(*record, QString::fromUtf8(PLUGIN_MISSING_TEXT));
                continue;
            }
            const indicators::OrderedConfig config = reload_config(*record);
            try {
                if (entry->adapter) entry->adapter->clear_cache();
                // The replacement is built first: the old record leaves only once it exists (once
                // its first values came), so a plug-in that fails now never costs the trader the
                // indicator and its settings; the old record is the one saved meanwhile.
                QString failure;
                const auto settled = [manager, record](const QString& later_failure) {
                    if (later_failure.isEmpty())
                        manager->remove_record(record);
                    else
                        manager->_set_external_error(*record, later_failure);
                };
                if (!manager->add_external_ordered(config, /*popup=*/false, &failure, settled, /*saved=*/false) &&
                    !failure.isEmpty())
                    manager->_set_external_error(*record, failure);
            } catch (const std::exception& error) {
                log_caught_failure("VavororeZiz::_move_plugin_indicators_onto_registry");
                manager->_set_external_error(*record, error);
            }
        }
        try {
            chart->update_plot();
        } catch (const std::exception&) {
            log_caught_failure("VavororeZiz::_move_plugin_indicators_onto_registry (redrawing a chart)");
        }
    }
    _reset_external_indicator_watcher_paths();
}

void VavororeZiz::_show_external_indicator_summary() {
    int loaded = 0, errors = 0, disabled = 0;
    if (const auto diagnostics = indicators::external_indicator_diagnostics())
        for (const indicators::PluginDiagnostic& d : *diagnostics) {
            if (d.status == "loaded") ++loaded;
            if (d.status == "error") ++errors;
            if (d.status == "disabled") ++disabled;
        }
    QMessageBox::information(this, ui_text("Chỉ báo tự thêm"),
                             ui_text(QStringLiteral("Reload xong: %1 loaded · %2 lỗi · %3 đang tắt")
                                         .arg(loaded)
                                         .arg(errors)
                                         .arg(disabled)));
}

// ---- usage counts ----

std::map<QString, int> VavororeZiz::get_custom_indicator_usage_counts() const {
    std::map<QString, int> counts;
    const indicators::PluginRegistryPtr registry = registry_of(*this);
    if (!registry) return counts;
    std::set<QString> registered;
    for (const QString& id : registry->ids()) registered.insert(id.toUpper());
    const std::vector<ChartWidget*> snapshot = charts;
    for (ChartWidget* chart : snapshot) {
        auto* manager = chart ? dynamic_cast<indicators::IndicatorManager*>(chart->indicator_manager()) : nullptr;
        if (!manager) continue;
        std::set<QString> seen;
        for (const auto& record : manager->items) {
            if (record->kind != "external") continue;
            const QString code = record->name.toUpper().trimmed();
            if (!code.isEmpty() && registered.count(code)) seen.insert(code);
        }
        for (const QString& code : seen) counts[code] += 1;
    }
    return counts;
}

// ---- folder watcher ----

void VavororeZiz::_setup_external_indicator_watcher() {
    try {
        indicators::get_indicators_dir();
        _indicator_watcher = new QFileSystemWatcher(this);
        connect(_indicator_watcher, &QFileSystemWatcher::directoryChanged, this,
                [this](const QString&) { _schedule_external_indicator_reload(); });
        connect(_indicator_watcher, &QFileSystemWatcher::fileChanged, this,
                [this](const QString&) { _schedule_external_indicator_reload(); });
        _reset_external_indicator_watcher_paths();
    } catch (const std::exception&) {
        log_caught_failure("VavororeZiz::_setup_external_indicator_watcher");
    }
}

void VavororeZiz::_reset_external_indicator_watcher_paths() {
    QFileSystemWatcher* watcher = _indicator_watcher;
    if (!watcher) return;
    try {
        const QStringList old = watcher->directories() + watcher->files();
        if (!old.isEmpty()) watcher->removePaths(old);
        QStringList paths;
        for (const QString& folder : indicators::get_indicator_search_dirs()) {
            const QFileInfo info(folder);
            if (!info.isDir()) continue;
            paths << folder;
            // Links are neither followed nor watched: nothing outside the plug-in folders runs.
            QDirIterator it(folder, {QStringLiteral("*.py")}, QDir::Files | QDir::NoSymLinks | QDir::Hidden,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                if (!it.fileName().startsWith('_')) paths << path;
            }
        }
        QStringList kept;
        std::set<QString> seen;
        for (const QString& path : paths)
            if (QFileInfo::exists(path) && seen.insert(path).second) kept << path;
        if (!kept.isEmpty()) watcher->addPaths(kept);
    } catch (const std::exception&) {
        log_caught_failure("VavororeZiz::_reset_external_indicator_watcher_paths");
    }
}

void VavororeZiz::_schedule_external_indicator_reload() {
    if (_indicator_reload_pending) return;
    _indicator_reload_pending = true;
    QTimer::singleShot(PLUGIN_RELOAD_DELAY_MS, this, [this] { _auto_reload_external_indicators(); });
}

void VavororeZiz::_auto_reload_external_indicators() {
    _indicator_reload_pending = false;
    try {
        reload_external_indicators(false);
    } catch (...) {
        log_caught_failure("VavororeZiz::_auto_reload_external_indicators");
    }
}

}  // namespace tessaro
