/*
 * Drives the whole program as a user would, from the first dialog to the closing of the window,
 * and ends it with exit code 1 at a failed check. Two paths run side by side: an application-wide
 * event filter answers every program window that appears, while a timer works through an ordered
 * list of stages, each acting once and then polled until its condition holds. The paths meet in
 * shared fields: the answers store what a dialog said, and the stages compare it with the engine's
 * figures. The driver is installed before the main window exists and attached to it later.
 */
#include "app/startup/walk_driver.h"

#include "app/account_bar/account_bar.h"
#include "app/constants.h"
#include "app/funding/amount_dialog.h"
#include "app/history/history_panel.h"
#include "app/main_window.h"
#include "app/onboarding/user_survey_dialog.h"
#include "app/positions/close_confirm_dialog.h"
#include "app/positions/positions_action_delegate.h"
#include "app/positions/positions_panel.h"
#include "app/statistics/stats_panel.h"
#include "app/startup/driver_steps_p.h"
#include "app/training_hub/training_manager_dialog.h"
#include "chart/chart_widget.h"
#include "data/data_processor.h"
#include "orders/order_dialog.h"
#include "support/ui_text.h"
#include "trading/fund_challenge.h"
#include "trading/trading_desk.h"
#include "trading/trading_system.h"
#include "widgets/level_start_guided_button.h"
#include "widgets/replay_date_edit.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTabWidget>
#include <QTableWidget>
#include <QKeyEvent>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include <cmath>
#include <cstdio>
#include <functional>
#include <set>
#include <vector>

namespace tessaro {

namespace {

constexpr int POSITION_PROFIT_COLUMN = 7;
// Column numbers of the positions table and of the exported CSV; they have to follow any change of
// order in those two.
constexpr int POSITION_ACTION_COLUMN = 11;
constexpr int CSV_PROFIT_COLUMN = 7;
constexpr int CSV_COMMISSION_COLUMN = 11;
constexpr int CSV_NET_COLUMN = 12;
constexpr double DEPOSIT_USD = 500.0;
constexpr const char* REPLAY_START = "2024-03-05 10:00:00";
// Stop and target of the order, in price units from the ask it is filled at.
constexpr double STOP_DISTANCE = 5.0;
constexpr double TARGET_DISTANCE = 10.0;
// Two figures agree to the cent; an amount with the unrounded slippage added to it may stand one
// rounding further off.
constexpr double CENT_ROUNDING_USD = 0.005;
// Wider than one rounding: a box saying -12.08 with a slippage of -0.1234 gives -12.2034, which
// may be booked as -12.21. That is 0.0066 apart, refused by 0.005 but accepted here.
constexpr double SLIPPAGE_ROUNDING_USD = 0.0101;
// How long the window system may take to give a shown dialog the keyboard, in wall time.
constexpr int KEYBOARD_WAIT_MS = 10000;
// How long a shown window is left to paint before its screenshot is taken.
constexpr int SHOT_DELAY_MS = 250;

void say(const char* stage) { detail::say_stage("walk", stage); }

// The amount a money text shows ("-12.08 $", "+1,234.56 $"); absent when it holds no number.
std::optional<double> money_value(const QString& text) {
    QString digits = text;
    // Keeps digits, dots and the ASCII minus: "+1,234.56 $" becomes "1234.56". A text without
    // digits, such as "--", fails the conversion and yields no amount. Another minus character
    // would be removed and the sign lost with it.
    digits.remove(QRegularExpression(QStringLiteral("[^0-9.\\-]")));
    bool ok = false;
    const double value = digits.toDouble(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

// A key as the keyboard gives it to the focused widget.
void send_key(QWidget* target, int key, const QString& text = QString()) {
    // sendEvent() delivers straight to the widget and returns once it is handled, so a caller can
    // check the effect on its next line.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &release);
}

void type_text(QWidget* target, const QString& text) {
    // Qt's key codes for digits, space and the punctuation typed here equal their character codes.
    // Lowercase letters would not match: their key codes are those of the capitals.
    for (const QChar c : text) send_key(target, c.unicode(), QString(c));
}

// A mouse click: the button takes the focus as its focus policy lets a click give it.
void click_as_user(QAbstractButton* button) {
    // click() alone does not move the focus. Where the focus lies matters later, as press_space()
    // sends its key to the focused widget.
    if (button->focusPolicy() & Qt::ClickFocus) button->setFocus(Qt::MouseFocusReason);
    button->click();
}

// Presses and releases the mouse on the button labelled `text` that the positions table paints
// in the Action cell of `row`; false when the row has none.
bool click_row_button(QTableWidget* table, int row, const QString& text) {
    if (!table->item(row, POSITION_ACTION_COLUMN)) return false;
    // Scrolled first, because visualRect() below is in viewport coordinates and changes with the
    // scroll position.
    table->scrollToItem(table->item(row, POSITION_ACTION_COLUMN));
    const QModelIndex index = table->model()->index(row, POSITION_ACTION_COLUMN);
    // The buttons are painted, not widgets, so there is nothing to call click() on. The delegate
    // gives the faces and their rectangles in the same order, and the mouse events go to the
    // centre of the matching one.
    const std::vector<PositionsButtonFace> faces = PositionsActionDelegate::faces(index);
    const std::vector<QRect> rects =
        PositionsActionDelegate::layout(table->visualRect(index), faces, PositionsActionDelegate::row_of(index));
    for (size_t i = 0; i < faces.size(); ++i) {
        if (faces[i].text != text) continue;
        QWidget* viewport = table->viewport();
        const QPointF at = rects[i].center();
        const QPointF global = viewport->mapToGlobal(at);
        QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &press);
        // A release carries the left button as its cause but no button as still held, as Qt's own
        // mouse events do.
        QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &release);
        return true;
    }
    return false;
}

// The fields of one CSV record: a quoted field may hold commas, a doubled quote is a quote.
QStringList csv_fields(const QString& line) {
    // Starts with one empty field, so an empty line gives one field and a trailing comma gives an
    // empty last one. As an example, a,"b,""c""",d yields three fields: a, then b,"c", then d.
    QStringList fields(1);
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (c == QLatin1Char('"')) {
            if (quoted && i + 1 < line.size() && line[i + 1] == QLatin1Char('"')) {
                fields.back() += c;
                // Skips the second quote of the pair; otherwise it would be read as the end of the
                // quoted field.
                ++i;
            } else {
                quoted = !quoted;
            }
        } else if (c == QLatin1Char(',') && !quoted) {
            fields.push_back(QString());
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

QString texts_of(QWidget* window) {
    QStringList parts;
    for (QLabel* label : window->findChildren<QLabel*>())
        if (label->isVisibleTo(window) && !label->text().trimmed().isEmpty()) parts << label->text().simplified();
    // Labels hidden inside the window are left out above, and the result is cut to 400 characters,
    // so one window gives one line of bounded length.
    return parts.join(QStringLiteral(" | ")).left(400);
}

// A window of the program's own, as against a menu, a tool tip or a list popup.
bool is_program_window(QWidget* widget) {
    if (!widget->isWindow()) return false;
    const Qt::WindowType type = widget->windowType();
    if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::SplashScreen) return false;
    if (qobject_cast<QMenu*>(widget)) return false;
    // The two names are private Qt classes without a public header, so they can only be told apart
    // by name.
    return !widget->inherits("QTipLabel") && !widget->inherits("QComboBoxPrivateContainer");
}

}  // namespace

// The application owns the driver. Its slots run on the GUI thread, often inside the nested event
// loop of a modal dialog, so the code guards against windows that vanish between two events and
// against re-entering a stage.
class WalkDriver final : public QObject {
public:
    explicit WalkDriver(QApplication& app) : QObject(&app), _shots(qEnvironmentVariable(WALK_SHOTS_ENV)) {
        // Installed before the main window is made, so prompts shown ahead of it are seen and
        // answered too.
        app.installEventFilter(this);
        if (!_shots.isEmpty()) QDir().mkpath(_shots);
        // Started once and never restarted, so the bound covers the walk as a whole and not each
        // stage.
        QTimer::singleShot(WALK_HANG_BOUND_MS, this, [this] { fail(QStringLiteral("no progress within the bound")); });
    }

