/*
 * Builds the dialog in which one rule of a strategy is put together and, on confirm, appends it as
 * a row to the owner's rules table. The constructor takes the plug-in registry first, then builds
 * one condition page per mode, since the pages' selectors list the plug-ins' outputs. Picking an
 * indicator rebuilds its row of parameter inputs, and the list of inputs kept beside that row is
 * what the confirm later turns into text. Fields report refused text to one shared refusal line,
 * which can hold the confirm back. Nothing reaches the table until the fields, the mode and the
 * group question have all been settled.
 */
#include "strategy/builder/rule_editor_dialog.h"

#include "platform/base/core_log.h"
#include "platform/base/error.h"
#include "platform/base/number_format.h"
#include "strategy/builder/custom_strategy_dialog.h"
#include "strategy/builder/rule_note.h"
#include "strategy/builder/strategy_builder_owner.h"
#include "strategy/builder/strategy_builder_prompts.h"
#include "strategy/rule_params.h"
#include "strategy/strategy_catalogue.h"
#include "strategy/strategy_config.h"
#include "strategy/strategy_validation.h"
#include "support/ui_text.h"
#include "widgets/decimal_field.h"
#include "widgets/dialog_buttons.h"
#include "widgets/finish_typed_fields.h"
#include "widgets/refusal_line.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <cmath>

