// Market order placement of TradingSystem: admission through the locks, the position limit, the
// level risk cap, lot sizing and the hedged margin check; then the fill with spread and random
// slippage, the booking of the position record, and the deferred chart refresh.

#include "platform/base/core_log.h"
#include "platform/base/error.h"
#include "platform/base/number_format.h"
#include "platform/ini/ini_file.h"
#include "support/clock.h"
#include "support/ui_text.h"
#include "trading/currency_converter.h"
#include "trading/fill_levels.h"
#include "trading/fund_challenge_constants.h"
#include "trading/fund_challenge_section.h"
#include "trading/level_close_listener.h"
#include "trading/order_execution_p.h"
#include "trading/trading_records_p.h"
#include "trading/slippage.h"
#include "trading/trading_chart.h"
#include "trading/trader_profile.h"
#include "trading/trading_host.h"
#include "trading/trading_system.h"

#include <QLatin1StringView>
#include <QTimer>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>

namespace tessaro {

using detail::guarded_step;
using detail::margin_level_of;
using detail::or_zero;

// The logged text says that the order is already open, so this reporter suits only steps that run
// after the position is in the list.
void detail::report_order_failure(const QString& step, const QString& what) {
    write_core_line(QStringLiteral("Lệnh đã mở; bước ") + step + QStringLiteral(" lỗi: ") + what);
}

// Nothing thrown by run gets out: a std::exception hands its what() text, read as UTF-8, to
// report, and anything else is reported as "?". The function returns normally either way, so the
// caller goes on with its next step. An exception from report itself is not caught here.
void detail::guarded_step(const char* step, const std::function<void()>& run, StepReporter report) {
    try {
        run();
    } catch (const std::exception& e) {
        report(QLatin1StringView(step), QString::fromUtf8(e.what()));
    } catch (...) {
        report(QLatin1StringView(step), QStringLiteral("?"));
    }
}

// Created on first use and owned by the engine, so callers must not delete it. Qt drops pending
// single shots when their context object is destroyed, which ties calls deferred on it to the
// engine's lifetime.
QObject* detail::engine_timer_context(TradingSystem& engine) {
    if (!engine._order_timer_context) engine._order_timer_context = std::make_unique<QObject>();
    return engine._order_timer_context.get();
}

// A zero timer runs the method once control is back in the event loop, not inside the current
// call. The chart is dereferenced at once for its context, so it must not be null. Both chart and
// name are kept as plain pointers until the timer fires; a string literal suits name.
void detail::defer_chart_call(TradingSystem& engine, TradingChart* chart, void (TradingChart::*method)(),
                              const char* name, StepReporter report) {
    QObject* context = chart->timer_context();
    // A chart without a context of its own falls back to the engine's, so the call is still
    // queued.
    if (!context) context = engine_timer_context(engine);
    QTimer::singleShot(0, context,
                       [chart, method, name, report] { guarded_step(name, [&] { (chart->*method)(); }, report); });
}

// The host's charts win when it has some; without a host, or with an empty list from it, the
// engine's own list serves. The result is a copy, so a caller can walk it while the engine's list
// changes.
std::vector<TradingChart*> detail::engine_charts(const TradingSystem& engine) {
    if (engine.app) {
        std::vector<TradingChart*> charts = engine.app->charts();
        if (!charts.empty()) return charts;
    }
    return engine.charts;
}

namespace {

constexpr double SECONDS_PER_MINUTE = 60.0;
// Rounds the price in the result text only; the record keeps the fill price as simulated.
constexpr int FILL_PRICE_DECIMALS = 5;
// Shown lots: 3 decimals below one hundredth, else 2.
constexpr double SMALL_LOT_BELOW = 0.01;

const QString BUY = QStringLiteral("buy");
const QString SELL = QStringLiteral("sell");

// Compared letter for letter, and a missing reason is no violation. place_order uses this to tell
// level locks from other locks, which take a different path.
bool is_level_violation_reason(const std::optional<QString>& reason) {
    return reason && (*reason == QLatin1StringView("loss_streak") || *reason == QLatin1StringView("dd_violation"));
}

DateTime local_now() { return program_clock().now(); }

// Negative when the first time lies before the second; 90 seconds give 1.5. A caller that shows
// the value has to clamp it where the end may have passed.
double minutes_between(DateTime later, DateTime earlier) {
    return DateTime::seconds_between(later, earlier) / SECONDS_PER_MINUTE;
}

QString fixed(double value, int places) { return QString::fromStdString(format_fixed(value, places)); }

QString fund_challenge_section() { return QLatin1StringView(FUND_CHALLENGE_SECTION); }

// The risk budget of the order: the caller's outside the fund challenge, else the level cap of
// the trader's profile and level when level training applies one.
std::optional<double> order_risk_budget(const TradingSystem& engine, const EquityInfo& eq,
                                        std::optional<double> caller_budget) {
    TradingHost* app = engine.app;
    if (!app) return caller_budget;
    // Tested before the caller's budget, so inside the fund challenge even an explicit budget is
    // dropped.
    if (engine.fund_challenge_enabled()) return std::nullopt;
    if (caller_budget) return caller_budget;
    if (!app->level_based_training()) return std::nullopt;

    // An unknown level counts as 1, which no profile below accepts, so such a trader gets no cap.
    const long long level = app->user_level().value_or(1);
    const QString profile = level_profile_or_default(app->user_profile());
    const bool foundation = profile == QLatin1StringView(DEFAULT_TRADER_PROFILE);
    const bool experienced =
        profile == QLatin1StringView(DISCIPLINED_PROFILE) || profile == QLatin1StringView(PRO_PROFILE);
    // The default profile has a cap at level 4 only, the two experienced profiles at levels 3 and
    // 4.
    if (!((foundation && level == 4) || (experienced && (level == 3 || level == 4)))) return std::nullopt;

    if (!engine.level_listener) return std::nullopt;
    const std::optional<LevelRiskLimits> req = engine.level_listener->level_risk_limits(profile, level);
    if (!req) return std::nullopt;
    const double equity = or_zero(eq.equity);
    std::optional<double> calc_risk;
    // A limit that is missing, zero or negative is ignored. Where both limits hold, the larger one
    // wins: a percentage worth 150 and a fixed 200 give 200. With only one set, that one is the
    // budget.
    if (req->max_risk_pct && *req->max_risk_pct > 0) calc_risk = equity * *req->max_risk_pct / detail::PERCENT;
    if (req->max_risk_usd && *req->max_risk_usd > 0)
        calc_risk = calc_risk ? std::max(*calc_risk, *req->max_risk_usd) : *req->max_risk_usd;
    // Zero or negative equity can bring the percentage down to nothing; that counts as no budget,
    // not as a budget of zero.
    if (calc_risk && *calc_risk > 0) return calc_risk;
    return std::nullopt;
}

// What admission hands to the booking.
struct AdmittedOrder {
    // This and the time are references to place_order's own parameters, so an AdmittedOrder must
    // not outlive that call or be stored for later.
    const QString& side;
    double bid;
    double ask;
    const TimeValue& time;
    // The ask for a buy and the bid for a sell, before slippage; the lot and the margin were
    // worked out on this price.
    double quoted_price;
    double lot;
    std::optional<double> stop_loss;
    std::optional<double> take_profit;
    bool trailing_sl_enabled;
    double trailing_distance;
    std::optional<QString> note;
    std::optional<double> risk_budget;
    double contract_size;
    QString symbol_upper;
    // The stored equity record itself, not a copy, so what after_booking writes is seen by the
    // engine's later readers.
    std::shared_ptr<EquityInfo> eq;
    // Used margin with this order included, figured at the quoted price and not at the fill price.
    double used_after;
    std::optional<double> limit_price;
};

QString lot_text(const TradingSystem& engine, double lot) {
    if (engine.app)
        if (std::optional<QString> text = engine.app->format_lot_size(lot)) return *text;
    // Without a host text, 0.005 is shown as "0.005" and 0.25 as "0.25"; two decimals would turn
    // 0.005 into a wrong lot.
    return fixed(lot, lot < SMALL_LOT_BELOW ? 3 : 2);
}

// Fills the record without adding it to the list. An exception that leaves this function therefore
// stops the order before any position exists, while the optional parts (planned risk, practice
// mode, challenge data) catch their own failures and fall back to defaults.
PositionRecord build_position(TradingSystem& engine, const AdmittedOrder& order, const SlippageFill& fill,
                              const std::optional<DateTime>& open_time) {
    TradingHost* app = engine.app;
    const double cs = order.contract_size;

    // The amount is in the quote currency before conversion: a spread of 0.0002 on 0.5 lot of
    // 100000 units is 10.
    const double spread_cost = engine._convert_to_usd((order.ask - order.bid) * order.lot * cs, order.symbol_upper);
    // Keeps the sign of the price move, not of gain or loss: a buy filled above its quote goes in
    // as positive, a sell filled below its quote as negative.
    const double slippage_value =
        engine._convert_to_usd((fill.filled_price - order.quoted_price) * order.lot * cs, order.symbol_upper);

    // Measured from the fill price, so slippage widens or narrows the risk. A stop loss goes
    // before a trailing distance, and a stop of 0 counts as none. The trailing distance is taken
    // as the amount itself, with no conversion by price or lot size.
    double planned_risk = 0.0;
    try {
        if (order.stop_loss && *order.stop_loss != 0)
            planned_risk = engine._price_move_value_usd(std::fabs(fill.filled_price - *order.stop_loss), order.lot,
                                                        engine.symbol(), cs);
        else if (order.trailing_sl_enabled && order.trailing_distance != 0)
            planned_risk = std::fabs(order.trailing_distance);
    } catch (...) {
        log_caught_failure("booking an order (planned risk)");
        planned_risk = 0.0;
    }

    // Read from the program clock, while open_time comes from the time passed in with the order;
    // the two can differ, so both are recorded.
    const DateTime real_open_time = local_now();

    // The first order of a level window sets the balance the window is measured from.
    if (LevelCloseListener* level = engine.level_listener) level->on_order_booked(engine.account_balance);

    QString practice_mode = QLatin1StringView(DEFAULT_PRACTICE_MODE);
    std::optional<long long> level_at_entry;
    QString challenge_id;
    std::optional<double> challenge_capital;
    if (app) {
        try {
            practice_mode = app->current_practice_mode_key();
        } catch (...) {
            log_caught_failure("booking an order (practice mode)");
            practice_mode = QLatin1StringView(DEFAULT_PRACTICE_MODE);
        }
        // Stays empty without a host, which keeps "no level known" apart from level 1.
        level_at_entry = app->user_level().value_or(1);
        try {
            const ini::IniFile* settings = app->config();
            if (settings && settings->has_section(fund_challenge_section())) {
                challenge_id = settings->get(fund_challenge_section(), QStringLiteral("created_time"), QString());
                // The capital the challenge is played with goes beside its id: a later challenge
                // may be on another package, and this one still counts from its own.
                if (const std::optional<QString> package =
                        settings->value(fund_challenge_section(), QLatin1StringView(FUND_KEY_PACKAGE)))
                    challenge_capital = fund_package_capital(*package);
                // A capital that is infinite or not a number is recorded as absent, so that later
                // sums are not spoilt by it.
                if (challenge_capital && !std::isfinite(*challenge_capital)) challenge_capital.reset();
            }
        } catch (...) {
            log_caught_failure("booking an order (challenge id)");
            // The id may already have been read when the package lookup fails; both are cleared so
            // that a failed read leaves no half-filled pair.
            challenge_id.clear();
            challenge_capital.reset();
        }
    }

    PositionRecord record;
    // The size before the append, which is the index the new record will get. Nothing may be added
    // to the list between here and the append.
    record.idx = static_cast<long long>(engine.positions().size());
    // Id128 gives 32 hexadecimal digits without braces or dashes.
    record.trade_id = QUuid::createUuid().toString(QUuid::Id128);
    record.session_id = app ? app->app_session_id() : QString();
    record.practice_mode = practice_mode;
    record.level_active_at_entry = app && app->level_based_training();
    record.level_at_entry = level_at_entry;
    record.challenge_id = challenge_id;
    record.challenge_capital = challenge_capital;
    record.real_open_time = real_open_time;
    // Kept in the engine's own spelling; the margin walk upper-cases both sides before it groups
    // positions, so the case makes no difference there.
    record.asset = engine.symbol();
    record.type = order.side;
    record.open_price = fill.filled_price;
    record.open_time = open_time;
    record.lot_size = order.lot;
    record.stop_loss = booked_level(engine, order.stop_loss);
    record.take_profit = booked_level(engine, order.take_profit);
    record.status = QStringLiteral("open");
    record.spread_cost = spread_cost;
    record.open_slippage_value = slippage_value;
    record.open_slippage_pct = fill.slip_pct;
    record.session = fill.session;
    record.phase = fill.phase;
    // Carries the fund tag when the order was placed in fund mode; _is_fund_margin_position later
    // finds the position's account by that tag.
    record.note = order.note.value_or(QString());
    record.trailing_sl_enabled = order.trailing_sl_enabled;
    record.trailing_distance = order.trailing_distance;
    record.initial_risk_usd = order.risk_budget;
    record.planned_risk_usd = planned_risk;
    return record;
}

// Everything after the append; each step is guarded, so a booked order is never reported as
// failed.
void after_booking(TradingSystem& engine, const AdmittedOrder& order, size_t index) {
    // Takes an index and looks the record up each time, so no reference into the list is held
    // across calls that might change it.
    TradingHost* app = engine.app;

    if (app) {
        try {
            app->register_session_trade_open(engine.positions()[index]);
        } catch (...) {
            // The usage journal never blocks an order.
            log_caught_failure("booking an order (usage journal)");
        }
    }

    EquityInfo& eq = *order.eq;
    // Replaces the figure without the order that place_order wrote before the margin check. With
    // equity 10000 and 1200 used after the order, 8800 stays available.
    eq.used_margin = order.used_after;
    eq.available_margin = or_zero(eq.equity) - order.used_after;
    eq.margin_level = margin_level_of(or_zero(eq.equity), order.used_after);

    guarded_step("update_drawdown", [&] { engine.update_drawdown(); });

    // A trailing stop switched on with a distance of zero or less is not started, and the
    // listeners are told that there is none.
    const bool trailing = order.trailing_sl_enabled && order.trailing_distance > 0;
    if (trailing)
        guarded_step("enable_trailing_sl", [&] { engine._order_enable_trailing(index, order.trailing_distance); });

    // The sound, the charts' redraws and the skip-mode count are the listeners' (DeskReactions).
    BookedOrder booked;
    booked.index = static_cast<long long>(index);
    booked.trade_id = engine.positions()[index].trade_id;
    booked.with_stops = order.stop_loss.has_value() || order.take_profit.has_value();
    booked.with_trailing = trailing;
    // Comes last, so listeners find the equity figures updated and the trailing step already
    // tried.
    guarded_step("order_booked", [&] { detail::EngineRecords::order_booked(engine, booked); });
}

// The fill is simulated first because the record's costs and risk depend on the filled price. The
// record is complete before it is appended, so the list never holds a half-built position.
ActionResult book_order(TradingSystem& engine, const AdmittedOrder& order) {
    const std::optional<DateTime> open_time = TimeUtils::normalize_time(order.time);

    const SlippageFill fill = simulate_slippage_percent(
        market_fill_request(engine, order.side, order.quoted_price, order.lot, open_time, order.limit_price));

    const size_t index =
        detail::EngineRecords::append_position(engine, build_position(engine, order, fill, open_time));
    // The position exists from here on, and the result below is a success whatever the guarded
    // steps reported.
    after_booking(engine, order, index);

    return ActionResult::success(QStringLiteral("Mở ") + order.side.toUpper() + QLatin1Char(' ') +
                                 lot_text(engine, order.lot) + QStringLiteral(" lot @ ") +
                                 fixed(fill.filled_price, FILL_PRICE_DECIMALS));
}

// A refusal the trader has to act on: its popup (one window per cause), then the stop of
// automatic trading and the replay pause, so that neither the strategy nor the replay keeps
// placing an order the account refuses.
void stop_after_refusal(TradingSystem& engine) {
    // Automatic trading belongs to the host, so without one only the replay is paused. Just the
    // first chart is paused, and a null entry there is skipped.
    if (engine.app) engine.app->uncheck_auto_trade();
    const std::vector<TradingChart*> charts = detail::engine_charts(engine);
    if (!charts.empty() && charts.front()) charts.front()->pause_backtest();
}

void tell_refusal(TradingSystem& engine, const QString& cause, const QString& message) {
    if (engine.app) engine.app->show_cause_popup(cause, message);
    stop_after_refusal(engine);
}

// A lock's cause names its kind, reason and end, so a new lock of the same reason is told again.
QString lock_cause(const char* kind, const QString& reason, const std::optional<DateTime>& until) {
    // The parts are joined as kind:reason:end. A lock without an end leaves the last part empty,
    // so it still differs from the same lock with an end.
    return QLatin1StringView(kind) + QLatin1Char(':') + reason + QLatin1Char(':') +
           (until ? QString::fromStdString(until->isoformat(' ')) : QString());
}

// A fixed text without amounts, so a retried order whose shortfall changes from step to step still
// counts as the same refusal.
const QString MARGIN_CAUSE = QStringLiteral("margin");

// A pending fill the open-position limit refuses: the order waits on, under the level's rule
// where level training sets the limit.
QString position_limit_refusal(const TradingSystem& engine) {
    QString message = ui_text(QStringLiteral("Lệnh chờ đã chạm giá nhưng chưa khớp: quá giới hạn vị thế mở (tối đa %1). "
                                             "Lệnh vẫn chờ và khớp khi giới hạn cho phép.")
                                  .arg(engine.max_positions));
    if (engine.app)
        if (const std::optional<QString> rule = engine.app->level_position_rule())
            message += QStringLiteral("\n\n") + *rule;
    return message;
}

// The popup of a margin refusal, with a mini-lot hint when the free margin would carry a lot
// below the standard step; then the stop of automatic trading and the replay pause.
void refuse_for_margin(TradingSystem& engine, const EquityInfo& eq, double shortfall, double margin_req,
                       double available_for_order, double quoted_price, const QString& symbol_upper,
                       double contract_size, long long leverage) {
    // Asked before the text is built: for a cause already told, the popup, the hint and the stop
    // are all skipped, and place_order still returns its failure.
    if (!engine._refusal_to_tell(MARGIN_CAUSE)) return;
    QString message;
    if (TradingHost* app = engine.app) {
        const auto f = [&](double amount) { return engine.converter->format(amount); };
        message = ui_choice(QStringLiteral("Không đủ Margin!\nCần thêm: ") + f(shortfall) +
                                QStringLiteral("\nKý quỹ cần: ") + f(margin_req) +
                                QStringLiteral("\nMargin khả dụng: ") + f(available_for_order),
                            QStringLiteral("Insufficient margin!\nAdditional amount needed: ") + f(shortfall) +
                                QStringLiteral("\nRequired margin: ") + f(margin_req) +
                                QStringLiteral("\nFree margin: ") + f(available_for_order));
        try {
            const bool mini_enabled = app->is_mini_lot_enabled();
            const double available = or_zero(eq.available_margin);
            // The margin of one whole lot on its own, without hedging against open positions, so
            // the suggested lot is an estimate.
            const double margin_per_lot =
                engine._calculate_margin(1.0, quoted_price, symbol_upper, contract_size, double(leverage));
            const double raw_small_lot = margin_per_lot > 0 ? available / margin_per_lot : 0.0;
            // Below one mini step no lot could be offered, and from the standard step upwards mini
            // lots are not needed; the hint covers just the range between, and only while mini
            // lots are off.
            if (!mini_enabled && raw_small_lot >= MINI_LOT_STEP && raw_small_lot < DEFAULT_LOT_STEP) {
                // Rounds down to a whole mini step: with a step of 0.001, 0.0047 gives 0.004. The
                // guard keeps a quotient that floating point left a hair under a step from losing
                // that whole step, and max() keeps the result at one step or more.
                const double suggested = std::max(
                    MINI_LOT_STEP, std::floor((raw_small_lot + LOT_STEP_GUARD) / MINI_LOT_STEP) * MINI_LOT_STEP);
                message += QStringLiteral("\n\n💡 Margin hiện tại có thể phù hợp khoảng ") + fixed(suggested, 3) +
                           QStringLiteral(" lot. Bật Mini Lot 0.001 tại Cài đặt → Quy tắc vào lệnh.");
            }
        } catch (...) {
            // The hint is optional; the message stands without it.
            log_caught_failure("refusing an order for margin (lot hint)");
        }
    }
    tell_refusal(engine, MARGIN_CAUSE, ui_text(message));
}

}  // namespace

// The checks run in a fixed order and each refusal returns before anything is booked: side, level
// lock, position limit, reaction lock, equity, capital lock, remaining locks, lot size, margin.
// Later checks rely on earlier ones, as the margin check needs both the equity record and the lot.
// A refusal can still have effects, such as a popup, stopped automatic trading or a paused replay.
ActionResult TradingSystem::place_order(const QString& order_type, double bid, double ask, const TimeValue& time,
                                        std::optional<double> lot_size_, std::optional<double> stop_loss,
                                        std::optional<double> take_profit, bool trailing_sl_enabled,
                                        double trailing_distance, const std::optional<QString>& note,
                                        std::optional<double> initial_risk_usd, std::optional<double> limit_price) {
    // Only the exact lower-case words pass, so "BUY" is refused here although the margin walk
    // would accept it.
    if (order_type != BUY && order_type != SELL) return ActionResult::failure(QStringLiteral("Lệnh không hợp lệ"));

    // A drawdown or loss-streak lock outlives switching level training off.
    if (app && !app->level_based_training()) {
        const DateTime now = local_now();
        // A lock that has run out, or one with another reason, falls through to the checks below.
        if (lock_until && now < *lock_until && is_level_violation_reason(lock_reason.value())) {
            // This decides only whether the trader is told; the order is refused either way.
            if (_refusal_to_tell(lock_cause("level_lock", lock_reason.value().value_or(QString()), lock_until))) {
                if (level_listener) level_listener->notify_inactive_level_lock(now);
                stop_after_refusal(*this);
            }
            return ActionResult::failure(
                ui_choice("Đang khóa giao dịch do vi phạm Level", "Trading is locked due to a Level violation"));
        }
    }

    // Every record counts, whatever its status.
    if (static_cast<long long>(_positions.size()) >= max_positions) {
        // An order placed again at every step (a pending fill) says why it stays listed, once per
        // limit; the trader's own order is told by the path that placed it.
        if (_retried_order_told) {
            // The limit is part of the cause, so a changed limit is told again.
            const QString cause = QStringLiteral("position_limit:") + QString::number(max_positions);
            if (_refusal_to_tell(cause)) tell_refusal(*this, cause, position_limit_refusal(*this));
        }
        return ActionResult::failure(QStringLiteral("Quá giới hạn vị thế"));
    }

    if (app && !app->reaction_order_allowed()) return ActionResult::failure(QStringLiteral("Reaction training lock"));

    std::shared_ptr<EquityInfo> eq = _equity_snapshot_for_order();
    if (!eq || eq->empty()) return ActionResult::failure(QStringLiteral("Chưa có equity info"));
    // The order writes its margin figures into the stored record, also when the snapshot could
    // only hand back a copy.
    if (eq != _last_equity_info) {
        // The values are copied into the existing record instead of swapping the pointer, so
        // whoever already holds that record sees the new figures. With no stored record yet, the
        // snapshot itself becomes it.
        if (_last_equity_info) {
            *_last_equity_info = *eq;
            eq = _last_equity_info;
        } else {
            _last_equity_info = eq;
        }
    }

    // The order books into the account the margin walk counts it in: the challenge's where its
    // switch is on (its owner's where the setting holds no boolean word).
    const bool is_fund_active = _fund_margin_mode_enabled();
    std::optional<QString> order_note = note;
    if (is_fund_active) {
        const QString tag = QString::fromUtf8(FUND_NOTE_TAG);
        // The tag must be in the note, since the margin walk sorts positions by it. Without it the
        // new position would count among the ordinary ones and be left out of the fund's used
        // margin. An existing note is kept after the tag and a blank.
        order_note = note && !note->isEmpty() ? tag + QLatin1Char(' ') + *note : tag;
    }

    // One reading serves both lock checks below, so a lock cannot end between them.
    const DateTime ts = local_now();

    if (_order_entry_locked(ts)) {
        const QString cause = lock_cause("trading_lock", trading_lock_reason.value_or(QString()), trading_lock_until);
        // Built only when someone will get the text. A lock without a known term shows 0 minutes,
        // and so does one whose end has just passed.
        const auto message = [&] {
            const std::optional<CapitalLockTerm> term = trading_lock_term(ts);
            const double remaining = term ? std::max(0.0, minutes_between(term->end, ts)) : 0.0;
            return QStringLiteral("Tài khoản đang bị khóa mở lệnh mới sau Margin Call (") + fixed(remaining, 0) +
                   QStringLiteral(" phút còn lại).");
        };
        // For a strategy's entry the refusal is left in the scope object for its owner to read; no
        // popup is shown and nothing is stopped here.
        if (_strategy_entry)
            _strategy_entry->_lock_refusal = EntryLockRefusal{cause, message()};
        else if (_refusal_to_tell(cause))
            tell_refusal(*this, cause, ui_text(message()));
        return ActionResult::failure(QStringLiteral("Capital discipline lock"));
    }

    if (lock_until && ts < *lock_until) {
        const QString reason = lock_reason.value_or(QString());
        if (is_level_violation_reason(lock_reason.value())) {
            // Reached with level training on, or without a main window.
            if (level_listener)
                level_listener->trigger_violation_reset(QStringLiteral("⚠️ VI PHẠM NẶNG: Mở lệnh trong lúc bị khóa ") + reason +
                                             QStringLiteral("!\n→ Giảm level ngay lập tức."));
            // Refused even without a listener; only the violation reset depends on having one.
            return ActionResult::failure(QStringLiteral("Vi phạm lock (giảm level)"));
        }
        const QString cause = lock_cause("lock", reason, lock_until);
        if (_refusal_to_tell(cause))
            tell_refusal(*this, cause,
                         ui_text(QStringLiteral("Bạn đang bị khóa ") + reason + QStringLiteral(" (") +
                                 fixed(minutes_between(*lock_until, ts), 0) +
                                 QStringLiteral(" phút còn lại)!\nKhông thể mở lệnh lúc này.")));
        return ActionResult::failure(QStringLiteral("Đang khóa ") + reason);
    }

    // The budget is recorded on the position; it neither sizes nor refuses the order.
    const std::optional<double> risk_budget = order_risk_budget(*this, *eq, initial_risk_usd);

    const double quoted_price = order_type == BUY ? ask : bid;

    // Not finite (NaN included) is refused as well as 0 and below.
    const double lot = lot_size_ ? *lot_size_ : calculate_lot_size(quoted_price, stop_loss);
    if (!(std::isfinite(lot) && lot > 0)) return ActionResult::failure(QStringLiteral("Lot size không hợp lệ"));

    const double contract_size = _config ? _config->contract_size : DEFAULT_CONTRACT_SIZE;
    // This call also writes the leverage in force back to the engine and its configuration. The
    // margin walk asks for it again itself, so the value held here serves only the lot hint of a
    // refusal.
    const long long lev = _effective_leverage();
    const QString symbol_upper = _symbol.toUpper();

    NewOrderMargin margin;
    {
        // The walk collects pointers into the position list, so the list must not change until it
        // is done. The block ends the lock before a refusal can open its popup.
        std::lock_guard lock(positions_lock);
        margin = _hedged_margin_for_new_order(order_type, lot, quoted_price, symbol_upper);
    }
    // Until the order is booked, the stored record shows the margin without it; a refused order
    // leaves these figures in place.
    eq->used_margin = margin.used_before;
    eq->available_margin = or_zero(eq->equity) - margin.used_before;
    const double available_for_order = or_zero(eq->available_margin);

    // An order that shrinks the net exposure adds no margin and passes even when free margin is
    // negative. Selling 0.4 lot against an open buy of 1 lot leaves a net of 0.6, so the increase
    // is 0; selling 3 lots leaves a net sell of 2, and only the difference counts. An amount that
    // cannot be put in cents gives an infinite shortfall, which refuses the order outside the
    // challenge.
    const double shortfall = margin.increase > 0 ? _margin_shortfall_usd(margin.increase, available_for_order) : 0.0;
    // In the fund challenge a shortfall never refuses the order.
    if (shortfall > 0 && !is_fund_active) {
        refuse_for_margin(*this, *eq, shortfall, margin.increase, available_for_order, quoted_price, symbol_upper,
                          contract_size, lev);
        // The result carries no text, because the explanation goes into the popup.
        return ActionResult::failure();
    }

    // The values are matched to the members by position, and several neighbours are plain doubles,
    // so a swapped pair would compile without complaint. Keep this list in the order of the
    // struct.
    return book_order(*this, AdmittedOrder{order_type, bid, ask, time, quoted_price, lot, stop_loss, take_profit,
                                           trailing_sl_enabled, trailing_distance, order_note, risk_budget,
                                           contract_size, symbol_upper, eq, margin.used_after, limit_price});
}

// ---- Refusals of a retried order and of a strategy's entry ------------------------------------

TradingSystem::RetriedOrderScope::RetriedOrderScope(TradingSystem& engine, ToldCauses& told)
    : _engine(engine), _previous(engine._retried_order_told) {
    // Only the address is kept, so the list of told causes must outlive this scope.
    engine._retried_order_told = &told;
}

// Puts back the former list instead of null, so an outer scope works on after an inner one ends.
// Scopes must end in the reverse order of their start.
TradingSystem::RetriedOrderScope::~RetriedOrderScope() { _engine._retried_order_told = _previous; }

TradingSystem::StrategyEntryScope::StrategyEntryScope(TradingSystem& engine)
    : _engine(engine), _previous(engine._strategy_entry) {
    // The engine points at this very object while it lives, so place_order can leave a refusal in
    // it; the owner has to read that before the scope ends.
    engine._strategy_entry = this;
}

TradingSystem::StrategyEntryScope::~StrategyEntryScope() { _engine._strategy_entry = _previous; }

// Asking is also noting: within a retried order's scope the first question about a cause answers
// true and a second one false. Ask once, right where the refusal is told. Outside such a scope the
// answer is true each time and nothing is noted.
bool TradingSystem::_refusal_to_tell(const QString& cause) {
    if (!_retried_order_told) return true;
    if (std::find(_retried_order_told->begin(), _retried_order_told->end(), cause) != _retried_order_told->end())
        return false;
    _retried_order_told->push_back(cause);
    return true;
}

// Gives the same popup and stop as the refusals of place_order, for a cause the caller names.
// Outside a retried order's scope it tells each time it is called.
void TradingSystem::tell_retried_order_refusal(const QString& cause, const QString& message) {
    if (_refusal_to_tell(cause)) tell_refusal(*this, cause, message);
}

// ---- What placement asks of the other engine parts ------------------------------------------

bool TradingSystem::_order_entry_locked(DateTime now) { return is_trading_entry_locked(now); }

// A disabled challenge leaves both figures at their defaults, a running one sets both, and other
// states set only the initial capital, so closed profit is reported just while the challenge runs.
FundChallengeFigures TradingSystem::_order_fund_challenge_figures() {
    const FundChallengeStatus status = get_current_fund_challenge_status();
    FundChallengeFigures figures;
    if (status.shape != FundChallengeStatus::Shape::Disabled) figures.initial_capital = status.initial_capital;
    if (status.shape == FundChallengeStatus::Shape::Running) figures.closed_profit = status.closed_profit;
    return figures;
}

}  // namespace tessaro
