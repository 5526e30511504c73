#pragma once
// TradingSystem: the simulated trading account. It holds the balance with its peak and drawdown,
// the open positions, the closed-trade and funding histories, the asset table and the current
// symbol's configuration, leverage and limits, the capital-discipline state and the strategy
// table, and values money and price distances in USD across quote currencies. A plain class: it
// reaches the main window only through TradingHost.

#include "platform/frame/data_type.h"
#include "platform/frame/frame.h"
#include "platform/ini/ini_file.h"
#include "support/action_result.h"
#include "support/datetime.h"
#include "support/time_utils.h"
#include "trading/asset_config.h"
#include "trading/capital_discipline.h"
#include "trading/constants.h"
#include "trading/fund_challenge.h"
#include "trading/level_progress_metrics.h"
#include "trading/order_records.h"
#include "trading/ordered_map.h"
#include "trading/performance_metrics.h"
#include "trading/records.h"
#include "trading/stopout_views.h"
#include "trading/strategy_executor.h"
#include "trading/trading_host.h"
#include "trading/trading_events.h"

#include <QObject>
#include <QString>

#include <bit>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace tessaro {

class ChallengeReferee;
class CurrencyConverter;
class TradingChart;
class TradingDesk;
class LevelCloseListener;
class TradingHost;
struct NextTrailingStop;
namespace ini {
class IniFile;
}  // namespace ini

// The funding recommendation of the trader's risk profile; defined with capital discipline.
struct UserRiskProfile;

namespace detail {
// The order-execution sources' access to the records they book (trading_records_p.h).
struct EngineRecords;

// The exit check's band of each position slot: the prices of the position's own side (the bid
// for a buy, the ask for a sell) strictly between `low` and `high` change nothing on a tick,
// neither a close nor a trailing move nor the tracked extreme. A slot's band is worked out
// only right after the check went through that position in full and left it open: its state
// is then a fixed point for every price inside (a trailing stop at least its candidate at the
// extreme). Every change of the list empties the bands it touches (NaN bounds, which no price
// is inside), so an edit from anywhere is checked in full on the next tick.
struct PositionBand {
    double low = std::numeric_limits<double>::quiet_NaN();
    double high = std::numeric_limits<double>::quiet_NaN();
    bool buy = false;
    // The band leans on a trailing stop's candidate, so on the engine's trailing basis.
    bool trailing = false;
};
// Every slot's band joined per side, so that a tick inside all of them is told by four
// comparisons, whatever the number of positions. Valid from the end of a pass that went
// through every slot until the next change of the list.
struct QuietBand {
    bool valid = false;
    bool any_buy = false;       // the T+2 rule holds buys back by time: they are checked in full
    bool any_trailing = false;  // the quiet tick needs the trailing basis unchanged
    double bid_low = 0.0, bid_high = 0.0, ask_low = 0.0, ask_high = 0.0;
};
}  // namespace detail

class TradingSystem {
public:
    // Fails with tessaro::Error "Tài sản không hỗ trợ: <symbol>" when the asset table has no such
    // symbol. `settings` is the shared settings object of settings.ini (not owned, may be null);
    // a bad value in it falls back to that value's default and is reported on standard error.
    explicit TradingSystem(const QString& symbol = QString::fromUtf8(DEFAULT_ENGINE_SYMBOL),
                           ini::IniFile* settings = nullptr, TradingHost* app = nullptr);
    TradingSystem(const TradingSystem&) = delete;
    TradingSystem& operator=(const TradingSystem&) = delete;
    virtual ~TradingSystem();

    // Back to a fresh account and/or profile; the balance test comes after the changes, which stay.
    ActionResult reset(bool preserve_profile = true, bool preserve_account = true);
    void update_drawdown();
    // The starting balance plus the net deposits (balance-protection credits left out).
    double get_initial_balance() const;
    // The asset table from the built-ins and asset_configs.ini in the program folder.
    AssetTable _default_asset_configs() const;

    static bool _is_balance_protection_record(const FundingRecord& record);
    // The protection money of the funding history by the trade it was booked to.
    ProtectionByTrade _balance_protection_by_trade_id() const;

    // The statistics of the trade and funding history (see performance_metrics.h).
    PerformanceMetrics get_performance_metrics(const NoteFilters& filters = {}) const {
        return tessaro::get_performance_metrics(*this, filters);
    }

    // ---- fund challenge ----
    // The account run as a virtual funded account with the package's capital, a maximum loss
    // against that capital and a daily loss against the equity at the start of the challenge day.
    // Each reads the [FundChallenge] settings afresh and fails with the settings object's error
    // for an `enabled` (or `behavior_tracking`) that is no boolean word.

    // The challenge's state changes only through these (the window's settings load, the
    // settings dialog, the training hub, a restart or exit of the challenge).
    // The challenge on or off; its package and day start stay as they are.
    void set_fund_challenge_enabled(bool enabled);
    // The package chosen (none: cleared).
    void set_fund_challenge_package(const std::optional<QString>& package);
    // The state [FundChallenge] gave: on or off, the package and the day start (each none:
    // cleared).
    void load_fund_challenge(bool enabled, const std::optional<QString>& package,
                             const std::optional<double>& day_start_balance, const std::optional<QDate>& day_start_date);
    // No [FundChallenge]: off, with no package, no day start and no closed profit.
    void clear_fund_challenge();
    // A new session: the day start cleared, the next check bases it on the capital.
    void start_fund_session();
    // A new session that starts at `capital` on `day`, saved into [FundChallenge] at once.
    void start_fund_session_at(double capital, const QDate& day);
    // The day start cleared and no new session waiting (the challenge ended or switched off).
    void clear_fund_day_start();

