/*
 * Reads date-time texts in two ways that share small cursor helpers for digits, offsets and
 * fractions. The strict reader walks the text once and gives up at the first mismatch. The
 * tolerant reader tries the strict one first, then scans piece by piece, filling year, month and
 * day slots and setting uncertain numbers aside. After the scan it places those numbers, applies
 * AM/PM and fills gaps from today's date. Both finish in DateTime::try_from_fields, which checks
 * the ranges of date and time, and both return the offset beside the wall time without applying
 * it.
 */
#include "support/datetime_parser.h"

#include "platform/base/error.h"
#include "support/clock.h"

#include <QChar>
#include <QHash>

#include <array>
#include <atomic>
#include <cmath>
#include <vector>

namespace tessaro {

namespace {

// Marked noreturn, like the helper below, so that a caller may end on it without a return
// statement.
[[noreturn]] void fail_iso(QStringView text) {
    throw Error(QStringLiteral("Chuỗi thời gian ISO không hợp lệ: '%1'").arg(text.toString()));
}
[[noreturn]] void fail_tolerant(QStringView text) {
    throw Error(QStringLiteral("Không đọc được chuỗi thời gian: '%1'").arg(text.toString()));
}

// Takes exactly `count` ASCII digits. `pos` and `out` change only on success, so a failed read
// leaves the cursor where it was.
bool read_digits(QStringView s, qsizetype& pos, int count, int& out) {
    if (pos + count > s.size()) return false;
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const QChar c = s[pos + i];
        if (c < u'0' || c > u'9') return false;
        value = value * 10 + (c.unicode() - u'0');
    }
    pos += count;
    out = value;
    return true;
}

// Offset at s[pos]: "Z", "+HH", "+HHMM", "+HH:MM" (and seconds "+HH:MM:SS").
bool read_offset(QStringView s, qsizetype& pos, int& seconds) {
    if (pos >= s.size()) return false;
    const QChar c = s[pos];
    if (c == u'Z' || c == u'z') {
        ++pos;
        seconds = 0;
        return true;
    }
    // U+2212 is the typographic minus sign and counts the same as a hyphen.
    if (c != u'+' && c != u'-' && c != QChar(0x2212)) return false;
    const int sign = c == u'+' ? 1 : -1;
    // Works on a copy of the cursor, so a half-read offset leaves `pos` untouched.
    qsizetype p = pos + 1;
    int hh = 0, mm = 0, ss = 0;
    if (!read_digits(s, p, 2, hh)) return false;
    if (p < s.size() && s[p] == u':') {
        ++p;
        if (!read_digits(s, p, 2, mm)) return false;
        if (p < s.size() && s[p] == u':') {
            ++p;
            if (!read_digits(s, p, 2, ss)) return false;
        }
    } else if (p + 2 <= s.size() && s[p].isDigit()) {
        // The compact form: "+0530" gives 5 * 3600 + 30 * 60 = 19800 seconds. A single digit after
        // the hour does not get here and is left to the caller.
        if (!read_digits(s, p, 2, mm)) return false;
    }
    if (hh > 23 || mm > 59 || ss > 59) return false;
    pos = p;
    // The sign covers minutes and seconds too: "-03:30" is -(10800 + 1800) = -12600.
    seconds = sign * (hh * 3600 + mm * 60 + ss);
    return true;
}

// Fraction digits after a point: up to six are kept, the rest cut.
bool read_fraction(QStringView s, qsizetype& pos, int& micros) {
    qsizetype p = pos;
    int value = 0, digits = 0;
    while (p < s.size() && s[p] >= u'0' && s[p] <= u'9') {
        if (digits < 6) {
            value = value * 10 + (s[p].unicode() - u'0');
        }
        // Digits past the sixth are still consumed, so that the cursor lands on what follows the
        // fraction, such as an offset.
        ++digits;
        ++p;
    }
    if (digits == 0) return false;
    // Scales a short fraction up to microseconds: "5" becomes 500000 and "25" becomes 250000.
    for (int d = std::min(digits, 6); d < 6; ++d) value *= 10;
    micros = value;
    pos = p;
    return true;
}

}  // namespace

