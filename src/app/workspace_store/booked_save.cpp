/*
 * Gathers the desk's change signals into one delayed save made through the host. The first signal
 * notes the open data file in _file and starts a single-shot timer; the timeout, take_now() and
 * book_now() all end in _write(), which asks for the save only while that same file is still open.
 * The running timer is itself the record that a save is waiting.
 */
#include "app/workspace_store/booked_save.h"

#include "platform/base/core_log.h"
#include "trading/trading_desk.h"
#include "trading/trading_events.h"

namespace tessaro {

BookedSave::BookedSave(TradingDesk& desk, BookedSaveHost& host, int delay_ms, QObject* parent)
    : QObject(parent), _host(host) {
    _timer.setSingleShot(true);
    _timer.setInterval(delay_ms);
    connect(&_timer, &QTimer::timeout, this, [this] { (void)_write(); });
    connect(&desk, &TradingDesk::positions_changed, this, [this](const PositionChange& change) {
        if (change.kind != PositionChange::Kind::TrailingMoved) _booked();
    });
    for (auto announcement : {&TradingDesk::history_changed, &TradingDesk::funding_changed,
                              &TradingDesk::account_changed, &TradingDesk::pending_orders_changed})
        connect(&desk, announcement, this, [this] { _booked(); });
}

void BookedSave::_booked() {
    // The first change of a burst starts the delay; the later ones are written with it, so that a
    // steady stream of changes is still written once per delay instead of never.
    if (_timer.isActive()) return;
    _file = _host.booked_file();
    if (_file.isEmpty()) return;
    _timer.start();
}

bool BookedSave::take_now() {
    if (!_timer.isActive()) return false;
    _timer.stop();
    return _write();
}

bool BookedSave::book_now() {
    if (!_timer.isActive()) {
        _file = _host.booked_file();
        if (_file.isEmpty()) return false;
    }
    _timer.stop();
    return _write();
}

bool BookedSave::_write() {
    if (_host.booked_file() != _file) return false;
    // Dropped stands if the save throws, so an exception is logged and answered with false, and
    // the timer is not started again.
    BookedSaveHost::Outcome outcome = BookedSaveHost::Outcome::Dropped;
    try {
        outcome = _host.save_booked_changes();
    } catch (...) {
        log_caught_failure("BookedSave (writing the booked changes)");
    }
    // NotNow starts the full delay again with _file unchanged, so pending() turns true again.
    if (outcome == BookedSaveHost::Outcome::NotNow) _timer.start();
    return outcome == BookedSaveHost::Outcome::Saved;
}

}  // namespace tessaro
