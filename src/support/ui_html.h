#pragma once
// The HTML translator: the visible words of an HTML text (text nodes and the aria-label, title
// and placeholder attributes) are translated and its markup is kept as written; the Vietnamese
// language mark of the root element becomes English and report scripts get their English labels.

#include <QString>
#include <QVariant>

namespace tessaro {

// HTML passes nested through ui_text (a text node that decodes to markup again) stop at this
// depth: deeper markup is left as text.
inline constexpr int UI_HTML_MAX_NESTING = 8;

// `report` sends visible text to ui_report_text instead of ui_text.
QString ui_html(const QString& value, bool report = false);
QVariant ui_html(const QVariant& value, bool report = false);

}  // namespace tessaro
