#pragma once
// TradingDesk: the one owner of the trading state. It holds the account engine and is the only
// writer of the live quote, and it announces every change by signals, so that the panels and
// charts that show the account listen instead of being told to repaint. A QObject without
// widgets: every signal is delivered directly, on the GUI thread, in the order the changes are
// made (the quote of a replay step first, then its stop checks, then its pending orders, then its
// stop-out).

#include "support/action_result.h"
#include "support/datetime.h"
#include "support/time_utils.h"
#include "trading/replay_gap.h"
#include "trading/stop_out_watch.h"
#include "trading/trading_events.h"
#include "trading/trading_system.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tessaro {

class ChallengeSession;
class DeskReactions;
namespace test {
struct DeskSeam;
}  // namespace test

class TradingDesk : public QObject {
    Q_OBJECT
public:
    // Takes the engine over; it lives as long as the desk.
    explicit TradingDesk(std::unique_ptr<TradingSystem> engine, QObject* parent = nullptr);
    // A desk over a new engine for `symbol` (see TradingSystem's constructor for its failures).
    explicit TradingDesk(const QString& symbol = QString::fromUtf8(DEFAULT_ENGINE_SYMBOL),
                         ini::IniFile* settings = nullptr, TradingHost* app = nullptr, QObject* parent = nullptr);
    ~TradingDesk() override;

    // What the engine holds, to read; every change goes through the desk's methods below.
    const TradingSystem& engine() const { return *_engine; }

    // ---- the live quote ----
    // The latest bid and ask of the replay (an absent price clears it) and the time of the tick
    // they came from (none keeps the time of the last quote that had one). The engine values,
    // margins and fills at them. Announced by nothing: the replay writes a quote on every tick,
    // and what shows the account follows the step's announcement at its own pace. Inline: the
    // replay's step writes it on every tick.
    void set_quote(std::optional<double> bid, std::optional<double> ask, std::optional<DateTime> time = std::nullopt) {
        if (time) _quote_time = time;
        _write_prices(bid, ask);
    }
    // The replay step's quote, which always has its prices and time: set_quote's writes with no
    // optional built for the call, as the step makes this call on every tick.
    void set_step_quote(double bid, double ask, const std::optional<DateTime>& time) {
        _quote_time = time;
        _write_prices(bid, ask);
    }
    std::optional<double> bid() const { return _engine->latest_bid(); }
    std::optional<double> ask() const { return _engine->latest_ask(); }
    std::optional<DateTime> quote_time() const { return _quote_time; }
    // The quote moved outside the replay's step (a start-date change, a re-cut, a rewind, a
    // restored session, a replaced master chart): written as set_quote writes it, then
    // `account_restored`, so that what values the account shows it at once, paused too.
    void place_quote(std::optional<double> bid, std::optional<double> ask, std::optional<DateTime> time = std::nullopt);

    // ---- the trader's own changes, shown at once ----
    // A close the trader asked for (a row's Close, a chart's double click): the engine's close,
    // then `trader_changed` once it is complete with its reactions.
    ActionResult close_position(long long idx, double bid, double ask, const TimeValue& close_time,
                                const std::optional<QString>& note = std::nullopt);
    // The trader's Close All (the positions panel's): every position as one batch with the level
    // violations checked after each close and answered by one reset; `trader_changed` (index -1)
    // once it is complete, when it closed anything.
    ActionResult close_all_positions(double bid, double ask, const TimeValue& close_time,
                                     const std::optional<QString>& note);
    // The fund challenge's open positions alone closed so (see TradingSystem::close_fund_positions),
    // the practice account's left open: its switch going off, or a start that finds one left open
    // with no challenge running. `trader_changed` (index -1) once complete, when it closed any.
    ActionResult close_fund_positions(double bid, double ask, const TimeValue& close_time, const QString& note);
    // A change the trader made by hand through the engine's edits and finished (a stop or target
    // removed from a chart, a group of trailing stops removed): `trader_changed`, so that the
    // tables show it at once. A change the engine makes on its own (the exit check, a liquidation)
    // and a drag step in progress are heard as positions_changed only.
    void announce_trader_change(const PositionChange& change);
    // The stop or target of the open position at `idx` set or removed (none), a group's trailing
    // stop removed: a chart's drag, double click or removal; the engine announces each as
    // positions_changed, and the chart announces the finished change with announce_trader_change.
    // False for an index without a position, and while bookings are refused.
    bool set_stop_loss(long long idx, std::optional<double> level);
    bool set_take_profit(long long idx, std::optional<double> level);
    bool remove_trailing_stop(long long idx);

