#pragma once
// The typed number fields of the forms (a lot, an amount, a ratio, minutes): "." and "," both
// mark the decimals whatever the interface language, so "0.10" and "0,10" are a tenth and "1.5"
// and "1,5" one and a half. No key is dropped as it is typed; a text that is no value of the
// field stays as typed while the trader types, and when the trader leaves the field (Tab, a click
// elsewhere, Enter) it is refused: the field takes back what it held before the typing began and
// `refused` carries a message that names the field. No value of a field: a letter, a blank, a
// sign where the field holds no negative number, two marks ("1.000.000", "1.000,5"), a mark that
// may be a thousands mark (one to three digits not beginning with 0, the mark, three digits, in a
// field of fewer than three decimals: "2,091", "50.000"), a digit other than 0 past the field's
// decimals ("0,100" is a tenth in a field of two), a number outside its range; in a count, any
// mark at all.
//
// A click that confirms a form (OK, BUY) first finishes the typing of its fields by the same rule
// (`finish_typing`), so a text the field refuses is never booked at another value: neither as the
// toolkit would read it nor as the value the refusal brought back.

#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QValidator>

#include <functional>
#include <optional>

namespace tessaro {

// The number a text holds under that rule and its count of decimal places; none for a text that
// holds no number (empty, a sign or a mark alone, two marks, any other character).
struct DecimalText {
    double value = 0.0;
    int places = 0;
};
std::optional<DecimalText> read_decimal_text(const QString& text);

// What a field takes.
struct DecimalRange {
    double bottom = 0.0;
    double top = 0.0;
    int decimals = 2;
    // A field whose usual values have three decimals or more (an exchange rate: "7.245" yuan or
    // "25.000" dong for a dollar) still refuses one to three digits, a mark and exactly three
    // digits: there the two readings differ a thousandfold and both are written. A fourth place
    // ("7.2450") or no mark ("25000") says which is meant.
    bool thousands_at_any_decimals = false;
    // A count: a whole number, no mark at all ("1.5" periods is no count, and neither is "14.0").
    bool whole = false;
};

// Why a text is no value of the field; None for a value.
enum class DecimalFault { None, NoNumber, Marks, Thousands, Places, Range, Whole };
DecimalFault decimal_fault(const QString& text, const DecimalRange& range);

// The value `text` holds when a field of `range` takes it; none for any text the field refuses.
// The one reading of a field's text: what the form shows from it and what its OK books.
std::optional<double> decimal_value(const QString& text, const DecimalRange& range);

// `text`, a number the program writes into a field of `range`, in a form the field takes when it
// is typed: a text refused only as a possible thousand gets the fourth place that says it is none
// ("7.245" is written "7.2450"); any other text stays as it is.
QString unambiguous_decimal_text(const QString& text, const DecimalRange& range);

// Acceptable for a value of the field, Intermediate for any other text: it stays while typed and
// is refused when the field is left.
QValidator::State decimal_text_state(const QString& text, const DecimalRange& range);

// The refusal of `typed`, a text the field does not take, in the field `field_name` (untranslated,
// "Lot Size") of `range`, translated: what is wrong with it (its fault; the range's ends written as
// the field shows them), then what the field keeps (`kept`, its text before the typing; empty: an
// empty field).
QString decimal_refusal(const QString& field_name, const QString& typed, const DecimalRange& range,
                        const QString& bottom_text, const QString& top_text, const QString& kept);

// What a text field that takes no number by the rule holds, for the check that every typed number
// of the program goes through the rule: a price (point only, refused by name by its reader), a
// name or free text, an answer of the survey.
enum class PlainField { Price, Text, Survey };
void mark_plain_field(QLineEdit* field, PlainField kind);
// The mark given, none for a field never marked.
std::optional<PlainField> plain_field_of(const QLineEdit* field);

namespace detail {

// The typing of one field under the rule, the same for every kind of field: it begins with the
// first edit, made by a key or not (what the field held before it is what a refusal brings back;
// a key that edits nothing, an arrow or End, begins none), and it ends when the field is left or
// Enter is pressed, where a text the field does not take is refused. The field tells what it
// holds, what is typed and what it takes.
class DecimalTyping {
public:
    virtual ~DecimalTyping() = default;

    // Ends the typing as leaving the field does, for a click or key that confirms while the
    // field may keep the focus: the refusal (told through the field's `refused` as well), none
    // when the text stands. A refusal told because the click now under way took the focus from the
    // field counts too, so that click confirms nothing: the field holds the value the refusal
    // brought back, which the trader never confirmed.
    std::optional<QString> finish_typing();

protected:
    // Before the field's own handling of a key: false when the key goes no further (an Enter
    // on a refused text, which so confirms nothing behind it).
    bool _typing_key(QKeyEvent* event);
    void _typing_focus_in();
    // The field is left: `leave` runs the field's own handling, then a refusal is told.
    void _typing_focus_out(const QFocusEvent* event, const std::function<void()>& leave);
    // Ends the typing: the refusal, with what the field held back in it; none when the text stands.
    std::optional<QString> _finish_typing();
    void _typing_edited() { _typing = true; }

