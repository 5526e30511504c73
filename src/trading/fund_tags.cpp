/*
 * Decides fund membership purely by searching note text for a tag in either of two spellings. Both
 * record overloads gather their text first, with stored_note decoding the raw JSON kept under an
 * unknown key, and end in the same search.
 */
#include "trading/fund_tags.h"

#include "platform/base/core_log.h"
#include "platform/base/error.h"
#include "support/json.h"
#include "trading/constants.h"

#include <QLatin1StringView>

namespace tessaro {

bool notes_carry_fund_tag(const QString& notes) {
    static const QString alt = QString::fromUtf8(FUND_NOTE_TAG_ALT);
    return notes.contains(QLatin1StringView(FUND_NOTE_TAG)) || notes.contains(alt);
}

QString stored_note(const ExtraKeys& extra) {
    if (extra.empty()) return {};
    const std::string* raw = extra.find(std::string("note"));
    if (!raw) return {};
    // A value that fails to parse is logged and counts as an empty note, so a damaged record is
    // judged by its other notes.
    try {
        const json::Document doc = json::parse(*raw, {.allow_bom = false, .allow_nan_inf = true});
        return doc.IsString() ? json::to_qstring(doc) : QString();
    } catch (const Error&) {
        log_caught_failure("reading a stored note");
        return {};
    }
}

bool is_fund_tagged(const ClosedTradeRecord& trade) {
    // Joined, as a tag may straddle two notes; the common record has no stored note at all.
    QString notes = trade.open_note.value_or(QString());
    if (trade.close_note) notes += *trade.close_note;
    if (!trade.extra.empty()) notes += stored_note(trade.extra);
    return notes_carry_fund_tag(notes);
}

bool is_fund_tagged(const FundingRecord& entry) { return notes_carry_fund_tag(stored_note(entry.extra)); }

}  // namespace tessaro
