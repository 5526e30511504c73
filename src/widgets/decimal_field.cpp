#include "widgets/decimal_field.h"

#include "support/ui_text.h"
#include "widgets/ended_inputs.h"
#include "widgets/finish_typed_fields.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <utility>
#include <memory>

namespace tessaro {

namespace {

bool is_digit(QChar c) { return c >= u'0' && c <= u'9'; }
bool is_mark(QChar c) { return c == u'.' || c == u','; }
bool is_sign(QChar c) { return c == u'-' || c == u'+'; }
// The blanks a thousands mark is written with: a space, and the no-break spaces of the locales
// that write one.
bool is_blank(QChar c) { return c == u' ' || c == QChar(0x00A0) || c == QChar(0x202F); }

// A blank between two digits of `text` at `i`.
bool blank_between_digits(const QString& text, qsizetype i) {
    return is_blank(text[i]) && i > 0 && i + 1 < text.size() && is_digit(text[i - 1]) && is_digit(text[i + 1]);
}

bool is_enter(const QKeyEvent* event) { return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter; }

// A number of a range as a field without a spin box's own format shows it: the interface
// language's mark, no thousands mark, as few digits as it takes.
QString plain_number_text(double value) {
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'g', QLocale::FloatingPointShortest);
}

class DecimalValidator final : public QValidator {
public:
    DecimalValidator(const DecimalRange* range, QObject* parent) : QValidator(parent), _range(range) {}
    State validate(QString& text, int&) const override {
        // An empty field holds the field's own default.
        if (text.trimmed().isEmpty()) return Acceptable;
        return decimal_text_state(text, *_range);
    }

private:
    const DecimalRange* const _range;  // the field's own, which outlives its validator
};

// The typed number of a spin box's text, without its prefix or suffix.
QString number_core(const QString& text, const QString& prefix, const QString& suffix) {
    QString core = text;
    if (!prefix.isEmpty() && core.startsWith(prefix)) core.remove(0, prefix.size());
    if (!suffix.isEmpty() && core.endsWith(suffix)) core.chop(suffix.size());
    return core.trimmed();
}

const char* const PLAIN_FIELD_PROPERTY = "tessaro_plain_field";

// Digits of a number with one mark, the mark removed: "25.000" is written "25000" without it.
QString without_mark(const QString& text) {
    QString out;
    for (const QChar c : text)
        if (!is_mark(c)) out += c;
    return out;
}

}  // namespace

void mark_plain_field(QLineEdit* field, PlainField kind) {
    field->setProperty(PLAIN_FIELD_PROPERTY, int(kind));
}

std::optional<PlainField> plain_field_of(const QLineEdit* field) {
    const QVariant v = field->property(PLAIN_FIELD_PROPERTY);
    if (!v.isValid()) return std::nullopt;
    return PlainField(v.toInt());
}

std::optional<DecimalText> read_decimal_text(const QString& text) {
    const QString t = text.trimmed();
    QString plain;
    int marks = 0;
    int places = 0;
    bool digits = false;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t[i];
        if (is_digit(c)) {
            digits = true;
            plain += c;
            if (marks > 0) ++places;
        } else if (is_mark(c)) {
            if (++marks > 1) return std::nullopt;
            // "1." and ".5" are numbers as typed: the mark stands between two digits here.
            if (!digits) plain += u'0';
            plain += u'.';
        } else if (is_sign(c) && i == 0) {
            if (c == u'-') plain += c;
        } else {
            return std::nullopt;
        }
    }
    if (!digits) return std::nullopt;
    if (plain.endsWith(u'.')) plain += u'0';
    bool ok = false;
    const double value = plain.toDouble(&ok);
    if (!ok) return std::nullopt;
    return DecimalText{value, places};
}

