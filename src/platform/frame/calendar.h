#pragma once
// Proleptic Gregorian calendar arithmetic on counts of days since 1970-01-01, for the time casts
// and the time windows of the frame layer (which cannot reach the program's own time type).

#include <cstdint>

namespace tessaro::frame {

int64_t days_from_civil(int year, unsigned month, unsigned day);
void civil_from_days(int64_t days, int& year, unsigned& month, unsigned& day);
bool is_valid_civil_date(int year, int month, int day);

// Floor division and modulo (the remainder has the divisor's sign).
inline int64_t floor_div(int64_t a, int64_t b) {
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}
inline int64_t floor_mod(int64_t a, int64_t b) { return a - floor_div(a, b) * b; }

}  // namespace tessaro::frame
