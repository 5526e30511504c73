// Keyboard shortcuts of the main window, in normal mode and in the training modes.

#include "window_fixtures.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QSlider>

namespace tessaro::test {
namespace {

// Hands key events straight to the main window's key handlers and checks what the window did,
// either through its recorded calls or through widget state. Because the handlers are called
// directly, neither focus nor the event queue plays a part. A table covers the keys that trigger
// operations, and the other tests cover the speed slider, drawing keys, full screen and the
// timeframe button. The practice mode decides which keys work, so tests set it before pressing.
class KeysTest : public WindowTest {
protected:
    // The window is built on first use and reused afterwards, so the record is cleared once here
    // and later calls to `w()` keep what the keys added.
    RecordingWindow& w() {
        // The calls the keys make: the start's own steps have run before.
        if (!window) make_window().calls.clear();
        return *window;
    }
    // Delivers one press; true when the event stayed accepted.
    bool press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier, bool repeat = false) {
        QKeyEvent e(QEvent::KeyPress, key, mods, QString(), repeat);
        w().keyPressEvent(&e);
        // A new key event starts out accepted, so false means that the handler explicitly ignored
        // it.
        return e.isAccepted();
    }
    void release(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QKeyEvent e(QEvent::KeyRelease, key, mods);
        w().keyReleaseEvent(&e);
    }
};

struct KeyCase {
    // Becomes the test's name suffix, which gtest requires to be unique and made of letters and
    // digits.
    const char* name;
    const char* mode;
    int key;
    Qt::KeyboardModifiers mods;
    bool repeat;
    // The complete expected record in order; an empty list means the key must trigger nothing.
    std::vector<QString> calls;
};

class KeyDispatch : public KeysTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(KeyDispatch, CallsTheOperationOfTheFirstMatchingRow) {
    const KeyCase& c = GetParam();
    w().set_practice_mode(QString::fromUtf8(c.mode));
    // Cleared after the mode change, so anything that change recorded does not count as the key's
    // work.
    w().calls.clear();
    press(c.key, c.mods, c.repeat);
    EXPECT_EQ(w().calls, c.calls);
}

const char* NORMAL = "Bình thường";
const char* HARD = "Khó";
const auto SHIFT = Qt::ShiftModifier;
const auto CTRL = Qt::ControlModifier;

// Orders need Shift alone, so an added Ctrl or Alt blocks them, while Space toggles with or
// without Shift. Auto-repeats are dropped so that a held key acts once. The restricted mode keeps
// orders and new charts but loses Space and Ctrl+T.
INSTANTIATE_TEST_SUITE_P(
    Window, KeyDispatch,
    ::testing::Values(KeyCase{"ShiftB", NORMAL, Qt::Key_B, SHIFT, false, {"buy"}},
                      KeyCase{"ShiftS", NORMAL, Qt::Key_S, SHIFT, false, {"sell"}},
                      KeyCase{"CtrlShiftBPlacesNothing", NORMAL, Qt::Key_B, CTRL | SHIFT, false, {}},
                      KeyCase{"ShiftAltSPlacesNothing", NORMAL, Qt::Key_S, SHIFT | Qt::AltModifier, false, {}},
                      KeyCase{"Space", NORMAL, Qt::Key_Space, Qt::NoModifier, false, {"toggle_backtest"}},
                      KeyCase{"ShiftSpace", NORMAL, Qt::Key_Space, SHIFT, false, {"toggle_backtest"}},
                      KeyCase{"CtrlA", NORMAL, Qt::Key_A, CTRL, false, {"add_new_chart"}},
                      KeyCase{"CtrlT", NORMAL, Qt::Key_T, CTRL, false, {"update_timeframe:M1"}},
                      KeyCase{"HeldSpaceTogglesOnce", NORMAL, Qt::Key_Space, Qt::NoModifier, true, {}},
                      KeyCase{"HeldShiftBPlacesOneOrder", NORMAL, Qt::Key_B, SHIFT, true, {}},
                      KeyCase{"HeldShiftSPlacesOneOrder", NORMAL, Qt::Key_S, SHIFT, true, {}},
                      KeyCase{"RestrictedShiftB", HARD, Qt::Key_B, SHIFT, false, {"buy"}},
                      KeyCase{"RestrictedHeldShiftB", HARD, Qt::Key_B, SHIFT, true, {}},
                      KeyCase{"RestrictedCtrlA", HARD, Qt::Key_A, CTRL, false, {"add_new_chart"}},
                      KeyCase{"RestrictedSpace", HARD, Qt::Key_Space, Qt::NoModifier, false, {}},
                      KeyCase{"RestrictedCtrlT", HARD, Qt::Key_T, CTRL, false, {}}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

TEST_F(KeysTest, SpeedKeysClampToTheSliderAndTheReactionMinimum) {
    QSlider* slider = w().replay_speed_slider();
    struct Row {
        const char* mode;
        int from;
        int key;
        int expected;
    };
    // The slider tops out at 30 and each mode has its own floor: 1, 10, 20 or 25 in these rows.
    // The step is taken first and then clamped, so in the hard mode 26 goes to 25, while 10 goes
    // to 9 and is lifted to 25.
    for (const Row& r : {Row{NORMAL, 30, Qt::Key_Plus, 30}, Row{NORMAL, 5, Qt::Key_Equal, 6}, Row{NORMAL, 1, Qt::Key_Minus, 1},
                         Row{NORMAL, 5, Qt::Key_Underscore, 4}, Row{HARD, 30, Qt::Key_Plus, 30}, Row{HARD, 26, Qt::Key_Minus, 25},
                         Row{HARD, 25, Qt::Key_Minus, 25}, Row{HARD, 10, Qt::Key_Minus, 25}, Row{"Dễ", 5, Qt::Key_Minus, 10},
                         Row{"Trung bình", 21, Qt::Key_Minus, 20}}) {
        w().set_practice_mode(QString::fromUtf8(r.mode));
        // Set after the mode, so the row's starting value is in place when the key arrives, even
        // one below that mode's floor.
        slider->setValue(r.from);
        press(r.key, Qt::KeypadModifier);
        EXPECT_EQ(slider->value(), r.expected) << r.mode << " from " << r.from;
    }
}

TEST_F(KeysTest, RestrictedModeIgnoresTheRestAndLeavesTheDrawingKey) {
    w().set_practice_mode(QString::fromUtf8(HARD));
    // Set directly, because a press of L is ignored in this mode; the value must survive every key
    // below.
    w().set_drawing_key(QStringLiteral("line"));
    const double lot = w().lot_size_box()->value();
    for (const auto& [key, mods] : std::vector<std::pair<int, Qt::KeyboardModifiers>>{
             {Qt::Key_Space, {}}, {Qt::Key_T, CTRL}, {Qt::Key_L, CTRL}, {Qt::Key_L, CTRL | SHIFT}, {Qt::Key_N, {}},
             {Qt::Key_L, {}}, {Qt::Key_R, {}}}) {
        EXPECT_FALSE(press(key, mods)) << key;
    }
    EXPECT_EQ(w().lot_size_box()->value(), lot);
    EXPECT_EQ(w().drawing_tool_key(), QStringLiteral("line"));
    EXPECT_TRUE(w().calls.empty());
}

TEST_F(KeysTest, DrawingKeysFollowPressesAndReleases) {
    const double lot = w().lot_size_box()->value();
    // One press does two things: it selects the line tool and raises the lot size by 0.01. Adding
    // Shift lowers it by the same step, back to the start.
    press(Qt::Key_L, CTRL);
    EXPECT_EQ(w().drawing_tool_key(), QStringLiteral("line"));
    EXPECT_DOUBLE_EQ(w().lot_size_box()->value(), lot + 0.01);
    press(Qt::Key_L, CTRL | SHIFT);
    EXPECT_DOUBLE_EQ(w().lot_size_box()->value(), lot);
    release(Qt::Key_L);
    EXPECT_FALSE(w().drawing_tool_key());

    press(Qt::Key_L);
    press(Qt::Key_Shift, SHIFT);  // Shift while L is held
    // Pressing a key that selects no tool clears the current one, even with L still down; F11 does
    // the same at the end.
    EXPECT_FALSE(w().drawing_tool_key());
    press(Qt::Key_L);
    press(Qt::Key_N);
    EXPECT_EQ(w().drawing_tool_key(), QStringLiteral("note"));
    // A repeat of L arrives while N is the later press. Releasing N leaves no tool, so the window
    // does not fall back to the held L.
    press(Qt::Key_L, Qt::NoModifier, true);
    release(Qt::Key_N);  // L still held
    EXPECT_FALSE(w().drawing_tool_key());
    press(Qt::Key_R, SHIFT);
    EXPECT_EQ(w().drawing_tool_key(), QStringLiteral("rectangle"));
    press(Qt::Key_F11);
    EXPECT_FALSE(w().drawing_tool_key());
}

TEST_F(KeysTest, F11TogglesFullScreenInEveryMode) {
    for (const char* mode : {NORMAL, HARD}) {
        w().set_practice_mode(QString::fromUtf8(mode));
        // Compared with the state before the press, not a fixed one; the second press restores it
        // for the next mode.
        const bool before = w().isFullScreen();
        press(Qt::Key_F11);
        EXPECT_NE(w().isFullScreen(), before) << mode;
        press(Qt::Key_F11);
        EXPECT_EQ(w().isFullScreen(), before) << mode;
    }
}

TEST_F(KeysTest, CtrlTChecksM1WithoutAClick) {
    QAbstractButton* m1 = nullptr;
    for (QAbstractButton* b : w().timeframe_buttons()->buttons())
        if (b->text() == "M1") m1 = b;
    ASSERT_NE(m1, nullptr);
    // Checks another button first, so the test does not depend on which one the window selected at
    // the start.
    w().timeframe_buttons()->buttons().last()->setChecked(true);
    int clicks = 0;
    // `clicked` is not emitted by `setChecked`, so a count of 0 shows that the shortcut checks the
    // button without clicking it, and the record must hold a single timeframe update.
    QObject::connect(m1, &QAbstractButton::clicked, [&] { ++clicks; });
    press(Qt::Key_T, CTRL);
    EXPECT_TRUE(m1->isChecked());
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(w().calls, std::vector<QString>{"update_timeframe:M1"});
}

}  // namespace
}  // namespace tessaro::test
