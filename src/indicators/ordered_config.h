#pragma once
// An indicator configuration whose keys keep the order they were written in: the settings
// dialog and the saved indicator list hand keys over in a fixed order, which a QVariantMap
// (sorted by key) would lose.

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <utility>
#include <vector>

namespace tessaro::indicators {

class OrderedConfig {
public:
    OrderedConfig() = default;
    OrderedConfig(std::initializer_list<std::pair<QString, QVariant>> entries) : _entries(entries) {}

    // Replaces the value of a key in its place, or appends the key.
    void insert(const QString& key, const QVariant& value) {
        for (auto& [k, v] : _entries)
            if (k == key) {
                v = value;
                return;
            }
        _entries.emplace_back(key, value);
    }
    bool contains(const QString& key) const {
        for (const auto& entry : _entries)
            if (entry.first == key) return true;
        return false;
    }
    QVariant value(const QString& key, const QVariant& fallback = {}) const {
        for (const auto& [k, v] : _entries)
            if (k == key) return v;
        return fallback;
    }
    QStringList keys() const {
        QStringList out;
        for (const auto& entry : _entries) out.push_back(entry.first);
        return out;
    }
    const std::vector<std::pair<QString, QVariant>>& entries() const { return _entries; }
    std::vector<std::pair<QString, QVariant>>& entries() { return _entries; }
    qsizetype size() const { return qsizetype(_entries.size()); }
    bool operator==(const OrderedConfig& other) const { return _entries == other._entries; }

    QVariantMap to_map() const {
        QVariantMap map;
        for (const auto& [k, v] : _entries) map.insert(k, v);
        return map;
    }
    static OrderedConfig from_map(const QVariantMap& map) {
        OrderedConfig config;
        for (auto it = map.begin(); it != map.end(); ++it) config._entries.emplace_back(it.key(), it.value());
        return config;
    }

private:
    std::vector<std::pair<QString, QVariant>> _entries;
};

}  // namespace tessaro::indicators
