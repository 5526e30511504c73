#pragma once
// A label drawn at a fixed opacity, for the chart's watermark. The painter's opacity does what an
// opacity effect would, without rendering the label into an offscreen picture on every repaint
// of the candles beneath it.

#include <QLabel>

namespace tessaro::detail {

class FadedLabel : public QLabel {
public:
    using QLabel::QLabel;
    double opacity() const { return _opacity; }
    void set_opacity(double opacity);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double _opacity = 1.0;
};

}  // namespace tessaro::detail
