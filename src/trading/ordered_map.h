#pragma once
// A small map that keeps its keys in insertion order: the asset table, the display rates and the
// unknown keys of records are walked in the order they were built or read. Replacing the value
// of a key keeps the key's place. Lookups are linear; these maps hold a handful of entries.

#include <algorithm>
#include <stdexcept>
#include <utility>
#include <vector>

namespace tessaro {

template <class K, class V>
class OrderedMap {
public:
    using value_type = std::pair<K, V>;
    using iterator = typename std::vector<value_type>::iterator;
    using const_iterator = typename std::vector<value_type>::const_iterator;

    OrderedMap() = default;
    OrderedMap(std::initializer_list<value_type> items) {
        for (const auto& item : items) insert_or_assign(item.first, item.second);
    }

    template <class Q>
    V* find(const Q& key) {
        auto it = std::find_if(_items.begin(), _items.end(), [&](const value_type& e) { return e.first == key; });
        return it == _items.end() ? nullptr : &it->second;
    }
    template <class Q>
    const V* find(const Q& key) const {
        auto it = std::find_if(_items.begin(), _items.end(), [&](const value_type& e) { return e.first == key; });
        return it == _items.end() ? nullptr : &it->second;
    }
    template <class Q>
    bool contains(const Q& key) const {
        return find(key) != nullptr;
    }
    template <class Q>
    const V& at(const Q& key) const {
        if (const V* v = find(key)) return *v;
        throw std::out_of_range("OrderedMap::at");
    }
    // The value of `key`, appended with a default value when missing.
    V& operator[](const K& key) {
        if (V* v = find(key)) return *v;
        _items.emplace_back(key, V{});
        return _items.back().second;
    }
    void insert_or_assign(const K& key, V value) {
        if (V* v = find(key)) {
            *v = std::move(value);
            return;
        }
        _items.emplace_back(key, std::move(value));
    }
    template <class Q>
    bool erase(const Q& key) {
        auto it = std::find_if(_items.begin(), _items.end(), [&](const value_type& e) { return e.first == key; });
        if (it == _items.end()) return false;
        _items.erase(it);
        return true;
    }
    std::vector<K> keys() const {
        std::vector<K> out;
        out.reserve(_items.size());
        for (const auto& e : _items) out.push_back(e.first);
        return out;
    }

    size_t size() const { return _items.size(); }
    bool empty() const { return _items.empty(); }
    void clear() { _items.clear(); }
    iterator begin() { return _items.begin(); }
    iterator end() { return _items.end(); }
    const_iterator begin() const { return _items.begin(); }
    const_iterator end() const { return _items.end(); }

    bool operator==(const OrderedMap&) const = default;

private:
    std::vector<value_type> _items;
};

}  // namespace tessaro
