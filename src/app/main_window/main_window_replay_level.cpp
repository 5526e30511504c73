// The level start-point lock of level training: clearing it, dropping it when another symbol is
// loaded, the confirmation and commit of a start, and the start notice that guides the trader.

#include "app/main_window.h"
#include "chart/chart_widget.h"
#include "platform/base/core_log.h"
#include "support/ui_text.h"
#include "widgets/level_start_guided_button.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace tessaro {

namespace {

// How long the start notice waits before it looks again while another modal window is in front.
// Each look that still finds one arms the next, so the notice comes after that window closes,
// however long it stays open.
constexpr int NOTICE_RETRY_MS = 450;
constexpr int GUIDE_MIN_WIDTH = 470;
constexpr int GUIDE_MAX_WIDTH = 555;
constexpr int STEP_BADGE_PX = 37;

const char* const GUIDE_STYLE =
    "QDialog { background:#0e1625; color:#eef2f9; }"
    "QLabel { color:#e2e8f0; background:transparent; }"
    "QFrame#StartGuideStep { background:#172438; border:1px solid #2c3d54; border-radius:11px; }"
    "QPushButton#StartGuidePrimary { background:#22d3ee; color:#07111d; font-weight:900;"
    "border:0; border-radius:9px; padding:12px 17px; min-height:21px; }"
    "QPushButton#StartGuidePrimary:hover { background:#67e8f9; }"
    "QPushButton#StartGuideSecondary { background:#26354b; color:#e2e8f0; font-weight:700;"
    "border:1px solid #45546a; border-radius:9px; padding:11px 15px; min-height:21px; }"
    "QPushButton#StartGuideSecondary:hover { background:#34465f; }";

// One row of the start guide. `complete` swaps the number for a check mark on a filled badge; the
// builder can set it just for the data step, as the other two are still to be done whenever the
// guide is shown.
struct GuideStep {
    QString number;
    QString heading;
    QString description;
    bool complete;
};

QLabel* styled_label(const QString& text, const char* style, bool wrap) {
    auto* label = new QLabel(text);
    // The label's own sheet wins over the QLabel colour in GUIDE_STYLE, so texts can differ in
    // colour inside one dialog. The label has no parent yet; the layout that takes it hands it to
    // the widget it lays out.
    label->setStyleSheet(QString::fromUtf8(style));
    label->setWordWrap(wrap);
    return label;
}

// Builds the start guide into `dialog`.
void build_start_guide(QDialog& dialog, bool has_data) {
    // Everything built below ends up owned by `dialog` through its layouts, so nothing has to be
    // deleted by hand when the caller's dialog goes out of scope.
    dialog.setWindowTitle(ui_choice("Bắt đầu luyện tập Level", "Start Level Training"));
    dialog.setMinimumWidth(GUIDE_MIN_WIDTH);
    dialog.setMaximumWidth(GUIDE_MAX_WIDTH);
    dialog.setStyleSheet(QString::fromUtf8(GUIDE_STYLE));
    auto* root = new QVBoxLayout(&dialog);
    root->setContentsMargins(23, 23, 23, 21);
    root->setSpacing(13);
    root->addWidget(styled_label(ui_choice("●  LEVEL TRAINING  ·  CHỜ XÁC NHẬN", "●  LEVEL TRAINING  ·  SETUP REQUIRED"),
                                 "color:#67e8f9;font-size:9pt;font-weight:900;letter-spacing:.7px;", false));
    root->addWidget(styled_label(ui_choice("Chọn mốc để bắt đầu", "Choose your starting point"),
                                 "color:#f8fafc;font-size:19pt;font-weight:900;", true));
    root->addWidget(styled_label(ui_choice("Chỉ cần hoàn thành các bước dưới đây để mở khóa Replay và MUA/BÁN.",
                                           "Complete the steps below to unlock Replay and BUY/SELL."),
                                 "color:#a9b8cd;font-size:10pt;", true));
    const GuideStep steps[] = {
        {QStringLiteral("01"), ui_choice("Chuẩn bị dữ liệu", "Prepare market data"),
         has_data ? ui_choice("Đã sẵn sàng", "Ready")
                  : ui_choice("Vào DATA và tải một mã giao dịch", "Open DATA and load a symbol"),
         has_data},
        {QStringLiteral("02"), ui_choice("Chọn ngày và giờ", "Choose date and time"),
         ui_choice("Chọn mốc lịch sử tại ô REPLAY", "Pick a date/time in REPLAY"), false},
        {QStringLiteral("03"), ui_choice("Xác nhận bắt đầu LV", "Confirm Level start"),
         ui_choice("Nhấn BẮT ĐẦU LV ngay cạnh ô ngày", "Press START LV next to the date"), false},
    };
    for (const GuideStep& step : steps) {
        auto* box = new QFrame;
        // The name is what the frame selector in GUIDE_STYLE matches; change both together. A
        // selector on plain QFrame would also draw the border round the labels, since QLabel
        // derives from QFrame.
        box->setObjectName(QStringLiteral("StartGuideStep"));
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(14, 11, 14, 11);
        row->setSpacing(12);
        auto* badge = new QLabel(step.complete ? QStringLiteral("✓") : step.number);
        badge->setAlignment(Qt::AlignCenter);
        badge->setFixedSize(STEP_BADGE_PX, STEP_BADGE_PX);
        badge->setStyleSheet(
            step.complete
                ? QStringLiteral("color:#07111d;background:#22d3ee;border-radius:10px;font-size:12pt;font-weight:900;")
                : QStringLiteral("color:#67e8f9;background:#243c51;border-radius:10px;font-size:12pt;font-weight:900;"));
        row->addWidget(badge);
        // Made without a parent: its labels come under `box` when the row takes the column in. The
        // stretch of 1 given there leaves the fixed-size badge alone and gives the texts the rest
        // of the width.
        auto* column = new QVBoxLayout;
        column->setSpacing(3);
        column->addWidget(styled_label(step.heading, "font-size:10.7pt;font-weight:850;color:#f8fafc;", false));
        column->addWidget(styled_label(step.description, "font-size:9.4pt;color:#9fb2c9;", true));
        row->addLayout(column, 1);
        root->addWidget(box);
    }
    root->addWidget(styled_label(
        ui_choice("🔒  Mốc đã xác nhận sẽ được khóa cho tới khi hết dữ liệu hoặc đổi mã.\n     Án phạt LV đang có vẫn "
                  "được giữ nguyên.",
                  "🔒  Your confirmed point stays locked until the data ends or the symbol changes.\n     Existing Level "
                  "penalties remain in effect."),
        "color:#e2b66d;font-size:9pt;", true));
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(9);
    auto* later = new QPushButton(ui_choice("Để sau", "Later"));
    later->setObjectName(QStringLiteral("StartGuideSecondary"));
    // Push buttons in a QDialog are auto-default, so Enter would press this one whenever it has
    // the focus. Switched off, Enter goes to the primary button from here too.
    later->setAutoDefault(false);
    QObject::connect(later, &QPushButton::clicked, &dialog, &QDialog::reject);
    auto* primary = new QPushButton(has_data ? ui_choice("ĐẾN CHỖ CHỌN NGÀY  →", "CHOOSE START DATE  →")
                                             : ui_choice("CHỌN DỮ LIỆU  →", "SELECT DATA  →"));
    primary->setObjectName(QStringLiteral("StartGuidePrimary"));
    primary->setDefault(true);
    QObject::connect(primary, &QPushButton::clicked, &dialog, &QDialog::accept);
    buttons->addWidget(later);
    buttons->addStretch();
    buttons->addWidget(primary);
    root->addLayout(buttons);
}

}  // namespace

