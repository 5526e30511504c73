// The rule rows: removing and duplicating the selected rules, the rule editor, reading the rows
// into a configuration and loading one back, and the JSON import and export.
#include "strategy/builder/custom_strategy_dialog.h"

#include "platform/base/core_log.h"
#include "platform/base/error.h"
#include "platform/base/number_format.h"
#include "strategy/builder/rule_cells.h"
#include "strategy/builder/rule_columns.h"
#include "strategy/builder/rule_editor_dialog.h"
#include "strategy/builder/rule_note.h"
#include "strategy/builder/strategy_builder_owner.h"
#include "strategy/builder/strategy_builder_prompts.h"
#include "strategy/rule_params.h"
#include "strategy/strategy_catalogue.h"
#include "strategy/strategy_plugins.h"
#include "strategy/strategy_validation.h"
#include "support/ui_text.h"
#include "widgets/decimal_field.h"
#include "widgets/refusal_line.h"
#include "widgets/text_cell_delegate.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLineEdit>
#include <QSaveFile>
#include <QPushButton>
#include <QTableWidget>

#include <algorithm>
#include <functional>
#include <set>

namespace tessaro {

namespace {

constexpr const char* JSON_FILTER = "JSON Files (*.json);;All Files (*)";
constexpr double DEFAULT_TRAILING_USD = 10.0;

// Collapses the selected cells to row numbers, since the selection holds one index per cell: four
// selected cells of row 2 give a single 2. The descending order is part of the contract:
// remove_rule walks it forwards and duplicate_rule walks it backwards.
std::set<int, std::greater<>> selected_rows(const QTableWidget& table) {
    std::set<int, std::greater<>> rows;
    for (const QModelIndex& index : table.selectionModel()->selectedIndexes()) rows.insert(index.row());
    return rows;
}


}  // namespace

void CustomStrategyDialog::remove_rule() {
    const auto rows = selected_rows(*rules_table);
    // The map's marked rule follows its row: gone with it, or moved up by the rows removed above.
    if (_selected_rule_map_row >= 0) {
        // This runs before any row is removed, while the marked number and the selected ones still
        // refer to the same table. With row 5 marked and rows 7, 3 and 1 going, two lie above it
        // and the mark becomes 3.
        if (rows.count(_selected_rule_map_row))
            _selected_rule_map_row = -1;
        else
            _selected_rule_map_row -= int(std::count_if(rows.begin(), rows.end(),
                                                        [this](int row) { return row < _selected_rule_map_row; }));
    }
    // Largest first, so that each row still to go keeps its number.
    for (int row : rows) rules_table->removeRow(row);
    // A refused cell goes with its row, and so does its refusal.
    if (!_refused_cell.isValid() && refusal_line->refused_field() == rules_table && _strategy_refusal.isEmpty())
        refusal_line->clear_refusal();
    // Removing the offending rule can make the whole strategy valid, so a standing strategy
    // refusal is tested again once the rows are gone.
    _recheck_strategy_refusal();
    refresh_rule_minimap();
}

void CustomStrategyDialog::duplicate_rule() {
    const auto rows = selected_rows(*rules_table);
    if (rows.empty()) {
        strategy_builder_prompts().warning(this, ui_text("Chưa chọn"), ui_text("Vui lòng chọn ít nhất 1 rule để sao chép!"));
        return;
    }
    // Each copy goes below the current last row, so no source row changes its number; the
    // copies follow one another in the order of their sources.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        const int source = *it;
        // Read afresh on each pass because the table grows. With five rows and rows 1 and 3
        // selected, the copies land at 5 and 6.
        const int target = rules_table->rowCount();
        rules_table->insertRow(target);
        for (int column = 0; column < rules_table->columnCount(); ++column) {
            const QTableWidgetItem* item = rules_table->item(source, column);
            // A cell without an item stays without one in the copy. cell_text gives the column's
            // default for a missing item but an empty string for an empty one, so adding a blank
            // item here would change how the copy reads.
            if (!item) continue;
            // The copy takes over the text and the two colours set below; other item data such as
            // tooltips, fonts or flags is not carried over. The table owns the item once setItem
            // has taken it.
            auto* copy = new QTableWidgetItem(item->text());
            copy->setBackground(item->background());
            copy->setForeground(item->foreground());
            rules_table->setItem(target, column, copy);
        }
    }
    refresh_rule_minimap();
    strategy_builder_prompts().information(this, ui_text("Thành công"),
                                           ui_text(QStringLiteral("Đã sao chép %1 rule!").arg(rows.size())));
}

