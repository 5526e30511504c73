#pragma once
// Character references of HTML text: decoding as an HTML5 parser decodes them in text, and the
// two escaping forms used when text or an attribute value is written back into markup.

#include <QString>
#include <QStringView>

namespace tessaro::html {

// Decodes named references (the legacy names that need no closing ";" included) and decimal and
// hexadecimal numeric references; a "&" that starts no reference stays a plain "&".
QString unescape(QStringView text);

// "&", "<", ">" become "&amp;", "&lt;", "&gt;"; with `quote` also '"' and "'" become "&quot;" and
// "&#x27;".
QString escape(QStringView text, bool quote);

}  // namespace tessaro::html
