// Running a lazy frame: binding the plan to the parts, pruning row groups with statistics,
// decoding the rest on the pool and assembling the result.
#include "platform/base/error.h"
#include "platform/frame/calendar.h"
#include "platform/frame/compute.h"
#include "platform/frame/ops.h"
#include "platform/frame/scan_plan_p.h"
#include "platform/frame/thread_pool.h"

#include <QtGlobal>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <mutex>
#include <numeric>
#include <set>

namespace tessaro::frame::detail {

namespace {

using Step = LazyFrame::Step;
using K = Step::Kind;

// Rows whose strict cast failed are marked in this hidden text column (the message, null for
// rows that converted); the run fails only if such a row survives the later filters.
constexpr const char* POISON = "\x01poison";
// Row numbers of a row group carried through the filters, to learn which rows pass.
constexpr const char* ROW_INDEX = "\x01row";
// The leading \x01 byte is what marks a column as internal: the Select step in run_steps keeps
// these columns though the plan never lists them. A new internal column must carry the same
// prefix, or the first Select would drop it.
bool is_hidden(const std::string& name) { return !name.empty() && name[0] == '\x01'; }

// Linear scan that returns a pointer into the given schema, so the result lives only as long as
// that schema stays unchanged. Null means that no field has the name.
const Field* find_field(const Schema& s, const std::string& name) {
    for (const auto& f : s)
        if (f.name == name) return &f;
    return nullptr;
}

// The types whose values test_group and aggregate compare as int64: dates and datetimes count as
// their raw tick numbers, booleans as 0 and 1.
bool int_like(TypeId id) {
    return id == TypeId::Bool || id == TypeId::Int32 || id == TypeId::Int64 || id == TypeId::Datetime ||
           id == TypeId::Date;
}

int64_t ceil_div(int64_t a, int64_t b) { return -floor_div(-a, b); }

// A predicate against an infinite constant.
NormPred constant_outcome(CompareOp op, bool above) {
    // Here above says on which side of all column values the constant lies: true for a constant
    // larger than each of them, false for a smaller one. So "x < c" with above set is Always and
    // "x >= c" is Never. Equality can't hold for a constant out of reach, hence Eq is Never and Ne
    // is Always on both sides.
    NormPred p;
    p.op = op;
    bool always = false;
    switch (op) {
        case CompareOp::Ge:
        case CompareOp::Gt: always = !above; break;
        case CompareOp::Le:
        case CompareOp::Lt: always = above; break;
        case CompareOp::Eq: always = false; break;
        case CompareOp::Ne: always = true; break;
    }
    p.kind = always ? NormPred::Kind::Always : NormPred::Kind::Never;
    return p;
}

// x * f op c on integers, as a predicate on x (f > 0).
NormPred scaled_int(CompareOp op, int64_t c, int64_t f) {
    NormPred p;
    p.kind = NormPred::Kind::Int;
    p.op = op;
    // Rounding follows the operator so that the integer comparison accepts exactly the same x.
    // With f = 10 and c = 25, x * 10 >= 25 becomes x >= 3 and x * 10 < 25 becomes x < 3 (both
    // round up), while x * 10 > 25 becomes x > 2 and x * 10 <= 25 becomes x <= 2 (both round
    // down).
    switch (op) {
        case CompareOp::Ge:
        case CompareOp::Lt: p.i = ceil_div(c, f); break;
        case CompareOp::Gt:
        case CompareOp::Le: p.i = floor_div(c, f); break;
        case CompareOp::Eq:
        case CompareOp::Ne:
            // A constant that isn't a multiple of f equals no scaled integer: x * 10 == 25 has no
            // solution, so Eq is Never and Ne is Always. Past this test the division is exact, and
            // plain c / f needs no choice of rounding.
            if (floor_mod(c, f) != 0) {
                p.kind = op == CompareOp::Eq ? NormPred::Kind::Never : NormPred::Kind::Always;
                return p;
            }
            p.i = c / f;
            break;
    }
    return p;
}

// Ticks per day, the common measure by which normalize_predicate converts between dates and
// datetimes of different units: 1 for a Date, 86,400,000 for a Datetime in milliseconds.
int64_t per_day(const DataType& t) { return t.id == TypeId::Date ? 1 : units_per_second(t.unit) * 86400; }

template <class T>
bool compare(CompareOp op, const T& x, const T& c) {
    switch (op) {
        case CompareOp::Eq: return x == c;
        case CompareOp::Ne: return x != c;
        case CompareOp::Lt: return x < c;
        case CompareOp::Le: return x <= c;
        case CompareOp::Gt: return x > c;
        case CompareOp::Ge: return x >= c;
    }
    return false;
}

// What the values in [lo, hi] give for the predicate: none, all or some of them pass.
template <class T>
GroupTest test_range(CompareOp op, const T& lo, const T& hi, const T& c) {
    // Both ends are inclusive. For values in [10, 20], x >= 21 gives None since even the largest
    // fails, x >= 10 gives All since even the smallest passes, and x >= 15 gives Some. Nulls
    // aren't part of the range, so All speaks of the non-null values only; exact_rows subtracts
    // the nulls later.
    switch (op) {
        case CompareOp::Ge: return hi < c ? GroupTest::None : lo >= c ? GroupTest::All : GroupTest::Some;
        case CompareOp::Gt: return hi <= c ? GroupTest::None : lo > c ? GroupTest::All : GroupTest::Some;
        case CompareOp::Le: return lo > c ? GroupTest::None : hi <= c ? GroupTest::All : GroupTest::Some;
        case CompareOp::Lt: return lo >= c ? GroupTest::None : hi < c ? GroupTest::All : GroupTest::Some;
        case CompareOp::Eq:
            // Equality holds for the whole range only when the range is the single value c. Ne
            // below is the mirror image: None for that single value, All when c lies outside.
            return (c < lo || c > hi) ? GroupTest::None : (lo == c && hi == c) ? GroupTest::All : GroupTest::Some;
        case CompareOp::Ne:
            return (lo == c && hi == c) ? GroupTest::None : (c < lo || c > hi) ? GroupTest::All : GroupTest::Some;
    }
    return GroupTest::Some;
}

int64_t raw_int(const Scalar& s) { return s.as_int64(); }

// Casts between which the bounds of a set of values map to the bounds of the converted values,
// and every value in between converts.
bool exact_monotone(const DataType& from, const DataType& to) {
    // A pair not accepted here, such as Datetime to Date or a conversion from Text, makes the
    // lineage inexact. bounds then returns nothing and the row group is decoded unless its null
    // count or the predicate alone rules it out. Adding a pair that doesn't keep order would let
    // test_group prune rows that match.
    if (from == to) return true;
    const TypeId f = from.id, t = to.id;
    if (t == TypeId::Datetime) return f == TypeId::Datetime || f == TypeId::Date || f == TypeId::Int32 || f == TypeId::Int64;
    if (t == TypeId::Int64 || t == TypeId::Int32) return f == TypeId::Int32 || f == TypeId::Int64 || f == TypeId::Bool;
    if (t == TypeId::Float64 || t == TypeId::Float32) return from.is_numeric() || f == TypeId::Bool;
    return false;
}

// Wraps one value as a one-row column, so that bounds can push a minimum or maximum through the
// same cast and add_micros that run_steps applies to the data. Sharing those routines keeps
// rounding and overflow identical for statistics and rows. aggregate also uses it to build its
// one-row result.
Column scalar_column(const Scalar& s) {
    const DataType& t = s.type;
    if (s.is_null()) return Column::nulls("v", t, 1);
    switch (t.id) {
        case TypeId::Bool: return Column::from_bool("v", {uint8_t(s.as_int64())});
        case TypeId::Int32: return Column::from_int32("v", {int32_t(s.as_int64())});
        case TypeId::Int64: return Column::from_int64("v", {s.as_int64()});
        case TypeId::Float32: return Column::from_float32("v", {float(s.as_double())});
        case TypeId::Float64: return Column::from_float64("v", {s.as_double()});
        case TypeId::Datetime: return Column::from_datetime("v", {s.as_int64()}, t.unit, t.time_zone);
        case TypeId::Date: return Column::from_date("v", {int32_t(s.as_int64())});
        case TypeId::Text: return Column::from_text("v", {std::get<std::string>(s.value)});
        case TypeId::Null: break;
    }
    return Column::nulls("v", t, 1);
}

// Start of the packed values for Sink's memcpy. The integer type read here must be as wide as the
// type's value_width. Types without a fixed-width buffer give null, and Sink handles Text and Null
// before it gets here.
const void* raw_values(const Column& c) {
    switch (c.type().id) {
        case TypeId::Bool: return c.u8().data();
        case TypeId::Int32:
        case TypeId::Date: return c.i32().data();
        case TypeId::Int64:
        case TypeId::Datetime: return c.i64().data();
        case TypeId::Float32: return c.f32().data();
        case TypeId::Float64: return c.f64().data();
        default: return nullptr;
    }
}

// The loop of mask_values for one comparison, chosen once per batch rather than per value.
template <class T, class Bound, class Cmp>
void mask_loop(const Column& c, std::span<const T> v, Bound bound, Cmp cmp, std::vector<uint8_t>& mask) {
    // The null test is hoisted out of the loop, so a column without nulls skips the validity
    // lookup for each value. Rows already cleared stay cleared, which lets the caller pass in a
    // mask that has been narrowed before; the mask must have at least one entry per value.
    const bool nulls = c.null_count() > 0;
    for (size_t i = 0; i < v.size(); ++i) {
        if (!mask[i]) continue;
        mask[i] = (!nulls || c.is_valid(int64_t(i))) && cmp(Bound(v[i]), bound);
    }
}

template <class T>
void mask_values(const Column& c, std::span<const T> v, const NormPred& p, std::vector<uint8_t>& mask) {
    // The bound's type decides the type of the comparison: a stored int32, date or boolean is
    // widened to int64, a float to double. A constant outside the range of the stored type, say
    // 3,000,000,000 against an Int32 column, therefore compares correctly instead of wrapping.
    auto run = [&](auto bound) {
        switch (p.op) {
            case CompareOp::Eq: return mask_loop(c, v, bound, std::equal_to<>(), mask);
            case CompareOp::Ne: return mask_loop(c, v, bound, std::not_equal_to<>(), mask);
            case CompareOp::Lt: return mask_loop(c, v, bound, std::less<>(), mask);
            case CompareOp::Le: return mask_loop(c, v, bound, std::less_equal<>(), mask);
            case CompareOp::Gt: return mask_loop(c, v, bound, std::greater<>(), mask);
            case CompareOp::Ge: return mask_loop(c, v, bound, std::greater_equal<>(), mask);
        }
    };
    if constexpr (std::is_floating_point_v<T>) run(p.f);
    else run(p.i);
}

// Clears the mask where the predicate fails (or the value is null).
void apply_predicate(const Column& c, const NormPred& p, std::vector<uint8_t>& mask) {
    switch (p.kind) {
        case NormPred::Kind::Never: std::fill(mask.begin(), mask.end(), 0); return;
        // Always refers to values, not to rows: a null satisfies no comparison, not even "!=", so
        // null rows are still cleared here.
        case NormPred::Kind::Always:
            for (int64_t i = 0; i < c.size(); ++i)
                if (c.is_null(i)) mask[size_t(i)] = 0;
            return;
        case NormPred::Kind::Text:
            for (int64_t i = 0; i < c.size(); ++i)
                if (mask[size_t(i)]) mask[size_t(i)] = c.is_valid(i) && compare(p.op, c.text(i), std::string_view(p.s));
            return;
        default: break;
    }
    // Only Int and Float predicates remain at this point. The column type picks the stored
    // representation, and mask_values then reads p.i for integer storage or p.f for floating
    // storage, so the predicate must have been normalized for this very column type.
    switch (c.type().id) {
        case TypeId::Bool: mask_values(c, c.u8(), p, mask); return;
        case TypeId::Int32:
        case TypeId::Date: mask_values(c, c.i32(), p, mask); return;
        case TypeId::Int64:
        case TypeId::Datetime: mask_values(c, c.i64(), p, mask); return;
        case TypeId::Float32: mask_values(c, c.f32(), p, mask); return;
        case TypeId::Float64: mask_values(c, c.f64(), p, mask); return;
        default: std::fill(mask.begin(), mask.end(), 0); return;
    }
}

// Shifts a datetime column by a duration given in microseconds. A sum that leaves the int64 range
// becomes null rather than wrapping around, and bounds relies on that null to notice that shifted
// statistics are of no use.
Column add_micros(const Column& c, int64_t micros) {
    const TimeUnit unit = c.type().unit;
    // The duration is converted once to the column's own unit: 1,500 microseconds are 1,500,000
    // ticks in nanoseconds, 1,500 in microseconds and 1 in milliseconds, where integer division
    // truncates toward zero.
    const int64_t delta = unit == TimeUnit::Nanoseconds ? micros * 1000
                          : unit == TimeUnit::Milliseconds ? micros / 1000
                                                           : micros;
    const auto v = c.i64();
    auto out = std::make_shared<std::vector<int64_t>>(v.size());
    std::shared_ptr<Bitmap> bits;
    // The validity bitmap is created only when it is needed: here if the input has nulls, or below
    // at the first overflow. It is rebuilt bit by bit from row 0, so the result owns a bitmap
    // separate from the input's.
    if (c.null_count() > 0) {
        bits = std::make_shared<Bitmap>(bitmap_all(c.size(), false));
        for (int64_t i = 0; i < c.size(); ++i)
            if (c.is_valid(i)) bitmap_set(*bits, i, true);
    }
    for (size_t i = 0; i < v.size(); ++i) {
        int64_t r = 0;
        // The builtin detects overflow without the undefined behaviour of a signed addition. A
        // failing row first needs a bitmap with all rows valid, then has its own bit cleared; null
        // slots store 0, not a leftover sum.
        if (__builtin_add_overflow(v[i], delta, &r)) {
            if (!bits) bits = std::make_shared<Bitmap>(bitmap_all(c.size(), true));
            bitmap_set(*bits, int64_t(i), false);
            r = 0;
        }
        (*out)[i] = bits && !bitmap_get(*bits, int64_t(i)) ? 0 : r;
    }
    return Column::from_buffer<int64_t>(c.name(), c.type(), std::move(out), std::move(bits));
}

// Adds the messages of failed rows to the batch's poison column.
FramePtr poison_rows(const FramePtr& batch, const Column& source, const std::vector<int64_t>& rows,
                     const std::string& target) {
    // One optional message per row of the batch, filled from the existing poison column first. A
    // row that failed an earlier cast thus keeps its first message, and a later failure doesn't
    // overwrite it. The row numbers are positions in this batch, and source must be the column
    // before the cast, since its original value goes into the message.
    std::vector<std::optional<std::string>> messages(size_t(batch->height()));
    if (const Column* old = batch->find(POISON))
        for (int64_t i = 0; i < old->size(); ++i)
            if (old->is_valid(i)) messages[size_t(i)] = std::string(old->text(i));
    for (int64_t r : rows)
        if (!messages[size_t(r)])
            messages[size_t(r)] = "Không chuyển được giá trị \"" + value_text(source, r) + "\" của cột " + source.name() +
                                  " sang " + target;
    return batch->with_column(Column::from_optional_text(POISON, messages));
}

// Results of fixed-width columns written at known row offsets, possibly from several threads;
// text columns appended in order.
class Sink {
public:
    // The capacity is the total number of rows that will be written and can't grow: write does no
    // bounds check, so offsets and sizes have to add up to it beforehand.
    Sink(Field field, int64_t capacity) : _field(std::move(field)), _width(_field.type.value_width()), _capacity(capacity) {
        // Text and Null columns have no fixed-width buffer. At least one element is allocated even
        // for zero rows, so the data pointer is never null.
        if (_field.type.id != TypeId::Text && _field.type.id != TypeId::Null)
            _data = std::shared_ptr<uint8_t[]>(new uint8_t[size_t(std::max<int64_t>(capacity, 1) * _width)]);
    }

