/*
 * Puts the colour emoji family ahead of a widget's other font families; a null widget, a missing
 * font or a family already listed changes nothing.
 */
#include "widgets/colour_emoji.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFont>
#include <QFontDatabase>
#include <QWidget>

namespace tessaro {

namespace {

constexpr const char* COLOUR_EMOJI_FAMILY = "Noto Color Emoji";

}  // namespace

void use_colour_emoji(QWidget* widget) {
    const QString emoji = QString::fromLatin1(COLOUR_EMOJI_FAMILY);
    if (!widget || !QFontDatabase::hasFamily(emoji)) return;
    QFont font = widget->font();
    QStringList families = font.families();
    if (families.isEmpty()) families << font.family();
    if (families.contains(emoji)) return;
    families.prepend(emoji);
    font.setFamilies(families);
    widget->setFont(font);
    // The list is a widget of its own and is given the font explicitly.
    if (auto* combo = qobject_cast<QComboBox*>(widget)) combo->view()->setFont(font);
}

}  // namespace tessaro
