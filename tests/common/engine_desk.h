#pragma once
// A trading desk over an engine of a test's own type, with the engine at hand as that type: the
// desk is the only writer of the quotes, so a test that quotes builds one. And the set-up of one
// open position (and an asset entry) in place, through the engine's restore and writers, as the
// records are read-only.

#include "trading/asset_config.h"
#include "trading/order_records.h"
#include "common/desk_seam.h"
#include "trading/trading_desk.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace tessaro::test {

// Account figures with this equity, recorded through the desk as the account bar records them.
inline void record_equity(TradingDesk& desk, double equity) {
    auto info = std::make_shared<EquityInfo>();
    info->equity = equity;
    desk.record_equity(std::move(info));
}

template <class Engine>
struct EngineDesk {
    template <class... Args>
    explicit EngineDesk(Args&&... args)
        : desk(std::make_unique<Engine>(std::forward<Args>(args)...)), engine(static_cast<Engine&>(engine_of(desk))) {}

    TradingDesk desk;
    Engine& engine;
};

// The position at `idx` changed by `edit` and the list put back, as a restored state comes back.
template <class Edit>
void edit_position(TradingSystem& engine, size_t idx, Edit&& edit) {
    std::vector<PositionRecord> list = engine.positions();
    edit(list.at(idx));
    engine.replace_positions(std::move(list));
}

// The entry of the engine's symbol changed by `edit` and written back through the engine's
// writer, as no desk method sets most of its values.
template <class Edit>
void edit_asset_config(TradingSystem& engine, Edit&& edit) {
    AssetConfig values = *engine.config();
    edit(values);
    engine.set_asset_config(engine.symbol(), std::move(values));
}

// The position at `idx` gone from the list as if closed elsewhere (no trade recorded), or a
// restored one put in at `idx`.
inline void drop_position(TradingSystem& engine, size_t idx) {
    std::vector<PositionRecord> list = engine.positions();
    list.erase(list.begin() + std::ptrdiff_t(idx));
    engine.replace_positions(std::move(list));
}
inline void insert_position(TradingSystem& engine, size_t idx, PositionRecord position) {
    std::vector<PositionRecord> list = engine.positions();
    list.insert(list.begin() + std::ptrdiff_t(idx), std::move(position));
    engine.replace_positions(std::move(list));
}

// An open buy of 0.01 lot at `open_price` on the engine's symbol, opened 2024-03-04 00:00 with a
// spread cost of 0.5, completed by `finish` and restored: the panels' position as the engine holds it.
inline const PositionRecord& restore_open_position(TradingSystem& engine, const QString& trade_id,
                                                   double open_price = 2000.0,
                                                   const std::function<void(PositionRecord&)>& finish = {}) {
    PositionRecord p;
    p.trade_id = trade_id;
    p.asset = engine.symbol();
    p.type = QStringLiteral("buy");
    p.open_price = open_price;
    p.lot_size = 0.01;
    p.status = QStringLiteral("open");
    p.open_time = DateTime::from_fields(2024, 3, 4);
    p.spread_cost = 0.5;
    if (finish) finish(p);
    engine.restore_position(p);
    return engine.positions().back();
}

// Every open position changed by `edit`.
template <class Edit>
void edit_positions(TradingSystem& engine, Edit&& edit) {
    std::vector<PositionRecord> list = engine.positions();
    for (PositionRecord& pos : list) edit(pos);
    engine.replace_positions(std::move(list));
}

// The same for a closed trade of the history (the newest without an index).
template <class Edit>
void edit_trade(TradingSystem& engine, size_t idx, Edit&& edit) {
    std::vector<ClosedTradeRecord> list = engine.trade_history();
    edit(list.at(idx));
    engine.replace_trade_history(std::move(list));
}
template <class Edit>
void edit_last_trade(TradingSystem& engine, Edit&& edit) {
    edit_trade(engine, engine.trade_history().size() - 1, std::forward<Edit>(edit));
}

}  // namespace tessaro::test
