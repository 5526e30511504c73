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
    "<polyline points=\"1.5,3.5 5,7 8.5,3.5\" fill=\"none\" stroke=\"%1\" stroke-width=\"1.6\" "
    "stroke-linecap=\"round\" stroke-linejoin=\"round\"/></svg>";

QTemporaryDir* image_folder() {
    static const std::unique_ptr<QTemporaryDir> folder = std::make_unique<QTemporaryDir>();
    return folder->isValid() ? folder.get() : nullptr;
}

}  // namespace

QString chevron_image(const QColor& colour) {
    static QHash<QRgb, QString> written;
    static bool failure_told = false;
    const QRgb key = colour.rgb();
    if (const auto it = written.constFind(key); it != written.constEnd()) return *it;
    QTemporaryDir* folder = image_folder();
    const QString name = QStringLiteral("chevron-%1.svg").arg(colour.name(QColor::HexRgb).mid(1));
    QString path;
    if (folder) {
        path = QDir(folder->path()).filePath(name);
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(QString::fromLatin1(CHEVRON_SVG).arg(colour.name(QColor::HexRgb)).toUtf8()) < 0 || !file.commit())
            path.clear();
    }
    if (path.isEmpty()) {
        // The combo boxes then show no arrow; everything else is themed as before.
        if (!failure_told)
            write_core_line(QStringLiteral("the combo boxes' chevron could not be written to a temporary folder"));
        failure_told = true;
        return {};
    }
    written.insert(key, path);
    return path;
}

}  // namespace tessaro
