#pragma once
// The program's windows as a trader meets them, for looking at them and for checking them: a main
// window on a fresh working folder with the sample file loaded, an open position, a pending order
// and a closed trade, and every dialog, panel, hub and page opened from it by its own road. The
// demos photograph the scenes; the window check reads them.

#include "app/main_window.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace tessaro::demo {

// A temporary working folder whose settings name the theme and the interface language, with the
// per-user folder (LOCALAPPDATA) beside it for as long as the workspace lives.
class DemoWorkspace {
public:
    DemoWorkspace(const QString& theme, const QString& language, const QString& extra_settings = {});
    ~DemoWorkspace();
    DemoWorkspace(const DemoWorkspace&) = delete;
    DemoWorkspace& operator=(const DemoWorkspace&) = delete;

    bool valid() const { return _valid; }
    QString root() const { return _dir.path(); }
    QString working() const { return _dir.path() + QStringLiteral("/work"); }
    QString local_app_data() const { return _dir.path() + QStringLiteral("/local"); }
    WindowOptions options() const;

private:
    QTemporaryDir _dir;
    bool _valid = false;
    std::optional<QByteArray> _old_local_app_data;
};

// The main window with the program folder's sample files as its own, whose first-start boxes
// (welcome, start-up mission, exit review, tour offer) are answered by nobody.
class DemoWindow final : public VavororeZiz {
public:
    explicit DemoWindow(WindowOptions options);
    QString _demo_data_dir() const override;
};

std::unique_ptr<DemoWindow> make_demo_window(const DemoWorkspace& workspace);

// The window at the screen's available size (no window manager maximises it offscreen).
void fill_screen(QWidget& window);

// Runs events until `done` holds; false when it still does not after `bound_ms` (a bound against
// a hang, never a measurement).
bool wait_until(const std::function<bool()>& done, int bound_ms = 30000);
// Lets every timer due within `ms` fire and every layout and language pass settle.
void settle(int ms = 200);

// Picks the sample file in the data selector as a user does, waits for the load and presses
// "Cập nhật" until the first chart is shown. False (with `error` set) when that does not happen.
bool load_demo_file(DemoWindow& window, QString* error = nullptr);
// A deposit of 1 000 USD through the wallet's road, a closed trade, an open position with a
// stop-loss and a pending order on the master chart, then the tables refreshed.
void add_demo_trades(DemoWindow& window);

// What a scene hands over: each window it shows, while it is shown, under a name of its own.
using Visit = std::function<void(QWidget& window, const QString& name)>;

// Runs `trigger`, which opens a modal window by the program's own road; while that window runs,
// `on_shown` is given it once it is settled, then the window (and any that follows it before
// `trigger` returns) is closed. False when no modal window came.
bool on_modal(const std::function<void(QWidget&)>& on_shown, const std::function<void()>& trigger);
// The same for a road that opens several modal windows one after another: each is given to
// `on_shown` with its number (from 1) before it is closed.
bool on_each_modal(const std::function<void(QWidget&, int)>& on_shown, const std::function<void()>& trigger);

// Answers a visited question box Yes (or OK, or its first button); accepts any other dialog.
void answer_yes(QWidget& window);

// Visits `dialog` once per tab of its first tab widget (as "<name>-<n>", n from 1), or once.
void visit_each_tab(QWidget& dialog, const QString& name, const Visit& visit);

struct Scene {
    QString name;
    QString about;
    std::function<void(DemoWindow& window, const Visit& visit)> run;
    // Shown before the sample file is loaded (a new user's first look).
    bool before_load = false;
    // The buttons (object names) the scene's own window shows locked, which the window check
    // reads as locked ones.
    QStringList locked_buttons = {};
};

// Every scene, in a fixed order; the main window's own looks come first.
const std::vector<Scene>& scenes();
const Scene* find_scene(const QString& name);

}  // namespace tessaro::demo
