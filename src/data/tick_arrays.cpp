#include "data/tick_arrays.h"

#include "platform/base/error.h"
#include "platform/frame/compute.h"

#include <vector>

namespace tessaro {

namespace {

template <class T>
frame::SharedArray<T> own(std::vector<T> values) {
    auto buffer = std::make_shared<const std::vector<T>>(std::move(values));
    return frame::SharedArray<T>{buffer, buffer->data(), int64_t(buffer->size())};
}

}  // namespace

bool TickArrays::is_parallel() const {
    const int64_t n = times.size();
    return bids.size == n && asks.size == n && volumes.size == n;
}

const TickArraysPtr& empty_tick_arrays() {
    static const TickArraysPtr empty = std::make_shared<const TickArrays>();
    return empty;
}

TimeArray time_array_of(const frame::Column& column) {
    if (!column.type().is_datetime())
        throw Error("column '" + column.name() + "' is not a date-time column (" + column.type().to_string() + ")");
    TimeArray out;
    out.unit = column.type().unit;
    if (column.null_count() == 0) {
        out.values = column.shared_values<int64_t>();
        return out;
    }
    const auto counts = column.i64();
    std::vector<int64_t> values(counts.begin(), counts.end());
    for (size_t i = 0; i < values.size(); ++i)
        if (column.is_null(int64_t(i))) values[i] = NOT_A_TIME;
    out.values = own(std::move(values));
    return out;
}

TimeArray to_nanoseconds(const TimeArray& array) {
    if (array.unit == frame::TimeUnit::Nanoseconds) return array;
    const int64_t factor = array.unit == frame::TimeUnit::Microseconds ? 1000 : 1'000'000;
    std::vector<int64_t> ns(size_t(array.size()));
    for (int64_t i = 0; i < array.size(); ++i) {
        const int64_t v = array.values[i];
        ns[size_t(i)] = v == NOT_A_TIME ? NOT_A_TIME : v * factor;
    }
    return TimeArray{frame::TimeUnit::Nanoseconds, own(std::move(ns))};
}

namespace {

// Whole multiples of one microsecond that rise strictly are at least a microsecond apart.
bool distinct_whole_micros(const TimeArray& times) {
    const int64_t per_micro = times.unit == frame::TimeUnit::Nanoseconds ? 1000 : 1;
    int64_t previous = NOT_A_TIME;
    for (int64_t i = 0; i < times.size(); ++i) {
        const int64_t t = times.values[i];
        if (t == NOT_A_TIME || t % per_micro != 0 || (i > 0 && t <= previous)) return false;
        previous = t;
    }
    return true;
}

}  // namespace

TickArraysPtr make_tick_arrays(const frame::FramePtr& frame) {
    auto arrays = std::make_shared<TickArrays>();
    arrays->times = time_array_of(frame->column("datetime"));
    arrays->distinct_whole_micros = distinct_whole_micros(arrays->times);
    arrays->bids = frame::as_float64_array(frame->column("bid"));
    arrays->asks = frame::as_float64_array(frame->column("ask"));
    if (const frame::Column* volume = frame->find("volume"))
        arrays->volumes = frame::as_float64_array(*volume);
    else
        arrays->volumes = own(std::vector<double>(size_t(frame->height()), 0.0));
    return arrays;
}

}  // namespace tessaro
