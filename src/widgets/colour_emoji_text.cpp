/*
 * Finds the emoji in a text and paints them from the colour font while the interface font decides
 * where everything goes. emoji_runs is the common base: has_emoji_run uses it to choose between
 * this drawing and the wrapped style's, draw_placed to hide and repaint the runs, and
 * colour_emoji_html to wrap them in spans. ColourEmojiStyle sends plain item texts through
 * draw_text_with_colour_emoji; for view cells and Fusion's combo popup items it first has the
 * wrapped style draw the item without its text, then adds the text itself. Both ways end in
 * draw_placed.
 */
#include "widgets/colour_emoji_text.h"

#include <QComboBox>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QStyleOption>
#include <QTextLayout>
#include <QTextCharFormat>
#include <QWidget>

#include <algorithm>
#include <iterator>
#include <vector>

namespace tessaro {

namespace {

// The characters drawn as emoji without a selector (Unicode's Emoji_Presentation), as ranges.
constexpr char32_t EMOJI_PRESENTATION[][2] = {
    {0x231A, 0x231B},   {0x23E9, 0x23EC},   {0x23F0, 0x23F0},   {0x23F3, 0x23F3},   {0x25FD, 0x25FE},
    {0x2614, 0x2615},   {0x2648, 0x2653},   {0x267F, 0x267F},   {0x2693, 0x2693},   {0x26A1, 0x26A1},
    {0x26AA, 0x26AB},   {0x26BD, 0x26BE},   {0x26C4, 0x26C5},   {0x26CE, 0x26CE},   {0x26D4, 0x26D4},
    {0x26EA, 0x26EA},   {0x26F2, 0x26F3},   {0x26F5, 0x26F5},   {0x26FA, 0x26FA},   {0x26FD, 0x26FD},
    {0x2705, 0x2705},   {0x270A, 0x270B},   {0x2728, 0x2728},   {0x274C, 0x274C},   {0x274E, 0x274E},
    {0x2753, 0x2755},   {0x2757, 0x2757},   {0x2795, 0x2797},   {0x27B0, 0x27B0},   {0x27BF, 0x27BF},
    {0x2B1B, 0x2B1C},   {0x2B50, 0x2B50},   {0x2B55, 0x2B55},   {0x1F004, 0x1F004}, {0x1F0CF, 0x1F0CF},
    {0x1F18E, 0x1F18E}, {0x1F191, 0x1F19A}, {0x1F1E6, 0x1F1FF}, {0x1F201, 0x1F201}, {0x1F21A, 0x1F21A},
    {0x1F22F, 0x1F22F}, {0x1F232, 0x1F236}, {0x1F238, 0x1F23A}, {0x1F250, 0x1F251}, {0x1F300, 0x1F320},
    {0x1F32D, 0x1F335}, {0x1F337, 0x1F37C}, {0x1F37E, 0x1F393}, {0x1F3A0, 0x1F3CA}, {0x1F3CF, 0x1F3D3},
    {0x1F3E0, 0x1F3F0}, {0x1F3F4, 0x1F3F4}, {0x1F3F8, 0x1F43E}, {0x1F440, 0x1F440}, {0x1F442, 0x1F4FC},
    {0x1F4FF, 0x1F53D}, {0x1F54B, 0x1F54E}, {0x1F550, 0x1F567}, {0x1F57A, 0x1F57A}, {0x1F595, 0x1F596},
    {0x1F5A4, 0x1F5A4}, {0x1F5FB, 0x1F64F}, {0x1F680, 0x1F6C5}, {0x1F6CC, 0x1F6CC}, {0x1F6D0, 0x1F6D2},
    {0x1F6D5, 0x1F6D7}, {0x1F6DC, 0x1F6DF}, {0x1F6EB, 0x1F6EC}, {0x1F6F4, 0x1F6FC}, {0x1F7E0, 0x1F7EB},
    {0x1F7F0, 0x1F7F0}, {0x1F90C, 0x1F93A}, {0x1F93C, 0x1F945}, {0x1F947, 0x1F9FF}, {0x1FA70, 0x1FA7C},
    {0x1FA80, 0x1FA88}, {0x1FA90, 0x1FABD}, {0x1FABF, 0x1FAC5}, {0x1FACE, 0x1FADB}, {0x1FAE0, 0x1FAE8},
    {0x1FAF0, 0x1FAF8},
};

constexpr char32_t TEXT_SELECTOR = 0xFE0E;
constexpr char32_t EMOJI_SELECTOR = 0xFE0F;
constexpr char32_t JOINER = 0x200D;
constexpr char32_t KEYCAP = 0x20E3;

// Searches by the end of each range: the first range ending at or after `c` is the only one that
// can hold it, so its start settles the answer. This needs the table sorted and free of overlaps.
// For U+231C the search passes 231A–231B and stops at 23E9–23EC, whose start is larger, so the
// answer is false.
bool emoji_by_default(char32_t c) {
    const auto* end = std::end(EMOJI_PRESENTATION);
    const auto* it = std::lower_bound(std::begin(EMOJI_PRESENTATION), end, c,
                                      [](const char32_t(&range)[2], char32_t value) { return range[1] < value; });
    return it != end && (*it)[0] <= c;
}

// What continues an emoji: its selector, the keycap, a skin tone, a flag's tag characters.
bool extends_emoji(char32_t c) {
    return c == EMOJI_SELECTOR || c == KEYCAP || (c >= 0x1F3FB && c <= 0x1F3FF) || (c >= 0xE0020 && c <= 0xE007F);
}

// One character with its place in the string; start and length count UTF-16 units, so they can
// index the QString directly.
struct CodePoint {
    char32_t value;
    qsizetype start;
    qsizetype length;
};

// Joins surrogate pairs, so later steps can look one whole character ahead. "a😐" gives U+0061 at 0
// with length 1 and U+1F610 at 1 with length 2. A surrogate without its partner is kept as a point
// of length 1, so no unit of the text is lost.
std::vector<CodePoint> code_points(const QString& text) {
    std::vector<CodePoint> points;
    points.reserve(size_t(text.size()));
    for (qsizetype i = 0; i < text.size();) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            points.push_back({QChar::surrogateToUcs4(c, text.at(i + 1)), i, 2});
            i += 2;
        } else {
            points.push_back({c.unicode(), i, 1});
            ++i;
        }
    }
    return points;
}

