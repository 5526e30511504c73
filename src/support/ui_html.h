#pragma once
// The HTML translator: the visible words of an HTML text (text nodes and the aria-label, title
// and placeholder attributes) are translated and its markup is kept as written; the Vietnamese
// language mark of the root element becomes English and report scripts get their English labels.

#include <QString>
#include <QVariant>

#include <cstdint>

namespace tessaro {

// HTML passes nested through ui_text (a text node that decodes to markup again) stop at this
// depth: deeper markup is left as text.
inline constexpr int UI_HTML_MAX_NESTING = 8;

// `report` sends visible text to ui_report_text instead of ui_text.
QString ui_html(const QString& value, bool report = false);
QVariant ui_html(const QVariant& value, bool report = false);

namespace detail {
// Text nodes translated by the ui_html passes of the calling thread, and the translator calls
// they took (at most two each: the translator of the pass, then the report translator).
struct UiHtmlCounts {
    std::uint64_t text_nodes = 0;
    std::uint64_t translator_calls = 0;
};
UiHtmlCounts ui_html_counts();
}  // namespace detail

}  // namespace tessaro
