// Version keys, the installer releases of a listing and the choice of the newest one.

#include "update_fixtures.h"
#include "common/qt_printers.h"

#include "platform/base/error.h"
#include "updates/app_release.h"

#include <gtest/gtest.h>

namespace tessaro {
namespace {

using test::asset_json;
using test::parse_json;
using test::release_json;

// Default-constructed, so the address rows further down are judged against the endpoint values
// built into the type; changing those defaults changes which rows pass.
const UpdateEndpoints ENDPOINTS;

// Parses and lists in one step. Nothing is caught here, so an Error from the listing reaches the
// EXPECT_THROW around the call.
std::vector<AppRelease> list(const QByteArray& text) { return _list_app_releases(parse_json(text), ENDPOINTS); }
// Wraps a single release in a JSON array, since the listing must be an array at its top level.
// `extra` is raw JSON members, written without a leading comma.
QByteArray one(const QList<QByteArray>& assets, const QString& extra = {}) { return "[" + release_json(assets, extra) + "]"; }

TEST(AppVersionKey, TextsAndOrder) {
    // A key has four numbers, and parts the text leaves out count as 0, so "3.02" and "V3.2.0"
    // both give {3, 2, 0, 0}. One "V" and outer spaces are tolerated. Fewer than two or more than
    // four parts, an empty part, a trailing letter or a number as large as 99999999999 give no
    // key.
    const std::pair<const char*, std::optional<AppVersionKey>> rows[] = {
        {"3.02", AppVersionKey{3, 2, 0, 0}}, {"V3.02", AppVersionKey{3, 2, 0, 0}}, {"V3.2.0", AppVersionKey{3, 2, 0, 0}},
        {" 3.02 ", AppVersionKey{3, 2, 0, 0}}, {"10.0.0.7", AppVersionKey{10, 0, 0, 7}}, {"3", std::nullopt},
        {"3.02b", std::nullopt}, {"1.2.3.4.5", std::nullopt}, {"VV3.0", std::nullopt}, {"V 3.0", std::nullopt},
        {"3..2", std::nullopt}, {"", std::nullopt}, {"99999999999.1", std::nullopt}};
    for (const auto& [text, key] : rows) EXPECT_EQ(_app_version_key(QString::fromUtf8(text)), key) << text;
    // Parts compare as numbers: 10 is above 9, although as text "3.10" sorts before "3.9".
    EXPECT_GT(*_app_version_key("3.10"), *_app_version_key("3.9"));
    // Leading zeros vanish but trailing ones count: "020" is 20, which is above 3. Read as decimal
    // fractions, the order would be reversed.
    EXPECT_GT(*_app_version_key("3.020"), *_app_version_key("3.3"));
    // The build's own version must itself give a key, as the optional is dereferenced without a
    // check, and that key must be above 3.1.
    EXPECT_LT(*_app_version_key("3.1"), *_app_version_key(TESSARO_APP_VERSION));
}

TEST(ReleaseListing, TopLevelAndReleaseFilters) {
    // The inner catch checks the message, then throws again so that EXPECT_THROW can still see the
    // type.
    EXPECT_THROW(
        try { list("{\"message\":\"Not Found\"}"); } catch (const Error& e) {
            EXPECT_STREQ(e.what(), "Invalid release list");
            throw;
        },
        Error);
    // An empty array is a valid listing: it gives no records and no selection, where an object at
    // the top level throws.
    EXPECT_TRUE(list("[]").empty());
    EXPECT_FALSE(_select_app_release(parse_json("[]"), ENDPOINTS).has_value());
    const QByteArray installer = asset_json("TessaroPro-V3.5-Setup.exe");
    EXPECT_TRUE(list(one({installer}, "\"draft\":true")).empty());
    EXPECT_TRUE(list(one({installer}, "\"prerelease\":true")).empty());
    // The member's value decides, not its presence.
    EXPECT_EQ(list(one({installer}, "\"prerelease\":false")).size(), 1u);
    // Entries that are not objects are passed over, and the good release after them is still
    // listed.
    EXPECT_EQ(list("[1,\"x\"," + release_json({installer}) + "]").size(), 1u);

    // The creation time stands in only when there is no publication time; with neither, the field
    // is empty. "A" and "B" are not dates, so the text is evidently carried over without being
    // parsed.
    EXPECT_EQ(list(one({installer}, "\"created_at\":\"2024-01-02T00:00:00Z\"")).at(0).published_at, "2024-01-02T00:00:00Z");
    EXPECT_EQ(list(one({installer}, "\"published_at\":\"B\",\"created_at\":\"A\"")).at(0).published_at, "B");
    EXPECT_EQ(list(one({installer})).at(0).published_at, "");
    const QString long_body(10000, QLatin1Char('n'));
    // Notes are cut to 8000 characters: 10000 go in and 8000 come out.
    EXPECT_EQ(list(one({installer}, "\"body\":\"" + long_body + "\"")).at(0).notes.size(), 8000);
    EXPECT_EQ(list(one({installer}, "\"body\":null")).at(0).notes, "");
}

TEST(ReleaseListing, AssetTests) {
    struct Row {
        const char* name;
        QByteArray asset;
        bool accepted;
    };
    // Starts with a comma because it is appended to a "state" member in the rows below.
    const QString hash = QStringLiteral(R"(,"size":2000000,"digest":"sha256:)") + QString(64, 'a') + "\"";
    const QString base = "https://github.com/tessaropro-ops/Tessaro/releases/download/v/";
    // The order matters: a check after the loop picks a row by its index, so new rows belong at
    // the end.
    const Row rows[] = {
        {"dashed V", asset_json("TessaroPro-V3.02-Setup.exe"), true},
        {"spaces", asset_json("TESSARO PRO 3.1.5 Setup.exe"), true},
        {"long name, lower case", asset_json("tessaro-trading-simulator-V3.02-setup.exe"), true},
        {"long name without v", asset_json("Tessaro-Trading-Simulator-3.02-Setup.exe"), false},
        {"one digit group", asset_json("TessaroPro-3-Setup.exe"), false},
        {"text after the end", asset_json("TessaroPro-3.02-Setup.exe.sha256"), false},
        {"state uploaded", asset_json("TessaroPro-V3.02-Setup.exe", R"("state":"uploaded")" + hash), true},
        {"state other", asset_json("TessaroPro-V3.02-Setup.exe", R"("state":"Uploaded")" + hash), false},
        {"http", asset_json("TessaroPro-V3.6-Setup.exe", {}, "http://github.com/tessaropro-ops/Tessaro/releases/download/v/a"), false},
        {"other host", asset_json("TessaroPro-V3.6-Setup.exe", {}, "https://example.com/tessaropro-ops/Tessaro/releases/download/a"), false},
        {"port", asset_json("TessaroPro-V3.6-Setup.exe", {}, "https://github.com:443/tessaropro-ops/Tessaro/releases/download/a"), false},
        {"user part", asset_json("TessaroPro-V3.6-Setup.exe", {}, "https://u@github.com/tessaropro-ops/Tessaro/releases/download/a"), false},
        {"other repository", asset_json("TessaroPro-V3.6-Setup.exe", {}, "https://github.com/other/Tessaro/releases/download/a"), false},
        {"path prefix with case", asset_json("TessaroPro-V3.6-Setup.exe", {}, "https://github.com/TessaroPro-ops/Tessaro/releases/download/a"), false},
        {"scheme and host in capitals", asset_json("TessaroPro-V3.6-Setup.exe", {}, "HTTPS://GitHub.COM/tessaropro-ops/Tessaro/releases/download/a"), true},
        {"dot segments out of the prefix", asset_json("TessaroPro-V3.6-Setup.exe", {}, "https://github.com/tessaropro-ops/Tessaro/releases/download/../../../../other/tool/releases/download/v9.9/TESSARO_PRO_V9.9_Setup.exe"), false},
        {"encoded dot segments", asset_json("TessaroPro-V3.6-Setup.exe", {}, "https://github.com/tessaropro-ops/Tessaro/releases/download/%2e%2e/%2E%2E/%2e%2e/%2e%2e/other/tool/releases/download/v9.9/TESSARO_PRO_V9.9_Setup.exe"), false},
        {"dots around encoded slashes", asset_json("TessaroPro-V3.6-Setup.exe", {}, "https://github.com/tessaropro-ops/Tessaro/releases/download/..%2F..%2Fother/a"), false},
        {"dot segment inside the prefix", asset_json("TessaroPro-V3.6-Setup.exe", {}, "https://github.com/tessaropro-ops/Tessaro/releases/download/v3.6/./TessaroPro-V3.6-Setup.exe"), false},
        {"dots inside a name", asset_json("TessaroPro-V3.6-Setup.exe", {}, "https://github.com/tessaropro-ops/Tessaro/releases/download/v3.6/..TessaroPro-V3.6-Setup.exe"), true},
        {"no size", asset_json("TessaroPro-V3.6-Setup.exe", R"("digest":"sha256:ab")"), false},
        {"size 0", asset_json("TessaroPro-V3.6-Setup.exe", R"("size":0,"digest":"sha256:ab")"), false},
        {"bare digest", asset_json("TessaroPro-V3.6-Setup.exe", R"("size":5,"digest":"abcdef")"), false},
        {"other algorithm", asset_json("TessaroPro-V3.6-Setup.exe", R"("size":5,"digest":"sha512:abcdef")"), false},
        {"digest in capitals", asset_json("TessaroPro-V3.6-Setup.exe", R"("size":5,"digest":"SHA256:ABCDEF")"), true},
    };
    // Each asset is listed alone, so the record count tells whether it was accepted. A refused
    // asset is left out quietly; an exception would fail the test.
    for (const Row& row : rows) EXPECT_EQ(list(one({row.asset})).size(), row.accepted ? 1u : 0u) << row.name;
    // Index 14 is the "scheme and host in capitals" row.
    const auto capitals = list(one({rows[14].asset}));
    ASSERT_EQ(capitals.size(), 1u);
    // Scheme and host are compared without regard to case, but the record keeps the address
    // exactly as it was given.
    EXPECT_EQ(capitals[0].url, "HTTPS://GitHub.COM/tessaropro-ops/Tessaro/releases/download/a");
}

TEST(ReleaseListing, SizesAndAssetMembers) {
    const QString digest = QStringLiteral(R"(,"digest":"sha256:ab")");
    // Sizes convert leniently: fractions are cut off (12.9 gives 12), true counts as 1, and number
    // texts may have outer spaces or a plus sign.
    const std::pair<const char*, long long> sizes[] = {{"12.9", 12}, {"true", 1}, {"\" 42 \"", 42}, {"\"+7\"", 7}};
    for (const auto& [size, expected] : sizes) {
        const auto records = list(one({asset_json("TessaroPro-V3.6-Setup.exe", QStringLiteral("\"size\":") + size + digest)}));
        ASSERT_EQ(records.size(), 1u) << size;
        EXPECT_EQ(records[0].size, expected) << size;
    }
    // A size that cannot be converted throws and so loses the whole listing, whereas a missing or
    // zero size only drops that asset.
    for (const char* bad : {"\"12kb\"", "[1]", "{\"a\":1}"})
        EXPECT_THROW(list(one({asset_json("TessaroPro-V3.6-Setup.exe", QStringLiteral("\"size\":") + bad + digest)})), Error) << bad;
    // An asset list that is null, a number or a boolean throws, while a text or an object merely
    // yields no records.
    for (const char* assets : {"null", "3", "true"})
        EXPECT_THROW(list(QByteArray("[{\"assets\":") + assets + "}]"), Error) << assets;
    for (const char* assets : {"\"text\"", "{\"a\":1}"}) EXPECT_TRUE(list(QByteArray("[{\"assets\":") + assets + "}]").empty()) << assets;
}

TEST(ReleaseListing, SameVersionAndSelection) {
    const QByteArray short_name = asset_json("TessaroPro-V3.02-Setup.exe");
    const QByteArray long_name = asset_json("tessaro-trading-simulator-V3.02-setup.exe");
    // Both names carry version 3.02 in one release, so one record remains. Trying both orders
    // shows that the long name wins wherever it stands.
    for (const auto& order : {QList<QByteArray>{short_name, long_name}, QList<QByteArray>{long_name, short_name}}) {
        const auto records = list(one(order));
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].asset_name, "tessaro-trading-simulator-V3.02-setup.exe");
    }
    // Publication time outranks the name: the short name wins here because its release is later,
    // although the long name comes first in the listing.
    const auto later = list("[" + release_json({long_name}, "\"published_at\":\"2024-01-01\"") + "," +
                            release_json({short_name}, "\"published_at\":\"2024-02-01\"") + "]");
    ASSERT_EQ(later.size(), 1u);
    EXPECT_EQ(later[0].asset_name, "TessaroPro-V3.02-Setup.exe");
    // "3.2" and "3.02" share the key {3, 2, 0, 0}. With time and kind of name equal too, the first
    // one met stays and keeps its own spelling of the version.
    const auto first_met = list(one({asset_json("TessaroPro-3.2-Setup.exe"), asset_json("TessaroPro-3.02-Setup.exe")}));
    ASSERT_EQ(first_met.size(), 1u);
    EXPECT_EQ(first_met[0].version, "3.2");

