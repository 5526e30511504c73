/*
 * Turns the order or equality of a column's values into a verdict, a count or a list of row
 * indices, which the frame functions pass to take. visit_values picks the physical type once per
 * call, and less_value, equal_value and value_key give sorting, run counting and hashing the same
 * notion of equal numbers. Order tests, run counts and whole-number extremes go over numeric
 * columns without nulls in ranges on the thread pool; the other loops run on the calling thread.
 * No state outlives a call, and sort_by and the keep-last functions may return the very frame they
 * were given when no row would move or drop out.
 */
#include "platform/frame/ops.h"

#include "platform/base/error.h"
#include "platform/frame/thread_pool.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <numeric>
#include <string_view>
#include <unordered_set>

namespace tessaro::frame {

namespace {

// Calls fn(values_span) with the column's physical values, or fn_text() for text.
template <class Fn, class TextFn>
auto visit_values(const Column& c, Fn&& fn, TextFn&& fn_text) {
    // The return type is deduced from these returns, so fn must give the same type for each value
    // type and fn_text must match it. That is why callbacks that only fill captured variables
    // still end in return 0.
    switch (c.type().id) {
        case TypeId::Bool: return fn(c.values<uint8_t>());
        case TypeId::Int32:
        case TypeId::Date: return fn(c.values<int32_t>());
        case TypeId::Int64:
        case TypeId::Datetime: return fn(c.values<int64_t>());
        case TypeId::Float32: return fn(c.values<float>());
        case TypeId::Float64: return fn(c.values<double>());
        case TypeId::Text: return fn_text();
        case TypeId::Null: break;
    }
    // A column of type Null arrives as an empty int64_t span, so the span's length is no
    // substitute for the row count; callers take that from c.size().
    return fn(std::span<const int64_t>{});
}

// Total order on values: NaN after every number.
template <class T>
bool less_value(T a, T b) {
    // A plain < is false both ways between NaN and any number, which would make NaN equivalent to
    // all of them and break the strict weak ordering std::stable_sort requires. Here (1, NaN)
    // gives true, while (NaN, 1) and (NaN, NaN) give false.
    if constexpr (std::is_floating_point_v<T>) {
        if (std::isnan(a)) return false;
        if (std::isnan(b)) return true;
    }
    return a < b;
}

// Holds exactly when less_value is false both ways, so the runs found in sorted data are the
// groups the sort put together.
template <class T>
bool equal_value(T a, T b) {
    if constexpr (std::is_floating_point_v<T>) {
        if (std::isnan(a) && std::isnan(b)) return true;
    }
    return a == b;
}

// Hashable key of a numeric value: NaNs fold into one, -0.0 equals 0.0.
template <class T>
uint64_t value_key(T v) {
    if constexpr (std::is_floating_point_v<T>) {
        if (std::isnan(v)) return 0x7ff8000000000000ull;
        double d = double(v);
        // Not a no-op: -0.0 compares equal to 0.0, so the assignment replaces its sign bit before
        // the bits are copied. Without it the two zeros would count as two keys.
        if (d == 0.0) d = 0.0;
        uint64_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        return bits;
    } else {
        // Sign extension to 64 bits keeps different values different, so the size of a set of
        // these keys is an exact count, not an estimate.
        return uint64_t(int64_t(v));
    }
}

// Below this many values a pass runs on the calling thread alone; a range of a parallel pass
// looks at the other ranges' verdict every BLOCK_VALUES values.
constexpr int64_t PARALLEL_MIN_VALUES = int64_t(1) << 18;
constexpr int64_t BLOCK_VALUES = int64_t(1) << 14;

// Whether no neighbouring pair (values[i], values[i + 1]) is out of the order; in ranges on the
// pool, each stopping once any range found such a pair.
template <class T>
bool pairs_in_order(std::span<const T> values, bool descending) {
    // Ranges are cut over pairs, not values: the range [begin, end) also reads values[end]. With
    // five values, the ranges [0, 2) and [2, 4) both read values[2], so the pair across the cut is
    // tested too.
    const int64_t pairs = int64_t(values.size()) - 1;
    std::atomic<bool> in_order{true};
    detail::parallel_ranges(pairs, PARALLEL_MIN_VALUES, [&](int64_t begin, int64_t end) {
        // The relaxed load is enough because the flag only ever goes from true to false and guards
        // no other data; a range that sees it late merely tests some more pairs.
        for (int64_t at = begin; at < end && in_order.load(std::memory_order_relaxed); at += BLOCK_VALUES) {
            const int64_t stop = std::min(end, at + BLOCK_VALUES);
            for (int64_t i = at; i < stop; ++i) {
                const T a = values[size_t(i)], b = values[size_t(i + 1)];
                if (descending ? less_value(a, b) : less_value(b, a)) {
                    in_order = false;
                    return;
                }
            }
        }
    });
    return in_order;
}

// The number of runs of equal values when the values ascend; none when they do not.
template <class T>
std::optional<int64_t> ascending_runs(std::span<const T> values) {
    // Needs at least one value, since the result is the number of changes plus one. For 3, 3, 5,
    // 7, 7 there are four pairs and two changes, hence three runs; callers deal with the empty
    // column first.
    const int64_t pairs = int64_t(values.size()) - 1;
    std::atomic<bool> ascending{true};
    std::atomic<int64_t> changes{0};
    detail::parallel_ranges(pairs, PARALLEL_MIN_VALUES, [&](int64_t begin, int64_t end) {
        int64_t own = 0;
        for (int64_t at = begin; at < end && ascending.load(std::memory_order_relaxed); at += BLOCK_VALUES) {
            const int64_t stop = std::min(end, at + BLOCK_VALUES);
            bool ok = true;
            for (int64_t i = at; i < stop; ++i) {
                const T a = values[size_t(i)], b = values[size_t(i + 1)];
                // The block runs to its end even after a bad pair, which keeps the inner loop free
                // of exits; the verdict is looked at once per block.
                ok = ok && !less_value(b, a);
                own += equal_value(a, b) ? 0 : 1;
            }
            if (!ok) {
                ascending = false;
                return;
            }
        }
        // Each range adds its own count once at the end, so the shared counter is not touched for
        // every pair. A range that stops early adds nothing, which does no harm because the result
        // is then none.
        changes += own;
    });
    if (!ascending) return std::nullopt;
    return changes + 1;
}

}  // namespace

bool is_sorted(const Column& c, bool descending) {
    const int64_t n = c.size();
    if (n < 2) return true;
    const bool nulls = c.null_count() > 0;
    // Judges one neighbouring pair from the validity of both rows and both comparisons. Validity
    // decides first, so whatever was compared in a null's slot does not matter: ascending, null,
    // null, 1 passes and 1, null fails.
    auto cmp_ok = [&](auto prev_valid, auto cur_valid, auto less_prev_cur, auto less_cur_prev) {
        // Nulls are smallest.
        if (!descending) {
            if (!prev_valid) return true;
            if (!cur_valid) return false;
            return !less_cur_prev;
        }
        if (!cur_valid) return true;
        if (!prev_valid) return false;
        return !less_prev_cur;
    };
    return visit_values(
        c,
        [&](auto values) {
            using T = std::remove_cv_t<typename decltype(values)::element_type>;
            if (!nulls) return pairs_in_order<T>(values, descending);
            for (int64_t i = 1; i < n; ++i) {
                const T a = values[size_t(i - 1)], b = values[size_t(i)];
                if (!cmp_ok(c.is_valid(i - 1), c.is_valid(i), less_value(a, b), less_value(b, a))) return false;
            }
            return true;
        },
        [&]() {
            for (int64_t i = 1; i < n; ++i) {
                const auto a = c.text(i - 1), b = c.text(i);
                if (!cmp_ok(c.is_valid(i - 1), c.is_valid(i), a < b, b < a)) return false;
            }
            return true;
        });
}

int64_t n_unique(const Column& c) {
    const int64_t n = c.size();
    if (n == 0) return 0;
    const bool has_null = c.null_count() > 0;
    // Every row is null here, and the nulls together count as one value.
    if (c.type().id == TypeId::Null) return 1;
    return visit_values(
        c,
        [&](auto values) -> int64_t {
            // Ascending input without nulls: runs counted in the same pass as the order test, no
            // hashing; the first value out of order hands the column to the hash count.
            if (!has_null) {
                using T = std::remove_cv_t<typename decltype(values)::element_type>;
                if (const auto runs = ascending_runs<T>(values)) return *runs;
            }
            std::unordered_set<uint64_t> seen;
            seen.reserve(size_t(n));
            for (int64_t i = 0; i < n; ++i)
                if (c.is_valid(i)) seen.insert(value_key(values[size_t(i)]));
            // Nulls never enter the set and are added once: 2, null, 2, 5, null gives two keys
            // plus one, so 3.
            return int64_t(seen.size()) + (has_null ? 1 : 0);
        },
        [&]() -> int64_t {
            // The set holds views, not copies, so the text they point to must stay in place until
            // the count is taken.
            std::unordered_set<std::string_view> seen;
            seen.reserve(size_t(n));
            for (int64_t i = 0; i < n; ++i)
                if (c.is_valid(i)) seen.insert(c.text(i));
            return int64_t(seen.size()) + (has_null ? 1 : 0);
        });
}

std::optional<int64_t> ascending_distinct(const Column& c) {
    const int64_t n = c.size();
    // Must come before ascending_runs, whose changes plus one would not give 0 for a column
    // without values.
    if (n == 0) return 0;
    if (c.null_count() > 0 || c.type().id == TypeId::Null) return std::nullopt;
    return visit_values(
        c,
        [&](auto values) -> std::optional<int64_t> {
            using T = std::remove_cv_t<typename decltype(values)::element_type>;
            return ascending_runs<T>(values);
        },
        []() -> std::optional<int64_t> { return std::nullopt; });
}

namespace {

Scalar extreme(const Column& c, bool want_max) {
    Scalar out{c.type(), std::monostate{}};
    const int64_t n = c.size();
    // Covers both the empty column and the one with only nulls; past this point at least one valid
    // row exists.
    if (n == c.null_count()) return out;
    int64_t best = -1;
    visit_values(
        c,
        [&](auto values) {
            using T = std::remove_cv_t<typename decltype(values)::element_type>;
            if constexpr (!std::is_floating_point_v<T>) {
                if (c.null_count() == 0) {
                    // Whole numbers without nulls: a plain reduction, no index to carry along,
                    // range by range on the pool.
                    std::mutex mutex;
                    // Seeding with the first value is harmless although a range reads it again,
                    // since taking a minimum or maximum twice over the same value changes nothing.
                    T v = values[0];
                    detail::parallel_ranges(n, PARALLEL_MIN_VALUES, [&](int64_t begin, int64_t end) {
                        T own = values[size_t(begin)];
                        if (want_max)
                            for (int64_t i = begin + 1; i < end; ++i) own = std::max(own, values[size_t(i)]);
                        else
                            for (int64_t i = begin + 1; i < end; ++i) own = std::min(own, values[size_t(i)]);
                        // Ranges finish on different threads and merge into the shared v; each
                        // takes the lock once, after its own loop.
                        std::lock_guard lock(mutex);
                        v = want_max ? std::max(v, own) : std::min(v, own);
                    });
                    if (c.type().id == TypeId::Bool) out.value = v != 0;
                    else out.value = int64_t(v);
                    // best stays -1 on this path, so the c.get(best) at the end does not overwrite
                    // the value just stored.
                    return 0;
                }
            }
            for (int64_t i = 0; i < n; ++i) {
                if (!c.is_valid(i)) continue;
                if constexpr (std::is_floating_point_v<T>) {
                    // Like the usual engines: NaN is skipped unless every value is NaN.
                    if (std::isnan(values[size_t(i)])) continue;
                }
                // The comparison is strict, so among equal values the first row stays the best.
                if (best < 0 || (want_max ? less_value(values[size_t(best)], values[size_t(i)])
                                          : less_value(values[size_t(i)], values[size_t(best)])))
                    best = i;
            }
            // Reached with no best only when each valid value is NaN; the first of them is then
            // the result. For NaN, 2, 5 the loop above already chose row 1 as the minimum.
            if (best < 0) {
                for (int64_t i = 0; i < n; ++i)
                    if (c.is_valid(i)) {
                        best = i;
                        break;
                    }
            }
            return 0;
        },
        [&]() {
            for (int64_t i = 0; i < n; ++i) {
                if (!c.is_valid(i)) continue;
                if (best < 0 || (want_max ? c.text(best) < c.text(i) : c.text(i) < c.text(best))) best = i;
            }
            return 0;
        });
    if (best >= 0) out = c.get(best);
    return out;
}

}  // namespace

Scalar min(const Column& c) { return extreme(c, false); }
Scalar max(const Column& c) { return extreme(c, true); }

std::vector<int64_t> arg_sort(const Column& c, bool descending) {
    const int64_t n = c.size();
    std::vector<int64_t> order(static_cast<size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    // Sorted input gets the identity order without paying for the sort, which is also what a
    // stable sort would give for it.
    if (n < 2 || is_sorted(c, descending)) return order;
    const bool nulls = c.null_count() > 0;
    visit_values(
        c,
        [&](auto values) {
            auto less = [&](int64_t a, int64_t b) {
                if (nulls) {
                    const bool va = c.is_valid(a), vb = c.is_valid(b);
                    if (!va || !vb) return !va && vb;  // nulls first either way
                }
                // Descending swaps the arguments instead of negating the result: equal values must
                // compare false both ways, or the comparator would be invalid and ties would lose
                // their order. Descending, 1, 2, 2 gives the rows 1, 2, 0.
                return descending ? less_value(values[size_t(b)], values[size_t(a)])
                                  : less_value(values[size_t(a)], values[size_t(b)]);
            };
            std::stable_sort(order.begin(), order.end(), less);
            return 0;
        },
        [&]() {
            auto less = [&](int64_t a, int64_t b) {
                if (nulls) {
                    const bool va = c.is_valid(a), vb = c.is_valid(b);
                    if (!va || !vb) return !va && vb;
                }
                return descending ? c.text(b) < c.text(a) : c.text(a) < c.text(b);
            };
            std::stable_sort(order.begin(), order.end(), less);
            return 0;
        });
    return order;
}

FramePtr sort_by(const FramePtr& frame, const std::string& column, bool descending) {
    const Column& key = frame->column(column);
    if (is_sorted(key, descending)) return frame;
    const auto order = arg_sort(key, descending);
    return frame->take(order);
}

namespace {

// Marks in `keep` the last row of each key, `key(i)` giving the key of row i; the nulls count as
// one key.
template <class Key, class KeyOf>
void mark_last_rows(const Column& c, std::vector<uint8_t>& keep, KeyOf&& key) {
    const int64_t n = c.size();
    std::unordered_set<Key> seen;
    seen.reserve(size_t(n));
    bool null_seen = false;
    // Going from the bottom up, the first time a key is met is its last row, and insert reports
    // that through second. Keys 7, 8, 7 mark rows 2 and 1, and row 0 is refused.
    for (int64_t i = n - 1; i >= 0; --i) {
        if (!c.is_valid(i)) {
            if (!null_seen) keep[size_t(i)] = 1;
            null_seen = true;
            continue;
        }
        if (seen.insert(key(i)).second) keep[size_t(i)] = 1;
    }
}

// Indices of the last row of each key value, in the frame's order.
std::vector<int64_t> last_rows_in_order(const Column& c) {
    const int64_t n = c.size();
    // Rows are found from last to first, so they are flagged here and collected in a forward pass,
    // which gives ascending indices without a sort.
    std::vector<uint8_t> keep(size_t(n), 0);
    visit_values(
        c,
        [&](auto values) {
            mark_last_rows<uint64_t>(c, keep, [&](int64_t i) { return value_key(values[size_t(i)]); });
            return 0;
        },
        [&]() {
            mark_last_rows<std::string_view>(c, keep, [&](int64_t i) { return c.text(i); });
            return 0;
        });
    std::vector<int64_t> out;
    for (int64_t i = 0; i < n; ++i)
        if (keep[size_t(i)]) out.push_back(i);
    return out;
}

// For rows in `order` (sorted by key), the last of each run of equal keys; `equal(a, b)` compares
// the values of two valid rows.
template <class Equal>
std::vector<int64_t> last_of_runs(const Column& c, const std::vector<int64_t>& order, Equal&& equal) {
    std::vector<int64_t> out;
    const size_t n = order.size();
    out.reserve(n);
    for (size_t k = 0; k < n; ++k) {
        if (k + 1 < n) {
            const int64_t a = order[k], b = order[k + 1];
            const bool va = c.is_valid(a), vb = c.is_valid(b);
            // The next row has the same key and comes later in the order, so it takes this row's
            // place. Values are compared only when both rows are valid; two nulls count as equal.
            // Keys 4, 4, 9 in rows 0 to 2 leave rows 1 and 2.
            if ((!va && !vb) || (va && vb && equal(a, b))) continue;
        }
        out.push_back(order[k]);
    }
    return out;
}

std::vector<int64_t> last_of_runs(const Column& c, const std::vector<int64_t>& order) {
    return visit_values(
        c,
        [&](auto values) {
            return last_of_runs(c, order,
                                [&](int64_t a, int64_t b) { return equal_value(values[size_t(a)], values[size_t(b)]); });
        },
        [&]() { return last_of_runs(c, order, [&](int64_t a, int64_t b) { return c.text(a) == c.text(b); }); });
}

}  // namespace

FramePtr unique_keep_last(const FramePtr& frame, const std::string& key, KeepOrder order) {
    const Column& c = frame->column(key);
    if (order == KeepOrder::Maintain) {
        const auto rows = last_rows_in_order(c);
        // As many kept rows as the frame has means no key repeats, and these rows are already in
        // frame order, so a copy would be identical.
        if (int64_t(rows.size()) == frame->height()) return frame;
        return frame->take(rows);
    }
    const auto sorted = arg_sort(c);  // stable: equal keys keep frame order, the last is the latest row
    const auto rows = last_of_runs(c, sorted);
    // No shortcut for equal counts here: with keys 3, 1 nothing is dropped, yet the rows must
    // still change places. Keys 5, 1, 5, 1 sort to rows 1, 3, 0, 2 and leave 3, 2, where Maintain
    // gives 2, 3.
    return frame->take(rows);
}

FramePtr dedupe_sorted_keep_last(const FramePtr& frame, const std::string& key) {
    const Column& c = frame->column(key);
    // The identity order stands in for a sort, so only neighbouring rows are compared and the
    // sorting is taken on trust: keys 1, 2, 1 would keep all three rows.
    std::vector<int64_t> identity(size_t(c.size()));
    std::iota(identity.begin(), identity.end(), 0);
    const auto rows = last_of_runs(c, identity);
    if (int64_t(rows.size()) == frame->height()) return frame;
    return frame->take(rows);
}

}  // namespace tessaro::frame
