#pragma once
// Helpers shared by the dialog's tab builders.

#include <QString>

namespace tessaro::detail {

inline const QString SETTINGS = QStringLiteral("Settings");
// The spacing of every tab page's column.
inline constexpr int TAB_SPACING = 15;

// The leverage choices, in the order the box lists them.
inline constexpr const char* LEVERAGE_CHOICES[] = {"1",   "3",    "5",    "10",   "50",   "100",
                                                   "200", "500",  "1000", "2000", "5000", "10000"};

// The practice difficulties, as `training_mode` names them.
inline constexpr const char* MODE_NORMAL = "Bình thường";
inline constexpr const char* MODE_EASY = "Dễ";
inline constexpr const char* MODE_MEDIUM = "Trung bình";
inline constexpr const char* MODE_HARD = "Khó";

// Tab titles, group titles and button texts read "&" as a shortcut marker; doubled, the "&" of
// "Giao diện & Màu sắc" shows as written instead of underlining the next letter.
inline QString literal_ampersands(QString shown) { return shown.replace(QLatin1Char('&'), QStringLiteral("&&")); }

}  // namespace tessaro::detail
