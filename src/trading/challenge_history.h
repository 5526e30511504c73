#pragma once
// The results history of the fund challenge: one entry per finished challenge run in the
// [FundChallengeHistory] section of settings.ini, and the count of failures in a row at its
// newest end. The entry format is read by the results table too, so it is fixed here alone.

#include "support/datetime.h"
#include "trading/fund_challenge.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace tessaro {

namespace ini {
class IniFile;
}

inline constexpr const char* FUND_HISTORY_SECTION = "FundChallengeHistory";

// One finished challenge, every field as the text it is stored as.
struct FundChallengeHistoryEntry {
    QString start;
    QString end;
    QString result;   // "PASSED" or "FAILED"
    QString days;     // whole number
    QString profit;   // two decimals
    QString winrate;  // one decimal
    QString reason;   // without "|" or "%"

    // "start|end|result|days|profit|winrate|reason": the one value readers take the fields from.
    QString summary_line() const;
};

// "%" reads as a reference in settings values and "|" separates the fields: "%" -> "pct",
// "|" -> "_", line feed -> blank, then trimmed.
QString clean_history_reason(const QString& reason);

// Forms the entry of a finished challenge. An absent start is the stored `created_time` (the
// time of writing when the key is missing); an absent end is the time of writing (`now`).
// Fails with the settings object's error when `created_time` cannot be read.
FundChallengeHistoryEntry make_fund_history_entry(const ini::IniFile& config, const QString& result,
                                                  const QString& reason, const std::optional<QString>& start_time,
                                                  const std::optional<QString>& end_time,
                                                  const std::optional<FundChallengeSummary>& summary, DateTime now);

// Writes the entry's eight keys under "session_<unix_seconds>" (or "session_<unix_seconds>_2",
// "_3", ... when an entry of that second is there already, so neither is lost) and returns the
// stem. Whole or nothing: a failing key takes back the keys set before it and the error goes on.
// Creates the section when missing.
QString write_fund_history_entry(ini::IniFile& config, const FundChallengeHistoryEntry& entry, int64_t unix_seconds);

// The FAILED results in a row at the newest end of the history, ordered by end time (section
// order among equal ends); unreadable values are skipped. 0 without the section.
long long count_consecutive_fund_fails(const ini::IniFile& config);

}  // namespace tessaro
