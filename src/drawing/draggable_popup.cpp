/*
 * Builds the palette strip and turns clicks on its buttons into calls of the owner's callback with
 * a mode name. The constructor walks the mode list once, gives each button a text, a painted face
 * or a font icon, and records it in drawing_buttons under its mode name. The owner reports the
 * current mode back through set_active_button, which looks buttons up by those same names. The two
 * mouse handlers share drag_position to move the strip within the parent's frame.
 */
#include "drawing/draggable_popup.h"

#include "platform/base/core_log.h"
#include "platform/icons/icon_font.h"
#include "support/ui_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

#include <algorithm>
#include <stdexcept>

namespace tessaro::drawing {

namespace {

// The width is fixed and must hold the whole row: with the fifteen modes, 14 x 24 + 36 of buttons,
// 15 gaps of 3 and margins of 16 take 433 pixels, which leaves 122 for the header label. Another
// mode costs 27 more.
inline constexpr int PALETTE_WIDTH_PX = 555;
inline constexpr int PALETTE_HEIGHT_PX = 35;
inline constexpr int HEADER_HEIGHT_PX = 28;
inline constexpr int BUTTON_PX = 24;
inline constexpr int OBJECTS_BUTTON_WIDTH_PX = 36;
inline constexpr int FACE_PX = 20;

const QString OBJECTS_MODE = QStringLiteral("Objects");

// A new pixmap has undefined contents, so it is filled before painting; the faces keep clear
// pixels around their shapes.
QPixmap transparent_face() {
    QPixmap pixmap(FACE_PX, FACE_PX);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// The cases run from special to general: the first three need no icon lookup, so neither the
// provider nor the icon font sees their names. A null icon is raised as an exception so that the
// constructor handles it like a provider that throws.
void give_face(QPushButton* button, const QString& mode, const QString& icon_name, const IconProvider& icons) {
    if (mode == OBJECTS_MODE) {
        button->setText(ui_text("OBJ"));
        QFont font(QStringLiteral("Segoe UI"), 7);
        font.setWeight(QFont::Bold);
        button->setFont(font);
        return;
    }
    if (mode == QLatin1String("Note") || icon_name == QLatin1String("text_note")) {
        button->setIcon(QIcon(DraggablePopup::note_face()));
        return;
    }
    if (icon_name == QLatin1String("position_long") || icon_name == QLatin1String("position_short")) {
        button->setIcon(QIcon(DraggablePopup::position_face(icon_name == QLatin1String("position_long"))));
        return;
    }
    const QIcon icon = icons ? icons(icon_name, QColor(Qt::white)) : icons::icon(icon_name, QColor(Qt::white));
    if (icon.isNull()) throw std::runtime_error("no icon for " + icon_name.toStdString());
    button->setIcon(icon);
}

}  // namespace

// Built on the first call and kept for the life of the program, so the reference stays valid. Mode
// names are compared exactly, case included. The icon names text_note, position_long and
// position_short are keys that give_face paints itself.
const DrawingModeMap& drawing_modes() {
    static const DrawingModeMap modes = {
        {QStringLiteral("Objects"), QStringLiteral("mdi.layers-outline")},
        {QStringLiteral("Crosshair"), QStringLiteral("mdi.crosshairs-gps")},
        {QStringLiteral("Rectangle"), QStringLiteral("fa5s.square")},
        {QStringLiteral("triangle"), QStringLiteral("mdi.triangle")},
        {QStringLiteral("Line"), QStringLiteral("fa5s.slash")},
        {QStringLiteral("Hray"), QStringLiteral("fa5s.arrows-alt-h")},
        {QStringLiteral("Fibonacci"), QStringLiteral("fa5s.bars")},
        {QStringLiteral("ZigZag"), QStringLiteral("mdi.chart-line")},
        {QStringLiteral("VLine"), QStringLiteral("fa5s.arrows-alt-v")},
        {QStringLiteral("Note"), QStringLiteral("text_note")},
        {QStringLiteral("Long Position"), QStringLiteral("position_long")},
        {QStringLiteral("Short Position"), QStringLiteral("position_short")},
        {QStringLiteral("arrow_up"), QStringLiteral("mdi.arrow-up-bold")},
        {QStringLiteral("arrow_down"), QStringLiteral("mdi.arrow-down-bold")},
        {QStringLiteral("circle_marker"), QStringLiteral("fa5s.circle")},
    };
    return modes;
}

QString active_button_style() {
    return QStringLiteral(
        "QPushButton {\n"
        "    background-color: #0078d4;\n"
        "    border: 2px solid #ffdd00;\n"
        "    border-radius: 4px;\n"
        "    padding: 2px;\n"
        "}\n"
        "QPushButton:hover { background-color: #0066cc; }");
}

QPixmap DraggablePopup::note_face() {
    QPixmap pixmap = transparent_face();
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(QColor(QStringLiteral("#FFFFFF"))));
    painter.setFont(QFont(QStringLiteral("Segoe UI"), 12, QFont::Bold));
    painter.drawText(QRect(0, 0, FACE_PX, FACE_PX), Qt::AlignCenter, QStringLiteral("T"));
    // Painting ends before the pixmap is returned, so no painter is active on it when it is handed
    // out.
    painter.end();
    return pixmap;
}

// The two boxes span 2.5 to 9.5 and 10.5 to 17.5 vertically, and the white line at 10 runs through
// the gap between them, 1.5 pixels past the boxes on either side. Long puts green on top, short
// puts red there.
QPixmap DraggablePopup::position_face(bool long_position) {
    const QColor green(QStringLiteral("#16A085"));
    const QColor red(QStringLiteral("#E74C3C"));
    const QColor outline(QStringLiteral("#E8EEF3"));
    QPixmap pixmap = transparent_face();
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(outline, 1));
    painter.setBrush(long_position ? green : red);
    painter.drawRect(QRectF(4.0, 2.5, 12.0, 7.0));
    painter.setBrush(long_position ? red : green);
    painter.drawRect(QRectF(4.0, 10.5, 12.0, 7.0));
    painter.setPen(QPen(QColor(QStringLiteral("#FFFFFF")), 1.4));
    painter.drawLine(QPointF(2.5, 10.0), QPointF(17.5, 10.0));
    painter.end();
    return pixmap;
}

