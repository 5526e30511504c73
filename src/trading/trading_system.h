#pragma once
// TradingSystem: the simulated trading account. It holds the balance with its peak and drawdown,
// the open positions, the closed-trade and funding histories, the asset table and the current
// symbol's configuration, leverage and limits, the capital-discipline state and the strategy
// table, and values money and price distances in USD across quote currencies. A plain class: it
// reaches the main window only through TradingHost.

#include "platform/frame/data_type.h"
#include "platform/frame/frame.h"
#include "support/action_result.h"
#include "support/datetime.h"
#include "support/time_utils.h"
#include "trading/asset_config.h"
#include "trading/constants.h"
#include "trading/level_progress_metrics.h"
#include "trading/order_records.h"
#include "trading/ordered_map.h"
#include "trading/records.h"
#include "trading/strategy_executor.h"

#include <QObject>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace tessaro {

class CurrencyConverter;
class TradingChart;
class TradingHost;
namespace ini {
class IniFile;
}  // namespace ini

// The funding recommendation of the trader's risk profile; defined with capital discipline.
struct UserRiskProfile;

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

    // ---- Quote currencies and USD values (never fail; fall back to 0.0 or a rate of 1.0) ------

    // (base, quote): a base from the currencies and metals, or absent for a symbol that is not
    // such a pair, whose quote is then the current configuration's unit ("POINTS" for US100).
    std::pair<std::optional<QString>, QString> _get_base_quote(const QString& symbol) const;
    // Units of `quote` for one unit of `base`.
    double _get_fx_rate(const QString& base, const QString& quote) const;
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
    // is (false, its message); a margin refusal has a null message, its popup told the user.
    // Once the position is booked the order counts as placed: a failing sound, trailing stop or
    // refresh is reported on standard error. Before that, fails with tessaro::Error for a time
    // that cannot be read or is absent, an asset zone name the database does not know, and a
    // [FundChallenge] enabled value that is no boolean word.
    ActionResult place_order(const QString& order_type, double bid, double ask, const TimeValue& time,
                             std::optional<double> lot_size = {}, std::optional<double> stop_loss = {},
                             std::optional<double> take_profit = {}, bool trailing_sl_enabled = false,
                             double trailing_distance = 0.0, const std::optional<QString>& note = {},
                             std::optional<double> initial_risk_usd = {});

    // The lot that loses `risk_per_trade` of the balance at the stop, floored to the lot step and
    // never below one step; the engine's `lot_size` without a usable stop, balance or value.
    double calculate_lot_size(double price, std::optional<double> stop_loss) const;
    // Recomputes the active account's figures, stores them as `last_equity_info` and returns the
    // stored record itself. When the recomputation fails: a copy of the previous record, which
    // stays stored unchanged.
    std::shared_ptr<EquityInfo> _fresh_equity_snapshot_for_order();
    // One row per open position (status "open", in list order) at the latest quotes; empty
    // without quotes or positions, and when the valuation fails. Holds positions_lock.
    virtual std::vector<UnrealizedRow> calculate_unrealized_profit();

    // Margin in USD. A position belongs to the fund-challenge account by the tag in its notes;
    // the two accounts never offset each other.
    static bool _is_fund_margin_position(const PositionRecord& pos);
    bool _fund_margin_mode_enabled() const;
    // The open positions of the active account, in list order (the records themselves).
    std::vector<PositionRecord*> _margin_positions_for_active_account();
    // The setting, then `leverage`, then the configuration's entry, then 500; stored in both.
    long long _effective_leverage();
    double _calculate_margin(double lot_size, double price, const QString& symbol, double contract_size,
                             double leverage) const;
    // Opposite positions of one asset and account offset; the net lots are charged at the
    // average entry price of the larger side. No list means all of `positions`.
    double _hedged_used_margin();
    double _hedged_used_margin(const std::vector<PositionRecord*>& positions);
    // An empty symbol means the engine's.
    NewOrderMargin _hedged_margin_for_new_order(const QString& order_type, double lot_size, double price,
                                                const QString& symbol = {});
    // The missing amount rounded to the cent (halves away from zero), at least 0.0; +inf for an
    // amount that is not a finite decimal number (texts: also null and words).
    static double _margin_shortfall_usd(double required, double available);
    static double _margin_shortfall_usd(const std::optional<QString>& required, const std::optional<QString>& available);

    // The latest account figures (account bar, snapshot, booking); null until first written.
    std::shared_ptr<EquityInfo> last_equity_info;
    // Reason of the level-rule lock that ends at `lock_until` ("loss_streak", "dd_violation", ...).
    std::optional<QString> lock_reason;
    // Charts the engine refreshes when it has no main window (or the window has none).
    std::vector<TradingChart*> charts;

    // HOOKS into the engine parts that land with other work; each stub does what placement needs
    // when that part is absent, and is replaced by a call into it:
    // STUB: capital discipline -> is_trading_entry_locked(now) (which first rolls the day); now
    // the margin-call lock `trading_lock_until` alone.
    virtual bool _order_entry_locked(DateTime now);
    // STUB: challenge rules -> get_current_fund_challenge_status(); now no figures.
    virtual FundChallengeFigures _order_fund_challenge_figures();
    // Switches the new position's trailing stop on: enable_trailing_sl(pos_idx, distance_usd).
    virtual void _order_enable_trailing(size_t pos_idx, double distance_usd);
    // Keeps the chart redraws queued by placement from outliving the engine.
    std::unique_ptr<QObject> _order_timer_context;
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
    // standard error.
    ActionResult close_position(long long idx, double bid, double ask, const TimeValue& close_time,
                                std::optional<double> close_price_override = {},
                                const std::optional<QString>& note = {}, bool protect_zero = false,
                                const std::optional<QString>& close_reason = {});
    // Midnight of the day reached by counting `days` trading days (Monday to Friday) forward
    // from the date of `start_date`, the start date itself not counted.
    static DateTime _add_trading_days(DateTime start_date, long long days);
    // [Settings] tplus2_mode of the main window's settings, read at every use; off without a
    // main window or settings, and (reported once) for a value that is no boolean word.
    bool _tplus2_mode();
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
    // and plays at most one hit sound. Returns what each close returned, highest index first.
    // Holds positions_lock for the pass. A position without type (or without open price where
    // trailing needs it) ends the pass with tessaro::Error: no sound, the lock released.
    std::vector<ActionResult> check_sl_tp(double bid, double ask, DateTime time);

    // Switches the trailing stop of a position on with a distance in USD for its whole lot and
    // places its first stop from the open price; or off, leaving the stop where it is.
    // (false, "Vị thế không tồn tại.") for an index outside the list.
    ActionResult enable_trailing_sl(long long pos_idx, double distance_usd);
    ActionResult disable_trailing_sl(long long pos_idx);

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

    // The level-training figures of the trades inside the active level windows (strategy entries
    // left out), replayed in close order from the level's starting balance. Never fails: without
    // a main window or trades the record is all 0.0; a trade whose profit or close time cannot be
    // used is left out. `caller` names the requester and changes nothing.
    LevelProgressMetrics get_key_progress_metrics(const QString& caller = QStringLiteral("unknown")) const;

    // HOOK into capital discipline, which lands separately:
    // STUB: capital discipline -> adjust_limits_after_call() (registers a margin call and words
    // it); now no margin call is registered and the message is empty.
    virtual QString _close_all_margin_call_message();

    // The loaded ticks (`datetime`, `bid`, `ask`, `volume`) handed over by the main window after a
    // load; absent before. A close reads only its last row.
    frame::FramePtr data;
    // The id of the stop-out batch now running (written into every closed trade), and whether a
    // batch runs, which defers protection, snapshot and drawdown to its end. Never saved.
    std::optional<QString> _active_stopout_batch_id;
    bool _defer_negative_balance_protection = false;
    // Positions whose close failed with an error inside a batch, already reported on standard
    // error (a stop-out retried on every account refresh reports each of them once).
    std::set<QString> _close_errors_reported;
    // The unreadable tplus2_mode value last reported.
    std::optional<QString> _tplus2_reported_value;
    // ---- end of position exits ----

    // STUB until capital discipline lands: it will load the risk profile, the penalty state and
    // the funding-cycle state from the settings object; now it leaves the neutral values.
    void load_risk_profile_and_penalty(const ini::IniFile& settings);

    // ---- Identity, configuration and limits ------------------------------------------------
    QString symbol;
    AssetTable asset_configs;
    std::shared_ptr<AssetConfig> config;  // the very entry asset_configs[symbol]
    double lot_size = 0.01;
    long long leverage = DEFAULT_LEVERAGE;
    int price_decimals = PRICE_DECIMALS;
    long long max_positions = DEFAULT_MAX_POSITIONS;
    double risk_per_trade = RISK_PER_TRADE;
    TradingHost* app = nullptr;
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
    std::vector<PositionRecord> positions;
    std::vector<ClosedTradeRecord> trade_history;
    std::vector<FundingRecord> funding_history;
    // Guards `positions`. Re-entrant: a close, a level reset or a fund check may run inside the
    // per-tick stop check, which already holds it.
    std::recursive_mutex positions_lock;
    // Column names and types of the frame of open positions.
    std::vector<std::pair<std::string, frame::DataType>> _position_frame_schema;

    // Last quotes of the replay; absent before the first one.
    std::optional<double> latest_bid;
    std::optional<double> latest_ask;

    // ---- Strategy hosting ------------------------------------------------------------------
    std::shared_ptr<StrategyExecutor> strategy;
    StrategyTable available_strategies;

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

    // ---- Fund challenge --------------------------------------------------------------------
    bool fund_challenge_enabled = false;
    double _fund_closed_profit = 0.0;

private:
    void _restore_from_settings(const ini::IniFile& settings);
};

}  // namespace tessaro
