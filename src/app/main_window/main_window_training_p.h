#pragma once
// The practice mode texts shared by the training files.

namespace tessaro::detail {

inline constexpr const char* TRAINING_EASY = "Dễ";
inline constexpr const char* TRAINING_MEDIUM = "Trung bình";
inline constexpr const char* TRAINING_HARD = "Khó";
// The trade window's wait, as the reaction timer shows it and BUY's and SELL's tooltips name it.
inline constexpr const char* REACTION_WAIT = "CHỜ...";

}  // namespace tessaro::detail
