#pragma once
// The account bar's arithmetic, apart from its widgets: the figures of one refresh for the normal
// or the fund-challenge account, the margin warning's volume, the order buttons' quote labels,
// the stop-out's tick lookup and report text, and the lock countdown texts.

#include "trading/stop_out_watch.h"
#include "app/constants.h"
#include "data/tick_arrays.h"
#include "support/datetime.h"
#include "trading/capital_discipline.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

namespace tessaro {

class TradingDesk;
class TradingSystem;
struct ClosedTradeRecord;
namespace ini {
class IniFile;
}

inline constexpr const char* MARGIN_WARNING_SOUND = "pip_warning.wav";
inline constexpr double STOP_OUT_SOUND_VOLUME = 1.0;
inline constexpr int STOP_OUT_SOUND_COUNT = 6;  // stop_out_hit_1.wav to stop_out_hit_6.wav

// The figures of one refresh, in USD. Positions are kept as indexes into the engine's list.
struct AccountFigures {
    bool is_fund_active = false;
    double initial_balance = 0.0;
    double account_balance = 0.0;
    double realized_profit = 0.0;
    std::vector<size_t> filtered_open_positions;
    double total_unrealized = 0.0;
    double current_margin = 0.0;
    double total_equity = 0.0;
    double available_margin = 0.0;
    double margin_level = std::numeric_limits<double>::infinity();
    double capital_base_for_stopout = 0.0;
    // NaN over a capital base that cannot be measured: no ratio (read as "—").
    double equity_ratio_pct = std::numeric_limits<double>::quiet_NaN();
    double stopout_equity_floor_usd = STOP_OUT_EQUITY_FLOOR_USD;
    bool stop_out_condition = false;

