#pragma once
// Fakes for the fund-challenge tests: a main window with its settings and flags, the challenge's
// owner as the engine meets it (its failure handling), a
// counting settings writer and the master chart's replay time; an engine that records the forced
// liquidation and can be given a floating profit; and builders of challenge trades.

#include "trading/level_close_listener.h"
#include "support/clock.h"
#include "common/engine_desk.h"
#include "trading/challenge_referee.h"
#include "trading/trading_system.h"
#include "trading_fixtures.h"

#include <QStringList>

#include <optional>
#include <stdexcept>
#include <vector>

namespace tessaro::test {

class FakeChallengeHost : public FakeHost, public NullLevelCloseListener {
public:
    ini::IniFile file;
    bool suppress = false;
    bool resolving = false;
    std::vector<QString> failures;
    int saves = 0;
    // The settings as each save found them: "daily_start_balance|daily_start_date".
    QStringList saved_day_starts;
    // The master chart's replay time; absent before the first step or without a chart.
    std::optional<DateTime> replay_time;
    bool failure_raises = false;

    FakeChallengeHost() { settings = &file; }

    bool suppress_violation_check() const override { return suppress; }
    void save_config() override {
        ++saves;
        const QString section = QStringLiteral("FundChallenge");
        saved_day_starts << file.get(section, QStringLiteral("daily_start_balance")) + QLatin1Char('|') +
                                file.get(section, QStringLiteral("daily_start_date"));
    }
    std::optional<DateTime> master_chart_time() const override {
        if (replay_time_raises) throw std::runtime_error("chart time unreadable");
        return replay_time;
    }
    bool replay_time_raises = false;

    void set_fund(const char* key, const char* value) {
        file.ensure_section(QStringLiteral("FundChallenge"));
        file.set(QStringLiteral("FundChallenge"), QString::fromUtf8(key), QString::fromUtf8(value));
    }
};

// The challenge's owner as the engine meets it, with its resolving flag and the failures it was
// handed kept on the host.
class HostReferee final : public ChallengeReferee {
public:
    explicit HostReferee(FakeChallengeHost& host) : _host(host) {}
    void after_close(double) override {}
    void breach(const QString& reason) override {
        _host.failures.push_back(reason);
        if (_host.failure_raises) throw std::runtime_error("failure dialog broke");
    }
    bool resolving() const override { return _host.resolving; }

private:
    FakeChallengeHost& _host;
};

struct LiquidationCall {
    double bid = 0.0;
    double ask = 0.0;
    DateTime time;
    QString reason;
};

// The engine with the bulk close recorded and the floating profit steerable.
class ChallengeEngine : public TradingSystem {
public:
    using TradingSystem::TradingSystem;

    std::vector<LiquidationCall> liquidations;
    bool liquidation_raises = false;
    // When set, one valued row per entry (a null entry: a row without a net profit).
    std::optional<std::vector<std::optional<double>>> floating_rows;
    bool valuation_raises = false;

    ActionResult _fund_close_all_positions(double bid, double ask, DateTime close_time,
                                           const QString& close_reason) override {
        liquidations.push_back({bid, ask, close_time, close_reason});
        if (liquidation_raises) throw std::runtime_error("close failed");
        return ActionResult::success();
    }
    std::vector<UnrealizedRow> calculate_unrealized_profit() override {
        if (valuation_raises) throw std::runtime_error("valuation failed");
        if (!floating_rows) return TradingSystem::calculate_unrealized_profit();
        std::vector<UnrealizedRow> rows;
        for (const auto& net : *floating_rows) {
            UnrealizedRow row;
            row.net_profit = net;
            rows.push_back(row);
        }
        return rows;
    }
    void set_floating(double net) { floating_rows = std::vector<std::optional<double>>{net}; }
};

// A host with a running 5000 USD challenge (default limits), an engine whose
// challenge flag is on, and a pinned wall clock.
struct ChallengeDesk {
    FixedClock clock{at(2024, 3, 10, 9, 0, 0)};
    ScopedClock pinned{clock};
    FakeChallengeHost host;
    EngineDesk<ChallengeEngine> trading{QStringLiteral("XAUUSD"), nullptr, &host};
    ChallengeEngine& engine = trading.engine;
    HostReferee referee{host};

    explicit ChallengeDesk(const char* package = "5000 USD") {
        host.set_fund("enabled", "true");
        host.set_fund("package", package);
        engine.set_fund_challenge_enabled(true);
        engine.set_challenge_referee(&referee);
        engine.level_listener = &host;
    }
    void replay_at(std::optional<DateTime> time) { host.replay_time = time; }
};

// Puts a day start on the engine the way the settings load does, the challenge's flag and
// package kept (each none: null).
inline void set_day_start(TradingSystem& engine, const std::optional<double>& balance,
                          const std::optional<QDate>& date) {
    engine.load_fund_challenge(engine.fund_challenge_enabled(), engine.fund_challenge_package().value(), balance,
                               date);
}

// A closed challenge trade: tagged, closed on the wall clock at `real_close`.
inline ClosedTradeRecord fund_trade(std::optional<double> profit, std::optional<DateTime> real_close,
                                    const char* open_note = "([Fund]) Setup") {
    ClosedTradeRecord t;
    t.profit = profit;
    t.real_close_time = real_close;
    t.close_time = real_close;
    t.open_note = QString::fromUtf8(open_note);
    t.close_note = QString();
    return t;
}

}  // namespace tessaro::test
