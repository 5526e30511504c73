#pragma once
// Icons drawn from the embedded icon fonts, asked for by name and colour: "fa5s." names a glyph
// of Font Awesome 5 solid, "fa6s." of Font Awesome 6 solid, "mdi." of Material Design Icons. The
// glyph is drawn afresh at whatever size the icon is asked for. An unknown name or a font that
// cannot be read gives a null icon, so each caller can fall back to a theme icon or a glyph.
// GUI thread only: the fonts are loaded on first use and shared by every icon.

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>

#include <memory>

namespace tessaro::icons {

// Null (isNull()) when the name is not in its set or the set's font is unavailable. Never throws.
QIcon icon(const QString& name, const QColor& colour);
// The icon drawn into a transparent pixmap of `size`; a null pixmap where icon() is null.
QPixmap icon_pixmap(const QString& name, const QColor& colour, const QSize& size);
// True when `name` draws a glyph.
bool has_icon(const QString& name);

namespace detail {

class IconFontSet;

// The fonts and tables of one folder holding "<prefix>.ttf" and "<prefix>.tsv" for each prefix
// ("fa5s", "fa6s", "mdi"); the program's own set reads the embedded resources.
class IconLibrary {
public:
    explicit IconLibrary(const QString& folder);
    ~IconLibrary();
    IconLibrary(const IconLibrary&) = delete;
    IconLibrary& operator=(const IconLibrary&) = delete;

    QIcon icon(const QString& name, const QColor& colour) const;

private:
    std::unique_ptr<IconFontSet[]> _sets;
};

const IconLibrary& embedded_icon_library();

}  // namespace detail

}  // namespace tessaro::icons
