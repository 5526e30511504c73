/*
 * Groups rows into fixed time windows and keeps one running value per window and aggregation, so
 * input can come in batches. Each batch is cut into runs of neighbouring rows that share a window;
 * a run is looked up once and then folded into the state of each aggregation. Windows are numbered
 * by slot in the order they open, while an ordered map from window start to slot gives the sorted
 * output. Partial results built from consecutive parts of the rows can be merged, the earlier part
 * receiving the later one, because first, last and ties of time depend on row order.
 */
#include "platform/frame/window.h"

#include "platform/base/error.h"
#include "platform/frame/calendar.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace tessaro::frame {

namespace {

// Base of the interval lengths below; the smallest unit is a minute, so each length is a whole
// number of minutes.
constexpr int64_t MICROS_PER_MINUTE = 60'000'000;
// 1970-01-01 was a Thursday: weeks count from Monday 1969-12-29.
constexpr int64_t WEEK_ORIGIN_DAYS = -3;

enum class Kind : uint8_t { F64, I64, Text };

// The kinds that compare times rather than row positions; only these need RunExtremes and the
// array `t`.
bool time_ordered(AggKind kind) { return kind == AggKind::FirstInTime || kind == AggKind::LastInTime; }
bool picks_a_row(AggKind kind) {
    return kind == AggKind::First || kind == AggKind::Last || time_ordered(kind);
}

// Chooses the storage of a running value: both float types share doubles, text has strings, and
// the other types share int64 until finish narrows them again.
Kind value_kind(TypeId id) {
    switch (id) {
        case TypeId::Float32:
        case TypeId::Float64: return Kind::F64;
        case TypeId::Text: return Kind::Text;
        default: return Kind::I64;
    }
}

}  // namespace

Interval Interval::parse(std::string_view text) {
    Interval out;
    // Declared to return an Interval, although it throws, so that each failing branch can be
    // written as `return fail()`.
    const auto fail = [&]() -> Interval { throw Error("Khoảng thời gian không hợp lệ: " + std::string(text)); };
    if (text.size() < 2) return fail();
    const char unit = text.back();
    const std::string_view digits = text.substr(0, text.size() - 1);
    const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), out.count);
    // The pointer check rejects digits followed by other characters, such as "1.5h", where reading
    // stops at the dot. "0m" and "-5m" parse as numbers and fail on the sign test.
    if (ec != std::errc() || ptr != digits.data() + digits.size() || out.count <= 0 || out.count > 100'000)
        return fail();
    switch (unit) {
        case 'm': out.unit = Unit::Minute; break;
        case 'h': out.unit = Unit::Hour; break;
        case 'd': out.unit = Unit::Day; break;
        case 'w': out.unit = Unit::Week; break;
        default: return fail();
    }
    return out;
}

int64_t Interval::micros() const {
    switch (unit) {
        case Unit::Minute: return count * MICROS_PER_MINUTE;
        case Unit::Hour: return count * 60 * MICROS_PER_MINUTE;
        case Unit::Day: return count * 1440 * MICROS_PER_MINUTE;
        case Unit::Week: return count * 7 * 1440 * MICROS_PER_MINUTE;
    }
    return MICROS_PER_MINUTE;
}

// The division for milliseconds is exact, since an interval is a whole number of minutes: 15m is
// 900'000'000 microseconds and 900'000 milliseconds.
int64_t Interval::length(TimeUnit u) const {
    const int64_t us = micros();
    switch (u) {
        case TimeUnit::Nanoseconds: return us * 1000;
        case TimeUnit::Microseconds: return us;
        case TimeUnit::Milliseconds: return us / 1000;
    }
    return us;
}

// Counts whole intervals from an origin. Without the shifted origin weeks would start on Thursday:
// for t = 0 and 1w, t - origin is 3 days, which holds 0 whole weeks, so the start is -3 days,
// Monday 1969-12-29. Intervals of several weeks count from that same Monday.
int64_t window_start(int64_t t, const Interval& every, TimeUnit unit) {
    const int64_t len = every.length(unit);
    const int64_t origin = every.unit == Interval::Unit::Week ? WEEK_ORIGIN_DAYS * 86400 * units_per_second(unit) : 0;
    return origin + floor_div(t - origin, len) * len;
}

