#pragma once
// What the positions table needs of the program around it: whether the replay is in skip mode,
// the master chart's pending orders, the shared display converter and lot text, the
// settings that keep the column choice, and the trading actions behind its row buttons and cells
// (closing, cancelling and the editing dialogs stay with the window, which knows the charts and
// the level rules). The window's adapter answers every member; tests and tools start from
// NullPositionsPanelServices.

#include "chart/pending_order.h"
#include "platform/base/number_format.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

class QPoint;

namespace tessaro {

class CurrencyConverter;

namespace ini {
class IniFile;
}  // namespace ini

class PositionsPanelServices {
public:
    virtual ~PositionsPanelServices() = default;
    // In skip mode the replay runs without showing anything: no refresh at all.
    virtual bool skip_ui_update() const = 0;
    // Whether the replay stands where open positions can be valued (ticks and a master chart with a
    // replay time); otherwise the rows show no profit.
    virtual bool can_value() const = 0;
    // The master chart's pending orders, listed below the positions.
    virtual const std::vector<PendingOrder>& pending_orders() const = 0;
    // The shared display converter; none: amounts with two decimals.
    virtual const CurrencyConverter* converter() const = 0;
    // A lot as the order strip writes it (the mini-lot rule).
    virtual QString format_lot_size(double lot) const = 0;
    // The settings object: [UI] positions_columns_visible. May be null.
    virtual ini::IniFile* settings() = 0;
    // Writes the settings to settings.ini.
    virtual void save_settings() = 0;

    // ---- what the row buttons and cells ask for ----
    // Close: the position the row showed, by its trade id (found again where it is now), else at
    // `index`.
    virtual void close_position(int index, const std::optional<QString>& trade_id) = 0;
    virtual void close_all_positions() = 0;
    // Cancel: the pending order with this record identity, if it still waits.
    virtual void cancel_pending_order(uint64_t identity) = 0;
    // The Trailing SL button of the open position now at `index`.
    virtual void show_trailing_sl_dialog(int index) = 0;
    // A right click in the table (`pos` in viewport coordinates): the stop-loss and take-profit
    // editor where it fell on one of their cells.
    virtual void show_sl_tp_context_menu(const QPoint& pos) = 0;
};

// A table outside the window: never in skip mode, valued whenever asked, no
// pending orders, amounts and lots with two decimals, no settings, and buttons that do nothing.
class NullPositionsPanelServices : public PositionsPanelServices {
public:
    bool skip_ui_update() const override { return false; }
    bool can_value() const override { return true; }
    const std::vector<PendingOrder>& pending_orders() const override { return _none; }
    const CurrencyConverter* converter() const override { return nullptr; }
    QString format_lot_size(double lot) const override { return fixed_point_text(lot, 2); }
    ini::IniFile* settings() override { return nullptr; }
    void save_settings() override {}
    void close_position(int, const std::optional<QString>&) override {}
    void close_all_positions() override {}
    void cancel_pending_order(uint64_t) override {}
    void show_trailing_sl_dialog(int) override {}
    void show_sl_tp_context_menu(const QPoint&) override {}

private:
    std::vector<PendingOrder> _none;
};

}  // namespace tessaro
