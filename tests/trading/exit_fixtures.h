#pragma once
// Fakes for the position-exit tests: a main window that records the reactions to a close and can
// be told to fail or to start a nested close-all, an engine whose margin-call hook is steerable,
// and a desk with a pinned clock and fills without slippage.

#include "common/engine_desk.h"
#include "order_fixtures.h"
#include "support/clock.h"
#include "trading/challenge_referee.h"
#include "trading/desk_reactions.h"
#include "trading/trading_desk.h"
#include "trading/trading_system.h"

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <tuple>
#include <vector>

namespace tessaro::test {

// The main window of the exit tests, which also stands for the fund challenge's owner: the
// engine hands it each close.
class FakeExitHost : public FakeOrderHost, public ChallengeReferee {
public:
    using FakeOrderHost::show_popup;

    struct TradeClosed {
        bool is_win;
        bool is_loss;
        double trade_profit;
        bool has_sl;
        bool suppressed;  // the violation flag when the call came
        bool operator==(const TradeClosed&) const = default;
    };

    std::vector<std::tuple<QString, QString, QString>> titled_popups;
    std::vector<QString> journaled_trade_ids;
    std::vector<TradeClosed> trades_closed;
    std::vector<double> fund_checks;
    bool journal_fails = false;
    bool trade_closed_fails = false;
    bool fund_check_fails = false;
    // Runs inside on_trade_closed, after it is recorded (a level reset closing everything...).
    std::function<void()> on_close;
    bool suppress_flag = false;
    std::vector<bool> suppress_writes;
    TradingSystem* engine = nullptr;
    std::function<bool(const ClosedTradeRecord&)> window_test;
    std::function<std::optional<QString>(const std::optional<LevelProgressMetrics>&)> violation_rule;
    mutable std::vector<std::optional<LevelProgressMetrics>> violation_queries;

    void show_popup(const QString& message, const QString& title, const QString& icon) override {
        titled_popups.emplace_back(message, title, icon);
    }
    void register_session_trade_close(ClosedTradeRecord& trade) override {
        if (journal_fails) throw std::runtime_error("journal full");
        journaled_trade_ids.push_back(trade.trade_id.value_or(QString()));
        trade.close_session_id = QStringLiteral("run-1");
        trade.close_practice_mode = QStringLiteral("free");
    }
    void on_trade_closed(bool is_win, bool is_loss, double trade_profit, bool has_sl) override {
        trades_closed.push_back({is_win, is_loss, trade_profit, has_sl, suppress_flag});
        if (trade_closed_fails) throw std::runtime_error("level bookkeeping failed");
        if (on_close) on_close();
    }
    void after_close(double trade_profit) override {
        fund_checks.push_back(trade_profit);
        if (fund_check_fails) throw std::runtime_error("challenge check failed");
    }
    void breach(const QString&) override {}
    bool resolving() const override { return false; }
    bool suppress_violation_check() const override { return suppress_flag; }
    void set_suppress_violation_check(bool on) override {
        suppress_flag = on;
        suppress_writes.push_back(on);
    }
    std::optional<QString> check_violation(const std::optional<LevelProgressMetrics>& metrics) const override {
        violation_queries.push_back(metrics);
        return violation_rule ? violation_rule(metrics) : std::nullopt;
    }
    const TradingSystem* trading_system() const override { return engine; }
    bool level_trade_in_active_window(const ClosedTradeRecord& trade) const override {
        return window_test ? window_test(trade) : true;
    }
};

// The engine the exit tests drive.
class ExitEngine : public TradingSystem {
public:
    using TradingSystem::TradingSystem;
};

// A replay time in the US session (16:00 UTC), where a fill may slip by a full 0.0001.
inline const DateTime EXIT_TIME = DateTime::from_fields(2024, 3, 5, 16, 0);
inline const DateTime EXIT_NOW = DateTime::from_fields(2024, 3, 5, 18, 0);

// An open position of the engine's symbol.
inline PositionRecord exit_position(const char* type, double price, double lot = 0.1, const char* trade_id = "") {
    PositionRecord pos = open_position(type, lot, price);
    pos.trade_id = QString::fromUtf8(trade_id);
    pos.open_time = DateTime::from_fields(2024, 3, 4, 9, 0);
    return pos;
}

// An account of 10 000 USD (XAUUSD unless told) with a main window, one chart and a sound
// service, a pinned clock and fills without slippage.
struct ExitDesk {
    explicit ExitDesk(bool with_main_window = true, const char* symbol = "XAUUSD") {
        host.sound_service = &sound;
        host.chart_list = {&chart};
        trading = std::make_unique<TradingDesk>(
            std::make_unique<ExitEngine>(QString::fromLatin1(symbol), nullptr, with_main_window ? &host : nullptr));
        engine = static_cast<ExitEngine*>(&engine_of(*trading));
        // The charts' and speakers' part of a booking and a close, as the main window has it.
        new DeskReactions(*trading);
        host.engine = engine;
        if (with_main_window) {
            engine->set_challenge_referee(&host);
            engine->level_listener = &host;
        }
        engine->account_balance = 10000;
        engine->peak_balance = 10000;
    }

    // Positions opened in this order, with the ids "p0", "p1", ...
    void open(std::initializer_list<std::pair<const char*, double>> sides_and_prices) {
        for (const auto& [side, price] : sides_and_prices) {
            const QString id = QStringLiteral("p%1").arg(engine->positions().size());
            engine->restore_position(exit_position(side, price, 0.1, id.toUtf8().constData()));
        }
    }
    std::vector<QString> open_ids() const {
        std::vector<QString> ids;
        for (const auto& pos : engine->positions()) ids.push_back(pos.trade_id.value_or(QString()));
        return ids;
    }
    std::vector<QString> closed_ids() const {
        std::vector<QString> ids;
        for (const auto& trade : engine->trade_history()) ids.push_back(trade.trade_id.value_or(QString()));
        return ids;
    }

    FixedClock clock{EXIT_NOW};
    ScopedClock pin_clock{clock};
    NoSlippage no_slippage;
    ScopedRandom pin_random{no_slippage};
    FakeExitHost host;
    FakeSound sound;
    FakeChart chart;
    std::unique_ptr<TradingDesk> trading;
    ExitEngine* engine = nullptr;
};

}  // namespace tessaro::test
