#pragma once
// The strategy builder's own converter for a builder opened without a main window: USD as the
// display currency and the default rates, for its whole life. It reads no settings.

#include "strategy/builder_converter.h"

namespace tessaro {

class FallbackConverter final : public BuilderConverter {
public:
    FallbackConverter();

    QString display_currency() const override { return _display_currency; }
    // The sign of the display currency as stored: always "$".
    QString symbol() const override;
    // The rate of the upper-cased code; 1.0 for a code without a rate or a rate of zero.
    double rate_for(const QString& currency = {}) const override;
    double to_display(std::optional<double> amount_usd, const QString& currency = {}) const override;
    double from_display(std::optional<double> amount_display, const QString& currency = {}) const override;
    // VND and JPY whole (ties to even; a negative amount that rounds to zero reads 0), every
    // other code with two decimals; "," between thousands, "." in VND.
    QString format(std::optional<double> value_usd, const QString& currency = {}) const override;
    const OrderedMap<QString, double>* rates() const override { return &_rates; }

private:
    QString resolve(const QString& currency) const;

    QString _display_currency = QStringLiteral("USD");
    OrderedMap<QString, double> _rates;
};

}  // namespace tessaro