// Gives nullopt both for a wrong shape and for a field out of range.
// "2024-03-05T10:15:30.1234567+07:00" yields the wall time 10:15:30.123456 and an offset of 25200
// seconds.
std::optional<ParsedDateTime> try_parse_iso8601(QStringView text) {
    qsizetype pos = 0;
    int year = 0, month = 0, day = 0;
    if (!read_digits(text, pos, 4, year)) return std::nullopt;
    if (pos < text.size() && text[pos] == u'-') {
        ++pos;
        if (!read_digits(text, pos, 2, month)) return std::nullopt;
        if (pos >= text.size() || text[pos] != u'-') return std::nullopt;
        ++pos;
        if (!read_digits(text, pos, 2, day)) return std::nullopt;
    } else {
        // The compact date, as in "20240305": the year is already read, so two pairs of digits
        // remain.
        if (!read_digits(text, pos, 2, month) || !read_digits(text, pos, 2, day)) return std::nullopt;
    }
    int hour = 0, minute = 0, second = 0, micros = 0;
    std::optional<int> offset;
    if (pos < text.size()) {
        if (text[pos] != u'T' && text[pos] != u't' && text[pos] != u' ') return std::nullopt;
        // Once a separator is present an hour must follow, so a trailing "T" or space makes the
        // text invalid.
        ++pos;
        if (!read_digits(text, pos, 2, hour)) return std::nullopt;
        if (pos < text.size() && text[pos] == u':') {
            ++pos;
            if (!read_digits(text, pos, 2, minute)) return std::nullopt;
            if (pos < text.size() && text[pos] == u':') {
                ++pos;
                if (!read_digits(text, pos, 2, second)) return std::nullopt;
                if (pos < text.size() && (text[pos] == u'.' || text[pos] == u',')) {
                    ++pos;
                    if (!read_fraction(text, pos, micros)) return std::nullopt;
                }
            }
        }
        // What is left after the time must be an offset. A blank before it, as in "10:00 +07:00",
        // is refused here, and the tolerant reader picks such a text up in its own scan.
        if (pos < text.size()) {
            int off = 0;
            if (!read_offset(text, pos, off)) return std::nullopt;
            offset = off;
        }
        if (pos != text.size()) return std::nullopt;
    }
    auto wall = DateTime::try_from_fields(year, month, day, hour, minute, second, micros);
    if (!wall) return std::nullopt;
    return ParsedDateTime{*wall, offset};
}

ParsedDateTime parse_iso8601(QStringView text) {
    if (auto parsed = try_parse_iso8601(text)) return *parsed;
    fail_iso(text);
}


