/*
 * Converts columns between types and parses text into times. Public casts go through cast_impl,
 * which settles the trivial cases and then hands over to time_cast, numeric_cast or text_cast by
 * the source type. Those mostly feed a small per-value function to convert_values or
 * convert_to_text, which handle nulls and record failing rows; large time columns without nulls
 * take parallel loops instead. A failed value becomes null, and the list of failed rows decides
 * whether the caller hears of it: strict casts throw for the first one, others pass in no list or
 * return it.
 */
#include "platform/frame/cast.h"

#include "platform/base/error.h"
#include "platform/frame/calendar.h"
#include "platform/frame/memory_p.h"
#include "platform/frame/thread_pool.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>

namespace tessaro::frame {

namespace {

bool is_time_type(TypeId id) { return id == TypeId::Datetime || id == TypeId::Date; }

// Builds a numeric column value by value: convert(i, out) returns false for a value that cannot
// be converted, which then becomes null and is listed as failed.
template <class Out, class Fn>
Column convert_values(const Column& in, const DataType& to, std::vector<int64_t>* failed, Fn&& convert) {
    const int64_t n = in.size();
    auto values = std::make_shared<std::vector<Out>>(static_cast<size_t>(n));
    std::shared_ptr<Bitmap> bits;
    auto mark_null = [&](int64_t i) {
        // The bitmap is made at the first null, with every row valid, so a column without nulls
        // carries none.
        if (!bits) bits = std::make_shared<Bitmap>(bitmap_all(n, true));
        bitmap_set(*bits, i, false);
        // Float columns hold NaN under a null; other types keep the zero the vector was filled
        // with.
        if constexpr (std::is_floating_point_v<Out>) (*values)[size_t(i)] = std::numeric_limits<Out>::quiet_NaN();
    };
    const bool has_nulls = in.null_count() > 0;
    for (int64_t i = 0; i < n; ++i) {
        // A null in the input stays null and is not a failure, so convert never sees it.
        if (has_nulls && in.is_null(i)) {
            mark_null(i);
            continue;
        }
        Out out{};
        if (convert(i, out)) {
            (*values)[size_t(i)] = out;
        } else {
            mark_null(i);
            // Rows are visited in order, so the list is ascending and its first entry is the first
            // failing row.
            if (failed) failed->push_back(i);
        }
    }
    return Column::from_buffer<Out>(in.name(), to, std::move(values), std::move(bits));
}

// The text counterpart of convert_values: one buffer is reused for all rows, and convert appends
// to it.
template <class Fn>
Column convert_to_text(const Column& in, std::vector<int64_t>* failed, Fn&& convert) {
    const int64_t n = in.size();
    TextData data;
    data.offsets.reserve(size_t(n) + 1);
    std::vector<bool> valid;
    std::string buffer;
    for (int64_t i = 0; i < n; ++i) {
        buffer.clear();
        bool ok = in.is_valid(i);
        if (ok) {
            ok = convert(i, buffer);
            if (!ok && failed) failed->push_back(i);
        }
        if (!ok) {
            // Stays empty as long as every row is valid; the first null marks all rows valid
            // before clearing its own.
            if (valid.empty()) valid.assign(size_t(n), true);
            valid[size_t(i)] = false;
            // A failed conversion may have left part of a text behind. The null row still appends
            // an empty text, so that the offsets stay in step with the rows.
            buffer.clear();
        }
        data.append(buffer);
    }
    return Column::from_text_data(in.name(), std::move(data), valid);
}

bool parse_int64(std::string_view s, int64_t& out) {
    // from_chars accepts a minus sign but no plus, so a plus is taken off first; a lone "+" then
    // fails as empty.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return false;
    const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    // The whole text must be used up: "12a" and " 12" fail, and so does a number beyond 64 bits.
    return ec == std::errc() && ptr == s.data() + s.size();
}

bool parse_double(std::string_view s, double& out) {
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty() || s.front() == '+') return false;
    const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    if (ec == std::errc::result_out_of_range) {
        // Overflow and underflow read as the nearest value, as strtod gives it.
        out = std::strtod(std::string(s).c_str(), nullptr);
        // Even out of range, the text must end with the number: "1e400" reads as infinity,
        // "1e400x" fails.
        return ptr == s.data() + s.size();
    }
    return ec == std::errc() && ptr == s.data() + s.size();
}

// Accepts only the words true and false, in any letter case; "1" or "yes" fails. The second
// argument of eq has to be lower case.
bool parse_bool(std::string_view s, uint8_t& out) {
    auto eq = [](std::string_view a, std::string_view b) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (char(std::tolower(static_cast<unsigned char>(a[i]))) != b[i]) return false;
        return true;
    };
    if (eq(s, "true")) {
        out = 1;
        return true;
    }
    if (eq(s, "false")) {
        out = 0;
        return true;
    }
    return false;
}