// ---- the lock's life ----

void VavororeZiz::_clear_training_replay_lock(bool save) {
    // A dropped lock is announced and the controls follow it; with none to drop they are still
    // set for the training state now in force.
    const bool dropped = _level_progress.clear_replay_lock();
    // Goes back together with the lock, here as in the other places that drop or take one, so the
    // next lock does not start with the flag of the last.
    _training_replay_completion_handled = false;
    if (save) _save_training_replay_lock_state();
    if (!dropped) _sync_training_replay_lock_ui();
}

// Fits the lock to the symbol just loaded. With a lock on EURUSD, loading EURUSD again keeps it,
// while loading GBPUSD drops it, saves that and, where training needs a start, pauses the replay
// and asks for a new one. The symbols are compared by their keys, not by the raw text.
void VavororeZiz::_prepare_training_replay_for_loaded_symbol(const QString& symbol) {
    const QString current = _training_symbol_key(symbol);
    const LevelReplayLock& lock = _level_progress.replay_lock();
    const QString stored = _training_symbol_key(lock.symbol);
    // A lock whose symbol gives an empty key is not taken for another symbol's, so it is not
    // dropped here.
    if (lock.active && !stored.isEmpty() && current != stored) {
        // Another symbol's lock goes; its announcement sets the controls for this one.
        _level_progress.clear_replay_lock();
        _training_replay_completion_handled = false;
        _save_training_replay_lock_state();
    } else {
        _sync_training_replay_lock_ui();
    }
    // Past this point the replay must not run on: a start is required and none is locked for this
    // symbol.
    if (!_training_date_lock_required() || _training_replay_locked_for_current_symbol()) return;
    // Walks a copy of the list, so a change to `charts` while one is being paused cannot break the
    // loop. The try sits inside it, so one chart that fails to pause does not keep the rest
    // running.
    for (ChartWidget* chart : std::vector<ChartWidget*>(charts)) {
        try {
            if (chart && chart->is_backtest_running()) chart->pause_backtest();
        } catch (...) {
            log_caught_failure("VavororeZiz::_prepare_training_replay_for_loaded_symbol (pausing a chart)");
        }
    }
    // The window keeps its own running state, icon and equity timer beside the charts, so these
    // are stopped separately. A failure is logged and the notice is still queued.
    try {
        is_running = false;
        _show_run_pause_icon(false);
        if (equity_update_timer) equity_update_timer->stop();
    } catch (...) {
        log_caught_failure("VavororeZiz::_prepare_training_replay_for_loaded_symbol (showing the replay paused)");
    }
    _queue_training_start_notice(280);
}

