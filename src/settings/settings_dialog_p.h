#pragma once
// Helpers shared by the dialog's tab builders.

#include "widgets/decimal_field.h"

#include <QString>

namespace tessaro::detail {

inline const QString SETTINGS = QStringLiteral("Settings");
// The spacing of every tab page's column.
inline constexpr int TAB_SPACING = 15;

// The exchange rate, units of the display currency for a dollar. Rates of three decimals are usual
// ("7.245" yuan), so a text of one to three digits, a mark and three digits is refused as it
// may as well be a thousand times more ("25.000" dong).
inline constexpr DecimalRange RATE_RANGE{0.000001, 9999999, 6, true};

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