    // ---- the account's terms and money, set from outside the trades ----
    // `symbol` made current with its entry of the asset table and the entry's lot, the table read
    // afresh from the program and user folders first when `reread_assets`; false, with nothing
    // changed (the table it had kept), for a symbol the table lacks. `terms_changed` when it took.
    bool select_symbol(const QString& symbol, bool reread_assets = false);
    // The leverage orders are margined at, in the engine and in the current symbol's entry.
    void set_leverage(long long leverage);
    // The current symbol's entry alone (the settings dialog's leverage: the engine reads the
    // stored setting before its own).
    void set_asset_leverage(long long leverage);

    // Each figure given is put back, the others stay (a restored symbol state keeps the balance it
    // read before a figure that failed; a wipe; a rig's starting money).
    struct BalanceFigures {
        std::optional<double> initial_balance = std::nullopt;
        std::optional<double> account_balance = std::nullopt;
        std::optional<double> peak_balance = std::nullopt;
        std::optional<double> max_drawdown = std::nullopt;  // percent of the peak
        std::optional<double> total_profit = std::nullopt;
        std::optional<double> total_deposited = std::nullopt;
        std::optional<double> total_withdrawn = std::nullopt;
        std::optional<double> total_withdrawn_profit = std::nullopt;
    };
    // `account_restored` when any figure was given.
    void restore_balance(const BalanceFigures& figures);
    // Funding entries booked elsewhere (while no data file was open) taken over by this account:
    // each recorded with its amount on the balance and, when `count_in_totals`, in the deposited or
    // withdrawn total; the drawdown follows once they all are in. `account_restored` when any was.
    void take_over_funding(const std::vector<FundingRecord>& entries, bool count_in_totals);

    // The fund challenge switched on (a new session when `new_session`: the day's start balance
    // taken afresh) or off (the day's start forgotten); `account_restored`, as the account's
    // figures are then the challenge's or the practice account's.
    void set_fund_challenge(bool enabled, bool new_session);

    // The challenge's day start: taken at `capital` on `day` as a new session (a restart), or
    // forgotten; `account_restored` either way.
    void start_fund_session_at(double capital, const QDate& day);
    void clear_fund_day_start();

    // ---- the account's records put back or cleared from outside the trades ----
    // Each list replaced whole (a restored session, a file switch, a wipe); the engine announces
    // them as positions_changed, history_changed and funding_changed.
    void replace_positions(std::vector<PositionRecord> positions);
    void replace_trade_history(std::vector<ClosedTradeRecord> trades);
    void replace_funding_history(std::vector<FundingRecord> entries);
    // One restored record appended to its list, announced as the replaced lists are.
    void restore_position(PositionRecord position);
    void restore_trade(ClosedTradeRecord trade);
    // The engine's reset (see TradingSystem::reset); `account_restored` and `discipline_changed`.
    ActionResult reset(bool preserve_profile = true, bool preserve_account = true);
    // A withdrawal (see TradingSystem::withdraw_funds), announced by the engine as
    // account_changed and funding_changed.
    ActionResult withdraw_funds(std::optional<double> amount = std::nullopt, const TimeValue& timestamp = {},
                                const QString& currency = {});
    // Every open position closed as a level violation's liquidation: at `price` for both sides,
    // noted "Thanh lý do vi phạm", the violation checks held off so that no liquidated trade counts
    // on the level; the engine announces each close.
    ActionResult liquidate_for_violation(double price, const TimeValue& close_time);

