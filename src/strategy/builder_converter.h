#pragma once
// The converter the strategy builder shows and reads its money fields through: the main
// window's display converter, shared, or the builder's own fallback with the default rates.
// `decimals_for` and the typed-amount conversion are optional; the builder asks first.

#include "trading/ordered_map.h"

#include <QString>

#include <memory>
#include <optional>

namespace tessaro {

class CurrencyConverter;

class BuilderConverter {
public:
    virtual ~BuilderConverter() = default;

    virtual QString display_currency() const = 0;
    virtual QString symbol() const = 0;
    // An empty `currency` means the converter's display currency.
    virtual double rate_for(const QString& currency = {}) const = 0;
    // An absent amount counts as 0.0.
    virtual double to_display(std::optional<double> amount_usd, const QString& currency = {}) const = 0;
    virtual double from_display(std::optional<double> amount_display, const QString& currency = {}) const = 0;
    // Number, one blank, symbol (the code itself for a currency without one).
    virtual QString format(std::optional<double> value_usd, const QString& currency = {}) const = 0;
    // Units per USD by code; null for a converter without a table.
    virtual const OrderedMap<QString, double>* rates() const { return nullptr; }

    virtual bool offers_decimals_for() const { return false; }
    virtual int decimals_for(const QString& currency = {}) const;

    // Whether the converter turns an amount typed in a currency into USD itself; without it
    // the builder divides by the `rates` entry.
    virtual bool offers_parse_display_to_usd() const { return false; }
    // `amount_display` is the number the field holds, already read in the field's own locale.
    virtual double parse_display_to_usd(double amount_display, const QString& currency = {}) const;

    // The shared converter this one wraps, or null for a converter of the builder's own.
    virtual std::shared_ptr<CurrencyConverter> shared() const { return nullptr; }
};

// The main window's converter, shared (not copied): every change of its display currency or
// rates is seen here at once.
class SharedConverter final : public BuilderConverter {
public:
    explicit SharedConverter(std::shared_ptr<CurrencyConverter> converter);

    QString display_currency() const override;
    QString symbol() const override;
    double rate_for(const QString& currency = {}) const override;
    double to_display(std::optional<double> amount_usd, const QString& currency = {}) const override;
    double from_display(std::optional<double> amount_display, const QString& currency = {}) const override;
    QString format(std::optional<double> value_usd, const QString& currency = {}) const override;
    const OrderedMap<QString, double>* rates() const override;
    bool offers_decimals_for() const override { return true; }
    int decimals_for(const QString& currency = {}) const override;
    bool offers_parse_display_to_usd() const override { return true; }
    double parse_display_to_usd(double amount_display, const QString& currency = {}) const override;
    std::shared_ptr<CurrencyConverter> shared() const override { return _converter; }

private:
    std::shared_ptr<CurrencyConverter> _converter;
};

}  // namespace tessaro
