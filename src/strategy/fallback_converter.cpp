/*
 * Converts and formats money from a table of default rates filled once in the constructor. Each
 * conversion resolves its currency code first, then multiplies or divides by the rate found for
 * it. Formatting takes an amount in USD and hands it to a default `CurrencyConverter`, after
 * clearing amounts that would round to a negative zero.
 */
#include "strategy/fallback_converter.h"

#include "trading/constants.h"
#include "trading/currency_converter.h"

#include <algorithm>
#include <cmath>

namespace tessaro {

namespace {

QString latin1(std::string_view text) { return QString::fromLatin1(text.data(), qsizetype(text.size())); }

bool is_zero_decimal(const QString& code) {
    return std::any_of(ZERO_DECIMAL_CURRENCIES.begin(), ZERO_DECIMAL_CURRENCIES.end(),
                       [&](std::string_view c) { return code == latin1(c); });
}

}  // namespace

FallbackConverter::FallbackConverter() {
    for (const CurrencyRate& rate : DEFAULT_RATES) _rates.insert_or_assign(latin1(rate.code), rate.units_per_usd);
}

// The one place where an empty code becomes the display currency and case is levelled, so lookups
// and formatting agree on the code.
QString FallbackConverter::resolve(const QString& currency) const {
    return (currency.isEmpty() ? _display_currency : currency).toUpper();
}

QString FallbackConverter::symbol() const {
    for (const CurrencySign& sign : SYMBOLS)
        if (_display_currency == latin1(sign.code))
            return QString::fromUtf8(sign.sign.data(), qsizetype(sign.sign.size()));
    return _display_currency;
}

double FallbackConverter::rate_for(const QString& currency) const {
    const double* rate = _rates.find(resolve(currency));
    // The result is never zero, which `from_display` relies on when it divides. An unknown code
    // therefore converts one to one.
    if (!rate || *rate == 0.0) return 1.0;
    return *rate;
}

double FallbackConverter::to_display(std::optional<double> amount_usd, const QString& currency) const {
    return amount_usd.value_or(0.0) * rate_for(currency);
}

double FallbackConverter::from_display(std::optional<double> amount_display, const QString& currency) const {
    return amount_display.value_or(0.0) / rate_for(currency);
}

QString FallbackConverter::format(std::optional<double> value_usd, const QString& currency) const {
    const QString code = resolve(currency);
    // An absent amount is formatted as zero.
    double usd = value_usd.value_or(0.0);
    // The application converter keeps the sign of a negative amount that rounds to zero; the
    // fallback shows it as a plain 0.
    if (is_zero_decimal(code) && std::nearbyint(to_display(usd, code)) == 0.0) usd = 0.0;
    // The rates are the application converter's defaults, so its digits and groups are ours.
    static const CurrencyConverter defaults;
    return defaults.format(usd, code);
}

}  // namespace tessaro
