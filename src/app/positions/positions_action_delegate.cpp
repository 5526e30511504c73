/*
 * Draws push buttons into table cells and turns mouse events on them into clicked signals, without
 * creating button widgets. The item data written by set_row() decides a cell's faces, and layout()
 * gives each face its rectangle; painting and hit testing both go through these two, so the drawn
 * area and the clickable area agree. Hover and press are tracked apart: the viewport's event
 * filter updates _hovered and asks for repaints, while editorEvent() matches a release against
 * _pressed. A button is identified by its cell and its place in the list of faces.
 */
#include "app/positions/positions_action_delegate.h"

#include "support/ui_text.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTableWidgetItem>

namespace tessaro {

namespace {

constexpr int ROW_ROLE = Qt::UserRole + 40;
constexpr int TRAILING_COLOUR_ROLE = Qt::UserRole + 41;

// The buttons stand inside their cell with room around them, so that the row's grid lines and
// the neighbouring buttons never touch them.
constexpr int BUTTON_HEIGHT_PX = 16;
constexpr int CELL_MARGIN_X_PX = 3;
constexpr int CELL_MARGIN_Y_PX = 2;
constexpr int DATA_ROW_SPACING_PX = 3;
// A row's and a column's size include the table's grid line, which the cell leaves out.
constexpr int GRID_LINE_PX = 1;
constexpr int CORNER_RADIUS_PX = 4;
constexpr int ROW_BUTTON_FONT_PX = 11;
constexpr int ROW_BUTTON_PADDING_PX = 6;
constexpr int CLOSE_ALL_PADDING_PX = 8;
constexpr int SMALLEST_FONT_PX = 8;
constexpr int SMALLEST_PADDING_PX = 1;

// Darker shades of the close red (#e74c3c), so that the white label reads on it at 4.5:1.
const QColor CLOSE_RED(QStringLiteral("#c0392b"));
const QColor CLOSE_RED_HOVER(QStringLiteral("#a93226"));
const QColor BUTTON_TEXT(Qt::white);

constexpr int CLOSE_WIDTH_PX = 50;
constexpr int TRAILING_WIDTH_PX = 72;
constexpr int CLOSE_ALL_WIDTH_PX = 85;

PositionsButtonFace close_face(PositionsButton kind, const char* label, int width) {
    return {kind, ui_text(label), QSize(width, BUTTON_HEIGHT_PX), CLOSE_RED, CLOSE_RED_HOVER, ROW_BUTTON_FONT_PX,
            ROW_BUTTON_PADDING_PX};
}

QFont sized(QFont font, int px) {
    // A size of 0 keeps the base font's own; setPixelSize() takes positive values only.
    if (px > 0) font.setPixelSize(px);
    font.setBold(true);
    return font;
}

}  // namespace

PositionsActionDelegate::PositionsActionDelegate(QObject* parent) : QStyledItemDelegate(parent) {
    if (auto* view = qobject_cast<QAbstractItemView*>(parent)) {
        // Hover needs a view as the parent; with another parent the delegate still paints and
        // answers clicks but does not start watching the pointer. Tracking makes the viewport
        // receive moves while no button is held.
        view->setMouseTracking(true);
        view->viewport()->installEventFilter(this);
    }
}

void PositionsActionDelegate::set_row(QTableWidgetItem& item, PositionsActionRow row, const QString& trailing_colour) {
    item.setData(ROW_ROLE, int(row));
    // An item turned from Position into another kind keeps its old colour, which faces() does not
    // read for those kinds.
    if (row == PositionsActionRow::Position) item.setData(TRAILING_COLOUR_ROLE, trailing_colour);
}

PositionsActionRow PositionsActionDelegate::row_of(const QModelIndex& index) {
    const QVariant v = index.data(ROW_ROLE);
    return v.isValid() ? PositionsActionRow(v.toInt()) : PositionsActionRow::None;
}

QString PositionsActionDelegate::trailing_colour_of(const QTableWidgetItem& item) {
    return item.data(TRAILING_COLOUR_ROLE).toString();
}

void PositionsActionDelegate::set_trailing_colour(QTableWidgetItem& item, const QString& colour) {
    // Skipping an equal colour spares the table a change notice when a refresh brings nothing new.
    if (trailing_colour_of(item) != colour) item.setData(TRAILING_COLOUR_ROLE, colour);
}

std::vector<PositionsButtonFace> PositionsActionDelegate::faces(const QModelIndex& index) {
    switch (row_of(index)) {
        case PositionsActionRow::Position:
            // The order matters beyond looks: the place in this list is the button number stored
            // in a Hit and looked up again on the click. Trailing SL has no hover face, so it
            // keeps its colour under the pointer.
            return {close_face(PositionsButton::Close, "Close", CLOSE_WIDTH_PX),
                    {PositionsButton::TrailingSl, ui_text("Trailing SL"), QSize(TRAILING_WIDTH_PX, BUTTON_HEIGHT_PX),
                     QColor(index.data(TRAILING_COLOUR_ROLE).toString()), std::nullopt, ROW_BUTTON_FONT_PX,
                     ROW_BUTTON_PADDING_PX}};
        case PositionsActionRow::Pending: return {close_face(PositionsButton::Cancel, "Cancel", CLOSE_WIDTH_PX)};
        case PositionsActionRow::Total:
            return {{PositionsButton::CloseAll, ui_text("Close All"), QSize(CLOSE_ALL_WIDTH_PX, BUTTON_HEIGHT_PX), CLOSE_RED,
                     CLOSE_RED_HOVER, ROW_BUTTON_FONT_PX, CLOSE_ALL_PADDING_PX}};
        case PositionsActionRow::None: break;
    }
    return {};
}

int PositionsActionDelegate::row_px() { return BUTTON_HEIGHT_PX + 2 * CELL_MARGIN_Y_PX + GRID_LINE_PX; }

int PositionsActionDelegate::widest_row_px() {
    // 6 + 50 + 3 + 72 + 1 = 132 pixels, the same width sizeHint() adds up for a position row.
    return 2 * CELL_MARGIN_X_PX + CLOSE_WIDTH_PX + DATA_ROW_SPACING_PX + TRAILING_WIDTH_PX + GRID_LINE_PX;
}

std::vector<QRect> PositionsActionDelegate::layout(const QRect& cell, const std::vector<PositionsButtonFace>& faces,
                                                   PositionsActionRow row) {
    std::vector<QRect> out;
    if (faces.empty()) return out;
    const int spacing = row == PositionsActionRow::Total ? 0 : DATA_ROW_SPACING_PX;
    const QRect inner = cell.adjusted(CELL_MARGIN_X_PX, CELL_MARGIN_Y_PX, -CELL_MARGIN_X_PX, -CELL_MARGIN_Y_PX);
    int total = spacing * int(faces.size() - 1);
    for (const PositionsButtonFace& face : faces) total += face.size.width();
    // In a cell 151 pixels wide starting at x = 0 the inner width is 145 and the two position
    // buttons take 125, so Close starts at 3 + 10 = 13 and Trailing SL at 66. In a cell that is
    // too narrow the offset is held at 0: the buttons start at the left margin and run over on the
    // right.
    int x = inner.left() + std::max(0, (inner.width() - total) / 2);
    for (const PositionsButtonFace& face : faces) {
        const int y = inner.top() + (inner.height() - face.size.height()) / 2;
        out.emplace_back(x, y, face.size.width(), face.size.height());
        x += face.size.width() + spacing;
    }
    return out;
}

PositionsActionDelegate::Label PositionsActionDelegate::fitted_label(const PositionsButtonFace& face,
                                                                     const QFont& base) {
    Label label{sized(base, face.font_px), face.padding_px};
    const auto fits = [&] {
        return QFontMetrics(label.font).horizontalAdvance(face.text) <= face.size.width() - 2 * label.padding_px;
    };
    // A font sized in points reports a pixel size of -1, so its line height starts the countdown
    // instead. The font shrinks to 8 pixels before the padding shrinks to 1, which widens the room
    // in a 72 pixel button from 60 to 70. Both loops stop at their floor even if the text is still
    // too wide.
    int px = label.font.pixelSize() > 0 ? label.font.pixelSize() : QFontMetrics(label.font).height();
    while (!fits() && px > SMALLEST_FONT_PX) label.font.setPixelSize(--px);
    while (!fits() && label.padding_px > SMALLEST_PADDING_PX) --label.padding_px;
    return label;
}

void PositionsActionDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const {
    QStyledItemDelegate::paint(painter, option, index);
    const std::vector<PositionsButtonFace> row_faces = faces(index);
    if (row_faces.empty()) return;
    const std::vector<QRect> rects = layout(option.rect, row_faces, row_of(index));
    // The view uses the same painter for other cells, so the font, pen and render hint set here
    // must not stay behind.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    for (size_t i = 0; i < row_faces.size(); ++i) {
        const PositionsButtonFace& face = row_faces[i];
        const bool hovered = _hovered.index == index && _hovered.button == int(i);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rects[i]), CORNER_RADIUS_PX, CORNER_RADIUS_PX);
        painter->fillPath(shape, hovered && face.hover ? *face.hover : face.background);
        const Label label = fitted_label(face, option.font);
        painter->setFont(label.font);
        painter->setPen(BUTTON_TEXT);
        painter->drawText(rects[i].adjusted(label.padding_px, 0, -label.padding_px, 0), Qt::AlignCenter, face.text);
    }
    painter->restore();
}

