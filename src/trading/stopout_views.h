#pragma once
// Two read-only views the statistics build their curves from: the negative-balance protection
// money gathered by the trade it was booked to, and a series of events in which every stop-out
// batch counts as one step. Neither changes the histories or the events handed in.

#include "trading/records.h"

#include <QHash>
#include <QString>

#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace tessaro {

// Protection money by trade id, the ids in the order of their first entry in the funding history.
class ProtectionByTrade {
public:
    void add(const QString& trade_id, double amount);

    // The money booked to `trade_id`; 0.0 when none was.
    double value(const QString& trade_id) const;
    // Every value added up from 0 in the order of the ids.
    double total() const;

    const std::vector<std::pair<QString, double>>& entries() const { return _entries; }
    bool empty() const { return _entries.empty(); }
    size_t size() const { return _entries.size(); }

private:
    std::vector<std::pair<QString, double>> _entries;
    QHash<QString, size_t> _index;
};

// Every balance-protection entry of `funding_history` whose trade id is not empty, its amount
// (absent: 0.0) added to that id's value; entries naming no trade are left out.
ProtectionByTrade _balance_protection_by_trade_id(const std::vector<FundingRecord>& funding_history);

namespace detail {

inline QString batch_text(const QString& batch) { return batch; }
inline QString batch_text(const std::optional<QString>& batch) { return batch.value_or(QString()); }
inline double event_value(double value) { return value; }
inline double event_value(const std::optional<double>& value) { return value.value_or(0.0); }

}  // namespace detail

// The events in their order, the events of one stop-out batch (the same non-empty
// `stopout_batch_id`) merged into the first of them: that copy keeps its place and its other
// fields and carries the sum of the batch's `value_key` fields (absent: 0.0); the later events of
// the batch are dropped, even when other events lie between them. Events without a batch are
// copied one for one.
template <class Event, class Value>
std::vector<Event> _collapse_stopout_events(const std::vector<Event>& events, Value Event::*value_key) {
    static_assert(std::is_same_v<Value, double> || std::is_same_v<Value, std::optional<double>>,
                  "the merged value is a number");
    std::vector<Event> collapsed;
    collapsed.reserve(events.size());
    QHash<QString, size_t> batch_position;
    for (const Event& event : events) {
        const QString batch = detail::batch_text(event.stopout_batch_id);
        if (!batch.isEmpty()) {
            const auto it = batch_position.constFind(batch);
            if (it != batch_position.constEnd()) {
                Event& first = collapsed[*it];
                first.*value_key = detail::event_value(first.*value_key) + detail::event_value(event.*value_key);
                continue;
            }
            batch_position.insert(batch, collapsed.size());
        }
        collapsed.push_back(event);
    }
    return collapsed;
}

}  // namespace tessaro
