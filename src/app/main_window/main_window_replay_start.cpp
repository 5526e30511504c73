// The replay start: the start date applied to the loaded data, and the history table's jump to
// the close of a trade (the start-date field and the master time moved there, then the refresh).

#include "app/history/history_panel.h"
#include "app/main_window.h"
#include "chart/chart_widget.h"
#include "data/bars.h"
#include "data/data_processor.h"
#include "platform/base/core_log.h"
#include "platform/frame/time_format.h"
#include "support/time_utils.h"
#include "support/ui_catalogue.h"
#include "support/ui_text.h"
#include "trading/trading_desk.h"
#include "trading/trading_system.h"
#include "widgets/message_box.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QDateTimeEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTimer>

#include <map>

namespace tessaro {

namespace {

inline constexpr int HISTORY_JUMP_DELAY_MS = 150;
inline constexpr int HISTORY_JUMP_REFRESH_DELAY_MS = 400;
inline constexpr long long DEFAULT_TIMEFRAME_MINUTES = 5;
inline constexpr char HISTORY_CLOSE_TIME_PATTERN[] = "%Y-%m-%d %H:%M:%S";

// The earliest or latest `datetime` of a frame; none without such a column or rows.
std::optional<DateTime> frame_time_bound(const TickFrame& data, bool latest) {
    if (!data || data->is_empty()) return std::nullopt;
    const frame::Column* column = data->find("datetime");
    if (!column || !column->type().is_datetime()) return std::nullopt;
    std::optional<DateTime> bound;
    for (int64_t row = 0; row < column->size(); ++row) {
        if (column->is_null(row)) continue;
        const auto t = DateTime::from_epoch_micros_checked(unit_to_micros(column->i64()[size_t(row)], column->type().unit));
        if (t && (!bound || (latest ? *t > *bound : *t < *bound))) bound = t;
    }
    return bound;
}

}  // namespace

// ---- the start date ----

void VavororeZiz::update_start_date(const std::optional<QDateTime>& qdt) {
    if (_fund_challenge_strict_active() && !_fund_challenge_internal_replay_change) return;
    QDateTime value = qdt.value_or(QDateTime());
    if (!qdt && start_date_edit) value = start_date_edit->dateTime();
    const std::optional<DateTime> start = TimeUtils::normalize_time(TimeValue(value));

    DataProcessor* processor = data_processor.get();
    if (!processor || !processor->data() || processor->data()->is_empty()) {
        if (start_date_edit) start_date_edit->setEnabled(false);
        return;
    }
    const int64_t generation_before = processor->window_generation();
    QString timeframe = QStringLiteral("M1");
    if (tf_button_group) {
        if (QAbstractButton* checked = tf_button_group->checkedButton()) timeframe = checked->text();
    }
    std::optional<bool> filtered_ok;
    try {
        filtered_ok = processor->filter_data_before_start_date(TimeValue(start), timeframe);
    } catch (const std::exception& e) {
        // The window around the start cannot be read: the replay keeps the data it has.
        log_caught_failure("VavororeZiz::update_start_date (the window around the start)");
        show_failure_popup(detail::fill_template(QStringLiteral("Không chuyển được tới thời điểm đã chọn:\n{0}\n\nBiểu đồ giữ nguyên vị trí."), {QString::fromUtf8(e.what())}),
                   QStringLiteral("Lỗi"));
        return;
    }
    if (!filtered_ok) {
        show_popup(ui_text("Lỗi lọc dữ liệu."));
        processor->set_filtered_data(nullptr);
        return;
    }
    const TickFrame filtered = processor->filtered_data();
    const long long rows = filtered ? filtered->height() : 0;
    handle_filter_result(filtered, QStringLiteral("Lọc dữ liệu thành công: ") + QString::number(rows) +
                                       QStringLiteral(" ticks. · ") + processor->data_mode_status());

    if (processor->window_generation() == generation_before) return;
    if (desk) desk->set_tick_data(processor->data());
    for (ChartWidget* chart : charts) {
        if (!chart) continue;
        chart->mark_tick_arrays_stale();
        chart->mark_data_window_stale();
    }
}

void VavororeZiz::handle_filter_result(const TickFrame& filtered, const QString& error) {
    if (!filtered || filtered->is_empty()) {
        show_popup(ui_text(QStringLiteral("Lỗi lọc dữ liệu: ") + error +
                           QStringLiteral(". Vui lòng kiểm tra file dữ liệu hoặc khoảng thời gian lọc.")));
        if (data_processor) data_processor->set_filtered_data(nullptr);
        return;
    }
    if (data_processor) data_processor->set_filtered_data(filtered);
}

void VavororeZiz::handle_filter_result(const QVariant& filtered_data, const QString& message) {
    handle_filter_result(filtered_data.value<TickFrame>(), message);
}

// The field is read where the start is applied (the refresh, update_start_date); a change of it
// alone moves nothing.
void VavororeZiz::_on_start_date_ui_changed(const QDateTime& /*value*/) {}

// ---- the history jump ----

void VavororeZiz::on_view_trade_history_chart(const QString& close_time_text) {
    if (_fund_challenge_strict_active()) {
        show_popup(ui_choice("Không thể quay lại biểu đồ lịch sử khi Challenge đang chạy.",
                             "Historical chart review is disabled while the Challenge is active."),
                   ui_choice("Chỉ chạy một chiều", "Forward-only Replay"));
        return;
    }
    // The trade is the one right-clicked, whatever is booked while the question is open.
    const QString text = close_time_text.trimmed();
    const QString question_title = ui_text(QStringLiteral("Xác nhận"));
    const QString question = ui_text(QString::fromUtf8("Bạn có muốn xem lại biểu đồ tại thời điểm đóng lệnh này?\n"
                                                       "(Cần bật hiển thị lịch sử trên chart)"));
    const bool yes = _options.dialogs.confirm_history_jump
                         ? _options.dialogs.confirm_history_jump(question_title, question)
                         : ask_yes_no(this, question_title, question, QMessageBox::No) == QMessageBox::Yes;
    if (!yes) return;

    const auto warn = [this](const QString& message) {
        const QString title = ui_text(QStringLiteral("Lỗi"));
        if (_options.dialogs.warn_history_jump) {
            _options.dialogs.warn_history_jump(title, message);
            return;
        }
        // The text quotes the table's cell: shown as plain text, never as markup.
        QMessageBox box(QMessageBox::Warning, title, message, QMessageBox::Ok, this);
        box.setTextFormat(Qt::PlainText);
        box.exec();
    };
    if (text.isEmpty()) {
        warn(ui_text("Không tìm thấy thời gian đóng lệnh."));
        return;
    }
    // The table writes every field with two digits; a text of any other shape is refused with
    // what it was and the form it must have.
    static const frame::TimeFormat close_time_format(HISTORY_CLOSE_TIME_PATTERN);
    int64_t micros = 0;
    std::optional<DateTime> close_time;
    if (close_time_format.parse(text.toStdString(), micros)) close_time = DateTime::from_epoch_micros_checked(micros);
    if (close_time) close_time = TimeUtils::normalize_time(TimeValue(*close_time));
    if (!close_time) {
        warn(ui_text(QStringLiteral("Thời gian không hợp lệ: \"") + text +
                     QStringLiteral("\" không khớp định dạng %Y-%m-%d %H:%M:%S")));
        return;
    }
    jump_to_specific_time_for_history(*close_time);
}

void VavororeZiz::jump_to_specific_time_for_history(DateTime target_time) {
    if (_fund_challenge_strict_active()) return;
    if (_training_replay_locked_for_current_symbol()) {
        show_popup(ui_text("Không thể nhảy tới thời điểm khác khi Level Training đang khóa mốc Replay."),
                   ui_text("Mốc Replay đã khóa"));
        return;
    }
    // Refused before the pause, so a refused jump leaves a running replay running. The ticks a
    // jump forward passes are looked at once the replay stands still: before its pause while it
    // stands paused (a jump that waits for the look is asked again with its answer), after it
    // while it runs.
    const DateTime target = _history_jump_target(target_time);
    if (_replay_move_refused(target)) return;
    const bool running = !charts.empty() && charts.front() && charts.front()->is_backtest_running();
    if (!running &&
        _replay_forward_checked(target, [this, target_time] { jump_to_specific_time_for_history(target_time); }) !=
            ForwardCheck::Clear)
        return;
    // A real pause: the play/pause toggle could start the replay again or open the start guide.
    try {
        if (!charts.empty() && charts.front() && charts.front()->is_backtest_running()) pause_replay();
    } catch (...) {
        log_caught_failure("VavororeZiz::jump_to_specific_time_for_history (pausing)");
    }
    QTimer::singleShot(HISTORY_JUMP_DELAY_MS, this, [this, target_time] { _continue_history_jump(target_time); });
}

DateTime VavororeZiz::_history_jump_target(DateTime close_time) {
    DateTime target = close_time.add_seconds(60.0 * double(_get_timeframe_offset_minutes()));
    DataProcessor* processor = data_processor.get();
    std::optional<DateTime> upper, lower;
    if (processor) {
        upper = TimeUtils::normalize_time(TimeValue(processor->global_max_date()));
        if (!upper) upper = frame_time_bound(processor->data(), true);
        lower = TimeUtils::normalize_time(TimeValue(processor->global_min_date()));
        if (!lower) lower = frame_time_bound(processor->data(), false);
    }
    if (upper && target > *upper) target = *upper;
    if (lower && target < *lower) target = *lower;
    return target;
}

void VavororeZiz::_continue_history_jump(DateTime target_time) {
    try {
        const DateTime target = _history_jump_target(target_time);
        // An order placed while the jump waited for its pause stands in its way too.
        if (_replay_move_refused(target)) return;
        if (_replay_forward_checked(target, [this, target_time] { _continue_history_jump(target_time); }) !=
            ForwardCheck::Clear)
            return;
        _land_history_jump(target);
    } catch (...) {
        // The jump gives up silently; what it had done stays.
        log_caught_failure("VavororeZiz::_continue_history_jump");
    }
}

void VavororeZiz::_land_history_jump(DateTime target) {
    try {
        DataProcessor* processor = data_processor.get();
        if (processor && processor->windowed()) {
            QString timeframe = QStringLiteral("M1");
            if (active_chart && !active_chart->timeframe().isEmpty()) timeframe = active_chart->timeframe();
            processor->ensure_window_for_time(TimeValue(target), false, timeframe);
        }
        master_time = TimeUtils::normalize_time(TimeValue(target));
        try {
            if (start_date_edit) start_date_edit->setDateTime(TimeUtils::to_qdatetime(master_time));
        } catch (...) {
            log_caught_failure("VavororeZiz::_continue_history_jump (start date box)");
        }
        if (!charts.empty()) refresh_chart_instantly(HISTORY_JUMP_REFRESH_DELAY_MS);
    } catch (...) {
        // The jump gives up silently; what it had done stays.
        log_caught_failure("VavororeZiz::_land_history_jump");
    }
}

long long VavororeZiz::_timeframe_to_minutes(const std::optional<QString>& tf) {
    if (!tf || tf->isEmpty()) return DEFAULT_TIMEFRAME_MINUTES;
    const QString code = tf->toUpper().trimmed();
    static const QRegularExpression counted(QStringLiteral("^(\\d+)([HMWD]?)$"));
    if (const QRegularExpressionMatch m = counted.match(code); m.hasMatch()) {
        bool ok = false;
        const long long n = m.captured(1).toLongLong(&ok);
        if (!ok) return DEFAULT_TIMEFRAME_MINUTES;
        const QString unit = m.captured(2);
        if (unit == u"H") return n * 60;
        if (unit == u"D") return n * 1440;
        if (unit == u"W") return n * 10080;
        return n;
    }
    static const std::map<QString, long long> table{
        {"M1", 1},    {"M2", 2},    {"M3", 3},    {"M5", 5},    {"M15", 15},   {"M30", 30},    {"H1", 60},
        {"H2", 120},  {"H3", 180},  {"H4", 240},  {"H7", 420},  {"D1", 1440},  {"W", 10080}};
    const auto it = table.find(code);
    return it == table.end() ? DEFAULT_TIMEFRAME_MINUTES : it->second;
}

long long VavororeZiz::_get_timeframe_offset_minutes() {
    if (mdi_area) {
        if (QMdiSubWindow* sub = mdi_area->activeSubWindow()) {
            if (auto* chart = qobject_cast<ChartWidget*>(sub->widget()); chart && !chart->timeframe().isEmpty()) {
                if (const long long m = _timeframe_to_minutes(chart->timeframe()); m > 0) return m;
            }
        }
    }
    const QString code = config ? config->get(QStringLiteral("Settings"), QStringLiteral("timeframe"), QStringLiteral("M5"))
                                : QStringLiteral("M5");
    if (const long long m = _timeframe_to_minutes(code); m > 0) return m;
    return DEFAULT_TIMEFRAME_MINUTES;
}

}  // namespace tessaro
