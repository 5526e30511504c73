#pragma once
// What the trader is told when a save of their data fails: one popup per cause (SaveFailures
// decides when a cause is new and logs it), naming what was not saved, why, and that the next
// save tries again; the strategy library's own box answers every failed save action.

#include "persistence/save_failures.h"

#include <QString>

#include <optional>

namespace tessaro {

struct SaveNotice {
    QString title;
    QString text;
};

// Records the failed save of `target` with `cause` (the error's text) in `failures` and gives
// the popup to show, in the program's language. Absent when this cause was told already since
// the target last saved well, for the strategy library (strategy_save_box answers its action),
// and during the close (`for_close`: the close asks the trader itself and has no later save to
// promise).
std::optional<SaveNotice> failed_save_notice(SaveFailures& failures, SaveTarget target, const QString& cause,
                                             bool for_close);

// The box a failed save of the strategy library answers its save action with.
SaveNotice strategy_save_box(const QString& cause);

}  // namespace tessaro
