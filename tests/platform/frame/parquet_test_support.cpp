/*
 * Turns Parquet reads and frames into plain strings that tests can compare and print. read_error
 * gives the text a read throws, and file_error builds the text expected for the same path, so the
 * two meet in one assertion. frame_difference walks both frames column by column and reports the
 * first mismatch, using cell_text for its message and for comparing values that are not floats.
 */
#include "platform/frame/parquet_test_support.h"

#include "common/test_support.h"
#include "platform/base/error.h"
#include "platform/frame/parquet.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace tessaro::frame::test {

std::string parquet_data(const std::string& relative) { return tessaro::test::data_path_std(relative); }

// Only Error is turned into text; an exception of another type goes on to the test.
std::string read_error(const std::string& path) {
    try {
        parquet::read_file(path);
    } catch (const Error& e) {
        return e.what();
    }
    return {};
}

std::string file_error(const std::string& path, const std::string& detail) {
    return "Không đọc được file Parquet " + path + ": " + detail;
}

std::string cell_text(const Column& c, int64_t row) {
    if (c.is_null(row)) return "null";
    switch (c.type().id) {
        case TypeId::Float32:
        case TypeId::Float64: {
            char buf[64];
            // Seventeen significant digits tell any two different doubles apart; 0.1 prints as
            // 0.10000000000000001.
            std::snprintf(buf, sizeof buf, "%.17g", c.as_double(row));
            return buf;
        }
        case TypeId::Text: return std::string(c.text(row));
        case TypeId::Bool: return c.u8()[size_t(row)] ? "true" : "false";
        case TypeId::Null: return "null";
        default: return std::to_string(c.get(row).as_int64());
    }
}

std::string frame_difference(const Frame& a, const Frame& b) {
    // Schemas and heights come first because the loops below index both frames with the width and
    // height of a.
    if (a.schema() != b.schema()) return "schemas differ";
    if (a.height() != b.height())
        return "heights differ: " + std::to_string(a.height()) + " and " + std::to_string(b.height());
    for (size_t c = 0; c < a.width(); ++c) {
        const Column& x = a.column(c);
        const Column& y = b.column(c);
        for (int64_t i = 0; i < a.height(); ++i) {
            if (x.is_null(i) != y.is_null(i)) return x.name() + " row " + std::to_string(i) + ": null differs";
            if (x.is_null(i)) continue;
            bool same = true;
            if (x.type().is_float()) {
                const double u = x.as_double(i), v = y.as_double(i);
                // NaNs match whatever their bits, but otherwise the bits decide, so 0.0 and -0.0
                // differ.
                same = (std::isnan(u) && std::isnan(v)) || std::memcmp(&u, &v, sizeof u) == 0;
            } else {
                same = cell_text(x, i) == cell_text(y, i);
            }
            if (!same)
                return x.name() + " row " + std::to_string(i) + ": " + cell_text(x, i) + " != " + cell_text(y, i);
        }
    }
    return {};
}

}  // namespace tessaro::frame::test
