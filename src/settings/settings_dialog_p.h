#pragma once
// Helpers shared by the dialog's tab builders.

#include <QString>

namespace tessaro::detail {

// Tab titles, group titles and button texts read "&" as a shortcut marker; doubled, the "&" of
// "Giao diện & Màu sắc" shows as written instead of underlining the next letter.
inline QString literal_ampersands(QString shown) { return shown.replace(QLatin1Char('&'), QStringLiteral("&&")); }

}  // namespace tessaro::detail
