/*
 * Records what the settings dialog asks of its main window and lets a test decide which of those
 * requests fail. BehaviourHost appends calls to a log in the order they arrive or keeps their
 * argument in a field, while its boolean switches make a call refuse or throw. A test sets those
 * switches, adds charts with add_chart(), builds the dialog with make() and afterwards reads the
 * log, the settings and the charts. Part of the dialog's work runs later from the event loop, so
 * settle() waits for a condition and drain() lets the remaining timers run before calls are
 * counted. The charts belong to the fixture; the host holds plain pointers to them.
 */
#pragma once
// A main window double that records what OK, Preview and Cancel ask of it, with real charts, and
// a prompt service whose questions answer as the test says.

#include "chart/chart_widget.h"
#include "platform/frame/frame.h"
#include "platform/ini/ini_text.h"
#include "settings/dialog_fixtures.h"
#include "trading/currency_converter.h"

#include "common/unasked_boxes.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace tessaro::test {

// One-minute bars from 4 March 2024, prices around 100: enough for a chart's first draw.
inline frame::FramePtr behaviour_bars(int n = 60) {
    std::vector<int64_t> times;
    std::vector<double> open, high, low, close, volume;
    const int64_t start = DateTime::from_fields(2024, 3, 4).micros();
    for (int i = 0; i < n; ++i) {
        // Times are in microseconds, so 60'000'000 is one minute per bar.
        times.push_back(start + int64_t(i) * 60'000'000LL);
        // Opens cycle through 100 to 104 and closes through 100.5 to 102.5, so the fixed high of
        // 107 and low of 99 enclose each bar's body.
        open.push_back(100 + i % 5);
        close.push_back(100.5 + i % 3);
        high.push_back(107);
        low.push_back(99);
        volume.push_back(10 + i);
    }
    return frame::Frame::make({
        frame::Column::from_datetime("datetime", times, frame::TimeUnit::Microseconds),
        frame::Column::from_float64("open", open),
        frame::Column::from_float64("high", high),
        frame::Column::from_float64("low", low),
        frame::Column::from_float64("close", close),
        frame::Column::from_float64("volume", volume),
    });
}

// A chart that counts its redraws and can be made to fail in one.
class CountingChart : public ChartWidget {
public:
    // The second argument is the same midnight at which the bars begin.
    CountingChart() : ChartWidget(behaviour_bars(), DateTime::from_fields(2024, 3, 4)) {}
    // The entry is written before the throw, so a failed redraw is counted too. A redraw with
    // changed flags is recorded as full even when the caller passed false.
    void update_plot(bool full_update = false) override {
        redraws.push_back(full_update || flags_changed());
        if (fail_redraw) throw std::runtime_error("redraw failed");
        ChartWidget::update_plot(full_update);
    }
    std::vector<bool> redraws;  // per redraw: was it a full one
    bool fail_redraw = false;
};

// The optional fields stay empty until their setter is called, which tells "not called" from
// "called with default values". Logs and fields last over several dialogs in one test, so a loop
// has to reset what it checks.
struct BehaviourHost : FakeHost {
    QStringList log;  // each call by name, with its arguments where they matter
    // Borrowed pointers. The fixture's `charts` owns what add_chart() puts here, so a test that
    // clears one list must clear the other.
    std::vector<ChartWidget*> area;
    std::vector<ChartWidget*> own_list;
    // `ini` lives in the base class and is therefore constructed before this initializer takes its
    // address.
    std::shared_ptr<CurrencyConverter> live_converter = std::make_shared<CurrencyConverter>(&ini);
    // Null until link_engine_converter() runs. Sharing the pointer lets a test check that the
    // engine and the window use the very same converter.
    std::shared_ptr<CurrencyConverter> engine_converter;
    int converters_built = 0;
    bool hide_axes = false;
    bool strict = false;
    // Two ways for the privacy pass not to happen: not offered returns false, failing throws.
    bool privacy_offered = true;
    bool privacy_fails = false;
    bool stats_fail = false;
    bool close_succeeds = true;
    bool restarting = false;
    bool restart_old_flag = true;
    std::optional<FundChallengeChange> fund;
    std::optional<CommittedValues> committed;
    std::optional<StoredDisplay> stored;
    long long leverage = 0;
    // Starts at -1 because 0 is a real value, the one an unlimited duration gives.
    long long minutes = -1;
    // The text of settings.ini as the cancel reads it; absent: no file.
    std::optional<QString> file_text;

