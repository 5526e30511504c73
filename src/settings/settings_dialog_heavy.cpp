// The per-chart half of OK (the flags, the axis rule, the re-theme and a deferred full redraw of
// every chart window, the time privacy, the theme, the Vietnam-time restart question) and the
// hide-axes change the level restrictions make take effect on every open chart.

#include "settings/settings_dialog.h"

#include "chart/chart_widget.h"
#include "platform/base/core_log.h"
#include "platform/plot/plot_item.h"
#include "settings/chart_axes_rule.h"
#include "settings/settings_dialog_host.h"
#include "support/ui_text.h"
#include "widgets/prompt_service.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace tessaro {

namespace {

constexpr int CHART_REDRAW_DELAY_MS = 5;
constexpr int THEME_DELAY_MS = 30;
constexpr int SECOND_PRIVACY_DELAY_MS = 80;

void run_privacy_pass(SettingsDialogHost& app) {
    try {
        app._apply_fund_challenge_time_privacy(app._fund_challenge_strict_active());
    } catch (...) {
        log_caught_failure("settings privacy pass");
        // The next replay step's privacy pass puts the axes right.
    }
}

}  // namespace

void SettingsDialog::apply_heavy_settings(const SettingsValues& settings, bool theme_changed, bool vn_time_changed) {
    SettingsDialogHost* app = backtest_app;
    if (!app) return;
    const bool charts_done = _run_step("OK", [&] {
        const std::vector<ChartWidget*> charts = app->chart_area_charts();
        const bool level_training = app->level_based_training();
        // Read once: every chart gets the same values.
        const bool show_grid = settings.flag(QStringLiteral("show_grid"), true);
        const bool show_close_line = settings.flag(QStringLiteral("show_close_line"), true);
        const bool show_ask_line = settings.flag(QStringLiteral("show_ask_line"), true);
        const bool show_volume = settings.flag(QStringLiteral("show_volume"), true);
        const bool show_trade_history = settings.flag(QStringLiteral("show_trade_history"), true);
        const bool show_color_filter = settings.flag(QStringLiteral("show_color_filter"), true);
        const QString candle_up = settings.text(QStringLiteral("candle_up_color"));
        const QString candle_down = settings.text(QStringLiteral("candle_down_color"));
        const bool hide_labels_axes = settings.flag(QStringLiteral("hide_labels_axes"));
        const bool show_sessions = settings.flag(QStringLiteral("show_sessions"), false);
        const AxisCase axes = axis_case(hide_labels_axes, level_training);
        for (ChartWidget* chart : charts) {
            // The redraw fits the view anew; only the volume's band below the candles changes
            // the fit, so otherwise the bars and prices in view stay as the trader had them.
            std::optional<ChartViewWindow> kept_view;
            if (chart->show_volume() == show_volume) kept_view = chart->view_window();
            chart->set_show_grid(show_grid);
            chart->set_show_close_line(show_close_line);
            chart->set_show_ask_line(show_ask_line);
            chart->set_show_volume(show_volume);
            chart->set_show_trade_history(show_trade_history);
            chart->set_show_color_filter(show_color_filter);
            chart->set_candle_up(candle_up);
            chart->set_candle_down(candle_down);
            chart->set_hide_labels_axes(hide_labels_axes);
            chart->set_show_sessions(show_sessions);
            apply_axis_case(*chart, axes, false);
            chart->mark_flags_changed();
            if (chart->current_theme()) chart->apply_chart_theme(*chart->current_theme());
            QTimer::singleShot(CHART_REDRAW_DELAY_MS, chart, [chart = QPointer<ChartWidget>(chart), kept_view] {
                if (!chart) return;
                chart->update_plot(false);
                if (kept_view) chart->show_view_window(*kept_view);
            });
        }
        for (ChartWidget* chart : charts) chart->forget_fund_challenge_privacy();
        run_privacy_pass(*app);
        if (theme_changed) {
            const QString theme = settings.text(QStringLiteral("theme"));
            QTimer::singleShot(THEME_DELAY_MS, this, [app, theme] { app->apply_theme(theme); });
        }
        QTimer::singleShot(SECOND_PRIVACY_DELAY_MS, this, [app] { run_privacy_pass(*app); });
    });
    if (!charts_done) {
        _commit_pending = false;
        return;
    }

    if (vn_time_changed) {
        const PromptAnswer answer = prompt_service().question(
            this, QMessageBox::Question, ui_text("Cần khởi động lại ứng dụng"),
            ui_text("<p style='line-height:1.5;'><b>Thay đổi múi giờ hiển thị</b> yêu cầu <b>khởi động lại ứng "
                    "dụng</b>.<br><br>Bạn có muốn đóng ứng dụng ngay bây giờ không?</p>"),
            PromptAnswer::Yes);
        if (answer == PromptAnswer::Yes) {
            try {
                app->save_symbol_state_for_current_file(true, true, true, old_vietnam_time);
            } catch (...) {
                log_caught_failure("saving the symbol state before the restart");
                // The close still runs; it only leaves its own symbol-state save out.
            }
            app->set_restarting_for_vn_time(true, old_vietnam_time);
            if (!app->close_window()) {
                // The close was cancelled: later closes save the symbol state again, and OK works.
                app->set_restarting_for_vn_time(false, old_vietnam_time);
                _commit_pending = false;
                return;
            }
            // The window is gone: end the modal loop without an accept (nothing follows an OK),
            // so that the program can quit.
            QDialog::done(QDialog::Rejected);
            return;
        }
    }
    _commit_pending = false;
    _committed = true;
    QDialog::accept();
}

void SettingsDialog::update_charts_axes(bool hide_axes) {
    SettingsDialogHost* app = backtest_app;
    if (!app) return;
    app->set_hide_labels_axes(hide_axes);

    std::vector<ChartWidget*> charts;
    const auto collect = [&charts](ChartWidget* chart) {
        if (chart && std::find(charts.begin(), charts.end(), chart) == charts.end()) charts.push_back(chart);
    };
    try {
        for (ChartWidget* chart : app->window_charts()) collect(chart);
    } catch (...) {
        log_caught_failure("hide axes (window charts)");
    }
    try {
        for (ChartWidget* chart : app->chart_area_charts()) collect(chart);
    } catch (...) {
        log_caught_failure("hide axes (chart area charts)");
    }
    for (ChartWidget* chart : charts) {
        try {
            chart->set_hide_labels_axes(hide_axes);
            chart->forget_fund_challenge_privacy();
        } catch (...) {
            log_caught_failure("hide axes (a chart's flag)");
        }
    }

    bool privacy_ran = false;
    try {
        privacy_ran = app->_apply_fund_challenge_time_privacy(app->_fund_challenge_strict_active());
    } catch (...) {
        log_caught_failure("hide axes (privacy pass)");
        privacy_ran = false;
    }
    if (privacy_ran) return;

    // Without the privacy pass the rule runs here, without the fund challenge's column.
    bool level_training = false;
    try {
        level_training = app->level_based_training();
    } catch (...) {
        log_caught_failure("hide axes (level training flag)");
    }
    const AxisCase rule = axis_case(hide_axes, level_training);
    for (ChartWidget* chart : charts) {
        try {
            apply_axis_case(*chart, rule, true);
            if (chart->candle_plot()) chart->candle_plot()->update();
        } catch (...) {
            log_caught_failure("hide axes (a chart)");
        }
    }
}

}  // namespace tessaro
