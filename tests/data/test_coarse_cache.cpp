#include "data/coarse_cache.h"
#include "data/data_processor_probe.h"
#include "data/data_processor.h"

#include "bar_test_support.h"
#include "common/test_support.h"
#include "platform/frame/parquet.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>

#include <thread>

namespace tessaro {
namespace {

using frame::DataType;
using frame::FramePtr;
using frame::TimeUnit;
using test::bar_row;
using test::bar_times;
using test::dt;
using test::Tick;

const double NaN = std::nan("");
constexpr int64_t MTIME_S = 1700000000;
constexpr int64_t MTIME_NS = 123456789;

void set_mtime(const QString& path, int64_t seconds, int64_t nanos) {
    const timespec times[2] = {{seconds, nanos}, {seconds, nanos}};
    ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

QString sha24(const QStringList& pieces) {
    return QString::fromLatin1(
        QCryptographicHash::hash(pieces.join(QLatin1Char('|')).toUtf8(), QCryptographicHash::Sha256).toHex().left(24));
}

// The thread deletes itself once finished, through the event queue.
void process_deletions() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QString size_piece(const QString& path) {
    return QString::number(QFileInfo(path).size()) + QLatin1Char(':') + QString::number(MTIME_S) +
           QString::number(MTIME_NS);
}

// Three days of ticks, hourly, with days 2024-03-04 (Monday) to 2024-03-06.
std::vector<Tick> three_days() {
    std::vector<Tick> out;
    double p = 100;
    for (DateTime t = dt(2024, 3, 4); t < dt(2024, 3, 7); t = t.add_micros(MICROS_PER_HOUR)) {
        out.push_back({t, p, p + 0.5, 2});
        p += 1;
    }
    return out;
}

class CoarseCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(_dir.isValid());
        _env = std::make_unique<test::ScopedEnv>("LOCALAPPDATA", _dir.path() + QStringLiteral("/appdata"));
    }

    QString path(const QString& name) const { return _dir.path() + QLatin1Char('/') + name; }
    QString cache_folder() const { return _dir.path() + QStringLiteral("/appdata/Tessaro/cache/timeframes"); }
    QString tick_file(const QString& name, const std::vector<Tick>& ticks) const {
        const QString p = path(name);
        test::write_tick_file(p.toStdString(), ticks);
        return p;
    }
    QStringList cache_files() const { return QDir(cache_folder()).entryList(QDir::Files); }
    // 120 days of hourly ticks in row groups of a day: a scan with many points to stop at.
    QString long_file() const {
        std::vector<Tick> ticks;
        for (int day = 0; day < 40; ++day)
            for (const auto& t : three_days()) ticks.push_back({t.time.add_days(3 * day), t.bid, t.ask, t.volume});
        const QString file = path(QStringLiteral("long.parquet"));
        frame::parquet::WriteOptions options;
        options.row_group_size = 24;
        frame::parquet::write_file(*test::tick_frame(ticks, TimeUnit::Microseconds), file.toStdString(), options);
        return file;
    }

