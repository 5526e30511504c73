// End to end: a synchronised dataset opens in the loader like any data file.

#include "data/tick_source.h"
#include "dataset_fixture.h"
#include "platform/frame/parquet.h"

namespace tessaro::test {
namespace {

using frame::Column;
using frame::Frame;
using frame::TimeUnit;

TEST_F(DatasetNetwork, ASyncedDatasetLoadsThroughItsDescriptor) {
    // Microseconds since the epoch; adding 1000000 below puts the second tick one second later.
    const int64_t t0 = DateTime::from_fields(2024, 5, 2, 9, 30).micros();
    const auto ticks = Frame::make({Column::from_datetime("datetime", {t0, t0 + 1000000}, TimeUnit::Microseconds),
                                    Column::from_float64("bid", {2300.5, 2300.7}), Column::from_float64("ask", {2300.9, 2301.1}),
                                    Column::from_float64("volume", {1, 2})});
    const QString written = QDir(served.path()).filePath("parts/XAUUSD_2024_05.parquet");
    // The Parquet writer is given the path directly, without serve(), so the folder has to exist
    // already.
    QDir().mkpath(QFileInfo(written).absolutePath());
    frame::parquet::write_file(*ticks, written.toStdString());
    QFile part(written);
    ASSERT_TRUE(part.open(QIODevice::ReadOnly));
    // The digest is taken from the finished file, because the encoded bytes are not known
    // beforehand and the manifest has to match them exactly.
    const QString sha = sha_of(part.readAll());
    serve_manifest(R"({"symbols":{"XAUUSD":{"files":[{"file":"XAUUSD_2024_05.parquet","period":"2024-05","sha256":")" +
                   sha.toStdString() + R"(","download_url":")" + server->url("parts/XAUUSD_2024_05.parquet").toStdString() +
                   R"("}]}}})");
    const WorkerRun r = run(*worker("sync"));
    // Stops here on failure, with the worker's own message, before the loader is tried.
    ASSERT_TRUE(r.success) << r.message.toStdString();
    // The loader gets the descriptor, not the part, so it has to find the downloaded part from
    // there.
    const auto loaded = build_lazy_frame(descriptor_file()).collect();
    ASSERT_EQ(loaded->height(), 2);
    EXPECT_EQ(loaded->column("bid").f64()[1], 2300.7);
}

}  // namespace
}  // namespace tessaro::test
