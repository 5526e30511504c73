#pragma once
// A test-only driver (TESSARO_SMOKE_DRIVER=walk) that takes the real program through a new
// trader's first hour, from the first start without a working folder to a first closed trade
// (its stop-loss typed key by key), its CSV export and its report, then a fund challenge started
// over an open practice position and stopped, as a user would, and checks that the figures
// agree wherever they are shown. It prints one "walk: <stage>" line per stage reached and ends
// the program with exit code 1 at the first disagreement. With TESSARO_WALK_SHOTS naming a folder
// it writes a screenshot of every stage and every window shown there.

class QApplication;
class QObject;

namespace tessaro {

class VavororeZiz;

inline constexpr const char* WALK_DRIVER_MODE = "walk";
inline constexpr const char* WALK_SHOTS_ENV = "TESSARO_WALK_SHOTS";
// Only a hang reaches this bound: every stage waits for the event it needs.
inline constexpr int WALK_HANG_BOUND_MS = 240000;
inline constexpr int WALK_POLL_MS = 100;
// Replay steps the master takes before the order and while the order is open.
inline constexpr long long WALK_REPLAY_STEPS = 30;

class WalkDriver;

// Starts answering the windows of the start-up at once: the working-folder prompt comes before
// the main window exists.
WalkDriver* install_walk_driver(QApplication& app);
// Hands the driver the main window; the walk starts once the window is ready.
void attach_walk_driver(WalkDriver* driver, VavororeZiz& window);

}  // namespace tessaro
