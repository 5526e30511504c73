#pragma once
// The strategy builder: the modal dialog in which the user sets a custom strategy's order and
// risk inputs, composes its entry and exit rules in a table, sees them as a logic map, and
// confirms. The opener reads `get_config` and `get_realtime_ui_update` after an acceptance only.
//
// The rules table is the one store of the rules while the dialog is open; the logic map is
// rebuilt from it, never updated in place.

#include "strategy/builder_converter.h"
#include "strategy/strategy_config.h"
#include "support/json.h"

#include <QDialog>
#include <QPersistentModelIndex>
#include <QString>

#include <memory>
#include <optional>
#include <utility>

class QCheckBox;
class QDoubleSpinBox;
class QFrame;
class QLabel;
class QLayout;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTableWidget;
class QTableWidgetItem;
class QTimer;
class QVBoxLayout;
class QWidget;

namespace tessaro {

class RefusalLine;
class StrategyBuilderOwner;
class WholeSpinBox;

class CustomStrategyDialog : public QDialog {
    Q_OBJECT

public:
    // `parent` is the opening window (it may be null); `config` the stored record to show, null
    // or an empty object for a new strategy; `realtime_ui_update` the stored choice of the
    // strategy (none: ticked). A record the loader refuses opens the dialog with its defaults
    // and a warning that names the fault.
    explicit CustomStrategyDialog(StrategyBuilderOwner* parent = nullptr, const json::Value* config = nullptr,
                                  std::optional<bool> realtime_ui_update = std::nullopt);
    ~CustomStrategyDialog() override;

    // ---- converter and money fields ----
    std::shared_ptr<BuilderConverter> _get_currency_converter(StrategyBuilderOwner* parent) const;
    // The field text of a USD amount in the display currency, "." as decimal point; "0" on a
    // failing converter.
    QString _currency_input_text(std::optional<double> usd_value) const;
    // Text (in the field's own decimal mark) and tooltip of a money field; a failing `format`
    // propagates and leaves the field as it was.
    void _update_sl_input(double usd_value);
    void _update_tp_input(double usd_value);
    void _update_trailing_input(double usd_value);
    // The fields read back in USD; never fail (0.0, or 10.0 for the trailing distance).
    double get_usd_sl() const;
    double get_usd_tp() const;
    double get_usd_trailing() const;
    // Adopts the owner's converter and currency and rewrites the three fields in it.
    void refresh_currency();
    // "7", "7.25", "1.50", "2.5e+06"; fails with tessaro::Error for a value that is not finite.
    static QString smart_float(double v);

    // ---- rules area and logic map ----
    void _toggle_rule_view(bool checked);
    QString _rule_text(int row, int col, const QString& default_ = {}) const;
    QString _rule_summary_text(int row) const;
    QFrame* _make_logic_connector(const QString& logic) const;
    QPushButton* _make_rule_card(int row, const QString& rule_type);
    QLabel* _make_output_card(const QString& rule_type, const QString& action) const;
    void _select_rule_from_map(int row);
    // The (type, group) a rule with these cells belongs to, as the map and the strategy group
    // rules: the type trimmed and in lower case, the group trimmed, "default" when empty.
    static std::pair<QString, QString> _group_key(const QString& type, const QString& group);
    std::pair<QString, QString> _row_group_key(int row) const;
    // The actions of the rows of one group key, in lower case, each once, in table order.
    QStringList _group_actions(const std::pair<QString, QString>& key) const;
    // The name of a group of `type` named after `action` that holds no other action: the action
    // itself, else the action followed by 2, 3 ...
    QString _free_group_name(const QString& type, const QString& action) const;
    void refresh_rule_minimap();
    void _schedule_rule_minimap_refresh();
    void _reset_rule_map_body();
    static void _clear_layout_widgets(QLayout* layout);

    // ---- rule actions, help and result ----
    void remove_rule();
    void duplicate_rule();
    void show_help();
    bool get_realtime_ui_update() const;
    // Accepts once every typed field's text stands and the strategy passes the check it is put
    // in force by (with the owner's plug-ins); a text a field refuses keeps the builder open with
    // that field selected, a strategy the check refuses with the refusal in the line and its rule
    // selected, so that nothing built is lost once the builder has closed.
    void on_ok_clicked();

    // ---- rules and configuration ----
    // Opens the rule editor; a confirmed rule is appended as a row.
    void add_rule();
    void import_json();
    void export_json();
    // Checks the whole record first (tessaro::Error naming the fault) and only then sets the
    // inputs and rows; ends with one map rebuild.
    void load_strategy_config(const json::Value& config);
    StrategyConfig get_config() const;
    // One rule appended as a row of twelve text cells.
    void _append_rule_row(const StrategyRule& rule);
    // The `Per` cell of a stored list: "@json:" for plug-in outputs, else "14.0, 2.5".
    QString _stored_params_text(const std::optional<RuleParams>& params, const std::optional<QString>& indicator) const;
    // The note the rule editor writes for `row`'s cells as they stand: their numbers in the forms
    // the editor writes them, a cell whose numbers the rule refuses as it was typed.
    QString _editor_note(int row) const;
    // One row as a rule, its numbers read by the rule of the typed numbers; fails with the refusal
    // of the first cell the rule refuses (tessaro::Error).
    StrategyRule _read_rule_row(int row) const;
    // The first cell of `row` whose numbers the rule refuses: its column and the refusal.
    std::optional<std::pair<int, QString>> _refused_rule_cell(int row) const;
    // A cell the rule refuses in any row is told and given back (the table shown, the cell's
    // editor open on its text); true then, false when every row reads.
    bool _refuse_rule_cells();
    // The strategy as the table and the inputs hold it, checked as it will be put in force; a
    // refusal is told in the line, naming the rule, whose row is selected; true then.
    bool _refuse_invalid_strategy();

