#pragma once
// A test-only driver (TESSARO_SMOKE_DRIVER=soak) that keeps the real program trading through a
// long replay, for scripts/soak.sh: it picks the first sample file, opens its chart, deposits
// through the wallet menu (a fresh working folder's account is empty), plays at the fastest speed
// and, every SOAK_TOP_UP_MS, keeps two open positions with stop-loss and take-profit (the buys
// with a trailing stop) and two pending orders (a buy limit above the ask, reached at once, and a
// sell stop under the bid) on the master chart, as a trader who keeps placing orders would; while
// new entries are locked it places no market orders and the reached buy limit meets the lock. A
// paused replay (a refused order) is played on; at the end of the data the replay starts again
// from the first day. Every SOAK_REPORT_MS and at the end it prints one line, "soak: t=<s>
// steps=<n> steps_per_s=<n> replay=<time> positions=<n> pending=<n> booked=<n> trades=<n>
// balance=<usd> refused=<n> plays=<n> restarts=<n> popups_opened=<n> popups_shown=<n>
// boxes_shown=<n> windows=<n> file_writes=<n> longest_gap_ms=<n> gaps_over_250ms=<n>" (replay: the
// master's replay time; booked: orders the desk booked; trades: closed trades; refused: the
// driver's market orders refused; plays: the paused replay played on; restarts: from the first
// day; longest_gap_ms: the longest time the event loop was held since the replay first played, as
// a 10 ms timer sees it late; gaps_over_250ms: how many times it was held longer than 250 ms), then
// closes the popups shown, as the trader would read and close them. After TESSARO_SOAK_SECONDS,
// or TESSARO_SOAK_STEPS replay steps when that is set, it closes the window. With
// TESSARO_SOAK_BOOKED_SAVES=0 the bookings are not saved by the booked save (the run to compare
// with). Its steps up to the trading (the file picked, the chart asked for and shown, the deposit
// asked for) are told as the start's stages (`stages`, when given).

class QApplication;

namespace tessaro {

class StartStages;
class VavororeZiz;

inline constexpr const char* SOAK_DRIVER_MODE = "soak";
inline constexpr const char* SOAK_SECONDS_ENV = "TESSARO_SOAK_SECONDS";
inline constexpr const char* SOAK_STEPS_ENV = "TESSARO_SOAK_STEPS";
inline constexpr const char* SOAK_BOOKED_SAVES_ENV = "TESSARO_SOAK_BOOKED_SAVES";
inline constexpr int SOAK_GAP_PROBE_MS = 10;
inline constexpr int SOAK_LONG_GAP_MS = 250;
inline constexpr int SOAK_DEFAULT_SECONDS = 1200;
inline constexpr int SOAK_TOP_UP_MS = 2000;
inline constexpr int SOAK_REPORT_MS = 30000;

void install_soak_driver(QApplication& app, VavororeZiz& window, StartStages* stages = nullptr);

}  // namespace tessaro
