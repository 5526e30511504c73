#pragma once
// The training-centre button's mode border, which the account bar's restyle of the same button
// keeps by appending it to its own rules; the level refusal's popup cause.

#include <QString>

namespace tessaro {

class VavororeZiz;

QString training_manager_mode_border(const VavororeZiz& window);

// The cause of the popup that refuses an order at a level that opens no position: it closes once
// level training is off or the level opens positions.
inline constexpr const char* LEVEL_ENTRY_REFUSAL_CAUSE = "level-entry-refusal";

}  // namespace tessaro
