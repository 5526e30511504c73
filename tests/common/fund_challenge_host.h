#pragma once
// An engine's window with a fund challenge running: 5 000 $ from 2024-03-01 09:00, daily loss
// 5 %, maximum loss 10 %, in settings of its own, and the master chart's replay time as the caller
// tells it.

#include "platform/ini/ini_file.h"
#include "trading/trading_host.h"

#include <functional>
#include <optional>
#include <utility>

namespace tessaro::test {

class FundChallengeHost : public NullTradingHost {
public:
    FundChallengeHost() {
        settings.ensure_section("FundChallenge");
        for (const auto& [key, value] : {std::pair{"enabled", "True"},
                                         {"package", "5,000 USD"},
                                         {"created_time", "2024-03-01T09:00:00"},
                                         {"daily_loss", "5"},
                                         {"max_drawdown", "10"}})
            settings.set("FundChallenge", key, value);
    }
    ini::IniFile settings;
    ini::IniFile* slot = &settings;
    std::function<std::optional<DateTime>()> replay_time;
    ini::IniFile* const* config_slot() const override { return &slot; }
    bool has_charts() const override { return bool(replay_time); }
    std::optional<DateTime> master_chart_time() const override {
        return replay_time ? replay_time() : std::nullopt;
    }
};

}  // namespace tessaro::test
