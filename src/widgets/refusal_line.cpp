#include "widgets/refusal_line.h"

#include "widgets/finish_typed_fields.h"
#include "widgets/readable_colour.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QEvent>
#include <QLineEdit>
#include <QStyle>

#include <algorithm>

namespace tessaro {

namespace {

// The line edit whose text a field shows: the field itself or a spin box's own.
QLineEdit* text_of(QWidget& field) {
    if (auto* line = qobject_cast<QLineEdit*>(&field)) return line;
    if (qobject_cast<QAbstractSpinBox*>(&field)) return field.findChild<QLineEdit*>();
    return nullptr;
}

// A connection that runs `slot` of `line_watcher` at every change of `line`'s text, by whatever
// road: the trader's key, a paste, the form's own write. A form writes a field it works out from
// another (a percentage from the price typed) with the field's signals blocked, so that the field's
// handlers do not work the other back from it; the line's own editing control announces the change
// all the same, and it is what is watched. A toolkit without that control leaves the field's own
// signal, which a blocked write does not reach.
QMetaObject::Connection watch_text(QLineEdit& line, QObject* watcher, const char* slot) {
    for (QObject* child : line.children())
        if (child->inherits("QWidgetLineControl") && child->metaObject()->indexOfSignal("textChanged(QString)") >= 0)
            return QObject::connect(child, SIGNAL(textChanged(QString)), watcher, slot);
    return QObject::connect(&line, SIGNAL(textChanged(QString)), watcher, slot);
}

void select_text(QWidget& field) {
    if (auto* box = qobject_cast<QAbstractSpinBox*>(&field))
        box->selectAll();
    else if (auto* line = qobject_cast<QLineEdit*>(&field))
        line->selectAll();
}

}  // namespace

void mark_refused_field(QWidget& field, bool refused) {
    if (is_marked_refused(field) == refused) return;
    field.setProperty(REFUSED_FIELD_PROPERTY, refused);
    // A property a sheet selects by is read when the widget is polished.
    field.style()->unpolish(&field);
    field.style()->polish(&field);
    field.update();
    // A view frames the refused item it draws (widgets/text_cell_delegate.h) on its viewport.
    if (auto* view = qobject_cast<QAbstractItemView*>(&field)) view->viewport()->update();
}

bool is_marked_refused(const QWidget& field) { return field.property(REFUSED_FIELD_PROPERTY).toBool(); }

RefusalLine::RefusalLine(QWidget* parent, int lines) : QLabel(parent), _lines(std::max(1, lines)) {
    // A message quotes what the trader typed, which is never markup.
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    _recolour();
}

void RefusalLine::tell(const QString& message, QWidget* field, FieldHolds holds) {
    clear_refusal();
    _field = field;
    _holds = holds;
    setText(message);
    _recolour();
    _grow_to_message();
    if (!field) return;
    mark_refused_field(*field, true);
    if (QLineEdit* shown = text_of(*field)) {
        _told_over = shown->text();
        // Whatever changes the text (a key, a paste, a preset, the form) answers the refusal.
        _watch = watch_text(*shown, this, SLOT(_field_text_changed()));
    }
    if (field->hasFocus()) select_text(*field);
}

void RefusalLine::clear_refusal() {
    disconnect(_watch);
    if (QWidget* field = _field.data()) mark_refused_field(*field, false);
    _field = nullptr;
    _holds = FieldHolds::Refused;
    _told_over.clear();
    clear();
}

void RefusalLine::_field_text_changed() { clear_refusal(); }

void RefusalLine::keep_room_for(const QStringList& messages, int width) {
    // Measured in the line's own font, as the form's style gives it.
    ensurePolished();
    const QString told = text();
    int room = minimumHeight();
    for (const QString& message : messages) {
        setText(message);
        room = std::max(room, QLabel::heightForWidth(width));
    }
    setText(told);
    if (room <= std::max(_kept_height(), minimumHeight())) return;
    setMinimumHeight(room);
    updateGeometry();
}

bool RefusalLine::holds_back_confirm() {
    QWidget* field = _field.data();
    if (!field || _holds != FieldHolds::TakenBack) return false;
    // A form may write the field with its signals blocked (a lot worked out from a risk typed).
    if (const QLineEdit* shown = text_of(*field); shown && shown->text() != _told_over) {
        clear_refusal();
        return false;
    }
    select_typed_field(*field);
    return true;
}

int RefusalLine::_kept_height() const {
    const QMargins m = contentsMargins();
    return _lines * fontMetrics().lineSpacing() + m.top() + m.bottom();
}

QSize RefusalLine::sizeHint() const { return {0, std::max(_kept_height(), minimumHeight())}; }

QSize RefusalLine::minimumSizeHint() const { return sizeHint(); }

int RefusalLine::heightForWidth(int width) const {
    return std::max({_kept_height(), minimumHeight(), QLabel::heightForWidth(width)});
}

void RefusalLine::_grow_to_message() {
    // The form lays out once its window is shown; before, the message is measured then.
    if (!isVisible() || width() <= 0) return;
    const int needed = QLabel::heightForWidth(width());
    if (needed > std::max(_kept_height(), minimumHeight())) {
        setMinimumHeight(needed);
        updateGeometry();
    }
}

void RefusalLine::_recolour() {
    const QWidget* ground = window();
    const QPalette& palette = ground->palette();
    const QColor colour = readable_on_all({palette.color(QPalette::Active, QPalette::Window),
                                           palette.color(QPalette::Inactive, QPalette::Window)},
                                          QColor(QLatin1String(REFUSAL_RED)), READABLE_TEXT);
    const QString name = colour.name();
    if (name == _colour) return;
    _colour = name;
    setStyleSheet(QStringLiteral("color: %1;").arg(name));
}

void RefusalLine::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    // The theme's palette reaches the line with its window's.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange) _recolour();
}

void RefusalLine::showEvent(QShowEvent* event) {
    QLabel::showEvent(event);
    _recolour();
    _grow_to_message();
}

}  // namespace tessaro