    // The live status. Gives the engine a day start balance (the capital) when it has none.
    FundChallengeStatus get_current_fund_challenge_status();
    // The referee of every master replay step: values the challenge now, moves the day start
    // when the replay reached another calendar day, and on a breach closes every position and
    // hands the reason to the main window's failure handling. True when it found a breach.
    bool check_fund_challenge_realtime_violation();
    // The same check with the breach's reason handed back instead of to the referee: the replay's
    // owner tells it once the step or walk that reached it has ended. None when nothing broke.
    std::optional<QString> check_fund_challenge_realtime_breach();
    // Whether the check would surely find no breach at this tick, from what it keeps alone (see
    // detail::FundQuietBand): the replay step then leaves the check out. False only means the
    // check must run.
    [[gnu::always_inline]] bool fund_check_surely_quiet(double bid, double ask, int64_t time_micros) const {
        const detail::FundQuietBand& band = _fund_band;
        if (!band.valid) return false;
        // No challenge runs and none is switched on but by its owner, which ends the band: the
        // settings need not be looked at on every tick.
        if (band.everywhere && !_fund_challenge_enabled) return app == band.host;
        if (!(bid > band.bid_floor && ask < band.ask_ceiling)) return false;
        if (time_micros < band.day_begin_micros || time_micros >= band.day_end_micros) return false;
        if (app != band.host) return false;
        const ini::IniFile* settings = app ? *_fund_settings_slot : nullptr;
        return settings == band.settings && (!settings || settings->revision() == band.settings_revision) &&
               _trade_history.size() == band.history_size && _trade_history_revision == band.history_revision;
    }
    // What the valuation of the open positions reads of the symbol: the contract size and the
    // units of the quote currency a USD buys, which follow each quote's mid when `from_mid`.
    struct ProfitQuoteBasis {
        double contract_size = 0.0;
        double rate = 1.0;
        bool from_mid = false;
    };
    ProfitQuoteBasis profit_quote_basis() const;
    // The capital, then one point per challenge trade in close order, then the live equity when
    // it differs; empty without a running challenge.
    std::vector<EquityHistoryPoint> get_equity_chart_history();
    // The summary of the challenge's trades; leaves their closed profit in `_fund_closed_profit`.
    FundChallengeMetrics get_fund_challenge_metrics();

    // The day start roll of a check: the capital for a new session or a missing balance, the
    // equity on another day (or a missing date), else nothing; the date becomes `day`. A fresh
    // engine first takes the day start saved in the settings when it belongs to `day`, so a
    // restart keeps the day's loss budget. Saves when it moved; true then.
    bool _roll_fund_day_start(double initial_capital, double equity, const QDate& day);
    // Writes the day start keys into [FundChallenge] and has the main window save the settings;
    // nothing without a main window or with `fund_challenge_enabled` off. Never fails.
    void _save_daily_fund_state_internal();
    // The check with the settings already read: the breach's reason, the positions closed.
    std::optional<QString> _check_fund_challenge_realtime(const detail::FundLimits& limits, const ChallengeStart& start);
    // What the check reads of [FundChallenge], read again only when the settings changed.
    const detail::FundCheckRead& _fund_check_read(const ini::IniFile& settings);
    // The band after a check that found no breach at `equity` on the replay day of `now`.
    void _keep_fund_band(const detail::FundLimits& limits, double equity, DateTime now);
    // A band that holds every quote of every day: the check returns at once while the settings
    // stay as they are (no host, no section, the challenge off).
    void _keep_fund_band_everywhere();
    void _forget_fund_band() { _fund_band.valid = false; }
    // The band stamped with the state it was worked out from, and kept.
    void _seal_fund_band(detail::FundQuietBand& band);
    // The closed profit of the challenge trades as of now, counted on from the trades closed
    // since the last call (all over again when the start or the history itself changed).
    double _fund_closed_profit_now(const ChallengeStart& start);
    // The liquidation of a breach: close_all_positions at these quotes with the main window's
    // reactions held (a plain batch, not a stop-out) and the reason in every close note.
    virtual ActionResult _fund_close_all_positions(double bid, double ask, DateTime close_time,
                                                   const QString& close_reason);

    // The fund challenge's owner, told of each close after the level's reaction and of a breach
    // the step check found (none: nobody referees, as in tests of the engine alone).
    void set_challenge_referee(ChallengeReferee* referee) { _challenge_referee = referee; }
    ChallengeReferee* challenge_referee() const { return _challenge_referee; }

    // The challenge's state, read only: it changes through the named methods above and the checks.
    bool fund_challenge_enabled() const { return _fund_challenge_enabled; }
    // The chosen challenge package ("5,000 USD"): absent on a fresh engine, null once cleared.
    const AddedKey<QString>& fund_challenge_package() const { return _fund_challenge_package; }
    // The day start: absent on a fresh engine, empty (null) once cleared, or a value.
    const AddedKey<double>& daily_start_balance() const { return _daily_start_balance; }  // USD
    const AddedKey<QDate>& daily_start_date() const { return _daily_start_date; }         // a replay day
    // From a session's start until the next check has based the day start on the capital.
    bool is_new_fund_session() const { return _is_new_fund_session; }
    // The closed profit the last challenge summary left (see get_fund_challenge_metrics).
    double fund_closed_profit() const { return _fund_closed_profit; }
    // ---- end of fund challenge ----

    // ---- Quote currencies and USD values (never fail; fall back to 0.0 or a rate of 1.0) ------

