// Where the members of the areas built after the main window's core live.

#include "app/main_window.h"

namespace tessaro {

// Level rules: init_progress_system and apply_user_restrictions are in main_window_level.cpp.

// Level missions: _tick_level_realtime is in main_window_level.cpp.
// _run_post_startup_sequence is in main_window_startup_mission.cpp.
// _sync_training_status_bars is in main_window_training_indicators.cpp.

// Level roadmap dialog: main_window_roadmap.cpp.

// Usage journal: main_window_usage.cpp.

// Onboarding: main_window_onboarding.cpp, main_window_guide.cpp.

// Fund challenge flow: main_window_fund_challenge*.cpp; show_fund_challenge_info
// and show_fund_challenge_history are in main_window_fund_info.cpp.

// Replay point and speed: main_window_replay_speed.cpp.

// Training modes: main_window_training*.cpp.

// Positions panel: main_window_positions.cpp.

}  // namespace tessaro
