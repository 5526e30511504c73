#pragma once
// The data session: the one owner of the loading of data files. It holds the processor, the
// loader thread and the other workers the window starts, the current file and symbol and the
// reset guard, and it hands the loaded ticks to the engine through the desk. Everything runs on
// the GUI thread; a worker is only ever asked to stop, and one that outlives its wait is left to
// a reaper. It announces a load's start, its arrival under a symbol, its failure and the drop of
// the loaded file; the window drives the charts and panels from those announcements.

#include "data/file_thread.h"
#include "support/action_result.h"
#include "support/datetime.h"

#include <QMetaType>
#include <QMutex>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class QThread;

namespace tessaro {

class DataProcessor;
class TradingDesk;

// The first and the last day the loaded data covers.
struct DataRange {
    std::optional<DateTime> first;
    std::optional<DateTime> last;
    bool operator==(const DataRange&) const = default;
};

class DataSession final : public QObject {
    Q_OBJECT

public:
    DataSession(std::unique_ptr<DataProcessor> processor, TradingDesk& desk, QObject* parent = nullptr);
    ~DataSession() override;
    DataSession(const DataSession&) = delete;
    DataSession& operator=(const DataSession&) = delete;

    // ---- readers ----
    DataProcessor* processor() const { return _processor.get(); }
    std::optional<QString> current_file() const;
    const QString& current_symbol() const { return _current_symbol; }
    // The loader of the load under way; null once its thread has finished.
    QThread* loader() const { return _loader; }
    // Every worker that still has to be stopped before the data goes: the loader and the
    // dataset workers the window registered.
    const std::vector<QThread*>& workers() const { return _workers; }
    bool is_resetting() const { return _resetting; }
    // A start is between its lock and its return (it processes pending events meanwhile).
    bool is_starting() const { return _starting; }

    // ---- operations ----
    // Names `path` the current file and starts its loader, placed at `anchor` when given.
    // Fails with the message to show: another start is under way, the old loader does not stop,
    // the loader cannot be made or connected.
    ActionResult open(const QString& path, std::optional<DateTime> anchor = std::nullopt);
    // The same start without naming the file first (the processor names it once it takes it).
    ActionResult start(const QString& path, std::optional<DateTime> anchor = std::nullopt);
    // Names `symbol` the one being loaded or traded (the file's symbol, before its selection).
    void name_symbol(const QString& symbol) { _current_symbol = symbol; }
    // A worker of the window's own (a dataset download) that the reset and the close stop too.
    void register_worker(QThread* worker);
    // A worker whose `finished` arrived; `alive` is null when it was already deleted.
    void forget_worker(QThread* worker, QThread* alive);
    // Every worker forgotten at once (the close has stopped or released them); the loader is
    // forgotten when its `finished` arrives.
    void forget_all_workers();
    // Stops every worker, empties the processor and announces the file gone. A reset called
    // while one runs (or while `hold_reset` holds it) does nothing.
    void reset();
    // Holds every reset off (or lets them run again) around a full configuration reset.
    void hold_reset(bool held) { _resetting = held; }
    // The failed load of `file`, found by the window's reading of the result: announced.
    void fail(const QString& file, const QString& reason);
    // Installs a loaded frame in the processor: the tick data, the loader's arrays and window
    // (without them the result's days bound the data). Returns the range the data covers.
    DataRange install(const FileLoadResult& result, const FileThread* loader);
    // Hands the installed ticks to the engine and selects `symbol` there, keeping the account's
    // discipline state across the asset reload. False when the engine lacks the symbol: it then
    // keeps trading the one it had.
    bool select(const QString& symbol);
    // Replaces the processor (a scripted one in tests).
    void replace_processor(std::unique_ptr<DataProcessor> processor);

signals:
    void started(const QString& file);
    // The loader's progress (0-100) while it reads.
    // The loader's one result, for the window's checks before it installs the frame.
    void result_arrived(const FileLoadResult& result, FileThread* loader);
    void progress(int value);
    void loaded(const QString& symbol, const DataRange& range);
    void failed(const QString& file, const QString& reason);
    void gone(const QString& file);

private:
    ActionResult _start(const QString& path, std::optional<DateTime> anchor);

    std::unique_ptr<DataProcessor> _processor;
    TradingDesk& _desk;
    std::vector<QThread*> _workers;
    QThread* _loader = nullptr;
    QString _current_symbol;
    DataRange _range;
    bool _resetting = false;
    bool _starting = false;
    // Held while a start stops the old loader and connects the new one.
    QMutex _start_lock;
};

}  // namespace tessaro

Q_DECLARE_METATYPE(tessaro::DataRange)
