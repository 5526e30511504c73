// The look ahead of a forward move of the replay: the stretch split by where its ticks are, the
// gap scan over each piece in time order, and the look run on the thread pool.

#include "app/replay_gap/replay_gap_check.h"

#include "data/tick_stretch.h"
#include "platform/base/core_log.h"

#include <QFutureWatcher>
#include <QtConcurrent>

#include <algorithm>

namespace tessaro {

namespace {

constexpr int64_t NANOS_PER_MICRO = 1000;

int64_t nanos_of(DateTime t) {
    int64_t ns = 0;
    return __builtin_mul_overflow(t.micros(), NANOS_PER_MICRO, &ns) ? (t.micros() < 0 ? INT64_MIN + 1 : INT64_MAX) : ns;
}

std::optional<GapCrossing> scan_arrays(GapScan& scan, const TickArrays& arrays, int64_t from, int64_t to) {
    const TimeArray ns = to_nanoseconds(arrays.times);
    const std::span<const int64_t> times = ns.values.span();
    const auto piece = [&](const auto& values) { return values.span().subspan(size_t(from), size_t(to - from)); };
    return scan.run(times.subspan(size_t(from), size_t(to - from)), piece(arrays.bids), piece(arrays.asks));
}

// The first and one past the last index of `times` (rising) strictly after `after` and at or
// before `up_to`.
std::pair<int64_t, int64_t> indices_between(std::span<const int64_t> times, int64_t after, int64_t up_to) {
    const auto first = std::upper_bound(times.begin(), times.end(), after);
    const auto end = std::upper_bound(first, times.end(), up_to);
    return {first - times.begin(), end - times.begin()};
}

}  // namespace

bool GapTicks::same_data(const GapTicks& other) const {
    if (windowed != other.windowed) return false;
    if (!windowed) return loaded == other.loaded;
    return file == other.file && options.display_vietnam_time == other.options.display_vietnam_time &&
           stamp == other.stamp;
}

GapAnswer look_ahead(const GapQuestion& question, const std::atomic<bool>* cancel) {
    GapAnswer answer;
    GapScan scan(question.watch);
    const int64_t after = nanos_of(question.after);
    const int64_t up_to = nanos_of(question.up_to);
    if (up_to <= after) return answer;

    // The loaded ticks, and the times they cover.
    const TickArrays* loaded =
        question.ticks.loaded && question.ticks.loaded->size() > 0 ? question.ticks.loaded.get() : nullptr;
    std::optional<TimeArray> loaded_ns;
    if (loaded) loaded_ns = to_nanoseconds(loaded->times);
    const std::optional<int64_t> first = loaded ? std::optional(loaded_ns->values[0]) : std::nullopt;
    const std::optional<int64_t> last = loaded ? std::optional(loaded_ns->values[loaded_ns->size() - 1]) : std::nullopt;

    // A piece of the file, or where it could not be read.
    const auto read = [&](int64_t from_ns, int64_t to_ns) -> bool {
        TickStretch stretch{question.ticks.file,   question.ticks.options, question.ticks.stamp,
                            gap_tick_time(from_ns), gap_tick_time(to_ns), question.ticks.pieces};
        try {
            read_tick_stretch(
                stretch,
                [&](const TickArrays& piece) {
                    answer.crossing = scan_arrays(scan, piece, 0, piece.size());
                    return !answer.crossing;
                },
                cancel);
        } catch (const std::exception& e) {
            // A look given up has no answer to give, and nothing failed.
            if (cancel && cancel->load()) return false;
            // The move is refused with the reader's reason; the log keeps it for the maintainer.
            log_caught_failure("reading the ticks a replay move passes over");
            answer.unread = GapAnswer::Unread{stretch.after, stretch.up_to, QString::fromUtf8(e.what())};
        }
        return answer.clear();
    };

    // Only a low-memory load has ticks outside the loaded ones; before them, in them, after them.
    const bool windowed = question.ticks.windowed;
    if (windowed && (!first || after < *first - 1)) {
        const int64_t end = first ? std::min(up_to, *first - 1) : up_to;
        if (!read(after, end)) return answer;
    }
    if (loaded) {
        const auto [from, to] = indices_between(loaded_ns->values.span(), after, up_to);
        if (from < to) {
            answer.crossing = scan_arrays(scan, *loaded, from, to);
            if (answer.crossing) return answer;
        }
    }
    if (windowed && last && up_to > *last) {
        if (!read(std::max(after, *last), up_to)) return answer;
    }
    return answer;
}

// One look: what it was asked, its stop flag (shared with the task, which may outlive the owner)
// and the watcher that reports its end on the GUI thread.
struct ReplayGapCheck::Look {
    GapQuestion question;
    std::shared_ptr<std::atomic<bool>> cancel = std::make_shared<std::atomic<bool>>(false);
};

ReplayGapCheck::ReplayGapCheck(QObject* parent) : QObject(parent) {}

ReplayGapCheck::~ReplayGapCheck() {
    if (_running) _running->cancel->store(true);
}

std::optional<GapAnswer> ReplayGapCheck::answer(const GapQuestion& question) {
    if (_answer && _asked && _asked->same(question)) return _answer;
    if (_running && _running->question.same(question)) return std::nullopt;
    _start(question);
    return std::nullopt;
}

void ReplayGapCheck::forget() {
    if (_running) _running->cancel->store(true);
    _running.reset();
    _asked.reset();
    _answer.reset();
}

void ReplayGapCheck::_start(const GapQuestion& question) {
    forget();
    auto look = std::make_shared<Look>();
    look->question = question;
    _running = look;
    ++_looks;
    auto* watcher = new QFutureWatcher<GapAnswer>(this);
    connect(watcher, &QFutureWatcher<GapAnswer>::finished, this, [this, watcher, look] {
        watcher->deleteLater();
        // A look given up or replaced has nothing to tell.
        if (_running != look) return;
        _running.reset();
        _asked = look->question;
        // A low-memory load's answer holds for the file, whichever window is loaded: the window
        // it looked at is not kept alive for it.
        if (_asked->ticks.windowed) _asked->ticks.loaded.reset();
        _answer = watcher->result();
        emit answered();
    });
    watcher->setFuture(
        QtConcurrent::run([asked = std::make_shared<const GapQuestion>(question), cancel = look->cancel] {
            try {
                return look_ahead(*asked, cancel.get());
            } catch (const std::exception& e) {
                // Nothing the look does beyond the file's reads may fail; should it, the move is
                // refused as if the ticks had not been read.
                log_caught_failure("ReplayGapCheck (the look ahead)");
                GapAnswer failed;
                failed.unread = GapAnswer::Unread{asked->after, asked->up_to, QString::fromUtf8(e.what())};
                return failed;
            }
        }));
}

}  // namespace tessaro
