#pragma once
// Shared pieces of the drawing tests: a settings store of the test's own and a drawing manager
// double that records the calls the dialogs and the modes make.

#include "drawing/drawing_tools_manager.h"
#include "drawing/object_defaults.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QStringList>

#include <gtest/gtest.h>

namespace tessaro::test {

// The per-user drawing defaults go to a folder of the test and start empty.
class DefaultsStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A folder of this process's own: CTest runs the tests of one program side by side.
        static const QTemporaryDir folder;
        QSettings::setDefaultFormat(QSettings::IniFormat);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder.path());
        // The store opens with the native format, which setDefaultFormat does not change: its
        // path is moved too, or the cases of parallel programs share the user's own file.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder.path());
        clear_store();
    }
    void TearDown() override { clear_store(); }
    static void clear_store() {
        QSettings settings(QString::fromLatin1(drawing::DEFAULTS_ORGANISATION),
                           QString::fromLatin1(drawing::DEFAULTS_APPLICATION));
        settings.remove(QStringLiteral("default_properties"));
        settings.sync();
    }
};

inline drawing::DrawingObjectPtr make_drawing(const QString& type, drawing::PropertyRecord properties = {}) {
    auto obj = std::make_shared<drawing::DrawingObject>();
    obj->type = type;
    obj->properties = std::move(properties);
    return obj;
}

class FakeDrawingManager : public drawing::DrawingToolsManager {
public:
    explicit FakeDrawingManager(plot::PlotItem* plot = nullptr, ChartWidget* chart = nullptr)
        : drawing::DrawingToolsManager(plot, chart) {}

    QStringList calls;
    std::function<void(const drawing::DrawingObjectPtr&)> on_edit;

    void mark_workspace_dirty() override { calls << QStringLiteral("dirty"); }
    void set_object_visible(const drawing::DrawingObjectPtr& obj, bool visible, bool refresh) override {
        calls << QStringLiteral("visible %1 %2 %3").arg(*obj->name).arg(visible).arg(refresh);
        obj->visible = visible;
    }
    void set_object_locked(const drawing::DrawingObjectPtr& obj, bool locked, bool refresh) override {
        calls << QStringLiteral("locked %1 %2 %3").arg(*obj->name).arg(locked).arg(refresh);
        obj->locked = locked;
    }
    void remove_object(const drawing::DrawingObjectPtr& obj) override {
        calls << QStringLiteral("remove %1").arg(*obj->name);
        std::erase(objects, obj);
    }
    void edit_object_properties(const drawing::DrawingObjectPtr& obj) override {
        calls << QStringLiteral("edit %1").arg(*obj->name);
        if (on_edit) on_edit(obj);
    }
    void _set_position_handles_visible(const drawing::DrawingObjectPtr& obj, bool visible) override {
        calls << QStringLiteral("handles %1 %2").arg(*obj->name).arg(visible);
    }
    void update_all_objects() override { calls << QStringLiteral("update_objects"); }
    void set_drawing_mode(const std::optional<QString>& mode) override {
        drawing::DrawingToolsManager::set_drawing_mode(mode);
        calls << QStringLiteral("mode %1").arg(mode.value_or(QStringLiteral("<none>")));
    }
};

}  // namespace tessaro::test