namespace tessaro {

namespace {

constexpr int EDITOR_WIDTH_PX = 700;
constexpr int BUILTIN_INPUT_WIDTH_PX = 65;
// The longest period the executor computes, the top of every built-in parameter's input.
constexpr int BUILTIN_INPUT_MAX = MAX_RULE_PERIOD;
constexpr int PLUGIN_INPUT_WIDTH_PX = 90;
constexpr int PLUGIN_TEXT_INPUT_WIDTH_PX = 110;
// A parameter's refusal at the editor's width: what is wrong with the text (a possible thousand
// takes two lines), then what the field keeps.
constexpr int REFUSAL_LINES = 3;
constexpr double VALUE_LIMIT = 999999.0;
// Also cast to int as the default bounds of a whole-number parameter: 1,000,000,000 lies below the
// int maximum of 2,147,483,647, so the cast keeps its value. A larger limit here could break that
// cast.
constexpr double PLUGIN_LIMIT = 1000000000.0;
constexpr const char* PARAM_TYPE_PROPERTY = "_tsr_param_type";

template <std::size_t N>
QStringList names(const std::array<std::string_view, N>& list) {
    // A string_view need not end in a zero byte, so the length is passed along with the pointer.
    QStringList out;
    for (std::string_view name : list) out << QString::fromLatin1(name.data(), qsizetype(name.size()));
    return out;
}

QComboBox* combo(const QStringList& items) {
    auto* box = new QComboBox;
    box->addItems(items);
    return box;
}

// A spec that is no object, a missing key and an explicit null all come back as nullptr, so the
// readers below treat the three alike and use their fallback.
const json::Value* spec_member(const json::Value& spec, const char* key) {
    const json::Value* value = spec.IsObject() ? json::find(spec, key) : nullptr;
    return value && !value->IsNull() ? value : nullptr;
}

// An object counts as set whatever it holds; is_empty_value is asked only about the other kinds of
// value.
bool is_unset(const json::Value* value) { return !value || (!value->IsObject() && is_empty_value(*value)); }

QString text_form(const json::Value* value) { return value ? cell_text_form(*value) : QStringLiteral("None"); }

// Names the faulty entry as parameter and key: a parameter "length" with an unusable "min" ends
// the message in "length.min". Being noreturn, it can stand as the last statement of spec_real and
// spec_int, which have no value to return there.
[[noreturn]] void bad_spec(const json::Value& spec, const char* key) {
    const json::Value* name = spec_member(spec, "name");
    throw Error(ui_text("Thông số plug-in không hợp lệ: ") + (name ? text_form(name) : QString()) +
                QLatin1Char('.') + QLatin1String(key));
}

// The fallback covers only an absent or null key. A value that is present but is not a finite
// number, or a text that reads as one, throws through bad_spec rather than passing as the
// fallback.
double spec_real(const json::Value& spec, const char* key, double fallback) {
    const json::Value* value = spec_member(spec, key);
    if (!value) return fallback;
    if (value->IsNumber()) {
        const double number = value->GetDouble();
        if (std::isfinite(number)) return number;
    } else if (value->IsString()) {
        if (const std::optional<double> number = parse_finite_number(value->GetString())) return *number;
    }
    bad_spec(spec, key);
}

// Whole numbers are bounded to what a whole-number field holds before the conversion.
int clamp_to_int(double value) {
    // trunc drops the fraction toward zero, so 2.9 gives 2 and -2.9 gives -2. The clamp has to
    // come before the cast, because converting a double outside int's range is undefined: 3e9
    // becomes 2147483647 here.
    return int(std::clamp(std::trunc(value), double(INT_MIN), double(INT_MAX)));
}

// Takes an integer, a finite real or a text holding an integer, each brought into int's range
// instead of wrapping. Integers are tried first so that they are clamped as long long without
// passing through a double. Any other value that is present ends in bad_spec.
int spec_int(const json::Value& spec, const char* key, int fallback) {
    const json::Value* value = spec_member(spec, key);
    if (!value) return fallback;
    if (value->IsInt64()) return int(std::clamp<long long>(value->GetInt64(), INT_MIN, INT_MAX));
    if (value->IsNumber() && std::isfinite(value->GetDouble())) return clamp_to_int(value->GetDouble());
    if (value->IsString()) {
        long long number = 0;
        if (parse_int_strict(value->GetString(), number)) return int(std::clamp<long long>(number, INT_MIN, INT_MAX));
    }
    bad_spec(spec, key);
}

// Gives an empty list when "choices" is absent or no array; strategy_param_widget takes that as
// the sign to use its built-in lists.
QStringList choice_texts(const json::Value& spec) {
    QStringList out;
    const json::Value* choices = spec_member(spec, "choices");
    if (choices && choices->IsArray())
        for (const json::Value& choice : choices->GetArray()) out << cell_text_form(choice);
    return out;
}

}  // namespace

// The sections are stacked in the order they are added to main_v_layout: general settings,
// condition, action, refusal line, confirm button. The condition group is added inside
// _build_condition_pages, so moving that call also moves the group on screen.
RuleEditorDialog::RuleEditorDialog(CustomStrategyDialog& owner) : QDialog(&owner), builder(owner) {
    setWindowTitle(QStringLiteral("Smart Strategy Builder - Tessaro Trading Simulator"));
    setFixedWidth(EDITOR_WIDTH_PX);
    main_v_layout = new QVBoxLayout(this);
    // Made before the fields whose refusals it tells; placed above the confirm.
    refusal_line = new RefusalLine(this, REFUSAL_LINES);

    basic_group = new QGroupBox(ui_text("① Cấu hình chung"));
    auto* grid = new QGridLayout(basic_group);
    type_cb = combo({QStringLiteral("entry"), QStringLiteral("exit")});
    group_cb = new QComboBox;
    group_cb->setEditable(true);
    group_cb->setEditText(QStringLiteral("default"));
    mark_plain_field(group_cb->lineEdit(), PlainField::Text);
    logic_cb = combo({QStringLiteral("AND"), QStringLiteral("OR"), QStringLiteral("NOT")});
    grid->addWidget(new QLabel(ui_text("Loại:")), 0, 0);
    grid->addWidget(type_cb, 0, 1);
    grid->addWidget(new QLabel(ui_text("Group:")), 0, 2);
    grid->addWidget(group_cb, 0, 3);
    grid->addWidget(new QLabel(ui_text("Logic:")), 1, 0);
    grid->addWidget(logic_cb, 1, 1);
    main_v_layout->addWidget(basic_group);
    tf_cb = combo({"M1", "M2", "M5", "M15", "M30", "H1", "H4", "H7", "D1", "W"});
    tf_cb->setCurrentText(QStringLiteral("M1"));
    grid->addWidget(new QLabel(ui_text("Timeframe:")), 2, 0);
    grid->addWidget(tf_cb, 2, 1);

    cond_group = new QGroupBox(ui_text("② Thiết lập Điều kiện"));
    auto* cond_lay = new QVBoxLayout(cond_group);
    mode_cb = new QComboBox;
    // The order of these entries is a contract: an entry's index selects the page of the same
    // index in the stack, is the mode number on_confirm switches on, and is handed to
    // rule_note_text. A new mode must take the same position in all of them.
    mode_cb->addItems(ui_text_list(QStringList{QString::fromUtf8("Oscillator vs Value (Ví dụ: RSI < 30)"),
                                    QString::fromUtf8("Indicator vs Indicator (Ví dụ: SMA 20 > EMA 50)"),
                                    QString::fromUtf8("Cross Signal (Ví dụ: MACD cắt Signal)"),
                                    QString::fromUtf8("Price Action vs Indicator (Ví dụ: Giá Close > Upper Bollinger)"),
                                    QString::fromUtf8("Candle Pattern (Mô hình nến)"),
                                    QString::fromUtf8("Random - Không có điều kiện( test rủi ro vào lệnh)")}));
    cond_lay->addWidget(mode_cb);
    stack = new QStackedWidget;
    cond_lay->addWidget(stack);

    // Has to run before the pages are built: they copy the external name lists into their combo
    // boxes once and do not look at them again.
    _read_plugin_snapshot();
    _build_condition_pages();

    act_group = new QGroupBox(ui_text("③ Thực thi"));
    auto* act_lay = new QHBoxLayout(act_group);
    action_label = new QLabel(ui_text("Lệnh:"));
    action_cb = combo({QStringLiteral("buy"), QStringLiteral("sell"), QStringLiteral("random")});
    act_lay->addWidget(action_label);
    act_lay->addWidget(action_cb);
    act_lay->addStretch();
    main_v_layout->addWidget(act_group);

    connect(type_cb, &QComboBox::currentTextChanged, this, [this] { toggle_action_visibility(); });
    // The connection reacts only to later changes, so the starting state is set by hand.
    toggle_action_visibility();

    main_v_layout->addWidget(refusal_line);
    ok_btn = new QPushButton(ui_text("✅ XÁC NHẬN"));
    mark_dialog_button(ok_btn, DialogButtonRole::Confirm);
    main_v_layout->addWidget(ok_btn);
    connect(ok_btn, &QPushButton::clicked, this, [this] { on_confirm(); });
}

// Fills three lists with names of the form "id.output", the same text a rule later stores for the
// indicator. With no owner parent or no registry the lists stay empty and the pages offer the
// built-in indicators alone. The registry pointer is kept in the dialog because external_meta_for
// looks parameters up in it whenever a selector changes.
void RuleEditorDialog::_read_plugin_snapshot() {
    if (builder.parent) external_registry = builder.parent->external_indicators();
    if (!external_registry) return;
    static const QStringList offered{QStringLiteral("line"), QStringLiteral("histogram"), QStringLiteral("marker"),
                                     QStringLiteral("hline")};
    for (const StrategyPlugin& plugin : *external_registry) {
        for (const StrategyPluginOutput& output : plugin.outputs) {
            if (!offered.contains(output.type)) continue;
            const QString name = plugin.id + QLatin1Char('.') + output.name;
            // Each offered output goes into the full list for the two-indicator pages, and into
            // just one of the others: overlays are compared with a price on page 3, and outputs of
            // any other pane with a fixed value on page 0.
            external_all << name;
            (plugin.pane == QLatin1String("overlay") ? external_overlay : external_oscillator) << name;
        }
    }
}

// Pages are added to the stack in mode order, 0 to 5, and that order is what ties a page to its
// entry in mode_cb. The parameter rows start as empty layouts and are filled at the end, once
// every selector exists.
void RuleEditorDialog::_build_condition_pages() {
    const QStringList comparisons{QStringLiteral(">"), QStringLiteral("<"), QStringLiteral("==")};
    const QStringList full = names(IND_ALL) + external_all;

    auto* m0_w = new QWidget;
    auto* m0_lay = new QFormLayout(m0_w);
    ind0 = combo(names(IND_OSCILLATOR) + external_oscillator);
    p0_lay = new QHBoxLayout;
    cond0 = combo(comparisons);
    val0 = _decimal_box(QString::fromUtf8("Giá trị"));
    val0->setRange(-VALUE_LIMIT, VALUE_LIMIT);
    m0_lay->addRow(ui_text("Chỉ báo:"), ind0);
    m0_lay->addRow(ui_text("Thông số:"), p0_lay);
    m0_lay->addRow(ui_text("Điều kiện:"), cond0);
    m0_lay->addRow(ui_text("Giá trị:"), val0);
    stack->addWidget(m0_w);

    // Pages 1 and 2 share one grid form: two indicators with their rows around a selector.
    auto pair_page = [&](const char* first, const char* middle, const char* second, QComboBox*& a, QHBoxLayout*& a_lay,
                         QComboBox*& sign, const QStringList& signs, QComboBox*& b, QHBoxLayout*& b_lay) {
        // The selectors and rows are reference parameters, so each call fills the dialog's own
        // members. The page is appended to the stack, which is why the comparison call must
        // precede the cross call: the first becomes page 1 and the second page 2. Grid rows 1 and
        // 4 are left for the parameter inputs.
        auto* page = new QWidget;
        auto* lay = new QGridLayout(page);
        a = combo(full);
        a_lay = new QHBoxLayout;
        b = combo(full);
        b_lay = new QHBoxLayout;
        sign = combo(signs);
        lay->addWidget(new QLabel(ui_text(first)), 0, 0);
        lay->addWidget(a, 0, 1);
        lay->addLayout(a_lay, 1, 1);
        lay->addWidget(new QLabel(ui_text(middle)), 2, 0);
        lay->addWidget(sign, 2, 1);
        lay->addWidget(new QLabel(ui_text(second)), 3, 0);
        lay->addWidget(b, 3, 1);
        lay->addLayout(b_lay, 4, 1);
        stack->addWidget(page);
    };
    pair_page("Chỉ báo 1:", "Điều kiện:", "Chỉ báo 2:", ind1A, p1A_lay, cond1, comparisons, ind1B, p1B_lay);
    pair_page("Đường nhanh:", "Hành động:", "Đường chậm:", ind2A, p2A_lay, cond2,
              {QStringLiteral("cross_up"), QStringLiteral("cross_down")}, ind2B, p2B_lay);

    auto* m3_w = new QWidget;
    auto* m3_lay = new QFormLayout(m3_w);
    price_cb = combo({QStringLiteral("close"), QStringLiteral("open"), QStringLiteral("high"), QStringLiteral("low")});
    cond3 = combo(comparisons);
    ind3 = combo(names(IND_OVERLAY) + external_overlay);
    p3_lay = new QHBoxLayout;
    m3_lay->addRow(ui_text("Giá:"), price_cb);
    m3_lay->addRow(ui_text("Điều kiện:"), cond3);
    m3_lay->addRow(ui_text("So với:"), ind3);
    m3_lay->addRow(ui_text("Thông số chỉ báo:"), p3_lay);
    stack->addWidget(m3_w);

    auto* m4_w = new QWidget;
    auto* m4_lay = new QFormLayout(m4_w);
    pattern_cb = combo({QStringLiteral("Bullish Engulfing"), QStringLiteral("Bearish Engulfing"),
                        QStringLiteral("Bullish Pinbar (Hammer)"), QStringLiteral("Bearish Pinbar (Shooting Star)"),
                        QStringLiteral("Doji")});
    m4_lay->addRow(ui_text("Mô hình nến:"), pattern_cb);
    stack->addWidget(m4_w);

    auto* m5_w = new QWidget;
    auto* m5_lay = new QFormLayout(m5_w);
    m5_label = new QLabel(ui_text("→ Rule Random:\nKhông cần bất kỳ điều kiện indicator nào.\n"
                                  "Chỉ cần thỏa mãn thời gian & số lệnh tối đa là có thể mở lệnh."));
    m5_label->setWordWrap(true);
    m5_lay->addRow(m5_label);
    stack->addWidget(m5_w);

    main_v_layout->addWidget(cond_group);
    connect(mode_cb, &QComboBox::currentIndexChanged, stack, &QStackedWidget::setCurrentIndex);

    // Ties each selector to the layout and the input list that belong to it. The handlers below
    // copy an entry, whose pointers lead to members of the dialog, so they outlast this local
    // array.
    const struct {
        QComboBox* selector;
        QHBoxLayout* row;
        QList<QWidget*>* inputs;
    } rows[] = {{ind0, p0_lay, &p0_inps},    {ind1A, p1A_lay, &p1A_inps}, {ind1B, p1B_lay, &p1B_inps},
                {ind2A, p2A_lay, &p2A_inps}, {ind2B, p2B_lay, &p2B_inps}, {ind3, p3_lay, &p3_inps}};
    for (const auto& r : rows)
        connect(r.selector, &QComboBox::currentTextChanged, this,
                [this, r](const QString& text) { _refresh_from_selector(text, r.row, *r.inputs); });
    // The combo boxes took their first item before the handlers were connected, so the first
    // parameter rows are filled here. This calls refresh_params directly, without the warning box
    // of _refresh_from_selector.
    for (const auto& r : rows) refresh_params(r.selector->currentText(), r.row, *r.inputs);
}

DecimalSpinBox* RuleEditorDialog::_decimal_box(const QString& name) {
    auto* box = new DecimalSpinBox;
    _name_field(box, name);
    return box;
}

// Shared by the decimal and the whole-number field, which both offer set_field_name and a refused
// signal. The name should be set before the user can type, since it identifies the field in its
// refusal.
template <typename Field>
void RuleEditorDialog::_name_field(Field* field, const QString& name) {
    field->set_field_name(name);
    // The field has taken back the value it held before the typing: one the trader did not type.
    connect(field, &Field::refused, this, [this, field](const QString& message) {
        refusal_line->tell(message, field, RefusalLine::FieldHolds::TakenBack);
    });
}

// Runs on a change of selector. The refusal is checked against input_list first, because
// refresh_params empties that list and the refused field could no longer be recognised as part of
// this row.
void RuleEditorDialog::_refresh_from_selector(const QString& indicator_name, QHBoxLayout* layout_obj,
                                              QList<QWidget*>& input_list) {
    // A refused parameter goes with its row, and its refusal with it.
    if (input_list.contains(refusal_line->refused_field())) refusal_line->clear_refusal();
    // A plug-in's spec can make refresh_params throw. The error is caught here and shown, because
    // this runs inside a Qt signal handler and an exception must not travel through Qt's event
    // loop.
    try {
        refresh_params(indicator_name, layout_obj, input_list);
    } catch (const Error& e) {
        log_caught_failure("RuleEditorDialog (a rule's parameters)");
        strategy_builder_prompts().warning(this, ui_text("Lỗi"), e.message());
    }
}

// takeAt hands the item over to the caller, hence the delete, but deleting an item does not delete
// the widget it holds. The widget goes through deleteLater, which puts its destruction off until
// control is back in the event loop, so events still under way for it can finish.
void RuleEditorDialog::clear_layout(QLayout* layout) {
    if (!layout) return;
    while (layout->count() != 0) {
        QLayoutItem* item = layout->takeAt(0);
        if (QWidget* widget = item->widget()) widget->deleteLater();
        delete item;
    }
}

const StrategyPlugin* RuleEditorDialog::external_meta_for(const QString& indicator_name) const {
    return find_strategy_plugin(external_registry.get(), indicator_name);
}

// Turns one parameter spec into an input holding its default. A spec without a type is read as
// "int", and a type not named below gets a plain text line. The widget comes back without a parent
// or a field name; refresh_params supplies the name and puts it into the row.
QWidget* RuleEditorDialog::strategy_param_widget(const json::Value& param) {
    const json::Value* type_value = spec_member(param, "type");
    const QString type = type_value ? cell_text_form(*type_value) : QStringLiteral("int");
    const json::Value* default_ = spec_member(param, "default");
    const bool empty_default = is_unset(default_);
    QWidget* widget = nullptr;
    if (type == QLatin1String("float")) {
        auto* box = new DecimalSpinBox;
        // The spec readers below can throw while the box has no parent to delete it. The guard
        // owns it until every setting has been read, then releases it; the whole-number branch
        // does the same.
        std::unique_ptr<QWidget> guard(box);
        box->setRange(spec_real(param, "min", -PLUGIN_LIMIT), spec_real(param, "max", PLUGIN_LIMIT));
        box->setDecimals(spec_int(param, "decimals", 4));
        box->setSingleStep(spec_real(param, "step", 0.1));
        box->setValue(empty_default ? 0.0 : spec_real(param, "default", 0.0));
        widget = guard.release();
    } else if (type == QLatin1String("int")) {
        auto* box = new WholeSpinBox;
        std::unique_ptr<QWidget> guard(box);
        box->setRange(spec_int(param, "min", -int(PLUGIN_LIMIT)), spec_int(param, "max", int(PLUGIN_LIMIT)));
        box->setSingleStep(spec_int(param, "step", 1));
        // Comes after the range because a spin box bounds its value to the range in force: with a
        // maximum of 50, a default of 80 shows as 50. Set first, the value would be bounded by
        // Qt's initial range of 0 to 99.
        box->setValue(empty_default ? 0 : spec_int(param, "default", 0));
        widget = guard.release();
    } else if (type == QLatin1String("bool")) {
        auto* box = new QCheckBox;
        box->setChecked(!empty_default);
        widget = box;
    } else if (type == QLatin1String("choice") || type == QLatin1String("timeframe") ||
               type == QLatin1String("source")) {
        QStringList items = choice_texts(param);
        // Choices given by the spec win; the standard lists step in only when there are none. A
        // "choice" parameter without choices has no such list and stays an empty box.
        if (items.isEmpty() && type == QLatin1String("timeframe")) items = names(TIMEFRAMES);
        if (items.isEmpty() && type == QLatin1String("source"))
            items = QStringList{"close", "open", "high", "low", "volume"};
        auto* box = combo(items);
        const int index = box->findText(empty_default ? QString() : text_form(default_));
        // A default that is not among the items gives -1 and is passed over, which leaves the box
        // on its first item.
        if (index >= 0) box->setCurrentIndex(index);
        widget = box;
    } else {
        auto* line = new QLineEdit(empty_default ? QString() : ui_text(text_form(default_)));
        // A text parameter (a name, a colour) is the plug-in's to read, not a number of the program.
        mark_plain_field(line, PlainField::Text);
        widget = line;
    }
    const bool wide = type == QLatin1String("string") || type == QLatin1String("color");
    widget->setFixedWidth(wide ? PLUGIN_TEXT_INPUT_WIDTH_PX : PLUGIN_INPUT_WIDTH_PX);
    const json::Value* tooltip = spec_member(param, "tooltip");
    if (!is_unset(tooltip)) widget->setToolTip(ui_text(text_form(tooltip)));
    widget->setProperty(PARAM_TYPE_PROPERTY, type);
    return widget;
}

// Writes one input's value as JSON text: 14 for a whole number, true for a ticked box, a quoted
// string for a choice or a text line. A widget of no listed kind would leave the document null and
// be written as such.
std::string RuleEditorDialog::strategy_widget_value(const QWidget* widget) {
    // The kind of the widget decides; every kind the tag names maps onto one kind of widget.
    json::Document value;
    if (auto* box = qobject_cast<const QSpinBox*>(widget)) value.SetInt(box->value());
    else if (auto* real = qobject_cast<const QDoubleSpinBox*>(widget)) value.SetDouble(real->value());
    else if (auto* check = qobject_cast<const QCheckBox*>(widget)) value.SetBool(check->isChecked());
    else if (auto* choice = qobject_cast<const QComboBox*>(widget))
        value.CopyFrom(json::make_string(choice->currentText(), value.GetAllocator()), value.GetAllocator());
    else if (auto* line = qobject_cast<const QLineEdit*>(widget))
        value.CopyFrom(json::make_string(line->text(), value.GetAllocator()), value.GetAllocator());
    return json::write(value);
}

// Uses one of two forms. A plug-in's values go through json_params_text, which takes them as a
// list, while a built-in indicator's are joined by bare commas, as in "12,26,9". read_params_cell
// splits such a text only when the number of pieces equals the indicator's parameter count, so the
// inputs must stay one per parameter and in parameter order.
QString RuleEditorDialog::serialize_strategy_params(const QString& indicator_name,
                                                    const QList<QWidget*>& widgets) const {
    RuleParams values;
    for (const QWidget* widget : widgets) values.push_back(strategy_widget_value(widget));
    if (external_meta_for(indicator_name)) return json_params_text(values);
    QStringList texts;
    for (const std::string& value : values) texts << param_element_text(value);
    return texts.join(QLatin1Char(','));
}

void RuleEditorDialog::refresh_params(const QString& indicator_name, QHBoxLayout* layout_obj,
                                      QList<QWidget*>& input_list) {
    // The row and its list are emptied together. The old inputs are already due for deletion, and
    // a pointer left in input_list would later be read by serialize_strategy_params.
    clear_layout(layout_obj);
    input_list.clear();
    // The built-in table is asked first, so a built-in indicator wins over a plug-in output of the
    // same name, and the plug-in part below is reached only when nothing was found.
    if (const IndicatorEntry* entry = find_indicator_config(indicator_name.toStdString())) {
        for (int i = 0; i < entry->param_count; ++i) {
            const IndicatorParam& param = entry->params_storage[std::size_t(i)];
            QWidget* input = nullptr;
            const QString name = QString::fromLatin1(param.name.data(), qsizetype(param.name.size()));
            // The type held by the default decides the field: a double gets the decimal box, an
            // int the whole-number box. Writing a default as 2 instead of 2.0 in the indicator
            // table would therefore stop the user from typing fractions.
            if (const double* real = std::get_if<double>(&param.default_)) {
                auto* box = _decimal_box(name);
                box->setRange(0.0, double(BUILTIN_INPUT_MAX));
                box->setValue(*real);
                input = box;
            } else {
                auto* box = new WholeSpinBox;
                _name_field(box, name);
                box->setRange(0, BUILTIN_INPUT_MAX);
                box->setValue(std::get<int>(param.default_));
                input = box;
            }
            input->setFixedWidth(BUILTIN_INPUT_WIDTH_PX);
            layout_obj->addWidget(new QLabel(ui_text(name + QLatin1Char(':'))));
            layout_obj->addWidget(input);
            input_list.append(input);
        }
        return;
    }
    const StrategyPlugin* plugin = external_meta_for(indicator_name);
    if (!plugin || !plugin->params || !plugin->params->IsArray()) return;
    for (const json::Value& spec : plugin->params->GetArray()) {
        QWidget* input = strategy_param_widget(spec);
        const json::Value* label = spec_member(spec, "label");
        // The label falls back to the name. With neither, text_form turns the missing value into
        // "None", so the row still gets a caption.
        if (!label) label = spec_member(spec, "name");
        // Only the two spin box kinds can refuse a text, so only they are named and connected to
        // the refusal line. At most one of these casts succeeds; check boxes, choices and text
        // lines pass both by.
        if (auto* box = qobject_cast<DecimalSpinBox*>(input)) _name_field(box, text_form(label));
        if (auto* box = qobject_cast<WholeSpinBox*>(input)) _name_field(box, text_form(label));
        layout_obj->addWidget(new QLabel(ui_text(text_form(label) + QLatin1Char(':'))));
        layout_obj->addWidget(input);
        input_list.append(input);
    }
}

// Only hides the choice. action_cb keeps its selection for an exit rule, which is why on_confirm
// looks at the rule type and not at this box alone.
void RuleEditorDialog::toggle_action_visibility() {
    const bool entry = type_cb->currentText() == QLatin1String("entry");
    action_label->setVisible(entry);
    action_cb->setVisible(entry);
}

// Returns the group the rule is to join, or nothing when the question was closed, and on_confirm
// then stops. Exit rules pass straight through, as do entry rules whose group is still empty or
// holds only the same action: all_of is true for an empty list. A "sell" rule typed into a group
// that holds "buy" brings up the question.
std::optional<QString> RuleEditorDialog::_confirmed_group(const QString& rule_type, const QString& action) {
    const QString typed = group_cb->currentText();
    if (rule_type != QLatin1String("entry") || action.isEmpty()) return typed;
    const std::pair<QString, QString> key = CustomStrategyDialog::_group_key(rule_type, typed);
    const QString own_action = action.toLower();
    QStringList held = builder._group_actions(key);
    if (std::all_of(held.begin(), held.end(), [&](const QString& a) { return a == own_action; })) return typed;

    // The rules of a group are one condition that enters on one side: a rule of another action
    // joined to them would never trade its own, so it is offered a group of its own first.
    QStringList shown;
    // The list shown is taken before the new action is appended, so it names only what the group
    // already holds. group_side then gets the group as it would stand with this rule in last
    // place.
    for (const QString& a : held) shown << a.toUpper();
    held << own_action;
    const std::optional<QString> side = group_side(held);
    const QString own = builder._free_group_name(key.first, own_action);
    const QString text =
        ui_text(QString::fromUtf8("Nhóm \"%1\" đã có rule %2. Các rule trong một nhóm được nối thành một điều kiện "
                                  "(AND/OR), và cả nhóm chỉ vào lệnh %3 (hành động buy/sell đầu tiên).\n\n"
                                  "Đặt rule %4 này vào nhóm riêng \"%5\" để nó tự vào lệnh theo điều kiện của nó?")
                    .arg(ui_data(key.second), shown.join(QStringLiteral(", ")),
                         side ? side->toUpper() : QStringLiteral("BUY/SELL"), action.toUpper(), ui_data(own)));
    switch (strategy_builder_prompts().choice(
        this, ui_text("Hành động khác trong cùng nhóm"), text,
        ui_text(QString::fromUtf8("Nhóm riêng \"%1\"").arg(ui_data(own))),
        ui_text(QString::fromUtf8("Giữ nhóm \"%1\"").arg(ui_data(key.second))))) {
    case BuilderChoice::First:
        group_cb->setEditText(own);
        return own;
    case BuilderChoice::Second:
        return typed;
    case BuilderChoice::Cancelled:
        break;
    }
    // Closed unanswered: the editor stays open as it was.
    return std::nullopt;
}

// Collects the chosen page into one table row. Typed text is finished first, so that a value still
// being edited is either taken over or refused before any field is read.
void RuleEditorDialog::on_confirm() {
    // A text a field refuses confirms no rule: the editor stays open with that field selected.
    if (!finish_typed_fields(*this) || refusal_line->holds_back_confirm()) return;
    const int m = mode_cb->currentIndex();
    const QString tf = tf_cb->currentText();
    const QString rule_type = type_cb->currentText();
    // An exit rule carries an empty action, whatever the hidden box still has selected.
    const QString action = rule_type == QLatin1String("entry") ? action_cb->currentText() : QString();
    QStringList data;
    switch (m) {
    case 0:
        // In every mode, data holds five texts for the columns Info 1, Per 1, Condition, Info 2
        // and Per 2, with empty strings where a mode has nothing to say. Here the compared value
        // takes the place of the second indicator, so RSI below 30 gives "RSI", "14", "<", "30.0"
        // and an empty text.
        data = {ind0->currentText(), serialize_strategy_params(ind0->currentText(), p0_inps), cond0->currentText(),
                QString::fromStdString(format_float_repr(val0->value())), QString()};
        break;
    case 1:
    case 2: {
        QComboBox* a = m == 1 ? ind1A : ind2A;
        QComboBox* b = m == 1 ? ind1B : ind2B;
        QComboBox* sign = m == 1 ? cond1 : cond2;
        const QString p1 = serialize_strategy_params(a->currentText(), m == 1 ? p1A_inps : p2A_inps);
        const QString p2 = serialize_strategy_params(b->currentText(), m == 1 ? p1B_inps : p2B_inps);
        data = {a->currentText(), p1, sign->currentText(), b->currentText(), p2};
        break;
    }
    case 3:
        data = {price_cb->currentText(), QString(), cond3->currentText(), ind3->currentText(),
                serialize_strategy_params(ind3->currentText(), p3_inps)};
        break;
    case 4:
        data = {QStringLiteral("CandlePattern"), QString(), QStringLiteral("=="), pattern_cb->currentText(), QString()};
        break;
    case 5:
        data = {QStringLiteral("RANDOM"), QString(), QString(), QString(), QString()};
        break;
    default:
        strategy_builder_prompts().warning(this, ui_text("Lỗi"), ui_text("Mode không hợp lệ!"));
        return;
    }
    // Asked before the row is inserted, so closing the question leaves the table untouched and the
    // dialog open.
    const std::optional<QString> group = _confirmed_group(rule_type, action);
    if (!group) return;
    QTableWidget* table = builder.rules_table;
    const int row = table->rowCount();
    table->insertRow(row);
    const QStringList head{rule_type, *group, logic_cb->currentText(), tf};
    const QString note_text = rule_note_text({m, rule_type, action, tf, data});
    // Four leading cells, five of data and three at the end make the table's twelve columns, in
    // the order of the RULE_COL_ constants. The note text appears twice because it fills both the
    // note and the preview column. A column added or moved there has to be matched here, since the
    // cells are placed purely by position.
    const QStringList cells = head + data + QStringList{action, note_text, note_text};
    for (int column = 0; column < cells.size(); ++column) table->setItem(row, column, new QTableWidgetItem(cells[column]));
    // Called once the whole row is in place, so the owner's minimap is refreshed with complete
    // cells before the dialog closes.
    builder.refresh_rule_minimap();
    accept();
}

}  // namespace tessaro
