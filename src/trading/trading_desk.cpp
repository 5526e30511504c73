#include "trading/trading_desk.h"

#include <utility>

namespace tessaro {

// The engine's events, turned into the desk's signals.
class TradingDesk::Events final : public TradingEvents {
public:
    explicit Events(TradingDesk& desk) : _desk(desk) {}
    void on_positions_changed(const PositionChange& change) override { emit _desk.positions_changed(change); }
    void on_history_changed() override { emit _desk.history_changed(); }
    void on_funding_changed() override { emit _desk.funding_changed(); }
    void on_account_changed() override { emit _desk.account_changed(); }
    void on_order_booked(const BookedOrder& order) override { emit _desk.order_booked(order); }

private:
    TradingDesk& _desk;
};

TradingDesk::TradingDesk(std::unique_ptr<TradingSystem> engine, QObject* parent)
    : QObject(parent), _engine(std::move(engine)), _events(std::make_unique<Events>(*this)) {
    _engine->set_events(_events.get());
}

TradingDesk::TradingDesk(const QString& symbol, ini::IniFile* settings, TradingHost* app, QObject* parent)
    : TradingDesk(std::make_unique<TradingSystem>(symbol, settings, app), parent) {}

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
    std::optional<QString> trade_id;
    if (idx >= 0 && size_t(idx) < _engine->positions().size()) trade_id = _engine->positions()[size_t(idx)].trade_id;
    ActionResult result = _engine->close_position(idx, bid, ask, close_time, std::nullopt, note);
    if (result.ok) emit trader_changed(PositionChange{PositionChange::Kind::Closed, idx, trade_id});
    return result;
}

ActionResult TradingDesk::close_all_positions(double bid, double ask, const TimeValue& close_time,
                                              const std::optional<QString>& note) {
    const size_t trades_before = _engine->trade_history().size();
    ActionResult result = _engine->close_all_positions(bid, ask, close_time, false, note, false, true);
    if (_engine->trade_history().size() != trades_before)
        emit trader_changed(PositionChange{PositionChange::Kind::Closed, -1, std::nullopt});
    return result;
}

bool TradingDesk::select_symbol(const QString& symbol, bool reread_assets) {
    if (reread_assets) {
        AssetTable fresh = _engine->_default_asset_configs();
        // A table without the symbol is not taken: the engine's entry stays one of its own table.
        const std::shared_ptr<AssetConfig>* entry = fresh.find(symbol);
        if (!entry || !*entry) return false;
        _engine->asset_configs = std::move(fresh);
    }
    if (!_engine->select_symbol(symbol)) return false;
    emit terms_changed();
    return true;
}

void TradingDesk::set_leverage(long long leverage) {
    _engine->leverage = leverage;
    set_asset_leverage(leverage);
}

void TradingDesk::set_asset_leverage(long long leverage) {
    if (_engine->config) _engine->config->leverage = leverage;
    emit terms_changed();
}

void TradingDesk::restore_balance(const BalanceFigures& figures) {
    bool given = false;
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
        const double amount = entry.amount.value_or(0.0);
        _engine->restore_funding_record(entry);
        _engine->account_balance += amount;
        if (count_in_totals) {
            if (amount > 0)
                _engine->total_deposited += amount;
            else
                _engine->total_withdrawn -= amount;
        }
    }
    _engine->update_drawdown();
    emit account_restored();
}

void TradingDesk::set_fund_challenge(bool enabled, bool new_session) {
    _engine->set_fund_challenge_enabled(enabled);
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

void TradingDesk::replace_positions(std::vector<PositionRecord> positions) {
    _engine->replace_positions(std::move(positions));
}

void TradingDesk::replace_trade_history(std::vector<ClosedTradeRecord> trades) {
    _engine->replace_trade_history(std::move(trades));
}

void TradingDesk::replace_funding_history(std::vector<FundingRecord> entries) {
    _engine->replace_funding_history(std::move(entries));
}

ActionResult TradingDesk::reset(bool preserve_profile, bool preserve_account) {
    ActionResult result = _engine->reset(preserve_profile, preserve_account);
    emit account_restored();
    emit discipline_changed();
    return result;
}

ActionResult TradingDesk::withdraw_funds(std::optional<double> amount, const TimeValue& timestamp,
                                         const QString& currency) {
    return _engine->withdraw_funds(amount, timestamp, currency);
}

ActionResult TradingDesk::liquidate_for_violation(double price, const TimeValue& close_time) {
    return _engine->close_all_positions(price, price, close_time, false, QString::fromUtf8("Thanh lý do vi phạm"), true,
                                        false);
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
}

void TradingDesk::set_amount_prompt(AmountPrompt prompt) { _engine->amount_prompt = std::move(prompt); }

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
    BalanceFigures totals;
    totals.total_deposited = totals.total_withdrawn = totals.total_profit = totals.total_withdrawn_profit = 0.0;
    restore_balance(totals);
    ts.lock_funding_enabled = true;
    ts.lock_until.reset();
    emit discipline_changed();
}

void TradingDesk::set_max_positions(long long max_positions) {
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

bool TradingDesk::set_stop_loss(long long idx, std::optional<double> level) { return _engine->set_stop_loss(idx, level); }

bool TradingDesk::set_take_profit(long long idx, std::optional<double> level) {
    return _engine->set_take_profit(idx, level);
}

bool TradingDesk::remove_trailing_stop(long long idx) { return _engine->remove_trailing_stop(idx); }

void TradingDesk::announce_pending_orders() { emit pending_orders_changed(); }

void TradingDesk::announce_step_checked(bool new_candle) { emit step_checked(new_candle); }

}  // namespace tessaro
