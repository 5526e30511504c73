#pragma once
// What a user action of the engine returns instead of raising: a success flag and a message.
// A null message (QString()) is the "no message" of an action that reports through a popup.

#include <QString>

namespace tessaro {

struct ActionResult {
    bool ok = false;
    QString message;

    static ActionResult success(QString text = {}) { return {true, std::move(text)}; }
    static ActionResult failure(QString text = {}) { return {false, std::move(text)}; }
    bool operator==(const ActionResult&) const = default;
};

}  // namespace tessaro