    // Remembers what the field holds, to bring back.
    virtual void _keep() = 0;
    virtual void _take_back() = 0;
    // The typed number, without a spin box's prefix or suffix.
    virtual QString _typed() const = 0;
    // An empty text stands in a field whose empty text is a value; otherwise the field takes back
    // what it held, without a word.
    virtual bool _empty_stands() const = 0;
    virtual DecimalRange _range() const = 0;
    virtual QString _refusal(const QString& typed) const = 0;
    virtual void _tell_refused(const QString& message) = 0;
    // A field that holds no number for now takes any text: its typing ends with no refusal.
    virtual bool _holds_number() const { return true; }

private:
    bool _typing = false;
    // The refusal told when a mouse press took the focus, until that click has ended.
    std::optional<QString> _click_refusal;
    quint64 _click_refusal_at = 0;
};

}  // namespace detail

// A QDoubleSpinBox under the rule. Its range and decimals are the spin box's own; its text shows
// the mark of its locale.
class DecimalSpinBox : public QDoubleSpinBox, public detail::DecimalTyping {
    Q_OBJECT

public:
    explicit DecimalSpinBox(QWidget* parent = nullptr);
    // The name refusals give the field, untranslated.
    void set_field_name(const QString& name) { _field_name = name; }

signals:
    void refused(const QString& message);

protected:
    QValidator::State validate(QString& text, int& pos) const override;
    double valueFromText(const QString& text) const override;
    void fixup(QString& text) const override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void _keep() override { _kept = value(); }
    void _take_back() override { setValue(_kept); }
    QString _typed() const override;
    bool _empty_stands() const override { return false; }
    DecimalRange _range() const override { return {minimum(), maximum(), decimals()}; }
    QString _refusal(const QString& typed) const override;
    void _tell_refused(const QString& message) override { emit refused(message); }
    QString _core(const QString& text) const;

    QString _field_name;
    double _kept = 0.0;
};

// A QSpinBox under the rule for a count (periods, positions, a font size): a whole number in its
// range; a mark, a letter or a number outside the range is refused by name when the field is left,
// never read as the digits that remain ("1.5" is no fifteen).
class WholeSpinBox : public QSpinBox, public detail::DecimalTyping {
    Q_OBJECT

public:
    explicit WholeSpinBox(QWidget* parent = nullptr);
    void set_field_name(const QString& name) { _field_name = name; }

signals:
    void refused(const QString& message);

protected:
    QValidator::State validate(QString& text, int& pos) const override;
    int valueFromText(const QString& text) const override;
    void fixup(QString& text) const override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void _keep() override { _kept = value(); }
    void _take_back() override { setValue(_kept); }
    QString _typed() const override;
    bool _empty_stands() const override { return false; }
    DecimalRange _range() const override;
    QString _refusal(const QString& typed) const override;
    void _tell_refused(const QString& message) override { emit refused(message); }
    QString _core(const QString& text) const;

    QString _field_name;
    int _kept = 0;
};

// A QLineEdit under the rule; an empty text is a value (the field's own default).
class DecimalLineEdit : public QLineEdit, public detail::DecimalTyping {
    Q_OBJECT

public:
    DecimalLineEdit(const DecimalRange& range, QWidget* parent = nullptr);
    void set_field_name(const QString& name) { _field_name = name; }
    // A money field takes its currency's decimals, which change with the currency.
    void set_decimals(int decimals) { _own_range.decimals = decimals; }
    const DecimalRange& range() const { return _own_range; }
    // The field's one reading of its text (`decimal_value`): none for an empty text and for every
    // text the field will refuse when it is left, so what a form shows from the field is what its
    // OK can book.
    std::optional<double> number() const;
    // A field that holds a number of the rule only at times (the order form's stop-loss is a
    // price, point only, read and refused by the form itself, until its trailing box makes it an
    // amount of money) holds none at the other times: it then takes any text as typed, refuses
    // none and reads as no number.
    void set_holds_number(bool holds);
    // The refusal of the text that stands in the field, one no key typed (an emptied field, a
    // driver's answer), by the field's name, its ends written to the last digit ("9999.999").
    QString standing_refusal() const;

signals:
    void refused(const QString& message);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void _keep() override { _kept = text(); }
    void _take_back() override { setText(_kept); }
    QString _typed() const override { return text().trimmed(); }
    bool _empty_stands() const override { return true; }
    DecimalRange _range() const override { return _own_range; }
    QString _refusal(const QString& typed) const override;
    void _tell_refused(const QString& message) override { emit refused(message); }
    bool _holds_number() const override { return _number_held; }

    DecimalRange _own_range;
    QString _field_name;
    QString _kept;
    QValidator* _validator = nullptr;
    bool _number_held = true;
};

}  // namespace tessaro