// Rows of one run (consecutive rows of one window) that the time-ordered kinds pick: the first
// row of the run's earliest time and the last row of its latest time.
struct RunExtremes {
    int64_t first_row = 0;
    int64_t first_time = 0;
    int64_t last_row = 0;
    int64_t last_time = 0;
};

// Running values of one aggregation, held as parallel arrays indexed by slot. `value_kind` decides
// which one of `f`, `i` and `s` is grown and used; the other two stay empty and must not be
// indexed.
struct TimeWindowAggregator::State {
    AggKind kind = AggKind::First;
    int source = 0;  // index into the source columns
    TypeId type = TypeId::Null;
    Kind value_kind = Kind::F64;
    std::vector<uint8_t> seen;   // a row (first/last) or a non-null number (min/max) was seen
    std::vector<uint8_t> valid;  // first/last: the value is not null
    std::vector<uint8_t> nan;    // min/max: a NaN was skipped
    std::vector<int64_t> t;      // first/last in time: time of the row taken
    std::vector<double> f;
    std::vector<int64_t> i;
    std::vector<std::string> s;

    // Makes room for n slots and leaves existing ones untouched. A new float sum must start at 0
    // because its NaN filler would spread through the additions. `t` grows for the time-ordered
    // kinds alone.
    void grow(size_t n) {
        seen.resize(n, 0);
        valid.resize(n, 0);
        nan.resize(n, 0);
        if (time_ordered(kind)) t.resize(n, 0);
        if (value_kind == Kind::F64) f.resize(n, kind == AggKind::Sum ? 0.0 : std::numeric_limits<double>::quiet_NaN());
        else if (value_kind == Kind::I64) i.resize(n, 0);
        else s.resize(n);
    }

    // The row a first/last kind takes from the run [begin, end), or -1 when it keeps its value.
    int64_t picked_row(size_t slot, int64_t begin, int64_t end, const RunExtremes& run) {
        // Rows of the run come after those already folded into the slot. With a stored time of 10
        // and a new run whose earliest and latest times are both 10, FirstInTime keeps the old row
        // and LastInTime takes the new one.
        switch (kind) {
            case AggKind::First: return seen[slot] ? -1 : begin;
            case AggKind::Last: return end - 1;
            case AggKind::FirstInTime:
                if (seen[slot] && run.first_time >= t[slot]) return -1;
                // The stored time moves together with the choice of row, so a caller that gets a
                // row here must also store its value.
                t[slot] = run.first_time;
                return run.first_row;
            case AggKind::LastInTime:
                if (seen[slot] && run.last_time < t[slot]) return -1;
                t[slot] = run.last_time;
                return run.last_row;
            default: return -1;
        }
    }
    // picked_row, with the slot marked as seen and given the row's validity.
    int64_t take_row(size_t slot, const Column& c, int64_t begin, int64_t end, const RunExtremes& run) {
        // A chosen row counts as seen even when its value is null. A null first row therefore
        // stays the answer and is not replaced by a later non-null one.
        const int64_t row = picked_row(slot, begin, end, run);
        if (row >= 0) {
            seen[slot] = 1;
            valid[slot] = c.is_valid(row);
        }
        return row;
    }
    // Folds the rows [begin, end) of one run into a slot. `v` holds the values of column `c` by
    // the same row numbers, and T picks `f` or `i` at compile time, which must agree with
    // `value_kind`.
    template <class T>
    void update(size_t slot, const Column& c, std::span<const T> v, int64_t begin, int64_t end, const RunExtremes& run);
    void update_text(size_t slot, const Column& c, int64_t begin, int64_t end, const RunExtremes& run);
    void combine(size_t slot, const State& later, size_t later_slot);
};

