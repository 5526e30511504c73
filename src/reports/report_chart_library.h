#pragma once
// The chart library the HTML reports write inline: the bundled copy, checked by the build.

#include <QString>

namespace tessaro {

// The library's script text (it defines the global `Chart`).
const QString& bundled_chart_library();

}  // namespace tessaro
