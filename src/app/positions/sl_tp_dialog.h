#pragma once
// The modal editor of one open position's stop-loss or take-profit: the level as a price or as a
// percentage of the equity base, with the profit or loss the position would make at that price.

#include <QDialog>
#include <QString>

#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace tessaro {

class CurrencyConverter;

// What the dialog works from, captured once when it opens; the replay goes on meanwhile.
struct SlTpDialogInput {
    bool take_profit = false;  // false: the stop-loss
    std::optional<double> current_val;
    double lots = 0.01;
    double contract_size = 100000.0;
    double entry_price = 0.0;
    QString order_type;  // lower case; only "buy" is tested, anything else is a sell
    double total_equity_usd = 0.0;
    std::shared_ptr<CurrencyConverter> converter;
};

class SlTpDialog final : public QDialog {
    Q_OBJECT
public:
    explicit SlTpDialog(SlTpDialogInput input, QWidget* parent = nullptr);

    // The record key edited: "stop_loss" or "take_profit".
    QString field() const;
    // Percentage to price; without `pct_val` the percent field's text. Never raises.
    void update_price_from_pct(std::optional<double> pct_val = std::nullopt);
    // Price to projected profit or loss. Never raises.
    void update_calc_info();

    SlTpDialogInput input;
    QLabel* info_label = nullptr;
    QLineEdit* price_input = nullptr;
    QLineEdit* pct_input = nullptr;
    QLabel* calc_label = nullptr;
    std::vector<QPushButton*> preset_buttons;

private:
    QString money(double usd, bool signed_) const;
};

}  // namespace tessaro
