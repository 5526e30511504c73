#pragma once
// Private helpers shared by the chart's source files.

#include <QString>

namespace tessaro::detail {

// The auto-Y button's style sheet on a background colour ("#4CAF50" automatic, "#f44336" manual).
inline QString auto_y_style(const QString& background) {
    return QStringLiteral("QPushButton {background-color: %1;color: white;border: none;font-weight: bold;"
                          "font-size: 10px;}")
        .arg(background);
}

}  // namespace tessaro::detail
