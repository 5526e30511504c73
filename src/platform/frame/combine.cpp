/*
 * Stacks frames and columns end to end and joins two frames on a key column. Both operations first
 * settle a common type through supertype and cast to it, so the later steps work on one physical
 * layout. Concatenation checks column names, then copies values column by column. A join turns its
 * matches into two parallel lists of row numbers, left and right, and builds the output columns
 * from those lists, with -1 on the right standing for no match.
 */
#include "platform/frame/combine.h"

#include "platform/base/error.h"
#include "platform/frame/cast.h"

#include <cstring>
#include <unordered_map>

namespace tessaro::frame {

namespace {

// Orders the types that widen into each other; -1 marks a type that takes no part. The split
// matters to supertype: ranks 0 to 2 are whole-valued, 3 and 4 are floats.
int numeric_rank(TypeId id) {
    switch (id) {
        case TypeId::Bool: return 0;
        case TypeId::Int32: return 1;
        case TypeId::Int64: return 2;
        case TypeId::Float32: return 3;
        case TypeId::Float64: return 4;
        default: return -1;
    }
}

// More units per second means a finer unit, so widening to it keeps the detail of both sides.
TimeUnit finer(TimeUnit a, TimeUnit b) { return units_per_second(a) >= units_per_second(b) ? a : b; }

// Every column must already have the physical type T, because values<T>() fails otherwise;
// concat_columns casts them beforehand. The result takes the first column's name.
template <class T>
Column concat_physical(const std::vector<Column>& cols, const DataType& type) {
    int64_t total = 0;
    bool nulls = false;
    for (const auto& c : cols) {
        total += c.size();
        nulls = nulls || c.null_count() > 0;
    }
    auto values = std::make_shared<std::vector<T>>(size_t(total));
    // The bitmap starts all valid and the loop below clears the null positions, so columns without
    // nulls need no pass over their rows.
    std::shared_ptr<Bitmap> bits = nulls ? std::make_shared<Bitmap>(bitmap_all(total, true)) : nullptr;
    int64_t at = 0;
    for (const auto& c : cols) {
        const auto v = c.values<T>();
        // An empty column yields a span with a null data pointer, which must not reach memcpy.
        // Null slots are copied along with the rest, which carries over the NaN or 0 they hold.
        if (!v.empty()) std::memcpy(values->data() + at, v.data(), v.size() * sizeof(T));
        if (bits && c.null_count() > 0)
            for (int64_t i = 0; i < c.size(); ++i)
                if (c.is_null(i)) bitmap_set(*bits, at + i, false);
        at += c.size();
    }
    return Column::from_buffer<T>(cols.front().name(), type, std::move(values), std::move(bits));
}

}  // namespace

std::optional<DataType> supertype(const DataType& a, const DataType& b) {
    if (a == b) return a;
    if (a.id == TypeId::Null) return b;
    if (b.id == TypeId::Null) return a;
    // Text is tested after Null and before the numbers, so text with Null stays text, and text
    // with a number or a date becomes text.
    if (a.id == TypeId::Text || b.id == TypeId::Text) return DataType::text();
    const int ra = numeric_rank(a.id), rb = numeric_rank(b.id);
    if (ra >= 0 && rb >= 0) {
        const int top = std::max(ra, rb);
        // Equal types have already returned, so this is a mix: Bool (0) with Int32 (1) gives a top
        // of 1 and therefore Int64, not Int32. Int32 with Float32 gives 3 and falls through to
        // Float64.
        if (top <= 2) return DataType::int64();
        return DataType::float64();
    }
    const bool ta = a.id == TypeId::Datetime || a.id == TypeId::Date;
    const bool tb = b.id == TypeId::Datetime || b.id == TypeId::Date;
    if (ta && tb) {
        // A date carries no zone to conflict with, so the date-time's unit and zone are taken as
        // they are. Two date-times must agree on the zone.
        if (a.id == TypeId::Date) return b;
        if (b.id == TypeId::Date) return a;
        if (a.time_zone != b.time_zone) return std::nullopt;
        return DataType::datetime(finer(a.unit, b.unit), a.time_zone);
    }
    return std::nullopt;
}

Column concat_columns(const std::vector<Column>& columns) {
    if (columns.empty()) throw Error("Không có cột để nối");
    DataType type = columns.front().type();
    // The type widens step by step across the columns: Int32, Float32, Text goes to Float64 and
    // then to Text. An error therefore names the type reached so far, which may differ from that
    // of the first column.
    for (const auto& c : columns) {
        const auto s = supertype(type, c.type());
        if (!s)
            throw Error("Không nối được cột " + c.name() + ": kiểu " + type.to_string() + " và " +
                        c.type().to_string());
        type = *s;
    }
    std::vector<Column> cast_cols;
    cast_cols.reserve(columns.size());
    // Casting is done only once the final type is known, so each column is converted directly from
    // its own type and not through the intermediate ones.
    for (const auto& c : columns) cast_cols.push_back(cast(c, type, CastMode::NonStrict).renamed(columns.front().name()));
    if (cast_cols.size() == 1) return cast_cols.front();
    switch (type.id) {
        case TypeId::Bool: return concat_physical<uint8_t>(cast_cols, type);
        case TypeId::Int32:
        case TypeId::Date: return concat_physical<int32_t>(cast_cols, type);
        case TypeId::Int64:
        case TypeId::Datetime: return concat_physical<int64_t>(cast_cols, type);
        case TypeId::Float32: return concat_physical<float>(cast_cols, type);
        case TypeId::Float64: return concat_physical<double>(cast_cols, type);
        case TypeId::Text: {
            TextData data;
            int64_t total = 0, bytes = 0;
            bool nulls = false;
            for (const auto& c : cast_cols) {
                total += c.size();
                bytes += c.text_bytes();
                nulls = nulls || c.null_count() > 0;
            }
            // Offsets number one more than the values, hence the extra slot.
            data.offsets.reserve(size_t(total) + 1);
            data.bytes.reserve(size_t(bytes));
            // Stays empty when there are no nulls, which from_text_data reads as all valid.
            std::vector<bool> valid;
            if (nulls) valid.reserve(size_t(total));
            for (const auto& c : cast_cols)
                for (int64_t i = 0; i < c.size(); ++i) {
                    // A null row is appended too, since every row needs its own offset to keep
                    // later rows aligned.
                    data.append(c.text(i));
                    if (nulls) valid.push_back(c.is_valid(i));
                }
            return Column::from_text_data(cast_cols.front().name(), std::move(data), valid);
        }
        // Null gives way to any other type, so this case means that all the inputs were of type
        // Null.
        case TypeId::Null: {
            int64_t total = 0;
            for (const auto& c : cast_cols) total += c.size();
            return Column::nulls(cast_cols.front().name(), type, total);
        }
    }
    return cast_cols.front();
}

FramePtr concat_vertical(const std::vector<FramePtr>& frames) {
    if (frames.empty()) return Frame::make({});
    const FramePtr& first = frames.front();
    const auto names = first->names();
    for (size_t k = 1; k < frames.size(); ++k) {
        const auto& f = frames[k];
        // Missing names are looked for first. Once all of the first frame's names are known to be
        // present, a different width means extra columns, and the inner loop finds one to report.
        // The message counts frames from 1, so k = 1 is reported as 2.
        for (const auto& n : names)
            if (!f->has_column(n))
                throw Error("Không nối được bảng: bảng thứ " + std::to_string(k + 1) + " thiếu cột " + n);
        if (f->width() != names.size())
            for (const auto& n : f->names())
                if (!first->has_column(n))
                    throw Error("Không nối được bảng: bảng thứ " + std::to_string(k + 1) + " có thêm cột " + n);
    }
    // A single frame is handed back as the same shared object, with nothing copied.
    if (frames.size() == 1) return first;
    std::vector<Column> out;
    out.reserve(names.size());
    for (const auto& n : names) {
        std::vector<Column> parts;
        parts.reserve(frames.size());
        // Looking up by name lines up frames whose columns come in different orders.
        for (const auto& f : frames) parts.push_back(f->column(n));
        out.push_back(concat_columns(parts));
    }
    return Frame::make(std::move(out));
}

namespace {

// Rows of a column by index, -1 giving a null.
Column take_nullable(const Column& c, const std::vector<int64_t>& indices, bool any_missing) {
    // Without a -1 in the list a plain take is enough.
    if (!any_missing) return c.take(indices);
    // An empty column has no row 0 to stand in for the missing rows below, so the nulls are made
    // directly.
    if (c.size() == 0) return Column::nulls(c.name(), c.type(), int64_t(indices.size()));
    // Each -1 becomes 0 so that take sees only real rows: {2, -1} is read as {2, 0}. The value
    // fetched from row 0 is a placeholder and is masked out afterwards.
    std::vector<int64_t> safe(indices);
    for (auto& i : safe)
        if (i < 0) i = 0;
    const Column taken = c.take(safe);
    std::vector<bool> valid(indices.size());
    // A result row is null for either of two reasons: no row was matched, or the matched row
    // itself holds a null.
    for (size_t k = 0; k < indices.size(); ++k) valid[k] = indices[k] >= 0 && taken.is_valid(int64_t(k));
    switch (c.type().id) {
        case TypeId::Text: {
            TextData data;
            // Writes an empty text for a null row, so that row 0's placeholder text does not end
            // up in the result.
            for (size_t k = 0; k < indices.size(); ++k) data.append(valid[k] ? taken.text(int64_t(k)) : "");
            return Column::from_text_data(c.name(), std::move(data), valid);
        }
        case TypeId::Null: return Column::nulls(c.name(), c.type(), int64_t(indices.size()));
        default: {
            // Same values, new validity (null slots already hold NaN or zero after the cast below).
            auto bits = std::make_shared<Bitmap>(bitmap_all(int64_t(indices.size()), false));
            for (size_t k = 0; k < indices.size(); ++k)
                if (valid[k]) bitmap_set(*bits, int64_t(k), true);
            // The argument serves only to pass the value type; its value is not used.
            auto with_bits = [&](auto tag) {
                using T = decltype(tag);
                // Copied because the buffer of a column is shared and read-only, while the null
                // slots have to be rewritten.
                auto values = std::make_shared<std::vector<T>>(taken.values<T>().begin(), taken.values<T>().end());
                for (size_t k = 0; k < indices.size(); ++k) {
                    // Resets the slots filled from row 0 to NaN or zero, which from_buffer expects
                    // of its caller for floats.
                    if (valid[k]) continue;
                    if constexpr (std::is_floating_point_v<T>) (*values)[k] = std::numeric_limits<T>::quiet_NaN();
                    else (*values)[k] = T{};
                }
                return Column::from_buffer<T>(c.name(), c.type(), std::move(values), bits);
            };
            switch (c.type().id) {
                case TypeId::Bool: return with_bits(uint8_t{});
                case TypeId::Int32:
                case TypeId::Date: return with_bits(int32_t{});
                case TypeId::Int64:
                case TypeId::Datetime: return with_bits(int64_t{});
                case TypeId::Float32: return with_bits(float{});
                default: return with_bits(double{});
            }
        }
    }
}

// A hashable key of row i of a column cast to the join's key type (text keys by their bytes).
struct KeyReader {
    // Held by reference, so the column must outlive the reader.
    const Column& c;
    std::string key(int64_t i) const {
        if (c.type().id == TypeId::Text) return std::string(c.text(i));
        std::string out(8, '\0');
        if (c.type().is_float()) {
            double d = c.as_double(i);
            if (d == 0.0) d = 0.0;  // -0.0 matches 0.0
            std::memcpy(out.data(), &d, 8);
        } else {
            const auto v = int64_t(c.as_double(i));
            std::memcpy(out.data(), &v, 8);
        }
        return out;
    }
};

// Widens the whole-number, boolean and time types to one key type, so a single map serves them
// all. Types outside the listed cases are read as int64_t, so text and float columns must not be
// passed.
int64_t int_key(const Column& c, int64_t i) {
    switch (c.type().id) {
        case TypeId::Bool: return c.u8()[size_t(i)];
        case TypeId::Int32:
        case TypeId::Date: return c.i32()[size_t(i)];
        default: return c.i64()[size_t(i)];
    }
}

}  // namespace

// Indexes the right rows by key, then looks up the left rows in order, which gives the result its
// left order.
FramePtr join(const FramePtr& left, const FramePtr& right, const std::string& on, JoinType how) {
    const Column& lk_raw = left->column(on);
    const Column& rk_raw = right->column(on);
    const auto key_type = supertype(lk_raw.type(), rk_raw.type());
    if (!key_type)
        throw Error("Không nối được theo cột " + on + ": kiểu " + lk_raw.type().to_string() + " và " +
                    rk_raw.type().to_string());
    // Both keys are brought to one type so that equal values give equal map keys, such as an Int32
    // 5 and an Int64 5. The cast copies are used for matching only; the output takes the key
    // column from the left frame in its own type.
    const Column lk = cast(lk_raw, *key_type);
    const Column rk = cast(rk_raw, *key_type);

    std::vector<int64_t> li, ri;
    li.reserve(size_t(left->height()));
    // Sized for one match per left row; several matches per row make the lists grow.
    ri.reserve(size_t(left->height()));
    bool any_missing = false;
    auto add_rows = [&](int64_t l, const std::vector<int64_t>* matches) {
        if (matches) {
            // li and ri grow together, so position k in both describes output row k. Left row 3
            // with matches {0, 5} adds 3, 3 to li and 0, 5 to ri.
            for (int64_t r : *matches) {
                li.push_back(l);
                ri.push_back(r);
            }
        } else if (how == JoinType::Left) {
            li.push_back(l);
            ri.push_back(-1);
            any_missing = true;
        }
    };
    const bool integer_keys = key_type->is_integer() || key_type->id == TypeId::Bool ||
                              key_type->id == TypeId::Datetime || key_type->id == TypeId::Date;
    if (integer_keys) {
        std::unordered_map<int64_t, std::vector<int64_t>> index;
        // Right rows are visited in ascending order, so each match list is already in right order.
        // Null keys are left out of the index.
        for (int64_t r = 0; r < rk.size(); ++r)
            if (rk.is_valid(r)) index[int_key(rk, r)].push_back(r);
        for (int64_t l = 0; l < lk.size(); ++l) {
            // Stays null both for a null key and for a key not found, so a left join keeps both
            // kinds of row and an inner join drops both.
            const std::vector<int64_t>* m = nullptr;
            if (lk.is_valid(l)) {
                const auto it = index.find(int_key(lk, l));
                if (it != index.end()) m = &it->second;
            }
            add_rows(l, m);
        }
    } else {
        // Text and float keys go through byte strings, so they match when their bytes are equal.
        std::unordered_map<std::string, std::vector<int64_t>> index;
        const KeyReader rr{rk}, lr{lk};
        for (int64_t r = 0; r < rk.size(); ++r)
            if (rk.is_valid(r)) index[rr.key(r)].push_back(r);
        for (int64_t l = 0; l < lk.size(); ++l) {
            const std::vector<int64_t>* m = nullptr;
            if (lk.is_valid(l)) {
                const auto it = index.find(lr.key(l));
                if (it != index.end()) m = &it->second;
            }
            add_rows(l, m);
        }
    }

    std::vector<Column> cols;
    // li holds real left rows only, so a plain take is enough here, unlike for the right columns.
    for (const auto& c : left->columns()) cols.push_back(c.take(li));
    for (const auto& c : right->columns()) {
        if (c.name() == on) continue;
        Column taken = take_nullable(c, ri, any_missing);
        if (left->has_column(c.name())) taken = taken.renamed(c.name() + "_right");
        cols.push_back(std::move(taken));
    }
    return Frame::make(std::move(cols));
}

}  // namespace tessaro::frame
