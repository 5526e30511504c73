#pragma once
// The modal settings dialog of one indicator: the fixed form of a built-in type (or a plug-in's
// parameter form, which the plug-in indicators install), its colour fields, filling it from a
// configuration, and the configuration record it gives back.

#include "indicators/ordered_config.h"

#include <QColor>
#include <QVariant>
#include <QDialog>
#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

class QComboBox;
class QFormLayout;
class QPushButton;
class QVBoxLayout;

namespace tessaro {
class DecimalSpinBox;
class RefusalLine;
class WholeSpinBox;
}  // namespace tessaro

namespace tessaro::indicators {

class IndicatorDialog;

// Builds a plug-in's parameter form into the dialog when `parent` offers the upper-case name as a
// loaded plug-in, and says whether it did; may fail with tessaro::Error. Without a builder every
// dialog takes the built-in form.
using ExternalFormBuilder = std::function<bool(IndicatorDialog& dialog, QWidget* parent, QVBoxLayout* layout,
                                               QFormLayout* form)>;
void set_external_form_builder(ExternalFormBuilder builder);

// Runs a dialog modally and gives exec()'s result; tests install one that answers at once.
using DialogRunner = std::function<int(IndicatorDialog& dialog)>;
void set_dialog_runner(DialogRunner runner);
int run_dialog(IndicatorDialog& dialog);

class IndicatorDialog : public QDialog {
public:
    explicit IndicatorDialog(const QString& indicator, QWidget* parent = nullptr);

    QString indicator;  // the name as given, upper-cased
    // Colour keys in the order they were first registered, with their buttons.
    std::vector<std::pair<QString, QPushButton*>> color_buttons;
    std::map<QString, QColor> _color_cache;
    // Set by a plug-in form: the value of every parameter input, in the plug-in's order.
    std::function<QVariantMap()> _external_values;
    // The text of the error panel when the form could not be built; empty otherwise.
    QString build_error;

    // The typed numbers follow the program's one reading rule: a count takes no mark, a decimal
    // field reads "." and "," alike, and a text outside a field's range is refused by name.
    WholeSpinBox *period_spin = nullptr, *rsi_upper_spin = nullptr, *rsi_lower_spin = nullptr, *fast_spin = nullptr,
             *slow_spin = nullptr, *signal_spin = nullptr, *kp_spin = nullptr, *dp_spin = nullptr,
             *stoch_upper_spin = nullptr, *stoch_lower_spin = nullptr, *tenkan_spin = nullptr, *kijun_spin = nullptr,
             *senkou_spin = nullptr, *bars_spin = nullptr, *wr_upper_spin = nullptr, *wr_lower_spin = nullptr;
    // One decimal, so a saved band width such as 2.5 survives an edit.
    DecimalSpinBox *k_spin = nullptr, *opacity_spin = nullptr, *mult_spin = nullptr;
    QComboBox *pivot_type_combo = nullptr, *pivot_timeframe_combo = nullptr;
    QPushButton *confirm_button = nullptr, *cancel_button = nullptr;
    // The form's refusals, under its fields; none on a form that could not be built.
    RefusalLine* refusal_line = nullptr;

    // ---- plug-in parameter inputs ----
    // One input of a plug-in's form: its widget, the parameter's specification and, for a colour,
    // its key in `_color_cache` ("external::<ID>::<name>").
    struct ExternalInputEntry {
        QWidget* widget = nullptr;
        OrderedConfig spec;
        std::optional<QString> color_key;
    };
    // Present exactly on a plug-in dialog: the inputs by parameter name, in the plug-in's order (a
    // repeated name keeps its first place and the later input).
    std::optional<std::vector<std::pair<QString, ExternalInputEntry>>> _external_inputs;
    QVariant _external_input_value(const ExternalInputEntry& entry) const;
    // Puts a saved value into the input; a value that does not fit leaves it as it was.
    void _set_external_input_value(const ExternalInputEntry& entry, const QVariant& value);
    // ---- end of plug-in parameter inputs ----

    void setup_ui();
    // The confirm (and a plug-in form's OK): accepts once every typed field's text stands; a text a
    // field refuses keeps the dialog open with that field selected.
    void confirm();
    // The line that tells the fields' refusals, under the form in `layout`: a field's refusal
    // stands there, its field framed, until the field's text changes.
    void _place_refusal_line(QVBoxLayout* layout);
    // A field's refusals name it by its label, without the colon.
    WholeSpinBox* _add_spin(QFormLayout* form, const QString& label, int value, int minimum, int maximum, int step = 1);
    DecimalSpinBox* _add_double_spin(QFormLayout* form, const QString& label, double value, double minimum,
                                     double maximum, double step = 0.1, int decimals = 2);
    QPushButton* _add_color(QFormLayout* form, const QString& label, const QString& key,
                            const QString& default_colour = QStringLiteral("red"));
    void _pick_color_for(const QString& key, QPushButton* button);
    void _update_color_buttons();

    // The form as a configuration: `name` and the keys of its type in table order, colours as
    // QColor; none when the form cannot be read.
    std::optional<OrderedConfig> get_config() const;
    // Fills the built-in form; a period that is no whole number is skipped, any other value
    // that cannot be converted fails with tessaro::Error.
    void load_from_config(const OrderedConfig& config);

private:
    // Names the field after its row's label and tells its refusals.
    template <typename Field>
    Field* _add_number_row(QFormLayout* form, const QString& label, Field* field);
    void _add_combo(QFormLayout* form, const QString& label, QComboBox*& member, const QStringList& items,
                    const QString& initial);
    void _show_build_error(const QString& message);
};

}  // namespace tessaro::indicators
