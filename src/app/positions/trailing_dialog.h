#pragma once
// The modal switch of one open position's trailing stop: on or off, and its distance in the
// display currency, typed or taken as a percentage of the equity base.

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QLabel;
class QPushButton;

namespace tessaro {

class CurrencyConverter;
class DecimalLineEdit;
class DecimalSpinBox;
class RefusalLine;

struct TrailingDialogInput {
    int idx = 0;  // the position's place in the list when the dialog opened (the title's number)
    bool trailing_sl_enabled = false;
    std::optional<double> trailing_distance;  // USD; absent means 10 USD
    double total_equity_usd = 0.0;
    std::shared_ptr<CurrencyConverter> converter;
    // Why the first stop that switching trailing on at `distance_usd` places would already stand
    // past the quote it is tested at (the next tick would close the position), empty when it
    // stands: the owner's check at the quotes of the moment the trader applies. Unset: every
    // distance stands.
    std::function<QString(double distance_usd)> first_stop_refusal;
};

class TrailingSlDialog final : public QDialog {
    Q_OBJECT
public:
    explicit TrailingSlDialog(TrailingDialogInput input, QWidget* parent = nullptr);

    // Percent text to distance; a text the percent field will refuse changes nothing, and so does
    // a percentage asking for more than the distance field holds: the percent field takes only
    // what the distance field can hold, and refuses the rest by its name.
    void apply_pct_to_dist(const QString& pct_val);
    void update_info();
    // The distance now in the spin box, in USD.
    double distance_usd() const;
    // Trailing was on, stays on and keeps its distance: nothing for the engine to do (enabling
    // again would put the stop back at the open price and undo what it has trailed).
    bool keeps_running_trailing() const;

    // The apply button: the typing of both fields is finished first, then the first stop the
    // distance places is checked against the quote; a refusal (told through `refused`) keeps the
    // dialog open with the field selected and applies nothing, and so does a distance still
    // holding what its refusal brought back.
    void accept() override;

    TrailingDialogInput input;
    double rate = 1.0;
    QCheckBox* trailing_checkbox = nullptr;
    DecimalSpinBox* trailing_distance_input = nullptr;
    DecimalLineEdit* pct_manual_input = nullptr;
    std::vector<QPushButton*> preset_buttons;
    QLabel* info_label = nullptr;
    // Where the dialog tells its refusals, above the apply button: it shows no box of its own.
    RefusalLine* refusal_line = nullptr;
    QPushButton* ok_btn = nullptr;

signals:
    // A refusal for the trader to read while the dialog stays open, about `field` where it is one;
    // told in the refusal line.
    void refused(const QString& message, QWidget* field = nullptr);

private:
    // A preset button's percentage: written into the percent field, or refused by the field's name
    // where the distance field cannot hold it.
    void apply_preset(const QString& text);

    double _opened_value = 0.0;
    // While the distance field tells the refusal of a text it has taken back.
    bool _refusal_took_back = false;
    // The distance before the percentage being typed began: its keys moved the distance on their
    // way, and its refusal puts the distance back. Kept when the typing begins, never again while
    // it goes on (another window had the keyboard and gave it back: the distance of its first keys).
    std::optional<double> _distance_before_pct;
};

}  // namespace tessaro
