// Costs of the shared small widgets on their hot paths: the empty-state table's paint once it
// holds records (a ratio to a plain table's paint, near 1), and the sound service's play() on a
// cached name as the replay step calls it (a ratio to one bare file-existence check), with the
// players created per name over all calls (1).
#include "support/clock.h"
#include "widgets/desktop_sound_manager.h"
#include "widgets/empty_state_table_widget.h"

#include "bench_support.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QTemporaryDir>

#include <chrono>
#include <cstdlib>
#include <memory>

namespace {

using namespace tessaro;
using Seconds = std::chrono::duration<double>;

template <class Table>
void fill(Table& table) {
    table.setColumnCount(8);
    table.setRowCount(40);
    for (int row = 0; row < table.rowCount(); ++row)
        for (int column = 0; column < table.columnCount(); ++column)
            table.setItem(row, column, new QTableWidgetItem(QStringLiteral("%1.%2").arg(row).arg(column)));
    table.resize(900, 400);
    table.show();
}

template <class Table>
double repaint_seconds(Table& table) {
    const auto start = std::chrono::steady_clock::now();
    table.viewport()->repaint();
    return Seconds(std::chrono::steady_clock::now() - start).count();
}

void BM_EmptyStateTablePaintWithRecords(benchmark::State& state) {
    EmptyStateTableWidget empty_state(nullptr, 1);
    QTableWidget plain;
    fill(empty_state);
    fill(plain);
    QApplication::processEvents();
    double empty_state_s = 0, plain_s = 0;
    for (auto _ : state) {
        // Alternated, so both see the same machine state.
        empty_state_s += repaint_seconds(empty_state);
        plain_s += repaint_seconds(plain);
    }
    const double n = double(state.iterations());
    state.counters["empty_state_us"] = empty_state_s / n * 1e6;
    state.counters["plain_us"] = plain_s / n * 1e6;
    state.counters["ratio"] = empty_state_s / plain_s;
}

class NullPlayer final : public SoundPlayer {
public:
    void set_source(const QString&) override {}
    void set_volume(double) override {}
    bool is_playing() const override { return false; }
    void stop() override {}
    void start() override {}
};

class CountingFactory final : public SoundPlayerFactory {
public:
    int created = 0;
    std::unique_ptr<SoundPlayer> create(QObject*) override {
        ++created;
        return std::make_unique<NullPlayer>();
    }
};

void BM_SoundPlayCachedName(benchmark::State& state) {
    QTemporaryDir folder;
    const QString file = QDir(folder.path()).filePath(QStringLiteral("pip_warning.wav"));
    {
        QFile wav(file);
        if (!wav.open(QIODevice::WriteOnly)) state.SkipWithError("cannot write the sound file");
        wav.write("RIFF");
    }
    auto factory = std::make_unique<CountingFactory>();
    CountingFactory* players = factory.get();
    DesktopSoundManager sound(nullptr, {}, std::move(factory));
    sound.sounds_dir = folder.path();
    // Every call passes the guard: a quarter second between calls on the pinned clock.
    FixedClock clock;
    ScopedClock pin(clock);

    constexpr int EXISTS_CALLS = 20000;
    const auto exists_start = std::chrono::steady_clock::now();
    int found = 0;
    for (int i = 0; i < EXISTS_CALLS; ++i) found += QFileInfo::exists(file);
    const double exists_s = Seconds(std::chrono::steady_clock::now() - exists_start).count() / EXISTS_CALLS;
    benchmark::DoNotOptimize(found);

    double play_s = 0;
    for (auto _ : state) {
        clock.advance_seconds(SOUND_MIN_INTERVAL_S);
        const auto start = std::chrono::steady_clock::now();
        sound.play(QStringLiteral("pip_warning.wav"), 0.6);
        play_s += Seconds(std::chrono::steady_clock::now() - start).count();
    }
    const double per_play = play_s / double(state.iterations());
    state.counters["plays_per_s"] = 1.0 / per_play;
    state.counters["ratio_to_exists"] = per_play / exists_s;
    state.counters["players_created"] = players->created;
}

void BM_SoundPlayDroppedByTheGuard(benchmark::State& state) {
    DesktopSoundManager sound(nullptr, {}, std::make_unique<CountingFactory>());
    sound.sounds_dir = QStringLiteral("/nonexistent");
    FixedClock clock;
    ScopedClock pin(clock);
    sound.play(QStringLiteral("pip_warning.wav"));  // arms the guard; later calls are dropped
    for (auto _ : state) sound.play(QStringLiteral("pip_warning.wav"), 0.6);
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(BM_EmptyStateTablePaintWithRecords)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SoundPlayCachedName);
BENCHMARK(BM_SoundPlayDroppedByTheGuard);

TESSARO_WIDGETS_BENCHMARK_MAIN()