// The colour font for `run`, at the size of `font` or, where that is wider than `width` (the room
// the interface font gives the run), at the largest whole pixel size that fits.
QFont colour_font(const QFont& font, const QString& run, qreal width) {
    QFont colour = font;
    colour.setFamilies({QString::fromLatin1(COLOUR_EMOJI_FAMILY)});
    // The resolved size is asked for because a font set in points reports -1 as its own pixel
    // size.
    int pixels = QFontInfo(font).pixelSize();
    colour.setPixelSize(pixels);
    // Shrinking stops here even if the run is still too wide. Half a pixel of excess is tolerated:
    // if the advance is 1.25 per pixel of size and the room is 15, size 13 (16.25) is too wide and
    // 12 (15) is taken.
    constexpr int SMALLEST = 6;
    while (pixels > SMALLEST && QFontMetricsF(colour).horizontalAdvance(run) > width + 0.5) colour.setPixelSize(--pixels);
    return colour;
}

// Fusion's menu item geometry, which the combo box popups use for their items.
constexpr int MENU_ITEM_FRAME = 2;
constexpr int MENU_ITEM_H_MARGIN = 3;
constexpr int MENU_ITEM_V_MARGIN = 8;
constexpr int MENU_RIGHT_BORDER = 15;
constexpr int MENU_CHECK_COLUMN = 21;

// The popup's items can be recognised in two ways: the widget passed for painting is the combo box
// itself, or the option's style object carries the marking property.
bool is_combo_popup_item(const QStyleOption& option, const QWidget* widget) {
    return qobject_cast<const QComboBox*>(widget) ||
           (option.styleObject && option.styleObject->property("_q_isComboBoxPopupItem").toBool());
}

}  // namespace

