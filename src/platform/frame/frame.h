#pragma once
// An immutable table of named, ordered, typed columns of equal length. Frames are shared as
// FramePtr (std::shared_ptr<const Frame>); every operation returns a new frame (or the same one
// when nothing changes) and never changes a frame in place.

#include "platform/frame/column.h"

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tessaro::frame {

class Frame;
using FramePtr = std::shared_ptr<const Frame>;

struct Field {
    std::string name;
    DataType type;
    bool operator==(const Field&) const = default;
};
using Schema = std::vector<Field>;

class Frame {
public:
    // Fails with tessaro::Error when lengths differ or a name repeats.
    static FramePtr make(std::vector<Column> columns);
    // A frame with the schema's columns and no rows.
    static FramePtr empty(const Schema& schema);

    int64_t height() const { return _height; }
    size_t width() const { return _columns.size(); }
    bool is_empty() const { return _height == 0; }
    const std::vector<Column>& columns() const { return _columns; }
    std::vector<std::string> names() const;
    Schema schema() const;

    const Column* find(std::string_view name) const;
    bool has_column(std::string_view name) const { return find(name) != nullptr; }
    // Fails with tessaro::Error ("Không có cột: <name>").
    const Column& column(std::string_view name) const;
    const Column& column(size_t index) const { return _columns.at(index); }

    FramePtr select(const std::vector<std::string>& names) const;
    FramePtr slice(int64_t offset, int64_t length) const;
    FramePtr take(std::span<const int64_t> indices) const;
    FramePtr filter(std::span<const uint8_t> mask) const;
    // Replaces the column of the same name in its place, or appends it.
    FramePtr with_column(Column column) const;
    FramePtr rename(const std::vector<std::pair<std::string, std::string>>& renames) const;
    FramePtr drop(const std::vector<std::string>& names) const;

private:
    Frame() = default;
    std::vector<Column> _columns;
    int64_t _height = 0;
};

}  // namespace tessaro::frame
