#pragma once
// A deferred query over a scan source: a chain of steps (casts, renames, selections, dropping
// rows without a value, a fixed time shift, filters) and a final operation (collect, a
// min/max/count aggregate, a time-window group-by). Building it reads only the source's schema.
// Running it reads only what the query needs: the columns it uses, the row groups that the
// statistics cannot rule out (translated through the casts and shifts before the filter; a
// statistic that cannot be translated exactly prunes nothing, so pruning never drops a row),
// and no rows at all for an aggregate that the statistics answer. Row groups are decoded in
// parallel on the scan pool and streamed in source order with bounded memory.
//
// A LazyFrame is a value: every step returns a new one and the receiver is unchanged; one
// LazyFrame can be run from several threads at once.

#include "platform/frame/cast.h"
#include "platform/frame/scan_source.h"
#include "platform/frame/window.h"

#include <atomic>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tessaro::frame {

// Text of the error a run ends with when its cancellation flag is set.
inline constexpr const char* SCAN_CANCELLED = "cancelled";
// Process environment variable that limits the pool threads a run uses (a whole number >= 1;
// read at the start of each run, set with qputenv).
inline constexpr const char* MAX_THREADS_ENV = "TESSARO_FRAME_MAX_THREADS";

enum class CompareOp : uint8_t { Eq, Ne, Lt, Le, Gt, Ge };

// `column op value`; a null never passes. Numbers compare with numbers, date-times with
// date-times of any unit, texts with texts.
struct Predicate {
    std::string column;
    CompareOp op = CompareOp::Eq;
    Scalar value;
};

enum class ScanAggKind : uint8_t { Min, Max, Count, Sum };

// Min and Max of a column (nulls skipped); Count of a column's non-null values, or of the rows
// when the column is empty; Sum of a number column as float64 (nulls count as 0; each row group
// summed pairwise, the row groups added in source order).
struct ScanAggregate {
    ScanAggKind kind = ScanAggKind::Count;
    std::string column;
    std::string output;
};

// What a run did, for tests and measurements.
struct ScanReport {
    int64_t row_groups = 0;          // in the parts read
    int64_t pruned = 0;              // ruled out by statistics
    int64_t from_statistics = 0;     // answered by statistics without decoding
    int64_t decoded = 0;             // read and decoded
    int64_t rows_decoded = 0;
};

struct ScanOptions {
    const std::atomic<bool>* cancel = nullptr;  // checked before each row group
    int max_threads = 0;                        // threads, the caller's included; 0: MAX_THREADS_ENV, else all
    ScanReport* report = nullptr;
};

class LazyFrame {
public:
    // Fail with tessaro::Error when the source cannot be opened.
    static LazyFrame scan(ScanSourcePtr source);
    static LazyFrame scan_parquet(const std::string& path);
    static LazyFrame scan_parquet_folder(const std::string& folder);
    static LazyFrame scan_csv(const std::string& path);
    static LazyFrame from_frame(FramePtr frame);

    // Each step fails with tessaro::Error at once when it names a missing column or asks for a
    // cast the column's type does not allow.
    LazyFrame cast(const std::string& column, const DataType& to, CastMode mode = CastMode::NonStrict) const;
    // Text: each value read with the first of the formats it fits, null when none fits. Other
    // types: a non-strict cast to naive date-times of `unit`.
    LazyFrame to_datetime(const std::string& column, TimeUnit unit, const std::vector<std::string>& formats) const;
    LazyFrame rename(const std::vector<std::pair<std::string, std::string>>& renames) const;
    LazyFrame select(const std::vector<std::string>& columns) const;
    LazyFrame drop_nulls(const std::string& column) const;
    // Adds a fixed duration to every value of a date-time column.
    LazyFrame add_duration(const std::string& column, int64_t micros) const;
    LazyFrame filter(const Predicate& predicate) const;
    // `low <= column <= high` (either bound may be null: no bound on that side).
    LazyFrame filter_between(const std::string& column, const Scalar& low, const Scalar& high) const;

    // The result's columns, without reading rows.
    Schema schema() const;
    const ScanSourcePtr& source() const;

    // Every row of the result, in source order.
    FramePtr collect(const ScanOptions& options = {}) const;
    // One row with one column per aggregate.
    FramePtr aggregate(const std::vector<ScanAggregate>& aggregates, const ScanOptions& options = {}) const;
    // The time-window group-by of window.h over the result, streamed.
    FramePtr group_by_time(const std::string& time_column, const Interval& every, const std::vector<Aggregation>& aggs,
                           const ScanOptions& options = {}) const;

    struct Step;
    struct Plan;

private:
    explicit LazyFrame(std::shared_ptr<const Plan> plan) : _plan(std::move(plan)) {}
    LazyFrame with_step(Step step) const;
    std::shared_ptr<const Plan> _plan;
};

}  // namespace tessaro::frame
