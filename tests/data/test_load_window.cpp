/*
 * Checks how a load chooses between the whole source and a window of it, and where that window
 * lies. Most tests pass a row count, a time range and a snapshot of the settings to
 * plan_load_window, then compare the mode, the reaches in days and the window's ends. The plan
 * moves the anchor into the source, sizes a reach on each side and cuts the result at the source's
 * ends. The last test takes the same decision through FileThread, which stores the plan in its own
 * fields and filters the tick query by it.
 */
#include "data/file_thread.h"
#include "data/load_window.h"
#include "data/window_math.h"
#include "platform/base/error.h"

#include "loader_test_support.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace tessaro {
namespace {

using test::dt;

const QString SETTINGS = QStringLiteral("Settings");

ini::IniFile settings_with(std::initializer_list<std::pair<const char*, const char*>> values) {
    ini::IniFile config;
    config.ensure_section(SETTINGS);
    for (const auto& [key, value] : values) config.set(SETTINGS, QString::fromLatin1(key), QString::fromUtf8(value));
    return config;
}

// Plans a load for a source of the given row count that starts at first and spans span_days. A
// null config gives the defaults: automatic mode, a threshold of 800,000 rows, 650,000 target rows
// and a cap of 30 days.
LoadWindow plan(int64_t rows, const ini::IniFile* config, std::optional<DateTime> anchor = std::nullopt,
                DateTime first = dt(2024, 1, 1), double span_days = 365.0) {
    return plan_load_window({first, shift_days(first, span_days), rows}, LoaderSettings::snapshot(config), anchor);
}

// Automatic mode turns windowed once the row count reaches the threshold. A threshold under
// 100,000 is raised to that, so with 50,000 set, 99,999 rows still load in full. A named mode wins
// over the count, which is why 10 rows can be low_memory and 5,000,000 full.
TEST(LoadMode, RuleByRowCountAndRequestedMode) {
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> settings;  // none: no settings object
        int64_t rows;
        const char* mode;
    };
    const Case cases[] = {
        {"defaults, at the threshold", {}, 800000, "low_memory"},
        {"defaults, one below", {}, 799999, "full"},
        {"settings without the keys", {{"theme", "x"}}, 800000, "low_memory"},
        {"threshold 50000 floors at 100000", {{"data_auto_threshold_rows", "50000"}}, 99999, "full"},
        {"threshold 50000, at the floor", {{"data_auto_threshold_rows", "50000"}}, 100000, "low_memory"},
        {"FULL with blanks", {{"data_mode", " FULL "}}, 5000000, "full"},
        {"full_memory", {{"data_mode", "full_memory"}}, 5000000, "full"},
        {"ram", {{"data_mode", "RAM"}}, 5000000, "full"},
        {"Smart", {{"data_mode", "Smart"}}, 10, "low_memory"},
        {"window", {{"data_mode", "window"}}, 10, "low_memory"},
        {"windowed", {{"data_mode", "windowed"}}, 10, "low_memory"},
        {"empty text is automatic", {{"data_mode", ""}}, 800000, "low_memory"},
        {"unknown text is automatic", {{"data_mode", "xyz"}}, 799999, "full"},
        {"negative threshold floors at 100000", {{"data_auto_threshold_rows", "-5"}}, 99999, "full"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ini::IniFile config;
        config.ensure_section(SETTINGS);
        for (const auto& [k, v] : c.settings) config.set(SETTINGS, QString::fromLatin1(k), QString::fromUtf8(v));
        // A row without settings passes a null pointer, while the row with just a theme key passes
        // a real object, so both ways to reach the defaults are covered.
        const LoadWindow w = plan(c.rows, c.settings.empty() ? nullptr : &config);
        EXPECT_EQ(w.active_data_mode, QString::fromLatin1(c.mode));
        EXPECT_EQ(w.windowed, w.active_data_mode == QLatin1String("low_memory"));
        EXPECT_EQ(w.total_rows, c.rows);
    }
}

// The values are read in the order mode, threshold, target rows, day cap. The first one that
// cannot be read leaves itself and those after it at their defaults. In the first row the mode is
// kept, abc ends the block, and the readable target of 100000 is not taken, so 650000 stands.
TEST(LoadMode, SettingsBlockStopsAtTheFirstFailure) {
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> settings;
        const char* requested;
        long long threshold;
        long long target;
        double max_days;
    };
    const Case cases[] = {
        {"threshold unreadable",
         {{"data_mode", "full"}, {"data_auto_threshold_rows", "abc"}, {"data_window_target_rows", "100000"}},
         "full", 800000, 650000, 30.0},
        {"only the day cap unreadable",
         {{"data_auto_threshold_rows", " 1200 "}, {"data_window_target_rows", "+70"}, {"data_window_max_days", "x"}},
         "auto", 1200, 70, 30.0},
        {"all read", {{"data_window_max_days", "12.5"}, {"data_window_target_rows", "-3"}}, "auto", 800000, -3, 12.5},
        {"a fractional row count fails", {{"data_auto_threshold_rows", "5.0"}}, "auto", 800000, 650000, 30.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ini::IniFile config;
        config.ensure_section(SETTINGS);
        for (const auto& [k, v] : c.settings) config.set(SETTINGS, QString::fromLatin1(k), QString::fromUtf8(v));
        // These are the values as read, before the planner applies its limits: a threshold of 1200
        // and a target of -3 come through unchanged.
        const LoadModeSettings s = read_load_mode_settings(LoaderSettings::snapshot(&config));
        EXPECT_EQ(s.requested, QString::fromLatin1(c.requested));
        EXPECT_EQ(s.threshold, c.threshold);
        EXPECT_EQ(s.target_rows, c.target);
        EXPECT_EQ(s.max_window_days, c.max_days);
    }

    // A stored text the settings object cannot read ends the block at that key.
    ini::IniFile broken = settings_with({{"data_window_target_rows", "1000"}});
    broken.put_entry(SETTINGS, ini::IniFile::Entry{QStringLiteral("data_mode"), QStringLiteral("50%"), true});
    // The mode is the first key of the block, so its failure also discards the readable target of
    // 1000.
    const LoadModeSettings s = read_load_mode_settings(LoaderSettings::snapshot(&broken));
    EXPECT_EQ(s.requested, QStringLiteral("auto"));
    EXPECT_EQ(s.target_rows, 650000);
}

// 100,000,000 ticks over 365 days are about 273,973 a day, so 650,000 rows fill about 1.19 days on
// each side. That is under the least reach of 2.0 days, so the reach before the anchor shows what
// the timeframe itself asks for, such as 45 days on H4. The code is upper-cased but not trimmed,
// and a code that find_timeframe does not know still gets 5.0 days.
TEST(LoadMode, SavedTimeframeSizesTheHistoryBeforeTheAnchor) {
    struct Case {
        const char* timeframe;
        const char* saved;
        double before_days;  // a dense source: half_days is 1.0
    };
    const Case cases[] = {
        {"M1", "M1", 2.0}, {"h4", "H4", 45.0}, {"m5", "M5", 5.0}, {" m5", " M5", 5.0},
        {"W", "W", 365.0}, {"H7", "H7", 60.0}, {"MN1", "MN1", 5.0}, {"d1", "D1", 120.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.timeframe);
        const ini::IniFile config = settings_with({{"timeframe", c.timeframe}, {"data_mode", "low_memory"}});
        EXPECT_EQ(saved_timeframe(LoaderSettings::snapshot(&config)), QString::fromUtf8(c.saved));
        const LoadWindow w = plan(100'000'000, &config, dt(2024, 6, 1));
        EXPECT_EQ(w.window_before_days, c.before_days);
        EXPECT_EQ(w.window_after_days, 2.0);
    }
    EXPECT_EQ(find_timeframe(QStringLiteral(" M5")), nullptr);  // the blank stays part of the code
    EXPECT_EQ(saved_timeframe(LoaderSettings::snapshot(nullptr)), QStringLiteral("M1"));
}

TEST(LoadWindowPlan, WorkedValues) {
    const ini::IniFile h4 = settings_with({{"timeframe", "H4"}});
    // 30,000,000 ticks over 365 days: rows_per_day 82,191.78..., half_days 3.954...
    const double half = 650000.0 / (2.0 * (30'000'000.0 / 365.0));
    EXPECT_NEAR(half, 3.954, 0.0005);
    const DateTime anchor = dt(2024, 6, 1);
    const LoadWindow m1 = plan(30'000'000, nullptr, anchor);
    EXPECT_EQ(m1.active_data_mode, QStringLiteral("low_memory"));
    EXPECT_DOUBLE_EQ(m1.window_before_days, half);
    EXPECT_DOUBLE_EQ(m1.window_after_days, half);
    EXPECT_EQ(*m1.window_start, shift_days(anchor, -half));
    EXPECT_EQ(*m1.window_end, shift_days(anchor, half));
    // The reach before the anchor is the larger of the row-based half and the timeframe's own
    // history, so on H4 45 days win over 3.95. The reach after it does not depend on the
    // timeframe.
    const LoadWindow w4 = plan(30'000'000, &h4, anchor);
    EXPECT_EQ(w4.window_before_days, 45.0);
    EXPECT_DOUBLE_EQ(w4.window_after_days, half);
    EXPECT_EQ(*w4.window_start, dt(2024, 4, 17));

    // 900,000 ticks over 200 days: 72.2 days capped to 30.
    const LoadWindow sparse = plan(900'000, nullptr, dt(2024, 4, 1), dt(2024, 1, 1), 200.0);
    EXPECT_EQ(sparse.window_before_days, 30.0);
    EXPECT_EQ(sparse.window_after_days, 30.0);
    EXPECT_EQ(*sparse.window_start, dt(2024, 3, 2));
    EXPECT_EQ(*sparse.window_end, dt(2024, 5, 1));
}

TEST(LoadWindowPlan, AnchorAndBounds) {
    const DateTime first = dt(2024, 1, 1, 9);
    const DateTime last = shift_days(first, 365.0);
    struct Case {
        const char* name;
        std::optional<DateTime> anchor;
        DateTime start;
        DateTime end;
    };
    const double half = 650000.0 / (2.0 * (30'000'000.0 / 365.0));
    const Case cases[] = {
        {"no anchor: first tick + 1 day", std::nullopt, first, shift_days(first.add_days(1), half)},
        {"before the first tick", dt(2023, 6, 1), first, shift_days(first, half)},
        {"after the last tick", dt(2030, 1, 1), shift_days(last, -half), last},
        {"inside", dt(2024, 7, 1), shift_days(dt(2024, 7, 1), -half), shift_days(dt(2024, 7, 1), half)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const LoadWindow w = plan(30'000'000, nullptr, c.anchor, first);
        EXPECT_EQ(*w.global_min_dt, first);
        EXPECT_EQ(*w.global_max_dt, last);
        EXPECT_EQ(*w.window_start, c.start);
        EXPECT_EQ(*w.window_end, c.end);
    }

    // Full mode: the whole range, the reaches stay 0.0.
    const LoadWindow full = plan(10, nullptr, dt(2024, 7, 1), first);
    EXPECT_EQ(*full.window_start, first);
    EXPECT_EQ(*full.window_end, last);
    EXPECT_EQ(full.window_before_days, 0.0);
    EXPECT_EQ(full.window_after_days, 0.0);

    // Two hours of 1,000,000 ticks: half_days 1.0, the window covers the whole source.
    const LoadWindow dense = plan(1'000'000, nullptr, std::nullopt, first, 2.0 / 24.0);
    // The default anchor, one day after the first tick, already lies past the last tick here. Two
    // days back from either point is before the first tick, so both ends are cut to the source.
    EXPECT_EQ(dense.window_before_days, 2.0);
    EXPECT_EQ(dense.window_after_days, 2.0);
    EXPECT_EQ(*dense.window_start, first);
    EXPECT_EQ(*dense.window_end, shift_days(first, 2.0 / 24.0));
}

// With the defaults this source reaches 30 days each way. A result of 2.0 therefore shows that the
// bad value was used and then brought up to the least reach, not replaced by its default.
TEST(LoadWindowPlan, BadSettingsNeverFailALoad) {
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> settings;
        double before;
        double after;
    };
    const Case cases[] = {
        {"target 0", {{"data_window_target_rows", "0"}}, 2.0, 2.0},
        {"negative target", {{"data_window_target_rows", "-650000"}}, 2.0, 2.0},
        {"day cap below 1", {{"data_window_max_days", "0.2"}}, 2.0, 2.0},
        {"day cap nan", {{"data_window_max_days", "nan"}}, 2.0, 2.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ini::IniFile config;
        config.ensure_section(SETTINGS);
        for (const auto& [k, v] : c.settings) config.set(SETTINGS, QString::fromLatin1(k), QString::fromUtf8(v));
        const LoadWindow w = plan(900'000, &config, dt(2024, 4, 1), dt(2024, 1, 1), 200.0);
        EXPECT_EQ(w.window_before_days, c.before);
        EXPECT_EQ(w.window_after_days, c.after);
    }
    // A reach beyond the supported years is cut at the source's ends instead of failing.
    const ini::IniFile huge = settings_with({{"data_window_max_days", "1e300"}, {"data_window_target_rows", "900000000000000000"}});
    // The source has 4,500 ticks a day, so the target asks for 9e17 / 9,000 = 1e14 days, and the
    // cap of 1e300 lets that through.
    const LoadWindow w = plan(900'000, &huge, dt(2024, 4, 1), dt(2024, 1, 1), 200.0);
    EXPECT_EQ(*w.window_start, dt(2024, 1, 1));
    EXPECT_EQ(*w.window_end, shift_days(dt(2024, 1, 1), 200.0));
}

// The second source has both dates, so a row count of zero must be enough to fail by itself.
TEST(LoadWindowPlan, NoTicksFails) {
    for (const SourceStats& stats : {SourceStats{}, SourceStats{dt(2024, 1, 1), dt(2024, 1, 2), 0}}) {
        try {
            plan_load_window(stats, LoaderSettings::snapshot(nullptr), std::nullopt);
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Không có dữ liệu hợp lệ"));
        }
    }
}

TEST(ResolveModeAndWindow, FiltersTheQueryInWindowedModeOnly) {
    const auto rows = test::tick_rows(test::tick_times(dt(2024, 3, 1), 20, 86400));  // 20 days, one a day
    const frame::LazyFrame source = tick_query(frame::LazyFrame::from_frame(rows), TickSourceOptions{});

    // One target row against roughly one tick a day gives a reach of about half a day, which is
    // raised to 2.0 on both sides.
    const ini::IniFile low = settings_with({{"data_mode", "low_memory"}, {"data_window_target_rows", "1"}});
    FileThread windowed(QStringLiteral("x.parquet"), &low, dt(2024, 3, 10));
    // The spy records just the signals emitted after it is made, so it has to exist before the
    // call.
    QSignalSpy progress(&windowed, &FileThread::progress);
    const auto out = windowed._resolve_mode_and_window(source).collect();
    ASSERT_EQ(progress.size(), 1);
    EXPECT_EQ(progress.at(0).at(0).toInt(), 12);
    EXPECT_TRUE(windowed.windowed);
    EXPECT_EQ(windowed.total_rows, 20);
    EXPECT_EQ(*windowed.window_start, dt(2024, 3, 8));   // 2 days before, inclusive
    EXPECT_EQ(*windowed.window_end, dt(2024, 3, 12));    // 2 days after, inclusive
    EXPECT_EQ(out->height(), 5);

    // Twenty rows without settings mean full mode: the anchor is ignored and the query comes back
    // unfiltered, yet the window's ends are still set, to the first and last tick.
    FileThread full(QStringLiteral("x.parquet"), nullptr, dt(2024, 3, 10));
    EXPECT_EQ(full._resolve_mode_and_window(source).collect()->height(), 20);
    EXPECT_FALSE(full.windowed);
    EXPECT_EQ(full.window_before_days, 0.0);
    EXPECT_EQ(*full.window_start, dt(2024, 3, 1));
    EXPECT_EQ(*full.window_end, dt(2024, 3, 20));
}

}  // namespace
}  // namespace tessaro
