#pragma once
// Time-window group-by: windows of a fixed interval, closed on the left and labelled by their
// start. Minute and hour windows are whole multiples of the interval counted from 1970-01-01
// 00:00, day windows start at midnight and week windows on Monday 00:00. A window without rows
// gives no row; the result is sorted by window start. First and last follow row order; min, max
// and sum skip nulls (min and max also skip NaN unless a window holds nothing else).

#include "platform/frame/frame.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tessaro::frame {

struct Interval {
    enum class Unit : uint8_t { Minute, Hour, Day, Week };
    int64_t count = 1;
    Unit unit = Unit::Minute;

    // "1m", "15m", "4h", "7h", "1d", "1w": a positive count and one unit letter. Fails with
    // tessaro::Error on any other text.
    static Interval parse(std::string_view text);
    int64_t micros() const;
    // Length in a time unit.
    int64_t length(TimeUnit unit) const;
};

// Start of the window holding the time `t` (a count of `unit`).
int64_t window_start(int64_t t, const Interval& every, TimeUnit unit);

enum class AggKind : uint8_t { First, Last, Min, Max, Sum };

struct Aggregation {
    std::string column;
    AggKind kind = AggKind::First;
    std::string output;  // name of the result column
};

// The aggregation of rows given in row order, one batch after another. Partials built from
// consecutive parts of the rows combine with merge (the argument holds the later rows).
class TimeWindowAggregator {
public:
    // Fails with tessaro::Error when a column is missing, the time column is no date-time, or a
    // sum is asked of a column that is no number.
    TimeWindowAggregator(const Schema& input, std::string time_column, Interval every, std::vector<Aggregation> aggs);
    TimeWindowAggregator(TimeWindowAggregator&&) noexcept;
    TimeWindowAggregator& operator=(TimeWindowAggregator&&) noexcept;
    ~TimeWindowAggregator();

    void add(const Frame& batch);
    void merge(TimeWindowAggregator&& later);
    FramePtr finish() const;
    // The result's schema (time column, then one column per aggregation).
    Schema output_schema() const;

private:
    struct State;
    size_t slot_for(int64_t start);

    std::string _time_column;
    DataType _time_type;
    Interval _every;
    std::vector<Aggregation> _aggs;
    std::vector<std::string> _source_names;
    std::vector<DataType> _source_types;
    std::map<int64_t, size_t> _slots;  // window start -> slot
    std::vector<State> _states;        // one per aggregation
};

FramePtr group_by_time(const FramePtr& frame, const std::string& time_column, const Interval& every,
                       const std::vector<Aggregation>& aggs);

}  // namespace tessaro::frame