    // (base, quote): a base from the currencies and metals, or absent for a symbol that is not
    // such a pair, whose quote is then the current configuration's unit ("POINTS" for US100).
    std::pair<std::optional<QString>, QString> _get_base_quote(const QString& symbol) const;
    // Units of `quote` for one unit of `base`.
    double _get_fx_rate(const QString& base, const QString& quote) const;
    // The engine's own symbol is the pair of `base` and `quote`: its rate is the live mid price.
    bool _is_traded_pair(const QString& base, const QString& quote) const {
        return _symbol.size() == base.size() + quote.size() && _symbol.startsWith(base) && _symbol.endsWith(quote);
    }
    double _convert_to_usd(double amount_quote, const QString& symbol) const;
    double _convert_to_usd(const QString& amount_quote, const QString& symbol) const;
    // Profit in USD rounded to cents; only "buy" exactly is a buy.
    double _calculate_profit(const QString& pos_type, double open_price, double close_price, double lot_size,
                             const QString& symbol) const;
    // USD value of a price move for a lot size, and the price distance worth a USD amount; an
    // empty symbol means the engine's, an absent contract size the configuration's.
    double _price_move_value_usd(double price_distance, double lot_size, const QString& symbol = {},
                                 std::optional<double> contract_size = {}) const;
    double _price_distance_for_usd(double amount_usd, double lot_size, const QString& symbol = {},
                                   std::optional<double> contract_size = {}) const;

    // ---- order execution ----
    // A market order: admission (locks, limits, the level risk cap, lot sizing, the hedged margin
    // check), then the fill with spread and slippage and the booking of the position. A refusal
    // is (false, its message); a margin refusal has a null message, its popup told the user. A
    // refusal by a lock or for margin is told in a popup and stops automatic trading and the
    // replay (once per cause for an order placed again and again, see RetriedOrderScope; a
    // strategy's entry refused by the capital-discipline lock, see StrategyEntryScope).
    // Once the position is booked the order counts as placed: a failing sound, trailing stop or
    // refresh is reported on standard error. Before that, fails with tessaro::Error for a time
    // that cannot be read or is absent, an asset zone name the database does not know, and a
    // [FundChallenge] enabled value that is no boolean word. `limit_price`, for a triggered limit
    // order, is the price its fill never passes (see SlippageRequest::limit_price).
    ActionResult place_order(const QString& order_type, double bid, double ask, const TimeValue& time,
                             std::optional<double> lot_size = {}, std::optional<double> stop_loss = {},
                             std::optional<double> take_profit = {}, bool trailing_sl_enabled = false,
                             double trailing_distance = 0.0, const std::optional<QString>& note = {},
                             std::optional<double> initial_risk_usd = {}, std::optional<double> limit_price = {});

    // The lot that loses `risk_per_trade` of the balance at the stop, floored to the lot step and
    // never below one step; the engine's `lot_size` without a usable stop, balance or value.
    double calculate_lot_size(double price, std::optional<double> stop_loss) const;
    // Recomputes the active account's figures, stores them as `last_equity_info` and returns the
    // stored record itself. When the recomputation fails: a copy of the previous record, which
    // stays stored unchanged.
    std::shared_ptr<const EquityInfo> _fresh_equity_snapshot_for_order() { return _equity_snapshot_for_order(); }
    // One row per open position (status "open", in list order) at the latest quotes; empty
    // without quotes or positions, and when the valuation fails. Holds positions_lock.
    virtual std::vector<UnrealizedRow> calculate_unrealized_profit();

    // Margin in USD. A position belongs to the fund-challenge account by the tag in its notes;
    // the two accounts never offset each other.
    static bool _is_fund_margin_position(const PositionRecord& pos);
    bool _fund_margin_mode_enabled() const;
    // The open positions of the active account, in list order (the records themselves).
    std::vector<const PositionRecord*> _margin_positions_for_active_account() const;
    // The setting, then `leverage`, then the configuration's entry, then 500; stored in both.
    long long _effective_leverage();
    double _calculate_margin(double lot_size, double price, const QString& symbol, double contract_size,
                             double leverage) const;
    // Opposite positions of one asset and account offset; the net lots are charged at the
    // average entry price of the larger side. No list means all of `positions`.
    double _hedged_used_margin();
    double _hedged_used_margin(const std::vector<const PositionRecord*>& positions);
    // An empty symbol means the engine's.
    NewOrderMargin _hedged_margin_for_new_order(const QString& order_type, double lot_size, double price,
                                                const QString& symbol = {});
    // The missing amount rounded to the cent (halves away from zero), at least 0.0; +inf for an
    // amount that is not a finite decimal number (texts: also null and words).
    static double _margin_shortfall_usd(double required, double available);
    static double _margin_shortfall_usd(const std::optional<QString>& required, const std::optional<QString>& available);

    // The latest account figures (account bar, snapshot, booking); null until first written.
    // Read only: the engine writes them, and the account bar through TradingDesk::record_equity.
    std::shared_ptr<const EquityInfo> last_equity_info() const { return _last_equity_info; }
    // Charts the engine refreshes when it has no main window (or the window has none).
    std::vector<TradingChart*> charts;
    // The chart handed to the automatic strategy: the chart created last (each new chart sets
    // it). Not owned; the engine never deletes it.
    TradingChart* chart_widget = nullptr;

    // What placement asks of capital discipline, the challenge rules and the exits, one call
    // each, so that tests can steer them:
    // The capital-discipline entry lock (is_trading_entry_locked, which first rolls the day).
    virtual bool _order_entry_locked(DateTime now);
    // The capital and closed profit of get_current_fund_challenge_status(), as far as it has them.
    virtual FundChallengeFigures _order_fund_challenge_figures();
    // Switches the new position's trailing stop on: enable_trailing_sl(pos_idx, distance_usd).
    virtual void _order_enable_trailing(size_t pos_idx, double distance_usd);
    // Keeps the chart redraws queued by placement from outliving the engine.
    std::unique_ptr<QObject> _order_timer_context;

    // An order that its caller places again at every step until it fills (a pending order whose
    // price was reached) is refused the same way at every step while a lock or the missing margin
    // lasts, and its causes may take turns (the position limit, then its own levels, then the
    // limit again). While this scope lives, place_order tells a refusal (its popup, the stop of
    // automatic trading and the replay pause) only when its cause is not among `told`, and adds
    // the cause it told there; the caller keeps `told` per order for as long as the order waits,
    // so each cause is told once, and one that comes back after another is not told again.
    using ToldCauses = std::vector<QString>;
    class RetriedOrderScope {
    public:
        RetriedOrderScope(TradingSystem& engine, ToldCauses& told);
        ~RetriedOrderScope();
        RetriedOrderScope(const RetriedOrderScope&) = delete;
        RetriedOrderScope& operator=(const RetriedOrderScope&) = delete;

