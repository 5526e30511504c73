#pragma once
// Whether a closed trade or a funding entry belongs to the fund challenge: its note text carries
// "([Fund])" or "([Quỹ])" anywhere. The account bar and the statistics curve leave such records
// out of the normal account; positions have TradingSystem::_is_fund_margin_position.

#include "trading/records.h"

#include <QString>

namespace tessaro {

// Either form of the tag anywhere in `notes`.
bool notes_carry_fund_tag(const QString& notes);
// The trade's open note, close note and stored `note` (kept among the unknown keys), joined.
bool is_fund_tagged(const ClosedTradeRecord& trade);
// The entry's stored `note` (kept among the unknown keys).
bool is_fund_tagged(const FundingRecord& entry);
// A record's unknown text key `note`; empty when it is missing or not a text.
QString stored_note(const ExtraKeys& extra);

}  // namespace tessaro