void append_double(std::string& out, double v) {
    if (std::isnan(v)) {
        out += "NaN";
        return;
    }
    if (std::isinf(v)) {
        out += v > 0 ? "inf" : "-inf";
        return;
    }
    char buf[32];
    // Without a precision, to_chars writes the shortest text that reads back to the same double.
    const auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, v);
    std::string_view text(buf, size_t(ptr - buf));
    out += text;
    // Keeps floats recognisable as floats: 3 is written "3.0", while "2.5" and "1e+20" stay as
    // they are.
    if (text.find_first_of(".eE") == std::string_view::npos) out += ".0";
}

// Value of a count in `from` units expressed in `to` units: floored towards the past when
// coarser, false when a finer unit overflows.
bool convert_unit(int64_t v, TimeUnit from, TimeUnit to, int64_t& out) {
    const int64_t a = units_per_second(from), b = units_per_second(to);
    if (a == b) {
        out = v;
        return true;
    }
    if (a > b) {
        // Floors instead of cutting toward zero, so -1 ms in seconds is -1, not 0, and times
        // before 1970 behave like later ones.
        out = floor_div(v, a / b);
        return true;
    }
    return !__builtin_mul_overflow(v, b / a, &out);
}

// v must be below 100, or the first character is no digit.
void append_two(std::string& out, unsigned v) {
    out += char('0' + v / 10);
    out += char('0' + v % 10);
}

void append_date(std::string& out, int64_t days) {
    int y = 0;
    unsigned m = 0, d = 0;
    civil_from_days(days, y, m, d);
    // Sixteen bytes hold the longest int, the hyphen and the terminator.
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-", y);
    out += buf;
    append_two(out, m);
    out += '-';
    append_two(out, d);
}

void append_datetime(std::string& out, int64_t count, TimeUnit unit) {
    const int64_t per_second = units_per_second(unit);
    const int64_t per_day = per_second * 86400;
    // Floor division keeps rest between 0 and one day, also before 1970: -1 s is day -1 with rest
    // 86399, written "1969-12-31 23:59:59".
    const int64_t days = floor_div(count, per_day);
    const int64_t rest = count - days * per_day;
    append_date(out, days);
    const int64_t secs = rest / per_second;
    const int64_t frac = rest % per_second;
    out += ' ';
    append_two(out, unsigned(secs / 3600));
    out += ':';
    append_two(out, unsigned(secs / 60 % 60));
    out += ':';
    append_two(out, unsigned(secs % 60));
    // Whole seconds get no fraction. Otherwise it is padded to the full width of the unit, so 5 ms
    // is ".005" and not ".5".
    if (frac != 0) {
        const int width = unit == TimeUnit::Nanoseconds ? 9 : unit == TimeUnit::Microseconds ? 6 : 3;
        char buf[32];
        std::snprintf(buf, sizeof buf, ".%0*lld", width, static_cast<long long>(frac));
        out += buf;
    }
}

