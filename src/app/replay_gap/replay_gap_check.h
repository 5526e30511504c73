#pragma once
// The look ahead of a move of the replay forward, off the GUI thread: the one owner of the look
// that runs and of the answer it gave. A move asks with what it would pass (the levels of the
// orders standing open, the stretch of replay time, where its ticks are); a look runs over the
// loaded ticks and reads the rest from the tick file in pieces, so a jump of months costs the
// window nothing while it runs. The same question asked again is answered from the answer kept:
// a move checked once goes through its deferred steps without another look. A new question
// stops the look that runs and starts its own; `answered` tells when it ends.

#include "data/file_thread.h"
#include "data/tick_arrays.h"
#include "data/tick_source.h"
#include "data/tick_stretch.h"
#include "support/datetime.h"
#include "trading/replay_gap.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <memory>
#include <optional>

namespace tessaro {

// Where the ticks of the stretch are: the loaded ones (shared and never changed), and, in a
// low-memory load, the tick file for the times they do not cover.
struct GapTicks {
    TickArraysPtr loaded;
    bool windowed = false;
    QString file;
    TickSourceOptions options;
    std::optional<SourceStamp> stamp;
    StretchPieces pieces;  // how much of the file one read may hold

    // The same ticks: the same loaded frame in a load held whole; the same file read the same way
    // in a low-memory one, whichever window of it is loaded.
    bool same_data(const GapTicks& other) const;
};

struct GapQuestion {
    GapWatch watch;
    DateTime after;  // the tick the replay stands on: the ticks after it
    DateTime up_to;  // where the move lands: the ticks at or before it
    GapTicks ticks;
    bool same(const GapQuestion& other) const {
        return watch == other.watch && after == other.after && up_to == other.up_to && ticks.same_data(other.ticks);
    }
};

struct GapAnswer {
    std::optional<GapCrossing> crossing;
    // Ticks of the stretch that could not be read (from, to, why): the move is refused as if
    // they crossed a level.
    struct Unread {
        DateTime from;
        DateTime to;
        QString why;
    };
    std::optional<Unread> unread;
    bool clear() const { return !crossing && !unread; }
};

// The look itself: the ticks of the stretch in time order through the watch's tests (gap scan),
// the loaded ones in place and the others read from the file. Stops at the first crossing, at
// the first piece that cannot be read, or once `cancel` is set (the answer then is of no use).
GapAnswer look_ahead(const GapQuestion& question, const std::atomic<bool>* cancel = nullptr);

class ReplayGapCheck final : public QObject {
    Q_OBJECT

public:
    explicit ReplayGapCheck(QObject* parent = nullptr);
    ~ReplayGapCheck() override;

    // The answer kept for `question`; none while there is none, in which case a look at it has
    // been started (or runs already) and `answered` follows.
    std::optional<GapAnswer> answer(const GapQuestion& question);
    // The answer and the look given up (the replay started: the move that asked is not made).
    void forget();
    bool looking() const { return _running != nullptr; }
    // How many looks were started (tests and measurements).
    long long looks_started() const { return _looks; }

signals:
    void answered();

private:
    struct Look;
    void _start(const GapQuestion& question);

    std::optional<GapQuestion> _asked;
    std::optional<GapAnswer> _answer;
    std::shared_ptr<Look> _running;
    long long _looks = 0;
};

}  // namespace tessaro
