#pragma once
// Draws a widget and its children at an opacity from a picture kept between repaints. Qt's own
// opacity effect renders the whole widget tree offscreen again on every repaint, and a floating
// bar over a chart is repainted with every redraw of the candles beneath it; this one renders
// the tree again only when something it shows has changed (a control's state, text, icon,
// value, style, geometry or the pointer over it).

#include <QGraphicsEffect>
#include <QPixmap>
#include <QPointer>

namespace tessaro {

class KeptOpacityEffect : public QGraphicsEffect {
    Q_OBJECT
    Q_PROPERTY(qreal opacity READ opacity WRITE setOpacity)
public:
    // Sets itself on `widget`, which owns it; the widget's children, also those added later,
    // are watched for changes of their look.
    explicit KeptOpacityEffect(QWidget* widget);

    qreal opacity() const { return _opacity; }
    // 0 (invisible) to 1 (drawn as it is, without a picture).
    void setOpacity(qreal opacity);

    // Forgets the kept picture: the next repaint renders the widget again.
    void invalidate_picture() { _picture = QPixmap(); }
    // How many times the widget was rendered into a picture (the benchmarks and tests read it).
    long renders() const { return _renders; }

    bool eventFilter(QObject* watched, QEvent* event) override;

protected:
    void draw(QPainter* painter) override;
    void sourceChanged(ChangeFlags flags) override;

private:
    // What the picture shows, read from the widget and its visible children at every repaint:
    // Qt tells an effect nothing when a child repaints itself.
    QByteArray _look() const;
    void _watch(QObject* object);

    QPointer<QWidget> _widget;

    qreal _opacity = 1.0;
    QPixmap _picture;
    QPoint _picture_offset;
    QByteArray _picture_look;
    long _renders = 0;
};

}  // namespace tessaro
