#pragma once
// How the boxes that close or cancel a challenge's orders name them: the practice centre's
// questions and the failed run's box.

#include <QString>

namespace tessaro {

// "3 vị thế mở và 1 lệnh chờ" / "3 open positions and 1 pending order": the kinds there are.
QString orders_phrase(int positions, int pending);
// The one of three texts that names what there is: positions and pending orders, positions only,
// or pending orders only.
QString for_kinds(int positions, int pending, const QString& both, const QString& positions_only,
                  const QString& pending_only);

}  // namespace tessaro
