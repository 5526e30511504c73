// Stand-ins the practice centre needs of the fund-challenge flow area, which fills them.

#include "app/main_window.h"

#include "support/clock.h"

#include <cmath>

namespace tessaro {

std::pair<bool, QString> VavororeZiz::is_fund_challenge_locked() {
    if (!fund_lock_until) return {false, QString()};
    const double seconds = DateTime::seconds_between(*fund_lock_until, program_clock().now());
    if (seconds <= 0) return {false, QString()};
    const long long minutes = static_cast<long long>(std::floor(seconds / 60.0)) + 1;
    return {true, QStringLiteral("Đang khóa (%1 phút còn lại)").arg(minutes)};
}

void VavororeZiz::show_fund_challenge_history(QWidget* /*owner*/) {}

}  // namespace tessaro