// Turns stored parameters into the text of a parameter cell, the form _read_number_cell later
// reads back. Missing and empty parameters both give an empty cell.
QString CustomStrategyDialog::_stored_params_text(const std::optional<RuleParams>& params,
                                                 const std::optional<QString>& indicator) const {
    if (!params || params->empty()) return {};
    const QString name = indicator.value_or(QString());
    // The local shared pointer keeps the registry alive while a plug-in is looked up in it through
    // a raw pointer.
    const std::shared_ptr<const StrategyPluginRegistry> registry = parent ? parent->external_indicators() : nullptr;
    // The plug-in form also for a plug-in that is off now, so its parameters are never lost.
    const bool plugin = find_strategy_plugin(registry.get(), name) || has_plugin_id_form(name);
    const QString text = stored_params_text(*params, plugin);
    // JSON text goes out whole, because splitting it at its commas and rewriting the pieces as
    // numbers would break it.
    if (text.startsWith(QLatin1String("@json:"))) return text;
    // Each number in the form its cell reads back as that number.
    QStringList items = text.split(QStringLiteral(", "));
    for (QString& item : items) item = cell_number_text(item);
    return items.join(QStringLiteral(", "));
}

// Adds one stored rule as the last row, filling fields that are absent with the builder's
// defaults. _read_rule_row is the way back, so a change in the column order here must be made
// there too.
void CustomStrategyDialog::_append_rule_row(const StrategyRule& rule) {
    const QString tf = rule.tf.value_or(QStringLiteral("M1"));
    const QString indicator = rule.indicator.value_or(QString());
    const QString action = rule.action.value_or(QStringLiteral("random"));
    const bool random = indicator == QLatin1String("RANDOM");
    // The position in this list is the table column. These are columns 0 to 4, and both branches
    // below must add exactly seven more: parameters, condition, second operand, its parameters,
    // action at 9, note at 10 and preview at 11.
    QStringList cells{rule.type.value_or(QStringLiteral("entry")), rule.group.value_or(QStringLiteral("default")),
                      rule.logic.value_or(QStringLiteral("AND")), tf, indicator};
    if (random) {
        // A random rule has no operands, so its four middle cells stay blank. Without a stored
        // note, a rule on M5 gets "Random Entry (M5)".
        const QString note = rule.note ? *rule.note : QStringLiteral("Random Entry (%1)").arg(tf);
        cells << QString() << QString() << QString() << QString() << action << note
              << QStringLiteral("Random | ") + action;
    } else {
        const QString indicator2 = rule.indicator2.value_or(QString());
        QString info2;
        QString per2;
        if (indicator == QLatin1String("CandlePattern")) {
            // A candle rule shows its pattern in the second operand's cell. A record whose pattern
            // is absent or empty falls back to the name held in indicator2.
            info2 = rule.pattern && !rule.pattern->isEmpty() ? *rule.pattern : indicator2;
        } else if (!indicator2.isEmpty()) {
            // A second indicator wins over a number: when the record has both, the value is not
            // shown, and reading the row back gives 0 for it.
            info2 = indicator2;
            per2 = _stored_params_text(rule.params2, rule.indicator2);
        } else {
            info2 = cell_number_text(rule.value.value_or(0.0));
        }
        const QString note = rule.note.value_or(QString());
        // The action cell shows "random" when the action is absent, but the preview is prefixed
        // only by an action really stored. Action "buy" with note "dip" previews as "buy | dip";
        // without an action the preview is just "dip".
        const bool has_action = rule.action && !rule.action->isEmpty();
        cells << _stored_params_text(rule.params, rule.indicator) << rule.condition.value_or(QString()) << info2
              << per2 << action << note << (has_action ? *rule.action + QStringLiteral(" | ") + note : note);
    }
    const int row = rules_table->rowCount();
    rules_table->insertRow(row);
    for (int column = 0; column < cells.size(); ++column)
        rules_table->setItem(row, column, new QTableWidgetItem(cells[column]));
}

