#include "app/startup/smoke_driver.h"

#include "app/startup/driver_steps_p.h"

#include "app/account_bar/account_figures.h"
#include "app/constants.h"
#include "app/main_window.h"
#include "chart/chart_widget.h"
#include "chart/faded_label.h"
#include "data/data_processor.h"
#include "platform/base/core_log.h"
#include "trading/trading_system.h"
#include "widgets/custom_popup.h"
#include "widgets/level_start_guided_button.h"

#include <QComboBox>
#include <QLabel>
#include <QWidget>
#include <QDialog>
#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <exception>
#include <string>

namespace tessaro {

namespace {

void say(const char* stage) { detail::say_stage("smoke", stage); }

// The popup's words as the trader reads them, line by line: a greeting's markup and the blank
// lines it leaves are no part of them.
void report_popup(const CustomPopup& popup) {
    QStringList lines;
    for (const QString& line : popup.plain_message().split(QLatin1Char('\n')))
        if (!line.trimmed().isEmpty()) lines << line.trimmed();
    const QString text = lines.join(QStringLiteral(" / "));
    std::printf("smoke: told: %s\n", text.toUtf8().constData());
    std::fflush(stdout);
}

// Answers each message box when it is shown: Yes where it asks, else its default or first button.
class BoxAnswerer final : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            if (auto* popup = qobject_cast<CustomPopup*>(watched)) report_popup(*popup);
            if (auto* box = qobject_cast<QMessageBox*>(watched)) {
                detail::answer_message_box(*box);
            } else if (auto* dialog = qobject_cast<QDialog*>(watched)) {
                detail::answer_dialog(*dialog);
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

// The program's logo, read from logo1.ico beside the program: on the window, and behind the
// first chart's candles. A missing logo is said on the standard error and leaves its stage out.
void report_window_icon(const VavororeZiz& window) {
    if (window.windowIcon().availableSizes().isEmpty()) {
        std::fprintf(stderr, "smoke: the window shows the toolkit's icon: no logo1.ico beside the program\n");
        return;
    }
    say("icon");
}

void report_watermark(const ChartWidget& chart) {
    const QLabel* logo = chart.watermark_logo();
    if (chart.watermark_icon().isNull() || !logo || logo->pixmap().isNull()) {
        std::fprintf(stderr, "smoke: the chart's watermark draws no logo: no logo1.ico beside the program\n");
        return;
    }
    say("watermark");
}

// The account as the replay left it, in USD, as the last line of the run; empty when the
// figures cannot be read, which fails the run.
std::string account_line(VavororeZiz& window) {
    if (!window.engine()) return {};
    try {
        const AccountFigures figures = compute_account_figures(*window.trading_desk(), window.settings());
        char line[160];
        std::snprintf(line, sizeof line, "account balance=%.2f equity=%.2f trades=%zu", figures.account_balance,
                      figures.total_equity, window.engine()->trade_history().size());
        return line;
    } catch (const std::exception& error) {
        log_caught_failure("smoke driver (account figures)");
        std::fprintf(stderr, "smoke: the account figures failed: %s\n", error.what());
        return {};
    }
}

// Picks the first sample file in the data selector as a user does, then reports the load and
// the first chart (pressing "Cập nhật" when the load opened none); `done` runs once it is shown.
void pick_demo_file(QPointer<VavororeZiz> target, std::function<void()> done) {
    QComboBox* combo = target->data_selector();
    int row = -1;
    for (int i = 0; combo && i < combo->count() && row < 0; ++i)
        if (combo->itemData(i).toString().contains(QLatin1String("/datademo/"))) row = i;
    if (row < 0) {
        std::fprintf(stderr, "smoke: no sample file in the data selector\n");
        QCoreApplication::exit(1);
        return;
    }
    combo->setCurrentIndex(row);
    auto* poll = new QTimer(target);
    auto loaded = std::make_shared<bool>(false);
    QObject::connect(poll, &QTimer::timeout, target, [target, poll, loaded, done] {
        if (!target) return;
        if (!*loaded && target->processor() && target->processor()->data() && !target->loading_session()->loader()) {
            *loaded = true;
            say("loaded");
            // A file without saved state opens no chart by itself: the user applies the start
            // date, as the greeting after the load asks.
            if (target->chart_list().empty() && target->update_chart_button()) target->update_chart_button()->click();
        }
        if (*loaded && !target->chart_list().empty() && target->chart_list().front() && target->chart_list().front()->isVisible()) {
            poll->stop();
            poll->deleteLater();
            say("chart");
            report_watermark(*target->chart_list().front());
            done();
        }
    });
    poll->start(SMOKE_POLL_MS);
}

// Presses Play on the demo chart as a user does and reports the replay once the master has
// taken SMOKE_REPLAY_STEPS steps; `done` runs then, with the replay still running.
void play_demo_chart(QPointer<VavororeZiz> target, std::function<void()> done) {
    if (!target || target->chart_list().empty() || !target->run_pause_button()) {
        std::fprintf(stderr, "smoke: no chart or Play button to replay\n");
        QCoreApplication::exit(1);
        return;
    }
    const long long first_step = target->chart_list().front()->step_counter();
    target->run_pause_button()->click();
    auto* poll = new QTimer(target);
    QObject::connect(poll, &QTimer::timeout, target, [target, poll, first_step, done] {
        if (!target || target->chart_list().empty()) return;
        if (target->chart_list().front()->step_counter() - first_step < SMOKE_REPLAY_STEPS) return;
        poll->stop();
        poll->deleteLater();
        say("replay");
        done();
    });
    poll->start(SMOKE_POLL_MS);
}

}  // namespace

void end_at_start_if_asked() {
    const QString asked = qEnvironmentVariable(SMOKE_END_AT_START_ENV);
    if (asked == QLatin1String("term")) std::raise(SIGTERM);
    if (asked == QLatin1String("kill")) std::raise(SIGKILL);
}

void install_smoke_driver(QApplication& app, VavororeZiz& window) {
    app.installEventFilter(new BoxAnswerer(&app));
    // Only a hang reaches this bound; every stage waits on a signal.
    QTimer::singleShot(SMOKE_HANG_BOUND_MS, &app, [] {
        std::fprintf(stderr, "smoke: no progress within the bound\n");
        QCoreApplication::exit(1);
    });
    QPointer<VavororeZiz> target(&window);
    auto close_when_revealed = std::make_shared<std::function<void()>>();
    *close_when_revealed = [target] {
        if (!target) return;
        target->_after_intro([target] {
            if (!target) return;
            const std::string account = account_line(*target);
            if (account.empty()) {
                QCoreApplication::exit(1);
                return;
            }
            if (!target->close()) return;
            say("closed");
            say(account.c_str());
            // The program ends with its last window; name what is still shown if it does not.
            QTimer::singleShot(SMOKE_AFTER_CLOSE_BOUND_MS, qApp, [] {
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (w->isVisible())
                        std::fprintf(stderr, "smoke: still shown after the close: %s \"%s\"\n",
                                     w->metaObject()->className(), qPrintable(w->windowTitle()));
            });
        });
    };
    auto on_ready = [target, close_when_revealed] {
        if (!target) return;
        say("window");
        report_window_icon(*target);
        QTimer::singleShot(0, target, [target, close_when_revealed] {
            if (!target) return;
            pick_demo_file(target, [target, close_when_revealed] {
                play_demo_chart(target, [target, close_when_revealed] {
                    QTimer::singleShot(0, target, [close_when_revealed] { (*close_when_revealed)(); });
                });
            });
        });
    };
    if (window.startup_ready_announced())
        QTimer::singleShot(0, &window, on_ready);
    else
        QObject::connect(&window, &VavororeZiz::startup_ready, &window, on_ready, Qt::SingleShotConnection);
}

}  // namespace tessaro