// Numbers to a whole-number type: floats cut toward zero, a value outside the type's range (or
// NaN) failing.
template <class Out, class In>
Column integer_cast(const Column& c, std::span<const In> v, const DataType& to, std::vector<int64_t>* failed) {
    return convert_values<Out>(c, to, failed, [&](int64_t i, Out& out) {
        const In x = v[size_t(i)];
        if constexpr (std::is_floating_point_v<In>) {
            constexpr double LOW = double(std::numeric_limits<Out>::min());  // -2^31 or -2^63, exact
            // The largest 64-bit integer has no exact double, but 2^63 does, so the upper bound is
            // -LOW, exclusive. NaN fails both comparisons, and the negated test rejects it.
            if (!(x >= LOW && x < -LOW)) return false;
        } else if constexpr (sizeof(In) > sizeof(Out)) {
            // Needed only when the type gets narrower; a wider or equal target holds every value
            // of the source types used here.
            if (x < In(std::numeric_limits<Out>::min()) || x > In(std::numeric_limits<Out>::max())) return false;
        }
        out = Out(x);
        return true;
    });
}

// Handles every source that is stored as plain numbers, including the day counts of a Date column.
// The target type alone picks the conversion.
template <class In>
Column numeric_cast(const Column& c, std::span<const In> v, const DataType& to, std::vector<int64_t>* failed) {
    switch (to.id) {
        case TypeId::Bool:
            return convert_values<uint8_t>(c, to, failed, [&](int64_t i, uint8_t& out) {
                if constexpr (std::is_floating_point_v<In>) {
                    // NaN is neither true nor false and fails; any other non-zero value, an
                    // infinity too, is true.
                    if (std::isnan(v[size_t(i)])) return false;
                }
                out = v[size_t(i)] != In(0) ? 1 : 0;
                return true;
            });
        case TypeId::Int32:
        // A number becomes a time without scaling: it is taken as a count of days here, and for
        // Datetime as a count in the target's unit.
        case TypeId::Date: return integer_cast<int32_t>(c, v, to, failed);
        case TypeId::Int64:
        case TypeId::Datetime: return integer_cast<int64_t>(c, v, to, failed);
        case TypeId::Float32:
            return convert_values<float>(c, to, failed, [&](int64_t i, float& out) {
                // Lost precision is no failure: the integer 16777217 becomes 16777216.
                out = float(v[size_t(i)]);
                return true;
            });
        case TypeId::Float64:
            return convert_values<double>(c, to, failed, [&](int64_t i, double& out) {
                out = double(v[size_t(i)]);
                return true;
            });
        case TypeId::Text:
            return convert_to_text(c, failed, [&](int64_t i, std::string& out) {
                if constexpr (std::is_floating_point_v<In>) {
                    // A 32-bit float is widened first and shows its exact neighbourhood: 0.1 is
                    // written "0.10000000149011612".
                    append_double(out, double(v[size_t(i)]));
                } else if constexpr (std::is_same_v<In, uint8_t>) {
                    out += v[size_t(i)] ? "true" : "false";
                } else {
                    out += std::to_string(v[size_t(i)]);
                }
                return true;
            });
        case TypeId::Null: break;
    }
    throw Error("Không chuyển được cột " + c.name() + " từ " + c.type().to_string() + " sang " + to.to_string());
}

// Below this many values a cast runs on the calling thread alone.
constexpr int64_t PARALLEL_MIN_VALUES = int64_t(1) << 18;

// A column of c's length whose values fill(out, begin, end) writes, range by range on the pool;
// none when a range reports a failure. The memory is not zero-filled first, so each page is
// touched once, by the thread that fills it.
template <class Fill>
std::optional<Column> filled_int64(const Column& c, const DataType& to, Fill&& fill) {
    const int64_t n = c.size();
    // Room for at least one value, so an empty column does not ask for a block of size zero. As
    // the memory is uninitialized, fill must write every slot of its range unless it reports a
    // failure.
    auto owner = detail::allocate_uninitialized(size_t(std::max<int64_t>(n, 1)) * sizeof(int64_t));
    auto* out = static_cast<int64_t*>(owner.get());
    // Ranges may fail at the same time on several threads. The flag only ever goes from true to
    // false, so their order does not matter.
    std::atomic<bool> ok{true};
    detail::parallel_ranges(n, PARALLEL_MIN_VALUES, [&](int64_t begin, int64_t end) {
        if (!fill(out, begin, end)) ok = false;
    });
    if (!ok) return std::nullopt;
    return Column::from_shared_array<int64_t>(c.name(), to, SharedArray<int64_t>{owner, out, n});
}