QList<EmojiRun> emoji_runs(const QString& text) {
    QList<EmojiRun> runs;
    const std::vector<CodePoint> points = code_points(text);
    // Tests the point after `k`; false at the end of the text, so the callers need no bounds
    // check.
    const auto next_is = [&](size_t k, auto&& pred) { return k + 1 < points.size() && pred(points[k + 1].value); };
    for (size_t k = 0; k < points.size(); ++k) {
        const char32_t c = points[k].value;
        // Both the character and its text selector are passed over, this step taking one and the
        // loop's increment the other.
        if (next_is(k, [](char32_t n) { return n == TEXT_SELECTOR; })) {
            ++k;
            continue;
        }
        const bool keycap = (c == '#' || c == '*' || (c >= '0' && c <= '9')) &&
                            next_is(k, [](char32_t n) { return n == KEYCAP || n == EMOJI_SELECTOR; });
        const bool selected = next_is(k, [](char32_t n) { return n == EMOJI_SELECTOR; });
        if (!emoji_by_default(c) && !selected && !keycap) continue;
        // Digits, # and * are ordinary text unless the keycap mark really follows, directly or
        // after the emoji selector. "1" U+FE0F U+20E3 is a run of length 3, while "1" U+FE0F alone
        // is no run.
        if (keycap && !next_is(k + (selected ? 1 : 0), [](char32_t n) { return n == KEYCAP; })) continue;
        // Extends the run as far as it goes. A joiner is taken together with the character after
        // it, so 👩 U+200D 💻 becomes one run of 2 + 1 + 2 = 5 units; a joiner that ends the text
        // stays outside the run.
        size_t last = k;
        while (true) {
            if (next_is(last, extends_emoji)) {
                ++last;
            } else if (next_is(last, [](char32_t n) { return n == JOINER; }) && last + 2 < points.size()) {
                last += 2;
            } else {
                break;
            }
        }
        const qsizetype start = points[k].start;
        const qsizetype end = points[last].start + points[last].length;
        // Runs that touch are merged: "😐😡" gives one run of start 0 and length 4. Flags depend on
        // this, since their two regional indicators are separate characters here and make one
        // picture only when drawn together.
        if (!runs.isEmpty() && runs.back().start + runs.back().length == start)
            runs.back().length = end - runs.back().start;
        else
            runs.push_back({start, end - start});
        k = last;
    }
    return runs;
}

namespace {

// Where the lines go: as QPainter::drawText puts them, or as the item views place a cell's text
// (a block of whole pixels aligned in the cell, each line aligned across the cell's width).
enum class Placement { Painter, Cell };

// Lays the whole text out once in the painter's font with the emoji transparent, then draws each
// line and paints the colour glyphs into the gaps. The order matters: the gaps are measured on the
// finished layout. `placement` decides whether the layout or the drawing loop aligns the lines.
// The painter's state is restored at the end.
void draw_placed(QPainter& painter, const QRectF& rect, int flags, const QString& text, Placement placement) {
    // "&&" is one "&"; a single "&" marks the next character, underlined when mnemonics show.
    QString shown;
    shown.reserve(text.size());
    // An index into `shown`, not into `text`, because removed ampersands shift what follows.
    // "&Save && quit" becomes "Save & quit" with the underline at 0; only the first marked
    // character gets one, and an ampersand ending the text stays.
    qsizetype underline = -1;
    const bool mnemonics = flags & (Qt::TextShowMnemonic | Qt::TextHideMnemonic);
    for (qsizetype i = 0; i < text.size(); ++i) {
        QChar c = text.at(i);
        if (mnemonics && c == u'&' && i + 1 < text.size()) {
            c = text.at(++i);
            if (c != u'&' && (flags & Qt::TextShowMnemonic) && underline < 0) underline = shown.size();
        }
        // QTextLayout breaks a line at the separator character, not at a newline.
        shown += c == u'\n' ? QChar(QChar::LineSeparator) : c;
    }

    // The device is passed so that the text is measured at the resolution it is painted at.
    QTextLayout layout(shown, painter.font(), painter.device());
    QTextOption option;
    const bool wrap = flags & (Qt::TextWordWrap | Qt::TextWrapAnywhere);
    option.setWrapMode((flags & Qt::TextWrapAnywhere) ? QTextOption::WrapAnywhere
                       : wrap                         ? QTextOption::WordWrap
                                                      : QTextOption::ManualWrap);
    const bool cell = placement == Placement::Cell;
    if (cell) option.setAlignment(Qt::Alignment(flags) & Qt::AlignHorizontal_Mask);
    layout.setTextOption(option);
    // The letters are laid out by the interface font alone, so they fall where it puts them; its
    // own glyphs of the emoji are laid out too, for their room, and left undrawn.
    const QList<EmojiRun> runs = emoji_runs(shown);
    QList<QTextLayout::FormatRange> formats;
    for (const EmojiRun& run : runs) {
        QTextLayout::FormatRange hidden;
        hidden.start = int(run.start);
        hidden.length = int(run.length);
        // Only the colour changes, never the font, so the hidden glyphs keep their full advance
        // and the letters behind them do not move.
        hidden.format.setForeground(Qt::transparent);
        formats.push_back(hidden);
    }
    if (underline >= 0) {
        QTextLayout::FormatRange mark;
        mark.start = int(underline);
        mark.length = 1;
        mark.format.setFontUnderline(true);
        formats.push_back(mark);
    }
    layout.setFormats(formats);

    // Without wrapping, a line may end only at a separator, however narrow the rectangle is;
    // alignment is then worked out per line from its natural width.
    constexpr qreal UNBOUNDED = 1e6;
    qreal height = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(wrap || cell ? rect.width() : UNBOUNDED);
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();

    // Top alignment is the default. A block 18 high centred in a rectangle 30 high starts 6 below
    // its top.
    qreal top = rect.top();
    if (cell)
        top = QStyle::alignedRect(Qt::LeftToRight, Qt::Alignment(flags), QSizeF(rect.width(), height).toSize(),
                                  rect.toRect())
                  .top();
    else if (flags & Qt::AlignBottom)
        top = rect.bottom() - height;
    else if (flags & Qt::AlignVCenter)
        top = rect.top() + (rect.height() - height) / 2;
    painter.save();
    // Intersecting keeps a narrower clip the caller may have set.
    if (!(flags & Qt::TextDontClip)) painter.setClipRect(rect, Qt::IntersectClip);
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        const qreal width = line.naturalTextWidth();
        qreal left = rect.left();
        // A cell's layout aligns its lines itself.
        if (!cell && (flags & Qt::AlignRight))
            left = rect.right() - width;
        else if (!cell && (flags & Qt::AlignHCenter))
            left = rect.left() + (rect.width() - width) / 2;
        line.draw(&painter, QPointF(left, top));
        const int line_end = line.textStart() + line.textLength();
        for (const EmojiRun& run : runs) {
            if (run.start < line.textStart() || run.start >= line_end) continue;
            const int run_end = std::min(int(run.start + run.length), line_end);
            // The room is the distance between the cursor positions before and after the run, that
            // is, what the painter's font reserved for it.
            const qreal from = line.cursorToX(int(run.start));
            const qreal room = line.cursorToX(run_end) - from;
            const QString part = shown.mid(run.start, run_end - run.start);
            const QFont colour = colour_font(painter.font(), part, room);
            const qreal width = QFontMetricsF(colour).horizontalAdvance(part);
            painter.save();
            painter.setFont(colour);
            // The point lies on the line's own baseline, so emoji and letters stand level. With a
            // room of 20 and a glyph width of 16, the run starts 2 to the right of the gap's edge.
            painter.drawText(QPointF(left + from + (room - width) / 2, top + line.y() + line.ascent()), part);
            painter.restore();
        }
    }
    painter.restore();
}

}  // namespace

