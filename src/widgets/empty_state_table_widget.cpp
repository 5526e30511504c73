#include "widgets/empty_state_table_widget.h"

#include "support/ui_text.h"
#include "widgets/readable_colour.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace tessaro {

namespace {

constexpr qreal MIN_AREA_HEIGHT_PX = 24;
constexpr qreal MIN_AREA_WIDTH_PX = 80;
constexpr qreal TALL_AREA_HEIGHT_PX = 64;
constexpr int INK_ALPHA = 155;
constexpr qreal PEN_WIDTH = 1.4;
constexpr int TEXT_POINT_SIZE = 9;
constexpr qreal COMPACT_ICON_SCALE = 0.7;
constexpr qreal COMPACT_ROW_EXTRA_PX = 28;  // the icon and its gap before the text
constexpr qreal COMPACT_TEXT_OFFSET_PX = 26;
constexpr qreal TEXT_SIDE_MARGIN_PX = 8;

// A sheet with its top-right corner folded and two text lines, 22 x 28 icon units.
void draw_document_icon(QPainter& painter, QPointF origin, qreal scale) {
    painter.save();
    painter.translate(origin);
    painter.scale(scale, scale);
    QPainterPath page;
    page.moveTo(0, 0);
    page.lineTo(14, 0);
    page.lineTo(22, 8);
    page.lineTo(22, 28);
    page.lineTo(0, 28);
    page.closeSubpath();
    painter.drawPath(page);
    painter.drawLine(QPointF(14, 0), QPointF(14, 8));
    painter.drawLine(QPointF(14, 8), QPointF(22, 8));
    painter.drawLine(QPointF(5, 14), QPointF(17, 14));
    painter.drawLine(QPointF(5, 19), QPointF(17, 19));
    painter.restore();
}

QColor empty_state_ink(const QPalette& palette) {
    // The table's text faded towards its ground, as the line is meant to look: quieter than the
    // records. Where that fade does not read on the ground (the light themes' tables) the line
    // takes its nearest shade that does, opaque.
    const QColor ground = palette.color(QPalette::Base);
    QColor ink = palette.color(QPalette::Text);
    ink.setAlpha(INK_ALPHA);
    const QColor shown = blended(ground, ink, ink.alphaF());
    if (contrast_ratio(shown, ground) >= READABLE_TEXT) return ink;
    return readable_on(ground, shown, READABLE_TEXT);
}

}  // namespace

EmptyStateTableWidget::EmptyStateTableWidget(QWidget* parent, int summary_rows)
    : QTableWidget(parent), summary_rows(summary_rows), _empty_text(QStringLiteral("Chưa có bản ghi nào")) {}

void EmptyStateTableWidget::set_empty_text(const QString& text) {
    if (_empty_text == text) return;
    _empty_text = text;
    viewport()->update();
}

QString EmptyStateTableWidget::empty_text() const { return ui_text(_empty_text); }

bool EmptyStateTableWidget::has_empty_records() const { return rowCount() <= summary_rows; }

void EmptyStateTableWidget::paintEvent(QPaintEvent* event) {
    QTableWidget::paintEvent(event);
    if (!has_empty_records()) return;

    QRectF area = QRectF(viewport()->rect());
    const int summaries = std::min(summary_rows, rowCount());
    for (int row = 0; row < summaries; ++row) {
        if (isRowHidden(row)) continue;
        area.setTop(std::max(area.top(), qreal(rowViewportPosition(row) + rowHeight(row))));
    }
    if (area.height() < MIN_AREA_HEIGHT_PX || area.width() < MIN_AREA_WIDTH_PX) return;

    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(empty_state_ink(palette()), PEN_WIDTH));
    QFont small = font();
    small.setPointSize(TEXT_POINT_SIZE);
    painter.setFont(small);
    const QString text = empty_text();

    const QPointF centre = area.center();
    QPointF origin;
    qreal scale = 1.0;
    QRectF text_rect;
    int text_flags = Qt::AlignCenter;
    if (area.height() >= TALL_AREA_HEIGHT_PX) {
        origin = QPointF(centre.x() - 11, centre.y() - 27);
        text_rect = QRectF(area.left(), origin.y() + 34, area.width(), 22);
        // A line wider than the table wraps below the icon, whole words kept, rather than being cut.
        if (painter.fontMetrics().horizontalAdvance(text) > area.width() - 2 * TEXT_SIDE_MARGIN_PX) {
            text_rect = QRectF(area.left() + TEXT_SIDE_MARGIN_PX, text_rect.top(),
                               area.width() - 2 * TEXT_SIDE_MARGIN_PX, area.bottom() - text_rect.top());
            text_flags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap;
        }
    } else {
        const qreal row_w = painter.fontMetrics().horizontalAdvance(text) + COMPACT_ROW_EXTRA_PX;
        origin = QPointF(centre.x() - row_w / 2, centre.y() - 10);
        scale = COMPACT_ICON_SCALE;
        text_rect = QRectF(origin.x() + COMPACT_TEXT_OFFSET_PX, area.top(), row_w - COMPACT_TEXT_OFFSET_PX,
                           area.height());
    }
    draw_document_icon(painter, origin, scale);
    painter.drawText(text_rect, text_flags, text);
}

}  // namespace tessaro
