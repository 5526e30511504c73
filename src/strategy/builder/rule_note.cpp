/*
 * Turns a rule's cells into its one-line note: the condition mode picks the sentence shape, the
 * cell list fills it by position, and the rule type puts the side or the exit prefix in front.
 */
#include "strategy/builder/rule_note.h"

namespace tessaro {

QString rule_note_text(const RuleNoteCells& cells) {
    const QString tf_tail = QStringLiteral(" (") + cells.tf + QLatin1Char(')');
    // QStringList::value gives an empty string past the end, so a short list leaves gaps in the
    // note instead of asserting.
    const auto d = [&cells](int i) { return cells.data.value(i); };
    QString desc;
    switch (cells.mode) {
    case 0:
        desc = d(0) + QLatin1Char('(') + d(1) + QStringLiteral(") ") + d(2) + QLatin1Char(' ') + d(3) + tf_tail;
        break;
    case 1:
    case 2:
        desc = d(0) + QLatin1Char('(') + d(1) + QStringLiteral(") ") + d(2) + QLatin1Char(' ') + d(3) +
               QLatin1Char('(') + d(4) + QLatin1Char(')') + tf_tail;
        break;
    case 3:
        // Cell 1 is passed over here: Close, "", >, EMA, 20 on M5 reads "Close > EMA(20) (M5)".
        desc = d(0) + QLatin1Char(' ') + d(2) + QLatin1Char(' ') + d(3) + QLatin1Char('(') + d(4) + QLatin1Char(')') +
               tf_tail;
        break;
    case 4:
        desc = QStringLiteral("Candle ") + d(3) + tf_tail;
        break;
    default:
        desc = QStringLiteral("Random Entry (TF: ") + cells.tf + QLatin1Char(')');
        break;
    }
    if (cells.rule_type == QLatin1String("entry"))
        return cells.action.isEmpty() ? desc : cells.action.toUpper() + QString::fromUtf8(" → ") + desc;
    return QStringLiteral("Exit: ") + desc;
}

}  // namespace tessaro
