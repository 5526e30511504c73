#pragma once
// The message boxes of the update flow (Qt's standard boxes, modal over their parent), behind one
// interface so that the flow can be driven without a user.

#include "updates/app_release.h"

#include <QString>

class QMessageBox;
class QWidget;

namespace tessaro {

class UpdatePrompts {
public:
    enum class LatestChoice { ViewVersions, Dismissed };
    enum class UpdateChoice { UpdateNow, Later, Versions, SkipVersion };
    enum class ReadyChoice { OpenFolder, Dismissed };

    virtual ~UpdatePrompts() = default;
    virtual void check_failed(QWidget* parent);
    virtual LatestChoice latest_version(QWidget* parent);
    virtual UpdateChoice update_available(QWidget* parent, const AppRelease& release);
    virtual void information(QWidget* parent, const QString& title, const QString& text);
    virtual void warning(QWidget* parent, const QString& title, const QString& text);
    // The older-version question; true only for Yes.
    virtual bool install_older(QWidget* parent, const QString& version);
    // Where the verified installer lies, on systems that do not run it.
    virtual ReadyChoice installer_ready(QWidget* parent, const QString& path, const QString& version);
};

// The boxes themselves, built but not run (for looking at them and for their tests).
QMessageBox* make_latest_version_box(QWidget* parent);
QMessageBox* make_update_available_box(QWidget* parent, const AppRelease& release);
QMessageBox* make_installer_ready_box(QWidget* parent, const QString& path, const QString& version);

QString update_failed_title();

}  // namespace tessaro
