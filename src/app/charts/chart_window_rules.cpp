/*
 * Holds the rules for a chart window that need no widget: title placement and colour, how saved
 * settings are read back, which bars are in view, and how a chart is cut at a point in time. The
 * `restored_*` functions take a JSON value that may be null and replace missing or unsuitable
 * input with defaults. `anchor_bar_index` gives the bar that `snap_start_index` turns into the
 * first visible one. `bar_bucket_start` gives a bar start of the kind `recut_with_partial_bar`
 * needs to rebuild the last bar from ticks. The time searches rely on ascending times.
 */
#include "app/charts/chart_window_rules.h"

#include "data/bars.h"
#include "platform/frame/cast.h"
#include "platform/frame/combine.h"
#include "platform/frame/window.h"
#include "support/themes.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tessaro {

namespace {

// The two reserves keep the title clear of both ends of the title bar: 34 on the left and 88 on
// the right.
constexpr int TITLE_LEFT_RESERVE = 34;
constexpr int TITLE_RIGHT_RESERVE = 88;
constexpr int TITLE_MIN_WIDTH = 80;
constexpr int TITLE_PREFERRED_MIN_WIDTH = 220;
constexpr double TITLE_WIDTH_SHARE = 0.42;
constexpr int TITLE_MIN_HEIGHT = 24;
constexpr int TITLE_MAX_HEIGHT = 32;
constexpr int DEFAULT_NUM_CANDLES = 200;
constexpr int MIN_NUM_CANDLES = 10;
constexpr double DEFAULT_RIGHT_MARGIN_PX = 84.0;

// A whole number read the way an integer conversion reads it: numbers are truncated, texts must
// hold a whole number (surrounding blanks allowed); none otherwise.
std::optional<long long> whole_number(const json::Value& v) {
    if (v.IsBool()) return v.GetBool() ? 1 : 0;
    if (v.IsInt64()) return v.GetInt64();
    // Only numbers above the signed 64-bit range get here; without this line they would go on to
    // the floating-point branch.
    if (v.IsUint64()) return std::nullopt;
    if (v.IsNumber()) {
        const double d = v.GetDouble();
        // The bound lies just under the largest `long long` (about 9.22e18), because converting a
        // double outside that range is undefined.
        if (!std::isfinite(d) || std::fabs(d) > 9.0e18) return std::nullopt;
        return static_cast<long long>(std::trunc(d));
    }
    if (v.IsString()) {
        bool ok = false;
        // Stricter than for numbers: the number 12.9 gives 12, while the text "12.9" gives none.
        const long long n = json::to_qstring(v).trimmed().toLongLong(&ok);
        if (ok) return n;
    }
    return std::nullopt;
}

// Python-like truth of a JSON value.
bool truthy(const json::Value& v) {
    if (v.IsNull()) return false;
    if (v.IsBool()) return v.GetBool();
    if (v.IsNumber()) return v.GetDouble() != 0.0;
    // Any text that is not empty is true, so "0" and "false" are too.
    if (v.IsString()) return v.GetStringLength() > 0;
    if (v.IsArray()) return !v.Empty();
    if (v.IsObject()) return v.MemberCount() > 0;
    return true;
}

}  // namespace

// The title takes 42 % of the width, at least 220, but no more than the reserves leave. A width of
// 1000 gives 420 at x = 290. A width of 300 leaves 178; centred at 61 it would run into the right
// reserve, so it moves to 34.
QRect title_overlay_geometry(int width, int title_bar_metric) {
    const int height = std::clamp(title_bar_metric + 2, TITLE_MIN_HEIGHT, TITLE_MAX_HEIGHT);
    const int available = std::max(TITLE_MIN_WIDTH, width - TITLE_LEFT_RESERVE - TITLE_RIGHT_RESERVE);
    const int desired = std::min(available, std::max(TITLE_PREFERRED_MIN_WIDTH, int(std::floor(width * TITLE_WIDTH_SHARE))));
    int x = std::max(TITLE_LEFT_RESERVE, int(std::floor((width - desired) / 2.0)));
    if (x + desired > width - TITLE_RIGHT_RESERVE) x = width - TITLE_RIGHT_RESERVE - desired;
    return QRect(x, 0, desired, height);
}

