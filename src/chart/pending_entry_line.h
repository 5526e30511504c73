#pragma once
// The grey dashed entry line the order dialog lays on the chart while an order is prepared. It
// carries a caption, an ENTRY tag on the price axis and, while hovered, SL/TP hint tags for the
// levels not yet set; a left drag out of it draws the stop-loss or take-profit line of the
// order (by the side of the entry the pointer is on) and reports the price through `sl_moved`
// and `tp_moved`, unrounded while moving and rounded to the engine's decimals at the release.

#include "chart/rounded_price_label.h"
#include "platform/plot/graphics_object.h"
#include "platform/plot/infinite_line.h"

#include <QPointer>

#include <optional>

namespace tessaro {

class ChartWidget;

class PendingEntryLine : public plot::InfiniteLine {
    Q_OBJECT
public:
    // Adds the ENTRY tag to the chart's price axis (or the candle plot without one) and the hint
    // tags' holder to the candle view box; the caller adds only the line itself.
    PendingEntryLine(ChartWidget* chart_widget, double entry_price, const QString& order_type = QStringLiteral("buy"));
    // Deletes the items the line made and still has; it never touches a scene on its own.
    ~PendingEntryLine() override;

    // A new price tag for the price axis, in the stop-loss or take-profit colour, not placed.
    RoundedPriceLabel* _create_price_label(double price, bool is_sl = true);
    // Puts `label` at the height of `price` on the price axis (not clamped); nothing while the
    // price range has no height.
    void _update_price_label_position(RoundedPriceLabel* label, double price);
    // Keeps the hint tags `tag_pixel_spacing` pixels either side of the hover point.
    void _update_tag_pixel_offset();
    void update_view();
    // Takes the line and everything it made out of the scene (the items it made are deleted;
    // the line itself is left to its owner), then emits `cancelled`, on every call.
    void remove();
    // Clears both set flags and hides the pending lines, which stay.
    void reset_sl_tp_flags();

    void _on_sl_dragged();
    void _on_tp_dragged();
    void _create_temp_line(QGraphicsSceneMouseEvent* ev);
    void _update_temp_line(QGraphicsSceneMouseEvent* ev);
    void _finalize_sl_tp(QGraphicsSceneMouseEvent* ev);

    ChartWidget* chart;
    double entry_price;
    QString order_type;  // lower case
    bool is_buy;
    QColor base_color;
    QPen default_pen;
    QPointer<plot::TextItem> label;
    QPointer<RoundedPriceLabel> entry_label;
    bool sl_has_been_set = false;
    bool tp_has_been_set = false;
    QPointer<plot::GraphicsWidget> label_group;
    RoundedPriceLabel* sl_tag = nullptr;
    RoundedPriceLabel* tp_tag = nullptr;
    int tag_pixel_spacing;
    QPointer<plot::InfiniteLine> pending_sl_line;
    QPointer<plot::InfiniteLine> pending_tp_line;
    QPointer<RoundedPriceLabel> temp_axis_label;

signals:
    void sl_moved(double price);
    void tp_moved(double price);
    void cancelled();

protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent* ev) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* ev) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* ev) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* ev) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* ev) override;

private:
    enum class Side { StopLoss, TakeProfit };
    double _pointer_price(QGraphicsSceneMouseEvent* ev) const;
    Side _side_of(double price) const;
    bool _is_set(Side side) const { return side == Side::StopLoss ? sl_has_been_set : tp_has_been_set; }
    int _price_decimals() const;
    // The drag's price tag on the price axis, in the side's colour.
    void _show_temp_label(double price, const QColor& color);
    // The side the accepted moves of the gesture under way last drew; a release elsewhere
    // finalises nothing.
    std::optional<Side> _gesture_side;
};

}  // namespace tessaro