DecimalFault decimal_fault(const QString& text, const DecimalRange& range) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return DecimalFault::Empty;
    // A number below zero where the field takes none: outside its range whatever its digits, "-0"
    // too, since what the trader typed is a negative number and the field has none to give.
    const bool minus_outside = t[0] == u'-' && range.bottom >= 0;
    int points = 0;
    int commas = 0;
    qsizetype mark_at = -1;
    bool blanks = false;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t[i];
        if (is_digit(c)) continue;
        if (is_mark(c)) {
            (c == u'.' ? points : commas) += 1;
            mark_at = i;
        } else if (blank_between_digits(t, i)) {
            blanks = true;
        } else if (!(i == 0 && is_sign(c))) {
            return DecimalFault::NoNumber;
        }
    }
    if (blanks) {
        // "26 350": many write a thousands mark so, and a trader who does means the number the
        // blanks split.
        QString joined;
        for (qsizetype i = 0; i < t.size(); ++i)
            if (!blank_between_digits(t, i)) joined += t[i];
        if (!read_decimal_text(joined)) return DecimalFault::NoNumber;
        return minus_outside ? DecimalFault::Range : DecimalFault::Thousands;
    }
    if (points + commas > 1) return DecimalFault::Marks;
    const std::optional<DecimalText> number = read_decimal_text(t);
    if (!number) return DecimalFault::NoNumber;
    if (minus_outside) return DecimalFault::Range;
    if (range.whole && mark_at >= 0) return DecimalFault::Whole;
    if (mark_at >= 0) {
        const qsizetype first_digit = is_sign(t[0]) ? 1 : 0;
        const qsizetype whole = mark_at - first_digit;
        const qsizetype places = t.size() - mark_at - 1;
        // "2,091" or "50.000": a trader who types a thousands mark means a thousand times more
        // than the decimal reading gives, so a text that may be either is no value of the field.
        if ((range.decimals < 3 || range.thousands_at_any_decimals) && whole >= 1 && whole <= 3 &&
            t[first_digit] != u'0' && places == 3)
            return DecimalFault::Thousands;
        for (qsizetype i = mark_at + 1 + range.decimals; i < t.size(); ++i)
            if (t[i] != u'0') return DecimalFault::Places;
    }
    if (number->value < range.bottom || number->value > range.top) return DecimalFault::Range;
    return DecimalFault::None;
}

std::optional<double> decimal_value(const QString& text, const DecimalRange& range) {
    if (decimal_fault(text, range) != DecimalFault::None) return std::nullopt;
    return read_decimal_text(text)->value;
}

QString unambiguous_decimal_text(const QString& text, const DecimalRange& range) {
    // A zero after the last place changes no number, and the rule takes zeros past the decimals.
    return decimal_fault(text, range) == DecimalFault::Thousands ? text + QLatin1Char('0') : text;
}

QValidator::State decimal_text_state(const QString& text, const DecimalRange& range) {
    // No key is dropped as it is typed: what the field cannot take is refused, by name, once the
    // field is left, and a dropped key would change the number the trader sees.
    return decimal_fault(text, range) == DecimalFault::None ? QValidator::Acceptable : QValidator::Intermediate;
}

namespace {

// A lot of a thousandth written where lots have two decimals ("0.005", "1,125"): what the
// trading's mini lots would take.
bool a_mini_lot(const QString& text, const DecimalRange& range) {
    if (range.decimals != 2) return false;
    const qsizetype mark_at = std::max(text.indexOf(u'.'), text.indexOf(u','));
    if (mark_at < 0) return false;
    for (qsizetype i = mark_at + 1 + 3; i < text.size(); ++i)
        if (text[i] != u'0') return false;
    return true;
}

}  // namespace

