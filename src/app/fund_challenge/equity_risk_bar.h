#pragma once
// One horizontal money scale of a fund-challenge account: the danger zone up to the higher
// floor, the profit or loss zone against the capital, glows on the target and the equity, a red
// cover once the equity is at a floor, and a marker and money label for each of the five levels.

#include <QWidget>

#include <functional>
#include <memory>

class QPainter;

namespace tessaro {

namespace ini {
class IniFile;
}
class CurrencyConverter;

// What a parent offers the bar for its money texts: a shared converter, else its settings.
class ConverterSource {
public:
    virtual ~ConverterSource() = default;
    virtual const CurrencyConverter* converter() const { return nullptr; }
    virtual ini::IniFile* config() const { return nullptr; }
};

class EquityRiskBar final : public QWidget {
    Q_OBJECT
public:
    static constexpr int MIN_WIDTH_PX = 800;
    static constexpr int MIN_HEIGHT_PX = 200;
    static constexpr int SIDE_MARGIN_PX = 60;

    // The parent's converter when it is a ConverterSource that has one; otherwise a converter of
    // the bar's own over the parent's settings (USD at the default rates without them).
    explicit EquityRiskBar(QWidget* parent = nullptr);
    ~EquityRiskBar() override;

    void set_values(double initial, double current, double daily_floor, double total_dd_floor, double profit_target);

    // The converter's format operation: a USD amount as display text. A failure stops a paint.
    std::function<QString(double)> converter;
    double initial = 0.0;
    double current = 0.0;
    double daily_floor = 0.0;
    double total_dd_floor = 0.0;
    double profit_target = 0.0;

    static void _draw_up_triangle(QPainter& painter, double x, double y, double size, const QColor& color);
    static void _draw_down_triangle(QPainter& painter, double x, double y, double size, const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void _paint(QPainter& painter);

    std::unique_ptr<CurrencyConverter> _own_converter;
};

}  // namespace tessaro
