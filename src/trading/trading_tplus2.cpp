// The T+2 settlement rule of stock replays: a buy may be sold only from midnight of the second
// trading day after its open date. The trading-day arithmetic, the switch in the settings and
// the refusal of an early close with its deferred warning popup; plus the time reading and the
// small helpers the exit sources share.

#include "platform/base/core_log.h"
#include "platform/base/error.h"
#include "platform/ini/ini_file.h"
#include "support/clock.h"
#include "support/datetime_parser.h"
#include "support/ui_text.h"
#include "trading/exits_p.h"
#include "trading/order_execution_p.h"
#include "trading/trading_host.h"
#include "trading/trading_system.h"

#include <QDateTime>
#include <QLatin1StringView>
#include <QTimer>

#include <array>
#include <cmath>
#include <variant>

namespace tessaro {


namespace {

constexpr int WEEKDAYS_PER_WEEK = 5;  // Monday (0) to Friday (4) trade
constexpr double MILLISECONDS_PER_SECOND = 1000.0;

// Monday = 0.
const std::array<const char*, 7> WEEKDAY_NAMES{"Thứ Hai", "Thứ Ba", "Thứ Tư", "Thứ Năm",
                                               "Thứ Sáu", "Thứ Bảy", "Chủ Nhật"};

// A count since the epoch as the computer's local wall-clock time.
DateTime local_time_of_epoch(double count) {
    if (!std::isfinite(count)) throw Error(QStringLiteral("Thời gian không hợp lệ: ") + QString::number(count));
    const double seconds = count > EPOCH_MILLISECONDS_ABOVE ? count / MILLISECONDS_PER_SECOND : count;
    const double whole = std::floor(seconds);
    const QDateTime local = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(whole)).toLocalTime();
    const std::optional<DateTime> wall = TimeUtils::from_qdatetime(local);
    if (!wall) throw Error(QStringLiteral("Thời gian không hợp lệ: ") + QString::number(count, 'g', 17));
    return wall->add_micros(std::llround((seconds - whole) * double(MICROS_PER_SECOND)));
}

// A time of the rule; a value that cannot be read stands as now.
DateTime rule_time(const TimeValue& value) {
    try {
        if (const std::optional<DateTime> t = detail::read_exit_time(value)) return *t;
    } catch (const std::exception&) {
        // The wall clock stands in.
        log_caught_failure("T+2 rule time");
    }
    return program_clock().now();
}

QString day_with_weekday(DateTime t) {
    return QString::fromStdString(t.strftime("%d/%m/%Y")) + QStringLiteral(" (") +
           QString::fromUtf8(WEEKDAY_NAMES[size_t(t.weekday())]) + QLatin1Char(')');
}

}  // namespace

// ---- Shared helpers of the exit sources ------------------------------------------------------

std::optional<DateTime> detail::read_exit_time(const TimeValue& value) {
    const TimeValue::Variant& v = value.value();
    if (std::holds_alternative<std::monostate>(v)) return std::nullopt;
    if (const auto* t = std::get_if<DateTime>(&v)) return *t;
    if (const auto* n = std::get_if<int64_t>(&v)) return local_time_of_epoch(double(*n));
    if (const auto* d = std::get_if<double>(&v)) return local_time_of_epoch(*d);
    if (const auto* text = std::get_if<QString>(&v)) return parse_datetime_tolerant(*text).to_naive_utc();
    return TimeUtils::normalize_time(value);
}

void detail::report_exit_failure(const QString& step, const QString& what) {
    write_core_line(QStringLiteral("Lệnh đã đóng; bước ") + step + QStringLiteral(" lỗi: ") + what);
}

QString detail::error_text(const std::exception& e) { return QString::fromUtf8(e.what()); }

void detail::throw_missing_key(const char* key) {
    throw Error(QStringLiteral("Vị thế thiếu khóa ") + QLatin1StringView(key));
}

bool detail::is_fund_challenge_position(const PositionRecord& pos) {
    const QLatin1StringView tag(FUND_NOTE_TAG);
    return (pos.note && pos.note->contains(tag)) || extra_text(pos, "open_note").contains(tag);
}

