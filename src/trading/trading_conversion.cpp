// Quote currencies of TradingSystem: base and quote of a symbol, exchange rates, conversion of
// quote-currency amounts to USD, realised profit, and price distances against USD values.

#include "platform/base/number_format.h"
#include "trading/currency_converter.h"
#include "trading/rounding.h"
#include "trading/trading_system.h"

#include <QLatin1StringView>

#include <algorithm>
#include <cmath>

namespace tessaro {

namespace {

constexpr int PROFIT_DECIMALS = 2;

template <size_t N>
bool is_one_of(const QString& code, const std::array<std::string_view, N>& codes) {
    return std::any_of(codes.begin(), codes.end(), [&](std::string_view c) {
        return code == QLatin1StringView(c.data(), qsizetype(c.size()));
    });
}

bool is_quote_currency(const QString& code) { return is_one_of(code, QUOTE_CURRENCIES); }
bool is_base_currency(const QString& code) { return is_quote_currency(code) || is_one_of(code, METAL_CODES); }

const double* fallback_rate(const QString& code) {
    for (const auto& rate : FALLBACK_FX_RATES)
        if (code == QLatin1StringView(rate.code.data(), qsizetype(rate.code.size()))) return &rate.units_per_usd;
    return nullptr;
}

bool is_usd(const QString& code) { return code == QLatin1StringView("USD"); }

// Equal texts; the memo's copy shares its characters with the text it was made from until that
// text changes (a change detaches it), so the same characters answer without comparing them.
bool same_text(const QString& memo, const QString& text) {
    return (memo.constData() == text.constData() && memo.size() == text.size()) || memo == text;
}

// A price distance or USD amount with its lot and contract size, as magnitudes; absent when
// any of them is not above zero, or no contract size is known.
struct MoveInputs {
    double size;
    double lot;
    double contract_size;
};

std::optional<MoveInputs> move_inputs(double size, double lot, std::optional<double> contract_size,
                                      const AssetConfig* config) {
    if (!contract_size && !config) return std::nullopt;
    const MoveInputs inputs{std::fabs(size), std::fabs(lot), contract_size ? *contract_size : config->contract_size};
    if (inputs.size <= 0 || inputs.lot <= 0 || inputs.contract_size <= 0) return std::nullopt;
    return inputs;
}

}  // namespace

std::pair<std::optional<QString>, QString> TradingSystem::_get_base_quote(const QString& symbol_) const {
    return _base_quote_of(symbol_).base_quote;
}

const TradingSystem::BaseQuoteMemo& TradingSystem::_base_quote_of(const QString& symbol_) const {
    static const QString no_unit;
    const QString& configured_unit = _config ? _config->unit : no_unit;
    BaseQuoteMemo& memo = _base_quote_memo;
    if (memo.valid && same_text(memo.symbol, symbol_) && same_text(memo.unit, configured_unit)) return memo;

    const auto work_out = [&]() -> std::pair<std::optional<QString>, QString> {
        QString raw;
        for (const QChar c : symbol_.toUpper())
            if (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) raw += c;
        constexpr qsizetype PAIR_LETTERS = 6;
        if (raw.size() >= PAIR_LETTERS) {
            QString base = raw.left(3);
            QString quote = raw.mid(3, 3);
            if (is_base_currency(base) && is_quote_currency(quote)) return {std::move(base), std::move(quote)};
        }
        QString unit = configured_unit.toUpper();
        if (unit.isEmpty()) unit = QStringLiteral("USD");
        return {std::nullopt, unit};
    };
    memo = BaseQuoteMemo{true, symbol_, configured_unit, work_out()};
    memo.quote_is_usd = is_usd(memo.base_quote.second);
    return memo;
}

double TradingSystem::_get_fx_rate(const QString& base, const QString& quote) const {
    // The live mid price, only for the pair being traded and only in its own direction.
    if (_latest_bid && _is_traded_pair(base, quote)) return (*_latest_bid + _latest_ask.value_or(*_latest_bid)) / 2;

    if (converter && !converter->rates.empty()) {
        // A currency the converter does not show still has its fallback rate.
        const auto known_rate = [&](const QString& code) -> std::optional<double> {
            if (const double* r = converter->rates.find(code)) return *r;
            if (const double* r = fallback_rate(code)) return *r;
            return std::nullopt;
        };
        if (is_usd(base)) return known_rate(quote).value_or(1.0);
        if (is_usd(quote)) {
            const double r = known_rate(base).value_or(1.0);
            return r > 0 ? 1 / r : 1.0;
        }
    }

    // Only one side is looked up; the other is taken to be USD.
    if (const double* r = fallback_rate(quote)) return *r;
    if (const double* r = fallback_rate(base)) return 1 / *r;
    return 1.0;
}

double TradingSystem::_convert_to_usd(double amount_quote, const QString& symbol_) const {
    if (amount_quote == 0) return 0.0;
    const BaseQuoteMemo& memo = _base_quote_of(symbol_);
    if (memo.quote_is_usd) return amount_quote;
    // A copy: the rate lookup may work out another symbol's memo.
    const QString quote = memo.base_quote.second;
    const double rate = _get_fx_rate(QStringLiteral("USD"), quote);
    return rate > 0 ? amount_quote / rate : amount_quote;
}

double TradingSystem::_convert_to_usd(const QString& amount_quote, const QString& symbol_) const {
    double amount = 0.0;
    if (!parse_float_strict(amount_quote.toStdString(), amount)) return 0.0;
    return _convert_to_usd(amount, symbol_);
}

double TradingSystem::_calculate_profit(const QString& pos_type, double open_price, double close_price,
                                        double lot_size_, const QString& symbol_) const {
    if (!_config) return 0.0;
    const double diff = pos_type == QLatin1StringView("buy") ? close_price - open_price : open_price - close_price;
    const double profit_quote = diff * lot_size_ * _config->contract_size;
    const BaseQuoteMemo& memo = _base_quote_of(symbol_);
    if (memo.quote_is_usd) return round_half_even(profit_quote, PROFIT_DECIMALS);
    const QString quote = memo.base_quote.second;
    const double rate = _get_fx_rate(QStringLiteral("USD"), quote);
    return round_half_even(rate > 0 ? profit_quote / rate : profit_quote, PROFIT_DECIMALS);
}

double TradingSystem::_price_move_value_usd(double price_distance, double lot_size_, const QString& symbol_,
                                            std::optional<double> contract_size) const {
    const auto inputs = move_inputs(price_distance, lot_size_, contract_size, _config.get());
    if (!inputs) return 0.0;
    return std::fabs(_convert_to_usd(inputs->size * inputs->lot * inputs->contract_size,
                                     symbol_.isEmpty() ? _symbol : symbol_));
}

double TradingSystem::_price_distance_for_usd(double amount_usd, double lot_size_, const QString& symbol_,
                                              std::optional<double> contract_size) const {
    const auto inputs = move_inputs(amount_usd, lot_size_, contract_size, _config.get());
    if (!inputs) return 0.0;
    // USD value of one unit of the quote currency.
    const double usd_per_quote = std::fabs(_convert_to_usd(1.0, symbol_.isEmpty() ? _symbol : symbol_));
    const double denom = inputs->lot * inputs->contract_size * usd_per_quote;
    return denom > 0 ? inputs->size / denom : 0.0;
}

}  // namespace tessaro
