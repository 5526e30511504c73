// The compact trade-control strip of the trading panel: the strategy row and the replay controls
// (which go into the overlay over the chart area), BUY, the lot box and SELL in the centre, the
// wallet and capital card, the account metric cards and the training overlay.

#include "app/constants.h"
#include "app/main_window/main_window_layout_p.h"
#include "app/main_window/main_window_p.h"
#include "app/main_window/main_window_training_p.h"
#include "app/account_bar/account_bar.h"
#include "app/account_bar/account_bar_theme.h"
#include "app/account_bar/account_figures.h"
#include "platform/icons/icon_font.h"
#include "support/ui_text.h"
#include "widgets/decimal_field.h"
#include "widgets/level_start_guided_button.h"
#include "widgets/replay_speed_slider.h"

#include <QAction>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdint>
#include <optional>

namespace tessaro {

namespace {

// %1: the fill under the pointer.
inline constexpr const char* REPLAY_BUTTON_QSS =
    "QPushButton { border: 1px solid #555555; border-radius: 4px; padding: 4px; color: #ffffff; }"
    "QPushButton:hover { background-color: %1; border: 2px solid #4a90e2; }"
    "QPushButton:pressed { border: 2px solid #357abd; padding: 5px 4px 3px 4px; }";
inline constexpr const char* SPEED_SLIDER_QSS =
    "QSlider::groove:horizontal { border: 1px solid #555555; height: 6px; margin: 0px; border-radius: 3px; }"
    "QSlider::sub-page:horizontal { background: #4a90e2; border-radius: 3px; }"
    "QSlider::add-page:horizontal { border-radius: 3px; }"
    "QSlider::handle:horizontal { background: #ffffff; border: 2px solid #4a90e2; width: 16px; height: 16px; "
    "margin: -5px 0; border-radius: 8px; }"
    "QSlider::handle:horizontal:hover { background: #4a90e2; border: 2px solid #ffffff; width: 18px; height: 18px; "
    "margin: -6px 0; }"
    "QSlider::handle:horizontal:pressed { background: #357abd; width: 17px; height: 17px; margin: -5.5px 0; }";
inline constexpr const char* WALLET_QSS =
    "QToolButton#walletButton { background-color: #20252B; border: 1px solid #4A5058; border-radius: 5px; padding: 4px; }"
    "QToolButton#walletButton:hover { background-color: #2C333B; border: 1px solid #F6C344; }"
    "QToolButton#walletButton:pressed, QToolButton#walletButton::menu-button:pressed { background-color: #171B20; }"
    "QToolButton#walletButton:disabled { background-color: #171B20; border: 1px solid #343A40; color: #6C757D; }"
    "QToolButton#walletButton::menu-indicator { image: none; width: 0px; }";
inline constexpr const char* LOT_BOX_QSS =
    "QDoubleSpinBox { border-top: 1px solid palette(mid); border-bottom: 1px solid palette(mid); border-left: none; "
    "border-right: none; padding: 1px; font-size: 8pt; }";

QFont bold_control_font() {
    QFont font(QStringLiteral("Segoe UI"), 10);
    font.setBold(true);
    return font;
}

// The glyphs come with the bar's theme (`_apply_replay_overlay_theme`), tinted for each look.
QPushButton* replay_button(QPushButton* button, int icon_px, QSize size, const char* tooltip) {
    button->setIconSize(QSize(icon_px, icon_px));
    button->setToolTip(ui_text(tooltip));
    button->setFixedSize(size);
    return button;
}

// The card's inner margins and icon: its full look, and the look it takes where the bar has no
// room for the full one (no icon, narrow margins), so that on a laptop's screen every card shows.
// BUY and SELL: 124 px where the bar has room, down to 80 on a laptop's screen, which still
// holds a quote of seven figures ("2,090.57") with room to spare, so that the cards keep theirs
// for an account in dong beside a margin level of six figures.
inline constexpr int ORDER_BUTTON_WIDTH_PX = 124;
inline constexpr int ORDER_BUTTON_MIN_WIDTH_PX = 80;
inline constexpr int ORDER_BUTTON_HEIGHT_PX = 42;
// A lock of the day ends within 90 minutes or on the next day: two figures of minutes at most.
inline constexpr int64_t WIDEST_BADGE_SECONDS = 99 * 60 + 59;
inline constexpr int STRATEGY_BOX_WIDTH_PX = 150;
inline constexpr int STRATEGY_BOX_MIN_WIDTH_PX = 96;
// The strategy row's two lines: the caption's, as tall as the top strip's buttons, and the
// dropdown's, in the bar's 50 px.
inline constexpr int EDIT_STRATEGY_BUTTON_HEIGHT_PX = 18;
inline constexpr int STRATEGY_LINE_SPACING_PX = 2;
// The control strip's frame stands this far inside the trading panel's edge.
inline constexpr int STRATEGY_LINE_INSET_PX = 6;
}  // namespace

namespace detail {

QString lot_size_tooltip(bool mini_lot) {
    return ui_choice(QStringLiteral("Khối lượng đặt lệnh (lot)") +
                         (mini_lot ? QStringLiteral(" · Mini Lot bật: bước 0.001") : QStringLiteral(" · Bước chuẩn 0.01")),
                     QStringLiteral("Order volume (lot)") +
                         (mini_lot ? QStringLiteral(" · Mini Lot enabled: 0.001 step") : QStringLiteral(" · Standard 0.01 step")));
}

}  // namespace detail

void VavororeZiz::build_strategy_and_replay(QHBoxLayout* left_controls) {
    // The strategy row stands on two lines, as the cards beside it do: the caption with the edit
    // button at its end above the dropdown and Auto. The edit button takes no width of the bar's
    // that way, and its room is kept while it is hidden, so nothing moves when a strategy is put
    // in force.
    auto* strategy_box = new QWidget(trade_left_zone);
    auto* strategy_lines = new QVBoxLayout(strategy_box);
    strategy_lines->setContentsMargins(0, 0, 0, 0);
    strategy_lines->setSpacing(STRATEGY_LINE_SPACING_PX);
    auto* caption_line = new QHBoxLayout();
    caption_line->setContentsMargins(0, 0, 0, 0);
    caption_line->setSpacing(5);
    auto* control_line = new QHBoxLayout();
    control_line->setContentsMargins(0, 0, 0, 0);
    control_line->setSpacing(5);
    strategy_lines->addLayout(caption_line);
    strategy_lines->addLayout(control_line);
    left_controls->addWidget(strategy_box);

    // 150 px where the bar has room, down to what "None" and a short name need where it has not.
    strategy_dropdown = new Squeezable<QComboBox>(STRATEGY_BOX_WIDTH_PX, STRATEGY_BOX_MIN_WIDTH_PX, strategy_box);
    strategy_dropdown->setFont(font_);
    strategy_dropdown->setFixedHeight(28);
    strategy_dropdown->setToolTip(ui_text("Chọn chiến lược đã lưu hoặc thêm chiến lược mới"));
    caption_line->addWidget(new QLabel(ui_text("Chiến lược:"), strategy_box));
    caption_line->addStretch(1);
    control_line->addWidget(strategy_dropdown);

    edit_strategy_btn = new QPushButton(ui_text("Chỉnh sửa"), strategy_box);
    edit_strategy_btn->setFixedWidth(64);
    // Narrow side padding: with the window's 8 px a side, "Chỉnh sửa" does not fit the 64 px.
    edit_strategy_btn->setStyleSheet(QStringLiteral("QPushButton { padding: 1px 2px; }"));
    edit_strategy_btn->setFixedHeight(EDIT_STRATEGY_BUTTON_HEIGHT_PX);
    QSizePolicy edit_policy = edit_strategy_btn->sizePolicy();
    edit_policy.setRetainSizeWhenHidden(true);
    edit_strategy_btn->setSizePolicy(edit_policy);
    edit_strategy_btn->hide();
    connect(edit_strategy_btn, &QPushButton::clicked, this, [this] { edit_current_strategy(); });
    caption_line->addWidget(edit_strategy_btn);

    _refresh_strategy_dropdown(QStringLiteral("None"));
    // Connected after the fill, so the start-up fill changes no strategy.
    connect(strategy_dropdown, &QComboBox::currentIndexChanged, this, [this](int index) { _on_strategy_combo_changed(index); });

    btn_auto_trade = new QPushButton(ui_text("Auto"), strategy_box);
    btn_auto_trade->setObjectName(QStringLiteral("auto_trade"));
    btn_auto_trade->setFont(font_);
    btn_auto_trade->setFixedWidth(48);
    btn_auto_trade->setFixedHeight(28);
    btn_auto_trade->setCheckable(true);
    connect(btn_auto_trade, &QPushButton::toggled, this, [this](bool checked) { toggle_auto_trading(checked); });
    btn_auto_trade->setToolTip(ui_text("Bặt tắt chế độ chạy tự động\n(từ động áp dụng chiến lược mở đóng lệnh khi đang replay)"));
    control_line->addWidget(btn_auto_trade);

    const QString replay_qss = QString::fromLatin1(REPLAY_BUTTON_QSS).arg(QLatin1String(REPLAY_BUTTON_HOVER_FILL));
    rewind_btn = replay_button(new QPushButton(this), 18, QSize(28, 28), "Lùi 1 nến");
    connect(rewind_btn, &QPushButton::clicked, this, [this] { rewind_candles(); });
    rewind_btn->setStyleSheet(replay_qss);
    run_pause_btn = new detail::LevelStartGuidedButton(this);
    run_pause_btn->set_level_start_owner(this);
    replay_button(run_pause_btn, 20, QSize(40, 28), PLAY_SHORTCUT_TIP);
    connect(run_pause_btn, &QPushButton::clicked, this, [this] { toggle_backtest(); });
    run_pause_btn->setStyleSheet(replay_qss);
    forward_btn = replay_button(new QPushButton(this), 18, QSize(28, 28), "Tiến 1 nến");
    connect(forward_btn, &QPushButton::clicked, this, [this] { forward_candles(); });
    forward_btn->setStyleSheet(replay_qss);

    speed_slider = new detail::ReplaySpeedSlider(Qt::Horizontal, this);
    speed_slider->setMinimum(1);
    speed_slider->setMaximum(SPEED_MAX);
    speed_slider->setValue(REPLAY_START_SPEED);
    speed_slider->setFixedHeight(18);
    // Connected after the start value, so building sends no speed to any chart.
    connect(speed_slider, &QSlider::valueChanged, this, [this](int value) { update_speed(value); });
    speed_slider->setToolTip(ui_text("Kéo thả điều chỉnh tốc độ\n Phím tắt: +/-"));
    speed_label = new QLabel(ui_text("Tốc độ:"), this);
    speed_value_label = new QLabel(ui_text("x10"), this);
    speed_value_label->setAlignment(Qt::AlignCenter);
    speed_value_label->setFixedWidth(34);
    speed_value_label->setStyleSheet(QStringLiteral("font-weight:900;"));
    speed_slider->setFixedWidth(140);
    speed_slider->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    speed_slider->setStyleSheet(QString::fromLatin1(SPEED_SLIDER_QSS));

    _setup_replay_overlay();
}

void VavororeZiz::build_strategy_refusal_line(QVBoxLayout* trading_layout) {
    // A line of text that stops nothing, not a box: a strategy refused bar after bar in a replay
    // running on its own must not hold the replay. It stands under the control strip, its words
    // starting where the strategy row's do, with the panel's width for a whole message.
    strategy_refusal_line = new QLabel(trading_panel);
    strategy_refusal_line->setObjectName(QStringLiteral("strategyRefusalLine"));
    strategy_refusal_line->setFont(font_);
    // A message quotes the strategy's group names, which are never markup.
    strategy_refusal_line->setTextFormat(Qt::PlainText);
    strategy_refusal_line->setWordWrap(true);
    strategy_refusal_line->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    strategy_refusal_line->setContentsMargins(STRATEGY_LINE_INSET_PX, 0, STRATEGY_LINE_INSET_PX, 0);
    strategy_refusal_line->setMinimumHeight(strategy_refusal_line->fontMetrics().lineSpacing());
    strategy_refusal_line->hide();
    trading_layout->addWidget(strategy_refusal_line);
}

void VavororeZiz::build_order_strip(QHBoxLayout* left_controls, QHBoxLayout* center_order_layout) {
    // 1. The capital caption and value are the account bar's (its capital card, placed below).

    // 2. BUY.
    btn_buy = new Squeezable<detail::LevelStartGuidedButton>(ORDER_BUTTON_WIDTH_PX, ORDER_BUTTON_MIN_WIDTH_PX, trade_center_zone);
    btn_buy->setText(ui_text("MUA"));
    btn_buy->setObjectName(QStringLiteral("buy"));
    btn_buy->set_level_start_owner(this);
    btn_buy->setFont(bold_control_font());
    btn_buy->setFixedHeight(ORDER_BUTTON_HEIGHT_PX);
    // An order button that kept the focus would take Space, the Play key, and open a second order.
    btn_buy->setFocusPolicy(Qt::NoFocus);
    connect(btn_buy, &QPushButton::clicked, this, [this] { handle_buy_click(); });
    btn_buy->setToolTip(ui_text(BUY_SHORTCUT_TIP));

    // 3-6. The lot box: minus, spin box, plus.
    auto* lot_box = new QHBoxLayout();
    lot_box->setSpacing(0);
    btn_lot_minus = new QPushButton(ui_text("-"), trade_center_zone);
    btn_lot_minus->setFixedWidth(30);
    btn_lot_minus->setFixedHeight(34);
    auto* lot_field = new DecimalSpinBox(trade_center_zone);
    lot_field->set_field_name(QStringLiteral("Lot"));
    lot_field->set_mini_lots_offered(true);
    // A popup that stops nothing tells it; the box already holds its value from before again, and
    // keeps the keyboard, so the lot typed next replaces it.
    connect(lot_field, &DecimalSpinBox::refused, this,
            [this](const QString& message) { show_refusal_popup(message, ui_text("Giá trị không hợp lệ")); });
    lot_size_input = lot_field;
    // The spin box's own steps keep the value inside its range at either end.
    connect(btn_lot_minus, &QPushButton::clicked, this, [this] { lot_size_input->stepDown(); });
    lot_size_input->setFont(font_);
    lot_size_input->setFixedHeight(34);
    const auto [lot_min, lot_decimals] = lot_step_spec();
    lot_size_input->setDecimals(lot_decimals);
    lot_size_input->setSingleStep(lot_min);
    lot_size_input->setRange(lot_min, LOT_MAX);
    lot_size_input->setValue(std::max(lot_min, LOT_START_VALUE));
    lot_size_input->setButtonSymbols(QAbstractSpinBox::NoButtons);
    lot_size_input->setAlignment(Qt::AlignCenter);
    lot_size_input->setFixedWidth(82);
    lot_size_input->setSuffix(ui_text(" lot"));
    lot_size_input->setToolTip(detail::lot_size_tooltip(lot_min < STANDARD_LOT_STEP));
    lot_size_input->setStyleSheet(QString::fromLatin1(LOT_BOX_QSS));
    btn_lot_plus = new QPushButton(ui_text("+"), trade_center_zone);
    btn_lot_plus->setFixedWidth(30);
    btn_lot_plus->setFixedHeight(34);
    connect(btn_lot_plus, &QPushButton::clicked, this, [this] { lot_size_input->stepUp(); });
    lot_box->addWidget(btn_lot_minus);
    lot_box->addWidget(lot_size_input);
    lot_box->addWidget(btn_lot_plus);

    // 7. SELL.
    btn_sell = new Squeezable<detail::LevelStartGuidedButton>(ORDER_BUTTON_WIDTH_PX, ORDER_BUTTON_MIN_WIDTH_PX, trade_center_zone);
    btn_sell->setText(ui_text("BÁN"));
    btn_sell->setObjectName(QStringLiteral("sell"));
    btn_sell->set_level_start_owner(this);
    btn_sell->setFont(bold_control_font());
    btn_sell->setFixedHeight(ORDER_BUTTON_HEIGHT_PX);
    btn_sell->setFocusPolicy(Qt::NoFocus);
    btn_sell->setToolTip(ui_text(SELL_SHORTCUT_TIP));
    connect(btn_sell, &QPushButton::clicked, this, [this] { handle_sell_click(); });
    // Both sheets, the locked look with them, from the theme in force.
    _style_order_buttons();

    // 8. The wallet button and its menu; icons fall back to a glyph and to text-only actions.
    btn_wallet = new QToolButton(this);
    btn_wallet->setObjectName(QStringLiteral("walletButton"));
    btn_wallet->setFixedSize(36, 36);
    btn_wallet->setCursor(Qt::PointingHandCursor);
    btn_wallet->setToolTip(ui_text("Quản lý vốn"));
    // The button shows only an icon: its name says what its menu holds.
    btn_wallet->setAccessibleName(ui_text("Nạp Tiền / Rút Tiền"));
    const QIcon wallet_icon = icons::icon(QStringLiteral("fa5s.wallet"),
                                          account_bar_icon_colour(theme, QString::fromLatin1(WALLET_ICON_COLOUR)));
    if (wallet_icon.isNull()) {
        btn_wallet->setText(QString::fromUtf8("¤"));
    } else {
        btn_wallet->setIcon(wallet_icon);
        btn_wallet->setIconSize(QSize(20, 20));
    }
    wallet_menu = new QMenu(btn_wallet);
    auto* deposit_action = new QAction(
        detail::icon_or(QStringLiteral("fa5s.plus-circle"), QColor(QStringLiteral("#00C853"))),
        ui_text("  Nạp Tiền").trimmed(), this);
    auto* withdraw_action = new QAction(
        detail::icon_or(QStringLiteral("fa5s.minus-circle"), QColor(QStringLiteral("#4A90E2"))),
        ui_text("  Rút Tiền").trimmed(), this);
    connect(deposit_action, &QAction::triggered, this, [this] { handle_add_funds(); });
    connect(withdraw_action, &QAction::triggered, this, [this] { withdraw_funds(); });
    wallet_menu->addAction(deposit_action);
    wallet_menu->addAction(withdraw_action);
    btn_wallet->setMenu(wallet_menu);
    btn_wallet->setPopupMode(QToolButton::InstantPopup);
    btn_wallet->setStyleSheet(QString::fromLatin1(WALLET_QSS));
    update_wallet_challenge_lock();

    // 9. The wallet lock label. It keeps room for its widest text while it is hidden too, so that
    // BUY, SELL and the cards stay where they are as a lock comes and goes.
    wallet_lock_label = new QLabel(ui_text(""));
    wallet_lock_label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    wallet_lock_label->setStyleSheet(wallet_lock_sheet(account_bar_palette(theme, false), false));
    QSizePolicy badge_policy = wallet_lock_label->sizePolicy();
    badge_policy.setRetainSizeWhenHidden(true);
    wallet_lock_label->setSizePolicy(badge_policy);
    wallet_lock_label->hide();

    // 10. The account bar's capital card, with the wallet first in it, at the right end of the left zone.
    account_bar->put_wallet_button(btn_wallet);
    left_controls->addStretch(1);
    left_controls->addWidget(wallet_lock_label);
    left_controls->addWidget(account_bar->capital_card());
    // The badge's room, measured in the font it has in the bar.
    wallet_lock_label->ensurePolished();
    int badge_room = 0;
    for (const bool margin_call : {false, true})
        for (const std::optional<int64_t> seconds_left : {std::optional<int64_t>(), std::optional<int64_t>(WIDEST_BADGE_SECONDS)}) {
            wallet_lock_label->setText(wallet_lock_badge_text(margin_call, seconds_left));
            badge_room = std::max(badge_room, wallet_lock_label->sizeHint().width());
        }
    wallet_lock_label->setText(ui_text(""));
    wallet_lock_label->setMinimumWidth(badge_room);

    // 11. The centre zone.
    center_order_layout->addWidget(btn_buy);
    center_order_layout->addLayout(lot_box);
    center_order_layout->addWidget(btn_sell);
}

void VavororeZiz::build_account_cards(QHBoxLayout* right_status_layout) {
    // The account bar's metric cards.
    for (QFrame* frame : account_bar->metric_cards()) right_status_layout->addWidget(frame);

    // The training timers float over the centre zone; clicks go through to BUY, SELL and the lot box.
    reaction_status_overlay = new QWidget(trading_panel);
    reaction_status_overlay->setFixedSize(180, 28);
    reaction_status_overlay->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    reaction_status_overlay->setStyleSheet(QStringLiteral("background: transparent;"));
    auto* reaction_status_layout = new QHBoxLayout(reaction_status_overlay);
    reaction_status_layout->setContentsMargins(0, 0, 0, 0);
    reaction_status_layout->setSpacing(6);
    reaction_status_layout->setAlignment(Qt::AlignCenter);
    psycho_timer_label = new QLabel(ui_text("00:00:000"), reaction_status_overlay);
    // 80 px at the least, wider when this machine's bold face needs it for the longest text it
    // shows (the wait text or a full reaction time); the overlay widens with it.
    QFont psycho_font = psycho_timer_label->font();
    psycho_font.setBold(true);
    psycho_font.setPointSize(11);
    const QFontMetrics psycho_metrics(psycho_font);
    const int psycho_width =
        std::max({80, psycho_metrics.horizontalAdvance(ui_text(detail::REACTION_WAIT)) + 12,
                  psycho_metrics.horizontalAdvance(QStringLiteral("00:00:000")) + 12});
    psycho_timer_label->setFixedWidth(psycho_width);
    reaction_status_overlay->setFixedWidth(std::max(180, psycho_width + 6 + 90));
    psycho_timer_label->setFixedHeight(22);
    psycho_timer_label->setAlignment(Qt::AlignCenter);
    psycho_timer_label->setStyleSheet(
        QStringLiteral("font-weight: bold; font-size: 11pt; color: white; background: #D50000; border-radius: 4px;"));
    psycho_timer_label->hide();
    reaction_status_layout->addWidget(psycho_timer_label, 0, Qt::AlignVCenter);
    training_timer_label = new QLabel(ui_text("30:00"), reaction_status_overlay);
    training_timer_label->setFixedWidth(90);
    training_timer_label->setFixedHeight(28);
    training_timer_label->setAlignment(Qt::AlignCenter);
    training_timer_label->setStyleSheet(QStringLiteral(
        "font-weight: bold; font-size: 13pt; color: white; background: #1976D2; border-radius: 6px; padding: 4px;"));
    training_timer_label->hide();
    reaction_status_layout->addWidget(training_timer_label, 0, Qt::AlignVCenter);
    reaction_status_overlay->show();
    reaction_status_overlay->raise();

    right_status_layout->addStretch(1);
    btn_training_manager = new QToolButton(trade_right_zone);
    btn_training_manager->setObjectName(QStringLiteral("trainingManagerButton"));
    btn_training_manager->setFixedSize(38, 36);
    btn_training_manager->setCursor(Qt::PointingHandCursor);
    connect(btn_training_manager, &QToolButton::clicked, this, [this] { show_training_manager(); });
    right_status_layout->addWidget(btn_training_manager, 0, Qt::AlignRight | Qt::AlignVCenter);

    _update_training_manager_button();
    _apply_account_bar_theme();
}

}  // namespace tessaro