namespace {

struct Token {
    enum Kind { Number, Word, Sep } kind;
    QString text;
};

// The keys are lower case, so the word must be lowered before the lookup. The table is built on
// first use and shared from then on.
const QHash<QString, int>& month_names() {
    static const QHash<QString, int> names = [] {
        QHash<QString, int> m;
        const std::array<const char*, 12> full = {"january", "february", "march",     "april",   "may",      "june",
                                                  "july",    "august",   "september", "october", "november", "december"};
        for (int i = 0; i < 12; ++i) {
            const QString f = QString::fromLatin1(full[size_t(i)]);
            m.insert(f, i + 1);
            m.insert(f.left(3), i + 1);
        }
        m.insert(QStringLiteral("sept"), 9);
        return m;
    }();
    return names;
}

// Expects a lower-case word. The caller drops a matched name without comparing it to the date, so
// "Monday 5 March 2024" is read although that day was a Tuesday.
bool is_weekday_name(const QString& w) {
    static const std::array<const char*, 7> full = {"monday", "tuesday", "wednesday", "thursday",
                                                    "friday", "saturday", "sunday"};
    for (const char* f : full) {
        const QString name = QString::fromLatin1(f);
        if (w == name || w == name.left(3)) return true;
    }
    return w == QLatin1String("tues") || w == QLatin1String("thur") || w == QLatin1String("thurs");
}

// Zone letters the reader knows, with their offsets.
std::optional<int> zone_offset(const QString& upper) {
    // Offsets are in seconds and do not depend on the date; summer time has its own letters, as
    // with EST (-18000) and EDT (-14400).
    static const QHash<QString, int> zones = {
        {QStringLiteral("UTC"), 0},          {QStringLiteral("GMT"), 0},          {QStringLiteral("UT"), 0},
        {QStringLiteral("Z"), 0},            {QStringLiteral("ICT"), 7 * 3600},   {QStringLiteral("CET"), 3600},
        {QStringLiteral("CEST"), 7200},      {QStringLiteral("EET"), 7200},       {QStringLiteral("EEST"), 10800},
        {QStringLiteral("BST"), 3600},       {QStringLiteral("JST"), 9 * 3600},   {QStringLiteral("EST"), -5 * 3600},
        {QStringLiteral("EDT"), -4 * 3600},  {QStringLiteral("CST"), -6 * 3600},  {QStringLiteral("CDT"), -5 * 3600},
        {QStringLiteral("MST"), -7 * 3600},  {QStringLiteral("MDT"), -6 * 3600},  {QStringLiteral("PST"), -8 * 3600},
        {QStringLiteral("PDT"), -7 * 3600},
    };
    auto it = zones.find(upper);
    if (it == zones.end()) return std::nullopt;
    return it.value();
}

}  // namespace

// Bumped on entry, so blank texts, failing texts and those the ISO reader takes are counted too.
// Relaxed order is enough because no other data is published through the counter.
std::atomic<uint64_t> g_tolerant_parses{0};

uint64_t tolerant_parse_count() { return g_tolerant_parses.load(std::memory_order_relaxed); }