    void write(int64_t at, const Column& c) {
        const int64_t n = c.size();
        if (n == 0) return;
        // Text is appended and not placed: the at argument positions only the validity flag. Text
        // pieces must therefore arrive one after another in row order from a single thread, which
        // is why collect takes its parallel in-place path only if no output column is Text.
        if (_field.type.id == TypeId::Text) {
            // A null row appends an entry too, which keeps entry numbers equal to row numbers. The
            // validity vector starts empty and is filled with true at the first null, so a column
            // without nulls never allocates it.
            for (int64_t i = 0; i < n; ++i) {
                _text.append(c.text(i));
                if (c.is_null(i)) {
                    if (_text_valid.empty()) _text_valid.assign(size_t(_capacity), true);
                    _text_valid[size_t(at + i)] = false;
                }
            }
            return;
        }
        if (_field.type.id == TypeId::Null) return;
        // Values are copied whole, including whatever sits in null slots. Threads write disjoint
        // row ranges, so this copy needs no lock.
        std::memcpy(_data.get() + at * _width, raw_values(c), size_t(n * _width));
        if (c.null_count() == 0) return;
        {
            // The first batch with nulls creates the shared bitmap with all rows valid. Each
            // writer that has nulls passes through this lock before it touches the bitmap, so it
            // sees the finished allocation; from then on bits are only cleared.
            std::lock_guard lock(_mutex);
            if (!_valid) _valid = std::make_shared<Bitmap>(bitmap_all(_capacity, true));
        }
        for (int64_t i = 0; i < n; ++i) {
            if (c.is_valid(i)) continue;
            const int64_t bit = at + i;
            // Batches don't begin on byte boundaries, so two threads may clear bits in the same
            // byte. After a batch of 10 rows, rows 8 and 9 share byte 1 with the next batch's rows
            // 10 to 15. Row 10 is byte 1, bit 2. A plain read and write could lose the other
            // thread's cleared bit; the atomic AND can't.
            std::atomic_ref<uint8_t> byte((*_valid)[size_t(bit >> 3)]);
            byte.fetch_and(uint8_t(~(1u << (bit & 7))));
        }
    }

