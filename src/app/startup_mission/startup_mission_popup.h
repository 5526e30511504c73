#pragma once
// The start-up mission popup: the greeting of a run, with the fund challenge's figures against
// its limits, or the previous session and the recorded totals for free and reaction practice.
// Its look is fixed and does not follow the colour theme.

#include "app/usage_journal/usage_journal.h"

#include <QDialog>

#include <memory>
#include <optional>

namespace tessaro {

inline constexpr int STARTUP_MISSION_MIN_WIDTH = 650;
inline constexpr int STARTUP_MISSION_MAX_WIDTH = 760;

// "CHALLENGE ĐANG TIẾP TỤC": the package, the five rows of figures and today's objective.
std::unique_ptr<QDialog> build_challenge_mission_popup(const ChallengeStartupFigures& figures, QWidget* parent);
// "CHÀO MỪNG TRỞ LẠI": the previous session's line when there is one, and the totals line.
std::unique_ptr<QDialog> build_free_mission_popup(const std::optional<UsageEntryFigures>& previous,
                                                  const UsageTotals& totals, QWidget* parent);

}  // namespace tessaro
