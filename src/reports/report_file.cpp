/*
 * Turns the data file's path and a moment into a report name with a cleaned, shortened stem, and
 * recognises such names again by pattern, so the two forms must change together.
 */
#include "reports/report_file.h"

#include <QRegularExpression>

namespace tessaro {

QString report_stem(const std::optional<QString>& current_file) {
    if (!current_file || current_file->isEmpty()) return QStringLiteral("Replay");
    QString name = *current_file;
    name.replace(QChar('\\'), QChar('/'));
    name = name.section(QChar('/'), -1);
    const qsizetype dot = name.lastIndexOf(QChar('.'));
    // A dot at position 0 stays, so ".csv" does not become empty.
    if (dot > 0) name = name.left(dot);
    static const QRegularExpression others(QStringLiteral("[^\\p{L}\\p{N}_.\\-]+"));
    name.replace(others, QStringLiteral("_"));
    // Counts code points, so the cut cannot split a surrogate pair.
    const QList<uint> chars = name.toUcs4();
    if (chars.size() <= REPORT_STEM_MAX_CHARS) return name;
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(chars.constData()), REPORT_STEM_MAX_CHARS);
}

QString report_file_name(const std::optional<QString>& current_file, DateTime now) {
    return QStringLiteral("Master_Report_") + report_stem(current_file) + QChar('_') +
           QString::fromStdString(now.strftime("%Y%m%d_%H%M%S_%f")) + QStringLiteral(".html");
}

bool is_report_file_name(const QString& name) {
    static const QRegularExpression report(QStringLiteral("\\AMaster_Report_.*_\\d{8}_\\d{6}_\\d{6}\\.html\\z"));
    return report.match(name).hasMatch();
}

}  // namespace tessaro