ParsedDateTime parse_datetime_tolerant(QStringView text, std::optional<QDate> today) {
    g_tolerant_parses.fetch_add(1, std::memory_order_relaxed);
    const QString s = text.trimmed().toString();
    if (s.isEmpty()) fail_tolerant(text);

    // A text the ISO reader takes is read by it (keeps six-digit fractions and offsets).
    if (auto iso = try_parse_iso8601(s)) return *iso;

    // An empty slot means "not seen yet". The scan uses this to refuse a second date, and the
    // steps after it to decide what today's date must supply.
    std::optional<int> year, month, day;
    int hour = 0, minute = 0, second = 0, micros = 0;
    bool have_time = false;
    std::optional<int> offset;
    std::optional<bool> pm;
    std::vector<int> loose_numbers;  // date numbers not yet placed, in order
    bool month_from_name = false;

    qsizetype i = 0;
    const qsizetype n = s.size();
    auto skip_blanks = [&] {
        while (i < n && (s[i].isSpace() || s[i] == u',')) ++i;
    };
    // Each pass consumes at least one character or throws, which is what ends the loop; a new
    // branch must do the same.
    while (true) {
        skip_blanks();
        if (i >= n) break;
        const QChar c = s[i];
        if (c.isDigit()) {
            qsizetype start = i;
            while (i < n && s[i].isDigit()) ++i;
            const QString digits = s.mid(start, i - start);
            // Time of day: H:MM[:SS[.f]]
            if (i < n && s[i] == u':') {
                if (have_time) fail_tolerant(text);
                have_time = true;
                // The hour may have any number of digits here; its range is checked after the
                // scan.
                hour = digits.toInt();
                ++i;
                qsizetype p = i;
                if (!read_digits(s, p, 2, minute)) fail_tolerant(text);
                i = p;
                if (i < n && s[i] == u':') {
                    ++i;
                    p = i;
                    if (!read_digits(s, p, 2, second)) fail_tolerant(text);
                    i = p;
                    // A point or comma opens a fraction only when a digit follows. Otherwise it is
                    // punctuation, as in "10:15:30, 5 March".
                    if (i < n && (s[i] == u'.' || s[i] == u',') && i + 1 < n && s[i + 1].isDigit()) {
                        ++i;
                        if (!read_fraction(s, i, micros)) fail_tolerant(text);
                    }
                }
                continue;
            }
            // A date written with separators: a-b-c, a/b/c, a.b.c
            if (i < n && (s[i] == u'-' || s[i] == u'/' || s[i] == u'.') && i + 1 < n && s[i + 1].isDigit()) {
                const QChar sep = s[i];
                std::vector<QString> parts{digits};
                // Only the first separator carries the date on, so "5/3-2024" is not taken as one
                // date.
                while (i < n && s[i] == sep && i + 1 < n && s[i + 1].isDigit()) {
                    ++i;
                    qsizetype st = i;
                    while (i < n && s[i].isDigit()) ++i;
                    parts.push_back(s.mid(st, i - st));
                }
                // Refuses four or more parts, and also a second date once any slot is filled.
                if (parts.size() < 2 || parts.size() > 3 || year || month || day) fail_tolerant(text);
                std::vector<int> v;
                for (const auto& p : parts) v.push_back(p.toInt());
                if (parts.size() == 3) {
                    // The number of digits written, not the value, decides the layout: three or
                    // more in first place mark a year.
                    if (parts[0].size() >= 3) {  // Y-M-D
                        year = v[0], month = v[1], day = v[2];
                    } else if (parts[2].size() >= 3 || parts[2].size() == 2) {
                        int y = v[2];
                        // Two-digit years turn at 50: 49 becomes 2049 and 50 becomes 1950. The
                        // loose numbers placed after the scan follow the same rule, so change both
                        // together.
                        if (parts[2].size() == 2) y += y < 50 ? 2000 : 1900;
                        // Month first unless the first number cannot be a month.
                        if (v[0] > 12 && v[1] <= 12) {
                            // "25/12/2024" lands here as 25 December, while "05/12/2024" takes the
                            // other branch and becomes 12 May.
                            day = v[0], month = v[1];
                        } else {
                            month = v[0], day = v[1];
                        }
                        year = y;
                    } else {
                        fail_tolerant(text);
                    }
                } else {
                    if (parts[0].size() >= 3) {  // Y-M
                        // The day is set to 1 instead of being left to today's date, so "2024-03"
                        // means 1 March 2024.
                        year = v[0], month = v[1], day = 1;
                    } else if (v[0] > 12 && v[1] <= 12) {
                        // The year stays empty, so "25/12" gets it from `today` unless the text
                        // names one elsewhere.
                        day = v[0], month = v[1];
                    } else {
                        month = v[0], day = v[1];
                    }
                }
                continue;
            }
            // Compact forms: YYYYMMDD, YYYYMMDDHHMM[SS]
            if (digits.size() == 8 || digits.size() == 12 || digits.size() == 14) {
                if (year || month || day) fail_tolerant(text);
                // The pairs are cut by position: "202403051130" becomes 2024-03-05 11:30.
                year = digits.left(4).toInt();
                month = digits.mid(4, 2).toInt();
                day = digits.mid(6, 2).toInt();
                if (digits.size() >= 12) {
                    have_time = true;
                    hour = digits.mid(8, 2).toInt();
                    minute = digits.mid(10, 2).toInt();
                    if (digits.size() == 14) second = digits.mid(12, 2).toInt();
                }
                continue;
            }
            // "T" glued to a compact time after a date: handled by the word branch.
            loose_numbers.push_back(digits.toInt());
            // Three or more digits are taken as the year at once, so what stays in the loose list
            // has one or two digits.
            if (digits.size() >= 3) {
                if (year) fail_tolerant(text);
                year = loose_numbers.back();
                loose_numbers.pop_back();
            }
            continue;
        }
        if (c == u'+' || c == u'-' || c == QChar(0x2212)) {
            // A sign is read as an offset only after a time of day, and only if no offset or zone
            // came before it.
            if (!have_time || offset) fail_tolerant(text);
            int off = 0;
            if (!read_offset(s, i, off)) fail_tolerant(text);
            offset = off;
            continue;
        }
        if (c.isLetter()) {
            qsizetype start = i;
            while (i < n && s[i].isLetter()) ++i;
            const QString word = s.mid(start, i - start);
            const QString lower = word.toLower();
            // Lets "2024/3/5T10:15" through, which the ISO reader refuses because of its slashes.
            if (lower == QLatin1String("t") && i < n && s[i].isDigit()) continue;  // ISO-like separator
            if (lower == QLatin1String("am") || lower == QLatin1String("a") ) {
                // Only noted here, because the marker may stand before the time; the hour is
                // adjusted after the scan.
                pm = false;
                continue;
            }
            if (lower == QLatin1String("pm") || lower == QLatin1String("p")) {
                pm = true;
                continue;
            }
            if (lower == QLatin1String("of") || lower == QLatin1String("at") || lower == QLatin1String("on")) continue;
            // A run of digits ends at the first letter, so "5th" arrives as 5 followed by "th".
            if (lower == QLatin1String("st") || lower == QLatin1String("nd") || lower == QLatin1String("rd") ||
                lower == QLatin1String("th"))
                continue;
            auto m = month_names().find(lower);
            if (m != month_names().end()) {
                if (month) fail_tolerant(text);
                month = m.value();
                month_from_name = true;
                continue;
            }
            if (is_weekday_name(lower)) continue;
            // Zone letters must be written in capitals; "utc" falls through to the failure below.
            if (auto z = zone_offset(word.toUpper()); z && word == word.toUpper()) {
                if (offset) fail_tolerant(text);
                offset = *z;
                // "UTC+07:00", "GMT-5": an offset right after the letters.
                if (i < n && (s[i] == u'+' || s[i] == u'-')) {
                    int off = 0;
                    if (!read_offset(s, i, off)) fail_tolerant(text);
                    // Replaces the offset of the letters, so "UTC+07:00" yields 25200 and not 0.
                    offset = off;
                }
                continue;
            }
            fail_tolerant(text);
        }
        // Skips leftover punctuation, such as the point in "Mar. 5" or the brackets in "(UTC)".
        if (c == u'.' || c == u'/' || c == u'-' || c == u'(' || c == u')') {
            ++i;
            continue;
        }
        fail_tolerant(text);
    }

    // Place loose numbers (day of month, then year) around a month name.
    for (int v : loose_numbers) {
        // Beside a month name the first number is the day, so "5 March 24" gives day 5 and then
        // year 2024.
        if (month_from_name && !day) {
            day = v;
        } else if (!year && (day || !month_from_name)) {
            // Without a month name the first number goes to the year if that is still open: "5/3
            // 24" is 3 May 2024.
            year = v < 100 ? v + (v < 50 ? 2000 : 1900) : v;
        } else if (!day) {
            day = v;
        } else {
            fail_tolerant(text);
        }
    }
    // Without this check a text of mere words, such as "Monday", would come out as today's date at
    // midnight.
    if (!year && !month && !day && !have_time) fail_tolerant(text);
    if (pm) {
        // Refuses "15:00 PM", and also a marker without any time, since the hour is then still 0.
        if (hour < 1 || hour > 12) fail_tolerant(text);
        // "3:15 pm" becomes 15:15, "12:30 pm" keeps its hour and "12:30 am" becomes 00:30.
        if (*pm && hour != 12) hour += 12;
        if (!*pm && hour == 12) hour = 0;
    }
    // A date passed in by the caller wins over the clock. With neither year, month nor day in the
    // text, "14:30" means that time today.
    if ((!year || !month || !day) && !today) today = program_clock().now().date();
    const int y = year ? *year : today->year();
    const int mo = month ? *month : today->month();
    const int d = day ? *day : today->day();
    auto wall = DateTime::try_from_fields(y, mo, d, hour, minute, second, micros);
    // Catches what the scan let through, such as month 13, hour 24, or 29 February when the year
    // filled in is not a leap year.
    if (!wall) fail_tolerant(text);
    return ParsedDateTime{*wall, offset};
}

}  // namespace tessaro
