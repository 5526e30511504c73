/*
 * Builds the body of the indicator settings dialog for a loaded plug-in and gives the dialog a way
 * to read the values back. install_plugin_form registers the builder; when it runs, it asks the
 * lookup set through set_plugin_registry_lookup for the registry of the dialog's parent, and
 * declines with false when that offers no such indicator. Otherwise every parameter spec becomes
 * an input row, remembered by name in the dialog's _external_inputs. The _external_values closure
 * later walks that same list, so the inputs are read when the dialog asks, not when the form is
 * built. The lookup has to be set before a dialog opens, or no plug-in is found.
 */
#include "indicators/plugins/ui/plugin_form.h"

#include "indicators/dialog/indicator_dialog.h"
#include "indicators/dialog/plugin_values.h"
#include "support/ui_text.h"

#include "widgets/decimal_field.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace tessaro::indicators {

namespace {

// Built at first use, so it can be set from anywhere during start-up. Until then it is an empty
// std::function, which plugin_registry_of tests before calling.
PluginRegistryLookup& lookup() {
    static PluginRegistryLookup instance;
    return instance;
}

QVariant key_or(const OrderedConfig& spec, const char* key, const QVariant& fallback) {
    const QString name = QString::fromLatin1(key);
    return spec.contains(name) ? spec.value(name) : fallback;
}

// Clamps before narrowing, so a plug-in's oversized bound stays an extreme instead of wrapping:
// 5000000000 becomes 2147483647.
int spin_int(const QVariant& value) {
    return int(std::clamp<long long>(plugin_int(value), std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

const QStringList TIMEFRAMES{"M1", "M5", "M15", "M30", "H1", "H4", "D1"};
const QStringList SOURCES{"close", "open", "high", "low", "volume"};

// Adds the row for one spec and returns its input widget. color_key is filled for the color type
// only; a type matched by no branch ends as a plain text field.
QWidget* make_input(IndicatorDialog& dialog, QFormLayout* form, const OrderedConfig& spec, const QString& type,
                    const QString& name, const QString& label, std::optional<QString>& color_key) {
    if (type == QLatin1String("float"))
        return dialog._add_double_spin(form, label, plugin_float(key_or(spec, "default", 0.0)),
                                       plugin_float(key_or(spec, "min", -1000000000.0)),
                                       plugin_float(key_or(spec, "max", 1000000000.0)),
                                       plugin_float(key_or(spec, "step", 0.1)), spin_int(key_or(spec, "decimals", 4)));
    if (type == QLatin1String("int"))
        return dialog._add_spin(form, label, spin_int(key_or(spec, "default", 0)),
                                spin_int(key_or(spec, "min", -1000000000)), spin_int(key_or(spec, "max", 1000000000)),
                                spin_int(key_or(spec, "step", 1)));
    if (type == QLatin1String("bool")) {
        auto* box = new QCheckBox(&dialog);
        box->setChecked(plugin_truth(key_or(spec, "default", false)));
        form->addRow(label, box);
        return box;
    }
    if (type == QLatin1String("choice") || type == QLatin1String("source") || type == QLatin1String("timeframe")) {
        auto* combo = new QComboBox(&dialog);
        QStringList items;
        if (spec.contains(QStringLiteral("choices"))) items = plugin_text_items(spec.value(QStringLiteral("choices")));
        // Choices declared by the plug-in win; the built-in lists only stand in when there are
        // none. A `choice` without choices starts empty.
        if (items.isEmpty() && type == QLatin1String("timeframe")) items = TIMEFRAMES;
        if (items.isEmpty() && type == QLatin1String("source")) items = SOURCES;
        combo->addItems(items);
        const QString initial = spec.contains(QStringLiteral("default")) ? plugin_text(spec.value(QStringLiteral("default"))) : QString();
        // A default outside the list is added, so the form can show it: choices a and b with
        // default c give a, b, c with c selected. The match is exact and case-sensitive, so
        // `Close` is not taken for `close`.
        if (!initial.isEmpty() && combo->findText(initial, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0) combo->addItem(initial);
        const int index = combo->findText(initial, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (index >= 0) combo->setCurrentIndex(index);
        form->addRow(label, combo);
        return combo;
    }
    if (type == QLatin1String("color")) {
        // The indicator id is part of the key, so two plug-ins that both name a parameter `tone`
        // get separate colour keys.
        color_key = QStringLiteral("external::") + dialog.indicator + QStringLiteral("::") + name;
        return dialog._add_color(form, label, *color_key, plugin_text(key_or(spec, "default", QStringLiteral("#2196F3"))));
    }
    // A text parameter's value is the plug-in's data: shown as it is, never translated, and no
    // number the program reads.
    auto* edit = new QLineEdit(spec.contains(QStringLiteral("default")) ? plugin_text(spec.value(QStringLiteral("default"))) : QString(),
                               &dialog);
    mark_plain_field(edit, PlainField::Text);
    form->addRow(label, edit);
    return edit;
}

bool build_plugin_form(IndicatorDialog& dialog, QWidget* parent, QVBoxLayout* layout, QFormLayout* form) {
    const PluginRegistryPtr registry = plugin_registry_of(parent);
    const PluginRegistry::Entry* entry = registry ? registry->find(dialog.indicator) : nullptr;
    if (!entry) return false;
    const PluginMeta meta = entry->meta;
    // Starts from an empty list, dropping inputs of an earlier build.
    dialog._external_inputs.emplace();
    auto& inputs = *dialog._external_inputs;
    for (const OrderedConfig& spec : meta.params) {
        const QString name = plugin_text(spec.value(QStringLiteral("name")));
        const QString type = spec.contains(QStringLiteral("type")) ? plugin_text(spec.value(QStringLiteral("type"))) : QStringLiteral("int");
        const QString label = ui_text(spec.contains(QStringLiteral("label")) ? plugin_text(spec.value(QStringLiteral("label"))) : name);
        std::optional<QString> color_key;
        QWidget* widget = make_input(dialog, form, spec, type, name, label, color_key);
        const QVariant tooltip = spec.value(QStringLiteral("tooltip"));
        if (plugin_truth(tooltip)) widget->setToolTip(ui_text(plugin_text(tooltip)));
        IndicatorDialog::ExternalInputEntry input{widget, spec, color_key};
        const auto same = std::find_if(inputs.begin(), inputs.end(), [&](const auto& e) { return e.first == name; });
        if (same != inputs.end())
            same->second = input;  // the later parameter wins
        else
            inputs.emplace_back(name, input);
    }
    const QString description = meta.description.trimmed();
    if (!description.isEmpty()) {
        auto* label = new QLabel(ui_text(description), &dialog);
        label->setWordWrap(true);
        layout->addWidget(label);
    }
    layout->addLayout(form);
    dialog._place_refusal_line(layout);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(box, &QDialogButtonBox::accepted, &dialog, &IndicatorDialog::confirm);
    QObject::connect(box, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(box);
    IndicatorDialog* owner = &dialog;
    // The closure is stored in the dialog it points to and captures nothing local to this
    // function.
    dialog._external_values = [owner] {
        QVariantMap params;
        for (const auto& [name, input] : *owner->_external_inputs) params.insert(name, owner->_external_input_value(input));
        return params;
    };
    return true;
}

}  // namespace

void set_plugin_registry_lookup(PluginRegistryLookup instance) { lookup() = std::move(instance); }

// Null means no plug-ins: no parent, no lookup set, or a lookup that answers null.
PluginRegistryPtr plugin_registry_of(QWidget* parent) {
    if (!parent || !lookup()) return nullptr;
    return lookup()(parent);
}

void install_plugin_form() { set_external_form_builder(&build_plugin_form); }

}  // namespace tessaro::indicators
