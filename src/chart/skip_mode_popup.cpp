// The skip-mode progress popup and the chart's members that open, refresh and close it.

#include "chart/skip_mode_popup.h"

#include "chart/chart_replay.h"
#include "chart/chart_widget.h"
#include "platform/base/number_format.h"
#include "support/clock.h"
#include "support/ui_text.h"
#include "trading/currency_converter.h"
#include "trading/trading_system.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <cmath>

namespace tessaro {

namespace {

constexpr int POPUP_WIDTH = 400;
constexpr int POPUP_HEIGHT = 180;
constexpr int REFRESH_MS = 3500;
constexpr int CLOSE_BUTTON_PX = 32;

const char* DIALOG_STYLE =
    "QDialog { border-radius: 12px; border: 1px solid palette(mid); background: palette(window); }"
    "QPushButton { background: transparent; border: none; font-weight: bold; font-size: 18px; padding: 4px 10px; }"
    "QPushButton:hover { background: palette(highlight); color: palette(highlighted-text); border-radius: 6px; }";
const char* TITLE_STYLE =
    "QLabel { font-weight: bold; font-size: 14px; padding: 6px; background: palette(window); "
    "border-bottom: 1px solid palette(mid); border-top-left-radius: 12px; border-top-right-radius: 12px; }";

// The app's converter comes first, then the trading system's own. With neither, the amount is
// written as plain dollars with two decimals.
QString money_text(const ChartWidget& chart, double amount) {
    CurrencyConverter* converter = chart.backtest_app() ? chart.backtest_app()->converter() : nullptr;
    if (!converter && chart.trading_system()) converter = chart.trading_system()->converter.get();
    return converter ? converter->format(amount) : QStringLiteral("$") + fixed_point_text(amount, 2);
}

}  // namespace

namespace detail {

// Builds the window with placeholder texts; the chart fills the labels and connects the close
// button, which does nothing by itself. Being non-modal, it leaves the main window usable while
// the replay runs.
SkipModePopup::SkipModePopup(QWidget* parent) : QDialog(parent, Qt::Window | Qt::FramelessWindowHint | Qt::Tool) {
    setModal(false);
    setWindowTitle(ui_text("Backtest Nhanh - Skip UI"));
    setFixedSize(POPUP_WIDTH, POPUP_HEIGHT);
    setStyleSheet(QString::fromLatin1(DIALOG_STYLE));
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(10);
    layout->setContentsMargins(16, 8, 16, 16);
    title_label = new QLabel(ui_text("Backtest Skip Mode"), this);
    title_label->setAlignment(Qt::AlignCenter);
    title_label->setStyleSheet(QString::fromLatin1(TITLE_STYLE));
    layout->addWidget(title_label);
    auto* row = new QHBoxLayout();
    row->addStretch();
    close_button = new QPushButton(ui_text("×"), this);
    close_button->setFixedSize(CLOSE_BUTTON_PX, CLOSE_BUTTON_PX);
    close_button->setCursor(Qt::PointingHandCursor);
    row->addWidget(close_button);
    layout->addLayout(row);
    lbl_time = new QLabel(ui_text("Thời gian backtest: đang khởi tạo..."), this);
    lbl_orders = new QLabel(ui_text("Tổng lệnh đã mở: 0 | đã đóng: 0"), this);
    lbl_equity = new QLabel(this);
    for (QLabel* label : {lbl_time, lbl_orders, lbl_equity}) layout->addWidget(label);
}

// The labels leave the mouse to the window, so any point but the close button drags it.
void SkipModePopup::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // Screen coordinates, because positions relative to the window would shift as the window
    // itself moves.
    old_pos = event->globalPosition().toPoint();
    event->accept();
}

void SkipModePopup::mouseMoveEvent(QMouseEvent* event) {
    // Moves only between a left press and a release, and only while the left button is the sole
    // one held.
    if (!old_pos || event->buttons() != Qt::LeftButton) return;
    const QPoint now = event->globalPosition().toPoint();
    move(pos() + (now - *old_pos));
    // Each move adds just the step since the previous event, so the reference point has to advance
    // with the window.
    old_pos = now;
    event->accept();
}

void SkipModePopup::mouseReleaseEvent(QMouseEvent* event) {
    // Releasing whichever button ends the drag; moving again takes a new left press.
    old_pos.reset();
    event->accept();
}

}  // namespace detail

QString skip_mode_span_text(std::optional<DateTime> current, std::optional<DateTime> start) {
    if (!current || !start) return QStringLiteral("đang tính...");
    // Micros are cut to whole seconds first. A span of 93900 s is 1 day with 7500 s left, which
    // reads "1 ngày 2h 05'".
    const int64_t span_s = floor_div(current->micros() - start->micros(), MICROS_PER_SECOND);
    const int64_t days = floor_div(span_s, 86400);
    const int64_t rest = span_s - days * 86400;
    // Minutes are padded to two digits, hours are not.
    const QString hm = QStringLiteral("%1h %2'").arg(rest / 3600).arg((rest % 3600) / 60, 2, 10, QLatin1Char('0'));
    return days > 0 ? QStringLiteral("%1 ngày ").arg(days) + hm : hm;
}

QString skip_mode_time_line(std::optional<DateTime> current, std::optional<DateTime> start, double real_seconds) {
    const auto hours = (long long)std::floor(real_seconds / 3600.0);
    // Minutes are what remains after whole hours: 3725 s gives 1h 2m. Unlike the replay span, real
    // time is never split into days, so 25 hours reads 25h.
    const auto minutes = (long long)std::floor(std::fmod(real_seconds, 3600.0) / 60.0);
    return QStringLiteral("Thời gian backtest: ") + skip_mode_span_text(current, start) +
           QStringLiteral("   (thực tế: %1h %2m)").arg(hours).arg(minutes);
}