    void attach(VavororeZiz& window) {
        _w = &window;
        // The report goes to a file and is read back; no browser is started.
        window.stats_view()->open_report_url = [this](const QUrl& url) {
            // Remembers the path for the "report written" stage; returning true tells the caller
            // that the report was opened.
            _report_path = url.toLocalFile();
            return true;
        };
        // Polling begins only after the window has announced the end of its start. An announcement
        // already made will not come again, so in that case the same function is queued directly.
        auto start = [this] {
            say("window");
            shoot("window");
            _poll = new QTimer(this);
            connect(_poll, &QTimer::timeout, this, [this] { step(); });
            _poll->start(WALK_POLL_MS);
        };
        if (window.startup_ready_announced())
            QTimer::singleShot(0, this, start);
        else
            connect(&window, &VavororeZiz::startup_ready, this, start, Qt::SingleShotConnection);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            // Before attach() _w is null, so the main window's own Show passes this test; the
            // queued check below repeats it once the driver may know the window.
            if (widget != _w && is_program_window(widget)) {
                QPointer<QWidget> guard(widget);
                // The main window shows itself in its constructor, before the driver knows it.
                QTimer::singleShot(0, this, [this, guard] {
                    if (guard && guard->isVisible() && guard != _w) shown(guard.data());
                });
            }
        }
        // Events are observed and never consumed. The answers come from queued timers, which also
        // fire inside a dialog's own event loop and so reach it while the code that opened it is
        // still blocked.
        return QObject::eventFilter(watched, event);
    }

private:
    // ---- every window shown ----