QSize PositionsActionDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QSize hint = QStyledItemDelegate::sizeHint(option, index);
    const std::vector<PositionsButtonFace> row_faces = faces(index);
    if (row_faces.empty()) return hint;
    int width = 2 * CELL_MARGIN_X_PX + DATA_ROW_SPACING_PX * int(row_faces.size() - 1) + GRID_LINE_PX;
    for (const PositionsButtonFace& face : row_faces) width += face.size.width();
    return hint.expandedTo(QSize(width, row_px()));
}

PositionsActionDelegate::Hit PositionsActionDelegate::hit_at(const QStyleOptionViewItem& option,
                                                             const QModelIndex& index, const QPoint& pos) const {
    // A cell without buttons gives two empty lists and so the default Hit, an invalid index with
    // button -1; a point in the room around the buttons gets the same answer.
    const std::vector<PositionsButtonFace> row_faces = faces(index);
    const std::vector<QRect> rects = layout(option.rect, row_faces, row_of(index));
    for (size_t i = 0; i < rects.size(); ++i)
        if (rects[i].contains(pos)) return {QPersistentModelIndex(index), int(i)};
    return {};
}

void PositionsActionDelegate::set_hovered(const Hit& hit, QWidget* viewport) {
    // Moves within one button end here and cost no repaint.
    if (hit == _hovered) return;
    auto* view = viewport ? qobject_cast<QAbstractItemView*>(viewport->parentWidget()) : nullptr;
    // Copied before _hovered is overwritten. If the row has been removed meanwhile, the persistent
    // index is already invalid and its repaint is skipped.
    const QModelIndex before = _hovered.index;
    _hovered = hit;
    if (!view) return;
    if (before.isValid()) view->update(before);
    if (hit.index.isValid()) view->update(hit.index);
}

