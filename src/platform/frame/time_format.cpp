/*
 * Turns a time pattern into a list of items once, at construction, and then matches texts against
 * that list from left to right with a single read position. A step that fails ends the parse with
 * false. The calendar date is checked after the last item, and the fields are then joined into one
 * count of microseconds in UTC.
 */
#include "platform/frame/time_format.h"

#include "platform/base/error.h"
#include "platform/frame/calendar.h"

namespace tessaro::frame {

namespace {

// Reads exactly `count` digits. `pos` and `out` change only on success, so "7" fails for a
// two-digit month and leaves both as they were.
bool read_digits(std::string_view s, size_t& pos, size_t count, int& out) {
    if (pos + count > s.size()) return false;
    int v = 0;
    for (size_t i = 0; i < count; ++i) {
        const char c = s[pos + i];
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    pos += count;
    out = v;
    return true;
}

}  // namespace

TimeFormat::TimeFormat(std::string_view pattern) : _pattern(pattern) {
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%') {
            _items.push_back({Token::Literal, pattern[i]});
            continue;
        }
        // A lone % at the end has no code letter; this check keeps the ++i below inside the
        // pattern.
        if (i + 1 >= pattern.size()) throw Error("Định dạng thời gian kết thúc bằng %: " + std::string(pattern));
        const char code = pattern[++i];
        switch (code) {
            case 'Y': _items.push_back({Token::Year, 0}); break;
            case 'm': _items.push_back({Token::Month, 0}); break;
            case 'd': _items.push_back({Token::Day, 0}); break;
            case 'H': _items.push_back({Token::Hour, 0}); break;
            case 'M': _items.push_back({Token::Minute, 0}); break;
            case 'S': _items.push_back({Token::Second, 0}); break;
            case 'f': _items.push_back({Token::Fraction, 0}); break;
            case 'z': _items.push_back({Token::Offset, 0}); break;
            case '%': _items.push_back({Token::Literal, '%'}); break;
            default:
                throw Error("Định dạng thời gian không hỗ trợ mã %" + std::string(1, code) + ": " +
                            std::string(pattern));
        }
    }
}

// Fields that the pattern lacks keep the defaults of 1970-01-01 00:00:00, so "09:30" under %H:%M
// gives 34'200'000'000. `micros` is written only when the result is true.
bool TimeFormat::parse(std::string_view s, int64_t& micros) const {
    int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    int64_t fraction_us = 0;
    int offset_seconds = 0;
    size_t pos = 0;
    for (const Item& item : _items) {
        switch (item.token) {
            case Token::Literal:
                if (pos >= s.size() || s[pos] != item.literal) return false;
                ++pos;
                break;
            case Token::Year:
                if (!read_digits(s, pos, 4, year)) return false;
                break;
            // Month and day get no range check here, since the last valid day depends on the year
            // and month, which may come later in the pattern.
            case Token::Month:
                if (!read_digits(s, pos, 2, month)) return false;
                break;
            case Token::Day:
                if (!read_digits(s, pos, 2, day)) return false;
                break;
            case Token::Hour:
                if (!read_digits(s, pos, 2, hour) || hour > 23) return false;
                break;
            case Token::Minute:
                if (!read_digits(s, pos, 2, minute) || minute > 59) return false;
                break;
            case Token::Second:
                if (!read_digits(s, pos, 2, second) || second > 59) return false;
                break;
            case Token::Fraction: {
                int digits = 0;
                int64_t value = 0;
                // At most six digits are taken; a seventh is left for the next item or for the end
                // check.
                while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9' && digits < 6) {
                    value = value * 10 + (s[pos] - '0');
                    ++digits;
                    ++pos;
                }
                if (digits == 0) return false;
                // Scales to microseconds by place value: "5" becomes 500000 and "25" becomes
                // 250000.
                for (int k = digits; k < 6; ++k) value *= 10;
                fraction_us = value;
                break;
            }
            case Token::Offset: {
                if (pos >= s.size()) return false;
                const char sign = s[pos];
                if (sign == 'Z') {
                    ++pos;
                    break;
                }
                if (sign != '+' && sign != '-') return false;
                ++pos;
                int oh = 0, om = 0;
                if (!read_digits(s, pos, 2, oh)) return false;
                if (pos < s.size() && s[pos] == ':') ++pos;
                if (!read_digits(s, pos, 2, om) || oh > 23 || om > 59) return false;
                // "+05:30" gives 19800 seconds, which are subtracted below because local time is
                // ahead of UTC there.
                offset_seconds = (sign == '+' ? 1 : -1) * (oh * 3600 + om * 60);
                break;
            }
        }
    }
    // Text left over after the last item is a mismatch.
    if (pos != s.size()) return false;
    if (!is_valid_civil_date(year, month, day)) return false;
    const int64_t days = days_from_civil(year, unsigned(month), unsigned(day));
    const int64_t seconds = days * 86400 + hour * 3600 + minute * 60 + second - offset_seconds;
    // The fraction counts forward even before 1970: half a second before the epoch is -1 second
    // plus 500000, thus -500000.
    micros = seconds * 1'000'000 + fraction_us;
    return true;
}

}  // namespace tessaro::frame
