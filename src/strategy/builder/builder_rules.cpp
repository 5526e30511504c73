// The rule rows: removing and duplicating the selected rules, and the configuration methods the
// builder needs until the strategy configuration's own code lands.
#include "strategy/builder/custom_strategy_dialog.h"

#include "platform/base/error.h"
#include "platform/base/number_format.h"
#include "strategy/builder/strategy_builder_prompts.h"
#include "support/ui_text.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLineEdit>
#include <QSaveFile>
#include <QSpinBox>
#include <QTableWidget>

#include <functional>
#include <set>

namespace tessaro {

namespace {

constexpr const char* JSON_FILTER = "JSON Files (*.json);;All Files (*)";
constexpr double DEFAULT_TRAILING_USD = 10.0;

std::set<int, std::greater<>> selected_rows(const QTableWidget& table) {
    std::set<int, std::greater<>> rows;
    for (const QModelIndex& index : table.selectionModel()->selectedIndexes()) rows.insert(index.row());
    return rows;
}

QStringList split_params(const QString& text) {
    QStringList out;
    if (text.trimmed().isEmpty()) return out;
    for (const QString& part : text.split(QLatin1Char(','))) out << part.trimmed();
    return out;
}

// A value that is missing or zero takes the default.
double nonzero_or(std::optional<double> value, double fallback) { return value && *value != 0.0 ? *value : fallback; }

}  // namespace

void CustomStrategyDialog::remove_rule() {
    // Largest first, so that each row still to go keeps its number.
    for (int row : selected_rows(*rules_table)) rules_table->removeRow(row);
    refresh_rule_minimap();
}

void CustomStrategyDialog::duplicate_rule() {
    const auto rows = selected_rows(*rules_table);
    if (rows.empty()) {
        strategy_builder_prompts().warning(this, ui_text("Chưa chọn"), ui_text("Vui lòng chọn ít nhất 1 rule để sao chép!"));
        return;
    }
    // Each copy goes below the current last row, so no source row changes its number.
    for (int source : rows) {
        const int target = rules_table->rowCount();
        rules_table->insertRow(target);
        for (int column = 0; column < rules_table->columnCount(); ++column) {
            const QTableWidgetItem* item = rules_table->item(source, column);
            if (!item) continue;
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

void CustomStrategyDialog::_append_rule_row(const StrategyRule& rule) {
    const QString tf = rule.tf.value_or(QStringLiteral("M1"));
    const QString indicator = rule.indicator.value_or(QString());
    const QString action = rule.action.value_or(QStringLiteral("random"));
    const bool random = indicator == QLatin1String("RANDOM");
    QStringList cells{rule.type.value_or(QStringLiteral("entry")), rule.group.value_or(QStringLiteral("default")),
                      rule.logic.value_or(QStringLiteral("AND")), tf, indicator};
    if (random) {
        const QString note = rule.note && !rule.note->isEmpty() ? *rule.note : QStringLiteral("Random Entry (%1)").arg(tf);
        cells << QString() << QString() << QString() << QString() << action << note
              << QStringLiteral("Random | ") + action;
    } else {
        const QString indicator2 = rule.indicator2.value_or(QString());
        QString info2;
        if (indicator == QLatin1String("CandlePattern"))
            info2 = rule.pattern && !rule.pattern->isEmpty() ? *rule.pattern : indicator2;
        else
            info2 = !indicator2.isEmpty() ? indicator2 : QString::fromStdString(format_float_repr(rule.value.value_or(0.0)));
        const QString note = rule.note.value_or(QString());
        cells << rule.params.value_or(QStringList()).join(QStringLiteral(", ")) << rule.condition.value_or(QString())
              << info2
              << (indicator2.isEmpty() ? QString() : rule.params2.value_or(QStringList()).join(QStringLiteral(", ")))
              << action << note << (action.isEmpty() ? note : action + QStringLiteral(" | ") + note);
    }
    const int row = rules_table->rowCount();
    rules_table->insertRow(row);
    for (int column = 0; column < cells.size(); ++column)
        rules_table->setItem(row, column, new QTableWidgetItem(cells[column]));
}

void CustomStrategyDialog::add_rule() {
    const std::optional<StrategyRule> rule = strategy_builder_prompts().edit_rule(*this);
    if (!rule) return;
    _append_rule_row(*rule);
    refresh_rule_minimap();
}

void CustomStrategyDialog::load_strategy_config(const json::Value& record) {
    _apply_config(StrategyConfig::from_json(record));
}

void CustomStrategyDialog::_apply_config(const StrategyConfig& c) {
    lot_size_input->setValue(c.lot_size.value_or(0.01));
    max_positions_input->setValue(c.max_positions.value_or(5));
    _update_sl_input(nonzero_or(c.sl_usd, 0.0));
    _update_tp_input(nonzero_or(c.tp_usd, 0.0));
    const bool trailing = c.trailing_enabled.value_or(false);
    trailing_sl_checkbox->setChecked(trailing);
    if (trailing) _update_trailing_input(nonzero_or(c.trailing_distance, DEFAULT_TRAILING_USD));
    trailing_distance_input->setVisible(trailing);
    time_limit_checkbox->setChecked(c.time_limit_enabled.value_or(true));
    min_minutes_input->setValue(c.min_minutes.value_or(15.0));
    max_minutes_input->setValue(c.max_minutes.value_or(20.0));
    rules_table->setRowCount(0);
    for (const StrategyRule& rule : c.rules.value_or(std::vector<StrategyRule>{})) _append_rule_row(rule);
    refresh_rule_minimap();
}

StrategyConfig CustomStrategyDialog::get_config() const {
    StrategyConfig c;
    c.lot_size = lot_size_input->value();
    c.max_positions = max_positions_input->value();
    c.sl_usd = get_usd_sl();
    c.tp_usd = get_usd_tp();
    c.trailing_enabled = trailing_sl_checkbox->isChecked();
    if (*c.trailing_enabled) c.trailing_distance = get_usd_trailing();
    c.time_limit_enabled = time_limit_checkbox->isChecked();
    c.min_minutes = min_minutes_input->value();
    c.max_minutes = max_minutes_input->value();
    std::vector<StrategyRule> rules;
    for (int row = 0; row < rules_table->rowCount(); ++row) {
        auto cell = [&](int column) {
            const QTableWidgetItem* item = rules_table->item(row, column);
            return item ? item->text().trimmed() : QString();
        };
        StrategyRule rule;
        rule.type = cell(0);
        rule.group = cell(1);
        rule.logic = cell(2);
        rule.tf = cell(3);
        rule.indicator = cell(4);
        rule.params = split_params(cell(5));
        rule.condition = cell(6);
        const QString info2 = cell(7);
        double number = 0.0;
        if (*rule.indicator == QLatin1String("CandlePattern")) rule.pattern = info2;
        else if (parse_float_strict(info2.toStdString(), number)) rule.value = number;
        else rule.indicator2 = info2;
        rule.params2 = split_params(cell(8));
        rule.action = cell(9);
        rule.note = cell(10);
        rules.push_back(std::move(rule));
    }
    c.rules = std::move(rules);
    return c;
}

void CustomStrategyDialog::import_json() {
    const QString path =
        strategy_builder_prompts().open_file_name(this, ui_text("Import config JSON"), ui_text(JSON_FILTER));
    if (path.isEmpty()) return;
    try {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) throw Error(file.errorString());
        const QByteArray bytes = file.readAll();
        const json::Document doc = json::parse(std::string_view(bytes.constData(), std::size_t(bytes.size())));
        // Checked whole before any input changes, so a refused file leaves the builder as it was.
        load_strategy_config(doc);
    } catch (const Error& e) {
        strategy_builder_prompts().critical(this, ui_text("Lỗi"), ui_text("Không thể import JSON: ") + ui_text(e.message()));
        return;
    }
    strategy_builder_prompts().information(this, ui_text("Import"), ui_text("Import cấu hình thành công."));
}

void CustomStrategyDialog::export_json() {
    const json::Document doc = get_config().to_json();
    const QString path =
        strategy_builder_prompts().save_file_name(this, ui_text("Export config JSON"), ui_text(JSON_FILTER));
    if (path.isEmpty()) return;
    try {
        const std::string text = json::write(doc, json::indented(2, false));
        // Written beside the target and renamed over it, so a failed write keeps the old file.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(text.data(), qint64(text.size())) != qint64(text.size()) ||
            !file.commit())
            throw Error(file.errorString());
    } catch (const Error& e) {
        strategy_builder_prompts().critical(this, ui_text("Lỗi"), ui_text("Không thể export JSON: ") + e.message());
        return;
    }
    strategy_builder_prompts().information(this, ui_text("Export"), ui_text("Export cấu hình thành công."));
}

}  // namespace tessaro
