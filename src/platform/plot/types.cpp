/*
 * Turns the colour forms callers use into Qt colours, pens and brushes, and holds the process-wide
 * options and work counters. makePen, makeBrush and foregroundColor all resolve colours through
 * makeColor, so one set of spellings holds for all three. The options and counters live in
 * function-local statics, built on first use.
 */
#include "platform/plot/types.h"

#include <algorithm>
#include <cstring>

namespace tessaro::plot {

namespace {

Config& mutable_config() {
    static Config config;
    return config;
}

// Tried before Qt's own names, so "g" is (0, 255, 0), while the name "green" gives (0, 128, 0).
std::optional<QColor> one_letter_color(const QString& text) {
    if (text.size() != 1) return std::nullopt;
    switch (text.at(0).toLatin1()) {
    case 'w': return QColor(255, 255, 255);
    case 'k': return QColor(0, 0, 0);
    case 'r': return QColor(255, 0, 0);
    case 'g': return QColor(0, 255, 0);
    case 'b': return QColor(0, 0, 255);
    case 'c': return QColor(0, 255, 255);
    case 'm': return QColor(255, 0, 255);
    case 'y': return QColor(255, 255, 0);
    default: return std::nullopt;
    }
}

}  // namespace

void setConfig(const Config& config) { mutable_config() = config; }

const Config& config() { return mutable_config(); }

QColor makeColor(const ColorSpec& color) {
    const auto& value = color.value();
    if (const auto* qcolor = std::get_if<QColor>(&value)) return *qcolor;
    if (const auto* rgba = std::get_if<std::array<int, 4>>(&value)) {
        // An out-of-range component would make the whole QColor invalid; 300 becomes 255 instead.
        auto clamp = [](int v) { return std::clamp(v, 0, 255); };
        return QColor(clamp((*rgba)[0]), clamp((*rgba)[1]), clamp((*rgba)[2]), clamp((*rgba)[3]));
    }
    const QString text = std::get<QString>(value).trimmed();
    if (auto letter = one_letter_color(text)) return *letter;
    if (!QColor::isValidColorName(text)) return QColor();
    return QColor::fromString(text);
}

QPen makePen(std::optional<ColorSpec> color, double width, Qt::PenStyle style) {
    if (!color) return QPen(Qt::NoPen);
    QPen pen(makeColor(*color));
    pen.setWidthF(std::max(0.0, width));
    pen.setStyle(style);
    pen.setCosmetic(true);
    return pen;
}

QBrush makeBrush(std::optional<ColorSpec> color) {
    if (!color) return QBrush(Qt::NoBrush);
    return QBrush(makeColor(*color));
}

QPen cosmeticPen(QPen pen) {
    pen.setCosmetic(true);
    return pen;
}

QColor foregroundColor() {
    const QColor color = makeColor(config().foreground);
    return color.isValid() ? color : QColor(Qt::black);
}

bool sameValues(const Vec& a, const Vec& b) {
    if (a.size() != b.size()) return false;
    // Vectors sharing one buffer, as an unmodified copy does, are equal without reading the
    // values.
    if (a.constData() == b.constData() || a.isEmpty()) return true;
    // Comparing bytes makes a NaN equal to itself; 0.0 and -0.0 count as different.
    return std::memcmp(a.constData(), b.constData(), size_t(a.size()) * sizeof(double)) == 0;
}

Counters& counters() {
    static Counters values;
    return values;
}

}  // namespace tessaro::plot
