#pragma once
// What a version is and which releases of the release host the program may offer: the program's
// own version, comparable version keys, and the installer releases of a decoded release listing,
// newest first. Pure functions, usable from any thread.

#include "support/json.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace tessaro {

inline constexpr const char* TESSARO_APP_VERSION = "3.02";

// Four places compared one by one; a digit group too long for 32 bits is no version.
using AppVersionKey = std::array<std::uint32_t, 4>;

struct AppRelease {
    QString version;                    // as written in the installer's name, never a leading v
    std::optional<AppVersionKey> key;   // always set on records of the listing
    QString url;
    QString notes;
    QString published_at;
    long long size = 0;
    QString digest;
    QString asset_name;
    std::vector<AppRelease> history;    // only on the selected record: the whole listing
};

// Where releases come from. Defaults are the built-in values; the per-user update settings
// (releases_api, web_host, download_prefix) override them.
struct UpdateEndpoints {
    QString releases_api = QStringLiteral("https://api.github.com/repos/tessaropro-ops/Tessaro/releases?per_page=100");
    QString web_host = QStringLiteral("github.com");
    QString download_prefix = QStringLiteral("/tessaropro-ops/Tessaro/releases/download/");
};
UpdateEndpoints read_update_endpoints();

std::optional<AppVersionKey> _app_version_key(const QString& value);

// https, the web host exactly (lower-cased; a port or user part fails), the path prefix, both as
// written and as the request sends it; a "." or ".." segment, percent-encoded or not, fails.
bool installer_address_ok(const QString& url, const UpdateEndpoints& endpoints);

// Fails with "Invalid release list" when `releases` is not an array, and with a conversion or
// type error for an unreadable size or assets member. Assets without a size or a "sha256:" digest
// are left out: nothing is offered that cannot be verified.
std::vector<AppRelease> _list_app_releases(const json::Value& releases, const UpdateEndpoints& endpoints);
std::optional<AppRelease> _select_app_release(const json::Value& releases, const UpdateEndpoints& endpoints);

}  // namespace tessaro
