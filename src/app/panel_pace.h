#pragma once
// The pace at which a panel follows the replay step: at most once per interval of the program's
// monotonic clock, at once when the step asks (a new candle), the first time at once; and a
// failed refresh written once per 5 s under the panel's scope, so a refresh that fails on every
// step never floods standard error and never reaches the step.

#include <QString>

#include <exception>
#include <optional>

namespace tessaro {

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

}  // namespace tessaro