// Whether every value times `factor` stays in range, range by range on the pool.
bool scales_without_overflow(std::span<const int64_t> v, int64_t factor) {
    // Both divisions cut toward zero, so v * factor fits exactly when lo <= v <= hi. With a factor
    // of 1000, hi is 9223372036854775. The factor must be positive.
    const int64_t hi = INT64_MAX / factor, lo = INT64_MIN / factor;
    std::atomic<bool> ok{true};
    detail::parallel_ranges(int64_t(v.size()), PARALLEL_MIN_VALUES, [&](int64_t begin, int64_t end) {
        // Each range collects its result in a local flag and touches the shared one at most once.
        bool own = true;
        for (int64_t i = begin; i < end; ++i) own &= v[size_t(i)] <= hi && v[size_t(i)] >= lo;
        if (!own) ok = false;
    });
    return ok;
}

// Expects a Datetime or Date column, as cast_impl makes sure; whatever is not Datetime is read as
// 32-bit days.
Column time_cast(const Column& c, const DataType& to, std::vector<int64_t>* failed) {
    const DataType& from = c.type();
    if (from.id == TypeId::Datetime) {
        const auto v = c.i64();
        switch (to.id) {
            case TypeId::Datetime: {
                const int64_t a = units_per_second(from.unit), b = units_per_second(to.unit);
                // Going to a coarser unit cannot overflow, so this path has no failures to report.
                if (c.null_count() == 0 && a > b) {
                    // The common case of whole tick columns: a tight loop without null checks.
                    const int64_t f = a / b;
                    return *filled_int64(c, to, [&](int64_t* o, int64_t begin, int64_t end) {
                        for (int64_t i = begin; i < end; ++i) {
                            const int64_t q = v[size_t(i)] / f;
                            // The same floor as floor_div for a positive divisor: -1500 ms gives q
                            // -1 and remainder -500, hence -2 s.
                            o[i] = q - ((v[size_t(i)] % f) < 0 ? 1 : 0);
                        }
                        return true;
                    });
                }
                if (c.null_count() == 0 && a < b) {
                    // Finer units: a tight loop too, left for the general one only on an overflow.
                    const int64_t f = b / a;
                    auto finer = filled_int64(c, to, [&](int64_t* o, int64_t begin, int64_t end) {
                        bool overflow = false;
                        // Overflows are gathered without leaving the loop; the wrapped results do
                        // no harm, because the whole buffer is then dropped.
                        for (int64_t i = begin; i < end; ++i) overflow |= __builtin_mul_overflow(v[size_t(i)], f, &o[i]);
                        return !overflow;
                    });
                    // After an overflow the general loop below starts again from the source and
                    // finds out which rows fail.
                    if (finer) return std::move(*finer);
                }
                return convert_values<int64_t>(c, to, failed, [&](int64_t i, int64_t& out) {
                    return convert_unit(v[size_t(i)], from.unit, to.unit, out);
                });
            }
            case TypeId::Date: {
                const int64_t per_day = units_per_second(from.unit) * 86400;
                return convert_values<int32_t>(c, to, failed, [&](int64_t i, int32_t& out) {
                    // Floored as well, so any time on 1969-12-31 is day -1.
                    out = int32_t(floor_div(v[size_t(i)], per_day));
                    return true;
                });
            }
            case TypeId::Int64:
                return convert_values<int64_t>(c, to, failed, [&](int64_t i, int64_t& out) {
                    // Gives the raw count in the column's own unit, not seconds.
                    out = v[size_t(i)];
                    return true;
                });
            case TypeId::Text:
                return convert_to_text(c, failed, [&](int64_t i, std::string& out) {
                    // The count is written as it stands; the column's time zone is neither applied
                    // nor shown.
                    append_datetime(out, v[size_t(i)], from.unit);
                    return true;
                });
            default: break;
        }
    } else {  // Date
        const auto v = c.i32();
        switch (to.id) {
            case TypeId::Datetime: {
                const int64_t per_day = units_per_second(to.unit) * 86400;
                return convert_values<int64_t>(c, to, failed, [&](int64_t i, int64_t& out) {
                    // Fine units reach less far than 32-bit days: in nanoseconds, days more than
                    // about 106,751 away from 1970 overflow and fail.
                    return !__builtin_mul_overflow(int64_t(v[size_t(i)]), per_day, &out);
                });
            }
            case TypeId::Int32:
            case TypeId::Int64: return numeric_cast<int32_t>(c, v, to, failed);
            case TypeId::Text:
                return convert_to_text(c, failed, [&](int64_t i, std::string& out) {
                    append_date(out, v[size_t(i)]);
                    return true;
                });
            default: break;
        }
    }
    throw Error("Không chuyển được cột " + c.name() + " từ " + from.to_string() + " sang " + to.to_string());
}

