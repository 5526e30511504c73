/*
 * Keeps finished challenge runs in the settings and counts how many of the newest ones failed. An
 * entry is first formed as text from the run's figures, then stored as one joined line plus a key
 * for each field. The count reads the joined lines back, so the field order in summary_line and
 * the positions used by count_consecutive_fund_fails must agree. The functions change the settings
 * object alone, and saving it is left to the caller.
 */
#include "trading/challenge_history.h"

#include "platform/base/core_log.h"
#include "platform/base/error.h"
#include "platform/base/number_format.h"
#include "platform/ini/ini_file.h"
#include "support/datetime_parser.h"

#include <QStringList>

#include <algorithm>
#include <utility>
#include <vector>

namespace tessaro {

namespace {

const QString& history_section() {
    static const QString section = QString::fromLatin1(FUND_HISTORY_SECTION);
    return section;
}

// The order is fixed by write_fund_history_entry, which picks the suffixes by index; moving one
// stores a value under another field's key.
const char* const ENTRY_SUFFIXES[] = {"_start", "_end", "_result", "_reason", "_days", "_profit", "_winrate"};

}  // namespace

QString FundChallengeHistoryEntry::summary_line() const {
    return QStringList{start, end, result, days, profit, winrate, reason}.join(QLatin1Char('|'));
}

// " a|b 5%\n" becomes "a_b 5pct". A bar left in the reason would add fields to the joined line.
QString clean_history_reason(const QString& reason) {
    QString text = reason;
    text.replace(QLatin1Char('%'), QStringLiteral("pct"));
    text.replace(QLatin1Char('|'), QLatin1Char('_'));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text.trimmed();
}

FundChallengeHistoryEntry make_fund_history_entry(const ini::IniFile& config, const QString& result,
                                                  const QString& reason, const std::optional<QString>& start_time,
                                                  const std::optional<QString>& end_time,
                                                  const std::optional<FundChallengeSummary>& summary, DateTime now) {
    FundChallengeHistoryEntry entry;
    if (start_time) {
        entry.start = *start_time;
    } else {
        const QString section = QStringLiteral("FundChallenge");
        const QString key = QStringLiteral("created_time");
        entry.start = config.has_option(section, key) ? config.get(section, key) : now.to_qstring();
    }
    entry.end = end_time ? *end_time : now.to_qstring();
    // Upper case here matches the "FAILED" that the count compares with.
    entry.result = result.toUpper();
    const FundChallengeSummary figures = summary.value_or(FundChallengeSummary{});
    entry.days = QString::number(figures.trading_days);
    entry.profit = fixed_point_text(figures.profit_pct, 2);
    entry.winrate = fixed_point_text(figures.winrate, 1);
    entry.reason = clean_history_reason(reason);
    return entry;
}

QString write_fund_history_entry(ini::IniFile& config, const FundChallengeHistoryEntry& entry, int64_t unix_seconds) {
    config.ensure_section(history_section());
    const QString base = QStringLiteral("session_") + QString::number(unix_seconds);
    QString stem = base;
    // The joined line's key stands for the whole entry here: with session_1000 taken the next stem
    // is session_1000_2, then session_1000_3.
    for (int n = 2; config.has_option(history_section(), stem); ++n) stem = base + QLatin1Char('_') + QString::number(n);

    const std::pair<QString, QString> keys[] = {
        {stem, entry.summary_line()},
        {stem + QLatin1String(ENTRY_SUFFIXES[0]), entry.start},
        {stem + QLatin1String(ENTRY_SUFFIXES[1]), entry.end},
        {stem + QLatin1String(ENTRY_SUFFIXES[2]), entry.result},
        {stem + QLatin1String(ENTRY_SUFFIXES[3]), entry.reason},
        {stem + QLatin1String(ENTRY_SUFFIXES[4]), entry.days},
        {stem + QLatin1String(ENTRY_SUFFIXES[5]), entry.profit},
        {stem + QLatin1String(ENTRY_SUFFIXES[6]), entry.winrate},
    };
    // Counts the keys already set: if the third one throws, `done` is 2 and the first two are
    // removed before the error goes on.
    size_t done = 0;
    try {
        for (const auto& [key, value] : keys) {
            config.set(history_section(), key, value);
            ++done;
        }
    } catch (...) {
        for (size_t i = 0; i < done; ++i) config.remove_option(history_section(), keys[i].first);
        throw;
    }
    return stem;
}

long long count_consecutive_fund_fails(const ini::IniFile& config) {
    if (!config.has_section(history_section())) return 0;
    struct Outcome {
        DateTime end;
        bool failed = false;
    };
    std::vector<Outcome> outcomes;
    QStringList keys;
    for (const ini::IniFile::Section& section : config.all_sections())
        if (section.name == history_section())
            for (const ini::IniFile::Entry& e : section.entries) keys.push_back(e.key);
    for (const QString& key : keys) {
        try {
            // These fields are skipped by name; the days, profit and winrate keys hold no bar, so
            // they split into one field and drop out at the size test.
            if (key.endsWith(QLatin1String("_start")) || key.endsWith(QLatin1String("_end")) ||
                key.endsWith(QLatin1String("_result")) || key.endsWith(QLatin1String("_reason")))
                continue;
            const QStringList fields = config.get(history_section(), key).split(QLatin1Char('|'));
            if (fields.size() < 3) continue;
            const QString end = fields[1].trimmed();
            // An entry without a usable end has no place in the order, so it neither adds to the
            // streak nor breaks it.
            if (end.isEmpty()) continue;
            const std::optional<ParsedDateTime> parsed = try_parse_iso8601(end);
            if (!parsed) continue;
            // An end written with an offset is ordered by its UTC time; the writer writes none.
            outcomes.push_back({parsed->to_naive_utc(), fields[2].toUpper() == QLatin1String("FAILED")});
        } catch (...) {
            // A value the settings object refuses (a lone "%") skips this key alone.
            log_caught_failure("count_consecutive_fund_fails (one history entry)");
        }
    }
    // Newest first, so the count can stop at the first run that did not fail: from oldest to
    // newest, FAILED, PASSED, FAILED, FAILED gives 2.
    std::stable_sort(outcomes.begin(), outcomes.end(), [](const Outcome& a, const Outcome& b) { return a.end > b.end; });
    long long count = 0;
    for (const Outcome& o : outcomes) {
        if (!o.failed) break;
        ++count;
    }
    return count;
}

}  // namespace tessaro
