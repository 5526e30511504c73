#pragma once
// The statistics page's two note filters: refilled from the notes of the closed trades with the
// ticks carried over, each narrowed to the notes that share trades with the other's ticks, and
// read into the note filters of the metrics.

#include "trading/performance_metrics.h"

#include <QString>
#include <QHash>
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

// The notes of the closed trades as the filters list them: each side's notes in code point order
// (no empty one), and for each note of one side ("" for none) the notes of the other side it
// shares trades with ("blank" for none). Pure: made away from the page, shown by apply_note_sets.
struct NoteSets {
    bool any = false;  // there were trades
    std::vector<QString> open_notes;
    std::vector<QString> close_notes;
    QHash<QString, QSet<QString>> close_by_open;
    QHash<QString, QSet<QString>> open_by_close;
};
NoteSets note_sets(const std::vector<ClosedTradeRecord>& trades);
// Refills both combos from `sets` as refresh_note_filters does; no trades leave them as they are.
void apply_note_sets(CheckableComboBox* open_combo, CheckableComboBox* close_combo, const NoteSets& sets);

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