// Texts are parsed as they are, without trimming blanks. Time targets do not arrive here, since
// can_cast refuses them; parse_datetime reads those.
Column text_cast(const Column& c, const DataType& to, std::vector<int64_t>* failed) {
    switch (to.id) {
        case TypeId::Bool:
            return convert_values<uint8_t>(c, to, failed,
                                           [&](int64_t i, uint8_t& out) { return parse_bool(c.text(i), out); });
        case TypeId::Int32:
            return convert_values<int32_t>(c, to, failed, [&](int64_t i, int32_t& out) {
                int64_t v = 0;
                // Parsed in 64 bits and then checked, so "3000000000" is a failure and not a
                // wrapped number.
                if (!parse_int64(c.text(i), v) || v < INT32_MIN || v > INT32_MAX) return false;
                out = int32_t(v);
                return true;
            });
        case TypeId::Int64:
            return convert_values<int64_t>(c, to, failed,
                                           [&](int64_t i, int64_t& out) { return parse_int64(c.text(i), out); });
        case TypeId::Float32:
            return convert_values<float>(c, to, failed, [&](int64_t i, float& out) {
                double v = 0;
                if (!parse_double(c.text(i), v)) return false;
                out = float(v);
                return true;
            });
        case TypeId::Float64:
            return convert_values<double>(c, to, failed,
                                          [&](int64_t i, double& out) { return parse_double(c.text(i), out); });
        default: break;
    }
    throw Error("Không chuyển được cột " + c.name() + " từ " + c.type().to_string() + " sang " + to.to_string());
}

Column cast_impl(const Column& c, const DataType& to, std::vector<int64_t>* failed) {
    const DataType& from = c.type();
    // The order of these checks matters: equal types need no work, and an all-null column has no
    // case in the switch below, so it must be answered before.
    if (from == to) return c;
    if (!can_cast(from, to))
        throw Error("Không chuyển được cột " + c.name() + " từ " + from.to_string() + " sang " + to.to_string());
    if (from.id == TypeId::Null) return Column::nulls(c.name(), to, c.size());
    // Only the zone differs: the values are the same instants.
    if (from.id == TypeId::Datetime && to.id == TypeId::Datetime && from.unit == to.unit) return c.reinterpreted(to);
    // Taken out before the switch, which covers only the plain types.
    if (is_time_type(from.id)) return time_cast(c, to, failed);
    switch (from.id) {
        case TypeId::Bool: return numeric_cast<uint8_t>(c, c.u8(), to, failed);
        case TypeId::Int32: return numeric_cast<int32_t>(c, c.i32(), to, failed);
        case TypeId::Int64: return numeric_cast<int64_t>(c, c.i64(), to, failed);
        case TypeId::Float32: return numeric_cast<float>(c, c.f32(), to, failed);
        case TypeId::Float64: return numeric_cast<double>(c, c.f64(), to, failed);
        case TypeId::Text: return text_cast(c, to, failed);
        default: break;
    }
    throw Error("Không chuyển được cột " + c.name() + " từ " + from.to_string() + " sang " + to.to_string());
}

