#pragma once
// The box that asks for an amount of money in the display currency, for a deposit and for a
// withdrawal alike. Its field reads the amount by the rule of every typed number at the
// currency's decimals ("1,5" and "1.5" are one and a half dollars; "1.000" may be a thousand and
// is refused by the field's name), and an amount above the limit is refused in the box with the
// limit named, never cut to what the field could hold. Both refusals leave the box open, told in
// its refusal line under the field, which wraps at the box's width: the box keeps its size and OK
// stays where it was.

#include "trading/capital_discipline.h"
#include "widgets/decimal_field.h"

#include <QDialog>

#include <optional>

class QLabel;

namespace tessaro {

class RefusalLine;

class AmountDialog final : public QDialog {
    Q_OBJECT

public:
    // `request`: title, label and limits, already in the display currency and the interface
    // language.
    AmountDialog(QWidget* parent, AmountPromptRequest request);

    const AmountPromptRequest& request() const { return _request; }
    // The amount OK confirmed, in the display currency; none before.
    std::optional<double> amount() const { return _amount; }
    // OK reads only an amount the field takes and the limit allows.
    void done(int result) override;

    // The amount field, which the drivers answering the box in place of a trader fill in.
    DecimalLineEdit* amount_input = nullptr;
    RefusalLine* refusal_line = nullptr;

private:
    bool _above_limit(double amount) const;

    const AmountPromptRequest _request;
    std::optional<double> _amount;
};

// Runs the box modally: the amount confirmed, none when cancelled.
std::optional<double> run_amount_dialog(QWidget* parent, const AmountPromptRequest& request);

}  // namespace tessaro
