// What a driven start tells of itself: the dialogs shown while it runs, and an event loop held by
// a call that does not return, with the stage it came after and the child processes running.

#include "app/startup/start_stages.h"
#include "platform/desktop/child_process.h"
#include "support/clock.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QMutex>
#include <QMutexLocker>
#include <QTest>
#include <QThread>

#include <memory>

namespace tessaro::test {
namespace {

// The lines told, from the GUI thread and from the watch's own.
class ToldLines {
public:
    std::function<void(const QString&)> sink() {
        return [this](const QString& line) {
            const QMutexLocker locker(&_lock);
            _lines << line;
        };
    }
    QStringList lines() {
        const QMutexLocker locker(&_lock);
        return _lines;
    }
    QString first_starting(const QString& start) {
        for (const QString& line : lines())
            if (line.startsWith(start)) return line;
        return {};
    }

private:
    QMutex _lock;
    QStringList _lines;
};

std::unique_ptr<StartStages> stages_told_to(ToldLines& told) {
    return std::make_unique<StartStages>(*qobject_cast<QApplication*>(QCoreApplication::instance()),
                                         QStringLiteral("soak"), program_clock().monotonic_seconds(), told.sink());
}

// A box shown while the start runs (a working folder's prompt, a box nobody answers) is told by
// its title and its words; once the start is over, nothing more is.
TEST(StartStages, ADialogShownDuringTheStartIsToldByItsTitleAndWords) {
    ToldLines told;
    auto stages = stages_told_to(told);
    EXPECT_FALSE(told.first_starting("soak: start: application (").isEmpty());
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Thư mục làm việc đang được dùng"),
                    QStringLiteral("Hãy đóng bản kia rồi bấm \"Thử lại\"."));
    box.show();
    const QString shown = QStringLiteral("soak: start: shown QMessageBox \"Thư mục làm việc đang được dùng\": "
                                         "Hãy đóng bản kia rồi bấm \"Thử lại\". (");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !told.first_starting(shown).isEmpty(); })) << told.lines().join('\n').toStdString();
    box.hide();

    stages->over();
    const qsizetype before = told.lines().size();
    QMessageBox later(QMessageBox::Information, QStringLiteral("Sau"), QStringLiteral("Không còn là khởi động"));
    later.show();
    // A told dialog is told on the turn after its show.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(told.lines().size(), before) << told.lines().join('\n').toStdString();
    stages->say(QStringLiteral("after"));
    EXPECT_EQ(told.lines().size(), before);
}

// A call on the GUI thread that does not return (a child process waited for) is told with the
// stage it came after and the children running then, while the loop stays held.
TEST(StartStages, AHeldEventLoopIsToldWithTheStageBeforeItAndTheChildrenRunning) {
    auto child = desktop::start_child(QStringLiteral("/bin/sleep"), {QStringLiteral("60")});
    ASSERT_NE(child, nullptr);
    ToldLines told;
    auto stages = stages_told_to(told);
    stages->say(QStringLiteral("ready"));
    const QString held = QStringLiteral("soak: start: the event loop has been held for ");
    // The GUI thread held, as the call would hold it, until the watch has told of it.
    QElapsedTimer bound;
    bound.start();
    while (told.first_starting(held).isEmpty() && bound.elapsed() < 60'000) QThread::msleep(50);
    const QString line = told.first_starting(held);
    ASSERT_FALSE(line.isEmpty()) << told.lines().join('\n').toStdString();
    EXPECT_TRUE(line.contains(QStringLiteral(" s since \"ready\"; running: "))) << line.toStdString();
    EXPECT_TRUE(line.contains(QStringLiteral("sleep (%1)").arg(child->pid()))) << line.toStdString();
    child->end(0);
}

}  // namespace
}  // namespace tessaro::test
