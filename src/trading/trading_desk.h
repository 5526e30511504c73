#pragma once
// TradingDesk: the one owner of the trading state. It holds the account engine and is the only
// writer of the live quote, and it announces what changed by signals, so that the panels and
// charts that show the account listen instead of being told to repaint. A QObject without
// widgets: every signal is delivered directly, on the GUI thread, in the order the changes are
// made (the quote of a replay step first, then its stop checks, then its pending orders).

#include "support/datetime.h"
#include "trading/trading_system.h"

#include <QObject>

#include <memory>
#include <optional>

namespace tessaro {

class TradingDesk : public QObject {
    Q_OBJECT
public:
    // Takes the engine over; it lives as long as the desk.
    explicit TradingDesk(std::unique_ptr<TradingSystem> engine, QObject* parent = nullptr);
    // A desk over a new engine for `symbol` (see TradingSystem's constructor for its failures).
    explicit TradingDesk(const QString& symbol = QString::fromUtf8(DEFAULT_ENGINE_SYMBOL),
                         ini::IniFile* settings = nullptr, TradingHost* app = nullptr, QObject* parent = nullptr);
    ~TradingDesk() override;

    TradingSystem& engine() { return *_engine; }
    const TradingSystem& engine() const { return *_engine; }

    // ---- the live quote ----
    // The latest bid and ask of the replay (an absent price clears it) and the time of the tick
    // they came from (none keeps the time of the last quote that had one). The engine values,
    // margins and fills at them.
    void set_quote(std::optional<double> bid, std::optional<double> ask, std::optional<DateTime> time = std::nullopt);
    std::optional<double> bid() const { return _engine->latest_bid(); }
    std::optional<double> ask() const { return _engine->latest_ask(); }
    std::optional<DateTime> quote_time() const { return _quote_time; }

signals:
    // The bid or the ask changed (not sent when a quote is written again unchanged).
    void quote_changed(std::optional<double> bid, std::optional<double> ask);

private:
    std::unique_ptr<TradingSystem> _engine;
    std::optional<DateTime> _quote_time;
};

}  // namespace tessaro
