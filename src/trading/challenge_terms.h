#pragma once
// The terms of a fund challenge run as the settings dialog or the practice centre formed them:
// `[FundChallenge]` keys with their texts, in the order the owner writes them after `enabled`.

#include <QString>

#include <utility>
#include <vector>

namespace tessaro {

using ChallengeTerms = std::vector<std::pair<QString, QString>>;

}  // namespace tessaro
