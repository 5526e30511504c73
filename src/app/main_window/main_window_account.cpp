// The account bar: the quotes copied from the master chart into the engine and onto the order
// buttons, the refresh of the account figures with the margin warning, the cards and their theme,
// and the equity snapshot. The stop-out is in main_window_account_stopout.cpp.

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

const QString& dash() {
    static const QString text = QString::fromUtf8("—");
    return text;
}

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

template <class W>
W* child_property(QFrame* frame, const char* name) {
    return qobject_cast<W*>(frame->property(name).value<QObject*>());
}

QString signed_money(const std::function<QString(double)>& money, double value) {
    QString text = money(value);
    if (value > 0 && !text.startsWith(QLatin1Char('+'))) text.prepend(QLatin1Char('+'));
    return text;
}

}  // namespace

std::pair<std::optional<double>, std::optional<double>> VavororeZiz::_sync_trading_quotes_from_master_chart() {
    const std::vector<ChartWidget*> list = charts;
    if (list.empty()) return {};
    ChartWidget* source = list.front();
    for (ChartWidget* chart : list)
        if (chart && chart->is_master) {
            source = chart;
            break;
        }
    if (!source) return {};
    const auto bid = usable(source->last_close_price);
    const auto ask = usable(source->current_ask_price);
    if (!bid || !ask) return {};
    if (desk) desk->set_quote(*bid, *ask, source->current_time);
    return {bid, ask};
}

void VavororeZiz::_refresh_order_quotes() {
    _sync_trading_quotes_from_master_chart();
    ChartWidget* chart = nullptr;
    if (active_chart && std::find(charts.begin(), charts.end(), active_chart.data()) != charts.end()) {
        chart = active_chart.data();
    } else {
        for (ChartWidget* c : charts)
            if (c && c->is_master) {
                chart = c;
                break;
            }
    }
    // The buttons follow the active chart only; they never fall back to the first chart.
    const std::optional<double> bid = chart ? chart->last_close_price : std::nullopt;
    const std::optional<double> ask = chart ? chart->current_ask_price : std::nullopt;
    set_order_label(btn_buy, "MUA", ask);
    set_order_label(btn_sell, "BÁN", bid);
}

SoundManager* VavororeZiz::_account_sound() { return sound; }

void VavororeZiz::update_equity_label() {
    _sync_trading_quotes_from_master_chart();
    _refresh_order_quotes();
    if (skip_ui_update) return;
    const bool risk_actions_enabled = !_startup_restore_active && !_startup_safe_mode;
    if (!converter) converter = std::make_shared<CurrencyConverter>(config);
    const std::shared_ptr<CurrencyConverter> conv = converter;
    const std::function<QString(double)> format_money = [conv](double usd) { return conv->format(usd); };
    try {
        if (!trading_system) throw std::runtime_error("no engine");
        AccountFigures f = compute_account_figures(*trading_system, config);
        std::optional<DateTime> current_time;
        if (risk_actions_enabled && !f.is_fund_active) {
            if (const auto volume = margin_warning_volume(f.margin_level))
                if (SoundManager* s = _account_sound()) s->play(QString::fromLatin1(MARGIN_WARNING_SOUND), *volume);
            if (f.stop_out_condition && !_stop_out_box_open) _run_stop_out(f, current_time, format_money);
        }
        _render_compact_equity(f.initial_balance, f.total_equity, f.total_pnl(), f.total_unrealized, f.current_margin,
                               f.available_margin, f.profit_percentage(), f.margin_level, format_money);
        auto info = std::make_shared<EquityInfo>();
        info->equity = f.total_equity;
        info->available_margin = f.available_margin;
        info->used_margin = f.current_margin;
        info->unrealized = f.total_unrealized;
        info->margin_level = f.margin_level;
        // Only a stop-out knows the replay time; order entry and the chart tools never rely on it.
        if (current_time && !charts.empty()) info->current_time = *current_time;
        trading_system->last_equity_info = std::move(info);
    } catch (...) {
        log_caught_failure("VavororeZiz::update_equity_label");
        for (QLabel* label : {initial_capital_label, account_equity_value, account_change_value, account_open_pl_value,
                              account_margin_value, account_ml_value, account_change_pct})
            if (label) label->setText(dash());
    }
}

