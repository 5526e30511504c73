// Stand-in until the Parquet reader lands: opening a file fails with a clear error.
// TODO(frame): delete this file when merging the reader.
#include "platform/base/error.h"
#include "platform/frame/parquet.h"

namespace tessaro::frame::parquet {

std::shared_ptr<Reader> Reader::open(const std::string& path) {
    throw Error(path + ": chưa có bộ đọc Parquet");
}

}  // namespace tessaro::frame::parquet

namespace tessaro::frame::parquet {

FramePtr read_file(const std::string& path, const std::vector<std::string>&) {
    throw Error(path + ": chưa có bộ đọc Parquet");
}

void write_file(const Frame&, const std::string& path, const WriteOptions&) {
    throw Error(path + ": chưa có bộ ghi Parquet");
}

}  // namespace tessaro::frame::parquet
