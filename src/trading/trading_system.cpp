/*
 * Builds the simulated account from its defaults and the settings file, and keeps the account-wide
 * figures: reset, drawdown and starting capital. The constructor fixes the symbol's configuration
 * first, then restores saved limits, totals, balances and records over the defaults, and takes a
 * currency converter last. An unknown symbol throws, while an unreadable number or record list is
 * reported and replaced by its fallback, so a damaged value does not stop construction. Balance,
 * peak and drawdown depend on each other, so both the restore and the reset set them in that
 * order.
 */
#include "trading/trading_system.h"

#include "platform/base/error.h"
#include "platform/base/number_format.h"
#include "platform/ini/ini_file.h"
#include "support/json.h"
#include "trading/currency_converter.h"
#include "trading/funding_totals.h"
#include "trading/order_execution_p.h"
#include "trading/trading_host.h"

#include <QDir>
#include <QLatin1StringView>

#include <cstdio>

namespace tessaro {

namespace {

const QString ACCOUNT_STATE = QStringLiteral("AccountState");

// A missing key gives `fallback` through getfloat itself; only a value that raises Error is
// reported. `settings` is const here, so the bad text is not overwritten by this read.
double read_float(const ini::IniFile& settings, const QString& section, const QString& key, double fallback) {
    try {
        return settings.getfloat(section, key, fallback);
    } catch (const Error& e) {
        const QString fallback_text = QString::fromStdString(format_float_repr(fallback));
        write_core_line(QStringLiteral("Giá trị [%1] %2 không hợp lệ (%3); dùng %4")
                            .arg(section, key, e.message(), fallback_text));
        return fallback;
    }
}

// A restored list of records from its JSON text. A text that is no list of records falls back
// to an empty list; the settings file keeps it, since the engine never writes that section.
template <class Record>
std::vector<Record> read_list(const ini::IniFile& settings, const QString& key,
                              std::vector<Record> (*decode)(const json::Value&), bool empty_text_is_list) {
    try {
        // An absent key reads as "[]", which decodes to an empty list without any message.
        const QString text = settings.get(ACCOUNT_STATE, key, QStringLiteral("[]"));
        if (text.trimmed().isEmpty()) {
            // A blank text always yields an empty list; the flag only decides whether that is
            // reported. Positions pass true and stay silent, the trade and funding histories pass
            // false.
            if (!empty_text_is_list)
                write_core_line(QStringLiteral("[%1] %2 trống; dùng danh sách rỗng").arg(ACCOUNT_STATE, key));
            return {};
        }
        // NaN and infinity are accepted as numbers, while a byte order mark is refused. Both parse
        // and decode errors end in the handler below, so one undecodable record empties the whole
        // list.
        const json::Document doc = json::parse(text.toStdString(), {.allow_bom = false, .allow_nan_inf = true});
        return decode(doc);
    } catch (const Error& e) {
        write_core_line(
            QStringLiteral("Không đọc được [%1] %2 (%3); dùng danh sách rỗng").arg(ACCOUNT_STATE, key, e.message()));
        return {};
    }
}

std::vector<std::pair<std::string, frame::DataType>> position_frame_schema() {
    using frame::DataType;
    return {
        {"idx", DataType::int64()},
        {"type", DataType::text()},
        {"status", DataType::text()},
        {"open_price", DataType::float64()},
        {"lot_size", DataType::float64()},
        {"stop_loss", DataType::float64()},
        {"take_profit", DataType::float64()},
        {"open_time", DataType::datetime(frame::TimeUnit::Microseconds)},
        {"trailing_sl_enabled", DataType::boolean()},
        {"highest_since_open", DataType::float64()},
        {"lowest_since_open", DataType::float64()},
        {"spread_cost", DataType::float64()},
        {"trailing_distance", DataType::float64()},
    };
}

}  // namespace

TradingSystem::TradingSystem(const QString& symbol_, ini::IniFile* settings, TradingHost* app_) : app(app_) {
    _symbol = symbol_;
    _asset_configs = _default_asset_configs();
    const auto* entry = _asset_configs.find(_symbol);
    // Thrown before any setting is read, so the code below can use `_config` without a null test.
    if (!entry) throw Error(QStringLiteral("Tài sản không hỗ trợ: ") + _symbol);
    _config = *entry;

    const QString settings_section = QLatin1StringView(SETTINGS_SECTION);
    // Leverage comes from the host's settings object, not from the `settings` argument. Without a
    // host, or when getint throws, the member keeps its initial DEFAULT_LEVERAGE.
    if (app && app->config()) {
        try {
            leverage = app->config()->getint(settings_section, QStringLiteral("leverage"), DEFAULT_LEVERAGE);
        } catch (const Error& e) {
            write_core_line(QStringLiteral("Giá trị [%1] leverage không hợp lệ (%2); dùng %3")
                                .arg(settings_section, e.message(), QString::number(DEFAULT_LEVERAGE)));
        }
    }
    lot_size = _config->lot_size;

    available_strategies.insert_or_assign(QLatin1StringView(CUSTOM_STRATEGY_NAME), custom_strategy_factory());
    _position_frame_schema = position_frame_schema();

    if (settings) _restore_from_settings(*settings);

    // A host's converter is shared with it; otherwise the engine makes its own from `settings`,
    // which may be null.
    if (app && app->converter())
        converter = app->converter();
    else
        converter = std::make_shared<CurrencyConverter>(settings);
}

TradingSystem::~TradingSystem() = default;

void TradingSystem::_restore_from_settings(const ini::IniFile& settings) {
    const QString settings_section = QLatin1StringView(SETTINGS_SECTION);
    const QString max_positions_key = QStringLiteral("max_positions");
    if (settings.has_option(settings_section, max_positions_key)) {
        try {
            max_positions = settings.getint(settings_section, max_positions_key, DEFAULT_MAX_POSITIONS);
        } catch (const Error& e) {
            max_positions = DEFAULT_MAX_POSITIONS;
            write_core_line(QStringLiteral("Giá trị [%1] %2 không hợp lệ (%3); dùng %4")
                                .arg(settings_section, max_positions_key, e.message(),
                                     QString::number(DEFAULT_MAX_POSITIONS)));
        }
    }

    load_risk_profile_and_penalty(settings);

    const QString funding = QStringLiteral("Funding");
    total_deposited = read_float(settings, funding, QStringLiteral("total_deposited"), 0.0);
    total_withdrawn = read_float(settings, funding, QStringLiteral("total_withdrawn"), 0.0);
    total_profit = read_float(settings, funding, QStringLiteral("total_profit"), 0.0);
    total_withdrawn_profit = read_float(settings, funding, QStringLiteral("total_withdrawn_profit"), 0.0);
    // A total no session writes is not taken; the window keeps the file aside and tells of it.
    for (const RefusedValue& refused : refused_funding_totals(settings)) {
        // Keeps what follows the first space of `where`, so a text like "[Funding] total_profit"
        // gives "total_profit", which the comparisons below match exactly.
        const QString key = refused.where.section(QLatin1Char(' '), 1);
        if (key == QLatin1String("total_deposited")) total_deposited = 0.0;
        if (key == QLatin1String("total_withdrawn")) total_withdrawn = 0.0;
        if (key == QLatin1String("total_profit")) total_profit = 0.0;
    }

    // The balance must be read before the peak, since it is the peak's fallback: a saved balance
    // of 1200 with no saved peak gives a peak of 1200, not the initial balance.
    account_balance = read_float(settings, ACCOUNT_STATE, QStringLiteral("account_balance"), initial_balance);
    peak_balance = read_float(settings, ACCOUNT_STATE, QStringLiteral("peak_balance"), account_balance);
    max_drawdown = read_float(settings, ACCOUNT_STATE, QStringLiteral("max_drawdown"), 0.0);

    // Assigned without _positions_changed: this runs inside the constructor, when no events are
    // attached and no quiet band is valid yet.
    _positions = read_list<PositionRecord>(settings, QStringLiteral("positions"), positions_from_json, true);

    // Both lists are read before either is set.
    auto trades = read_list<ClosedTradeRecord>(settings, QStringLiteral("trade_history"), trades_from_json, false);
    auto entries = read_list<FundingRecord>(settings, QStringLiteral("funding_history"), funding_from_json, false);
    normalise_records(trades);
    normalise_records(entries);
    replace_trade_history(std::move(trades));
    _funding_history = std::move(entries);
    // The list was set directly, so the revision is moved here by hand; anything counting on from
    // the old list then starts afresh.
    ++_funding_history_revision;
}

AssetTable TradingSystem::_default_asset_configs() const {
    const QString dir = app ? app->program_dir() : default_program_dir();
    const QString user = app ? app->user_dir() : QString();
    const QLatin1StringView name(ASSET_CONFIGS_FILE_NAME);
    // The popup of an unsupported symbol sends the trader to the user folder's file.
    return load_asset_configs(QDir(dir).filePath(name), user.isEmpty() ? QString() : QDir(user).filePath(name));
}

// With both defaults true only the strategy is dropped. The two flags are independent, and neither
// branch touches the funding history.
ActionResult TradingSystem::reset(bool preserve_profile, bool preserve_account) {
    if (!preserve_account) {
        account_balance = initial_balance;
        total_profit = 0.0;
        peak_balance = account_balance;
        max_drawdown = 0.0;
        _positions = {};
        // Must follow the emptying, so that listeners and bands see the new list; -1 stands for no
        // single position.
        _positions_changed(PositionChange::Kind::Replaced, -1);
        replace_trade_history({});
    }
    strategy = nullptr;
    if (!preserve_profile) {
        user_risk_profile = nullptr;
        recommended_max_fund.reset();
        recommended_loss_per_order.reset();
        max_fund_after_call_base.reset();
        margin_call_count = 0;
        last_margin_call_time.reset();
        lock_until.reset();
    }
    // A preserved balance can be negative here; the strategy is already cleared by then.
    if (account_balance < 0) return ActionResult::failure(QStringLiteral("Số dư tài khoản không hợp lệ"));
    return ActionResult::success(QStringLiteral("Reset thành công"));
}

void TradingSystem::update_drawdown() {
    // Raising the peak first keeps the difference below from going negative.
    if (account_balance > peak_balance) peak_balance = account_balance;
    // A restored peak of zero or below gives no percentage; the recorded drawdown stays.
    if (!(peak_balance > 0)) return;
    // The drawdown only grows: a peak of 1000 and a balance of 900 give 10 percent, and a recovery
    // to 950 (5 percent) leaves it at 10.
    max_drawdown = std::max(max_drawdown, (peak_balance - account_balance) / peak_balance * 100);
}

bool TradingSystem::_is_balance_protection_record(const FundingRecord& record) {
    // An absent type becomes an empty text; upper-casing the record's type makes the match ignore
    // its case.
    return record.type.value_or(QString()).toUpper() == QLatin1StringView(BALANCE_PROTECTION_TYPE);
}

double TradingSystem::get_initial_balance() const {
    double total = initial_balance;
    // Amounts are added with their sign and an absent one counts as 0.0: a start of 1000 with
    // entries of 500, -200 and a protection credit of 50 gives 1300.
    for (const auto& record : _funding_history)
        if (!_is_balance_protection_record(record)) total += record.amount.value_or(0.0);
    return total;
}

}  // namespace tessaro
