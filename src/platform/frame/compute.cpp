/*
 * Rounds numbers and columns, sums columns with pairwise addition, hands out values as float64
 * arrays and estimates the memory a frame takes. Nulls need care throughout, because float columns
 * store them as NaN: rounding passes the NaN through and restores the validity flags, while
 * summing replaces nulls with 0.
 */
#include "platform/frame/compute.h"

#include "platform/base/error.h"
#include "platform/base/number_format.h"

#include <cmath>

namespace tessaro::frame {

namespace {

constexpr int MAX_DECIMALS = 15;

}  // namespace

double round_half_even(double x, int decimals) {
    // NaN and infinities come back before the range check on decimals, so null slots of a float
    // column pass through unchanged.
    if (!std::isfinite(x)) return x;
    if (decimals < 0 || decimals > MAX_DECIMALS) throw Error("Số chữ số thập phân không hợp lệ: " + std::to_string(decimals));
    return round_to_places(x, decimals);  // by the exact decimal value of the double
}

Column round(const Column& c, int decimals) {
    // Checked here as well, so that a bad count also fails for integer columns, empty columns and
    // columns holding only NaN.
    if (decimals < 0 || decimals > MAX_DECIMALS) throw Error("Số chữ số thập phân không hợp lệ: " + std::to_string(decimals));
    const TypeId id = c.type().id;
    if (c.type().is_integer()) return c;
    if (id != TypeId::Float64 && id != TypeId::Float32)
        throw Error("Không làm tròn được cột " + c.name() + " kiểu " + c.type().to_string());
    std::shared_ptr<const Bitmap> bits;
    // Left empty when the column has no nulls, which the factories take as all valid.
    std::vector<bool> valid;
    if (c.null_count() > 0) {
        valid.resize(size_t(c.size()));
        for (int64_t i = 0; i < c.size(); ++i) valid[size_t(i)] = c.is_valid(i);
    }
    if (id == TypeId::Float32) {
        const auto v = c.f32();
        std::vector<float> out(v.size());
        // Rounding is done in double and the result narrowed to the nearest float.
        for (size_t i = 0; i < v.size(); ++i) out[i] = float(round_half_even(double(v[i]), decimals));
        return Column::from_float32(c.name(), std::move(out), valid);
    }
    const auto v = c.f64();
    std::vector<double> out(v.size());
    for (size_t i = 0; i < v.size(); ++i) out[i] = round_half_even(v[i], decimals);
    return Column::from_float64(c.name(), std::move(out), valid);
}

namespace {

constexpr size_t PAIRWISE_BLOCK = 128;
// Must be a power of two for the folding in block_sum to reach every lane, and must divide the
// block size for the lanes to get equal shares (128 / 8 = 16 values each).
constexpr size_t PAIRWISE_LANES = 8;

// One block: eight running sums side by side, then folded in halves (lane k takes lane k + half).
double block_sum(const double* v) {
    double lanes[PAIRWISE_LANES] = {};
    for (size_t i = 0; i < PAIRWISE_BLOCK; ++i) lanes[i % PAIRWISE_LANES] += v[i];
    for (size_t half = PAIRWISE_LANES / 2; half > 0; half /= 2)
        for (size_t k = 0; k < half; ++k) lanes[k] += lanes[k + half];
    return lanes[0];
}

// Needs at least one block, since zero would never reach the end of the recursion. An odd count
// splits unevenly: 5 blocks become 2 and 3.
double blocks_sum(const double* v, size_t blocks) {
    if (blocks == 1) return block_sum(v);
    const size_t half = blocks / 2;
    return blocks_sum(v, half) + blocks_sum(v + half * PAIRWISE_BLOCK, blocks - half);
}

// Whole blocks pairwise, the values after the last whole block in order.
double pairwise(const double* v, size_t n) {
    // For n = 300 this gives 2 blocks covering 256 values, and the remaining 44 are added one by
    // one.
    const size_t blocks = n / PAIRWISE_BLOCK;
    const double head = blocks > 0 ? blocks_sum(v, blocks) : 0.0;
    double tail = 0.0;
    for (size_t i = blocks * PAIRWISE_BLOCK; i < n; ++i) tail += v[i];
    return head + tail;
}

}  // namespace

double pairwise_sum(const Column& c) {
    if (!c.type().is_numeric() && c.type().id != TypeId::Bool)
        throw Error("Không tính tổng được cột " + c.name() + " kiểu " + c.type().to_string());
    // Sums the buffer in place. With nulls present this would not do, as one NaN slot would make
    // the whole sum NaN.
    if (c.type().id == TypeId::Float64 && c.null_count() == 0) return pairwise(c.f64().data(), size_t(c.size()));
    std::vector<double> values(size_t(c.size()));
    // Nulls add nothing, so an empty or all-null column sums to 0.
    for (int64_t i = 0; i < c.size(); ++i) values[size_t(i)] = c.is_valid(i) ? c.as_double(i) : 0.0;
    return pairwise(values.data(), values.size());
}

SharedArray<double> as_float64_array(const Column& c) {
    // Shares the column's buffer without copying; the returned array keeps it alive after the
    // column is gone.
    if (c.type().id == TypeId::Float64) return c.shared_values<double>();
    return c.to_float64().shared_values<double>();
}

int64_t estimate_dataframe_size(const FramePtr& frame) {
    if (!frame || frame->height() == 0) return 0;
    const int64_t rows = frame->height();
    int64_t total = 0;
    for (const auto& c : frame->columns()) {
        // Text counts its bytes plus 8 per row for the offsets: 1000 rows with 5000 bytes give
        // 13000, and a validity bitmap adds 125.
        if (c.type().id == TypeId::Text) total += c.text_bytes() + 8 * rows;
        else total += rows * c.type().value_width();
        if (c.has_validity()) total += (rows + 7) / 8;
    }
    return total;
}

}  // namespace tessaro::frame
