/*
 * Pairs the notes of closed trades and drives two checkable combos from those pairs. note_sets
 * turns the trades into sorted note lists and two lookup maps without touching a widget;
 * apply_note_sets rebuilds both combos from them, puts the ticks back and then narrows each combo
 * by the other's ticks. Narrowing hides rows in the popup view and leaves the ticks alone. Inside
 * the maps a missing note is the empty text as a key but "blank" as a listed value, and lookups
 * convert between the two. The combos' shared _block_item_logic flag keeps narrowing from running
 * during a refill.
 */
#include "app/statistics/note_filters.h"

#include "support/ui_text.h"
#include "trading/records.h"
#include "widgets/checkable_combo_box.h"

#include <QListView>
#include <QSignalBlocker>
#include <QStandardItemModel>

#include <algorithm>
#include <set>

namespace tessaro {

namespace {

const QString SELECT_ALL = QStringLiteral("Select All");
const QString UNSELECT_ALL = QStringLiteral("Unselect All");
const QString BLANK = QStringLiteral("blank");
const QString ALL = QStringLiteral("All");

QString trimmed(const std::optional<QString>& note) { return note ? note->trimmed() : QString(); }

QStringList selection_keys(const CheckableComboBox* combo) {
    QStringList keys;
    for (const QVariant& v : combo->get_selected_items()) keys.push_back(v.toString());
    return keys;
}

// Gives the text a row is matched by: its user data, or the displayed text when that data is
// absent or empty.
QString row_key(const CheckableComboBox* combo, int row) {
    const QVariant data = combo->itemData(row, Qt::UserRole);
    const QString key = data.isValid() ? data.toString() : QString();
    return key.isEmpty() ? combo->itemText(row) : key;
}

// Sets a combo's bulk-update flag for one scope.
class LogicBlock {
public:
    // Remembers the flag's earlier value, so a block inside another one does not clear the flag
    // too early.
    explicit LogicBlock(CheckableComboBox* combo) : _combo(combo), _was(combo->_block_item_logic) {
        combo->_block_item_logic = true;
    }
    ~LogicBlock() { _combo->_block_item_logic = _was; }
    LogicBlock(const LogicBlock&) = delete;
    LogicBlock& operator=(const LogicBlock&) = delete;

private:
    CheckableComboBox* _combo;
    bool _was;
};

// Lets std::set drop duplicate notes and iterate in the order the filters list them.
struct CodePointLess {
    bool operator()(const QString& a, const QString& b) const { return code_point_less(a, b); }
};

}  // namespace

// An absent note and one made of spaces both give the empty text here; the word "blank" is put in
// by the callers that list it.
QString note_key(const std::optional<QString>& note) { return trimmed(note); }

std::optional<std::vector<QString>> note_filter_from_selection(const QVariantList& selection) {
    std::vector<QString> filter;
    for (const QVariant& v : selection) {
        const QString key = v.toString();
        // One "All" among the keys cancels the whole filter. Without it, the keys "blank" and
        // "scalp" give a filter of "" and "scalp".
        if (key == ALL) return std::nullopt;
        filter.push_back(key == BLANK ? QString() : key);
    }
    if (filter.empty()) return std::nullopt;
    return filter;
}

bool code_point_less(const QString& a, const QString& b) {
    // UTF-16 order puts characters above U+FFFF before U+E000..U+FFFF; code points do not.
    const QList<uint> ua = a.toUcs4();
    const QList<uint> ub = b.toUcs4();
    return std::lexicographical_compare(ua.begin(), ua.end(), ub.begin(), ub.end());
}

NoteSets note_sets(const std::vector<ClosedTradeRecord>& trades) {
    NoteSets sets;
    sets.any = !trades.empty();
    std::set<QString, CodePointLess> open_notes;
    std::set<QString, CodePointLess> close_notes;
    for (const ClosedTradeRecord& t : trades) {
        const QString open = note_key(t.open_note);
        const QString close = note_key(t.close_note);
        if (!open.isEmpty()) open_notes.insert(open);
        if (!close.isEmpty()) close_notes.insert(close);
        // For a trade opened with "A" and closed without a note, close_by_open["A"] gains "blank"
        // and open_by_close[""] gains "A". The values can then be compared directly with the
        // combos' row keys.
        sets.close_by_open[open].insert(close.isEmpty() ? BLANK : close);
        sets.open_by_close[close].insert(open.isEmpty() ? BLANK : open);
    }
    sets.open_notes.assign(open_notes.begin(), open_notes.end());
    sets.close_notes.assign(close_notes.begin(), close_notes.end());
    return sets;
}

namespace {

void refill(CheckableComboBox* combo, const std::vector<QString>& notes, const QStringList& previous) {
    auto* model = qobject_cast<QStandardItemModel*>(combo->model());
    // The combo's model must be a QStandardItemModel, because the cast is used unchecked. Clearing
    // it drops the ticks, so callers read the selection beforehand.
    model->clear();
    QStringList entries{SELECT_ALL, UNSELECT_ALL, BLANK};
    for (const QString& note : notes) entries.push_back(note);
    for (const QString& entry : entries) {
        combo->addItem(entry, ui_system_note(entry));
        // The entry just added is the last row. A previous tick whose note is no longer listed is
        // dropped.
        if (previous.contains(entry)) model->item(combo->count() - 1)->setCheckState(Qt::Checked);
    }
}

// Narrows `target` to the other-side notes `pairs` gives for the ticks of `source`.
void narrow(CheckableComboBox* source, CheckableComboBox* target, const QHash<QString, QSet<QString>>& pairs) {
    if (!source || !target || source->_block_item_logic) return;
    const QStringList selected = selection_keys(source);
    // "All" filters nothing on its side, so it leaves nothing to narrow on the other.
    if (selected.isEmpty() || selected.contains(ALL)) {
        _show_all_items(target);
        return;
    }
    // The sets are united, so a note stays visible if it shares a trade with at least one tick. If
    // no tick is found in the pairs, the set stays empty and every note row is hidden.
    QSet<QString> available;
    for (const QString& key : selected) {
        const auto found = pairs.constFind(key == BLANK ? QString() : key);
        if (found != pairs.constEnd()) available.unite(*found);
    }
    _filter_combo_items(target, available);
}

}  // namespace

void apply_note_sets(CheckableComboBox* open_combo, CheckableComboBox* close_combo, const NoteSets& sets) {
    if (!open_combo || !close_combo || !sets.any) return;
    const QStringList prev_open = selection_keys(open_combo);
    const QStringList prev_close = selection_keys(close_combo);
    {
        // Each restored tick would otherwise run the combo's own tick logic and a narrowing; the
        // ticks are restored under the combos' own flag and the lists are narrowed once below
        // instead.
        const QSignalBlocker open_signals(open_combo);
        const QSignalBlocker close_signals(close_combo);
        // Locals are destroyed in reverse order, so both flags and then both signal states are
        // restored at the closing brace. The narrowing must come after it, since narrow returns at
        // once while the source's flag is set.
        const LogicBlock open_logic(open_combo);
        const LogicBlock close_logic(close_combo);
        refill(open_combo, sets.open_notes, prev_open);
        refill(close_combo, sets.close_notes, prev_close);
        open_combo->update_text();
        close_combo->update_text();
    }
    narrow(open_combo, close_combo, sets.close_by_open);
    narrow(close_combo, open_combo, sets.open_by_close);
}

void refresh_note_filters(CheckableComboBox* open_combo, CheckableComboBox* close_combo,
                          const std::vector<ClosedTradeRecord>* trades) {
    if (!open_combo || !close_combo || !trades || trades->empty()) return;
    apply_note_sets(open_combo, close_combo, note_sets(*trades));
}

void sync_note_filter(CheckableComboBox* source, CheckableComboBox* target, bool source_is_open,
                      const std::vector<ClosedTradeRecord>* trades) {
    if (!source || !target || source->_block_item_logic) return;
    const NoteSets sets = trades ? note_sets(*trades) : NoteSets{};
    narrow(source, target, source_is_open ? sets.close_by_open : sets.open_by_close);
}

void _filter_combo_items(CheckableComboBox* combo, const QSet<QString>& available) {
    const QSignalBlocker blocker(combo);
    auto* view = qobject_cast<QListView*>(combo->view());
    for (int row = 0; row < combo->count(); ++row) {
        const QString key = row_key(combo, row);
        // The two command rows are never in the available set, so they are skipped to remain
        // reachable.
        if (key == SELECT_ALL || key == UNSELECT_ALL) continue;
        if (view) view->setRowHidden(row, !available.contains(key));
    }
}

void _show_all_items(CheckableComboBox* combo) {
    auto* view = qobject_cast<QListView*>(combo->view());
    if (!view) return;
    for (int row = 0; row < combo->count(); ++row) view->setRowHidden(row, false);
}

}  // namespace tessaro
