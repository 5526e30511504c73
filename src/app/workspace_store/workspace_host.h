#pragma once
// What the workspace store asks of the parts of a session that live in the main window's
// widgets: the data file it belongs to, the replay clock, the chart windows, the window's layout,
// the master chart's pending orders and the practice sessions. The window answers every member;
// `NullWorkspaceHost` gives tests and tools a session without a window.

#include "support/datetime.h"
#include "support/json.h"

#include <QString>
#include <QVariantList>

#include <optional>

namespace tessaro {

// The replay as the workspace keeps it.
struct WorkspaceReplay {
    std::optional<DateTime> current_time = std::nullopt;
    int speed = 1;
    bool is_running = false;
};

class WorkspaceHost {
public:
    virtual ~WorkspaceHost() = default;
    // The data file whose workspace this is; empty when none is open.
    virtual QString workspace_file() const = 0;
    // The time display under which the session's times were written.
    virtual bool display_vietnam_time_at_save() const = 0;
    virtual WorkspaceReplay replay() const = 0;
    // The position of the active chart in the chart list (0 when none is active).
    virtual int active_chart_index() const = 0;
    // One entry per chart window, the master first.
    virtual json::Value chart_entries(json::Allocator& allocator) = 0;
    // The main window's layout entry.
    virtual json::Value ui_state(json::Allocator& allocator) = 0;
    // The master chart's pending orders; absent without a master.
    virtual std::optional<json::Value> pending_orders(json::Allocator& allocator) const = 0;
    // Puts saved pending orders on the master chart; `source` names the file in the log.
    virtual void restore_pending_orders(const json::Value& list, const char* source) = 0;
    virtual QVariantList training_sessions() const = 0;
    virtual void restore_training_sessions(const QVariantList& sessions) = 0;
};

class NullWorkspaceHost : public WorkspaceHost {
public:
    QString workspace_file() const override { return {}; }
    bool display_vietnam_time_at_save() const override { return true; }
    WorkspaceReplay replay() const override { return {}; }
    int active_chart_index() const override { return 0; }
    json::Value chart_entries(json::Allocator&) override { return json::Value(rapidjson::kArrayType); }
    json::Value ui_state(json::Allocator&) override { return json::Value(rapidjson::kObjectType); }
    std::optional<json::Value> pending_orders(json::Allocator&) const override { return std::nullopt; }
    void restore_pending_orders(const json::Value&, const char*) override {}
    QVariantList training_sessions() const override { return {}; }
    void restore_training_sessions(const QVariantList&) override {}
};

}  // namespace tessaro