QString decimal_refusal(const QString& field_name, const QString& typed, const DecimalRange& range,
                        const QString& bottom_text, const QString& top_text, const QString& kept, bool mini_lots) {
    const QString field = ui_text(field_name);
    const QString t = typed.trimmed();
    QString problem;
    switch (decimal_fault(t, range)) {
    case DecimalFault::Empty:
        problem = ui_text(QString::fromUtf8("%1: ô đang trống. Hãy nhập một số.").arg(field));
        break;
    case DecimalFault::Marks:
        problem = ui_text(QString::fromUtf8("%1: \"%2\" có nhiều hơn một dấu thập phân. Hãy dùng một dấu \".\" "
                                            "hoặc \",\" (ví dụ 0.10 hoặc 0,10).")
                              .arg(field, t));
        break;
    case DecimalFault::Thousands:
        if (range.decimals >= 3 && !std::any_of(t.begin(), t.end(), is_blank))
            // Three places are a usual value of such a field: say both ways to write what is meant.
            problem = ui_text(QString::fromUtf8("%1: \"%2\" có thể có dấu phân cách hàng nghìn. Hãy gõ số không có "
                                                "dấu phân cách hàng nghìn (%3) hoặc thêm chữ số thập phân thứ tư (%4).")
                                  .arg(field, t, without_mark(t), t + QLatin1Char('0')));
        else
            problem = ui_text(QString::fromUtf8("%1: \"%2\" có thể có dấu phân cách hàng nghìn. Hãy gõ số không có "
                                                "dấu phân cách hàng nghìn.")
                                  .arg(field, t));
        break;
    case DecimalFault::Places:
        if (range.decimals == 0)
            problem = ui_text(QString::fromUtf8("%1: \"%2\" không phải là số nguyên. Ô này chỉ nhận số nguyên.").arg(field, t));
        else
            problem = ui_text(QString::fromUtf8("%1: \"%2\" có hơn %3 chữ số thập phân.")
                                  .arg(field, t, QString::number(range.decimals)));
        if (mini_lots && a_mini_lot(t, range))
            problem += QLatin1Char(' ') +
                       ui_text(QString::fromUtf8("Lot theo bước 0.001 cần bật Mini Lot 0.001 tại Cài đặt → Quy tắc vào lệnh."));
        break;
    case DecimalFault::Whole:
        problem = ui_text(QString::fromUtf8("%1: \"%2\" không phải là số nguyên. Ô này chỉ nhận số nguyên, "
                                            "không có dấu \".\" hay \",\".")
                              .arg(field, t));
        break;
    case DecimalFault::Range:
        problem = ui_text(QString::fromUtf8("%1: %2 nằm ngoài khoảng %3 – %4.").arg(field, t, bottom_text, top_text));
        break;
    case DecimalFault::NoNumber:
    case DecimalFault::None:
        problem = ui_text(QString::fromUtf8("%1: \"%2\" không phải là số.").arg(field, t));
        break;
    }
    // An empty field that keeps nothing has nothing more to say.
    if (t.isEmpty() && kept.isEmpty()) return problem;
    const QString keep = kept.isEmpty() ? ui_text("Ô được để trống như trước.")
                                        : ui_text(QString::fromUtf8("Giữ giá trị trước: %1.").arg(kept));
    return problem + QLatin1Char('\n') + keep;
}

// ---- the typing ----

namespace detail {

bool DecimalTyping::_typing_key(QKeyEvent* event) {
    if (!is_enter(event)) {
        // What the field holds before the key that begins the typing; the typing itself begins
        // with an edit, so an arrow, End or a selection over a text the form wrote refuses nothing.
        if (!_typing) _keep();
        return true;
    }
    _lapse_if_acted_since();
    if (std::optional<QString> refusal = _finish_typing(Ending::ClickOrKey)) _in_force = refusal;
    if (!_in_force) return true;
    // The Enter confirms nothing behind it, neither the refused text nor what was put back.
    event->accept();
    _tell_once_input_ends();
    return false;
}

void DecimalTyping::_typing_focus_in(const QFocusEvent* event) {
    if (!_typing) _keep();
    if (!std::exchange(_select_when_back, false) || event->reason() != Qt::ActiveWindowFocusReason) return;
    if (auto* box = qobject_cast<QAbstractSpinBox*>(&_field()))
        box->selectAll();
    else
        _line().selectAll();
}

void DecimalTyping::_typing_focus_out(const QFocusEvent* event, const std::function<void()>& leave) {
    const Qt::FocusReason reason = event->reason();
    // Another window or a menu has the keyboard for a while: the trader comes back to the digits.
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) {
        _typing_activation(leave);
        return;
    }
    const bool quiet = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::OtherFocusReason;
    const std::optional<QString> refusal = _finish_typing(quiet ? Ending::Quiet : Ending::ClickOrKey);
    leave();
    if (!refusal) return;
    _in_force = refusal;
    _tell_once_input_ends();
}

void DecimalTyping::_typing_activation(const std::function<void()>& change) {
    if (!_typing) {
        change();
        return;
    }
    // A spin box writes its value over the text as its window loses the keyboard.
    QLineEdit& line = _line();
    const QString text = line.text();
    const int cursor = line.cursorPosition();
    change();
    if (line.text() == text) return;
    line.setText(text);
    line.setCursorPosition(cursor);
}

void DecimalTyping::_typing_hidden() {
    // A form that goes (rejected, closed) tells nothing more; a page of tabs or a row the form
    // hides keeps its refusal. The typing is left as it is: the form that goes drops what it holds,
    // and one shown again finishes it at its next confirm (the form may be going away, its
    // handlers of a changed text with it).
    if (!_field().window()->isVisible()) _in_force.reset();
}

void DecimalTyping::_typing_edited() {
    _typing = true;
    _in_force.reset();
    _select_when_back = false;
}

