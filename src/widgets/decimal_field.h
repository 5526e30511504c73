#pragma once
// The typed number fields of the forms (a lot, an amount, a ratio, minutes): "." and "," both
// mark the decimals whatever the interface language, so "0.10" and "0,10" are a tenth and "1.5"
// and "1,5" one and a half. No key is dropped as it is typed; a text that is no value of the
// field stays as typed while the trader types, and when the trader leaves the field (Tab, a click
// elsewhere, Enter) it is refused: the field takes back what it held before the typing began and
// `refused` carries a message that names the field. No value of a field: a letter, two marks
// ("1.000.000", "1.000,5"), a mark that may be a thousands mark (one to three digits not beginning
// with 0, the mark, three digits, in a field of fewer than three decimals: "2,091", "50.000"; a
// blank between digits: "26 350"), a digit other than 0 past the field's decimals ("0,100" is a
// tenth in a field of two), a number outside its range (a minus before a number where the field
// holds no negative number is one, "-0" too); in a count, any mark at all; in a spin box, an empty
// text. A leading "+" is taken.
//
// The refusal is told once the click or key that left the field has ended (its release delivered
// and handled), so whatever tells it never opens inside that press and the click does what it was
// aimed at; then the field has the keyboard back with its text selected. A form hidden meanwhile
// (Cancel, Esc, its close button) hears nothing and books nothing of it. Another window or
// a menu taking the keyboard ends no typing: the trader comes back to the same digits.
//
// A refusal is in force from the moment it is found until the trader has seen it and done
// something else: answered the box that told it, or begun a click or key anywhere once it was
// told (a click on the popup that told it, a key in any field, the next confirm itself, which is
// never refused for an earlier refusal); it lapses too when the field's text changes (the trader
// types in it, steps it, the form writes it) and when the field's window is hidden. A click or key
// that confirms a form (OK, Enter, BUY, Apply) first finishes the typing of its fields by the same
// rule (`finish_typing`), and while a refusal is in force it confirms nothing and tells the
// refusal again: the click or key that found the refusal books nothing, neither the value put back
// nor the refused text at another value (as the toolkit would read it). A form whose field must
// not be booked at a value its refusal put back holds the confirm back by its refusal line
// (`RefusalLine::holds_back_confirm`) until the field is typed in again.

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
enum class DecimalFault { None, Empty, NoNumber, Marks, Thousands, Places, Range, Whole };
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
// empty field). A lot whose trading offers mini lots (`mini_lots`) names them for a lot of a
// thousandth ("0.005" where lots have two decimals), since that is how a trader gets one.
QString decimal_refusal(const QString& field_name, const QString& typed, const DecimalRange& range,
                        const QString& bottom_text, const QString& top_text, const QString& kept,
                        bool mini_lots = false);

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
    // field may keep the focus: the refusal in force (told once the input under way has ended,
    // again when it was told before), none when the text stands. The refusal found as the press
    // of this very click took the focus from the field is in force too, so that click confirms
    // nothing.
    std::optional<QString> finish_typing();

protected:
    // Before the field's own handling of a key: false when the key goes no further (an Enter
    // on a refused text, which so confirms nothing behind it).
    bool _typing_key(QKeyEvent* event);
    void _typing_focus_in(const QFocusEvent* event);
    // The field is left: `leave` runs the field's own handling; a refusal found is told later.
    void _typing_focus_out(const QFocusEvent* event, const std::function<void()>& leave);
    // The window's activation changes: `change` runs the field's own handling, which must not
    // write over the digits being typed.
    void _typing_activation(const std::function<void()>& change);
    // The field was hidden: when its window went, nothing is told.
    void _typing_hidden();
    void _typing_edited();
    void _typing_text_changed();

    virtual QWidget& _field() = 0;
    // The line the trader types in (a spin box's own).
    virtual QLineEdit& _line() = 0;
    // Remembers what the field holds, to bring back.
    virtual void _keep() = 0;
    virtual void _take_back() = 0;
    // The typed number, without a spin box's prefix or suffix.
    virtual QString _typed() const = 0;
    // An empty text stands in a field whose empty text is a value; otherwise it is refused at a
    // click or key that ends the typing, and a Tab shows back what the field held.
    virtual bool _empty_stands() const = 0;
    virtual DecimalRange _range() const = 0;
    virtual QString _refusal(const QString& typed) const = 0;
    virtual void _tell_refused(const QString& message) = 0;
    // A field that holds no number for now takes any text: its typing ends with no refusal.
    virtual bool _holds_number() const { return true; }