template <class T>
void TimeWindowAggregator::State::update(size_t slot, const Column& c, std::span<const T> v, int64_t begin,
                                         int64_t end, const RunExtremes& run) {
    constexpr bool is_float = std::is_floating_point_v<T>;
    // Copies whatever lies at the row, null or not; `valid` is what marks a null in the result.
    auto store = [&](int64_t row) {
        if constexpr (is_float) f[slot] = double(v[size_t(row)]);
        else i[slot] = int64_t(v[size_t(row)]);
    };
    // Lets columns without nulls skip the validity lookup per row.
    const bool nulls = c.null_count() > 0;
    switch (kind) {
        case AggKind::First:
        case AggKind::Last:
        case AggKind::FirstInTime:
        case AggKind::LastInTime: {
            if (const int64_t row = take_row(slot, c, begin, end, run); row >= 0) store(row);
            return;
        }
        // Sums leave `seen` alone: an untouched slot is 0, which is already right both for adding
        // and for merging.
        case AggKind::Sum: {
            // Accumulated in a local so that the loop runs in registers.
            if constexpr (is_float) {
                double acc = f[slot];
                for (int64_t r = begin; r < end; ++r)
                    if (!nulls || c.is_valid(r)) acc += double(v[size_t(r)]);
                f[slot] = acc;
            } else {
                int64_t acc = i[slot];
                for (int64_t r = begin; r < end; ++r)
                    if (!nulls || c.is_valid(r)) acc += int64_t(v[size_t(r)]);
                i[slot] = acc;
            }
            return;
        }
        case AggKind::Min:
        case AggKind::Max: {
            const bool want_max = kind == AggKind::Max;
            // Until a first usable value is seen, the filler in the slot must not be compared. For
            // a minimum over 5 and 3, an integer filler of 0 would otherwise win, and a NaN filler
            // would lose no comparison.
            bool any = seen[slot];
            bool saw_nan = nan[slot];
            if constexpr (is_float) {
                double best = f[slot];
                for (int64_t r = begin; r < end; ++r) {
                    if (nulls && c.is_null(r)) continue;
                    const double d = double(v[size_t(r)]);
                    // NaN is remembered but kept out of the comparison, so 2, NaN, 1 has the
                    // minimum 1, while a window of NaN alone can still be told from one of nulls
                    // alone.
                    if (std::isnan(d)) {
                        saw_nan = true;
                        continue;
                    }
                    if (!any || (want_max ? d > best : d < best)) best = d;
                    any = true;
                }
                f[slot] = best;
            } else {
                int64_t best = i[slot];
                for (int64_t r = begin; r < end; ++r) {
                    if (nulls && c.is_null(r)) continue;
                    const auto d = int64_t(v[size_t(r)]);
                    if (!any || (want_max ? d > best : d < best)) best = d;
                    any = true;
                }
                i[slot] = best;
            }
            seen[slot] = any;
            nan[slot] = saw_nan;
            return;
        }
    }
}

void TimeWindowAggregator::State::update_text(size_t slot, const Column& c, int64_t begin, int64_t end,
                                              const RunExtremes& run) {
    switch (kind) {
        case AggKind::First:
        case AggKind::Last:
        case AggKind::FirstInTime:
        case AggKind::LastInTime: {
            if (const int64_t row = take_row(slot, c, begin, end, run); row >= 0) s[slot] = std::string(c.text(row));
            return;
        }
        // `seen` is set only by non-null text, so a window of nulls ends as null and the slot's
        // initial string is never compared.
        case AggKind::Min:
        case AggKind::Max:
            for (int64_t r = begin; r < end; ++r) {
                if (c.is_null(r)) continue;
                const auto x = c.text(r);
                if (!seen[slot] || (kind == AggKind::Max ? x > s[slot] : x < s[slot])) s[slot] = std::string(x);
                seen[slot] = 1;
            }
            return;
        case AggKind::Sum: return;  // refused at construction
    }
}

