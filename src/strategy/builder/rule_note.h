#pragma once
// The note the rule editor writes for a rule (its `Note` and `Preview` cells): a description of
// the rule's condition with its timeframe, after the side of an entry rule ("BUY → RSI(14) > 30.5
// (M1)") or "Exit: ". One writer for the editor's confirm and for the builder's table, whose note
// follows the cells the trader changes while it is still the one written for them.

#include <QString>
#include <QStringList>

namespace tessaro {

struct RuleNoteCells {
    // The editor's condition mode: 0 against a value, 1 indicator against indicator, 2 a cross,
    // 3 a price against an overlay, 4 a candle pattern, 5 random.
    int mode = 0;
    QString rule_type;  // "entry" or "exit"
    QString action;     // the side of an entry rule; empty in any other
    QString tf;
    // `Info 1`, `Per 1`, `Condition`, `Info 2`, `Per 2`, in the forms the editor writes them.
    QStringList data;
};

QString rule_note_text(const RuleNoteCells& cells);

}  // namespace tessaro
