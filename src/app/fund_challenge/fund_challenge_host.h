#pragma once
// What the fund-challenge heads-up bar reads of the main window and asks of it: the defaults are
// what the bar does when the window lacks the member (tests pass fakes, the program passes the
// window's adapter).

#include "trading/fund_challenge.h"

#include <optional>

namespace tessaro {

namespace ini {
class IniFile;
}
class CurrencyConverter;
class VavororeZiz;
struct Theme;

class FundChallengeHost {
public:
    virtual ~FundChallengeHost() = default;
    virtual bool fund_challenge_enabled() const { return false; }
    // The one settings object; null when the window has none.
    virtual ini::IniFile* config() const { return nullptr; }
    // The shared display-currency converter; null when the window has none.
    virtual const CurrencyConverter* converter() const { return nullptr; }
    // The engine's live status; absent without an engine. May throw.
    virtual std::optional<FundChallengeStatus> current_fund_challenge_status() { return std::nullopt; }
    // The engine's challenge summary (a walk over the whole trade history); absent without an
    // engine. May throw.
    virtual std::optional<FundChallengeMetrics> fund_challenge_metrics() { return std::nullopt; }
    // The window's current theme; null when it has none yet.
    virtual const Theme* theme() const { return nullptr; }
    // Opens the fund-challenge info dialog. May throw.
    virtual void show_fund_challenge_info() {}
};

// The adapter over the main window.
class WindowFundChallengeHost final : public FundChallengeHost {
public:
    explicit WindowFundChallengeHost(VavororeZiz& window) : _window(window) {}
    bool fund_challenge_enabled() const override;
    ini::IniFile* config() const override;
    const CurrencyConverter* converter() const override;
    std::optional<FundChallengeStatus> current_fund_challenge_status() override;
    std::optional<FundChallengeMetrics> fund_challenge_metrics() override;
    const Theme* theme() const override;
    void show_fund_challenge_info() override;

private:
    VavororeZiz& _window;
};

}  // namespace tessaro