// Opens the popup and starts a new count of orders and time. A popup still on screen is left as it
// is with its counts, so a repeated call does no harm to a running display; a hidden one is
// replaced. Nothing opens without a backtest app.
void ChartWidget::_open_skip_progress_popup() {
    if (_skip_progress_dialog && _skip_progress_dialog->isVisible()) return;
    if (!_backtest_app) return;
    _skip_mode_orders_opened = 0;
    _skip_mode_orders_closed = 0;
    // A replaced popup and its timer go now; the popup is the chart's child window, so it
    // closes with the chart.
    if (_skip_progress_dialog) _skip_progress_dialog->deleteLater();
    if (_progress_timer) _progress_timer->deleteLater();
    auto* popup = new detail::SkipModePopup(this);
    popup->setAttribute(Qt::WA_DeleteOnClose);
    _lbl_time = popup->lbl_time;
    _lbl_orders = popup->lbl_orders;
    _lbl_equity = popup->lbl_equity;
    // A zero amount stands here until the timer's first tick, REFRESH_MS after opening, writes the
    // account balance.
    _lbl_equity->setText(ui_text(QStringLiteral("Equity: ") + money_text(*this, 0.0)));
    // The button runs the chart's own closing routine rather than the dialog's close, so that the
    // timer stops and the start times are cleared along with the window.
    connect(popup->close_button, &QPushButton::clicked, this, [this] { _close_skip_progress_popup(); });
    QWidget* host_widget = _backtest_app->main_widget();
    // The main window's screen is preferred, then the chart's, then the primary one. If none
    // exists the popup keeps its default place.
    QScreen* screen = host_widget && host_widget->screen() ? host_widget->screen()
                                                           : (this->screen() ? this->screen() : QGuiApplication::primaryScreen());
    if (screen) {
        // Over the middle of the master chart, inside it where it is tall enough, and on the
        // screen: centred on the screen the panel covered the lines below the charts whenever they
        // ran under the screen's middle, the strategy's refusal line among them, which the run
        // tells while the panel stays open.
        const QRect area = screen->availableGeometry();
        const QRect chart(mapToGlobal(QPoint(0, 0)), size());
        // A hidden chart, or one that lies wholly on another screen, can't serve as the anchor;
        // the popup is then centred on the screen's free area.
        const bool over_chart = isVisible() && area.intersects(chart);
        const QPoint centre = over_chart ? chart.center() : area.center();
        QRect placed(centre.x() - POPUP_WIDTH / 2, centre.y() - POPUP_HEIGHT / 2, POPUP_WIDTH, POPUP_HEIGHT);
        // The order of these corrections decides which edge wins. A chart from y 100 to 249 is
        // shorter than the popup's 180: centring puts its top at 84, the bottom rule moves that to
        // 70, and the top rule then sets it to 100, letting the popup run out below. The screen
        // limits come after the chart's, so they have the last word, and among them the top and
        // left edges win.
        if (over_chart && placed.bottom() > chart.bottom()) placed.moveBottom(chart.bottom());
        if (over_chart && placed.top() < chart.top()) placed.moveTop(chart.top());
        if (placed.bottom() > area.bottom()) placed.moveBottom(area.bottom());
        if (placed.right() > area.right()) placed.moveRight(area.right());
        if (placed.top() < area.top()) placed.moveTop(area.top());
        if (placed.left() < area.left()) placed.moveLeft(area.left());
        popup->move(placed.topLeft());
    }
    popup->show();
    _skip_progress_dialog = popup;
    // Both starting points are taken once the popup is shown; every refresh measures its spans
    // from them.
    _skip_start_real_time = program_clock().now();
    _skip_start_backtest_time = current_time();
    _progress_timer = new QTimer(this);
    connect(_progress_timer, &QTimer::timeout, this, [this] { _update_skip_progress_ui(); });
    _progress_timer->start(REFRESH_MS);
}

// Undoes what opening set up and can be called with nothing open. Clearing the start times lets a
// later refresh report zero real time and no replay span instead of stale ones.
void ChartWidget::_close_skip_progress_popup() {
    if (_skip_progress_dialog) _skip_progress_dialog->close();
    _skip_progress_dialog = nullptr;
    _skip_start_real_time.reset();
    _skip_start_backtest_time.reset();
    if (_progress_timer) {
        // Stopping ends the ticks at once, while deleteLater only removes the object when control
        // returns to the event loop.
        _progress_timer->stop();
        _progress_timer->deleteLater();
    }
    _progress_timer = nullptr;
}

// Runs on each timer tick and rewrites the three labels from the chart's current state. A closed
// or hidden popup is skipped, so no texts are built for nobody.
void ChartWidget::_update_skip_progress_ui() {
    if (!_skip_progress_dialog || !_skip_progress_dialog->isVisible()) return;
    const double real_s =
        _skip_start_real_time ? DateTime::seconds_between(program_clock().now(), *_skip_start_real_time) : 0.0;
    // Without a trading system the line shows zero.
    const double balance = _trading_system ? _trading_system->account_balance : 0.0;
    if (_lbl_time) _lbl_time->setText(ui_text(skip_mode_time_line(current_time(), _skip_start_backtest_time, real_s)));
    if (_lbl_orders)
        _lbl_orders->setText(ui_text(
            QStringLiteral("Tổng lệnh đã mở: %1 | đã đóng: %2").arg(_skip_mode_orders_opened).arg(_skip_mode_orders_closed)));
    if (_lbl_equity) _lbl_equity->setText(ui_text(QStringLiteral("Equity: ") + money_text(*this, balance)));
}

}  // namespace tessaro
