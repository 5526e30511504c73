#pragma once
// Private helpers shared by the chart's source files.

#include "platform/frame/frame.h"
#include "support/datetime.h"

#include <QColor>
#include <QPushButton>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace tessaro::detail {

// The auto-Y button's style sheet on a background colour ("#4CAF50" automatic, "#f44336" manual).
inline QString auto_y_style(const QString& background) {
    return QStringLiteral("QPushButton {background-color: %1;color: white;border: none;font-weight: bold;"
                          "font-size: 10px;}")
        .arg(background);
}

// The auto-Y button's colour: the auto green's nearest shade on which its white bold letter reads,
// or the manual red, which reads as it is.
QString auto_y_colour(bool automatic);

// A frame that is there and has rows.
inline bool has_rows(const frame::FramePtr& frame) { return frame && frame->height() > 0; }
// A column as 64-bit floats, rows `from` .. `from + count` (all when count is negative).
std::vector<double> column_doubles(const frame::Column& column, int64_t from = 0, int64_t count = -1);
// The time of one row of a time column; absent for a null or a value outside the calendar.
std::optional<DateTime> frame_time_at(const frame::Column& column, int64_t row);
// The smallest `low` and the largest `high` of a frame; NaN when either column holds one.
std::pair<double, double> low_high_extent(const frame::Frame& frame);
// A chart colour text (name, #rrggbb, one-letter code); fails with tessaro::Error when the
// plot cannot read it.
QColor chart_color(const QString& text);
// "#ffffff", "white" or "w" in any letter case: up wicks of such a colour are drawn black.
bool is_white_text(const QString& text);

// The auto-Y button's look once the mode has changed: "A" on green (automatic) or "N" on red
// (manual), with a 13 px font.
void set_auto_y_look(QPushButton* button, bool automatic);

}  // namespace tessaro::detail
