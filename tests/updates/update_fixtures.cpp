#include "update_fixtures.h"

#include "updates/installer_store.h"

#include <QDir>
#include <QFile>
#include <QSettings>

namespace tessaro::test {

QByteArray asset_json(const QString& name, const QString& extra, const QString& url) {
    const QString address =
        url.isEmpty() ? QStringLiteral("https://github.com/tessaropro-ops/Tessaro/releases/download/v/") + name : url;
    QString text = QStringLiteral(R"({"name":"%1","browser_download_url":"%2")").arg(name, address);
    text += extra.isEmpty() ? QStringLiteral(R"(,"size":2000000,"digest":"sha256:)") + QString(64, QLatin1Char('a')) + "\"" : "," + extra;
    return (text + "}").toUtf8();
}

QByteArray release_json(const QList<QByteArray>& assets, const QString& extra) {
    QByteArray text = "{\"assets\":[" + assets.join(',') + "]";
    if (!extra.isEmpty()) text += "," + extra.toUtf8();
    return text + "}";
}

json::Document parse_json(const QByteArray& text) { return json::parse(std::string_view(text.constData(), size_t(text.size()))); }

ScopedUserFolders::ScopedUserFolders() {
    if (qEnvironmentVariableIsSet("LOCALAPPDATA")) _local = qgetenv("LOCALAPPDATA");
    if (qEnvironmentVariableIsSet("XDG_CONFIG_HOME")) _config = qgetenv("XDG_CONFIG_HOME");
    qputenv("LOCALAPPDATA", QDir(_dir.path()).filePath("local").toUtf8());
    qputenv("XDG_CONFIG_HOME", QDir(_dir.path()).filePath("config").toUtf8());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QDir(_dir.path()).filePath("config"));
}

ScopedUserFolders::~ScopedUserFolders() {
    if (_local) qputenv("LOCALAPPDATA", *_local); else qunsetenv("LOCALAPPDATA");
    if (_config) qputenv("XDG_CONFIG_HOME", *_config); else qunsetenv("XDG_CONFIG_HOME");
}

AppRelease release_for(const QByteArray& body, const QString& url, const QString& version) {
    AppRelease release;
    release.version = version;
    release.key = _app_version_key(version);
    release.url = url;
    release.size = body.size();
    release.digest = QStringLiteral("sha256:") + QString::fromLatin1(sha256_hex(body));
    release.asset_name = QStringLiteral("TessaroPro-V%1-Setup.exe").arg(version);
    return release;
}

QString write_verified_installer(const QByteArray& body, const QString& name) {
    const QString path = QDir(ensure_update_folder()).filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(body);
    file.close();
    write_installer_record(path, body.size(), sha256_hex(body), nullptr);
    return path;
}

}  // namespace tessaro::test
