#pragma once
// The deposit, withdrawal and profit totals the settings file keeps, as a start reads them: a
// total no session writes there (beyond the magnitude of any amount, a deposit or withdrawal
// total below 0) was damaged or edited by hand; the start takes 0 for it, and the window keeps
// the file aside and tells the trader.

#include "platform/ini/ini_file.h"
#include "support/refused_value.h"

#include <vector>

namespace tessaro {

// The refused totals of `settings` ("[Funding] total_deposited", ...), in the order they are read.
std::vector<RefusedValue> refused_funding_totals(const ini::IniFile& settings);

}  // namespace tessaro
