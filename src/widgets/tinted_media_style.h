#pragma once
// The application style with the standard media icons (play, pause, seek, skip, stop) drawn in
// the palette's button text colour (or the nearest shade that reads on the button colour): the
// platform's own glyphs are dark and vanish on a dark button. Check boxes are drawn in the
// palette's field and text colours (the platform's white squares glare in a dark theme), and a
// window title bar's buttons draw their glyphs in the window's text colour (the platform's are
// white, and vanish on a light title bar). Every other icon and control comes from the style it
// wraps, with emoji in colour (`ColourEmojiStyle`).

#include "widgets/colour_emoji_text.h"

namespace tessaro {

class TintedMediaStyle final : public ColourEmojiStyle {
public:
    using ColourEmojiStyle::ColourEmojiStyle;
    QIcon standardIcon(StandardPixmap standard_icon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;
};

// `icon` with every pixel in `colour`, its shape (alpha) kept, at the usual button sizes.
QIcon tinted_icon(const QIcon& icon, const QColor& colour);

}  // namespace tessaro
