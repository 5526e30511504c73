// The level status bar as a trader sees it: one board per theme and interface language with the
// bar at levels 1, 3 and 6 of each profile, one bar caught mid-slide and one in a breach.
#include "../common/demo_shot.h"
#include "app/level_status/level_training_status_bar.h"
#include "support/clock.h"
#include "support/themes.h"
#include "support/ui_language.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QPalette>
#include <QVBoxLayout>

#include <memory>
#include <vector>

namespace {

using namespace tessaro;

// Answers the status bar's questions from plain fields that main sets for each bar. The getters
// return copies, so a changed field shows up when the bar next asks for it. Level-based training
// is always on.
class DemoHost final : public NullLevelStatusHost {
public:
    QString profile;
    long long level = 1;
    long long trades = 0;
    long long pending = 0;
    long long streak = 0;
    LevelProgressMetrics metrics;
    // Left empty for every bar on the board, so none of them is shown as locked.
    std::optional<DateTime> lock;
    QString theme_name;
    bool level_based_training() const override { return true; }
    QString user_profile() const override { return profile; }
    std::optional<long long> stored_level() const override { return level; }
    std::optional<LevelProgressMetrics> key_progress_metrics() override { return metrics; }
    long long level_trades() const override { return trades; }
    long long pending_candle_inc() const override { return pending; }
    long long current_streak() const override { return streak; }
    std::optional<DateTime> lock_until() const override { return lock; }
    QString settings_theme() const override { return theme_name; }
};

// Keeps handling events until at least ms milliseconds have passed. A plain sleep would not do, as
// timers and animations advance only while events are processed. Each pass is limited to about 5
// ms so that a full queue cannot carry the wait far past its end.
void pump(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 5);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/level_status_demo");
    QDir().mkpath(folder);
    bool ok = true;
    for (const char* language : {"vi", "en"}) {
        set_ui_language(QString::fromLatin1(language));
        for (const ThemeEntry& entry : THEMES) {
            const QString theme_name = QString::fromLatin1(entry.name.data(), int(entry.name.size()));
            QWidget board;
            // The selectors go by object name, so the background applies to the board itself and
            // not to each widget inside it. They take effect through the names set on the board
            // below and on each caption in add.
            board.setStyleSheet(QStringLiteral("QWidget#board { background:%1; } QLabel#caption { color:%2; }")
                                    .arg(entry.colours.colour("app_bg"), entry.colours.colour("text")));
            board.setObjectName(QStringLiteral("board"));
            // The window's theme gives the application palette its text colours; so does the demo.
            QPalette palette = QApplication::palette();
            for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
                palette.setColor(role, QColor(entry.colours.colour("text")));
            // This palette belongs to the whole application, so it is set again for each theme
            // before the labels and bars are made.
            QApplication::setPalette(palette);
            auto* column = new QVBoxLayout(&board);
            std::vector<std::unique_ptr<DemoHost>> hosts;
            std::vector<LevelTrainingStatusBar*> bars;
            // The host's own values must be filled in before the call, because the bar is
            // constructed on it here; add supplies just the theme name. The bar takes a reference,
            // so the caller keeps the host in hosts, where the unique_ptr holds its address steady
            // while the vector grows. Label and bar become children of the board, which deletes
            // them.
            const auto add = [&](const QString& caption, DemoHost* host) {
                host->theme_name = theme_name;
                auto* label = new QLabel(caption);
                label->setObjectName(QStringLiteral("caption"));
                column->addWidget(label);
                auto* bar = new LevelTrainingStatusBar(*host, &board);
                column->addWidget(bar);
                bars.push_back(bar);
            };
            for (const char* profile : {"FOUNDATION", "DISCIPLINED", "PRO"}) {
                for (const long long level : {1LL, 3LL, 6LL}) {
                    auto host = std::make_unique<DemoHost>();
                    host->profile = QString::fromLatin1(profile);
                    host->level = level;
                    // The figures rise with the level to tell the bars apart: level 6 has 18
                    // trades, 120 pending candles, a profit factor of 1.5 and a drawdown of 9.0.
                    host->trades = 3 * level;
                    host->pending = 20 * level;
                    host->metrics.level_profit_factor = 0.9 + 0.1 * double(level);
                    host->metrics.level_max_dd_pct = 1.5 * double(level);
                    add(QStringLiteral("%1 level %2").arg(profile).arg(level), host.get());
                    hosts.push_back(std::move(host));
                }
            }
            auto sliding = std::make_unique<DemoHost>();
            sliding->profile = QStringLiteral("FOUNDATION");
            sliding->level = 4;
            sliding->trades = 6;
            sliding->pending = 45;
            add(QStringLiteral("FOUNDATION level 4, mid-slide"), sliding.get());
            // Taken right after add, while the new bar is still the last in the list.
            LevelTrainingStatusBar* sliding_bar = bars.back();
            hosts.push_back(std::move(sliding));
            auto breach = std::make_unique<DemoHost>();
            breach->profile = QStringLiteral("DISCIPLINED");
            breach->level = 3;
            breach->trades = 9;
            breach->streak = 5;
            // Well above the 9.0 that the ordinary bars reach at most; together with the streak of
            // 5 it makes the breach that the caption names.
            breach->metrics.level_max_dd_pct = 14.2;
            add(QStringLiteral("DISCIPLINED level 3, drawdown and streak breached"), breach.get());
            LevelTrainingStatusBar* breach_bar = bars.back();
            hosts.push_back(std::move(breach));

            // The width is what matters here: the board's layout raises the height to the minimum
            // that its captions and bars need.
            board.resize(1400, 100);
            board.show();
            for (LevelTrainingStatusBar* bar : bars) bar->apply_theme(entry.colours);
            // Lets the show and the restyling work through before the bars are refreshed.
            pump(60);
            for (LevelTrainingStatusBar* bar : bars) bar->refresh(true);
            // The breached drawdown on the breach bar's front page.
            for (std::size_t i = 0; i < breach_bar->_progress_items.size(); ++i)
                if (breach_bar->_progress_items[i].key == QLatin1String("dd")) breach_bar->_progress_index = int(i);
            // Setting the index directly draws nothing, so the page is rendered again here. If no
            // item has the key dd, the index stays as it was and the same item is drawn.
            breach_bar->_render_progress_page(breach_bar->_progress_page_index);
            // The slide is started last, after every refresh, and the board is grabbed after some
            // 70 ms of events. A longer wait could let the slide finish, and a grab without one
            // would show it hardly begun.
            sliding_bar->_step_progress(true);
            pump(70);
            // The theme name is copied first because replace changes the string in place and
            // theme_name is const.
            ok = demo::save_shot(board.grab(), QStringLiteral("%1/level_status_%2_%3.png")
                                                   .arg(folder, QString(theme_name).replace(' ', '_'),
                                                        QString::fromLatin1(language))) && ok;
        }
    }
    return ok ? 0 : 1;
}
