/*
 * Checks a stop-loss or take-profit against the current quote and words the refusal, or words the
 * same rule for an order yet to fill, where no price is compared.
 */
#include "trading/level_sides.h"

namespace tessaro {

QString level_refusal(double price, bool take_profit, bool buy, const std::optional<double>& bid,
                      const std::optional<double>& ask) {
    // Written as a negation so that NaN, which fails every comparison, is refused along with zero
    // and negative prices.
    if (!(price > 0.0)) return QString::fromUtf8("Giá SL/TP phải là số dương.");
    // Equality is refused too: at a bid of 100.0 a buy's stop at 100.0 fails and one at 99.9
    // passes.
    if (buy && bid && *bid > 0) {
        if (!take_profit && price >= *bid) return QString::fromUtf8("Dừng lỗ của lệnh BUY phải thấp hơn giá Bid hiện tại.");
        if (take_profit && price <= *bid) return QString::fromUtf8("Chốt lời của lệnh BUY phải cao hơn giá Bid hiện tại.");
    }
    if (!buy && ask && *ask > 0) {
        if (!take_profit && price <= *ask) return QString::fromUtf8("Dừng lỗ của lệnh SELL phải cao hơn giá Ask hiện tại.");
        if (take_profit && price >= *ask) return QString::fromUtf8("Chốt lời của lệnh SELL phải thấp hơn giá Ask hiện tại.");
    }
    return {};
}

QString level_rule_at_fill(bool take_profit, bool buy) {
    if (buy)
        return take_profit ? QString::fromUtf8("Chốt lời của lệnh BUY phải cao hơn giá Bid lúc khớp lệnh.")
                           : QString::fromUtf8("Dừng lỗ của lệnh BUY phải thấp hơn giá Bid lúc khớp lệnh.");
    return take_profit ? QString::fromUtf8("Chốt lời của lệnh SELL phải thấp hơn giá Ask lúc khớp lệnh.")
                       : QString::fromUtf8("Dừng lỗ của lệnh SELL phải cao hơn giá Ask lúc khớp lệnh.");
}

}  // namespace tessaro
