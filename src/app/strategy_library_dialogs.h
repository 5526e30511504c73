#pragma once
// The modal boxes, the name prompt and the strategy builder that the strategy library flows of
// the main window open, behind one replaceable object so that tests answer them. The default
// shows the real Qt dialogs and the builder.

#include "strategy/strategy_config.h"
#include "support/json.h"

#include <QString>

#include <optional>

class QWidget;

namespace tessaro {

class StrategyBuilderOwner;

class StrategyLibraryDialogs {
public:
    virtual ~StrategyLibraryDialogs() = default;
    virtual void warning(QWidget* parent, const QString& title, const QString& text);
    virtual void information(QWidget* parent, const QString& title, const QString& text);
    // The typed text, absent when cancelled.
    virtual std::optional<QString> get_text(QWidget* parent, const QString& title, const QString& label,
                                            const QString& initial);

    struct BuilderResult {
        StrategyConfig config;
        bool realtime_ui_update = true;
    };
    // Runs the builder modally on `config` (null: a new strategy); absent when it was not
    // confirmed or its configuration could not be read.
    virtual std::optional<BuilderResult> run_builder(StrategyBuilderOwner& owner, const json::Value* config);
};

}  // namespace tessaro
