#pragma once
// A test-only driver (TESSARO_SMOKE_DRIVER=1) that takes the real program through its stages,
// answers every message box on the way and prints one "smoke: <stage>" line per stage reached,
// then a last line with the account as the replay left it ("smoke: account balance=… equity=…
// trades=N"). Each popup shown on the way is printed as "smoke: told: <its message>", as plain
// text (a message in markup as its words), its lines joined by " / ", blank lines left out.

class QApplication;

namespace tessaro {

class VavororeZiz;

inline constexpr int SMOKE_HANG_BOUND_MS = 120000;
// How long after the accepted close the driver waits before it names the windows still shown.
inline constexpr int SMOKE_AFTER_CLOSE_BOUND_MS = 10000;
// How often the driver looks whether the picked file has loaded and its chart is shown.
inline constexpr int SMOKE_POLL_MS = 100;
// How many replay steps the master takes after Play before the driver closes the window.
inline constexpr long long SMOKE_REPLAY_STEPS = 20;

// Installs the driver on `app` for `window`; it closes the window once it has been revealed.
void install_smoke_driver(QApplication& app, VavororeZiz& window);

// Test-only: with TESSARO_SMOKE_END_AT_START set to "term" or "kill", the program sends itself
// SIGTERM or SIGKILL once its window is made, before its event loop runs, as a request to end it
// or a crash right after its start would come.
inline constexpr const char* SMOKE_END_AT_START_ENV = "TESSARO_SMOKE_END_AT_START";
void end_at_start_if_asked();

}  // namespace tessaro
