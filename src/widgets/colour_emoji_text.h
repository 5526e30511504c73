#pragma once
// Pictographs meant to be seen as emoji are drawn from the colour emoji font, whatever the
// interface font holds. Qt takes a character from the widget's own font whenever that font has a
// glyph for it, and the interface font (DejaVu Sans) has black outlines for many faces and signs
// (😐 😡 ⚠️ ⚪): so the emoji runs of a text are laid out in the colour font here, and every other
// character keeps the widget's font, its size and its spacing.

#include <QList>
#include <QProxyStyle>
#include <QString>

class QPainter;

namespace tessaro {

// The family the set-up installs for colour pictographs.
inline constexpr const char* COLOUR_EMOJI_FAMILY = "Noto Color Emoji";

// A run of `text` that is shown as an emoji: a character drawn as a picture by default, or any
// character asked for as one by the emoji selector U+FE0F; with its selector, skin tone, keycap
// and joined characters.
struct EmojiRun {
    qsizetype start = 0;
    qsizetype length = 0;
};

// The emoji runs of `text`, in order; neighbouring emoji form one run. A character followed by
// the text selector U+FE0E stays text.
QList<EmojiRun> emoji_runs(const QString& text);

inline bool has_emoji_run(const QString& text) { return !emoji_runs(text).isEmpty(); }

// Draws `text` as QPainter::drawText(rect, flags, text) does (alignment, word wrap, line breaks,
// "&" mnemonics, clipping unless Qt::TextDontClip), with the painter's font and pen; each emoji
// run is drawn in the colour font, centred in the room the painter's font gives it (shrunk to fit
// it where needed), so every letter stays where the painter's font alone puts it.
void draw_text_with_colour_emoji(QPainter& painter, const QRectF& rect, int flags, const QString& text);

// `html` with each emoji run of its text (outside tags) set in the colour font, for the rich texts
// labels show: a rich text is laid out by the label's document, not by the style.
QString colour_emoji_html(const QString& html);

// The style that draws emoji runs in colour wherever the widgets let the style draw their texts:
// labels, buttons, check boxes, tabs, group titles, headers, combo boxes and their popup items,
// list, table and tree cells. Texts without an emoji run are drawn by the wrapped style itself.
class ColourEmojiStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    void drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& palette, bool enabled,
                      const QString& text, QPalette::ColorRole text_role = QPalette::NoRole) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
};

}  // namespace tessaro
