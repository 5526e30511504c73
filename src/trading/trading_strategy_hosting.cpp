// The engine's one active strategy: choosing it by name with the settings it accepts, and
// handing it the closed bars of a chart.

#include "platform/base/error.h"
#include "trading/trading_system.h"

#include <array>
#include <string_view>

namespace tessaro {

namespace {

// The settings a custom strategy reads; everything else a caller passes is dropped.
constexpr std::array<std::string_view, 11> CUSTOM_STRATEGY_KEYS{
    "rules",         "lot_size",           "max_positions",       "sl_usd",      "tp_usd",      "trailing_enabled",
    "trailing_distance", "time_limit_enabled", "min_minutes",      "max_minutes", "order_mode"};

}  // namespace

void TradingSystem::set_strategy(const std::optional<QString>& name, const json::Value* settings,
                                 TradingChart* chart_widget) {
    if (!name || name->isEmpty() || *name == QLatin1String("None")) {
        strategy = nullptr;
        return;
    }
    const StrategyFactory* factory = available_strategies.find(*name);
    if (!factory) throw Error(QStringLiteral("Chiến lược không hỗ trợ: ") + *name);

    json::Document accepted(rapidjson::kObjectType);
    auto& allocator = accepted.GetAllocator();
    for (std::string_view key : CUSTOM_STRATEGY_KEYS) {
        const json::Value* value = settings && settings->IsObject() ? json::find(*settings, key) : nullptr;
        if (!value) continue;
        accepted.AddMember(json::Value(key.data(), rapidjson::SizeType(key.size()), allocator),
                           json::Value(*value, allocator), allocator);
    }
    if (!json::find(accepted, "time_limit_enabled")) accepted.AddMember("time_limit_enabled", true, allocator);
    std::unique_ptr<StrategyExecutor> built = (*factory)(*this, chart_widget, accepted);
    strategy = std::shared_ptr<StrategyExecutor>(std::move(built));
}

StrategyStepResult TradingSystem::execute_auto_strategy(const frame::FramePtr& data, long long idx, DateTime time,
                                                        bool is_end_bar, std::optional<double> current_bid,
                                                        std::optional<double> current_ask, TradingChart* chart) {
    if (!is_end_bar) return {std::nullopt, QStringLiteral("Chờ nến đóng.")};
    if (!strategy) return {std::nullopt, QStringLiteral("Chưa có chiến lược.")};
    if (!current_bid) current_bid = _latest_bid;
    if (!current_ask) current_ask = _latest_ask;
    // Held by a copy: a step that replaces the strategy must not delete the running one.
    const std::shared_ptr<StrategyExecutor> running = strategy;
    return running->execute(data, idx, time, current_bid, current_ask, chart);
}

}  // namespace tessaro
