#pragma once
// The interface language switch, set once at start from the settings ("vi" or "en"). Every
// translation function reads it; it does not change while windows are shown.

#include <QString>

namespace tessaro {

// "vi" or "en".
QString ui_language();
// Any value other than "vi" or "en" (after lower-casing) sets "vi".
void set_ui_language(const QString& language);
inline bool ui_is_english() { return ui_language() == QLatin1String("en"); }

}  // namespace tessaro