void CustomStrategyDialog::add_rule() {
    try {
        // The editor is built inside the try, so a failure while constructing it is told in the
        // same way as one raised while it is open.
        RuleEditorDialog editor(*this);
        strategy_builder_prompts().exec(editor);
    } catch (const Error& e) {
        log_caught_failure("showing a plug-in rule's parameters");
        // A plug-in whose parameters cannot be shown must say so rather than close the editor.
        strategy_builder_prompts().warning(this, ui_text("Lỗi"), e.message());
    }
}

void CustomStrategyDialog::load_strategy_config(const json::Value& record) {
    // An empty record is ignored without a word, which is why import_json tests for one itself
    // before calling.
    if (is_empty_value(record)) return;
    // Checked whole before any input changes, so a refused record leaves the builder as it was.
    _apply_config(StrategyConfig::from_json(record));
}

// Replaces the builder's whole state and does not merge: each setting absent from the
// configuration goes to its default, and the current rules are dropped. It checks nothing, so the
// configuration must already have been parsed.
void CustomStrategyDialog::_apply_config(const StrategyConfig& c) {
    lot_size_input->setValue(c.lot_size.value_or(0.01));
    max_positions_input->setValue(c.max_positions.value_or(5));
    _update_sl_input(c.sl_usd.value_or(0.0));
    _update_tp_input(c.tp_usd.value_or(0.0));
    const bool trailing = c.trailing_enabled.value_or(false);
    trailing_sl_checkbox->setChecked(trailing);
    // A stored 0 stays 0; only a distance that is not there takes the default.
    if (trailing) _update_trailing_input(c.trailing_distance.value_or(DEFAULT_TRAILING_USD));
    // With trailing off the distance input is hidden but keeps its previous number; get_config
    // leaves the distance out in that state, so the leftover does not reach a record.
    trailing_distance_input->setVisible(trailing);
    time_limit_checkbox->setChecked(c.time_limit_enabled.value_or(true));
    min_minutes_input->setValue(c.min_minutes.value_or(15.0));
    max_minutes_input->setValue(c.max_minutes.value_or(20.0));
    // Existing rows go first, because _append_rule_row adds below whatever is there and loading
    // twice would otherwise double the rules.
    rules_table->setRowCount(0);
    for (const StrategyRule& rule : c.rules.value_or(std::vector<StrategyRule>{})) _append_rule_row(rule);
    refresh_rule_minimap();
}

namespace {

// First operands that make _editor_note choose the price page. The match is exact, so only these
// lower-case spellings count.
const QStringList PRICE_FIELDS{QStringLiteral("close"), QStringLiteral("open"), QStringLiteral("high"),
                               QStringLiteral("low")};

// The cells a rule's note describes.
bool describes(int column) {
    // The range test relies on the columns from the first operand to the action standing side by
    // side; a column inserted between them would count as described by the note too.
    return column == RULE_COL_TF || (column >= RULE_COL_INFO1 && column <= RULE_COL_ACTION);
}

// The default stands in only for a cell that has no item. A cell cleared to blank gives an empty
// string, so an emptied time frame reads as "" and not as "M1".
QString cell_text(const QTableWidget& table, int row, int col, const QString& default_ = QString()) {
    const QTableWidgetItem* item = table.item(row, col);
    return item ? item->text().trimmed() : default_;
}

}  // namespace

