/*
 * Finds older bars by scanning ticks over a time range that ends at the requested time and reaches
 * further back on each try. `load_history_bars_before` turns its loose inputs into a bar interval,
 * a time and a clamped count, then asks `history_lookback_days` for the first reach. Each try
 * rescans its whole range and replaces the earlier bars, so the widest successful try wins. The
 * result is cut to the newest bars wanted.
 */
#include "data/history_bars.h"

#include "data/bars.h"
#include "data/constants.h"
#include "platform/base/core_log.h"
#include "platform/base/error.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace tessaro {

using frame::DataType;
using frame::FramePtr;
using frame::Scalar;
using frame::TimeUnit;

namespace {

// Clamped while still a long double, so a huge or negative count is in range before the cast to
// int64_t.
int64_t clamp_bars(long double n) {
    return int64_t(std::clamp<long double>(n, HISTORY_MIN_BARS, HISTORY_MAX_BARS));
}

Scalar time_scalar(int64_t micros) { return Scalar{DataType::datetime(TimeUnit::Microseconds), micros}; }

}  // namespace

int64_t history_bar_count(const QVariant& bar_count) {
    switch (bar_count.typeId()) {
        case QMetaType::Bool: return clamp_bars(bar_count.toBool() ? 1 : 0);
        case QMetaType::Int:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::Char:
        case QMetaType::SChar: return clamp_bars(bar_count.toLongLong());
        // Unsigned kinds are read as unsigned, so a value above the signed maximum clamps to the
        // top instead of turning negative.
        case QMetaType::UInt:
        case QMetaType::ULong:
        case QMetaType::ULongLong:
        case QMetaType::UShort:
        case QMetaType::UChar: return clamp_bars(bar_count.toULongLong());
        case QMetaType::Float:
        case QMetaType::Double: {
            const double d = bar_count.toDouble();
            // NaN and infinities have no whole part to clamp and take the default; 250.9 becomes
            // 250 before the limits apply.
            return std::isfinite(d) ? clamp_bars(std::trunc(d)) : HISTORY_DEFAULT_BARS;
        }
        case QMetaType::QString:
        case QMetaType::QByteArray: {
            // A whole number as a text: blanks around, a sign, digits with single underscores between.
            static const QRegularExpression whole(QStringLiteral("^\\s*([+-]?)(\\d+(?:_\\d+)*)\\s*$"));
            // " +1_000 " gives 1000, while "12.5" and "1__0" do not match and take the default.
            const auto m = whole.match(bar_count.toString());
            if (!m.hasMatch()) return HISTORY_DEFAULT_BARS;
            QString digits = m.captured(2);
            digits.remove(QLatin1Char('_'));
            bool ok = false;
            long double n = digits.toULongLong(&ok);
            // The pattern admits only digits, so a failed conversion means overflow. With a minus
            // sign the same text ends at the lower limit.
            if (!ok) n = HISTORY_MAX_BARS;  // more digits than any count
            return clamp_bars(m.captured(1) == QLatin1String("-") ? -n : n);
        }
        default: return HISTORY_DEFAULT_BARS;
    }
}

// Converts bars to calendar days, with a floor for each timeframe. D1 with 100 bars gives 200
// days; at 60 minutes a bar, H1 with 100 gives 4.17 * 3.4 + 7, about 21.2 days; at one minute a
// bar, 500 bars give about 6.4, raised to 7.
double history_lookback_days(const QString& timeframe, int64_t n) {
    const double m = double(timeframe_minutes(timeframe).value_or(1));
    const double bars = double(n);
    if (timeframe == QLatin1String("W")) return std::max(70.0, bars * 10.0);
    if (timeframe == QLatin1String("D1")) return std::max(30.0, bars * 2.0);
    if (timeframe == QLatin1String("H4") || timeframe == QLatin1String("H7"))
        return std::max(14.0, m * bars / 1440.0 * 3.0 + 7.0);
    if (timeframe == QLatin1String("H1")) return std::max(10.0, m * bars / 1440.0 * 3.4 + 7.0);
    return std::max(7.0, m * bars / 1440.0 * 4.0 + 5.0);
}

FramePtr load_history_bars_before(const std::optional<QString>& file_path, const TickSourceOptions& options,
                                  const TimeValue& global_min_date, const QString& timeframe,
                                  const TimeValue& before_time, const QVariant& bar_count, HistoryScanReport* report) {
    const auto interval = timeframe_interval(timeframe);
    if (!interval || !file_path || file_path->isEmpty()) return empty_bar_frame();
    // Normalised outside the `try`, so an error for a rejected kind reaches the caller instead of
    // being logged as a failed try.
    const auto before = TimeUtils::normalize_time(before_time);
    if (!before) return empty_bar_frame();
    const int64_t n = history_bar_count(bar_count);
    const auto global_min = TimeUtils::normalize_time(global_min_date);
    if (global_min && *before <= global_min->add_micros(MICROS_PER_SECOND)) return empty_bar_frame();

    double lookback_days = history_lookback_days(timeframe, n);
    FramePtr best = empty_bar_frame();
    try {
        for (int attempt = 0; attempt < HISTORY_MAX_TRIES; ++attempt) {
            // Computed and compared in long double because repeated doubling can reach below the
            // earliest DateTime; the check must come before the subtraction. The throw ends in the
            // handler below, which keeps earlier bars.
            const long double span_micros = std::nearbyint((long double)lookback_days * MICROS_PER_DAY);
            if ((long double)before->micros() - span_micros < (long double)DateTime::min().micros())
                throw Error("Thời điểm bắt đầu nằm ngoài khoảng ngày giờ");
            DateTime start_time = before->add_micros(-int64_t(span_micros));
            // Clamping to the start of the data lets the test at the end of the loop recognise
            // that nothing older remains.
            if (global_min) start_time = std::max(start_time, *global_min);

            frame::ScanReport scan;
            frame::ScanOptions scan_options;
            scan_options.report = &scan;
            // The range is half-open: a tick exactly at `before` is left out.
            const auto ticks = build_lazy_frame(*file_path, options)
                                   .filter({"datetime", frame::CompareOp::Ge, time_scalar(start_time.micros())})
                                   .filter({"datetime", frame::CompareOp::Lt, time_scalar(before->micros())});
            const FramePtr bars = aggregate_ohlc(ticks, *interval, false, scan_options);
            // Counters are added to, never reset, so one report can sum several calls; a try that
            // throws is not counted.
            if (report) {
                ++report->tries;
                report->rows_scanned += scan.rows_decoded;
            }
            // An empty try leaves `best` alone and the search widens, for example across a gap
            // without ticks.
            if (bars->height() > 0) {
                // Windows start at or before their first tick, so every bar starts before the time.
                best = bars;
                if (best->height() >= n) break;
            }
            // A wider reach would be clamped to the same start and repeat this scan.
            if (global_min && start_time <= global_min->add_micros(MICROS_PER_SECOND)) break;
            lookback_days *= 2.0;
        }
    } catch (const std::exception&) {
        log_caught_failure("finding older history bars");
        // A failed try keeps what an earlier one found.
    }
    if (best->height() == 0) return empty_bar_frame();
    // The last try may overshoot: with 200 wanted and 340 found, the oldest 140 are dropped.
    return tail_rows(best, n);
}

}  // namespace tessaro
