#include "app/account_bar/account_bar.h"

#include "app/account_bar/account_bar_services.h"
#include "app/account_bar/account_bar_theme.h"
#include "app/account_bar/account_figures.h"
#include "platform/base/error.h"
#include "platform/base/number_format.h"
#include "platform/icons/icon_font.h"
#include "support/sound_manager.h"
#include "support/ui_text.h"
#include "trading/trading_desk.h"
#include "trading/trading_system.h"

#include <QFont>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScopeGuard>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>
#include <utility>

namespace tessaro {

namespace {

inline constexpr int CARD_MARGIN_PX = 10;
inline constexpr int CARD_COMPACT_MARGIN_PX = 4;
inline constexpr int CARD_ICON_PX = 18;
inline constexpr int CARD_ICON_SPACING_PX = 7;
// The left border line and the frame's rounding.
inline constexpr int CARD_EDGE_SLACK_PX = 2;
inline constexpr int CARD_HEIGHT_PX = 44;
// The figures each card keeps room for, so that the bar does not move sideways as they change: an
// amount of five figures with its sign, as dollars write it in every display currency (the same
// money in dong takes nine figures, and a bar that kept room for those would not fit a laptop's
// width), a percentage of three and a margin level of four. A wider figure still widens its card
// rather than being cut.
inline constexpr double RESERVED_AMOUNT_USD = -12345.67;
inline constexpr const char* RESERVED_AMOUNT_CURRENCY = "USD";
inline constexpr double RESERVED_PERCENT = -100.0;
inline constexpr double RESERVED_MARGIN_LEVEL = 9999.99;

const QString& dash() {
    static const QString text = QString::fromUtf8("—");
    return text;
}

QFont bold_control_font() {
    QFont font(QStringLiteral("Segoe UI"), 10);
    font.setBold(true);
    return font;
}

// A figure's label that asks for the room kept for the widest figure it expects beside what its
// own text needs. Its size hints carry the room, so that the room of another currency is given
// back when it shrinks and a wider text still widens the label; a minimum width would do neither
// (a label's size hint never falls below its minimum, and a layout squeezes a label to its
// minimum whatever its text needs).
class FigureLabel final : public QLabel {
public:
    using QLabel::QLabel;
    QSize sizeHint() const override { return with_room(QLabel::sizeHint()); }
    QSize minimumSizeHint() const override { return with_room(QLabel::minimumSizeHint()); }

    // The room `reserved` takes in the label's style sheet's font and padding, measured again only
    // when one of those changed.
    void keep_room_for(const QString& reserved) {
        ensurePolished();
        const QString key = reserved + QChar(0x1F) + styleSheet() + QChar(0x1F) + font().key();
        if (key == _room_for) return;
        const QString shown = text();
        setText(reserved);
        const int room = QLabel::sizeHint().width();
        setText(shown);
        _room_for = key;
        if (room == _room) return;
        _room = room;
        updateGeometry();
    }

private:
    QSize with_room(QSize size) const {
        size.setWidth(std::max(size.width(), _room));
        return size;
    }

    int _room = 0;
    QString _room_for;
};

template <class W>
W* child_property(QFrame* frame, const char* name) {
    return qobject_cast<W*>(frame->property(name).value<QObject*>());
}

QString signed_money(const std::function<QString(double)>& money, double value) {
    QString text = money(value);
    if (value > 0 && !text.startsWith(QLatin1Char('+'))) text.prepend(QLatin1Char('+'));
    return text;
}

// A metric card is as wide as its floor and its caption and value need, with its icon, where the
// bar has room; where it has not, the card gives up its icon and most of its margins, and then
// shrinks to what its caption and value need (a long figure widens it rather than being cut).
class MetricCardFrame : public QFrame {
public:
    MetricCardFrame(int floor, QWidget* parent) : QFrame(parent), _floor(floor) {}
    void set_parts(QHBoxLayout* row, QLayout* text, QLabel* icon) {
        _row = row;
        _text = text;
        _icon = icon;
    }
    QSize minimumSizeHint() const override { return {compact_width(), QFrame::minimumSizeHint().height()}; }
    QSize sizeHint() const override { return {full_width(), QFrame::sizeHint().height()}; }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QFrame::resizeEvent(event);
        const bool full = width() >= full_width();
        const int margin = full ? CARD_MARGIN_PX : CARD_COMPACT_MARGIN_PX;
        if (_row && _row->contentsMargins().left() != margin) _row->setContentsMargins(margin, 3, margin, 3);
        if (_icon && _icon->isVisibleTo(this) != full) _icon->setVisible(full);
    }

private:
    int text_width() const { return _text ? _text->sizeHint().width() : 0; }
    int compact_width() const { return text_width() + 2 * CARD_COMPACT_MARGIN_PX + CARD_EDGE_SLACK_PX; }
    int full_width() const {
        return std::max(_floor, text_width() + 2 * CARD_MARGIN_PX + CARD_ICON_PX + CARD_ICON_SPACING_PX + CARD_EDGE_SLACK_PX);
    }

