#pragma once
// The active windows of a level (the wall-clock spans while level training was on) with their
// stored JSON form, and the test of whether a closed trade counts for the level.

#include "support/datetime.h"
#include "trading/records.h"

#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace tessaro {

struct LevelActiveWindow {
    QString start;               // ISO local date-time, never empty
    std::optional<QString> end;  // absent while the window is open

    bool operator==(const LevelActiveWindow&) const = default;
};

// ISO form of a window time: "T" between date and time, microseconds only when not zero.
QString level_window_time(DateTime t);

struct LoadedLevelWindows {
    std::vector<LevelActiveWindow> windows;
    int unreadable = 0;  // elements dropped because a time in them could not be read
};

// Parses the stored list and reconciles it with the level-training flag at `now`. Text that is
// not JSON, or not an array, gives an empty list; an element without a start, with an end before
// its start, or with a time that cannot be read is dropped alone.
LoadedLevelWindows load_level_windows(const QString& stored, bool level_based_training, DateTime now);

// The stored JSON text: one line, ", " and ": " separators, an open end as null.
QString level_windows_json(const std::vector<LevelActiveWindow>& windows);

// The stored balance origin, or the larger of 0.01 and `balance` when it is unreadable, not
// finite or not positive.
double level_balance_origin_from(const QString& stored, double balance);

// The windows read once as times, for testing many trades in one pass; an unreadable one is left
// out.
class ParsedLevelWindows {
public:
    explicit ParsedLevelWindows(const std::vector<LevelActiveWindow>& windows);
    // True when one window holds both times (bounds included); an open window reaches to `now`.
    bool contains(DateTime opened, DateTime closed, DateTime now) const;

private:
    // Sorted by start; for the first k spans, whether one is open and the latest closed end, so
    // a test is one binary search whatever the number of windows.
    std::vector<DateTime> _starts;
    std::vector<bool> _any_open;
    std::vector<std::optional<DateTime>> _latest_end;
};

// Whether the closed trade counts for the level: not tagged out (or, untagged, made in the
// "level" or "challenge" practice mode), with both wall-clock times inside one window and the
// close not before the open.
bool level_trade_in_active_window(const ClosedTradeRecord& trade, const ParsedLevelWindows& windows, DateTime now);

}  // namespace tessaro
