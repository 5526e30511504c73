/*
 * Reduces a decoded release listing to the installers that may be offered, one per version, and
 * picks the highest. Each asset must pass a chain of checks on name, state, address, size and
 * digest before it becomes a record; the records meet in a map ordered by version key, where a
 * later duplicate may displace an earlier one. Most bad entries are skipped quietly, but a
 * malformed listing, assets member or size throws and ends the whole call. The endpoints decide
 * which download addresses are accepted.
 */
#include "updates/app_release.h"

#include "platform/base/error.h"

#include <QRegularExpression>
#include <QSettings>
#include <QUrl>

#include <cmath>
#include <map>

namespace tessaro {

namespace {

constexpr int NOTES_MAX_CODE_POINTS = 8000;

const QRegularExpression& version_pattern() {
    static const QRegularExpression re(QStringLiteral("\\A[vV]?(\\d+(?:\\.\\d+){1,3})\\z"));
    return re;
}

const QRegularExpression& installer_pattern() {
    static const QRegularExpression re(
        QStringLiteral("\\A(?:TESSARO[-_ ]?PRO[-_ ]?V?|Tessaro[-_ ]Trading[-_ ]Simulator[-_ ]v)"
                       "(\\d+(?:\\.\\d+){1,3})[-_ ]?Setup\\.exe\\z"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

// Absent, null, false, 0, "", [] and {} are empty; anything else is set.
bool is_set(const json::Value* v) {
    if (!v || v->IsNull()) return false;
    if (v->IsBool()) return v->GetBool();
    if (v->IsNumber()) return v->GetDouble() != 0.0;
    if (v->IsString()) return v->GetStringLength() > 0;
    if (v->IsArray()) return !v->Empty();
    if (v->IsObject()) return v->MemberCount() > 0;
    return true;
}

QString text_of(const json::Value& v) {
    if (v.IsString()) return json::to_qstring(v);
    return QString::fromStdString(json::write(v));
}

// Absent and null differ here: an absent member gives the fallback, a null one the text "None". An
// asset whose state is null therefore fails the comparison with "uploaded", while one without a
// state passes.
QString member_text(const json::Value& object, const char* key, const QString& fallback = {}) {
    const json::Value* v = json::find(object, key);
    if (!v) return fallback;
    if (v->IsNull()) return QStringLiteral("None");
    return text_of(*v);
}

QString set_text(const json::Value& object, const char* key) {
    const json::Value* v = json::find(object, key);
    return is_set(v) ? text_of(*v) : QString();
}

// Counts a surrogate pair as one point and never cuts through it; a lone surrogate also counts as
// one.
QString left_code_points(const QString& text, int count) {
    int units = 0;
    for (int points = 0; units < text.size() && points < count; ++points)
        units += (text.at(units).isHighSurrogate() && units + 1 < text.size() && text.at(units + 1).isLowSurrogate()) ? 2 : 1;
    return text.left(units);
}

// Empty values give 0, which the listing later drops. Fractions are cut off, and text must be a
// whole number once trimmed.
long long read_size(const json::Value* v) {
    if (!is_set(v)) return 0;
    if (v->IsBool()) return 1;
    if (v->IsInt64()) return v->GetInt64();
    if (v->IsNumber()) {
        const double d = std::trunc(v->GetDouble());
        // 9.2e18 lies just under the long long limit of about 9.223e18, so the cast stays defined.
        // Larger numbers and NaN fall through to the throw.
        if (std::abs(d) < 9.2e18) return static_cast<long long>(d);
    }
    if (v->IsString()) {
        bool ok = false;
        const long long n = json::to_qstring(*v).trimmed().toLongLong(&ok);
        if (ok) return n;
    }
    throw Error(QStringLiteral("Invalid asset size: %1").arg(text_of(*v)));
}

bool digest_is_sha256(const QString& digest) {
    const QString d = digest.trimmed().toLower();
    // "sha256:" is 7 characters long, so something must follow it.
    return d.startsWith(QLatin1String("sha256:")) && d.size() > 7;
}

// Decides between two assets with the same version key. The dates are compared as text, which
// follows time order as long as they share one fixed-width format such as ISO 8601 in UTC. On
// equal dates the record found first stays, unless only the new one has the preferred name prefix.
bool replaces(const AppRelease& fresh, const AppRelease& previous) {
    if (fresh.published_at > previous.published_at) return true;
    if (fresh.published_at != previous.published_at) return false;
    static const QString prefix = QStringLiteral("tessaro-trading-simulator-");
    return fresh.asset_name.toLower().startsWith(prefix) && !previous.asset_name.toLower().startsWith(prefix);
}

}  // namespace

UpdateEndpoints read_update_endpoints() {
    UpdateEndpoints endpoints;
    QSettings store(QStringLiteral("TessaroPro"), QStringLiteral("AppUpdates"));
    // The built-in value is passed as the default, so it survives only when the key is absent. A
    // web_host stored as empty makes installer_address_ok refuse every address.
    endpoints.releases_api = store.value(QStringLiteral("releases_api"), endpoints.releases_api).toString();
    endpoints.web_host = store.value(QStringLiteral("web_host"), endpoints.web_host).toString();
    endpoints.download_prefix = store.value(QStringLiteral("download_prefix"), endpoints.download_prefix).toString();
    return endpoints;
}

std::optional<AppVersionKey> _app_version_key(const QString& value) {
    const auto match = version_pattern().match(value.trimmed());
    if (!match.hasMatch()) return std::nullopt;
    // Places not given stay 0, so "3.2", "3.02" and "3.2.0" all become {3, 2, 0, 0} and count as
    // one version. The pattern allows at most four groups, which keeps the index inside the array.
    AppVersionKey key{0, 0, 0, 0};
    const QStringList groups = match.captured(1).split(QLatin1Char('.'));
    for (int i = 0; i < groups.size(); ++i) {
        bool ok = false;
        const uint n = groups.at(i).toUInt(&ok);
        if (!ok) return std::nullopt;
        key[static_cast<size_t>(i)] = n;
    }
    return key;
}

bool installer_address_ok(const QString& url, const UpdateEndpoints& endpoints) {
    // The network location is read from the text itself: QUrl would fold a default port away.
    static const QRegularExpression parts(QStringLiteral("\\A([A-Za-z][A-Za-z0-9+.-]*)://([^/?#]*)([^?#]*)"));
    const auto m = parts.match(url);
    if (!m.hasMatch()) return false;
    const QString path = m.captured(3);
    if (m.captured(1).toLower() != QLatin1String("https") || endpoints.web_host.isEmpty() ||
        m.captured(2).toLower() != endpoints.web_host.toLower() || !path.startsWith(endpoints.download_prefix))
        return false;
    // The network layer resolves dot segments, "%2e%2e" among them, before it sends the path: a
    // path that begins with the prefix as text could still leave it. No dot segment is taken, in
    // any spelling, and the path as the request sends it must begin with the prefix too.
    const QStringList segments = QUrl::fromPercentEncoding(path.toUtf8()).split(QLatin1Char('/'));
    if (segments.contains(QLatin1String(".")) || segments.contains(QLatin1String(".."))) return false;
    const QByteArray sent = QUrl(url).toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveQuery |
                                                QUrl::RemoveFragment | QUrl::FullyEncoded | QUrl::NormalizePathSegments);
    return sent.startsWith(endpoints.download_prefix.toUtf8());
}

std::vector<AppRelease> _list_app_releases(const json::Value& releases, const UpdateEndpoints& endpoints) {
    if (!releases.IsArray()) throw Error("Invalid release list");
    std::map<AppVersionKey, AppRelease> found;
    for (const json::Value& release : releases.GetArray()) {
        if (!release.IsObject()) continue;
        if (is_set(json::find(release, "draft")) || is_set(json::find(release, "prerelease"))) continue;
        QString published = set_text(release, "published_at");
        // A release without a publication date is ranked by its creation date.
        if (published.isEmpty()) published = set_text(release, "created_at");
        const QString notes = left_code_points(set_text(release, "body"), NOTES_MAX_CODE_POINTS);
        const json::Value* assets = json::find(release, "assets");
        if (!assets) continue;
        if (assets->IsNull() || assets->IsNumber() || assets->IsBool())
            throw Error(QStringLiteral("Invalid assets of a release: %1").arg(text_of(*assets)));
        if (!assets->IsArray()) continue;  // a text or an object holds no asset objects
        for (const json::Value& asset : assets->GetArray()) {
            if (!asset.IsObject()) continue;
            const QString name = member_text(asset, "name");
            const auto match = installer_pattern().match(name);
            if (!match.hasMatch()) continue;
            if (json::find(asset, "state") && member_text(asset, "state") != QLatin1String("uploaded")) continue;
            const QString url = member_text(asset, "browser_download_url");
            if (!installer_address_ok(url, endpoints)) continue;
            AppRelease record;
            record.version = match.captured(1);
            record.key = _app_version_key(record.version);
            record.url = url;
            record.notes = notes;
            record.published_at = published;
            // Read only after the name, state and address checks, so an unreadable size on an
            // unrelated asset cannot end the listing.
            record.size = read_size(json::find(asset, "size"));
            record.digest = set_text(asset, "digest");
            record.asset_name = name;
            // The name pattern already ensures the version's shape; the key is absent here only
            // when a digit group exceeds 32 bits.
            if (!record.key || record.size <= 0 || !digest_is_sha256(record.digest)) continue;
            auto it = found.find(*record.key);
            if (it == found.end())
                found.emplace(*record.key, std::move(record));
            else if (replaces(record, it->second))
                it->second = std::move(record);
        }
    }
    std::vector<AppRelease> out;
    out.reserve(found.size());
    // The map ascends by key, so walking it backwards puts the highest version first, whatever the
    // publication dates. _select_app_release relies on this when it takes the front.
    for (auto it = found.rbegin(); it != found.rend(); ++it) out.push_back(it->second);
    return out;
}

std::optional<AppRelease> _select_app_release(const json::Value& releases, const UpdateEndpoints& endpoints) {
    std::vector<AppRelease> all = _list_app_releases(releases, endpoints);
    if (all.empty()) return std::nullopt;
    // The front record is copied before the list is moved into its history. The history therefore
    // includes the selected release too, and the records inside it have empty histories of their
    // own.
    AppRelease selected = all.front();
    selected.history = std::move(all);
    return selected;
}

}  // namespace tessaro
