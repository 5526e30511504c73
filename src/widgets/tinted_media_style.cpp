/*
 * Colours media icons from the palette and paints check boxes and title bar buttons itself,
 * passing what it does not handle to the base style. A media icon is fetched from the base style
 * first and then filled with a readable colour. A title bar is painted in two passes, the base
 * style's bar without its buttons and then the glyphs on top, so that order must stay. The helpers
 * keep no state: colours, flags and button states come from the style option on each call.
 */
#include "widgets/tinted_media_style.h"

#include "widgets/readable_colour.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStyleOption>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace tessaro {

namespace {

// A tinted icon holds one pixmap per size here. QIcon scales these down for sizes between them but
// does not enlarge them, so a request above 48 gets the 48 one.
constexpr int ICON_SIZES[] = {16, 18, 20, 24, 32, 40, 48};

// Icons outside this list keep the colours the base style gives them.
bool is_media(QStyle::StandardPixmap icon) {
    switch (icon) {
    case QStyle::SP_MediaPlay:
    case QStyle::SP_MediaPause:
    case QStyle::SP_MediaStop:
    case QStyle::SP_MediaSeekForward:
    case QStyle::SP_MediaSeekBackward:
    case QStyle::SP_MediaSkipForward:
    case QStyle::SP_MediaSkipBackward: return true;
    default: return false;
    }
}

// A check box's edge reads on the window around it (3:1 at the least) without the weight of text.
constexpr double CHECK_EDGE_INK_SHARE = 0.6;
constexpr double CHECK_CORNER_PX = 2.5;
constexpr double CHECK_MARK_PEN_PX = 1.8;
constexpr double DISABLED_OPACITY = 0.5;

// Each channel is mixed by itself: 0 and 255 with a share of 0.6 give 102. Alpha is not carried
// over, so the result is opaque.
QColor blend(const QColor& a, const QColor& b, double share_of_a) {
    const auto mix = [share_of_a](int x, int y) { return int(std::lround(x * share_of_a + y * (1.0 - share_of_a))); };
    return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()));
}

