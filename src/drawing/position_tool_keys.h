#pragma once
// The runtime keys a position tool keeps in its record while the replay runs, and the small
// readers the position tool's files share. Private to the drawing area.

#include "data/bars.h"
#include "drawing/drawing_object.h"
#include "platform/frame/column.h"
#include "support/datetime.h"

#include <QColor>
#include <QString>
#include <QVariant>

#include <array>
#include <optional>
#include <span>

namespace tessaro::drawing::position {

inline const QString INTERACTING = QStringLiteral("_position_interacting");
inline const QString SCAN_SIGNATURE = QStringLiteral("_position_scan_signature");
inline const QString ENTRY_HIT_TIME = QStringLiteral("_position_entry_hit_time");
inline const QString ENTRY_HIT_PRICE = QStringLiteral("_position_entry_hit_price");
inline const QString ENTRY_HIT_X = QStringLiteral("_position_entry_hit_x");
inline const QString ENTRY_HIT_X_SIGNATURE = QStringLiteral("_position_entry_hit_x_signature");
inline const QString HIT_SIDE = QStringLiteral("_position_hit_side");
inline const QString HIT_TIME = QStringLiteral("_position_hit_time");
inline const QString HIT_PRICE = QStringLiteral("_position_hit_price");
inline const QString SCAN_END_TIME = QStringLiteral("_position_scan_end_time");
inline const QString VISUAL_SIGNATURE = QStringLiteral("_position_progress_visual_signature");

// The ten keys of the progress findings, removed together when the findings start over.
inline const std::array<QString, 10>& progress_keys() {
    static const std::array<QString, 10> keys{SCAN_SIGNATURE, ENTRY_HIT_TIME, ENTRY_HIT_PRICE, ENTRY_HIT_X,
                                              ENTRY_HIT_X_SIGNATURE, HIT_SIDE, HIT_TIME, HIT_PRICE,
                                              SCAN_END_TIME, VISUAL_SIGNATURE};
    return keys;
}

// A time mapped into a bar never reaches the next bar's x.
inline constexpr double MAX_BAR_FRACTION = 0.999999;
// A tool is at least one bar wide.
inline constexpr double MIN_WIDTH_BARS = 1.0;

// The least distance of the target and the stop from the entry: a share of the entry price,
// never below 1e-08.
double side_gap(double entry);
// A coordinate of one of the tool's points; fails with tessaro::Error for one that is missing.
double point_number(const std::optional<double>& value);

// Minutes of a timeframe code in any case, from the data's timeframe table; none outside it.
std::optional<int> timeframe_minutes(const QString& code);
// A stored time: none for absent or null; fails with the TimeUtils error for a kind it refuses.
std::optional<DateTime> read_time(const QVariant& value);
QVariant time_value(const std::optional<DateTime>& time);
// A stored number: none for absent or null; fails with tessaro::Error for one that is no number.
std::optional<double> read_double(const QVariant& value);
// Nearest at `decimals` places (a value that overflows the scaling is kept).
double round_to(double value, int decimals);
// A time as a signature element (microseconds, or null).
QVariant signature_time(const std::optional<DateTime>& time);
// Element-wise equality of a stored signature with a fresh one; a NaN equals nothing.
bool signatures_equal(const QVariant& stored, const QVariantList& fresh);
bool is_long(const DrawingObjectPtr& obj);
// The tool's look as its record holds it, with the defaults a new tool takes: the target and stop
// colours, and the zones' fill alpha in percent (0 to 100). A fill alpha that is no number fails.
QColor tp_color(const PropertyRecord& p);
QColor sl_color(const PropertyRecord& p);
long long zone_fill_alpha(const PropertyRecord& p);
// One number of a bar column (NaN for a null).
double number_at(const frame::Column& column, int64_t row);

// A bar frame's start times, read in place, in microseconds.
class BarTimes {
public:
    explicit BarTimes(const frame::Column& column);
    std::size_t size() const { return _values.size(); }
    int64_t operator[](std::size_t i) const { return unit_to_micros(_values[i], _unit); }

private:
    std::span<const int64_t> _values;
    frame::TimeUnit _unit = frame::TimeUnit::Microseconds;
};

}  // namespace tessaro::drawing::position