    int _floor;
    QHBoxLayout* _row = nullptr;
    QLayout* _text = nullptr;
    QLabel* _icon = nullptr;
};

struct MetricCard {
    QFrame* frame = nullptr;
    QLabel* value = nullptr;
    QLabel* badge = nullptr;
};

MetricCard make_account_metric_card(QWidget* zone, const char* object_name, const char* caption,
                                    const char* icon_name, int min_width, bool with_badge = false) {
    MetricCard card;
    const QString name = QString::fromLatin1(object_name);
    auto* frame = new MetricCardFrame(min_width, zone);
    card.frame = frame;
    card.frame->setObjectName(name);
    card.frame->setFixedHeight(CARD_HEIGHT_PX);
    card.frame->setStyleSheet(QStringLiteral("QFrame#%1 { background: palette(base); border-left: 1px solid palette(midlight); "
                                             "border-top: none; border-right: none; border-bottom: none; }")
                                  .arg(name));
    auto* row = new QHBoxLayout(card.frame);
    row->setContentsMargins(CARD_MARGIN_PX, 3, CARD_MARGIN_PX, 3);
    row->setSpacing(CARD_ICON_SPACING_PX);
    auto* icon = new QLabel(card.frame);
    icon->setFixedSize(CARD_ICON_PX, CARD_ICON_PX);
    icon->setAlignment(Qt::AlignCenter);
    const QPixmap pixmap = icons::icon_pixmap(QString::fromLatin1(icon_name), QColor(QStringLiteral("#64748b")), QSize(16, 16));
    if (pixmap.isNull())
        icon->setText(QString::fromUtf8("•"));
    else
        icon->setPixmap(pixmap);
    row->addWidget(icon, 0, Qt::AlignVCenter);
    auto* stack = new QVBoxLayout();
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    auto* cap = new QLabel(ui_text(caption));
    cap->setStyleSheet(QStringLiteral("font-size:8.3pt; color:#64748b; font-weight:600; background:transparent;"));
    auto* val_row = new QHBoxLayout();
    val_row->setContentsMargins(0, 0, 0, 0);
    val_row->setSpacing(5);
    card.value = new FigureLabel(dash());
    card.value->setStyleSheet(QStringLiteral("font-size:9pt; font-weight:850; background:transparent;"));
    val_row->addWidget(card.value);
    if (with_badge) {
        card.badge = new FigureLabel(dash());
        card.badge->setAlignment(Qt::AlignCenter);
        card.badge->setStyleSheet(QStringLiteral("font-size:8pt; font-weight:800; padding:1px 5px; border-radius:5px; "
                                                 "background:#e2e8f0; color:#475569;"));
        val_row->addWidget(card.badge);
    }
    val_row->addStretch(1);
    stack->addWidget(cap);
    stack->addLayout(val_row);
    row->addLayout(stack, 1);
    frame->set_parts(row, stack, icon);
    card.frame->setProperty("_metric_icon_label", QVariant::fromValue<QObject*>(icon));
    card.frame->setProperty("_metric_caption_label", QVariant::fromValue<QObject*>(cap));
    card.frame->setProperty("_metric_icon_name", QString::fromLatin1(icon_name));
    return card;
}

}  // namespace

