#pragma once
// The dashed line at the entry price of an open position. Hovered, it thickens and shows "SL"
// and "TP" hint tags for the levels the position lacks; a left drag away from it draws a
// temporary line with a price tag and, on release, sets the stop-loss or take-profit where the
// button is released; while the left button is held the replay is slowed; a left double click
// asks the chart to close the position. The line reads its position from the trading engine
// each time and keeps no copy.

#include "chart/rounded_price_label.h"
#include "platform/plot/graphics_object.h"
#include "platform/plot/infinite_line.h"

#include <QPointer>

#include <optional>

namespace tessaro {

class ChartWidget;
struct PositionRecord;

class EntryDragLine : public plot::InfiniteLine {
    Q_OBJECT
public:
    // The other arguments are the layer line's; the pen is always `default_pen` and the line is
    // never movable (the handlers below do all the dragging). Fails with "pos_idx <n> vượt quá số
    // positions hiện có" when `pos_idx` is 0 or more and addresses no open position; a negative
    // index makes a grey line of no position.
    EntryDragLine(int pos_idx, ChartWidget* chart_widget, double pos = 0, double angle = 90,
                  std::optional<QPen> hoverPen = {}, const QString& label = {}, const LabelOpts& labelOpts = {},
                  QGraphicsItem* parent = nullptr);
    ~EntryDragLine() override;

    // Puts the hint tags `tag_pixel_spacing` pixels left and right of the hover point; returns at
    // once while they are hidden.
    void _update_tag_pixel_offset();
    // The drag: the first move makes the temporary line and tag, every move places and colours
    // them (with the risk cap of level training), the release writes the level.
    virtual void _create_temp_line(QGraphicsSceneMouseEvent* ev);
    virtual void _update_temp_line(QGraphicsSceneMouseEvent* ev);
    virtual void _finalize_sl_tp(QGraphicsSceneMouseEvent* ev);

    // Kept current by the chart's position overlay.
    int pos_idx;
    ChartWidget* chart;
    std::optional<bool> is_buy;  // none for a line of no position
    QColor base_color;
    QPen default_pen;
    // Holder of the hint tags, in the candle view box's data group (not under the line).
    QPointer<plot::GraphicsWidget> label_group;
    RoundedPriceLabel* sl_tag = nullptr;
    RoundedPriceLabel* tp_tag = nullptr;
    int tag_pixel_spacing;
    // The drag's temporary line (in the candle plot) and its tag (on the price axis); none
    // outside a drag.
    QPointer<plot::InfiniteLine> temp_line;
    QPointer<RoundedPriceLabel> temp_axis_label;

protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent* ev) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* ev) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* ev) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* ev) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* ev) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* ev) override;

private:
    struct Side {
        std::optional<bool> is_buy;
        QColor color;
    };
    EntryDragLine(Side side, int pos_idx, ChartWidget* chart_widget, double pos, double angle,
                  std::optional<QPen> hoverPen, const QString& label, const LabelOpts& labelOpts, QGraphicsItem* parent);
    static Side _side_of(int pos_idx, const ChartWidget* chart_widget);

    // What one pointer position means for the dragged position.
    struct DragPoint {
        double price;
        QString kind;  // "sl" or "tp"
        QColor color;
    };
    DragPoint _drag_point(const PositionRecord& pos, double price) const;
    // The position the drag under way belongs to: the one with the trade id taken at the press,
    // or, for a position without one, the record at `pos_idx`. None when it is gone.
    const PositionRecord* _drag_position() const;
    // The stop of level training: the price where the loss reaches the position's recorded
    // risk, when `pl` at a stop-loss goes beyond it; none when no cap applies.
    std::optional<double> _safe_stop_price(const PositionRecord& pos, const QString& kind, double pl);
    void _place_temp_tag(double price);
    void _remove_temp_items();

    std::optional<QString> _drag_trade_id;
};

}  // namespace tessaro