void draw_text_with_colour_emoji(QPainter& painter, const QRectF& rect, int flags, const QString& text) {
    draw_placed(painter, rect, flags, text, Placement::Painter);
}

// Copies tags unchanged and searches only the text between them, so a<b>😐</b> gets its span inside
// the b element. A "<" that is never closed takes the rest of the string with it as a tag. Emoji
// written as character references are not decoded, so they stay as they are.
QString colour_emoji_html(const QString& html) {
    const QString open = QStringLiteral("<span style=\"font-family:'%1'\">").arg(QString::fromLatin1(COLOUR_EMOJI_FAMILY));
    QString out;
    out.reserve(html.size());
    qsizetype i = 0;
    while (i < html.size()) {
        if (html.at(i) == u'<') {
            const qsizetype close = html.indexOf(u'>', i);
            const qsizetype end = close < 0 ? html.size() : close + 1;
            out += QStringView(html).mid(i, end - i);
            i = end;
            continue;
        }
        const qsizetype tag = html.indexOf(u'<', i);
        const QString words = html.mid(i, (tag < 0 ? html.size() : tag) - i);
        qsizetype done = 0;
        for (const EmojiRun& run : emoji_runs(words)) {
            out += QStringView(words).mid(done, run.start - done);
            out += open;
            out += QStringView(words).mid(run.start, run.length);
            out += QStringLiteral("</span>");
            done = run.start + run.length;
        }
        out += QStringView(words).mid(done);
        i += words.size();
    }
    return out;
}

void ColourEmojiStyle::drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& palette,
                                    bool enabled, const QString& text, QPalette::ColorRole text_role) const {
    if (!painter || !has_emoji_run(text)) {
        QProxyStyle::drawItemText(painter, rect, flags, palette, enabled, text, text_role);
        return;
    }
    const QPen saved = painter->pen();
    // Without a role the painter's current pen is the wanted colour. With one, only the brush is
    // replaced and the pen's width kept; the caller's pen is put back afterwards.
    if (text_role != QPalette::NoRole) painter->setPen(QPen(palette.brush(text_role), saved.widthF()));
    draw_text_with_colour_emoji(*painter, rect, flags, text);
    painter->setPen(saved);
}

