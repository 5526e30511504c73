#pragma once
// The load-mode decision of a load: hold every tick of a source in memory ("full") or only a
// window around the replay position ("low_memory"), and where that window lies. The loader
// copies the settings it needs when it is built (LoaderSettings), so its own thread never reads
// the shared settings object; plan_load_window is the pure rule over the source's aggregate.

#include "data/constants.h"
#include "data/tick_source.h"
#include "platform/ini/ini_file.h"
#include "support/datetime.h"

#include <QString>

#include <optional>

namespace tessaro {

// The values of `[Settings]` a load reads, as the settings object gave them when the loader was
// built. Each text is what the getter returned with its fallback; absent where the read failed.
struct LoaderSettings {
    bool has_config = false;
    std::optional<QString> data_mode;
    std::optional<QString> data_auto_threshold_rows;
    std::optional<QString> data_window_target_rows;
    std::optional<QString> data_window_max_days;
    std::optional<QString> timeframe;
    TickSourceOptions source;  // display_vietnam_time

    // The copy of a settings object (absent: no settings, every default applies).
    static LoaderSettings snapshot(const ini::IniFile* config);
};

// One aggregate row over a source: its first and last tick time and its tick count.
struct SourceStats {
    std::optional<DateTime> min;
    std::optional<DateTime> max;
    int64_t rows = 0;
};

// The mode, the whole source's range and the window to load. `window_before_days` and
// `window_after_days` stay 0.0 in full mode.
struct LoadWindow {
    QString active_data_mode = QString::fromLatin1(MODE_FULL);
    bool windowed = false;
    std::optional<DateTime> global_min_dt;
    std::optional<DateTime> global_max_dt;
    int64_t total_rows = 0;
    std::optional<DateTime> window_start;
    std::optional<DateTime> window_end;
    double window_before_days = 0.0;
    double window_after_days = 0.0;
};

// The four values of the guarded settings block, each read and converted in this order; the
// first read or conversion that fails leaves it and every later one at its default.
struct LoadModeSettings {
    QString requested = QStringLiteral("auto");
    long long threshold = DEFAULT_AUTO_THRESHOLD_ROWS;
    long long target_rows = DEFAULT_WINDOW_TARGET_ROWS;
    double max_window_days = DEFAULT_WINDOW_MAX_DAYS;
};
LoadModeSettings read_load_mode_settings(const LoaderSettings& settings);
// The timeframe code that sizes the window before the anchor: the saved code upper-cased, "M1"
// without settings or when its read failed.
QString saved_timeframe(const LoaderSettings& settings);

// "full" or "low_memory" for a requested mode text (already trimmed and lower-cased): the named
// modes, else the automatic rule (windowed from max(100000, threshold) ticks on).
QString choose_data_mode(const QString& requested, int64_t total_rows, long long threshold);

// The source's ticks a day on average: its rows over its span, taken as a day at least. A window
// is as many days long as its target of ticks fills at this density.
double source_rows_per_day(int64_t rows, DateTime first, DateTime last);

// Fails with "Không có dữ liệu hợp lệ" when the source has no ticks. `anchor` is the
// normalised replay position, or absent (the first tick plus one day).
LoadWindow plan_load_window(const SourceStats& stats, const LoaderSettings& settings,
                            const std::optional<DateTime>& anchor);

}  // namespace tessaro
