/*
 * Builds frames and derives new ones from them. The deriving methods assemble a list of columns
 * and pass it to `Frame::make`, which checks that names are unique and lengths equal before a
 * frame exists. Because of that, they leave duplicate names and mismatched lengths to `make` and
 * check only what it cannot see, such as a missing column.
 */
#include "platform/frame/frame.h"

#include "platform/base/error.h"

#include <unordered_set>

namespace tessaro::frame {

FramePtr Frame::make(std::vector<Column> columns) {
    // The constructor is private, which rules out `std::make_shared` here.
    std::shared_ptr<Frame> f(new Frame());
    // A replay step makes a frame of ten columns on every new bar: a few names are compared
    // directly, without building a set.
    constexpr size_t FEW_COLUMNS = 16;
    std::unordered_set<std::string> seen;
    // For more than 16 columns this records the name as it tests it, so it must run exactly once
    // per index; a second call would report the column as its own duplicate.
    const auto seen_before = [&](size_t i) {
        if (columns.size() > FEW_COLUMNS) return !seen.insert(columns[i].name()).second;
        for (size_t j = 0; j < i; ++j)
            if (columns[j].name() == columns[i].name()) return true;
        return false;
    };
    for (size_t i = 0; i < columns.size(); ++i) {
        if (seen_before(i)) throw Error("Tên cột trùng: " + columns[i].name());
        if (i > 0 && columns[i].size() != columns[0].size())
            throw Error("Cột " + columns[i].name() + " có " + std::to_string(columns[i].size()) + " dòng, khác " +
                        std::to_string(columns[0].size()));
    }
    // The height must be read before the columns are moved away. A frame without columns has
    // height 0.
    f->_height = columns.empty() ? 0 : columns[0].size();
    f->_columns = std::move(columns);
    return f;
}

FramePtr Frame::empty(const Schema& schema) {
    std::vector<Column> cols;
    cols.reserve(schema.size());
    for (const auto& field : schema) cols.push_back(Column::nulls(field.name, field.type, 0));
    return make(std::move(cols));
}

std::vector<std::string> Frame::names() const {
    std::vector<std::string> out;
    out.reserve(_columns.size());
    for (const auto& c : _columns) out.push_back(c.name());
    return out;
}

Schema Frame::schema() const {
    Schema out;
    out.reserve(_columns.size());
    for (const auto& c : _columns) out.push_back({c.name(), c.type()});
    return out;
}

const Column* Frame::find(std::string_view name) const {
    // The pointer returned leads into this frame's own column list, so it is valid only while the
    // frame lives.
    for (const auto& c : _columns)
        if (c.name() == name) return &c;
    return nullptr;
}

const Column& Frame::column(std::string_view name) const {
    if (const Column* c = find(name)) return *c;
    throw Error("Không có cột: " + std::string(name));
}

FramePtr Frame::select(const std::vector<std::string>& names) const {
    std::vector<Column> cols;
    cols.reserve(names.size());
    // The result follows the order of `names`. A missing name fails in `column`, a repeated one in
    // `make`.
    for (const auto& n : names) cols.push_back(column(n));
    return make(std::move(cols));
}

FramePtr Frame::slice(int64_t offset, int64_t length) const {
    std::vector<Column> cols;
    cols.reserve(_columns.size());
    for (const auto& c : _columns) cols.push_back(c.slice(offset, length));
    return make(std::move(cols));
}

FramePtr Frame::take(std::span<const int64_t> indices) const {
    std::vector<Column> cols;
    cols.reserve(_columns.size());
    for (const auto& c : _columns) cols.push_back(c.take(indices));
    return make(std::move(cols));
}

FramePtr Frame::filter(std::span<const uint8_t> mask) const {
    // One mask byte per row, nonzero to keep it. The kept row numbers are collected in ascending
    // order, so `take` preserves the row order.
    if (int64_t(mask.size()) != _height) throw Error("Mặt nạ lọc khác số dòng của bảng");
    std::vector<int64_t> indices;
    indices.reserve(size_t(_height));
    for (int64_t i = 0; i < _height; ++i)
        if (mask[size_t(i)]) indices.push_back(i);
    return take(indices);
}

FramePtr Frame::with_column(Column column) const {
    std::vector<Column> cols = _columns;
    for (auto& c : cols) {
        // The name is compared before `column` is moved from. A column whose length differs from
        // the others fails in `make`, though as the only column it may have any length.
        if (c.name() == column.name()) {
            c = std::move(column);
            return make(std::move(cols));
        }
    }
    cols.push_back(std::move(column));
    return make(std::move(cols));
}

FramePtr Frame::rename(const std::vector<std::pair<std::string, std::string>>& renames) const {
    std::vector<Column> cols = _columns;
    // Pairs apply in turn, each to the names left by the one before: a to b, then b to c, turns a
    // single column a into c. Duplicates are checked only on the final names.
    for (const auto& [from, to] : renames) {
        bool found = false;
        for (auto& c : cols) {
            if (c.name() == from) {
                c = c.renamed(to);
                found = true;
                break;
            }
        }
        if (!found) throw Error("Không có cột: " + from);
    }
    return make(std::move(cols));
}

FramePtr Frame::drop(const std::vector<std::string>& names) const {
    std::vector<Column> cols;
    for (const auto& c : _columns) {
        bool dropped = false;
        // A name that matches no column is ignored, unlike in `select` and `rename`.
        for (const auto& n : names) dropped = dropped || c.name() == n;
        if (!dropped) cols.push_back(c);
    }
    return make(std::move(cols));
}

}  // namespace tessaro::frame