    double total_pnl() const { return realized_profit + total_unrealized; }
    // A capital below one cent (the engine's starting thousandth of a dollar, a residue of deposits
    // all withdrawn, a deposit that never came back) is no capital to give a share of: NaN, read
    // as "—", never as a share of 0.
    double profit_percentage() const;
};

// The sums over the closed trades and the funding entries that the normal account's figures take,
// kept from one refresh to the next: the records appended since the last refresh are added in
// their order, so each sum is the one a walk over the whole list makes, to the last bit. A list
// put back whole (its revision moved), one shorter than what was counted, or one whose last
// counted record is no longer the one counted is walked again from its start.
class RealizedSums {
public:
    struct Funding {
        // The untagged entries' amounts, a missing amount as 0.0.
        double amounts = 0.0;
        // The same without the balance protections: the stop-out's capital before its floors.
        double capital = 0.0;
    };
    // normal_realized_profit of the engine's trades.
    double realized_profit(const TradingSystem& engine);
    Funding funding(const TradingSystem& engine);
    // How many records the sums have read in all (each record once while the lists only grow).
    size_t records_read() const { return _read; }

private:
    struct Tally {
        bool valid = false;
        uint64_t revision = 0;
        size_t counted = 0;
        // The last record counted, as far as the sums use it.
        std::optional<QString> last_id;
        std::optional<DateTime> last_real_time;
        std::optional<DateTime> last_time;
        std::optional<double> last_amount;
    };
    Tally _trades;
    double _profit = 0.0;
    Tally _funding_tally;
    Funding _funding;
    size_t _read = 0;
};

// The figures of the account the bar shows. Fails (tessaro::Error) where the refresh falls back
// to dashes: a [FundChallenge] enabled value that is no boolean word, a failing engine call.
// With `sums`, the sums over the records come from it instead of a walk over every record.
AccountFigures compute_account_figures(TradingDesk& desk, const ini::IniFile* config, RealizedSums* sums = nullptr);
// The figures the desk's stop-out is decided by, the refresh's own; none where the refresh would
// show dashes (its failure logged once per kind).
std::optional<StopOutFigures> stop_out_figures(TradingDesk& desk, const ini::IniFile* config, RealizedSums& sums);

// The desk's stop-out judged by the refresh's own figures, over `config` (may be null), always
// allowed to act: the window adds the refresh's guards; tests and benchmarks take it as it is.
class FiguresStopOutJudge : public StopOutJudge {
public:
    FiguresStopOutJudge(TradingDesk& desk, const ini::IniFile* config) : _desk(desk), _config(config) {}
    bool may_act() override { return true; }
    std::optional<StopOutFigures> figures() override { return stop_out_figures(_desk, _config, _sums); }

private:
    TradingDesk& _desk;
    const ini::IniFile* _config;
    RealizedSums _sums;
};

// The equity that the order form, the SL/TP editor and the trailing dialog take their risk
// percentages of, and the level limits worked from them. While a challenge runs: the challenge
// account's equity as the bar works it (`compute_account_figures`), its own positions only, for a
// challenge's risk measured on the practice balance is measured on other money. Otherwise: the
// engine's balance and the floating profit of every open position (the balance alone when their
// valuation fails). Never fails.
double risk_equity_base(TradingDesk& desk, const ini::IniFile* config);

// The realized profit of the normal account: untagged closed trades, a missing profit as 0.0.
double normal_realized_profit(const std::vector<ClosedTradeRecord>& trades);
// The balance of the normal account as the bar sums it from the engine's lists: the untagged
// funding entries and closed trades (the initial balance with them when both sum to nothing).
double normal_account_balance(const TradingSystem& engine);

// The warning's volume for a margin level; absent above the warning level (and for NaN).
std::optional<double> margin_warning_volume(double margin_level);

// An order button's label: the title alone without a usable price, else the title, a line
// break and the price with 2 to 5 decimals by its size and comma-grouped thousands.
QString order_quote_label(const QString& title, std::optional<double> price);

// The last tick at or before `time` (of several with that time, the last); absent before the
// first tick. The times are in the array's unit and sorted.
std::optional<int64_t> tick_index_at_or_before(const TimeArray& times, DateTime time);

// What the stop-out report states.
struct StopOutReport {
    double margin_level = 0.0;      // before the closes
    double equity_ratio_pct = 0.0;
    double equity_floor_usd = STOP_OUT_EQUITY_FLOOR_USD;
    double equity_usd = 0.0;
    double unrealized_usd = 0.0;
    double total_deposited = 0.0;
    long long margin_call_count = 1;
    // The trading lock in force after the margin call as told at the time of the report.
    std::optional<CapitalLockTerm> enforced_lock;
    DateTime now;
    // The level consequence as rich text (the program's own markup, outside values escaped),
    // each line ending with "<br>".
    QString penalty_html;
    bool lock_enabled = true;
    std::optional<double> per_deposit_limit;
    double remaining_cycle = 0.0;
};

// "%.2f" with "inf" / "-inf" / "nan" for the non-finite values.
QString fixed2(double value);
// The lock wording of line 9: "đến ngày mai" for a lock for the rest of the day (or none),
// "đến 00:00" for a cooldown that midnight cuts short, else the whole minutes left and " phút".
QString stop_out_lock_text(const std::optional<CapitalLockTerm>& lock, DateTime now);
// The report as rich text, each line through the interface language and escaped, joined by
// "<br>". `format_limit` writes the deposit limit and what is left of it as the deposit box
// takes them; `format_money` every other amount.
QString stop_out_report_html(const StopOutReport& report, const std::function<QString(double)>& format_money,
                             const std::function<QString(double)>& format_limit);

// Minutes (at least two digits) and seconds of whole seconds left: "04:05", "121:05".
QString minutes_seconds(int64_t seconds);
// Whole seconds from `now` to `end`, the fraction dropped, not below 0.
int64_t whole_seconds_left(DateTime end, DateTime now);

// The lock countdowns stand on two lines, what is locked above how long, so that each takes the
// width of its longer line in a bar that has two lines' height and little width to spare.
// The wallet's badge in the interface language: "NẠP" or "MC" above the time left (null: a lock
// for the rest of the day, "🔒 HẾT NGÀY").
QString wallet_lock_badge_text(bool margin_call, std::optional<int64_t> seconds_left);
// The trading lock's countdown in the interface language: the reason's text and ":" above the
// time left.
QString trading_lock_countdown_text(const QString& reason_text, int64_t seconds_left);
// The same on one line, as a tooltip gives it: "Khóa Chuỗi Thua: 04:05".
QString trading_lock_line(const QString& reason_text, int64_t seconds_left);

}  // namespace tessaro
