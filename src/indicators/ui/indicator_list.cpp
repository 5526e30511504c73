// The list side of a chart's indicators: removal, the saved list and its restore, the current
// configuration of a drawn indicator, and editing through the settings dialog.

#include "chart/chart_widget.h"
#include "indicators/dialog/indicator_dialog.h"
#include "indicators/ui/indicator_manager.h"
#include "indicators/ui/indicator_manager_p.h"
#include "platform/base/core_log.h"
#include "platform/base/error.h"
#include "platform/ini/ini_file.h"
#include "platform/plot/curve_item.h"
#include "platform/plot/fill_between_item.h"
#include "platform/plot/infinite_line.h"
#include "platform/plot/layout_widget.h"
#include "platform/plot/plot_item.h"
#include "support/ui_text.h"
#include "widgets/custom_popup.h"

#include <QGraphicsScene>
#include <QLayout>
#include <QPointer>
#include <QTimer>
#include <QUuid>

#include <cmath>

namespace tessaro::indicators {

namespace {

using Item = IndicatorItem;

// ---- the keys of a record ----
struct NumberKey {
    // Name of the value in the configuration map, compared with its case.
    const char* key;
    // Pointer to the member that holds the value, so one lookup serves every numeric key without a
    // branch for each.
    std::optional<double> Item::*field;
    bool whole;  // written as an integer when it holds one
};
// A new numeric parameter needs a row here, or held() reports it as lacking even when the record
// has it.
constexpr NumberKey NUMBER_KEYS[] = {
    {"period", &Item::period, true},
    {"k", &Item::k, false},
    {"fast", &Item::fast, true},
    {"slow", &Item::slow, true},
    {"signal", &Item::signal, true},
    {"k_period", &Item::k_period, true},
    {"d_period", &Item::d_period, true},
    {"stoch_upper", &Item::stoch_upper, true},
    {"stoch_lower", &Item::stoch_lower, true},
    {"rsi_upper", &Item::rsi_upper, true},
    {"rsi_lower", &Item::rsi_lower, true},
    {"upper", &Item::upper, true},
    {"lower", &Item::lower, true},
    {"multiplier", &Item::multiplier, false},
    {"tenkan", &Item::tenkan, true},
    {"kijun", &Item::kijun, true},
    {"senkou", &Item::senkou, true},
    {"cloud_opacity", &Item::cloud_opacity, false},
    {"num_bars", &Item::num_bars, true},
    {"opacity", &Item::opacity, false},
};
struct ColourKey {
    const char* key;
    std::optional<QColor> Item::*field;
};
// Same rule as for the numbers: held() finds a colour only through its row here.
constexpr ColourKey COLOUR_KEYS[] = {
    {"color", &Item::color},           {"rsi_upper_color", &Item::rsi_upper_color},
    {"rsi_lower_color", &Item::rsi_lower_color}, {"sma_color", &Item::sma_color},
    {"upper_color", &Item::upper_color}, {"lower_color", &Item::lower_color},
    {"macd_color", &Item::macd_color}, {"signal_color", &Item::signal_color},
    {"hist_color", &Item::hist_color}, {"k_color", &Item::k_color},
    {"d_color", &Item::d_color},       {"ref_color", &Item::ref_color},
    {"up_color", &Item::up_color},     {"down_color", &Item::down_color},
    {"pp_color", &Item::pp_color},     {"r1s1_color", &Item::r1s1_color},
    {"r2s2_color", &Item::r2s2_color}, {"r3s3_color", &Item::r3s3_color},
};
// The Ichimoku line colours, saved under "<line>_color" from the record's colour map.
constexpr std::pair<const char*, QColor IchimokuColors::*> ICHIMOKU_COLOURS[] = {
    {"tenkan", &IchimokuColors::tenkan}, {"kijun", &IchimokuColors::kijun}, {"span_a", &IchimokuColors::span_a},
    {"span_b", &IchimokuColors::span_b}, {"chikou", &IchimokuColors::chikou}};

// Returns a pointer into the constant table, valid for the whole run, or null when the key is not
// numeric.
const NumberKey* number_key(const QString& key) {
    for (const NumberKey& k : NUMBER_KEYS)
        if (key == QLatin1String(k.key)) return &k;
    return nullptr;
}
const ColourKey* colour_key(const QString& key) {
    for (const ColourKey& k : COLOUR_KEYS)
        if (key == QLatin1String(k.key)) return &k;
    return nullptr;
}

// With whole set, 14.0 becomes the integer 14 while 14.5 stays a double. Infinities and NaN stay
// doubles as well, and the 1e15 bound keeps the cast within the range of qlonglong. Without whole,
// 2.0 stays a double.
QVariant number_value(double v, bool whole) {
    if (whole && std::isfinite(v) && v == std::trunc(v) && std::fabs(v) < 1e15) return QVariant(qlonglong(v));
    return QVariant(v);
}

// A key of the record as it holds it: a number, a colour, a text; none when it lacks the key.
std::optional<QVariant> held(const Item& item, const QString& key) {
    // A key found in a table is settled there: an empty field ends the search at once and is not
    // looked for under another kind.
    if (const NumberKey* k = number_key(key)) {
        const std::optional<double>& v = item.*(k->field);
        if (v) return number_value(*v, k->whole);
        return std::nullopt;
    }
    if (const ColourKey* k = colour_key(key)) {
        const std::optional<QColor>& v = item.*(k->field);
        if (v) return QVariant(*v);
        return std::nullopt;
    }
    if (key == "type" && item.type) return QVariant(*item.type);
    if (key == "timeframe" && item.timeframe) return QVariant(*item.timeframe);
    return std::nullopt;
}

// ---- the saved list ----
struct SavedKey {
    const char* key;
    // A valid value stands in when the record lacks the key; an invalid one makes saved_builtin
    // throw.
    QVariant fallback;  // invalid: the key is required
};
struct SavedType {
    // Type names in upper case, separated by spaces; the types in one row share the same keys.
    const char* names;
    std::vector<SavedKey> keys;
};
// Built on the first call and shared afterwards. The period is in no row, because saved_builtin
// writes it for any type that has one.
const std::vector<SavedType>& saved_types() {
    static const std::vector<SavedType> table = {
        {"SMA EMA ATR CCI ADX VWAP OBV", {{"color", {}}}},
        {"RSI", {{"rsi_upper", {}}, {"rsi_lower", {}}, {"color", {}}, {"rsi_upper_color", {}}, {"rsi_lower_color", {}}}},
        {"BOLLINGER", {{"k", {}}, {"sma_color", {}}, {"upper_color", {}}, {"lower_color", {}}}},
        {"MACD",
         {{"fast", {}}, {"slow", {}}, {"signal", {}}, {"macd_color", {}}, {"signal_color", {}}, {"hist_color", {}}}},
        {"STOCHASTIC",
         {{"k_period", {}},
          {"d_period", {}},
          {"stoch_upper", {}},
          {"stoch_lower", {}},
          {"k_color", {}},
          {"d_color", {}},
          {"ref_color", {}}}},
        {"ICHIMOKU", {{"tenkan", {}}, {"kijun", {}}, {"senkou", {}}, {"cloud_opacity", 0.3}}},
        {"VOLUME_PROFILE", {{"num_bars", {}}, {"hist_color", {}}, {"opacity", {}}}},
        {"SUPERTREND", {{"multiplier", {}}, {"up_color", {}}, {"down_color", {}}}},
        {"WILLIAMS_R",
         {{"upper", -20},
          {"lower", -80},
          {"color", {}},
          {"upper_color", QColor(QStringLiteral("#FF4444"))},
          {"lower_color", QColor(QStringLiteral("#44AA44"))}}},
        {"PIVOT",
         {{"type", {}},
          {"timeframe", QStringLiteral("Daily")},
          {"pp_color", QColor(QStringLiteral("yellow"))},
          {"r1s1_color", QColor(QStringLiteral("green"))},
          {"r2s2_color", QColor(QStringLiteral("green"))},
          {"r3s3_color", QColor(QStringLiteral("green"))}}},
    };
    return table;
}

// Ends the save with an error naming the key, so an incomplete record is never written as if it
// were whole.
[[noreturn]] void missing(const QString& key) { throw Error("Thiếu khóa: " + key.toStdString()); }

// Colours are saved as text, alpha first; exactly the keys naming a colour hold one.
QVariant saved_value(const QString& key, const QVariant& value) {
    // The test goes by the key's name and not the value's type, so cloud_opacity passes through
    // unchanged while hist_color must hold a valid QColor. Plain red is saved as "#ffff0000".
    if (!key.contains(QLatin1String("color"))) return value;
    if (value.typeId() != QMetaType::QColor || !value.value<QColor>().isValid())
        throw Error("Màu không hợp lệ: " + key.toStdString());
    return value.value<QColor>().name(QColor::HexArgb);
}

// Only params is required, since an entry without them could not bring the plug-in back with its
// settings. An empty id is saved as an invalid value, and an absent api_version as 1.
OrderedConfig saved_external(const Item& item) {
    if (!item.external.contains(QStringLiteral("params"))) missing(QStringLiteral("params"));
    const QVariantMap& x = item.external;
    return OrderedConfig{
        {QStringLiteral("name"), item.name.toUpper()},
        {QStringLiteral("indicator_id"), item.indicator_id.isEmpty() ? QVariant() : QVariant(item.indicator_id)},
        {QStringLiteral("params"), x.value(QStringLiteral("params"))},
        {QStringLiteral("plugin_version"), x.value(QStringLiteral("plugin_version"), QString())},
        {QStringLiteral("plugin_hash"), x.value(QStringLiteral("plugin_hash"), QString())},
        {QStringLiteral("api_version"), x.value(QStringLiteral("api_version"), 1)}};
}

// Name and id are checked first; the keys that follow depend on the type's row. Throws on the
// first required key that is lacking.
OrderedConfig saved_builtin(const Item& item) {
    if (item.name.isEmpty()) missing(QStringLiteral("name"));
    if (item.indicator_id.isEmpty()) missing(QStringLiteral("indicator_id"));
    const QString name = item.name.toUpper();
    OrderedConfig entry{{QStringLiteral("name"), name}, {QStringLiteral("indicator_id"), item.indicator_id}};
    // Written whenever it is held, and no error when it is not: some types have no period.
    if (item.period) entry.insert(QStringLiteral("period"), number_value(*item.period, true));
    for (const SavedType& type : saved_types()) {
        // Split into whole words, so a name matches only in full: a plain substring test would
        // find "MA" inside "SMA".
        if (!QString::fromUtf8(type.names).split(' ').contains(name)) continue;
        for (const SavedKey& k : type.keys) {
            const QString key = QString::fromUtf8(k.key);
            const std::optional<QVariant> value = held(item, key);
            // A WILLIAMS_R record without upper is saved with -20, whereas an RSI record without
            // rsi_upper stops the save.
            if (!value && !k.fallback.isValid()) missing(key);
            entry.insert(key, saved_value(key, value.value_or(k.fallback)));
        }
        if (name == "ICHIMOKU") {
            // The five line colours sit together in one optional and not in COLOUR_KEYS, so they
            // are written apart from the row's keys and are required as a set.
            if (!item.colors) missing(QStringLiteral("colors"));
            for (const auto& [line, field] : ICHIMOKU_COLOURS) {
                const QString key = QString::fromUtf8(line) + QStringLiteral("_color");
                entry.insert(key, saved_value(key, (*item.colors).*field));
            }
        }
        // The type is found, so the remaining rows are skipped. A name in no row is saved with
        // just its name, id and any period.
        break;
    }
    return entry;
}

// ---- taking drawn objects off the chart ----
// Off its plot, else straight off its scene; then let go. Ordinary errors are ignored.
void discard(plot::PlotItem* plot, QGraphicsItem* item) {
    if (!item) return;
    try {
        // If this throws, the failure is logged and the steps below still take the item off its
        // scene.
        if (plot) plot->removeItem(item);
    } catch (const std::exception&) {
        log_caught_failure("taking an indicator item off its plot");
    }
    // The scene is asked for again after the plot's removal; it is null when the item has already
    // left it.
    if (QGraphicsScene* scene = item->scene()) scene->removeItem(item);
    if (item->parentItem()) item->setParentItem(nullptr);
    // An item that is a QObject is deleted later by the event loop, since events for it may still
    // be pending. A plain item is deleted here at once, so the caller must drop its pointer
    // straight after the call.
    if (QGraphicsObject* object = item->toGraphicsObject())
        object->deleteLater();
    else
        delete item;
}

void discard_label(IndicatorLabel* proxy) {
    if (!proxy) return;
    try {
        // The running click may come from one of these buttons: everything goes later.
        if (QWidget* container = proxy->widget()) {
            // takeAt gives up ownership of the layout entry, so it is deleted here. The entry does
            // not own its widget, which is why the widget gets its own deleteLater.
            if (QLayout* layout = container->layout())
                while (QLayoutItem* entry = layout->takeAt(0)) {
                    if (QWidget* widget = entry->widget()) widget->deleteLater();
                    delete entry;
                }
            container->deleteLater();
        }
        // The label leaves the view now even though its deletion waits. A label in no scene is
        // only cut from its parent.
        if (QGraphicsScene* scene = proxy->scene())
            scene->removeItem(proxy);
        else if (proxy->parentItem())
            proxy->setParentItem(nullptr);
        proxy->deleteLater();
    } catch (const std::exception&) {
        log_caught_failure("taking an indicator label off the chart");
    }
}

}  // namespace

// A non-empty id wins and the name is then ignored. The name, compared without regard to case,
// takes off every indicator of that type. With neither, or without a match, nothing changes.
void IndicatorManager::remove_indicator(const std::optional<QString>& indicator_id, const std::optional<QString>& name) {
    // Matches are collected first because the loop below erases from items, which would upset a
    // walk over that list.
    std::vector<ItemPtr> removal;
    if (indicator_id && !indicator_id->isEmpty()) {
        for (const ItemPtr& record : items)
            if (record->indicator_id == *indicator_id) removal.push_back(record);
    } else if (name && !name->isEmpty()) {
        const QString wanted = name->toUpper();
        for (const ItemPtr& record : items)
            if (record->name.toUpper() == wanted) removal.push_back(record);
    }
    if (removal.empty()) return;

    plot::PlotItem* price = chart->candle_plot();
    for (const ItemPtr& record : removal) {
        IndicatorItem& r = *record;
        if (r.kind == "external") _remove_external_render_objects(r);
        // Objects come off the plot they were drawn on: the record's panel, or the price plot for
        // an overlay.
        plot::PlotItem* home = r.panel ? r.panel : price;
        if (r.sub_items) {
            for (QGraphicsItem* object : *r.sub_items) discard(home, object);
            r.sub_items->clear();
        }
        // Cloud fills come off the price plot whatever home is.
        for (plot::FillBetweenItem* fill : r.cloud_items) discard(price, fill);
        r.cloud_items.clear();
        r.cloud_curves.clear();
        if (r.item) {
            discard(home, r.item);
            r.item = nullptr;
        }
        if (r.ref_lines) {
            for (plot::InfiniteLine* line : *r.ref_lines) discard(home, line);
            r.ref_lines->clear();
        }
        // The button just clicked may be inside this label, so discard_label only schedules the
        // deletions.
        discard_label(r.label_item);
        r.label_item = nullptr;
        // A plug-in's panel is removed without asking whether other records use it, unlike the
        // shared panels below. The pointer is cleared at once because the panel itself is deleted
        // later.
        if (r.kind == "external" && r.panel) {
            if (!chart->plot_widget()) throw Error("Biểu đồ chưa có bảng vẽ");
            chart->plot_widget()->removeItem(r.panel);
            r.panel->deleteLater();
            r.panel = nullptr;
        }
        // The slot is the manager's own pointer to the panel of this type; types without a panel
        // give null and skip this.
        if (plot::PlotItem** slot = panel_slot(r.name.toUpper()); slot && *slot) {
            plot::PlotItem* shared = *slot;
            // The record is still in items here, so it has to be left out of the search. With two
            // RSI indicators removed by name, the first pass finds the second still using the
            // panel and keeps it; the second pass finds nobody, removes the panel and clears the
            // slot.
            const bool still_used = std::any_of(items.begin(), items.end(), [&](const ItemPtr& other) {
                return other != record && other->panel == shared;
            });
            if (!still_used) {
                if (chart->plot_widget()) chart->plot_widget()->removeItem(shared);
                shared->deleteLater();
                *slot = nullptr;
            }
        }
        r.panel = nullptr;
        // Erased at the end of each pass and not after the loop: the sharing test for the next
        // record depends on this one being gone.
        items.erase(std::remove(items.begin(), items.end(), record), items.end());
    }

    // The remembered offsets no longer hold once labels are gone; both label layouts are then laid
    // out again from items.
    panel_label_offsets.clear();
    _update_overlay_label_positions();
    _restack_panel_labels();
    if (ChartHost* host = chart->backtest_app())
        QTimer::singleShot(0, chart, [host] { host->_refresh_external_slot_ui(); });
}

// Collects drawn indicators first, then those awaiting their first values, then the deferred
// entries unchanged, so one that could not be shown is saved again. An error from any record ends
// the whole call, so the caller gets a full list or none.
std::vector<OrderedConfig> IndicatorManager::get_serializable_configs() const {
    std::vector<OrderedConfig> result;
    result.reserve(items.size() + deferred_external_configs.size());
    for (const ItemPtr& record : items)
        result.push_back(record->kind == "external" ? saved_external(*record) : saved_builtin(*record));
    for (const IndicatorItem* waiting : _records_awaiting_first_values()) result.push_back(saved_external(*waiting));
    result.insert(result.end(), deferred_external_configs.begin(), deferred_external_configs.end());
    return result;
}

// Changes the caller's entries for built-in indicators: colour text becomes QColor and a lacking
// id is filled in. Plug-in entries are left as they came.
void IndicatorManager::load_and_add_indicators(std::vector<OrderedConfig>& configs) {
    ChartHost* host = chart->backtest_app();
    for (OrderedConfig& entry : configs) {
        // A lacking name counts as empty text and passes this check; a name of another type throws
        // and ends the load, leaving the entries before it added.
        const QVariant name_value = entry.value(QStringLiteral("name"), QString());
        if (name_value.typeId() != QMetaType::QString) throw Error("Tham số không hợp lệ: name");
        const QString name = name_value.toString().toUpper();
        // Copied before the changes below, so a deferred entry goes back to the saved list with
        // its colours still as text and no id made up for it.
        const OrderedConfig as_saved = entry;
        bool added = false;
        // Only a plug-in the host knows now takes this branch. One that is not there falls to the
        // other, and is deferred after it if adding returns false and it has params.
        if (host && host->has_external_indicator(name)) {
            // Its first values may fail after the call: it is kept then all the same.
            added = add_indicator(as_saved.to_map(), [this, as_saved](const QString&) {
                if (as_saved.contains(QStringLiteral("params"))) deferred_external_configs.push_back(as_saved);
            });
        } else {
            // Reverses saved_value: text such as "#ffff0000" becomes a QColor again. The key is
            // lowered first, so "Color" in any case counts.
            for (auto& [key, value] : entry.entries())
                if (key.toLower().contains(QLatin1String("color")) && value.typeId() == QMetaType::QString)
                    value = QColor(value.toString());  // text QColor cannot read: an invalid colour
            // A saved id is kept, so an indicator has the same identity after a restart; only
            // entries without one get a new one.
            if (!entry.contains(QStringLiteral("indicator_id")))
                entry.insert(QStringLiteral("indicator_id"), QUuid::createUuid().toString(QUuid::WithoutBraces));
            added = add_indicator(entry.to_map());
        }
        // A plug-in that is missing or failing now must not cost the trader the saved indicator.
        if (!added && as_saved.contains(QStringLiteral("params"))) deferred_external_configs.push_back(as_saved);
    }
}

// Gives the settings dialog a full set of values. Unlike saved_builtin it fills gaps with defaults
// instead of throwing, keeps colours as QColor, and leaves out the id, which edit_indicator adds.
// Only an empty name is an error.
OrderedConfig IndicatorManager::_extract_current_config(const IndicatorItem& item) const {
    if (item.name.isEmpty()) missing(QStringLiteral("name"));
    const QString name = item.name.toUpper();
    OrderedConfig config{{QStringLiteral("name"), name}};
    // Copied only when held. A type whose row below has no period, such as RSI, therefore shows
    // none if its record lacks it.
    for (const char* key : {"period", "color"})
        if (const std::optional<QVariant> v = held(item, QString::fromUtf8(key))) config.insert(QString::fromUtf8(key), *v);

    using Defaults = std::vector<std::pair<const char*, QVariant>>;
    auto c = [](const char* text) { return QVariant(QColor(QString::fromUtf8(text))); };
    // Built once on the first call. These are defaults for editing and differ from the fallbacks
    // in saved_types: PIVOT's r2s2_color is "#00AA00" here but green there.
    static const std::vector<std::pair<const char*, Defaults>> tables = {
        {"RSI",
         {{"rsi_upper", 70},
          {"rsi_lower", 30},
          {"color", c("#00FF00")},
          {"rsi_upper_color", c("#FF4444")},
          {"rsi_lower_color", c("#44AA44")}}},
        {"MACD",
         {{"fast", 12},
          {"slow", 26},
          {"signal", 9},
          {"macd_color", c("red")},
          {"signal_color", c("yellow")},
          {"hist_color", c("gray")}}},
        {"STOCHASTIC",
         {{"k_period", 14},
          {"d_period", 3},
          {"stoch_upper", 80},
          {"stoch_lower", 20},
          {"k_color", c("red")},
          {"d_color", c("yellow")},
          {"ref_color", c("#BBBBBB")}}},
        {"ICHIMOKU", {{"tenkan", 9}, {"kijun", 26}, {"senkou", 52}, {"cloud_opacity", 0.3}}},
        {"VOLUME_PROFILE", {{"num_bars", 20}, {"hist_color", c("blue")}, {"opacity", 0.5}}},
        {"SUPERTREND", {{"period", 10}, {"multiplier", 3.0}, {"up_color", c("#00FF00")}, {"down_color", c("#FF0000")}}},
        {"BOLLINGER",
         {{"period", 20}, {"k", 2}, {"sma_color", c("red")}, {"upper_color", c("red")}, {"lower_color", c("red")}}},
        {"WILLIAMS_R",
         {{"period", 14},
          {"upper", -20},
          {"lower", -80},
          {"color", c("#00FFFF")},
          {"upper_color", c("#FF4444")},
          {"lower_color", c("#44AA44")}}},
        {"PIVOT",
         {{"type", QStringLiteral("Classic")},
          {"timeframe", QStringLiteral("Daily")},
          {"pp_color", c("#FFFF00")},
          {"r1s1_color", c("#00FF00")},
          {"r2s2_color", c("#00AA00")},
          {"r3s3_color", c("#008800")}}},
    };
    for (const auto& [type, defaults] : tables) {
        if (name != QLatin1String(type)) continue;
        for (const auto& [key, fallback] : defaults) {
            const QString k = QString::fromUtf8(key);
            // The held value wins: a SUPERTREND record with period 7 gives 7, and one without
            // gives 10.
            config.insert(k, held(item, k).value_or(fallback));
        }
        // Without line colours the keys are simply left out, where saving the same record would
        // throw.
        if (name == "ICHIMOKU" && item.colors) {
            const IchimokuColors& colours = *item.colors;
            for (const auto& [line, field] : ICHIMOKU_COLOURS)
                config.insert(QString::fromUtf8(line) + QStringLiteral("_color"), colours.*field);
        }
        break;
    }
    // A name in no table, such as SMA, comes back with its name and whatever period and colour it
    // holds.
    return config;
}

// Works on the indicator with this id and silently does nothing if it has gone. Built-in types go
// through the dialog here and then _replace_indicator; plug-ins have their own path.
void IndicatorManager::edit_indicator(const QString& indicator_id) {
    const auto found = std::find_if(items.begin(), items.end(),
                                    [&](const ItemPtr& record) { return record->indicator_id == indicator_id; });
    if (found == items.end()) return;
    // The pointer is copied, as the iterator into items would not survive a change to that list.
    const ItemPtr target = *found;
    const QString name = target->name.toUpper();
    ChartHost* host = chart->backtest_app();
    if (host && host->has_external_indicator(name)) {
        _edit_external(target);
        return;
    }

    // Taken once, before the dialog opens: it fills the dialog and is also what the indicator
    // returns to if the new settings fail.
    const OrderedConfig current = _extract_current_config(*target);
    std::optional<OrderedConfig> new_config;
    // The dialog's loop may run a load that destroys the chart, and the dialog and this manager
    // with it: nothing here is touched once the dialog is gone.
    QPointer<IndicatorDialog> dialog;
    try {
        // The chart is the parent, so destroying the chart also destroys the dialog and the
        // QPointer turns null by itself.
        dialog = new IndicatorDialog(name, chart);
        dialog->load_from_config(current);
        const int result = run_dialog(*dialog);
        // A null pointer means the chart went during the dialog's loop; returning at once keeps
        // members of this manager from being touched.
        if (!dialog) return;
        if (result == QDialog::Accepted) new_config = dialog->get_config();
    } catch (const std::exception&) {
        log_caught_failure("editing an indicator (dialog)");
        // An error while the dialog is filled, run or read counts as a cancel, leaving the
        // indicator as it was.
        new_config.reset();
    }
    // Null here when the dialog could not be constructed or was destroyed before the error was
    // caught.
    if (!dialog) return;
    // Deleted by hand on accept, cancel and error alike; as a child of the chart it would
    // otherwise stay until the chart goes.
    delete dialog.data();
    if (!new_config) return;
    // The replacement takes over the old id, so whatever refers to the indicator by id still finds
    // it.
    new_config->insert(QStringLiteral("indicator_id"), indicator_id);

    OrderedConfig old_config = current;
    old_config.insert(QStringLiteral("indicator_id"), indicator_id);
    // Redrawn only once the new settings have been taken; cancelling never gets this far.
    if (_replace_indicator(indicator_id, new_config->to_map(), old_config.to_map())) redraw_all();
}

// Removes the indicator, then adds it with the new settings under the same id. True means the add
// was accepted, though a plug-in may still fail afterwards and bring the old one back through the
// callback.
bool IndicatorManager::_replace_indicator(const QString& indicator_id, const IndicatorConfig& new_config,
                                          const IndicatorConfig& old_config) {
    // The old indicator comes back rather than being lost, also when the new settings fail only
    // with a plug-in's first values, after the call.
    const auto keep_old = [this, old_config] {
        // May run from the callback after _replace_indicator has returned, which is why old_config
        // is captured by value and errors are caught here and not left to a caller.
        try {
            add_indicator(old_config);
            // An empty settings file for a chart without a host, since the popup needs a
            // reference; static, so it stays valid after this function ends.
            static const ini::IniFile no_settings;
            ChartHost* host = chart->backtest_app();
            const ini::IniFile* settings = host ? host->config() : nullptr;
            show_popup(chart, settings ? *settings : no_settings,
                       ui_text(QStringLiteral("Không thể áp dụng thiết lập mới; chỉ báo giữ thiết lập cũ.")));
        } catch (const std::exception&) {
            log_caught_failure("editing an indicator (keeping the old settings)");
        }
    };
    try {
        // Removal comes first because both versions carry the same id; a removal by id after the
        // add would take off the new one as well.
        remove_indicator(indicator_id);
        // Failure arrives in two ways: false at once, handled on the next line, or later through
        // the callback. Both lead to keep_old.
        if (add_indicator(new_config, [keep_old](const QString&) { keep_old(); })) return true;
        keep_old();
    } catch (const std::exception&) {
        log_caught_failure("editing an indicator (applying)");
    }
    return false;
}

}  // namespace tessaro::indicators
