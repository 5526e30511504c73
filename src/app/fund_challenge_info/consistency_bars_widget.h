#pragma once
// The consistency bars of the fund-challenge info dialog: one bar per trading day, its height the
// day's share of the whole challenge profit, against a dashed line at the consistency limit.
// Display only; the data never changes after construction.

#include <QDate>
#include <QString>
#include <QWidget>

#include <vector>

namespace tessaro {

// One day of the bars: its profit in USD and its share of the challenge total in percent.
struct ConsistencyDayEntry {
    QDate day;
    double profit = 0.0;
    double pct = 0.0;
};

// The largest |pct| of `data`; 0 for an empty list.
double consistency_max_abs_pct(const std::vector<ConsistencyDayEntry>& data);
// The share a full bar stands for: ceil(m / 10) × 10, at least 20. A double, since a challenge
// total of 0 turns every share into a huge number.
double consistency_scale_top(double max_abs_pct);
// The last `max_days` days of `daily_profit` in calendar order, each with its share of `total`
// (1e-6 when `total` is 0).
std::vector<ConsistencyDayEntry> consistency_entries(const std::vector<std::pair<QDate, double>>& daily_profit,
                                                     double total, size_t max_days = 12);

class ConsistencyBarsWidget final : public QWidget {
    Q_OBJECT
public:
    static constexpr int MIN_HEIGHT_PX = 115;
    static constexpr int LEFT_PADDING = 42;
    static constexpr int RIGHT_PADDING = 28;
    static constexpr int BAR_WIDTH = 28;
    static constexpr int BAR_SPACING = 34;
    static constexpr int MIN_BAR_SPACING = 10;

    ConsistencyBarsWidget(std::vector<ConsistencyDayEntry> data, double scale_top, double limit_pct,
                          QString grid_color, QString muted_color, QWidget* parent = nullptr);

    // Where the painting puts things at the widget's current size.
    struct Layout {
        int zero_line_y = 0;
        int max_bar_height = 0;
        int bar_spacing = BAR_SPACING;
        int start_x = LEFT_PADDING;
    };
    static Layout layout_for(int width, int height, int bars);
    // The y of the limit line, kept 15 px below the top and 8 px above the zero line.
    static int limit_y_for(const Layout& layout, double limit_pct, double scale_top);

    std::vector<ConsistencyDayEntry> data;
    double scale_top = 0.0;
    double limit_pct = 0.0;
    QString grid_color;
    QString muted_color;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace tessaro