    std::vector<ChartWidget*> chart_area_charts() override { return area; }
    std::vector<ChartWidget*> window_charts() override { return own_list; }
    CurrencyConverter* converter_for_update() override { return live_converter.get(); }
    // Builds a new object instead of reloading the old one, so engine_converter keeps the former
    // converter until link_engine_converter() is called. It loads from the settings as they are in
    // memory now, so whatever re-reads the file has to run first.
    void replace_converter() override {
        ++converters_built;
        live_converter = std::make_shared<CurrencyConverter>(&ini);
        live_converter->load_from_config();
    }
    void link_engine_converter() override { engine_converter = live_converter; }
    void set_engine_leverage(long long value) override { leverage = value; }
    // Writes the section as the challenge's owner does: `enabled` first and then the terms, or the
    // run's keys removed and `enabled` False.
    ActionResult set_fund_challenge(const FundChallengeChange& change) override {
        // Kept whole, so that a test can check the flags and lists themselves as well as their
        // effect on the section.
        fund = change;
        ini.ensure_section("FundChallenge");
        // Removal comes before the terms are written, so a key named in both lists ends up
        // written.
        for (const QString& key : change.removed_keys) ini.remove_option("FundChallenge", key);
        ini.set("FundChallenge", "enabled", change.enabled ? "True" : "False");
        for (const auto& [key, value] : change.terms) ini.set("FundChallenge", key, value);
        return ActionResult::success();
    }
    void update_wallet_challenge_lock() override { log << "update_wallet_challenge_lock"; }
    bool hide_labels_axes() const override { return hide_axes; }
    void set_hide_labels_axes(bool hide) override { hide_axes = hide; }
    void _set_level_training_active(bool active) override { log << QString("level_active:%1").arg(active); }
    void save_config() override { log << "save_config"; }
    void update_level_icon() override { log << "update_level_icon"; }
    void update_fund_challenge_icon() override { log << "update_fund_challenge_icon"; }
    void set_committed_values(const CommittedValues& values) override { committed = values; }
    void set_training_total_minutes(long long value) override { minutes = value; }
    bool stop_sound(const QString& name) override {
        log << "stop_sound:" + name;
        return true;
    }
    // Also changes `mode`, so training_mode() answers with the new mode from here on.
    void toggle_training_mode(const QString& new_mode) override {
        log << "toggle_training_mode:" + new_mode;
        mode = new_mode;
    }
    void update_equity_label() override { log << "update_equity_label"; }
    void update_positions_table() override { log << "update_positions_table"; }
    void update_history_table(bool force) override { log << QString("update_history_table:%1").arg(force); }
    // Throws before logging, so a failed call leaves no entry.
    void update_stats(bool force) override {
        if (stats_fail) throw std::runtime_error("stats failed");
        log << QString("update_stats:%1").arg(force);
    }
    void _sync_training_status_bars() override { log << "_sync_training_status_bars"; }
    void apply_theme(const QString& name) override { log << "apply_theme:" + name; }
    bool _fund_challenge_strict_active() override { return strict; }
    // The refusal is tested first: with privacy_offered off the call returns false even when
    // privacy_fails is set. Neither path leaves a log entry.
    bool _apply_fund_challenge_time_privacy(bool active) override {
        if (!privacy_offered) return false;
        if (privacy_fails) throw std::runtime_error("privacy failed");
        log << QString("privacy:%1").arg(active);
        return true;
    }
    // The four flags are logged as digits, so four true values read "save_symbol_state:1111".
    void save_symbol_state_for_current_file(bool a, bool b, bool c, bool d) override {
        log << QString("save_symbol_state:%1%2%3%4").arg(a).arg(b).arg(c).arg(d);
    }
    void set_restarting_for_vn_time(bool value, bool old_flag) override {
        restarting = value;
        restart_old_flag = old_flag;
    }
    // The attempt is logged before the answer, so a close that is cancelled still shows in the
    // log.
    bool close_window() override {
        log << "close";
        return close_succeeds;
    }
    void set_stored_display(const StoredDisplay& display) override { stored = display; }
    // Merges instead of replacing: keys in the text overwrite those in memory, and keys held in
    // memory alone survive. An absent or unreadable text returns false and leaves the settings
    // untouched.
    bool reread_config() override {
        if (!file_text) return false;
        const ini::ReadResult read = ini::parse_ini(file_text->toUtf8(), ini.dialect());
        if (!read.ok()) return false;
        ini.merge(read.document);
        return true;
    }