    json::Document config;
    StrategyBuilderOwner* parent = nullptr;
    std::shared_ptr<BuilderConverter> converter;
    QString display_currency;

    QCheckBox* time_limit_checkbox = nullptr;
    QDoubleSpinBox* min_minutes_input = nullptr;
    QDoubleSpinBox* max_minutes_input = nullptr;
    WholeSpinBox* max_positions_input = nullptr;
    QDoubleSpinBox* lot_size_input = nullptr;

    QLineEdit* sl_input = nullptr;
    QLabel* currency_sl_label = nullptr;
    QLineEdit* tp_input = nullptr;
    QLabel* currency_tp_label = nullptr;
    QCheckBox* trailing_sl_checkbox = nullptr;
    QLineEdit* trailing_distance_input = nullptr;
    QLabel* currency_trailing_label = nullptr;

    QPushButton* rule_view_toggle = nullptr;
    QTableWidget* rules_table = nullptr;
    QStackedWidget* rule_view_stack = nullptr;
    QWidget* rule_map_page = nullptr;
    QScrollArea* rule_map_scroll = nullptr;
    QWidget* rule_map_body = nullptr;
    QVBoxLayout* rule_map_layout = nullptr;

    QPushButton* add_rule_btn = nullptr;
    QPushButton* remove_rule_btn = nullptr;
    QPushButton* duplicate_rule_btn = nullptr;
    QPushButton* help_btn = nullptr;
    QPushButton* import_btn = nullptr;
    QPushButton* export_btn = nullptr;
    QCheckBox* realtime_ui_update_checkbox = nullptr;
    QPushButton* ok_button = nullptr;
    QPushButton* cancel_button = nullptr;

    // The form's refusals, between the order inputs and the rules: a field's, or a cell's.
    RefusalLine* refusal_line = nullptr;

    int _selected_rule_map_row = -1;
    QTimer* _rule_minimap_timer = nullptr;
    // Map rebuilds so far (the benchmarks count them).
    int _rule_map_refreshes = 0;

private:
    void _build_config_group(QVBoxLayout* main_layout);
    void _build_rules_area(QVBoxLayout* main_layout);
    void _build_actions(QVBoxLayout* main_layout, std::optional<bool> realtime_ui_update);
    void _apply_config(const StrategyConfig& config);
    // The parameters `indicator` takes: a built-in's, a loaded plug-in's; none when unknown.
    std::optional<int> _parameter_count(const QString& indicator) const;
    QString _rule_cell_name(int row, int col) const;
    // Reads the numbers of one cell (`Per 1`, `Info 2` or `Per 2`) of `row` into `rule`.
    void _read_number_cell(int row, int col, StrategyRule& rule) const;
    // A cell edited: its row's refusal told, or a refusal told over it taken away once it reads.
    void _on_rule_cell_changed(QTableWidgetItem* item);

    // The cell whose refusal the refusal line tells; invalid when it tells none. Set through
    // `_set_refused_cell`, which has the table draw it framed.
    QPersistentModelIndex _refused_cell;
    void _set_refused_cell(const QModelIndex& index);
    // The cell the trader is editing in place, and the editor's note for its row's cells as they
    // stood when the edit began: a Note still holding it follows the edited cells; Preview follows
    // them whatever the Note holds.
    QPersistentModelIndex _edited_cell;
    QString _note_at_edit;
    void _on_cell_edit_begins(const QModelIndex& index);
    void _follow_editor_note(const QTableWidgetItem& edited);
    // The text the editor writes for a parameter cell of `indicator` (its numbers read), or the
    // cell as typed when the rule refuses them.
    QString _editor_params_text(int row, int col, const QString& indicator) const;
    // The check's refusal while the line tells it: told again, or taken away, as the rules change.
    QString _strategy_refusal;
    void _recheck_strategy_refusal();
    QLineEdit* _make_money_field(const char* name);
    // The money fields take the decimals of the display currency, and their placeholders show
    // what an empty field holds at those decimals (none, or 10 USD for the trailing distance).
    void _take_currency_decimals();
    // The refusals of a typed field, told in the refusal line over the value it took back.
    template <typename Field>
    Field* _told_refusals(Field* field);
    QLabel* _make_currency_label() const;
    void _update_money_input(QLineEdit* field, double usd_value);
    double _read_money(const QLineEdit* field, double on_empty, double on_failure) const;
};

}  // namespace tessaro