// Gives the number of parameters an indicator takes, which read_params_cell needs to interpret a
// cell. Built-in indicators are looked up first and so win over a plug-in of the same name. No
// value means the count is unknown, which differs from a count of zero.
std::optional<int> CustomStrategyDialog::_parameter_count(const QString& indicator) const {
    if (const IndicatorEntry* entry = find_indicator_config(indicator.toStdString())) return entry->param_count;
    const std::shared_ptr<const StrategyPluginRegistry> registry = parent ? parent->external_indicators() : nullptr;
    if (const StrategyPlugin* plugin = find_strategy_plugin(registry.get(), indicator))
        if (plugin->params && plugin->params->IsArray()) return int(plugin->params->Size());
    return std::nullopt;
}

// Names a cell for refusal messages by its column header, or by the column number counted from 1
// when there is no header: column 7 becomes "8".
QString CustomStrategyDialog::_rule_cell_name(int row, int col) const {
    const QTableWidgetItem* header = rules_table->horizontalHeaderItem(col);
    return rule_cell_name(row, header ? header->text() : QString::number(col + 1));
}

// Reads one number-bearing cell into the rule and throws Error when the text is refused. Both
// _refused_rule_cell and _read_rule_row go through it, so a cell that is flagged and a cell that
// fails to read are judged by the same rules. A column other than the two parameter ones is
// treated as the second operand.
void CustomStrategyDialog::_read_number_cell(int row, int col, StrategyRule& rule) const {
    const QString indicator = cell_text(*rules_table, row, RULE_COL_INFO1);
    // A random rule does not use these cells, so text left in them is neither read nor refused.
    if (indicator == QLatin1String("RANDOM")) return;
    const QString text = cell_text(*rules_table, row, col);
    const QString name = _rule_cell_name(row, col);
    if (col == RULE_COL_PER1) {
        rule.params = read_params_cell(text, name, _parameter_count(indicator), indicator);
    } else if (col == RULE_COL_PER2) {
        // The second parameter cell is read against the indicator named in the second operand, so
        // editing that operand can change whether this cell is accepted.
        const QString indicator2 = cell_text(*rules_table, row, RULE_COL_INFO2);
        rule.params2 = read_params_cell(text, name, _parameter_count(indicator2), indicator2);
    } else if (indicator == QLatin1String("CandlePattern")) {
        // A blank pattern leaves the field unset rather than storing an empty string.
        if (!text.isEmpty()) rule.pattern = text;
    } else {
        // The cell holds either a number or the name of a second indicator. For a name, the value
        // is set to 0 and indicator2 carries the operand.
        const ValueCell value = read_value_cell(text, name);
        rule.value = value.value.value_or(0.0);
        rule.indicator2 = value.indicator2;
    }
}

std::optional<std::pair<int, QString>> CustomStrategyDialog::_refused_rule_cell(int row) const {
    // The row is read into a throwaway rule, as just the success or failure of each read matters.
    // The first refused cell in the order below is reported, even if later ones are bad too.
    StrategyRule scratch;
    for (int col : {RULE_COL_PER1, RULE_COL_INFO2, RULE_COL_PER2}) {
        try {
            _read_number_cell(row, col, scratch);
        } catch (const Error& e) {
            // Passed on: the refusal is what the caller tells.
            return std::pair{col, e.message()};
        }
    }
    return std::nullopt;
}