void VavororeZiz::_render_compact_equity(double initial_balance, double total_equity, double total_pnl,
                                         double total_unrealized, double current_margin, double available_margin,
                                         double profit_percentage, double margin_level,
                                         const std::function<QString(double)>& format_money) {
    _apply_account_bar_theme();
    const CardPalette c = card_palette(theme);
    const auto by_sign = [&c](double v) { return v > 0 ? c.positive : (v < 0 ? c.negative : c.neutral); };
    const QString pnl_color = by_sign(total_pnl);
    const QString open_color = by_sign(total_unrealized);
    QString ml_text = dash();
    QString ml_color = c.neutral;
    if (std::isfinite(margin_level)) {
        ml_text = fixed_point_text(margin_level, 2) + QLatin1Char('%');
        ml_color = margin_level < 50 ? c.negative : (margin_level < 100 ? c.warning : c.neutral);
    }
    const auto show = [](QLabel* label, const QString& text, const QString& sheet) {
        if (!label) return;
        if (label->text() != text) label->setText(text);
        set_sheet_if_changed(label, sheet);
    };
    const auto tip = [](QWidget* widget, const QString& text) {
        if (widget && widget->toolTip() != text) widget->setToolTip(text);
    };
    // An explicit sign, "+" also for zero; the minus comes with the number.
    const QString pct = (std::signbit(profit_percentage) ? QString() : QStringLiteral("+")) +
                        fixed_point_text(profit_percentage, 2);

    if (initial_capital_label) {
        if (initial_capital_label->text() != format_money(initial_balance))
            initial_capital_label->setText(format_money(initial_balance));
        tip(initial_capital_label, ui_text(QString::fromUtf8("Vốn gốc của tài khoản: ") + format_money(initial_balance)));
    }
    show(account_equity_value, format_money(total_equity), value_label_sheet(c.neutral));
    tip(account_equity_card, ui_choice(QString::fromUtf8("Tổng vốn hiện tại: ") + format_money(total_equity),
                                       QStringLiteral("Current equity: ") + format_money(total_equity)));
    show(account_change_value, signed_money(format_money, total_pnl), value_label_sheet(pnl_color));
    show(account_change_pct, pct + QLatin1Char('%'), change_badge_sheet(profit_percentage, c));
    tip(account_change_card,
        ui_choice(QString::fromUtf8("Lãi/Lỗ giao dịch: ") + format_money(total_pnl) + QStringLiteral(" (") + pct +
                      QString::fromUtf8("% vốn gốc)"),
                  QStringLiteral("Trading P/L: ") + format_money(total_pnl) + QStringLiteral(" (") + pct +
                      QStringLiteral("% of initial capital)")));
    show(account_open_pl_value, signed_money(format_money, total_unrealized), value_label_sheet(open_color));
    tip(account_open_pl_card,
        ui_choice(QString::fromUtf8("Lãi/lỗ chưa chốt của các vị thế đang mở: ") + format_money(total_unrealized),
                  QStringLiteral("Unrealized P/L of open positions: ") + format_money(total_unrealized)));
    show(account_margin_value, format_money(current_margin), value_label_sheet(c.neutral));
    tip(account_margin_card,
        ui_choice(QString::fromUtf8("Margin đang sử dụng: ") + format_money(current_margin) +
                      QString::fromUtf8("\nMargin khả dụng: ") + format_money(available_margin),
                  QStringLiteral("Used margin: ") + format_money(current_margin) + QStringLiteral("\nFree margin: ") +
                      format_money(available_margin)));
    show(account_ml_value, ml_text, value_label_sheet(ml_color));
    tip(account_ml_card, ui_choice(QString::fromUtf8("Margin Level chỉ có ý nghĩa khi đang sử dụng margin."),
                                   QStringLiteral("Margin Level is meaningful only when margin is in use.")));
    for (QLabel* label : {initial_capital_label, account_equity_value, account_change_value, account_change_pct,
                          account_open_pl_value, account_margin_value, account_ml_value})
        if (label) label->updateGeometry();
}

void VavororeZiz::_apply_account_bar_theme() {
    const AccountBarPalette p = account_bar_palette(theme, _wallet_challenge_mode);
    set_sheet_if_changed(account_capital_card,
                         QStringLiteral("QFrame#accountCapitalCard {background: transparent; border: 1px solid %1; "
                                        "border-radius: 10px;}")
                             .arg(p.card_border));
    set_sheet_if_changed(initial_capital_caption,
                         QStringLiteral("font-size:8.5pt; color:%1; font-weight:700; background:transparent;").arg(p.muted));
    set_sheet_if_changed(initial_capital_label,
                         QStringLiteral("font-size:10.5pt; font-weight:850; color:%1; background:transparent;").arg(p.text_color));
    // The lock countdown owns the badge while it shows a lock; the bar gives it its resting look.
    if (wallet_lock_label && wallet_lock_label->isHidden())
        set_sheet_if_changed(wallet_lock_label, QStringLiteral("color:#F6C344; font-size:10px; font-weight:800; "
                                                               "padding-right:3px; background:transparent;"));
    for (QFrame* frame : _account_metric_frames) {
        if (!frame) continue;
        set_sheet_if_changed(frame, card_frame_sheet(frame->objectName(), p));
        set_sheet_if_changed(child_property<QLabel>(frame, "_metric_caption_label"),
                             QStringLiteral("font-size:8.3pt; color:%1; font-weight:700; background:transparent;").arg(p.muted));
        QLabel* icon = child_property<QLabel>(frame, "_metric_icon_label");
        if (!icon) continue;
        try {
            const QPixmap pixmap =
                icons::icon_pixmap(frame->property("_metric_icon_name").toString(), QColor(p.muted), QSize(16, 16));
            if (!pixmap.isNull()) icon->setPixmap(pixmap);
        } catch (...) {
            // The icon keeps its previous pixmap; the other frames are still styled.
            log_caught_failure("VavororeZiz::_apply_account_bar_theme (card icon)");
        }
    }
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
}

}  // namespace tessaro
