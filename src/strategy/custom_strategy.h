#pragma once
// The rule-based strategy "One For All": on each closed bar of an auto-trading chart it closes
// every position when an exit group of its rules fires, or, past its gates, places one market
// order for the first entry group that fires. Rule operands are prices, indicator series,
// candle patterns and the always-true random rule; their values are cached for one step, per
// chart. A plain class without widgets; it runs on the GUI thread inside the replay step.

#include "strategy/strategy_config.h"
#include "support/datetime.h"
#include "support/json.h"
#include "support/time_utils.h"
#include "trading/strategy_executor.h"

#include <QString>

#include <deque>
#include <map>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

namespace tessaro {

class TradingChart;
class TradingSystem;

// The settings of a custom strategy, with the defaults of a missing key.
struct CustomStrategySettings {
    std::vector<StrategyRule> rules;
    double lot_size = 0.01;
    double sl_usd = 0.0;
    double tp_usd = 0.0;
    long long max_positions = 5;
    bool time_limit_enabled = true;
    double min_minutes = 15.0;
    double max_minutes = 20.0;  // kept for the builder; no step reads it
    bool trailing_enabled = false;
    double trailing_distance = 10.0;
    QString order_mode = QStringLiteral("random");

    // Fails with tessaro::Error naming the first key of the wrong kind (a rule that is no
    // record, a text `value`, a note that is no text).
    static CustomStrategySettings from_json(const json::Value& settings);
};

// (value, previous value) of one operand on the last bar and the bar before it. A candle
// pattern's value is its detection flag as 1.0 or 0.0, with no previous value.
struct IndicatorValue {
    std::optional<double> value;
    std::optional<double> previous;
    bool operator==(const IndicatorValue&) const = default;
};

class CustomStrategy : public StrategyExecutor {
public:
    CustomStrategy(TradingSystem& trading_system, TradingChart* chart_widget, CustomStrategySettings settings = {});

    StrategyStepResult execute(const frame::FramePtr& data, long long idx, DateTime time,
                               std::optional<double> current_bid, std::optional<double> current_ask,
                               TradingChart* chart) override;

    // ---- rule groups and checks ----
    // Groups of the rules of `rule_type` ("entry" or "exit"), in order of first appearance; a
    // rule's type is read trimmed and lower-cased, an empty group is "default".
    using GroupMap = std::vector<std::pair<QString, std::vector<const StrategyRule*>>>;
    GroupMap _group_rules(const QString& rule_type) const;
    bool _evaluate_group(const frame::FramePtr& data, const std::vector<const StrategyRule*>& rules);
    bool _check_rule_once(const frame::FramePtr& data, const StrategyRule& rule);
    // "buy" or "sell": the first rule's side, else order_mode, else a random draw.
    QString _decide_side(const std::vector<const StrategyRule*>& rules) const;
    // A date-time unchanged, epoch seconds in local time, or a text in one of three forms after
    // cutting it at its first "."; absent otherwise.
    static std::optional<DateTime> _to_datetime(const TimeValue& value);
    // Whether the last two bars of `data` (at least 3 rows) form `pattern`.
    static bool _detect_candle_pattern(const frame::FramePtr& data, const QString& pattern);
    // "Entry <group>: <up to three descriptions>[ + N điều kiện khác]".
    static QString _build_entry_note(const QString& group_name, const std::vector<const StrategyRule*>& rules);

    // ---- operand values ----
    IndicatorValue _get_indicator_value(const frame::FramePtr& data, const QString& ind, const RuleParams& params,
                                        const QString& rule_tf = QStringLiteral("M1"),
                                        const StrategyRule* rule = nullptr);
    void _clean_ind_cache();
    // The two computations behind the lookup, one call each (benchmarks and tests count them).
    // Absent: nothing could be computed; else one series or a tuple of series.
    virtual std::optional<std::vector<frame::Column>> _calc_series(const QString& name, const RuleParams& params,
                                                                   const frame::FramePtr& bars);
    virtual frame::FramePtr _resample_data(const QString& timeframe, std::optional<DateTime> end_time);

    TradingSystem& trading_system;
    TradingChart* chart_widget;  // not owned
    CustomStrategySettings settings;

    // The chart of the step under way: its bars are the working bars, its orders carry the entry.
    TradingChart* step_chart = nullptr;

    using CacheKey = std::tuple<const TradingChart*, long long, QString, RuleParams, QString, QString>;
    std::map<CacheKey, IndicatorValue> ind_cache;
    std::deque<CacheKey> _ind_cache_order;  // oldest first
    std::map<std::pair<const TradingChart*, QString>, frame::FramePtr> resampled_data_cache;
    static constexpr std::size_t max_cache_size = 300;

    std::optional<DateTime> current_candle_time;
    bool entered_this_candle = false;
    std::optional<DateTime> last_trade_time;

private:
    // Why an entry that fired is not placed: `cause` is what makes a repeat the same refusal,
    // `message` what the trader reads.
    struct EntryRefusal {
        QString cause;
        QString message;
    };
    // The entry of `group` on `side` at this quote, whose own fill (at the slippage's ceiling at
    // `time`) would find its stop-loss, take-profit or trailing stop crossed: the cause names the
    // group, the side and the level; the message tells them with the level's price and the quote.
    // None when every level stands.
    std::optional<EntryRefusal> _level_refusal_at_fill(const QString& group, const QString& side, double bid,
                                                       double ask, std::optional<double> stop_loss,
                                                       std::optional<double> take_profit, DateTime time) const;
    // The entry of `group` on `side` that the order refused with `engine_message` (empty where the
    // engine told its refusal in a box of its own): the cause names the group, the side and the
    // message, which the text quotes; where a capital-discipline `lock` refused it, the text
    // quotes the lock's words and the cause names the lock too.
    static EntryRefusal _order_refusal(const QString& group, const QString& side, const QString& engine_message,
                                       const std::optional<EntryLockRefusal>& lock);
    // The cause of the refusal the last step that tried its entry groups met first; the step after
    // tells it again only when it changed. An entry placed, or a step with no such refusal, ends it.
    std::optional<QString> _told_refusal;
};

// Registers CustomStrategy as the engine's "One For All".
void register_custom_strategy();

}  // namespace tessaro
