#pragma once
// What the charts and the speakers do when the desk announces a booked order or a close: the
// booking's sound, every chart's overlay flags at once and its line redraws on the event loop
// (nothing is drawn before the order or the close returns), and the skip-mode popup's counts.
// The charts are the main window's (`TradingHost::charts`), else the engine's own.

#include <QObject>

namespace tessaro {

class TradingDesk;
struct BookedOrder;
struct PositionChange;

class DeskReactions : public QObject {
    Q_OBJECT
public:
    // Listens to `desk` for its whole life (a child of it).
    explicit DeskReactions(TradingDesk& desk);

private:
    void _order_booked(const BookedOrder& order);
    void _positions_changed(const PositionChange& change);

    TradingDesk& _desk;
};

}  // namespace tessaro
