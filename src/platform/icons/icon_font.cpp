/*
 * Turns a prefixed name and a colour into a QIcon that redraws its glyph from a vector outline at
 * each requested size. A lookup goes from the public functions to one shared library, which picks
 * the font set by prefix and asks it for the outline; the outline then travels with the colour
 * inside an icon engine, so painting needs neither font nor table again. A failed lookup surfaces
 * as an empty outline, which becomes a null icon. The shared library is built by the first lookup,
 * which therefore bears the cost of reading the fonts.
 */
#include "platform/icons/icon_font.h"

#include "platform/base/core_log.h"

#include <QApplication>
#include <QFile>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>
#include <array>
#include <string_view>

namespace tessaro::icons {

namespace {

// Each entry serves both as a file base name and, with a dot added, as the start of icon names.
// Array order fixes the index of each set in the library.
constexpr std::array<std::string_view, 3> SET_PREFIXES{"fa5s", "fa6s", "mdi"};
// Glyph outlines are taken once at this pixel size and scaled to each size asked for.
constexpr qreal REFERENCE_PIXEL_SIZE = 100.0;
// The glyph's em takes this share of the icon's shorter side, as icon fonts are usually drawn.
constexpr qreal EM_SHARE = 0.875;

// One glyph, ready to draw at any size.
struct Glyph {
    QPainterPath outline;  // at REFERENCE_PIXEL_SIZE, origin on the baseline
    QColor colour;
};

// Fits the glyph by its em, then shrinks it if its bounds would still overflow. In a 32 by 32 rect
// the em gives 32 * 0.875 / 100 = 0.28; an outline 125 wide would then take 35 pixels, so the
// scale drops to 32 / 125 = 0.256.
void draw_glyph(QPainter& painter, const Glyph& glyph, const QRectF& rect) {
    const QRectF bounds = glyph.outline.boundingRect();
    // Also keeps the divisions below from meeting a zero width or height.
    if (bounds.isEmpty() || rect.isEmpty()) return;
    qreal scale = std::min(rect.width(), rect.height()) * EM_SHARE / REFERENCE_PIXEL_SIZE;
    scale = std::min({scale, rect.width() / bounds.width(), rect.height() / bounds.height()});
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Transforms apply to the outline in reverse order: its centre moves to the origin, is scaled
    // there, then lands on the centre of the rect.
    painter.translate(rect.center());
    painter.scale(scale, scale);
    painter.translate(-bounds.center());
    painter.fillPath(glyph.outline, glyph.colour);
    painter.restore();
}

class GlyphIconEngine final : public QIconEngine {
public:
    explicit GlyphIconEngine(Glyph glyph) : _glyph(std::move(glyph)) {}

    // Mode and state are ignored here; only pixmap() gives disabled and selected icons a different
    // look.
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override {
        draw_glyph(*painter, _glyph, rect);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap pixmap(size);
        pixmap.fill(Qt::transparent);
        {
            // The inner scope ends the painter before the pixmap is handed to the style or
            // returned.
            QPainter painter(&pixmap);
            paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        }
        // Disabled and selected looks come from the style, as for any other icon.
        if (mode != QIcon::Normal && mode != QIcon::Active) {
            if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
                QStyleOption option;
                option.palette = QApplication::palette();
                return app->style()->generatedIconPixmap(mode, pixmap, &option);
            }
        }
        return pixmap;
    }

    QIconEngine* clone() const override { return new GlyphIconEngine(_glyph); }
    QString key() const override { return QStringLiteral("tessaro_glyph"); }

private:
    Glyph _glyph;
};

}  // namespace

namespace detail {

// One icon font with its name table; unusable (every name unknown) when either file is unreadable.
class IconFontSet {
public:
    IconFontSet() = default;

    // The prefix is set before anything can fail, so names of an unreadable set still match it and
    // end as null icons.
    void load(const QString& folder, const QString& prefix) {
        _prefix = prefix + QLatin1Char('.');
        QFile font_file(folder + QLatin1Char('/') + prefix + QStringLiteral(".ttf"));
        QFile table_file(folder + QLatin1Char('/') + prefix + QStringLiteral(".tsv"));
        if (!font_file.open(QIODevice::ReadOnly) || !table_file.open(QIODevice::ReadOnly | QIODevice::Text)) return;
        _font.loadFromData(font_file.readAll(), REFERENCE_PIXEL_SIZE, QFont::PreferDefaultHinting);
        if (!_font.isValid()) return;
        while (!table_file.atEnd()) {
            const QByteArray line = table_file.readLine().trimmed();
            const qsizetype tab = line.indexOf('\t');
            // Skips lines with no tab; a line such as "name", tab, "f015" stores 0xf015, and a
            // repeated name keeps its last code.
            if (tab <= 0) continue;
            bool ok = false;
            const uint code = line.mid(tab + 1).toUInt(&ok, 16);
            if (ok) _codes.insert(QString::fromLatin1(line.left(tab)), code);
        }
    }

    const QString& prefix() const { return _prefix; }

    // The outline of the glyph named `name` (without prefix); empty when there is none.
    QPainterPath outline(const QString& name) const {
        const auto found = _codes.constFind(name);
        if (found == _codes.constEnd() || !_font.supportsCharacter(*found)) return {};
        const char32_t code = *found;
        const QList<quint32> glyphs = _font.glyphIndexesForString(QString::fromUcs4(&code, 1));
        // Glyph index 0 is the font's missing-glyph box, which must not pass for an icon.
        if (glyphs.size() != 1 || glyphs.front() == 0) return {};
        return _font.pathForGlyph(glyphs.front());
    }

private:
    QString _prefix;
    QRawFont _font;
    QHash<QString, uint> _codes;
};

IconLibrary::IconLibrary(const QString& folder) : _sets(new IconFontSet[SET_PREFIXES.size()]) {
    for (size_t i = 0; i < SET_PREFIXES.size(); ++i)
        _sets[i].load(folder, QString::fromLatin1(SET_PREFIXES[i].data(), qsizetype(SET_PREFIXES[i].size())));
}

// Defined here because deleting the array needs the complete IconFontSet, which the header only
// declares.
IconLibrary::~IconLibrary() = default;

QIcon IconLibrary::icon(const QString& name, const QColor& colour) const {
    for (size_t i = 0; i < SET_PREFIXES.size(); ++i) {
        const IconFontSet& set = _sets[i];
        if (!name.startsWith(set.prefix())) continue;
        QPainterPath outline = set.outline(name.mid(set.prefix().size()));
        if (outline.isEmpty()) return {};
        // QIcon takes ownership of the engine.
        return QIcon(new GlyphIconEngine(Glyph{std::move(outline), colour}));
    }
    return {};
}

const IconLibrary& embedded_icon_library() {
    static const IconLibrary library(QStringLiteral(":/tessaro/icons"));
    return library;
}

}  // namespace detail

QIcon icon(const QString& name, const QColor& colour) {
    // The guard also covers loading the fonts, since the first call constructs the library.
    try {
        return detail::embedded_icon_library().icon(name, colour);
    } catch (...) {
        log_caught_failure("icon");
        return {};
    }
}

QPixmap icon_pixmap(const QString& name, const QColor& colour, const QSize& size) {
    const QIcon found = icon(name, colour);
    return found.isNull() ? QPixmap() : found.pixmap(size);
}

bool has_icon(const QString& name) { return !icon(name, Qt::black).isNull(); }

}  // namespace tessaro::icons
