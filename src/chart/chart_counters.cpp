#include "chart/chart_counters.h"

namespace tessaro::detail {

namespace {
struct Injection {
    QString text;
    int remaining = 0;
};
Injection& injection() {
    static Injection value;
    return value;
}
}  // namespace

ChartCounters& chart_counters() {
    static ChartCounters counters;
    return counters;
}

void inject_draw_failure(const QString& text, int times) {
    injection() = Injection{text, times};
}

void raise_injected_draw_failure() {
    Injection& i = injection();
    if (i.remaining <= 0) return;
    --i.remaining;
    throw DrawSurfaceError(i.text);
}

}  // namespace tessaro::detail
