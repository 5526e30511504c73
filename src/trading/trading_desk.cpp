/*
 * Passes trading calls to one account engine and turns the engine's reports into Qt signals.
 * Methods that book ask _refused() or refuses_booking() first, both of which consult the booking
 * gate, and then call the engine. Its reports come back through the nested listener while that
 * call still runs, and the desk adds its own signal after the write where one is due. The methods
 * share a standing refusal, a stop-out hold and a stop-out band, the quotes at which the account
 * needs no valuing. A change to what the account is worth must forget that band, or later ticks
 * are passed over on old figures.
 */
#include "trading/trading_desk.h"

#include "support/clock.h"
#include "trading/challenge_referee.h"

#include <mutex>
#include <utility>

namespace tessaro {

// The engine's events, turned into the desk's signals.
class TradingDesk::Events final : public TradingEvents {
public:
    explicit Events(TradingDesk& desk) : _desk(desk) {}
    // What the account is valued by changed: the stop-out's band is worked out again (a trailing
    // stop's move, or a stop or target edited, values nothing anew).
    void on_positions_changed(const PositionChange& change) override {
        if (change.kind != PositionChange::Kind::TrailingMoved && change.kind != PositionChange::Kind::Edited)
            _desk.forget_stop_out_band();
        // The band is dropped before the signal goes out: listeners run inside the emit, and one
        // that tests the stop-out there must not meet the band of the account as it was.
        emit _desk.positions_changed(change);
    }
    void on_history_changed() override {
        _desk.forget_stop_out_band();
        emit _desk.history_changed();
    }
    void on_funding_changed() override {
        _desk.forget_stop_out_band();
        emit _desk.funding_changed();
    }
    void on_account_changed() override {
        _desk.forget_stop_out_band();
        emit _desk.account_changed();
    }
    // The band is left alone here, because this report ends a booking whose new position is heard
    // as a position change of its own.
    void on_order_booked(const BookedOrder& order) override { emit _desk.order_booked(order); }
    // An exit is a booking too (settings.ini counts its profit): asked of the gate at the exit
    // alone, never on a tick that closes nothing; a standing refusal refuses it without a word.
    bool refuses_exit() override { return _desk.booking_refused_now().has_value(); }

private:
    TradingDesk& _desk;
};

// The engine must not be null, as the body uses it at once. The connections made here are the
// first on these signals, and Qt runs direct slots in the order they were connected, so the band
// is already forgotten when an outside listener hears the same signal.
TradingDesk::TradingDesk(std::unique_ptr<TradingSystem> engine, QObject* parent)
    : QObject(parent), _engine(std::move(engine)), _events(std::make_unique<Events>(*this)) {
    _engine->set_events(_events.get());
    // The terms, the figures put back, the challenge switched, the hold set or ended: the band
    // the account was valued with no longer holds.
    for (auto signal : {&TradingDesk::terms_changed, &TradingDesk::account_restored, &TradingDesk::stop_out_hold_changed,
                        &TradingDesk::discipline_changed})
        connect(this, signal, this, [this] { forget_stop_out_band(); });
}

TradingDesk::TradingDesk(const QString& symbol, ini::IniFile* settings, TradingHost* app, QObject* parent)
    : TradingDesk(std::make_unique<TradingSystem>(symbol, settings, app), parent) {}

// Members are destroyed in reverse order of declaration, so _events goes before _engine. Without
// the detaching below, the engine would hold a pointer to a dead listener during its own
// destruction.
TradingDesk::~TradingDesk() {
    // The engine outlives no listener: it hears of nothing while it goes.
    if (_engine) _engine->set_events(nullptr);
}

void TradingDesk::place_quote(std::optional<double> bid, std::optional<double> ask, std::optional<DateTime> time) {
    set_quote(bid, ask, time);
    emit account_restored();
}

ActionResult TradingDesk::close_position(long long idx, double bid, double ask, const TimeValue& close_time,
                                         const std::optional<QString>& note) {
    if (std::optional<ActionResult> refused = _refused()) return *refused;
    std::optional<QString> trade_id;
    // Read before the close, because afterwards idx may name another position or none. An index
    // out of range leaves the id absent and is still passed on, so that the engine gives the
    // answer.
    if (idx >= 0 && size_t(idx) < _engine->positions().size()) trade_id = _engine->positions()[size_t(idx)].trade_id;
    ActionResult result = _engine->close_position(idx, bid, ask, close_time, std::nullopt, note);
    if (result.ok) emit trader_changed(PositionChange{PositionChange::Kind::Closed, idx, trade_id});
    return result;
}

ActionResult TradingDesk::close_all_positions(double bid, double ask, const TimeValue& close_time,
                                              const std::optional<QString>& note) {
    if (std::optional<ActionResult> refused = _refused()) return *refused;
    // Counted in a statement of its own: C++ does not fix the order in which arguments are
    // evaluated, so a count taken inside the call below could already include the closed trades.
    const size_t trades_before = _engine->trade_history().size();
    // The flags after close_time are force_zero off, the note, suppress_violation off and
    // defer_violation_reset on, in the order close_all_positions_as_batch passes them.
    return _batch_closed(trades_before, _engine->close_all_positions(bid, ask, close_time, false, note, false, true));
}

ActionResult TradingDesk::close_fund_positions(double bid, double ask, const TimeValue& close_time, const QString& note) {
    if (std::optional<ActionResult> refused = _refused()) return *refused;
    const size_t trades_before = _engine->trade_history().size();
    return _batch_closed(trades_before, _engine->close_fund_positions(bid, ask, close_time, note));
}

// Goes by the length of the history and not by result.ok, so a batch that fails halfway is still
// announced. With 5 trades before and two positions closed ahead of a failure, the history holds 7
// and the signal goes out; a batch that closed nothing stays silent.
ActionResult TradingDesk::_batch_closed(size_t trades_before, ActionResult result) {
    if (_engine->trade_history().size() != trades_before)
        emit trader_changed(PositionChange{PositionChange::Kind::Closed, -1, std::nullopt});
    return result;
}

bool TradingDesk::select_symbol(const QString& symbol, bool reread_assets) {
    // A table without the symbol is not taken: the engine's entry stays one of its own table.
    const bool selected = reread_assets ? _engine->select_symbol(symbol, _engine->_default_asset_configs())
                                        : _engine->select_symbol(symbol);
    if (!selected) return false;
    emit terms_changed();
    return true;
}

// Writes the engine's own figure first and leaves the signal to set_asset_leverage, so a listener
// of terms_changed finds both figures already new and hears of them once.
void TradingDesk::set_leverage(long long leverage) {
    _engine->leverage = leverage;
    set_asset_leverage(leverage);
}

void TradingDesk::set_asset_leverage(long long leverage) {
    // The entry is read-only from here, so a copy is changed and handed back whole, which keeps
    // its other values. With no entry for the symbol nothing is stored, yet terms_changed still
    // goes out, as set_leverage relies on it for its own write.
    if (const AssetConfig* config = _engine->config()) {
        AssetConfig values = *config;
        values.leverage = leverage;
        _engine->set_asset_config(_engine->symbol(), std::move(values));
    }
    emit terms_changed();
}

void TradingDesk::restore_balance(const BalanceFigures& figures) {
    bool given = false;
    // Presence decides, not the value: a figure of 0.0 is written and counts as given, while an
    // absent one leaves its field alone. That is how a wipe can set zeros through the same path as
    // a partial restore.
    const auto put = [&given](const std::optional<double>& value, double& field) {
        if (!value) return;
        field = *value;
        given = true;
    };
    put(figures.initial_balance, _engine->initial_balance);
    put(figures.account_balance, _engine->account_balance);
    put(figures.peak_balance, _engine->peak_balance);
    put(figures.max_drawdown, _engine->max_drawdown);
    put(figures.total_profit, _engine->total_profit);
    put(figures.total_deposited, _engine->total_deposited);
    put(figures.total_withdrawn, _engine->total_withdrawn);
    put(figures.total_withdrawn_profit, _engine->total_withdrawn_profit);
    if (given) emit account_restored();
}

void TradingDesk::take_over_funding(const std::vector<FundingRecord>& entries, bool count_in_totals) {
    if (entries.empty()) return;
    for (const FundingRecord& entry : entries) {
        // An entry without an amount is still recorded but moves no money, as it counts as 0.0.
        const double amount = entry.amount.value_or(0.0);
        _engine->restore_funding_record(entry);
        _engine->account_balance += amount;
        if (count_in_totals) {
            // Withdrawals carry a negative amount, so subtracting it raises the withdrawn total.
            // Entries of 500 and -200 add 300 to the balance, 500 to the deposited total and 200
            // to the withdrawn total.
            if (amount > 0)
                _engine->total_deposited += amount;
            else
                _engine->total_withdrawn -= amount;
        }
    }
    // Run once after the loop, so the drawdown is measured on the final balance. Inside the loop,
    // a -200 taken ahead of a 500 would show a dip that the whole set does not have.
    _engine->update_drawdown();
    emit account_restored();
}

void TradingDesk::set_fund_challenge(bool enabled, bool new_session) {
    _engine->set_fund_challenge_enabled(enabled);
    // new_session counts only when switching on. Switched on without it, as for a session being
    // resumed, the day start the engine already holds is kept.
    if (!enabled)
        _engine->clear_fund_day_start();
    else if (new_session)
        _engine->start_fund_session();
    emit account_restored();
}

void TradingDesk::start_fund_session_at(double capital, const QDate& day) {
    _engine->start_fund_session_at(capital, day);
    emit account_restored();
}

void TradingDesk::clear_fund_day_start() {
    _engine->clear_fund_day_start();
    emit account_restored();
}

// The three replacing methods and the two restoring ones below emit nothing themselves: the
// engine's report becomes the signal through the nested listener, and that listener also drops the
// band. They do not ask the booking gate.
void TradingDesk::replace_positions(std::vector<PositionRecord> positions) {
    _engine->replace_positions(std::move(positions));
}

void TradingDesk::replace_trade_history(std::vector<ClosedTradeRecord> trades) {
    _engine->replace_trade_history(std::move(trades));
}

void TradingDesk::replace_funding_history(std::vector<FundingRecord> entries) {
    _engine->replace_funding_history(std::move(entries));
}

void TradingDesk::restore_position(PositionRecord position) { _engine->restore_position(std::move(position)); }

void TradingDesk::restore_trade(ClosedTradeRecord trade) { _engine->restore_trade(std::move(trade)); }

ActionResult TradingDesk::reset(bool preserve_profile, bool preserve_account) {
    ActionResult result = _engine->reset(preserve_profile, preserve_account);
    // An empty list ends the hold. This and the two signals below do not depend on the engine's
    // result, which is handed back as it came.
    hold_stop_out_for({});
    emit account_restored();
    emit discipline_changed();
    return result;
}

ActionResult TradingDesk::withdraw_funds(std::optional<double> amount, const TimeValue& timestamp,
                                         const QString& currency) {
    if (std::optional<ActionResult> refused = _refused()) return *refused;
    return _ending_stop_out_hold(_engine->withdraw_funds(amount, timestamp, currency));
}

void TradingDesk::hold_stop_out_for(std::vector<QString> missing_parts) {
    // The lists are compared item by item and in order, so the same parts named in another order
    // count as a change and are announced.
    if (missing_parts == _stop_out_held_for) return;
    _stop_out_held_for = std::move(missing_parts);
    // The engine's flag mirrors the list and is set before the signal, so listeners find desk and
    // engine agreeing. Code that wrote the list without passing through here would leave the
    // engine's balance protection in the wrong state.
    _engine->_balance_protection_held = !_stop_out_held_for.empty();
    emit stop_out_hold_changed();
}

// A money move that failed leaves the hold standing, as the account is no more complete than
// before.
ActionResult TradingDesk::_ending_stop_out_hold(ActionResult result) {
    if (result.ok) hold_stop_out_for({});
    return result;
}

ActionResult TradingDesk::wipe_account() {
    // Asked once, ahead of the first change, so a refusal cannot leave the account half emptied.
    if (std::optional<ActionResult> refused = _refused()) return *refused;
    {
        // One hold of the lock covers all three lists, so other code taking this lock cannot find
        // open positions beside an already emptied history. The figures are reset after the block,
        // which means account_restored is sent with this guard released.
        const std::lock_guard lock(_engine->positions_lock);
        replace_trade_history({});
        replace_funding_history({});
        replace_positions({});
    }
    BalanceFigures wiped;
    wiped.account_balance = wiped.peak_balance = wiped.max_drawdown = 0.0;
    wiped.total_profit = wiped.total_deposited = wiped.total_withdrawn = 0.0;
    restore_balance(wiped);
    hold_stop_out_for({});
    return ActionResult::success();
}

// Emits no trader_changed, unlike the trader's own Close All; listeners follow it through the
// engine's position reports.
ActionResult TradingDesk::liquidate_for_violation(double price, const TimeValue& close_time) {
    if (std::optional<ActionResult> refused = _refused()) return *refused;
    return _engine->close_all_positions(price, price, close_time, false, QString::fromUtf8("Thanh lý do vi phạm"), true,
                                        false);
}

void TradingDesk::refuse_bookings(QString reason) { _booking_refusal = std::move(reason); }

// Clears the standing refusal but leaves the gate in place, so with a gate set the next booking
// asks it again and may be refused anew.
void TradingDesk::accept_bookings() { _booking_refusal.reset(); }

void TradingDesk::set_booking_gate(BookingGate gate) { _booking_gate = std::move(gate); }

// True means that the gate refused during this very call. A refusal that already stood gives false
// without asking the gate, so a caller must read _booking_refusal as well to know whether a
// booking may go on.
bool TradingDesk::_gate_refused() {
    if (_booking_refusal || !_booking_gate) return false;
    // A copy: the gate may hand another, or none, while it runs.
    const BookingGate gate = _booking_gate;
    std::optional<QString> refusal = gate();
    if (!refusal) return false;
    refuse_bookings(std::move(*refusal));
    return true;
}

std::optional<QString> TradingDesk::booking_refused_now() {
    // The answer can be dropped, because a refusal from the gate has been stored in
    // _booking_refusal by the time this returns.
    _gate_refused();
    return _booking_refusal;
}

// Take a gate that starts to refuse: the first call returns true without a signal, and the second
// finds the refusal standing, emits booking_refused and returns true. With neither gate nor
// refusal it returns false.
bool TradingDesk::refuses_booking() {
    // The gate told the refusal it gave: announced again, it would be told twice.
    if (_gate_refused()) return true;
    if (!_booking_refusal) return false;
    emit booking_refused(*_booking_refusal);
    return true;
}

// An empty result means the booking may go on; otherwise the failure is what the calling method
// returns. The refusal travels in that result, so booking_refused is not emitted on this path.
std::optional<ActionResult> TradingDesk::_refused() {
    if (!booking_refused_now()) return std::nullopt;
    return ActionResult::failure(*_booking_refusal);
}

void TradingDesk::load_risk_profile_and_penalty(const ini::IniFile& settings) {
    _engine->load_risk_profile_and_penalty(settings);
    emit discipline_changed();
}

void TradingDesk::set_strategy(const std::optional<QString>& name, const json::Value* settings, TradingChart* chart) {
    _engine->set_strategy(name, settings, chart);
}

void TradingDesk::set_chart(TradingChart* chart) { _engine->chart_widget = chart; }

void TradingDesk::set_skip_ui_update(bool skip) { _engine->skip_ui_update = skip; }

void TradingDesk::set_converter(std::shared_ptr<CurrencyConverter> converter) {
    _engine->converter = std::move(converter);
    forget_stop_out_band();
}

// Without a judge the band is set to cover every quote. It has to be forgotten when a judge
// arrives, or the new one would not be asked until something else changed the account.
void TradingDesk::set_stop_out_judge(StopOutJudge* judge) {
    _stop_out_judge = judge;
    forget_stop_out_band();
}

// Needs a judge, which its caller has already tested for. The trial prices go in through
// _write_prices, which leaves the quote's time alone and emits nothing, so the detour is not
// announced.
std::optional<double> TradingDesk::_equity_at(double bid, double ask) {
    TradingSystem& engine = *_engine;
    // Kept as optionals, so that a price that was absent comes back as absent. Both ways out of
    // the try block put the pair back; otherwise a throwing judge would leave the engine valuing
    // the account at a trial quote.
    const std::optional<double> bid_was = engine._latest_bid, ask_was = engine._latest_ask;
    _write_prices(bid, ask);
    std::optional<StopOutFigures> f;
    try {
        f = _stop_out_judge->figures();
    } catch (...) {
        _write_prices(bid_was, ask_was);
        throw;
    }
    _write_prices(bid_was, ask_was);
    if (!f) return std::nullopt;
    return f->equity;
}

// Returns true when the floor was reached and the whole batch closed. With no judge, or a rule
// that does not apply, the band covers every quote and ticks cost nothing until the account
// changes. If the judge has no figures, the band stays as it was and nothing is booked.
bool TradingDesk::_judge_stop_out(double bid, double ask, DateTime time) {
    // An incomplete account is below its floor only by what it lacks; bookings refused change
    // nothing (the standing refusal is read here without the gate: it is asked at the floor alone).
    if (!_stop_out_judge) {
        _stop_out_band = StopOutBand::everywhere();
        return false;
    }
    // These states can end without dropping the band themselves, as accept_bookings does. It is
    // left forgotten here so that later ticks keep coming back to see whether the stop-out may act
    // again.
    if (stop_out_held() || _booking_refusal || !_stop_out_judge->may_act()) {
        forget_stop_out_band();
        return false;
    }
    const std::optional<StopOutFigures> figures = _stop_out_judge->figures();
    if (!figures) return false;
    if (!figures->applies) {
        _stop_out_band = StopOutBand::everywhere();
        return false;
    }
    if (!figures->holds) {
        // Above the floor, the equity at other quotes is asked through _equity_at, which revalues
        // the account each time. That cost is paid here once, so that ticks inside the resulting
        // band can skip the judge.
        _stop_out_band = stop_out_band(bid, ask, figures->floor, [this](double b, double a) { return _equity_at(b, a); });
        return false;
    }
    StopOutBooking booking;
    // Taken before the close, since the account the listener is to report on is gone afterwards.
    booking.before = *figures;
    // The replay's time of the tick. The margin call further down is counted at the program clock
    // instead, and the two can lie years apart.
    booking.time = time;
    booking.bid = bid;
    booking.ask = ask;
    const size_t trades_before = _engine->trade_history().size();
    // A booking like any other: the gate is asked here, where the floor is reached, and only here.
    // Refused, nothing is closed and no margin call is counted, as nothing of either could be
    // saved; the gate has told the trader, and every later tick meets the standing refusal.
    const ActionResult closed = close_all_positions_as_batch(bid, ask, TimeValue(time), false, std::nullopt, true,
                                                             false, true, QString::fromLatin1(STOP_OUT_CLOSE_REASON));
    // No refusal stood when this method began, so one found now arose while the close was being
    // asked for. That tells a refused batch from one that failed for another reason, which goes on
    // to be reported.
    if (!closed.ok && _booking_refusal) {
        forget_stop_out_band();
        return false;
    }
    // Counted from the history, so a partial batch is reported truthfully. With 12 trades before
    // and two of three positions closed, this gives 14 - 12 = 2, closed_all is false, no margin
    // call is counted, and stopped_out is still emitted although the method returns false.
    booking.closed = _engine->trade_history().size() - trades_before;
    booking.closed_all = closed.ok;
    // A close that failed registers no margin call; the next tick outside the band tries again.
    if (closed.ok) booking.margin_call_count = register_margin_call(TimeValue(program_clock().now())).first;
    forget_stop_out_band();
    emit stopped_out(booking);
    return closed.ok;
}

std::optional<GapStopOut> TradingDesk::gap_stop_out() {
    // The same conditions as in _judge_stop_out, so the look ahead does not foresee a stop-out
    // that the tick itself would pass over. The gate is not asked, as looking ahead books nothing.
    if (!_stop_out_judge || stop_out_held() || _booking_refusal || !_stop_out_judge->may_act()) return std::nullopt;
    const std::optional<StopOutFigures> figures = _stop_out_judge->figures();
    if (!figures || !figures->applies) return std::nullopt;
    TradingSystem& engine = *_engine;
    GapStopOut out;
    // Taking the floating result out of the equity leaves the part that does not move with the
    // quote: an equity of 9400 with -600 unrealized gives 10000.
    out.balance = figures->equity - figures->unrealized;
    out.floor = figures->floor;
    out.contract_size = engine._config ? engine._config->contract_size : DEFAULT_CONTRACT_SIZE;
    const QString sym = engine._symbol.toUpper();
    const auto [base, quote] = engine._get_base_quote(sym);
    // Profit arises in the quote currency. With USD there is nothing to convert and the rate stays
    // 1.0; with JPY the USD to JPY rate is fetched, and rate_from_mid is set as well if the engine
    // says that this is the traded pair.
    out.convert = quote != QLatin1String("USD");
    out.rate_from_mid = out.convert && engine._is_traded_pair(QStringLiteral("USD"), quote);
    out.rate = out.convert ? engine._get_fx_rate(QStringLiteral("USD"), quote) : 1.0;
    for (const PositionRecord& pos : engine.positions()) {
        // A position with no status counts as not open and is left out.
        if (pos.status.value_or(QString()) != QLatin1String("open")) continue;
        if (TradingSystem::_is_fund_margin_position(pos)) continue;  // the practice account's only
        if (!pos.open_price || !pos.lot_size) continue;              // valued at nothing, as the bar values it
        // The first value is true for a buy; another type, or none, is taken as a sell.
        out.legs.push_back({pos.type.value_or(QString()) == QLatin1String("buy"), *pos.open_price, *pos.lot_size});
    }
    return out;
}

void TradingDesk::set_amount_prompt(AmountPrompt prompt) { _engine->amount_prompt = std::move(prompt); }

// Advice that is absent clears the figure held before, so limits from an earlier survey do not
// linger beside a new profile. The signal waits until the whole set is written.
void TradingDesk::set_risk_profile(std::shared_ptr<UserRiskProfile> profile, const FundingAdvice& advice) {
    TradingSystem& ts = *_engine;
    ts.user_risk_profile = std::move(profile);
    ts.funding_reference = advice.funding_reference;
    ts.funding_reference_source = advice.funding_reference_source;
    ts.deposit_limit_per_transaction = advice.deposit_limit_per_transaction;
    ts.recommended_max_fund = advice.recommended_max_fund;
    ts.recommended_loss_per_order = advice.recommended_loss_per_order;
    ts.max_fund_after_call_base = advice.max_fund_after_call_base;
    emit discipline_changed();
}

TradingDesk::DisciplineMark TradingDesk::discipline_mark() const {
    // The profile is shared, not copied: a mark keeps the old one alive when the engine is given
    // another, but a change made inside that same object would show in the mark too.
    return {_engine->user_risk_profile, _engine->margin_call_count, _engine->last_margin_call_time, _engine->lock_until};
}

void TradingDesk::restore_discipline(const DisciplineMark& mark) {
    _engine->user_risk_profile = mark.risk_profile;
    _engine->margin_call_count = mark.margin_call_count;
    _engine->last_margin_call_time = mark.last_margin_call_time;
    _engine->lock_until = mark.lock_until;
    emit discipline_changed();
}

void TradingDesk::reset_discipline() {
    TradingSystem& ts = *_engine;
    ts.user_risk_profile.reset();
    ts.funding_reference.reset();
    ts.deposit_limit_per_transaction.reset();
    ts.funding_reference_source.reset();
    ts.recommended_max_fund.reset();
    ts.recommended_loss_per_order.reset();
    ts.max_fund_after_call_base.reset();
    ts.margin_call_count = 0;
    ts.last_margin_call_time.reset();
    // The balance, the initial balance, the peak and the drawdown are not named here and therefore
    // stay. Restoring these totals emits account_restored before the lock below is cleared, so a
    // listener that reads the lock should follow discipline_changed, which comes last.
    BalanceFigures totals;
    totals.total_deposited = totals.total_withdrawn = totals.total_profit = totals.total_withdrawn_profit = 0.0;
    restore_balance(totals);
    ts.lock_funding_enabled = true;
    ts.lock_until.reset();
    emit discipline_changed();
}

void TradingDesk::set_max_positions(long long max_positions) {
    // An unchanged limit is not announced, which spares listeners a refresh and keeps the stop-out
    // band.
    if (_engine->max_positions == max_positions) return;
    _engine->max_positions = max_positions;
    emit discipline_changed();
}

void TradingDesk::lock_trading(DateTime until, const QString& reason) {
    _engine->lock_until = until;
    _engine->lock_reason = reason;
    emit discipline_changed();
}

void TradingDesk::lift_lock(bool with_margin_call) {
    _engine->lock_until.reset();
    _engine->lock_reason = std::nullopt;
    if (with_margin_call) _engine->is_margin_call_triggered = false;
    emit discipline_changed();
}

void TradingDesk::name_lock_reason(const QString& reason) {
    _engine->lock_reason = reason;
    emit discipline_changed();
}

void TradingDesk::forget_lock_reason() {
    const bool had = _engine->lock_reason.has_value();
    _engine->lock_reason = std::nullopt;
    if (had) emit discipline_changed();
}

void TradingDesk::set_tick_data(frame::FramePtr data) { _engine->data = std::move(data); }

void TradingDesk::record_equity(std::shared_ptr<EquityInfo> info) { _engine->_last_equity_info = std::move(info); }

void TradingDesk::announce_trader_change(const PositionChange& change) { emit trader_changed(change); }

// A bool cannot carry the reason, so refuses_booking announces it by signal where the gate has not
// already told it. The && keeps the engine untouched when refused. The two methods below work the
// same way.
bool TradingDesk::set_stop_loss(long long idx, std::optional<double> level) {
    return !refuses_booking() && _engine->set_stop_loss(idx, level);
}

bool TradingDesk::set_take_profit(long long idx, std::optional<double> level) {
    return !refuses_booking() && _engine->set_take_profit(idx, level);
}

bool TradingDesk::remove_trailing_stop(long long idx) { return !refuses_booking() && _engine->remove_trailing_stop(idx); }

ActionResult TradingDesk::place_order(const QString& order_type, double bid, double ask, const TimeValue& time,
                                      std::optional<double> lot_size, std::optional<double> stop_loss,
                                      std::optional<double> take_profit, bool trailing_sl_enabled,
                                      double trailing_distance, const std::optional<QString>& note,
                                      std::optional<double> initial_risk_usd, std::optional<double> limit_price) {
    if (std::optional<ActionResult> refused = _refused()) return *refused;
    return _engine->place_order(order_type, bid, ask, time, lot_size, stop_loss, take_profit, trailing_sl_enabled,
                                trailing_distance, note, initial_risk_usd, limit_price);
}


// The namespace must be spelled out: inside the class the plain name finds this member, which
// hides the free function. The same holds for gap_challenge.
std::vector<GapPosition> TradingDesk::gap_positions() { return tessaro::gap_positions(*_engine); }

std::optional<GapChallenge> TradingDesk::gap_challenge() { return tessaro::gap_challenge(*_engine); }

bool TradingDesk::check_fund_challenge_realtime_violation() {
    // One breach at a time: while one is queued the engine is not asked again, so further ticks of
    // the same walk cannot queue a second.
    if (_fund_breach_waiting) return false;
    const std::optional<QString> reason = _engine->check_fund_challenge_realtime_breach();
    if (!reason) return false;
    _fund_breach_waiting = true;
    // The reason is copied into the lambda because the local is gone when it runs. With the desk
    // as context object, Qt drops the queued call if the desk is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this, reason = *reason] {
            // Lowered before the referee is called, so that a breach found while it reacts can be
            // queued in turn.
            _fund_breach_waiting = false;
            // Looked up when the call runs, not when it was queued, because the referee may have
            // been changed or removed in between.
            if (ChallengeReferee* referee = _engine->challenge_referee()) referee->breach(reason);
        },
        Qt::QueuedConnection);
    return true;
}

