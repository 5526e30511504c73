#pragma once
// The practice mode texts shared by the training files.

namespace tessaro::detail {

inline constexpr const char* TRAINING_EASY = "Dễ";
inline constexpr const char* TRAINING_MEDIUM = "Trung bình";
inline constexpr const char* TRAINING_HARD = "Khó";
// The trade window's wait, as the reaction timer shows it and BUY's and SELL's tooltips name it.
inline constexpr const char* REACTION_WAIT = "CHỜ...";
// Play's, BUY's and SELL's tooltip while the level waits for its start.
inline constexpr const char* LEVEL_NOT_STARTED_VI = "🔒 Chưa bắt đầu Level · bấm để xem hướng dẫn chọn ngày";
inline constexpr const char* LEVEL_NOT_STARTED_EN = "🔒 Level not started · click for start-date instructions";

}  // namespace tessaro::detail
