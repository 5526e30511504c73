// Behaviour tracking of the fund challenge, on the wall clock: quick re-entries after a losing
// trade, those taken with a clearly larger risk or lot (revenge trades), and bursts of more
// openings in a short window than allowed (overtrading).

#include "platform/base/core_log.h"
#include "platform/base/error.h"
#include "platform/base/number_format.h"
#include "platform/ini/ini_file.h"
#include "trading/fund_challenge_constants.h"
#include "trading/fund_challenge_p.h"
#include "trading/trading_system.h"

#include <QLatin1StringView>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tessaro::detail {

namespace {

constexpr double SECONDS_PER_MINUTE = 60.0;
constexpr double PERCENT = 100.0;

// A setting as a number: its default when missing, absent when it is no number.
std::optional<double> setting_number(const ini::IniFile& settings, std::string_view key, double fallback) {
    // A value that cannot be read is logged and becomes absent, so callers can tell bad text from
    // a missing key, which already yields the fallback.
    try {
        return read_fund_number(settings, key, fallback);
    } catch (const Error&) {
        log_caught_failure("reading a fund challenge number");
        return std::nullopt;
    }
}

// The larger of the bound and the value; a value that is not a number gives the bound.
double at_least(double lower, double value) { return std::isnan(value) ? lower : std::max(lower, value); }

// The fallback and the stored value are both in the setting's own unit, while `lower` is in the
// unit after the division by `scale`. A value that reads as absent returns the scaled fallback
// without the bound, so each default has to lie in range by itself.
double bounded_setting(const ini::IniFile& settings, std::string_view key, double fallback, double lower,
                       double scale = 1.0) {
    const auto value = setting_number(settings, key, fallback);
    return value ? at_least(lower, *value / scale) : fallback / scale;
}

// Unlike bounded_setting, a value that is infinite or not a number gives the default here, not the
// lower bound. Fractions are cut: 4.9 gives 4, and 1 is raised to 2.
long long max_trades_setting(const ini::IniFile& settings) {
    const auto value = setting_number(settings, FUND_KEY_OVERTRADE_MAX, double(FUND_OVERTRADE_MAX_DEFAULT));
    if (!value || !std::isfinite(*value)) return FUND_OVERTRADE_MAX_DEFAULT;
    const double whole = std::trunc(*value);
    constexpr double LIMIT = 9.2e18;  // inside the range of long long
    // The limits are applied before the cast because converting a double outside the range of long
    // long is undefined behaviour. A huge negative value is held at -9.2e18 here and then raised
    // to the minimum below.
    const auto count = whole >= LIMIT ? std::numeric_limits<long long>::max() : static_cast<long long>(std::max(whole, -LIMIT));
    return std::max(FUND_OVERTRADE_MAX_MIN, count);
}

double minutes_between(const DateTime& later, const DateTime& earlier) {
    return DateTime::seconds_between(later, earlier) / SECONDS_PER_MINUTE;
}

// Either figure is enough, and a figure counts only when both sides have it above zero. With a
// multiplier of 1.5, a loss with risk 100 is matched by an entry with risk 150 or more; if a risk
// is missing, lot 1.0 followed by lot 1.5 still counts.
bool risk_increased(const LossEvent& loss, const BehaviorEntry& entry, double multiplier) {
    if (loss.risk > 0 && entry.risk > 0 && entry.risk >= loss.risk * multiplier) return true;
    return loss.lot > 0 && entry.lot > 0 && entry.lot >= loss.lot * multiplier;
}

}  // namespace

bool read_behavior_tracking(const ini::IniFile& settings) {
    return settings.getboolean(fund_section(), fund_key(FUND_KEY_BEHAVIOR_TRACKING), true);
}

BehaviourSettings read_behaviour_settings(const ini::IniFile& settings) {
    BehaviourSettings s;
    s.tracking = read_behavior_tracking(settings);
    s.revenge_window_minutes = bounded_setting(settings, FUND_KEY_REVENGE_WINDOW, FUND_REVENGE_WINDOW_DEFAULT_MIN,
                                               FUND_REVENGE_WINDOW_MIN_MIN);
    // Stored as a percentage but used as a factor: 150 becomes 1.5. The bound applies to the
    // factor, so 80 becomes 0.8 and is raised to 1.0, where an entry of the same size already
    // counts as increased.
    s.risk_after_loss_multiplier = bounded_setting(settings, FUND_KEY_RISK_AFTER_LOSS, FUND_RISK_AFTER_LOSS_DEFAULT_PCT,
                                                   FUND_RISK_MULTIPLIER_MIN, PERCENT);
    s.overtrade_max_trades = max_trades_setting(settings);
    s.overtrade_window_minutes = bounded_setting(settings, FUND_KEY_OVERTRADE_WINDOW,
                                                 FUND_OVERTRADE_WINDOW_DEFAULT_MIN, FUND_OVERTRADE_WINDOW_MIN_MIN);
    return s;
}

void sort_behavior_entries(std::vector<BehaviorEntry>& entries) {
    std::stable_sort(entries.begin(), entries.end(),
                     [](const BehaviorEntry& a, const BehaviorEntry& b) { return a.open_dt < b.open_dt; });
}

