#pragma once
// Random access to the bytes of a Parquet file: a file read with positioned reads (safe from
// several threads at once, nothing read that is not asked for) or bytes already in memory.

#include "platform/frame/parquet.h"

#include <cstdint>
#include <memory>
#include <string>

namespace tessaro::frame::parquet::detail {

class Source {
public:
    virtual ~Source() = default;
    virtual int64_t size() const = 0;
    // Reads exactly `n` bytes at `offset` (inside the file); fails with tessaro::Error.
    virtual void read(int64_t offset, size_t n, uint8_t* out) const = 0;
};

// Opens the file; fails with tessaro::Error naming it.
std::shared_ptr<const Source> open_file_source(const std::string& path);
std::shared_ptr<const Source> memory_source(std::string bytes);

// A reader over any source; `name` is the file name used in error texts.
std::shared_ptr<Reader> open_reader(std::shared_ptr<const Source> source, const std::string& name);

}  // namespace tessaro::frame::parquet::detail