    // ---- an account that came back incomplete ----
    // The parts of the account a restore could not bring back, named as the stored files name
    // them ("funding_history[1]", "positions[3]", "account_balance"): what is shown without them
    // is a figure known to be wrong, so nothing liquidates the account on its own while any is
    // held (the stop-out and its margin call wait, and a close that leaves the balance below zero
    // books no protection); the trader's own orders, stops, targets and pending fills still run. The restore sets the parts anew each time (none: no hold); the
    // next deposit or withdrawal, a reset or a wipe of the account ends the hold, as the trader
    // has then put the account in order. Saved with the account. `stop_out_hold_changed`
    // whenever the parts change.
    void hold_stop_out_for(std::vector<QString> missing_parts);
    bool stop_out_held() const { return !_stop_out_held_for.empty(); }
    const std::vector<QString>& stop_out_held_for() const { return _stop_out_held_for; }
    // The account emptied of its records and figures (the trader's wipe of the open data file's
    // state); refused, with nothing changed, while bookings are refused: the file's state it
    // empties could not be saved.
    ActionResult wipe_account();

    // ---- an account that takes no booking ----
    // From `refuse_bookings(reason)` until `accept_bookings()` every booking on the account is
    // refused with `reason` and changes nothing: the trader's orders and closes, a stop, target or
    // trailing stop set or removed, a deposit or a withdrawal, the batch closes of a stop-out or
    // of a level's liquidation, an exit at a stop or target, the trader's wipe of the account. What is put back or cleared
    // outside the trades (a restore, a reset) is no booking. The window refuses so while another
    // running program has taken the file this account belongs to: nothing booked here could be
    // saved any more.
    void refuse_bookings(QString reason);
    void accept_bookings();
    const std::optional<QString>& booking_refusal() const { return _booking_refusal; }
    // Asked once before each booking while set (never by the quote, an exit check that closes
    // nothing, or a valuation): the reason bookings are refused from now on, which the gate has told the trader
    // of, or none to let the booking go on. The window hands one while the account's file is
    // loaded without its lock, so that a file another program took since is found before the
    // booking instead of at its save; the desk then refuses as refuse_bookings does. None: no
    // gate. The gate may hand another (or none) while it is asked.
    using BookingGate = std::function<std::optional<QString>()>;
    void set_booking_gate(BookingGate gate);
    // The reason a booking is refused now, the gate asked first; none: it may be booked. Asked
    // by what books outside the desk's methods (a chart's new pending order).
    std::optional<QString> booking_refused_now();
    // Whether a booking is refused now; a refusal the gate did not just give (and tell) is
    // announced as `booking_refused`. Asked by what books without a result to tell the refusal
    // with: the replay's start and its step of one candle, a pending order's cancel, the stop,
    // target and trailing stop setters below.
    bool refuses_booking();

    // ---- the trader's capital discipline and the level's limits ----
    // What the survey advised of the money to bring in (absent: no advice).
    struct FundingAdvice {
        std::optional<double> funding_reference = std::nullopt;
        std::optional<QString> funding_reference_source = std::nullopt;
        std::optional<double> deposit_limit_per_transaction = std::nullopt;
        std::optional<double> recommended_max_fund = std::nullopt;
        std::optional<double> recommended_loss_per_order = std::nullopt;
        std::optional<double> max_fund_after_call_base = std::nullopt;
    };
    // The survey's risk profile and its advice, both replaced.
    void set_risk_profile(std::shared_ptr<UserRiskProfile> profile, const FundingAdvice& advice);
    // The state a file load must not lose: taken before the asset table is read again, put back
    // after.
    struct DisciplineMark {
        std::shared_ptr<UserRiskProfile> risk_profile;
        long long margin_call_count = 0;
        std::optional<DateTime> last_margin_call_time;
        std::optional<DateTime> lock_until;
    };
    DisciplineMark discipline_mark() const;
    void restore_discipline(const DisciplineMark& mark);
    // A new start: no profile, no advice, no margin calls, no lock, funding locked again after a
    // call; the money totals back to zero (`account_restored` as well).
    void reset_discipline();
    // The risk profile and the penalty state read from the settings (see
    // TradingSystem::load_risk_profile_and_penalty); `discipline_changed`.
    void load_risk_profile_and_penalty(const ini::IniFile& settings);
    // The most positions the level lets the trader hold at once.
    void set_max_positions(long long max_positions);
    // Trading locked until `until` for `reason` ("loss_streak", "dd_violation", ...).
    void lock_trading(DateTime until, const QString& reason);
    // The lock over: no end, its reason null; the margin-call flag lowered too when
    // `with_margin_call` (a cooldown that ran out).
    void lift_lock(bool with_margin_call = false);
    // The reason a running lock is shown with, named when the lock had none stored.
    void name_lock_reason(const QString& reason);
    // The stored reason nulled once no lock runs (announced only when there was one).
    void forget_lock_reason();

