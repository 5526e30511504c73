#pragma once
// The fixed vocabulary of the trading journal (emotions, entry reasons, state of mind and close
// reasons) and the open note that carries the chosen emotion. The texts are stored untranslated,
// emoji and variation selectors included, so notes read the same in either interface language.

#include <QString>
#include <QStringList>

#include <optional>

namespace tessaro {

struct ActionResult;

struct JournalTags {
    // Item 0 of every list is the placeholder that means nothing is chosen.
    static const QStringList& EMOTIONS();
    static const QStringList& PRESETS();
    static const QStringList& CLOSE_PSYCHOLOGY();
    static const QStringList& CLOSE_REASONS();

    // "[emotion] journal" with the journal trimmed; without an emotion (none, empty or the
    // placeholder) the note is the trimmed journal alone, so no placeholder is ever stored.
    static QString open_note(const std::optional<QString>& emotion, const QString& journal);
};

// Whether a refused order has already been explained to the trader by the engine itself (a null
// message for a margin refusal, or a refusal that follows the engine's own popup, level-lock
// notice or violation reset); the callers then add no message of their own.
bool engine_told_trader(const ActionResult& result);

// The text a refused order is reported with: its message, or "Không xác định" for an empty one,
// so the warning never opens blank.
QString refusal_message(const ActionResult& result);

}  // namespace tessaro
