#pragma once
// The roadmap's per-profile texts: the focus line, the goals and the unlocks of each level, in
// the interface language. Any profile outside "FOUNDATION", "DISCIPLINED" and "PRO" reads the
// "DISCIPLINED" table; a level that its table lacks gives the fallback.

#include <QString>
#include <QStringList>

namespace tessaro::roadmap {

QString focus_line(const QString& profile, long long level);
QStringList goal_items(const QString& profile, long long level);
QStringList unlock_items(const QString& profile, long long level);

}  // namespace tessaro::roadmap
