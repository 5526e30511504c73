/*
 * Pure text rules that turn paths, file names and catalogue values into selector keys and labels.
 * Name parsing goes through one stem helper, so the folder and last extension are gone before a
 * marker is sought. Nothing here checks an extracted symbol on its own: a caller runs the symbol
 * check before building a path from it.
 */
#include "app/data_selection.h"

#include "persistence/constants.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace tessaro {

namespace {

constexpr QLatin1String DESCRIPTOR_TAIL("__TESSARO");
constexpr QLatin1String VN_PREFIX("VN-");

// Only the last extension goes, so inner dots stay: "A.B.ksdt" gives "A.B".
QString stem_of(const QString& filename) { return QFileInfo(filename).completeBaseName(); }

}  // namespace

QString dataset_symbol_of_descriptor(const QString& path) {
    const QString stem = stem_of(path);
    const qsizetype at = stem.indexOf(DESCRIPTOR_TAIL);
    return at < 0 ? stem : stem.left(at);
}

QString resolved_path_text(const QString& path) {
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    // canonicalFilePath() is empty for a path that does not exist, hence the fallback.
    return canonical.isEmpty() ? QFileInfo(info.absoluteFilePath()).absoluteFilePath() : canonical;
}

QString selection_target(const QString& path) {
    if (QFileInfo(path).suffix().compare(QLatin1String("ksdt"), Qt::CaseInsensitive) == 0)
        return QString::fromLatin1(DATASET_ITEM_PREFIX.data(), qsizetype(DATASET_ITEM_PREFIX.size())) +
               dataset_symbol_of_descriptor(path);
    return resolved_path_text(path);
}

// "VN-FPT_2024__TESSARO.ksdt" becomes "VN-FPT_2024", then "FPT_2024", then "FPT". The prefix must
// go before the match, which would otherwise return "VN-FPT".
std::optional<QString> raw_symbol_from_filename(const QString& filename) {
    QString stem = stem_of(filename);
    const qsizetype at = stem.indexOf(DESCRIPTOR_TAIL);
    if (at >= 0) stem = stem.left(at);
    if (stem.startsWith(VN_PREFIX)) stem = stem.mid(VN_PREFIX.size());
    static const QRegularExpression leading(QStringLiteral("^([^._]+)"));
    const QRegularExpressionMatch match = leading.match(stem);
    if (!match.hasMatch()) return std::nullopt;
    return match.captured(1);
}

bool is_vn_stock_name(const QString& filename) { return stem_of(filename).startsWith(VN_PREFIX); }

bool is_safe_dataset_symbol(const QString& symbol) {
    static const QRegularExpression allowed(QStringLiteral("^[A-Za-z0-9._-]+$"));
    // The pattern allows dots, so "A..B" passes it and needs the second test.
    return allowed.match(symbol).hasMatch() && !symbol.contains(QLatin1String(".."));
}

bool file_name_before(const QString& a, const QString& b) {
    return QFileInfo(a).fileName().toLower() < QFileInfo(b).fileName().toLower();
}

QString coverage_day_text(const QVariant& value) {
    if (!value.isValid() || value.isNull()) return {};
    return value.toString().left(10);
}

QString server_row_text(const QString& symbol, const QString& start, const QString& end, bool installed,
                        bool compact) {
    if (compact) return symbol;
    QString text = (installed ? QStringLiteral("✓ ") : QStringLiteral("☁ ")) + symbol;
    // One known day is enough: the arrow stays, with the unknown side blank.
    if (!start.isEmpty() || !end.isEmpty()) text += QStringLiteral(" · ") + start + QStringLiteral(" → ") + end;
    return text;
}

}  // namespace tessaro
