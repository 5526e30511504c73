/*
 * Loads one source from `run`, on the thread's own stack: `_load` opens it lazily, aggregates its
 * range, lets `plan_load_window` choose the mode, then collects, normalises and indexes the ticks.
 * The inherited LoadWindow fields carry the plan between those steps and are narrowed once the
 * ticks are known. `_report` is both the progress signal and the stop checkpoint, so a stop
 * unwinds `_load` as an exception. `run` turns each outcome into one result signal, or into
 * silence after a stop.
 */
#include "data/file_thread.h"

#include "data/window_math.h"
#include "platform/base/core_log.h"
#include "platform/base/error.h"

#include <QFileInfo>

namespace tessaro {

namespace {

// Thrown at a checkpoint once a stop was requested; ends `run` without a result.
struct LoadStopped {};

// With neither separator both searches give -1, so `mid(0)` returns the whole text;
// "a/b\c.parquet" gives "c.parquet".
QString file_name_of(const QString& path) {
    const qsizetype slash = std::max(path.lastIndexOf('/'), path.lastIndexOf('\\'));
    return path.mid(slash + 1);
}

// A null or non-datetime aggregate becomes absent, which `plan_load_window` rejects as a source
// without ticks.
std::optional<DateTime> time_of(const frame::Scalar& value) {
    if (value.is_null() || !value.type.is_datetime()) return std::nullopt;
    return datetime_of_count(value.as_int64(), value.type.unit);
}

frame::Scalar scalar_at(DateTime t) {
    return frame::Scalar{frame::DataType::datetime(frame::TimeUnit::Microseconds), t.micros()};
}

}  // namespace

std::optional<SourceStamp> source_stamp_of(const QString& path) {
    const QFileInfo info(path);
    if (!info.isFile() || info.suffix().compare(QLatin1String("parquet"), Qt::CaseInsensitive) != 0) return std::nullopt;
    return SourceStamp{info.size(), info.lastModified()};
}

void register_loader_meta_types() {
    // A function-local static is initialised once even when several threads arrive together; later
    // calls skip the lambda.
    static const bool done = [] {
        qRegisterMetaType<FileLoadResult>("tessaro::FileLoadResult");
        qRegisterMetaType<frame::FramePtr>("tessaro::frame::FramePtr");
        return true;
    }();
    (void)done;
}

FileThread::FileThread(const QString& file_path, const ini::IniFile* config, const TimeValue& anchor_time)
    : FileThread(file_path, LoaderSettings::snapshot(config), anchor_time) {}

FileThread::FileThread(const QString& file_path, LoaderSettings config, const TimeValue& anchor_time)
    : QThread(nullptr),
      file_path(file_path),
      config(std::move(config)),
      anchor_time(TimeUtils::normalize_time(anchor_time)) {
    // Done before the thread can start, because a queued `result` needs its payload type
    // registered.
    register_loader_meta_types();
}

FileThread::~FileThread() {
    if (isRunning()) {
        // `run` uses this object's members, so it must have returned before they are destroyed;
        // `wait` blocks until then.
        request_stop();
        wait();
    }
}

frame::LazyFrame FileThread::build_lazy_frame(const QString& file_path, const ini::IniFile* config) {
    return ::tessaro::build_lazy_frame(file_path, config);
}

frame::LazyFrame FileThread::build_lazy_frame(const QString& file_path, const TickSourceOptions& options) {
    return ::tessaro::build_lazy_frame(file_path, options);
}

TickFrame FileThread::normalize_tick_frame(const frame::FramePtr& df) { return ::tessaro::normalize_tick_frame(df); }

void FileThread::request_stop() {
    // Relaxed order is enough: the flag publishes no other data, and a reader that sees it late
    // stops at a later checkpoint.
    _stop.store(true, std::memory_order_relaxed);
    requestInterruption();
}

frame::ScanOptions FileThread::_scan_options() const {
    frame::ScanOptions options;
    // The scan gets a pointer to the live flag, not its value, so a stop requested mid-scan can
    // reach it; this object must outlive the scan.
    options.cancel = &_stop;
    return options;
}

void FileThread::_report(int value) {
    // Tested before the emit, so a stop already seen here lets no further progress out.
    if (stop_requested()) throw LoadStopped{};
    emit progress(value);
}

frame::LazyFrame FileThread::_resolve_mode_and_window(const frame::LazyFrame& lf) {
    _report(12);
    const frame::FramePtr row = lf.aggregate({{frame::ScanAggKind::Min, "datetime", "_min"},
                                              {frame::ScanAggKind::Max, "datetime", "_max"},
                                              {frame::ScanAggKind::Count, "", "_rows"}},
                                             _scan_options());
    SourceStats stats;
    // Without a row the stats keep zero ticks and no times, and the planning below throws.
    if (row && row->height() > 0) {
        stats.min = time_of(row->column("_min").get(0));
        stats.max = time_of(row->column("_max").get(0));
        const frame::Scalar rows = row->column("_rows").get(0);
        stats.rows = rows.is_null() ? 0 : rows.as_int64();
    }
    const LoadWindow plan = plan_load_window(stats, config, anchor_time);
    // The assignment below overwrites every LoadWindow field, and a full-mode plan carries 0.0 for
    // both reaches, so they are saved first.
    const double before_days = window_before_days, after_days = window_after_days;
    // The qualified call assigns only the LoadWindow base; the thread and the loader's own fields
    // stay untouched.
    LoadWindow::operator=(plan);
    if (!windowed) {
        // Full mode leaves the reaches as they were.
        window_before_days = before_days;
        window_after_days = after_days;
        return lf;
    }
    return lf.filter_between("datetime", scalar_at(*window_start), scalar_at(*window_end));
}

TickArraysPtr FileThread::_build_tick_arrays(const TickFrame& frame) const { return make_tick_arrays(frame); }

TickFrame FileThread::_load() {
    if (!QFileInfo::exists(file_path)) throw Error(QStringLiteral("File không tồn tại: ") + file_path);
    // Stamped ahead of any read, so a file replaced during the load can be told from the one that
    // was opened.
    source_stamp = source_stamp_of(file_path);
    _report(3);
    const frame::LazyFrame lf = build_lazy_frame(file_path, config.source);
    const frame::LazyFrame lf_to_collect = _resolve_mode_and_window(lf);
    _report(35);
    TickFrame final_df = lf_to_collect.collect(_scan_options());
    _report(70);
    final_df = ::tessaro::normalize_tick_frame(std::move(final_df));
    // Planning only proved that the source has ticks; a window lying in a gap, or normalisation,
    // can still leave none.
    if (!final_df || final_df->height() == 0)
        throw Error(QStringLiteral("Không có dữ liệu hợp lệ trong cửa sổ đã chọn"));
    // Replaces the planned edges with the real ones: a plan from 00:00 whose first tick is at
    // 00:03 now starts at 00:03. Without bounds the planned edges stay.
    if (const auto bounds = time_bounds(final_df->column("datetime"))) {
        window_start = bounds->first;
        window_end = bounds->second;
    }
    _report(85);
    try {
        tick_arrays = _build_tick_arrays(final_df);
    } catch (const std::exception&) {
        log_caught_failure("building the loaded tick arrays");
        tick_arrays = nullptr;  // the load goes on; the arrays are built later from the frame
    }
    _report(100);
    // Catches a stop that arrived after the check inside the last report, so it still ends without
    // a result.
    if (stop_requested()) throw LoadStopped{};
    return final_df;
}

void FileThread::run() {
    // One object serves one load: starting the thread again returns at once.
    if (_emitted_result) return;
    FileLoadResult out;
    try {
        const TickFrame final_df = _load();
        // `windowed` is settled inside `_load`, so the mode text can only be chosen after it
        // returns.
        const char* mode_text = windowed ? "Low Memory" : "Full Memory";
        out.success = true;
        out.message = QStringLiteral("Tải thành công: ") + file_name_of(file_path) + QStringLiteral(" · ") +
                      QString::fromLatin1(mode_text);
        // The dates span the whole source even when only a window was loaded.
        out.min_date = TimeUtils::to_qdate(global_min_dt);
        out.max_date = TimeUtils::to_qdate(global_max_dt);
        out.date_column = QStringLiteral("datetime");
        out.open_column = QStringLiteral("bid");
        out.high_column = QStringLiteral("ask");
        out.low_column = QStringLiteral("volume");
        out.data = final_df;
    } catch (const LoadStopped&) {
        // Not a failure: the load was asked to stop.
        _emitted_result = true;
        // LoadStopped does not derive from std::exception, so it needs this handler of its own;
        // otherwise it would escape `run`.
        return;
    } catch (const std::exception& e) {
        _emitted_result = true;
        if (stop_requested()) return;  // the scan ended on the stop flag
        // Drops whatever the success path had already filled in before the failure is described.
        out = FileLoadResult{};
        out.message = QString::fromUtf8(e.what());
        out.data = frame::Frame::make({});
    }
    // Set before the emit, so a slot called directly already sees the load as finished.
    _emitted_result = true;
    emit result(out);
}

}  // namespace tessaro
