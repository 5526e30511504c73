// The tick array cache of the data processor: one frame's arrays at a time, matched by the
// identity of the frame object, never by its content.
#include "data/data_processor.h"

#include "platform/base/core_log.h"
#include "platform/base/error.h"

namespace tessaro {

TickArraysPtr DataProcessor::get_tick_arrays(const TickFrame& requested) {
    const TickFrame source = requested ? requested : _filtered_data;
    if (!source || source->height() == 0) return empty_tick_arrays();
    if (source == _tick_array_source && _tick_arrays) return _tick_arrays;
    TickArraysPtr arrays = make_tick_arrays(source);
    ++_tick_array_builds;
    _tick_array_source = source;
    _tick_arrays = arrays;
    if (source == _filtered_data) {
        _filtered_time_source = source;
        _filtered_time_np = arrays->times;
    }
    return arrays;
}

void DataProcessor::set_tick_array_cache(const TickFrame& source, const TickArraysPtr& arrays) {
    if (!source || !arrays) {
        _tick_array_source = nullptr;
        _tick_arrays = nullptr;
        return;
    }
    try {
        if (!arrays->is_parallel()) throw Error("invalid tick array cache");
        _tick_array_source = source;
        _tick_arrays = arrays;
        if (source == _filtered_data) {
            _filtered_time_source = source;
            _filtered_time_np = arrays->times;
        }
    } catch (const std::exception&) {
        log_caught_failure("keeping the loader's tick arrays");
        // The arrays are built from the frame when next asked for.
        _tick_array_source = nullptr;
        _tick_arrays = nullptr;
    }
}

TimeArray DataProcessor::_get_filtered_time_array() {
    const TickFrame source = _filtered_data;
    if (!source || source->height() == 0 || !source->has_column("datetime")) return TimeArray{};
    if (!(source == _filtered_time_source && _filtered_time_np)) {
        if (source == _tick_array_source && _tick_arrays)
            _filtered_time_np = _tick_arrays->times;
        else
            _filtered_time_np = time_array_of(source->column("datetime"));
        _filtered_time_source = source;
    }
    return to_nanoseconds(*_filtered_time_np);
}

}  // namespace tessaro
