#pragma once
// The fixed texts of the guided tour: one message per step, in tour order, and the texts the
// driver wraps around them.

#include <QString>
#include <QStringList>

namespace tessaro {

inline constexpr int GUIDE_STEP_COUNT = 26;
inline constexpr int GUIDE_VERSION = 3;

// The 26 step messages as HTML fragments: the bold heading, a break, the body in #cbd5e1.
QStringList guide_step_messages();
// What the tooltip shows for step `number` of `total`: the "BƯỚC n/N" header over the message.
QString guide_step_text(int number, int total, const QString& message);
// The completion message at the end of a tour (not yet translated).
QString guide_completion_html();

}  // namespace tessaro
