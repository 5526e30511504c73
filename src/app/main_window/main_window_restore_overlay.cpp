// The progress overlay of long work on the GUI thread (the session restore, the dataset download):
// a veil over the central widget with a card holding a spinner, a message, a hint and a bar. While
// it is up the account timer is paused; it runs again when the overlay is finished.

#include "app/main_window.h"
#include "support/ui_text.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

namespace tessaro {

namespace {

inline constexpr int STARTUP_READY_DELAY_MS = 80;
inline constexpr int RESTORE_SPINNER_INTERVAL_MS = 110;
inline constexpr int RESTORE_CARD_WIDTH_PX = 430;
inline constexpr int RESTORE_CARD_HEIGHT_PX = 150;
inline constexpr int ACCOUNT_TIMER_RESTART_MS = 1000;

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

struct ProgressRow {
    int below;
    const char* message;
    const char* hint;
};

const std::array<ProgressRow, 3> PROGRESS_ROWS = {{
    {50, "Đang đọc dữ liệu thị trường…", "File lớn có thể cần thêm thời gian"},
    {85, "Đang chuẩn hóa dữ liệu…", "Ứng dụng vẫn đang hoạt động"},
    {101, "Đang chuẩn bị dữ liệu Replay…", "Sắp hoàn tất tải file"},
}};

QLabel* card_label(QWidget* card, const char* name, const char* text) {
    auto* label = new QLabel(ui_text(QString::fromUtf8(text)), card);
    label->setObjectName(QString::fromLatin1(name));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(false);
    return label;
}

}  // namespace

QWidget* VavororeZiz::_ensure_restore_overlay() {
    if (_restore_overlay) return _restore_overlay;
    QWidget* host = centralWidget();
    if (!host) return nullptr;
    auto* overlay = new QFrame(host);
    overlay->setObjectName(QStringLiteral("sessionRestoreOverlay"));
    overlay->setStyleSheet(QString::fromUtf8(OVERLAY_STYLE));
    auto* column = new QVBoxLayout(overlay);
    column->setContentsMargins(0, 0, 0, 0);
    column->addStretch(1);
    auto* row = new QHBoxLayout();
    row->addStretch(1);
    auto* card = new QFrame(overlay);
    card->setObjectName(QStringLiteral("sessionRestoreCard"));
    card->setFixedSize(RESTORE_CARD_WIDTH_PX, RESTORE_CARD_HEIGHT_PX);
    auto* card_column = new QVBoxLayout(card);
    card_column->setContentsMargins(26, 18, 26, 18);
    card_column->setSpacing(8);
    QLabel* spinner = card_label(card, "sessionRestoreSpinner", SPINNER_GLYPHS[0]);
    QLabel* message = card_label(card, "sessionRestoreText", "Đang khôi phục phiên làm việc trước…");
    QLabel* hint = card_label(card, "sessionRestoreHint", "Vui lòng chờ trong giây lát");
    auto* bar = new QProgressBar(card);
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    card_column->addWidget(spinner);
    card_column->addWidget(message);
    card_column->addWidget(hint);
    card_column->addWidget(bar);
    row->addWidget(card);
    row->addStretch(1);
    column->addLayout(row);
    column->addStretch(1);
    overlay->hide();

    _restore_overlay = overlay;
    _restore_spinner_label = spinner;
    _restore_message_label = message;
    _restore_hint_label = hint;
    _restore_progress_bar = bar;
    _restore_spinner_timer = new QTimer(this);
    _restore_spinner_timer->setInterval(RESTORE_SPINNER_INTERVAL_MS);
    connect(_restore_spinner_timer, &QTimer::timeout, this, [this] { _advance_restore_spinner(); });
    return overlay;
}

void VavororeZiz::_show_restore_overlay(const QString& message, const QString& hint) {
    QWidget* overlay = _ensure_restore_overlay();
    if (!overlay) return;
    if (QWidget* host = centralWidget()) overlay->setGeometry(host->rect());
    if (!message.isEmpty()) _restore_message_label->setText(ui_text(message));
    if (!hint.isEmpty()) _restore_hint_label->setText(ui_text(hint));
    overlay->show();
    overlay->raise();
    if (_restore_spinner_timer && !_restore_spinner_timer->isActive()) _restore_spinner_timer->start();
    if (equity_update_timer && equity_update_timer->isActive()) {
        _restore_equity_timer_was_active = true;
        equity_update_timer->stop();
    }
}

void VavororeZiz::_set_restore_status(const QString& message, const std::optional<QString>& hint) {
    if (!_restore_overlay || !_restore_overlay->isVisible()) {
        _show_restore_overlay(message, hint.value_or(QString()));
        return;
    }
    _restore_message_label->setText(ui_text(message));
    if (hint) _restore_hint_label->setText(hint->isEmpty() ? QString() : ui_text(*hint));
    _restore_overlay->raise();
}

void VavororeZiz::_advance_restore_spinner() {
    if (!_restore_spinner_label) return;
    _restore_spinner_index = (_restore_spinner_index + 1) % static_cast<long long>(SPINNER_GLYPHS.size());
    _restore_spinner_label->setText(ui_text(QString::fromUtf8(SPINNER_GLYPHS[size_t(_restore_spinner_index)])));
}

void VavororeZiz::_on_restore_file_progress(int value) {
    const int clamped = std::clamp(value, 0, 100);
    if (_restore_progress_bar) {
        _restore_progress_bar->setRange(0, 100);
        _restore_progress_bar->setValue(clamped);
    }
    for (const ProgressRow& row : PROGRESS_ROWS) {
        if (clamped < row.below) {
            _set_restore_status(QString::fromUtf8(row.message), QString::fromUtf8(row.hint));
            return;
        }
    }
}

void VavororeZiz::_finish_restore_overlay() {
    const bool was_startup = _startup_restore_active;
    if (_restore_spinner_timer) _restore_spinner_timer->stop();
    if (_restore_overlay) _restore_overlay->hide();
    _startup_restore_active = false;
    if (_restore_equity_timer_was_active) {
        if (equity_update_timer) equity_update_timer->start(ACCOUNT_TIMER_RESTART_MS);
        _restore_equity_timer_was_active = false;
    }
    if (was_startup) QTimer::singleShot(STARTUP_READY_DELAY_MS, this, [this] { _notify_startup_ready(); });
}

}  // namespace tessaro
