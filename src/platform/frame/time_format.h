#pragma once
// Text-to-time formats written with strftime codes (%Y %m %d %H %M %S %f %z %%), matched exactly:
// the whole text must fit, with two digits for month, day, hour, minute and second, four for the
// year, one to six fraction digits for %f and an offset (Z, +HHMM or +HH:MM) for %z.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tessaro::frame {

class TimeFormat {
public:
    // Fails with tessaro::Error for a code outside the list above.
    explicit TimeFormat(std::string_view pattern);

    const std::string& pattern() const { return _pattern; }
    // Microseconds since 1970-01-01 00:00 of the text (converted to UTC when it carries an
    // offset); false when the text does not fit the format or names no valid time.
    bool parse(std::string_view text, int64_t& micros) const;

private:
    enum class Token : uint8_t { Literal, Year, Month, Day, Hour, Minute, Second, Fraction, Offset };
    struct Item {
        Token token;
        char literal;
    };
    std::string _pattern;
    std::vector<Item> _items;
};

}  // namespace tessaro::frame