    // ---- what the engine reads but shows nothing of: kept quietly ----
    // The strategy that trades on its own (see TradingSystem::set_strategy).
    void set_strategy(const std::optional<QString>& name, const json::Value* settings = nullptr,
                      TradingChart* chart = nullptr);
    // The chart the engine draws its order lines on and reads the replay time from.
    void set_chart(TradingChart* chart);
    // In skip mode the engine's own reports stay quiet.
    void set_skip_ui_update(bool skip);
    // The display converter the engine's texts use.
    void set_converter(std::shared_ptr<CurrencyConverter> converter);
    // Asks the trader for an amount (a withdrawal without one); null: none is asked.
    void set_amount_prompt(AmountPrompt prompt);
    // The tick frame the replay runs on (a close without a quote takes its last spread from it).
    void set_tick_data(frame::FramePtr data);
    // The account's figures as the account bar last valued them (order entry and the chart's
    // tools read the equity and the free margin from them between the engine's own valuations).
    void record_equity(std::shared_ptr<EquityInfo> info);

    // ---- the replay's and the charts' trading ----
    // A market order (see TradingSystem::place_order); the engine announces the booking.
    ActionResult place_order(const QString& order_type, double bid, double ask, const TimeValue& time,
                             std::optional<double> lot_size = {}, std::optional<double> stop_loss = {},
                             std::optional<double> take_profit = {}, bool trailing_sl_enabled = false,
                             double trailing_distance = 0.0, const std::optional<QString>& note = {},
                             std::optional<double> initial_risk_usd = {}, std::optional<double> limit_price = {});
    // While it lives, a refusal of the order placed again at every step is told once per cause
    // (see TradingSystem::RetriedOrderScope).
    class RetriedOrderScope {
    public:
        RetriedOrderScope(TradingDesk& desk, TradingSystem::ToldCauses& told) : _scope(*desk._engine, told) {}

