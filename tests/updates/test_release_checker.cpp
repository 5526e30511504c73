// The release check over TLS against a loopback HTTPS server: the request, the cap, the time-out
// and the failure texts, each check ending in exactly one result.

#include "tls_test_server.h"
#include "update_fixtures.h"
#include "common/qt_printers.h"

#include "updates/app_release_checker.h"

#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

using test::Route;

// results counts the signals received: 0 means the wait ran out, and a test that expects 1 also
// rules out a second answer.
struct CheckOutcome {
    std::optional<AppRelease> release;
    QString error;
    int results = 0;
};

class ReleaseChecker : public ::testing::Test {
protected:
    test::ScopedUserFolders folders;
    test::ScopedTestTrust trust;
    test::TlsTestServer server;

    UpdateEndpoints endpoints() const {
        UpdateEndpoints e;
        e.releases_api = server.url("/repos/tessaropro-ops/Tessaro/releases?per_page=100");
        e.web_host = server.host();
        return e;
    }
    // The route leaves out the query that endpoints() asks for, while the recorded request path
    // keeps it.
    void serve(const QByteArray& body, Route route = {}) {
        route.body = body;
        server.set_route("/repos/tessaropro-ops/Tessaro/releases", route);
    }
    CheckOutcome check(const std::function<void(AppReleaseChecker&)>& after_start = {}, UpdateEndpoints e = {}) {
        // The default web host stands for endpoints left out by the caller; these are replaced by
        // the test server's. Own endpoints must therefore carry another web host, or they are
        // lost.
        if (e.web_host == UpdateEndpoints{}.web_host) e = endpoints();
        // Deleted by hand below, while the outcome its lambda writes to still exists.
        auto* checker = new AppReleaseChecker(nullptr, e);
        CheckOutcome outcome;
        QObject::connect(checker, &AppReleaseChecker::result, [&](const std::optional<AppRelease>& r, const QString& error) {
            outcome.release = r;
            outcome.error = error;
            ++outcome.results;
        });
        checker->start();
        if (after_start) after_start(*checker);
        // Gives up after 2000 rounds of 10 ms, about 20 seconds; the 30 ms after it would let a
        // second result raise the count.
        for (int i = 0; i < 2000 && outcome.results == 0; ++i) QTest::qWait(10);
        QTest::qWait(30);
        delete checker;
        return outcome;
    }
    QByteArray listing(const QString& version) const {
        return "[" + test::release_json({test::asset_json("TessaroPro-V" + version + "-Setup.exe", {}, server.url("/tessaropro-ops/Tessaro/releases/download/v/a.exe"))}) + "]";
    }
};

TEST_F(ReleaseChecker, RequestAndSelection) {
    serve(listing("3.7"));
    const CheckOutcome outcome = check();
    EXPECT_EQ(outcome.results, 1);
    EXPECT_EQ(outcome.error, "");
    ASSERT_TRUE(outcome.release.has_value());
    EXPECT_EQ(outcome.release->version, "3.7");
    ASSERT_EQ(outcome.release->history.size(), 1u);
    ASSERT_EQ(server.seen.size(), 1);
    EXPECT_EQ(server.seen[0].path, "/repos/tessaropro-ops/Tessaro/releases?per_page=100");
    QList<QByteArray> names;
    for (const auto& [name, value] : server.seen[0].headers) names << name.toLower();
    // Both must be present first: indexOf gives -1 for a missing name, and a missing accept would
    // pass the order test below.
    ASSERT_TRUE(names.contains("accept") && names.contains("user-agent"));
    EXPECT_LT(names.indexOf("accept"), names.indexOf("user-agent"));
    for (const auto& [name, value] : server.seen[0].headers) {
        if (name.toLower() == "accept") {
            EXPECT_EQ(value, "application/vnd.github+json");
        }
        if (name.toLower() == "user-agent") {
            EXPECT_EQ(value, "Tessaro-Update-Checker");
        }
    }
    EXPECT_TRUE(UpdateEndpoints{}.releases_api.endsWith("/repos/tessaropro-ops/Tessaro/releases?per_page=100"));
}

TEST_F(ReleaseChecker, WebHostComesFromTheSettings) {
    {
        // The inner scope destroys the QSettings object, which writes its values out before the
        // checker reads the settings.
        QSettings store("TessaroPro", "AppUpdates");
        store.setValue("web_host", server.host());
        store.setValue("releases_api", endpoints().releases_api);
    }
    serve(listing("3.8"));
    AppReleaseChecker checker;  // the endpoints as the settings give them
    QSignalSpy results(&checker, &AppReleaseChecker::result);
    checker.start();
    ASSERT_TRUE(results.wait(10000));
    EXPECT_EQ(results.at(0).at(1).toString(), "");
}