// Builds a rule from a row, and throws Error if a number cell is refused; get_config catches that
// for each row separately.
StrategyRule CustomStrategyDialog::_read_rule_row(int row) const {
    auto get_item = [&](int col, const QString& default_ = QString()) { return cell_text(*rules_table, row, col, default_); };
    const QString type = get_item(0, QStringLiteral("entry"));
    const QString action_text = get_item(9, QStringLiteral("random"));
    // The action counts only for entry rules, whatever the letter case of the type. This also
    // drops the "random" that _append_rule_row puts in the cell of an exit rule stored without an
    // action.
    const QString action = type.toLower() == QLatin1String("entry") ? action_text : QString();
    StrategyRule rule;
    rule.type = type;
    rule.group = get_item(1, QStringLiteral("default"));
    rule.logic = get_item(2, QStringLiteral("AND"));
    rule.tf = get_item(3, QStringLiteral("M1"));
    const QString indicator = get_item(RULE_COL_INFO1);
    rule.indicator = indicator;
    const QString note = get_item(10);
    if (indicator == QLatin1String("RANDOM")) {
        rule.params = RuleParams{};
        rule.condition = QString();
        rule.params2 = RuleParams{};
        rule.value = 0.0;
        rule.action = action;
        // A blank note is rebuilt from the cells: time frame M5 with action "buy" gives "Random
        // Entry (M5) - BUY".
        rule.note = note.isEmpty() ? QStringLiteral("Random Entry (") + *rule.tf + QStringLiteral(") - ") + action_text.toUpper()
                                   : note;
        return rule;
    }
    // Set beforehand because a candle rule's second operand fills the pattern and leaves the value
    // untouched.
    rule.value = 0.0;
    _read_number_cell(row, RULE_COL_PER1, rule);
    rule.condition = get_item(6);
    _read_number_cell(row, RULE_COL_PER2, rule);
    _read_number_cell(row, RULE_COL_INFO2, rule);
    rule.action = action;
    rule.note = note;
    return rule;
}

// Finds the first row with a refused cell, brings the trader to it and returns true; later refused
// rows wait for the next call. Callers must stop when it returns true.
bool CustomStrategyDialog::_refuse_rule_cells() {
    for (int row = 0; row < rules_table->rowCount(); ++row) {
        const std::optional<std::pair<int, QString>> refused = _refused_rule_cell(row);
        if (!refused) continue;
        const auto [col, message] = *refused;
        rule_view_toggle->setChecked(true);
        rules_table->setCurrentCell(row, col);
        rules_table->setFocus(Qt::OtherFocusReason);
        // The table is passed as the refused field so that remove_rule and _on_rule_cell_changed
        // can later recognise the message as belonging to a cell and take it away.
        refusal_line->tell(message, rules_table);
        _set_refused_cell(rules_table->model()->index(row, col));
        // The cell's editor open on its text, selected: the next key types over it.
        if (QTableWidgetItem* item = rules_table->item(row, col)) rules_table->editItem(item);
        return true;
    }
    return false;
}

void CustomStrategyDialog::_on_rule_cell_changed(QTableWidgetItem* item) {
    if (!item) return;
    _follow_editor_note(*item);
    // This comes before told_here is worked out, because it may itself clear the line, and that
    // changes what refused_field answers.
    _recheck_strategy_refusal();
    const int row = item->row();
    const bool told_here = _refused_cell.isValid() && _refused_cell.row() == row &&
                           refusal_line->refused_field() == rules_table;
    const int changed = item->column();
    // The cells that hold numbers and the operands that decide how their commas read.
    if (changed != RULE_COL_INFO1 && changed != RULE_COL_PER1 && changed != RULE_COL_INFO2 && changed != RULE_COL_PER2) return;
    // The whole row is checked again, not just the changed cell. Correcting the parameters while
    // the second operand is still bad moves the message to that operand, and a bad edit in another
    // row takes the line over.
    if (const std::optional<std::pair<int, QString>> refused = _refused_rule_cell(row)) {
        const auto [col, message] = *refused;
        refusal_line->tell(message, rules_table);
        // The mark moves together with the message. A good edit in a different row leaves both
        // alone, since told_here requires the refused cell to be in the edited row.
        _set_refused_cell(rules_table->model()->index(row, col));
    } else if (told_here) {
        refusal_line->clear_refusal();
        _set_refused_cell(QModelIndex());
    }
}

