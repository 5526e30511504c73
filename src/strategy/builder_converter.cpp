/*
 * Gives the base converter its default answers and passes the shared converter's calls on to the
 * application's converter. Nothing is cached on the way, so each call reads the state that
 * converter has at that moment.
 */
#include "strategy/builder_converter.h"

#include "trading/constants.h"
#include "trading/currency_converter.h"

namespace tessaro {

int BuilderConverter::decimals_for(const QString&) const { return DEFAULT_DISPLAY_DECIMALS; }

// Goes through the virtual from_display, so a converter that overrides only that one still gets a
// matching reading of typed amounts.
double BuilderConverter::parse_display_to_usd(double amount_display, const QString& currency) const {
    return from_display(amount_display, currency);
}

// The pointer must not be null: the forwarding methods dereference it without a check.
SharedConverter::SharedConverter(std::shared_ptr<CurrencyConverter> converter) : _converter(std::move(converter)) {}

QString SharedConverter::display_currency() const { return _converter->display_currency; }
QString SharedConverter::symbol() const { return _converter->symbol(); }
double SharedConverter::rate_for(const QString& currency) const { return _converter->rate_for(currency); }

double SharedConverter::to_display(std::optional<double> amount_usd, const QString& currency) const {
    return _converter->to_display(amount_usd.value_or(0.0), currency);
}

double SharedConverter::from_display(std::optional<double> amount_display, const QString& currency) const {
    return _converter->from_display(amount_display.value_or(0.0), currency);
}

QString SharedConverter::format(std::optional<double> value_usd, const QString& currency) const {
    return _converter->format(value_usd.value_or(0.0), currency);
}

// Points into the wrapped converter's own table, so the pointer must not outlive that converter.
const OrderedMap<QString, double>* SharedConverter::rates() const { return &_converter->rates; }
int SharedConverter::decimals_for(const QString& currency) const { return _converter->decimals_for(currency); }

// The application converter's own reading of a typed text is a number read in its notation
// followed by `from_display`; the field has read the number already, in its own locale.
double SharedConverter::parse_display_to_usd(double amount_display, const QString& currency) const {
    return _converter->from_display(amount_display, currency);
}

}  // namespace tessaro