    private:
        TradingSystem& _engine;
        ToldCauses* _previous;
    };
    // A refusal of the retried order that its caller judged itself (a pending fill whose own
    // levels its quote has crossed), told as place_order tells its own: once per cause while a
    // RetriedOrderScope lives, its popup for `cause` with `message` (translated), automatic
    // trading off and the replay paused.
    void tell_retried_order_refusal(const QString& cause, const QString& message);
    // Whether a refusal of `cause` is to be told now (see RetriedOrderScope).
    bool _refusal_to_tell(const QString& cause);
    ToldCauses* _retried_order_told = nullptr;

    // An automatic strategy's entry. The strategy tells its refused entries in its own line, which
    // stops nothing, so that a lock lasting minutes does not end the run: while this scope lives,
    // a capital-discipline lock that refuses the order shows no popup, leaves automatic trading
    // and the replay running, and is handed to the scope instead. Every other refusal is told as
    // without it (the missing margin in its popup).
    class StrategyEntryScope {
    public:
        explicit StrategyEntryScope(TradingSystem& engine);
        ~StrategyEntryScope();
        StrategyEntryScope(const StrategyEntryScope&) = delete;
        StrategyEntryScope& operator=(const StrategyEntryScope&) = delete;
        // The lock that refused the order placed in this scope; none when no lock refused it.
        const std::optional<EntryLockRefusal>& lock_refusal() const { return _lock_refusal; }

    private:
        friend class TradingSystem;
        TradingSystem& _engine;
        StrategyEntryScope* _previous;
        std::optional<EntryLockRefusal> _lock_refusal;
    };
    StrategyEntryScope* _strategy_entry = nullptr;
    // ---- end of order execution ----

    // ---- position exits ----
    // Closes the position at `idx` into a closed trade: the T+2 rule, the fill with slippage, the
    // booking (fund-challenge trades are recorded, not booked), the record, the protection of a
    // negative balance, the removal, and the main window's reactions. It plays no sound.
    // Refusals change nothing: (false, "Chỉ số vị thế không tồn tại") for an index outside the
    // list, and the T+2 refusal. A close is done completely or not at all: a position without
    // type, open price or lot size, a close time that cannot be read and a failing fill fail with
    // tessaro::Error before anything changes; once the trade is recorded the close counts as
    // done, and a failing reaction of the main window or drawdown update is reported on
    // standard error. `fill_limit`, for a take-profit close, is the price the fill never passes
    // (see SlippageRequest::limit_price).
    ActionResult close_position(long long idx, double bid, double ask, const TimeValue& close_time,
                                std::optional<double> close_price_override = {},
                                const std::optional<QString>& note = {}, bool protect_zero = false,
                                const std::optional<QString>& close_reason = {},
                                std::optional<double> fill_limit = {});
    // Midnight of the day reached by counting `days` trading days (Monday to Friday) forward
    // from the date of `start_date`, the start date itself not counted.
    static DateTime _add_trading_days(DateTime start_date, long long days);
    // [Settings] tplus2_mode of the main window's settings, read at every use; off without a
    // main window or settings, and (reported once) for a value that is no boolean word.
    bool _tplus2_mode();
    // The switch read afresh from `settings` into the memo (the slow part of _tplus2_mode).
    bool _read_tplus2_mode(const ini::IniFile& settings);
    // The T+2 refusal of closing `pos` at `close_time`, with its popup queued; absent when the
    // close may go on (rule off, a sell, or a forced stop-out close).
    std::optional<ActionResult> _tplus2_refusal(const PositionRecord& pos, const TimeValue& close_time,
                                                bool protect_zero);
    // Lifts a negative balance (to the cent) to 0.0 and records the amount made up as a
    // "BALANCE_PROTECTION" funding entry linked to the last booked trade; otherwise only rounds
    // the balance to the cent. Returns the amount made up. An absent time means now.
    double _apply_negative_balance_protection(const std::optional<DateTime>& close_time = {});

    // The exit check of one replay step: moves trailing stops, closes positions whose target or
    // stop the price reached ("Hit TP", "Hit SL", "Trailing SL"), holds back buys the T+2 rule
    // does not yet allow to sell, aligns stops equal to the price decimals after a trailing move,
    // and plays at most one hit sound. An exit the events refuse (refuses_exit) closes nothing and
    // leaves its position open. Returns what each close returned, highest index first.
    // Holds positions_lock for the pass. A position without type (or without open price where
    // trailing needs it) ends the pass with tessaro::Error: no sound, the lock released.
    // A tick with no position, or inside every position's band, is told here without a call.
    std::vector<ActionResult> check_sl_tp(double bid, double ask, DateTime time) {
        if (_positions.empty() || _is_quiet_tick(bid, ask)) return {};
        return _check_sl_tp_pass(bid, ask, time);
    }
    // Whether check_sl_tp at this quote would surely return at once with nothing done, told from
    // what the engine keeps alone, with no lookup or read that could fail: the replay step then
    // leaves the check, its frame and its handler out. False only means the check must run (the
    // tick left a band, the T+2 switch or the trailing basis is not known to stand).
    [[gnu::always_inline]] bool exit_check_surely_quiet(double bid, double ask) const {
        if (_positions.empty()) return true;
        const detail::QuietBand& quiet = _quiet;
        return _inside_quiet_band(bid, ask) && !(quiet.any_buy && !_tplus2_known_off()) &&
               !(quiet.any_trailing && !_band_basis_key.valid);
    }

