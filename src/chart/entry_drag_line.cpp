/*
 * Draws a position's entry line and turns a left-button drag on it into a new stop-loss or
 * take-profit level. A press remembers the trade, the first move creates a temporary line and
 * price tag, and further moves refresh them with the hover card. The release works out the level
 * again and writes it through the chart's desk. Price, side of the entry and risk cap go through
 * the same helpers during the drag and at the release, so the preview and the written level follow
 * the same rules. Hovering shows hint tags for levels the position still lacks.
 */
#include "chart/entry_drag_line.h"

#include "chart/chart_counters.h"
#include "chart/chart_lines_p.h"
#include "chart/chart_widget.h"
#include "chart/constants.h"
#include "platform/base/error.h"
#include "platform/base/number_format.h"
#include "support/ui_text.h"
#include "trading/currency_converter.h"
#include "trading/trading_desk.h"
#include "trading/trading_system.h"

#include <QCursor>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QTimer>

#include <cmath>

namespace tessaro {

namespace cc = chart_constants;

namespace {

const QString KIND_SL = QStringLiteral("sl");
const QString KIND_TP = QStringLiteral("tp");

// The comparison ignores case, so "BUY" and "buy" both match. A record without a type counts as
// not a buy and is treated as a sell throughout.
bool is_buy_record(const PositionRecord& pos) {
    return pos.type && pos.type->toLower() == QLatin1String("buy");
}

QPen temp_line_pen(const QColor& color) { return plot::makePen(color, cc::TEMP_LINE_WIDTH, Qt::DashLine); }

// The rebuild of the SL/TP lines from the positions' levels, after the mouse event has ended.
void schedule_sl_tp_rebuild(ChartWidget* chart) {
    // With the chart as context object, Qt drops the call if the chart is destroyed before the
    // timer fires.
    QTimer::singleShot(0, chart, [chart] { chart->update_sl_tp_lines(); });
}

}  // namespace

// Runs before the base class is built, because the line's pen needs the colour. A negative index
// gives a grey line with no side; an index past the end of the list throws, so no half-built line
// remains.
EntryDragLine::Side EntryDragLine::_side_of(int pos_idx, const ChartWidget* chart_widget) {
    if (pos_idx < 0) return {std::nullopt, plot::makeColor(cc::NO_POSITION_LINE_RGBA)};
    const TradingSystem* engine = chart_widget ? chart_widget->trading_system() : nullptr;
    if (!detail::is_position_index(engine, pos_idx))
        throw Error(QStringLiteral("pos_idx %1 vượt quá số positions hiện có").arg(pos_idx));
    const bool buy = is_buy_record(engine->positions()[size_t(pos_idx)]);
    return {buy, plot::makeColor(buy ? cc::BUY_LINE_RGBA : cc::SELL_LINE_RGBA)};
}

// Delegates so that the side is looked up once and then serves the base class pen and the members
// alike.
EntryDragLine::EntryDragLine(int pos_idx, ChartWidget* chart_widget, double pos, double angle,
                             std::optional<QPen> hoverPen, const QString& label, const LabelOpts& labelOpts,
                             QGraphicsItem* parent)
    : EntryDragLine(_side_of(pos_idx, chart_widget), pos_idx, chart_widget, pos, angle, std::move(hoverPen), label,
                    labelOpts, parent) {}

EntryDragLine::EntryDragLine(Side side, int pos_idx, ChartWidget* chart_widget, double pos, double angle,
                             std::optional<QPen> hoverPen, const QString& label, const LabelOpts& labelOpts,
                             QGraphicsItem* parent)
    : InfiniteLine(pos, angle, plot::makePen(side.color, 1, Qt::DashLine), std::move(hoverPen), false, label,
                   labelOpts, parent),
      pos_idx(pos_idx),
      chart(chart_widget),
      is_buy(side.is_buy),
      base_color(side.color),
      default_pen(plot::makePen(side.color, 1, Qt::DashLine)),
      tag_pixel_spacing(cc::ENTRY_TAG_SPACING_PX) {
    // A line without a side passes false here, the same value as a sell.
    detail::attach_entry_hint_tags(*this, chart->candle_plot()->getViewBox(), is_buy.value_or(false));
}

EntryDragLine::~EntryDragLine() {
    // The temporary line and tag are items of the plot rather than children of this line, so a
    // line destroyed in mid-drag has to take them along.
    _remove_temp_items();
    // The holder is not our child: it lives in the view box's data group.
    delete label_group.data();
}

void EntryDragLine::_update_tag_pixel_offset() {
    // Hidden tags need no placing: the next hover positions them when it shows them. The counter
    // below therefore counts real placements only.
    if (!label_group || !label_group->isVisible()) return;
    ++detail::chart_counters().entry_tag_placements;
    detail::place_hint_tags(chart->candle_plot()->getViewBox(), {label_group, sl_tag, tp_tag}, tag_pixel_spacing);
}

void EntryDragLine::hoverEnterEvent(QGraphicsSceneHoverEvent* ev) {
    // The highlight applies to lines without a position too. A factor of 150 makes the colour 50%
    // brighter; hoverLeaveEvent puts default_pen back.
    setPen(plot::makePen(base_color.lighter(cc::ENTRY_HOVER_LIGHTER), cc::ENTRY_HOVER_PEN_WIDTH, Qt::DashLine));
    // A negative index is no position (never the last one).
    const TradingSystem* engine = chart->trading_system();
    if (!detail::is_position_index(engine, pos_idx)) {
        InfiniteLine::hoverEnterEvent(ev);
        return;
    }
    const PositionRecord& pos = engine->positions()[size_t(pos_idx)];
    const bool has_sl = pos.stop_loss.has_value();
    const bool has_tp = pos.take_profit.has_value();
    // Each tag offers a level that is not set yet: a position with a stop-loss but no take-profit
    // shows only the latter's tag, and one with both shows none.
    if (!(has_sl && has_tp)) {
        ++detail::chart_counters().entry_tag_placements;
        detail::show_hint_tags(chart->candle_plot()->getViewBox(), {label_group, sl_tag, tp_tag}, ev->scenePos(),
                               value(), !has_sl, !has_tp, tag_pixel_spacing);
    }
    InfiniteLine::hoverEnterEvent(ev);
}

void EntryDragLine::hoverLeaveEvent(QGraphicsSceneHoverEvent* ev) {
    setPen(default_pen);
    if (label_group) label_group->hide();
    InfiniteLine::hoverLeaveEvent(ev);
}

void EntryDragLine::mousePressEvent(QGraphicsSceneMouseEvent* ev) {
    if (chart->drawing_tool_armed()) {
        ev->ignore();  // the click is the armed tool's
        return;
    }
    if (ev->button() != Qt::LeftButton) {
        InfiniteLine::mousePressEvent(ev);
        return;
    }
    if (label_group) label_group->hide();
    // The drag writes to this trade wherever the list has moved it by the release.
    const TradingSystem* engine = chart->trading_system();
    // Stays empty when the index is no position or its record has no id; _drag_position then goes
    // by pos_idx instead.
    _drag_trade_id = detail::is_position_index(engine, pos_idx) ? engine->positions()[size_t(pos_idx)].trade_id
                                                                : std::nullopt;
    // Paired with the end call in mouseReleaseEvent, which also runs for a click without movement.
    chart->_begin_sl_tp_drag_slowdown();
    // Accepted, the line grabs the mouse: the moves and the release come here.
    ev->accept();
}

void EntryDragLine::mouseMoveEvent(QGraphicsSceneMouseEvent* ev) {
    // Tests the buttons held down, since a move event's button() is always NoButton.
    if (!(ev->buttons() & Qt::LeftButton)) {
        InfiniteLine::mouseMoveEvent(ev);
        return;
    }
    // Created on the first move and not at the press, so a plain click leaves temp_line null and
    // the release writes no level.
    if (!temp_line) _create_temp_line(ev);
    _update_temp_line(ev);
    ev->accept();
}

void EntryDragLine::mouseReleaseEvent(QGraphicsSceneMouseEvent* ev) {
    if (ev->button() != Qt::LeftButton) {
        InfiniteLine::mouseReleaseEvent(ev);
        return;
    }
    // Must run before the id is reset: without the id, the lookup would fall back to pos_idx,
    // which may belong to another trade by now.
    if (temp_line) _finalize_sl_tp(ev);
    _remove_temp_items();
    _drag_trade_id.reset();
    chart->_end_sl_tp_drag_slowdown();
    ev->accept();
    schedule_sl_tp_rebuild(chart);
}

void EntryDragLine::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* ev) {
    if (chart->drawing_tool_armed()) {
        ev->ignore();
        return;
    }
    if (ev->button() != Qt::LeftButton) {
        InfiniteLine::mouseDoubleClickEvent(ev);
        return;
    }
    if (detail::is_position_index(chart->trading_system(), pos_idx)) chart->_handle_entry_double_click(pos_idx);
    ev->accept();
}

