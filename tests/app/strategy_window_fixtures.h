#pragma once
// The strategy library's boxes, name prompt and builder answered as a window test says (the
// builder runs on the owner the window hands it), and the account a strategy trades on.

#include "app/strategy_library_dialogs.h"
#include "common/desk_seam.h"
#include "trading/records.h"
#include "trading/trading_system.h"

#include <QStringList>

#include <functional>
#include <optional>

namespace tessaro::test {

struct ScriptedDialogs final : StrategyLibraryDialogs {
    void warning(QWidget*, const QString& title, const QString& text) override { shown << title + "|" + text; }
    void information(QWidget*, const QString& title, const QString& text) override { shown << title + "|" + text; }
    std::optional<QString> get_text(QWidget*, const QString&, const QString&, const QString&) override { return name; }
    std::optional<BuilderResult> run_builder(StrategyBuilderOwner& owner, const json::Value* config) override {
        opened = config;
        return build(owner);
    }
    QStringList shown;
    // The configuration the builder was last opened on (none for a new strategy).
    const json::Value* opened = nullptr;
    QString name = QStringLiteral("Gate");
    std::function<std::optional<BuilderResult>(StrategyBuilderOwner&)> build;
};

// A funded account: the strategy's orders need margin, the account bar a deposit.
inline void fund_account(TradingDesk& desk, double usd) {
    FundingRecord deposit;
    deposit.type = QString::fromUtf8("Nạp vốn");
    deposit.amount = usd;
    engine_of(desk).restore_funding_record(deposit);
    engine_of(desk).account_balance = usd;
}

}  // namespace tessaro::test