AccountBar::AccountBar(TradingDesk& desk, AccountBarServices& services, QWidget* parent)
    : QObject(parent), _desk(desk), _engine(desk.engine()), _services(services) {
    // The capital caption and value, with the wallet button before them once the window puts it in.
    _initial_capital_caption = new QLabel(ui_text("Vốn gốc"));
    _initial_capital_caption->setStyleSheet(
        QStringLiteral("font-size:8.5pt; color:#64748b; font-weight:600; background:transparent;"));
    _initial_capital_label = new FigureLabel(dash());
    _initial_capital_label->setFont(bold_control_font());
    _initial_capital_label->setAlignment(Qt::AlignVCenter);
    _initial_capital_label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    _initial_capital_label->setStyleSheet(QStringLiteral("font-size:9pt; font-weight:800; background:transparent;"));
    _capital_card = new QFrame(parent);
    _capital_card->setObjectName(QStringLiteral("accountCapitalCard"));
    _capital_card->setStyleSheet(QStringLiteral(
        "QFrame#accountCapitalCard { background: palette(base); border: 1px solid palette(midlight); border-radius: 9px; }"));
    _capital_layout = new QHBoxLayout(_capital_card);
    _capital_layout->setContentsMargins(7, 4, 10, 4);
    _capital_layout->setSpacing(8);
    auto* capital_text = new QVBoxLayout();
    capital_text->setContentsMargins(0, 0, 0, 0);
    capital_text->setSpacing(0);
    capital_text->addWidget(_initial_capital_caption);
    capital_text->addWidget(_initial_capital_label);
    _capital_layout->addLayout(capital_text);

    const MetricCard equity = make_account_metric_card(parent, "metricEquity", "Tổng vốn", "fa5s.coins", 116);
    _equity_value = equity.value;
    const MetricCard change = make_account_metric_card(parent, "metricChange", "Lãi/Lỗ", "fa5s.chart-line", 132, true);
    _change_value = change.value;
    _change_pct = change.badge;
    const MetricCard open_pl = make_account_metric_card(parent, "metricOpenPL", "P/L mở", "fa5s.clock", 105);
    _open_pl_value = open_pl.value;
    const MetricCard margin = make_account_metric_card(parent, "metricMargin", "Margin", "fa5s.signal", 108);
    _margin_value = margin.value;
    const MetricCard ml = make_account_metric_card(parent, "metricML", "ML", "fa5s.tachometer-alt", 82);
    _ml_value = ml.value;
    _metric_cards = {equity.frame, change.frame, open_pl.frame, margin.frame, ml.frame};
    apply_theme();
    _listen_to_desk();
}

QFrame* AccountBar::capital_card() const { return _capital_card; }

void AccountBar::put_wallet_button(QWidget* button) {
    if (button && _capital_layout) _capital_layout->insertWidget(0, button);
}

void AccountBar::_listen_to_desk() {
    // An order returns before the bar shows it.
    connect(&_desk, &TradingDesk::order_booked, this, [this](const BookedOrder&) {
        if (_services.skip_ui_update()) return;
        QTimer::singleShot(0, this, [this] { update_equity_label(); });
    });
    connect(&_desk, &TradingDesk::trader_changed, this, [this](const PositionChange& change) {
        if (_services.skip_ui_update() || change.kind != PositionChange::Kind::Closed) return;
        _refresh_guarded();
    });
    connect(&_desk, &TradingDesk::account_changed, this, [this] { update_equity_label(); });
    // Figures or a quote put back outside the trades, or the stop-out's hold set or ended: shown
    // once the one who changed them has finished, so that a restore is never valued half done and
    // a deposit that ends the hold is booked whole before the stop-out may run on it.
    const auto refresh_soon = [this] {
        if (_restored_scheduled) return;
        _restored_scheduled = true;
        QTimer::singleShot(0, this, [this] {
            _restored_scheduled = false;
            if (!_services.skip_ui_update()) _refresh_guarded();
        });
    };
    connect(&_desk, &TradingDesk::account_restored, this, refresh_soon);
    connect(&_desk, &TradingDesk::stop_out_hold_changed, this, refresh_soon);
    connect(&_desk, &TradingDesk::step_checked, this, [this](bool new_candle) {
        if (_pace.due(new_candle)) _refresh_guarded();
    });
}

void AccountBar::_refresh_guarded() {
    try {
        update_equity_label();
    } catch (...) {
        _pace.report(std::current_exception());
    }
}

void AccountBar::_show_dashes() {
    _shown.reset();
    for (QLabel* label : {_initial_capital_label.data(), _equity_value.data(), _change_value.data(),
                          _open_pl_value.data(), _margin_value.data(), _ml_value.data(), _change_pct.data()})
        if (label) label->setText(dash());
}

