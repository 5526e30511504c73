// The margin model of TradingSystem: which positions carry margin, hedging of opposite positions
// of one asset and account, the margin of lots at a price, the leverage in force, the margin a
// proposed order adds, and the shortfall of free margin.

#include "platform/base/core_log.h"
#include "platform/base/error.h"
#include "platform/base/number_format.h"
#include "platform/ini/ini_file.h"
#include "support/json.h"
#include "trading/decimal_cents.h"
#include "trading/order_execution_p.h"
#include "trading/trading_host.h"
#include "trading/trading_system.h"

#include <QLatin1StringView>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tessaro {

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();

QString note_text(const std::optional<QString>& note) { return note ? *note : QStringLiteral("None"); }

}  // namespace

QString detail::extra_text(const PositionRecord& pos, const char* key) {
    const std::string* raw = pos.extra.find(std::string(key));
    if (!raw) return {};
    try {
        const json::Document doc = json::parse(*raw, {.allow_bom = false, .allow_nan_inf = true});
        if (doc.IsString()) return json::to_qstring(doc);
        if (doc.IsNull()) return QStringLiteral("None");
    } catch (const Error&) {
        // Kept as written.
        log_caught_failure("reading a stored extra text");
    }
    return QString::fromStdString(*raw);
}

namespace {

bool is_usd(const std::optional<QString>& code) { return code && *code == QLatin1StringView("USD"); }

// Buy and sell exposure of one asset in one account.
struct MarginGroup {
    QString asset;
    bool fund = false;
    struct Side {
        double lots = 0.0;
        double notional = 0.0;      // lots x entry price over the positions with a usable price
        double priced_lots = 0.0;   // the lots of those positions
    } buy, sell;
};

// The hedged walk: groups in the order they first appear.
class HedgeBook {
public:
    explicit HedgeBook(const QString& engine_symbol) : _engine_symbol(engine_symbol) {}

    void add(const PositionRecord& pos) {
        if (pos.status.value_or(QString()) != QLatin1StringView("open")) return;
        const QString type = pos.type.value_or(QString()).toLower();
        const bool is_buy = type == QLatin1StringView("buy");
        if (!is_buy && type != QLatin1StringView("sell")) return;
        const double lots = std::fabs(pos.lot_size.value_or(0.0));
        if (!std::isfinite(lots) || lots <= 0) return;
        const double price = pos.open_price.value_or(0.0);

        QString asset = pos.asset.value_or(QString()).toUpper();
        if (asset.isEmpty()) asset = _engine_symbol.toUpper();
        MarginGroup& group = group_of(asset, TradingSystem::_is_fund_margin_position(pos));
        MarginGroup::Side& side = is_buy ? group.buy : group.sell;
        side.lots += lots;
        if (std::isfinite(price) && price > 0) {
            side.notional += lots * price;
            side.priced_lots += lots;
        }
    }

    const std::vector<MarginGroup>& groups() const { return _groups; }

private:
    MarginGroup& group_of(const QString& asset, bool fund) {
        for (auto& group : _groups)
            if (group.fund == fund && group.asset == asset) return group;
        _groups.push_back(MarginGroup{asset, fund, {}, {}});
        return _groups.back();
    }

    QString _engine_symbol;
    std::vector<MarginGroup> _groups;
};

// A whole decimal number, blanks around allowed; no candidate for anything else.
std::optional<long long> whole_setting(const QString& text) {
    long long value = 0;
    if (!parse_int_strict(text.toStdString(), value)) return std::nullopt;
    return value;
}

double contract_size_of(const AssetConfig* config) {
    return config ? config->contract_size : DEFAULT_CONTRACT_SIZE;
}

// The contract size of a group's asset: the current configuration's for the engine's own
// symbol, the table's entry for a position restored from another symbol.
double group_contract_size(const TradingSystem& engine, const QString& asset) {
    if (asset != engine.symbol().toUpper()) {
        for (const QString& key : engine.asset_symbols()) {
            if (key.toUpper() != asset) continue;
            if (const AssetConfig* entry = engine.asset_config(key)) return entry->contract_size;
        }
    }
    return contract_size_of(engine.config());
}

double book_margin(TradingSystem& engine, const HedgeBook& book) {
    const double lev = double(engine._effective_leverage());
    double total = 0.0;
    for (const auto& group : book.groups()) {
        const double net = group.buy.lots - group.sell.lots;
        if (std::fabs(net) <= HEDGE_NET_EPSILON_LOTS) continue;
        const MarginGroup::Side& dominant = net > 0 ? group.buy : group.sell;
        // Only the positions with an entry price make the average; the others still add lots.
        double reference = dominant.priced_lots > 0 ? dominant.notional / dominant.priced_lots : 0.0;
        if (reference <= 0) reference = engine.latest_ask().value_or(0.0);
        total += engine._calculate_margin(std::fabs(net), reference, group.asset,
                                          group_contract_size(engine, group.asset), lev);
    }
    // max() also turns a sum that is not a number into 0.0.
    return std::max(0.0, total);
}

}  // namespace