StrategyStepResult TradingDesk::execute_auto_strategy(const frame::FramePtr& data, long long idx, DateTime time,
                                                      bool is_end_bar, std::optional<double> current_bid,
                                                      std::optional<double> current_ask, TradingChart* chart) {
    return _engine->execute_auto_strategy(data, idx, time, is_end_bar, current_bid, current_ask, chart);
}

// Each flag is passed through as given and no trader_changed follows, so a caller that wants the
// tables refreshed at once must announce it itself.
ActionResult TradingDesk::close_all_positions_as_batch(double bid, double ask, const TimeValue& close_time,
                                                       bool force_zero, const std::optional<QString>& note,
                                                       bool suppress_violation, bool defer_violation_reset,
                                                       bool protect_zero, const std::optional<QString>& close_reason) {
    if (std::optional<ActionResult> refused = _refused()) return *refused;
    return _engine->close_all_positions(bid, ask, close_time, force_zero, note, suppress_violation,
                                        defer_violation_reset, protect_zero, close_reason);
}

// Unlike remove_trailing_stop, this and disable_trailing_sl return a result, so a refusal is told
// there and not by signal.
ActionResult TradingDesk::enable_trailing_sl(long long idx, double distance_usd) {
    if (std::optional<ActionResult> refused = _refused()) return *refused;
    return _engine->enable_trailing_sl(idx, distance_usd);
}