    void shown(QWidget* window) {
        const QString name = QString::fromLatin1(window->metaObject()->className()) + QStringLiteral(" \"") +
                             window->windowTitle() + QLatin1Char('"');
        std::printf("walk:   shown %s: %s\n", qPrintable(name), qPrintable(texts_of(window)));
        std::fflush(stdout);
        check_parent(window, name);
        shoot(QStringLiteral("shown-") + QString::fromLatin1(window->metaObject()->className()).section(QStringLiteral("::"), -1));
        QPointer<QWidget> guard(window);
        // The answer usually closes the window, so with screenshots on it waits 300 ms, 50 ms
        // longer than the shot taken at 250 ms.
        QTimer::singleShot(_shots.isEmpty() ? 0 : SHOT_DELAY_MS + 50, this, [this, guard] {
            if (guard && guard->isVisible()) answer(guard.data());
        });
    }

    // A window without the main window as its parent or transient parent may open behind it
    // where no window manager keeps it in front, and a modal one then blocks the program unseen.
    void check_parent(QWidget* window, const QString& name) {
        if (!_w) {
            // Only the working-folder prompt comes before the main window exists.
            std::printf("walk:   before the main window: %s\n", qPrintable(name));
            return;
        }
        // A box over a dialog over the main window is in front too: the chain ends at the window.
        bool child = false;
        // Climbs window by window: the parent's window is compared with the main window, then that
        // window's own parent is taken. For a box over a dialog over the main window, the second
        // round finds it.
        for (QWidget* up = window->parentWidget(); up && !child; up = up->window()->parentWidget())
            child = up->window() == _w;
        bool transient = false;
        const QWindow* main_handle = _w->windowHandle();
        // The same climb through the native windows. Either chain is enough, as a dialog may have
        // a transient parent without having a widget parent.
        for (const QWindow* up = window->windowHandle(); up && main_handle && !transient; up = up->transientParent())
            transient = up->transientParent() == main_handle;
        // Only collected here; the "every window in front" stage gives the verdict, so one stray
        // window does not cut the walk short. The set holds a window shown several times once.
        if (!child && !transient) _unparented.insert(name);
    }

    // Gives each kind of window the answer the walk needs. The tests run from the particular to
    // the general: the challenge question is itself a message box and has to be met before the
    // branch for all the others. A window that matches nothing is left as it is.
    void answer(QWidget* window) {
        // The question before a challenge over open practice orders: close them and start.
        if (auto* box = qobject_cast<QMessageBox*>(window);
            box && box->windowTitle() == ui_choice("Còn lệnh đang mở", "Orders still open")) {
            // Kept for the challenge stage, which fails if this question was never asked.
            _challenge_box_text = box->text();
            for (QAbstractButton* button : box->buttons())
                if (box->buttonRole(button) == QMessageBox::AcceptRole) button->click();
            return;
        }
        if (auto* box = qobject_cast<QMessageBox*>(window)) {
            // Prefers Yes, then the default button, then the first one, so a box with a single
            // button is closed as well.
            QAbstractButton* button = box->button(QMessageBox::Yes);
            if (!button) button = box->defaultButton();
            if (!button && !box->buttons().isEmpty()) button = box->buttons().first();
            if (button) button->click();
            return;
        }
        if (auto* chooser = qobject_cast<QFileDialog*>(window)) {
            if (chooser->acceptMode() == QFileDialog::AcceptSave) {
                // Stored before the dialog is accepted, because the "csv agrees" stage reads the
                // file back from this path.
                _csv_path = QDir(QDir::homePath()).filePath(QStringLiteral("walk-history.csv"));
                // The name as a user types it into the chooser's name field.
                if (auto* name = chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) name->setText(_csv_path);
            }
            // The working folder: the offered one. accept() is a slot, protected in QFileDialog.
            QMetaObject::invokeMethod(chooser, "accept");
            return;
        }
        if (auto* amount = qobject_cast<AmountDialog*>(window)) {
            // Never above what the box books, which would leave it open refusing the amount.
            detail::answer_amount(*amount, DEPOSIT_USD);
            return;
        }
        if (auto* input = qobject_cast<QInputDialog*>(window)) {
            input->setTextValue(QString::number(DEPOSIT_USD, 'f', 2));
            input->accept();
            return;
        }
        if (auto* survey = qobject_cast<UserSurveyDialog*>(window)) {
            detail::answer_survey(*survey);
            return;
        }
        if (auto* hub = qobject_cast<TrainingManagerDialog*>(window)) {
            // click() is used, and only where the state differs, because setChecked() would not
            // emit clicked() as a user's click does.
            if (hub->level_checkbox && hub->level_checkbox->isChecked()) hub->level_checkbox->click();
            // _hub_fund_on is set by the stage before it opens this dialog, so the same branch
            // serves for leaving levels, starting the challenge and stopping it.
            if (hub->fund_checkbox && hub->fund_checkbox->isChecked() != _hub_fund_on) hub->fund_checkbox->click();
            if (hub->apply_btn) hub->apply_btn->click();
            return;
        }
        if (auto* order = qobject_cast<OrderDialog*>(window)) {
            // The first order form tests Escape; each later one is filled in and confirmed.
            if (!_escape_tried) {
                escape_order(*order);
                return;
            }
            fill_order(*order);
            return;
        }
        if (auto* close = qobject_cast<CloseConfirmDialog*>(window)) {
            // Read before OK is clicked, while the box still shows its figure; the "closed trade
            // agrees" stage compares it with the booked profit.
            _close_box_text = close->pnl_display ? close->pnl_display->text() : QString();
            close->psy_combo->setCurrentIndex(1);
            close->reason_combo->setCurrentIndex(1);
            close->btn_ok->click();
            return;
        }
        if (window->objectName() == QLatin1String("export_choice_dialog")) {
            for (QPushButton* button : window->findChildren<QPushButton*>())
                if (button->text() == ui_text("OK")) button->click();
            return;
        }
        // The level start guide: later; the start-up mission: start; the exit review: save and
        // exit; the roadmap story: understood.
        for (const char* name : {"StartGuideSecondary", "StartMission", "ExitSave", "MissionOK"})
            if (auto* button = window->findChild<QPushButton*>(QString::fromLatin1(name))) {
                button->click();
                return;
            }
    }

