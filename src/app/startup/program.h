#pragma once
// The program entry: the process preparation, then one of the three roles the command line picks
// (apply an update, show the intro video, or the simulator itself), ending in the exit code.

#include <QStringList>

class QApplication;

#include <optional>

namespace tessaro {

inline constexpr const char* APP_NAME = "Tessaro Trading Simulator";
// The test-only switch that lets a driver run the program through its stages: "1" the smoke
// driver, "walk" the first-hour driver, "soak" the long trading replay.
inline constexpr const char* SMOKE_DRIVER_ENV = "TESSARO_SMOKE_DRIVER";
inline constexpr int FAILED_START_EXIT = 1;

enum class ProgramRole { Simulator, ApplyUpdate, StartupVideoHelper };

struct RoleChoice {
    ProgramRole role = ProgramRole::Simulator;
    // The (up to) three arguments after the switch, for a helper role.
    QStringList arguments;
};

// Picks the role from the whole command line (the program path first): a switch counts only as a
// whole argument, its first occurrence is used, and the apply-update switch wins over the other.
RoleChoice choose_role(const QStringList& arguments);

// What the simulator gives its application object before any window exists: its name and icon,
// the colour emoji fallback, the English layer's filter, Qt's own texts in the interface language,
// the working-folder prompt and the loader's signal types. The demos and
// the window check prepare theirs the same way, so they show what the program shows.
void prepare_application(QApplication& app);

int run_program(int argc, char** argv);

}  // namespace tessaro
