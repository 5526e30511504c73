/*
 * Turns a mark and a colour into the path of a small SVG file. chevron_image takes the geometry
 * from shape_of, fills the SVG template with it and writes the result into the folder image_folder
 * keeps. Paths already written are held in a static hash, so a repeated request touches no disk. A
 * failed write is not remembered there, so the next request tries again.
 */
#include "widgets/chevron_image.h"

#include "platform/base/core_log.h"

#include <QDir>
#include <QHash>
#include <QSaveFile>
#include <QTemporaryDir>

#include <memory>

namespace tessaro {

namespace {

// 10 x 10 units: a thin chevron with round ends, scaled to the arrow's room by the style.
constexpr const char* CHEVRON_SVG =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\" viewBox=\"0 0 10 10\">"
    "<polyline points=\"%2\" fill=\"none\" stroke=\"%1\" stroke-width=\"%3\" "
    "stroke-linecap=\"round\" stroke-linejoin=\"round\"/></svg>";

struct MarkShape {
    const char* name;
    const char* points;
    const char* stroke_width;
};

MarkShape shape_of(ChevronMark mark) {
    switch (mark) {
        case ChevronMark::Up: return {"up", "1.5,6.5 5,3 8.5,6.5", "1.6"};
        case ChevronMark::Tick: return {"tick", "2,5.2 4.2,7.4 8.2,2.8", "1.8"};
        case ChevronMark::Down: break;
    }
    return {"chevron", "1.5,3.5 5,7 8.5,3.5", "1.6"};
}

// The folder is made on the first call and removed when the program's statics are destroyed, so
// returned paths hold until then. If it could not be made, each later call gives null as well.
QTemporaryDir* image_folder() {
    static const std::unique_ptr<QTemporaryDir> folder = std::make_unique<QTemporaryDir>();
    return folder->isValid() ? folder.get() : nullptr;
}

}  // namespace

QString chevron_image(const QColor& colour, ChevronMark mark) {
    static QHash<QString, QString> written;
    static bool failure_told = false;
    const MarkShape shape = shape_of(mark);
    // The name doubles as the cache key: a tick in #ff8800 becomes "tick-ff8800.svg". Opacity is
    // left out, so colours differing only in alpha share one file.
    const QString name = QStringLiteral("%1-%2.svg").arg(QString::fromLatin1(shape.name), colour.name(QColor::HexRgb).mid(1));
    if (const auto it = written.constFind(name); it != written.constEnd()) return *it;
    QTemporaryDir* folder = image_folder();
    QString path;
    if (folder) {
        path = QDir(folder->path()).filePath(name);
        // The file appears under its final name only at commit(), so a failed write leaves no
        // half-written image there.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(QString::fromLatin1(CHEVRON_SVG)
                           .arg(colour.name(QColor::HexRgb), QString::fromLatin1(shape.points),
                                QString::fromLatin1(shape.stroke_width))
                           .toUtf8()) < 0 ||
            !file.commit())
            path.clear();
    }
    if (path.isEmpty()) {
        // The combo boxes then show no arrow; everything else is themed as before.
        if (!failure_told)
            write_core_line(QStringLiteral("the combo boxes' chevron could not be written to a temporary folder"));
        failure_told = true;
        return {};
    }
    written.insert(name, path);
    return path;
}

}  // namespace tessaro
