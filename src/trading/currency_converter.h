#pragma once
// The display currency converter: every amount of money (held in USD) is shown to the user and
// read back from the user in the display currency through this one object, shared by the main
// window and the trading engine. The display currency and the rates are `[Settings]` values.

#include "trading/ordered_map.h"

#include <QString>

#include <optional>

namespace tessaro {

namespace ini {
class IniFile;
}  // namespace ini

class CurrencyConverter {
public:
    // Keeps `config` (not owned, may be null), starts from USD and the default rates, then loads.
    explicit CurrencyConverter(ini::IniFile* config = nullptr);

    // The display currency upper-cased, "USD" when empty.
    QString code() const;
    // The sign of `code()`, or the code itself when it has none.
    QString symbol() const;

    // Reads the display currency and the rates from `[Settings]`; never fails.
    void load_from_config();
    // Writes them into `[Settings]` in memory (the caller writes the file); never creates the
    // section and never fails.
    void save_to_config();

    // Units of the currency per USD, always finite and above 0 (1.0 for an unknown code).
    double rate_for(const QString& currency = {}) const;
    double to_display(double amount_usd, const QString& currency = {}) const;
    double from_display(double amount_display, const QString& currency = {}) const;
    int decimals_for(const QString& currency = {}) const;

    // The converted number without unit ("2,500.00", "65.875.000", "-0.00"); absent `decimals`
    // means `decimals_for` the currency; "0" for a negative one.
    QString format_number(double value_usd, const QString& currency = {}, std::optional<int> decimals = {},
                          bool signed_ = false) const;
    // The number, one blank, and the sign (the code with `include_code`): "2,500.00 $",
    // "+375,000 JPY". `signed_` puts "+" in front of a positive amount.
    QString format(double value_usd, const QString& currency = {}, bool signed_ = false, bool include_code = false,
                   std::optional<int> decimals = {}) const;

    // What the user typed, in units of the currency; 0.0 for text that is no number.
    double parse_display_number(const QString& text, const QString& currency = {}) const;
    double parse_display_to_usd(const QString& text, const QString& currency = {}) const;

    ini::IniFile* config = nullptr;
    QString display_currency = QStringLiteral("USD");
    // Units of each currency per USD, in table order; the settings dialog writes entries directly.
    OrderedMap<QString, double> rates;

private:
    QString resolve(const QString& currency) const;
    void append_number(QString& out, double value_usd, const QString& curr, std::optional<int> decimals,
                       bool signed_) const;
};

}  // namespace tessaro
