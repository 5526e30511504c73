#include "app/workspace_store/save_writer.h"

#include "persistence/file_write.h"
#include "platform/base/core_log.h"

#include <QDeadlineTimer>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <variant>
#include <vector>

namespace tessaro {

namespace {

QString path_of(const AheadCopy& copy) {
    return std::visit([](const auto& file) { return file.path; }, copy);
}

QString files_of(const SessionSave& save) {
    QStringList files;
    for (const AheadCopy& copy : save.ahead)
        if (!files.contains(path_of(copy))) files << path_of(copy);
    for (const QString* path : {save.settings ? &save.settings->path : nullptr,
                                save.symbol_state ? &save.symbol_state->path : nullptr,
                                save.workspace ? &save.workspace->path : nullptr})
        if (path && !files.contains(*path)) files << *path;
    return files.join(QStringLiteral(", "));
}

bool nothing_to_write(const SessionSave& save) {
    return !save.settings && !save.symbol_state && !save.workspace && save.ahead.empty();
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

// The waiting save's copies in the order they would be written, the workspace file aside.
std::vector<AheadCopy> copies_in_order(SessionSave& save) {
    std::vector<AheadCopy> copies = std::move(save.ahead);
    save.ahead.clear();
    if (save.settings_first && save.settings) copies.emplace_back(std::move(*save.settings));
    if (save.symbol_state) copies.emplace_back(std::move(*save.symbol_state));
    if (!save.settings_first && save.settings) copies.emplace_back(std::move(*save.settings));
    save.settings.reset();
    save.symbol_state.reset();
    return copies;
}

// Before a per-file state written at once, which holds every booking the waiting save holds: the
// copies that must reach the disk ahead of it, taken out of `waiting`. A settings.ini copy that
// comes before a copy of the per-file state (a deposit's, whose funding cycle must count the
// account's entry before the account holds it) goes ahead of the state written at once too, with
// what comes before it; the waiting save keeps only the settings.ini copy that follows its last
// per-file state (a close's count, which follows the state written at once as it followed its own).
std::vector<AheadCopy> take_copies_ahead_of_state(SessionSave& waiting) {
    std::vector<AheadCopy> copies = copies_in_order(waiting);
    const auto is_state = [](const AheadCopy& copy) { return std::holds_alternative<SymbolStateCopy>(copy); };
    const auto last_state = std::find_if(copies.rbegin(), copies.rend(), is_state);
    const auto last_ahead = last_state == copies.rend()
                                ? copies.rend()
                                : std::find_if(last_state, copies.rend(), [&](const AheadCopy& c) { return !is_state(c); });
    // From the end: the copies after the last settings.ini copy ahead of a state stay waiting.
    const auto rest = last_ahead == copies.rend() ? copies.begin() : last_ahead.base();
    for (auto copy = rest; copy != copies.end(); ++copy)
        if (!is_state(*copy)) waiting.settings = std::get<SettingsFileCopy>(std::move(*copy));
    copies.erase(rest, copies.end());
    return copies;
}

}  // namespace

detail::SaveWriteThread::SaveWriteThread(std::shared_ptr<const SessionSave> save, SaveHooks hooks)
    : _save(std::move(save)), _hooks(std::move(hooks)) {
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
    // The copies ahead, then settings.ini and the per-file state in the save's order, then the
    // workspace file; a cancelled save stops between them. A file written twice is told by its
    // last write, whose content stands on disk.
    const auto write = [this](std::optional<FileSaveOutcome>& outcome, const auto& copy, auto writer) {
        outcome = _cancelled ? FileSaveOutcome{FileSaveOutcome::Kind::Overtaken, {}} : writer(copy);
    };
    if (_hooks.before) _hooks.before();
    const auto settings = [&](const SettingsFileCopy& copy) { write(_outcome.settings, copy, write_settings); };
    const auto state = [&](const SymbolStateCopy& copy) { write(_outcome.symbol_state, copy, write_symbol_state); };
    for (const AheadCopy& copy : _save->ahead) {
        if (const auto* file = std::get_if<SettingsFileCopy>(&copy))
            settings(*file);
        else
            state(std::get<SymbolStateCopy>(copy));
    }
    if (_save->settings_first && _save->settings) settings(*_save->settings);
    if (_save->symbol_state) state(*_save->symbol_state);
    if (!_save->settings_first && _save->settings) settings(*_save->settings);
    if (const SymbolStateCopy* last = last_state_copy(*_save); last && _hooks.state_landed) {
        const auto written = [](const std::optional<FileSaveOutcome>& file, bool overtaken_counts) {
            return file && (file->kind == FileSaveOutcome::Kind::Saved || file->kind == FileSaveOutcome::Kind::Kept ||
                            (overtaken_counts && file->kind == FileSaveOutcome::Kind::Overtaken));
        };
        // A settings.ini put in place by a later write holds all this one held; a per-file state
        // overtaken is not this copy.
        if (written(_outcome.symbol_state, false) && (!_outcome.settings || written(_outcome.settings, !_cancelled)))
            _hooks.state_landed(last->order);
    }
    if (_save->workspace) write(_outcome.workspace, *_save->workspace, write_workspace);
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
    std::erase_if(waiting.ahead, [](const AheadCopy& copy) {
        return std::visit([](const auto& file) { return later_write_in_place(file.path, file.order); }, copy);
    });
    if (nothing_to_write(waiting)) return;
    auto* thread = new detail::SaveWriteThread(std::make_shared<const SessionSave>(std::move(waiting)), _hooks);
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
        if (_follow_up)
            take_newer_save(*_follow_up, std::move(save));
        else
            _follow_up = std::move(save);
        if (_running) return;
        save = std::move(*_follow_up);
        _follow_up.reset();
    }
    _start(std::move(save));
}

void SaveWriter::_start(SessionSave save) {
    auto* thread = new detail::SaveWriteThread(std::make_shared<const SessionSave>(std::move(save)), _hooks);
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
    if (!nothing_to_write(next)) _start(std::move(next));
}

bool SaveWriter::symbol_state_unwritten() const {
    const auto holds_state = [](const SessionSave& save) {
        return save.symbol_state || std::any_of(save.ahead.begin(), save.ahead.end(), [](const AheadCopy& copy) {
                   return std::holds_alternative<SymbolStateCopy>(copy);
               });
    };
    return (_running && holds_state(_running->save())) || (_follow_up && holds_state(*_follow_up));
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

bool SaveWriter::_settle_running() {
    detail::SaveWriteThread* thread = _running;
    if (!thread) return true;
    if (_wait(thread)) {
        _finished(thread, false);
        return true;
    }
    _running = nullptr;
    _abandon(thread);
    return false;
}

bool SaveWriter::settle(SaveTarget target) {
    bool settled = _settle_running();
    if (_follow_up && target == SaveTarget::SymbolState) {
        SessionSave ahead;
        ahead.ahead = take_copies_ahead_of_state(*_follow_up);
        if (!ahead.ahead.empty()) {
            _start(std::move(ahead));
            settled = _settle_running() && settled;
        }
    }
    if (_follow_up) {
        if (target == SaveTarget::SymbolState) _follow_up->symbol_state.reset();
        if (target == SaveTarget::Workspace) _follow_up->workspace.reset();
        if (target == SaveTarget::Settings) _follow_up->settings.reset();
        std::erase_if(_follow_up->ahead, [target](const AheadCopy& copy) {
            return std::holds_alternative<SettingsFileCopy>(copy) ? target == SaveTarget::Settings
                                                                  : target == SaveTarget::SymbolState;
        });
        if (nothing_to_write(*_follow_up))
            _follow_up.reset();
        else
            QTimer::singleShot(0, this, [this] { _start_follow_up(); });
    }
    return settled;
}

}  // namespace tessaro