bool detail::is_fund_challenge_trade(const ClosedTradeRecord& trade) {
    const QLatin1StringView tag(FUND_NOTE_TAG);
    return (trade.open_note.value_or(QString()) + trade.close_note.value_or(QString())).contains(tag);
}

// ---- The rule ----------------------------------------------------------------------------------

DateTime TradingSystem::_add_trading_days(DateTime start_date, long long days) {
    DateTime current = start_date.date_start();
    for (long long added = 0; added < days;) {
        current = current.add_days(1);
        if (current.weekday() < WEEKDAYS_PER_WEEK) ++added;
    }
    return current;
}

bool TradingSystem::_tplus2_mode() {
    if (!app) return false;
    if (_tplus2_read.host != app) _tplus2_read = {app, app->config_slot()};
    const ini::IniFile* settings = *_tplus2_read.slot;
    if (!settings) return false;
    // Read on every replay step: looked up again only when the settings changed.
    if (_tplus2_read.settings == settings && _tplus2_read.revision == settings->revision()) return _tplus2_read.value;
    return _read_tplus2_mode(*settings);
}

// Out of line: the test above runs on every replay step, and the handler and texts of a read
// would give it a heavy frame on each.
[[gnu::noinline]] bool TradingSystem::_read_tplus2_mode(const ini::IniFile& settings) {
    static const QString section = QString::fromLatin1(SETTINGS_SECTION);
    static const QString key = QString::fromLatin1(TPLUS2_SETTING_KEY);
    _tplus2_read.settings = &settings;
    _tplus2_read.revision = settings.revision();
    _tplus2_read.value = false;
    try {
        _tplus2_read.value = settings.getboolean(section, key, false);
        return _tplus2_read.value;
    } catch (const Error& e) {
        // Read on every step: one report per bad value, not one per tick.
        const QString value = settings.get(section, key);
        if (_tplus2_reported_value != value) {
            _tplus2_reported_value = value;
            write_core_line(QStringLiteral("Giá trị [%1] %2 không hợp lệ (%3); dùng false")
                                .arg(section, key, e.message()));
        }
        return false;
    }
}

std::optional<ActionResult> TradingSystem::_tplus2_refusal(const PositionRecord& pos, const TimeValue& close_time,
                                                           bool protect_zero) {
    const bool is_buy = pos.type && *pos.type == QLatin1StringView("buy");
    if (protect_zero || !is_buy || !_tplus2_mode()) return std::nullopt;

    const DateTime open_time = pos.open_time ? *pos.open_time : program_clock().now();
    const DateTime earliest = _add_trading_days(open_time, TPLUS2_SETTLEMENT_DAYS);
    if (!(rule_time(close_time) < earliest)) return std::nullopt;

    const QString buy_day = day_with_weekday(open_time);
    const QString sell_day = day_with_weekday(earliest);
    if (TradingHost* host = app) {
        const QString popup =
            QStringLiteral("<b>Không thể bán – Chưa đủ T+2!</b><br><br>• Mua ngày: "
                           "<span style='color:#3498db; font-weight:bold;'>") +
            buy_day + QStringLiteral("</span><br>• Chỉ được bán từ: <span style='color:#e74c3c; font-weight:bold;'>") +
            sell_day + QStringLiteral("</span>");
        // Shown after the close has returned.
        QTimer::singleShot(0, detail::engine_timer_context(*this), [host, popup] {
            detail::guarded_step(
                "T+2 popup",
                [&] {
                    host->show_popup(ui_text(popup), ui_text(QStringLiteral("Cảnh báo T+2")), QStringLiteral("warning"));
                },
                [](const QString& step, const QString& what) { write_core_line(step + QStringLiteral(" lỗi: ") + what); });
        });
    }
    return ActionResult::failure(QStringLiteral("Không thể bán – Chưa đủ T+2! Mua ") + buy_day +
                                 QStringLiteral(" → bán từ ") + sell_day);
}

}  // namespace tessaro
