#pragma once
// Fakes for the order-execution tests: a main window that records what the engine asks of it, a
// chart that records its calls, a sound service, a scripted random source and an engine whose
// calls into capital discipline, the challenge rules and the exits can be steered.

#include "common/no_slippage.h"
#include "support/random.h"
#include "support/sound_manager.h"
#include "trading/level_close_listener.h"
#include "trading/trading_chart.h"
#include "trading/trading_desk.h"
#include "trading/trading_system.h"
#include "trading_fixtures.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>

#include <deque>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tessaro::test {

// Draws in the order given; records which kind of draw was taken.
class ScriptedRandom final : public RandomSource {
public:
    std::deque<double> normals;
    std::deque<double> uniforms;
    std::string draws;  // "n" per normal draw, "u" per uniform draw
    std::vector<std::pair<double, double>> normal_args;  // (mean, standard deviation)

    double random() override {
        draws += 'u';
        return take(uniforms, 0.99);
    }
    double gauss(double mu, double sigma) override {
        draws += 'n';
        normal_args.emplace_back(mu, sigma);
        return normals.empty() ? mu : take(normals, mu);
    }
    int64_t randint(int64_t a, int64_t) override { return a; }
    uint64_t bits64() override { return 0; }

private:
    static double take(std::deque<double>& queue, double fallback) {
        if (queue.empty()) return fallback;
        const double value = queue.front();
        queue.pop_front();
        return value;
    }
};

class FakeSound final : public SoundManager {
public:
    std::vector<std::pair<QString, double>> played;
    bool fail = false;
    void play(const QString& filename, double volume) override {
        if (fail) throw std::runtime_error("no audio device");
        played.emplace_back(filename, volume);
    }
};

// A chart: every call is logged in order, redraws with the time they ran.
class FakeChart : public NullTradingChart {
public:
    std::vector<std::string> calls;
    bool skip = false;
    int skip_mode_orders_opened = 0;
    int skip_mode_orders_closed = 0;
    bool need_refresh_positions = false;
    bool need_refresh_trades = false;
    QObject context;

    void set_need_refresh_positions(bool on) override { need_refresh_positions = on; }
    void set_need_refresh_trades(bool on) override { need_refresh_trades = on; }
    void update_position_hlines() override { calls.push_back("update_position_hlines"); }
    void update_sl_tp_lines() override { calls.push_back("update_sl_tp_lines"); }
    void update_trailing_sl_lines_only() override { calls.push_back("update_trailing_sl_lines_only"); }
    bool skip_ui_update() const override { return skip; }
    void count_skip_mode_order_opened() override { ++skip_mode_orders_opened; }
    void count_skip_mode_order_closed() override { ++skip_mode_orders_closed; }
    void pause_backtest() override { calls.push_back("pause_backtest"); }
    QObject* timer_context() override { return &context; }
};

// Runs what zero-delay timers queued.
inline void run_queued_calls() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// A main window with the members order execution reads; every call is recorded.
class FakeOrderHost : public FakeHost, public NullLevelCloseListener {
public:
    bool level_training = false;
    QString profile = QStringLiteral("FOUNDATION");
    std::optional<long long> level;
    std::optional<LevelRiskLimits> requirements;
    bool reaction_allowed = true;
    bool mini_lots = false;
    std::optional<std::function<QString(double)>> lot_formatter;
    QString session_id;
    QString practice_mode = QStringLiteral("free");
    bool practice_mode_fails = false;
    double balance_origin = 0.0;
    std::vector<double> booked_balances;  // the account's balance at each booked order
    FakeSound* sound_service = nullptr;
    std::vector<TradingChart*> chart_list;

    std::vector<QString> popups;
    std::vector<QString> popup_causes;  // of the popups shown for a cause
    std::vector<QString> violations;
    std::vector<DateTime> inactive_lock_notices;
    mutable std::vector<std::pair<QString, long long>> requirement_queries;
    int auto_trade_unchecked = 0;
    std::vector<QString> registered_trade_ids;

    bool level_based_training() const override { return level_training; }
    std::optional<QString> user_profile() const override { return profile; }
    std::optional<long long> user_level() const override { return level; }
    std::optional<LevelRiskLimits> level_risk_limits(const QString& p, long long lvl) const override {
        requirement_queries.emplace_back(p, lvl);
        return requirements;
    }
    bool reaction_order_allowed() override { return reaction_allowed; }
    void notify_inactive_level_lock(DateTime now) override { inactive_lock_notices.push_back(now); }
    void trigger_violation_reset(const QString& message) override { violations.push_back(message); }
    void show_popup(const QString& message, const QString& /*title*/) override { popups.push_back(message); }
    bool is_mini_lot_enabled() const override { return mini_lots; }
    std::optional<QString> format_lot_size(double lot) const override {
        if (lot_formatter) return (*lot_formatter)(lot);
        return std::nullopt;
    }
    void uncheck_auto_trade() override { ++auto_trade_unchecked; }
    void show_cause_popup(const QString& cause, const QString& message) override {
        popup_causes.push_back(cause);
        popups.push_back(message);
    }
    QString app_session_id() const override { return session_id; }
    QString current_practice_mode_key() override {
        if (practice_mode_fails) throw std::runtime_error("no journal");
        return practice_mode;
    }
    void register_session_trade_open(const PositionRecord& pos) override {
        registered_trade_ids.push_back(pos.trade_id.value_or(QString()));
    }
    double level_balance_origin() const override { return balance_origin; }
    void on_order_booked(double balance) override { booked_balances.push_back(balance); }
    SoundManager* sound() const override { return sound_service; }
    std::vector<TradingChart*> charts() const override { return chart_list; }
};

// The engine with its hooks into capital discipline, exits and the challenge rules steerable.
class OrderEngine : public TradingSystem {
public:
    using TradingSystem::TradingSystem;

    std::optional<bool> entry_locked;  // absent: the engine's own lock test
    FundChallengeFigures fund_figures;
    std::vector<std::pair<size_t, double>> trailing_calls;
    bool trailing_fails = false;
    bool valuation_fails = false;

    bool _order_entry_locked(DateTime now) override {
        return entry_locked ? *entry_locked : TradingSystem::_order_entry_locked(now);
    }
    FundChallengeFigures _order_fund_challenge_figures() override { return fund_figures; }
    void _order_enable_trailing(size_t pos_idx, double distance_usd) override {
        trailing_calls.emplace_back(pos_idx, distance_usd);
        if (trailing_fails) throw std::runtime_error("trailing failed");
    }
    std::vector<UnrealizedRow> calculate_unrealized_profit() override {
        if (valuation_fails) throw std::runtime_error("valuation failed");
        return TradingSystem::calculate_unrealized_profit();
    }
};

// An open position as the margin and valuation code reads it.
inline PositionRecord open_position(const char* type, std::optional<double> lot, std::optional<double> price,
                                    const char* note = "", const char* asset = "XAUUSD") {
    PositionRecord pos;
    pos.status = QStringLiteral("open");
    pos.type = QString::fromUtf8(type);
    pos.lot_size = lot;
    pos.open_price = price;
    pos.note = QString::fromUtf8(note);
    pos.asset = QString::fromUtf8(asset);
    return pos;
}

}  // namespace tessaro::test