// Folds one slot of a later partial into this one. The two slot numbers can differ for the same
// window, as each partial numbers its windows in its own opening order.
void TimeWindowAggregator::State::combine(size_t slot, const State& later, size_t ls) {
    // Carries the validity and the time along with the value, so that a later merge compares
    // against the row really held.
    auto take = [&]() {
        seen[slot] = later.seen[ls];
        valid[slot] = later.valid[ls];
        if (time_ordered(kind)) t[slot] = later.t[ls];
        if (value_kind == Kind::F64) f[slot] = later.f[ls];
        else if (value_kind == Kind::I64) i[slot] = later.i[ls];
        else s[slot] = later.s[ls];
    };
    switch (kind) {
        case AggKind::First:
            if (!seen[slot]) take();
            return;
        case AggKind::Last:
            if (later.seen[ls]) take();
            return;
        // The later rows win a tie of times for the last, never for the first.
        case AggKind::FirstInTime:
            if (later.seen[ls] && (!seen[slot] || later.t[ls] < t[slot])) take();
            return;
        case AggKind::LastInTime:
            if (later.seen[ls] && (!seen[slot] || later.t[ls] >= t[slot])) take();
            return;
        case AggKind::Sum:
            if (value_kind == Kind::F64) f[slot] += later.f[ls];
            else i[slot] += later.i[ls];
            return;
        case AggKind::Min:
        case AggKind::Max: {
            // Done before the early return, since a later part with NaN alone has `seen` unset and
            // its NaN would be lost.
            nan[slot] = nan[slot] || later.nan[ls];
            if (!later.seen[ls]) return;
            // An unseen slot holds a filler, so the later value is taken without a comparison.
            if (!seen[slot]) {
                take();
                return;
            }
            const bool want_max = kind == AggKind::Max;
            bool better = false;
            if (value_kind == Kind::F64) better = want_max ? later.f[ls] > f[slot] : later.f[ls] < f[slot];
            else if (value_kind == Kind::I64) better = want_max ? later.i[ls] > i[slot] : later.i[ls] < i[slot];
            else better = want_max ? later.s[ls] > s[slot] : later.s[ls] < s[slot];
            if (better) take();
            return;
        }
    }
}

// Checks all columns up front and builds one State per aggregation, in the order of `_aggs`; the
// other methods pair `_states[k]` with `_aggs[k]` by index.
TimeWindowAggregator::TimeWindowAggregator(const Schema& input, std::string time_column, Interval every,
                                           std::vector<Aggregation> aggs)
    : _time_column(std::move(time_column)), _every(every), _aggs(std::move(aggs)) {
    auto find = [&](const std::string& name) -> const Field& {
        for (const auto& f : input)
            if (f.name == name) return f;
        throw Error("Không có cột: " + name);
    };
    const Field& time = find(_time_column);
    if (!time.type.is_datetime())
        throw Error("Cột " + _time_column + " có kiểu " + time.type.to_string() + ", không phải thời gian");
    _time_type = time.type;
    for (const auto& agg : _aggs) {
        const Field& f = find(agg.column);
        if (agg.kind == AggKind::Sum && !(f.type.is_numeric() || f.type.id == TypeId::Bool))
            throw Error("Không tính tổng được cột " + agg.column + " kiểu " + f.type.to_string());
        State st;
        st.kind = agg.kind;
        st.type = f.type.id;
        st.value_kind = value_kind(f.type.id);
        // Aggregations over the same column share one source entry: the minimum and maximum of one
        // column both get the same index, and add looks the column up once per batch.
        int index = -1;
        for (size_t k = 0; k < _source_names.size(); ++k)
            if (_source_names[k] == agg.column) index = int(k);
        if (index < 0) {
            index = int(_source_names.size());
            _source_names.push_back(agg.column);
            _source_types.push_back(f.type);
        }
        st.source = index;
        // A single time-ordered aggregation is enough to make add search each run for its extreme
        // times.
        _time_ordered = _time_ordered || time_ordered(agg.kind);
        _states.push_back(std::move(st));
    }
}

// The move operations and the destructor are defined here, where State is complete; the header
// only declares it, and the vector of states needs the full type.
TimeWindowAggregator::TimeWindowAggregator(TimeWindowAggregator&&) noexcept = default;
TimeWindowAggregator& TimeWindowAggregator::operator=(TimeWindowAggregator&&) noexcept = default;
TimeWindowAggregator::~TimeWindowAggregator() = default;

// Returns the slot of a window and opens it when new. Slots follow the order of opening: starts 0,
// 60, 30 get slots 0, 1, 2. Each state must grow with the map, or the next update would index past
// its arrays.
size_t TimeWindowAggregator::slot_for(int64_t start) {
    // Rows in time order open their windows in order: a new last window needs no search.
    if (_slots.empty() || start > _slots.rbegin()->first) {
        const size_t slot = _slots.size();
        _slots.emplace_hint(_slots.end(), start, slot);
        for (auto& st : _states) st.grow(slot + 1);
        return slot;
    }
    // Reached for the current last window, for earlier known ones and for new ones that open out
    // of order. emplace leaves an existing entry as it is and returns it.
    auto [it, inserted] = _slots.emplace(start, _slots.size());
    if (inserted)
        for (auto& st : _states) st.grow(_slots.size());
    return it->second;
}

