// The builder's frame: construction order, the order and risk group box with its entry limits
// and money cells, the rule action row and the bottom block.
#include "strategy/builder/custom_strategy_dialog.h"

#include "platform/base/core_log.h"
#include "platform/base/error.h"
#include "strategy/builder/strategy_builder_owner.h"
#include "strategy/builder/strategy_builder_prompts.h"
#include "strategy/fallback_converter.h"
#include "support/ui_text.h"
#include "widgets/decimal_field.h"
#include "widgets/dialog_buttons.h"
#include "widgets/finish_typed_fields.h"
#include "widgets/readable_colour.h"
#include "widgets/refusal_line.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tessaro {

namespace {

constexpr int DIALOG_WIDTH = 980;
constexpr int DIALOG_HEIGHT = 600;
constexpr int GRID_H_SPACING = 15;
constexpr int GRID_V_SPACING = 8;
// Widgets are placed in columns 0 to 7, so this empty column beyond them takes the spare width and
// the cells stay packed to the left. A new cell placed here would be stretched.
constexpr int GRID_STRETCH_COLUMN = 9;
constexpr int SMALL_FIELD_WIDTH = 80;
constexpr int LOT_FIELD_WIDTH = 100;
constexpr int MONEY_FIELD_WIDTH = 100;
// The top of the range the three money cells accept; the bottom is 0.0, so a negative amount is
// out of range.
constexpr double MONEY_TOP = 1e15;
// Until the dialog knows its currency.
constexpr int MONEY_DECIMALS = 2;
constexpr int HELP_BUTTON_WIDTH = 180;

// Non-empty: anything but null or an object without members.
bool holds_config(const json::Value* config) {
    // A null pointer, a JSON null and {} all mean a new strategy. Another kind of value, such as
    // [] or a string, returns true, so it goes to the loader to be judged instead of being dropped
    // silently.
    return config && !config->IsNull() && !(config->IsObject() && config->MemberCount() == 0);
}

QLabel* right_label(const char* text) {
    auto* label = new QLabel(ui_text(text));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

// Room for the longest refusal at the builder's width: a problem and what the field keeps.
constexpr int REFUSAL_LINES = 2;

// The range is set before the value because a spin box clamps a value to the range it has at that
// moment. The box is made without a parent and gets one when the layout holding it is installed.
DecimalSpinBox* minutes_box(double value, const char* name) {
    auto* box = new DecimalSpinBox;
    box->set_field_name(QString::fromUtf8(name));
    box->setRange(0.1, 10000);
    box->setValue(value);
    box->setMaximumWidth(SMALL_FIELD_WIDTH);
    box->setSuffix(ui_text(" min"));
    // The field keeps its width: a narrower side padding gives "15.00 min" the room it needs.
    box->setStyleSheet(QStringLiteral("QDoubleSpinBox { padding-left: 1px; padding-right: 1px; }"));
    return box;
}

}  // namespace

// The order of the steps matters. The converter gives the currency, the currency labels need that
// currency, the decimals need the finished money fields, and the record is loaded last because it
// fills inputs and rows that must exist by then.
CustomStrategyDialog::CustomStrategyDialog(StrategyBuilderOwner* owner, const json::Value* config_,
                                           std::optional<bool> realtime_ui_update)
    : QDialog(owner ? owner->owner_window() : nullptr) {
    setWindowTitle(ui_text("Cấu hình Custom Strategy (Nâng cấp)"));
    setModal(true);
    setFixedSize(DIALOG_WIDTH, DIALOG_HEIGHT);

    // A new JSON document is null; making it an object first means that config is {} when nothing
    // is passed in, and the later check then skips loading. A stored record is copied with the
    // dialog's own allocator, so later reads use config and not the caller's pointer.
    config.SetObject();
    if (holds_config(config_)) config.CopyFrom(*config_, config.GetAllocator());
    parent = owner;
    converter = _get_currency_converter(owner);
    // Set before the config group is built, since each currency label takes its text from this
    // member when it is made.
    display_currency = converter->display_currency();

    auto* main_layout = new QVBoxLayout(this);
    // Created before the input fields, whose refusal handlers use this pointer, but added to the
    // layout after the config group so that it shows beneath it.
    refusal_line = new RefusalLine(this, REFUSAL_LINES);
    _build_config_group(main_layout);
    _take_currency_decimals();
    main_layout->addWidget(refusal_line);
    _build_rules_area(main_layout);
    _build_actions(main_layout, realtime_ui_update);

    // These connections are made before a record is loaded, so a tick set during loading also
    // shows the trailing field and its currency. The box starts unticked and both widgets start
    // hidden, so the two states agree without a first signal.
    connect(trailing_sl_checkbox, &QCheckBox::toggled, trailing_distance_input, &QWidget::setVisible);
    connect(trailing_sl_checkbox, &QCheckBox::toggled, currency_trailing_label, &QWidget::setVisible);
    // A hidden field holds nothing back: its refusal goes with it.
    connect(trailing_sl_checkbox, &QCheckBox::toggled, this, [this](bool shown) {
        // Only a refusal of the trailing field is cleared. One told for another field, such as
        // Stop Loss, stays in the line when the box is unticked.
        if (!shown && refusal_line->refused_field() == trailing_distance_input) refusal_line->clear_refusal();
    });

    // A stored record that cannot be applied must not keep the user from the builder: the
    // loader checks the whole record before it sets anything, so the defaults stay intact.
    if (holds_config(&config)) {
        try {
            load_strategy_config(config);
        } catch (const Error& e) {
            log_caught_failure("loading a custom strategy into the dialog");
            strategy_builder_prompts().warning(this, ui_text("Cảnh báo"),
                                               ui_text("Không thể tải cấu hình chiến lược: ") + ui_text(e.message()));
        }
    }
    // Reached whether a record was loaded, refused or absent, so the map is built for an empty
    // table too.
    refresh_rule_minimap();
}

CustomStrategyDialog::~CustomStrategyDialog() = default;

// Never returns null: without an owner, or when the owner has no converter, a new fallback is
// made. The constructor relies on this when it asks the result for its currency straight away.
std::shared_ptr<BuilderConverter> CustomStrategyDialog::_get_currency_converter(StrategyBuilderOwner* owner) const {
    if (owner)
        if (auto shared = owner->converter()) return shared;
    return std::make_shared<FallbackConverter>();
}

// Works on the concrete field type, because the refused signal is looked up in Field itself and
// not in a Qt base class. It hands the same pointer back, so a field can be created and connected
// in one expression.
template <typename Field>
Field* CustomStrategyDialog::_told_refusals(Field* field) {
    connect(field, &Field::refused, this, [this, field](const QString& message) {
        // The field is passed along with the message so that the line can later say whose refusal
        // it shows; the trailing checkbox handler compares against it.
        refusal_line->tell(message, field, RefusalLine::FieldHolds::TakenBack);
    });
    return field;
}

// The refusals are connected here, while the type is still DecimalLineEdit; callers get a plain
// QLineEdit. The field starts with two decimals, and _take_currency_decimals adjusts that once all
// three fields exist.
QLineEdit* CustomStrategyDialog::_make_money_field(const char* name) {
    auto* field = _told_refusals(new DecimalLineEdit(DecimalRange{0.0, MONEY_TOP, MONEY_DECIMALS}));
    field->set_field_name(QString::fromUtf8(name));
    field->setMaximumWidth(MONEY_FIELD_WIDTH);
    field->setAlignment(Qt::AlignRight);
    return field;
}

// The text is fixed when the label is made: with display_currency "USD" it reads " USD ", the
// spaces setting it off from the field. The grey is passed through readable_on_window with this
// dialog.
QLabel* CustomStrategyDialog::_make_currency_label() const {
    auto* label = new QLabel(ui_text(QStringLiteral(" %1 ").arg(display_currency)));
    label->setStyleSheet(QStringLiteral("color: %1;").arg(readable_on_window(*this, "#666666")));
    return label;
}

// Grid row 0 holds the entry limits, row 1 the lot size, stop loss and take profit, and row 2 the
// trailing stop. The values set here are the defaults that a new strategy, or one whose record was
// refused, shows.
void CustomStrategyDialog::_build_config_group(QVBoxLayout* main_layout) {
    // A group box takes "&" as the mark of a shortcut letter; the title shows it as written.
    auto* config_group =
        new QGroupBox(ui_text("✨ Thông số Lệnh & Quản lý Rủi ro").replace(QLatin1Char('&'), QStringLiteral("&&")));
    // A fixed vertical policy holds the group at its natural height, so spare height in the dialog
    // goes to the parts below.
    config_group->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(GRID_H_SPACING);
    grid->setVerticalSpacing(GRID_V_SPACING);

    // Entry limits.
    time_limit_checkbox = new QCheckBox(ui_text("⏳ Giới hạn thời các lần mở lệnh(theo mốc replay)"));
    time_limit_checkbox->setChecked(true);
    grid->addWidget(time_limit_checkbox, 0, 0, 1, 3);

    auto* time_input_layout = new QHBoxLayout;
    DecimalSpinBox* min_box = minutes_box(15, "Số phút tối thiểu");
    DecimalSpinBox* max_box = minutes_box(20, "Số phút tối đa");
    // Done on the local DecimalSpinBox pointers, since the members assigned next are
    // QDoubleSpinBox pointers, a type without the refused signal.
    for (DecimalSpinBox* box : {min_box, max_box}) _told_refusals(box);
    min_minutes_input = min_box;
    max_minutes_input = max_box;
    time_input_layout->addWidget(min_minutes_input);
    time_input_layout->addWidget(new QLabel(ui_text("→")));
    time_input_layout->addWidget(max_minutes_input);
    grid->addLayout(time_input_layout, 0, 3, 1, 2);

    grid->addWidget(right_label("🔢Số lệnh(tối đa mở 1 lần)"), 0, 5);
    max_positions_input = _told_refusals(new WholeSpinBox);
    max_positions_input->set_field_name(QString::fromUtf8("Số lệnh (tối đa mở 1 lần)"));
    max_positions_input->setRange(1, 50);
    max_positions_input->setValue(5);
    max_positions_input->setMaximumWidth(SMALL_FIELD_WIDTH);
    grid->addWidget(max_positions_input, 0, 6);

    grid->addWidget(right_label("💰 Lot Size:"), 1, 0);
    auto* lot_box = _told_refusals(new DecimalSpinBox);
    lot_box->set_field_name(QStringLiteral("Lot Size"));
    lot_size_input = lot_box;
    lot_size_input->setRange(0.01, 100.0);
    lot_size_input->setValue(0.01);
    // The lower bound of 0.01 needs two decimals: a spin box rounds its bounds to its precision,
    // so with one decimal the minimum would become 0.0.
    lot_size_input->setDecimals(2);
    lot_size_input->setMaximumWidth(LOT_FIELD_WIDTH);
    lot_size_input->setToolTip(ui_text("Lot size"));
    grid->addWidget(lot_size_input, 1, 1);

    // Money cells, in the display currency.
    grid->addWidget(right_label("🛑 Stop Loss:"), 1, 2);
    sl_input = _make_money_field("Stop Loss");
    grid->addWidget(sl_input, 1, 3);
    currency_sl_label = _make_currency_label();
    grid->addWidget(currency_sl_label, 1, 4);

    grid->addWidget(right_label("🎯 Take Profit:"), 1, 5);
    tp_input = _make_money_field("Take Profit");
    grid->addWidget(tp_input, 1, 6);
    currency_tp_label = _make_currency_label();
    grid->addWidget(currency_tp_label, 1, 7);

    trailing_sl_checkbox = new QCheckBox(ui_text("Tùy chọn: Trailing Stop Loss"));
    grid->addWidget(trailing_sl_checkbox, 2, 0, 1, 2);
    grid->addWidget(right_label("Khoảng cách Trailing:"), 2, 2);
    trailing_distance_input = _make_money_field("Khoảng cách Trailing");
    // An explicit hide holds when the dialog is shown; without it the field would appear with its
    // parent although the box is unticked.
    trailing_distance_input->hide();
    grid->addWidget(trailing_distance_input, 2, 3);
    currency_trailing_label = _make_currency_label();
    currency_trailing_label->hide();
    grid->addWidget(currency_trailing_label, 2, 4);

    grid->setColumnStretch(GRID_STRETCH_COLUMN, 1);
    // Installing the layout makes the group box the parent of the widgets added above, and so
    // their owner.
    config_group->setLayout(grid);
    main_layout->addWidget(config_group);
}

// Adds the rule action row first and the bottom block under it, so it has to run after the rules
// area is in the main layout. An absent realtime choice ticks the checkbox; a stored false leaves
// it unticked.
void CustomStrategyDialog::_build_actions(QVBoxLayout* main_layout, std::optional<bool> realtime_ui_update) {
    auto* btn_layout = new QHBoxLayout;
    btn_layout->setSpacing(12);
    auto* left_group = new QHBoxLayout;
    left_group->setSpacing(8);
    add_rule_btn = new QPushButton(ui_text("➕ Thêm Rule"));
    connect(add_rule_btn, &QPushButton::clicked, this, [this] { add_rule(); });
    left_group->addWidget(add_rule_btn);
    remove_rule_btn = new QPushButton(ui_text("❌ Xóa Rule"));
    connect(remove_rule_btn, &QPushButton::clicked, this, [this] { remove_rule(); });
    left_group->addWidget(remove_rule_btn);
    duplicate_rule_btn = new QPushButton(ui_text("📋 Sao chép Rule"));
    connect(duplicate_rule_btn, &QPushButton::clicked, this, [this] { duplicate_rule(); });
    left_group->addWidget(duplicate_rule_btn);
    btn_layout->addLayout(left_group);

    help_btn = new QPushButton(ui_text("❓ Hướng dẫn chi tiết"));
    help_btn->setFixedWidth(HELP_BUTTON_WIDTH);
    help_btn->setStyleSheet(QStringLiteral(
        "QPushButton { background-color: #e8f5e8; color: #2e7d32; border: 1px solid #4caf50; "
        "border-radius: 6px; font-weight: bold; padding: 8px; } "
        "QPushButton:hover { background-color: #c8e6c9; }"));
    connect(help_btn, &QPushButton::clicked, this, [this] { show_help(); });
    btn_layout->addWidget(help_btn);
    btn_layout->addStretch();

    auto* right_group = new QHBoxLayout;
    right_group->setSpacing(8);
    import_btn = new QPushButton(ui_text("📥 Import JSON"));
    connect(import_btn, &QPushButton::clicked, this, [this] { import_json(); });
    right_group->addWidget(import_btn);
    export_btn = new QPushButton(ui_text("📤 Export JSON"));
    connect(export_btn, &QPushButton::clicked, this, [this] { export_json(); });
    right_group->addWidget(export_btn);
    btn_layout->addLayout(right_group);
    main_layout->addLayout(btn_layout);
    // The help button is left out because it carries its own style sheet.
    for (QPushButton* b : {add_rule_btn, remove_rule_btn, duplicate_rule_btn, import_btn, export_btn})
        mark_dialog_button(b, DialogButtonRole::Other);

    auto* bottom_layout = new QVBoxLayout;
    bottom_layout->setSpacing(12);
    bottom_layout->setContentsMargins(10, 10, 10, 10);
    realtime_ui_update_checkbox =
        new QCheckBox(ui_text("Cập nhật giao diện thời gian thực khi chạy chiến lược tự động"));
    // The strategy's stored choice, so that editing it does not turn the updates back on.
    realtime_ui_update_checkbox->setChecked(realtime_ui_update.value_or(true));
    realtime_ui_update_checkbox->setToolTip(
        ui_text("Nếu tắt sẽ giúp chạy backtest/forward test nhanh hơn đáng kể\n"
                "(biểu đồ không cập nhật realtime, chỉ tính toán logic)"));
    realtime_ui_update_checkbox->setStyleSheet(QStringLiteral("font-size: 13px; spacing: 8px;"));
    auto* cb_layout = new QHBoxLayout;
    cb_layout->addWidget(realtime_ui_update_checkbox);
    cb_layout->addStretch();
    bottom_layout->addLayout(cb_layout);

    auto* button_row = new QHBoxLayout;
    button_row->addStretch();
    ok_button = new QPushButton(ui_text("✅ Xác nhận"));
    ok_button->setObjectName(QStringLiteral("OkButton"));
    connect(ok_button, &QPushButton::clicked, this, [this] { on_ok_clicked(); });
    cancel_button = new QPushButton(ui_text("🚫 Hủy"));
    cancel_button->setObjectName(QStringLiteral("CancelButton"));
    // Cancelling goes straight to reject, so a half-typed or refused field does not keep the
    // dialog open.
    connect(cancel_button, &QPushButton::clicked, this, &QDialog::reject);
    mark_dialog_button(ok_button, DialogButtonRole::Confirm);
    mark_dialog_button(cancel_button, DialogButtonRole::Other);
    button_row->addWidget(ok_button);
    button_row->addWidget(cancel_button);
    bottom_layout->addLayout(button_row);
    main_layout->addLayout(bottom_layout);
}

bool CustomStrategyDialog::get_realtime_ui_update() const { return realtime_ui_update_checkbox->isChecked(); }

// The checks run in order and stop at the first that objects, leaving the dialog open. Typed text
// is finished first, so that what follows sees the final values and any refusal this raises. Rule
// cells come before the whole strategy, because a row whose numbers cannot be read cannot be
// turned into a rule to check. Accepting happens only when all four let it through.
void CustomStrategyDialog::on_ok_clicked() {
    if (!finish_typed_fields(*this) || refusal_line->holds_back_confirm() || _refuse_rule_cells() ||
        _refuse_invalid_strategy())
        return;
    accept();
}

}  // namespace tessaro