DraggablePopup::DraggablePopup(QWidget* parent, const DrawingModeMap& modes,
                               std::function<void(const QString&)> set_drawing_mode_func, IconProvider icon_provider)
    : QWidget(parent), set_drawing_mode(std::move(set_drawing_mode_func)) {
    // The flags keep a click from activating the strip, and WA_ShowWithoutActivating below does
    // the same for showing it.
    setWindowFlags(Qt::FramelessWindowHint | Qt::Tool | Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_TranslucentBackground, false);
    setAttribute(Qt::WA_ShowWithoutActivating, true);
    setFixedSize(PALETTE_WIDTH_PX, PALETTE_HEIGHT_PX);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->setSpacing(3);

    header_label = new QLabel(ui_text("Chế độ vẽ:"), this);
    if (parent) header_label->setFont(parent->font());
    header_label->setStyleSheet(QStringLiteral("padding: 4px 6px; border-radius: 4px;"));
    header_label->setFixedHeight(HEADER_HEIGHT_PX);
    header_label->setAlignment(Qt::AlignCenter);
    layout->addWidget(header_label);

    for (const auto& [mode, icon_name] : modes) {
        auto* button = new QPushButton(this);
        // One failing icon must not cost the whole palette: the failure is logged and the button
        // shows the first letter of its mode, such as "L" for "Line", and still gets its size,
        // tooltip and click handler.
        try {
            give_face(button, mode, icon_name, icon_provider);
        } catch (const std::exception&) {
            log_caught_failure("DraggablePopup drawing-mode button face");
            button->setIcon(QIcon());
            button->setText(ui_text(mode.left(1)));
        }
        button->setToolTip(mode == OBJECTS_MODE ? ui_text("Quản lý đối tượng: ẩn / hiện / khóa / sửa / xóa")
                                                : ui_text(mode));
        if (mode == OBJECTS_MODE) {
            button->setFixedSize(OBJECTS_BUTTON_WIDTH_PX, BUTTON_PX);
        } else {
            // The Objects button stays uncheckable, so setChecked has no effect on it and only the
            // style sheet can mark it.
            button->setCheckable(true);
            button->setFixedSize(BUTTON_PX, BUTTON_PX);
        }
        // A click must not take the focus from the chart either.
        button->setFocusPolicy(Qt::NoFocus);
        // The name is copied into the handler because the caller's mode list may be gone by the
        // time of a click. The callback is read from the member at that moment, so replacing it
        // also affects existing buttons, and an empty one is skipped.
        const QString name = mode;
        QObject::connect(button, &QPushButton::clicked, this, [this, name] {
            if (set_drawing_mode) set_drawing_mode(name);
        });
        layout->addWidget(button);
        drawing_buttons.emplace_back(mode, button);
    }
    drag_position = QPoint();
    setStyleSheet(QStringLiteral("border: 1px solid gray; border-radius: 6px;"));
}

// A click toggles a checkable button by itself, so every button is set here, not just the newly
// active one. setChecked does not emit clicked, so this never calls the mode callback again.
void DraggablePopup::set_active_button(const std::optional<QString>& active_name) {
    for (const auto& [mode, button] : drawing_buttons) {
        const bool active = active_name && mode == *active_name;
        button->setStyleSheet(active ? active_button_style() : QString());
        button->setChecked(active);
    }
}

void DraggablePopup::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && header_label->geometry().contains(event->pos())) {
        // The grip offset within the strip: a press at (310, 205) with the strip at (300, 200)
        // stores (10, 5), which keeps the same spot under the cursor during the move.
        drag_position = event->globalPosition().toPoint() - frameGeometry().topLeft();
        event->accept();
    }
    QWidget::mousePressEvent(event);
}

void DraggablePopup::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() == Qt::LeftButton && parentWidget()) {
        const QPoint target = event->globalPosition().toPoint() - drag_position;
        const QRect frame = parentWidget()->frameGeometry();
        // Limits the offset inside the parent's frame, in screen coordinates. With a parent at x
        // 100 and 1000 wide, a target of 700 gives 600, cut to 1000 - 555 = 445, so the strip
        // lands at 545. The outer max comes last, so a parent narrower than the strip pins it to
        // the left edge.
        const int dx = std::max(0, std::min(target.x() - frame.x(), frame.width() - width()));
        const int dy = std::max(0, std::min(target.y() - frame.y(), frame.height() - height()));
        move(frame.x() + dx, frame.y() + dy);
        event->accept();
    }
    QWidget::mouseMoveEvent(event);
}

}  // namespace tessaro::drawing
