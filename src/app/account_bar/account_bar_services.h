#pragma once
// What the account bar needs of the program around it: the theme and the wallet's mode its cards
// are coloured by, the settings and the shared display converter, the speaker of the margin
// warning, and the window's own steps around a refresh (the order buttons' quotes, the stop-out,
// and the controls of the trade strip that take the bar's palette). The window's adapter answers
// every member; tests and tools start from NullAccountBarServices.

#include "app/account_bar/account_figures.h"
#include "support/datetime.h"
#include "trading/currency_converter.h"

#include <functional>
#include <memory>
#include <optional>

namespace tessaro {

class SoundManager;
struct Theme;

namespace ini {
class IniFile;
}  // namespace ini

class AccountBarServices {
public:
    virtual ~AccountBarServices() = default;
    // The theme in force; none reads as the default theme.
    virtual const Theme* theme() const = 0;
    // The wallet's fund-challenge colours are in force.
    virtual bool wallet_challenge_mode() const = 0;
    // The settings object ([FundChallenge] and the account's own keys). May be null.
    virtual const ini::IniFile* settings() const = 0;
    // The shared display converter; the window makes it from the settings when it has none. Held
    // for the whole refresh, as a stop-out's box may outlast a converter the settings replace.
    virtual std::shared_ptr<const CurrencyConverter> converter() = 0;
    // In skip mode the replay runs without showing anything: the cards stand still.
    virtual bool skip_ui_update() const = 0;
    // The order buttons show the quote of the chart the trader activated last, with every
    // refresh of the cards (the account itself is valued at the desk's quote, the master's).
    virtual void show_order_quotes() = 0;
    // Whether the margin warning may act, and the stop-out the desk judges at each tick (not while a saved session is being
    // restored, the start-up fell back to its safe mode, or a restore that lacked part of the
    // account waits for the trader to play on).
    virtual bool risk_actions_enabled() const = 0;
    // The speaker of the margin warning; may be null.
    virtual SoundManager* sound() = 0;
    // The controls of the trade strip the window keeps (the lot box, the wallet, the training
    // button) take the bar's palette with every refresh of the cards.
    virtual void style_trade_controls() = 0;
};

// A bar outside the window: the default theme, the normal wallet, no settings, a USD converter,
// never in skip mode, no order buttons, risk actions on, no speaker and no controls.
class NullAccountBarServices : public AccountBarServices {
public:
    const Theme* theme() const override { return nullptr; }
    bool wallet_challenge_mode() const override { return false; }
    const ini::IniFile* settings() const override { return nullptr; }
    std::shared_ptr<const CurrencyConverter> converter() override { return _usd; }
    bool skip_ui_update() const override { return false; }
    void show_order_quotes() override {}
    bool risk_actions_enabled() const override { return true; }
    SoundManager* sound() override { return nullptr; }
    void style_trade_controls() override {}

private:
    std::shared_ptr<const CurrencyConverter> _usd = std::make_shared<CurrencyConverter>();
};

}  // namespace tessaro
