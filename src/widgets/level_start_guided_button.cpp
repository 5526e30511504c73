/*
 * Lets a button ask its owner, at each disable, whether it must stay clickable. The owner holds a
 * shared handle to itself and buttons keep weak references to it, so dropping the handle cuts off
 * all of them at once, without a list of buttons.
 */
#include "widgets/level_start_guided_button.h"

#include "platform/base/core_log.h"

#include <stdexcept>

namespace tessaro {

LevelStartOwner::LevelStartOwner() : _handle(std::make_shared<LevelStartOwner*>(this)) {}

LevelStartOwner::~LevelStartOwner() = default;

void LevelStartOwner::retire_level_start_owner() { _handle.reset(); }

namespace detail {

LevelStartGuidedButton::LevelStartGuidedButton(QWidget* parent) : QPushButton(parent) {}

LevelStartGuidedButton::LevelStartGuidedButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {}

void LevelStartGuidedButton::set_level_start_owner(LevelStartOwner* owner) {
    _level_start_owner = owner ? owner->_handle : std::weak_ptr<LevelStartOwner*>();
}

void LevelStartGuidedButton::setEnabled(bool enabled) {
    // Cleared on every call, so an enable, or a disable that goes through, leaves no stale hold
    // behind. `setEnabled(false)` during the wait sets it again and passes true on.
    _held_enabled = false;
    if (!enabled) {
        if (const std::shared_ptr<LevelStartOwner*> owner = _level_start_owner.lock()) {
            try {
                if ((*owner)->_level_training_waiting_for_start()) enabled = _held_enabled = true;
            } catch (const std::runtime_error&) {
                log_caught_failure("LevelStartGuidedButton::setEnabled (owner query)");
                // The owner cannot tell (it is going away): disable as asked.
            }
        }
    }
    QPushButton::setEnabled(enabled);
}

}  // namespace detail

}  // namespace tessaro