// Rewrites a parameter cell the way the editor would word it, so that a note made from the cells
// can match one the editor wrote.
QString CustomStrategyDialog::_editor_params_text(int row, int col, const QString& indicator) const {
    const QString text = cell_text(*rules_table, row, col);
    RuleParams params;
    try {
        params = read_params_cell(text, _rule_cell_name(row, col), _parameter_count(indicator), indicator);
    } catch (const Error&) {
        // Passed on: the builder's line tells the cell's refusal; the note shows what the cell
        // holds until it reads.
        return text;
    }
    const std::shared_ptr<const StrategyPluginRegistry> registry = parent ? parent->external_indicators() : nullptr;
    if (find_strategy_plugin(registry.get(), indicator) || has_plugin_id_form(indicator)) return json_params_text(params);
    // The editor's inputs: a whole-number box for a whole default, a decimal box for a real one.
    const IndicatorEntry* entry = find_indicator_config(indicator.toStdString());
    QStringList texts;
    for (std::size_t i = 0; i < params.size(); ++i) {
        const std::optional<double> number = parse_finite_number(params[i]);
        // The count guards the access to the indicator's stored defaults. Parameters beyond it,
        // non-numeric ones and those of an unknown indicator keep their own text.
        if (number && entry && i < std::size_t(entry->param_count)) {
            const bool whole = std::holds_alternative<int>(entry->params_storage[i].default_);
            // A whole default cuts off any fraction: 14.7 is written as "14".
            texts << (whole ? QString::number(static_cast<long long>(*number))
                            : QString::fromStdString(format_float_repr(*number)));
        } else {
            texts << param_element_text(params[i]);
        }
    }
    return texts.join(QLatin1Char(','));
}

// Composes the note the editor would give this row from its present cells, without changing
// anything. Mode picks the editor page: 0 compares with a number, 1 to 3 with another operand, 4
// is a candle pattern and 5 is random.
QString CustomStrategyDialog::_editor_note(int row) const {
    auto get_item = [&](int col, const QString& default_ = QString()) { return cell_text(*rules_table, row, col, default_); };
    RuleNoteCells note;
    note.rule_type = get_item(RULE_COL_TYPE, QStringLiteral("entry"));
    note.action = note.rule_type == QLatin1String("entry") ? get_item(RULE_COL_ACTION, QStringLiteral("random")) : QString();
    note.tf = get_item(RULE_COL_TF, QStringLiteral("M1"));
    const QString info1 = get_item(RULE_COL_INFO1);
    const QString condition = get_item(RULE_COL_CONDITION);
    const QString info2 = get_item(RULE_COL_INFO2);
    if (info1 == QLatin1String("RANDOM")) {
        note.mode = 5;
    } else if (info1 == QLatin1String("CandlePattern")) {
        note.mode = 4;
        note.data = {info1, QString(), condition, info2, QString()};
    } else {
        // What the second operand is decides the editor's page the row reads as.
        std::optional<QString> value_text;
        try {
            const ValueCell value = read_value_cell(info2, _rule_cell_name(row, RULE_COL_INFO2));
            // value_text stays unset when the cell names an indicator, and that is what selects
            // between the number page and the operand pages below.
            if (!value.indicator2) value_text = QString::fromStdString(format_float_repr(value.value.value_or(0.0)));
        } catch (const Error&) {
            // Passed on: the builder's line tells the cell's refusal; the note shows it as typed.
            value_text = info2;
        }
        if (value_text) {
            note.mode = 0;
            note.data = {info1, _editor_params_text(row, RULE_COL_PER1, info1), condition, *value_text, QString()};
        } else {
            // The price test comes first, so "close" with a cross_ condition is mode 3, not 2.
            // Another first operand gives 2 with such a condition and 1 with any other.
            note.mode = PRICE_FIELDS.contains(info1) ? 3
                        : condition.startsWith(QLatin1String("cross_")) ? 2
                                                                         : 1;
            note.data = {info1, _editor_params_text(row, RULE_COL_PER1, info1), condition, info2,
                         _editor_params_text(row, RULE_COL_PER2, info2)};
        }
    }
    return rule_note_text(note);
}

// Takes a snapshot of the note the row's cells imply before the edit. It must run before the new
// text is stored, since _follow_editor_note compares the row's note with this snapshot.
void CustomStrategyDialog::_on_cell_edit_begins(const QModelIndex& index) {
    _edited_cell = index;
    _note_at_edit = describes(index.column()) ? _editor_note(index.row()) : QString();
}

