// load: runs the real loader thread on a tick file and prints one JSON object with the mode,
// the source's and the loaded tick counts, the loaded window, the time taken, its steps and the
// resident memory after the load.
#include "cli/command.h"
#include "loader_run.h"

#include "platform/base/error.h"
#include "support/json.h"
#include "support/time_utils.h"

#include <cmath>
#include <cstdio>
#include <optional>

namespace tessaro::bench {

namespace {

// The loader's steps, each from the progress value it starts at to the one the next starts at.
struct LoadStep {
    const char* name;
    int from;
    int to;
};
// Steps are contiguous: each `to` is the next step's `from` (3, 12, 35, 70, 85, 100), so one
// reported value closes a step and opens the following one. The values are matched exactly, so
// they have to be the very numbers the loader reports; moving one boundary means changing both
// entries that share it.
constexpr LoadStep LOAD_STEPS[] = {
    {"open", 3, 12}, {"plan", 12, 35}, {"read", 35, 70}, {"normalize", 70, 85}, {"tick_arrays", 85, 100}};

// Milliseconds of each step whose two progress values the run reported.
json::Value step_times(const LoaderRun& run, json::Document::AllocatorType& a) {
    // Linear search returning the time of the first report equal to `value`, so a progress value
    // reported twice counts from its first appearance. A value that was never reported gives
    // nullopt.
    const auto at = [&run](int value) -> std::optional<double> {
        for (const auto& [v, ms] : run.progress)
            if (v == value) return ms;
        return std::nullopt;
    };
    json::Value steps(rapidjson::kObjectType);
    for (const LoadStep& step : LOAD_STEPS) {
        const auto from = at(step.from), to = at(step.to);
        // A step with either end unreported is left out of the object, not written as zero, so
        // readers of steps_ms must accept missing keys.
        if (from && to) {
            constexpr double HUNDREDTHS = 100.0;
            // Rounds to two decimals: 12.3456 ms becomes 1234.56, rounds to 1235 and is stored as
            // 12.35.
            steps.AddMember(json::Value(step.name, a), json::Value(std::round((*to - *from) * HUNDREDTHS) / HUNDREDTHS), a);
        }
    }
    return steps;
}

int usage() {
    std::fprintf(stderr, "usage: tessaro_bench load FILE [--mode full|low_memory] [--anchor ISO-TIME]\n");
    return 2;
}

// Exits with 2 for a malformed command line, 1 for a failed load or a bad anchor, 0 once the JSON
// is printed. Errors go to stderr, so stdout carries nothing but the JSON.
int load(const std::vector<std::string>& args) {
    if (args.empty()) return usage();
    const QString path = QString::fromStdString(args[0]);
    std::optional<QString> mode;
    QString anchor_text;
    // Options after the file come in name/value pairs, hence the step of 2; a name without a value
    // ends in the usage text. An unlisted mode value matches neither branch and does the same.
    // When an option is repeated, the last one wins.
    for (size_t i = 1; i < args.size(); i += 2) {
        if (i + 1 >= args.size()) return usage();
        if (args[i] == "--mode" && (args[i + 1] == "full" || args[i + 1] == "low_memory"))
            mode = QString::fromStdString(args[i + 1]);
        else if (args[i] == "--anchor")
            anchor_text = QString::fromStdString(args[i + 1]);
        else
            return usage();
    }
    try {
        ini::IniFile config;
        config.ensure_section(QStringLiteral("Settings"));
        // Without --mode the key stays unset, so no mode is imposed on the loader; the one it
        // settled on is reported from active_data_mode.
        if (mode) config.set(QStringLiteral("Settings"), QStringLiteral("data_mode"), *mode);
        const std::optional<DateTime> anchor =
            anchor_text.isEmpty() ? std::nullopt : TimeUtils::normalize_time(anchor_text);
        // Empty text means no anchor was asked for. Text that does not parse is an error, so that
        // a mistyped time cannot pass for a load without an anchor.
        if (!anchor_text.isEmpty() && !anchor) throw Error("not a time: " + anchor_text.toStdString());

        const LoaderRun run = run_file_loader(path, &config, anchor);
        // Read while `run` still holds the loaded frame, so the figure includes the tick data.
        const int64_t rss = resident_bytes();
        // Has to come before result.data is dereferenced for loaded_rows.
        if (!run.result.success) {
            std::fprintf(stderr, "%s\n", run.result.message.toUtf8().constData());
            return 1;
        }
        const FileThread& l = *run.loader;
        json::Document out(rapidjson::kObjectType);
        auto& a = out.GetAllocator();
        const auto iso = [&a](const std::optional<DateTime>& t) {
            return t ? json::make_string(t->isoformat(), a) : json::Value(rapidjson::kNullType);
        };
        out.AddMember("mode", json::make_string(l.active_data_mode, a), a);
        out.AddMember("total_rows", json::Value(static_cast<int64_t>(l.total_rows)), a);
        out.AddMember("loaded_rows", json::Value(static_cast<int64_t>(run.result.data->height())), a);
        out.AddMember("window_start", iso(l.window_start), a);
        out.AddMember("window_end", iso(l.window_end), a);
        out.AddMember("ms", json::Value(run.ms), a);
        out.AddMember("steps_ms", step_times(run, a), a);
        out.AddMember("rss_bytes", json::Value(static_cast<int64_t>(rss)), a);
        std::printf("%s\n", json::write(out, json::spaced_one_line(false)).c_str());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}

}  // namespace

TESSARO_BENCH_COMMAND("load", "load FILE [--mode full|low_memory] [--anchor ISO-TIME]   the real loader on a tick file: JSON of mode, rows, window, ms, resident bytes",
                      load);

}  // namespace tessaro::bench