    // The first order form is cancelled from the keyboard: it must have the keyboard, and
    // Escape closes it as in every dialog. The window system hands the keyboard over a moment
    // after the form shows: the hand-over is waited for as it comes, within a bound of wall time.
    void escape_order(OrderDialog& order) {
        // The form may already hold the keyboard, and then no focus change would come to wait for.
        if (QWidget* keyboard = QApplication::focusWidget(); keyboard && keyboard->window() == &order) {
            press_escape(order, *keyboard, 0);
            return;
        }
        // The wait can outlast the dialog, so it is held through a guarded pointer. If the form
        // closes without ever taking the keyboard, the bound below still fires and fails the walk.
        QPointer<OrderDialog> guard(&order);
        auto* bound = new QTimer(this);
        bound->setSingleShot(true);
        // Shared, because the slot has to disconnect a connection whose handle exists only after
        // connect() has returned.
        auto handed = std::make_shared<QMetaObject::Connection>();
        auto waited = std::make_shared<QElapsedTimer>();
        waited->start();
        const auto taken = [this, guard, bound, handed, waited](QWidget*, QWidget* now) {
            // Focus changes in other windows, and focus leaving for nowhere, do not end the wait.
            if (!guard || !now || now->window() != guard) return;
            disconnect(*handed);
            bound->deleteLater();
            // Once every listener has been told of the hand-over.
            QTimer::singleShot(0, this, [this, guard, ms = waited->elapsed()] {
                // The focus is read afresh, as another listener of the same signal may have moved
                // it on in the meantime.
                QWidget* keyboard = QApplication::focusWidget();
                if (!guard || !keyboard || keyboard->window() != guard) {
                    _escape_tried = true;
                    fail(QStringLiteral("the order dialog lost the keyboard as it took it"));
                    return;
                }
                press_escape(*guard, *keyboard, ms);
            });
        };
        *handed = connect(qApp, &QApplication::focusChanged, this, taken);
        connect(bound, &QTimer::timeout, this, [this, handed, bound] {
            // Both outcomes disconnect the listener and drop the timer, so a late hand-over cannot
            // press Escape after the failure.
            disconnect(*handed);
            bound->deleteLater();
            _escape_tried = true;
            QWidget* active = QApplication::activeWindow();
            fail(QStringLiteral("the order dialog opened without the keyboard (the active window: %1)")
                     .arg(active ? QString::fromLatin1(active->metaObject()->className()) : QStringLiteral("none")));
        });
        bound->start(KEYBOARD_WAIT_MS);
    }

    void press_escape(OrderDialog& order, QWidget& keyboard, qint64 waited_ms) {
        std::printf("walk:   the order dialog has the keyboard after %lld ms\n", static_cast<long long>(waited_ms));
        std::fflush(stdout);
        // Set before the key is sent, so that an order form shown from here on is filled in and
        // not cancelled again.
        _escape_tried = true;
        send_key(&keyboard, Qt::Key_Escape);
        // The key has been handled when send_key() returns, so a form still visible here has
        // ignored it.
        if (order.isVisible()) fail(QStringLiteral("Escape did not close the order dialog"));
    }

