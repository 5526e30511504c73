/*
 * Decides which manifest names and addresses may be used, and builds release addresses. The checks
 * are pure functions that return a refusal instead of throwing. The catalogue filter runs each key
 * through the symbol check, so both follow one rule.
 */
#include "datasets/dataset_names.h"

#include <QRegularExpression>

#include <cstdio>

namespace tessaro {

std::optional<QString> clean_dataset_symbol(const QString& symbol) {
    static const QRegularExpression allowed(QStringLiteral("\\A[A-Za-z0-9._-]+\\z"));
    const QString s = symbol.trimmed();
    if (s == QLatin1String(".") || s == QLatin1String("..") || !allowed.match(s).hasMatch()) return std::nullopt;
    return s;
}

json::Document clean_dataset_catalogue(const json::Value& symbols) {
    json::Document kept;
    kept.SetObject();
    if (!symbols.IsObject()) return kept;
    for (const auto& member : symbols.GetObject()) {
        const QString key = json::to_qstring(member.name);
        // The raw key is compared with its cleaned form, so " ABC" is dropped although "ABC" would
        // pass: a key must already be trimmed.
        if (clean_dataset_symbol(key) != key) {
            std::fprintf(stderr, "[Tessaro core] Dataset symbol left out of the catalogue: %s\n", key.toUtf8().constData());
            continue;
        }
        // Name and value are copied with the allocator of `kept`, which is the document handed
        // back.
        kept.AddMember(json::Value(member.name, kept.GetAllocator()), json::Value(member.value, kept.GetAllocator()),
                       kept.GetAllocator());
    }
    return kept;
}

QString part_name_of(const QString& file) {
    // With no separator both searches give -1, and the text comes back unchanged; "a/b\c.parquet"
    // gives "c.parquet".
    const qsizetype cut = std::max(file.lastIndexOf(QLatin1Char('/')), file.lastIndexOf(QLatin1Char('\\')));
    return cut < 0 ? file : file.mid(cut + 1);
}

bool is_valid_part_name(const QString& file) {
    if (file.isEmpty() || file == QLatin1String(".") || file == QLatin1String("..")) return false;
    for (const QChar c : file) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.unicode() < 0x20 ||
            c.unicode() == 0x7f)
            return false;
    }
    // `sizeof` counts the closing NUL, so the limit is 8: ".parquet" alone fails, "a.parquet"
    // passes.
    return file.endsWith(QLatin1String(".parquet")) && file.size() > int(sizeof(".parquet") - 1);
}

QString redacted_url(const QUrl& url) {
    QUrl clean = url;
    clean.setUserInfo(QString());
    clean.setQuery(QString());
    clean.setFragment(QString());
    return clean.toString(QUrl::FullyEncoded);
}

QString redacted_url(const QString& url) { return redacted_url(QUrl(url)); }

bool is_https_url(const QUrl& url) {
    return url.isValid() && url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 &&
           !url.host().isEmpty();
}

QString release_asset_url(const QString& base, const QString& repository, const QString& tag, const QString& file) {
    return base + repository + QStringLiteral("/releases/download/") +
           QString::fromLatin1(QUrl::toPercentEncoding(tag)) + QLatin1Char('/') +
           QString::fromLatin1(QUrl::toPercentEncoding(file, "/"));
}

}  // namespace tessaro