// The order is stable, so of several losses closed at the same moment the last one in row order is
// what a later opening is compared with.
void sort_loss_events(std::vector<LossEvent>& events) {
    std::stable_sort(events.begin(), events.end(),
                     [](const LossEvent& a, const LossEvent& b) { return a.close_dt < b.close_dt; });
}

// Joins the openings of closed trades with those of positions still open. The result is not in
// time order; count_behaviour sorts it before counting.
std::vector<BehaviorEntry> behavior_entries(const std::vector<ChallengeTradeRow>& rows, const ChallengeStart& start,
                                            const TradingSystem& engine) {
    std::vector<BehaviorEntry> entries;
    entries.reserve(rows.size() + engine.positions().size());
    for (const auto& row : rows)
        if (row.real_open_dt) entries.push_back({row.trade_id, *row.real_open_dt, row.lot, row.planned_risk_usd});

    for (const auto& pos : engine.positions()) {
        try {
            // A position without a status reads as empty text and is skipped, like one with any
            // other status.
            if (pos.status.value_or(QString()) != QLatin1StringView("open")) continue;
            if (!has_fund_tag(pos)) continue;
            if (!pos.real_open_time || !start.admits(*pos.real_open_time)) continue;
            const double lot = current_or_older(pos.lot_size, pos.extra, "volume");
            double risk = safe_float(pos.planned_risk_usd);
            // Without a planned risk, the distance from entry to stop is valued instead. If stop,
            // entry or lot is missing too, the risk stays at zero or below and risk_increased
            // judges by the lot alone.
            if (risk <= 0) {
                const double stop = current_or_older(pos.stop_loss, pos.extra, "sl");
                const double entry = current_or_older(pos.open_price, pos.extra, "entry_price");
                if (stop > 0 && entry > 0 && lot > 0)
                    risk = engine._price_move_value_usd(std::fabs(entry - stop), lot, pos.asset.value_or(QString()));
            }
            entries.push_back({pos.trade_id.value_or(QString()), *pos.real_open_time, lot, risk});
        } catch (const std::exception&) {
            // An unreadable position takes no part in the counting.
            log_caught_failure("fund challenge behaviour (a position)");
        }
    }
    return entries;
}

// `entries` is taken by value because it is sorted here. `rows` supplies only the losses.
BehaviourCounters count_behaviour(std::vector<BehaviorEntry> entries, const std::vector<ChallengeTradeRow>& rows,
                                  const BehaviourSettings& settings) {
    BehaviourCounters counters;
    if (!settings.tracking) return counters;
    try {
        sort_behavior_entries(entries);
        std::vector<LossEvent> losses;
        // A trade closed at exactly zero is no loss here, although summarise lets it extend a
        // losing run.
        for (const auto& row : rows)
            if (row.profit < 0) losses.push_back({row.real_close_dt, row.lot, row.planned_risk_usd});
        sort_loss_events(losses);

        // Each opening against the latest loss closed at or before it.
        size_t next_loss = 0;
        const LossEvent* last_loss = nullptr;
        // Both lists ascend, so `next_loss` only moves forward and one pass is enough. With a
        // window of 2 minutes and a loss closed at 10:00, an opening at 10:01 counts and one at
        // 10:03 does not. Several openings may count against the same loss.
        for (const auto& entry : entries) {
            while (next_loss < losses.size() && losses[next_loss].close_dt <= entry.open_dt) last_loss = &losses[next_loss++];
            if (!last_loss) continue;
            const double gap = minutes_between(entry.open_dt, last_loss->close_dt);
            if (gap < 0 || gap > settings.revenge_window_minutes) continue;
            ++counters.quick_reentry_after_loss_count;
            if (risk_increased(*last_loss, entry, settings.risk_after_loss_multiplier)) {
                // These two counters rise together, and only for an opening already counted as a
                // quick re-entry, so neither can exceed that count.
                ++counters.risk_increase_after_loss_count;
                ++counters.revenge_trade_signals;
            }
        }

        // One event per unbroken run of openings with too many openings in the window before them.
        size_t left = 0;
        bool was_over = false;
        // With at most 4 trades in 10 minutes, openings at minutes 0, 1, 2, 3, 4 and 5 give one
        // event: the fifth starts the run and the sixth continues it. An opening at minute 20 is
        // alone in its window and ends the run, so a later burst counts anew.
        for (size_t i = 0; i < entries.size(); ++i) {
            // An opening exactly one window length earlier still belongs to the window. The
            // current opening has a gap of zero to itself, so `left` stops at `i` at the latest
            // and the count is at least one.
            while (left <= i && minutes_between(entries[i].open_dt, entries[left].open_dt) > settings.overtrade_window_minutes)
                ++left;
            const auto in_window = static_cast<long long>(i - left + 1);
            const bool is_over = in_window > settings.overtrade_max_trades;
            if (is_over && !was_over) ++counters.overtrading_events;
            was_over = is_over;
        }
    } catch (const std::exception&) {
        log_caught_failure("fund challenge behaviour (counting)");
        // Fresh counters are returned, so a failure halfway never shows partial counts.
        return {};
    }
    return counters;
}

}  // namespace tessaro::detail