// Tells whether a start at this time may go ahead: true at once where no lock is required,
// otherwise just when the trader presses the start button. It only asks;
// _commit_training_replay_lock takes the lock.
bool VavororeZiz::_confirm_training_replay_anchor(const std::optional<DateTime>& start_time) {
    if (!_training_date_lock_required()) return true;
    if (_training_replay_locked_for_current_symbol()) {
        show_popup(ui_text("Mốc bắt đầu đang bị khóa trong Level Training.\n\nHãy replay tiến tới cuối dữ liệu hoặc "
                           "chuyển sang mã khác để chọn lại."),
                   ui_text("Mốc Replay đã khóa"));
        return false;
    }
    // A missing time, or one that cannot be normalised, is turned down without a question, as
    // there would be no moment to show in the box.
    const std::optional<DateTime> start = start_time ? TimeUtils::normalize_time(TimeValue(*start_time)) : std::nullopt;
    if (!start) return false;
    QMessageBox box(this);
    box.setIcon(QMessageBox::Question);
    box.setWindowTitle(ui_text("Xác nhận mốc Level Training"));
    box.setText(ui_text(QStringLiteral("<b>Bắt đầu luyện tập từ ") +
                        QString::fromStdString(start->strftime("%Y-%m-%d %H:%M:%S")) + QStringLiteral("?</b>")));
    box.setInformativeText(
        ui_text("Sau khi xác nhận, bạn sẽ không thể đổi ngày hoặc chọn Replay Point khác cho mã hiện tại cho tới khi "
                "replay chạy tới cuối dữ liệu.\n\nBạn vẫn có thể Pause/Play bình thường và đóng/mở lại ứng dụng để "
                "tiếp tục."));
    QPushButton* start_button = box.addButton(ui_text("BẮT ĐẦU LUYỆN TẬP"), QMessageBox::AcceptRole);
    box.addButton(ui_text("Chọn lại ngày"), QMessageBox::RejectRole);
    box.setDefaultButton(start_button);
    QAbstractButton* clicked = nullptr;
    // The hook, when set, runs the box in place of exec and returns the button pressed. Closing
    // the box any other way, or a null from the hook, does not equal the start button and so
    // counts as no.
    if (_options.dialogs.exec_training_anchor_box) {
        clicked = _options.dialogs.exec_training_anchor_box(box);
    } else {
        box.exec();
        clicked = box.clickedButton();
    }
    return clicked == start_button;
}

