#pragma once
// Small builders shared by the update tests: listing JSON, release records, a private
// per-test local application data folder and a verified installer in the update folder.

#include "updates/app_release.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace tessaro::test {

inline QByteArray sha256_hex(const QByteArray& bytes) { return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex(); }

// One asset object of a listing, on the default web host and path.
QByteArray asset_json(const QString& name, const QString& extra = {}, const QString& url = {});
// One release object with the given assets (JSON texts).
QByteArray release_json(const QList<QByteArray>& assets, const QString& extra = {});
json::Document parse_json(const QByteArray& text);

// LOCALAPPDATA and XDG_CONFIG_HOME pointed into a fresh temporary folder until destruction.
class ScopedUserFolders {
public:
    ScopedUserFolders();
    ~ScopedUserFolders();
    QString path() const { return _dir.path(); }

private:
    QTemporaryDir _dir;
    std::optional<QByteArray> _local, _config;
};

// A release whose installer is `body`, offered at `url`.
AppRelease release_for(const QByteArray& body, const QString& url, const QString& version = QStringLiteral("3.5"));

// Writes `body` as a verified installer into the update folder (the record beside it).
QString write_verified_installer(const QByteArray& body, const QString& name = QStringLiteral("TessaroPro-V3.5-Setup.exe"));

}  // namespace tessaro::test