bool PositionsActionDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                          const QModelIndex& index) {
    const auto* mouse = dynamic_cast<QMouseEvent*>(event);
    if (!mouse || mouse->button() != Qt::LeftButton)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    const Hit hit = hit_at(option, index, mouse->position().toPoint());
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
        // The second press of a quick double click arrives as MouseButtonDblClick; treating it as
        // a press lets its release count as another click. A press beside the buttons stores an
        // empty Hit and so clears an older one.
        _pressed = hit;
        return hit.button >= 0;
    }
    if (event->type() == QEvent::MouseButtonRelease) {
        const Hit pressed = _pressed;
        // Cleared before the signal goes out, so a slot that rebuilds the table meets no leftover
        // press. Comparing whole Hits demands the same cell and the same button; a press that
        // began on a button still consumes its release elsewhere.
        _pressed = {};
        if (hit.button < 0 || !(hit == pressed)) return pressed.button >= 0;
        const std::vector<PositionsButtonFace> row_faces = faces(index);
        emit clicked(index.row(), row_faces[size_t(hit.button)].kind);
        return true;
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

bool PositionsActionDelegate::eventFilter(QObject* watched, QEvent* event) {
    // The event's type first: a viewport and its view send other events while they are destroyed,
    // when they are no longer what they were, and nothing of them may be read then.
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseMove && type != QEvent::Leave) return QStyledItemDelegate::eventFilter(watched, event);
    auto* viewport = qobject_cast<QWidget*>(watched);
    auto* view = viewport ? qobject_cast<QAbstractItemView*>(viewport->parentWidget()) : nullptr;
    if (view) {
        // Stays empty on Leave and over cells that belong to another delegate, which removes the
        // last highlight.
        Hit hit;
        if (event->type() == QEvent::MouseMove) {
            const QPoint pos = static_cast<QMouseEvent*>(event)->position().toPoint();
            const QModelIndex index = view->indexAt(pos);
            if (index.isValid() && view->itemDelegateForIndex(index) == this) {
                // hit_at() reads nothing of the option but its rect, and visualRect() and the
                // event position share the viewport's coordinates.
                QStyleOptionViewItem option;
                option.rect = view->visualRect(index);
                hit = hit_at(option, index, pos);
            }
        }
        set_hovered(hit, viewport);
    }
    return QStyledItemDelegate::eventFilter(watched, event);
}

}  // namespace tessaro