ActionResult TradingDesk::disable_trailing_sl(long long idx) {
    if (std::optional<ActionResult> refused = _refused()) return *refused;
    return _engine->disable_trailing_sl(idx);
}

std::vector<UnrealizedRow> TradingDesk::calculate_unrealized_profit() { return _engine->calculate_unrealized_profit(); }

FundChallengeStatus TradingDesk::get_current_fund_challenge_status() {
    return _engine->get_current_fund_challenge_status();
}

FundChallengeMetrics TradingDesk::get_fund_challenge_metrics() { return _engine->get_fund_challenge_metrics(); }

std::vector<EquityHistoryPoint> TradingDesk::get_equity_chart_history() { return _engine->get_equity_chart_history(); }

bool TradingDesk::fund_account_active() const { return _engine->_fund_margin_mode_enabled(); }

std::shared_ptr<const EquityInfo> TradingDesk::fresh_equity_for_order() {
    return _engine->_fresh_equity_snapshot_for_order();
}

long long TradingDesk::effective_leverage() { return _engine->_effective_leverage(); }

double TradingDesk::hedged_used_margin(const std::vector<const PositionRecord*>& positions) {
    return _engine->_hedged_used_margin(positions);
}

NewOrderMargin TradingDesk::hedged_margin_for_new_order(const QString& order_type, double lot_size, double price,
                                                        const QString& symbol) {
    return _engine->_hedged_margin_for_new_order(order_type, lot_size, price, symbol);
}