// target is any wording for the goal: a type name from cast, a list of formats from
// parse_datetime.
[[noreturn]] void throw_cast_failure(const Column& c, int64_t row, const std::string& target) {
    throw Error("Không chuyển được giá trị \"" + value_text(c, row) + "\" của cột " + c.name() + " sang " + target);
}

}  // namespace

// Judges by the types alone; single values may still fail, such as the text "abc" to Int64.
bool can_cast(const DataType& from, const DataType& to) {
    if (from == to || from.id == TypeId::Null) return true;
    switch (to.id) {
        case TypeId::Null: return false;
        case TypeId::Text: return true;
        case TypeId::Bool:
        case TypeId::Float32:
        case TypeId::Float64: return !is_time_type(from.id);
        case TypeId::Int32:
        case TypeId::Int64: return true;
        case TypeId::Datetime:
        // Text needs formats to become a time, which parse_datetime takes; plain numbers are
        // accepted as raw counts.
        case TypeId::Date: return from.id != TypeId::Text && from.id != TypeId::Bool;
    }
    return false;
}

Column cast(const Column& column, const DataType& to, CastMode mode) {
    // Without a list, failed values become null and nobody is told.
    if (mode == CastMode::NonStrict) return cast_impl(column, to, nullptr);
    std::vector<int64_t> failed;
    Column out = cast_impl(column, to, &failed);
    // The whole column is converted before the error is thrown, and only the first failing row is
    // named.
    if (!failed.empty()) throw_cast_failure(column, failed.front(), to.to_string());
    return out;
}

// Avoids a second buffer by multiplying the counts where they lie. Whenever a condition is not
// met, the frame comes back unchanged, so the caller has to look at the column's unit to learn
// what happened.
FramePtr refine_time_unit_in_place(FramePtr frame, const std::string& name, TimeUnit unit) {
    // The caller must move its pointer in: a copy kept outside raises the count to 2, and nothing
    // is done.
    if (!frame || frame.use_count() != 1) return frame;
    const Column* c = frame->find(name);
    if (!c || c->type().id != TypeId::Datetime || !c->type().time_zone.empty() || c->null_count() > 0) return frame;
    const int64_t from = units_per_second(c->type().unit), to = units_per_second(unit);
    // Only a finer unit will do, as it is a plain multiplication; a coarser one would lose digits.
    if (to <= from) return frame;
    const SharedArray<int64_t> values = c->shared_values<int64_t>();
    // Held by the column and this copy alone: no other column, frame or slice sees the values.
    if (!values.owner || values.owner.use_count() != 2) return frame;
    const int64_t factor = to / from;
    // All values are checked before the first is written, since an overflow found halfway would
    // leave counts in two units in one column.
    if (!scales_without_overflow(c->i64(), factor)) return frame;
    // The values are no const objects (a decoder's buffer, a vector's elements): only their
    // holders see them as const.
    auto* v = const_cast<int64_t*>(values.data);
    detail::parallel_ranges(values.size, PARALLEL_MIN_VALUES, [&](int64_t begin, int64_t end) {
        // Ranges do not overlap, so the threads need no lock.
        for (int64_t i = begin; i < end; ++i) v[i] *= factor;
    });
    // The new column shares the memory just rewritten and only names its new unit. c points into
    // the old frame, so that frame may be released only after this.
    Column refined = Column::from_shared_array<int64_t>(c->name(), DataType::datetime(unit), values);
    FramePtr out = frame->with_column(std::move(refined));
    frame.reset();  // the old frame, whose column now holds the new unit's counts, goes unseen
    return out;
}

