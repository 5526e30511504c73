// Creating and editing custom strategies: the name prompt, the builder flow that validates,
// puts in force, stores and sums up the strategy, and the edit road of the strategy in force.

#include "app/main_window.h"
#include "app/main_window/main_window_p.h"
#include "app/main_window/window_builder_owner.h"
#include "indicators/plugins/plugin_registry.h"
#include "indicators/ui/saved_indicator_json.h"
#include "platform/base/core_log.h"
#include "strategy/builder/strategy_builder_owner.h"
#include "strategy/builder_converter.h"
#include "support/clock.h"
#include "support/ui_text.h"

#include <QPushButton>

namespace tessaro {

namespace {

// Names the dropdown keeps for itself, compared lower-cased.
const QStringList RESERVED_NAMES{QStringLiteral("none"), QStringLiteral("+ thêm chiến lược..."),
                                 QStringLiteral("＋ thêm chiến lược..."), QStringLiteral("__none__"),
                                 QStringLiteral("__new__")};

}  // namespace

// Gives nullopt both when the trader cancels and when the name is refused. A refusal has already
// been explained in its own box, so the caller only has to stop.
std::optional<QString> VavororeZiz::_prompt_new_strategy_name() {
    const StrategyLibrary library = _load_strategy_library();
    // Three stored strategies suggest "Strategy 4". The number is only a count, so a single one
    // stored as "Strategy 2" leads to that same name again, and the check below then refuses it if
    // it is accepted as it stands.
    const QString initial = QStringLiteral("Strategy %1").arg(library.size() + 1);
    const std::optional<QString> typed = _options.dialogs.strategy_dialogs->get_text(
        this, ui_text("Thêm chiến lược"), ui_text("Tên chiến lược:"), initial);
    if (!typed) return std::nullopt;
    // Trimmed before the checks, so that blanks alone count as empty and " None " is still found
    // among the reserved names.
    const QString name = typed->trimmed();
    if (name.isEmpty()) {
        _options.dialogs.strategy_dialogs->warning(this, ui_text("Lỗi"),
                                                   ui_text("Tên chiến lược không được để trống."));
        return std::nullopt;
    }
    if (RESERVED_NAMES.contains(name.toLower())) {
        _options.dialogs.strategy_dialogs->warning(
            this, ui_text("Lỗi"), ui_text("Tên chiến lược này được hệ thống sử dụng. Hãy chọn tên khác."));
        return std::nullopt;
    }
    if (library.find(name)) {
        _options.dialogs.strategy_dialogs->information(
            this, ui_text("Thông báo"), ui_text("Tên chiến lược đã tồn tại. Hãy chọn chiến lược đó để chỉnh sửa."));
        return std::nullopt;
    }
    return name;
}

// Returns true only when the new strategy is both in force and stored; in the other cases the
// dropdown is put back.
bool VavororeZiz::_create_new_strategy() {
    const std::optional<QString> name = _prompt_new_strategy_name();
    if (!name || name->isEmpty()) {
        _show_strategy_in_force();
        return false;
    }
    if (_handle_random_strategy(false, *name)) {
        _refresh_strategy_dropdown(*name);
        return true;
    }
    // The builder can be left after a round in which the strategy went into force but could not be
    // saved. The library then has no record of that name, so this call takes it off the engines
    // again.
    _show_strategy_in_force();
    return false;
}

// Opens the builder on the stored record and not on the copy in memory. Does nothing without a
// current name or when the library no longer holds it.
void VavororeZiz::edit_current_strategy() {
    if (!current_strategy_name || current_strategy_name->isEmpty()) return;
    const StrategyLibrary library = _load_strategy_library();
    const StrategyLibraryRecord* record = library.find(*current_strategy_name);
    if (!record) return;
    auto copy = std::make_shared<json::Document>(rapidjson::kObjectType);
    if (record->config) copy->CopyFrom(*record->config, copy->GetAllocator());
    // _handle_random_strategy takes its starting config from this member in edit mode, so it has
    // to be replaced before the call.
    current_config = copy;
    // A copy, because the callee takes a reference and assigns current_strategy_name while it is
    // still using the name.
    const QString name = *current_strategy_name;
    _handle_random_strategy(true, name);
}

// Runs the builder until a strategy is in force and, if it has a name, stored, or until the trader
// gives up. A failed apply or save opens the builder again with the work kept; a config that does
// not validate ends the flow with false.
bool VavororeZiz::_handle_random_strategy(bool is_edit_mode, const QString& strategy_name) {
    // Holds its own share of the document, so shown stays valid even if current_config is replaced
    // while the builder is open.
    const std::shared_ptr<const json::Document> start = is_edit_mode ? current_config : nullptr;
    // An empty object is passed as null, so the builder is not given a config with nothing in it.
    const json::Value* shown = start && start->IsObject() && start->MemberCount() > 0 ? start.get() : nullptr;
    WindowBuilderOwner owner(*this);
    // What the builder gave and could not be put in force or stored: it opens again on it.
    json::Document kept;
    for (;;) {
        const std::optional<StrategyLibraryDialogs::BuilderResult> built =
            _options.dialogs.strategy_dialogs->run_builder(owner, shown);
        if (!built) return false;

        json::Document config = built->config.to_json();
        // The builder's confirm has checked the strategy already; one the builder did not check
        // puts nothing in force.
        QString detail;
        if (!_validate_custom_strategy_config(config, &detail)) {
            QString text = ui_text("Cấu hình chiến lược chưa hợp lệ hoặc chưa có Rule.");
            if (!detail.isEmpty()) text += QLatin1Char('\n') + ui_text(detail);
            _options.dialogs.strategy_dialogs->warning(this, ui_text("Lỗi"), text);
            return false;
        }
        const bool realtime = built->realtime_ui_update;
        // With an empty name the strategy runs under the current name or the fallback, and the
        // storing step below is skipped.
        const QString applied_name = !strategy_name.isEmpty()
                                         ? strategy_name
                                         : current_strategy_name.value_or(QStringLiteral("Custom Strategy"));
        // Each failure below has told why in its own box; the trader gets back what was built.
        bool done = _apply_saved_strategy_config(applied_name, &config, realtime, false);
        if (done && !strategy_name.isEmpty()) {
            // Read only now, after the builder has closed, so the save starts from the library as
            // it is on disk and not from one loaded before a long edit.
            StrategyLibrary library = _load_strategy_library();
            StrategyLibraryRecord record;
            // The record gets its own copy, because config is still needed for the summary, or for
            // the next round if the save fails.
            auto stored = std::make_shared<json::Document>(rapidjson::kObjectType);
            stored->CopyFrom(config, stored->GetAllocator());
            record.config = stored;
            record.realtime_ui_update = realtime;
            record.updated_at = QString::fromStdString(program_clock().now().isoformat('T'));
            library.put(strategy_name, std::move(record));
            done = _save_strategy_library(library);
            if (done) {
                // Only after the save, since the refresh reads the file again and would not find a
                // new name before it.
                _refresh_strategy_dropdown(strategy_name);
                current_strategy_name = strategy_name;
            }
        }
        if (done) {
            _show_custom_strategy_success_popup(config, strategy_name);
            return true;
        }
        // The built config is local to this round, so its content is swapped into kept, which
        // outlives the loop body, and shown can point at it when the builder reopens.
        kept.Swap(config);
        shown = &kept;
    }
}

}  // namespace tessaro

