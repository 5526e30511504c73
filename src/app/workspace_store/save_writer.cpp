#include "app/workspace_store/save_writer.h"

#include "persistence/file_write.h"
#include "platform/base/core_log.h"

#include <QDeadlineTimer>
#include <QStringList>
#include <QTimer>

#include <vector>

namespace tessaro {

namespace {

// A part of the waiting save, replaced by the newer copy of the same file.
template <typename Part>
void take_newer(std::optional<Part>& waiting, std::optional<Part>& newer) {
    if (newer) waiting = std::move(newer);
}

QString files_of(const SessionSave& save) {
    QStringList files;
    if (save.settings) files << save.settings->path;
    if (save.symbol_state) files << save.symbol_state->path;
    if (save.workspace) files << save.workspace->path;
    return files.join(QStringLiteral(", "));
}

// The writes let go beyond a bound, until they end and are deleted. It lives as long as the
// process, as the end of the program may leave one writing; used on the GUI thread only.
std::vector<QPointer<detail::SaveWriteThread>>& left_writes() {
    static auto& left = *new std::vector<QPointer<detail::SaveWriteThread>>;
    return left;
}

void forget_deleted_left_writes() {
    std::erase_if(left_writes(), [](const QPointer<detail::SaveWriteThread>& thread) { return thread.isNull(); });
}

// Keeps a write nobody waits for any more among the left writes, deleted once it ends.
void leave(detail::SaveWriteThread* thread) {
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    if (thread->isFinished()) thread->deleteLater();
    forget_deleted_left_writes();
    left_writes().emplace_back(thread);
}

// A waiting copy of a file that a later write was already put in place over is dropped: written
// now, it would only be overtaken.
template <typename Part>
void drop_if_overtaken(std::optional<Part>& part) {
    if (!part || !later_write_in_place(part->path, part->order)) return;
    write_core_line(QStringLiteral("A waiting copy of %1 is not written as its writer ends: a later write of that "
                                   "file was already made")
                        .arg(part->path));
    part.reset();
}

}  // namespace

detail::SaveWriteThread::SaveWriteThread(std::shared_ptr<const SessionSave> save) : _save(std::move(save)) {
    // On this thread, as it ends.
    connect(this, &QThread::finished, this, [this] { _ended(); }, Qt::DirectConnection);
}

void detail::SaveWriteThread::unheard() {
    int stage = Writing;
    if (_stage.compare_exchange_strong(stage, Unheard)) return;  // logged as it ends
    if (stage == Ended && _stage.compare_exchange_strong(stage, Logged)) _log_unheard_failures();
}

void detail::SaveWriteThread::let_go() {
    cancel();
    unheard();
}

void detail::SaveWriteThread::_ended() {
    int stage = Writing;
    if (_stage.compare_exchange_strong(stage, Ended)) return;
    if (stage == Unheard && _stage.compare_exchange_strong(stage, Logged)) _log_unheard_failures();
}

void detail::SaveWriteThread::_log_unheard_failures() const {
    for (const std::optional<FileSaveOutcome>& file : {_outcome.settings, _outcome.symbol_state, _outcome.workspace})
        if (file && file->kind == FileSaveOutcome::Kind::Failed)
            write_core_line(QStringLiteral("A save whose outcome nobody hears failed: %1").arg(file->cause));
}

void detail::SaveWriteThread::run() {
    // The settings first, then the per-file state, then the workspace file; a cancelled save
    // stops between them.
    if (_save->settings)
        _outcome.settings = _cancelled ? FileSaveOutcome{FileSaveOutcome::Kind::Overtaken, {}}
                                       : write_settings(*_save->settings);
    if (_save->symbol_state)
        _outcome.symbol_state = _cancelled ? FileSaveOutcome{FileSaveOutcome::Kind::Overtaken, {}}
                                           : write_symbol_state(*_save->symbol_state);
    if (_save->workspace)
        _outcome.workspace = _cancelled ? FileSaveOutcome{FileSaveOutcome::Kind::Overtaken, {}}
                                        : write_workspace(*_save->workspace);
}

SaveWriter::SaveWriter(int settle_ms, QObject* parent) : QObject(parent), _settle_ms(settle_ms) {}

SaveWriter::~SaveWriter() {
    const QDeadlineTimer deadline(_settle_ms);
    if (detail::SaveWriteThread* thread = _running) {
        _running = nullptr;
        // The owner is going: what the write does is not announced any more.
        disconnect(thread, nullptr, this, nullptr);
        thread->unheard();
        if (thread->wait(deadline))
            delete thread;
        else
            _abandon(thread);
    }
    _write_waiting_copies(deadline);
}

void SaveWriter::_write_waiting_copies(const QDeadlineTimer& deadline) {
    if (!_follow_up) return;
    SessionSave waiting = std::move(*_follow_up);
    _follow_up.reset();
    drop_if_overtaken(waiting.settings);
    drop_if_overtaken(waiting.symbol_state);
    drop_if_overtaken(waiting.workspace);
    if (!waiting.settings && !waiting.symbol_state && !waiting.workspace) return;
    auto* thread = new detail::SaveWriteThread(std::make_shared<const SessionSave>(std::move(waiting)));
    thread->setObjectName(QStringLiteral("save writer"));
    thread->unheard();
    thread->start();
    if (thread->wait(deadline)) {
        delete thread;
        return;
    }
    // Nothing comes after these copies: the write is not cancelled, and the end of the program
    // waits for it once more.
    write_core_line(QStringLiteral("A save of %1 was still writing as its writer ended, %2 ms after the writer began "
                                   "to end; it is left to end on its own")
                        .arg(files_of(thread->save()))
                        .arg(_settle_ms));
    leave(thread);
}

void SaveWriter::write(SessionSave save) {
    if (_follow_up || _running) {
        if (!_follow_up) _follow_up.emplace();
        take_newer(_follow_up->symbol_state, save.symbol_state);
        take_newer(_follow_up->workspace, save.workspace);
        take_newer(_follow_up->settings, save.settings);
        if (_running) return;
        save = std::move(*_follow_up);
        _follow_up.reset();
    }
    _start(std::move(save));
}

void SaveWriter::_start(SessionSave save) {
    auto* thread = new detail::SaveWriteThread(std::make_shared<const SessionSave>(std::move(save)));
    thread->setObjectName(QStringLiteral("save writer"));
    _running = thread;
    connect(thread, &QThread::finished, this, [this, finished = QPointer<detail::SaveWriteThread>(thread)] {
        // A write settled (or given up) by a save written at once was dealt with then.
        if (finished && finished == _running) _finished(finished, true);
    });
    thread->start();
}

void SaveWriter::_finished(detail::SaveWriteThread* thread, bool start_follow_up) {
    _running = nullptr;
    emit written(thread->save(), thread->outcome());
    thread->deleteLater();
    if (start_follow_up) _start_follow_up();
}

void SaveWriter::_start_follow_up() {
    if (_running || !_follow_up) return;
    SessionSave next = std::move(*_follow_up);
    _follow_up.reset();
    if (next.symbol_state || next.workspace || next.settings) _start(std::move(next));
}

bool SaveWriter::_wait(detail::SaveWriteThread* thread) { return thread->wait(QDeadlineTimer(_settle_ms)); }

void SaveWriter::_abandon(detail::SaveWriteThread* thread) {
    write_core_line(QStringLiteral("A save was still writing after %1 ms; it is left to end on its own and a later "
                                   "save's files are put in place over it")
                        .arg(_settle_ms));
    disconnect(thread, nullptr, this, nullptr);
    thread->let_go();
    leave(thread);
}

bool SaveWriter::wait_for_left_writes(int bound_ms) {
    const QDeadlineTimer deadline(bound_ms);
    bool none_left = true;
    for (const QPointer<detail::SaveWriteThread>& thread : left_writes()) {
        if (thread.isNull() || thread->wait(deadline)) continue;
        none_left = false;
        write_core_line(QStringLiteral("A save of %1 was still writing %2 ms after the end of the program began to "
                                       "wait for it; it is left to end with the process")
                            .arg(files_of(thread->save()))
                            .arg(bound_ms));
    }
    forget_deleted_left_writes();
    return none_left;
}

bool SaveWriter::settle(SaveTarget target) {
    bool settled = true;
    if (detail::SaveWriteThread* thread = _running) {
        if (_wait(thread)) {
            _finished(thread, false);
        } else {
            _running = nullptr;
            _abandon(thread);
            settled = false;
        }
    }
    if (_follow_up) {
        if (target == SaveTarget::SymbolState) _follow_up->symbol_state.reset();
        if (target == SaveTarget::Workspace) _follow_up->workspace.reset();
        if (target == SaveTarget::Settings) _follow_up->settings.reset();
        if (!_follow_up->symbol_state && !_follow_up->workspace && !_follow_up->settings)
            _follow_up.reset();
        else
            QTimer::singleShot(0, this, [this] { _start_follow_up(); });
    }
    return settled;
}

}  // namespace tessaro