// Locks the current symbol to the start, normalised the same way as the time shown in the
// confirmation, so the trader gets the moment that was agreed to.
void VavororeZiz::_commit_training_replay_lock(const std::optional<DateTime>& start_time) {
    if (!_training_date_lock_required()) return;
    const std::optional<DateTime> start = start_time ? TimeUtils::normalize_time(TimeValue(*start_time)) : std::nullopt;
    _level_progress.lock_replay(_training_symbol_key(), start);
    _training_replay_completion_handled = false;
    _mark_session_mode_activity(QStringLiteral("level"));
    // Saved before the controls are touched, so a failure in the steps below cannot cost the lock.
    // Those steps have a try each: if the restrictions throw, the tooltip and countdown are still
    // brought up to date.
    _save_training_replay_lock_state();
    try {
        apply_user_restrictions();
        apply_speed_restrictions();
    } catch (...) {
        log_caught_failure("VavororeZiz::_commit_training_replay_lock (restrictions)");
    }
    try {
        if (run_pause_btn) run_pause_btn->setToolTip(ui_text(PLAY_SHORTCUT_TIP));
        update_lock_countdown();
    } catch (...) {
        log_caught_failure("VavororeZiz::_commit_training_replay_lock (tooltip and countdown)");
    }
}

// ---- the start notice ----

void VavororeZiz::_queue_training_start_notice(int delay_ms, bool allow_without_data) {
    // Nothing is queued unless training is waiting for a start. The same test runs again when the
    // timer fires, since a start may be confirmed during the delay.
    if (!_level_training_waiting_for_start()) return;
    const QString key = _training_symbol_key();
    const auto show_later = [this, delay_ms] {
        // `this` as the timer's context drops the call if the window is destroyed before the delay
        // is over.
        QTimer::singleShot(delay_ms, this, [this] { _show_training_start_notice(); });
    };
    // Without data there is no symbol to remember, so a caller that allows this case gets a notice
    // on each call.
    if (!_has_loaded_data()) {
        if (allow_without_data) show_later();
        return;
    }
    // With data the notice is queued once per symbol in a row. The key is kept at queueing, not at
    // showing, so loading the same symbol twice within the delay gives one notice; another symbol
    // queues its own.
    if (key.isEmpty() || key == _training_replay_notice_symbol) return;
    _training_replay_notice_symbol = key;
    show_later();
}

void VavororeZiz::_show_training_start_notice() {
    if (!_level_training_waiting_for_start()) return;
    // The guide's exec runs an event loop, so another queued notice can fire while it is open.
    // This keeps a second guide from opening over the first.
    if (_level_start_guide_open) return;
    QWidget* modal = _options.dialogs.active_modal_widget ? _options.dialogs.active_modal_widget()
                                                          : QApplication::activeModalWidget();
    // Another modal window has the trader's attention, so the guide waits. The flag allows one
    // retry timer at a time: three notices that meet the same message box leave one timer, not
    // three.
    if (modal && modal != this) {
        if (!_level_start_notice_scheduled) {
            _level_start_notice_scheduled = true;
            QTimer::singleShot(NOTICE_RETRY_MS, this, [this] {
                // Cleared before the next look. Left set, a look that still finds the modal window
                // would arm no further timer and the notice would be lost.
                _level_start_notice_scheduled = false;
                if (_level_training_waiting_for_start()) _show_training_start_notice();
            });
        }
        return;
    }
    // Read once, so the button's label and the field that gets the focus afterwards agree even if
    // data is loaded while the guide is open.
    const bool has_data = _has_loaded_data();
    _level_start_guide_open = true;
    // Lowers the flag on each way out, an exception included; left up, it would keep the guide
    // from opening again.
    struct GuideOpen {
        bool& flag;
        ~GuideOpen() { flag = false; }
    } guard{_level_start_guide_open};
    QDialog dialog(this);
    dialog.setModal(true);
    build_start_guide(dialog, has_data);
    const int result =
        _options.dialogs.exec_level_start_guide ? _options.dialogs.exec_level_start_guide(dialog) : dialog.exec();
    // Asked again after exec, as training may have been started or left while the guide's event
    // loop ran.
    if (result != QDialog::Accepted || !_level_training_waiting_for_start()) return;
    QWidget* target = has_data ? static_cast<QWidget*>(start_date_edit) : static_cast<QWidget*>(file_combo);
    if (!target) return;
    target->setFocus(Qt::OtherFocusReason);
    target->setFocusPolicy(Qt::StrongFocus);
}

}  // namespace tessaro