bool TradingSystem::_is_fund_margin_position(const PositionRecord& pos) {
    // Asked for every position of every margin walk: the texts are only joined when there is an
    // open note to join (a tag may lie across the two).
    static const QString alt_tag = QString::fromUtf8(FUND_NOTE_TAG_ALT);
    const QString open_note = detail::extra_text(pos, "open_note");
    const QString notes = open_note.isEmpty() ? note_text(pos.note) : note_text(pos.note) + open_note;
    return notes.contains(QLatin1StringView(FUND_NOTE_TAG)) || notes.contains(alt_tag);
}

bool TradingSystem::_fund_margin_mode_enabled() const {
    if (!app) return false;
    if (const ini::IniFile* settings = app->config()) {
        try {
            return settings->getboolean(QLatin1StringView(FUND_CHALLENGE_SECTION), QStringLiteral("enabled"), false);
        } catch (const Error&) {
            // An unreadable setting leaves the decision to the challenge's switch, as its owner set it.
            log_caught_failure("TradingSystem::_fund_margin_mode_enabled");
        }
    }
    return _fund_challenge_enabled;
}

std::vector<const PositionRecord*> TradingSystem::_margin_positions_for_active_account() const {
    const bool fund_mode = _fund_margin_mode_enabled();
    std::vector<const PositionRecord*> out;
    for (const auto& pos : _positions)
        if (pos.status.value_or(QString()) == QLatin1StringView("open") && _is_fund_margin_position(pos) == fund_mode)
            out.push_back(&pos);
    return out;
}

long long TradingSystem::_effective_leverage() {
    std::optional<long long> from_setting;
    if (app) {
        if (const ini::IniFile* settings = app->config()) {
            try {
                from_setting = whole_setting(
                    settings->get(QLatin1StringView(SETTINGS_SECTION), QStringLiteral("leverage"), QStringLiteral("0")));
            } catch (const Error&) {
                // An unreadable setting gives no candidate.
                log_caught_failure("TradingSystem::_effective_leverage");
            }
        }
    }
    const std::optional<long long> from_config = _config ? _config->leverage : std::nullopt;
    long long chosen = DEFAULT_LEVERAGE;
    for (const auto& candidate : {from_setting, std::optional<long long>(leverage), from_config}) {
        if (candidate && *candidate > 0) {
            chosen = *candidate;
            break;
        }
    }
    leverage = chosen;
    if (_config) _config->leverage = chosen;
    return chosen;
}

double TradingSystem::_calculate_margin(double lot_size_, double price, const QString& symbol_, double contract_size,
                                        double leverage_) const {
    const double lots = std::fabs(lot_size_);
    // max() keeps 1.0 for a leverage that is not a number.
    const double lev = std::max(MIN_MARGIN_LEVERAGE, leverage_);
    if (lots <= 0 || price <= 0 || contract_size <= 0) return 0.0;
    const auto [base, quote] = _get_base_quote(symbol_);
    if (is_usd(base)) return lots * contract_size / lev;
    const double amount_quote = lots * contract_size * price / lev;
    if (quote == QLatin1StringView("USD") || !base) return amount_quote;
    return std::fabs(_convert_to_usd(amount_quote, symbol_));
}

double TradingSystem::_hedged_used_margin() {
    HedgeBook book(_symbol);
    for (const auto& pos : _positions) book.add(pos);
    return book_margin(*this, book);
}

double TradingSystem::_hedged_used_margin(const std::vector<const PositionRecord*>& list) {
    HedgeBook book(_symbol);
    for (const PositionRecord* pos : list)
        if (pos) book.add(*pos);
    return book_margin(*this, book);
}

NewOrderMargin TradingSystem::_hedged_margin_for_new_order(const QString& order_type, double lot_size_, double price,
                                                          const QString& symbol_) {
    std::vector<const PositionRecord*> active = _margin_positions_for_active_account();
    const double before = _hedged_used_margin(active);

    PositionRecord proposed;
    proposed.status = QStringLiteral("open");
    proposed.asset = symbol_.isEmpty() ? _symbol : symbol_;
    proposed.type = order_type;
    proposed.lot_size = lot_size_;
    proposed.open_price = price;
    proposed.note = _fund_margin_mode_enabled() ? QString::fromUtf8(FUND_NOTE_TAG) : QString();
    active.push_back(&proposed);
    const double after = _hedged_used_margin(active);
    return {before, after, std::max(0.0, after - before)};
}

namespace {

double shortfall_of(std::optional<Cents> required, std::optional<Cents> available) {
    if (!required || !available) return INF;
    const Cents missing = *required - *available;
    return missing > 0 ? cents_to_double(missing, SHORTFALL_MAX_DIGITS) : 0.0;
}

}  // namespace

double TradingSystem::_margin_shortfall_usd(double required, double available) {
    return shortfall_of(double_to_cents(required, SHORTFALL_MAX_DIGITS), double_to_cents(available, SHORTFALL_MAX_DIGITS));
}

double TradingSystem::_margin_shortfall_usd(const std::optional<QString>& required,
                                            const std::optional<QString>& available) {
    const auto cents = [](const std::optional<QString>& text) -> std::optional<Cents> {
        if (!text) return std::nullopt;
        return decimal_text_to_cents(text->toStdString(), SHORTFALL_MAX_DIGITS);
    };
    return shortfall_of(cents(required), cents(available));
}

}  // namespace tessaro