    // Switches the trailing stop of a position on with a distance in USD for its whole lot and
    // places its first stop from the open price; or off, leaving the stop where it is.
    // (false, "Vị thế không tồn tại.") for an index outside the list.
    ActionResult enable_trailing_sl(long long pos_idx, double distance_usd);
    ActionResult disable_trailing_sl(long long pos_idx);
    // The stop the next exit check step would leave on `position` once its trailing stop were
    // switched on at `distance_usd` (trailing_placement.h), the step's quote being `bid` / `ask`;
    // changes nothing. Throws tessaro::Error for a record without open price.
    NextTrailingStop next_trailing_stop(const PositionRecord& position, double distance_usd, double bid,
                                        double ask) const;
    // The USD value of one unit of the quote currency that the exit check's trailing moves are
    // worked out with: the value now, and whether it follows the live quote instead (a pair quoted
    // against USD itself, such as USDJPY, is converted at the inverse of its mid price).
    struct TrailingQuoteValue {
        double now = 1.0;
        bool from_mid = false;
    };
    TrailingQuoteValue trailing_quote_value() const;

    // Closes every open position, newest first, as one batch: a stop-out (`protect_zero`) gives
    // its trades one shared `stopout_batch_id`; protection of a negative balance, the equity
    // snapshot and the drawdown run once, at the end of the outermost batch; level violations
    // are held off (`suppress_violation`) or checked after every close and answered by one reset
    // (`defer_violation_reset`). A position whose close fails with an error stays open and is
    // named in the result. `force_zero`: after a batch in which every close succeeded, the
    // balance becomes 0.0 and a margin call is registered.
    ActionResult close_all_positions(double bid, double ask, const TimeValue& close_time, bool force_zero = false,
                                     const std::optional<QString>& note = {}, bool suppress_violation = true,
                                     bool defer_violation_reset = false, bool protect_zero = false,
                                     const std::optional<QString>& close_reason = {});
    // That batch over the fund challenge's positions only (its mark in their notes, see
    // _is_fund_margin_position), the practice account's left open; level violations checked after
    // every close and answered by one reset, as the trader's Close All.
    ActionResult close_fund_positions(double bid, double ask, const TimeValue& close_time,
                                      const std::optional<QString>& note);

    // The level-training figures of the trades inside the active level windows (strategy entries
    // left out), replayed in close order from the level's starting balance. Never fails: without
    // a main window or trades the record is all 0.0; a trade whose profit or close time cannot be
    // used is left out. `caller` names the requester and changes nothing.
    LevelProgressMetrics get_key_progress_metrics(const QString& caller = QStringLiteral("unknown")) const;

    // The loaded ticks (`datetime`, `bid`, `ask`, `volume`) handed over by the main window after a
    // load; absent before. A close reads only its last row.
    frame::FramePtr data;
    // The id of the stop-out batch now running (written into every closed trade), and whether a
    // batch runs, which defers protection, snapshot and drawdown to its end. Never saved.
    std::optional<QString> _active_stopout_batch_id;
    bool _defer_negative_balance_protection = false;
    // While the desk holds the stop-out of an account that came back incomplete
    // (TradingDesk::hold_stop_out_for), a close books no protection: the balance it would make
    // up is one the account lacks a part of. Written by the desk only.
    bool _balance_protection_held = false;
    // Positions whose close failed with an error inside a batch, already reported on standard
    // error (a stop-out retried on every account refresh reports each of them once).
    std::set<QString> _close_errors_reported;
    // The unreadable tplus2_mode value last reported.
    std::optional<QString> _tplus2_reported_value;
    // The T+2 switch as last read: the host it was read through and where that host keeps its
    // settings object (asked once per host), and the settings object and contents it was read
    // from. Nothing of it stands for another host than `app`.
    struct Tplus2Read {
        const TradingHost* host = nullptr;
        ini::IniFile* const* slot = nullptr;
        const ini::IniFile* settings = nullptr;
        uint64_t revision = 0;
        bool value = false;
    };
    Tplus2Read _tplus2_read;
    // Whether the T+2 switch is off as the memo last read it from the settings in force now. The
    // settings object is read through the host's slot: no call on a replay tick, so the tick's
    // prices stay in registers.
    [[gnu::always_inline]] bool _tplus2_known_off() const {
        const TradingHost* host = app;
        if (!host) return true;
        if (host != _tplus2_read.host) return false;
        const ini::IniFile* settings = *_tplus2_read.slot;
        return !settings || (_tplus2_read.settings == settings && _tplus2_read.revision == settings->revision() &&
                             !_tplus2_read.value);
    }
    // ---- end of position exits ----

    // Fills the capital-discipline state from settings.ini's RiskProfile, Penalty and Funding
    // sections and Settings lock_funding; never fails (see capital_discipline.cpp).
    void load_risk_profile_and_penalty(const ini::IniFile& settings);

    // ---- Identity, configuration and limits ------------------------------------------------
    // The symbol, the asset table, the symbol's entry of it and the price decimals have the
    // engine as their only writer: what is worked out from them (the quiet band, the trailing
    // basis and its key) is dropped by the writers below, so the per-tick quick test need not
    // compare them.
    const QString& symbol() const { return _symbol; }
    // The symbol's entry of the asset table.
    const AssetConfig* config() const { return _config.get(); }
    // The table's entry of `symbol`; null when the table has none.
    const AssetConfig* asset_config(const QString& symbol) const;
    // The table's symbols in its order.
    std::vector<QString> asset_symbols() const { return _asset_configs.keys(); }
    int price_decimals() const { return _price_decimals; }
    // `symbol` made current with its entry of the asset table and the entry's lot; false, with
    // nothing changed, for a symbol the table lacks.
    bool select_symbol(const QString& symbol);
    // The same with `table` taken as the engine's asset table first; false, with nothing
    // changed (the table it had stays), when `table` lacks the symbol.
    bool select_symbol(const QString& symbol, AssetTable table);
    void set_price_decimals(int decimals);
    // The values of `symbol`'s entry, which is added at the table's end when missing; the entry
    // stays the one the engine's configuration is.
    void set_asset_config(const QString& symbol, AssetConfig values);
    double lot_size = 0.01;
    long long leverage = DEFAULT_LEVERAGE;
    long long max_positions = DEFAULT_MAX_POSITIONS;
    double risk_per_trade = RISK_PER_TRADE;
    TradingHost* app = nullptr;
    // `host` made the engine's host, with nothing kept of the one before (a new host may be
    // given the address of one gone).
    void set_app(TradingHost* host) {
        app = host;
        _tplus2_read = {};
    }
    // Level training's part of each close, an order's level origin and a batch's violations;
    // null: nothing counts on a level.
    LevelCloseListener* level_listener = nullptr;
    std::shared_ptr<CurrencyConverter> converter;
    bool skip_ui_update = false;