TEST_F(ReleaseChecker, SizeCapAndFailureTexts) {
    QByteArray exact = listing("3.7");
    // JSON allows spaces after the closing bracket, so the body stays a valid list at exactly the
    // cap; one more space is refused.
    exact += QByteArray(RELEASE_CHECK_MAX_BYTES - exact.size(), ' ');
    serve(exact);
    EXPECT_EQ(check().error, "");
    serve(exact + " ");
    EXPECT_EQ(check().error, "Release response is too large");
    Route streamed;  // no length given: the cap still stops it
    streamed.send_length = false;
    // Two lists in a row are no valid JSON either, so the expected text shows that the size is
    // judged before the content.
    serve(exact + exact, streamed);
    EXPECT_EQ(check().error, "Release response is too large");

    const std::pair<QByteArray, const char*> rows[] = {
        {"{\"message\":\"x\"}", "Invalid release list"},
        {"[{\"assets\":[]}]", "No compatible Windows installer found"},
    };
    for (const auto& [body, text] : rows) {
        serve(body);
        const CheckOutcome outcome = check();
        EXPECT_EQ(outcome.error, text) << text;
        EXPECT_FALSE(outcome.release.has_value());
        EXPECT_EQ(outcome.results, 1);
    }
    // An empty body, plain text and a byte that is not valid UTF-8. Just some error text is
    // required here, not its wording.
    for (const QByteArray& body : {QByteArray(), QByteArray("not json"), QByteArray("[\xff]")}) {
        serve(body);
        const CheckOutcome outcome = check();
        EXPECT_FALSE(outcome.error.isEmpty()) << body.toStdString();
        EXPECT_FALSE(outcome.release.has_value());
    }
    Route missing;
    missing.status = 404;
    serve("[]", missing);
    EXPECT_FALSE(check().error.isEmpty());
}

TEST_F(ReleaseChecker, TimeOutTextBeatsTheCancellation) {
    Route stall;
    stall.stall = true;
    serve({}, stall);
    // Works on the checker's own timer. Its interval is checked before start(50), because that
    // call replaces it. An ASSERT that fails in here leaves the lambda, not the test.
    const CheckOutcome outcome = check([](AppReleaseChecker& checker) {
        auto* timer = checker.findChild<QTimer*>();
        ASSERT_NE(timer, nullptr);
        EXPECT_TRUE(timer->isSingleShot());
        EXPECT_EQ(timer->interval(), RELEASE_CHECK_TIMEOUT_MS);
        timer->start(50);  // the same slot, sooner
    });
    EXPECT_EQ(outcome.error, "Connection timed out");
    // Stopping the stalled request may bring an error of its own from the network layer; it must
    // neither replace the text nor give a second result.
    EXPECT_EQ(outcome.results, 1);
}

TEST_F(ReleaseChecker, OnlyVerifiedHttps) {
    UpdateEndpoints plain = endpoints();
    // The web host is still the server's, so check() keeps these endpoints and does not put its
    // own in their place.
    plain.releases_api.replace("https://", "http://");
    EXPECT_EQ(check({}, plain).error, "Release address must use https");
    EXPECT_TRUE(server.seen.isEmpty());
}

TEST(ReleaseCheckerTls, UntrustedOrMisnamedCertificateFails) {
    test::ScopedUserFolders folders;
    for (const char* certificate : {"server", "other"}) {
        std::optional<test::ScopedTestTrust> trust;
        if (QString(certificate) == "other") trust.emplace();
        test::TlsTestServer server(certificate);
        Route route;
        route.body = "[]";
        server.set_route("/r", route);
        UpdateEndpoints e;
        e.releases_api = server.url("/r");
        e.web_host = server.host();
        AppReleaseChecker checker(nullptr, e);
        QSignalSpy results(&checker, &AppReleaseChecker::result);
        checker.start();
        ASSERT_TRUE(results.wait(10000)) << certificate;
        EXPECT_FALSE(results.at(0).at(1).toString().isEmpty()) << certificate;
        // An error text alone could have another cause; the empty request list shows that the
        // check ended before a request reached the server.
        EXPECT_TRUE(server.seen.isEmpty()) << certificate;
    }
}

}  // namespace
}  // namespace tessaro
