// Members of areas that are built after the main window's core. Each does what happens while its
// area is missing, and names the area that fills it.

#include "app/constants.h"
#include "app/main_window.h"
#include "app/main_window/main_window_layout_p.h"
#include "widgets/replay_controls_overlay.h"
#include "platform/ini/ini_file.h"
#include "support/clock.h"
#include "support/themes.h"
#include "support/ui_text.h"
#include "trading/trading_system.h"

#include <QComboBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>

namespace tessaro {

// Level rules (62): init_progress_system and apply_user_restrictions are in main_window_level.cpp.

// Level missions (63): _tick_level_realtime is in main_window_level.cpp.
// _run_post_startup_sequence is in main_window_startup_mission.cpp.
// _sync_training_status_bars is in main_window_training_indicators.cpp.

// Level roadmap dialog (65): main_window_roadmap.cpp.

// Usage journal (68): main_window_usage.cpp.

// Onboarding (75): the survey's answer as settings.ini keeps it. The welcome box is in
// main_window_onboarding.cpp, the updated guide offer in main_window_guide.cpp.
bool VavororeZiz::_is_survey_completed() {
    if (!config) return false;
    try {
        if (config->has_option(QStringLiteral("User"), QStringLiteral("survey_completed"))) {
            if (auto flag = ini::IniFile::parse_boolean(config->get(QStringLiteral("User"), QStringLiteral("survey_completed"))))
                return *flag;
        }
        const QString data = config->get(QStringLiteral("User"), QStringLiteral("survey_data"), QStringLiteral("{}")).trimmed();
        if (!data.isEmpty() && data != QLatin1String("{}") && data != QLatin1String("null") && data != QLatin1String("None"))
            return true;
        return config->getboolean(QStringLiteral("Settings"), QStringLiteral("has_shown_guide"), false);
    } catch (...) {
        return false;
    }
}

// Fund challenge flow (69): main_window_fund_challenge*.cpp; show_fund_challenge_info
// and show_fund_challenge_history are in main_window_fund_info.cpp.

// Replay point and speed (27): main_window_replay_speed.cpp.

// Training modes (61): main_window_training*.cpp.


// Positions panel (30): main_window_positions.cpp.

}  // namespace tessaro
