// settings.ini: saves per second of a realistic file of a few kilobytes, and how many times a
// save forces data to disk (fsync/fdatasync calls per save, which must be 0). The two calls are
// counted by wrapping them in this program; a QSaveFile commit, which does force its file to
// disk, checks at start that the wrapping sees calls made inside Qt as well.
#include "bench_support.h"

#include "persistence/app_config.h"
#include "platform/ini/ini_text.h"
#include "support/clock.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

#include <atomic>
#include <dlfcn.h>

using namespace tessaro;

namespace {

// Atomic because a sync may come from any thread of the process. Relaxed increments are enough, as
// the number orders no other data.
std::atomic<long> g_disk_syncs{0};

// RTLD_NEXT looks for the name in the libraries after this program in the search order, so it
// finds the system's function. An ordinary lookup could return the wrapper itself, which would
// then call itself without end.
template <class Fn>
Fn real_function(const char* name) {
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

}  // namespace

// Needs C linkage and a place outside the unnamed namespace: only as a visible symbol with the
// plain name can it be picked ahead of the system library's when Qt's calls are resolved.
extern "C" int fsync(int fd) {
    static const auto real = real_function<int (*)(int)>("fsync");
    // Counted before the call is passed on, so a sync that fails is counted too.
    g_disk_syncs.fetch_add(1, std::memory_order_relaxed);
    return real(fd);
}

// Wrapped separately because a caller may use either function to force data out; counting only one
// could report zero for a save that used the other.
extern "C" int fdatasync(int fd) {
    static const auto real = real_function<int (*)(int)>("fdatasync");
    g_disk_syncs.fetch_add(1, std::memory_order_relaxed);
    return real(fd);
}

namespace {

// Whether the counter sees a sync made inside Qt (a QSaveFile commit forces its data to disk).
bool sync_counter_works(const QString& folder) {
    // Compares with the count at entry, so earlier syncs cannot make the probe pass. A probe file
    // that cannot be opened also gives false, and the caller then stops.
    const long before = g_disk_syncs.load();
    QSaveFile probe(folder + QStringLiteral("/probe.txt"));
    if (!probe.open(QIODevice::WriteOnly)) return false;
    probe.write("probe");
    probe.commit();
    QFile::remove(folder + QStringLiteral("/probe.txt"));
    return g_disk_syncs.load() > before;
}

// A settings file as a trader's machine holds it after some weeks: every section, a few
// finished fund-challenge sessions, table columns, survey answers and practice windows.
QByteArray realistic_settings() {
    // The text is the same on each call and includes cases a parser must cope with: a section
    // without keys, keys with empty values, JSON lists on one line and Vietnamese text in UTF-8.
    QByteArray text =
        "[Settings]\ntimeframe = M5\nshow_grid = True\nshow_close_line = True\nshow_ask_line = True\n"
        "show_color_filter = True\nshow_trade_history = True\nshow_volume = True\nlock_funding = True\n"
        "one_click_trading = False\nmini_lot_enabled = True\ndisplay_vietnam_time = True\nhas_shown_guide = True\n"
        "level_based_training = True\nui_language = vi\ntheme = Midnight\ncandle_preset_name = TradingView Classic\n"
        "candle_up_color = #26a69a\ncandle_down_color = #ef5350\nshow_sessions = True\nhide_labels_axes = False\n"
        "display_currency = VND\nusd_to_vnd = 25450.0\nusd_to_eur = 0.92\nusd_to_cny = 7.24\nusd_to_jpy = 151.3\n"
        "leverage = 500\ntplus2_mode = False\nenable_sound = True\nrandom_jump_enabled = False\n"
        "training_duration = 30 phút\ndata_mode = auto\ntraining_replay_lock_active = True\n"
        "training_replay_lock_symbol = XAUUSD\ntraining_replay_lock_anchor = 2024-11-04T08:00:00\nguide_version = 3\n"
        "guide_prompt_version = 3\nsymbol = XAUUSD\ndefault_files = XAUUSD (máy chủ)\n\n"
        "[User]\nprofile = DISCIPLINED\nsurvey_data = {\"kinh_nghiem\": \"1-3 năm\", \"muc_tieu\": \"Lãi ổn định 5%/tháng\", "
        "\"von\": 2500, \"chiu_rui_ro\": \"Trung bình\", \"thoi_gian\": [\"sáng\", \"tối\"]}\nsurvey_completed = True\n\n"
        "[Progress]\ncurrent_level = 3\nlevel_real_seconds = 12345.678\npractice_minutes_counted = 205\n"
        "candles_counted = 205\ntrades_completed = 48\nsl_consistent_count = 41\nlevel_start_time = 2025-02-10T07:45:12\n"
        "level_active_windows = [{\"start\": \"2025-03-01T08:00:00\", \"end\": \"2025-03-01T11:30:00\", \"nhãn\": \"Phiên "
        "sáng\"}, {\"start\": \"2025-03-01T19:00:00\", \"end\": \"2025-03-01T22:00:00\", \"nhãn\": \"Phiên tối\"}]\n"
        "level_balance_origin = 2500.0\nlevel_winning_trades = 29\nlevel_losing_trades = 19\nlevel_gross_profit = 1834.25\n"
        "level_gross_loss = -912.4\nlevel_win_rate = 60.42\nlevel_avg_rr = 1.85\nis_candle_counting_locked = False\n\n"
        "[GlobalMetrics]\n\n[BacktestState]\nlast_file = XAUUSD__TESSARO.ksdt\n\n"
        "[RiskProfile]\nincome = 1200\nassets = 15000\nreal_usd = 2500\nfunding_reference = 2500.0\n"
        "funding_source = survey\nprofile = DISCIPLINED\nrisk_level = Trung bình\nexp_factor = 1.2\n\n"
        "[UI]\npositions_columns_visible = True,True,True,True,False,True,True,True,True,False,True,True\n"
        "history_columns_visible = True,True,True,True,True,True,False,True,True,True,True,True,False,True,True,True,True,True\n\n"
        "[FundChallenge]\nenabled = True\npackage = 10000 USD\nmax_drawdown = 10\ndaily_loss = 5\nconsistency = 40\n"
        "profit_target = 10\nmin_trading_days = 4\nmax_challenge_days = 30\ncreated_time = 2025-02-20T09:12:44\n"
        "daily_start_balance = 10342.18\ndaily_start_date = 2025-03-01\nfail_count = 0\nlock_until = \n"
        "behavior_tracking = True\nrevenge_window_minutes = 2\nrisk_after_loss_percent = 150\n"
        "overtrade_max_trades = 4\novertrade_window_minutes = 10\n\n"
        "[FundChallengeHistory]\n";
    // Ids lie three days apart in seconds, so session 1 is session_1735259200. It runs from
    // 2025-01-02 to 2025-01-21 and is FAILED, as only 0, 3 and 6 divide by three. The dates are
    // pasted together from single digits, so the loop cannot go past nine sessions without
    // producing a malformed day.
    for (int i = 0; i < 8; ++i) {
        const QByteArray id = "session_" + QByteArray::number(1735000000 + i * 86400 * 3);
        text += id + " = 2025-01-0" + QByteArray::number(i + 1) + "T09:00:00|2025-01-2" + QByteArray::number(i) +
                "T17:00:00|" + (i % 3 ? "FAILED" : "PASSED") + "|Vượt giới hạn lỗ ngày 5pct|12|4.25|58.3\n";
        // The same session is written again as seven separate keys after its joined line, so each
        // session takes eight lines and the section 64.
        text += id + "_start = 2025-01-0" + QByteArray::number(i + 1) + "T09:00:00\n";
        text += id + "_end = 2025-01-2" + QByteArray::number(i) + "T17:00:00\n";
        text += id + "_result = " + (i % 3 ? "FAILED" : "PASSED") + "\n";
        text += id + "_reason = Vượt giới hạn lỗ ngày 5pct\n";
        text += id + "_days = 12\n" + id + "_profit = 4.25\n" + id + "_winrate = 58.3\n";
    }
    // The leading newline leaves a blank line after the last history entry, before the next
    // section header.
    text +=
        "\n[Penalty]\nmargin_call_count = 0\nlast_margin_call_time = \nlock_until = \nlock_reason = \n"
        "streak_lock_count = 1\ndd_lock_count = 0\ndd_violation_count = 2\ncurrent_dd_limit = 10.0\n"
        "dd_penalty_added = 2.0\nhard_dd_cap = 30.0\n\n"
        "[Funding]\ntotal_deposited = 2500.0\ntotal_withdrawn = 300.0\ntotal_profit = 921.85\n"
        "total_withdrawn_profit = 300.0\nfunding_cycle_date = 2025-03-01\nfunding_cycles_completed = 1\n"
        "funding_cycle_used = 500.0\nfunding_cycle_limit = 1250.0\nfunding_withdrawal_credit = 0.0\n"
        "deposit_lock_until = \ndeposit_lock_reason = \nmargin_call_date = 2025-03-01\nmargin_call_daily_count = 0\n"
        "trading_lock_until = \ntrading_lock_reason = \n\n";
    return text;
}

// Its answers are constants equal to the [RiskProfile] and [Funding] values in the settings text,
// so a save writes figures that agree with what was loaded. Keep the two in step when changing
// either.
struct BenchEngine final : NullConfigEngine {
    bool lock_funding_enabled() const override { return true; }
    ConfigScalarMap user_risk_profile() const override {
        return {{"income", 1200LL}, {"assets", 15000LL}, {"real_usd", 2500LL}, {"profile", QStringLiteral("DISCIPLINED")},
                {"risk_level", QStringLiteral("Trung bình")}, {"exp_factor", 1.2}};
    }
    std::optional<ConfigScalar> funding_reference() const override { return ConfigScalar(2500.0); }
    std::optional<ConfigScalar> funding_reference_source() const override { return ConfigScalar(QStringLiteral("survey")); }
    FundingState funding_state() const override {
        // Fields not assigned here keep the defaults of FundingState.
        FundingState f;
        f.total_deposited = 2500.0;
        f.total_withdrawn = 300.0;
        f.total_profit = 921.85;
        f.funding_cycle_date = QStringLiteral("2025-03-01");
        f.funding_cycle_used = 500.0;
        f.funding_cycle_limit = 1250.0;
        return f;
    }
};

// Stands in for the main window during loading and saving. It owns the engine and the level
// progress and gives out pointers to them, so it must stay alive while they are in use.
struct BenchHost final : NullConfigHost {
    BenchEngine engine;
    LevelProgress level;  // loaded from the file with the rest
    // A made-up clock that moves one second per save, so the first save sees 1.0 and the second
    // 2.0. Runs then do not depend on the real time.
    double monotonic_seconds = 0.0;
    ConfigEngine* trading_system() override { return &engine; }
    std::optional<QString> user_profile() const override { return QStringLiteral("DISCIPLINED"); }
    LevelProgress* level_progress() override { return &level; }
    std::optional<QString> checked_timeframe() const override { return QStringLiteral("M5"); }
    std::optional<DataSelectorState> file_combo() const override {
        return DataSelectorState{QStringLiteral("XAUUSD (máy chủ)"), QStringLiteral("tessaro://XAUUSD")};
    }
};

// The order matters: the settings file is written, the sync counter is checked, the configuration
// is loaded, and only then does the timed loop save.
void SaveConfig(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/user/settings.ini");
    QDir().mkpath(dir.path() + QStringLiteral("/user"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(realistic_settings());
    file.close();
    // Without this check a count of zero would prove nothing, since the wrappers might simply not
    // be reached. The return comes before the timed loop, so no figures are reported.
    if (!sync_counter_works(dir.path())) {
        state.SkipWithError("the fsync counter does not see Qt's calls");
        return;
    }

    AppConfig app(path);
    BenchHost host;
    app.load_config(host);
    // Read after the probe and the load, so that their syncs are not charged to the saves.
    const long syncs_before = g_disk_syncs.load();
    for (auto _ : state) {
        // the level clock ticks between saves
        host.level.add_practice_time(host.monotonic_seconds += 1.0, true, std::nullopt);
        app.save_config(host);
    }
    const long syncs = g_disk_syncs.load() - syncs_before;
    state.SetItemsProcessed(state.iterations());
    // The library divides a rate counter by the elapsed time, so the plain number of iterations
    // becomes saves per second.
    state.counters["saves_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["fsync_per_save"] = double(syncs) / double(state.iterations());
    state.counters["file_bytes"] = double(QFileInfo(path).size());
    // Turns the expectation into a failure: a single sync in the whole run marks the result as an
    // error, even if the average per save would round to almost nothing.
    if (syncs != 0) state.SkipWithError("a save forced data to disk");
}
// Wall-clock time, because a save may wait for the file system, and CPU time would leave that
// waiting out.
BENCHMARK(SaveConfig)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The text part of a save alone: the whole document to UTF-8.
void WriteIniText(benchmark::State& state) {
    // Parsed once outside the loop, so only the writing is timed, with no file access.
    const ini::ReadResult read = ini::parse_ini(realistic_settings(), ini::Dialect::settings_ini());
    for (auto _ : state) benchmark::DoNotOptimize(ini::write_ini(read.document));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(WriteIniText)->Unit(benchmark::kMicrosecond);

void ParseIniText(benchmark::State& state) {
    const QByteArray text = realistic_settings();
    // The result is built and destroyed in each pass, so the time includes freeing the document.
    // DoNotOptimize keeps the compiler from dropping a result that nobody reads.
    for (auto _ : state) benchmark::DoNotOptimize(ini::parse_ini(text, ini::Dialect::settings_ini()));
    state.SetItemsProcessed(state.iterations());
    // The size is in UTF-8 bytes, so accented letters count for more than one.
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(ParseIniText)->Unit(benchmark::kMicrosecond);

}  // namespace

TESSARO_BENCHMARK_MAIN();
