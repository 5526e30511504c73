#pragma once
// The account bar of the trade strip: the capital card (the window puts its wallet button in it)
// and the five metric cards (equity, trading P/L with its percentage badge, open P/L, margin and
// margin level). A refresh values the account, sounds the margin warning, hands a stop-out to the
// window, shows the figures in the theme's colours and leaves the equity snapshot in the engine.
// It follows the trading desk: a booked order on the next turn of the event loop, a close the
// trader made and a withdrawal at once, and the replay step at its own pace.

#include "app/account_bar/account_figures.h"
#include "app/panel_pace.h"

#include <QFrame>
#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QHBoxLayout;
class QWidget;

namespace tessaro {

class AccountBarServices;
class TradingDesk;
class TradingSystem;

class AccountBar final : public QObject {
    Q_OBJECT
public:
    // Makes the cards as children of `parent` (the window places them in its strip), styles them
    // and starts listening to `desk`.
    AccountBar(TradingDesk& desk, AccountBarServices& services, QWidget* parent);

    // The capital card, with `button` put first in it (the window's wallet button).
    QFrame* capital_card() const;
    void put_wallet_button(QWidget* button);
    // The metric cards in their order on the bar.
    const std::vector<QFrame*>& metric_cards() const { return _metric_cards; }
    QFrame* equity_card() const { return _metric_cards[0]; }
    QFrame* change_card() const { return _metric_cards[1]; }
    QLabel* initial_capital_label() const { return _initial_capital_label; }
    QLabel* equity_value() const { return _equity_value; }
    QLabel* change_value() const { return _change_value; }
    QLabel* change_pct() const { return _change_pct; }
    QLabel* open_pl_value() const { return _open_pl_value; }
    QLabel* margin_value() const { return _margin_value; }
    QLabel* ml_value() const { return _ml_value; }

    // Values the account and shows it; a figure that cannot be had puts the dash on every value
    // and keeps the engine's last snapshot. Every call ends with account_bar_updated.
    void update_equity_label();
    // The figures as the cards show them, in the theme's colours (`format_money` writes amounts).
    void render_compact_equity(double initial_balance, double total_equity, double total_pnl, double total_unrealized,
                               double current_margin, double available_margin, double profit_percentage,
                               double margin_level, const std::function<QString(double)>& format_money);
    // The cards and the figures they show in the colours of the theme and wallet mode now in force,
    // at once: a replay that stands still refreshes nothing until it moves.
    void apply_theme();

signals:
    // A refresh ran (or was tried).
    void account_bar_updated();

private:
    void _listen_to_desk();
    // A refresh from a desk's announcement: a failure is written under the bar's scope and never
    // reaches the one who announced.
    void _refresh_guarded();
    void _show_dashes();
    // The frames, captions, icons and capital card in the palette now in force.
    void _style_cards();

    TradingDesk& _desk;
    // The sums over the records, followed from one refresh to the next.
    RealizedSums _sums;
    const TradingSystem& _engine;
    AccountBarServices& _services;
    QPointer<QFrame> _capital_card;
    QHBoxLayout* _capital_layout = nullptr;
    QPointer<QLabel> _initial_capital_caption;
    QPointer<QLabel> _initial_capital_label;
    std::vector<QFrame*> _metric_cards;
    QPointer<QLabel> _equity_value;
    QPointer<QLabel> _change_value;
    QPointer<QLabel> _change_pct;
    QPointer<QLabel> _open_pl_value;
    QPointer<QLabel> _margin_value;
    QPointer<QLabel> _ml_value;
    // The figures on show, so that a theme change shows them in its colours; none while dashes show.
    struct Shown {
        double initial_balance = 0.0;
        double total_equity = 0.0;
        double total_pnl = 0.0;
        double total_unrealized = 0.0;
        double current_margin = 0.0;
        double available_margin = 0.0;
        double profit_percentage = 0.0;
        double margin_level = 0.0;
        std::function<QString(double)> format_money;
    };
    std::optional<Shown> _shown;
    // The replay step's pace of the refreshes, and the report of a failed one.
    PanelPace _pace{0.25, QStringLiteral("equity-ui")};
    // A refresh after figures put back waits for the next turn of the event loop.
    bool _restored_scheduled = false;
};

}  // namespace tessaro
