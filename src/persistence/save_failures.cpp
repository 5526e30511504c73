/*
 * Keeps two records per save target: the causes already told since its last good save, and the
 * latest cause. A failure repeated at every save is thus logged once, while failing() still
 * answers from the latest one.
 */
#include "persistence/save_failures.h"

#include "platform/base/core_log.h"
#include "support/ui_text.h"

namespace tessaro {

namespace {

QString target_name(SaveTarget target) {
    switch (target) {
        case SaveTarget::Workspace: return QStringLiteral("the workspace");
        case SaveTarget::SymbolState: return QStringLiteral("the symbol state");
        case SaveTarget::Settings: return QStringLiteral("settings.ini");
        case SaveTarget::Strategies: return QStringLiteral("strategies.json");
        case SaveTarget::UsageJournal: return QStringLiteral("the usage journal");
    }
    return QString();
}

}  // namespace

bool SaveFailures::failed(SaveTarget target, const QString& cause) {
    _last_cause[target] = cause;
    // The set refuses a cause it holds: failures A, B, A log twice, and the third call only
    // updates the latest cause.
    if (!_told[target].insert(cause).second) return false;
    // The log holds the plain text: without the marks of the user's data for the English layer.
    QString plain = cause;
    // Only the logged copy loses the marks; failing() returns the cause with them.
    plain.remove(QChar(UI_DATA_OPEN)).remove(QChar(UI_DATA_CLOSE));
    write_core_line(QStringLiteral("Saving %1 failed: %2; it is tried again at the next save").arg(target_name(target), plain));
    return true;
}

void SaveFailures::succeeded(SaveTarget target) {
    _told.erase(target);
    _last_cause.erase(target);
}

std::optional<QString> SaveFailures::failing(SaveTarget target) const {
    const auto found = _last_cause.find(target);
    if (found == _last_cause.end()) return std::nullopt;
    return found->second;
}

}  // namespace tessaro
