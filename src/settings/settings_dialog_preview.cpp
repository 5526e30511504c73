// Preview shows the chosen values on the window and the charts without committing anything;
// Cancel reads settings.ini again and puts back what the window showed when the dialog opened,
// except where a key was committed meanwhile (an immediate switch): that key takes its stored value.
//
// The preview works on a copy of the values: the shared settings object keeps what was last
// committed, so a save made while the dialog is open (an immediate switch, an autosave) never
// writes a previewed value, and Cancel has nothing to undo in the file.

#include "settings/settings_dialog.h"

#include "chart/chart_widget.h"
#include "platform/base/core_log.h"
#include "platform/ini/ini_file.h"
#include "settings/chart_axes_rule.h"
#include "settings/settings_dialog_host.h"
#include "widgets/finish_typed_fields.h"

#include <QTimer>

#include <algorithm>

namespace tessaro {

namespace {

constexpr int PREVIEW_THEME_DELAY_MS = 80;
constexpr int CANCEL_THEME_DELAY_MS = 50;

using detail::ChartDisplay;

// Flags, axis rule, grid, re-theme and a full redraw; errors reach the caller (they end the loop).
void show_on_chart(ChartWidget& chart, const ChartDisplay& display, bool level_training) {
    chart.set_show_grid(display.show_grid);
    chart.set_show_close_line(display.show_close_line);
    chart.set_show_ask_line(display.show_ask_line);
    chart.set_show_volume(display.show_volume);
    chart.set_show_trade_history(display.show_trade_history);
    chart.set_hide_labels_axes(display.hide_labels_axes);
    chart.set_candle_up(display.candle_up);
    chart.set_candle_down(display.candle_down);
    apply_axis_case(chart, axis_case(display.hide_labels_axes, level_training), false);
    if (chart.current_theme()) chart.apply_chart_theme(*chart.current_theme());
    chart.update_plot(true);
}

}  // namespace

void SettingsDialog::preview_settings() {
    if (!finish_typed_fields(*this)) return;
    const SettingsValues settings = collect_settings();
    SettingsDialogHost* app = backtest_app;
    if (!app) return;
    const bool charts_done = _run_step("Preview", [&] {
        const QString theme = settings.text(QStringLiteral("theme"));
        QTimer::singleShot(PREVIEW_THEME_DELAY_MS, this, [this, app, theme, generation = _preview_theme_generation] {
            if (generation == _preview_theme_generation) app->apply_theme(theme);
        });

        const QString currency = settings.text(QStringLiteral("display_currency"), QStringLiteral("USD"));
        CurrencyConverter* converter = app->converter_for_update();
        if (converter) {
            converter->display_currency = currency;
            const QString code = currency.toUpper();
            if (code != QLatin1String("USD")) {
                const QString key = QLatin1String(RATE_KEY_PREFIX) + code.toLower();
                const std::optional<double> rate =
                    settings.contains(key) ? parse_stored_rate(settings.text(key)) : std::optional<double>(default_rate_for(code));
                if (rate) converter->rates[code] = *rate;
            }
        }
        try {
            app->link_engine_converter();
        } catch (...) {
            log_caught_failure("settings preview (linking the converter)");
        }
        _refresh_money_views();

        ChartDisplay display;
        display.show_grid = settings.flag(QStringLiteral("show_grid"), true);
        display.show_close_line = settings.flag(QStringLiteral("show_close_line"), true);
        display.show_ask_line = settings.flag(QStringLiteral("show_ask_line"), true);
        display.show_volume = settings.flag(QStringLiteral("show_volume"), true);
        display.show_trade_history = settings.flag(QStringLiteral("show_trade_history"), true);
        display.hide_labels_axes = settings.flag(QStringLiteral("hide_labels_axes"));
        display.candle_up = settings.text(QStringLiteral("candle_up_color"));
        display.candle_down = settings.text(QStringLiteral("candle_down_color"));
        const bool level_training = app->level_based_training();
        for (ChartWidget* chart : app->chart_area_charts()) {
            // The view before the dialog's first redraw of the chart, for a Cancel to give back.
            for (OpenedChartDisplay& opened : _opened_charts)
                if (opened.chart == chart && !opened.view) opened.view = chart->view_window();
            show_on_chart(*chart, display, level_training);
        }
    });
    if (!charts_done) return;
    // The privacy pass takes the hide flag from the window; for the length of the pass it gets the
    // previewed one, so that the charts keep showing the chosen axes (and their own flag and the
    // recorded privacy state agree with what is drawn). The window's flag is its own again after.
    const bool window_flag = app->hide_labels_axes();
    app->set_hide_labels_axes(settings.flag(QStringLiteral("hide_labels_axes")));
    try {
        app->_apply_fund_challenge_time_privacy(app->_fund_challenge_strict_active());
    } catch (...) {
        log_caught_failure("settings preview (privacy pass)");
    }
    app->set_hide_labels_axes(window_flag);
}

void SettingsDialog::reject() {
    SettingsDialogHost* app = backtest_app;
    if (!app) {
        QDialog::reject();
        return;
    }
    ++_preview_theme_generation;
    _note_uncommitted_keys();
    try {
        app->reread_config();
    } catch (...) {
        log_caught_failure("settings cancel (rereading the settings)");
        // The settings object keeps what it holds: the values last committed.
    }
    const bool applied = _run_step("Hủy bỏ", [&] {
        app->replace_converter();
        app->link_engine_converter();
        _apply_config_to_app_and_charts(app->config());
    });
    if (applied) QDialog::reject();
}

namespace {

// The display keys Cancel re-applies.
constexpr const char* DISPLAY_KEYS[] = {"show_grid",          "show_close_line",  "show_ask_line",
                                        "show_volume",        "show_trade_history", "hide_labels_axes",
                                        "show_sessions",      "candle_up_color",  "candle_down_color"};

}  // namespace

void SettingsDialog::_remember_opened_display() {
    SettingsDialogHost* app = backtest_app;
    if (!app) return;
    const QString section = QString::fromLatin1(SETTINGS_SECTION);
    for (const char* key : DISPLAY_KEYS)
        _opened_stored.emplace_back(QString::fromLatin1(key), config().value(section, QString::fromLatin1(key)));
    _opened_window_hide_axes = app->hide_labels_axes();
    for (ChartWidget* chart : app->chart_area_charts()) {
        if (!chart) continue;
        _opened_charts.push_back({chart,
                                  {chart->show_grid(), chart->show_close_line(), chart->show_ask_line(), chart->show_volume(),
                                   chart->show_trade_history(), chart->hide_labels_axes(), chart->candle_up(), chart->candle_down()},
                                  chart->show_sessions(), std::nullopt});
    }
}

void SettingsDialog::_note_uncommitted_keys() {
    // Before the file is read again: a key that differs from the file without anyone committing
    // it (another writer, a save that failed) is no value that was in force.
    _uncommitted.clear();
    const QString section = QString::fromLatin1(SETTINGS_SECTION);
    for (const auto& [key, text] : _opened_stored) _uncommitted[key] = config().value(section, key) == text;
}

void SettingsDialog::_apply_config_to_app_and_charts(ini::IniFile& config) {
    SettingsDialogHost* app = backtest_app;
    if (!app) return;
    const QString section = QString::fromLatin1(SETTINGS_SECTION);
    // A stored value that is no boolean word takes its fallback (said once): Cancel must close.
    const auto flag = [&](const char* key, bool fallback) { return read_bool(section, QString::fromLatin1(key), fallback); };
    const auto text = [&](const char* key, const char* fallback) {
        return read_text(section, QString::fromLatin1(key), QString::fromUtf8(fallback));
    };
    SettingsDialogHost::StoredDisplay stored;
    stored.show_grid = flag("show_grid", true);
    stored.show_close_line = flag("show_close_line", true);
    stored.show_ask_line = flag("show_ask_line", true);
    stored.show_volume = flag("show_volume", true);
    stored.show_trade_history = flag("show_trade_history", true);
    const bool hide_axes = flag("hide_labels_axes", false);
    stored.show_sessions = flag("show_sessions", false);
    stored.candle_up_color = text("candle_up_color", "green");
    stored.candle_down_color = text("candle_down_color", "red");
    const QString theme = text("theme", "Mint Minimal");
    stored.display_currency = text("display_currency", "USD");

    const bool level_training = app->level_based_training();
    app->set_stored_display(stored);
    if (!level_training)
        app->set_hide_labels_axes(_uncommitted[QStringLiteral("hide_labels_axes")] ? _opened_window_hide_axes : hide_axes);

    if (CurrencyConverter* converter = app->converter_for_update()) {
        converter->config = &config;
        converter->load_from_config();
        converter->display_currency = stored.display_currency;
    }
    app->link_engine_converter();
    QTimer::singleShot(CANCEL_THEME_DELAY_MS, this, [app, theme] { app->apply_theme(theme); });

    const ChartDisplay display{stored.show_grid,          stored.show_close_line, stored.show_ask_line,
                               stored.show_volume,        stored.show_trade_history, hide_axes,
                               stored.candle_up_color,    stored.candle_down_color};
    // A key nothing committed while the dialog was open goes back to what each chart showed then.
    const std::vector<ChartWidget*> charts = app->chart_area_charts();
    for (ChartWidget* chart : charts) {
        ChartDisplay shown = display;
        bool sessions = stored.show_sessions;
        const auto opened = std::find_if(_opened_charts.begin(), _opened_charts.end(),
                                         [chart](const OpenedChartDisplay& o) { return o.chart == chart; });
        std::optional<ChartViewWindow> view = chart->view_window();
        if (opened != _opened_charts.end()) {
            if (opened->view) view = opened->view;
            const auto keep = [&](const char* key, auto& target, const auto& value) {
                if (_uncommitted[QString::fromLatin1(key)]) target = value;
            };
            const ChartDisplay& then = opened->shown;
            keep("show_grid", shown.show_grid, then.show_grid);
            keep("show_close_line", shown.show_close_line, then.show_close_line);
            keep("show_ask_line", shown.show_ask_line, then.show_ask_line);
            keep("show_volume", shown.show_volume, then.show_volume);
            keep("show_trade_history", shown.show_trade_history, then.show_trade_history);
            keep("hide_labels_axes", shown.hide_labels_axes, then.hide_labels_axes);
            keep("show_sessions", sessions, opened->show_sessions);
            keep("candle_up_color", shown.candle_up, then.candle_up);
            keep("candle_down_color", shown.candle_down, then.candle_down);
        }
        chart->set_show_sessions(sessions);
        show_on_chart(*chart, shown, level_training);
        // The redraw fits the view anew; a chart whose display is back to what it showed when
        // the dialog opened keeps the bars and prices the trader had in view.
        const bool as_opened =
            opened != _opened_charts.end() && shown == opened->shown && sessions == opened->show_sessions;
        if (as_opened && view) chart->show_view_window(*view);
    }
    try {
        for (ChartWidget* chart : charts) chart->forget_fund_challenge_privacy();
        app->_apply_fund_challenge_time_privacy(app->_fund_challenge_strict_active());
    } catch (...) {
        log_caught_failure("settings preview (sessions privacy pass)");
    }
    _refresh_money_views();
}

}  // namespace tessaro