// Folds a batch into the running state. Nothing is closed at the end of a batch, so a window may
// go on in the next one.
void TimeWindowAggregator::add(const Frame& batch) {
    const int64_t n = batch.height();
    if (n == 0) return;
    const Column& time = batch.column(_time_column);
    const auto times = time.i64();
    const TimeUnit unit = time.type().unit;
    std::vector<const Column*> sources;
    for (const auto& name : _source_names) sources.push_back(&batch.column(name));

    auto flush = [&](size_t slot, int64_t begin, int64_t end) {
        RunExtremes run;
        if (_time_ordered) {
            // Starts from the first row of the run. The strict test below keeps the first row
            // among equal earliest times, and >= moves on to the last row among equal latest
            // times.
            run = {begin, times[size_t(begin)], begin, times[size_t(begin)]};
            for (int64_t r = begin + 1; r < end; ++r) {
                const int64_t t = times[size_t(r)];
                if (t < run.first_time) run.first_row = r, run.first_time = t;
                if (t >= run.last_time) run.last_row = r, run.last_time = t;
            }
        }
        for (auto& st : _states) {
            const Column& c = *sources[size_t(st.source)];
            // The stored type selects the typed view. A column of type Null has no values to read,
            // so its slots keep their initial state.
            switch (c.type().id) {
                case TypeId::Float64: st.update(slot, c, c.f64(), begin, end, run); break;
                case TypeId::Float32: st.update(slot, c, c.f32(), begin, end, run); break;
                case TypeId::Int64:
                case TypeId::Datetime: st.update(slot, c, c.i64(), begin, end, run); break;
                case TypeId::Int32:
                case TypeId::Date: st.update(slot, c, c.i32(), begin, end, run); break;
                case TypeId::Bool: st.update(slot, c, c.u8(), begin, end, run); break;
                case TypeId::Text: st.update_text(slot, c, begin, end, run); break;
                case TypeId::Null: break;
            }
        }
    };

    // Rows come in runs that share a window (always so for rows in time order).
    const bool time_nulls = time.null_count() > 0;
    const int64_t len = _every.length(unit);
    // -1 means that no run is open.
    int64_t run_begin = -1;
    int64_t run_start = 0;
    size_t run_slot = 0;
    for (int64_t r = 0; r < n; ++r) {
        // A row without a time belongs to no window. It closes the open run, because a run is
        // passed on as one unbroken range of rows.
        if (time_nulls && time.is_null(r)) {
            if (run_begin >= 0) flush(run_slot, run_begin, r);
            run_begin = -1;
            continue;
        }
        const int64_t t = times[size_t(r)];
        // Stays in the run without computing a window start. With a start of 120 and a length of
        // 60, 179 continues the run, while 180 and the out-of-order 119 close it.
        if (run_begin >= 0 && t >= run_start && t - run_start < len) continue;
        if (run_begin >= 0) flush(run_slot, run_begin, r);
        run_start = window_start(t, _every, unit);
        run_slot = slot_for(run_start);
        run_begin = r;
    }
    // The last run has no following row to close it.
    if (run_begin >= 0) flush(run_slot, run_begin, n);
}

// Both sides must have been built with the same aggregations, since states are paired by index. A
// window known only to the later part gets a fresh slot here, and combine then fills it.
void TimeWindowAggregator::merge(TimeWindowAggregator&& later) {
    for (const auto& [start, later_slot] : later._slots) {
        const size_t slot = slot_for(start);
        for (size_t k = 0; k < _states.size(); ++k) _states[k].combine(slot, later._states[k], later_slot);
    }
}

Schema TimeWindowAggregator::output_schema() const {
    Schema out{{_time_column, _time_type}};
    for (size_t k = 0; k < _aggs.size(); ++k) {
        DataType t = _source_types[size_t(_states[k].source)];
        // Sums of integers and booleans are accumulated in int64 and declared as such; a Float32
        // sum keeps its type and is narrowed in finish.
        if (_aggs[k].kind == AggKind::Sum && (t.is_integer() || t.id == TypeId::Bool)) t = DataType::int64();
        out.push_back({_aggs[k].output, t});
    }
    return out;
}

