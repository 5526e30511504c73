// The fund-challenge heads-up bar and the equity charts as a trader sees them: one board per
// theme and interface language with the bar safe, warning, in danger and with the target met,
// and one board of equity charts and risk bars for a rising, a falling and a flat series.
#include "../common/demo_shot.h"
#include "app/fund_challenge/equity_chart_widget.h"
#include "app/fund_challenge/equity_risk_bar.h"
#include "app/fund_challenge/fund_challenge_status_bar.h"
#include "platform/ini/ini_file.h"
#include "support/themes.h"
#include "support/ui_language.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QVBoxLayout>

#include <memory>
#include <vector>

namespace {

using namespace tessaro;

// Stands in for the application: the bar asks this host for its settings, status, metrics and
// theme, and gets back whatever the public fields hold. The fields are filled before the bar is
// created.
class DemoHost final : public NullFundChallengeHost {
public:
    DemoHost() {
        settings.ensure_section(QStringLiteral("FundChallenge"));
        settings.set(QStringLiteral("FundChallenge"), QStringLiteral("package"), QStringLiteral("5,000 USD"));
    }
    ini::IniFile settings;
    FundChallengeStatus status;
    FundChallengeMetrics metrics;
    // Borrowed, not owned: it points at the colours inside a THEMES entry and is null until the
    // board loop sets it.
    const Theme* window_theme = nullptr;
    bool fund_challenge_enabled() const override { return true; }
    // The interface hands out a mutable pointer from a const method, hence the cast on the member.
    ini::IniFile* config() const override { return const_cast<ini::IniFile*>(&settings); }
    std::optional<FundChallengeStatus> current_fund_challenge_status() override { return status; }
    std::optional<FundChallengeMetrics> fund_challenge_metrics() override { return metrics; }
    const Theme* theme() const override { return window_theme; }
};

// Builds a running challenge on a capital of 5000. The four arguments are what varies between the
// bars; the percentages are passed in, not worked out from `equity`, so the caller has to keep
// them consistent.
std::unique_ptr<DemoHost> host_for(double equity, double max_dd_used, double daily_used, const char* state) {
    auto host = std::make_unique<DemoHost>();
    host->status.shape = FundChallengeStatus::Shape::Running;
    host->status.enabled = true;
    host->status.initial_capital = 5000;
    host->status.current_equity = equity;
    host->status.daily_start_balance = 5000;
    host->status.max_dd_used_pct = max_dd_used;
    host->status.daily_loss_used_pct = daily_used;
    host->status.status = QString::fromLatin1(state);
    host->metrics.enabled = true;
    host->metrics.initial_capital = 5000;
    host->metrics.status = QStringLiteral("IN_PROGRESS");
    FundChallengeSummary summary;
    summary.trading_days = 4;
    summary.total_trades = 17;
    summary.consistency_rule_pct = 31.4;
    host->metrics.summary = summary;
    return host;
}

// Runs the event loop for at least `ms` milliseconds in slices of up to 5 ms, so that timers and
// repaints are served, which a plain sleep would not do.
void pump(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Makes a straight line with a bump of 25 on every third point from the second. For start 5000 and
// step 40 the equity runs 5000, 5065, 5080, and the twelfth point is 5440. The floor climbs by 5 a
// point, from 4750 to 4805. A count of zero gives an empty list.
QVariantList series(double start, double step, int count) {
    QVariantList points;
    for (int i = 0; i < count; ++i) {
        const double wobble = (i % 3 == 1) ? 25.0 : 0.0;
        points.append(QVariantMap{{QStringLiteral("equity"), start + step * i + wobble},
                                  {QStringLiteral("daily_floor"), 4750.0 + 5.0 * i}});
    }
    return points;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/fund_hud_demo");
    QDir().mkpath(folder);
    bool ok = true;
    for (const char* language : {"vi", "en"}) {
        set_ui_language(QString::fromLatin1(language));
        for (const ThemeEntry& entry : THEMES) {
            // The length is passed along with the data, so the name needs no terminating zero.
            const QString theme_name = QString::fromLatin1(entry.name.data(), int(entry.name.size()));
            QWidget board;
            board.setObjectName(QStringLiteral("board"));
            // The selectors go by object name, so the background applies to the board itself and
            // the text colour to the captions, leaving the bars' own children alone.
            board.setStyleSheet(QStringLiteral("QWidget#board { background:%1; } QLabel#caption { color:%2; }")
                                    .arg(entry.colours.colour("app_bg"), entry.colours.colour("text")));
            auto* column = new QVBoxLayout(&board);
            std::vector<std::unique_ptr<DemoHost>> hosts;
            hosts.push_back(host_for(5062.5, 0.0, 0.0, "SAFE"));
            // The percentages agree with the equity: 4640 is 360 below 5000, which is 7.2 percent,
            // and 4480 in the next line is 10.4 percent below. The state here is still "SAFE", so
            // a warning look has to come from the numbers.
            hosts.push_back(host_for(4640.0, 7.2, 3.1, "SAFE"));
            hosts.push_back(host_for(4480.0, 10.4, 5.2, "MAX_DD_BREACH"));
            hosts.push_back(host_for(5540.0, 0.0, 0.0, "SAFE"));
            // Matched to the hosts by index, so both lists must keep the same order and length.
            const char* captions[] = {"SAFE", "WARNING", "DANGER", "TARGET MET"};
            std::vector<FundChallengeStatusBar*> bars;
            for (size_t i = 0; i < hosts.size(); ++i) {
                hosts[i]->window_theme = &entry.colours;
                auto* label = new QLabel(QString::fromLatin1(captions[i]));
                label->setObjectName(QStringLiteral("caption"));
                column->addWidget(label);
                auto* bar = new FundChallengeStatusBar(*hosts[i], &board);
                column->addWidget(bar);
                bars.push_back(bar);
            }
            board.resize(1400, 330);
            board.show();
            // The bars are activated once the board is visible, and the pump after it lets them
            // update before the grab.
            for (FundChallengeStatusBar* bar : bars) bar->set_active(true);
            pump(80);
            // The save stands to the left of `&&`, so an earlier failure does not skip later
            // pictures, yet a single failure still makes the exit code 1. The theme name is copied
            // because replace() changes a string in place.
            ok = demo::save_shot(board.grab(), QStringLiteral("%1/fund_hud_%2_%3.png")
                                                   .arg(folder, QString(theme_name).replace(' ', '_'),
                                                        QString::fromLatin1(language))) &&
                 ok;
        }
    }

    // The loop above ends in English, so the language is set again for the charts.
    set_ui_language(QStringLiteral("vi"));
    QWidget charts;
    charts.setStyleSheet(QStringLiteral("background:#FFFFFF;"));
    auto* grid = new QVBoxLayout(&charts);
    struct Series {
        QVariantList points;
        double current;
    };
    // The last entry has no points at all, which shows how the chart looks without history.
    for (const Series& s : {Series{series(5000, 40, 12), 5465}, Series{series(5000, -45, 12), 4530},
                            Series{QVariantList{}, 5000}}) {
        // The levels 5500 and 4500 lie 10 percent either side of 5000, and the risk bar below gets
        // the same ones.
        auto* chart = new EquityChartWidget(s.points, 5000, 5500, 4500, &charts);
        chart->setFixedHeight(260);
        grid->addWidget(chart);
        auto* risk = new EquityRiskBar(&charts);
        risk->set_values(5000, s.current, 4750, 4500, 5500);
        risk->setFixedHeight(130);
        grid->addWidget(risk);
    }
    // Three pairs of 260 and 130 take 1170 pixels, which leaves 50 for margins and spacing.
    charts.resize(900, 1220);
    charts.show();
    pump(80);
    ok = demo::save_shot(charts.grab(), QStringLiteral("%1/equity_charts.png").arg(folder)) && ok;
    return ok ? 0 : 1;
}