    CoarseInputs inputs;
    std::shared_ptr<CoarseBarCache> cache = std::make_shared<CoarseBarCache>();

private:
    QTemporaryDir _dir;
    std::unique_ptr<test::ScopedEnv> _env;
};

TEST_F(CoarseCacheTest, SignatureOfAFile) {
    const QString file = tick_file(QStringLiteral("XAUUSD.parquet"), three_days());
    set_mtime(file, MTIME_S, MTIME_NS);
    const QString key = QFileInfo(file).canonicalFilePath();
    EXPECT_EQ(cache->_coarse_source_signature(file, inputs), sha24({key, size_piece(file), QStringLiteral("vietnam:0")}));
    CoarseInputs vietnam = inputs;
    vietnam.options.display_vietnam_time = true;
    EXPECT_EQ(cache->_coarse_source_signature(file, vietnam), sha24({key, size_piece(file), QStringLiteral("vietnam:1")}));
    EXPECT_EQ(cache->_coarse_source_signature(std::nullopt, inputs), QStringLiteral("no-source"));
    EXPECT_EQ(cache->_coarse_source_signature(QString(), inputs), QStringLiteral("no-source"));
    // A path that does not exist: its key alone (no window piece).
    const QString missing = path(QStringLiteral("gone/../missing.parquet"));
    EXPECT_EQ(cache->_coarse_source_signature(missing, inputs),
              sha24({QDir::cleanPath(missing), QStringLiteral("vietnam:0")}));

    // The current file's signature is remembered until a reset; another file's is not.
    cache->publish_current_file(file);
    const QString first = cache->_coarse_source_signature(std::nullopt, inputs);
    set_mtime(file, MTIME_S + 1, 0);
    EXPECT_EQ(cache->_coarse_source_signature(file, inputs), first);
    cache->reset();
    EXPECT_FALSE(cache->memory()->_coarse_source_sig);
    EXPECT_NE(cache->_coarse_source_signature(file, inputs), first);
    const QString other = tick_file(QStringLiteral("other.parquet"), three_days());
    const QString other_sig = cache->_coarse_source_signature(other, inputs);
    set_mtime(other, MTIME_S, 5);
    EXPECT_NE(cache->_coarse_source_signature(other, inputs), other_sig);
}

TEST_F(CoarseCacheTest, SignatureOfADatasetDescriptor) {
    QDir(path(QString())).mkpath(QStringLiteral("ds/parts"));
    const QString descriptor = path(QStringLiteral("ds/XAUUSD__TESSARO.ksdt"));
    test::write_file(descriptor, R"({"type": "tessaro_remote_dataset", "parts_dir": "parts"})");
    set_mtime(descriptor, MTIME_S, MTIME_NS);
    const QString b = tick_file(QStringLiteral("ds/parts/b_2024-02.parquet"), three_days());
    const QString a = tick_file(QStringLiteral("ds/parts/A_2024-01.parquet"), three_days());
    test::write_file(path(QStringLiteral("ds/parts/readme.txt")), "x");
    for (const QString& p : {a, b}) set_mtime(p, MTIME_S, MTIME_NS);
    const QString key = QFileInfo(descriptor).canonicalFilePath();
    const QString descriptor_piece = QStringLiteral("descriptor:") + size_piece(descriptor);
    EXPECT_EQ(cache->_coarse_source_signature(descriptor, inputs),
              sha24({key, QStringLiteral("A_2024-01.parquet:") + size_piece(a),
                     QStringLiteral("b_2024-02.parquet:") + size_piece(b), descriptor_piece, QStringLiteral("vietnam:0")}));

    // Without the parts folder: the key and the descriptor.
    QDir(path(QStringLiteral("ds/parts"))).removeRecursively();
    EXPECT_EQ(cache->_coarse_source_signature(descriptor, inputs), sha24({key, descriptor_piece, QStringLiteral("vietnam:0")}));

    // A descriptor that cannot be read, or that names a folder outside its own: the window piece.
    inputs.window_generation = 3;
    for (const char* text : {"{not json", "[1, 2]", R"({"type": "tessaro_remote_dataset", "parts_dir": "../elsewhere"})"}) {
        test::write_file(descriptor, text);
        EXPECT_EQ(cache->_coarse_source_signature(descriptor, inputs),
                  sha24({key, QStringLiteral("vietnam:0"), QStringLiteral("window:3")}))
            << text;
    }
}

TEST_F(CoarseCacheTest, CacheFilePathAndStem) {
    const QString source = path(QStringLiteral("XAUUSD 2024.parquet"));
    const QString sig = cache->_coarse_source_signature(source, inputs);
    EXPECT_EQ(cache->_coarse_cache_path(QStringLiteral("d1"), source, inputs),
              cache_folder() + QStringLiteral("/XAUUSD_2024_") + sig + QStringLiteral("_D1.parquet"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(cache_folder()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    struct Case {
        QString name;
        QString stem;
    };
    const Case cases[] = {
        {QStringLiteral("Vàng-1.0 (copy).parquet"), QStringLiteral("V_ng-1.0_copy_")},
        {QStringLiteral("ÄÖÜ.parquet"), QStringLiteral("_")},
        {QStringLiteral("%1.parquet").arg(QString(60, QLatin1Char('x'))), QString(48, QLatin1Char('x'))},
        {QStringLiteral(".parquet"), QStringLiteral(".parquet")},
    };
    for (const auto& c : cases) {
        const QString name = QFileInfo(cache->_coarse_cache_path(QStringLiteral("W"), path(c.name), inputs)).fileName();
        EXPECT_TRUE(name.startsWith(c.stem + QLatin1Char('_'))) << name.toStdString();
        EXPECT_TRUE(name.endsWith(QStringLiteral("_W.parquet")));
    }
    // An empty stem: "dataset"; no source at all: "unknown".
    EXPECT_TRUE(QFileInfo(cache->_coarse_cache_path(QStringLiteral("W"), QStringLiteral("/"), inputs))
                    .fileName()
                    .startsWith(QStringLiteral("dataset_")));
    EXPECT_TRUE(QFileInfo(cache->_coarse_cache_path(QStringLiteral("D1"), std::nullopt, inputs))
                    .fileName()
                    .startsWith(QStringLiteral("unknown_no-source_")));
}

TEST_F(CoarseCacheTest, DailyBaseFromEveryTickInTimeOrder) {
    // Rows out of time order, and rows with no usable bid: every row enters the daily bars.
    const QString file = tick_file(QStringLiteral("XAUUSD.parquet"), {
                                                                         {dt(2024, 3, 4, 15), 12, 12.5, 1},
                                                                         {dt(2024, 3, 4, 9), 10, 10.5, 2},
                                                                         {dt(2024, 3, 5, 1), 0, 20.5, 3},
                                                                         {dt(2024, 3, 4, 20), 8, 8.5, 4},
                                                                         {dt(2024, 3, 4, 9), 11, 11.5, 5},
                                                                     });
    EXPECT_EQ(cache->_load_or_build_coarse_base(QStringLiteral("H4"), file, inputs), nullptr);
    EXPECT_EQ(cache->_load_or_build_coarse_base(QStringLiteral("D1"), std::nullopt, inputs), nullptr);
    const FramePtr daily = cache->_load_or_build_coarse_base(QStringLiteral("d1"), file, inputs);
    ASSERT_TRUE(daily);
    EXPECT_EQ(bar_times(daily), (std::vector<DateTime>{dt(2024, 3, 4), dt(2024, 3, 5)}));
    // Open: the first of the two 09:00 rows; close: the 20:00 row.
    EXPECT_EQ(bar_row(daily, 0), (std::vector<double>{10, 12, 8, 8, 10.5, 12.5, 8.5, 8.5, 12}));
    EXPECT_EQ(bar_row(daily, 1), (std::vector<double>{0, 0, 0, 0, 20.5, 20.5, 20.5, 20.5, 3}));

    // Written as the cache file; not kept in memory, since the file is not the current one.
    const QString cached = cache->_coarse_cache_path(QStringLiteral("D1"), file, inputs);
    const FramePtr on_disk = frame::parquet::read_file(cached.toStdString());
    EXPECT_EQ(on_disk->names(), daily->names());
    EXPECT_EQ(on_disk->column("datetime").type(), DataType::datetime(TimeUnit::Microseconds));
    for (size_t k = 1; k < on_disk->width(); ++k) EXPECT_EQ(on_disk->column(k).type(), DataType::float64());
    EXPECT_TRUE(cache->memory()->_coarse_tf_cache.empty());
    EXPECT_EQ(cache_files(), QStringList{QFileInfo(cached).fileName()});
}

TEST_F(CoarseCacheTest, WeeklyBeforeDailyBuildsBothForTheCurrentFile) {
    const QString file = tick_file(QStringLiteral("XAUUSD.parquet"), three_days());
    cache->publish_current_file(file);
    const FramePtr weekly = cache->_load_or_build_coarse_base(QStringLiteral("W"), std::nullopt, inputs);
    ASSERT_TRUE(weekly);
    EXPECT_EQ(bar_times(weekly), std::vector<DateTime>{dt(2024, 3, 4)});
    EXPECT_EQ(bar_row(weekly, 0), (std::vector<double>{100, 171, 100, 171, 100.5, 171.5, 100.5, 171.5, 144}));
    const QString sig = cache->_coarse_source_signature(std::nullopt, inputs);
    const auto memory = cache->memory();
    EXPECT_EQ(memory->_coarse_tf_cache.size(), 2u);
    EXPECT_TRUE(memory->_coarse_tf_cache.count({sig, QStringLiteral("D1")}));
    EXPECT_EQ(memory->_coarse_tf_cache.at({sig, QStringLiteral("W")}).get(), weekly.get());
    EXPECT_EQ(cache_files().size(), 2);
    // The memory copy answers from now on, even with the lock held elsewhere and no file on disk.
    QDir(cache_folder()).removeRecursively();
    std::atomic<bool> held{false}, release{false};
    std::thread holder([&] {
        std::lock_guard lock(cache->coarse_cache_lock());
        held = true;
        while (!release) std::this_thread::yield();
    });
    while (!held) std::this_thread::yield();
    EXPECT_EQ(cache->_load_or_build_coarse_base(QStringLiteral("W"), std::nullopt, inputs).get(), weekly.get());
    release = true;
    holder.join();
}

TEST_F(CoarseCacheTest, BrokenOrEmptyCacheFilesAreRebuilt) {
    const QString file = tick_file(QStringLiteral("XAUUSD.parquet"), three_days());
    const QString cached = cache->_coarse_cache_path(QStringLiteral("D1"), file, inputs);
    const FramePtr empty_bars = frame::Frame::empty(cache->_load_or_build_coarse_base(QStringLiteral("D1"), file, inputs)->schema());
    const std::string broken = test::read_file(cached).substr(0, 40);
    for (int round = 0; round < 3; ++round) {
        if (round == 0) test::write_file(cached, broken);
        if (round == 1) frame::parquet::write_file(*empty_bars, cached.toStdString());
        if (round == 2) frame::parquet::write_file(*test::tick_frame(three_days(), TimeUnit::Microseconds), cached.toStdString());
        const FramePtr daily = cache->_load_or_build_coarse_base(QStringLiteral("D1"), file, inputs);
        ASSERT_TRUE(daily) << round;
        EXPECT_EQ(daily->height(), 3) << round;
        EXPECT_EQ(frame::parquet::read_file(cached.toStdString())->height(), 3) << round;
    }
}

TEST_F(CoarseCacheTest, BarsWhoseFileCannotBeWrittenServeTheRunAndAreWrittenAtTheNextBuild) {
    const QString file = tick_file(QStringLiteral("XAUUSD.parquet"), three_days());
    cache->publish_current_file(file);
    const QString daily_path = cache->_coarse_cache_path(QStringLiteral("D1"), file, inputs);
    // A folder in the cache file's place: the file can be neither written nor removed.
    ASSERT_TRUE(QDir().mkpath(daily_path + QStringLiteral("/held")));
    const FramePtr daily = cache->_load_or_build_coarse_base(QStringLiteral("D1"), std::nullopt, inputs);
    ASSERT_TRUE(daily);
    EXPECT_EQ(bar_times(daily), (std::vector<DateTime>{dt(2024, 3, 4), dt(2024, 3, 5), dt(2024, 3, 6)}));
    // The same bars, not built again, after another file was loaded and then this one again.
    cache->reset();
    cache->publish_current_file(path(QStringLiteral("other.parquet")));
    cache->reset();
    cache->publish_current_file(file);
    EXPECT_EQ(cache->_load_or_build_coarse_base(QStringLiteral("D1"), std::nullopt, inputs).get(), daily.get());
    EXPECT_EQ(cache->_resample_coarse_cached(QStringLiteral("D1"), dt(2024, 3, 7), false, std::nullopt, inputs,
                                             nullptr)->height(),
              3);
    // Once the place is free, the next build writes both files.
    ASSERT_TRUE(QDir(daily_path).removeRecursively());
    ASSERT_TRUE(cache->_load_or_build_coarse_base(QStringLiteral("W"), std::nullopt, inputs));
    EXPECT_EQ(frame::parquet::read_file(daily_path.toStdString())->height(), 3);
    EXPECT_EQ(cache_files().size(), 2);
}

TEST_F(CoarseCacheTest, SourcesThatGiveNoBars) {
    const QString no_ticks = tick_file(QStringLiteral("empty.parquet"), {});
    const QString no_bid = path(QStringLiteral("no_bid.parquet"));
    frame::parquet::write_file(*test::tick_frame(three_days(), TimeUnit::Microseconds)->drop({"bid"}),
                               no_bid.toStdString());
    for (const QString& source : {no_ticks, no_bid, path(QStringLiteral("missing.parquet"))}) {
        cache->publish_current_file(source);
        EXPECT_EQ(cache->_load_or_build_coarse_base(QStringLiteral("D1"), source, inputs), nullptr);
        EXPECT_EQ(cache->_load_or_build_coarse_base(QStringLiteral("W"), source, inputs), nullptr);
        EXPECT_EQ(cache->_resample_coarse_cached(QStringLiteral("D1"), dt(2024, 3, 5), false, std::nullopt, inputs, nullptr),
                  nullptr);
    }
    EXPECT_TRUE(cache_files().isEmpty());
}

TEST_F(CoarseCacheTest, BarsUpToATime) {
    const QString file = tick_file(QStringLiteral("XAUUSD.parquet"), three_days());
    cache->publish_current_file(file);
    // The loaded ticks of the last day: one unusable tick at each end, a good one at 00:00.
    const auto loaded = test::tick_frame({{dt(2024, 3, 6, 0), 50, 50.5, 1},
                                          {dt(2024, 3, 6, 1), NaN, 60, 7},
                                          {dt(2024, 3, 6, 2), 55, 55.5, NaN},
                                          {dt(2024, 3, 6, 3), 54, INFINITY, 4},
                                          {dt(2024, 3, 6, 4), -1, 60, 4}});
    const TickArrays arrays = test::tick_arrays(loaded);
    auto bars = [&](const QString& tf, DateTime end, bool partial, std::optional<int64_t> max_bars = std::nullopt) {
        return cache->_resample_coarse_cached(tf, end, partial, max_bars, inputs, &arrays);
    };
    EXPECT_EQ(bars(QStringLiteral("D1"), dt(2024, 3, 3, 23), true).get(), empty_bar_frame().get());
    // An end at the start of the last bar: that bar is forming; the forming bar holds the tick at its start.
    EXPECT_EQ(bar_times(bars(QStringLiteral("D1"), dt(2024, 3, 6), false)),
              (std::vector<DateTime>{dt(2024, 3, 4), dt(2024, 3, 5)}));
    const auto with_partial = bars(QStringLiteral("D1"), dt(2024, 3, 6), true);
    ASSERT_EQ(with_partial->height(), 3);
    EXPECT_EQ(bar_row(with_partial, 2), (std::vector<double>{50, 50, 50, 50, 50.5, 50.5, 50.5, 50.5, 1}));
    // Later, only the usable ticks; volumes summed without NaN.
    const auto later = bars(QStringLiteral("D1"), dt(2024, 3, 6, 12), true);
    EXPECT_EQ(bar_row(later, 2), (std::vector<double>{50, 55, 50, 55, 50.5, 55.5, 50.5, 55.5, 1}));
    // An end exactly one day after the last start: every bar is closed, no forming bar.
    const auto closed = bars(QStringLiteral("D1"), dt(2024, 3, 7), true);
    ASSERT_EQ(closed->height(), 3);
    EXPECT_EQ(bar_row(closed, 2)[0], 148);
    // No usable tick in the forming bar: it is left out.
    EXPECT_EQ(bars(QStringLiteral("D1"), dt(2024, 3, 5, 12), true)->height(), 1);
    EXPECT_EQ(bars(QStringLiteral("W"), dt(2024, 3, 6), true)->height(), 1);
    EXPECT_EQ(bars(QStringLiteral("W"), dt(2024, 3, 11), false)->height(), 1);
    // Limits are not raised to 10 here; a negative one drops the oldest bars.
    EXPECT_EQ(bars(QStringLiteral("D1"), dt(2024, 3, 7), false, 0)->height(), 0);
    EXPECT_EQ(bars(QStringLiteral("D1"), dt(2024, 3, 7), false, 2)->height(), 2);
    EXPECT_EQ(bars(QStringLiteral("D1"), dt(2024, 3, 7), false, 100)->height(), 3);
    EXPECT_EQ(bars(QStringLiteral("D1"), dt(2024, 3, 7), false, -1)->height(), 2);
    // Only "D1" and "W" have a bar length here; an end that is no time gives nothing.
    EXPECT_EQ(bars(QStringLiteral("d1"), dt(2024, 3, 7), false), nullptr);
    EXPECT_EQ(cache->_resample_coarse_cached(QStringLiteral("D1"), UnsupportedValue{QStringLiteral("list")}, false,
                                             std::nullopt, inputs, &arrays),
              nullptr);
    EXPECT_EQ(cache->_resample_coarse_cached(QStringLiteral("D1"), QString(), false, std::nullopt, inputs, &arrays),
              nullptr);
}

TEST_F(CoarseCacheTest, PrewarmBuildsDailyThenWeeklyInTheBackground) {
    const QString file = tick_file(QStringLiteral("XAUUSD.parquet"), three_days());
    QPointer<QThread> handle;
    start_coarse_prewarm(cache, handle, QString(), inputs);
    start_coarse_prewarm(cache, handle, std::nullopt, inputs);
    EXPECT_TRUE(handle.isNull());

    // While the thread waits for the lock, another load starts no second pre-build.
    std::unique_lock lock(cache->coarse_cache_lock());
    start_coarse_prewarm(cache, handle, file, inputs);
    ASSERT_FALSE(handle.isNull());
    QThread* const first = handle.data();
    EXPECT_EQ(first->objectName(), QStringLiteral("Tessaro-CoarseTF-Prewarm"));
    EXPECT_TRUE(prewarm_running(handle));
    start_coarse_prewarm(cache, handle, tick_file(QStringLiteral("second.parquet"), three_days()), inputs);
    EXPECT_EQ(handle.data(), first);
    lock.unlock();
    ASSERT_TRUE(first->wait(30000));
    EXPECT_FALSE(prewarm_running(handle));

    const QString sig = cache->_coarse_source_signature(std::nullopt, inputs);
    EXPECT_EQ(cache->memory()->_coarse_tf_cache.size(), 2u);
    EXPECT_TRUE(cache->memory()->_coarse_tf_cache.count({sig, QStringLiteral("W")}));
    EXPECT_EQ(cache_files().size(), 2);
    process_deletions();
    EXPECT_TRUE(handle.isNull());  // deleted once finished: counts as not running
}

TEST_F(CoarseCacheTest, APreBuildThatOutlivesItsFileOnlyWritesFiles) {
    const QString file = tick_file(QStringLiteral("XAUUSD.parquet"), three_days());
    QPointer<QThread> handle;
    std::unique_lock lock(cache->coarse_cache_lock());
    start_coarse_prewarm(cache, handle, file, inputs);
    // Another file is loaded meanwhile: the table is reset and the new file is current.
    cache->reset();
    cache->publish_current_file(path(QStringLiteral("next.parquet")));
    QThread* const thread = handle.data();
    lock.unlock();
    ASSERT_TRUE(thread->wait(30000));
    EXPECT_TRUE(cache->memory()->_coarse_tf_cache.empty());
    EXPECT_EQ(cache_files().size(), 2);
    // The files are found again when the file is loaded once more.
    cache->reset();
    cache->publish_current_file(file);
    EXPECT_EQ(cache->_load_or_build_coarse_base(QStringLiteral("W"), std::nullopt, inputs)->height(), 1);
    process_deletions();
}

// The processor may go while its pre-build runs: the thread keeps what it uses alive and stops
// at its next row group.
TEST_F(CoarseCacheTest, APreBuildOutlivesTheCacheOwner) {
    const QString file = long_file();
    QPointer<QThread> handle;
    {
        auto owner = std::make_shared<CoarseBarCache>();
        std::unique_lock lock(owner->coarse_cache_lock());
        start_coarse_prewarm(owner, handle, file, inputs);
        owner->request_stop();
    }  // the owner's reference is gone; the lock was released with it
    ASSERT_FALSE(handle.isNull());
    ASSERT_TRUE(handle->wait(30000));
    EXPECT_TRUE(cache_files().isEmpty());  // the cancelled scan wrote nothing
    process_deletions();
}

// A processor goes while its pre-build waits; the program then ends without ever waiting for it
// itself. The end stops and joins the pre-build before the statics and the cache folder go.
TEST_F(CoarseCacheTest, TheProgramsEndJoinsAPreBuildThatOutlivedItsProcessor) {
    const QString file = long_file();
    QPointer<QThread> thread;
    std::unique_lock<std::recursive_mutex> lock;
    {
        DataProcessor p;
        probe(p).current_file = file;
        lock = std::unique_lock(probe(p)._coarse->coarse_cache_lock());  // held on past the processor
        p._prewarm_coarse_timeframes_async();
        thread = probe(p)._coarse_prewarm_thread;
    }  // the processor's stop request: the scan ends at its first row group
    ASSERT_FALSE(thread.isNull());
    lock.unlock();
    stop_coarse_prewarms();
    EXPECT_TRUE(thread.isNull());  // waited for and deleted, with no event loop
    EXPECT_TRUE(cache_files().isEmpty());
    stop_coarse_prewarms();  // nothing left: returns at once
}

}  // namespace
}  // namespace tessaro