// Finds the dragged position afresh on each call, because the returned pointer goes into the
// engine's list and is good only until that list changes. A remembered id that is no longer listed
// gives null, with no fallback to the index. Records without an open price also give null, which
// lets _drag_point read it unchecked.
const PositionRecord* EntryDragLine::_drag_position() const {
    const TradingSystem* engine = chart->trading_system();
    if (!engine) return nullptr;
    const PositionRecord* found = nullptr;
    if (_drag_trade_id) {
        for (const PositionRecord& pos : engine->positions())
            if (pos.trade_id == _drag_trade_id) {
                found = &pos;
                break;
            }
    } else if (detail::is_position_index(engine, pos_idx)) {
        found = &engine->positions()[size_t(pos_idx)];
    }
    return found && found->open_price ? found : nullptr;
}

// The side of the entry decides the level. With an entry at 1.1000, a price of 1.0950 is a
// stop-loss for a buy and a take-profit for a sell. A price equal to the entry counts as
// take-profit for both.
EntryDragLine::DragPoint EntryDragLine::_drag_point(const PositionRecord& pos, double price) const {
    const double entry = *pos.open_price;
    const bool stop_side = is_buy_record(pos) ? price < entry : price > entry;
    return {price, stop_side ? KIND_SL : KIND_TP,
            plot::makeColor(stop_side ? cc::STOP_LOSS_RGBA : cc::TAKE_PROFIT_RGBA)};
}

