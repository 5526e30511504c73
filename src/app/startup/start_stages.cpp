/*
 * Turns the progress of a program start into timed lines and notices when the event loop stops
 * turning. Signals of the window and its data session, and an application-wide filter for shown
 * dialogs, end in say(), which stores the stage for the watch thread and prints it. A timer on the
 * GUI thread stamps a beat; the watch thread compares that stamp with the clock and names the last
 * stored stage when it grows too old. over() belongs on the GUI thread: it silences later stages
 * and joins the watch thread before the object goes.
 */
#include "app/startup/start_stages.h"

#include "app/data_session/data_session.h"
#include "app/main_window.h"
#include "data/file_thread.h"
#include "platform/desktop/child_process.h"
#include "support/clock.h"
#include "widgets/custom_popup.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMutexLocker>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <utility>

namespace tessaro {

namespace {

constexpr qsizetype MOST_WORDS = 200;
constexpr int HEART_MS = 250;
constexpr unsigned long WATCH_STEP_MS = 500;
// The event loop held this long is told, and told again every HELD_AGAIN_S while it stays held.
constexpr double HELD_S = 5.0;
constexpr double HELD_AGAIN_S = 15.0;

// What a dialog says, as its reader sees it first: a box's text, a popup's message, else its
// labels.
QString words_of(const QDialog& dialog) {
    QString words;
    if (const auto* box = qobject_cast<const QMessageBox*>(&dialog)) {
        words = box->text();
    } else if (const auto* popup = qobject_cast<const CustomPopup*>(&dialog)) {
        words = popup->plain_message();
    } else {
        QStringList labels;
        for (const QLabel* label : dialog.findChildren<QLabel*>())
            if (!label->text().trimmed().isEmpty()) labels << label->text();
        words = labels.join(QStringLiteral(" | "));
    }
    // simplified() folds line breaks and runs of spaces first, so the words stay on one printed
    // line before they are cut.
    return words.simplified().left(MOST_WORDS);
}

}  // namespace

StartStages::StartStages(QApplication& app, const QString& driver, double began_s,
                         std::function<void(const QString&)> print)
    : QObject(&app),
      _driver(driver),
      _began_s(began_s),
      _sink(print ? std::move(print) : [](const QString& line) {
          std::printf("%s\n", line.toUtf8().constData());
          std::fflush(stdout);
      }),
      _beat_s(program_clock().monotonic_seconds()) {
    app.installEventFilter(this);
    _heart = new QTimer(this);
    // The beat is stamped only while the event loop runs, so a call that blocks the GUI thread
    // lets the stamp age.
    connect(_heart, &QTimer::timeout, this, [this] { _beat_s = program_clock().monotonic_seconds(); });
    _heart->start(HEART_MS);
    // The thread reads _beat_s at once; the initialiser list has set it by now, so the first check
    // does not measure from zero.
    _watch = QThread::create([this] { _watch_loop(); });
    _watch->start();
    say(QStringLiteral("application"));
}

StartStages::~StartStages() { over(); }

void StartStages::say(const QString& stage) {
    if (_over) return;
    {
        const QMutexLocker locker(&_lock);
        _last = stage;
    }
    _print(stage);
}

void StartStages::_print(const QString& line) const {
    const double at_s = program_clock().monotonic_seconds() - _began_s;
    _sink(QStringLiteral("%1: start: %2 (%3 s)").arg(_driver, line, QString::number(at_s, 'f', 2)));
}

void StartStages::watch(const VavororeZiz& window) {
    say(QStringLiteral("window made"));
    if (window.startup_ready_announced())
        say(QStringLiteral("ready"));
    else
        connect(&window, &VavororeZiz::startup_ready, this, [this] { say(QStringLiteral("ready")); },
                Qt::SingleShotConnection);
    const DataSession* session = window.loading_session();
    if (!session) return;
    connect(session, &DataSession::started, this,
            [this](const QString& file) { say(QStringLiteral("loading ") + file); });
    // The window installs the frame as the result arrives: "loaded" comes before this line.
    connect(session, &DataSession::result_arrived, this, [this](const FileLoadResult& result, FileThread*) {
        say(result.success ? QStringLiteral("the loader's result: read")
                           : QStringLiteral("the loader's result: ") + result.message);
    });
    connect(session, &DataSession::loaded, this,
            [this](const QString& symbol, const DataRange&) { say(QStringLiteral("loaded ") + symbol); });
    connect(session, &DataSession::failed, this, [this](const QString& file, const QString& reason) {
        say(QStringLiteral("the load of %1 failed: %2").arg(file, reason));
    });
}

void StartStages::over() {
    if (_over) return;
    _over = true;
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
    _heart->stop();
    {
        // _ending changes under the lock the watch thread waits with, so the wake-up cannot fall
        // between its test and its wait.
        const QMutexLocker locker(&_lock);
        _ending = true;
        _wake.wakeAll();
    }
    // The loop reads members of this object, so it has to end before the thread object and they
    // are destroyed.
    _watch->wait();
    delete _watch;
    _watch = nullptr;
}

void StartStages::_watch_loop() {
    // Zero stands for a hold not told yet.
    double told_at_s = 0.0;
    for (;;) {
        {
            QMutexLocker locker(&_lock);
            // The lock is released during the wait; testing _ending again afterwards tells the end
            // from a plain timeout.
            if (!_ending) _wake.wait(&_lock, WATCH_STEP_MS);
            if (_ending) return;
        }
        const double now_s = program_clock().monotonic_seconds();
        const double held_s = now_s - _beat_s.load();
        if (held_s < HELD_S) {
            told_at_s = 0.0;
            continue;
        }
        // A hold of 40 s is told near 5, 20 and 35 s.
        if (told_at_s > 0.0 && now_s - told_at_s < HELD_AGAIN_S) continue;
        told_at_s = now_s;
        QString last;
        {
            const QMutexLocker locker(&_lock);
            // Copied, so the lock is free while the child processes are listed and the line is
            // printed.
            last = _last;
        }
        const QStringList children = desktop::running_children();
        _print(QStringLiteral("the event loop has been held for %1 s since \"%2\"; running: %3")
                   .arg(qRound(held_s))
                   .arg(last, children.isEmpty() ? QStringLiteral("no child process") : children.join(QStringLiteral(", "))));
    }
}

bool StartStages::eventFilter(QObject* watched, QEvent* event) {
    // The event is only observed: every path hands it on to the base class.
    if (event->type() != QEvent::Show || !watched->isWidgetType()) return QObject::eventFilter(watched, event);
    auto* dialog = qobject_cast<QDialog*>(watched);
    if (!dialog || !dialog->isWindow()) return QObject::eventFilter(watched, event);
    // Told once its show is over: a box's text and buttons are set by then.
    QPointer<QDialog> guard(dialog);
    QTimer::singleShot(0, this, [this, guard] {
        if (!guard || _over) return;
        say(QStringLiteral("shown %1 \"%2\": %3")
                .arg(QString::fromLatin1(guard->metaObject()->className()), guard->windowTitle(), words_of(*guard)));
    });
    return QObject::eventFilter(watched, event);
}

}  // namespace tessaro