    Column finish(int64_t length) {
        const std::string& name = _field.name;
        const DataType& type = _field.type;
        switch (type.id) {
            case TypeId::Text: {
                // An empty validity vector is passed on when no null was seen. Otherwise it is cut
                // to the real length, which must not exceed the capacity. The text is moved out,
                // so finish can be called only once.
                std::vector<bool> valid;
                if (!_text_valid.empty()) valid.assign(_text_valid.begin(), _text_valid.begin() + length);
                return Column::from_text_data(name, std::move(_text), valid);
            }
            case TypeId::Null: return Column::nulls(name, type, length);
            case TypeId::Bool: return as_column<uint8_t>(length);
            case TypeId::Int32:
            case TypeId::Date: return as_column<int32_t>(length);
            case TypeId::Int64:
            case TypeId::Datetime: return as_column<int64_t>(length);
            case TypeId::Float32: return as_column<float>(length);
            case TypeId::Float64: return as_column<double>(length);
        }
        return {};
    }

private:
    template <class T>
    Column as_column(int64_t length) const {
        // The column shares ownership of the buffer through _data, so the values outlive the sink
        // without a copy.
        SharedArray<T> values{_data, reinterpret_cast<const T*>(_data.get()), length};
        return Column::from_shared_array<T>(_field.name, _field.type, std::move(values), _valid);
    }