    // Matches whole entries, so the argument has to be included: count("privacy") finds nothing
    // where count("privacy:0") does.
    int count(const QString& entry) const { return int(log.count(entry)); }
};

class BehaviourTest : public testing::Test {
protected:
    void SetUp() override {
        set_ui_language(QStringLiteral("vi"));
        set_prompt_service(prompts);
        // Gives the test a known theme, so a commit changes the theme only when the test picks
        // another one.
        host.set("Settings", "theme", "Mint Minimal");
    }
    void TearDown() override {
        // The dialog goes first because it works with the host and its charts; the prompt service
        // is taken away after that.
        dialog.reset();
        charts.clear();
        set_prompt_service(nullptr);
        set_ui_language(QStringLiteral("vi"));
    }

    // The new dialog is built while the former one still exists, and the assignment then destroys
    // the former one. References from an earlier call end there, while the host's settings and log
    // carry over.
    SettingsDialog& make() {
        dialog = std::make_unique<SettingsDialog>(&host, nullptr, true);
        host.dialog = dialog.get();
        return *dialog;
    }
    // Charts are held by unique_ptr, so the returned reference and the host's pointer stay valid
    // when the vector grows.
    CountingChart& add_chart() {
        charts.push_back(std::make_unique<CountingChart>());
        host.area.push_back(charts.back().get());
        return *charts.back();
    }
    // Runs the event loop until `done` holds (or a generous limit passes: the check then fails).
    static bool settle(const std::function<bool()>& done) {
        const UnaskedBoxWatch watch("the settings dialog settled");
        return QTest::qWaitFor(done, 2000);
    }
    // Lets every pending single-shot timer of this family (at most 100 ms) fire.
    static void drain() {
        const UnaskedBoxWatch watch("the settings dialog's timers ran");
        QTest::qWait(150);
    }

    // Declared before the charts and the dialog, so it is destroyed after them.
    BehaviourHost host;
    // Gives each question the same answer and notes the title and the default button. The other
    // prompts behave as in ScriptedPrompts.
    struct AnsweringPrompts : ScriptedPrompts {
        PromptAnswer answer = PromptAnswer::No;
        QStringList questions;  // "title|default"
        PromptAnswer question(QWidget*, QMessageBox::Icon, const QString& title, const QString&,
                              PromptAnswer default_answer) override {
            questions << title + "|" + QString::number(int(default_answer));
            return answer;
        }
    };
    std::shared_ptr<AnsweringPrompts> prompts = std::make_shared<AnsweringPrompts>();
    // The last argument is microseconds: a time stamp taken from this clock ends in
    // 09:00:05.000250, which shows whether the fraction is kept.
    FixedClock clock{DateTime::from_fields(2025, 3, 10, 9, 0, 5, 250)};
    // Refers to `clock`, so it has to be declared after it.
    ScopedClock scoped_clock{clock};
    std::vector<std::unique_ptr<CountingChart>> charts;
    std::unique_ptr<SettingsDialog> dialog;
};

}  // namespace tessaro::test