bool TradingDesk::is_deposit_locked(const TimeValue& now) { return _engine->is_deposit_locked(now); }

bool TradingDesk::is_trading_entry_locked(const TimeValue& now) { return _engine->is_trading_entry_locked(now); }

FundingCycleStatus TradingDesk::get_funding_cycle_status(const TimeValue& now) {
    return _engine->get_funding_cycle_status(now);
}

double TradingDesk::get_remaining_limit() { return _engine->get_remaining_limit(); }

void TradingDesk::ensure_capital_discipline_day(const TimeValue& now) { _engine->_ensure_capital_discipline_day(now); }

ActionResult TradingDesk::add_funds(double amount, const TimeValue& time, const QString& currency) {
    if (std::optional<ActionResult> refused = _refused()) return *refused;
    // The hold ends after the engine has booked the deposit, so a listener of the engine's own
    // reports still finds it standing; stop_out_hold_changed follows.
    return _ending_stop_out_hold(_engine->add_funds(amount, time, currency));
}

// Listeners hear of the call before the caller gets its count, and the signal also drops the
// stop-out band. _judge_stop_out puts the first value of the pair in its report.
std::pair<long long, DateTime> TradingDesk::register_margin_call(const TimeValue& now) {
    const std::pair<long long, DateTime> call = _engine->register_margin_call(now);
    emit discipline_changed();
    return call;
}

