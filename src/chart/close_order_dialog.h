#pragma once
// The close confirmation that a double click on an entry line opens: a modal dialog that shows
// the position's expected result and returns the journal note. The order-close area gives the
// real dialog through the chart's factory; tests give fakes, so no modal loop runs there.

#include <QString>

#include <functional>
#include <memory>

class QWidget;

namespace tessaro {

class ChartWidget;
class TradingSystem;

class CloseOrderDialog {
public:
    virtual ~CloseOrderDialog() = default;
    // QDialog::Accepted only when the user chose a psychology and a reason and confirmed.
    virtual int exec() = 0;
    // "[psychology] reason", then " - " and the free note when one was typed.
    virtual QString get_data() const = 0;
};

using CloseOrderDialogFactory = std::function<std::unique_ptr<CloseOrderDialog>(
    int pos_idx, const TradingSystem* trading_system, ChartWidget* chart_widget, QWidget* parent)>;

}  // namespace tessaro