void AccountBar::update_equity_label() {
    const auto announce = qScopeGuard([this] { emit account_bar_updated(); });
    _services.show_order_quotes();
    if (_services.skip_ui_update()) return;
    const bool risk_actions_enabled = _services.risk_actions_enabled();
    const std::shared_ptr<const CurrencyConverter> conv = _services.converter();
    const std::function<QString(double)> format_money = [conv](double usd) { return conv->format(usd); };
    try {
        AccountFigures f = compute_account_figures(_desk, _services.settings(), &_sums);
        // The stop-out is the desk's, decided at the tick the replay reaches it: the bar shows the
        // account as it stands after it.
        if (risk_actions_enabled && !f.is_fund_active)
            if (const auto volume = margin_warning_volume(f.margin_level))
                if (SoundManager* s = _services.sound()) s->play(QString::fromLatin1(MARGIN_WARNING_SOUND), *volume);
        render_compact_equity(f.initial_balance, f.total_equity, f.total_pnl(), f.total_unrealized, f.current_margin,
                              f.available_margin, f.profit_percentage(), f.margin_level, format_money);
        auto info = std::make_shared<EquityInfo>();
        info->equity = f.total_equity;
        info->available_margin = f.available_margin;
        info->used_margin = f.current_margin;
        info->unrealized = f.total_unrealized;
        info->margin_level = f.margin_level;
        _desk.record_equity(std::move(info));
    } catch (...) {
        _pace.report(std::current_exception());
        _show_dashes();
    }
}

void AccountBar::render_compact_equity(double initial_balance, double total_equity, double total_pnl,
                                       double total_unrealized, double current_margin, double available_margin,
                                       double profit_percentage, double margin_level,
                                       const std::function<QString(double)>& format_money) {
    _shown = Shown{initial_balance, total_equity, total_pnl, total_unrealized, current_margin, available_margin,
                   profit_percentage, margin_level, format_money};
    _style_cards();
    _services.style_trade_controls();
    const CardPalette c = card_palette(_services.theme());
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
    // An explicit sign, "+" also for zero; the minus comes with the number. No share of a capital
    // that cannot be measured (NaN) reads "—".
    const bool has_share = std::isfinite(profit_percentage);
    const QString pct = !has_share ? dash()
                                   : (std::signbit(profit_percentage) ? QString() : QStringLiteral("+")) +
                                         fixed_point_text(profit_percentage, 2);
    QFrame* equity_card = _metric_cards[0];
    QFrame* change_card = _metric_cards[1];
    QFrame* open_pl_card = _metric_cards[2];
    QFrame* margin_card = _metric_cards[3];
    QFrame* ml_card = _metric_cards[4];

    if (_initial_capital_label) {
        if (_initial_capital_label->text() != format_money(initial_balance))
            _initial_capital_label->setText(format_money(initial_balance));
        tip(_initial_capital_label, ui_text(QString::fromUtf8("Vốn gốc của tài khoản: ") + format_money(initial_balance)));
    }
    show(_equity_value, format_money(total_equity), value_label_sheet(c.neutral));
    tip(equity_card, ui_choice(QString::fromUtf8("Tổng vốn hiện tại: ") + format_money(total_equity),
                               QStringLiteral("Current equity: ") + format_money(total_equity)));
    show(_change_value, signed_money(format_money, total_pnl), value_label_sheet(pnl_color));
    show(_change_pct, has_share ? pct + QLatin1Char('%') : pct, change_badge_sheet(profit_percentage, c));
    tip(change_card,
        has_share ? ui_choice(QString::fromUtf8("Lãi/Lỗ giao dịch: ") + format_money(total_pnl) + QStringLiteral(" (") +
                                  pct + QString::fromUtf8("% vốn gốc)"),
                              QStringLiteral("Trading P/L: ") + format_money(total_pnl) + QStringLiteral(" (") + pct +
                                  QStringLiteral("% of initial capital)"))
                  : ui_choice(QString::fromUtf8("Lãi/Lỗ giao dịch: ") + format_money(total_pnl),
                              QStringLiteral("Trading P/L: ") + format_money(total_pnl)));
    show(_open_pl_value, signed_money(format_money, total_unrealized), value_label_sheet(open_color));
    tip(open_pl_card,
        ui_choice(QString::fromUtf8("Lãi/lỗ chưa chốt của các vị thế đang mở: ") + format_money(total_unrealized),
                  QStringLiteral("Unrealized P/L of open positions: ") + format_money(total_unrealized)));
    show(_margin_value, format_money(current_margin), value_label_sheet(c.neutral));
    tip(margin_card,
        ui_choice(QString::fromUtf8("Margin đang sử dụng: ") + format_money(current_margin) +
                      QString::fromUtf8("\nMargin khả dụng: ") + format_money(available_margin),
                  QStringLiteral("Used margin: ") + format_money(current_margin) + QStringLiteral("\nFree margin: ") +
                      format_money(available_margin)));
    show(_ml_value, ml_text, value_label_sheet(ml_color));
    tip(ml_card, ui_choice(QString::fromUtf8("Margin Level chỉ có ý nghĩa khi đang sử dụng margin."),
                           QStringLiteral("Margin Level is meaningful only when margin is in use.")));
    const std::shared_ptr<const CurrencyConverter> conv = _services.converter();
    const QString reserved_amount = conv ? conv->format(RESERVED_AMOUNT_USD, QString::fromLatin1(RESERVED_AMOUNT_CURRENCY))
                                         : format_money(RESERVED_AMOUNT_USD);
    const QString reserved_pct = fixed_point_text(RESERVED_PERCENT, 2) + QLatin1Char('%');
    const QString reserved_ml = fixed_point_text(RESERVED_MARGIN_LEVEL, 2) + QLatin1Char('%');
    const std::pair<QLabel*, const QString*> reserves[] = {
        {_initial_capital_label.data(), &reserved_amount}, {_equity_value.data(), &reserved_amount},
        {_change_value.data(), &reserved_amount},          {_change_pct.data(), &reserved_pct},
        {_open_pl_value.data(), &reserved_amount},         {_margin_value.data(), &reserved_amount},
        {_ml_value.data(), &reserved_ml}};
    for (const auto& [label, reserved] : reserves)
        if (auto* figure = dynamic_cast<FigureLabel*>(label)) figure->keep_room_for(*reserved);
}

