#pragma once
// The painted equity history of a fund challenge: the equity curve shaded against the account
// size, the target, maximum-loss and latest daily-loss levels as lines, and a title tag and a
// value tag for each level and the balance. Display only; new data means a new widget.

#include "trading/fund_challenge.h"

#include <QColor>
#include <QRect>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace tessaro {

// One point of the chart; a point without `daily_floor` is drawn with the maximum-loss level.
struct EquityChartPoint {
    std::optional<double> equity;
    std::optional<double> daily_floor;
};

// One pair of tags as painted: the title at the left, the money value at the right, both centred
// on `centre_y`, which is the height of the tag's line unless a nearby tag needed the room.
struct EquityChartTag {
    QString title;
    QString value_text;
    QColor colour;
    int line_y = 0;
    int centre_y = 0;
    QRect title_box;
    QRect value_box;
};

class EquityChartWidget final : public QWidget {
    Q_OBJECT
public:
    static constexpr int MIN_HEIGHT_PX = 220;
    static constexpr int MAX_HEIGHT_PX = 520;
    using MoneyFormatter = std::function<QString(double)>;

    // Each entry is a record (a map with `equity` and an optional `daily_floor`) or a bare number
    // (text included) taken as an equity with the floor 0.95 × the capital. Fails with the reason
    // for an entry that is neither, or for a last point without equity. Points whose equity or
    // floor is not a finite number are left out.
    EquityChartWidget(const QVariantList& chart_data, double initial_capital, double profit_target,
                      double max_dd_limit_val, QWidget* parent = nullptr, MoneyFormatter money_formatter = {});
    // The engine's equity history as it stands.
    EquityChartWidget(const std::vector<EquityHistoryPoint>& chart_data, double initial_capital, double profit_target,
                      double max_dd_limit_val, QWidget* parent = nullptr, MoneyFormatter money_formatter = {});

    // The money text of a value tag: the formatter's, else "5,000.00" (two decimals, commas).
    QString money_text(double value) const;

    std::vector<EquityChartPoint> chart_data;
    double initial_capital = 0.0;
    double profit_target = 0.0;
    double max_dd_limit_val = 0.0;
    double current_balance = 0.0;

    // The five tag pairs at the widget's present size, in painting order ("Max Loss", "Account
    // size", "Profit Target", "Daily Loss", "Balance"); empty when nothing is painted.
    std::vector<EquityChartTag> tags() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The money-to-height mapping at the present size; absent when nothing can be painted.
    struct Scale {
        int draw_w = 0;
        int draw_h = 0;
        double min_val = 0.0;
        double span = 0.0;
        double y_of(double value) const;
    };
    std::optional<Scale> _scale() const;
    double _current_floor() const;
    void _finish(std::vector<EquityChartPoint> safe_data);

    MoneyFormatter _money_formatter;
};

}  // namespace tessaro
