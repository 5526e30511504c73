// The window's side of the account bar: the quotes on the order buttons, the master chart's quote
// read back for an order or a close at the moment the trader confirms, and the trade strip's
// controls in the bar's palette (the cards, their refresh and the equity snapshot are the bar's
// own; every move of the master's quote reaches the desk from the chart itself). The stop-out is in
// main_window_account_stopout.cpp.

#include "app/account_bar/account_bar.h"
#include "app/account_bar/account_bar_theme.h"
#include "app/account_bar/account_figures.h"
#include "app/main_window.h"
#include "app/main_window/main_window_training_indicators_p.h"
#include "chart/chart_widget.h"
#include "platform/base/core_log.h"
#include "platform/base/number_format.h"
#include "platform/icons/icon_font.h"
#include "support/themes.h"
#include "support/ui_text.h"
#include "trading/currency_converter.h"
#include "trading/trading_desk.h"
#include "trading/trading_system.h"
#include "widgets/level_start_guided_button.h"

#include <QDoubleSpinBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace tessaro {

namespace {

// A chart quote that is usable: present, finite and above 0.
std::optional<double> usable(const std::optional<double>& price) {
    if (!price || !std::isfinite(*price) || *price <= 0.0) return std::nullopt;
    return price;
}

void set_order_label(QPushButton* button, const char* title, const std::optional<double>& price) {
    if (!button) return;
    // Compared in the interface language, so an English label is not set again on every refresh.
    const QString text = ui_text(order_quote_label(QString::fromUtf8(title), price));
    if (button->text() != text) button->setText(text);
}

}  // namespace

std::pair<std::optional<double>, std::optional<double>> VavororeZiz::_sync_trading_quotes_from_master_chart() {
    const std::vector<ChartWidget*> list = charts;
    if (list.empty()) return {};
    ChartWidget* source = list.front();
    for (ChartWidget* chart : list)
        if (chart && chart->is_master()) {
            source = chart;
            break;
        }
    if (!source) return {};
    const auto bid = usable(source->last_close_price());
    const auto ask = usable(source->current_ask_price());
    if (!bid || !ask) return {};
    if (desk) desk->set_quote(*bid, *ask, source->current_time());
    return {bid, ask};
}

void VavororeZiz::_refresh_order_quotes() {
    // The buttons show the quote a market order books, the master's, whichever chart is active: a
    // follower shifted in time shows older prices than the replay stands at.
    ChartWidget* chart = nullptr;
    for (ChartWidget* c : charts)
        if (c && c->is_master()) {
            chart = c;
            break;
        }
    const std::optional<double> bid = chart ? chart->last_close_price() : std::nullopt;
    const std::optional<double> ask = chart ? chart->current_ask_price() : std::nullopt;
    set_order_label(btn_buy, "MUA", ask);
    set_order_label(btn_sell, "BÁN", bid);
}

SoundManager* VavororeZiz::_account_sound() { return sound; }

void VavororeZiz::_apply_account_bar_theme() {
    if (account_bar) account_bar->apply_theme();
    _style_trade_controls();
}

void VavororeZiz::_style_trade_controls() {
    const AccountBarPalette p = account_bar_palette(theme, fund_challenge_on());
    // The lock countdown owns the badge while it shows a lock; the bar gives it its resting look.
    if (wallet_lock_label && wallet_lock_label->isHidden()) set_sheet_if_changed(wallet_lock_label, wallet_lock_sheet(p, false));
    const QString lot = lot_button_sheet(p);
    set_sheet_if_changed(btn_lot_minus, lot);
    set_sheet_if_changed(btn_lot_plus, lot);
    set_sheet_if_changed(lot_size_input, lot_box_sheet(p));
    set_sheet_if_changed(btn_wallet, wallet_button_sheet(p));
    if (btn_wallet && !btn_wallet->icon().isNull()) {
        const QIcon wallet = icons::icon(QStringLiteral("fa5s.wallet"),
                                         account_bar_icon_colour(theme, QString::fromLatin1(WALLET_ICON_COLOUR)));
        if (!wallet.isNull()) btn_wallet->setIcon(wallet);
    }
    // The mode's border goes after the account bar's rules, so the mode stays visible.
    set_sheet_if_changed(btn_training_manager, training_manager_sheet(p) + training_manager_mode_border(*this));
    _set_order_button_sheets(p);
}

void VavororeZiz::_style_order_buttons(std::optional<bool> blink, std::optional<int> corner_px) {
    if (blink) _order_buttons_blink = *blink;
    if (corner_px) _order_button_corner_px = *corner_px;
    _set_order_button_sheets(account_bar_palette(theme, fund_challenge_on()));
}

void VavororeZiz::_set_order_button_sheets(const AccountBarPalette& p) {
    const OrderButtonLook look = _order_buttons_blink ? OrderButtonLook::Blink : OrderButtonLook::Rest;
    set_sheet_if_changed(btn_buy, order_button_sheet(true, look, _order_button_corner_px, p));
    set_sheet_if_changed(btn_sell, order_button_sheet(false, look, _order_button_corner_px, p));
}

}  // namespace tessaro
