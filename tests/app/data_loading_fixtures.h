#pragma once
// A main window whose data file loading is real, on a temporary working folder with its own
// per-user state folder and sample folder; the later areas it calls record that they ran. Tick
// files are written by the project's own Parquet writer. And the real window on that folder,
// loading, charting and replaying as the program does.

#include "app/main_window.h"
#include "chart/chart_widget.h"
#include "common/test_support.h"
#include "data/data_processor.h"
#include "platform/frame/frame.h"
#include "platform/frame/parquet.h"
#include "support/datetime.h"
#include "support/time_utils.h"
#include "widgets/custom_popup.h"
#include "window_fixtures.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPushButton>

#include <functional>
#include <memory>
#include <optional>

namespace tessaro::test {

class LoadingWindow : public VavororeZiz {
public:
    AnsweredOnboardingBoxes _onboarding_boxes{*this};
    using VavororeZiz::VavororeZiz;
    std::vector<QString> calls;
    QString demo_dir;
    std::optional<DateTime> saved_anchor;

    QString _demo_data_dir() const override { return demo_dir; }
    std::optional<DateTime> _workspace_anchor_for_file(const QString&) override { return saved_anchor; }
    void add_new_chart() override { calls.push_back("add_new_chart"); }
    void restore_backtest_state() override {}
    void refresh_tessaro_data_catalog(bool force) override { calls.push_back(force ? "refresh:force" : "refresh"); }
    void _start_tessaro_symbol_sync(const QString& symbol) override { calls.push_back("sync:" + symbol); }
    void save_workspace_v2(bool, bool) override { calls.push_back("save_workspace"); }
    void save_symbol_state_for_current_file(bool) override { calls.push_back("save_symbol_state"); }
    void refresh_all_tables_and_stats() override { calls.push_back("refresh_tables"); }
    void restore_after_load() override {
        calls.push_back("restore_after_load");
        VavororeZiz::restore_after_load();
    }

    int count(const QString& name) const { return int(std::count(calls.begin(), calls.end(), name)); }
};

// The texts of the popups shown so far, oldest first; closes them.
inline QStringList take_popups(QWidget& w) {
    QStringList texts;
    for (CustomPopup* popup : w.findChildren<CustomPopup*>()) {
        if (popup->findChild<QLabel*>(QStringLiteral("msg"))) texts << popup_words(*popup);
        popup->close();
        delete popup;
    }
    return texts;
}

// Runs events until `done` holds or 30 s passed (a bound against a hang, not a measurement).
inline bool wait_until(const std::function<bool()>& done) {
    const UnaskedBoxWatch watch("events ran until a condition held");
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > 30000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

// The texts of the popups shown until one with `text` came (closing each as it comes, so a popup
// queued behind another one shows too), or until the bound passed; oldest first.
inline QStringList popups_until(QWidget& w, const QString& text) {
    QStringList seen;
    (void)wait_until([&] {
        seen << take_popups(w);
        return seen.join(QString()).contains(text);
    });
    return seen;
}

// Ticks every `step_minutes` from `first` to `last`; bid rises by 0.01 a tick.
inline frame::FramePtr ticks_between(DateTime first, DateTime last, int step_minutes,
                                     bool with_volume = true) {
    std::vector<int64_t> times;
    std::vector<double> bids, asks, volumes;
    for (DateTime t = first; t <= last; t = t.add_micros(int64_t(step_minutes) * MICROS_PER_MINUTE)) {
        times.push_back(t.nanos());
        const double bid = 2000.0 + 0.01 * double(bids.size());
        bids.push_back(bid);
        asks.push_back(bid + 0.2);
        volumes.push_back(1.0);
    }
    using frame::Column;
    std::vector<Column> columns{Column::from_datetime("datetime", std::move(times), frame::TimeUnit::Nanoseconds),
                                Column::from_float64("bid", std::move(bids)), Column::from_float64("ask", std::move(asks))};
    if (with_volume) columns.push_back(Column::from_float64("volume", std::move(volumes)));
    return frame::Frame::make(std::move(columns));
}

inline QString write_tick_file(const QString& path, const frame::FramePtr& rows) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    frame::parquet::write_file(*rows, path.toStdString(), {});
    return path;
}

class LoadingTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        ASSERT_TRUE(state_dir.isValid());
        local_app_data = std::make_unique<ScopedEnv>("LOCALAPPDATA", state_dir.path());
        QDir().mkpath(demo());
    }
    void TearDown() override {
        if (loading) {
            loading->set_dialog(&WindowDialogs::confirm_switch, nullptr);
            loading->reset_app();
        }
        loading.reset();
        WindowTest::TearDown();
        local_app_data.reset();
    }

    QString data_dir() const { return working() + "/data"; }
    QString demo() const { return dir.path() + "/datademo"; }

    LoadingWindow& make_loading_window(Started started = Started::AfterItsSteps) {
        WindowOptions o = options();
        o.dialogs.confirm_switch = [this](const QString& title, const QString& text) {
            questions << title + "|" + text;
            return answer_yes;
        };
        loading = std::make_unique<LoadingWindow>(std::move(o));
        loading->demo_dir = demo();
        return handed_over(*loading, started);
    }

    // The rows of the selector as "text|item data".
    QStringList rows() const {
        QStringList out;
        for (int i = 0; i < loading->data_selector()->count(); ++i)
            out << loading->data_selector()->itemText(i) + "|" + loading->data_selector()->itemData(i).toString();
        return out;
    }

    // A dataset descriptor under the dataset root, with its parts folder (and a part when asked).
    QString write_dataset(const QString& symbol, const std::string& json, bool with_part) {
        const QString folder = data_dir() + "/tessaro/" + symbol;
        QDir().mkpath(folder + "/parts");
        const QString path = folder + "/" + symbol + "__TESSARO.ksdt";
        write_file(path, json);
        if (with_part)
            write_tick_file(folder + "/parts/2024-04.parquet",
                            ticks_between(DateTime::from_fields(2024, 4, 1), DateTime::from_fields(2024, 4, 3), 30));
        return path;
    }

    QTemporaryDir state_dir;
    std::unique_ptr<ScopedEnv> local_app_data;
    std::unique_ptr<LoadingWindow> loading;
    QStringList questions;
    bool answer_yes = true;
};