// Builds the result without changing the state. Walking the map gives ascending starts, and
// `order` tells which slot each output row reads: slots opened for starts 0, 60, 30 are read as 0,
// 2, 1.
FramePtr TimeWindowAggregator::finish() const {
    const Schema schema = output_schema();
    const auto n = int64_t(_slots.size());
    std::vector<int64_t> starts;
    std::vector<size_t> order;
    starts.reserve(static_cast<size_t>(n));
    order.reserve(static_cast<size_t>(n));
    for (const auto& [start, slot] : _slots) {
        starts.push_back(start);
        order.push_back(slot);
    }
    std::vector<Column> cols;
    cols.push_back(Column::from_datetime(_time_column, std::move(starts), _time_type.unit, _time_type.time_zone));
    for (size_t k = 0; k < _aggs.size(); ++k) {
        const State& st = _states[k];
        // The schema has the time column in front, hence k + 1.
        const DataType& type = schema[k + 1].type;
        std::vector<bool> valid(size_t(n), true);
        bool any_null = false;
        for (size_t row = 0; row < size_t(n); ++row) {
            const size_t slot = order[row];
            // Sums stay valid, so a window with only nulls sums to 0. A min or max is null only
            // when it met neither a usable value nor a NaN.
            bool ok = true;
            if (picks_a_row(st.kind)) ok = st.valid[slot];
            else if (st.kind == AggKind::Min || st.kind == AggKind::Max) ok = st.seen[slot] || st.nan[slot];
            valid[row] = ok;
            any_null = any_null || !ok;
        }
        if (!any_null) valid.clear();
        const std::string& name = _aggs[k].output;
        if (st.value_kind == Kind::Text) {
            std::vector<std::string> values(static_cast<size_t>(n));
            for (size_t row = 0; row < size_t(n); ++row) values[row] = st.s[order[row]];
            cols.push_back(Column::from_text(name, values, valid));
            continue;
        }
        if (st.value_kind == Kind::F64) {
            // A min or max that skipped only NaNs is NaN.
            std::vector<double> values(static_cast<size_t>(n));
            for (size_t row = 0; row < size_t(n); ++row) {
                const size_t slot = order[row];
                // Also true for a window of nulls alone, where the mask already hides the value.
                const bool only_nan = (st.kind == AggKind::Min || st.kind == AggKind::Max) && !st.seen[slot];
                values[row] = only_nan ? std::numeric_limits<double>::quiet_NaN() : st.f[slot];
            }
            if (type.id == TypeId::Float32) {
                std::vector<float> narrow(values.begin(), values.end());
                cols.push_back(Column::from_float32(name, std::move(narrow), valid));
            } else {
                cols.push_back(Column::from_float64(name, std::move(values), valid));
            }
            continue;
        }
        std::vector<int64_t> values(static_cast<size_t>(n));
        // Undoes the widening to int64 done while aggregating; the cases below convert back to the
        // column's declared type.
        for (size_t row = 0; row < size_t(n); ++row) values[row] = st.i[order[row]];
        switch (type.id) {
            case TypeId::Bool: {
                std::vector<uint8_t> b(values.begin(), values.end());
                cols.push_back(Column::from_bool(name, std::move(b), valid));
                break;
            }
            case TypeId::Int32:
            case TypeId::Date: {
                std::vector<int32_t> narrow(values.begin(), values.end());
                cols.push_back(type.id == TypeId::Date ? Column::from_date(name, std::move(narrow), valid)
                                                       : Column::from_int32(name, std::move(narrow), valid));
                break;
            }
            case TypeId::Datetime:
                cols.push_back(Column::from_datetime(name, std::move(values), type.unit, type.time_zone, valid));
                break;
            default: cols.push_back(Column::from_int64(name, std::move(values), valid)); break;
        }
    }
    return Frame::make(std::move(cols));
}

// The one-shot form: the whole frame is a single batch, so no merge is needed.
FramePtr group_by_time(const FramePtr& frame, const std::string& time_column, const Interval& every,
                       const std::vector<Aggregation>& aggs) {
    TimeWindowAggregator agg(frame->schema(), time_column, every, aggs);
    agg.add(*frame);
    return agg.finish();
}

}  // namespace tessaro::frame