void CustomStrategyDialog::_follow_editor_note(const QTableWidgetItem& edited) {
    const int row = edited.row();
    // Changes that do not come from the cell whose edit was opened, such as rows filled by code,
    // leave note and preview as they are.
    if (!_edited_cell.isValid() || _edited_cell.row() != row || _edited_cell.column() != edited.column()) return;
    // Reset before any text is set below, so that a change raised by those writes finds no open
    // edit and stops at the test above.
    _edited_cell = QPersistentModelIndex();
    if (!describes(edited.column())) return;
    const QString written = _editor_note(row);
    // Preview describes the cells, whoever wrote the note.
    if (QTableWidgetItem* preview = rules_table->item(row, RULE_COL_PREVIEW)) {
        if (preview->text() != written) preview->setText(written);
    } else {
        rules_table->setItem(row, RULE_COL_PREVIEW, new QTableWidgetItem(written));
    }
    // A note the trader wrote is theirs; only the one written for the cells before follows them.
    QTableWidgetItem* note = rules_table->item(row, RULE_COL_NOTE);
    // If the note equalled the snapshot, it was the cells' own description and is replaced; any
    // other wording stays. A row without a note item gets none.
    if (note && note->text() == _note_at_edit && note->text() != written) note->setText(written);
}

void CustomStrategyDialog::_set_refused_cell(const QModelIndex& index) {
    // An invalid index clears the mark. The index is kept even when the table uses another
    // delegate, because _on_rule_cell_changed depends on it as well as the painting.
    _refused_cell = index;
    if (auto* cells = dynamic_cast<TextCellDelegate*>(rules_table->itemDelegate())) cells->set_refused_cell(index);
}

bool CustomStrategyDialog::_refuse_invalid_strategy() {
    const std::shared_ptr<const StrategyPluginRegistry> plugins = parent ? parent->external_indicators() : nullptr;
    // get_config leaves unreadable rows out, so refused cells have to be dealt with before this
    // check; otherwise it would judge a shorter list of rules.
    const StrategyValidation validation = validate_custom_strategy_config(get_config(), plugins.get());
    if (validation.ok) return false;
    QString message = ui_text("Cấu hình chiến lược chưa hợp lệ hoặc chưa có Rule.");
    if (const QString detail = validation_detail(validation); !detail.isEmpty())
        message += QLatin1Char('\n') + ui_text(detail);
    // The refusal now concerns a rule or the strategy as a whole, so an earlier mark on a single
    // cell is taken off.
    _set_refused_cell(QModelIndex());
    if (validation.bad_rule && *validation.bad_rule <= rules_table->rowCount()) {
        // Every row reads at the confirm, so the rule's number is its row's.
        rule_view_toggle->setChecked(true);
        // Rules are numbered from 1 and rows from 0: bad rule 3 selects row 2.
        rules_table->selectRow(*validation.bad_rule - 1);
        rules_table->setFocus(Qt::OtherFocusReason);
        refusal_line->tell(message, rules_table);
    } else {
        refusal_line->tell(message);
    }
    // The exact text is remembered, since _recheck_strategy_refusal compares it with the line to
    // tell whether its message is still showing.
    _strategy_refusal = message;
    return true;
}

void CustomStrategyDialog::_recheck_strategy_refusal() {
    if (_strategy_refusal.isEmpty()) return;
    // Told over by another refusal, or taken away: no longer the check's to follow.
    if (refusal_line->text() != _strategy_refusal) {
        _strategy_refusal.clear();
        return;
    }
    const std::shared_ptr<const StrategyPluginRegistry> plugins = parent ? parent->external_indicators() : nullptr;
    // The message goes away only when the whole strategy passes. If a different fault remains, the
    // old wording stays until the next full check.
    if (validate_custom_strategy_config(get_config(), plugins.get()).ok) {
        refusal_line->clear_refusal();
        _strategy_refusal.clear();
    }
}

