// The chart windows of the chart area: adding a chart in its own sub-window at the master's
// replay time, clearing them all, the bookkeeping of a closed window (with the hand-over of the
// replay clock when the master goes), the active chart, the timeframe and the chart type.

#include "app/charts/chart_window_rules.h"
#include "app/charts/custom_mdi_sub_window.h"
#include "app/main_window.h"
#include "app/main_window/main_window_charts_p.h"
#include "app/main_window/main_window_p.h"
#include "chart/chart_widget.h"
#include "data/data_processor.h"
#include "platform/base/core_log.h"
#include "platform/base/error.h"
#include "platform/ini/ini_file.h"
#include "support/themes.h"
#include "support/time_utils.h"
#include "support/ui_text.h"
#include "trading/trading_desk.h"
#include "trading/trading_system.h"
#include "widgets/level_start_guided_button.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QDateTimeEdit>
#include <QMdiArea>
#include <QSignalBlocker>
#include <QTimer>

#include <algorithm>

namespace tessaro {

namespace {

constexpr int FOLLOWER_WIDTH = 650;
constexpr int FOLLOWER_HEIGHT = 450;
constexpr int CASCADE_STEP_PX = 40;

// The heading's colour as the greeting is written: what the shade that reads replaces.
const char* const GREETING_HEADING_COLOUR = "#1565c0";

}  // namespace

namespace detail {

const char* const LOAD_GREETING =
    "<b style='font-size:12pt; color:#1565c0;'>Load file thành công!</b><br><br>• Chọn ngày bắt đầu trong ô<br>• "
    "Cập nhật<br><br><i>Bắt đầu trải nghiệm luyện tập giao dịch</i><br><br>";

QString with_readable_greeting_heading(const QString& markup, const Theme& theme) {
    const QString written = QString::fromLatin1(GREETING_HEADING_COLOUR);
    const QString shade = readable_text(theme.colour("popup"), written);
    if (shade == written) return markup;
    QString out = markup;
    out.replace(QStringLiteral("color:") + written + QLatin1Char(';'), QStringLiteral("color:") + shade + QLatin1Char(';'));
    return out;
}

}  // namespace detail

void VavororeZiz::add_new_chart() {
    try {
        if (!data_processor || !data_processor->filtered_data() || data_processor->filtered_data()->height() == 0) {
            // Translated whole (the catalogue holds the greeting as written), then shaded.
            show_markup_popup(detail::with_readable_greeting_heading(ui_text(QString::fromUtf8(detail::LOAD_GREETING)),
                                                                     theme_from_settings(*config)),
                              QStringLiteral("Thông báo"), QString());
            return;
        }
        QString timeframe = QStringLiteral("M1");
        if (tf_button_group && tf_button_group->checkedButton()) timeframe = tf_button_group->checkedButton()->text();

        const auto editor_time = [this]() -> std::optional<DateTime> {
            if (!start_date_edit) return std::nullopt;
            return TimeUtils::normalize_time(start_date_edit->dateTime());
        };
        if (charts.empty() || !master_time) master_time = editor_time();
        // Beside a master, cut at the tick it stands on: nothing the replay has not reached.
        const std::optional<DateTime> start = charts.empty() ? master_time : detail::master_tick_time(charts, master_time);

        std::optional<int64_t> max_bars;
        if (_restore_runs.at_startup()) max_bars = startup_bar_limit(timeframe);
        const bool include_partial = timeframe != QLatin1String("M1");
        const frame::FramePtr bars = data_processor->resample_data(timeframe, ResampleEnd(start), include_partial, max_bars);
        if (!bars || bars->height() == 0) {
            show_popup(ui_text(QStringLiteral("Không có dữ liệu %1 tại thời điểm đã chọn.").arg(timeframe)));
            return;
        }

        auto* chart = new ChartWidget(bars, start.value_or(DateTime()), timeframe, desk.get(), &chart_host());
        detail::clear_engine_chart_on_destroy(chart, desk.get(), this);
        detail::connect_chart_to_window(chart, this);
        const bool first = charts.empty();
        chart->set_master(first);
        chart->set_btn_auto_trade(btn_auto_trade);
        chart->set_lot_size_input(lot_size_input);
        chart->set_close_order_dialog_factory(_chart_close_dialog_factory());  // positions panel
        if (!first) {
            detail::connect_follower(charts.front(), chart);
            chart->show_listed_pending_lines();
        }

        auto* sub = new CustomMdiSubWindow(chart_sub_window_host(), chart);
        sub->setWidget(chart);
        const QString symbol = trading_system ? trading_system->symbol() : QString();
        sub->setWindowTitle(ui_text(chart_window_title(symbol, timeframe, static_cast<long long>(charts.size()) + 1)));
        if (mdi_area) {
            mdi_area->setViewMode(QMdiArea::SubWindowView);
            mdi_area->setOption(QMdiArea::DontMaximizeSubWindowOnActivation, true);
            mdi_area->addSubWindow(sub);
        }
        if (first) {
            sub->showMaximized();
        } else {
            const int n = static_cast<int>(charts.size());
            sub->showNormal();
            sub->resize(FOLLOWER_WIDTH, FOLLOWER_HEIGHT);
            sub->move(CASCADE_STEP_PX * n, CASCADE_STEP_PX * n);
        }
        charts.push_back(chart);
        active_chart = chart;
        // A chart added to a replay under way stands where the master stands, with its bid and
        // ask, as each master step leaves the followers: not at the opening tick of its own bar.
        if (!first && master_time) _advance_follower(chart);

        detail::tick_timeframe_button(tf_button_group, timeframe);

        // Themed and drawn in full after this turn of the event loop; the chart is the timer's
        // context, so a chart deleted before then is skipped, and so is one whose window (its
        // host) has gone while its deletion was still pending.
        const Theme* chart_theme = &theme_from_settings(*config);
        QTimer::singleShot(0, chart, [chart, chart_theme, window = QPointer<VavororeZiz>(this)] {
            if (!window) return;
            detail::report_failures("first draw", [&] {
                chart->apply_chart_theme(*chart_theme);
                chart->update_plot(true);
                chart->update_position_hlines();
            });
        });
        _schedule_startup_mission_if_ready();
    } catch (const std::exception& e) {
        log_caught_failure("VavororeZiz::add_new_chart");
        show_popup(ui_text(QStringLiteral("Lỗi thêm biểu đồ: ") + QString::fromUtf8(e.what())));
    }
}

void VavororeZiz::clear_all_charts() {
    const std::vector<ChartWidget*> listed = charts;
    for (ChartWidget* chart : listed) {
        if (QWidget* window = chart->parentWidget()) window->close();
        chart->deleteLater();
    }
    charts.clear();
    active_chart = nullptr;
    if (mdi_area)
        for (QMdiSubWindow* window : mdi_area->subWindowList()) window->close();
}

ChartWidget* VavororeZiz::focused_chart() const { return active_chart.data(); }

void VavororeZiz::make_chart_active(ChartWidget* chart) { active_chart = chart; }

void VavororeZiz::insert_chart(size_t at, ChartWidget* chart) {
    charts.insert(charts.begin() + long(std::min(at, charts.size())), chart);
}

void VavororeZiz::_forget_chart(ChartWidget* chart) {
    const auto it = std::find(charts.begin(), charts.end(), chart);
    const bool was_first = it == charts.begin();
    if (it != charts.end()) charts.erase(it);
    if (active_chart == chart) active_chart = charts.empty() ? nullptr : charts.back();
    if (chart->desk() && chart->trading_system()->chart_widget == static_cast<TradingChart*>(chart))
        chart->desk()->set_chart(active_chart.data());
    if (!chart->is_master() || is_closing) return;

    master_time.reset();
    last_sync_time.reset();
    if (!was_first || charts.empty()) return;
    // The next chart carries the replay clock from here: exactly one master at any time, and
    // the followers listen to it. A replay the closed master drove stops with it, so the
    // others are paused and Play shows that nothing runs.
    ChartWidget* next = charts.front();
    next->set_master(true);
    detail::hand_over_pending_orders(chart, next);
    for (size_t i = 1; i < charts.size(); ++i) detail::connect_follower(next, charts[i]);
    if (chart->is_backtest_running()) {
        for (ChartWidget* other : charts)
            if (other->is_backtest_running()) detail::report_failures("pause", [&] { other->pause_backtest(); });
        is_running = false;
        _show_run_pause_icon(false);
    }
    master_time = TimeUtils::normalize_time(next->last_reference_time() ? next->last_reference_time() : next->current_time());
}

void VavororeZiz::on_subwindow_activated(QMdiSubWindow* window) {
    if (!window) return;
    auto* chart = qobject_cast<ChartWidget*>(window->widget());
    if (!chart) return;
    _drawing_tool_follows(active_chart.data(), chart);
    active_chart = chart;
    _refresh_order_quotes();
    if (!tf_button_group) return;
    const QSignalBlocker block(tf_button_group);
    bool found = false;
    for (QAbstractButton* button : tf_button_group->buttons()) {
        if (button->text() == chart->timeframe()) {
            button->setChecked(true);
            found = true;
            break;
        }
    }
    if (!found) {
        // An exclusive group keeps its last ticked button: lift that for the one change.
        if (QAbstractButton* checked = tf_button_group->checkedButton()) {
            tf_button_group->setExclusive(false);
            checked->setChecked(false);
            tf_button_group->setExclusive(true);
        }
    }
}

void VavororeZiz::update_timeframe(const QString& code) {
    if (QMdiSubWindow* window = mdi_area ? mdi_area->activeSubWindow() : nullptr) {
        if (auto* chart = qobject_cast<ChartWidget*>(window->widget())) {
            chart->update_timeframe(code, data_processor.get());
            const auto it = std::find(charts.begin(), charts.end(), chart);
            if (it == charts.end()) throw Error(QStringLiteral("Biểu đồ không có trong danh sách"));
            const QString symbol = trading_system ? trading_system->symbol() : QString();
            const QString desired = chart_window_title(symbol, code, (it - charts.begin()) + 1);
            if (detail::window_title(window) != desired) detail::set_window_title(window, ui_text(desired));
        }
    }
    config->set(QStringLiteral("Settings"), QStringLiteral("timeframe"), code);
}

void VavororeZiz::on_chart_type_changed(const QString& chart_type) {
    const QString mode = chart_type == QLatin1String("Line") ? QStringLiteral("line") : QStringLiteral("candlestick");
    QMdiSubWindow* current = mdi_area ? mdi_area->currentSubWindow() : nullptr;
    if (!current) return;
    if (auto* chart = qobject_cast<ChartWidget*>(current->widget())) chart->set_chart_mode(mode);
}

// Level missions: _schedule_startup_mission_if_ready is in main_window_startup_mission.cpp.

}  // namespace tessaro
