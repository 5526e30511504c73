#pragma once
// What the history tables need of the program around them: whether the replay runs (the tables
// then follow it at their own pace), the theme their colours must read on, the settings that keep
// the column choice, the shared display converter, the lot text of the positions table and the
// replay's jump to a trade's close. The window's adapter answers every
// member; tests and tools start from NullHistoryPanelServices.

#include "platform/base/number_format.h"
#include "trading/currency_converter.h"

#include <QString>

namespace tessaro {

struct Theme;

namespace ini {
class IniFile;
}  // namespace ini

class HistoryPanelServices {
public:
    virtual ~HistoryPanelServices() = default;
    // The master chart's replay runs; no chart counts as not replaying.
    virtual bool master_chart_replaying() const = 0;
    // The theme in force, whose table ground the loss red and profit green must read on; none:
    // the table's own palette.
    virtual const Theme* theme() const = 0;
    // The settings object: [UI] history_columns_visible and the challenge capital. May be null.
    virtual ini::IniFile* settings() = 0;
    // Writes the settings to settings.ini.
    virtual void save_settings() = 0;
    // The shared display converter; the window makes it from the settings when it has none.
    virtual const CurrencyConverter& converter() = 0;
    // A lot as the positions table writes it (the mini-lot rule).
    virtual QString format_lot_size(double lot) const = 0;
    // The row menu's review: the replay moves to the close of the trade right-clicked, its
    // close-time cell as the row showed it then (rows move while the menu and its question are
    // open: the history lists the newest first, and the running replay books).
    virtual void view_trade_history_chart(const QString& close_time_text) = 0;
};

// Tables outside the window: no replay, no theme or settings, a USD converter, lots with two decimals, and
// a review that goes nowhere.
class NullHistoryPanelServices : public HistoryPanelServices {
public:
    bool master_chart_replaying() const override { return false; }
    const Theme* theme() const override { return nullptr; }
    ini::IniFile* settings() override { return nullptr; }
    void save_settings() override {}
    const CurrencyConverter& converter() override { return _usd; }
    QString format_lot_size(double lot) const override { return fixed_point_text(lot, 2); }
    void view_trade_history_chart(const QString&) override {}

private:
    CurrencyConverter _usd;
};

}  // namespace tessaro
