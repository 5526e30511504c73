#pragma once
// Failed saves of the user's data (workspace, symbol state, settings, strategies, the usage
// journal): each cause is told once and written to the program's log once, and the writers keep
// trying at every later save; a save that succeeds again lets its next failure be told anew.

#include <QString>

#include <map>
#include <optional>
#include <set>

namespace tessaro {

enum class SaveTarget { Workspace, SymbolState, Settings, Strategies, UsageJournal };

class SaveFailures {
public:
    // A save of `target` failed with `cause` (the error's text). True the first time this cause
    // is met since the target last saved well: the caller tells the user then, and the cause is
    // logged ("[Tessaro core] ").
    bool failed(SaveTarget target, const QString& cause);
    // A save of `target` succeeded.
    void succeeded(SaveTarget target);
    // The cause of the last save of `target` when that save failed; none once a save succeeded.
    std::optional<QString> failing(SaveTarget target) const;

private:
    std::map<SaveTarget, std::set<QString>> _told;
    std::map<SaveTarget, QString> _last_cause;
};

}  // namespace tessaro
