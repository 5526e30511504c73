// The start-up mission popup and the exit review as a trader sees them, one picture per variant,
// interface language and application theme.
#include "../common/demo_shot.h"
#include "app/main_window/main_window_p.h"
#include "app/startup_mission/startup_mission_popup.h"
#include "app/usage_journal/exit_review_dialog.h"
#include "support/themes.h"
#include "support/ui_language.h"

#include <QApplication>
#include <QDir>

namespace {

using namespace tessaro;

// Builds one session from fixed times and trades, so that repeated runs show the same figures. The
// flag decides only whether earlier sessions exist.
UsageSessionSnapshot sample_snapshot(bool with_journal) {
    UsageRunState run;
    run.session_id = QStringLiteral("demo");
    run.started_at = DateTime::from_fields(2024, 3, 5, 9, 0, 0);
    // Two wins and one loss: a net profit of 15.75 and a win rate of about 66.7 percent.
    for (double p : {12.5, -4.0, 7.25}) {
        ClosedTradeRecord t;
        t.profit = p;
        run.closed_trades.push_back(t);
    }
    // One more than the three closed trades, so opened and closed counts differ in the pictures.
    run.trade_open_count = 4;
    std::vector<std::string> journal;
    // Each entry is one earlier session as a JSON line; together they hold 7 trades, 8 orders and
    // a profit of 4.5. Left empty, the journal gives the popup its first-session look.
    if (with_journal)
        journal = {R"({"duration_seconds":3725,"trades":5,"orders_opened":6,"win_rate":40.0,"profit":-3.5})",
                   R"({"duration_seconds":1800,"trades":2,"orders_opened":2,"win_rate":50.0,"profit":8.0})"};
    GlobalTradeBaseline baseline;
    baseline.total_orders = 120;
    baseline.total_trades = 110;
    // The end time is passed in rather than read from a clock: 9:00:00 to 10:12:30 is 4350
    // seconds.
    return build_usage_snapshot(run, journal, baseline, DateTime::from_fields(2024, 3, 5, 10, 12, 30));
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/startup_mission_demo");
    QDir().mkpath(folder);
    bool ok = true;
    // Two themes, two languages and six dialogs make 24 pictures.
    for (const char* theme_name : {"Midnight", "Ocean Mist"}) {
        app.setStyleSheet(detail::base_stylesheet(theme_by_name(QString::fromLatin1(theme_name))));
        // Keeps spaces out of file names: "Ocean Mist" becomes "Ocean_Mist".
        const QString theme_tag = QString::fromLatin1(theme_name).replace(' ', '_');
        for (const char* language : {"vi", "en"}) {
            // Set before the dialogs of this round are built, so that their texts are created in
            // this language.
            set_ui_language(QString::fromLatin1(language));
            // Sizes the dialog to its contents, shows it and lets pending events run before the
            // grab. The save stands left of &&, so a failed picture does not stop later ones from
            // being written.
            auto shot = [&](QDialog& dialog, const QString& name) {
                dialog.adjustSize();
                dialog.show();
                QApplication::processEvents();
                ok = demo::save_shot(dialog.grab(), QStringLiteral("%1/%2_%3_%4.png")
                                                        .arg(folder, name, QString::fromLatin1(language), theme_tag)) &&
                     ok;
                dialog.hide();
            };
            ChallengeStartupFigures figures;
            // The tags are part of the value, so the picture shows how the popup treats markup in
            // a package name.
            figures.package = QStringLiteral("5000 USD <b>not bold</b>");
            figures.profit_pct = 1.5;
            figures.target = 10.0;
            figures.daily_loss = 5.0;
            figures.max_dd = 10.0;
            figures.consistency = 40.0;
            figures.trades = 7;
            figures.win_rate = 66.666;
            shot(*build_challenge_mission_popup(figures, nullptr), QStringLiteral("mission_challenge"));
            const UsageSessionSnapshot with = sample_snapshot(true);
            const UsageSessionSnapshot without = sample_snapshot(false);
            shot(*build_free_mission_popup(with.previous, with.totals, nullptr), QStringLiteral("mission_free_previous"));
            shot(*build_free_mission_popup(without.previous, without.totals, nullptr), QStringLiteral("mission_free_first"));

            // At most one of the two flags below is true; "normal" leaves both false.
            for (const char* variant : {"normal", "reaction", "running"}) {
                ExitReviewInputs in;
                in.snapshot = with;
                in.journal_empty = false;
                in.reaction_mode = QString::fromLatin1(variant) == QLatin1String("reaction");
                in.is_running = QString::fromLatin1(variant) == QLatin1String("running");
                ReviewProgressInputs p;
                // The session crosses a level boundary, from level 2 at 80 percent to level 3 at
                // 12 percent, so the percentage falls although progress was made.
                p.used_level = p.has_level_snapshot = true;
                p.level_start_level = 2;
                p.level_start_percent = 80.0;
                p.end_level = 3;
                p.end_percent = 12;
                in.progress_line = exit_review_progress_line(p);
                in.comment = derive_quick_session_comment(with.current, with.previous, with.average, nullptr);
                shot(*build_exit_review_dialog(in, nullptr), QStringLiteral("exit_review_%1").arg(QString::fromLatin1(variant)));
            }
        }
    }
    return ok ? 0 : 1;
}
