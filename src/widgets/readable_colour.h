#pragma once
// Colours that read on their ground: the contrast of two colours and the nearest readable shade
// of a preferred colour, shared by the theme's style sheet and the tinted icons.

#include <QColor>
#include <QString>

#include <optional>
#include <vector>

class QWidget;

namespace tessaro {

// The contrast ratio of two colours, 1 to 21.
double contrast_ratio(const QColor& a, const QColor& b);

// `from` moved towards `to` by `t` (0: `from`, 1: `to`), channel by channel.
QColor blended(const QColor& from, const QColor& to, double t);

// `colour` with its HSL lightness lowered by `by` (of the full scale, 0 to 1), floored at 0: the
// shade of a button pressed.
QColor darkened(const QColor& colour, double by);

// `preferred` where it reaches `ratio` on `background`; else that colour moved towards white or
// black (whichever reads better there) by the least tenth that reaches it, or all the way.
QColor readable_on(const QColor& background, const QColor& preferred, double ratio);

// A little above 4.5:1, so that the anti-aliased edges of small text still read at 4.5:1.
inline constexpr double READABLE_TEXT = 4.7;

// A small icon reads at 3:1; the margin keeps its anti-aliased edges there.
inline constexpr double READABLE_ICON = 3.3;

// A thin line (a cosmetic pen of a pixel or less) reads at 3:1; the margin keeps its anti-aliased
// edges there.
inline constexpr double READABLE_LINE = 3.3;

// A built-in line colour on a chart of `ground`: on a dark ground, `preferred` or its nearest
// lighter shade that reads there as a line; on a light ground `preferred` as it is, the colour
// the light charts were drawn with.
QColor default_line_on(const QColor& ground, const QColor& preferred);

// Words in a frame faded while the pointer is elsewhere read at 3:1 as they rest there, with the
// margin of a thin line's anti-aliased edges.
inline constexpr double READABLE_FADED_TEXT = 3.3;

// `preferred`, or its nearest shade (towards white or black, whichever reads better there), whose
// colour drawn at `opacity` over `ground` reads there at `ratio`.
QColor readable_at_opacity(const QColor& ground, const QColor& preferred, double opacity, double ratio);

// The tint of an icon on a button whose `fill` is drawn, with the icon, at `opacity` over
// `ground` (a button of a frame faded over the chart) and at full strength (the frame revealed):
// `preferred`, or its nearest shade that reads as an icon both ways; where none does, white or
// black, whichever reads better faded.
QColor readable_icon_faded(const QColor& fill, const QColor& ground, const QColor& preferred, double opacity);

// A line drawn with a cosmetic pen `width_px` wide, under a pixel, is painted one pixel wide at
// that width as its opacity: its colour shows only partly blended into the ground (a width of 0
// is the toolkit's full one-pixel pen). The shade of
// `preferred` (it as it is, or moved towards white or black, whichever reads better there) whose
// line, as painted on `ground`, reads there as a line.
QColor thin_line_on(const QColor& ground, const QColor& preferred, double width_px);

// A built-in line colour of a full pixel's pen on a chart of `ground`: on a light ground its shade
// that reads there as painted (thin_line_on), on a dark ground `preferred` as it is, the colour
// the dark charts were drawn with.
QColor solid_line_on_light(const QColor& ground, const QColor& preferred);

// A button's edge stands out from its ground from this ratio up.
inline constexpr double READABLE_EDGE = 1.8;

// A field's edge, its shape where its fill is its ground's, reads from 2:1; the margin keeps its
// rounded corners there.
inline constexpr double READABLE_FIELD_EDGE = 2.2;

// `preferred`, or its nearest shade that reaches `ratio` on every one of `grounds` (a button's
// border drawn on whichever ground it is put on).
QColor readable_on_all(const std::vector<QColor>& grounds, const QColor& preferred, double ratio);

// A locked button's fill: `live` mixed into the first of `grounds` by the largest share that
// leaves it standing out from every one of them at most 0.45 times as much as `live` does (a
// margin under half for the measuring of anti-aliased pixels), so that the button reads as not
// there to be pressed. "#RRGGBB".
QString locked_fill_on(const std::vector<QColor>& grounds, const QColor& live);

// A caption's colour on the window ground of `widget` (its palette's window colour, which the
// theme sets): `preferred` where it reads there, else its nearest shade that does. "#rrggbb".
QString readable_on_window(const QWidget& widget, const char* preferred);

// A swatch that shows a colour the trader picks, with words on it: black or white words,
// whichever reads better on the colour. On the few colours where neither reads (mid greys, some
// full reds and greens) the colour frames the swatch around its nearest shade that the words
// read on.
struct SwatchLook {
    QColor fill;
    QColor text;
    std::optional<QColor> frame;  // none: the swatch is the colour itself
};
SwatchLook swatch_look(const QColor& chosen);

// An icon's tint that a person sees on `background`: `preferred`, or its nearest shade at 3:1
// with a margin for the anti-aliased edges of a small glyph.
QColor readable_icon_on(const QColor& background, const QColor& preferred);
// The same for an icon drawn on either of two grounds (a button's resting and styled looks): the
// nearest shade towards white or black that reads on both, or the one that reads on `first`.
QColor readable_icon_on(const QColor& first, const QColor& second, const QColor& preferred);

}  // namespace tessaro