    private:
        TradingSystem::RetriedOrderScope _scope;
    };
    // A refusal of that order its caller judged itself (see TradingSystem::tell_retried_order_refusal).
    void tell_retried_order_refusal(const QString& cause, const QString& message) {
        _engine->tell_retried_order_refusal(cause, message);
    }
    // The exit check of a replay step (see TradingSystem::check_sl_tp).
    // Inline, as the engine's own quiet-tick return is: the step calls it on every tick.
    std::vector<ActionResult> check_sl_tp(double bid, double ask, DateTime time) {
        return _engine->check_sl_tp(bid, ask, time);
    }
    // Whether that check would surely do nothing at this quote (see
    // TradingSystem::exit_check_surely_quiet).
    [[gnu::always_inline]] bool exit_check_surely_quiet(double bid, double ask) const {
        return _engine->exit_check_surely_quiet(bid, ask);
    }
    // The open positions as the exit check would test them now, for the look ahead of a move of
    // the replay forward (see gap_positions, replay_gap.h).
    std::vector<GapPosition> gap_positions();
    // ---- the stop-out, judged at each tick the replay passes ----
    // Who values the account for it; null: nobody, and no stop-out is booked. The window sets
    // itself and drops it before it goes.
    void set_stop_out_judge(StopOutJudge* judge);
    // The stop-out judged at a tick of the replay whose quote (`bid`, `ask`) the desk stands at:
    // inside the band kept since the account last changed nothing is asked; elsewhere the judge's
    // figures decide (while the stop-out is not held for an incomplete account), and where it
    // holds, the booking gate asked first as for any booking, every position is closed at this
    // tick's quotes, the margin call registered, and `stopped_out` announced; the report is the
    // listener's, after the step. True when booked.
    [[gnu::always_inline]] bool check_stop_out(double bid, double ask, DateTime time) {
        if (stop_out_surely_quiet(bid, ask)) [[likely]]
            return false;
        return _judge_stop_out(bid, ask, time);
    }
    // Whether check_stop_out would surely do nothing at this quote: no position, or inside the band.
    [[gnu::always_inline]] bool stop_out_surely_quiet(double bid, double ask) const {
        return _engine->positions().empty() || _stop_out_band.quiet(bid, ask);
    }
    // The stop-out judged without the band's test (see check_stop_out).
    bool judge_stop_out(double bid, double ask, DateTime time) { return _judge_stop_out(bid, ask, time); }
    // The band forgotten: what the account is valued by changed outside the desk (the settings'
    // rates, the challenge switch, the start-up's restore ending).
    void forget_stop_out_band() { _stop_out_band.valid = false; }
    // The stop-out as the look ahead of a move forward tests it (see GapStopOut); none when no
    // stop-out could act now.
    std::optional<GapStopOut> gap_stop_out();
    // The running fund challenge as its real-time check would judge it now, for the same look
    // (see gap_challenge, replay_gap.h).
    std::optional<GapChallenge> gap_challenge();
    // The fund challenge's referee of a master step (see
    // TradingSystem::check_fund_challenge_realtime_breach): true when it found a breach and
    // closed the positions at the step's quote. The breach reaches the challenge's owner (and so
    // the outcome box) once the step or walk has ended and the event loop turns, never inside
    // it; until then the check finds nothing more to do.
    bool check_fund_challenge_realtime_violation();
    // Whether that check would surely find nothing at this tick (see
    // TradingSystem::fund_check_surely_quiet).
    [[gnu::always_inline]] bool fund_check_surely_quiet(double bid, double ask, int64_t time_micros) const {
        return _engine->fund_check_surely_quiet(bid, ask, time_micros);
    }
    // One step of the automatic strategy (see TradingSystem::execute_auto_strategy).
    StrategyStepResult execute_auto_strategy(const frame::FramePtr& data, long long idx, DateTime time,
                                             bool is_end_bar = false, std::optional<double> current_bid = {},
                                             std::optional<double> current_ask = {}, TradingChart* chart = nullptr);
    // Every open position closed as one batch outside the trader's Close All (a stop-out, the
    // practice centre's switch); see TradingSystem::close_all_positions.
    ActionResult close_all_positions_as_batch(double bid, double ask, const TimeValue& close_time, bool force_zero,
                                              const std::optional<QString>& note, bool suppress_violation,
                                              bool defer_violation_reset, bool protect_zero = false,
                                              const std::optional<QString>& close_reason = {});
    // The trailing stop of the position at `idx` switched on at `distance_usd` or off (see
    // TradingSystem::enable_trailing_sl).
    ActionResult enable_trailing_sl(long long idx, double distance_usd);
    ActionResult disable_trailing_sl(long long idx);

    // ---- valuations that roll the engine's own day and caches as they read ----
    std::vector<UnrealizedRow> calculate_unrealized_profit();
    FundChallengeStatus get_current_fund_challenge_status();
    FundChallengeMetrics get_fund_challenge_metrics();
    std::vector<EquityHistoryPoint> get_equity_chart_history();
    std::shared_ptr<const EquityInfo> fresh_equity_for_order();
    // Whether a new order books into the fund-challenge account (see
    // TradingSystem::_fund_margin_mode_enabled).
    bool fund_account_active() const;
    // The leverage orders are margined at, settled from the setting, the engine and the entry.
    long long effective_leverage();
    // The hedged margin of `positions` (the engine settles its leverage first).
    double hedged_used_margin(const std::vector<const PositionRecord*>& positions);
    // What a new order would add to the hedged margin (see TradingSystem::_hedged_margin_for_new_order).
    NewOrderMargin hedged_margin_for_new_order(const QString& order_type, double lot_size, double price,
                                               const QString& symbol = {});
    bool is_deposit_locked(const TimeValue& now = {});
    bool is_trading_entry_locked(const TimeValue& now = {});
    FundingCycleStatus get_funding_cycle_status(const TimeValue& now = {});
    double get_remaining_limit();
    // A new capital-discipline day where the date changed, expired locks cleared.
    void ensure_capital_discipline_day(const TimeValue& now = {});

    // ---- money and discipline booked by the window's dialogs ----
    // A deposit (see TradingSystem::add_funds), announced by the engine.
    ActionResult add_funds(double amount, const TimeValue& time, const QString& currency = {});
    // A margin call counted (see TradingSystem::register_margin_call); `discipline_changed`.
    std::pair<long long, DateTime> register_margin_call(const TimeValue& now = {});
    // Deposit control switched (see TradingSystem::toggle_lock_funding); `discipline_changed`.
    QString toggle_lock_funding(bool enabled);
    // The penalty record read from the settings put back field by field; `discipline_changed`.
    void restore_lock_until(const std::optional<DateTime>& until);
    void restore_lock_reason(const std::optional<QString>& reason);
    void restore_margin_calls(long long count, const std::optional<DateTime>& last);

