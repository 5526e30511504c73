#include "widgets/decimal_field.h"

#include "support/ui_text.h"
#include "widgets/ended_inputs.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QPointer>

namespace tessaro {

namespace {

bool is_digit(QChar c) { return c >= u'0' && c <= u'9'; }
bool is_mark(QChar c) { return c == u'.' || c == u','; }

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
        } else if (c == u'-' && i == 0) {
            plain += c;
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
    int points = 0;
    int commas = 0;
    qsizetype mark_at = -1;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t[i];
        if (is_digit(c)) continue;
        if (is_mark(c)) {
            (c == u'.' ? points : commas) += 1;
            mark_at = i;
        } else if (!(c == u'-' && i == 0 && range.bottom < 0)) {
            return DecimalFault::NoNumber;
        }
    }
    if (points + commas > 1) return DecimalFault::Marks;
    const std::optional<DecimalText> number = read_decimal_text(t);
    if (!number) return DecimalFault::NoNumber;
    if (range.whole && mark_at >= 0) return DecimalFault::Whole;
    if (mark_at >= 0) {
        const qsizetype first_digit = t.startsWith(u'-') ? 1 : 0;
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

QString decimal_refusal(const QString& field_name, const QString& typed, const DecimalRange& range,
                        const QString& bottom_text, const QString& top_text, const QString& kept) {
    const QString field = ui_text(field_name);
    const QString t = typed.trimmed();
    QString problem;
    switch (decimal_fault(t, range)) {
    case DecimalFault::Marks:
        problem = ui_text(QString::fromUtf8("%1: \"%2\" có nhiều hơn một dấu thập phân. Hãy dùng một dấu \".\" "
                                            "hoặc \",\" (ví dụ 0.10 hoặc 0,10).")
                              .arg(field, t));
        break;
    case DecimalFault::Thousands:
        if (range.decimals >= 3)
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
    const std::optional<QString> refusal = _finish_typing();
    if (!refusal) return true;
    event->accept();
    _tell_refused(*refusal);
    return false;
}

void DecimalTyping::_typing_focus_in() {
    if (!_typing) _keep();
}

void DecimalTyping::_typing_focus_out(const QFocusEvent* event, const std::function<void()>& leave) {
    const std::optional<QString> refusal = _finish_typing();
    leave();
    if (!refusal) return;
    if (event->reason() == Qt::MouseFocusReason) {
        _click_refusal = refusal;
        _click_refusal_at = ended_clicks();
    }
    _tell_refused(*refusal);
}

std::optional<QString> DecimalTyping::finish_typing() {
    if (std::optional<QString> refusal = _finish_typing()) {
        _tell_refused(*refusal);
        return refusal;
    }
    if (_click_refusal && _click_refusal_at == ended_clicks()) return _click_refusal;
    _click_refusal.reset();
    return std::nullopt;
}

std::optional<QString> DecimalTyping::_finish_typing() {
    if (!_typing) return std::nullopt;
    _typing = false;
    if (!_holds_number()) return std::nullopt;
    const QString typed = _typed();
    if (typed.isEmpty()) {
        if (!_empty_stands()) _take_back();
        return std::nullopt;
    }
    if (decimal_text_state(typed, _range()) == QValidator::Acceptable) return std::nullopt;
    const QString message = _refusal(typed);
    _take_back();
    return message;
}

}  // namespace detail

// ---- DecimalSpinBox ----

DecimalSpinBox::DecimalSpinBox(QWidget* parent) : QDoubleSpinBox(parent) {
    // An edit that no key made (a paste from the menu) is typing too.
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] { _typing_edited(); });
}

QString DecimalSpinBox::_core(const QString& text) const { return number_core(text, prefix(), suffix()); }

QString DecimalSpinBox::_typed() const { return _core(lineEdit()->displayText()); }

QString DecimalSpinBox::_refusal(const QString& typed) const {
    return decimal_refusal(_field_name, typed, _range(), textFromValue(minimum()), textFromValue(maximum()),
                           textFromValue(_kept));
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
    _typing_focus_in();
    QDoubleSpinBox::focusInEvent(event);
}

void DecimalSpinBox::focusOutEvent(QFocusEvent* event) {
    _typing_focus_out(event, [&] { QDoubleSpinBox::focusOutEvent(event); });
}

// ---- WholeSpinBox ----

WholeSpinBox::WholeSpinBox(QWidget* parent) : QSpinBox(parent) {
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] { _typing_edited(); });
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
    _typing_focus_in();
    QSpinBox::focusInEvent(event);
}

void WholeSpinBox::focusOutEvent(QFocusEvent* event) {
    _typing_focus_out(event, [&] { QSpinBox::focusOutEvent(event); });
}

// ---- DecimalLineEdit ----

DecimalLineEdit::DecimalLineEdit(const DecimalRange& range, QWidget* parent) : QLineEdit(parent), _own_range(range) {
    _validator = new DecimalValidator(&_own_range, this);
    setValidator(_validator);
    connect(this, &QLineEdit::textEdited, this, [this] { _typing_edited(); });
}

void DecimalLineEdit::set_holds_number(bool holds) {
    _number_held = holds;
    setValidator(holds ? _validator : nullptr);
}

QString DecimalLineEdit::_refusal(const QString& typed) const {
    return decimal_refusal(_field_name, typed, _own_range, plain_number_text(_own_range.bottom),
                           plain_number_text(_own_range.top), _kept.trimmed());
}

QString DecimalLineEdit::standing_refusal() const {
    return decimal_refusal(_field_name, text(), _own_range, QString::number(_own_range.bottom, 'g', 15),
                           QString::number(_own_range.top, 'g', 15), QString());
}

std::optional<double> DecimalLineEdit::number() const {
    if (!_number_held) return std::nullopt;
    return decimal_value(text(), _own_range);
}

void DecimalLineEdit::keyPressEvent(QKeyEvent* event) {
    if (_typing_key(event)) QLineEdit::keyPressEvent(event);
}

void DecimalLineEdit::focusInEvent(QFocusEvent* event) {
    _typing_focus_in();
    QLineEdit::focusInEvent(event);
}

void DecimalLineEdit::focusOutEvent(QFocusEvent* event) {
    _typing_focus_out(event, [&] { QLineEdit::focusOutEvent(event); });
}

}  // namespace tessaro
