#pragma once
// Inside of the lazy frame: the steps of a plan, a plan bound to one part of its source (types
// per step, the columns to read, predicates in the column's own value domain, statistics
// translated through the steps), and the executor that runs a plan over the pool.

#include "platform/frame/lazy_frame.h"

#include <optional>
#include <string>
#include <vector>

namespace tessaro::frame {

struct LazyFrame::Step {
    enum class Kind : uint8_t { Cast, ToDatetime, Rename, Select, DropNulls, AddDuration, Filter };
    Kind kind = Kind::Cast;
    std::string column;
    DataType type;
    CastMode mode = CastMode::NonStrict;
    std::vector<TimeFormat> formats;
    std::vector<std::pair<std::string, std::string>> renames;
    std::vector<std::string> columns;
    int64_t micros = 0;
    Predicate predicate;
};

struct LazyFrame::Plan {
    ScanSourcePtr source;
    Schema base;    // the source's schema as the plan was built on it
    Schema output;  // after every step
    std::vector<Step> steps;
};

namespace detail {

// Fails with tessaro::Error when the step does not fit the schema.
void apply_to_schema(Schema& schema, const LazyFrame::Step& step);

// A predicate on the raw values of its column: integers (booleans, integers, date-times and dates
// in the column's unit), doubles or texts; or a constant outcome.
struct NormPred {
    enum class Kind : uint8_t { Int, Float, Text, Never, Always };
    Kind kind = Kind::Always;
    CompareOp op = CompareOp::Eq;
    int64_t i = 0;
    double f = 0;
    std::string s;
};
NormPred normalize_predicate(const DataType& column_type, CompareOp op, const Scalar& value);

// What the statistics of one row group say of one filter (or drop of nulls).
enum class GroupTest : uint8_t { None, Some, All };

struct BoundPart {
    ScanPartPtr part;
    std::vector<Schema> before;             // schema before each step (part types), then the output
    std::vector<int> read_columns;          // indices into the part's schema
    std::vector<NormPred> predicates;       // per step (Filter steps only)
    std::vector<int> filter_columns;        // read columns that filters and drops look at
};

class Executor {
public:
    Executor(const LazyFrame::Plan& plan, const ScanOptions& options);
    FramePtr collect();
    FramePtr aggregate(const std::vector<ScanAggregate>& aggregates);
    FramePtr group_by_time(const std::string& time_column, const Interval& every, const std::vector<Aggregation>& aggs);

private:
    struct Task {
        size_t part = 0;
        int group = 0;
        int64_t rows = 0;  // rows of the row group
    };
    struct Lineage {
        std::string source;  // column of the part
        std::vector<size_t> steps;  // steps that change its values, in order
        bool exact = true;          // every change maps bounds to bounds exactly
    };

    // Binds the plan to every part, for results that need the `needed` output columns.
    void bind(const std::vector<std::string>& needed);
    Lineage lineage(const BoundPart& bp, size_t position, const std::string& column) const;
    // Bounds of a column at a step position, from the statistics of one row group.
    std::optional<std::pair<Scalar, Scalar>> bounds(const BoundPart& bp, int group, const Lineage& lin) const;
    std::optional<int64_t> source_null_count(const BoundPart& bp, int group, const std::string& source) const;
    GroupTest test_group(const BoundPart& bp, int group, size_t step) const;
    // Row groups that the filters do not rule out, in source order, and for each whether every
    // row with values passes every filter.
    void plan_tasks();
    // Source columns (of one part) whose nulls the filters and drops remove.
    std::vector<std::string> dropping_sources(const BoundPart& bp) const;
    // Rows of the result in a fully passing row group, when the statistics tell it exactly.
    std::optional<int64_t> exact_rows(const Task& t) const;
    // The steps over one batch; `final` checks and removes the hidden columns.
    FramePtr run_steps(const Task& t, FramePtr batch, bool final = true) const;
    FramePtr decode(const Task& t) const;
    // Whether the steps leave every value of the part as it is read (renames, selections and
    // casts to the type it already has only).
    bool keeps_values(const BoundPart& bp) const;
    void check_cancel() const;
    int workers() const;

    const LazyFrame::Plan& _plan;
    ScanOptions _options;
    std::vector<BoundPart> _parts;
    std::vector<Task> _tasks;
    std::vector<uint8_t> _full;  // per task
    ScanReport _report;
};

}  // namespace detail
}  // namespace tessaro::frame
