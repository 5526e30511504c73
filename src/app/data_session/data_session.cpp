#include "app/data_session/data_session.h"

#include "data/data_processor.h"
#include "platform/base/core_log.h"
#include "support/ui_text.h"
#include "trading/trading_desk.h"

#include <QCoreApplication>
#include <QMutexLocker>
#include <QPointer>
#include <QThread>

#include <algorithm>

namespace tessaro {

namespace {

// Waits of the loader's stop and of a worker's stop in the reset.
inline constexpr int OLD_LOADER_WAIT_MS = 5000;
inline constexpr int RESET_THREAD_WAIT_MS = 300;

// A worker that did not stop within its wait is deleted once it finishes, never while it runs.
void reap_when_finished(QThread* thread) {
    if (!thread->isRunning()) return;
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater, Qt::UniqueConnection);
}

void disconnect_worker(QThread* thread) {
    if (auto* loader = qobject_cast<FileThread*>(thread)) {
        QObject::disconnect(loader, &FileThread::result, nullptr, nullptr);
        QObject::disconnect(loader, &FileThread::progress, nullptr, nullptr);
    }
    QObject::disconnect(thread, &QThread::finished, nullptr, nullptr);
}

void ask_to_stop(QThread* thread) {
    if (auto* loader = qobject_cast<FileThread*>(thread)) loader->request_stop();
    thread->requestInterruption();
    thread->quit();
}

}  // namespace

DataSession::DataSession(std::unique_ptr<DataProcessor> processor, TradingDesk& desk, QObject* parent)
    : QObject(parent), _processor(std::move(processor)), _desk(desk) {}

DataSession::~DataSession() = default;

std::optional<QString> DataSession::current_file() const {
    return _processor ? _processor->current_file() : std::nullopt;
}

ActionResult DataSession::open(const QString& path, std::optional<DateTime> anchor) {
    if (_processor) _processor->set_current_file(path);
    return _start(path, anchor);
}

ActionResult DataSession::start(const QString& path, std::optional<DateTime> anchor) { return _start(path, anchor); }

ActionResult DataSession::_start(const QString& path, std::optional<DateTime> anchor) {
    // A request that arrives while a start processes its events (a pick made meanwhile) is
    // refused: waiting for the lock its own thread holds would never end.
    if (_starting) return ActionResult::failure(ui_text("Đang bắt đầu tải một file khác, vui lòng thử lại sau."));
    _starting = true;
    FileThread* started_loader = nullptr;
    try {
        QMutexLocker lock(&_start_lock);
        // The old loader: asked to stop and waited for; one that ignores it stays recorded.
        if (_loader && _loader->isRunning()) {
            ask_to_stop(_loader);
            if (!_loader->wait(OLD_LOADER_WAIT_MS)) {
                _starting = false;
                return ActionResult::failure(ui_text("Lỗi: Không thể dừng thread tải file Parquet"));
            }
            disconnect_worker(_loader);
            std::erase(_workers, _loader);
            _loader = nullptr;
        }
        FileThread* fresh = _processor ? _processor->load_file(path, anchor ? TimeValue(*anchor) : TimeValue()) : nullptr;
        if (!fresh) {
            _starting = false;
            return ActionResult::failure(ui_text("Lỗi: Không thể tải file Parquet"));
        }
        _loader = fresh;
        _workers.push_back(fresh);
        const QPointer<FileThread> guard(fresh);
        const bool connected =
            connect(fresh, &FileThread::result, this,
                    [this, guard](const FileLoadResult& result) { emit result_arrived(result, guard.data()); }) &&
            connect(fresh, &QThread::finished, this, [this, fresh, guard] { forget_worker(fresh, guard.data()); }) &&
            connect(fresh, &FileThread::progress, this, &DataSession::progress);
        if (!connected) {
            _starting = false;
            return ActionResult::failure(
                ui_text(QStringLiteral("Lỗi kết nối signal cho thread Parquet: ") + QStringLiteral("connect() failed")));
        }
        // Started; the lock is released before pending events run.
        fresh->start();
        started_loader = fresh;
    } catch (...) {
        _starting = false;
        throw;
    }
    emit started(path);
    if (started_loader) QCoreApplication::processEvents();
    _starting = false;
    return ActionResult::success();
}

void DataSession::register_worker(QThread* worker) {
    if (worker) _workers.push_back(worker);
}

void DataSession::forget_worker(QThread* worker, QThread* alive) {
    // `worker` may already be deleted (its finish notice arrived late): it is only compared.
    std::erase(_workers, worker);
    if (alive) {
        alive->quit();
        alive->wait(OLD_LOADER_WAIT_MS);
    }
    if (_loader == worker) _loader = nullptr;
}

void DataSession::forget_all_workers() { _workers.clear(); }

void DataSession::reset() {
    if (_resetting) return;
    _resetting = true;
    const QString file = current_file().value_or(QString());
    try {
        // Workers: disconnected, asked to stop and waited for; none is terminated.
        const std::vector<QThread*> threads = _workers;
        for (QThread* thread : threads) {
            if (!thread) continue;
            if (thread->isRunning()) {
                disconnect_worker(thread);
                ask_to_stop(thread);
                // The processor retires its own loader below; any other worker is reaped here.
                if (!thread->wait(RESET_THREAD_WAIT_MS) && (!_processor || thread != _processor->loader_thread()))
                    reap_when_finished(thread);
            }
            std::erase(_workers, thread);
        }
        _loader = nullptr;
        if (_processor) _processor->reset();
        _range = {};
        emit gone(file);
    } catch (...) {
        // The reset ends where it failed; the caller goes on as after a whole reset.
        log_caught_failure("DataSession::reset");
    }
    _resetting = false;
}

void DataSession::fail(const QString& file, const QString& reason) { emit failed(file, reason); }

DataRange DataSession::install(const FileLoadResult& result, const FileThread* loader) {
    const TickFrame& data = result.data;
    const std::optional<DateTime> min_dt =
        result.min_date.isValid() ? std::optional(DateTime::from_qdate(result.min_date)) : std::nullopt;
    const std::optional<DateTime> max_dt =
        result.max_date.isValid() ? std::optional(DateTime::from_qdate(result.max_date)) : std::nullopt;
    const auto [first, last] = _processor->install_load(data, loader, min_dt, max_dt);
    _range.first = first;
    _range.last = last;
    return _range;
}

bool DataSession::select(const QString& symbol) {
    name_symbol(symbol);
    const TradingDesk::DisciplineMark discipline = _desk.discipline_mark();
    _desk.set_tick_data(_processor ? _processor->data() : nullptr);
    if (!_desk.select_symbol(symbol, true)) return false;
    _desk.restore_discipline(discipline);
    emit loaded(symbol, _range);
    return true;
}

void DataSession::replace_processor(std::unique_ptr<DataProcessor> processor) {
    _processor = std::move(processor);
}

}  // namespace tessaro
