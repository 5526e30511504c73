#pragma once
// The saved indicator list as JSON: one object per entry, keys in their order, whole numbers
// without a fraction, reals as reals, `params` as a nested object.

#include "indicators/ordered_config.h"

#include <string>
#include <string_view>
#include <vector>

namespace tessaro::indicators {

// Fails with tessaro::Error for a value JSON cannot hold (a colour object, say).
std::string saved_indicators_to_json(const std::vector<OrderedConfig>& list);
// Fails with tessaro::Error for text that is not JSON, or a list or entry of another kind.
std::vector<OrderedConfig> saved_indicators_from_json(std::string_view text);

}  // namespace tessaro::indicators
