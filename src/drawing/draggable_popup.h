#pragma once
// The floating drawing palette: a frameless strip over the main window with one button per
// drawing mode, dragged by its header. It never takes activation from the chart area, so a
// click on it keeps the active chart window.

#include <QIcon>
#include <QPoint>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QAbstractButton;
class QLabel;

namespace tessaro::drawing {

// The palette's buttons by mode name, in the palette's order.
using DrawingButtons = std::vector<std::pair<QString, QAbstractButton*>>;
// Mode name and icon name, in button order.
using DrawingModeMap = std::vector<std::pair<QString, QString>>;
// An icon by name in a colour; a null icon counts as a failure and gives the letter face.
using IconProvider = std::function<QIcon(const QString& name, const QColor& colour)>;

// The fifteen modes of the main window's palette.
const DrawingModeMap& drawing_modes();

class DraggablePopup : public QWidget {
public:
    DraggablePopup(QWidget* parent, const DrawingModeMap& modes, std::function<void(const QString&)> set_drawing_mode_func,
                   IconProvider icon_provider = {});

    // Marks the named mode's button (style and check) and clears every other; none clears all.
    void set_active_button(const std::optional<QString>& active_name);

    // The painted faces: the letter "T" and the long / short position icons.
    static QPixmap note_face();
    static QPixmap position_face(bool long_position);

    std::function<void(const QString&)> set_drawing_mode;
    DrawingButtons drawing_buttons;
    QLabel* header_label = nullptr;
    QPoint drag_position;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
};

// The style sheet of the marked button.
QString active_button_style();

}  // namespace tessaro::drawing