    void fill_order(OrderDialog& order) {
        const double ask = _w->engine()->latest_ask().value_or(0.0);
        // The stop-loss typed key by key, as a trader types it; the value is finished when the
        // focus moves on to the take-profit.
        const QString stop = QString::number(ask - STOP_DISTANCE, 'f', 2);
        order.sl_input->setFocus(Qt::MouseFocusReason);
        // Selects what the field holds, so the first key replaces it instead of adding to it.
        order.sl_input->selectAll();
        type_text(order.sl_input, stop);
        if (order.sl_input->text() != stop) {
            fail(QStringLiteral("the typed stop-loss %1 reads %2").arg(stop, order.sl_input->text()));
            return;
        }
        order.tp_input->setFocus(Qt::TabFocusReason);
        // Checked a second time because finishing the edit may reformat or correct a text that
        // read right while it was typed.
        if (order.sl_input->text() != stop) {
            fail(QStringLiteral("the finished stop-loss %1 reads %2").arg(stop, order.sl_input->text()));
            return;
        }
        order.tp_input->setText(QString::number(ask + TARGET_DISTANCE, 'f', 2));
        order.emotion_combo->setCurrentIndex(1);
        order.preset_combo->setCurrentIndex(1);
        order.note_edit->setPlainText(QStringLiteral("walk"));
        shoot("order-filled");
        if (QPushButton* ok = order.btns->button(QDialogButtonBox::Ok)) ok->click();
    }

    // ---- the stages, one after another ----

    void step() {
        // A stage may click a button that opens a modal dialog, whose event loop keeps this timer
        // running. Without _busy the next tick would enter the same stage while its action is
        // still under way and could advance the list twice.
        if (_busy || !_w) return;
        _busy = true;
        const bool done = _stages[_stage].second();
        _busy = false;
        // A stage that is not done is asked again at the next tick, so its check has to bear being
        // run many times.
        if (!done) return;
        say(_stages[_stage].first);
        shoot(_stages[_stage].first);
        // Stops at the end of the list, since another tick would read past it.
        if (++_stage == _stages.size()) _poll->stop();
    }

    // The first chart of the list, or null while there is none; the stages after "chart" rely on
    // it being there.
    ChartWidget* master() const { return _w->chart_list().empty() ? nullptr : _w->chart_list().front(); }

    // Waits for `done`, doing `act` once first.
    std::function<bool()> once_then(std::function<void()> act, std::function<bool()> done) {
        // Shared state, so that every copy of the returned function knows whether the action has
        // run.
        auto acted = std::make_shared<bool>(false);
        return [act = std::move(act), done = std::move(done), acted] {
            if (!*acted) {
                *acted = true;
                // Marked as done before it runs, so the action cannot start twice. When it opens a
                // modal dialog this call returns only after the dialog is answered, and the check
                // follows in the same tick.
                act();
            }
            return done();
        };
    }

    void press_space() {
        // Goes to the focused widget of the main window, or to the window itself when none has the
        // focus, so the outcome depends on where the clicks before it left the focus.
        QWidget* target = _w->focusWidget() ? _w->focusWidget() : _w.data();
        send_key(target, Qt::Key_Space, QStringLiteral(" "));
    }

    bool order_dialog_open() const {
        // Goes through the top-level widgets for a visible order form; one that is hidden but not
        // yet destroyed does not count.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (qobject_cast<OrderDialog*>(top) && top->isVisible()) return true;
        return false;
    }

    std::optional<double> positions_row_profit() const {
        const QTableWidgetItem* item =
            _w->positions_view() ? _w->positions_view()->table()->item(1, POSITION_PROFIT_COLUMN) : nullptr;
        // Absent when there is no positions view, no such cell or no number in it. Row 1 is also
        // the one whose Close button the walk presses.
        return item ? money_value(item->text()) : std::nullopt;
    }

    bool agree(const char* what, std::optional<double> a, std::optional<double> b, double within = CENT_ROUNDING_USD) {
        // A missing amount never agrees. With the default tolerance 12.08 and 12.09 differ, while
        // SLIPPAGE_ROUNDING_USD accepts them as one rounding apart.
        if (a && b && std::fabs(*a - *b) < within) return true;
        fail(QStringLiteral("%1 disagree: %2 / %3")
                 .arg(QString::fromLatin1(what), a ? QString::number(*a, 'f', 2) : QStringLiteral("none"),
                      b ? QString::number(*b, 'f', 2) : QStringLiteral("none")));
        return false;
    }

