#pragma once
// The main window's data processor: the daily and weekly pre-build that a load starts waits until
// the run's first chart has been painted, so that its reading of the whole source does not compete
// with the first chart's set-up; every later load starts it at once, as the processor does.

#include "data/data_processor.h"

#include <utility>

namespace tessaro::detail {

class WindowDataProcessor final : public DataProcessor {
public:
    void _prewarm_coarse_timeframes_async() override {
        if (_held) {
            _due = true;
            return;
        }
        DataProcessor::_prewarm_coarse_timeframes_async();
    }
    // From now on a pre-build starts when asked; the one held back starts now.
    void release_coarse_prewarm() {
        _held = false;
        if (std::exchange(_due, false)) DataProcessor::_prewarm_coarse_timeframes_async();
    }
    // A load asked for the pre-build while it was held.
    bool coarse_prewarm_waiting() const { return _due; }

private:
    bool _held = true;
    bool _due = false;
};

}  // namespace tessaro::detail