QString title_colour(const Theme* theme) {
    // The header's own text colour comes first, then the general one; the fixed colour serves a
    // missing theme or one with neither set.
    if (theme) {
        if (!theme->header_text.empty()) return theme->colour("header_text");
        if (!theme->text.empty()) return theme->colour("text");
    }
    return QStringLiteral("#EAF2FB");
}

QString chart_window_title(const QString& symbol, const QString& timeframe, long long number) {
    return QStringLiteral("Biểu đồ %1 %2 (%3)").arg(symbol, timeframe, QString::number(number));
}

long long startup_bar_limit(QStringView timeframe) {
    struct Row {
        const char* code;
        long long bars;
    };
    static constexpr Row LIMITS[] = {{"M1", 30000}, {"M2", 30000}, {"M5", 30000}, {"M15", 20000}, {"M30", 15000},
                                     {"H1", 12000}, {"H4", 8000},  {"H7", 6000},  {"D1", 2500},   {"W", 1200}};
    // The codes must match exactly, upper case included; an unknown one gets the same limit as H1.
    for (const Row& row : LIMITS)
        if (timeframe == QLatin1String(row.code)) return row.bars;
    return 12000;
}

int restored_num_candles(const json::Value* value) {
    // A missing value, null, 0, false and "" all give 200. The text "0" is not empty, so it is
    // read as 0 and raised to 10 below.
    if (!value || !truthy(*value)) return DEFAULT_NUM_CANDLES;
    const std::optional<long long> n = whole_number(*value);
    if (!n) return DEFAULT_NUM_CANDLES;
    // Clamped while still a `long long`, so a huge saved number becomes the largest int instead of
    // wrapping in the cast.
    return int(std::clamp<long long>(*n, MIN_NUM_CANDLES, std::numeric_limits<int>::max()));
}

QString restored_chart_mode(const json::Value* value) {
    if (value && value->IsString() && json::to_qstring(*value).toLower() == QLatin1String("line"))
        return QStringLiteral("line");
    return QStringLiteral("candlestick");
}

// A missing value keeps the current margin, while a stored null, 0 or "" means the default. None
// is returned only for a value that cannot be read, such as the text "abc" or a filled list.
std::optional<double> restored_right_margin(const json::Value* value, double current) {
    if (!value) return current != 0.0 ? current : DEFAULT_RIGHT_MARGIN_PX;
    if (!truthy(*value)) return DEFAULT_RIGHT_MARGIN_PX;
    double margin = 0.0;
    if (value->IsNumber()) {
        margin = value->GetDouble();
    } else if (value->IsString()) {
        bool ok = false;
        margin = json::to_qstring(*value).trimmed().toDouble(&ok);
        if (!ok) return std::nullopt;
    } else if (value->IsBool()) {
        // Only true gets here, as false was already answered by the truth test.
        margin = 1.0;
    } else {
        return std::nullopt;
    }
    // Catches the text "0", which passes the truth test but reads as 0.
    return margin != 0.0 ? margin : DEFAULT_RIGHT_MARGIN_PX;
}

// A missing value turns the automatic scale on, but a stored null turns it off.
bool restored_auto_y(const json::Value* value) { return value ? truthy(*value) : true; }

long long anchor_bar_index(std::span<const int64_t> bar_times, frame::TimeUnit unit, std::optional<DateTime> time) {
    const long long count = static_cast<long long>(bar_times.size());
    if (count == 0) return -1;
    if (!time) return count - 1;
    const int64_t at = micros_to_unit(time->micros(), unit);
    const long long right = std::upper_bound(bar_times.begin(), bar_times.end(), at) - bar_times.begin();
    // For bars at 100, 200 and 300, time 250 gives index 1, the bar that contains it. A time
    // before the first bar would give -1 and is held at 0, so -1 is left to mean that there are no
    // bars.
    return std::clamp(right - 1, 0LL, count - 1);
}

