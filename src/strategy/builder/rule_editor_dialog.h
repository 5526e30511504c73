#pragma once
// The rule editor the builder's add-rule button opens: general settings, six condition pages
// with their parameter rows, the action, and the confirmation that appends one row to the
// builder's rules table. Built in the constructor and run by the caller, so tests drive it
// without a modal loop. It keeps the plug-in registry it was opened with.

#include "strategy/strategy_plugins.h"
#include "support/json.h"

#include <QDialog>
#include <QList>
#include <QStringList>

#include <memory>
#include <optional>
#include <string>

class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLayout;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class QWidget;

namespace tessaro {

class CustomStrategyDialog;
class DecimalSpinBox;
class RefusalLine;

class RuleEditorDialog : public QDialog {
    Q_OBJECT

public:
    // Fails with tessaro::Error when a parameter row cannot be built.
    explicit RuleEditorDialog(CustomStrategyDialog& builder);

    static void clear_layout(QLayout* layout);
    const StrategyPlugin* external_meta_for(const QString& indicator_name) const;
    // One input for a plug-in parameter specification; fails with tessaro::Error naming the key
    // whose value does not convert.
    static QWidget* strategy_param_widget(const json::Value& param);
    // The widget's value as compact JSON ("14", "2.5", "true", "\"close\""), "null" for a widget
    // of another kind.
    static std::string strategy_widget_value(const QWidget* widget);
    QString serialize_strategy_params(const QString& indicator_name, const QList<QWidget*>& widgets) const;
    void refresh_params(const QString& indicator_name, QHBoxLayout* layout_obj, QList<QWidget*>& input_list);
    void toggle_action_visibility();
    // Appends the rule once every typed field's text stands.
    void on_confirm();

    CustomStrategyDialog& builder;
    std::shared_ptr<const StrategyPluginRegistry> external_registry;
    QStringList external_all;
    QStringList external_overlay;
    QStringList external_oscillator;

    QVBoxLayout* main_v_layout = nullptr;
    QGroupBox* basic_group = nullptr;
    QComboBox* type_cb = nullptr;
    QComboBox* group_cb = nullptr;
    QComboBox* logic_cb = nullptr;
    QComboBox* tf_cb = nullptr;
    QGroupBox* cond_group = nullptr;
    QComboBox* mode_cb = nullptr;
    QStackedWidget* stack = nullptr;
    QGroupBox* act_group = nullptr;
    QLabel* action_label = nullptr;
    QComboBox* action_cb = nullptr;
    QPushButton* ok_btn = nullptr;
    // The editor's refusals, above its confirm.
    RefusalLine* refusal_line = nullptr;

    QComboBox* ind0 = nullptr;
    QComboBox* cond0 = nullptr;
    QDoubleSpinBox* val0 = nullptr;
    QComboBox* ind1A = nullptr;
    QComboBox* cond1 = nullptr;
    QComboBox* ind1B = nullptr;
    QComboBox* ind2A = nullptr;
    QComboBox* cond2 = nullptr;
    QComboBox* ind2B = nullptr;
    QComboBox* price_cb = nullptr;
    QComboBox* cond3 = nullptr;
    QComboBox* ind3 = nullptr;
    QComboBox* pattern_cb = nullptr;
    QLabel* m5_label = nullptr;

    QHBoxLayout* p0_lay = nullptr;
    QHBoxLayout* p1A_lay = nullptr;
    QHBoxLayout* p1B_lay = nullptr;
    QHBoxLayout* p2A_lay = nullptr;
    QHBoxLayout* p2B_lay = nullptr;
    QHBoxLayout* p3_lay = nullptr;
    QList<QWidget*> p0_inps;
    QList<QWidget*> p1A_inps;
    QList<QWidget*> p1B_inps;
    QList<QWidget*> p2A_inps;
    QList<QWidget*> p2B_inps;
    QList<QWidget*> p3_inps;

private:
    // A number field under the program's decimal rule, whose refusals name it `name`.
    DecimalSpinBox* _decimal_box(const QString& name);
    // Names a number field for its refusals and tells them.
    template <typename Field>
    void _name_field(Field* field, const QString& name);
    // The group a confirmed rule goes to: the typed one, or for an entry rule whose action differs
    // from one its group already holds, a group of its own if the trader takes it; none when the
    // question was closed unanswered.
    std::optional<QString> _confirmed_group(const QString& rule_type, const QString& action);
    void _read_plugin_snapshot();
    void _build_condition_pages();
    // A selector's refresh: a parameter row that cannot be built shows why.
    void _refresh_from_selector(const QString& indicator_name, QHBoxLayout* layout_obj, QList<QWidget*>& input_list);
};

}  // namespace tessaro
