#pragma once
// The background grid of a chart: dashed lines at a fixed pitch in screen pixels, painted once
// into a pixmap of the canvas size and only blitted afterwards, so panning, zooming and replay
// steps never move or repaint it. Repainted only when what it is drawn from (its size, margins,
// colour, alpha or spacing) differs from what the pixmap shows.

#include <QColor>
#include <QGraphicsPixmapItem>
#include <QSize>

#include <optional>

namespace tessaro {

class FixedGridItem : public QGraphicsPixmapItem {
public:
    // `grid_spacing` must be positive (the chart makes it so when it reads the setting).
    explicit FixedGridItem(int grid_spacing = 50, const QColor& grid_color = QColor(220, 220, 220), int alpha = 90,
                           QGraphicsItem* parent = nullptr);

    // Replaces the values given; repaints when that changes the grid.
    void set_grid_params(std::optional<int> spacing = {}, std::optional<QColor> color = {},
                         std::optional<int> alpha = {});
    // New pixmap size; the item goes back to (0, 0) at scale 1.
    void update_size(int width, int height);
    // Repaints from the fields unless the pixmap already shows them; a size of zero or less keeps
    // the current pixmap.
    void update_pixmap();

    int grid_spacing;
    QColor grid_color;
    int alpha;
    QSize _scene_size;
    int margin_right;
    int margin_bottom;

private:
    // What the current pixmap was painted from: the fields are public and set from several
    // places, so the pixmap is compared with them rather than told when they change.
    struct Painted {
        QSize size;
        int margin_right = 0;
        int margin_bottom = 0;
        int step = 0;
        QRgb color = 0;
        bool operator==(const Painted&) const = default;
    };
    std::optional<Painted> _painted;
};

}  // namespace tessaro
