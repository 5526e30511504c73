// Reading and setting the inputs of a plug-in's parameter form.
#include "indicators/dialog/indicator_dialog.h"
#include "indicators/dialog/plugin_values.h"
#include "platform/base/core_log.h"
#include "widgets/decimal_field.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tessaro::indicators {

namespace {

// A specification without a type counts as "int". Reading and setting both take the type from
// here, so they always agree on which widget class an entry holds.
QString input_type(const OrderedConfig& spec) {
    return spec.contains(QStringLiteral("type")) ? plugin_text(spec.value(QStringLiteral("type"))) : QStringLiteral("int");
}

bool is_combo_type(const QString& type) {
    return type == QLatin1String("choice") || type == QLatin1String("source") || type == QLatin1String("timeframe");
}

}  // namespace

// The type alone picks the cast, and the cast's result is used unchecked, so the entry's widget
// must be of the class its type calls for.
QVariant IndicatorDialog::_external_input_value(const ExternalInputEntry& entry) const {
    const QString type = input_type(entry.spec);
    if (type == QLatin1String("int")) return qobject_cast<WholeSpinBox*>(entry.widget)->value();
    if (type == QLatin1String("float")) return qobject_cast<DecimalSpinBox*>(entry.widget)->value();
    if (type == QLatin1String("bool")) return qobject_cast<QCheckBox*>(entry.widget)->isChecked();
    if (is_combo_type(type)) {
        auto* combo = qobject_cast<QComboBox*>(entry.widget);
        // An item that carries data gives that data; one added with text only, as the setter does
        // for an unlisted value, has invalid data and gives its text.
        const QVariant data = combo->currentData();
        return data.isValid() ? data : QVariant(combo->currentText());
    }
    if (type == QLatin1String("color")) {
        // The cache holds the chosen colour, not the button. Without a key or a cached colour, the
        // specification's default applies, then the fixed blue.
        const auto it = entry.color_key ? _color_cache.find(*entry.color_key) : _color_cache.end();
        const QColor colour = it != _color_cache.end()
                                  ? it->second
                                  : QColor(entry.spec.contains(QStringLiteral("default"))
                                               ? plugin_text(entry.spec.value(QStringLiteral("default")))
                                               : QStringLiteral("#2196F3"));
        // The eight-digit form keeps the alpha: "#2196F3" is returned as "#ff2196f3".
        return colour.name(QColor::HexArgb);
    }
    // Any type not handled above is read as plain text.
    return qobject_cast<QLineEdit*>(entry.widget)->text();
}

void IndicatorDialog::_set_external_input_value(const ExternalInputEntry& entry, const QVariant& value) {
    try {
        const QString type = input_type(entry.spec);
        if (type == QLatin1String("int") || type == QLatin1String("float")) {
            // Only numbers go in, unconverted; the spin box keeps them in its range. A fraction given
            // to a whole-number input is cut toward zero, as the plug-in's own int() would.
            const int id = value.typeId();
            // The test is on the stored type, so a text such as "14" is turned away although it
            // would convert; a bool passes and counts as 1 or 0.
            const bool number = id == QMetaType::Int || id == QMetaType::LongLong || id == QMetaType::UInt ||
                                id == QMetaType::ULongLong || id == QMetaType::Double || id == QMetaType::Float ||
                                id == QMetaType::Bool;
            if (!number) return;
            if (auto* spin = qobject_cast<WholeSpinBox*>(entry.widget)) {
                const double d = value.toDouble();
                if (!std::isfinite(d)) return;
                // Converting a double outside int's range is undefined, so the clamp must come
                // before the cast: 14.9 gives 14, -2.7 gives -2 and 1e12 gives 2147483647. NaN has
                // to be gone by now, since clamping would not remove it.
                const double clamped = std::clamp(std::trunc(d), double(std::numeric_limits<int>::min()),
                                                  double(std::numeric_limits<int>::max()));
                spin->setValue(int(clamped));
            } else if (auto* dspin = qobject_cast<DecimalSpinBox*>(entry.widget)) {
                dspin->setValue(value.toDouble());
            }
            return;
        }
        if (type == QLatin1String("bool")) {
            qobject_cast<QCheckBox*>(entry.widget)->setChecked(plugin_truth(value));
            return;
        }
        if (is_combo_type(type)) {
            auto* combo = qobject_cast<QComboBox*>(entry.widget);
            const QString text = plugin_text(value);
            // The match is on the shown text and minds case, so "Close" does not find "close" and
            // is appended as an item of its own.
            int index = combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
            if (index < 0) {
                combo->addItem(text);
                index = combo->count() - 1;
            }
            combo->setCurrentIndex(index);
            return;
        }
        if (type == QLatin1String("color")) {
            const QColor colour(plugin_text(value));
            if (!colour.isValid() || !entry.color_key) return;
            // Reading takes the colour from this cache; the style sheet only shows it. The
            // button's colour name has no alpha, so "#802196F3" is painted as "#2196f3" while the
            // cache keeps the transparency.
            _color_cache[*entry.color_key] = colour;
            entry.widget->setStyleSheet(QStringLiteral("background-color: ") + colour.name());
            return;
        }
        // A saved text is the plug-in's value: never translated.
        if (auto* edit = qobject_cast<QLineEdit*>(entry.widget)) edit->setText(plugin_text(value));
    } catch (...) {
        // Every exception ends here, so a value that fails to convert is logged and never reaches
        // the caller.
        log_caught_failure("IndicatorDialog::_set_external_input_value");
        // The input keeps what it showed.
    }
}

}  // namespace tessaro::indicators
