#pragma once
// Readers of date-time texts: a strict ISO 8601 reader that keeps six-digit fractions, and a
// tolerant reader of free-form texts (numeric dates with "-", "/" or ".", month and weekday
// names, an optional time of day with AM/PM, an optional UTC offset or zone letters). Both fail
// with tessaro::Error naming the text.

#include "support/datetime.h"

#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>

namespace tessaro {

struct ParsedDateTime {
    DateTime wall;                            // the fields as written
    std::optional<int> utc_offset_seconds;    // when the text carries an offset or zone
    // The naive UTC time when an offset is present, else the wall time.
    DateTime to_naive_utc() const {
        return utc_offset_seconds ? wall.add_micros(-int64_t(*utc_offset_seconds) * MICROS_PER_SECOND) : wall;
    }
};

// "YYYY-MM-DD", optionally followed by "T" or a space and "HH:MM[:SS[.f...]]" and an offset
// ("Z", "+HH:MM", "+HHMM", "+HH"). Fractions keep up to six digits (further digits are cut).
ParsedDateTime parse_iso8601(QStringView text);
std::optional<ParsedDateTime> try_parse_iso8601(QStringView text);

// Free-form reading. An ambiguous numeric date (day and month both 12 or less) is read month
// first; missing date parts come from `today` (the program clock's date when not given; it is
// read only when a part is missing), missing time fields are zero.
ParsedDateTime parse_datetime_tolerant(QStringView text, std::optional<QDate> today = std::nullopt);

// How many texts the tolerant reader has been asked to read (benchmarks show which paths avoid it).
uint64_t tolerant_parse_count();

}  // namespace tessaro