QString TradingDesk::toggle_lock_funding(bool enabled) {
    QString text = _engine->toggle_lock_funding(enabled);
    emit discipline_changed();
    return text;
}

// Writes the end of the lock alone, and none clears it. The reason and the margin calls have their
// own methods below, each with its own signal, so between the calls a listener can see one
// restored and the others not yet.
void TradingDesk::restore_lock_until(const std::optional<DateTime>& until) {
    _engine->lock_until = until;
    emit discipline_changed();
}

void TradingDesk::restore_lock_reason(const std::optional<QString>& reason) {
    if (reason)
        _engine->lock_reason = *reason;
    else
        _engine->lock_reason = std::nullopt;
    emit discipline_changed();
}

// Both values are put back as given, without going through register_margin_call, so restoring a
// saved count does not count a new call.
void TradingDesk::restore_margin_calls(long long count, const std::optional<DateTime>& last) {
    _engine->margin_call_count = count;
    _engine->last_margin_call_time = last;
    emit discipline_changed();
}

// The desk does not own the listener and passes the raw pointer on, so it must stay alive until
// null is set here; the same goes for the host below.
void TradingDesk::set_level_listener(LevelCloseListener* listener) { _engine->level_listener = listener; }

void TradingDesk::set_host(TradingHost* host) { _engine->set_app(host); }

void TradingDesk::announce_pending_orders() { emit pending_orders_changed(); }

void TradingDesk::announce_step_checked(bool new_candle) { emit step_checked(new_candle); }

}  // namespace tessaro