    // ---- the engine's call-backs ----
    // Who hears of each close on the level, and the window the engine asks; null: none. The
    // window drops both before it goes.
    void set_level_listener(LevelCloseListener* listener);
    void set_host(TradingHost* host);

    // ---- announcements of the state the desk does not hold ----
    // A chart's pending orders changed (recorded, filled, cancelled, replaced).
    void announce_pending_orders();
    // The master's replay step finished its trading checks outside skip mode; `new_candle` asks
    // the panels to refresh at once instead of at their own pace.
    void announce_step_checked(bool new_candle);

signals:
    // Every change of the open positions, as it is made (see PositionChange): the one place a
    // listener that keeps something per position follows.
    void positions_changed(const tessaro::PositionChange& change);
    // The end of a market order's booking, with what its charts are to redraw.
    void order_booked(const tessaro::BookedOrder& order);
    // The trade history gained a trade or was replaced.
    void history_changed();
    // The funding history gained an entry or was replaced.
    void funding_changed();
    // A withdrawal was booked: the balance moved outside the trades.
    void account_changed();
    // A change the trader made by hand is complete (see the trader's changes above).
    void trader_changed(const tessaro::PositionChange& change);
    // The symbol, its entry or the leverage changed: what is margined or valued at them is to be
    // valued again.
    void terms_changed();
    // The balance figures, the funding or the quote were put back outside the trades and the
    // replay's step (a restore, a wipe, a take-over, the challenge switched, a quote placed);
    // what shows them follows on the next turn of the event loop, once the change is complete.
    void account_restored();
    // The risk profile, its advice, the margin calls, the lock or the level's position limit changed.
    void discipline_changed();
    // The stop-out was held for an incomplete account, or the hold ended (see hold_stop_out_for).
    void stop_out_hold_changed();
    // A booking with no result to tell its refusal with was refused (see refuses_booking).
    void booking_refused(const QString& reason);
    // See announce_pending_orders and announce_step_checked.
    void pending_orders_changed();
    void step_checked(bool new_candle);
    // A stop-out booked at a tick of the replay (see check_stop_out).
    void stopped_out(const tessaro::StopOutBooking& booking);

private:
    // The desk's collaborators that act on the engine as the desk's own parts: the reactions to
    // its announcements and the fund challenge's session. A test reaches it through its seam.
    friend class DeskReactions;
    friend class ChallengeSession;
    friend struct test::DeskSeam;
    class Events;
    std::unique_ptr<TradingSystem> _engine;
    std::unique_ptr<Events> _events;
    std::optional<DateTime> _quote_time;
    std::vector<QString> _stop_out_held_for;
    std::optional<QString> _booking_refusal;
    StopOutJudge* _stop_out_judge = nullptr;
    StopOutBand _stop_out_band;
    // check_stop_out outside the band: the figures, the band again or the booking.
    [[gnu::noinline]] bool _judge_stop_out(double bid, double ask, DateTime time);
    // The judge's equity at a quote the desk's is set to for the call and put back after.
    std::optional<double> _equity_at(double bid, double ask);
    // A breach found and not yet handed to the challenge's owner.
    bool _fund_breach_waiting = false;
    BookingGate _booking_gate;
    // The gate asked, when there is one and bookings are not refused yet: true when it refused.
    bool _gate_refused();
    // The refusal of a booking that returns its result, while bookings are refused.
    std::optional<ActionResult> _refused();
    // A batch close the trader asked for, complete: `trader_changed` when it closed any.
    ActionResult _batch_closed(size_t trades_before, ActionResult result);
    // A money move or reset the engine took: the account is the trader's again.
    ActionResult _ending_stop_out_hold(ActionResult result);
    // The engine's latest prices (a double or an optional one). Written as they come: a price the
    // same as before writes what was there, and a test first would cost the step more.
    template <class Price>
    void _write_prices(const Price& bid, const Price& ask) {
        TradingSystem& engine = *_engine;
        engine._latest_bid = bid;
        engine._latest_ask = ask;
    }
};

}  // namespace tessaro
