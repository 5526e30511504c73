#pragma once
// The strategy library's boxes, name prompt and builder answered as a window test says: the
// builder runs on the owner the window hands it.

#include "app/strategy_library_dialogs.h"

#include <QStringList>

#include <functional>
#include <optional>

namespace tessaro::test {

struct ScriptedDialogs final : StrategyLibraryDialogs {
    void warning(QWidget*, const QString& title, const QString& text) override { shown << title + "|" + text; }
    void information(QWidget*, const QString& title, const QString& text) override { shown << title + "|" + text; }
    std::optional<QString> get_text(QWidget*, const QString&, const QString&, const QString&) override { return name; }
    std::optional<BuilderResult> run_builder(StrategyBuilderOwner& owner, const json::Value*) override {
        return build(owner);
    }
    QStringList shown;
    QString name = QStringLiteral("Gate");
    std::function<std::optional<BuilderResult>(StrategyBuilderOwner&)> build;
};

}  // namespace tessaro::test