void AccountBar::apply_theme() {
    if (!_shown) {
        _style_cards();
        return;
    }
    const Shown shown = *_shown;
    render_compact_equity(shown.initial_balance, shown.total_equity, shown.total_pnl, shown.total_unrealized,
                          shown.current_margin, shown.available_margin, shown.profit_percentage, shown.margin_level,
                          shown.format_money);
}

void AccountBar::_style_cards() {
    const AccountBarPalette p = account_bar_palette(_services.theme(), _services.wallet_challenge_mode());
    set_sheet_if_changed(_capital_card,
                         QStringLiteral("QFrame#accountCapitalCard {background: transparent; border: 1px solid %1; "
                                        "border-radius: 10px;}")
                             .arg(p.card_border));
    set_sheet_if_changed(_initial_capital_caption,
                         QStringLiteral("font-size:8.5pt; color:%1; font-weight:700; background:transparent;").arg(p.muted));
    set_sheet_if_changed(_initial_capital_label,
                         QStringLiteral("font-size:9pt; font-weight:850; color:%1; background:transparent;").arg(p.text_color));
    for (QFrame* frame : _metric_cards) {
        if (!frame) continue;
        set_sheet_if_changed(frame, card_frame_sheet(frame->objectName(), p));
        set_sheet_if_changed(child_property<QLabel>(frame, "_metric_caption_label"),
                             QStringLiteral("font-size:8.3pt; color:%1; font-weight:700; background:transparent;").arg(p.muted));
        QLabel* icon = child_property<QLabel>(frame, "_metric_icon_label");
        if (!icon) continue;
        // Drawn again only in a new colour: every refresh of the figures comes here, and drawing
        // the icons is most of what it costs.
        const QString colour = QColor(p.muted).name(QColor::HexArgb);
        if (icon->property("_metric_icon_colour").toString() == colour) continue;
        try {
            const QPixmap pixmap =
                icons::icon_pixmap(frame->property("_metric_icon_name").toString(), QColor(p.muted), QSize(16, 16));
            if (!pixmap.isNull()) {
                icon->setPixmap(pixmap);
                icon->setProperty("_metric_icon_colour", colour);
            }
        } catch (const std::exception& e) {
            // The icon keeps its previous pixmap; the other frames are still styled.
            _pace.report(e);
        }
    }
}

}  // namespace tessaro
