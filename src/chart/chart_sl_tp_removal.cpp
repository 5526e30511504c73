// Removing levels from the chart: a double-click on a stop-loss or take-profit line asks first and
// then clears that level; a double-click on a trailing-stop group line turns the group's trailing
// stops off; and the removals no item is bound to.

#include "chart/chart_lines_p.h"
#include "chart/chart_widget.h"
#include "chart/constants.h"
#include "platform/base/number_format.h"
#include "support/ui_text.h"
#include "trading/trading_desk.h"
#include "trading/trading_system.h"
#include "widgets/dialog_buttons.h"

#include <QGraphicsSceneMouseEvent>
#include <QMessageBox>

#include <algorithm>
#include <cmath>

namespace tessaro {

namespace cc = chart_constants;

namespace {

// The host's own wording of the lot is used when it gives one; without a host, or when it returns
// nothing, the plain number is written. A position with no lot size reads as 0.
QString lot_text(ChartHost* host, std::optional<double> lot) {
    if (host)
        if (std::optional<QString> text = host->format_lot_size(lot.value_or(0.0))) return *text;
    return QString::fromStdString(format_float_repr(lot.value_or(0.0)));
}

// Any kind other than "sl" reads the take-profit. The result refers into `pos`, so a caller that
// needs the level after the positions may have changed has to copy it.
const std::optional<double>& level_field(const PositionRecord& pos, const QString& kind) {
    return kind == QLatin1String("sl") ? pos.stop_loss : pos.take_profit;
}

}  // namespace

// Clearing a level means writing an empty optional through the desk. A kind other than "sl" or
// "tp" changes nothing. Neither the lines nor the listeners are brought up to date here: the
// callers redraw and announce.
void ChartWidget::remove_level(long long idx, const QString& kind) {
    if (!_desk) return;
    if (kind == QLatin1String("sl"))
        _desk->set_stop_loss(idx, std::nullopt);
    else if (kind == QLatin1String("tp"))
        _desk->set_take_profit(idx, std::nullopt);
}

// The trade id is looked up at the moment of the call, so `idx` must be the position's present
// index. Callers pass -1 when the edit does not come down to one position; the change then carries
// no trade id.
void ChartWidget::announce_trader_edit(long long idx) {
    if (!_desk) return;
    PositionChange change;
    change.kind = PositionChange::Kind::Edited;
    change.index = idx;
    if (detail::is_position_index(_trading_system, idx)) change.trade_id = _trading_system->positions()[size_t(idx)].trade_id;
    _desk->announce_trader_change(change);
}

// The caller owns the box, and it must be destroyed before `parent`, which would otherwise delete
// it a second time. No is the default button, so a stray Enter keeps the level.
std::unique_ptr<QMessageBox> detail::make_removal_question_box(QWidget* parent, const QString& title,
                                                               const QString& text) {
    auto box = std::make_unique<QMessageBox>(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No,
                                             parent);
    box->setTextFormat(Qt::RichText);
    box->setDefaultButton(QMessageBox::No);
    mark_yes_no_question(*box);
    return box;
}

// The line's index and kind are copied when the handler is made, so both must be set on the line
// beforehand; a line lacking either gets a handler that declines every click. The handler does not
// hold the line itself, which a refresh may delete while the question is open. It returns false
// when it leaves the click alone and true once the question was asked, whatever the answer.
std::function<bool(QGraphicsSceneMouseEvent*)> ChartWidget::_make_line_click_handler(detail::SlowSLTPLine* line) {
    if (!line || line->idx < 0 || line->line_type.isEmpty()) return [](QGraphicsSceneMouseEvent*) { return false; };
    const int idx = line->idx;
    const QString kind = line->line_type;
    return [this, idx, kind](QGraphicsSceneMouseEvent* ev) {
        if (ev->button() != Qt::LeftButton || drawing_tool_armed()) return false;
        if (!detail::is_position_index(_trading_system, idx)) return false;
        const PositionRecord& pos = _trading_system->positions()[size_t(idx)];
        const std::optional<double> current = level_field(pos, kind);
        if (!current) return false;
        const QString name = kind == QLatin1String("sl") ? QStringLiteral("Stop Loss") : QStringLiteral("Take Profit");
        const QString title = ui_text(QStringLiteral("Xóa ") + name);
        // Rich text: the price is bold, so the break is markup too.
        const QString text = ui_text(QStringLiteral("Bạn có chắc muốn xóa ") + name + QStringLiteral(" tại giá <b>") +
                                     detail::fixed_price_text(*current, cc::REMOVAL_PRICE_DECIMALS) +
                                     QStringLiteral("</b>?<br>Position: ") + pos.type.value_or(QString()).toUpper() +
                                     QStringLiteral(" - Lot: ") + lot_text(_backtest_app, pos.lot_size));
        // The replay goes on behind the modal question and may close or shift positions: the
        // answer applies to the position the question named, wherever it then is.
        const std::optional<QString> trade_id = pos.trade_id;
        // A question function set on the chart takes the place of the message box.
        const bool yes = _sl_tp_removal_question
                             ? _sl_tp_removal_question(this, title, text)
                             : detail::make_removal_question_box(this, title, text)->exec() == QMessageBox::Yes;
        if (!yes) return true;
        std::optional<long long> target;
        // `pos` is not used past the question, since the list it refers into may have changed. If
        // the question named index 2 and position 0 has closed meanwhile, the search finds the
        // trade at index 1 and clears the level there; if the trade itself is gone, `target` stays
        // empty and nothing is written.
        const std::vector<PositionRecord>& positions = _trading_system->positions();
        if (trade_id) {
            const auto found = std::find_if(positions.begin(), positions.end(),
                                            [&](const PositionRecord& p) { return p.trade_id == trade_id; });
            if (found != positions.end()) target = found - positions.begin();
        } else if (detail::is_position_index(_trading_system, idx)) {
            target = idx;
        }
        if (!target) return true;
        remove_level(*target, kind);
        announce_trader_edit(*target);
        update_sl_tp_lines();
        draw_pending_orders();
        if (_plot_widget) _plot_widget->update();
        return true;
    };
}

// Switches off the trailing stop of each position that still belongs to the line's group, without
// asking first.
void ChartWidget::_delete_trailing_group(detail::TrailingStopLine* line) {
    if (!line || line->indices.empty()) return;
    const int decimals = _trading_system ? _trading_system->price_decimals() : cc::PL_DEFAULT_PRICE_DECIMALS;
    // The indices are those of the last refresh; a position that has since moved into their place
    // is not of the group and keeps its stop.
    const auto in_group = [&](const PositionRecord& pos) {
        // Type and stop are normalised just as `update_trailing_sl_lines_only` does for the key,
        // which is why the prices can be compared with ==. At 2 decimals, stops of 1950.004 and
        // 1949.998 both round to 1950.00 and share one group.
        return pos.trailing_sl_enabled.value_or(false) && pos.stop_loss && pos.type &&
               pos.type->toLower() == line->key.first &&
               round_to_places(*pos.stop_loss, decimals) == line->key.second;
    };
    std::optional<long long> removed;
    for (const int index : line->indices) {
        if (!detail::is_position_index(_trading_system, index)) continue;
        if (!in_group(_trading_system->positions()[size_t(index)])) continue;
        _desk->remove_trailing_stop(index);
        // Holds the index while just one position was changed and -1 from the second on: indices 3
        // and 5 give 3, then -1.
        removed = removed ? -1 : index;
    }
    update_sl_tp_lines();
    announce_trader_edit(removed.value_or(-1));
    // The group's line goes at once, so no second double-click can act on its old indices.
    update_trailing_sl_lines_only();
}

void ChartWidget::_handle_tsl_click(const plot::MouseClickEvent& ev, detail::TrailingStopLine* line) {
    if (!ev.isDouble()) return;
    _delete_trailing_group(line);
}

// Clears the level at once, with no question.
void ChartWidget::_delete_single_sl_tp(detail::SlowSLTPLine* line) {
    if (!line || !detail::is_position_index(_trading_system, line->idx)) return;
    remove_level(line->idx, line->line_type);
    update_sl_tp_lines();
    // The refresh has already taken the line off the plot, but `retire_line` only defers its
    // deletion, so its index can still be read here.
    announce_trader_edit(line->idx);
}

// Clears the level of every position that has it within the tolerance of `price`, so one
// double-click can change several positions or none.
void ChartWidget::_handle_combined_line_click(const plot::MouseClickEvent& ev, double price, const QString& prefix) {
    if (!ev.isDouble()) return;
    if (_trading_system) {
        const auto matches = [&](const std::optional<double>& level) {
            return level && std::abs(*level - price) < cc::LEVEL_MATCH_EPSILON;
        };
        for (size_t i = 0; i < _trading_system->positions().size(); ++i) {
            const PositionRecord& pos = _trading_system->positions()[i];
            // Trailing stops are passed over: they are drawn as group lines and removed through
            // `_delete_trailing_group`.
            if (prefix == QLatin1String("sl") && !pos.trailing_sl_enabled.value_or(false) && matches(pos.stop_loss))
                _desk->set_stop_loss(static_cast<long long>(i), std::nullopt);
            else if (prefix == QLatin1String("tp") && matches(pos.take_profit))
                _desk->set_take_profit(static_cast<long long>(i), std::nullopt);
        }
    }
    update_sl_tp_lines();
    announce_trader_edit(-1);
}

}  // namespace tessaro
