// The window tests' waits on a modal box that opens meanwhile: one the test did not ask for fails
// the test, naming the box and the wait, and is closed, so that the wait ends (a stop-out report
// posted by an account refresh held such a wait in its own loop until CTest ended the run); one the
// test asked for, or one already open that the test drives from inside, is left to the test.

#include "common/window_system_input.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace tessaro::test {
namespace {

constexpr const char* BOX_TITLE = "Stop Out";
constexpr const char* BOX_TEXT = "The account was closed out.";

// A window with a field and a button, shown.
struct Window {
    Window() : layout(&window), field(new QLineEdit), button(new QPushButton(QStringLiteral("Go"))) {
        layout.addWidget(field);
        layout.addWidget(button);
        window.resize(300, 120);
        window.show();
    }
    QWidget window;
    QVBoxLayout layout;
    QLineEdit* field;
    QPushButton* button;
};

// Runs the box's own loop until someone answers it, as the program's modal boxes do.
void run_box(QWidget* parent) {
    QMessageBox box(QMessageBox::Warning, QString::fromLatin1(BOX_TITLE), QString::fromLatin1(BOX_TEXT),
                    QMessageBox::Ok, parent);
    box.exec();
}

// Nobody the test meant closes a box that would hold the test in its loop past every wait's bound:
// this does, and says so, so that a wait that does not step in fails here instead of hanging.
class LastResort {
public:
    LastResort() {
        _timer.setSingleShot(true);
        QObject::connect(&_timer, &QTimer::timeout, [] {
            if (auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                ADD_FAILURE() << "the wait sat in the box until the test's last resort closed it";
                box->reject();
            }
        });
        _timer.start(2 * WINDOW_SYSTEM_WAIT_MS);
    }

private:
    QTimer _timer;
};

// Each wait, with a box posted to the event loop before it (as an account refresh posts the
// stop-out's) or opened by the input it sends.
TEST(UnaskedBoxes, EachWaitFailsNamingTheBoxAndEnds) {
    const struct Row {
        const char* wait;
        std::function<void(Window&)> run;
        bool box_from_the_input;
    } rows[] = {
        {"the keyboard was asked for a window",
         [](Window&) {
             QWidget other;
             other.resize(100, 100);
             other.show();
             (void)keyboard_to_window(&other);
         },
         false},
        {"the keyboard was asked for a field",
         [](Window&) {
             QWidget other;
             auto* field = new QLineEdit(&other);
             other.show();
             (void)keyboard_to_field(field);
         },
         false},
        {"the window manager caught up", [](Window&) { (void)window_manager_caught_up(); }, false},
        {"the input's turns ran", [](Window&) { settle(); }, false},
        {"keys were typed",
         [](Window& w) {
             ASSERT_TRUE(keyboard_to_field(w.field));
             window_keys(QStringLiteral("a"));
         },
         true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.wait);
        Window w;
        QMetaObject::Connection typed;
        if (row.box_from_the_input)
            typed = QObject::connect(w.field, &QLineEdit::textEdited, [&w] { run_box(&w.window); });
        else
            QTimer::singleShot(0, [&w] { run_box(&w.window); });
        const LastResort last_resort;
        EXPECT_NONFATAL_FAILURE(row.run(w), std::string("a box the test did not ask for opened while ") + row.wait +
                                                ": QMessageBox \"" + BOX_TITLE + "\": " + BOX_TEXT);
        QObject::disconnect(typed);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the box was left open";
    }
}

// A box the test asks for is its own to answer, however long the watch looks at it; a box over the
// form a click goes to is asked for and answered with Enter, as the trader answers it; a box
// already open when the wait began (the test drives it from inside its loop) is left alone.
TEST(UnaskedBoxes, ABoxAskedForOrOpenBeforeTheWaitIsTheTests) {
    const LastResort last_resort;
    {
        Window w;
        const BoxesAskedFor asked([](const QWidget* box) { return qobject_cast<const QMessageBox*>(box); });
        // Answered once a watch has looked at it twice.
        std::optional<unsigned long long> looks_at_open;
        int answered = 0;
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            if (!looks_at_open) looks_at_open = UnaskedBoxWatch::looks_taken();
            if (UnaskedBoxWatch::looks_taken() < *looks_at_open + 2) return;
            ++answered;
            box->button(QMessageBox::Ok)->click();
        });
        answer.start(1);
        QTimer::singleShot(0, [&w] { run_box(&w.window); });
        settle();
        EXPECT_EQ(answered, 1);
    }
    {
        Window w;
        std::optional<bool> asked;
        QObject::connect(w.button, &QPushButton::clicked, [&] {
            QMessageBox box(QMessageBox::Warning, QString::fromLatin1(BOX_TITLE), QString::fromLatin1(BOX_TEXT),
                            QMessageBox::Ok, &w.window);
            QTimer::singleShot(0, [&] { asked = BoxesAskedFor::asked(&box); });
            box.exec();
        });
        EXPECT_EQ(window_click(w.button), 1);
        EXPECT_EQ(asked, true) << "the box over the form is none the click asked for";
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
    {
        Window w;
        bool driven = false;
        QTimer::singleShot(0, [&] {
            QTimer::singleShot(0, [&] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                ASSERT_NE(box, nullptr);
                {
                    const UnaskedBoxWatch watch("the test drove the box");
                    const unsigned long long before = UnaskedBoxWatch::looks_taken();
                    EXPECT_TRUE(QTest::qWaitFor([&] { return UnaskedBoxWatch::looks_taken() >= before + 2; },
                                                WINDOW_SYSTEM_WAIT_MS));
                }
                EXPECT_TRUE(box->isVisible()) << "the watch closed the box the test drives";
                driven = true;
                box->button(QMessageBox::Ok)->click();
            });
            run_box(&w.window);
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return driven; }, WINDOW_SYSTEM_WAIT_MS));
    }
}

}  // namespace
}  // namespace tessaro::test
