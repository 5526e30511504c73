/*
 * Builds a card centred on a translucent veil over the host widget and switches it between hidden
 * and shown. The constructor makes every control once, and later calls change only their texts,
 * range and visibility. Showing starts a timer whose ticks step the spinner, and finishing stops
 * it. Ticks arrive through the event loop, so the spinner stands still while work on the GUI
 * thread keeps that loop from running.
 */
#include "app/main_window/progress_overlay.h"

#include "support/ui_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

namespace tessaro {

namespace {

inline constexpr int SPINNER_INTERVAL_MS = 110;
inline constexpr int CARD_WIDTH_PX = 430;
inline constexpr int CARD_HEIGHT_PX = 150;

// One full turn takes 4 x 110 = 440 ms. The glyphs are not ASCII, so they must be read with
// fromUtf8.
const std::array<const char*, 4> SPINNER_GLYPHS = {"◐", "◓", "◑", "◒"};

// Fixed on purpose: the card reads the same in every colour theme.
const char* const OVERLAY_STYLE =
    "QFrame#sessionRestoreOverlay { background-color: rgba(18, 24, 30, 150); border: none; }"
    "QFrame#sessionRestoreCard { background-color: rgba(246, 249, 252, 245);"
    " border: 1px solid rgba(120, 135, 150, 110); border-radius: 12px; }"
    "QLabel#sessionRestoreSpinner { color: #2385c7; font-size: 28px; font-weight: 700; }"
    "QLabel#sessionRestoreText { color: #263746; font-size: 11pt; font-weight: 600; }"
    "QLabel#sessionRestoreHint { color: #56626d; font-size: 9pt; }"
    "QProgressBar { min-height: 7px; max-height: 7px; border: none; border-radius: 3px; background: #dce6ed; }"
    "QProgressBar::chunk { border-radius: 3px; background: #2385c7; }";

// The name must match a selector in OVERLAY_STYLE, or the label loses its colour and font. The
// card owns the label.
QLabel* card_label(QWidget* card, const char* name, const char* text) {
    auto* label = new QLabel(ui_text(QString::fromUtf8(text)), card);
    label->setObjectName(QString::fromLatin1(name));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(false);
    return label;
}

}  // namespace

ProgressOverlay::ProgressOverlay(QWidget* host) : QFrame(host) {
    setObjectName(QStringLiteral("sessionRestoreOverlay"));
    setStyleSheet(QString::fromUtf8(OVERLAY_STYLE));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addStretch(1);
    auto* row = new QHBoxLayout();
    row->addStretch(1);
    auto* card = new QFrame(this);
    card->setObjectName(QStringLiteral("sessionRestoreCard"));
    card->setFixedSize(CARD_WIDTH_PX, CARD_HEIGHT_PX);
    auto* card_column = new QVBoxLayout(card);
    card_column->setContentsMargins(26, 18, 26, 18);
    card_column->setSpacing(8);
    _spinner = card_label(card, "sessionRestoreSpinner", SPINNER_GLYPHS[0]);
    _message = card_label(card, "sessionRestoreText", "Đang khôi phục phiên làm việc trước…");
    _hint = card_label(card, "sessionRestoreHint", "Vui lòng chờ trong giây lát");
    _bar = new QProgressBar(card);
    // An equal minimum and maximum of 0 puts QProgressBar in its busy state.
    _bar->setRange(0, 0);
    _bar->setTextVisible(false);
    card_column->addWidget(_spinner);
    card_column->addWidget(_message);
    card_column->addWidget(_hint);
    card_column->addWidget(_bar);
    row->addWidget(card);
    row->addStretch(1);
    column->addLayout(row);
    column->addStretch(1);
    // An explicit hide keeps the child hidden when the host itself is shown later.
    hide();

    _spinner_timer = new QTimer(this);
    _spinner_timer->setInterval(SPINNER_INTERVAL_MS);
    connect(_spinner_timer, &QTimer::timeout, this, &ProgressOverlay::advance_spinner);
}

void ProgressOverlay::show_over_host(const QString& message, const QString& hint) {
    // The geometry is taken afresh at each show, in the host's own coordinates.
    if (QWidget* host = parentWidget()) setGeometry(host->rect());
    if (!message.isEmpty()) _message->setText(ui_text(message));
    if (!hint.isEmpty()) _hint->setText(ui_text(hint));
    show();
    raise();
    // Starting a running timer would restart its interval, so a repeated show leaves it alone.
    if (!_spinner_timer->isActive()) _spinner_timer->start();
}

// Unlike show_over_host, this applies an empty message too, and it neither shows the overlay nor
// starts the timer.
void ProgressOverlay::set_status(const QString& message, const std::optional<QString>& hint) {
    _message->setText(ui_text(message));
    if (hint) _hint->setText(hint->isEmpty() ? QString() : ui_text(*hint));
    raise();
}

int ProgressOverlay::show_percent(int percent) {
    const int clamped = std::clamp(percent, 0, 100);
    // Ends the busy state, which finish does not bring back. A percent of 130 shows as 100, and -5
    // as 0.
    _bar->setRange(0, 100);
    _bar->setValue(clamped);
    return clamped;
}

void ProgressOverlay::advance_spinner() {
    // Wraps after the last glyph: from index 3, (3 + 1) % 4 gives 0.
    _spinner_index = (_spinner_index + 1) % SPINNER_GLYPHS.size();
    _spinner->setText(ui_text(QString::fromUtf8(SPINNER_GLYPHS[_spinner_index])));
}

void ProgressOverlay::finish() {
    _spinner_timer->stop();
    hide();
}

}  // namespace tessaro