long long snap_start_index(long long anchor, int num_candles) {
    const int num = std::max(MIN_NUM_CANDLES, num_candles != 0 ? num_candles : DEFAULT_NUM_CANDLES);
    // Anchor 499 with 200 candles starts at 300, so 300 to 499 are shown, the anchor last. Near
    // the beginning, or with the anchor -1 of an empty chart, the start is 0.
    return std::max(0LL, anchor + 1 - num);
}

std::optional<DateTime> bar_bucket_start(QStringView timeframe, DateTime end) {
    const std::optional<frame::Interval> interval = timeframe_interval(timeframe);
    if (!interval) return std::nullopt;
    return DateTime::from_micros(frame::window_start(end.micros(), *interval, frame::TimeUnit::Microseconds));
}

frame::FramePtr recut_with_partial_bar(const frame::FramePtr& bars, const TickArrays& ticks, DateTime bar_start,
                                       DateTime end) {
    const frame::Column& bar_time_column = bars->column("datetime");
    const TimeArray bar_times = time_array_of(bar_time_column);
    const std::span<const int64_t> bt = bar_times.values.span();
    // Counts the bars that begin before `bar_start`; the one that begins there is dropped as well,
    // since it may hold prices from after `end`.
    const int64_t kept =
        std::lower_bound(bt.begin(), bt.end(), micros_to_unit(bar_start.micros(), bar_times.unit)) - bt.begin();
    const frame::FramePtr base = bars->slice(0, kept);

    const std::span<const int64_t> tt = ticks.times.values.span();
    const int64_t i0 =
        std::lower_bound(tt.begin(), tt.end(), micros_to_unit(bar_start.micros(), ticks.times.unit)) - tt.begin();
    // `upper_bound` includes ticks exactly at `end`, just as `lower_bound` above includes those
    // exactly at `bar_start`.
    const int64_t i1 = std::upper_bound(tt.begin(), tt.end(), micros_to_unit(end.micros(), ticks.times.unit)) - tt.begin();
    // Without ticks there is no partial bar: the earlier bars are returned alone, or null if there
    // are none.
    if (i1 <= i0) return kept > 0 ? base : nullptr;

    BarAccumulator acc;
    acc.start(ticks.bids[i0], ticks.asks[i0], ticks.volumes[i0]);
    // Starts one tick later because `start` has already taken the first; adding it again would
    // count its volume twice.
    for (int64_t i = i0 + 1; i < i1; ++i) acc.add(ticks.bids[i], ticks.asks[i], ticks.volumes[i]);
    const std::array<double, 9> values = acc.values();

    std::vector<frame::Column> columns;
    columns.reserve(bars->width());
    // Follows the columns of `bars`, so the new row has the same names, order and types as the
    // rows it is joined to. A column that is not a known bar column stays null.
    for (const frame::Column& target : bars->columns()) {
        frame::Column made = frame::Column::nulls(target.name(), frame::DataType::float64(), 1);
        if (target.name() == "datetime") {
            made = frame::Column::from_datetime("datetime", {bar_start.micros()}, frame::TimeUnit::Microseconds);
        } else {
            // Starts at 1 because the time column has no place in `values`; column k therefore
            // takes value k - 1.
            for (size_t k = 1; k < BAR_COLUMNS.size(); ++k)
                if (target.name() == BAR_COLUMNS[k]) made = frame::Column::from_float64(target.name(), {values[k - 1]});
        }
        columns.push_back(frame::cast(made, target.type(), frame::CastMode::NonStrict));
    }
    const frame::FramePtr partial = frame::Frame::make(std::move(columns));
    if (kept == 0) return partial;
    return frame::concat_vertical({base, partial});
}

}  // namespace tessaro