// Gives the price at which the loss equals the position's initial risk, or nothing when the
// dragged price may stand. The cap applies only to stop-losses in level-based training outside a
// fund challenge, with a recorded risk and positive equity.
std::optional<double> EntryDragLine::_safe_stop_price(const PositionRecord& pos, const QString& kind, double pl) {
    if (kind != KIND_SL) return std::nullopt;
    ChartHost* host = chart->backtest_app();
    if (!host || !host->level_based_training()) return std::nullopt;
    if (host->fund_challenge_enabled()) return std::nullopt;
    if (!pos.initial_risk_usd) return std::nullopt;
    const TradingSystem* engine = chart->trading_system();
    const double equity =
        engine && engine->last_equity_info() ? engine->last_equity_info()->equity.value_or(0.0) : 0.0;
    if (!(equity > 0)) return std::nullopt;
    const double risk = *pos.initial_risk_usd;
    // Strictly beyond the risk: with a risk of 100, a result of -130 is moved to the price giving
    // -100, while -100 itself stays. A non-finite result is not capped.
    if (!(std::isfinite(pl) && pl < -risk)) return std::nullopt;
    return chart->_price_at_pl(pos, -risk);
}

void EntryDragLine::_create_temp_line(QGraphicsSceneMouseEvent* ev) {
    const PositionRecord* pos = _drag_position();
    // Without a position nothing is created, and the next move tries again.
    if (!pos) return;
    const double price = chart->candle_plot()->getViewBox()->mapSceneToView(ev->scenePos()).y();
    const DragPoint point = _drag_point(*pos, price);

    auto* line = new plot::InfiniteLine(price, 0, temp_line_pen(point.color), std::nullopt, false);
    line->setZValue(cc::TEMP_LINE_Z);
    chart->candle_plot()->addItem(line);
    temp_line = line;

    // The empty text is filled by _update_temp_line, which mouseMoveEvent calls straight after
    // this.
    temp_axis_label = detail::make_axis_tag(chart, QString(), point.color, cc::TEMP_TAG_Z);
}