// An item that fails any of the conditions below falls through to the last line and is drawn whole
// by the wrapped style, so each special branch must return after drawing its text or the item
// would be painted twice.
void ColourEmojiStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                   const QWidget* widget) const {
    if (element == CE_ItemViewItem) {
        const auto* item = qstyleoption_cast<const QStyleOptionViewItem*>(option);
        if (item && painter && has_emoji_run(item->text)) {
            // The cell without its text, then the text where the style puts it.
            QStyleOptionViewItem bare(*item);
            bare.text.clear();
            QProxyStyle::drawControl(element, &bare, painter, widget);
            // Disabled wins over inactive: the window's state is looked at only for an enabled
            // item.
            QPalette::ColorGroup group = (item->state & State_Enabled) ? QPalette::Normal : QPalette::Disabled;
            if (group == QPalette::Normal && !(item->state & State_Active)) group = QPalette::Inactive;
            const bool selected = (item->state & State_Selected) && !(item->state & State_Editing);
            // The text is inset on both sides by the focus frame's margin plus one pixel; a margin
            // of 2 gives an inset of 3.
            const int margin = proxy()->pixelMetric(PM_FocusFrameHMargin, nullptr, widget) + 1;
            const QRect area =
                proxy()->subElementRect(SE_ItemViewItemText, item, widget).adjusted(margin, 0, -margin, 0);
            const bool wrap = item->features & QStyleOptionViewItem::WrapText;
            QString text = item->text;
            text.replace(u'\n', QChar(QChar::LineSeparator));
            // Shortening measures with the item's font, the same one draw_placed lays the text out
            // in, so the result fits the inset area. Wrapped text is not shortened.
            if (!wrap) text = QFontMetrics(item->font).elidedText(text, item->textElideMode, area.width());
            painter->save();
            painter->setClipRect(item->rect, Qt::IntersectClip);
            painter->setFont(item->font);
            painter->setPen(item->palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
            // Clipping is switched off here because the painter is already clipped to the whole
            // cell, which is wider than the text area.
            draw_placed(*painter, area, int(item->displayAlignment) | (wrap ? Qt::TextWordWrap : 0) | Qt::TextDontClip,
                        text, Placement::Cell);
            painter->restore();
            return;
        }
    } else if (element == CE_MenuItem) {
        // A tab would split off a shortcut column, and the geometry constants above hold for
        // Fusion alone, so other items are left to the wrapped style.
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        // Only the combo box popups of Fusion: their items are single texts at a known place.
        if (item && painter && has_emoji_run(item->text) && !item->text.contains(u'\t') &&
            item->menuItemType == QStyleOptionMenuItem::Normal && is_combo_popup_item(*item, widget) &&
            baseStyle()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) == 0) {
            QStyleOptionMenuItem bare(*item);
            bare.text.clear();
            QProxyStyle::drawControl(element, &bare, painter, widget);
            const int check_offset = MENU_ITEM_H_MARGIN + MENU_ITEM_FRAME - 1;
            // The text starts after the check column. A checkable row 30 high without icons has a
            // column of max(23, 21) = 23, so xm is 4 + 23 + 3 = 30. A row with no check state
            // reserves only the icon width, or nothing without an icon, where xm is 7.
            int check_column = std::max<int>(int(item->rect.height() * 0.79),
                                             std::max(item->maxIconWidth, MENU_CHECK_COLUMN));
            if (!(item->state & (State_On | State_Off))) check_column = item->icon.isNull() ? 0 : item->maxIconWidth;
            const int xm = check_offset + check_column + MENU_ITEM_H_MARGIN;
            const QRect r = item->rect;
            const QRect area(r.x() + xm, r.y() + MENU_ITEM_V_MARGIN,
                             r.width() - xm - MENU_RIGHT_BORDER - item->reservedShortcutWidth + 1,
                             r.height() - 2 * MENU_ITEM_V_MARGIN);
            int flags = Qt::AlignVCenter | Qt::AlignLeft | Qt::TextShowMnemonic | Qt::TextDontClip | Qt::TextSingleLine;
            if (!proxy()->styleHint(SH_UnderlineShortcut, item, widget)) flags |= Qt::TextHideMnemonic;
            QFont font = item->font;
            // Sets the size the font resolves to, since a font given in pixels has no point size
            // of its own.
            font.setPointSizeF(QFontInfo(item->font).pointSizeF());
            const bool selected = (item->state & State_Selected) && (item->state & State_Enabled);
            painter->save();
            painter->setFont(font);
            painter->setPen(selected ? item->palette.highlightedText().color() : item->palette.text().color());
            // The area was computed for left-to-right; visualRect mirrors it within the row for
            // right-to-left.
            draw_text_with_colour_emoji(*painter, visualRect(item->direction, r, area), flags, item->text);
            painter->restore();
            return;
        }
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

}  // namespace tessaro
