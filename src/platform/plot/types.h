#pragma once
// Value types of the plotting layer, its global options, and the factory that makes every
// colour, pen and brush the charts use (pens are always cosmetic: their width is in pixels).

#include <QBrush>
#include <QColor>
#include <QPen>
#include <QString>
#include <QVector>

#include <array>
#include <optional>
#include <variant>

namespace tessaro::plot {

using Vec = QVector<double>;

// A closed interval of data values; min <= max once a view box has taken it.
struct Range {
    double min = 0;
    double max = 1;
    double span() const { return max - min; }
    bool operator==(const Range&) const = default;
};

// The visible data rectangle of a view box: ((x0, x1), (y0, y1)).
struct ViewRange {
    Range x, y;
    bool operator==(const ViewRange&) const = default;
};

// Read when a layout widget is created; a widget may switch antialiasing off afterwards.
struct Config {
    bool useOpenGL = false;
    bool antialias = true;
    QString background = "w";
    QString foreground = "k";
};
void setConfig(const Config& config);
const Config& config();

// A colour as callers give it: a QColor, a text ("w", "k", the one-letter codes r g b c m y,
// Qt/SVG names, "#RGB", "#RRGGBB", "#AARRGGBB") or (r, g, b, a).
class ColorSpec {
public:
    ColorSpec(const QColor& color) : _value(color) {}
    ColorSpec(Qt::GlobalColor color) : _value(QColor(color)) {}
    ColorSpec(const QString& text) : _value(text) {}
    ColorSpec(const char* text) : _value(QString::fromUtf8(text)) {}
    ColorSpec(const std::array<int, 4>& rgba) : _value(rgba) {}

    const std::variant<QColor, QString, std::array<int, 4>>& value() const { return _value; }

private:
    std::variant<QColor, QString, std::array<int, 4>> _value;
};

// An unreadable text gives an invalid QColor.
QColor makeColor(const ColorSpec& color);
// Cosmetic pen; no colour gives Qt::NoPen. Width 0 is a one-pixel hairline.
QPen makePen(std::optional<ColorSpec> color, double width = 1, Qt::PenStyle style = Qt::SolidLine);
// No colour gives Qt::NoBrush.
QBrush makeBrush(std::optional<ColorSpec> color);
// The pen as given, made cosmetic (items draw in data coordinates, widths stay in pixels).
QPen cosmeticPen(QPen pen);
// The foreground colour of the global options.
QColor foregroundColor();

// The same values bit for bit (NaN included), as a cheap test before rebuilding geometry.
bool sameValues(const Vec& a, const Vec& b);

// Work counters of the layer, for the benchmarks: how often cached geometry is rebuilt.
struct Counters {
    long curvePathBuilds = 0;        // curve paths built from data
    long barGeometryBuilds = 0;      // bar rectangles built from data
    long barPictureBuilds = 0;       // bar rectangles mapped to device pixels for painting
    long boundsComputations = 0;     // view box auto-range fits
    long axisPictureBuilds = 0;      // axis tick layouts
    long axisTextLayouts = 0;        // tick texts shaped for an axis layout
    long symbolRenders = 0;          // scatter symbols rendered into the cache
};
Counters& counters();

}  // namespace tessaro::plot