    // ---- Account money and records (USD) ---------------------------------------------------
    double initial_balance = INITIAL_BALANCE_USD;
    double account_balance = INITIAL_BALANCE_USD;
    double peak_balance = INITIAL_BALANCE_USD;
    double max_drawdown = 0.0;  // percent of the peak
    double total_deposited = 0.0;
    double total_withdrawn = 0.0;
    double total_profit = 0.0;
    double total_withdrawn_profit = 0.0;
    // The open positions, the closed trades and the funding entries, read-only: every change goes
    // through a named operation of the engine (booking, closing, the stop and trailing edits, the
    // restores below), and every change of the positions passes through _positions_changed.
    const std::vector<PositionRecord>& positions() const { return _positions; }
    const std::vector<ClosedTradeRecord>& trade_history() const { return _trade_history; }
    const std::vector<FundingRecord>& funding_history() const { return _funding_history; }
    // Moves on at every replace_trade_history, so that what is counted on from the history starts
    // afresh (closes and restore_trade append and keep it).
    uint64_t trade_history_revision() const { return _trade_history_revision; }
    // The same for the funding list: moves on whenever it is put back whole (appends keep it).
    uint64_t funding_history_revision() const { return _funding_history_revision; }
    // Guards `positions`. Re-entrant: a close, a level reset or a fund check may run inside the
    // per-tick stop check, which already holds it. A reader of the list takes it too, hence
    // mutable.
    mutable std::recursive_mutex positions_lock;
    // Column names and types of the frame of open positions.
    std::vector<std::pair<std::string, frame::DataType>> _position_frame_schema;

    // ---- Named edits and restores of the records ----
    // The stop-loss or the take-profit of the position at `idx` (none removes it); false for an
    // index outside the list. A trailing stop keeps moving from the new stop.
    bool set_stop_loss(long long idx, std::optional<double> level);
    bool set_take_profit(long long idx, std::optional<double> level);
    // Trailing off and the stop removed together (the removal of a trailing line); false for an
    // index outside the list.
    bool remove_trailing_stop(long long idx);
    // Lists put back whole: a restored workspace or symbol state, a wipe (an empty list), a test's
    // set-up. `restore_position` appends one more restored position.
    void replace_positions(std::vector<PositionRecord> positions);
    void restore_position(PositionRecord position);
    void replace_trade_history(std::vector<ClosedTradeRecord> trades);
    void replace_funding_history(std::vector<FundingRecord> entries);
    // One more restored funding entry (also one booked while no data file was open, taken over
    // by the first file's account) or closed trade, appended.
    void restore_funding_record(FundingRecord entry);
    void restore_trade(ClosedTradeRecord trade);

    // Who hears of the changes (the trading desk); none: nobody.
    void set_events(TradingEvents* events) { _events = events; }
    TradingEvents* events() const { return _events; }

    // Last quotes of the replay; absent before the first one. The trading desk is their only
    // writer (TradingDesk::set_quote).
    std::optional<double> latest_bid() const { return _latest_bid; }
    std::optional<double> latest_ask() const { return _latest_ask; }

    // ---- Strategy hosting ------------------------------------------------------------------
    std::shared_ptr<StrategyExecutor> strategy;
    StrategyTable available_strategies;
    // Absent, "" or "None" clears the strategy. Any other name must be a key of
    // available_strategies (exact case), else fails with "Chiến lược không hỗ trợ: <name>" and
    // keeps the strategy in force. Of `settings` (an object, may be null) only the executor's
    // eleven keys reach the new strategy, `time_limit_enabled` defaulting to true; a key named
    // chart_widget never does: the chart is `chart_widget`. The new strategy replaces the old
    // one with all its state.
    void set_strategy(const std::optional<QString>& name, const json::Value* settings = nullptr,
                      TradingChart* chart_widget = nullptr);
    // One strategy step on the closed bars of `chart` (the chart whose bar closed; null: the
    // strategy's own). Missing quotes are the engine's latest ones.
    StrategyStepResult execute_auto_strategy(const frame::FramePtr& data, long long idx, DateTime time,
                                             bool is_end_bar = false, std::optional<double> current_bid = {},
                                             std::optional<double> current_ask = {}, TradingChart* chart = nullptr);

    // ---- Capital discipline, funding recommendation and penalty state ----------------------
    std::shared_ptr<UserRiskProfile> user_risk_profile;
    bool lock_funding_enabled = true;
    long long margin_call_count = 0;
    std::optional<DateTime> last_margin_call_time;
    std::optional<DateTime> lock_until;
    QString funding_cycle_date;
    long long funding_cycles_completed = 0;
    double funding_cycle_used = 0.0;
    double funding_cycle_limit = 0.0;
    double funding_withdrawal_credit = 0.0;
    std::optional<DateTime> deposit_lock_until;
    std::optional<QString> deposit_lock_reason;
    QString margin_call_date;
    long long margin_call_daily_count = 0;
    std::optional<DateTime> trading_lock_until;
    std::optional<QString> trading_lock_reason;
    std::optional<double> funding_reference;
    std::optional<double> deposit_limit_per_transaction;
    std::optional<QString> funding_reference_source;
    std::optional<double> recommended_max_fund;
    std::optional<double> recommended_loss_per_order;
    std::optional<double> max_fund_after_call_base;

