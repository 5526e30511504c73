#pragma once
// What the desk books reaches the disk within a moment: an order placed or filled, a close, a
// moved stop or target, a pending order recorded or cancelled, a deposit or a withdrawal, with the
// settings that count it (the level's record of a close goes with the close). A burst
// of changes (a Close All, an Auto rule's orders) is written once, a short delay after its first
// change, from the event loop between two replay steps rather than inside one. The trailing
// stop the exit check moves on its own is not a booking and rides with the next save.

#include <QObject>
#include <QString>
#include <QTimer>

namespace tessaro {

class TradingDesk;

// Where the booked changes are written: the data file they were booked on and the save itself.
class BookedSaveHost {
public:
    enum class Outcome {
        Saved,    // written (a failure the trader hears of counts too: the next change tries again)
        NotNow,   // a load, a restore or a reset is under way: asked again after the delay
        Dropped,  // nothing is to be written any more (the window is closing)
    };
    virtual ~BookedSaveHost() = default;
    // The data file open now; empty when none is.
    virtual QString booked_file() const = 0;
    virtual Outcome save_booked_changes() = 0;
};

class NullBookedSaveHost final : public BookedSaveHost {
public:
    QString booked_file() const override { return {}; }
    Outcome save_booked_changes() override { return Outcome::Dropped; }
};

class BookedSave : public QObject {
    Q_OBJECT
public:
    BookedSave(TradingDesk& desk, BookedSaveHost& host, int delay_ms, QObject* parent = nullptr);

    // Whether a save waits for its delay (or for the load or restore to end).
    bool pending() const { return _timer.isActive(); }
    // Asks for the waiting save now, without its delay: what is written next must follow what was
    // booked (settings.ini counting a close, a deposit after it). True when it was handed on; when
    // a load, a restore or a reset holds the account, it waits on (pending() stays true).
    bool take_now();
    // A booking the desk does not announce (the replay landed on a start point that a challenge
    // or a level locks) is written now, with whatever waited for its delay: the same save and the
    // same answers as take_now().
    bool book_now();

private:
    void _booked();
    // False when nothing was handed on (a load or restore still holds the account, the file changed).
    bool _write();

    BookedSaveHost& _host;
    QTimer _timer;
    // The file the waiting changes were booked on: a change of file saved the old one's state
    // on its way, and the new file's must not be written with it before its restore.
    QString _file;
};

}  // namespace tessaro