void DecimalTyping::_typing_text_changed() {
    // What the field shows now is no longer what the refusal put back.
    if (!_putting_back) _in_force.reset();
}

std::optional<QString> DecimalTyping::finish_typing() {
    _lapse_if_acted_since();
    if (std::optional<QString> refusal = _finish_typing(Ending::ClickOrKey)) _in_force = refusal;
    if (!_in_force) return std::nullopt;
    _tell_once_input_ends();
    return _in_force;
}

std::optional<QString> DecimalTyping::_finish_typing(Ending ending) {
    if (!_typing) return std::nullopt;
    _typing = false;
    if (!_holds_number()) return std::nullopt;
    const QString typed = _typed();
    if (typed.isEmpty() && _empty_stands()) return std::nullopt;
    if (!typed.isEmpty() && decimal_text_state(typed, _range()) == QValidator::Acceptable) return std::nullopt;
    const QString message = _refusal(typed);
    _put_back();
    if (typed.isEmpty() && ending == Ending::Quiet) return std::nullopt;
    return message;
}

void DecimalTyping::_lapse_if_acted_since() {
    // Found and not yet told, it stands; told, it stands only within the input it was told in: a
    // click or key of the trader's begun since (on the popup that told it, in a field, on any
    // control, the confirm itself) comes after the trader has seen it, and is never refused for
    // it. What the field holds again is then judged as it stands.
    if (_in_force && !_telling_waits && begun_inputs() != _told_at) _in_force.reset();
}

void DecimalTyping::_put_back() {
    _putting_back = true;
    _take_back();
    _putting_back = false;
}

void DecimalTyping::_tell_once_input_ends() {
    if (_telling_waits) return;
    _telling_waits = true;
    after_input_ends(&_field(), [this] { _tell(); });
}

void DecimalTyping::_tell() {
    _telling_waits = false;
    // Gone when the form was hidden meanwhile (rejected) or the field typed in again.
    if (!_in_force) return;
    QWidget& field = _field();
    const QPointer<QWidget> alive(&field);
    // A box that tells it runs the event loop until the trader closes it: the trader has read the
    // refusal and seen what the field holds again, and the next confirm is the trader's own.
    const auto waited = std::make_shared<bool>(false);
    QTimer::singleShot(0, &field, [waited] { *waited = true; });
    _tell_refused(*_in_force);
    if (!alive) return;
    if (*waited) _in_force.reset();
    _told_at = begun_inputs();
    select_typed_field(field);
    // Given back while another window has the keyboard (the box that told it is closing), the
    // field is selected again when its window has the keyboard back: the toolkit drops the
    // selection of a line that had no focus as its window came back.
    _select_when_back = !field.window()->isActiveWindow();
}

}  // namespace detail

// ---- DecimalSpinBox ----

DecimalSpinBox::DecimalSpinBox(QWidget* parent) : QDoubleSpinBox(parent) {
    // An edit that no key made (a paste from the menu) is typing too.
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] { _typing_edited(); });
    connect(lineEdit(), &QLineEdit::textChanged, this, [this] { _typing_text_changed(); });
}

QString DecimalSpinBox::_core(const QString& text) const { return number_core(text, prefix(), suffix()); }

QString DecimalSpinBox::_typed() const { return _core(lineEdit()->displayText()); }

QString DecimalSpinBox::_refusal(const QString& typed) const {
    return decimal_refusal(_field_name, typed, _range(), textFromValue(minimum()), textFromValue(maximum()),
                           textFromValue(_kept), _mini_lots);
}

QValidator::State DecimalSpinBox::validate(QString& text, int&) const {
    return decimal_text_state(_core(text), _range());
}

double DecimalSpinBox::valueFromText(const QString& text) const {
    const std::optional<DecimalText> number = read_decimal_text(_core(text));
    return number ? number->value : value();
}

// Nothing to mend: a text the rule does not take is refused as typed, never read another way
// (the base would drop the locale's thousands mark, which in Vietnamese is the point).
void DecimalSpinBox::fixup(QString&) const {}

void DecimalSpinBox::keyPressEvent(QKeyEvent* event) {
    if (_typing_key(event)) QDoubleSpinBox::keyPressEvent(event);
}

void DecimalSpinBox::focusInEvent(QFocusEvent* event) {
    QDoubleSpinBox::focusInEvent(event);
    _typing_focus_in(event);
}

