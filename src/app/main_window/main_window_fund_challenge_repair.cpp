// What a restore finds of a fund challenge that is no longer running: its pending orders, which
// a kill between the switch off on disk and their cancel on disk left waiting, go before the
// replay steps on, so that none fills into the practice account; the trader is told.

#include "app/main_window.h"
#include "chart/chart_widget.h"
#include "chart/pending_order.h"
#include "platform/base/core_log.h"
#include "support/ui_text.h"

#include <algorithm>

namespace tessaro {

void VavororeZiz::_cancel_stranded_challenge_orders() {
    if (!challenge || challenge->running() || charts.empty() || !charts.front()) return;
    ChartWidget* master = charts.front();
    const auto stranded = [&] {
        const std::vector<PendingOrder>& orders = master->pending_orders();
        return std::find_if(orders.begin(), orders.end(), [](const PendingOrder& o) { return o.fund_challenge.value_or(false); });
    };
    // Each cancel takes an order's pair with it; the bound keeps a cancel that fails from looping.
    int cancelled = 0;
    for (size_t tries = master->pending_orders().size(); tries > 0; --tries) {
        const auto found = stranded();
        if (found == master->pending_orders().end()) break;
        cancel_pending_order(int(found - master->pending_orders().begin()));
        ++cancelled;
    }
    if (cancelled == 0) return;
    if (stranded() != master->pending_orders().end())
        write_core_line(QStringLiteral("Pending orders of a stopped challenge could not all be cancelled"));
    show_popup(ui_text("Challenge đã tắt nhưng còn lệnh chờ của Challenge. Các lệnh chờ này đã được hủy; tài khoản "
                       "luyện tập không đổi."));
}

}  // namespace tessaro