    // The stages run in this order, and later ones use what earlier ones leave behind: the loaded
    // file, the open position, the booked profit. The functions only capture this, so they may
    // name members declared further down, which are initialised long before one runs.
    const std::vector<std::pair<const char*, std::function<bool()>>> _stages{
        // The survey is answered and its roadmap story closed: level training is on, and the
        // button beside REPLAY starts the level.
        {"level training on", [this] {
             return _w->level_progress().training_on() && _w->update_chart_button() &&
                    _w->update_chart_button()->text() == ui_choice("BẮT ĐẦU LV", "START LV");
         }},
        // Level training off in the practice centre: the button applies the start date again.
        {"level training off", once_then([this] { click_as_user(_w->training_manager_button()); },
                                         [this] {
                                             return !_w->level_progress().training_on() &&
                                                    _w->update_chart_button()->text() == ui_choice("Cập nhật", "Update");
                                         })},
        {"loaded", once_then(
                       [this] {
                           // Choosing the entry starts the load. The stage ends when the processor
                           // holds data and the session has no loader left.
                           QComboBox* combo = _w->data_selector();
                           for (int i = 0; i < combo->count(); ++i)
                               if (combo->itemData(i).toString().contains(QLatin1String("/datademo/"))) {
                                   combo->setCurrentIndex(i);
                                   return;
                               }
                           fail(QStringLiteral("no sample file in the data selector"));
                       },
                       [this] { return _w->processor() && _w->processor()->data() && !_w->loading_session()->loader(); })},
        // The replay start is typed into its field, as the field's format shows it.
        {"start date typed", once_then(
                                 [this] {
                                     QDateTimeEdit* field = _w->start_date_field();
                                     if (!qobject_cast<ReplayDateEdit*>(field)) fail(QStringLiteral("no replay start field"));
                                     field->setFocus();
                                     field->selectAll();
                                     type_text(field, QString::fromLatin1(REPLAY_START));
                                     // Return finishes the edit; the check then reads the date
                                     // from the field's value and not from the typed text.
                                     send_key(field, Qt::Key_Return);
                                 },
                                 [this] {
                                     const QString shown = _w->start_date_field()->dateTime().toString(
                                         QStringLiteral("yyyy-MM-dd HH:mm:ss"));
                                     if (shown != QLatin1String(REPLAY_START)) fail(QStringLiteral("start date not taken: ") + shown);
                                     return true;
                                 })},
        {"chart", once_then([this] { click_as_user(_w->update_chart_button()); },
                            [this] { return master() && master()->isVisible() && master()->current_time(); })},
        // The account of the loaded file starts empty; the wallet button's menu deposits.
        {"deposit", once_then(
                        [this] {
                            // Taken before the menu action, whose amount dialog is answered and
                            // booked while trigger() may still be running.
                            _balance_before_deposit = _w->engine()->account_balance;
                            for (QAction* action : _w->wallet_actions()->actions())
                                if (action->text() == ui_text("  Nạp Tiền").trimmed()) action->trigger();
                        },
                        [this] {
                            return std::fabs(_w->engine()->account_balance - _balance_before_deposit - DEPOSIT_USD) < 0.005;
                        })},
        {"replay", once_then(
                       [this] {
                           // The step counter need not start at zero, so progress is measured from
                           // this mark.
                           _steps_mark = master()->step_counter();
                           click_as_user(_w->run_pause_button());
                       },
                       [this] {
                           if (master()->step_counter() - _steps_mark < WALK_REPLAY_STEPS) return false;
                           click_as_user(_w->run_pause_button());  // paused for the order
                           return !master()->is_backtest_running();
                       })},
        {"order cancelled by Escape", once_then([this] { click_as_user(_w->buy_button()); },
                                                [this] {
                                                    // The order dialog being closed is also true before
                                                    // it has opened; _escape_tried makes sure it was
                                                    // there and got the key. An empty position list
                                                    // shows that cancelling bought nothing.
                                                    return _escape_tried && !order_dialog_open() &&
                                                           _w->engine()->positions().empty();
                                                })},
        {"bought", once_then([this] { click_as_user(_w->buy_button()); },
                             [this] { return _w->engine()->positions().size() == 1 && !order_dialog_open(); })},
        // Space after the order is Play, not a second order.
        {"space plays", once_then(
                            [this] {
                                // Marked before the key, so the steps counted are those Space has
                                // set going.
                                _steps_mark = master()->step_counter();
                                press_space();
                            },
                            [this] {
                                if (order_dialog_open()) fail(QStringLiteral("Space opened another order dialog"));
                                if (!master()->is_backtest_running()) fail(QStringLiteral("Space did not start the replay"));
                                return master()->step_counter() - _steps_mark >= WALK_REPLAY_STEPS;
                            })},
        {"paused", once_then([this] { press_space(); },
                             [this] { return !master()->is_backtest_running() && _w->engine()->positions().size() == 1; })},
        // Paused, the positions row and the account bar show one open result, to the cent.
        {"open figures agree", [this] {
                                       // Nothing refreshes them while paused: what the pause showed stays.
                                       _open_row = positions_row_profit();
                                       const auto bar = money_value(_w->account_bar_view()->open_pl_value()->text());
                                       std::printf("walk:   open result: row %s, account bar %s\n",
                                                   qPrintable(_w->positions_view()->table()->item(1, POSITION_PROFIT_COLUMN)->text()),
                                                   qPrintable(_w->account_bar_view()->open_pl_value()->text()));
                                       return agree("positions row and account bar", _open_row, bar);
                                   }},
        // The close box announces what the close books: the history, the balance and the open
        // result before it show the same amount.
        {"closed trade agrees", once_then(
                                    [this] {
                                        _balance_before_close = _w->engine()->account_balance;
                                        // The row's button opens the close box, which answer()
                                        // confirms; its text is stored on the way.
                                        if (!click_row_button(_w->positions_view()->table(), 1, ui_text("Close")))
                                            fail(QStringLiteral("no close button in the positions row"));
                                    },
                                    [this] {
                                        // Waits until the position is gone; from then on the
                                        // newest history record is the trade just closed.
                                        if (!_w->engine()->positions().empty()) return false;
                                        const ClosedTradeRecord& trade = _w->engine()->trade_history().back();
                                        _booked = trade.profit;
                                        // The exit's simulated slippage is the only difference a close
                                        // at the announced quote may book.
                                        const double slippage = trade.close_slippage_value.value_or(0.0);
                                        const auto with_slippage = [slippage](std::optional<double> amount) {
                                            // An absent amount stays absent, so agree() reports it
                                            // as a mismatch and does not compare the bare
                                            // slippage.
                                            return amount ? std::optional(*amount + slippage) : std::nullopt;
                                        };
                                        std::printf("walk:   close box %s, exit slippage %.4f, booked %.2f, balance %.2f -> %.2f\n",
                                                    qPrintable(_close_box_text), slippage, _booked.value_or(NAN),
                                                    _balance_before_close, _w->engine()->account_balance);
                                        // The comparisons stop at the first mismatch, so the
                                        // failure names the first figure that went wrong. For
                                        // example, a box of 12.40 with a slippage of -0.10 expects
                                        // about 12.30 as booked profit, and the balance has to
                                        // rise by the booked amount to the cent.
                                        return agree("close box and booked profit", with_slippage(money_value(_close_box_text)),
                                                     _booked, SLIPPAGE_ROUNDING_USD) &&
                                               agree("open result and booked profit", with_slippage(_open_row), _booked,
                                                     SLIPPAGE_ROUNDING_USD) &&
                                               agree("balance change and booked profit",
                                                     _w->engine()->account_balance - _balance_before_close, _booked);
                                    })},
        {"csv agrees", once_then([this] { _w->history_view()->export_history(); },
                                 [this] {
                                     QFile file(_csv_path);
                                     // The path is empty when no save dialog appeared, and the
                                     // file cannot be opened when the export wrote nothing; both
                                     // count as no CSV.
                                     if (_csv_path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
                                         fail(QStringLiteral("no CSV written"));
                                         return false;
                                     }
                                     const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
                                     // The second line is read as the trade's record. value()
                                     // returns an empty string where the line or the field is
                                     // missing, and that ends in the failure below instead of an
                                     // index out of range.
                                     const QStringList row = csv_fields(lines.value(1).trimmed());
                                     std::printf("walk:   CSV row: %s\n", qPrintable(lines.value(1).trimmed()));
                                     // The engine books no commission; the net column is the profit less it.
                                     const std::optional<double> commission = money_value(row.value(CSV_COMMISSION_COLUMN));
                                     if (!commission || !_booked) {
                                         fail(QStringLiteral("no commission in the CSV row"));
                                         return false;
                                     }
                                     // A booked profit of 12.30 with a commission of 0.50 has to
                                     // read 11.80 in the net column; with no commission the two
                                     // columns are equal.
                                     const double booked_net = *_booked - *commission;
                                     return agree("CSV and booked profit", money_value(row.value(CSV_PROFIT_COLUMN)), _booked) &&
                                            agree("CSV net and booked profit less commission",
                                                  money_value(row.value(CSV_NET_COLUMN)), booked_net);
                                 })},
        {"report written", once_then(
                               [this] {
                                   // The last tab is brought up first, because the button is
                                   // looked for only in the tab widget's current page.
                                   _w->bottom_tabs()->setCurrentIndex(_w->bottom_tabs()->count() - 1);
                                   _w->history_view()->update_history_table(true);
                                   for (QPushButton* button : _w->bottom_tabs()->currentWidget()->findChildren<QPushButton*>())
                                       if (button->text() == ui_text("Xem chẩn đoán từ dữ liệu giao dịch")) button->click();
                               },
                               [this] {
                                   QFile file(_report_path);
                                   // The path was set by the hook attach() put on the statistics
                                   // view, so an empty one means the button did not lead to a
                                   // report.
                                   if (_report_path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
                                       fail(QStringLiteral("no report written"));
                                       return false;
                                   }
                                   return true;
                               })},
        // A practice position open when the fund challenge is started: the box asks first, the
        // position is closed at the practice quote, and the challenge begins at its capital.
        {"practice position open", once_then([this] { click_as_user(_w->buy_button()); },
                                             [this] {
                                                 return _w->engine()->positions().size() == 1 && !order_dialog_open();
                                             })},
        {"challenge started over it", once_then(
                                          [this] {
                                              // The count before the start: the check expects
                                              // exactly one more trade, the practice position
                                              // closed on the way in.
                                              _trades_before_challenge = _w->engine()->trade_history().size();
                                              // Set before the click, because the training dialog
                                              // is answered from this flag as soon as it shows.
                                              _hub_fund_on = true;
                                              click_as_user(_w->training_manager_button());
                                          },
                                          [this] {
                                              if (!_w->fund_challenge_on()) return false;
                                              const TradingSystem& ts = *_w->engine();
                                              const FundChallengeStatus status = _w->trading_desk()->get_current_fund_challenge_status();
                                              std::printf("walk:   challenge box: %s\n", qPrintable(_challenge_box_text.simplified()));
                                              std::printf("walk:   challenge starts at equity %.2f of %.2f, %zu open, balance %.2f\n",
                                                          status.current_equity, status.initial_capital, ts.positions().size(),
                                                          ts.account_balance);
                                              if (_challenge_box_text.isEmpty()) fail(QStringLiteral("no question before the challenge"));
                                              if (!ts.positions().empty() || ts.trade_history().size() != _trades_before_challenge + 1)
                                                  fail(QStringLiteral("the practice position was not closed before the challenge"));
                                              // What the challenge starts with is kept, to be
                                              // compared once it has been stopped.
                                              _balance_at_challenge = ts.account_balance;
                                              return agree("challenge equity and its capital", status.current_equity,
                                                           status.initial_capital);
                                          })},
        // Stopped, the practice account goes on from what it holds: the stop books nothing.
        {"challenge stopped", once_then(
                                  [this] {
                                      _hub_fund_on = false;
                                      click_as_user(_w->training_manager_button());
                                  },
                                  [this] {
                                      // The data selector has to be enabled again as well, so the
                                      // balance is not read while the challenge is still being
                                      // wound up.
                                      if (_w->fund_challenge_on() || !_w->data_selector()->isEnabled()) return false;
                                      const TradingSystem& ts = *_w->engine();
                                      const std::optional<DateTime> at = master() ? master()->current_time() : std::nullopt;
                                      std::printf("walk:   practice resumes: balance %.2f, %zu open, replay at %s\n",
                                                  ts.account_balance, ts.positions().size(),
                                                  at ? at->isoformat().c_str() : "none");
                                      return agree("practice balance before and after the challenge", ts.account_balance,
                                                   _balance_at_challenge);
                                  })},
        {"every window in front", [this] {
             // Comes after the stages that open dialogs, so the set holds the windows met up to
             // here. One shown during the closing is no longer judged.
             if (_unparented.empty()) return true;
             QStringList names;
             for (const QString& name : _unparented) names << name;
             fail(QStringLiteral("shown without the main window as parent: ") + names.join(QStringLiteral(", ")));
             return false;
         }},
        {"closed", [this] {
             _poll->stop();
             // Queued, so step() can finish this stage before the window closes. Closing may bring
             // up the exit review, which answer() saves.
             QTimer::singleShot(0, _w, [w = _w] {
                 if (w) w->close();
             });
             return true;
         }},
    };