StrategyConfig CustomStrategyDialog::get_config() const {
    StrategyConfig c;
    c.lot_size = lot_size_input->value();
    c.max_positions = max_positions_input->value();
    c.sl_usd = get_usd_sl();
    c.tp_usd = get_usd_tp();
    c.trailing_enabled = trailing_sl_checkbox->isChecked();
    // The distance is recorded only with trailing on. Loading such a record with trailing off
    // leaves the distance input untouched.
    if (*c.trailing_enabled) c.trailing_distance = get_usd_trailing();
    c.time_limit_enabled = time_limit_checkbox->isChecked();
    c.min_minutes = min_minutes_input->value();
    c.max_minutes = max_minutes_input->value();
    std::vector<StrategyRule> rules;
    for (int row = 0; row < rules_table->rowCount(); ++row) {
        // The try is inside the loop so that one refused row costs only itself. After a skipped
        // row, the rules in the record no longer line up with the table's row numbers.
        try {
            rules.push_back(_read_rule_row(row));
        } catch (const Error&) {
            log_caught_failure("reading a strategy rule row");
            // A row that cannot be read stays out of the record; the others still count. The
            // confirm and the export refuse such a row by its cell first.
        }
    }
    c.rules = std::move(rules);
    return c;
}

void CustomStrategyDialog::import_json() {
    const QString path = strategy_builder_prompts().open_file_name(this, QStringLiteral("Import config JSON"),
                                                                   QString::fromLatin1(JSON_FILTER));
    // An empty path means no file was chosen, which is not an error and ends without a message.
    if (path.isEmpty()) return;
    try {
        QFile file(path);
        // A file that cannot be opened is turned into an Error, so that opening, parsing and
        // loading failures all end in the one handler below.
        if (!file.open(QIODevice::ReadOnly)) throw Error(file.errorString());
        const QByteArray bytes = file.readAll();
        const json::Document doc = json::parse(std::string_view(bytes.constData(), std::size_t(bytes.size())));
        // An empty or false document would load nothing; say so instead of reporting success.
        if (is_empty_value(doc)) throw Error(QString::fromUtf8("tệp không chứa cấu hình"));
        // The record is parsed in full before the first input changes, so a failure here leaves
        // the current strategy in place.
        load_strategy_config(doc);
    } catch (const Error& e) {
        log_caught_failure("importing a strategy from JSON");
        strategy_builder_prompts().critical(this, ui_text("Lỗi"), ui_text(QString::fromUtf8("Không thể import JSON: ") + e.message()));
        return;
    }
    strategy_builder_prompts().information(this, ui_text("Import"), ui_text("Import cấu hình thành công."));
}

void CustomStrategyDialog::export_json() {
    // A file holds only what was typed and read: a cell the rule refuses is told instead.
    if (_refuse_rule_cells()) return;
    // The configuration is taken before the file prompt, right after its cells were checked, so
    // what is written is what was checked.
    const json::Document doc = get_config().to_json();
    const QString path = strategy_builder_prompts().save_file_name(this, QStringLiteral("Export config JSON"),
                                                                   QString::fromLatin1(JSON_FILTER));
    if (path.isEmpty()) return;
    try {
        const std::string text = json::write(doc, json::indented(2, false));
        // Written beside the target and renamed over it, so a failed write keeps the old file.
        QSaveFile file(path);
        // A short write counts as a failure, just like a failed open or commit. The target is
        // replaced only by commit, so throwing before it discards the new data.
        if (!file.open(QIODevice::WriteOnly) || file.write(text.data(), qint64(text.size())) != qint64(text.size()) ||
            !file.commit())
            throw Error(file.errorString());
    } catch (const Error& e) {
        log_caught_failure("exporting a strategy to JSON");
        strategy_builder_prompts().critical(this, ui_text("Lỗi"), ui_text(QString::fromUtf8("Không thể export JSON: ") + e.message()));
        return;
    }
    strategy_builder_prompts().information(this, ui_text("Export"), ui_text("Export cấu hình thành công."));
}

}  // namespace tessaro
