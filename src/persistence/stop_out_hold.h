#pragma once
// The stop-out's hold as both stored files of a data file keep it beside the account: a list of
// the parts of the account a restore could not bring back (see TradingDesk::hold_stop_out_for),
// written only while the hold lasts, so that a file without it holds nothing back.

#include "support/json.h"

#include <QString>

#include <optional>
#include <vector>

namespace tessaro {

inline constexpr const char* STOP_OUT_HOLD_KEY = "stop_out_held_for";
// The part a hold key that could not be read stands for: the account lacked something it named,
// and nobody can tell what.
inline constexpr const char* STOP_OUT_HOLD_UNKNOWN_PART = "unknown";

json::Value stop_out_hold_json(const std::vector<QString>& missing_parts, json::Allocator& allocator);
// The parts a stored value names; none for a value that is no list of texts.
std::optional<std::vector<QString>> stop_out_hold_parts(const json::Value& value);

}  // namespace tessaro