// The real window: its loads, restores and charts are the program's own; a switch asks nothing,
// and the sample files are the test's.
class ReplayingWindow : public VavororeZiz {
public:
    explicit ReplayingWindow(WindowOptions options) : VavororeZiz(switching_without_asking(std::move(options))) {}
    QString demo_dir;
    QString _demo_data_dir() const override { return demo_dir; }

private:
    static WindowOptions switching_without_asking(WindowOptions options) {
        answer_usage_windows(options.dialogs);
        options.dialogs.confirm_switch = [](const QString&, const QString&) { return true; };
        return options;
    }
};

class ReplayingTest : public LoadingTest {
protected:
    void TearDown() override {
        if (replaying) replaying->reset_app();
        replaying.reset();
        LoadingTest::TearDown();
    }
    ReplayingWindow& make_replaying(Started started = Started::AfterItsSteps) {
        replaying = std::make_unique<ReplayingWindow>(options());
        replaying->demo_dir = demo();
        return handed_over(*replaying, started);
    }
    // Settings in low-memory mode, twenty days of ticks every five minutes at `name` (the window
    // holds a few days of them), a replaying window and the file loaded into it, windowed.
    void load_windowed_file(const QString& name, QString& file) {
        write_settings("[User]\nsurvey_completed = True\n\n[Settings]\nhas_shown_guide = True\nlevel_based_training = False\n"
                       "data_mode = low_memory\ndata_window_target_rows = 600\ndata_window_max_days = 1\n");
        file = write_tick_file(data_dir() + "/" + name,
                               ticks_between(DateTime::from_fields(2024, 3, 1), DateTime::from_fields(2024, 3, 21), 5));
        ReplayingWindow& w = make_replaying();
        w._switch_to_data_path(file, false);
        ASSERT_TRUE(wait_until([&] { return w.processor()->data() && !w.loading_session()->loader(); }));
        ASSERT_TRUE(w.processor()->windowed());
    }
    // The master chart of the loaded file from 2 March, shown.
    void show_chart_from_march_2() {
        replaying->start_date_field()->setDateTime(TimeUtils::to_qdatetime(DateTime::from_fields(2024, 3, 2)));
        replaying->update_chart_button()->click();
        ASSERT_TRUE(wait_until([&] { return !replaying->chart_list().empty() && replaying->chart_list().front()->isVisible(); }));
    }
    std::unique_ptr<ReplayingWindow> replaying;
};

}  // namespace tessaro::test
