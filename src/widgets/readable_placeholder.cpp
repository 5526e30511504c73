#include "widgets/readable_placeholder.h"

#include "widgets/readable_colour.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>

namespace tessaro {

namespace {

// The share of the text colour the toolkit gives a placeholder.
constexpr double PLACEHOLDER_TEXT_SHARE = 0.5;
// A placeholder is a field's small words, faded on purpose: their thin strokes (a lone "%", a
// row of zeros) blend into the field, so they take the wider margin of small text.
constexpr double PLACEHOLDER_READABLE = 5.5;

bool shows_a_placeholder(const QWidget& w) {
    return qobject_cast<const QLineEdit*>(&w) || qobject_cast<const QComboBox*>(&w) ||
           qobject_cast<const QTextEdit*>(&w) || qobject_cast<const QPlainTextEdit*>(&w);
}

// The ground a placeholder is drawn on: a closed combo box draws it on its button face, every
// other field on its base.
QPalette::ColorRole ground_role(const QWidget& field) {
    const auto* combo = qobject_cast<const QComboBox*>(&field);
    return combo && !combo->isEditable() ? QPalette::Button : QPalette::Base;
}

QPalette::ColorRole text_role(const QWidget& field) {
    return ground_role(field) == QPalette::Button ? QPalette::ButtonText : QPalette::Text;
}

class ReadablePlaceholderFilter final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A style sheet sets a field's palette when it polishes it, and again on each change of
        // the sheet or the theme: each such palette is read after it is set.
        const QEvent::Type type = event->type();
        if (type != QEvent::PaletteChange && type != QEvent::Polish) return false;
        if (!watched->isWidgetType()) return false;
        auto* w = static_cast<QWidget*>(watched);
        if (shows_a_placeholder(*w)) keep_placeholder_readable(*w);
        return false;
    }
};

}  // namespace

QColor readable_placeholder(const QColor& ground, const QColor& text) {
    const QColor shown = blended(ground, text, PLACEHOLDER_TEXT_SHARE * text.alphaF());
    return readable_on(ground, shown, PLACEHOLDER_READABLE);
}

void keep_placeholder_readable(QWidget& field) {
    if (!shows_a_placeholder(field)) return;
    QPalette palette = field.palette();
    bool changed = false;
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const QColor wanted =
            readable_placeholder(palette.color(group, ground_role(field)), palette.color(group, text_role(field)));
        if (palette.color(group, QPalette::PlaceholderText) == wanted) continue;
        palette.setColor(group, QPalette::PlaceholderText, wanted);
        changed = true;
    }
    if (changed) field.setPalette(palette);
}

void install_readable_placeholders(QApplication* app) {
    static QPointer<QObject> installed;
    if (!app || installed) return;
    installed = new ReadablePlaceholderFilter(app);
    app->installEventFilter(installed);
}

}  // namespace tessaro
