#pragma once
// The push button that refuses to be disabled while level training waits for the user to fix
// the replay start point, so that a click still reaches the owner, which then shows the level
// start guide (the run / pause, BUY and SELL buttons).

#include <QPushButton>

#include <memory>

namespace tessaro {

namespace detail {
class LevelStartGuidedButton;
}

// The property that marks such a button while a lock holds it that the level's wait keeps
// enabled: its sheet draws it locked by it (the window check reads it so too).
inline constexpr char HELD_BY_LOCK_PROPERTY[] = "heldByLock";

// Whom the guided buttons ask; the main window implements it. A button stops asking once its
// owner is retired or destroyed.
class LevelStartOwner {
public:
    LevelStartOwner();
    virtual ~LevelStartOwner();
    LevelStartOwner(const LevelStartOwner&) = delete;
    LevelStartOwner& operator=(const LevelStartOwner&) = delete;

    // True while level training requires a fixed replay start that is not yet locked. A
    // std::runtime_error (tessaro::Error included) counts as "cannot tell".
    virtual bool _level_training_waiting_for_start() = 0;

    // Buttons ask no more from now on; an owner calls it first thing in its destructor, while
    // its own members can no longer answer.
    void retire_level_start_owner();

private:
    friend class detail::LevelStartGuidedButton;
    std::shared_ptr<LevelStartOwner*> _handle;
};

namespace detail {

class LevelStartGuidedButton : public QPushButton {
    Q_OBJECT
public:
    explicit LevelStartGuidedButton(QWidget* parent = nullptr);
    explicit LevelStartGuidedButton(const QString& text, QWidget* parent = nullptr);

    // Null: the button behaves like a plain push button.
    void set_level_start_owner(LevelStartOwner* owner);

    // A disable is turned into an enable while the owner says level training waits for its
    // start. QWidget::setEnabled is not virtual: only calls through this type are redirected,
    // so code that must respect the guide (the lock countdown) calls through it; a disable of
    // a parent widget is not redirected.
    void setEnabled(bool enabled);

    // Whether the last call through this type asked for a disable that the level's wait turned
    // into an enable: whatever asked for it still holds, and the owner may show it so.
    bool held_enabled_for_level_start() const { return _held_enabled; }

private:
    std::weak_ptr<LevelStartOwner*> _level_start_owner;
    bool _held_enabled = false;
};

}  // namespace detail

}  // namespace tessaro