void draw_check_box(const QStyleOption& option, QPainter& painter) {
    const QPalette& palette = option.palette;
    const QColor field = palette.color(QPalette::Base);
    const QColor ink = palette.color(QPalette::Text);
    // Half a pixel in on each side puts the one-pixel edge on pixel centres, where it stays sharp:
    // a rectangle 16 wide gives a box from 0.5 to 15.5.
    const QRectF box = QRectF(option.rect).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    // The opacity covers field, edge and mark alike, and restore() ends it.
    if (!(option.state & QStyle::State_Enabled)) painter.setOpacity(DISABLED_OPACITY);
    painter.setPen(QPen(blend(ink, field, CHECK_EDGE_INK_SHARE), 1.0));
    painter.setBrush(field);
    painter.drawRoundedRect(box, CHECK_CORNER_PX, CHECK_CORNER_PX);
    QPen mark(ink, CHECK_MARK_PEN_PX, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(mark);
    painter.setBrush(Qt::NoBrush);
    // The mark is placed by shares of the box, so it scales with it: in a box 15 by 15 the tick
    // starts 3.6 in and 7.8 down.
    const double w = box.width();
    const double h = box.height();
    // A box neither on nor partly checked gets no mark.
    if (option.state & QStyle::State_On) {
        QPainterPath tick;
        tick.moveTo(box.left() + 0.24 * w, box.top() + 0.52 * h);
        tick.lineTo(box.left() + 0.43 * w, box.top() + 0.72 * h);
        tick.lineTo(box.left() + 0.77 * w, box.top() + 0.30 * h);
        painter.drawPath(tick);
    } else if (option.state & QStyle::State_NoChange) {
        painter.drawLine(QPointF(box.left() + 0.28 * w, box.center().y()), QPointF(box.right() - 0.28 * w, box.center().y()));
    }
    painter.restore();
}

// The title bar buttons whose glyphs are drawn here, and whether the bar shows each.
bool title_button_shown(const QStyleOptionTitleBar& bar, QStyle::SubControl button) {
    const Qt::WindowFlags flags = bar.titleBarFlags;
    const Qt::WindowStates state = Qt::WindowStates(bar.titleBarState);
    // A button the caller left out of the requested parts is not shown, whatever the window flags
    // say.
    if (!(bar.subControls & button)) return false;
    switch (button) {
    // The close button follows the system menu hint, not a hint of its own.
    case QStyle::SC_TitleBarCloseButton: return bool(flags & Qt::WindowSystemMenuHint);
    case QStyle::SC_TitleBarMaxButton: return (flags & Qt::WindowMaximizeButtonHint) && !(state & Qt::WindowMaximized);
    case QStyle::SC_TitleBarMinButton: return (flags & Qt::WindowMinimizeButtonHint) && !(state & Qt::WindowMinimized);
    // Restore stands in for whichever button brought the window to its state: a maximized window
    // with both hints shows minimize and restore, a minimized one restore and maximize.
    case QStyle::SC_TitleBarNormalButton:
        return ((flags & Qt::WindowMinimizeButtonHint) && (state & Qt::WindowMinimized)) ||
               ((flags & Qt::WindowMaximizeButtonHint) && (state & Qt::WindowMaximized));
    default: return false;
    }
}

// This list decides both what is taken from the base style and what is drawn here. A button added
// to it also needs its case in title_button_shown() and draw_title_glyph(), or it disappears from
// the bar.
constexpr QStyle::SubControl TITLE_BUTTONS[] = {QStyle::SC_TitleBarMinButton, QStyle::SC_TitleBarNormalButton,
                                                 QStyle::SC_TitleBarMaxButton, QStyle::SC_TitleBarCloseButton};
constexpr int TITLE_GLYPH_INSET_PX = 4;
constexpr int TITLE_HOVER_ALPHA = 40;
constexpr int TITLE_PRESSED_ALPHA = 70;

// The glyph fills the largest square centred in r, so 10 by 14 gives a side of 10. Pen and brush
// are the caller's.
void draw_title_glyph(QPainter& painter, QStyle::SubControl button, const QRectF& r) {
    const double side = std::min(r.width(), r.height());
    const QRectF g(r.center().x() - side / 2, r.center().y() - side / 2, side, side);
    switch (button) {
    case QStyle::SC_TitleBarMinButton:
        painter.drawLine(QPointF(g.left(), g.bottom() - 1), QPointF(g.right(), g.bottom() - 1));
        break;
    case QStyle::SC_TitleBarMaxButton: painter.drawRect(g); break;
    case QStyle::SC_TitleBarNormalButton: {
        // Two windows, the front one lower left.
        const double step = side / 3;
        // With a side of 9 the step is 3: the front window is 6 by 6, starting 3 below the top.
        const QRectF front(g.left(), g.top() + step, side - step, side - step);
        painter.drawRect(front);
        // Only the part of the back window that shows is traced, from the front one's top edge
        // round to its right edge, so no line crosses the front window.
        painter.drawPolyline(QPolygonF({QPointF(g.left() + step, front.top()), QPointF(g.left() + step, g.top()),
                                        QPointF(g.right(), g.top()), QPointF(g.right(), g.bottom() - step),
                                        QPointF(front.right(), g.bottom() - step)}));
        break;
    }
    case QStyle::SC_TitleBarCloseButton:
        painter.drawLine(g.topLeft(), g.bottomRight());
        painter.drawLine(g.topRight(), g.bottomLeft());
        break;
    default: break;
    }
}

}  // namespace

QIcon tinted_icon(const QIcon& icon, const QColor& colour) {
    if (icon.isNull()) return icon;
    QIcon out;
    for (const int size : ICON_SIZES) {
        QPixmap shape = icon.pixmap(QSize(size, size));
        if (shape.isNull()) continue;
        QPainter painter(&shape);
        // SourceIn keeps the alpha of the pixels already there and replaces their colour, so the
        // fill takes the icon's shape with its soft edges.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(shape.rect(), colour);
        // Painting has to end before the icon takes the pixmap, as a pixmap should not be copied
        // while a painter is active on it.
        painter.end();
        out.addPixmap(shape);
    }
    return out;
}

