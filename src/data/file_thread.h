#pragma once
// FileThread: loads one tick source (a Parquet tick file or a dataset descriptor) on its own
// thread: opens it lazily, decides the load mode and window from one aggregate pass, reads the
// ticks in streaming fashion, normalises them, prepares their tick arrays and reports progress
// and exactly one FileLoadResult by queued signals. It lives for one load.
//
// The loader copies the settings it reads when it is built and never touches the shared settings
// object afterwards. It stops cooperatively: request_stop() sets a flag that `run` checks between
// its steps and the scan checks before each row group; a stopped loader ends without a result.
// Its owner deletes it once it has finished (see DataProcessor); nothing destroys it while it runs.

#include "data/load_window.h"
#include "data/tick_arrays.h"
#include "data/tick_frame.h"
#include "platform/frame/lazy_frame.h"
#include "platform/ini/ini_file.h"
#include "support/time_utils.h"

#include <QDate>
#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QThread>

#include <atomic>
#include <optional>

namespace tessaro {

// The payload of a loader's one `result` signal, in the order the load handler receives it.
struct FileLoadResult {
    bool success = false;
    QString message;
    QDate min_date;  // first day of the whole source (null on failure)
    QDate max_date;
    QString date_column;  // "datetime", "bid", "ask", "volume", "" on success; all "" on failure
    QString open_column;
    QString high_column;
    QString low_column;
    QString ascended_column;
    // The normalised ticks (the whole source, or the window); an empty frame without columns on
    // failure. Shared and never changed.
    frame::FramePtr data;
};

// What tells a Parquet tick file from another file put in its place under the same name: its size
// and modification time.
struct SourceStamp {
    qint64 size_bytes = 0;
    QDateTime modified;
    bool operator==(const SourceStamp&) const = default;
};
// The stamp of the Parquet file at `path` now; absent for any other source (a dataset descriptor,
// whose parts are the data) and for a path that names no file.
std::optional<SourceStamp> source_stamp_of(const QString& path);

// Registers FileLoadResult and TickFrame for queued signals (idempotent, thread-safe).
void register_loader_meta_types();

class FileThread : public QThread, public LoadWindow {
    Q_OBJECT

public:
    // `config` is read here, once, into `config` (a copy); `anchor_time` goes through
    // TimeUtils::normalize_time and fails as it does for a value of a rejected kind.
    explicit FileThread(const QString& file_path, const ini::IniFile* config = nullptr,
                        const TimeValue& anchor_time = {});
    FileThread(const QString& file_path, LoaderSettings config, const TimeValue& anchor_time);
    // Waits for a thread that still runs (after asking it to stop) rather than aborting.
    ~FileThread() override;

    static frame::LazyFrame build_lazy_frame(const QString& file_path, const ini::IniFile* config = nullptr);
    static frame::LazyFrame build_lazy_frame(const QString& file_path, const TickSourceOptions& options);
    static TickFrame normalize_tick_frame(const frame::FramePtr& df);

    // Decides the mode and the window from one streaming aggregate over `lf` (reporting
    // progress 12), sets the fields below and returns the query to materialise: `lf` itself in
    // full mode, `lf` restricted to the window otherwise. Fails with "Không có dữ liệu hợp lệ"
    // for a source without ticks.
    frame::LazyFrame _resolve_mode_and_window(const frame::LazyFrame& lf);

    // Cooperative stop; safe from any thread.
    void request_stop();
    bool stop_requested() const { return _stop.load(std::memory_order_relaxed); }

    // Written by `run`; read on the GUI thread only after the result was delivered.
    const QString file_path;
    const LoaderSettings config;
    const std::optional<DateTime> anchor_time;
    bool _emitted_result = false;
    TickArraysPtr tick_arrays;  // absent until built
    std::optional<SourceStamp> source_stamp;  // the file as the load found it, before reading
    // The mode and window fields (windowed, active_data_mode, global_min_dt, global_max_dt,
    // total_rows, window_start, window_end, window_before_days, window_after_days) come from
    // LoadWindow; after the read, window_start and window_end are the first and last tick loaded.

signals:
    void progress(int value);
    void result(const tessaro::FileLoadResult& result);

protected:
    void run() override;
    // The tick arrays of the loaded frame; a failure here leaves `tick_arrays` absent.
    virtual TickArraysPtr _build_tick_arrays(const TickFrame& frame) const;

private:
    TickFrame _load();
    void _report(int value);
    frame::ScanOptions _scan_options() const;

    std::atomic<bool> _stop{false};
};

}  // namespace tessaro

Q_DECLARE_METATYPE(tessaro::FileLoadResult)
Q_DECLARE_METATYPE(tessaro::frame::FramePtr)