    // ---- capital discipline and funding ----
    // Every `now` is the computer's local wall-clock time (absent: the program clock's now); the
    // replay time only goes into the records' `time`. Every query runs the day roll first.

    // The penalty lock's reason: absent until a settings load sets it (present and null for no
    // reason); order placement refuses new orders while `lock_until` lasts with "loss_streak" or
    // "dd_violation".
    AddedKey<QString> lock_reason;
    // Set by a margin call; only the main window's lock countdown clears it.
    bool is_margin_call_triggered = false;
    // The withdrawal's amount dialog, set by the user interface; without one a withdrawal that
    // asks for its amount is cancelled.
    AmountPrompt amount_prompt;

    // Empties the risk profile, the recommendation, the margin-call counters, the penalty lock end
    // and the funding-cycle and lock state; `lock_reason`, deposit control and the totals stay.
    void clear_risk_profile();
    // Switches deposit control; the caller saves and translates the returned text.
    QString toggle_lock_funding(bool enabled);
    // The funding recommendation of the risk-profile answers; stores the six recommendation
    // attributes and `user_risk_profile`. Fails with tessaro::Error on an unreadable number,
    // before anything is written.
    FundingRecommendation calculate_reco(const ProfileResponses& responses);
    // The live deposit limit of one funding cycle; writes `funding_reference`,
    // `recommended_max_fund` and `deposit_limit_per_transaction`.
    double _get_adjusted_base_limit();

    // Starts a new capital-discipline day for each counter group whose date is not today's, then
    // clears the locks whose end has come.
    void _ensure_capital_discipline_day(const TimeValue& now = {});
    void _roll_expired_capital_locks(const TimeValue& now = {});
    // A margin-call deposit lock blocks always, any other only while deposit control is on.
    bool is_deposit_locked(const TimeValue& now = {});
    bool is_trading_entry_locked(const TimeValue& now = {});
    // The trading-entry and the deposit lock as told at `now` (see CapitalLockTerm), from their
    // stored ends and the cooldown steps the day has reached; absent without an end. The day roll
    // is the caller's, as in the queries above.
    std::optional<CapitalLockTerm> trading_lock_term(DateTime now) const;
    std::optional<CapitalLockTerm> deposit_lock_term(DateTime now) const;
    // Midnight at the start of the day after `now`.
    static DateTime _next_local_day_boundary(const std::optional<DateTime>& now = std::nullopt);
    // The later of two lock ends; none and empty values count as no lock.
    static std::optional<DateTime> _later_lock(const TimeValue& current_value, const TimeValue& candidate_value);

    FundingCycleStatus get_funding_cycle_status(const TimeValue& now = {});
    // Ends the current cycle and locks deposits for its cooldown: (cycle number, end of this
    // cycle's own cooldown).
    std::pair<long long, DateTime> _complete_funding_cycle(const TimeValue& now = {});

    // Counts a margin call of the day and locks deposits and new entries: (count, this call's
    // lock end).
    std::pair<long long, DateTime> register_margin_call(const TimeValue& now = {});
    // Registers a margin call now and words it for the user.
    QString adjust_limits_after_call();

    // A deposit of `amount` USD at the replay time `time`; booked and recorded together or not at
    // all. The caller saves after a success.
    ActionResult add_funds(double amount, const TimeValue& time, const QString& currency = {});
    // A withdrawal; without an amount it asks through `amount_prompt` in `currency` (absent: the
    // display currency). An absent `timestamp` records the master chart's replay time.
    ActionResult withdraw_funds(std::optional<double> amount = std::nullopt, const TimeValue& timestamp = {},
                                const QString& currency = {});
    // What may be deposited now (USD, at least 0).
    double get_remaining_limit();
    // ---- end of capital discipline and funding ----

private:
    friend class TradingDesk;
    // close_all_positions over every open position, or over the fund challenge's only.
    enum class BatchOf { All, FundOnly };
    ActionResult _close_batch(BatchOf which, double bid, double ask, const TimeValue& close_time, bool force_zero,
                              const std::optional<QString>& note, bool suppress_violation, bool defer_violation_reset,
                              bool protect_zero, const std::optional<QString>& close_reason);
    // The fund challenge's state (see the read accessors above).
    bool _fund_challenge_enabled = false;
    ChallengeReferee* _challenge_referee = nullptr;
    AddedKey<QString> _fund_challenge_package;
    AddedKey<double> _daily_start_balance;
    AddedKey<QDate> _daily_start_date;
    bool _is_new_fund_session = false;
    double _fund_closed_profit = 0.0;
    detail::FundClosedProfitTally _fund_closed_tally;
    detail::FundCheckRead _fund_read;
    detail::FundQuietBand _fund_band;
    // Where the host keeps its settings object (asked once per host), read by the band's test
    // with no call; a placeholder holding no object until the band is worked out.
    static inline ini::IniFile* const NO_SETTINGS = nullptr;
    ini::IniFile* const* _fund_settings_slot = &NO_SETTINGS;

    std::shared_ptr<EquityInfo> _last_equity_info;
    // The snapshot above, writable: an order writes its margin figures into the stored record.
    std::shared_ptr<EquityInfo> _equity_snapshot_for_order();
    friend struct detail::EngineRecords;

    // The one place every change of `_positions` passes through, right after it is made: it tells
    // the events (and so the desk's listeners) which position changed and how.
    void _positions_changed(PositionChange::Kind kind, long long index,
                            std::optional<QString> trade_id = std::nullopt);
    void _history_changed();
    void _funding_changed();
    void _account_changed();
    // Appends a booked or restored position and announces it.
    size_t _append_position(PositionRecord position, PositionChange::Kind kind);

