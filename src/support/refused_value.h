#pragma once
// A stored value a reader refused and set aside with its file, for the notice that tells the
// trader what did not come back: where it stood in its file and why.

#include <QString>

namespace tessaro {

struct RefusedValue {
    enum class Why {
        not_finite,       // a number is kept there and the value is no finite number
        out_of_range,     // a finite number no session books there (a price or lot of 0 or below, a
                          // magnitude beyond any amount)
        unreadable,       // a list, a section or a value that cannot be read at all
        unreadable_time,  // a record of the list holds a time that cannot be read
        not_a_save_mark,  // a save mark that is no whole number from 0 to the highest mark
        absent,           // a key every save writes is not in a file this program wrote (cut short)
    };
    // A key ("account_balance"), a record's key ("positions[2].open_price", places counted from 1),
    // a list ("trade_history") or a section ("[TrainingSessions]").
    QString where;
    Why why = Why::unreadable;
    QString value = QString();  // the stored text of a number refused
    // The other stored file of the same data file, whose sound copy of the value came back in its
    // place; empty when none did.
    QString stood_in_from = QString();
};

// How a notice names one refused value: "mục <where> không phải là số hữu hạn (<value>)" and
// the like, through ui_text, with the stored parts marked as the user's data.
QString refused_value_item(const RefusedValue& value);

}  // namespace tessaro
