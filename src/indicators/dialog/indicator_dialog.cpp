/*
 * Builds the settings form for one chart indicator, chosen by its upper-case name, and converts
 * between the form's fields and an ordered configuration record. Number and choice fields live in
 * dialog members that stay null for types without them, while colours live in `_color_cache` under
 * their own keys and are shown on swatch buttons. `setup_ui` creates the fields and seeds the
 * cache, `load_from_config` overwrites both from a record, and `get_config` walks a static table
 * to write the record out. A type is therefore described in three places that have to agree on
 * keys. Two replaceable hooks let other code supply the form itself or the way the dialog is run.
 */
#include "indicators/dialog/indicator_dialog.h"

#include "platform/base/core_log.h"
#include "platform/base/error.h"
#include "support/ui_text.h"
#include "widgets/decimal_field.h"
#include "widgets/dialog_buttons.h"
#include "widgets/finish_typed_fields.h"
#include "widgets/refusal_line.h"
#include "widgets/prompt_service.h"
#include "widgets/readable_colour.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cmath>
#include <variant>

namespace tessaro::indicators {

namespace {

// The builder sits in a function-local static, so it is constructed on first use and can be
// installed whatever the order in which other static objects start. The reference is writable: the
// setter assigns through it.
ExternalFormBuilder& external_form_builder() {
    static ExternalFormBuilder builder;
    return builder;
}

using D = IndicatorDialog;
// Holds which dialog member to read, not a widget. The table is built once and shared by all
// dialogs, so `get_config` resolves the member against its own `this`, and the result may be null
// when that form has no such field.
struct IntField {
    WholeSpinBox* D::*member;
};
struct RealField {
    DecimalSpinBox* D::*member;
};
struct TextField {
    QComboBox* D::*member;
};
// `cache_key` addresses `_color_cache` and is separate from the record key of the row. The two can
// look alike with different meanings: in an RSI record `rsi_upper` is the level (70 by default),
// while the cache key `rsi_upper` holds the colour stored in the record as `rsi_upper_color`.
struct ColourField {
    const char* cache_key;
    const char* fallback;
};
// `get_config` tests the alternatives in turn and takes ColourField as the remainder. A further
// alternative needs its own branch there, otherwise `std::get<ColourField>` throws and the whole
// record comes back as nullopt.
struct Row {
    const char* key;
    std::variant<IntField, RealField, TextField, ColourField> source;
};
// Types listed together in `names` must use the same keys, members and cache keys. ATR, CCI and
// ADX, for example, share one `period` row and the cache key `panel_color`.
struct TypeRows {
    const char* names;  // the types sharing these rows, separated by spaces
    std::vector<Row> rows;
};

// The keys of each type's record in the order get_config writes them.
const std::vector<TypeRows>& record_rows() {
    // Built on the first call and unchanged afterwards, so the pointers handed out by `rows_of`
    // stay valid. Each key here must be spelled as `load_from_config` reads it, and each cache key
    // as `setup_ui` seeds it, or a saved value is not found again on loading.
    static const std::vector<TypeRows> table = {
        {"RSI",
         {{"period", IntField{&D::period_spin}},
          {"color", ColourField{"rsi_line", "red"}},
          {"rsi_upper", IntField{&D::rsi_upper_spin}},
          {"rsi_lower", IntField{&D::rsi_lower_spin}},
          {"rsi_upper_color", ColourField{"rsi_upper", "#BBBBBB"}},
          {"rsi_lower_color", ColourField{"rsi_lower", "#BBBBBB"}}}},
        {"MACD",
         {{"fast", IntField{&D::fast_spin}},
          {"slow", IntField{&D::slow_spin}},
          {"signal", IntField{&D::signal_spin}},
          {"macd_color", ColourField{"macd_line", "red"}},
          {"signal_color", ColourField{"macd_signal", "yellow"}},
          {"hist_color", ColourField{"macd_hist", "gray"}}}},
        {"STOCHASTIC",
         {{"k_period", IntField{&D::kp_spin}},
          {"d_period", IntField{&D::dp_spin}},
          {"stoch_upper", IntField{&D::stoch_upper_spin}},
          {"stoch_lower", IntField{&D::stoch_lower_spin}},
          {"k_color", ColourField{"stoch_k", "red"}},
          {"d_color", ColourField{"stoch_d", "yellow"}},
          {"ref_color", ColourField{"stoch_ref", "#BBBBBB"}}}},
        {"ICHIMOKU",
         {{"tenkan", IntField{&D::tenkan_spin}},
          {"kijun", IntField{&D::kijun_spin}},
          {"senkou", IntField{&D::senkou_spin}},
          {"tenkan_color", ColourField{"ichi_tenkan", "red"}},
          {"kijun_color", ColourField{"ichi_kijun", "blue"}},
          {"span_a_color", ColourField{"ichi_span_a", "green"}},
          {"span_b_color", ColourField{"ichi_span_b", "red"}},
          {"chikou_color", ColourField{"ichi_chikou", "white"}},
          {"cloud_opacity", RealField{&D::opacity_spin}}}},
        {"VOLUME_PROFILE",
         {{"num_bars", IntField{&D::bars_spin}},
          {"hist_color", ColourField{"vp_hist", "blue"}},
          {"opacity", RealField{&D::opacity_spin}}}},
        {"SMA EMA", {{"period", IntField{&D::period_spin}}, {"color", ColourField{"overlay_color", "red"}}}},
        {"BOLLINGER",
         {{"period", IntField{&D::period_spin}},
          {"k", RealField{&D::k_spin}},
          {"sma_color", ColourField{"boll_sma", "red"}},
          {"upper_color", ColourField{"boll_upper", "red"}},
          {"lower_color", ColourField{"boll_lower", "red"}}}},
        {"ATR CCI ADX", {{"period", IntField{&D::period_spin}}, {"color", ColourField{"panel_color", "red"}}}},
        {"SUPERTREND",
         {{"period", IntField{&D::period_spin}},
          {"multiplier", RealField{&D::mult_spin}},
          {"up_color", ColourField{"st_up", "#00FF00"}},
          {"down_color", ColourField{"st_down", "#FF0000"}}}},
        {"VWAP", {{"color", ColourField{"vwap_color", "#FF00FF"}}}},
        {"WILLIAMS_R",
         {{"period", IntField{&D::period_spin}},
          {"upper", IntField{&D::wr_upper_spin}},
          {"lower", IntField{&D::wr_lower_spin}},
          {"color", ColourField{"wr_color", "#00FFFF"}},
          {"upper_color", ColourField{"wr_upper", "#FF4444"}},
          {"lower_color", ColourField{"wr_lower", "#44AA44"}}}},
        {"OBV", {{"color", ColourField{"obv_color", "#FFFF00"}}}},
        {"PIVOT",
         {{"type", TextField{&D::pivot_type_combo}},
          {"timeframe", TextField{&D::pivot_timeframe_combo}},
          {"pp_color", ColourField{"pivot_pp", "#FFFF00"}},
          {"r1s1_color", ColourField{"pivot_r1s1", "#00FF00"}},
          {"r2s2_color", ColourField{"pivot_r2s2", "#00AA00"}},
          {"r3s3_color", ColourField{"pivot_r3s3", "#008800"}}}},
    };
    return table;
}

// Compares whole words after splitting, so SMA finds the row named "SMA EMA" while a fragment such
// as MA finds nothing. Returns null for a type without a table entry; `get_config` then writes no
// rows for it.
const TypeRows* rows_of(const QString& indicator) {
    for (const TypeRows& rows : record_rows())
        if (QString::fromUtf8(rows.names).split(' ').contains(indicator)) return &rows;
    return nullptr;
}

// A whole number cut toward zero from a number, or read from a text holding one.
std::optional<int> whole_number(const QVariant& value) {
    // An absent or null value gives nullopt, not 0, so that callers can tell "no number" from a
    // real zero.
    if (!value.isValid() || value.isNull()) return std::nullopt;
    const int type = value.typeId();
    // Text has to be a whole number after trimming: " 14 " gives 14, but "14.5" gives nullopt,
    // although the number 14.5 is accepted further down and cut to 14.
    if (type == QMetaType::QString) {
        bool ok = false;
        const int v = value.toString().trimmed().toInt(&ok);
        return ok ? std::optional<int>(v) : std::nullopt;
    }
    // A bool converts to double in Qt, so it is turned away by name; otherwise `true` would be
    // read as 1.
    if (type == QMetaType::Bool || !value.canConvert<double>()) return std::nullopt;
    bool ok = false;
    const double v = value.toDouble(&ok);
    // The bound of 2e9 lies just inside the range of a 32-bit int (2147483647). Casting a double
    // that does not fit, or a NaN, to int is undefined behaviour, so both are refused before the
    // cast.
    if (!ok || !std::isfinite(v) || std::fabs(v) > 2e9) return std::nullopt;
    // Cuts toward zero on both sides: 14.9 becomes 14 and -20.7 becomes -20.
    return int(std::trunc(v));
}

// Same rules as `whole_number` for absent values and bools, but without the size limit, since
// nothing is cast to int. Text is trimmed and then parsed; infinities and NaN are refused even
// when the conversion itself succeeds.
std::optional<double> real_number(const QVariant& value) {
    if (!value.isValid() || value.isNull() || value.typeId() == QMetaType::Bool) return std::nullopt;
    bool ok = false;
    const double v = value.typeId() == QMetaType::QString ? value.toString().trimmed().toDouble(&ok)
                                                           : value.toDouble(&ok);
    return ok && std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
}

// Being `[[noreturn]]`, it lets the loaders dereference their optional straight after the check.
// The message names the record key, not the label shown on the form.
[[noreturn]] void bad_value(const QString& key) { throw Error("Tham số không hợp lệ: " + key.toStdString()); }

// The button shows the chosen colour with its label readable on it (swatch_look).
QString swatch(const QColor& colour) {
    // `name()` yields the #RRGGBB form, which a style sheet accepts and which carries no alpha.
    // The border is added when `swatch_look` supplies a frame colour.
    const SwatchLook look = swatch_look(colour);
    const QString sheet = QStringLiteral("background-color: ") + look.fill.name() + QStringLiteral("; color: ") + look.text.name();
    return look.frame ? sheet + QStringLiteral("; border: 2px solid ") + look.frame->name() : sheet;
}

}  // namespace

// Affects dialogs constructed afterwards, because the builder is consulted while `setup_ui` runs
// in the constructor. Passing an empty function brings back the built-in forms alone.
void set_external_form_builder(ExternalFormBuilder builder) { external_form_builder() = std::move(builder); }

namespace {

// Room for a field's longest refusal at the form's width: a count that may hold a mark, with the
// value the field keeps.
constexpr int REFUSAL_LINES = 4;
// The width at which that refusal takes those lines.
constexpr int REFUSAL_FORM_MIN_WIDTH_PX = 300;

// Empty until a runner is installed; `run_dialog` takes that as the signal to open the dialog
// itself.
DialogRunner& dialog_runner() {
    static DialogRunner runner;
    return runner;
}
}  // namespace

void set_dialog_runner(DialogRunner runner) { dialog_runner() = std::move(runner); }

// An installed runner replaces `exec()` completely, and its return value is passed on as the
// result of the dialog. It should therefore return what `exec()` would: the accepted or rejected
// code.
int run_dialog(IndicatorDialog& dialog) {
    if (const DialogRunner& runner = dialog_runner()) return runner(dialog);
    return dialog.exec();
}

IndicatorDialog::IndicatorDialog(const QString& name, QWidget* parent) : QDialog(parent) {
    // The theme styles the small dialogs over the chart by name.
    setObjectName(QStringLiteral("indicatorDialog"));
    // The title keeps the name as the caller wrote it, whereas `indicator` holds the upper-case
    // form that the comparisons below and the table rely on: "rsi" opens the RSI form. It must be
    // set before `setup_ui`, which picks the fields by it.
    setWindowTitle(ui_text(QStringLiteral("Thiết lập ") + ui_data(name)));
    indicator = name.toUpper();
    setFont(QGuiApplication::font());
    // A failure while building does not leave the constructor: the caller still gets a usable
    // dialog, which shows the message in place of a complete form. Fields not reached by then stay
    // null, which is why later code tests the members before using them.
    try {
        setup_ui();
    } catch (const std::exception& error) {
        log_caught_failure("IndicatorDialog building its inputs");
        _show_build_error(QString::fromUtf8(error.what()));
    } catch (...) {
        log_caught_failure("IndicatorDialog building its inputs");
        // An exception that is not a `std::exception` has no text to show, so a question mark
        // stands in for it.
        _show_build_error(QStringLiteral("?"));
    }
}

void IndicatorDialog::_show_build_error(const QString& message) {
    // `setup_ui` installs its vertical layout first, so after a failure there the message normally
    // goes below whatever was already placed. Any other kind of layout is deleted, because a
    // QWidget does not accept a new layout while it still has one.
    auto* layout = qobject_cast<QVBoxLayout*>(this->layout());
    if (!layout) {
        delete this->layout();
        layout = new QVBoxLayout(this);
    }
    // The text is also kept in a member, so the failure can be read from the dialog object and not
    // just from its label.
    build_error = ui_text(QStringLiteral("Không thể tạo bảng cấu hình chỉ báo:\n") + message);
    auto* label = new QLabel(build_error, this);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: #D32F2F; padding: 8px;"));
    layout->addWidget(label);
    // Close has the reject role in Qt, so pressing it emits `rejected` and ends the dialog with
    // the same result as cancelling.
    auto* box = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(box);
}

void IndicatorDialog::setup_ui() {
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    // The external builder is asked first. When it returns true it has taken over the whole
    // dialog: the return skips attaching `form` to `layout`, the refusal line and both buttons, so
    // the builder must provide what it needs of these. When it returns false, the built-in form
    // continues in the same two layouts, including anything the builder already put there.
    if (const ExternalFormBuilder& builder = external_form_builder();
        builder && builder(*this, parentWidget(), layout, form))
        return;

    // The blocks below add rows in the order in which they appear on the form, and one type may
    // match several of them: BOLLINGER takes its period from the first, K from the second and its
    // colours from a later one.
    const QString& n = indicator;
    auto is = [&](std::initializer_list<const char*> names) {
        for (const char* name : names)
            if (n == QLatin1String(name)) return true;
        return false;
    };
    if (is({"SMA", "EMA", "RSI", "ATR", "CCI", "ADX", "BOLLINGER"}))
        period_spin = _add_spin(form, QStringLiteral("Chu kỳ:"), 14, 1, 10000);
    if (is({"BOLLINGER"})) k_spin = _add_double_spin(form, QStringLiteral("K (Std Dev):"), 2.0, 1.0, 10.0, 0.1, 1);
    if (is({"RSI"})) {
        rsi_upper_spin = _add_spin(form, QStringLiteral("RSI trên:"), 70, 0, 100);
        rsi_lower_spin = _add_spin(form, QStringLiteral("RSI dưới:"), 30, 0, 100);
        _add_color(form, QStringLiteral("Màu RSI:"), QStringLiteral("rsi_line"), QStringLiteral("red"));
        _add_color(form, QStringLiteral("Màu line trên:"), QStringLiteral("rsi_upper"), QStringLiteral("#BBBBBB"));
        _add_color(form, QStringLiteral("Màu line dưới:"), QStringLiteral("rsi_lower"), QStringLiteral("#BBBBBB"));
    }
    if (is({"MACD"})) {
        fast_spin = _add_spin(form, QStringLiteral("Fast EMA:"), 12, 1, 1000);
        slow_spin = _add_spin(form, QStringLiteral("Slow EMA:"), 26, 1, 1000);
        signal_spin = _add_spin(form, QStringLiteral("Signal:"), 9, 1, 1000);
        _add_color(form, QStringLiteral("Màu MACD:"), QStringLiteral("macd_line"), QStringLiteral("red"));
        _add_color(form, QStringLiteral("Màu Signal:"), QStringLiteral("macd_signal"), QStringLiteral("yellow"));
        _add_color(form, QStringLiteral("Màu Histogram:"), QStringLiteral("macd_hist"), QStringLiteral("gray"));
    }
    if (is({"STOCHASTIC"})) {
        kp_spin = _add_spin(form, QStringLiteral("%K:"), 14, 1, 1000);
        dp_spin = _add_spin(form, QStringLiteral("%D:"), 3, 1, 1000);
        stoch_upper_spin = _add_spin(form, QStringLiteral("Overbought:"), 80, 0, 100);
        stoch_lower_spin = _add_spin(form, QStringLiteral("Oversold:"), 20, 0, 100);
        _add_color(form, QStringLiteral("Màu %K:"), QStringLiteral("stoch_k"), QStringLiteral("red"));
        _add_color(form, QStringLiteral("Màu %D:"), QStringLiteral("stoch_d"), QStringLiteral("yellow"));
        _add_color(form, QStringLiteral("Màu line tham chiếu:"), QStringLiteral("stoch_ref"), QStringLiteral("#BBBBBB"));
    }
    if (is({"ICHIMOKU"})) {
        tenkan_spin = _add_spin(form, QStringLiteral("Tenkan:"), 9, 1, 1000);
        kijun_spin = _add_spin(form, QStringLiteral("Kijun:"), 26, 1, 1000);
        senkou_spin = _add_spin(form, QStringLiteral("Senkou:"), 52, 1, 1000);
        _add_color(form, QStringLiteral("Màu Tenkan:"), QStringLiteral("ichi_tenkan"), QStringLiteral("red"));
        _add_color(form, QStringLiteral("Màu Kijun:"), QStringLiteral("ichi_kijun"), QStringLiteral("yellow"));
        _add_color(form, QStringLiteral("Màu Span A:"), QStringLiteral("ichi_span_a"), QStringLiteral("green"));
        _add_color(form, QStringLiteral("Màu Span B:"), QStringLiteral("ichi_span_b"), QStringLiteral("red"));
        _add_color(form, QStringLiteral("Màu Chikou:"), QStringLiteral("ichi_chikou"), QStringLiteral("white"));
        // `opacity_spin` serves both ICHIMOKU and VOLUME_PROFILE. A dialog shows one type, so the
        // uses do not collide, but the records differ: this one is saved as `cloud_opacity`, the
        // other as `opacity`.
        opacity_spin = _add_double_spin(form, QStringLiteral("Độ mờ mây (0-1):"), 0.3, 0.0, 1.0, 0.05, 2);
    }
    if (is({"VOLUME_PROFILE"})) {
        bars_spin = _add_spin(form, QStringLiteral("Số lượng thanh:"), 80, 5, 200);
        opacity_spin = _add_double_spin(form, QStringLiteral("Độ mờ (0-1):"), 0.5, 0.0, 1.0, 0.1, 2);
        _add_color(form, QStringLiteral("Màu Histogram:"), QStringLiteral("vp_hist"), QStringLiteral("blue"));
    }
    if (is({"SMA", "EMA"}))
        _add_color(form, QStringLiteral("Màu đường:"), QStringLiteral("overlay_color"), QStringLiteral("red"));
    if (is({"BOLLINGER"})) {
        _add_color(form, QStringLiteral("Màu SMA:"), QStringLiteral("boll_sma"), QStringLiteral("red"));
        _add_color(form, QStringLiteral("Màu Upper:"), QStringLiteral("boll_upper"), QStringLiteral("red"));
        _add_color(form, QStringLiteral("Màu Lower:"), QStringLiteral("boll_lower"), QStringLiteral("red"));
    }
    if (is({"ATR", "CCI", "ADX"}))
        _add_color(form, QStringLiteral("Màu đường:"), QStringLiteral("panel_color"), QStringLiteral("red"));
    if (is({"SUPERTREND"})) {
        // SUPERTREND and WILLIAMS_R create `period_spin` themselves because their limits (100 and
        // 200) are tighter than the 10000 of the shared block. Adding either type to that block as
        // well would put two period rows on the form and leave the member pointing at the second.
        period_spin = _add_spin(form, QStringLiteral("Chu kỳ ATR:"), 10, 1, 100);
        mult_spin = _add_double_spin(form, QStringLiteral("Hệ số nhân:"), 3.0, 0.1, 20.0, 0.1, 1);
        _add_color(form, QStringLiteral("Màu xu hướng tăng:"), QStringLiteral("st_up"), QStringLiteral("#00FF00"));
        _add_color(form, QStringLiteral("Màu xu hướng giảm:"), QStringLiteral("st_down"), QStringLiteral("#FF0000"));
    }
    if (is({"VWAP"})) _add_color(form, QStringLiteral("Màu VWAP:"), QStringLiteral("vwap_color"), QStringLiteral("#FF00FF"));
    if (is({"WILLIAMS_R"})) {
        period_spin = _add_spin(form, QStringLiteral("Chu kỳ:"), 14, 1, 200);
        _add_color(form, QStringLiteral("Màu đường:"), QStringLiteral("wr_color"), QStringLiteral("#00FFFF"));
        // Both levels run from -100 to 0, so the upper level is the one nearer to zero: -20 above
        // -80.
        wr_upper_spin = _add_spin(form, QStringLiteral("Mức trên (-20):"), -20, -100, 0);
        wr_lower_spin = _add_spin(form, QStringLiteral("Mức dưới (-80):"), -80, -100, 0);
        _add_color(form, QStringLiteral("Màu line trên:"), QStringLiteral("wr_upper"), QStringLiteral("#FF4444"));
        _add_color(form, QStringLiteral("Màu line dưới:"), QStringLiteral("wr_lower"), QStringLiteral("#44AA44"));
    }
    if (is({"OBV"})) _add_color(form, QStringLiteral("Màu OBV:"), QStringLiteral("obv_color"), QStringLiteral("#FFFF00"));
    if (is({"PIVOT"})) {
        // The item texts double as stored values: `get_config` writes the current text and
        // `load_from_config` searches for it. Changing or translating an item would make existing
        // records miss it.
        _add_combo(form, QStringLiteral("Loại Pivot:"), pivot_type_combo,
                   {QStringLiteral("Classic"), QStringLiteral("Fibonacci"), QStringLiteral("Camarilla"),
                    QStringLiteral("Woodie")},
                   QStringLiteral("Classic"));
        _add_combo(form, QStringLiteral("Khung thời gian Pivot:"), pivot_timeframe_combo,
                   {QStringLiteral("Daily"), QStringLiteral("Weekly"), QStringLiteral("Monthly")},
                   QStringLiteral("Daily"));
        _add_color(form, QStringLiteral("Màu PP:"), QStringLiteral("pivot_pp"), QStringLiteral("#FFFF00"));
        _add_color(form, QStringLiteral("Màu R1/S1:"), QStringLiteral("pivot_r1s1"), QStringLiteral("#00FF00"));
        _add_color(form, QStringLiteral("Màu R2/S2:"), QStringLiteral("pivot_r2s2"), QStringLiteral("#00AA00"));
        _add_color(form, QStringLiteral("Màu R3/S3:"), QStringLiteral("pivot_r3s3"), QStringLiteral("#008800"));
    }
    // The order of these additions is the order on screen: fields, then the refusal line, then the
    // buttons. The number fields already exist here, so their `refused` handlers look up
    // `refusal_line` when they fire instead of capturing it.
    layout->addLayout(form);
    _place_refusal_line(layout);

    confirm_button = new QPushButton(ui_text(QStringLiteral("Xác nhận")), this);
    cancel_button = new QPushButton(ui_text(QStringLiteral("Hủy")), this);
    mark_dialog_button(confirm_button, DialogButtonRole::Confirm);
    mark_dialog_button(cancel_button, DialogButtonRole::Other);
    // Goes through `confirm` and not straight to `accept`, so that half-typed numbers are dealt
    // with before the dialog closes. Cancelling needs no such check.
    connect(confirm_button, &QPushButton::clicked, this, &IndicatorDialog::confirm);
    connect(cancel_button, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(confirm_button);
    buttons->addWidget(cancel_button);
    layout->addLayout(buttons);
    // Enter confirms: without a default the dialog gives Enter to the first button after the
    // focused field, a colour swatch, and a field's Enter opened the colour picker.
    confirm_button->setDefault(true);
}

void IndicatorDialog::confirm() {
    // The typed fields are finished first, because doing so may itself produce a refusal that the
    // second test has to see. A form without a refusal line, such as one from an external builder,
    // is held back by the first test alone.
    if (!finish_typed_fields(*this) || (refusal_line && refusal_line->holds_back_confirm())) return;
    accept();
}

void IndicatorDialog::_place_refusal_line(QVBoxLayout* layout) {
    refusal_line = new RefusalLine(this, REFUSAL_LINES);
    layout->addWidget(refusal_line);
    // Raises the minimum width but does not lower one that is already larger.
    setMinimumWidth(std::max(minimumWidth(), REFUSAL_FORM_MIN_WIDTH_PX));
}

template <typename Field>
Field* IndicatorDialog::_add_number_row(QFormLayout* form, const QString& label, Field* field) {
    // Derives the name used in refusals from the row label by dropping the closing colon: "RSI
    // trên:" becomes "RSI trên". The second trim removes a blank left in front of the colon. The
    // row itself keeps the label unchanged.
    QString name = label.trimmed();
    if (name.endsWith(QLatin1Char(':'))) name.chop(1);
    field->set_field_name(name.trimmed());
    // The field has taken back the value it held before the typing: one the trader did not type.
    connect(field, &Field::refused, this, [this, field](const QString& message) {
        // The line may not exist yet, since fields are added before `_place_refusal_line` runs,
        // and an external form may have none. In that case the message is dropped.
        if (refusal_line) refusal_line->tell(message, field, RefusalLine::FieldHolds::TakenBack);
    });
    form->addRow(label, field);
    return field;
}

WholeSpinBox* IndicatorDialog::_add_spin(QFormLayout* form, const QString& label, int value, int minimum, int maximum,
                                         int step) {
    auto* spin = new WholeSpinBox(this);
    // The range goes in before the value, because a Qt spin box bounds a value by the range in
    // force. With Qt's starting range of 0 to 99, a level of -20 would not survive.
    spin->setRange(minimum, maximum);
    spin->setSingleStep(step);
    spin->setValue(value);
    return _add_number_row(form, label, spin);
}

DecimalSpinBox* IndicatorDialog::_add_double_spin(QFormLayout* form, const QString& label, double value,
                                                  double minimum, double maximum, double step, int decimals) {
    auto* spin = new DecimalSpinBox(this);
    // Decimals come first: a Qt decimal spin box rounds its limits and value to the decimals in
    // force. The range then precedes the value, as for whole numbers.
    spin->setDecimals(decimals);
    spin->setRange(minimum, maximum);
    spin->setSingleStep(step);
    spin->setValue(value);
    return _add_number_row(form, label, spin);
}

void IndicatorDialog::_add_combo(QFormLayout* form, const QString& label, QComboBox*& member,
                                 const QStringList& items, const QString& initial) {
    // `member` is a reference to the dialog's own pointer, so this assignment is what makes the
    // box visible to `get_config` and `load_from_config`.
    member = new QComboBox(this);
    member->addItems(items);
    // On a box that cannot be edited, Qt ignores a text that is not among the items, so `initial`
    // must be spelled like one of them.
    member->setCurrentText(initial);
    form->addRow(ui_text(label), member);
}

QPushButton* IndicatorDialog::_add_color(QFormLayout* form, const QString& label, const QString& key,
                                         const QString& default_colour) {
    auto* button = new QPushButton(this);
    const QColor colour(default_colour);
    // Seeding the cache here means `get_config` returns the displayed default even if the button
    // is never pressed.
    _color_cache[key] = colour;
    button->setText(ui_text(QStringLiteral("Chọn màu")));
    button->setStyleSheet(swatch(colour));
    // `key` and `button` are copied into the handler, since the arguments are gone by the time of
    // a click.
    connect(button, &QPushButton::clicked, this, [this, key, button] { _pick_color_for(key, button); });
    form->addRow(label, button);
    // One entry is kept per key. Adding a key again points its entry at the new button, so
    // `_update_color_buttons` refreshes that one and no longer the earlier one.
    for (auto& entry : color_buttons)
        if (entry.first == key) {
            entry.second = button;
            return button;
        }
    color_buttons.emplace_back(key, button);
    return button;
}

void IndicatorDialog::_pick_color_for(const QString& key, QPushButton* button) {
    // The chooser opens on white, with no alpha channel: every colour it gives is opaque.
    const std::optional<QColor> chosen = prompt_service().choose_color(this, QColor(Qt::white));
    // Without a choice, or with an invalid colour, both the cache and the swatch stay as they
    // were. Otherwise they change together, so the button shows what `get_config` will write.
    if (!chosen || !chosen->isValid()) return;
    _color_cache[key] = *chosen;
    button->setStyleSheet(swatch(*chosen));
}

void IndicatorDialog::_update_color_buttons() {
    // Repaints the swatches from the cache, which is the source of truth for colours. A button
    // whose key has no cached colour keeps its present look.
    for (const auto& [key, button] : color_buttons) {
        const auto it = _color_cache.find(key);
        if (it != _color_cache.end()) button->setStyleSheet(swatch(it->second));
    }
}

std::optional<OrderedConfig> IndicatorDialog::get_config() const {
    // A form with its own value reader skips the table: the record is just the name and one
    // `params` entry. This happens outside the try block, so an exception from the reader reaches
    // the caller and does not turn into nullopt.
    if (_external_values) return OrderedConfig{{QStringLiteral("name"), indicator},
                                               {QStringLiteral("params"), _external_values()}};
    try {
        OrderedConfig config{{QStringLiteral("name"), indicator}};
        // Places the period directly after the name for any form that has the field. The table's
        // own `period` row reads the same spin box, so it brings the same number.
        if (period_spin) config.insert(QStringLiteral("period"), period_spin->value());
        if (const TypeRows* rows = rows_of(indicator)) {
            for (const Row& row : rows->rows) {
                const QString key = QString::fromUtf8(row.key);
                if (const auto* f = std::get_if<IntField>(&row.source)) {
                    // A field that was not built leaves its key out of the record; no default is
                    // invented for it. Colours differ: they are written in any case, from the
                    // cache or from the fallback.
                    if (WholeSpinBox* spin = this->*(f->member)) config.insert(key, spin->value());
                } else if (const auto* f = std::get_if<RealField>(&row.source)) {
                    if (DecimalSpinBox* spin = this->*(f->member)) config.insert(key, spin->value());
                } else if (const auto* f = std::get_if<TextField>(&row.source)) {
                    if (QComboBox* combo = this->*(f->member)) config.insert(key, combo->currentText());
                } else {
                    const auto& c = std::get<ColourField>(row.source);
                    const auto it = _color_cache.find(QString::fromUtf8(c.cache_key));
                    // A normally built form has seeded each of its cache keys, so the fallback
                    // matters when building stopped before the colour was added.
                    config.insert(key, it != _color_cache.end() ? it->second : QColor(QString::fromUtf8(c.fallback)));
                }
            }
        }
        return config;
    } catch (const std::exception&) {
        log_caught_failure("IndicatorDialog::get_config");
        // Callers must treat nullopt as "no record": a partly filled one is not returned.
        return std::nullopt;
    }
}

// Applies a record to a form that is already built. Keys are handled one after another with no
// rollback, so when a bad value throws, the fields before it have been changed and the swatches
// have not yet been repainted.
void IndicatorDialog::load_from_config(const OrderedConfig& config) {
    auto has = [&](const char* key) { return config.contains(QString::fromUtf8(key)); };
    auto value = [&](const char* key) { return config.value(QString::fromUtf8(key)); };
    auto set_whole = [&](WholeSpinBox* spin, const char* key) {
        // A missing key leaves the field alone, which lets shorter records load. A key that is
        // present but unusable throws: for `fast`, the text "12.5" is an error, while the number
        // 12.5 is loaded as 12.
        if (!spin || !has(key)) return;
        const std::optional<int> v = whole_number(value(key));
        if (!v) bad_value(QString::fromUtf8(key));
        spin->setValue(*v);
    };
    auto set_real = [&](DecimalSpinBox* spin, const char* key) {
        if (!spin || !has(key)) return;
        const std::optional<double> v = real_number(value(key));
        if (!v) bad_value(QString::fromUtf8(key));
        spin->setValue(*v);
    };
    auto set_choice = [&](QComboBox* combo, const char* key) {
        if (!combo || !has(key)) return;
        const QVariant v = value(key);
        if (v.typeId() != QMetaType::QString) bad_value(QString::fromUtf8(key));
        // Qt's default search is exact and case-sensitive, so "classic" does not match "Classic".
        // An unknown text leaves the current choice in place, while a value that is not text at
        // all has already thrown.
        const int index = combo->findText(v.toString());
        if (index >= 0) combo->setCurrentIndex(index);
    };
    // A colour that is not a colour value fails the button refresh, as it would show nothing.
    auto colour_of = [&](const QVariant& v, const char* key) {
        // The type must be exactly QColor. Text such as "#FF0000" is refused, although it could be
        // converted, so records read from text need their colours turned into QColor first.
        if (v.typeId() != QMetaType::QColor) bad_value(QString::fromUtf8(key));
        return v.value<QColor>();
    };
    // Leaves the cached colour alone when the key is missing. Compare `batch`, which replaces it
    // with the fallback.
    auto if_present = [&](const char* cache_key, const char* key) {
        if (has(key)) _color_cache[QString::fromUtf8(cache_key)] = colour_of(value(key), key);
    };
    // Sets each listed colour whether or not the record has it. A MACD record without
    // `signal_color` turns that swatch yellow, even if another colour had been picked in this
    // dialog before.
    auto batch = [&](std::initializer_list<std::array<const char*, 3>> entries) {
        for (const auto& [cache_key, key, fallback] : entries)
            _color_cache[QString::fromUtf8(cache_key)] =
                has(key) ? colour_of(value(key), key) : QColor(QString::fromUtf8(fallback));
    };

    // The period is read here for all types that have the field, so the branches below do not
    // repeat it. Unlike the other numbers, an unreadable period is passed over and the field keeps
    // its value.
    if (period_spin && has("period"))
        if (const std::optional<int> v = whole_number(value("period"))) period_spin->setValue(*v);

    const QString& n = indicator;
    if (n == "RSI") {
        set_whole(rsi_upper_spin, "rsi_upper");
        set_whole(rsi_lower_spin, "rsi_lower");
        if_present("rsi_line", "color");
        if_present("rsi_upper", "rsi_upper_color");
        if_present("rsi_lower", "rsi_lower_color");
    } else if (n == "MACD") {
        set_whole(fast_spin, "fast");
        set_whole(slow_spin, "slow");
        set_whole(signal_spin, "signal");
        batch({{"macd_line", "macd_color", "red"},
               {"macd_signal", "signal_color", "yellow"},
               {"macd_hist", "hist_color", "gray"}});
    } else if (n == "STOCHASTIC") {
        set_whole(kp_spin, "k_period");
        set_whole(dp_spin, "d_period");
        set_whole(stoch_upper_spin, "stoch_upper");
        set_whole(stoch_lower_spin, "stoch_lower");
        batch({{"stoch_k", "k_color", "red"}, {"stoch_d", "d_color", "yellow"}, {"stoch_ref", "ref_color", "#BBBBBB"}});
    } else if (n == "ICHIMOKU") {
        set_whole(tenkan_spin, "tenkan");
        set_whole(kijun_spin, "kijun");
        set_whole(senkou_spin, "senkou");
        set_real(opacity_spin, "cloud_opacity");
        batch({{"ichi_tenkan", "tenkan_color", "red"},
               {"ichi_kijun", "kijun_color", "blue"},
               {"ichi_span_a", "span_a_color", "#00FF00"},
               {"ichi_span_b", "span_b_color", "#FF0000"},
               {"ichi_chikou", "chikou_color", "white"}});
    } else if (n == "VOLUME_PROFILE") {
        set_whole(bars_spin, "num_bars");
        set_real(opacity_spin, "opacity");
        if_present("vp_hist", "hist_color");
    } else if (n == "SUPERTREND") {
        set_real(mult_spin, "multiplier");
        batch({{"st_up", "up_color", "#00FF00"}, {"st_down", "down_color", "#FF0000"}});
    } else if (n == "BOLLINGER") {
        set_real(k_spin, "k");
        batch({{"boll_sma", "sma_color", "red"}, {"boll_upper", "upper_color", "red"}, {"boll_lower", "lower_color", "red"}});
    } else if (n == "WILLIAMS_R") {
        set_whole(wr_upper_spin, "upper");
        set_whole(wr_lower_spin, "lower");
        batch({{"wr_color", "color", "#00FFFF"}, {"wr_upper", "upper_color", "#FF4444"}, {"wr_lower", "lower_color", "#44AA44"}});
    } else if (n == "PIVOT") {
        set_choice(pivot_type_combo, "type");
        set_choice(pivot_timeframe_combo, "timeframe");
        batch({{"pivot_pp", "pp_color", "#FFFF00"},
               {"pivot_r1s1", "r1s1_color", "#00FF00"},
               {"pivot_r2s2", "r2s2_color", "#00AA00"},
               {"pivot_r3s3", "r3s3_color", "#008800"}});
    } else {
        // The remaining types have one colour, stored as `color`; what differs is the cache key,
        // which must match the one given to `_add_color` in `setup_ui`. A type not listed gets
        // null.
        const char* cache_key = n == "SMA" || n == "EMA"                ? "overlay_color"
                                : n == "ATR" || n == "CCI" || n == "ADX" ? "panel_color"
                                : n == "VWAP"                            ? "vwap_color"
                                : n == "OBV"                             ? "obv_color"
                                                                         : nullptr;
        // Returning early skips the repaint, which is harmless because no colour has been changed
        // on this path.
        if (!cache_key || !has("color")) return;
        if_present(cache_key, "color");
    }
    // Runs once after all colours are in the cache, since the loaders above write to the cache and
    // do not touch the buttons.
    _update_color_buttons();
}

}  // namespace tessaro::indicators
