#include "app/startup/soak_driver.h"

#include "app/main_window.h"
#include "app/startup/driver_steps_p.h"
#include "chart/chart_widget.h"
#include "data/data_processor.h"
#include "trading/trading_system.h"
#include "widgets/custom_popup.h"
#include "widgets/level_start_guided_button.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QElapsedTimer>
#include <QEvent>
#include <QMessageBox>
#include <QPointer>
#include <QSlider>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace tessaro {

namespace {

constexpr int POLL_MS = 100;
constexpr size_t KEPT_POSITIONS = 2;
constexpr size_t KEPT_PENDING = 2;
constexpr double LOT = 0.01;
constexpr double EXIT_DISTANCE = 2.0;    // stop-loss and take-profit from the entry
constexpr double LIMIT_ABOVE_ASK = 5.0;  // a buy limit above the ask is reached at once
constexpr double STOP_BELOW_BID = 1.0;

// Answers each message box with Yes, else its default or first button, and counts the popups
// the program opens.
class SoakWatcher final : public QObject {
public:
    using QObject::QObject;
    long long popups_opened = 0;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Show) return QObject::eventFilter(watched, event);
        if (qobject_cast<CustomPopup*>(watched)) ++popups_opened;
        if (auto* box = qobject_cast<QMessageBox*>(watched)) detail::answer_message_box(*box);
        return QObject::eventFilter(watched, event);
    }
};

class Soak final : public QObject {
public:
    Soak(VavororeZiz& window, SoakWatcher& watcher, int seconds)
        : QObject(&window), _window(&window), _watcher(watcher), _seconds(seconds) {}

    void start() {
        _clock.start();
        auto* poll = new QTimer(this);
        connect(poll, &QTimer::timeout, this, [this, poll] {
            if (!_window || !prepared()) return;
            poll->stop();
            detail::say_stage("soak", "playing");
            _window->speed_slider->setValue(_window->speed_slider->maximum());
            _window->run_pause_btn->click();
            auto* top_up = new QTimer(this);
            connect(top_up, &QTimer::timeout, this, [this] { keep_trading(); });
            top_up->start(SOAK_TOP_UP_MS);
            auto* report = new QTimer(this);
            connect(report, &QTimer::timeout, this, [this] { report_and_close_popups(); });
            report->start(SOAK_REPORT_MS);
        });
        poll->start(POLL_MS);
    }

private:
    // The first sample file loaded and its chart shown.
    bool prepared() {
        if (!_picked) {
            QComboBox* combo = _window->file_combo;
            for (int i = 0; combo && i < combo->count(); ++i)
                if (combo->itemData(i).toString().contains(QLatin1String("/datademo/"))) {
                    combo->setCurrentIndex(i);
                    _picked = true;
                    break;
                }
            return false;
        }
        if (!_window->data_processor || !_window->data_processor->data || _window->loader_thread) return false;
        if (_window->charts.empty()) {
            if (!_chart_asked && _window->update_chart_btn) _window->update_chart_btn->click();
            _chart_asked = true;
            return false;
        }
        return _window->charts.front() && _window->charts.front()->isVisible();
    }

