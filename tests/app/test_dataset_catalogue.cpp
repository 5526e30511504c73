// The dataset catalogue without the window: each end of a manifest fetch leaves its status and
// keeps or replaces the manifest, and announces itself once; the refresh window runs on the
// program's monotonic clock and a fetch in flight holds every refresh off; a late notice of an
// older worker leaves the one in flight.

#include "app/data_session/dataset_catalogue.h"
#include "support/clock.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QThread>

#include <optional>

namespace tessaro::test {
namespace {

QVariantMap manifest_with(const QString& symbol) {
    return {{"version", 1}, {"symbols", QVariantMap{{symbol, QVariantMap{{"coverage_end", "2024-05-31"}}}}}};
}

TEST(DatasetCatalogue, EachFetchEndLeavesItsStatusAndManifest) {
    struct Step {
        const char* name;
        bool success;
        std::optional<QVariantMap> manifest;
        bool from_cache;
        const char* status;
        QStringList symbols;  // the catalogue after the step
    };
    const Step steps[] = {
        {"from the cache", true, manifest_with("XAUUSD"), true, "cache", {"XAUUSD"}},
        {"from the server", true, manifest_with("EURUSD"), false, "online", {"EURUSD"}},
        {"failed: the catalogue stays", false, std::nullopt, false, "offline", {"EURUSD"}},
        {"no manifest in the answer: nothing changes", true, std::nullopt, false, "offline", {"EURUSD"}},
        {"a table that is no object empties the catalogue", true, QVariantMap{{"symbols", QVariantList{"GOLD"}}},
         false, "online", {}},
    };
    DatasetCatalogue catalogue;
    QSignalSpy ended(&catalogue, &DatasetCatalogue::manifest_fetch_ended);
    EXPECT_EQ(catalogue.status(), "idle");
    EXPECT_FALSE(catalogue.remote_manifest());
    int count = 0;
    for (const Step& step : steps) {
        catalogue.end_manifest_fetch(step.success, step.manifest, step.from_cache);
        EXPECT_EQ(catalogue.status(), step.status) << step.name;
        EXPECT_EQ(catalogue.remote_catalog().keys(), step.symbols) << step.name;
        EXPECT_TRUE(catalogue.remote_manifest()) << step.name;
        EXPECT_EQ(ended.count(), ++count) << step.name;
    }
    EXPECT_EQ(catalogue.remote_manifest()->value("symbols").toList(), QVariantList{"GOLD"});
}

TEST(DatasetCatalogue, RefreshWindowRunsOnTheProgramClock) {
    FixedClock clock(DateTime::from_fields(2024, 1, 1), 1000.0);
    ScopedClock pin(clock);
    DatasetCatalogue catalogue;
    EXPECT_TRUE(catalogue.fetch_due(false)) << "no manifest yet";
    EXPECT_EQ(catalogue.last_fetch_s(), 0.0);

    catalogue.take_manifest(manifest_with("XAUUSD"));
    EXPECT_EQ(catalogue.last_fetch_s(), 1000.0);
    const std::pair<double, bool> unforced[] = {{1000.0, false}, {1059.9, false}, {1060.0, true}, {1200.0, true}};
    for (const auto& [now, due] : unforced) {
        clock.set_monotonic(now);
        EXPECT_EQ(catalogue.fetch_due(false), due) << now;
        EXPECT_TRUE(catalogue.fetch_due(true)) << now;
    }
    // A failed fetch keeps the old stamp: the next unforced refresh is due at once.
    catalogue.end_manifest_fetch(false, std::nullopt, false);
    EXPECT_EQ(catalogue.last_fetch_s(), 1000.0);
    // A new manifest stamps the clock's time of its arrival.
    catalogue.end_manifest_fetch(true, manifest_with("EURUSD"), false);
    EXPECT_EQ(catalogue.last_fetch_s(), 1200.0);
    EXPECT_FALSE(catalogue.fetch_due(false));
}

TEST(DatasetCatalogue, AFetchInFlightHoldsEveryRefreshOff) {
    DatasetCatalogue catalogue;
    QThread worker;
    catalogue.record_manifest_thread(&worker);
    EXPECT_TRUE(catalogue.fetch_due(true)) << "recorded but not running yet";
    worker.start();
    EXPECT_FALSE(catalogue.fetch_due(true));
    EXPECT_FALSE(catalogue.fetch_due(false));
    worker.quit();
    ASSERT_TRUE(worker.wait(5000));
    EXPECT_TRUE(catalogue.fetch_due(false)) << "finished, before its release";
}

TEST(DatasetCatalogue, ALateReleaseOfAnOlderWorkerLeavesTheOneInFlight) {
    DatasetCatalogue catalogue;
    QThread older, newer;
    catalogue.record_manifest_thread(&newer);
    catalogue.record_sync_thread(&newer);
    catalogue.forget_manifest_thread(&older);
    catalogue.forget_sync_thread(&older);
    EXPECT_EQ(catalogue.manifest_thread(), &newer);
    EXPECT_EQ(catalogue.sync_thread(), &newer);
    catalogue.forget_manifest_thread(&newer);
    EXPECT_EQ(catalogue.manifest_thread(), nullptr);
    EXPECT_EQ(catalogue.sync_thread(), &newer) << "each worker is forgotten in its own slot";
    // A sync that reported its end no longer holds a request off, whatever its thread does.
    catalogue.end_sync();
    EXPECT_EQ(catalogue.sync_thread(), nullptr);
}

}  // namespace
}  // namespace tessaro::test
