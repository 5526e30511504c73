#pragma once
// What the fund-challenge heads-up bar reads of the main window and asks of it, which the
// window's adapter (beside the window) answers in full; tests start their fakes from
// NullFundChallengeHost.

#include "trading/fund_challenge.h"

#include <optional>

namespace tessaro {

namespace ini {
class IniFile;
}
class CurrencyConverter;
struct Theme;

class FundChallengeHost {
public:
    virtual ~FundChallengeHost() = default;
    virtual bool fund_challenge_enabled() const = 0;
    // The one settings object; null when the window has none.
    virtual ini::IniFile* config() const = 0;
    // The shared display-currency converter; null when the window has none.
    virtual const CurrencyConverter* converter() const = 0;
    // The engine's live status; absent without an engine. May throw.
    virtual std::optional<FundChallengeStatus> current_fund_challenge_status() = 0;
    // The engine's challenge summary (a walk over the whole trade history); absent without an
    // engine. May throw.
    virtual std::optional<FundChallengeMetrics> fund_challenge_metrics() = 0;
    // The window's current theme; null when it has none yet.
    virtual const Theme* theme() const = 0;
    // Opens the fund-challenge info dialog. May throw.
    virtual void show_fund_challenge_info() = 0;
};

// A bar without a window: no challenge, settings, converter, engine or theme; the info dialog
// opens nowhere.
class NullFundChallengeHost : public FundChallengeHost {
public:
    bool fund_challenge_enabled() const override { return false; }
    ini::IniFile* config() const override { return nullptr; }
    const CurrencyConverter* converter() const override { return nullptr; }
    std::optional<FundChallengeStatus> current_fund_challenge_status() override { return std::nullopt; }
    std::optional<FundChallengeMetrics> fund_challenge_metrics() override { return std::nullopt; }
    const Theme* theme() const override { return nullptr; }
    void show_fund_challenge_info() override {}
};

}  // namespace tessaro
