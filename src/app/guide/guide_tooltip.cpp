/*
 * Builds one frameless card in the constructor and reuses it for each step: show_below swaps the
 * text, clears the tick, locks the button and places the card. Ticking the box unlocks the button
 * through _on_read_toggled, and a click goes through _emit_next to next_requested. The card keeps
 * no step number and does not hide itself after the signal, so moving on is left to the receiver.
 */
#include "app/guide/guide_tooltip.h"

#include "support/ui_text.h"

#include <QCheckBox>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainterPath>
#include <QPushButton>
#include <QRegion>
#include <QVBoxLayout>

#include <algorithm>

namespace tessaro {

namespace {

constexpr int MIN_WIDTH = 340;
constexpr int MAX_WIDTH = 470;
constexpr int GAP_BELOW_TARGET = 18;
constexpr int MARGIN_IN_PARENT = 14;

const char* const UNREAD_TIP = "Hãy tích 'Đã đọc' trước khi xem bước tiếp theo";

}  // namespace

GuideTooltip::GuideTooltip(QWidget* parent) : QFrame(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    setObjectName(QStringLiteral("guideTooltip"));
    setMinimumWidth(MIN_WIDTH);
    setMaximumWidth(MAX_WIDTH);

    // The widgets below are created without a parent: those in root become the card's children
    // when added, the footer's at addLayout, and the card then deletes them.
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(16, 14, 16, 12);
    root->setSpacing(10);
    message_label = new QLabel;
    message_label->setObjectName(QStringLiteral("guideTooltipMessage"));
    message_label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    message_label->setTextFormat(Qt::RichText);
    message_label->setWordWrap(true);
    message_label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    root->addWidget(message_label);
    auto* separator = new QFrame;
    separator->setObjectName(QStringLiteral("guideTooltipSeparator"));
    separator->setFrameShape(QFrame::HLine);
    separator->setFixedHeight(1);
    root->addWidget(separator);

    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(0, 0, 0, 0);
    footer->setSpacing(8);
    read_check = new QCheckBox(ui_text("Đã đọc"));
    read_check->setCursor(Qt::PointingHandCursor);
    read_check->setToolTip(ui_text("Tích vào đây sau khi bạn đã đọc nội dung hướng dẫn của bước này."));
    footer->addWidget(read_check);
    footer->addStretch(1);
    next_btn = new QPushButton(ui_text("Xem tiếp  →"));
    next_btn->setCursor(Qt::PointingHandCursor);
    next_btn->setEnabled(false);
    next_btn->setMinimumWidth(112);
    next_btn->setFixedHeight(32);
    footer->addWidget(next_btn);
    root->addLayout(footer);

    // The frame rules name their objects because QLabel is a QFrame too, and a bare QFrame rule
    // would also draw its border around the message. %1 becomes the radius that applyRoundedMask
    // cuts with, so border and outline match.
    setStyleSheet(QStringLiteral(
        "QFrame#guideTooltip { background: rgba(10, 18, 32, 242); border: 1px solid rgba(71, 85, 105, 190); border-radius: %1px; }"
        "QLabel#guideTooltipMessage { background: transparent; border: none; color: #e5edf7; font-size: 10.5pt; font-weight: 600; }"
        "QFrame#guideTooltipSeparator { background: rgba(71, 85, 105, 150); border: none; }"
        "QCheckBox { color: #cbd5e1; font-size: 9.2pt; font-weight: 700; spacing: 7px; }"
        "QCheckBox::indicator { width: 17px; height: 17px; border: 1px solid #64748b; border-radius: 5px; background: #0f172a; }"
        "QCheckBox::indicator:hover { border-color: #67e8f9; }"
        "QCheckBox::indicator:checked { background: #16a34a; border-color: #4ade80; }"
        "QPushButton { background: #0e7490; color: #ecfeff; border: 1px solid #22d3ee; border-radius: 8px; padding: 5px 12px; "
        "font-size: 9.2pt; font-weight: 900; }"
        "QPushButton:hover:enabled { background: #0891b2; }"
        "QPushButton:pressed:enabled { background: #155e75; }"
        "QPushButton:disabled { background: #1e293b; color: #64748b; border-color: #334155; }")
                      .arg(radius));
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(24);
    shadow->setOffset(0, 10);
    shadow->setColor(QColor(0, 0, 0, 180));
    setGraphicsEffect(shadow);

    connect(read_check, &QCheckBox::toggled, this, &GuideTooltip::_on_read_toggled);
    connect(next_btn, &QPushButton::clicked, this, &GuideTooltip::_emit_next);
    hide();
}

void GuideTooltip::_on_read_toggled(bool checked) {
    next_btn->setEnabled(checked);
    next_btn->setToolTip(checked ? ui_text("Sang bước hướng dẫn tiếp theo") : ui_text(UNREAD_TIP));
}

void GuideTooltip::_emit_next() {
    // The button is disabled while the box is clear; the check stands for any other way in.
    if (!read_check->isChecked()) return;
    emit next_requested();
}

void GuideTooltip::show_below(QWidget* widget, const QString& text, bool is_last) {
    // isVisible is also false when an ancestor is hidden, so a control on a page not showing falls
    // back to the parent.
    QWidget* target = widget && widget->isVisible() ? widget : nullptr;
    QWidget* parent = parentWidget();
    if (!target && parent && parent->isVisible()) target = parent;
    if (!target) return;

    message_label->setText(ui_text(text));
    // The box is cleared without its signal, so the button and its tip are set by hand below.
    // Relying on toggled would not do: a box already clear, as on the first show, emits nothing.
    const bool blocked = read_check->blockSignals(true);
    read_check->setChecked(false);
    read_check->blockSignals(blocked);
    next_btn->setEnabled(false);
    next_btn->setText(is_last ? ui_text("Hoàn tất  ✓") : ui_text("Xem tiếp  →"));
    next_btn->setToolTip(ui_text(UNREAD_TIP));
    // The size hint for the new text, the width held between the minimum and the maximum.
    adjustSize();

    // Each half rounds down (widths are never negative), as the placement rule asks.
    const int x = std::max(0, target->width() / 2 - width() / 2);
    // A target 600 wide and a card 400 wide give x = 300 - 200 = 100; a target 200 wide gives
    // -100, raised to 0, which lines up the left edges.
    QPoint global = target->mapToGlobal(QPoint(x, target->height() + GAP_BELOW_TARGET));
    if (parent) {
        QPoint local = parent->mapFromGlobal(global);
        // The outer max wins when the card does not fit: in a parent 410 wide, a card 400 wide has
        // the upper limit 410 - 400 - 14 = -4, and x becomes 14, keeping the left edge in view.
        // std::clamp would be undefined with its limits crossed like this.
        local.setX(std::max(MARGIN_IN_PARENT, std::min(local.x(), parent->width() - width() - MARGIN_IN_PARENT)));
        local.setY(std::max(MARGIN_IN_PARENT, std::min(local.y(), parent->height() - height() - MARGIN_IN_PARENT)));
        // Back to screen coordinates, because the card is a window of its own even with a parent
        // and move places it on the screen.
        global = parent->mapToGlobal(local);
    }
    move(global);
    show();
    raise();
}

void GuideTooltip::applyRoundedMask() {
    QPainterPath path;
    path.addRoundedRect(QRectF(0, 0, width(), height()), radius, radius);
    setMask(QRegion(path.toFillPolygon().toPolygon()));
}

// A mask keeps its shape when the widget changes size, so without a new one a card grown for a
// longer text would be cut to its earlier outline.
void GuideTooltip::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    applyRoundedMask();
}

}  // namespace tessaro