private:
    // How the typing ends: a Tab (or a focus moved by the program) leaves an emptied spin box
    // quietly, showing its value back; a click or a key refuses it.
    enum class Ending { Quiet, ClickOrKey };
    // Ends the typing: the refusal, with what the field held back in it; none when the text stands.
    std::optional<QString> _finish_typing(Ending ending);
    void _lapse_if_acted_since();
    void _put_back();
    void _tell_once_input_ends();
    void _tell();

    bool _typing = false;
    bool _putting_back = false;
    // The refusal in force (see the header's comment), told or waiting to be.
    std::optional<QString> _in_force;
    bool _telling_waits = false;
    // The count of begun inputs when it was last told.
    quint64 _told_at = 0;
    bool _select_when_back = false;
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
    // A lot of the trading, where mini lots can be switched on: its refusals name them.
    void set_mini_lots_offered(bool offered) { _mini_lots = offered; }

signals:
    void refused(const QString& message);

protected:
    QValidator::State validate(QString& text, int& pos) const override;
    double valueFromText(const QString& text) const override;
    void fixup(QString& text) const override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QWidget& _field() override { return *this; }
    QLineEdit& _line() override { return *lineEdit(); }
    void _keep() override { _kept = value(); }
    void _take_back() override { setValue(_kept); }
    QString _typed() const override;
    bool _empty_stands() const override { return false; }
    DecimalRange _range() const override { return {minimum(), maximum(), decimals()}; }
    QString _refusal(const QString& typed) const override;
    void _tell_refused(const QString& message) override { emit refused(message); }
    QString _core(const QString& text) const;

    QString _field_name;
    bool _mini_lots = false;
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
    void changeEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QWidget& _field() override { return *this; }
    QLineEdit& _line() override { return *lineEdit(); }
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
    void set_mini_lots_offered(bool offered) { _mini_lots = offered; }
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
    // The refusal the field tells when the trader leaves it holding `typed`, having held `kept`
    // before: what a form measures the room of its refusals by.
    QString typed_refusal(const QString& typed, const QString& kept) const;

signals:
    void refused(const QString& message);
    // The field keeps what it holds, for a refusal of the typing that may begin to bring back: as
    // it takes the keyboard by the mouse, Tab or the program, and at each key while no typing is
    // under way; never while one is (the window given the keyboard back after another window, a
    // notice or a menu had it). What a form works out from the field as it is typed (a level
    // from a percentage) is kept here, so that the refusal brings it back as it stood before.
    void keeping_before_typing();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QWidget& _field() override { return *this; }
    QLineEdit& _line() override { return *this; }
    void _keep() override {
        _kept = text();
        emit keeping_before_typing();
    }
    void _take_back() override { setText(_kept); }
    QString _typed() const override { return text().trimmed(); }
    bool _empty_stands() const override { return true; }
    DecimalRange _range() const override { return _own_range; }
    QString _refusal(const QString& typed) const override;
    void _tell_refused(const QString& message) override { emit refused(message); }
    bool _holds_number() const override { return _number_held; }

    DecimalRange _own_range;
    QString _field_name;
    bool _mini_lots = false;
    QString _kept;
    QValidator* _validator = nullptr;
    bool _number_held = true;
};

}  // namespace tessaro