namespace tessaro::detail {

// Turns the loaded plug-ins into the form that strategy validation takes. Null means there is no
// registry, while a registry without plug-ins gives an empty list.
std::shared_ptr<const StrategyPluginRegistry> strategy_plugins_of(const VavororeZiz& window) {
    // The cast is not checked at run time: the pointer held by the window must really be a
    // PluginRegistry.
    const auto registry = std::static_pointer_cast<const indicators::PluginRegistry>(window.plugin_registry());
    if (!registry) return nullptr;
    auto out = std::make_shared<StrategyPluginRegistry>();
    for (const auto& [id, entry] : registry->entries()) {
        StrategyPlugin plugin;
        plugin.id = id;
        plugin.pane = entry.meta.pane;
        // An output that states no type is passed on as "line".
        for (const auto& [name, spec] : entry.meta.outputs)
            plugin.outputs.push_back({name, spec.value(QStringLiteral("type"), QStringLiteral("line")).toString()});
        try {
            // The parameters go through JSON text, written out and parsed again, to get from the
            // plug-in's own values to a document the strategy code can read.
            plugin.params = std::make_shared<const json::Document>(
                json::parse(indicators::saved_indicators_to_json(entry.meta.params)));
        } catch (const std::exception& error) {
            write_core_line(QStringLiteral("plug-in ") + id + QStringLiteral(" not offered to strategies: ") +
                            QString::fromUtf8(error.what()));
            // Leaves out just this plug-in. It is added to the list only after its parameters were
            // read, so no half-filled entry gets in and the others are still offered.
            continue;
        }
        out->push_back(std::move(plugin));
    }
    return out;
}

}  // namespace tessaro::detail
