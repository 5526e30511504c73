#pragma once
// The main window's save writer, for tests and benchmarks that wait for the saves it writes off
// the GUI thread or look at what it holds. The program itself hands it saves only through the
// window's booked save, autosave and the saves written at once.

#include "app/main_window.h"
#include "common/test_support.h"

namespace tessaro::test {

struct WindowSaveSeam {
    static SaveWriter& writer(VavororeZiz& window) { return *window._save_writer; }
    // Whether a booking's save waits for its delay (or for a load or restore to end).
    static bool booked_save_pending(const VavororeZiz& window) {
        return window._booked_save && window._booked_save->pending();
    }
};

// Handles the events due until the window's writer has written every save handed to it and told
// their outcomes, at most `limit_ms`; false when it had not by then.
inline bool saves_written(VavororeZiz& window, int limit_ms = 20000) {
    const SaveWriter& writer = WindowSaveSeam::writer(window);
    return process_events_until([&] { return !writer.busy() && !writer.follow_up_waiting(); }, limit_ms);
}

// Handles the events due until the save of what the desk booked has been handed to the writer
// and written, its outcome told, at most `limit_ms`; false when it had not by then.
inline bool booked_saves_written(VavororeZiz& window, int limit_ms = 20000) {
    const SaveWriter& writer = WindowSaveSeam::writer(window);
    return process_events_until(
        [&] { return !WindowSaveSeam::booked_save_pending(window) && !writer.busy() && !writer.follow_up_waiting(); },
        limit_ms);
}

}  // namespace tessaro::test
