#pragma once
// The statistics page's two note filters: refilled from the notes of the closed trades with the
// ticks carried over, each narrowed to the notes that share trades with the other's ticks, and
// read into the note filters of the metrics.

#include "trading/performance_metrics.h"

#include <QString>
#include <QSet>
#include <QVariantList>

#include <optional>
#include <vector>

namespace tessaro {

class CheckableComboBox;
struct ClosedTradeRecord;

// "blank" for the empty text; trimmed.
QString note_key(const std::optional<QString>& note);

// No filter for an empty selection or one holding "All"; otherwise the keys with "blank" as "".
std::optional<std::vector<QString>> note_filter_from_selection(const QVariantList& selection);

// Texts in Unicode code point order (case-sensitive, no locale).
bool code_point_less(const QString& a, const QString& b);

// Refills both combos; an empty history leaves them as they are. The restored ticks narrow the
// other combo once at the end rather than once per tick.
void refresh_note_filters(CheckableComboBox* open_combo, CheckableComboBox* close_combo,
                          const std::vector<ClosedTradeRecord>* trades);

// Narrows `target` to the notes paired with the ticks of `source`; `source_is_open` says which
// note of a trade `source` lists.
void sync_note_filter(CheckableComboBox* source, CheckableComboBox* target, bool source_is_open,
                      const std::vector<ClosedTradeRecord>* trades);

void _filter_combo_items(CheckableComboBox* combo, const QSet<QString>& available);
void _show_all_items(CheckableComboBox* combo);

}  // namespace tessaro
