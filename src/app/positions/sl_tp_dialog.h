#pragma once
// The modal editor of one open position's stop-loss or take-profit: the level as a price or as a
// percentage of the equity base, with the profit or loss the position would make at that price.

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace tessaro {

class CurrencyConverter;
class DecimalLineEdit;
class RefusalLine;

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
    // Why a level cannot be written, empty when it can: the owner's check at the quotes of the
    // moment OK is pressed. Unset: every price can.
    std::function<QString(double price)> level_refusal;
};

class SlTpDialog final : public QDialog {
    Q_OBJECT
public:
    explicit SlTpDialog(SlTpDialogInput input, QWidget* parent = nullptr);

    // The record key edited: "stop_loss" or "take_profit".
    QString field() const;
    // Percentage to price; without `pct_val` the percent field's text, which is the trader's
    // while typed: it is not written back (a preset's percentage is). Never raises.
    void update_price_from_pct(std::optional<double> pct_val = std::nullopt);
    // Price to projected profit or loss, and the percent field from the price; a level the dialog
    // will refuse (a price on the wrong side of the quote) projects no figure but the refusal.
    // Never raises.
    void update_calc_info();

    // OK: the percent field's typing is finished, the price read and the level checked while
    // the dialog is still open, so a refusal keeps what the trader typed: it is told (`refused`)
    // and the field is selected; only a level that stands closes the dialog.
    void accept() override;
    // What OK confirmed: the price, or none to remove the level; absent until OK confirmed.
    const std::optional<std::optional<double>>& confirmed_level() const { return _confirmed; }

    SlTpDialogInput input;
    QLabel* info_label = nullptr;
    QLineEdit* price_input = nullptr;
    DecimalLineEdit* pct_input = nullptr;
    QLabel* calc_label = nullptr;
    std::vector<QPushButton*> preset_buttons;
    // Where the dialog tells its refusals, above its buttons: it shows no box of its own.
    RefusalLine* refusal_line = nullptr;

signals:
    // A refusal for the trader to read while the dialog stays open, about `field` where it is one;
    // told in the refusal line.
    void refused(const QString& message, QWidget* field = nullptr);

private:
    QString money(double usd, bool signed_) const;
    void _project(bool write_pct);
    void _set_price_from_pct(double pct, bool write_pct);
    // The refusal of the price field's text, empty when it reads as a price or is empty.
    QString _price_refusal(const QString& raw) const;
    // Why the level cannot be written at the quotes now, translated; empty when it can.
    QString _level_refusal(double price) const;

    std::optional<std::optional<double>> _confirmed;
    // The price before the percentage being typed began: a percentage it refuses moved the price
    // on its way (each key it took), and the refusal puts the price back. Kept when the typing
    // begins, never again while it goes on (another window had the keyboard and gave it back).
    std::optional<QString> _price_before_pct;
};

}  // namespace tessaro
