// What the data file loading asks of areas built after it. Each member does the least the
// loading needs and names the area that fills it: the restore overlay and the hand-over after a load (session restore, 40), the
// replay locks (replay control, 26), the dataset download (datasets, 73) and the table refresh
// (positions panel, 30).

#include "app/data_selection.h"
#include "app/main_window.h"
#include "data/data_processor.h"
#include "platform/desktop/desktop_paths.h"
#include "support/ui_text.h"

#include <QDir>
#include <QEvent>
#include <QFrame>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace tessaro {

namespace {

inline constexpr int STARTUP_READY_DELAY_MS = 80;

// Covers its parent whatever the parent's size becomes.
class CoveringFrame final : public QFrame {
public:
    explicit CoveringFrame(QWidget* parent) : QFrame(parent) {
        parent->installEventFilter(this);
        setGeometry(parent->rect());
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
        return false;
    }
};

}  // namespace

// ---- Session restore (40): a plain overlay over the central widget, and the first chart ----

void VavororeZiz::_set_restore_status(const QString& message) {
    QWidget* host = centralWidget();
    if (!host) return;
    if (!_restore_overlay) {
        auto* overlay = new CoveringFrame(host);
        overlay->setObjectName(QStringLiteral("restoreOverlay"));
        overlay->setStyleSheet(QStringLiteral("QFrame#restoreOverlay { background: rgba(10, 14, 22, 215); }"
                                              "QLabel { color: #E8EEF7; font-size: 15px; background: transparent; }"));
        auto* column = new QVBoxLayout(overlay);
        column->addStretch(1);
        auto* label = new QLabel(overlay);
        label->setObjectName(QStringLiteral("restoreMessage"));
        label->setAlignment(Qt::AlignCenter);
        column->addWidget(label);
        auto* bar = new QProgressBar(overlay);
        bar->setObjectName(QStringLiteral("restoreProgress"));
        bar->setRange(0, 100);
        bar->setFixedWidth(320);
        bar->hide();
        column->addWidget(bar, 0, Qt::AlignHCenter);
        column->addStretch(1);
        _restore_overlay = overlay;
    }
    if (auto* label = _restore_overlay->findChild<QLabel*>(QStringLiteral("restoreMessage")))
        label->setText(ui_text(message));
    if (!_restore_overlay->isVisible()) {
        _restore_overlay->setGeometry(host->rect());
        if (equity_update_timer && equity_update_timer->isActive()) {
            equity_update_timer->stop();
            _restore_stopped_equity_timer = true;
        }
        _restore_overlay->show();
    }
    _restore_overlay->raise();
}

void VavororeZiz::_on_restore_file_progress(int value) {
    if (!_restore_overlay) return;
    if (auto* bar = _restore_overlay->findChild<QProgressBar*>(QStringLiteral("restoreProgress"))) {
        bar->setValue(std::clamp(value, 0, 100));
        bar->show();
    }
}

void VavororeZiz::_finish_restore_overlay() {
    if (_restore_overlay) _restore_overlay->hide();
    if (_restore_stopped_equity_timer && equity_update_timer) equity_update_timer->start(EQUITY_UPDATE_INTERVAL_MS);
    _restore_stopped_equity_timer = false;
    if (_startup_restore_active) {
        _startup_restore_active = false;
        QTimer::singleShot(STARTUP_READY_DELAY_MS, this, [this] { _notify_startup_ready(); });
    }
}

void VavororeZiz::restore_after_load() {
    if (!data_processor || !data_processor->current_file || !data_processor->data || data_processor->data->height() == 0) {
        _finish_restore_overlay();
        return;
    }
    _set_restore_status(QStringLiteral("Đang chuẩn bị phiên làm việc…"));
    // The saved state of the file comes back with the session restore; until then the file
    // opens on one fresh chart.
    QTimer::singleShot(0, this, [this] {
        try {
            if (charts.empty()) add_new_chart();
        } catch (...) {
        }
        _finish_restore_overlay();
    });
}

// ---- Positions panel (30) ----

void VavororeZiz::refresh_all_tables_and_stats() {
    try {
        update_positions_table();
        update_equity_label();
    } catch (...) {
    }
}

}  // namespace tessaro
