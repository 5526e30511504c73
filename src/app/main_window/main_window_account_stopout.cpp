// The report of a stop-out the desk booked at the tick it was reached (every position closed at
// that tick's quotes, the margin call registered): once the step or walk has ended, the level
// consequence, the sound and the liquidation report, with the emptied account on the cards and
// the table behind it. The report
// states the trading lock that is really in force, and a close that leaves positions open is told
// once per position, however often the refresh retries it.

#include "app/account_bar/account_bar.h"
#include "app/account_bar/account_figures.h"
#include "app/main_window.h"
#include "app/main_window/main_window_p.h"
#include "app/positions/positions_panel.h"
#include "chart/chart_widget.h"
#include "data/data_processor.h"
#include "platform/base/core_log.h"
#include "platform/ini/ini_file.h"
#include "support/clock.h"
#include "support/random.h"
#include "support/themes.h"
#include "support/time_utils.h"
#include "support/ui_text.h"
#include "trading/capital_discipline.h"
#include "trading/currency_converter.h"
#include "trading/trading_system.h"
#include "widgets/colour_emoji_text.h"

#include <QMessageBox>
#include <QTimer>

#include <exception>

namespace tessaro {

using detail::what_of;

namespace {

QString u(const char* text) { return QString::fromUtf8(text); }
QString html_line(const char* text) { return ui_text(u(text)).toHtmlEscaped() + QStringLiteral("<br>"); }

inline constexpr const char* STOP_OUT_TITLE = "🚨 MARGIN CALL - STOP OUT 🚨";
// The report's alarm red, or its nearest shade that reads on the box's ground.
inline constexpr const char* STOP_OUT_TEXT_RED = "#FF4444";

// The box is a message box of the theme in force (its ground, its OK as every dialog's
// confirming button); only its text keeps the alarm's bold red, in a shade that reads there.
QString stop_out_box_sheet(const Theme& theme) {
    return QStringLiteral("QLabel { color: %1; font-size: 13px; font-weight: bold; }")
        .arg(detail::readable_text(theme.colour("popup"), QString::fromLatin1(STOP_OUT_TEXT_RED)));
}

}  // namespace

QString VavororeZiz::_stop_out_level_consequence() {
    if (!_level_progress.training_on()) return html_line("Chế độ Tự Do đang bật → Không bị hạ level.");
    const long long current = _level_progress.level();
    const long long new_level =
        _level_progress.stop_out(true, program_clock().now(), _level_balance(), _level_progress.training_on());
    QString html;
    if (current > 1) {
        // The program's own emphasis; the profile comes from settings.ini and is escaped.
        html = ui_choice(u("Bạn bị <b>hạ cấp</b>: "), u("You have been <b>demoted</b>: ")) +
               QStringLiteral("Level %1 → Level %2 (%3)")
                   .arg(current)
                   .arg(new_level)
                   .arg(_level_progress.profile().toHtmlEscaped()) +
               QStringLiteral("<br>") + html_line("Toàn bộ tiến trình level đã reset về 0.");
    } else {
        html = html_line("Level 1: Tiến trình đã reset về 0 (không hạ cấp).");
    }
    _stop_out_penalty_html = html;
    _store_level_progress();
    save_config();
    apply_user_restrictions();
    update_level_icon();
    if (settings_dialog) settings_dialog->save_and_apply_config_restrictions();
    return html;
}

void VavororeZiz::_tell_stop_out_left_open(size_t closed_count) {
    QStringList fresh;
    for (size_t i = 0; i < trading_system->positions().size(); ++i) {
        const PositionRecord& pos = trading_system->positions()[i];
        if (pos.status.value_or(QString()) != QLatin1String("open")) continue;
        const QString name = pos.trade_id.value_or(QStringLiteral("#%1").arg(i + 1));
        if (_stop_out_open_reported.insert(name).second) fresh << name;
    }
    if (fresh.isEmpty()) return;
    show_popup(ui_text(u("Stop Out: đã đóng %1 vị thế; chưa đóng được: %2.").arg(closed_count).arg(fresh.join(QStringLiteral(", ")))),
               ui_text(u("Cảnh báo")));
}

void VavororeZiz::_on_stopped_out(const StopOutBooking& booking) {
    // Inside the step's tick loop: the report comes once the step or walk has ended.
    _stop_out_waiting.push_back(booking);
    if (_stop_out_waiting.size() == 1) QTimer::singleShot(0, this, [this] { _report_waiting_stop_out(); });
}

void VavororeZiz::_report_waiting_stop_out() {
    // In skip mode the run goes on (the margin call's lock refuses its entries) and the reports
    // wait for skip mode to end, each told in its turn; no report opens inside another's box.
    while (!_stop_out_waiting.empty() && !skip_ui_update && !_stop_out_box_open) {
        const StopOutBooking booking = _stop_out_waiting.front();
        _stop_out_waiting.erase(_stop_out_waiting.begin());
        _report_stop_out(booking);
    }
}

void VavororeZiz::_report_stop_out(const StopOutBooking& booking) {
    const TradingSystem& engine = *trading_system;
    const std::shared_ptr<CurrencyConverter> converter = ensure_currency_converter();
    const std::function<QString(double)> format_money = [converter](double usd) { return converter->format(usd); };
    const bool closed_any = booking.closed > 0;
    bool reported = false;
    try {
        if (!booking.closed_all) {
            _tell_stop_out_left_open(booking.closed);
            reported = true;
            return;
        }
        _stop_out_open_reported.clear();

        StopOutReport report;
        report.margin_level = booking.before.margin_level;
        report.equity_ratio_pct = booking.before.equity_ratio_pct;
        report.equity_floor_usd = booking.before.floor;
        report.equity_usd = booking.before.equity;
        report.unrealized_usd = booking.before.unrealized;

        const DateTime now = program_clock().now();
        report.margin_call_count = booking.margin_call_count;
        save_config();

        _stop_out_penalty_html.clear();
        try {
            report.penalty_html = _stop_out_level_consequence();
        } catch (...) {
            // The report still tells what happened; the level step that failed goes to the log.
            write_core_line(QStringLiteral("[Stop out] level consequence failed: ") + what_of(std::current_exception()));
            report.penalty_html = _stop_out_penalty_html;
        }

        try {
            const FundingCycleStatus cycle = desk->get_funding_cycle_status(now);
            report.per_deposit_limit = cycle.limit;
            report.remaining_cycle = cycle.remaining_new;
            report.total_deposited = engine.total_deposited;
        } catch (...) {
            log_caught_failure("VavororeZiz::_report_stop_out (deposit figures)");
            report.per_deposit_limit.reset();
            report.remaining_cycle = 0.0;
            report.total_deposited = 0.0;
        }
        // The engine's resolved deposit control (an unreadable setting leaves it on).
        report.lock_enabled = engine.lock_funding_enabled;

        const int64_t pick = program_random().randint(1, STOP_OUT_SOUND_COUNT);
        if (SoundManager* s = _account_sound()) s->play(QStringLiteral("stop_out_hit_%1.wav").arg(pick), STOP_OUT_SOUND_VOLUME);

        report.now = program_clock().now();
        report.enforced_lock = engine.trading_lock_term(report.now);
        const std::shared_ptr<CurrencyConverter>& limits_converter = ensure_currency_converter();
        const QString html = stop_out_report_html(report, format_money, [&limits_converter](double usd) {
            return amount_limit_text(*limits_converter, usd);
        });

        // The box waits for the trader while the replay may stand paused and the account timer
        // rests: the cards and the table behind it show the emptied account from now on.
        // A failure of either is its own: the report is still shown.
        try {
            if (account_bar) account_bar->update_equity_label();
            if (positions_panel) positions_panel->update_positions_table();
        } catch (...) {
            log_caught_failure("VavororeZiz::_report_stop_out (the emptied account behind the report)");
        }

        QMessageBox box(this);
        box.setIcon(QMessageBox::Critical);
        box.setWindowTitle(ui_text(u(STOP_OUT_TITLE)));
        box.setTextFormat(Qt::RichText);
        box.setText(colour_emoji_html(html));
        box.setStandardButtons(QMessageBox::Ok);
        box.setStyleSheet(stop_out_box_sheet(
            theme ? *theme : theme_by_name(QString::fromLatin1(DEFAULT_THEME_NAME.data()))));
        reported = true;
        _stop_out_box_open = true;
        struct Closed {
            bool& flag;
            ~Closed() { flag = false; }
        } closed_guard{_stop_out_box_open};
        if (_options.dialogs.exec_stop_out_box)
            _options.dialogs.exec_stop_out_box(box);
        else
            box.exec();
    } catch (...) {
        write_core_line(QStringLiteral("[Stop out] ") + what_of(std::current_exception()));
        // Positions were closed: the user hears of it even when the report could not be built.
        if (closed_any && !reported) show_popup(ui_text(u("Hệ thống đã tự động đóng các vị thế để bảo vệ tài khoản.")));
    }
}

}  // namespace tessaro
