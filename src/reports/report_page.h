#pragma once
// The fixed texts of the master report page: the head (style sheet, title, chart library slot,
// offline chart fallback, opening of the page shell), the navigation sidebar and the reading
// guide with its footer.

#include "support/datetime.h"

#include <QString>

namespace tessaro {

// Where the chart library goes: an HTML comment, which the language pass copies unchanged, so
// the library text is put in after that pass and never read by the translator.
inline constexpr const char* REPORT_CHART_LIBRARY_SLOT = "<!--TESSARO_CHARTJS-->";

// From the end of the `html` start tag's `lang` value to the opening of the page shell.
const QString& master_report_head();
// The sidebar, ending with the opening tag of the content column.
const QString& master_report_chrome();
// The reading guide, the footer with `now` as "dd/mm/YYYY HH:MM", and the sidebar highlighter.
QString master_report_methodology(DateTime now);

}  // namespace tessaro