    void shoot(const QString& what) {
        if (_shots.isEmpty()) return;
        // The number is taken at the call and not when the picture is made, so the files sort in
        // the order of events: "start date typed" as the seventh shot becomes
        // 07-start-date-typed.png.
        const QString name = QStringLiteral("%1/%2-%3.png").arg(_shots).arg(++_shot, 2, 10, QLatin1Char('0')).arg(
            QString(what).replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("-")));
        QTimer::singleShot(SHOT_DELAY_MS, this, [name] {
            // Window 0 grabs the whole screen, so the picture also shows what lies in front of
            // what.
            if (QScreen* screen = QGuiApplication::primaryScreen()) screen->grabWindow(0).save(name);
        });
    }
    void shoot(const char* what) { shoot(QString::fromLatin1(what)); }

    void fail(const QString& why) {
        std::fprintf(stderr, "walk: %s\n", qPrintable(why));
        std::fflush(stderr);
        // exit() only tells the event loops to end. The calling code goes on, so a caller that
        // must not continue has to return by itself.
        QCoreApplication::exit(1);
    }

    // Null until attach() and again once the window is destroyed; step() does nothing in both
    // cases.
    QPointer<VavororeZiz> _w;
    QString _shots;
    int _shot = 0;
    QTimer* _poll = nullptr;
    bool _busy = false;
    size_t _stage = 0;
    // The step counter at the start of a replay run, used anew by each stage that plays.
    long long _steps_mark = 0;
    double _balance_before_deposit = 0.0;
    double _balance_before_close = 0.0;
    std::optional<double> _open_row;
    // The profit the engine recorded for the closed trade, the common measure for the balance, the
    // history export and the close box.
    std::optional<double> _booked;
    QString _close_box_text;
    QString _challenge_box_text;
    bool _escape_tried = false;
    // What the practice centre's answer sets: level training off, and the fund challenge as wished.
    bool _hub_fund_on = false;
    size_t _trades_before_challenge = 0;
    double _balance_at_challenge = 0.0;
    QString _csv_path;
    QString _report_path;
    std::set<QString> _unparented;
};

// The application is the parent and deletes the driver, so the caller only borrows the pointer.
WalkDriver* install_walk_driver(QApplication& app) { return new WalkDriver(app); }

void attach_walk_driver(WalkDriver* driver, VavororeZiz& window) {
    // A null driver is accepted, so the start code can make this call in a run without a walk too.
    if (driver) driver->attach(window);
}

}  // namespace tessaro
