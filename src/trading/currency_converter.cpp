/*
 * Turns USD amounts into text in a display currency and typed text back into USD. Formatting goes
 * through append_number, which converts with to_display, settles places and sign, and leaves the
 * digits to append_grouped; parsing strips what formatting adds and divides by the same rate. Both
 * directions depend on the shared display_currency and rates, which start from the defaults and
 * are then overlaid from the settings. An empty currency argument means the current display
 * currency, and upper-casing lets callers pass codes in either case.
 */
#include "trading/currency_converter.h"

#include "platform/base/core_log.h"
#include "platform/base/number_format.h"
#include "platform/ini/ini_file.h"
#include "trading/constants.h"

#include <QLatin1StringView>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string>

namespace tessaro {

namespace {

// Wraps the view without copying, so the characters must outlive the result; the codes passed here
// are literals. It suits ASCII only, which is why the signs go through fromUtf8 instead.
QLatin1StringView latin1(std::string_view text) { return QLatin1StringView(text.data(), qsizetype(text.size())); }

// The signs as shared QStrings, so that drawing an amount does not convert them each time.
const QString* sign_of(const QString& code) {
    // Built once, on the first call, with the same indexes as SYMBOLS. Being static, it keeps the
    // returned pointers valid after the call.
    static const std::array<QString, SYMBOLS.size()> signs = [] {
        std::array<QString, SYMBOLS.size()> out;
        for (size_t i = 0; i < SYMBOLS.size(); ++i)
            out[i] = QString::fromUtf8(SYMBOLS[i].sign.data(), qsizetype(SYMBOLS[i].sign.size()));
        return out;
    }();
    for (size_t i = 0; i < SYMBOLS.size(); ++i)
        if (code == latin1(SYMBOLS[i].code)) return &signs[i];
    return nullptr;
}

QString unit_sign(const QString& code) {
    const QString* sign = sign_of(code);
    return sign ? *sign : code;
}

bool is_zero_decimal(const QString& code) {
    return std::any_of(ZERO_DECIMAL_CURRENCIES.begin(), ZERO_DECIMAL_CURRENCIES.end(),
                       [&](std::string_view c) { return code == latin1(c); });
}

bool is_vnd(const QString& code) { return code == QLatin1StringView("VND"); }

// Appends the digits of a non-negative finite magnitude, grouped by three.
void append_grouped(QString& out, double magnitude, int places, char thousands, char decimal_mark) {
    constexpr int MAX_INTEGER_DIGITS = 320;  // the largest double has 309
    constexpr int STACK_PLACES = 64;
    char stack_buffer[MAX_INTEGER_DIGITS + STACK_PLACES + 2];
    std::string heap_buffer;
    char* first = stack_buffer;
    char* last = stack_buffer + sizeof stack_buffer;
    // The caller chooses the decimals, so a request above 64 places moves to a heap buffer sized
    // for it rather than overrunning the stack one.
    if (places > STACK_PLACES) {
        heap_buffer.resize(size_t(MAX_INTEGER_DIGITS + places + 2));
        first = heap_buffer.data();
        last = first + heap_buffer.size();
    }
    // Exact in the binary value, exact ties to even.
    const auto written = std::to_chars(first, last, magnitude, std::chars_format::fixed, places);
    if (written.ec != std::errc()) {
        out += QLatin1Char('0');
        return;
    }
    const char* point = std::find(first, written.ptr, '.');
    const int integer_digits = int(point - first);
    // The first group takes the digits left over from groups of three. 65875000 has 8 digits, so
    // lead is 2 and separators fall before indexes 2 and 5: 65.875.000. With 6 digits the
    // remainder is 0, and raising lead to 3 prevents a separator in front of the number.
    int lead = integer_digits % 3;
    if (lead == 0) lead = 3;
    for (int i = 0; i < integer_digits; ++i) {
        if (i >= lead && (i - lead) % 3 == 0) out += QLatin1Char(thousands);
        out += QLatin1Char(first[i]);
    }
    // With zero places to_chars writes no point, so the search ends at written.ptr and no decimal
    // mark is added.
    if (point != written.ptr) {
        out += QLatin1Char(decimal_mark);
        out += QLatin1StringView(point + 1, qsizetype(written.ptr - point - 1));
    }
}

}  // namespace

CurrencyConverter::CurrencyConverter(ini::IniFile* config_) : config(config_) {
    // The defaults go in before loading, so each listed currency has a rate even when there is no
    // config or loading stops early.
    for (const auto& rate : DEFAULT_RATES) rates.insert_or_assign(QString(latin1(rate.code)), rate.units_per_usd);
    load_from_config();
}

QString CurrencyConverter::code() const {
    if (display_currency.isEmpty()) return QStringLiteral("USD");
    return display_currency.toUpper();
}

QString CurrencyConverter::symbol() const { return unit_sign(code()); }

QString CurrencyConverter::resolve(const QString& currency) const {
    return currency.isEmpty() ? code() : currency.toUpper();
}

void CurrencyConverter::load_from_config() {
    const QString section = QLatin1StringView(SETTINGS_SECTION);
    if (!config || !config->has_section(section)) return;
    try {
        // Taken before the rates, so the chosen currency holds even if a bad rate ends the loading
        // below.
        display_currency = config->get(section, QStringLiteral("display_currency"), QStringLiteral("USD")).toUpper();
        for (const auto& rate : DEFAULT_RATES) {
            const QString code_text = latin1(rate.code);
            // USD is the base of all rates; loading skips it, so a stored value cannot move it
            // from 1.0.
            if (code_text == QLatin1StringView("USD")) continue;
            const QString key = QLatin1StringView(RATE_KEY_PREFIX) + code_text.toLower();
            const QString text =
                config->get(section, key, QString::fromStdString(format_float_repr(rate.units_per_usd)));
            double value = 0.0;
            // A value that is no number ends the loading here; the rest keep their rates.
            if (!parse_float_strict(text.toStdString(), value)) return;
            // A number that is zero, negative or not finite is skipped and the loop goes on,
            // unlike text that does not parse.
            if (std::isfinite(value) && value > 0) rates.insert_or_assign(code_text, value);
        }
    } catch (const std::exception&) {
        // Loading never fails: what was taken stays.
        log_caught_failure("CurrencyConverter::load_from_config");
    }
}

void CurrencyConverter::save_to_config() {
    const QString section = QLatin1StringView(SETTINGS_SECTION);
    if (!config || !config->has_section(section)) return;
    try {
        config->set(section, QStringLiteral("display_currency"), code());
        // Writes what the map holds, but loading reads back only the codes in DEFAULT_RATES, so a
        // new currency needs an entry there too.
        for (const auto& [code_text, rate] : rates) {
            if (code_text == QLatin1StringView("USD")) continue;
            config->set(section, QLatin1StringView(RATE_KEY_PREFIX) + code_text.toLower(),
                        QString::fromStdString(format_float_repr(rate)));
        }
    } catch (const std::exception&) {
        // Saving never fails; the caller writes the file.
        log_caught_failure("CurrencyConverter::save_to_config");
    }
}

double CurrencyConverter::rate_for(const QString& currency) const {
    const double* rate = rates.find(resolve(currency));
    if (!rate) return 1.0;
    // Checked again here because rates is public and can be written without passing the loader's
    // test. The 1.0 fallback also keeps from_display from dividing by zero.
    return std::isfinite(*rate) && *rate > 0 ? *rate : 1.0;
}

double CurrencyConverter::to_display(double amount_usd, const QString& currency) const {
    return amount_usd * rate_for(currency);
}

double CurrencyConverter::from_display(double amount_display, const QString& currency) const {
    return amount_display / rate_for(currency);
}

int CurrencyConverter::decimals_for(const QString& currency) const {
    return is_zero_decimal(resolve(currency)) ? 0 : DEFAULT_DISPLAY_DECIMALS;
}

// Expects curr already resolved, since it is compared with upper-case codes as it stands.
void CurrencyConverter::append_number(QString& out, double value_usd, const QString& curr,
                                      std::optional<int> decimals, bool signed_) const {
    const double value = to_display(value_usd, curr);
    const bool vnd = is_vnd(curr);
    // VND is always whole dong, whatever the caller asks for.
    const int places = vnd ? 0 : decimals.value_or(is_zero_decimal(curr) ? 0 : DEFAULT_DISPLAY_DECIMALS);
    // Returns before any sign is written. VND does not reach this, as its places are already 0.
    if (places < 0) {
        out += QLatin1Char('0');
        return;
    }
    // The sign is decided on the unrounded value: a small loss shows as -0.00.
    if (signed_ && value > 0) out += QLatin1Char('+');
    // NaN fails both comparisons and so gets no sign, while an infinite loss keeps its minus.
    if (value < 0) out += QLatin1Char('-');
    const double magnitude = std::fabs(value);
    if (std::isnan(magnitude)) {
        out += QLatin1StringView("nan");
        return;
    }
    if (std::isinf(magnitude)) {
        out += QLatin1StringView("inf");
        return;
    }
    // VND groups with dots, the others with commas: 2500 USD at 26350 gives 65.875.000, and at 150
    // for JPY gives 375,000.
    if (vnd)
        append_grouped(out, magnitude, 0, '.', ',');
    else
        append_grouped(out, magnitude, places, ',', '.');
}

QString CurrencyConverter::format_number(double value_usd, const QString& currency, std::optional<int> decimals,
                                         bool signed_) const {
    QString out;
    append_number(out, value_usd, resolve(currency), decimals, signed_);
    return out;
}

QString CurrencyConverter::format(double value_usd, const QString& currency, bool signed_, bool include_code,
                                  std::optional<int> decimals) const {
    const QString curr = resolve(currency);
    QString out;
    out.reserve(32);
    append_number(out, value_usd, curr, decimals, signed_);
    out += QLatin1Char(' ');
    out += include_code ? curr : unit_sign(curr);
    return out;
}

double CurrencyConverter::parse_display_number(const QString& text, const QString& currency) const {
    const QString curr = resolve(currency);
    QString s = text.trimmed();
    if (s.isEmpty()) return 0.0;
    // The sign and the code are both removed, because format can append either. The code is
    // matched in upper case only; lower-case letters stay and make the parse fail.
    s.remove(unit_sign(curr));
    s.remove(curr, Qt::CaseSensitive);
    s.remove(QLatin1Char(' '));
    s = s.trimmed();
    if (is_vnd(curr)) {
        // The grouping dots must go before the comma becomes the decimal point, or that point
        // would be removed as well: 1.234,5 becomes 1234,5 and then 1234.5.
        s.remove(QLatin1Char('.'));
        s.replace(QLatin1Char(','), QLatin1Char('.'));
    } else {
        s.remove(QLatin1Char(','));
    }
    double value = 0.0;
    // Unreadable text gives the same 0.0 as a typed zero, so callers cannot tell the two apart by
    // the result.
    if (!parse_float_strict(s.toStdString(), value)) return 0.0;
    return value;
}

double CurrencyConverter::parse_display_to_usd(const QString& text, const QString& currency) const {
    // Resolved once so that parsing and conversion use the same currency: 65.875.000 in VND reads
    // as 65875000, and dividing by 26350 gives 2500 USD.
    const QString curr = resolve(currency);
    return from_display(parse_display_number(text, curr), curr);
}

}  // namespace tessaro
