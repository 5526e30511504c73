// The records' named edits and restores, and the one place every change of the open positions
// passes through on its way to the engine's events.

#include "platform/base/core_log.h"
#include "trading/trading_system.h"

#include <exception>

namespace tessaro {

namespace {

// With a count of 0 no index passes, and the -1 that replace_positions sends fails here too, so
// callers may use it as "no single position".
bool valid_index(long long idx, size_t count) { return idx >= 0 && idx < static_cast<long long>(count); }

// A listener that fails never undoes the change it heard of; each kind of failure is told once.
template <class Call>
void tell(const char* what, Call&& call) {
    try {
        call();
    } catch (const std::exception& e) {
        // Each caller passes its own lambda type, so each has its own instantiation and its own
        // pair of flags: a failing history listener does not silence the message for a failing
        // funding listener.
        static bool told = false;
        if (!told) write_core_line(QStringLiteral("%1: %2").arg(QLatin1StringView(what), QString::fromUtf8(e.what())));
        told = true;
    } catch (...) {
        static bool told = false;
        if (!told) write_core_line(QStringLiteral("%1: ?").arg(QLatin1StringView(what)));
        told = true;
    }
}

}  // namespace

void TradingSystem::_bands_follow(PositionChange::Kind kind, long long index) {
    using Kind = PositionChange::Kind;
    // The joined band was built from the former positions; with it invalid, the exit check has to
    // join the slots again at the end of a pass.
    _quiet.valid = false;
    _forget_fund_band();
    const size_t count = _positions.size();
    // The bands move with the list where the change says exactly how; anything else empties them.
    if ((kind == Kind::Edited || kind == Kind::TrailingMoved) && _bands.size() == count && valid_index(index, count)) {
        _bands[size_t(index)] = detail::PositionBand{};
    } else if (kind == Kind::Closed && _bands.size() == count + 1 && valid_index(index, count + 1)) {
        _bands.erase(_bands.begin() + std::ptrdiff_t(index));
    } else if (kind == Kind::Opened && _bands.size() + 1 == count && index + 1 == static_cast<long long>(count)) {
        _bands.emplace_back();
    } else {
        _bands.assign(count, detail::PositionBand{});
    }
}

void TradingSystem::_positions_changed(PositionChange::Kind kind, long long index, std::optional<QString> trade_id) {
    // Runs before the test for listeners and before any of them is called: the bands must follow
    // the list even when nobody listens.
    _bands_follow(kind, index);
    if (!_events) return;
    PositionChange change;
    change.kind = kind;
    change.index = kind == PositionChange::Kind::Replaced ? -1 : index;
    // The index is looked up in the list as it is after the change. Once a position has been
    // removed, its index names the next one or nothing, so a caller that knows the id has to pass
    // it.
    if (trade_id) change.trade_id = std::move(trade_id);
    else if (valid_index(index, _positions.size())) change.trade_id = _positions[size_t(index)].trade_id;
    tell("positions_changed", [&] { _events->on_positions_changed(change); });
}

void TradingSystem::_history_changed() {
    if (_events) tell("history_changed", [&] { _events->on_history_changed(); });
}

void TradingSystem::_funding_changed() {
    if (_events) tell("funding_changed", [&] { _events->on_funding_changed(); });
}

void TradingSystem::_account_changed() {
    if (_events) tell("account_changed", [&] { _events->on_account_changed(); });
}

size_t TradingSystem::_append_position(PositionRecord position, PositionChange::Kind kind) {
    // The record is in the list before the change is announced, since both the bands and the trade
    // id are worked out from the grown list.
    _positions.push_back(std::move(position));
    const size_t index = _positions.size() - 1;
    _positions_changed(kind, static_cast<long long>(index));
    return index;
}

const AssetConfig* TradingSystem::asset_config(const QString& symbol_) const {
    const std::shared_ptr<AssetConfig>* entry = _asset_configs.find(symbol_);
    // The pointer is borrowed from the table's shared entry, and null stands for an unknown symbol
    // or an empty entry. Do not keep it across a change of the table.
    return entry ? entry->get() : nullptr;
}

void TradingSystem::_asset_basis_changed() {
    // Another contract size, quote currency or number of decimals moves every trailing candidate.
    _quiet.valid = false;
    _forget_fund_band();
    // A key noted under the former contract size or decimals must not be matched against the new
    // ones; the next pass over open positions notes it afresh.
    _band_basis_key = BandBasisKey{};
}

bool TradingSystem::select_symbol(const QString& symbol_) {
    const auto* entry = _asset_configs.find(symbol_);
    // Nothing has been written yet, so a refused symbol leaves the previous selection whole.
    if (!entry || !*entry) return false;
    _symbol = symbol_;
    // Shares the table's entry instead of copying it, which is how a later set_asset_config on
    // this symbol reaches the engine's configuration.
    _config = *entry;
    lot_size = (*entry)->lot_size;
    _asset_basis_changed();
    return true;
}

bool TradingSystem::select_symbol(const QString& symbol_, AssetTable table) {
    const auto* entry = table.find(symbol_);
    if (!entry || !*entry) return false;
    // The symbol was checked in the new table first, so a failure keeps the old one. The move
    // leaves `entry` unfit for use, hence the second lookup in the other overload.
    _asset_configs = std::move(table);
    return select_symbol(symbol_);
}

void TradingSystem::set_price_decimals(int decimals) {
    if (decimals == _price_decimals) return;
    _price_decimals = decimals;
    _asset_basis_changed();
}

void TradingSystem::set_asset_config(const QString& symbol_, AssetConfig values) {
    std::shared_ptr<AssetConfig>* entry = _asset_configs.find(symbol_);
    if (!entry || !*entry) {
        // A freshly made entry is not the engine's configuration until select_symbol picks it, so
        // the bands can stand.
        _asset_configs.insert_or_assign(symbol_, std::make_shared<AssetConfig>(std::move(values)));
        return;
    }
    if (**entry == values) return;
    // Written in place: the engine's configuration may be this very entry.
    **entry = std::move(values);
    _asset_basis_changed();
}

bool TradingSystem::set_stop_loss(long long idx, std::optional<double> level) {
    if (!valid_index(idx, _positions.size())) return false;
    // An empty level removes the stop. The Edited change then empties this position's band,
    // without which the next tick could skip the new level.
    _positions[size_t(idx)].stop_loss = level;
    _positions_changed(PositionChange::Kind::Edited, idx);
    return true;
}

bool TradingSystem::set_take_profit(long long idx, std::optional<double> level) {
    if (!valid_index(idx, _positions.size())) return false;
    _positions[size_t(idx)].take_profit = level;
    _positions_changed(PositionChange::Kind::Edited, idx);
    return true;
}

bool TradingSystem::remove_trailing_stop(long long idx) {
    if (!valid_index(idx, _positions.size())) return false;
    PositionRecord& pos = _positions[size_t(idx)];
    pos.trailing_sl_enabled = false;
    // The stop goes together with the trailing flag, so the position is left with no stop at all,
    // not with the last trailed level.
    pos.stop_loss.reset();
    _positions_changed(PositionChange::Kind::Edited, idx);
    return true;
}

void TradingSystem::replace_positions(std::vector<PositionRecord> positions) {
    _positions = std::move(positions);
    _positions_changed(PositionChange::Kind::Replaced, -1);
}

void TradingSystem::restore_position(PositionRecord position) {
    // Announced as Replaced, not Opened: listeners get index -1 with the restored trade's id, and
    // all bands are emptied.
    _append_position(std::move(position), PositionChange::Kind::Replaced);
}

void TradingSystem::replace_trade_history(std::vector<ClosedTradeRecord> trades) {
    _trade_history = std::move(trades);
    // The revision counts whole replacements; restore_trade appends without moving it.
    ++_trade_history_revision;
    _history_changed();
}

void TradingSystem::replace_funding_history(std::vector<FundingRecord> entries) {
    _funding_history = std::move(entries);
    ++_funding_history_revision;
    _funding_changed();
}

void TradingSystem::restore_funding_record(FundingRecord entry) {
    _funding_history.push_back(std::move(entry));
    _funding_changed();
}

void TradingSystem::restore_trade(ClosedTradeRecord trade) {
    _trade_history.push_back(std::move(trade));
    _history_changed();
}

}  // namespace tessaro
