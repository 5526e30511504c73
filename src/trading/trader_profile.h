#pragma once
// The trader profile as every rule reads it (the level rules, the missions, the drawdown limits,
// the deposit ladder, the order's risk budget and the settings writer): one rule for a trader who
// has chosen none.

#include "trading/constants.h"

#include <QString>

#include <optional>

namespace tessaro {

// A trader who has chosen no profile (none stored, or an empty one) trains as
// DEFAULT_TRADER_PROFILE, whose first levels set no drawdown limit; a profile that is set is taken
// as it stands.
inline QString level_profile_or_default(const std::optional<QString>& profile) {
    if (!profile || profile->isEmpty()) return QString::fromLatin1(DEFAULT_TRADER_PROFILE);
    return *profile;
}

}  // namespace tessaro
