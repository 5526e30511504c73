#pragma once
// The general translator of the English layer and its small family. Code writes its texts in
// Vietnamese and passes them through these functions where they are shown; with the interface
// language "vi" every function returns its input, with "en" the English text where the
// catalogue has one. Values that are not texts come back unchanged. Safe from any thread: the
// tables are read-only.

#include "support/ui_catalogue.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

namespace tessaro {

QString ui_text(const QString& value);
inline QString ui_text(const char* value) { return ui_text(QString::fromUtf8(value)); }
// A text variant is translated; any other value is returned as it is.
QVariant ui_text(const QVariant& value);

// The marks of the user's own data inside a text: the Unicode isolates FSI and PDI, which show
// nothing and keep the run's writing direction its own.
inline constexpr char16_t UI_DATA_OPEN = 0x2068;
inline constexpr char16_t UI_DATA_CLOSE = 0x2069;

// Marks `value` as the user's own data (a path, a file name, a note, a symbol or a strategy name)
// inside a text that is translated, now or later: every translator of the English layer leaves
// the marked run as it is, however often the text passes through them (the popup service and
// the widget pass translate what they show again). With the Vietnamese interface nothing is
// translated and `value` comes back unmarked.
QString ui_data(const QString& value);

// `english` when the interface language is "en", else `vietnamese`; neither is translated.
QString ui_choice(const QString& vietnamese, const QString& english);
inline QString ui_choice(const char* vietnamese, const char* english) {
    return ui_choice(QString::fromUtf8(vietnamese), QString::fromUtf8(english));
}
QVariant ui_choice(const QVariant& vietnamese, const QVariant& english);

// ui_text of each element, in order, as a new list.
QStringList ui_text_list(const QStringList& values);
QVariantList ui_text_list(const QVariantList& values);

// The notes the program itself writes on trades ("Đóng do ..." and the " | " separated tags).
QString ui_system_note(const QString& value);
inline QString ui_system_note(const char* value) { return ui_system_note(QString::fromUtf8(value)); }
QVariant ui_system_note(const QVariant& value);

// The pre-filter before a full match: true when every hint word of the pattern occurs in `value`.
bool _ui_pattern_can_match(const detail::UiPattern& pattern, const QString& value);

}  // namespace tessaro
