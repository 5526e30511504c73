#include "widgets/readable_placeholder.h"

#include "widgets/readable_colour.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QTextEdit>

#include <optional>

namespace tessaro {

namespace {

// The share of the text colour the toolkit gives a placeholder.
constexpr double PLACEHOLDER_TEXT_SHARE = 0.5;
// A placeholder is a field's small words, faded on purpose: their thin strokes (a lone "%", a
// row of zeros) blend into the field, so they take the wider margin of small text.
constexpr double PLACEHOLDER_READABLE = 5.5;
// A field with a fill of its own under the pointer reads on both fills. Its hover fill stands
// closer to the placeholder than its resting one, where the thin strokes of a lone "%" measured
// 4.2:1 at 5.5:1 and 4.0:1 at 6.2:1: such a field takes the wider margin that keeps them at 4.5:1.
constexpr double PLACEHOLDER_READABLE_WITH_HOVER = 7.0;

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

// The fill the field's style gives it under the pointer (a style sheet's ":hover" background),
// read off its panel drawn so; none where the panel draws nothing there or the field has no
// panel of its own to draw (a text box of several lines).
std::optional<QColor> ground_under_pointer(QWidget& field) {
    constexpr int PANEL_W_PX = 48;
    constexpr int PANEL_H_PX = 24;
    QImage panel(PANEL_W_PX, PANEL_H_PX, QImage::Format_ARGB32_Premultiplied);
    panel.fill(Qt::transparent);
    QPainter painter(&panel);
    QStyle* style = field.style();
    // The line edit of an editable combo box is drawn without a fill of its own, on the box's.
    auto* holder = qobject_cast<QComboBox*>(field.parentWidget());
    auto* combo = qobject_cast<QComboBox*>(&field);
    if (holder && holder->lineEdit() == &field) combo = holder;
    if (combo && (combo != &field || !combo->isEditable())) {
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.rect = panel.rect();
        option.state |= QStyle::State_MouseOver;
        option.editable = combo->isEditable();
        option.frame = combo->hasFrame();
        combo->style()->drawComplexControl(QStyle::CC_ComboBox, &option, &painter, combo);
    } else if (qobject_cast<QLineEdit*>(&field)) {
        QStyleOptionFrame option;
        option.initFrom(&field);
        option.rect = panel.rect();
        option.state |= QStyle::State_MouseOver | QStyle::State_Sunken;
        option.lineWidth = style->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &field);
        style->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, &field);
    } else {
        return std::nullopt;
    }
    painter.end();
    // Left of the middle, clear of a combo box's arrow and of the panel's edge.
    const QColor fill = panel.pixelColor(PANEL_W_PX / 4, PANEL_H_PX / 2);
    if (fill.alpha() < 255) return std::nullopt;
    return fill;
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

QColor readable_placeholder(const QColor& ground, const QColor& text, const std::optional<QColor>& hover_ground) {
    const QColor shown = blended(ground, text, PLACEHOLDER_TEXT_SHARE * text.alphaF());
    if (!hover_ground || *hover_ground == ground) return readable_on(ground, shown, PLACEHOLDER_READABLE);
    return readable_on_all({ground, *hover_ground}, shown, PLACEHOLDER_READABLE_WITH_HOVER);
}

void keep_placeholder_readable(QWidget& field) {
    if (!shows_a_placeholder(field)) return;
    QPalette palette = field.palette();
    const std::optional<QColor> hover = ground_under_pointer(field);
    bool changed = false;
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const QColor ground = palette.color(group, ground_role(field));
        // The pointer is only over an enabled field.
        const std::optional<QColor> second = group == QPalette::Disabled ? std::nullopt : hover;
        const QColor wanted = readable_placeholder(ground, palette.color(group, text_role(field)), second);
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
