#pragma once
// Helpers shared by the dialog's tab builders.

#include <QString>

namespace tessaro::detail {

inline const QString SETTINGS = QStringLiteral("Settings");
// The spacing of every tab page's column.
inline constexpr int TAB_SPACING = 15;

// Tab titles, group titles and button texts read "&" as a shortcut marker; doubled, the "&" of
// "Giao diện & Màu sắc" shows as written instead of underlining the next letter.
inline QString literal_ampersands(QString shown) { return shown.replace(QLatin1Char('&'), QStringLiteral("&&")); }

}  // namespace tessaro::detail