    // Listed as 3.9, 3.10, 3.1, which is neither rising nor falling, so the order checked below
    // must come from sorting by key. 3.10 and 3.1 are different versions and must not merge.
    const QByteArray listing = "[" + release_json({asset_json("TessaroPro-V3.9-Setup.exe")}, "\"body\":\"nine\"") + "," +
                               release_json({asset_json("TessaroPro-V3.10-Setup.exe")}, "\"body\":\"ten\"") + "," +
                               release_json({asset_json("TessaroPro-V3.1-Setup.exe")}) + "]";
    const auto selected = _select_app_release(parse_json(listing), ENDPOINTS);
    ASSERT_TRUE(selected.has_value());
    // The history includes the selected release itself, at the front, followed by the older ones
    // in falling order. The assertion stops the test before the indexing if entries are missing.
    ASSERT_EQ(selected->history.size(), 3u);
    EXPECT_EQ(selected->history[0].version, "3.10");
    EXPECT_EQ(selected->history[1].version, "3.9");
    EXPECT_EQ(selected->history[2].version, "3.1");
    const AppRelease& first = selected->history[0];
    // Compares the selection with the first history entry field by field, leaving out `history`,
    // the one member in which they differ. A field added to AppRelease must be added to both ties
    // to be covered.
    EXPECT_EQ(std::tie(selected->version, selected->key, selected->url, selected->notes, selected->published_at, selected->size,
                       selected->digest, selected->asset_name),
              std::tie(first.version, first.key, first.url, first.notes, first.published_at, first.size, first.digest,
                       first.asset_name));
    // Only the selected release carries a history; its copy inside the list has none, so the
    // records do not nest further.
    EXPECT_TRUE(first.history.empty());
}

}  // namespace
}  // namespace tessaro
