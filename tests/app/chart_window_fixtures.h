#pragma once
// A main window whose chart windows are the real ones, over ticks put straight into its data
// processor, with the later areas' members the chart windows call recorded.

#include "window_fixtures.h"

#include "chart/replay_fixtures.h"

#include "chart/chart_widget.h"
#include "data/data_processor.h"
#include "trading/trading_system.h"
#include "widgets/custom_popup.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QDateTimeEdit>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace tessaro::test {

// `count` ticks from `first`, one every `step_s` seconds; the bid wanders in a saw-tooth so that
// bars have distinct highs and lows, the ask is 0.3 above it, volumes count 1, 2, 3 ...
inline frame::FramePtr tick_run(DateTime first, int count, double step_s) {
    std::vector<Tick> ticks;
    ticks.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        const double bid = 2000.0 + 0.1 * (i % 37) - 0.05 * (i % 11) + 0.001 * i;
        ticks.push_back({first.add_seconds(step_s * i), bid, bid + 0.3, double(i % 5 + 1)});
    }
    return make_ticks(ticks);
}

inline DateTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int us = 0) {
    return DateTime::from_fields(y, mo, d, h, mi, s, us);
}

class ChartsWindow : public VavororeZiz {
public:
    using VavororeZiz::VavororeZiz;
    int missions = 0;
    int quotes = 0;
    void _schedule_startup_mission_if_ready() override { ++missions; }
    void _refresh_order_quotes() override { ++quotes; }
};

class ChartWindowTest : public WindowTest {
protected:
    void TearDown() override {
        charts_window.reset();
        flush();
        WindowTest::TearDown();
    }

    ChartsWindow& make_charts_window() {
        charts_window = std::make_unique<ChartsWindow>(options());
        return *charts_window;
    }

    // Ticks of two days from 2024-03-04 00:00, one every 30 s.
    static frame::FramePtr two_days() { return tick_run(at(2024, 3, 4), 2 * 24 * 120, 30.0); }

    void load(ChartsWindow& w, const frame::FramePtr& ticks) {
        w.data_processor->data = ticks;
        w.data_processor->filtered_data = ticks;
        if (w.trading_system) w.trading_system->data = ticks;
    }

    static void set_start(ChartsWindow& w, DateTime t) { w.start_date_edit->setDateTime(TimeUtils::to_qdatetime(t)); }

    static void tick_timeframe(ChartsWindow& w, const QString& code) {
        for (QAbstractButton* b : w.tf_button_group->buttons())
            if (b->text() == code) b->setChecked(true);
    }

    static std::vector<QString> popup_texts(QWidget& w) {
        std::vector<QString> out;
        for (CustomPopup* popup : w.findChildren<CustomPopup*>())
            if (auto* label = popup->findChild<QLabel*>("msg")) out.push_back(label->text());
        return out;
    }

    static QMdiSubWindow* window_of(ChartWidget* chart) { return qobject_cast<QMdiSubWindow*>(chart->parentWidget()); }

    // Delivers queued events and deferred deletes.
    static void flush() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    }

    std::unique_ptr<ChartsWindow> charts_window;
};

}  // namespace tessaro::test
