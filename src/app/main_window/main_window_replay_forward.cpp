// The check in front of every move of the replay forward (the update button and the replay point
// through the refresh, the history jump, the plain and the reaction random jumps): while a
// position stands open or an order waits, the ticks the move would pass are looked at first, off
// the window (app/replay_gap), and a move over one of their levels is refused and told with the
// first level reached and its time. Moved over it, the replay would book a stop at the quote it
// lands on, far past its level, or leave an order unfilled that the market reached. The one-candle
// step forward plays its few ticks through the step's own checks instead (ChartWidget::forward_candles).

#include "app/main_window.h"
#include "app/replay_gap/replay_gap_check.h"
#include "chart/chart_widget.h"
#include "chart/pending_order.h"
#include "data/data_processor.h"
#include "platform/base/number_format.h"
#include "support/time_utils.h"
#include "support/ui_text.h"
#include "trading/currency_converter.h"
#include "trading/fill_levels.h"
#include "trading/trading_desk.h"
#include "trading/trading_system.h"

#include <QDateTimeEdit>
#include <QSignalBlocker>

#include <cmath>

namespace tessaro {

namespace {

QString time_text(DateTime t) { return QString::fromStdString(t.strftime("%Y-%m-%d %H:%M:%S")); }

QString lot_text(const std::optional<double>& lot) { return lot ? pending::plain_lot_text(*lot) : QStringLiteral("?"); }

// The master's pending orders as the trigger pass tests them; an order the pass never acts on (no
// usable lot, an unknown type, no price) is left out.
std::vector<GapOrder> gap_orders(const std::vector<PendingOrder>& orders) {
    std::vector<GapOrder> out;
    for (const PendingOrder& order : orders) {
        if (!order.type || !order.lot_size || !std::isfinite(*order.lot_size) || *order.lot_size <= 0) continue;
        const pending::TriggerQuote quote = pending::trigger_quote(*order.type);
        if (quote == pending::TriggerQuote::None) continue;
        const bool stop_limit = *order.type == QLatin1String(pending::BUY_STOP_LIMIT) ||
                                *order.type == QLatin1String(pending::SELL_STOP_LIMIT);
        const std::optional<double>& price = stop_limit ? order.stop_price.value() : order.price.value();
        if (!price) continue;
        out.push_back({*order.type, order.lot_size.value(), order.time.value(), *price,
                       quote == pending::TriggerQuote::BidAtOrBelow});
    }
    return out;
}

// What a move of the replay to `target` would pass: none when it passes nothing (a move back or to
// where the replay stands, no chart or tick the replay stands on) or nothing stands open.
std::optional<GapQuestion> forward_question(VavororeZiz& w, DateTime target) {
    ChartWidget* master = w.chart_list().empty() ? nullptr : w.chart_list().front();
    DataProcessor* dp = w.processor();
    TradingDesk* desk = w.trading_desk();
    if (!master || !dp || !desk) return std::nullopt;
    const std::optional<DateTime> stands = TimeUtils::normalize_time(master->current_time());
    if (!stands || target <= *stands) return std::nullopt;
    GapQuestion question;
    question.watch.positions = desk->gap_positions();
    question.watch.orders = gap_orders(master->pending_orders());
    // The stop-out as the step judges it, where it could act now.
    if (!question.watch.positions.empty()) question.watch.stop_out = desk->gap_stop_out();
    if (question.watch.empty()) return std::nullopt;
    question.watch.challenge = desk->gap_challenge();
    question.after = *stands;
    question.up_to = target;
    const TickFrame& ticks = dp->filtered_data();
    if (ticks && ticks->height() > 0) question.ticks.loaded = dp->get_tick_arrays(ticks);
    question.ticks.windowed = dp->windowed();
    question.ticks.file = dp->current_file().value_or(QString());
    question.ticks.options = tick_source_options(w.settings());
    question.ticks.stamp = dp->source_stamp();
    question.ticks.pieces = dp->stretch_pieces();
    return question;
}

QString order_line(const GapQuestion& question, const GapCrossing& crossing, int decimals,
                   const std::function<QString(double)>& money) {
    const auto price = [decimals](const std::optional<double>& value) {
        return value ? fixed_point_text(*value, decimals) : QStringLiteral("?");
    };
    const QString when = time_text(crossing.time);
    if (crossing.level == GapLevel::StopOut)
        return ui_text(QStringLiteral("• Stop Out: Equity chạm ngưỡng %1 lúc %2 (Bid %3 / Ask %4)")
                           .arg(money(question.watch.stop_out->floor), when, price(crossing.bid), price(crossing.ask)));
    if (crossing.level == GapLevel::ChallengeLimit)
        return ui_text(QStringLiteral("• Challenge: giới hạn lỗ %1, chạm lúc %2").arg(crossing.reason, when));
    if (!crossing.position) {
        const GapOrder& order = question.watch.orders[crossing.index];
        return ui_text(QStringLiteral("• Lệnh chờ %1 %2 lot, đặt lúc %3: giá kích hoạt %4, giá chạm lúc %5")
                           .arg(pending::menu_type_name(order.type), lot_text(order.lot),
                                order.placed ? time_text(*order.placed) : QStringLiteral("?"), price(crossing.price),
                                when));
    }
    const GapPosition& pos = question.watch.positions[crossing.index];
    const QString head = QStringLiteral("• Vị thế %1 %2 lot, mở lúc %3: ")
                             .arg(pending::type_name(pos.type), lot_text(pos.lot),
                                  pos.open_time ? time_text(*pos.open_time) : QStringLiteral("?"));
    switch (crossing.level) {
        case GapLevel::TrailingMove:
            if (!crossing.price)
                return ui_text(
                    head + QStringLiteral("Trailing Stop được đặt tại %1 lúc %2").arg(price(crossing.moved_to), when));
            return ui_text(head + QStringLiteral("Trailing Stop %1 dời tới %2 lúc %3")
                                      .arg(price(crossing.price), price(crossing.moved_to), when));
        case GapLevel::TakeProfit:
        case GapLevel::StopLoss:
        case GapLevel::Trigger:
        case GapLevel::StopOut:
        case GapLevel::ChallengeLimit:
            break;
    }
    const QString level = crossing.level == GapLevel::TakeProfit ? QStringLiteral("Take Profit")
                          : pos.trailing                         ? QStringLiteral("Trailing Stop")
                                                                 : QStringLiteral("Stop Loss");
    return ui_text(head + QStringLiteral("%1 %2, giá chạm lúc %3").arg(level, price(crossing.price), when));
}

QString refusal_text(const GapQuestion& question, const GapAnswer& answer, DateTime target, int decimals,
                     const std::function<QString(double)>& money) {
    QStringList parts;
    if (answer.crossing) {
        parts << ui_text(QStringLiteral("Không thể đưa replay tới mốc %1: trước mốc đó giá chạm một mức của lệnh "
                                        "đang mở, và bước nhảy sẽ bỏ qua mức này.")
                             .arg(time_text(target)));
        parts << order_line(question, *answer.crossing, decimals, money);
        parts << (answer.crossing->level == GapLevel::StopOut
                      ? ui_text("Hãy chạy replay tới đó (chế độ thường hoặc Skip Mode), nơi Stop Out được thực hiện tại "
                                "giá và thời điểm của nó, hoặc đóng các vị thế trước, rồi chuyển replay.")
                  : answer.crossing->position || answer.crossing->level == GapLevel::ChallengeLimit
                      ? ui_text("Hãy chạy replay tới đó (chế độ thường hoặc Skip Mode), nơi mức này được khớp tại giá "
                                "và thời điểm của nó, hoặc đóng vị thế này trước, rồi chuyển replay.")
                      : ui_text("Hãy chạy replay tới đó (chế độ thường hoặc Skip Mode), nơi lệnh chờ được khớp tại giá "
                                "và thời điểm của nó, hoặc hủy lệnh chờ này trước, rồi chuyển replay."));
        return parts.join(QStringLiteral("\n\n"));
    }
    const GapAnswer::Unread& unread = *answer.unread;
    parts << ui_text(QStringLiteral("Không thể đưa replay tới mốc %1: không đọc được giá từ %2 đến %3 trong file dữ "
                                    "liệu, nên không biết giá có chạm mức nào của các lệnh đang mở hay không.")
                         .arg(time_text(target), time_text(unread.from), time_text(unread.to)));
    parts << ui_text(QStringLiteral("Lý do: %1").arg(ui_text(unread.why)));
    parts << ui_text(
        "Hãy chạy replay tới đó (chế độ thường hoặc Skip Mode), hoặc đóng các vị thế và hủy các lệnh chờ "
        "trước, rồi chuyển replay.");
    return parts.join(QStringLiteral("\n\n"));
}

}  // namespace

ReplayGapCheck& VavororeZiz::replay_gap_check() {
    if (!_replay_gap_check) {
        _replay_gap_check = new ReplayGapCheck(this);
        connect(_replay_gap_check, &ReplayGapCheck::answered, this, [this] {
            // The move asks again and is answered from the look's answer.
            if (std::function<void()> again = std::exchange(_forward_move_waiting, {})) again();
        });
    }
    return *_replay_gap_check;
}

VavororeZiz::ForwardCheck VavororeZiz::_replay_forward_checked(const std::optional<DateTime>& target,
                                                               std::function<void()> again) {
    if (!target) return ForwardCheck::Clear;
    const std::optional<GapQuestion> question = forward_question(*this, *target);
    if (!question) return ForwardCheck::Clear;
    const std::optional<GapAnswer> answer = replay_gap_check().answer(*question);
    if (!answer) {
        _forward_move_waiting = std::move(again);
        return ForwardCheck::Waiting;
    }
    // A move answered is not waiting any more, whichever asked last.
    _forward_move_waiting = {};
    if (answer->clear()) return ForwardCheck::Clear;
    // Prices read as the chart's tags show them: in the symbol's tick decimals.
    const int decimals = trading_system ? price_text_decimals(*trading_system) : tick_size_decimals(0.0);
    const std::shared_ptr<CurrencyConverter> converter = ensure_currency_converter();
    _tell_replay_move_refused(refusal_text(*question, *answer, *target, decimals,
                                           [&converter](double usd) { return converter->format(usd); }));
    return ForwardCheck::Refused;
}

void VavororeZiz::_drop_forward_move() {
    _forward_move_waiting = {};
    if (_replay_gap_check) _replay_gap_check->forget();
}

void VavororeZiz::_tell_replay_move_refused(const QString& text) {
    // The field reads the time in force again; the popup names the time asked for.
    if (start_date_edit && !charts.empty() && charts.front()) {
        const QDateTime stands = TimeUtils::to_qdatetime(TimeUtils::normalize_time(charts.front()->current_time()));
        if (stands.isValid()) {
            const QSignalBlocker quiet(start_date_edit);
            start_date_edit->setDateTime(stands);
        }
    }
    show_popup(text, ui_text("Không thể chuyển Replay"));
}

}  // namespace tessaro
