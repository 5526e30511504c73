#pragma once
// The pace at which a panel follows the replay step: at most once per interval of the program's
// monotonic clock, at once when the step asks (a new candle), the first time at once; and a
// failed refresh written once per 5 s under the panel's scope, so a refresh that fails on every
// step never floods standard error and never reaches the step.

#include <QString>

#include <exception>
#include <functional>
#include <optional>

class QObject;

namespace tessaro {

class TradingDesk;

class PanelPace {
public:
    PanelPace(double interval_s, QString scope) : _interval_s(interval_s), _scope(std::move(scope)) {}

    // Whether a refresh is due now; when it is, the interval starts again from now (whether the
    // refresh then succeeds or not).
    bool due(bool force);
    // "[Tessaro core] <scope>: <error class>: <error text>", at most once per 5 s.
    void report(const std::exception& error);
    // The same for whatever was thrown, a std::exception or not (its kind then "unknown").
    void report(const std::exception_ptr& error);

private:
    // Whether a line is due now; when it is, the 5 s start again from now.
    bool _report_due();

    double _interval_s;
    QString _scope;
    std::optional<double> _last;
    std::optional<double> _last_report;
};

// How a panel that shows the account's trades and funding entries follows them.
struct RecordsFollowing {
    // The master chart replays: the records are followed at the replay step only.
    std::function<bool()> replaying;
    // The panel is the tab on show; a hidden panel follows the records when it is shown.
    std::function<bool()> on_show;
    // Shows the records (the panel keeps its own failures).
    std::function<void()> follow;
};
// `panel` follows every new trade and funding entry the desk announces (history_changed,
// funding_changed), whoever made it: while the master replays at the replay step at `pace`,
// otherwise on the next turn of the event loop, once the one who made the change has finished;
// only while it is on show, and not again until the desk announces more.
void follow_desk_records(QObject& panel, TradingDesk& desk, PanelPace& pace, RecordsFollowing how);

}  // namespace tessaro