    void keep_trading() {
        if (!_window || _window->charts.empty()) return;
        if (_clock.elapsed() >= qint64(_seconds) * 1000) {
            report_and_close_popups();
            _window->pause_replay();
            _window->close();
            return;
        }
        ChartWidget* master = _window->charts.front();
        TradingSystem* engine = _window->trading_system;
        const std::optional<double> quoted_bid = engine ? engine->latest_bid() : std::nullopt;
        const std::optional<double> quoted_ask = engine ? engine->latest_ask() : std::nullopt;
        if (!master || !quoted_bid || !quoted_ask) return;
        const double bid = *quoted_bid;
        const double ask = *quoted_ask;
        size_t open = 0;
        for (const PositionRecord& position : engine->positions())
            if (position.status.value_or(QString()) == QLatin1String("open")) ++open;
        for (size_t i = open; i < KEPT_POSITIONS; ++i) {
            const bool buy = (_orders_placed++ % 2) == 0;
            const double entry = buy ? ask : bid;
            const double sign = buy ? 1.0 : -1.0;
            master->place_order(buy ? QStringLiteral("buy") : QStringLiteral("sell"), std::nullopt, std::nullopt,
                                TimeValue(), LOT, entry - sign * EXIT_DISTANCE, entry + sign * EXIT_DISTANCE);
        }
        bool limit = false, stop = false;
        for (const PendingOrder& order : master->pending_orders) {
            limit = limit || order.type.value_or(QString()) == QLatin1String(pending::BUY_LIMIT);
            stop = stop || order.type.value_or(QString()) == QLatin1String(pending::SELL_STOP);
        }
        if (master->pending_orders.size() < KEPT_PENDING) {
            if (!limit)
                master->add_pending_order(QString::fromLatin1(pending::BUY_LIMIT), ask + LIMIT_ABOVE_ASK, LOT,
                                          ask - EXIT_DISTANCE, ask + EXIT_DISTANCE, false, 0.0, nullptr);
            if (!stop)
                master->add_pending_order(QString::fromLatin1(pending::SELL_STOP), bid - STOP_BELOW_BID, LOT,
                                          bid - STOP_BELOW_BID + EXIT_DISTANCE, bid - STOP_BELOW_BID - EXIT_DISTANCE,
                                          false, 0.0, nullptr);
        }
        if (master->is_backtest_running) return;
        // The end of the data: the replay starts again from the first day.
        const DataProcessor* dp = _window->data_processor.get();
        if (dp && dp->max_date && master->current_time &&
            master->current_time->add_seconds(60.0) >= *dp->max_date && dp->min_date) {
            _window->start_date_edit->setDateTime(TimeUtils::to_qdatetime(dp->min_date->add_seconds(86400.0)));
            _window->update_chart_btn->click();
            return;
        }
        _window->run_pause_btn->click();
    }

    void report_and_close_popups() {
        if (!_window) return;
        int shown = 0, windows = 0;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (!widget->isVisible()) continue;
            ++windows;
            if (qobject_cast<CustomPopup*>(widget)) ++shown;
        }
        const ChartWidget* master = _window->charts.empty() ? nullptr : _window->charts.front();
        const TradingSystem* engine = _window->trading_system;
        std::printf("soak: t=%lld steps=%lld positions=%zu pending=%zu trades=%zu popups_opened=%lld popups_shown=%d "
                    "windows=%d\n",
                    static_cast<long long>(_clock.elapsed() / 1000), master ? master->step_counter : 0LL,
                    engine ? engine->positions().size() : size_t(0), master ? master->pending_orders.size() : size_t(0),
                    engine ? engine->trade_history().size() : size_t(0), _watcher.popups_opened, shown, windows);
        std::fflush(stdout);
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* popup = qobject_cast<CustomPopup*>(widget); popup && popup->isVisible()) popup->close();
    }

    QPointer<VavororeZiz> _window;
    SoakWatcher& _watcher;
    int _seconds;
    QElapsedTimer _clock;
    bool _picked = false;
    bool _chart_asked = false;
    long long _orders_placed = 0;
};

}  // namespace

void install_soak_driver(QApplication& app, VavororeZiz& window) {
    auto* watcher = new SoakWatcher(&app);
    app.installEventFilter(watcher);
    bool ok = false;
    const int seconds = qEnvironmentVariableIntValue(SOAK_SECONDS_ENV, &ok);
    auto* soak = new Soak(window, *watcher, ok && seconds > 0 ? seconds : SOAK_DEFAULT_SECONDS);
    QPointer<Soak> guard(soak);
    const auto begin = [guard] {
        if (guard) guard->start();
    };
    if (window._startup_ready_emitted)
        QTimer::singleShot(0, &window, begin);
    else
        QObject::connect(&window, &VavororeZiz::startup_ready, &window, begin, Qt::SingleShotConnection);
}

}  // namespace tessaro
