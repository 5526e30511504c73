#pragma once
// The practice mode texts and the reaction styles of BUY and SELL shared by the training files.

namespace tessaro::detail {

inline constexpr const char* TRAINING_EASY = "Dễ";
inline constexpr const char* TRAINING_MEDIUM = "Trung bình";
inline constexpr const char* TRAINING_HARD = "Khó";

inline constexpr const char* REACTION_BUY_QSS =
    "QPushButton#buy { background-color: #00796B; color: #FFFFFF; font-weight: bold; border: none; border-radius: 3px; }"
    "QPushButton#buy:hover { background-color: #00695C; }";
inline constexpr const char* REACTION_SELL_QSS =
    "QPushButton#sell { background-color: #C62828; color: #FFFFFF; font-weight: bold; border: none; border-radius: 3px; }"
    "QPushButton#sell:hover { background-color: #B71C1C; }";

}  // namespace tessaro::detail
