#pragma once
// Memory for decoded values: not zero-filled (the decoders write every slot).

#include "platform/frame/column.h"
#include "platform/frame/memory_p.h"
#include "platform/frame/parquet_thrift_p.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace tessaro::frame::parquet::detail {

using frame::detail::allocate_uninitialized;

// Values of one column chunk: in memory of its own that grows as values arrive, or in a slice
// of a caller's buffer (several row groups decoded side by side into one column).
template <class T>
class ValueBuffer {
public:
    explicit ValueBuffer(int64_t reserve) { grow(std::max<int64_t>(reserve, 1)); }
    ValueBuffer(T* slice, int64_t capacity) : _data(slice), _capacity(capacity), _external(true) {}

    // Room for `n` more values, which the caller then writes.
    T* append(int64_t n) {
        if (n > _capacity - _size) {
            if (_external) corrupt("các giá trị giải mã vượt quá số dòng của nhóm dòng");
            grow(std::max(_capacity * 2, _size + n));
        }
        T* at = _data + _size;
        _size += n;
        return at;
    }
    void push_back(T v) { *append(1) = v; }
    // Capacity for `rows` values (where nulls are spread out), keeping the size.
    void reserve(int64_t rows) {
        if (rows > _capacity) {
            if (_external) corrupt("các giá trị giải mã vượt quá số dòng của nhóm dòng");
            grow(rows);
        }
    }
    T* data() const { return _data; }
    int64_t size() const { return _size; }
    void set_size(int64_t n) { _size = n; }
    bool external() const { return _external; }
    SharedArray<T> shared() const { return SharedArray<T>{_owner, _data, _size}; }

private:
    void grow(int64_t capacity) {
        auto owner = allocate_uninitialized(size_t(capacity) * sizeof(T));
        T* data = static_cast<T*>(owner.get());
        if (_size > 0) std::memcpy(data, _data, size_t(_size) * sizeof(T));
        _owner = std::move(owner);
        _data = data;
        _capacity = capacity;
    }

    std::shared_ptr<void> _owner;
    T* _data = nullptr;
    int64_t _size = 0;
    int64_t _capacity = 0;
    bool _external = false;
};

}  // namespace tessaro::frame::parquet::detail
