// The guided start button: a disable while level training waits for its start becomes an
// enable; without an owner, with a failing owner or a retired one it disables as asked.

#include "platform/base/error.h"
#include "widgets/level_start_guided_button.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace tessaro::detail {
namespace {

// An owner whose reply is set by the test and which counts how often it is asked, so a test can
// tell a refused disable from one that never reached the owner.
class Owner final : public LevelStartOwner {
public:
    enum class Answer { waiting, not_waiting, runtime_error };
    Answer answer = Answer::waiting;
    int asked = 0;
    bool _level_training_waiting_for_start() override {
        // Counted before the throw, so a failing call is counted as well.
        ++asked;
        if (answer == Answer::runtime_error) throw Error("wrapped object has been deleted");
        return answer == Answer::waiting;
    }
};

TEST(LevelStartGuidedButton, TheOwnersAnswerDecidesEachDisable) {
    using A = Owner::Answer;
    struct Row {
        const char* name;
        bool with_owner;
        A answer;
        bool enabled_after_disable;
    } rows[] = {
        {"waiting for the start", true, A::waiting, true},
        {"start locked", true, A::not_waiting, false},
        {"owner call fails", true, A::runtime_error, false},
        {"no owner", false, A::waiting, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Declared before the button and so destroyed after it: the button never outlives its
        // owner in this test.
        Owner owner;
        owner.answer = row.answer;
        LevelStartGuidedButton button(QStringLiteral("BUY"));
        if (row.with_owner) button.set_level_start_owner(&owner);
        button.setEnabled(false);
        EXPECT_EQ(button.isEnabled(), row.enabled_after_disable);
        // A disable turned into an enable is told apart from a plain enable.
        EXPECT_EQ(button.held_enabled_for_level_start(), row.enabled_after_disable);
        button.setEnabled(true);  // never refused, never asked
        EXPECT_TRUE(button.isEnabled());
        EXPECT_FALSE(button.held_enabled_for_level_start());
        // One question for the disable and none for the enable that followed; without an owner the
        // count stays 0.
        EXPECT_EQ(owner.asked, row.with_owner ? 1 : 0);
    }
}

// The button turns the platform's Error into a plain disable, as the table above shows, but an
// exception of another type must reach the caller of setEnabled.
TEST(LevelStartGuidedButton, OtherErrorsOfTheOwnerAreNotSwallowed) {
    class Broken final : public LevelStartOwner {
        bool _level_training_waiting_for_start() override { throw std::logic_error("bug"); }
    } owner;
    LevelStartGuidedButton button;
    button.set_level_start_owner(&owner);
    EXPECT_THROW(button.setEnabled(false), std::logic_error);
}

TEST(LevelStartGuidedButton, ARetiredOrDestroyedOwnerGivesAPlainDisable) {
    auto owner = std::make_unique<Owner>();
    LevelStartGuidedButton button;
    button.set_level_start_owner(owner.get());
    // The owner is retired but still alive here, which lets the count below show that the button
    // no longer asks it.
    owner->retire_level_start_owner();
    button.setEnabled(false);
    EXPECT_FALSE(button.isEnabled());
    EXPECT_EQ(owner->asked, 0);

    auto second = std::make_unique<Owner>();
    button.set_level_start_owner(second.get());
    // Destroyed without being retired first: the button still had it as its owner, and the next
    // disable must not call into the freed object.
    second.reset();
    button.setEnabled(false);
    EXPECT_FALSE(button.isEnabled());
}

TEST(LevelStartGuidedButton, ADisableThroughTheBaseTypeIsNotRedirected) {
    Owner owner;
    LevelStartGuidedButton button;
    button.set_level_start_owner(&owner);
    // QWidget::setEnabled is not virtual, so the static type picks the function. Code that holds
    // the button as a QWidget gets a plain disable, and the owner is not asked.
    static_cast<QWidget&>(button).setEnabled(false);
    EXPECT_FALSE(button.isEnabled());
    EXPECT_EQ(owner.asked, 0);
}

}  // namespace
}  // namespace tessaro::detail
