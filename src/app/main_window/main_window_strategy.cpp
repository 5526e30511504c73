// The strategy library of the main window: the saved strategies file, the dropdown and the
// switch between saved strategies, putting a strategy in force on every chart, the skip-UI
// policy and the summary popup.

#include "app/main_window.h"
#include "app/main_window/main_window_p.h"
#include "app/workspace_store/save_notice.h"
#include "chart/chart_widget.h"
#include "platform/base/core_log.h"
#include "platform/base/error.h"
#include "strategy/custom_strategy.h"
#include "strategy/strategy_summary.h"
#include "strategy/strategy_validation.h"
#include "support/clock.h"
#include "support/ui_text.h"
#include "trading/constants.h"
#include "trading/currency_converter.h"
#include "trading/trading_desk.h"
#include "trading/trading_system.h"

#include <QComboBox>
#include <QFileInfo>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>

namespace tessaro {

namespace {

// Keeps three things in step: the strategy in each chart's engine, the window's record of it
// (current_config, current_strategy_name, strategy_successfully_loaded) and the dropdown. A choice
// runs from _on_strategy_combo_changed to update_strategy, which reads the library afresh,
// validates the record and hands it to _apply_saved_strategy_config. There it is taken by all
// engines or removed from them. _refresh_strategy_dropdown redraws the list with its signals
// blocked, so showing a name does not put a strategy in force.
const QString NONE_DATA = QStringLiteral("__none__");
// This marker and the one above sit in the item data, so the two entries that are not strategies
// are recognised whatever text they show.
const QString NEW_DATA = QStringLiteral("__new__");

// The program's engines take the custom strategy as "One For All" from the start.
const bool CUSTOM_STRATEGY_REGISTERED = (register_custom_strategy(), true);

// Makes a deep copy through the new document's own allocator, so the result does not depend on the
// life of the source. Null or a value that is not an object gives an empty object, never a null
// pointer.
std::shared_ptr<const json::Document> copy_config(const json::Value* config) {
    auto copy = std::make_shared<json::Document>(rapidjson::kObjectType);
    if (config && config->IsObject()) copy->CopyFrom(*config, copy->GetAllocator());
    return copy;
}

}  // namespace

QString VavororeZiz::_strategy_library_path() {
    // Without a user folder the library lies beside the config file.
    const QString folder = !user_dir.isEmpty() ? user_dir : QFileInfo(config_file).absolutePath();
    return strategy_library_path(folder);
}

StrategyLibrary VavororeZiz::_load_strategy_library() {
    StrategyLibraryLoad load = load_strategy_library(_strategy_library_path());
    // The library is read again for nearly every action here, so without the flag one bad file
    // would bring up the same warning each time.
    if (load.unreadable && !_strategy_library_unreadable_told) {
        _strategy_library_unreadable_told = true;
        // Told after the current event (the first read comes while the window is being built).
        QTimer::singleShot(0, this, [this] {
            _options.dialogs.strategy_dialogs->warning(
                this, ui_text("Lỗi"),
                ui_text("Không đọc được strategies.json. Tệp được giữ lại nguyên vẹn dưới tên "
                        "khác trước lần lưu tiếp theo."));
        });
    }
    // The move is needed: a member of a local object is not moved on return by itself, and the
    // whole library would be copied.
    return std::move(load.library);
}

// Returns false only after the failure has been both reported and shown in a box, so callers need
// no message of their own.
bool VavororeZiz::_save_strategy_library(const StrategyLibrary& library) {
    const QString path = _strategy_library_path();
    try {
        // The file on disk is checked again just before it is overwritten. Setting the unreadable
        // one aside lies in the same try as the save, so if that throws, nothing is written over
        // it. The time stamp, down to the second, goes into keeping the old file apart.
        if (load_strategy_library(path).unreadable)
            keep_unreadable_library(path, QString::fromStdString(program_clock().now().strftime("%Y%m%d-%H%M%S")));
        save_strategy_library(path, library);
        // Reached only after a completed write, since a throw above skips it.
        _save_failures.succeeded(SaveTarget::Strategies);
        return true;
    } catch (const std::exception& e) {
        _report_failed_save(SaveTarget::Strategies, QString::fromUtf8(e.what()));
        const SaveNotice box = strategy_save_box(QString::fromUtf8(e.what()));
        _options.dialogs.strategy_dialogs->warning(this, box.title, box.text);
        return false;
    }
}

// Rebuilds the list from the stored library and selects select_name. Without a name it keeps the
// text now shown, and if that is empty too it selects None.
void VavororeZiz::_refresh_strategy_dropdown(const std::optional<QString>& select_name) {
    if (!strategy_dropdown) return;
    const StrategyLibrary library = _load_strategy_library();
    QString target = select_name.value_or(QString());
    if (target.isEmpty()) target = strategy_dropdown->currentText();
    if (target.isEmpty()) target = QStringLiteral("None");

    // Clearing, filling and selecting would each emit index changes, which a listener would take
    // for a choice made by the trader.
    const QSignalBlocker blocker(strategy_dropdown);
    strategy_dropdown->clear();
    strategy_dropdown->addItem(ui_text("None"), NONE_DATA);
    for (const auto& [name, record] : library.entries()) strategy_dropdown->addItem(name, name);
    // The separator takes an index of its own. Two strategies give None 0, the names 1 and 2, the
    // separator 3 and the add entry 4; an empty library gives None 0 and the add entry 1.
    if (!library.empty()) strategy_dropdown->insertSeparator(strategy_dropdown->count());
    strategy_dropdown->addItem(ui_text("＋ Thêm chiến lược..."), NEW_DATA);

    // Looks by data first, since strategies carry their name there, and then by shown text. The
    // word "None" matches no data and skips the text search, so it reaches the fallback below, as
    // does a name that is no longer stored.
    int index = strategy_dropdown->findData(target);
    if (index < 0 && target != QLatin1String("None") && target != NONE_DATA) index = strategy_dropdown->findText(target);
    if (index < 0) index = strategy_dropdown->findData(NONE_DATA);
    strategy_dropdown->setCurrentIndex(std::max(index, 0));
}

void VavororeZiz::_on_strategy_combo_changed(int index) {
    if (!strategy_dropdown) return;
    const QVariant data = strategy_dropdown->itemData(index);
    if (data.toString() == NEW_DATA) {
        // Put off to the next turn of the event loop, so that the list is not rebuilt and no
        // dialog opens inside the combo's own change signal.
        QTimer::singleShot(0, this, [this] {
            // The entry is an action, not a strategy: while its name is asked and the builder is
            // open the list shows the strategy in force, not the action's words squeezed into it.
            _show_strategy_in_force();
            _create_new_strategy();
        });
        return;
    }
    // An index of -1, or an item without data, gives an invalid QVariant and is treated as None.
    if (!data.isValid() || data.toString() == NONE_DATA) {
        update_strategy(QStringLiteral("None"));
        return;
    }
    update_strategy(data.toString());
}

// Brings the dropdown and the edit button back to what the engines run, after a choice that was
// cancelled or refused.
void VavororeZiz::_show_strategy_in_force() {
    if (strategy_successfully_loaded && current_strategy_name) {
        if (_load_strategy_library().find(*current_strategy_name)) {
            _refresh_strategy_dropdown(*current_strategy_name);
            if (edit_strategy_btn) edit_strategy_btn->show();
            return;
        }
        // A strategy the dropdown cannot name (it was never stored) does not stay in force.
        update_strategy(QStringLiteral("None"));
    }
    _refresh_strategy_dropdown(QStringLiteral("None"));
    if (edit_strategy_btn) edit_strategy_btn->hide();
}

void VavororeZiz::_clear_strategy_everywhere() {
    for (ChartWidget* chart : charts) {
        if (!chart || !chart->desk()) continue;
        // Each chart has its own try, so one engine that throws does not leave the strategy
        // running on the charts after it.
        try {
            chart->desk()->set_strategy(QStringLiteral("None"));
        } catch (const std::exception&) {
            log_caught_failure("VavororeZiz::_clear_strategy_everywhere (one chart)");
        }
    }
    // Cleared as well, because _apply_saved_strategy_config uses this desk when no chart has one.
    if (desk) desk->set_strategy(QStringLiteral("None"));
}

void VavororeZiz::_tell_strategy_refusal(const QString& text) {
    if (!strategy_refusal_line) return;
    strategy_refusal_line->setText(ui_text(text));
    strategy_refusal_line->show();
}

void VavororeZiz::_reset_strategy_refusal_line() {
    if (!strategy_refusal_line) return;
    strategy_refusal_line->clear();
    // Reads strategy_successfully_loaded, so callers set that flag first. With a strategy in force
    // the line stays visible but empty; otherwise it is hidden.
    strategy_refusal_line->setVisible(strategy_successfully_loaded);
}

// Switches to a stored strategy, or to none for an empty name or "None". A strategy that is
// missing or fails validation changes no engine, so the one before it stays in force and the
// dropdown returns to it. One that an engine refuses ends with no strategy at all.
void VavororeZiz::update_strategy(const QString& strategy_name) {
    try {
        if (!strategy_name.isEmpty() && strategy_name != QLatin1String("None")) {
            const StrategyLibrary library = _load_strategy_library();
            const StrategyLibraryRecord* record = library.find(strategy_name);
            if (!record) {
                _show_strategy_in_force();
                return;
            }
            const std::shared_ptr<const json::Document> config = copy_config(record->config.get());
            QString detail;
            if (!_validate_custom_strategy_config(*config, &detail)) {
                QString text = ui_text(QStringLiteral("Chiến lược \"%1\" không hợp lệ.").arg(ui_data(strategy_name)));
                if (!detail.isEmpty()) text += QLatin1Char('\n') + ui_text(detail);
                _options.dialogs.strategy_dialogs->warning(this, ui_text("Lỗi"), text);
                _show_strategy_in_force();
                return;
            }
            if (_apply_saved_strategy_config(strategy_name, config.get(), record->realtime_ui_update, false)) {
                if (edit_strategy_btn) edit_strategy_btn->show();
            } else {
                // By now every engine has been cleared and the trader told, so the list goes to
                // None and not back to the earlier strategy.
                _refresh_strategy_dropdown(QStringLiteral("None"));
                if (edit_strategy_btn) edit_strategy_btn->hide();
            }
            return;
        }
        if (edit_strategy_btn) edit_strategy_btn->hide();
        current_strategy_name.reset();
        current_config = nullptr;
        // Must be false before the policy and the refusal line are updated below, as both read it.
        strategy_successfully_loaded = false;
        want_realtime_ui_off = false;
        _clear_strategy_everywhere();
        update_ui_update_policy();
        _reset_strategy_refusal_line();
    } catch (const std::exception&) {
        // A switch that fails half-way leaves what it did; the dropdown keeps its item.
        log_caught_failure("VavororeZiz::update_strategy");
    }
}

void VavororeZiz::update_ui_update_policy() {
    // All three must hold. A strategy saved without live redraws still redraws while auto trading
    // is off, and skipping begins only when this method runs again after trading starts. Whatever
    // changes one of the three has to call it.
    const bool skip = want_realtime_ui_off && is_auto_trading_active && strategy_successfully_loaded;
    skip_ui_update = skip;
    for (ChartWidget* chart : charts)
        if (chart) {
            chart->set_skip_ui_update(skip);
            // A step deferred in skip mode is made in full outside it (the redraw, the trade refresh).
            chart->_stop_deferring();
        }
    // The desk gets the same value as the charts, so both sides skip or redraw together.
    if (desk) desk->set_skip_ui_update(skip);
    // A stop-out booked in skip mode is reported once skip mode has ended.
    if (!skip && !_stop_out_waiting.empty()) QTimer::singleShot(0, this, [this] { _report_waiting_stop_out(); });
}

bool VavororeZiz::_validate_custom_strategy_config(const json::Value& config, QString* detail) {
    // The loaded plug-ins' outputs are operands the executor computes, as the builder offers them.
    const std::shared_ptr<const StrategyPluginRegistry> plugins = detail::strategy_plugins_of(*this);
    const StrategyValidation validation = validate_custom_strategy_config(config, plugins.get());
    // Filled for a valid strategy too; the return value alone tells whether it passed.
    if (detail) *detail = validation_detail(validation);
    return validation.ok;
}

// Expects a config that has already been validated. True means every engine reached took the
// strategy; false means it was removed everywhere and the trader was told, so callers add no
// second message.
bool VavororeZiz::_apply_saved_strategy_config(const QString& strategy_name, const json::Value* config,
                                               bool realtime_ui_update, bool show_popup) {
    // The engines below are handed a pointer into this copy and not into the caller's document,
    // which may be a local one.
    current_config = copy_config(config);
    current_strategy_name = strategy_name;
    bool success = true;
    bool any_target = false;
    // Every saved strategy runs as this one engine kind; they differ only in the config passed
    // along.
    const QString kind = QString::fromLatin1(CUSTOM_STRATEGY_NAME);
    for (ChartWidget* chart : charts) {
        if (!chart || !chart->desk()) continue;
        any_target = true;
        try {
            chart->desk()->set_strategy(kind, current_config.get(), chart);
        } catch (const std::exception&) {
            log_caught_failure("VavororeZiz::_apply_saved_strategy_config (a chart's engine)");
            success = false;
        }
    }
    // The window's own desk is used only when no chart has one. A chart whose engine threw still
    // counts as a target, so a refusal does not lead here.
    if (!any_target && desk) {
        try {
            desk->set_strategy(kind, current_config.get(), nullptr);
        } catch (const std::exception&) {
            log_caught_failure("VavororeZiz::_apply_saved_strategy_config (the engine)");
            success = false;
        }
    }
    if (!success) {
        // A strategy that only some engines took is taken off every engine, so nothing
        // trades that the dropdown does not name.
        _clear_strategy_everywhere();
        // The name and the config of the refused strategy stay set; this flag is what tells
        // whether they are in force.
        strategy_successfully_loaded = false;
        want_realtime_ui_off = false;
        if (edit_strategy_btn) edit_strategy_btn->hide();
        update_ui_update_policy();
        _reset_strategy_refusal_line();
        _options.dialogs.strategy_dialogs->warning(
            this, ui_text("Lỗi"),
            ui_text("Không áp dụng được chiến lược cho mọi biểu đồ, nên chiến lược đã được gỡ "
                    "khỏi mọi biểu đồ."));
        return false;
    }
    // The stored flag has the opposite sense: realtime_ui_update true gives false here, and skip
    // mode then stays off even during auto trading.
    want_realtime_ui_off = !realtime_ui_update;
    strategy_successfully_loaded = true;
    if (edit_strategy_btn) edit_strategy_btn->show();
    // Comes after both flags above, since the policy is worked out from them.
    update_ui_update_policy();
    _reset_strategy_refusal_line();
    if (show_popup) _show_custom_strategy_success_popup(*current_config, strategy_name);
    return true;
}

void VavororeZiz::_show_custom_strategy_success_popup(const json::Value& config, const QString& strategy_name) {
    std::shared_ptr<CurrencyConverter> shown = converter;
    // With no converter in the window, a temporary one made from the settings formats the amounts.
    // The config parameter hides the member of that name, hence this->.
    if (!shown) shown = std::make_shared<CurrencyConverter>(this->config);
    StrategyConfig typed;
    try {
        typed = StrategyConfig::from_json(config);
    } catch (const std::exception&) {
        // Only validated records get here; an unreadable one shows the defaults.
        log_caught_failure("VavororeZiz::_show_custom_strategy_success_popup (reading the strategy)");
    }
    const QString message = strategy_summary_html(typed, [&](double usd) { return shown->format(usd); });
    show_markup_popup(message, strategy_summary_title(strategy_name), QStringLiteral("success"));
}

}  // namespace tessaro
