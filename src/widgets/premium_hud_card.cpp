/*
 * Keeps a card's colours and alphas in its members and draws the whole card from them in a single
 * paint pass. The setters write those members and ask for a repaint, so a new colour shows when
 * the toolkit next paints. Painting runs back to front on one inset rectangle, and each layer sets
 * the pen and brush it needs, because they carry over from the layer before.
 */
#include "widgets/premium_hud_card.h"
#include "widgets/colour_alpha.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace tessaro::detail {

namespace {

// The outline's one-pixel pen reaches 0.5 px outside its path, so an inset of 0.75 keeps it inside
// the widget with 0.25 px left over.
constexpr double INSET_PX = 0.75;
constexpr double CORNER_RADIUS_PX = 8.0;
// The wash's fill is a little wider than its gradient, so the accent has faded out before the
// fill's right edge and no seam shows. On a card 200 px wide, `r` is 198.5 wide: the fade ends
// 83.4 px in, the fill 87.3 px in.
constexpr double WASH_WIDTH_SHARE = 0.44;
constexpr double WASH_FADE_SHARE = 0.42;
constexpr double HIGHLIGHT_INSET_PX = 9.0;
constexpr int RAIL_ALPHA = 235;
constexpr double RAIL_LEFT_PX = 1.5;
constexpr double RAIL_TOP_PX = 8.0;
constexpr double RAIL_WIDTH_PX = 2.5;
constexpr double RAIL_RADIUS_PX = 1.25;
constexpr double RAIL_MIN_HEIGHT_PX = 8.0;

}  // namespace

PremiumHudCard::PremiumHudCard(const QString& accent, QWidget* parent) : PremiumHudCard(accent, false, parent) {}

PremiumHudCard::PremiumHudCard(const QString& accent, bool warm, QWidget* parent)
    : QFrame(parent), _accent(accent), _warm(warm) {
    // The card's look comes from its own painting alone: no style-sheet background under it.
    setAttribute(Qt::WA_StyledBackground, false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void PremiumHudCard::setAccent(const QString& colour) {
    _accent = QColor(colour);
    update();
}

void PremiumHudCard::setTheme(const HudCardTheme& theme) {
    if (theme.accent) _accent = QColor(*theme.accent);
    if (theme.bg_start) _bg_start = QColor(*theme.bg_start);
    if (theme.bg_mid) _bg_mid = QColor(*theme.bg_mid);
    if (theme.bg_end) _bg_end = QColor(*theme.bg_end);
    if (theme.wash_alpha) _wash_alpha = *theme.wash_alpha;
    if (theme.border_alpha) _border_alpha = *theme.border_alpha;
    if (theme.top_highlight) _top_highlight = QColor(*theme.top_highlight);
    update();
}

void PremiumHudCard::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(INSET_PX, INSET_PX, -INSET_PX, -INSET_PX);

    QPainterPath shape;
    shape.addRoundedRect(r, CORNER_RADIUS_PX, CORNER_RADIUS_PX);
    QLinearGradient body(r.topLeft(), r.bottomRight());
    body.setColorAt(0.0, _bg_start);
    body.setColorAt(0.52, _bg_mid);
    body.setColorAt(1.0, _bg_end);
    painter.fillPath(shape, body);

    painter.save();
    // The wash is a square-cornered rectangle, so the clip keeps it inside the rounded corners.
    // The clip must be gone before the outline, which would otherwise lose its outer half.
    painter.setClipPath(shape);
    QLinearGradient wash(r.left(), 0.0, r.left() + r.width() * WASH_FADE_SHARE, 0.0);
    wash.setColorAt(0.0, with_alpha(_accent, _wash_alpha));
    wash.setColorAt(1.0, with_alpha(_accent, 0));
    painter.fillRect(QRectF(r.left(), r.top(), r.width() * WASH_WIDTH_SHARE, r.height()), wash);
    painter.restore();

    painter.setPen(QPen(with_alpha(_accent, _border_alpha), 1.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(r, CORNER_RADIUS_PX, CORNER_RADIUS_PX);

    painter.setPen(QPen(_top_highlight, 1.0));
    painter.drawLine(QPointF(r.left() + HIGHLIGHT_INSET_PX, r.top() + 1.0),
                     QPointF(r.right() - HIGHLIGHT_INSET_PX, r.top() + 1.0));

    painter.setPen(Qt::NoPen);
    painter.setBrush(with_alpha(_accent, RAIL_ALPHA));
    // The 16 is the 8 px gap at the top and the same at the bottom: an `r` 40 px high gets a rail
    // of 24. Below 24 px the minimum holds, and the lower gap shrinks instead.
    painter.drawRoundedRect(QRectF(r.left() + RAIL_LEFT_PX, r.top() + RAIL_TOP_PX, RAIL_WIDTH_PX,
                                   std::max(RAIL_MIN_HEIGHT_PX, r.height() - 16.0)),
                            RAIL_RADIUS_PX, RAIL_RADIUS_PX);
}

}  // namespace tessaro::detail
