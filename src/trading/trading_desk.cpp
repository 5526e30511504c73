#include "trading/trading_desk.h"

#include <utility>

namespace tessaro {

TradingDesk::TradingDesk(std::unique_ptr<TradingSystem> engine, QObject* parent)
    : QObject(parent), _engine(std::move(engine)) {}

TradingDesk::TradingDesk(const QString& symbol, ini::IniFile* settings, TradingHost* app, QObject* parent)
    : TradingDesk(std::make_unique<TradingSystem>(symbol, settings, app), parent) {}

TradingDesk::~TradingDesk() = default;

void TradingDesk::set_quote(std::optional<double> bid, std::optional<double> ask, std::optional<DateTime> time) {
    if (time) _quote_time = time;
    if (_engine->_latest_bid == bid && _engine->_latest_ask == ask) return;
    _engine->_latest_bid = bid;
    _engine->_latest_ask = ask;
    emit quote_changed(bid, ask);
}

}  // namespace tessaro