    Field _field;
    int64_t _width = 0;
    int64_t _capacity = 0;
    std::shared_ptr<uint8_t[]> _data;  // uninitialised: untouched pages are never made resident
    std::shared_ptr<Bitmap> _valid;
    std::mutex _mutex;
    TextData _text;
    // One flag per row, or empty as long as no null has been written.
    std::vector<bool> _text_valid;
};

// The last act of a final run: a poisoned row that has survived every filter turns into an error
// naming the part, while failures in rows that were filtered out vanish with them. The first
// surviving row in batch order supplies the message.
FramePtr strip_hidden(const FramePtr& batch, const std::string& part) {
    const Column* poison = batch->find(POISON);
    if (!poison) return batch;
    for (int64_t i = 0; i < poison->size(); ++i)
        if (poison->is_valid(i)) throw Error(std::string(poison->text(i)) + " (" + part + ")");
    return batch->drop({POISON});
}

struct Extreme {
    Scalar value;
    // False until a first non-null value arrives, which tells "no value yet" apart from a real
    // extreme and yields a null result if it stays so.
    bool set = false;
};

// The smaller (or larger) of two values of one type, NaN giving way to any number.
void combine_extreme(Extreme& acc, const Scalar& v, bool want_max) {
    if (v.is_null()) return;
    if (!acc.set) {
        acc.value = v;
        acc.set = true;
        return;
    }
    const Scalar& a = acc.value;
    bool better = false;
    // A NaN is accepted only as the first value and gives way to the next number: NaN, 3, 5 leads
    // to 3 and then to 5 for a maximum. The result is NaN only if no number turns up at all.
    if (std::holds_alternative<double>(v.value)) {
        const double x = std::get<double>(v.value), y = std::get<double>(a.value);
        if (std::isnan(x)) return;
        better = std::isnan(y) || (want_max ? x > y : x < y);
    } else if (std::holds_alternative<std::string>(v.value)) {
        const auto& x = std::get<std::string>(v.value);
        const auto& y = std::get<std::string>(a.value);
        better = want_max ? x > y : x < y;
    } else {
        const int64_t x = v.as_int64(), y = a.as_int64();
        better = want_max ? x > y : x < y;
    }
    if (better) acc.value = v;
}

}  // namespace

NormPred normalize_predicate(const DataType& column, CompareOp op, const Scalar& value) {
    // Rewrites a comparison so that its constant is in the column's own representation. Both the
    // test against statistics and the test on rows then compare plain integers, doubles or strings
    // without converting each value. The constant must hold an alternative that suits the column,
    // since std::get throws on another one.
    NormPred p;
    p.op = op;
    // A comparison with null is true for no row, whatever the operator, so even "!=" becomes Never
    // and prunes every row group.
    if (value.is_null()) {
        p.kind = NormPred::Kind::Never;
        return p;
    }
    const auto& v = value.value;
    if (column.id == TypeId::Text) {
        p.kind = NormPred::Kind::Text;
        p.s = std::get<std::string>(v);
        return p;
    }
    if (column.id == TypeId::Datetime || column.id == TypeId::Date) {
        const int64_t c = std::get<int64_t>(v);
        const int64_t pc = per_day(column), pk = per_day(value.type);
        // The column is at least as fine as the constant, so the constant can be scaled up
        // exactly: day 10 against a millisecond column becomes 864,000,000. If the product
        // overflows int64, no column value can reach it, and only its sign decides the outcome.
        if (pc >= pk) {
            int64_t scaled = 0;
            if (__builtin_mul_overflow(c, pc / pk, &scaled)) return constant_outcome(op, c > 0);
            p.kind = NormPred::Kind::Int;
            p.i = scaled;
            return p;
        }
        // The column is coarser than the constant, so the constant may fall between two column
        // values. For a Date column and a constant of noon on day 1, 129,600,000 milliseconds, x
        // >= c becomes x >= 2, x < c becomes x < 2 and x == c is Never.
        return scaled_int(op, c, pk / pc);
    }
    if (column.is_float()) {
        p.kind = NormPred::Kind::Float;
        p.f = std::holds_alternative<bool>(v) ? double(std::get<bool>(v)) : value.as_double();
        return p;
    }
    // Booleans and integers.
    if (const auto* d = std::get_if<double>(&v)) {
        // Every comparison with NaN is false except "!=", which holds for any non-null integer.
        if (std::isnan(*d)) {
            p.kind = op == CompareOp::Ne ? NormPred::Kind::Always : NormPred::Kind::Never;
            return p;
        }
        // Converting a double outside the int64 range is undefined, so huge constants and
        // infinities are settled as constant outcomes before the casts further down.
        constexpr double LIMIT = 9.2e18;
        if (*d >= LIMIT) return constant_outcome(op, true);
        if (*d <= -LIMIT) return constant_outcome(op, false);
        p.kind = NormPred::Kind::Int;
        // The same rounding by operator as in scaled_int, for a fractional constant: x >= 2.5
        // becomes x >= 3, x < 2.5 becomes x < 3, x > 2.5 becomes x > 2 and x <= 2.5 becomes x <=
        // 2. No integer equals 2.5, so Eq is Never and Ne is Always.
        switch (op) {
            case CompareOp::Ge:
            case CompareOp::Lt: p.i = int64_t(std::ceil(*d)); break;
            case CompareOp::Gt:
            case CompareOp::Le: p.i = int64_t(std::floor(*d)); break;
            case CompareOp::Eq:
            case CompareOp::Ne:
                if (std::floor(*d) != *d) {
                    p.kind = op == CompareOp::Ne ? NormPred::Kind::Always : NormPred::Kind::Never;
                    return p;
                }
                p.i = int64_t(*d);
                break;
        }
        return p;
    }
    p.kind = NormPred::Kind::Int;
    p.i = std::holds_alternative<bool>(v) ? int64_t(std::get<bool>(v)) : std::get<int64_t>(v);
    return p;
}

Executor::Executor(const LazyFrame::Plan& plan, const ScanOptions& options) : _plan(plan), _options(options) {}

int Executor::workers() const { return pool_workers(_options.max_threads); }

void Executor::check_cancel() const {
    // Relaxed order is enough because the flag guards no other data; a thread only has to see it
    // at some point. Cancellation surfaces as an exception, checked before each row group and
    // before each separately read column.
    if (_options.cancel && _options.cancel->load(std::memory_order_relaxed)) throw Error(SCAN_CANCELLED);
}

void Executor::bind(const std::vector<std::string>& needed_output) {
    const auto& steps = _plan.steps;
    // Base columns whose values the plan reads: the needed outputs and every filtered or
    // dropped column, traced back through the renames.
    std::set<std::string> needed(needed_output.begin(), needed_output.end());
    // Walks backwards from the output, so that names added by a filter are translated by the
    // renames that come before it. With the steps "rename a to b, filter b", b is added first and
    // then traced to the base column a.
    for (size_t j = steps.size(); j-- > 0;) {
        const Step& st = steps[j];
        if (st.kind == K::Filter) needed.insert(st.predicate.column);
        if (st.kind == K::DropNulls) needed.insert(st.column);
        if (st.kind == K::Rename) {
            std::set<std::string> back;
            for (const auto& name : needed) {
                std::string source = name;
                bool renamed_away = false;
                for (const auto& [from, to] : st.renames) {
                    if (to == name) source = from;
                    else if (from == name) renamed_away = true;
                }
                // A name that a rename has taken away, with no other column renamed to it, didn't
                // come from the base under that name and is dropped. In a swap of a and b, each
                // name traces to the other: the renames are looked up against the old set and
                // collected into a new one, not changed in place.
                if (source != name || !renamed_away) back.insert(source);
            }
            needed = std::move(back);
        }
    }
    // Base columns the plan names at all: a later part must have each of them.
    std::set<std::string> used;
    {
        std::vector<std::pair<std::string, std::string>> current;  // current name -> base name
        for (const auto& f : _plan.base) current.emplace_back(f.name, f.name);
        auto origin = [&](const std::string& name) {
            for (const auto& [cur, base] : current)
                if (cur == name) used.insert(base);
        };
        for (const Step& st : steps) {
            switch (st.kind) {
                case K::Rename: {
                    for (const auto& [from, to] : st.renames) origin(from);
                    std::vector<std::pair<std::string, std::string>> next = current;
                    for (auto& [cur, base] : next)
                        for (const auto& [from, to] : st.renames)
                            if (cur == from) cur = to;
                    current = std::move(next);
                    break;
                }
                case K::Select: {
                    std::vector<std::pair<std::string, std::string>> next;
                    for (const auto& name : st.columns)
                        for (const auto& entry : current)
                            if (entry.first == name) next.push_back(entry);
                    for (const auto& name : st.columns) origin(name);
                    current = std::move(next);
                    break;
                }
                case K::Filter: origin(st.predicate.column); break;
                default: origin(st.column); break;
            }
        }
        // Columns still present after the last step count as used even if the caller needs only
        // some of them, so every part has to supply the whole output schema and not only the
        // columns that will be read.
        for (const auto& [cur, base] : current) used.insert(base);
    }

    const auto parts = _plan.source->open_parts();
    _parts.clear();
    for (size_t k = 0; k < parts.size(); ++k) {
        const auto& part = parts[k];
        const Schema& own = part->info().schema;
        BoundPart bp;
        bp.part = part;
        // Each part is checked against the plan's base schema, with the part's own types put in
        // for the columns in use. Base columns that the plan doesn't use may be absent from a part
        // and keep the base type.
        Schema s = _plan.base;
        for (auto& f : s) {
            if (!used.count(f.name)) continue;
            const Field* mine = find_field(own, f.name);
            if (!mine) throw Error("Phần dữ liệu " + part->path() + " thiếu cột " + f.name);
            f.type = mine->type;
        }
        try {
            // before[j] is the schema that enters step j, and the entry pushed after the loop is
            // the final one. It therefore has one entry more than there are steps, and before[j +
            // 1] is always the schema after step j, which lineage, bounds and keeps_values depend
            // on.
            for (const Step& st : steps) {
                bp.before.push_back(s);
                apply_to_schema(s, st);
            }
        } catch (const Error& e) {
            throw Error("Phần dữ liệu " + part->path() + ": " + e.what());
        }
        bp.before.push_back(s);
        // Casts may level out differing source types, so the comparison is made on the final
        // types: a part that stores Int32 where the first has Int64 is accepted if a step converts
        // both to one type.
        for (size_t c = 0; c < s.size(); ++c)
            if (!(s[c].type == _plan.output[c].type))
                throw Error("Phần dữ liệu " + part->path() + ": cột " + s[c].name + " có kiểu " + s[c].type.to_string() +
                            ", khác kiểu " + _plan.output[c].type.to_string() + " của phần đầu");
        for (const auto& name : needed) {
            for (size_t c = 0; c < own.size(); ++c)
                if (own[c].name == name) bp.read_columns.push_back(int(c));
        }
        // The set gave the columns in name order; sorting restores the part's own order. These are
        // indices into this part's schema, so they may differ from one part to the next for the
        // same column.
        std::sort(bp.read_columns.begin(), bp.read_columns.end());
        std::set<std::string> filtered;
        for (const auto& source : dropping_sources(bp)) filtered.insert(source);
        // The subset of read columns that some Filter or DropNulls step looks at. decode reads
        // these first to find the passing rows before it touches the others.
        for (int c : bp.read_columns)
            if (filtered.count(own[size_t(c)].name)) bp.filter_columns.push_back(c);
        bp.predicates.resize(steps.size());
        for (size_t j = 0; j < steps.size(); ++j) {
            if (steps[j].kind != K::Filter) continue;
            // Normalized against the column's type as it enters the step, not its type in the
            // source, since a cast may come earlier. The result is kept per part because source
            // types can differ between parts. Entries of steps that aren't filters stay default
            // and unused.
            const Field* f = find_field(bp.before[j], steps[j].predicate.column);
            bp.predicates[j] = normalize_predicate(f->type, steps[j].predicate.op, steps[j].predicate.value);
        }
        _parts.push_back(std::move(bp));
    }
}

Executor::Lineage Executor::lineage(const BoundPart& bp, size_t position, const std::string& column) const {
    Lineage lin;
    std::string name = column;
    std::vector<size_t> changes;
    // Follows a column name backwards from the input of step position to the source column,
    // undoing renames and noting the steps that changed the values. Passing the number of steps
    // traces an output column. The position's own step isn't included.
    for (size_t j = position; j-- > 0;) {
        const Step& st = _plan.steps[j];
        if (st.kind == K::Rename) {
            for (const auto& [from, to] : st.renames)
                if (to == name) {
                    name = from;
                    break;
                }
            continue;
        }
        if ((st.kind == K::Cast || st.kind == K::ToDatetime || st.kind == K::AddDuration) && st.column == name) {
            changes.push_back(j);
            if (st.kind != K::AddDuration) {
                // A rename has already been undone in name when an earlier step is reached, so the
                // name fits the schemas around step j. One conversion that doesn't keep order is
                // enough to make the whole lineage inexact.
                const Field* from = find_field(bp.before[j], name);
                const Field* to = find_field(bp.before[j + 1], name);
                if (!from || !to || !exact_monotone(from->type, to->type)) lin.exact = false;
            }
        }
    }
    // The changes were gathered from last to first; bounds has to apply them in execution order.
    std::reverse(changes.begin(), changes.end());
    lin.steps = std::move(changes);
    lin.source = name;
    return lin;
}

std::optional<int64_t> Executor::source_null_count(const BoundPart& bp, int group, const std::string& source) const {
    const auto& info = bp.part->info();
    for (size_t c = 0; c < info.schema.size(); ++c)
        if (info.schema[c].name == source) {
            const auto& cols = info.row_groups[size_t(group)].columns;
            // Missing metadata gives no value instead of zero, since callers treat zero as proof
            // that the column has no nulls.
            if (c >= cols.size()) return std::nullopt;
            return cols[c].null_count;
        }
    return std::nullopt;
}

std::optional<std::pair<Scalar, Scalar>> Executor::bounds(const BoundPart& bp, int group, const Lineage& lin) const {
    // Derives the smallest and largest value that the column has after its steps, by running the
    // stored minimum and maximum through them. This is valid only while every conversion keeps
    // order, so an inexact lineage ends here. An empty result means "unknown", and the row group
    // then has to be decoded.
    if (!lin.exact) return std::nullopt;
    const auto& info = bp.part->info();
    size_t index = info.schema.size();
    for (size_t c = 0; c < info.schema.size(); ++c)
        if (info.schema[c].name == lin.source) index = c;
    if (index == info.schema.size()) return std::nullopt;
    const auto& cols = info.row_groups[size_t(group)].columns;
    if (index >= cols.size() || !cols[index].min_value || !cols[index].max_value) return std::nullopt;
    Scalar lo = *cols[index].min_value, hi = *cols[index].max_value;
    // Statistics of another type than the column can't be compared or cast as if they were column
    // values, so they are ignored.
    if (!(lo.type == info.schema[index].type) || !(hi.type == info.schema[index].type)) return std::nullopt;
    for (size_t j : lin.steps) {
        const Step& st = _plan.steps[j];
        if (st.kind == K::AddDuration) {
            const Column a = add_micros(scalar_column(lo), st.micros);
            const Column b = add_micros(scalar_column(hi), st.micros);
            // A bound that overflows or fails to convert says nothing about the rows in between,
            // so no range is claimed at all.
            if (a.is_null(0) || b.is_null(0)) return std::nullopt;
            lo = a.get(0);
            hi = b.get(0);
            continue;
        }
        const Field* to = find_field(bp.before[j + 1], st.column);
        const Column a = cast(scalar_column(lo), to->type);
        const Column b = cast(scalar_column(hi), to->type);
        if (a.is_null(0) || b.is_null(0)) return std::nullopt;
        lo = a.get(0);
        hi = b.get(0);
    }
    return std::make_pair(lo, hi);
}

// Judges one Filter or DropNulls step for one row group from metadata alone. None allows skipping
// the group, All means that every non-null value passes, and Some forces a look at the rows. When
// the metadata doesn't suffice the answer is Some, which costs time but never changes the result.
GroupTest Executor::test_group(const BoundPart& bp, int group, size_t step) const {
    const Step& st = _plan.steps[step];
    const std::string& column = st.kind == K::Filter ? st.predicate.column : st.column;
    const Lineage lin = lineage(bp, step, column);
    const int64_t rows = bp.part->info().row_groups[size_t(group)].num_rows;
    if (rows == 0) return GroupTest::None;
    const auto nulls = source_null_count(bp, group, lin.source);
    // Casts keep nulls null, so a column of nulls passes no filter and no drop.
    if (nulls && *nulls >= rows) return GroupTest::None;
    if (st.kind == K::DropNulls) return lin.exact ? GroupTest::All : GroupTest::Some;
    const NormPred& p = bp.predicates[step];
    if (p.kind == NormPred::Kind::Never) return GroupTest::None;
    // The comparison itself can't fail, but an inexact conversion may turn values into nulls,
    // which the filter drops. All is thus claimed only for an exact lineage.
    if (p.kind == NormPred::Kind::Always) return lin.exact ? GroupTest::All : GroupTest::Some;
    if (p.kind == NormPred::Kind::Text) return GroupTest::Some;  // text statistics may be truncated
    const auto b = bounds(bp, group, lin);
    if (!b) return GroupTest::Some;
    if (p.kind == NormPred::Kind::Float) {
        // NaN lies outside the statistics: never claim that every value passes, nor rule out "!=".
        if (p.op == CompareOp::Ne) return GroupTest::Some;
        // A None from the range stays valid with NaN present, as NaN fails every operator left
        // after the "!=" case. An All is weakened to Some, because a NaN row would fail the
        // filter.
        const GroupTest t = test_range(p.op, b->first.as_double(), b->second.as_double(), p.f);
        return t == GroupTest::None ? GroupTest::None : GroupTest::Some;
    }
    if (!int_like(b->first.type.id)) return GroupTest::Some;
    return test_range(p.op, raw_int(b->first), raw_int(b->second), p.i);
}

std::vector<std::string> Executor::dropping_sources(const BoundPart& bp) const {
    std::vector<std::string> out;
    for (size_t j = 0; j < _plan.steps.size(); ++j) {
        const Step& st = _plan.steps[j];
        if (st.kind != K::Filter && st.kind != K::DropNulls) continue;
        // Two steps on the same source column count once, even under different names after a
        // rename. exact_rows relies on this: it may subtract a column's nulls only once.
        const std::string source = lineage(bp, j, st.kind == K::Filter ? st.predicate.column : st.column).source;
        if (std::find(out.begin(), out.end(), source) == out.end()) out.push_back(source);
    }
    return out;
}

void Executor::plan_tasks() {
    // _tasks and _full run in parallel: entry i of _full says whether every dropping step gave All
    // for task i. They must be filled and cleared together.
    _tasks.clear();
    _full.clear();
    for (size_t k = 0; k < _parts.size(); ++k) {
        const BoundPart& bp = _parts[k];
        const auto& groups = bp.part->info().row_groups;
        for (size_t g = 0; g < groups.size(); ++g) {
            ++_report.row_groups;
            bool pruned = false, full = true;
            for (size_t j = 0; j < _plan.steps.size() && !pruned; ++j) {
                const K kind = _plan.steps[j].kind;
                if (kind != K::Filter && kind != K::DropNulls) continue;
                const GroupTest t = test_group(bp, int(g), j);
                // One step that no row passes settles the group, and the remaining steps aren't
                // tested. A group with no dropping steps keeps full as true, since all its rows
                // pass.
                if (t == GroupTest::None) pruned = true;
                if (t != GroupTest::All) full = false;
            }
            if (groups[g].num_rows == 0) pruned = true;
            if (pruned) {
                ++_report.pruned;
                continue;
            }
            _tasks.push_back({k, int(g), groups[g].num_rows});
            _full.push_back(full);
        }
    }
}

std::optional<int64_t> Executor::exact_rows(const Task& t) const {
    // The index comes from the address of t, so callers must pass a reference to the element
    // inside _tasks; a copy would yield a meaningless index. decode does the same.
    const size_t index = size_t(&t - _tasks.data());
    if (!_full[index]) return std::nullopt;
    const BoundPart& bp = _parts[t.part];
    const auto sources = dropping_sources(bp);
    if (sources.empty()) return t.rows;
    int64_t single = 0;
    for (const auto& s : sources) {
        const auto nc = source_null_count(bp, t.group, s);
        if (!nc) return std::nullopt;
        // With one source column its nulls are exactly the dropped rows: 1,000 rows with 12 nulls
        // leave 988. With two columns of 5 and 3 nulls, between 5 and 8 rows are dropped depending
        // on overlap, so the count is unknown. Several columns are fine only if none of them has
        // nulls.
        if (*nc > 0 && sources.size() > 1) return std::nullopt;  // the nulls of two columns may overlap
        single = *nc;
    }
    return t.rows - single;
}

// Applies the plan to one decoded batch, which may lack columns that nobody needs. Steps that
// change a column skip it when it is absent, whereas filters and drops require theirs, which bind
// guarantees by always reading their sources. With final false the hidden columns stay and no cast
// failure is raised yet.
FramePtr Executor::run_steps(const Task& t, FramePtr batch, bool final) const {
    const BoundPart& bp = _parts[t.part];
    const auto& steps = _plan.steps;
    for (size_t j = 0; j < steps.size(); ++j) {
        const Step& st = steps[j];
        switch (st.kind) {
            case K::Cast: {
                const Column* c = batch->find(st.column);
                if (!c) break;
                if (st.mode == CastMode::Strict) {
                    std::vector<int64_t> failed;
                    // The cast result is computed before batch is replaced, since c points into
                    // the old batch. Failed rows don't throw here, because a later filter may
                    // still remove them; their messages travel in the poison column instead.
                    Column out = cast_collecting_failures(*c, st.type, failed);
                    if (!failed.empty()) batch = poison_rows(batch, *c, failed, st.type.to_string());
                    batch = batch->with_column(std::move(out));
                } else {
                    batch = batch->with_column(cast(*c, st.type, CastMode::NonStrict));
                }
                break;
            }
            case K::ToDatetime: {
                const Column* c = batch->find(st.column);
                if (!c) break;
                if (c->type().id == TypeId::Text)
                    batch = batch->with_column(parse_datetime(*c, st.formats, st.type.unit, CastMode::NonStrict));
                else
                    batch = batch->with_column(cast(*c, st.type, CastMode::NonStrict));
                break;
            }
            case K::Rename: {
                std::vector<std::pair<std::string, std::string>> present;
                for (const auto& r : st.renames)
                    if (batch->has_column(r.first)) present.push_back(r);
                if (!present.empty()) batch = batch->rename(present);
                break;
            }
            case K::Select: {
                std::vector<std::string> names;
                for (const auto& n : st.columns)
                    if (batch->has_column(n)) names.push_back(n);
                // Hidden columns are carried through the selection, otherwise cast failures and
                // the row numbers of a probe would be lost.
                for (const auto& c : batch->columns())
                    if (is_hidden(c.name())) names.push_back(c.name());
                batch = batch->select(names);
                break;
            }
            case K::DropNulls: {
                const Column& c = batch->column(st.column);
                if (c.null_count() == 0) break;
                std::vector<uint8_t> mask(size_t(c.size()));
                for (int64_t i = 0; i < c.size(); ++i) mask[size_t(i)] = c.is_valid(i);
                batch = batch->filter(mask);
                break;
            }
            case K::AddDuration: {
                const Column* c = batch->find(st.column);
                if (!c) break;
                batch = batch->with_column(add_micros(*c, st.micros));
                break;
            }
            case K::Filter: {
                const Column& c = batch->column(st.predicate.column);
                std::vector<uint8_t> mask(size_t(c.size()), 1);
                apply_predicate(c, bp.predicates[j], mask);
                // With nothing to remove the batch is kept as it is, which spares a copy of every
                // column.
                if (std::find(mask.begin(), mask.end(), 0) == mask.end()) break;
                // A probe of a cut row group (only read, never kept) takes one run of passing
                // rows, what a time window over ordered rows leaves, as a view of the batch.
                if (!final) {
                    // The mask 0 1 1 0 has its run at positions 1 to 2 and becomes slice(1, 2). If
                    // another 1 follows the first run, the slice doesn't fit and the normal filter
                    // applies. If no row passes, first and end are both the end of the mask and
                    // the slice is empty.
                    const auto first = std::find(mask.begin(), mask.end(), 1);
                    const auto end = std::find(first, mask.end(), 0);
                    if (std::find(end, mask.end(), 1) == mask.end()) {
                        batch = batch->slice(first - mask.begin(), end - first);
                        break;
                    }
                }
                batch = batch->filter(mask);
                break;
            }
        }
    }
    return final ? strip_hidden(batch, bp.part->path()) : batch;
}

// True if the steps leave the stored values untouched, so that collect may decode straight into
// the result. Renames, selections and null drops don't alter values; a filter or duration rules it
// out.
bool Executor::keeps_values(const BoundPart& bp) const {
    for (size_t j = 0; j < _plan.steps.size(); ++j) {
        const Step& st = _plan.steps[j];
        if (st.kind == K::Filter || st.kind == K::AddDuration) return false;
        if (st.kind != K::Cast && st.kind != K::ToDatetime) continue;
        const Field* from = find_field(bp.before[j], st.column);
        const Field* to = find_field(bp.before[j + 1], st.column);
        if (!from || !to) return false;
        // Two datetime types of one unit hold the same tick numbers even when their time zones
        // differ, so such a cast changes only the label.
        const bool same = from->type == to->type ||
                          (from->type.is_datetime() && to->type.is_datetime() && from->type.unit == to->type.unit);
        if (!same) return false;
    }
    return true;
}

FramePtr Executor::decode(const Task& t) const {
    check_cancel();
    const BoundPart& bp = _parts[t.part];
    const bool full = _full[size_t(&t - _tasks.data())];
    // Probing pays only when some rows may fail and there are columns beyond the filtered ones.
    // Otherwise everything is read at once and the steps run a single time.
    if (full || bp.filter_columns.empty() || bp.filter_columns.size() >= bp.read_columns.size()) {
        FramePtr batch = bp.part->read_row_group(t.group, bp.read_columns, _options.cancel);
        return run_steps(t, std::move(batch));
    }
    // A row group that the filters cut through: the filtered columns first, then the other
    // columns, each decoded and cut to the passing rows at once on a thread of its own (a
    // window of a file with few, large row groups has only its two edge groups to read), so
    // that no whole column outlives its own task.
    const FramePtr raw = bp.part->read_row_group(t.group, bp.filter_columns, _options.cancel);
    std::vector<int64_t> all(size_t(raw->height()));
    // The row numbers go through the filters as an ordinary column, so whatever is left of them at
    // the end lists the passing rows, in ascending order and relative to the row group.
    std::iota(all.begin(), all.end(), 0);
    const FramePtr probe = run_steps(t, raw->with_column(Column::from_int64(ROW_INDEX, all)), false);
    // Copied into a vector of its own, since the numbers are used by every take below and by
    // several threads.
    const auto passing = probe->column(ROW_INDEX).i64();
    const std::vector<int64_t> rows(passing.begin(), passing.end());
    // If all rows pass there is nothing to cut, and one read of all columns replaces separate
    // reads with a take for each.
    if (int64_t(rows.size()) == raw->height()) {
        FramePtr batch = bp.part->read_row_group(t.group, bp.read_columns, _options.cancel);
        return run_steps(t, std::move(batch));
    }
    const Schema& own = bp.part->info().schema;
    std::vector<Column> cols(bp.read_columns.size());
    std::vector<size_t> to_read;
    for (size_t k = 0; k < bp.read_columns.size(); ++k) {
        const int c = bp.read_columns[k];
        const std::string& name = own[size_t(c)].name;
        // Filtered columns are taken from the raw batch and not from the probe, because the
        // probe's values have already been cast and shifted and the steps are applied again below.
        if (const Column* filtered = raw->find(name))
            cols[k] = filtered->take(rows);
        else if (rows.empty())
            cols[k] = Column::nulls(name, own[size_t(c)].type, 0);
        else
            to_read.push_back(k);
    }
    // Each job writes only its own slot of cols, so no lock is needed, and there is nothing to do
    // in the ordered callback.
    detail::run_ordered(
        to_read.size(), to_read.size(), workers(),
        [&](size_t i) {
            check_cancel();
            const size_t k = to_read[i];
            cols[k] = bp.part->read_row_group(t.group, {bp.read_columns[k]}, _options.cancel)->column(0).take(rows);
        },
        [](size_t) {});
    // The steps run in full over the cut columns. The filters pass every row this time, as each
    // looks only at values of its own row, and now strict cast failures in any read column are
    // raised.
    return run_steps(t, Frame::make(std::move(cols)));
}

FramePtr Executor::collect() {
    std::vector<std::string> names;
    for (const auto& f : _plan.output) names.push_back(f.name);
    bind(names);
    plan_tasks();
    // Three ways lead to the result, tried in turn: one bulk read when whole row groups pass
    // unchanged, parallel writes in place when the row counts are known, and otherwise batches
    // joined in order.
    const size_t n = _tasks.size();
    std::atomic<int64_t> decoded{0}, rows_decoded{0};
    // Copies the counters into the caller's report. It has to be called on every way out,
    // including the empty one.
    auto finish_report = [&] {
        _report.decoded = decoded;
        _report.rows_decoded = rows_decoded;
        if (_options.report) *_options.report = _report;
    };
    if (n == 0) {
        finish_report();
        return Frame::empty(_plan.output);
    }
    auto counted_decode = [&](const Task& t) {
        FramePtr b = decode(t);
        ++decoded;
        rows_decoded += t.rows;
        return b;
    };

    bool fixed_width = true;
    for (const auto& f : _plan.output) fixed_width = fixed_width && f.type.id != TypeId::Text;
    std::vector<int64_t> offsets(n + 1, 0);
    // A single task is left to the ordered path at the end, which returns its batch without
    // copying.
    bool exact = fixed_width && n > 1;
    for (size_t i = 0; i < n && exact; ++i) {
        const auto rows = exact_rows(_tasks[i]);
        // Running sum of the row counts: groups of 100 and 50 rows give offsets 0, 100 and 150, so
        // the last entry is the total.
        if (!rows) exact = false;
        else offsets[i + 1] = offsets[i] + *rows;
    }

    if (exact && _parts.size() == 1 && keeps_values(_parts[0])) {
        bool every_row = true;
        // Known counts aren't enough here. No row may be dropped either, since the bulk read has
        // no place to cut nulls out of the result's columns.
        for (size_t i = 0; i < n; ++i) every_row = every_row && offsets[i + 1] - offsets[i] == _tasks[i].rows;
        if (every_row) {
            // Whole row groups whose values pass unchanged: the reader decodes them in parallel
            // straight into the result's columns.
            std::vector<int> groups;
            for (const auto& t : _tasks) groups.push_back(t.group);
            check_cancel();
            const BoundPart& bp = _parts[0];
            const FramePtr whole = bp.part->read_row_groups(groups, bp.read_columns, _options.cancel, _options.max_threads);
            decoded = int64_t(n);
            rows_decoded = offsets[n];
            // The steps still run for renames, selections and time zone changes; the task passed
            // in serves only to name the part, and there is just one.
            const FramePtr out = run_steps(_tasks[0], whole);
            finish_report();
            // The batch follows the part's column order, while the result has to follow the
            // plan's, so the columns are reordered if the names differ.
            return out->names() == names ? out : out->select(names);
        }
    }
    if (exact) {
        // Every row group's count is known: workers write their rows in place, in parallel.
        std::vector<std::unique_ptr<Sink>> sinks;
        // Held by pointer because a Sink contains a mutex and can be neither moved nor copied.
        for (const auto& f : _plan.output) sinks.push_back(std::make_unique<Sink>(f, offsets[n]));
        std::atomic<bool> mismatch{false};
        detail::run_ordered(
            n, n, workers(),
            [&](size_t i) {
                // After a mismatch the result of this path is thrown away, so the remaining tasks
                // return at once instead of decoding.
                if (mismatch) return;
                const FramePtr b = counted_decode(_tasks[i]);
                if (b->height() != offsets[i + 1] - offsets[i]) {
                    mismatch = true;  // statistics that do not match the rows: read again in order
                    return;
                }
                // Looked up by name, since the batch's column order may differ from the output's.
                // The height check above makes sure that this write stays inside the task's own
                // rows.
                for (size_t c = 0; c < sinks.size(); ++c) sinks[c]->write(offsets[i], b->column(_plan.output[c].name));
            },
            [](size_t) {});
        if (!mismatch) {
            std::vector<Column> cols;
            for (auto& s : sinks) cols.push_back(s->finish(offsets[n]));
            finish_report();
            return Frame::make(std::move(cols));
        }
        // The row groups are about to be decoded again from the start, so the counts begin at zero
        // and don't include the abandoned attempt.
        decoded = 0;
        rows_decoded = 0;
    }

    // Counts known only after filtering: the batches are taken in source order, at most a few
    // of them decoded ahead, and joined at the end one column at a time, each column's pieces
    // released as soon as they are copied, so that the result is never held twice.
    std::vector<FramePtr> ready(n);
    std::vector<std::vector<Column>> pieces(_plan.output.size());
    int64_t total = 0;
    FramePtr only;  // a single batch is the result itself, without copying
    const int w = workers();
    detail::run_ordered(
        n, size_t(w) + 2, w, [&](size_t i) { ready[i] = counted_decode(_tasks[i]); },
        [&](size_t i) {
            // Moved out of its slot so that the batch isn't kept alive there after its columns
            // have been handed over.
            FramePtr b = std::move(ready[i]);
            if (n == 1) {
                only = std::move(b);
                return;
            }
            if (b->height() == 0) return;
            for (size_t c = 0; c < pieces.size(); ++c) pieces[c].push_back(b->column(_plan.output[c].name));
            total += b->height();
        });
    finish_report();
    if (only) return only->names() == names ? only : only->select(names);
    std::vector<Column> cols;
    for (size_t c = 0; c < pieces.size(); ++c) {
        // The total is known by now, so each column is allocated once at its final size. Pieces
        // are written in source order, which text columns need.
        Sink sink(_plan.output[c], total);
        int64_t at = 0;
        for (auto& piece : pieces[c]) {
            sink.write(at, piece);
            at += piece.size();
            // Replacing the piece by an empty column gives up its reference to the data right
            // after the copy.
            piece = Column();
        }
        pieces[c].clear();
        cols.push_back(sink.finish(total));
    }
    return Frame::make(std::move(cols));
}

// Computes one row of totals. Each row group is answered from its statistics if possible and
// decoded otherwise; the partial results are then combined in source order, which keeps
// floating-point sums independent of thread timing.
FramePtr Executor::aggregate(const std::vector<ScanAggregate>& aggs) {
    std::vector<std::string> needed;
    for (const auto& a : aggs)
        if (!a.column.empty()) needed.push_back(a.column);
    bind(needed);
    plan_tasks();
    const size_t n = _tasks.size();
    const size_t end = _plan.steps.size();

    struct Partial {
        std::vector<Extreme> extremes;
        std::vector<int64_t> counts;
        std::vector<double> sums;
    };
    std::vector<Partial> partials(n);
    std::vector<Extreme> extremes(aggs.size());
    std::vector<int64_t> counts(aggs.size(), 0);
    std::vector<double> sums(aggs.size(), 0.0);
    // Atomic because worker threads raise them, while the totals above are changed only in the
    // ordered callback.
    std::atomic<int64_t> decoded{0}, rows_decoded{0}, from_stats{0};

    // The answer of one row group from its statistics, when they suffice.
    auto from_statistics = [&](const Task& t, Partial& out) -> bool {
        // A known row count also implies that every non-null value passes all filters. That is
        // what makes the stored extremes valid for the filtered rows as well.
        const auto rows = exact_rows(t);
        if (!rows) return false;
        const BoundPart& bp = _parts[t.part];
        const auto dropping = dropping_sources(bp);
        for (size_t k = 0; k < aggs.size(); ++k) {
            const auto& a = aggs[k];
            if (a.kind == ScanAggKind::Count && a.column.empty()) {
                out.counts[k] = *rows;
                continue;
            }
            // The statistics used here hold null counts and extremes but no sums, so a single Sum
            // forces the whole row group to be decoded.
            if (a.kind == ScanAggKind::Sum) return false;
            const Lineage lin = lineage(bp, end, a.column);
            if (!lin.exact) return false;
            // Rows dropped for another column's nulls might hold this column's extremes.
            bool others_clean = true;
            for (const auto& s : dropping) {
                if (s == lin.source) continue;
                const auto nc = source_null_count(bp, t.group, s);
                others_clean = others_clean && nc && *nc == 0;
            }
            if (!others_clean) return false;
            const auto nc = source_null_count(bp, t.group, lin.source);
            if (!nc) return false;
            if (a.kind == ScanAggKind::Count) {
                const bool dropped_by_self = std::find(dropping.begin(), dropping.end(), lin.source) != dropping.end();
                // The count must not subtract the nulls twice. With 100 rows and 7 nulls, a column
                // that is itself filtered has rows at 93 already; an unfiltered one has rows at
                // 100 and subtracts the 7 here.
                out.counts[k] = dropped_by_self ? *rows : *rows - *nc;
                continue;
            }
            if (*nc >= t.rows) continue;  // only nulls: no extreme here
            const Field* f = find_field(bp.before[end], a.column);
            if (!f || !int_like(f->type.id)) return false;  // float statistics leave NaN out
            const auto b = bounds(bp, t.group, lin);
            if (!b) return false;
            out.extremes[k].value = a.kind == ScanAggKind::Min ? b->first : b->second;
            out.extremes[k].set = true;
        }
        return true;
    };

    detail::run_ordered(
        n, n, workers(),
        [&](size_t i) {
            check_cancel();
            Partial p;
            p.extremes.resize(aggs.size());
            p.counts.assign(aggs.size(), 0);
            if (from_statistics(_tasks[i], p)) {
                ++from_stats;
                partials[i] = std::move(p);
                return;
            }
            // from_statistics may have filled in some aggregates before it gave up, so the partial
            // result is reset before the decoded batch is used.
            p.extremes.assign(aggs.size(), {});
            p.counts.assign(aggs.size(), 0);
            p.sums.assign(aggs.size(), 0.0);
            const FramePtr b = decode(_tasks[i]);
            ++decoded;
            rows_decoded += _tasks[i].rows;
            for (size_t k = 0; k < aggs.size(); ++k) {
                const auto& a = aggs[k];
                if (a.kind == ScanAggKind::Count) {
                    p.counts[k] = a.column.empty() ? b->height() : b->height() - b->column(a.column).null_count();
                    continue;
                }
                if (a.kind == ScanAggKind::Sum) {
                    p.sums[k] = pairwise_sum(b->column(a.column));
                    continue;
                }
                const Column& c = b->column(a.column);
                const Scalar v = a.kind == ScanAggKind::Min ? min(c) : max(c);
                // The minimum or maximum of a batch without values is null and leaves the extreme
                // unset, so it can't displace a value from another group.
                if (!v.is_null()) p.extremes[k] = {v, true};
            }
            partials[i] = std::move(p);
        },
        [&](size_t i) {
            for (size_t k = 0; k < aggs.size(); ++k) {
                if (aggs[k].kind == ScanAggKind::Count) counts[k] += partials[i].counts[k];
                else if (aggs[k].kind == ScanAggKind::Sum) sums[k] += partials[i].sums.empty() ? 0.0 : partials[i].sums[k];
                else if (partials[i].extremes[k].set)
                    combine_extreme(extremes[k], partials[i].extremes[k].value, aggs[k].kind == ScanAggKind::Max);
            }
        });
    _report.decoded = decoded;
    _report.rows_decoded = rows_decoded;
    _report.from_statistics = from_stats;
    if (_options.report) *_options.report = _report;

    std::vector<Column> cols;
    for (size_t k = 0; k < aggs.size(); ++k) {
        const auto& a = aggs[k];
        if (a.kind == ScanAggKind::Count) {
            cols.push_back(Column::from_int64(a.output, {counts[k]}));
            continue;
        }
        if (a.kind == ScanAggKind::Sum) {
            cols.push_back(Column::from_float64(a.output, {sums[k]}));
            continue;
        }
        // If no value was found in any group, the result is a null of the type that the column has
        // in the output, not an untyped one.
        const Field* f = find_field(_plan.output, a.column);
        Column c = extremes[k].set ? scalar_column(extremes[k].value) : Column::nulls(a.output, f->type, 1);
        cols.push_back(c.renamed(a.output));
    }
    return Frame::make(std::move(cols));
}

namespace {
// What a streamed aggregation's threads may hold of decoded row groups at once.
constexpr int64_t STREAMED_BYTES = 128LL << 20;
}  // namespace

// Each task folds its batch into an aggregator of its own, and the partial aggregators are merged
// in source order. Only the partial results, not the decoded rows, wait for their turn.
FramePtr Executor::group_by_time(const std::string& time_column, const Interval& every,
                                 const std::vector<Aggregation>& aggs) {
    std::vector<std::string> needed{time_column};
    for (const auto& a : aggs) needed.push_back(a.column);
    bind(needed);
    plan_tasks();
    const size_t n = _tasks.size();
    // The batches carry only the columns read; the aggregator needs just those.
    Schema schema;
    // Taken from the output schema, so these are the types after all steps, matching the batches
    // that decode returns.
    for (const auto& f : _plan.output)
        if (std::find(needed.begin(), needed.end(), f.name) != needed.end()) schema.push_back(f);
    TimeWindowAggregator total(schema, time_column, every, aggs);
    std::vector<std::optional<TimeWindowAggregator>> partials(n);
    std::atomic<int64_t> decoded{0}, rows_decoded{0};
    // Each thread holds one decoded row group while it folds it, so the threads are as many as
    // STREAMED_BYTES of the largest row group allow: with one thread a core a file of ten large
    // row groups would otherwise be decoded whole at once, beside the copy already loaded.
    int64_t row_bytes = 0, largest = 0;
    // An estimate that counts at least 8 bytes per value, so narrow types such as booleans are
    // weighed as if they were 8 bytes wide.
    for (const auto& f : schema) row_bytes += std::max(f.type.value_width(), 8);
    for (const auto& t : _tasks) largest = std::max(largest, t.rows);
    const int64_t fit = std::max<int64_t>(1, STREAMED_BYTES / std::max<int64_t>(1, largest * row_bytes));
    const int w = int(std::min<int64_t>(workers(), fit - 1));
    detail::run_ordered(
        n, size_t(w) + 2, w,
        [&](size_t i) {
            const FramePtr b = decode(_tasks[i]);
            ++decoded;
            rows_decoded += _tasks[i].rows;
            // A separate aggregator for each task means that folding needs no lock; the decoded
            // batch is released when this job returns.
            TimeWindowAggregator part(schema, time_column, every, aggs);
            part.add(*b);
            partials[i].emplace(std::move(part));
        },
        [&](size_t i) {
            total.merge(std::move(*partials[i]));
            // Frees the partial result as soon as it is merged, so that memory doesn't build up
            // over many row groups.
            partials[i].reset();
        });
    _report.decoded = decoded;
    _report.rows_decoded = rows_decoded;
    if (_options.report) *_options.report = _report;
    return total.finish();
}

}  // namespace tessaro::frame::detail