void EntryDragLine::_update_temp_line(QGraphicsSceneMouseEvent* ev) {
    const PositionRecord* pos = _drag_position();
    if (!pos) return;
    double price = chart->candle_plot()->getViewBox()->mapSceneToView(ev->scenePos()).y();
    const DragPoint point = _drag_point(*pos, price);
    std::optional<QString> warning;
    if (const auto safe = _safe_stop_price(*pos, point.kind, chart->_pl_at_price(*pos, price))) {
        // From here on the capped price replaces the pointer's, so line, tag, result and ratio all
        // show what a release here would aim for. The kind and colour stay those of the stop-loss.
        price = *safe;
        CurrencyConverter* converter = chart->backtest_app() ? chart->backtest_app()->converter() : nullptr;
        // The host's converter comes first, then the engine's; with neither, the risk is written
        // as a plain number with two decimals.
        if (!converter && chart->trading_system()) converter = chart->trading_system()->converter.get();
        const double risk = *pos->initial_risk_usd;
        const QString risk_text = converter ? converter->format(risk) : detail::fixed_price_text(risk, 2);
        const QString safe_text = detail::fixed_price_text(price, cc::SAFE_PRICE_DECIMALS);
        warning = ui_choice(QStringLiteral("Không được vượt rủi ro tối đa ") + risk_text +
                                QStringLiteral("!\nSL được đưa về mức an toàn: ") + safe_text,
                            QStringLiteral("Maximum risk ") + risk_text +
                                QStringLiteral(" exceeded!\nSL moved to safe price: ") + safe_text);
    }
    if (temp_line) {
        temp_line->setValue(price);
        temp_line->setPen(temp_line_pen(point.color));
    }
    if (temp_axis_label) {
        temp_axis_label->setText(
            ui_text(detail::fixed_price_text(price, detail::symbol_price_decimals(chart->trading_system()))));
        temp_axis_label->_bg_color = point.color;
        temp_axis_label->update();
        _place_temp_tag(price);
    }
    // Calculated again because the cap may have changed the price since the check above.
    const double pl = chart->_pl_at_price(*pos, price);

    std::optional<double> ratio;
    // The dragged price stands in for its own level, and the other one comes from the record. A
    // stop worth -50 and a target worth 120 give a ratio of 2.4; if either is missing or has the
    // wrong sign, there is no ratio.
    const std::optional<double> stop = point.kind == KIND_SL ? std::optional(price) : pos->stop_loss;
    const std::optional<double> target = point.kind == KIND_TP ? std::optional(price) : pos->take_profit;
    if (stop && target) {
        const double stop_pl = chart->_pl_at_price(*pos, *stop);
        const double target_pl = chart->_pl_at_price(*pos, *target);
        if (std::isfinite(stop_pl) && std::isfinite(target_pl) && stop_pl < 0 && target_pl > 0)
            ratio = target_pl / std::abs(stop_pl);
    }

    chart->update_sl_tp_tooltip(price, pl, ratio, warning, point.kind);
    // The pointer's distance from the start of the list is the position's present index, which can
    // differ from pos_idx after other trades have closed.
    chart->set_level_drag(point.kind, int(pos - chart->trading_system()->positions().data()));
}

void EntryDragLine::_finalize_sl_tp(QGraphicsSceneMouseEvent* ev) {
    // A position closed during the drag takes no level, and no other position takes it either.
    if (const PositionRecord* pos = _drag_position()) {
        // Rounding comes before the side is chosen. For a buy opened at 1.10000 with five
        // decimals, a release at 1.099998 becomes 1.10000, no longer below the entry, and so sets
        // a take-profit.
        double final_price = round_to_places(chart->candle_plot()->getViewBox()->mapSceneToView(ev->scenePos()).y(),
                                             chart->trading_system()->price_decimals());
        const DragPoint point = _drag_point(*pos, final_price);
        if (const auto safe = _safe_stop_price(*pos, point.kind, chart->_pl_at_price(*pos, final_price)))
            final_price = *safe;
        // The engine's stop checks run on this thread between events, so no lock is taken.
        const long long idx = pos - chart->trading_system()->positions().data();
        if (point.kind == KIND_SL)
            chart->desk()->set_stop_loss(idx, final_price);
        else
            chart->desk()->set_take_profit(idx, final_price);
    }
    // Runs even when the position has gone, so the card and the chart's drag state do not outlast
    // the drag.
    chart->_hide_sl_tp_hover_card();
    chart->set_level_drag(std::nullopt, std::nullopt);
    schedule_sl_tp_rebuild(chart);
}

// The caller has checked that the tag exists. With an empty price range there is no scale to place
// it by, and it stays where it was.
void EntryDragLine::_place_temp_tag(double price) {
    plot::ViewBox* box = chart->candle_plot()->getViewBox();
    const plot::ViewRange range = box->viewRange();
    if (range.y.min == range.y.max) return;
    // On the axis the position is in pixels of the axis' height; in the plot, further down, it is
    // in view coordinates with the price itself as y.
    if (chart->price_axis()) {
        temp_axis_label->setPos(cc::AXIS_TAG_X_PX, detail::axis_tag_y(price, range.y.min, range.y.max,
                                                                     chart->price_axis()->boundingRect().height()));
        return;
    }
    // Without a price axis the tag stands in the plot, its right edge on the view's right edge.
    temp_axis_label->setAnchor({1, 0.5});
    temp_axis_label->setPos(range.x.max, price);
}

// Can be called repeatedly, as deleting null does nothing. The cleared pointers also tell the next
// drag to create new items.
void EntryDragLine::_remove_temp_items() {
    delete temp_line.data();
    temp_line = nullptr;
    delete temp_axis_label.data();
    temp_axis_label = nullptr;
}

}  // namespace tessaro
