/*
 * Shows the entry price of an order not yet placed as a horizontal dashed line, from which the
 * user drags a stop-loss and a take-profit line. A press starts a gesture, each move picks the
 * side by comparing the pointer's price with the entry and draws that side, and the release rounds
 * the price and marks the side as set. Prices go out through sl_moved and tp_moved, during the
 * drag as well as at its end. The side lines and tags live in the plot, view box or axis and not
 * under the entry line, so remove and the destructor deal with each of them separately.
 */
#include "chart/pending_entry_line.h"

#include "chart/chart_lines_p.h"
#include "chart/chart_widget.h"
#include "chart/constants.h"
#include "platform/base/core_log.h"
#include "platform/base/number_format.h"
#include "support/ui_text.h"
#include "trading/trading_system.h"

#include <QCursor>
#include <QGraphicsScene>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>

#include <array>

namespace tessaro {

namespace cc = chart_constants;

namespace {

QPen entry_pen(const QColor& color) { return plot::makePen(color, cc::PENDING_ENTRY_PEN_WIDTH, Qt::DashLine); }
QPen side_pen(const QColor& color) { return plot::makePen(color, cc::TEMP_LINE_WIDTH, Qt::DashLine); }

// Case does not matter, so "Buy Limit" is a buy. Any other text, an empty one included, is treated
// as a sell, which turns the stop-loss and take-profit sides round.
bool is_buy_type(const QString& order_type) {
    const QString t = order_type.toLower();
    return t == QLatin1String("buy") || t == QLatin1String("buy limit") || t == QLatin1String("buy stop");
}

QColor rgb(const std::array<int, 3>& c) { return QColor(c[0], c[1], c[2]); }

// Takes one item out of the scene it is in; an item in no scene is left as it is.
void take_out_of_scene(QGraphicsItem* item) {
    if (!item) return;
    QGraphicsScene* scene = item->scene();
    if (!scene) return;
    item->setParentItem(nullptr);
    // QGraphicsScene::removeItem passes ownership to the caller, so whatever is taken out here has
    // to be deleted or kept by someone.
    scene->removeItem(item);
}

}  // namespace

// default_pen is built from base_color, so base_color has to stay declared before it in the class.
// The line itself is not movable: the mouse handlers below use a drag to pull out the other lines
// while the entry stays put.
PendingEntryLine::PendingEntryLine(ChartWidget* chart_widget, double entry_price_, const QString& order_type_)
    : InfiniteLine(entry_price_, 0, entry_pen(plot::makeColor(cc::PENDING_ENTRY_RGBA)), std::nullopt, false),
      chart(chart_widget),
      entry_price(entry_price_),
      order_type(order_type_.toLower()),
      is_buy(is_buy_type(order_type_)),
      base_color(plot::makeColor(cc::PENDING_ENTRY_RGBA)),
      default_pen(entry_pen(base_color)),
      tag_pixel_spacing(cc::ENTRY_TAG_SPACING_PX) {
    auto* caption = new plot::TextItem(QStringLiteral("PENDING ") + order_type_.toUpper(),
                                       rgb(cc::PENDING_CAPTION_RGB), QPointF(0.5, 1.0));
    caption->setFont(QFont(QString::fromLatin1(cc::TAG_FONT), cc::PENDING_CAPTION_POINT_SIZE, QFont::Bold));
    // As a child of the line the caption follows it and is deleted with it, which is why the
    // destructor does not name it.
    caption->setParentItem(this);
    caption->setPos(0, cc::PENDING_CAPTION_OFFSET);
    label = caption;

    // The helper makes a tag in take-profit colour with a bare price; the text and background are
    // replaced just below.
    entry_label = _create_price_label(entry_price, false);
    entry_label->setText(
        ui_text(QStringLiteral("ENTRY ") + detail::fixed_price_text(entry_price, cc::PENDING_ENTRY_LABEL_DECIMALS)));
    entry_label->_bg_color = base_color;

    detail::attach_entry_hint_tags(*this, chart->candle_plot()->getViewBox(), is_buy);
}

PendingEntryLine::~PendingEntryLine() {
    // Deleting an item takes it out of its scene safely, also while that scene is being cleared;
    // the view box or axis that holds an item may already have deleted it (the pointer is null).
    delete temp_axis_label.data();
    delete pending_tp_line.data();
    delete pending_sl_line.data();
    delete label_group.data();
    delete entry_label.data();
}

RoundedPriceLabel* PendingEntryLine::_create_price_label(double price, bool is_sl) {
    RoundedPriceLabel* tag =
        detail::make_axis_tag(chart, detail::fixed_price_text(price, cc::PENDING_ENTRY_LABEL_DECIMALS),
                              is_sl ? cc::STOP_LOSS_RGBA : cc::TAKE_PROFIT_RGBA, cc::TEMP_TAG_Z);
    tag->target_price = price;
    return tag;
}

void PendingEntryLine::_update_price_label_position(RoundedPriceLabel* tag, double price) {
    // The position is in the price axis' pixels: a tag on a chart without one stays put.
    if (!tag || !chart->price_axis()) return;
    const plot::Range y = chart->candle_plot()->getViewBox()->viewRange().y;
    // An empty price range gives no scale to place the tag by, so it keeps its last position.
    if (y.max == y.min) return;
    const double height = chart->price_axis()->boundingRect().height();
    tag->setPos(cc::AXIS_TAG_X_PX, detail::axis_tag_y(price, y.min, y.max, height));
    tag->target_price = price;
}

void PendingEntryLine::_update_tag_pixel_offset() {
    detail::place_hint_tags(chart->candle_plot()->getViewBox(), {label_group, sl_tag, tp_tag}, tag_pixel_spacing);
}

// The entry tag is placed in axis pixels, so it has to be placed again whenever the visible price
// range or the axis height changes, although the entry price does not.
void PendingEntryLine::update_view() {
    if (entry_label) _update_price_label_position(entry_label, entry_price);
}

void PendingEntryLine::remove() {
    // The line first: its caption leaves the scene with it and is then skipped.
    const std::array<QGraphicsItem*, 7> items{this,           label.data(),           entry_label.data(),
                                              label_group.data(), pending_sl_line.data(), pending_tp_line.data(),
                                              temp_axis_label.data()};
    for (QGraphicsItem* item : items) {
        // The guard is around each item, so a failure with one is logged and the rest are still
        // taken out.
        try {
            take_out_of_scene(item);
        } catch (...) {
            log_caught_failure("PendingEntryLine::remove");
        }
    }
    // Out of the scene the items are ours; the line itself belongs to whoever made it.
    delete temp_axis_label.data();
    delete pending_tp_line.data();
    delete pending_sl_line.data();
    delete label_group.data();
    delete entry_label.data();
    // Both tags are children of the group deleted above. These are plain pointers that do not
    // clear themselves, unlike the guarded ones.
    sl_tag = nullptr;
    tp_tag = nullptr;
    // Sent last, when the helper items are gone and the pointers cleared, so a slot finds the line
    // in its final state.
    emit cancelled();
}

void PendingEntryLine::reset_sl_tp_flags() {
    sl_has_been_set = false;
    tp_has_been_set = false;
    if (pending_sl_line) pending_sl_line->hide();
    if (pending_tp_line) pending_tp_line->hide();
}

// With both levels set there is nothing left to drag out, which the cursor shows instead of the
// tags. Otherwise a tag appears for each level not yet set, at the pointer's x and the line's own
// price.
void PendingEntryLine::hoverEnterEvent(QGraphicsSceneHoverEvent* ev) {
    setPen(plot::makePen(base_color.lighter(cc::PENDING_ENTRY_HOVER_LIGHTER), cc::ENTRY_HOVER_PEN_WIDTH, Qt::DashLine));
    if (sl_has_been_set && tp_has_been_set) {
        setCursor(QCursor(Qt::ForbiddenCursor));
    } else {
        detail::show_hint_tags(chart->candle_plot()->getViewBox(), {label_group, sl_tag, tp_tag}, ev->scenePos(),
                               value(), !sl_has_been_set, !tp_has_been_set, tag_pixel_spacing);
    }
    InfiniteLine::hoverEnterEvent(ev);
}

void PendingEntryLine::hoverLeaveEvent(QGraphicsSceneHoverEvent* ev) {
    setPen(default_pen);
    if (label_group) label_group->hide();
    // Also undoes the forbidden cursor that entering may have set.
    setCursor(QCursor(Qt::PointingHandCursor));
    InfiniteLine::hoverLeaveEvent(ev);
}

double PendingEntryLine::_pointer_price(QGraphicsSceneMouseEvent* ev) const {
    return chart->candle_plot()->getViewBox()->mapSceneToView(ev->scenePos()).y();
}

// A price at the entry is on the take-profit side for both directions.
PendingEntryLine::Side PendingEntryLine::_side_of(double price) const {
    // For a buy at 100, a price of 99.5 is a stop-loss and 100.5 a take-profit; for a sell at 100
    // it is the other way round.
    const bool stop = is_buy ? price < entry_price : price > entry_price;
    return stop ? Side::StopLoss : Side::TakeProfit;
}

int PendingEntryLine::_price_decimals() const {
    return chart->trading_system() ? chart->trading_system()->price_decimals() : cc::PENDING_ENTRY_LABEL_DECIMALS;
}

void PendingEntryLine::mousePressEvent(QGraphicsSceneMouseEvent* ev) {
    if (chart->drawing_tool_armed()) {
        ev->ignore();  // the click is the armed tool's
        return;
    }
    if (ev->button() != Qt::LeftButton) {
        InfiniteLine::mousePressEvent(ev);
        return;
    }
    if (label_group) label_group->hide();
    // Cleared so that a side left from an earlier gesture cannot be finalised by a plain click.
    _gesture_side.reset();
    // Accepted, the line grabs the mouse: the gesture's moves and release come here.
    ev->accept();
}

void PendingEntryLine::mouseMoveEvent(QGraphicsSceneMouseEvent* ev) {
    if (!(ev->buttons() & Qt::LeftButton)) {
        InfiniteLine::mouseMoveEvent(ev);
        return;
    }
    const Side side = _side_of(_pointer_price(ev));
    // The recorded side is left as it was. If a drag draws the stop-loss and then crosses to a
    // take-profit already set, the gesture still counts as a stop-loss one, and a release over
    // there does not match it.
    if (_is_set(side)) return;
    // This covers only the first line of all; when the other side's line is the missing one,
    // _update_temp_line makes it.
    if (!pending_sl_line && !pending_tp_line) _create_temp_line(ev);
    _update_temp_line(ev);
    _gesture_side = side;
    ev->accept();
}

void PendingEntryLine::mouseReleaseEvent(QGraphicsSceneMouseEvent* ev) {
    if (ev->button() != Qt::LeftButton) {
        InfiniteLine::mouseReleaseEvent(ev);
        return;
    }
    // Only a release on the side this gesture drew sets that side: a plain click, or a release
    // back on a side already set, finalises nothing.
    if (_gesture_side) {
        const double rounded = round_to_places(_pointer_price(ev), _price_decimals());
        // The side is judged after rounding. For a buy at 100 with two decimals, a stop-loss drag
        // released at 99.996 rounds to 100.00, which is on the take-profit side, so nothing is
        // set.
        if (_side_of(rounded) == *_gesture_side) _finalize_sl_tp(ev);
    }
    _gesture_side.reset();
    // Runs whether or not a level was set. After _finalize_sl_tp the pointer is already null,
    // which both calls accept.
    take_out_of_scene(temp_axis_label.data());
    delete temp_axis_label.data();
    temp_axis_label = nullptr;
    ev->accept();
}

// A side line can be dragged by itself once it exists. Its price then goes out as it stands,
// without the rounding that a release on the entry line applies.
void PendingEntryLine::_on_sl_dragged() {
    if (pending_sl_line) emit sl_moved(pending_sl_line->value());
}

void PendingEntryLine::_on_tp_dragged() {
    if (pending_tp_line) emit tp_moved(pending_tp_line->value());
}

void PendingEntryLine::_create_temp_line(QGraphicsSceneMouseEvent* ev) {
    const double price = _pointer_price(ev);
    const Side side = _side_of(price);
    const bool stop = side == Side::StopLoss;
    const QColor color = plot::makeColor(stop ? cc::STOP_LOSS_RGBA : cc::TAKE_PROFIT_RGBA);
    // A reference to the member, so that the assignment below stores the new line in the right one
    // of the two.
    QPointer<plot::InfiniteLine>& slot = stop ? pending_sl_line : pending_tp_line;
    if (!slot) {
        auto* line = new plot::InfiniteLine(price, 0, side_pen(color),
                                            plot::makePen(color.lighter(cc::PENDING_LINE_HOVER_LIGHTER),
                                                          cc::PENDING_LINE_HOVER_WIDTH),
                                            true);
        line->setZValue(cc::TEMP_LINE_Z);
        chart->candle_plot()->addItem(line);
        // The entry line is the receiver, so Qt drops the connection when it is destroyed, even if
        // the side line outlives it for a moment.
        connect(line, &plot::InfiniteLine::sigDragged, this,
                stop ? &PendingEntryLine::_on_sl_dragged : &PendingEntryLine::_on_tp_dragged);
        slot = line;
    }
    // Made without text, since _show_temp_label fills in the price, colour and position straight
    // away.
    if (!temp_axis_label) temp_axis_label = detail::make_axis_tag(chart, QString(), color, cc::TEMP_TAG_Z);
    _show_temp_label(price, color);
}

void PendingEntryLine::_show_temp_label(double price, const QColor& color) {
    if (!temp_axis_label) return;
    temp_axis_label->setText(ui_text(detail::fixed_price_text(price, _price_decimals())));
    // Set on each call because one tag serves both sides and the pointer may have crossed the
    // entry since the last move. The field is written directly, so update() asks for the repaint.
    temp_axis_label->_bg_color = color;
    temp_axis_label->update();
    _update_price_label_position(temp_axis_label, price);
}

void PendingEntryLine::_update_temp_line(QGraphicsSceneMouseEvent* ev) {
    const double price = _pointer_price(ev);
    const Side side = _side_of(price);
    const bool stop = side == Side::StopLoss;
    const QColor color = plot::makeColor(stop ? cc::STOP_LOSS_RGBA : cc::TAKE_PROFIT_RGBA);
    QPointer<plot::InfiniteLine>& slot = stop ? pending_sl_line : pending_tp_line;
    // Reached when a drag crosses the entry to a side that has no line yet.
    if (!slot) _create_temp_line(ev);
    if (!slot) return;
    slot->setValue(price);
    slot->setPen(side_pen(color));
    _show_temp_label(price, color);
    // Listeners get the unrounded price on each move; the rounded one follows only from
    // _finalize_sl_tp.
    if (stop)
        emit sl_moved(price);
    else
        emit tp_moved(price);
}

// Side and signal both use the rounded price, the same one the release handler checked. The flag
// goes up after the signal, so a directly connected slot still sees the side as not set.
void PendingEntryLine::_finalize_sl_tp(QGraphicsSceneMouseEvent* ev) {
    // The exact double rounded half to even; the line itself keeps the unrounded drag price.
    const double final_price = round_to_places(_pointer_price(ev), _price_decimals());
    if (_side_of(final_price) == Side::StopLoss) {
        emit sl_moved(final_price);
        sl_has_been_set = true;
    } else {
        emit tp_moved(final_price);
        tp_has_been_set = true;
    }
    if (temp_axis_label && temp_axis_label->scene()) {
        // A failure here is logged and not passed on, so the tag is still deleted below.
        try {
            take_out_of_scene(temp_axis_label.data());
        } catch (...) {
            log_caught_failure("PendingEntryLine::_finalize_sl_tp");
        }
    }
    delete temp_axis_label.data();
    temp_axis_label = nullptr;
}

}  // namespace tessaro