QIcon TintedMediaStyle::standardIcon(StandardPixmap standard_icon, const QStyleOption* option,
                                     const QWidget* widget) const {
    const QIcon base = QProxyStyle::standardIcon(standard_icon, option, widget);
    if (!is_media(standard_icon)) return base;
    // The option's palette comes first, as it describes the control being drawn; the widget's and
    // then the application's stand in when there is none.
    const QPalette palette = option ? option->palette : widget ? widget->palette() : QApplication::palette();
    // The button text colour, or the nearest shade of it that a person sees on the button.
    constexpr double ICON_READABLE = 3.0;
    return tinted_icon(base, readable_on(palette.color(QPalette::Button), palette.color(QPalette::ButtonText),
                                         ICON_READABLE));
}

void TintedMediaStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                     const QWidget* widget) const {
    // Without an option or a painter the call goes to the base style, since the drawing here reads
    // both.
    if (option && painter && element == PE_IndicatorCheckBox) return draw_check_box(*option, *painter);
    ColourEmojiStyle::drawPrimitive(element, option, painter, widget);
}

void TintedMediaStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                          const QWidget* widget) const {
    // The cast gives null for a null option or one of another type, and the base style then draws
    // the control.
    const auto* bar = qstyleoption_cast<const QStyleOptionTitleBar*>(option);
    if (control != CC_TitleBar || !bar || !painter) return ColourEmojiStyle::drawComplexControl(control, option, painter, widget);
    // The bar itself as the wrapped style draws it, without the four buttons; their glyphs here.
    QStyleOptionTitleBar rest = *bar;
    // Only the copy loses the buttons; the original keeps them, because the loop below still asks
    // it which to show and where.
    for (const SubControl button : TITLE_BUTTONS) rest.subControls &= ~button;
    ColourEmojiStyle::drawComplexControl(control, &rest, painter, widget);
    const bool active = bar->state & State_Active;
    // The ink is chosen against the highlight colour for an active bar and the window colour for
    // an inactive one, so the glyphs change with activation.
    const QColor ground = bar->palette.color(active ? QPalette::Highlight : QPalette::Window);
    const QColor ink = readable_icon_on(ground, bar->palette.color(QPalette::WindowText));
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    for (const SubControl button : TITLE_BUTTONS) {
        if (!title_button_shown(*bar, button)) continue;
        // Asking through proxy() lets a style wrapped round this one decide where the button lies.
        const QRect r = proxy()->subControlRect(CC_TitleBar, bar, button, widget);
        if (r.width() < 4 || r.height() < 4) continue;
        const bool under_pointer = (bar->activeSubControls & button) && (bar->state & State_MouseOver);
        const bool pressed = (bar->activeSubControls & button) && (bar->state & State_Sunken);
        if (under_pointer || pressed) {
            QColor wash = ink;
            // A button both hovered and pressed gets the stronger pressed wash.
            wash.setAlpha(pressed ? TITLE_PRESSED_ALPHA : TITLE_HOVER_ALPHA);
            painter->setPen(Qt::NoPen);
            painter->setBrush(wash);
            painter->drawRoundedRect(QRectF(r).adjusted(1, 1, -1, -1), 3, 3);
        }
        // The wash leaves its brush set, and the maximize and restore glyphs are rectangles that
        // it would fill.
        painter->setBrush(Qt::NoBrush);
        painter->setPen(QPen(ink, 1.3, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        // The inset takes 8 pixels off each dimension, so a button 18 by 18 leaves a glyph area of
        // 10 by 10.
        draw_title_glyph(*painter, button, QRectF(r).adjusted(TITLE_GLYPH_INSET_PX, TITLE_GLYPH_INSET_PX,
                                                              -TITLE_GLYPH_INSET_PX, -TITLE_GLYPH_INSET_PX));
    }
    painter->restore();
}

}  // namespace tessaro
