#include "persistence/save_failures.h"

#include "platform/base/core_log.h"

namespace tessaro {

namespace {

QString target_name(SaveTarget target) {
    switch (target) {
        case SaveTarget::Workspace: return QStringLiteral("the workspace");
        case SaveTarget::SymbolState: return QStringLiteral("the symbol state");
        case SaveTarget::Settings: return QStringLiteral("settings.ini");
        case SaveTarget::Strategies: return QStringLiteral("strategies.json");
    }
    return QString();
}

}  // namespace

bool SaveFailures::failed(SaveTarget target, const QString& cause) {
    if (!_told[target].insert(cause).second) return false;
    write_core_line(QStringLiteral("Saving %1 failed: %2; it is tried again at the next save").arg(target_name(target), cause));
    return true;
}

void SaveFailures::succeeded(SaveTarget target) { _told.erase(target); }

}  // namespace tessaro