    std::vector<PositionRecord> _positions;
    std::vector<ClosedTradeRecord> _trade_history;
    std::vector<FundingRecord> _funding_history;
    TradingEvents* _events = nullptr;

    void _restore_from_settings(const ini::IniFile& settings);
    uint64_t _trade_history_revision = 0;
    uint64_t _funding_history_revision = 0;

    std::optional<double> _latest_bid;
    std::optional<double> _latest_ask;

    // The symbol, its table and entry and the price decimals (see the readers above).
    QString _symbol;
    AssetTable _asset_configs;
    std::shared_ptr<AssetConfig> _config;  // the very entry _asset_configs[_symbol]
    int _price_decimals = PRICE_DECIMALS;
    // What every writer of the four above does where it changes anything: the quiet band and the
    // band basis key no longer stand.
    void _asset_basis_changed();

    // The (base, quote) last worked out, with the symbol and configured unit it came from: the
    // exit check, the valuation and every conversion ask again and again for the same symbol.
    struct BaseQuoteMemo {
        bool valid = false;
        QString symbol;
        QString unit;
        std::pair<std::optional<QString>, QString> base_quote;
        bool quote_is_usd = false;
    };
    mutable BaseQuoteMemo _base_quote_memo;
    // The memo, worked out again when the symbol or the configured unit changed.
    const BaseQuoteMemo& _base_quote_of(const QString& symbol) const;
    // The rounded trailing stop last worked out in each position slot of the exit check, with all
    // it was worked out from: the extreme, distance and lot (as bit patterns), the side (below the
    // extreme for a buy, above it for a sell) and, for every slot, the basis below. The extreme
    // moves on few ticks, so most ticks reuse the slot's price instead of converting the distance
    // and rounding again. A slot holds whichever position is there now (a close, a reversal or a
    // restore puts another in it), so only these inputs, never the slot, decide the reuse.
    // A buy's stop lies below its extreme, a sell's above; `below` follows `above` so that the
    // side is worked out without a branch.
    enum class TrailingSide : uint8_t { unknown, above, below };
    struct TrailingCandidate {
        uint64_t extreme_bits = 0;
        uint64_t distance_bits = 0;
        uint64_t lot_bits = 0;
        TrailingSide side = TrailingSide::unknown;  // unknown: no price worked out under this basis
        double rounded = 0.0;
    };
    struct TrailingBasis {
        uint64_t usd_per_quote_bits = 0;
        double contract_size = 0.0;
        int decimals = -1;
        bool operator==(const TrailingBasis&) const = default;
    };
    std::vector<TrailingCandidate> _trailing_candidates;
    TrailingBasis _trailing_basis;

    std::vector<detail::PositionBand> _bands;
    detail::QuietBand _quiet;
    // The trailing basis the trailing slots' bands were worked out under.
    TrailingBasis _band_basis;
    // Whether `_band_basis` came the quick way (a symbol quoted in USD, see below), so that it
    // follows from the engine's symbol, unit, contract size and decimals alone. Every writer of
    // those clears it, so while it holds the basis now is the band's and the quiet tick need
    // not work the basis out.
    struct BandBasisKey {
        bool valid = false;
    };
    BandBasisKey _band_basis_key;
    // Notes whether `basis`, just taken as the band basis, came the quick way.
    void _note_band_basis_key(const TrailingBasis& basis);
    // Whether the basis now is the band's; the quote rate of a symbol not quoted in USD moves
    // without a writer, so without the key the basis is worked out.
    bool _band_basis_holds() const { return _band_basis_key.valid || _trailing_basis_now() == _band_basis; }
    // Whether the quote lies inside the quiet band, which all positions' bands join into.
    [[gnu::always_inline]] bool _inside_quiet_band(double bid, double ask) const {
        const detail::QuietBand& quiet = _quiet;
        return quiet.valid && quiet.bid_low < bid && bid < quiet.bid_high && quiet.ask_low < ask &&
               ask < quiet.ask_high;
    }
    // Follows one change of the list (see PositionChange) in the bands.
    void _bands_follow(PositionChange::Kind kind, long long index);
    // The basis a trailing candidate is worked out under now: the quote currency's USD value,
    // the contract size and the price decimals. Asked on every quiet tick: a symbol quoted in USD
    // whose memo still holds the very texts of the symbol and the configured unit (a changed text
    // no longer shares them) is worth 1.0 per unit without a lookup; anything else converts as
    // every valuation does.
    TrailingBasis _trailing_basis_now() const {
        if (_basis_comes_the_quick_way())
            return {std::bit_cast<uint64_t>(1.0), _config->contract_size, _price_decimals};
        return _trailing_basis_converted();
    }
    // Whether the memo says the symbol is quoted in USD and still holds the very texts of the
    // symbol and the configured unit.
    bool _basis_comes_the_quick_way() const {
        const BaseQuoteMemo& memo = _base_quote_memo;
        const auto same_chars = [](const QString& a, const QString& b) {
            return a.constData() == b.constData() && a.size() == b.size();
        };
        return memo.valid && memo.quote_is_usd && _config && same_chars(memo.symbol, _symbol) &&
               same_chars(memo.unit, _config->unit);
    }
    TrailingBasis _trailing_basis_converted() const;
    // Every writer of the list and of the bands runs on the GUI thread, as the replay step does,
    // and positions_lock only keeps out that thread's own re-entry: so the quiet test reads
    // without it what no other thread writes. The T+2 switch is read only when a buy could be
    // held back, the trailing basis only when a band leans on it.
    bool _is_quiet_tick(double bid, double ask) {
        const detail::QuietBand& quiet = _quiet;
        return _inside_quiet_band(bid, ask) && !(quiet.any_buy && _tplus2_mode()) &&
               (!quiet.any_trailing || _band_basis_holds());
    }
    // The exit check's pass through every position whose band the tick left.
    std::vector<ActionResult> _check_sl_tp_pass(double bid, double ask, DateTime time);
};

}  // namespace tessaro
