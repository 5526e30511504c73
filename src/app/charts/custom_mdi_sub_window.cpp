/*
 * Keeps a chart window's title in two places: _display_title holds the text as given, and the
 * label shows its translation. setWindowTitle writes both and empties the platform title, while
 * event() picks up a title that arrived through QWidget and sends it the same way. Resizing,
 * showing and state or style changes place the label again and raise it. Closing unhooks the chart
 * from the host before the window lets go of it.
 */
#include "app/charts/custom_mdi_sub_window.h"

#include "app/charts/chart_window_rules.h"
#include "chart/chart_widget.h"
#include "support/themes.h"
#include "support/ui_text.h"

#include <QCloseEvent>
#include <QLabel>
#include <QStyle>

namespace tessaro {

// A null host is replaced by the null host object, so the later calls through host need no check.
CustomMdiSubWindow::CustomMdiSubWindow(std::shared_ptr<ChartSubWindowHost> host_, ChartWidget* chart_)
    : QMdiSubWindow(nullptr),
      host(host_ ? std::move(host_) : std::make_shared<NullChartSubWindowHost>()),
      chart(chart_) {
    // Closed windows leave the area's list at once (the area hears of the removal on close).
    setAttribute(Qt::WA_DeleteOnClose, true);
    _title_overlay = new QLabel(this);
    _title_overlay->setObjectName(QStringLiteral("mdiTitleOverlay"));
    _title_overlay->setAlignment(Qt::AlignCenter);
    _title_overlay->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    _title_overlay->setText(QString());
    _title_overlay->raise();
    sync_title_style();
    QMdiSubWindow::setWindowTitle(QString());
}

void CustomMdiSubWindow::setWindowTitle(const QString& title) {
    _display_title = title;
    if (_title_overlay) {
        _title_overlay->setText(ui_text(_display_title));
        _place_and_raise();
    }
    // An empty platform title ends the round: the title change it raises reaches event(), which
    // passes on non-empty titles only.
    QMdiSubWindow::setWindowTitle(QString());
}

QString CustomMdiSubWindow::windowTitle() const { return _display_title; }

void CustomMdiSubWindow::sync_title_style(const Theme* theme) {
    if (!_title_overlay) return;
    const Theme* table = theme;
    if (!table) table = host->theme();
    _title_overlay->setStyleSheet(QStringLiteral("background: transparent; border: none; color: ") +
                                  title_colour(table) +
                                  QStringLiteral("; font-family: 'Segoe UI'; font-size: 12px; font-weight: 800; "
                                                 "padding: 0px 8px;"));
    _position_title_overlay();
}

void CustomMdiSubWindow::_position_title_overlay() {
    if (!_title_overlay) return;
    const int metric = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
    _title_overlay->setGeometry(title_overlay_geometry(width(), metric));
}

void CustomMdiSubWindow::_place_and_raise() {
    _position_title_overlay();
    if (_title_overlay) _title_overlay->raise();
}

void CustomMdiSubWindow::resizeEvent(QResizeEvent* event) {
    QMdiSubWindow::resizeEvent(event);
    _place_and_raise();
}

void CustomMdiSubWindow::showEvent(QShowEvent* event) {
    QMdiSubWindow::showEvent(event);
    _place_and_raise();
}

// The base class runs first, so the clearing and the raising come after whatever it does to the
// title bar for the same event.
void CustomMdiSubWindow::changeEvent(QEvent* event) {
    QMdiSubWindow::changeEvent(event);
    switch (event->type()) {
    case QEvent::ActivationChange:
    case QEvent::WindowStateChange:
    case QEvent::StyleChange:
    case QEvent::PaletteChange:
        QMdiSubWindow::setWindowTitle(QString());
        _place_and_raise();
        break;
    default:
        break;
    }
}

// With "A" set through QWidget, the first change event finds "A" and stores it. Storing empties
// the platform title, and the second event finds "" and stops.
bool CustomMdiSubWindow::event(QEvent* event) {
    const bool handled = QMdiSubWindow::event(event);
    if (event->type() == QEvent::WindowTitleChange) {
        const QString platform_title = QMdiSubWindow::windowTitle();
        if (!platform_title.isEmpty()) setWindowTitle(platform_title);
    }
    return handled;
}

void CustomMdiSubWindow::closeEvent(QCloseEvent* event) {
    auto* closing = qobject_cast<ChartWidget*>(widget());
    if (!closing) {
        QMdiSubWindow::closeEvent(event);
        return;
    }
    // The host drops the chart while it is still whole and inside the window; only then are its
    // timers stopped and the chart detached.
    host->forget_chart(closing);
    if (closing->backtest_timer()) closing->backtest_timer()->stop();
    if (closing->draw_timer()) closing->draw_timer()->stop();
    closing->stop_skip_progress_timer();
    // Detaching keeps the chart from being destroyed with the window, which deletes itself on
    // close. From here the chart has no owner, hence the deleteLater once the close is accepted.
    setWidget(nullptr);
    QMdiSubWindow::closeEvent(event);
    if (event->isAccepted()) closing->deleteLater();
}

}  // namespace tessaro