void DecimalSpinBox::focusOutEvent(QFocusEvent* event) {
    _typing_focus_out(event, [&] { QDoubleSpinBox::focusOutEvent(event); });
}

void DecimalSpinBox::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ActivationChange)
        _typing_activation([&] { QDoubleSpinBox::changeEvent(event); });
    else
        QDoubleSpinBox::changeEvent(event);
}

void DecimalSpinBox::hideEvent(QHideEvent* event) {
    QDoubleSpinBox::hideEvent(event);
    _typing_hidden();
}

// ---- WholeSpinBox ----

WholeSpinBox::WholeSpinBox(QWidget* parent) : QSpinBox(parent) {
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] { _typing_edited(); });
    connect(lineEdit(), &QLineEdit::textChanged, this, [this] { _typing_text_changed(); });
}

DecimalRange WholeSpinBox::_range() const {
    DecimalRange range{double(minimum()), double(maximum()), 0};
    range.whole = true;
    return range;
}

QString WholeSpinBox::_core(const QString& text) const { return number_core(text, prefix(), suffix()); }

QString WholeSpinBox::_typed() const { return _core(lineEdit()->displayText()); }

QString WholeSpinBox::_refusal(const QString& typed) const {
    return decimal_refusal(_field_name, typed, _range(), textFromValue(minimum()), textFromValue(maximum()),
                           textFromValue(_kept));
}

QValidator::State WholeSpinBox::validate(QString& text, int&) const {
    return decimal_text_state(_core(text), _range());
}

int WholeSpinBox::valueFromText(const QString& text) const {
    const std::optional<double> number = decimal_value(_core(text), _range());
    return number ? int(*number) : value();
}

void WholeSpinBox::fixup(QString&) const {}

void WholeSpinBox::keyPressEvent(QKeyEvent* event) {
    if (_typing_key(event)) QSpinBox::keyPressEvent(event);
}

void WholeSpinBox::focusInEvent(QFocusEvent* event) {
    QSpinBox::focusInEvent(event);
    _typing_focus_in(event);
}

void WholeSpinBox::focusOutEvent(QFocusEvent* event) {
    _typing_focus_out(event, [&] { QSpinBox::focusOutEvent(event); });
}

void WholeSpinBox::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ActivationChange)
        _typing_activation([&] { QSpinBox::changeEvent(event); });
    else
        QSpinBox::changeEvent(event);
}

void WholeSpinBox::hideEvent(QHideEvent* event) {
    QSpinBox::hideEvent(event);
    _typing_hidden();
}

// ---- DecimalLineEdit ----

DecimalLineEdit::DecimalLineEdit(const DecimalRange& range, QWidget* parent) : QLineEdit(parent), _own_range(range) {
    _validator = new DecimalValidator(&_own_range, this);
    setValidator(_validator);
    connect(this, &QLineEdit::textEdited, this, [this] { _typing_edited(); });
    connect(this, &QLineEdit::textChanged, this, [this] { _typing_text_changed(); });
}

void DecimalLineEdit::set_holds_number(bool holds) {
    _number_held = holds;
    setValidator(holds ? _validator : nullptr);
}

QString DecimalLineEdit::_refusal(const QString& typed) const { return typed_refusal(typed, _kept); }

QString DecimalLineEdit::typed_refusal(const QString& typed, const QString& kept) const {
    return decimal_refusal(_field_name, typed, _own_range, plain_number_text(_own_range.bottom),
                           plain_number_text(_own_range.top), kept.trimmed(), _mini_lots);
}

QString DecimalLineEdit::standing_refusal() const {
    return decimal_refusal(_field_name, text(), _own_range, QString::number(_own_range.bottom, 'g', 15),
                           QString::number(_own_range.top, 'g', 15), QString(), _mini_lots);
}

std::optional<double> DecimalLineEdit::number() const {
    if (!_number_held) return std::nullopt;
    return decimal_value(text(), _own_range);
}

void DecimalLineEdit::keyPressEvent(QKeyEvent* event) {
    if (_typing_key(event)) QLineEdit::keyPressEvent(event);
}

void DecimalLineEdit::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    _typing_focus_in(event);
}

void DecimalLineEdit::focusOutEvent(QFocusEvent* event) {
    _typing_focus_out(event, [&] { QLineEdit::focusOutEvent(event); });
}

void DecimalLineEdit::hideEvent(QHideEvent* event) {
    QLineEdit::hideEvent(event);
    _typing_hidden();
}

}  // namespace tessaro
