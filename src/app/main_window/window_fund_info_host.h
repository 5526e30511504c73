#pragma once
// The main window as the fund-challenge info dialog's host: the theme, the converter and the
// engine's equity history.

#include "app/fund_challenge_info/fund_challenge_info_dialog.h"
#include "app/main_window.h"
#include "trading/currency_converter.h"
#include "trading/trading_desk.h"

namespace tessaro {

class WindowFundInfoHost final : public FundChallengeInfoHost {
public:
    explicit WindowFundInfoHost(VavororeZiz& window) : _window(window) {}
    const Theme* theme() const override { return _window.current_theme(); }
    const CurrencyConverter* converter() const override { return _window.currency_converter().get(); }
    std::optional<std::vector<EquityHistoryPoint>> equity_chart_history() override {
        if (!_window.engine()) return std::nullopt;
        return _window.trading_desk()->get_equity_chart_history();
    }

private:
    VavororeZiz& _window;
};

}  // namespace tessaro
