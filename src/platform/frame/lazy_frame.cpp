/*
 * Builds a deferred query as an immutable plan and checks it while it is being built. The step
 * methods fill a `Step` and pass it to `with_step`, which copies the plan, applies the step to the
 * copy's output schema and appends it. Each step is thus checked against the names and types left
 * by the steps before it, and a bad one fails before any run. `collect`, `aggregate` and
 * `group_by_time` each hand the plan to a new `detail::Executor`, which does the run.
 */
#include "platform/frame/lazy_frame.h"

#include "platform/base/error.h"
#include "platform/frame/calendar.h"
#include "platform/frame/ops.h"
#include "platform/frame/scan_plan_p.h"
#include "platform/frame/thread_pool.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <set>

namespace tessaro::frame {

using detail::BoundPart;
using detail::NormPred;

namespace {

const Field* find_field(const Schema& s, const std::string& name) {
    for (const auto& f : s)
        if (f.name == name) return &f;
    return nullptr;
}
Field* find_field(Schema& s, const std::string& name) {
    for (auto& f : s)
        if (f.name == name) return &f;
    return nullptr;
}
// The reference points into the schema passed in, so it must not be used after that schema is
// changed.
const Field& require(const Schema& s, const std::string& name) {
    const Field* f = find_field(s, name);
    if (!f) throw Error("Không có cột: " + name);
    return *f;
}

// Decides by type alone whether a filter value may stand against a column. A null value is
// accepted for a column of any type.
bool comparable(const DataType& column, const Scalar& value) {
    const TypeId c = column.id;
    const auto& v = value.value;
    if (value.is_null()) return true;
    if (c == TypeId::Text) return std::holds_alternative<std::string>(v);
    if (c == TypeId::Datetime || c == TypeId::Date)
        return std::holds_alternative<int64_t>(v) &&
               (value.type.id == TypeId::Datetime || value.type.id == TypeId::Date);
    if (column.is_numeric() || c == TypeId::Bool) {
        // Date and date-time scalars hold an int64 as well, so without this test they would pass
        // as plain numbers.
        if (value.type.id == TypeId::Datetime || value.type.id == TypeId::Date) return false;
        return std::holds_alternative<int64_t>(v) || std::holds_alternative<double>(v) ||
               std::holds_alternative<bool>(v);
    }
    return false;
}

}  // namespace

// ---- steps and the schema they give ----

void detail::apply_to_schema(Schema& s, const LazyFrame::Step& st) {
    using K = LazyFrame::Step::Kind;
    // Brings the schema to what it is after the step. Cast, ToDatetime, Rename and Select change
    // it; DropNulls, AddDuration and Filter only check their column, since they leave names and
    // types as they are. On a throw the schema may be half changed, as after the first of two
    // renames, so callers should pass a copy they can discard.
    switch (st.kind) {
        case K::Cast: {
            Field* f = find_field(s, st.column);
            if (!f) throw Error("Không có cột: " + st.column);
            if (!can_cast(f->type, st.type))
                throw Error("Cột " + st.column + " có kiểu " + f->type.to_string() + ", không chuyển được sang " +
                            st.type.to_string());
            f->type = st.type;
            return;
        }
        case K::ToDatetime: {
            Field* f = find_field(s, st.column);
            if (!f) throw Error("Không có cột: " + st.column);
            // Text skips the cast check because its values are read with the step's formats
            // instead.
            if (f->type.id != TypeId::Text && !can_cast(f->type, st.type))
                throw Error("Cột " + st.column + " có kiểu " + f->type.to_string() + ", không chuyển được sang " +
                            st.type.to_string());
            f->type = st.type;
            return;
        }
        case K::Rename: {
            for (const auto& [from, to] : st.renames) {
                Field* f = find_field(s, from);
                if (!f) throw Error("Không có cột: " + from);
                f->name = to;
            }
            // Checked once all pairs are applied, so a name may repeat in between as long as the
            // final names differ.
            std::set<std::string> seen;
            for (const auto& f : s)
                if (!seen.insert(f.name).second) throw Error("Tên cột trùng: " + f.name);
            return;
        }
        case K::Select: {
            Schema out;
            for (const auto& name : st.columns) {
                out.push_back(require(s, name));
                // Compares the new name with those before it; the bound k + 1 leaves out the entry
                // just added, which would match itself.
                for (size_t k = 0; k + 1 < out.size(); ++k)
                    if (out[k].name == name) throw Error("Tên cột trùng: " + name);
            }
            // Replaced only now, because `require` looks up the names in the old schema.
            s = std::move(out);
            return;
        }
        case K::DropNulls: require(s, st.column); return;
        case K::AddDuration: {
            const Field& f = require(s, st.column);
            if (!f.type.is_datetime())
                throw Error("Cột " + st.column + " có kiểu " + f.type.to_string() + ", không phải thời gian");
            // A millisecond column cannot hold part of a millisecond: 2000 micros pass, 1500 leave
            // 500 and fail. Negative shifts are held to the same rule, since -1500 % 1000 is -500.
            if (f.type.unit == TimeUnit::Milliseconds && st.micros % 1000 != 0)
                throw Error("Khoảng thời gian không chia hết cho đơn vị ms của cột " + st.column);
            return;
        }
        case K::Filter: {
            const Field& f = require(s, st.predicate.column);
            if (!comparable(f.type, st.predicate.value))
                throw Error("Không so sánh được cột " + f.name + " kiểu " + f.type.to_string() + " với giá trị kiểu " +
                            st.predicate.value.type.to_string());
            return;
        }
    }
}

LazyFrame LazyFrame::scan(ScanSourcePtr source) {
    auto plan = std::make_shared<Plan>();
    // The schema must be taken before `source` is moved into the plan. `base` keeps the source's
    // columns, while `output` starts equal to it and changes with the steps.
    plan->base = source->schema();
    plan->output = plan->base;
    plan->source = std::move(source);
    return LazyFrame(std::move(plan));
}

LazyFrame LazyFrame::scan_parquet(const std::string& path) { return scan(parquet_file_source(path)); }
LazyFrame LazyFrame::scan_parquet_folder(const std::string& folder) { return scan(parquet_folder_source(folder)); }
LazyFrame LazyFrame::scan_csv(const std::string& path) { return scan(csv_file_source(path)); }
LazyFrame LazyFrame::from_frame(FramePtr frame) {
    // The frame becomes the only one in a single memory part, so it goes through the same plan as
    // a file.
    return scan(memory_source({std::make_shared<MemoryPart>("memory", std::vector<FramePtr>{std::move(frame)})}));
}

LazyFrame LazyFrame::with_step(Step step) const {
    // Works on a copy, as other LazyFrames may share the old plan. If the check throws, the copy
    // is dropped and the receiver is unaffected.
    auto plan = std::make_shared<Plan>(*_plan);
    detail::apply_to_schema(plan->output, step);
    plan->steps.push_back(std::move(step));
    return LazyFrame(std::move(plan));
}

LazyFrame LazyFrame::cast(const std::string& column, const DataType& to, CastMode mode) const {
    Step st;
    st.kind = Step::Kind::Cast;
    st.column = column;
    st.type = to;
    st.mode = mode;
    return with_step(std::move(st));
}

LazyFrame LazyFrame::to_datetime(const std::string& column, TimeUnit unit,
                                 const std::vector<std::string>& formats) const {
    Step st;
    st.kind = Step::Kind::ToDatetime;
    st.column = column;
    // No zone is given, so the column becomes a naive date-time of this unit.
    st.type = DataType::datetime(unit);
    // The order is kept, because the first format that fits a value wins.
    for (const auto& f : formats) st.formats.emplace_back(f);
    return with_step(std::move(st));
}

LazyFrame LazyFrame::rename(const std::vector<std::pair<std::string, std::string>>& renames) const {
    Step st;
    st.kind = Step::Kind::Rename;
    st.renames = renames;
    return with_step(std::move(st));
}

LazyFrame LazyFrame::select(const std::vector<std::string>& columns) const {
    Step st;
    st.kind = Step::Kind::Select;
    st.columns = columns;
    return with_step(std::move(st));
}

LazyFrame LazyFrame::drop_nulls(const std::string& column) const {
    Step st;
    st.kind = Step::Kind::DropNulls;
    st.column = column;
    return with_step(std::move(st));
}

LazyFrame LazyFrame::add_duration(const std::string& column, int64_t micros) const {
    Step st;
    st.kind = Step::Kind::AddDuration;
    st.column = column;
    st.micros = micros;
    return with_step(std::move(st));
}

LazyFrame LazyFrame::filter(const Predicate& predicate) const {
    Step st;
    st.kind = Step::Kind::Filter;
    st.predicate = predicate;
    return with_step(std::move(st));
}

LazyFrame LazyFrame::filter_between(const std::string& column, const Scalar& low, const Scalar& high) const {
    // Copies only the pointer to the plan. Each bound that is present adds one filter: low 5 with
    // a null high gives just `column >= 5`. With both null no filter is added, so rows with a null
    // in the column stay.
    LazyFrame out = *this;
    if (!low.is_null()) out = out.filter({column, CompareOp::Ge, low});
    if (!high.is_null()) out = out.filter({column, CompareOp::Le, high});
    return out;
}

// Already worked out step by step in `with_step`, so nothing is computed or read here.
Schema LazyFrame::schema() const { return _plan->output; }
const ScanSourcePtr& LazyFrame::source() const { return _plan->source; }

FramePtr LazyFrame::collect(const ScanOptions& options) const {
    // The executor is local to the call, so runs of one LazyFrame share the constant plan and not
    // each other's executor.
    detail::Executor ex(*_plan, options);
    return ex.collect();
}

FramePtr LazyFrame::aggregate(const std::vector<ScanAggregate>& aggregates, const ScanOptions& options) const {
    for (const auto& a : aggregates) {
        // Counting rows names no column, so there is nothing to look up.
        if (a.kind == ScanAggKind::Count && a.column.empty()) continue;
        const Field& f = require(_plan->output, a.column);
        // Sum takes numbers and booleans; Min, Max and Count are not limited by type here.
        if (a.kind == ScanAggKind::Sum && !f.type.is_numeric() && f.type.id != TypeId::Bool)
            throw Error("Không tính tổng được cột " + f.name + " kiểu " + f.type.to_string());
    }
    detail::Executor ex(*_plan, options);
    return ex.aggregate(aggregates);
}

FramePtr LazyFrame::group_by_time(const std::string& time_column, const Interval& every,
                                  const std::vector<Aggregation>& aggs, const ScanOptions& options) const {
    // Validates the columns before anything is read.
    TimeWindowAggregator probe(_plan->output, time_column, every, aggs);
    (void)probe;
    detail::Executor ex(*_plan, options);
    return ex.group_by_time(time_column, every, aggs);
}

}  // namespace tessaro::frame
