#include "app/workspace_store/save_writer.h"

#include "platform/base/core_log.h"

#include <QDeadlineTimer>
#include <QTimer>

namespace tessaro {

namespace {

// A part of the waiting save, replaced by the newer copy of the same file.
template <typename Part>
void take_newer(std::optional<Part>& waiting, std::optional<Part>& newer) {
    if (newer) waiting = std::move(newer);
}

}  // namespace

void detail::SaveWriteThread::run() {
    // The per-file state first, then the workspace file; a cancelled save stops between them.
    if (_save->symbol_state)
        _outcome.symbol_state = _cancelled ? FileSaveOutcome{FileSaveOutcome::Kind::Overtaken, {}}
                                           : write_symbol_state(*_save->symbol_state);
    if (_save->workspace)
        _outcome.workspace = _cancelled ? FileSaveOutcome{FileSaveOutcome::Kind::Overtaken, {}}
                                        : write_workspace(*_save->workspace);
}

SaveWriter::SaveWriter(int settle_ms, QObject* parent) : QObject(parent), _settle_ms(settle_ms) {}

SaveWriter::~SaveWriter() {
    _follow_up.reset();
    detail::SaveWriteThread* thread = _running;
    if (!thread) return;
    _running = nullptr;
    // The owner is going: what the write does is not announced any more.
    disconnect(thread, nullptr, this, nullptr);
    if (_wait(thread))
        delete thread;
    else
        _abandon(thread);
}

void SaveWriter::write(SessionSave save) {
    if (_follow_up || _running) {
        if (!_follow_up) _follow_up.emplace();
        take_newer(_follow_up->symbol_state, save.symbol_state);
        take_newer(_follow_up->workspace, save.workspace);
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
    if (next.symbol_state || next.workspace) _start(std::move(next));
}

bool SaveWriter::_wait(detail::SaveWriteThread* thread) { return thread->wait(QDeadlineTimer(_settle_ms)); }

void SaveWriter::_abandon(detail::SaveWriteThread* thread) {
    write_core_line(QStringLiteral("A save was still writing after %1 ms; it is left to end on its own and a later "
                                   "save's files are put in place over it")
                        .arg(_settle_ms));
    thread->cancel();
    disconnect(thread, nullptr, this, nullptr);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    if (thread->isFinished()) thread->deleteLater();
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
        if (!_follow_up->symbol_state && !_follow_up->workspace)
            _follow_up.reset();
        else
            QTimer::singleShot(0, this, [this] { _start_follow_up(); });
    }
    return settled;
}

}  // namespace tessaro