// Failing rows become null and are appended to failed_rows in ascending order; entries already
// there stay.
Column cast_collecting_failures(const Column& column, const DataType& to, std::vector<int64_t>& failed_rows) {
    return cast_impl(column, to, &failed_rows);
}

namespace {

// Parses every value; returns the first row that fits no format (or -1), stopping there when
// `stop_at_failure`.
int64_t parse_into(const Column& text, const std::vector<TimeFormat>& formats, TimeUnit unit, bool stop_at_failure,
                   std::optional<Column>& result) {
    if (text.type().id != TypeId::Text)
        throw Error("Cột " + text.name() + " có kiểu " + text.type().to_string() + ", không phải văn bản");
    int64_t first_failure = -1;
    // No failure list is passed, because first_failure is tracked here. Null rows never reach this
    // function and do not count as failures.
    Column out = convert_values<int64_t>(text, DataType::datetime(unit), nullptr, [&](int64_t i, int64_t& value) {
        // convert_values cannot be stopped midway, so after the first failure the remaining rows
        // are given up without parsing.
        if (stop_at_failure && first_failure >= 0) return false;
        const std::string_view s = text.text(i);
        for (const auto& f : formats) {
            int64_t micros = 0;
            // Formats are tried in the given order and the first fit wins. A value too large for
            // the unit counts as no fit, and the next format gets its turn.
            if (f.parse(s, micros) && convert_unit(micros, TimeUnit::Microseconds, unit, value)) return true;
        }
        if (first_failure < 0) first_failure = i;
        return false;
    });
    // After an early stop the rows behind the failure were never parsed, so that column is not
    // handed out.
    if (first_failure < 0 || !stop_at_failure) result = std::move(out);
    return first_failure;
}

}  // namespace

Column parse_datetime(const Column& text, const std::vector<TimeFormat>& formats, TimeUnit unit, CastMode mode) {
    std::optional<Column> out;
    const int64_t failure = parse_into(text, formats, unit, mode == CastMode::Strict, out);
    if (failure >= 0 && mode == CastMode::Strict) {
        std::string names;
        // Builds a list such as "a", "b" for the message.
        for (const auto& f : formats) names += (names.empty() ? "\"" : ", \"") + f.pattern() + "\"";
        throw_cast_failure(text, failure, "thời gian theo định dạng " + names);
    }
    // out is set here: a strict run with a failure has thrown above, and every other run fills it.
    return std::move(*out);
}

// For trying out formats: a single row that fits none gives an empty result instead of an error.
std::optional<Column> try_parse_datetime(const Column& text, const std::vector<TimeFormat>& formats, TimeUnit unit) {
    std::optional<Column> out;
    parse_into(text, formats, unit, true, out);
    return out;
}

// Uses the same helpers as the casts to Text, so a value in a message reads as it would in a
// converted column.
std::string value_text(const Column& c, int64_t row) {
    if (c.is_null(row)) return "null";
    std::string out;
    switch (c.type().id) {
        case TypeId::Text: return std::string(c.text(row));
        case TypeId::Bool: return c.u8()[size_t(row)] ? "true" : "false";
        case TypeId::Int32: return std::to_string(c.i32()[size_t(row)]);
        case TypeId::Int64: return std::to_string(c.i64()[size_t(row)]);
        case TypeId::Float32: append_double(out, double(c.f32()[size_t(row)])); return out;
        case TypeId::Float64: append_double(out, c.f64()[size_t(row)]); return out;
        case TypeId::Datetime: append_datetime(out, c.i64()[size_t(row)], c.type().unit); return out;
        case TypeId::Date: append_date(out, c.i32()[size_t(row)]); return out;
        case TypeId::Null: break;
    }
    return "null";
}

}  // namespace tessaro::frame
