/*
 * Turns copied settings texts and a source's aggregate into a load plan.
 * `LoaderSettings::snapshot` is the only step that touches the settings object; parsing waits
 * until `plan_load_window` asks for the mode and timeframe. The plan then picks a mode from the
 * tick count and, when windowed, sizes the window from tick density and places it around the
 * anchor. The planning functions work on their arguments alone and keep no state.
 */
#include "data/load_window.h"

#include "data/window_math.h"
#include "platform/base/core_log.h"
#include "platform/base/error.h"
#include "platform/base/number_format.h"

namespace tessaro {

namespace {

const QString SETTINGS = QStringLiteral("Settings");

std::optional<QString> read_text(const ini::IniFile& config, const char* key, const char* fallback) {
    try {
        return config.get(SETTINGS, QString::fromLatin1(key), QString::fromLatin1(fallback));
    } catch (const std::exception&) {
        log_caught_failure("reading a load window setting");
        // Absent differs from the fallback text: it makes the readers below stop or use their own
        // defaults.
        return std::nullopt;  // a stored text the settings object cannot read
    }
}

// An absent text and an unparseable one both give false, so callers need only one test.
bool to_whole(const std::optional<QString>& text, long long& out) {
    return text && parse_int_strict(text->toStdString(), out);
}

bool to_float(const std::optional<QString>& text, double& out) {
    return text && parse_float_strict(text->toStdString(), out);
}

}  // namespace

LoaderSettings LoaderSettings::snapshot(const ini::IniFile* config) {
    LoaderSettings s;
    // Filled even without a settings object, since a load needs its source options either way.
    s.source = tick_source_options(config);
    if (!config) return s;
    s.has_config = true;
    s.data_mode = read_text(*config, "data_mode", "auto");
    s.data_auto_threshold_rows = read_text(*config, "data_auto_threshold_rows", "800000");
    s.data_window_target_rows = read_text(*config, "data_window_target_rows", "650000");
    s.data_window_max_days = read_text(*config, "data_window_max_days", "30");
    s.timeframe = read_text(*config, "timeframe", "M1");
    return s;
}

LoadModeSettings read_load_mode_settings(const LoaderSettings& settings) {
    LoadModeSettings out;
    if (!settings.has_config || !settings.data_mode) return out;
    out.requested = settings.data_mode->trimmed().toLower();
    long long threshold = 0;
    // Each value is stored only after it parses. With mode "window", threshold "500000", target
    // "x" and max days "10", the mode and threshold are kept, but the target and the valid "10"
    // both give way to defaults.
    if (!to_whole(settings.data_auto_threshold_rows, threshold)) return out;
    out.threshold = threshold;
    long long target = 0;
    if (!to_whole(settings.data_window_target_rows, target)) return out;
    out.target_rows = target;
    double max_days = 0.0;
    if (!to_float(settings.data_window_max_days, max_days)) return out;
    out.max_window_days = max_days;
    return out;
}

QString saved_timeframe(const LoaderSettings& settings) {
    if (!settings.has_config || !settings.timeframe) return QStringLiteral("M1");
    return settings.timeframe->toUpper();
}

QString choose_data_mode(const QString& requested, int64_t total_rows, long long threshold) {
    static const QStringList full{QStringLiteral("full"), QStringLiteral("full_memory"), QStringLiteral("ram")};
    static const QStringList low{QStringLiteral("low_memory"), QStringLiteral("window"), QStringLiteral("windowed"),
                                 QStringLiteral("smart")};
    if (full.contains(requested)) return QString::fromLatin1(MODE_FULL);
    if (low.contains(requested)) return QString::fromLatin1(MODE_LOW_MEMORY);
    // "auto" and any unrecognised text arrive here. A threshold of 5000 is raised to the minimum,
    // while one of 800000 stands and a source of exactly 800000 ticks is windowed.
    const long long floor = std::max(MIN_WINDOWED_SOURCE_ROWS, threshold);
    return QString::fromLatin1(total_rows >= floor ? MODE_LOW_MEMORY : MODE_FULL);
}

double source_rows_per_day(int64_t rows, DateTime first, DateTime last) {
    // The one-day minimum avoids dividing by a zero span and stops a short burst from inflating
    // the rate: 1000 ticks within an hour count as 1000 a day, not 24000.
    const double span_seconds = keep_max(86400.0, DateTime::seconds_between(last, first));
    // At least 1.0, because the planner divides by this rate; 10 ticks over 100 days give 1.0, not
    // 0.1.
    return keep_max(1.0, double(rows) / (span_seconds / 86400.0));
}

LoadWindow plan_load_window(const SourceStats& stats, const LoaderSettings& settings,
                            const std::optional<DateTime>& anchor_time) {
    // Must stay first: the dereferences of both times further down rely on it.
    if (stats.rows <= 0 || !stats.min || !stats.max) throw Error(QStringLiteral("Không có dữ liệu hợp lệ"));
    LoadWindow w;
    w.global_min_dt = stats.min;
    w.global_max_dt = stats.max;
    w.total_rows = stats.rows;

    const LoadModeSettings mode = read_load_mode_settings(settings);
    w.active_data_mode = choose_data_mode(mode.requested, w.total_rows, mode.threshold);
    w.windowed = w.active_data_mode == QLatin1String(MODE_LOW_MEMORY);
    if (!w.windowed) {
        w.window_start = w.global_min_dt;
        w.window_end = w.global_max_dt;
        return w;
    }

    const DateTime gmin = *stats.min;
    const DateTime gmax = *stats.max;
    const double rows_per_day = source_rows_per_day(w.total_rows, gmin, gmax);
    // Half the target goes to each side of the anchor: 650000 ticks at 50000 a day give 6.5 days
    // each way.
    double half_days = double(mode.target_rows) / (2.0 * rows_per_day);
    // The cap limits each side, not the whole window, and is itself raised to MIN_HALF_DAYS so
    // that a tiny or negative setting cannot undercut the minimum.
    half_days = keep_max(MIN_HALF_DAYS, keep_min(keep_max(MIN_HALF_DAYS, mode.max_window_days), half_days));

    const QString saved_tf = saved_timeframe(settings);
    const double min_history_days = history_days_for(saved_tf);
    // Applied after the cap, so the history the saved timeframe needs can reach further back than
    // the configured maximum.
    const double before_days = keep_max(min_history_days, half_days);
    const double after_days = keep_max(MIN_AFTER_DAYS, half_days);

    DateTime anchor = anchor_time ? *anchor_time : shift_days(gmin, 1.0);
    // A replay position outside the source moves to its nearest edge; so does the default anchor
    // when the source spans less than a day.
    anchor = std::max(gmin, std::min(anchor, gmax));

    w.window_before_days = before_days;
    w.window_after_days = after_days;
    // Only the edges are trimmed to the source; the stored reaches keep their full length. With
    // data from day 0 to 100, an anchor at day 1 and 6.5 days each way, the window runs from day 0
    // to day 7.5.
    w.window_start = std::max(gmin, shift_days(anchor, -before_days));
    w.window_end = std::min(gmax, shift_days(anchor, after_days));
    return w;
}

}  // namespace tessaro
