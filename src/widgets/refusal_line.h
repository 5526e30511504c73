#pragma once
// The refusal a form tells beside its fields, instead of a box that would take the click or the
// keys meant for the form: a line of the form, there from its opening with the room its messages
// take, so that nothing moves when it fills; word-wrapped at the form's width, which it never
// widens; written in the refusal red, or its nearest shade that reads on the form's ground. The
// refused field is framed (a property the theme's sheet colours) for as long as it holds the text
// the refusal was told over: the next change of that text, the trader's or the form's own, takes
// the refusal away.

#include <QLabel>
#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QStringList>

namespace tessaro {

// The property the themes' style sheets frame a refused field by; it is true while framed.
inline constexpr char REFUSED_FIELD_PROPERTY[] = "refusedField";

// The red a refusal is written in where it reads (the warning red of the forms).
inline constexpr char REFUSAL_RED[] = "#D32F2F";

// Frames `field` as refused, or no longer, and has its style draw it so at once.
void mark_refused_field(QWidget& field, bool refused);
bool is_marked_refused(const QWidget& field);

class RefusalLine final : public QLabel {
    Q_OBJECT

public:
    // What the refused field holds once told: the text refused (a price that does not read, a level
    // on the wrong side of the quote), or the value it held before, which the refusal brought back
    // and which the trader neither typed nor confirmed.
    enum class FieldHolds { Refused, TakenBack };

    // `lines`: the room kept, in lines of the line's font, for the longest message the form tells at
    // its width; a longer one makes the line taller once, and it stays so.
    explicit RefusalLine(QWidget* parent = nullptr, int lines = 3);

    // Tells `message` about `field` (none: about the form as a whole): the message in the line, the
    // field framed. A field that has the keyboard gets its text selected, so the next key types over
    // it. A refusal told before is replaced.
    void tell(const QString& message, QWidget* field = nullptr, FieldHolds holds = FieldHolds::Refused);
    // The line emptied and the field no longer framed.
    void clear_refusal();
    // From now on the line keeps the room the longest of `messages` takes at `width` (the narrowest
    // the form lets the line be), where that is more than its lines: a form that can tell refusals
    // longer than a few lines keeps their room from its opening, so that none it tells moves what
    // stands below the line.
    void keep_room_for(const QStringList& messages, int width);
    bool told() const { return !text().isEmpty(); }
    QWidget* refused_field() const { return _field.data(); }

    // A confirm (OK, Enter, a confirm button) over a field still holding the value a refusal brought
    // back confirms nothing: that value is not one the trader has taken. The field is given back
    // (its tab, the keyboard, its text selected); true then, false when the confirm may go on.
    bool holds_back_confirm();

    // No width of its own, so that no message widens the form; the height of its kept room, or of
    // the message at the width it is given where that is more.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private slots:
    // The refused field's text changed, by the trader or by the form (also with the field's
    // signals blocked): it no longer holds what the refusal was told over.
    void _field_text_changed();

private:
    int _kept_height() const;
    // The refusal red, or its nearest shade that reads on the ground of the form's window active
    // and inactive alike (an inactive window takes another ground in some themes).
    void _recolour();
    void _grow_to_message();

    int _lines;
    QPointer<QWidget> _field;
    FieldHolds _holds = FieldHolds::Refused;
    QMetaObject::Connection _watch;
    QString _told_over;  // the field's text when told
    QString _colour;
};

}  // namespace tessaro
