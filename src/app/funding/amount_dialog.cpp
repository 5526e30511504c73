#include "app/funding/amount_dialog.h"

#include "platform/base/number_format.h"
#include "support/ui_text.h"
#include "widgets/decimal_field.h"
#include "widgets/finish_typed_fields.h"
#include "widgets/refusal_line.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tessaro {

namespace {

// The most the field holds: twelve digits, beyond any limit a deposit or a withdrawal names (the
// free deposit has none of its own).
constexpr double FIELD_TOP = 999999999999.0;
// A limit floored to the box's decimals stays a value the box takes.
constexpr double LIMIT_STEP_TOLERANCE = 1e-9;
// The longest refusal (an amount that may hold a thousands mark, with what the box keeps) takes
// the four lines its line keeps at the box's least width.
constexpr int REFUSAL_LINES = 4;
constexpr int MIN_WIDTH_PX = 360;

}  // namespace

AmountDialog::AmountDialog(QWidget* parent, AmountPromptRequest request)
    : QDialog(parent), _request(std::move(request)) {
    setWindowTitle(_request.title);
    setMinimumWidth(MIN_WIDTH_PX);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(_request.label, this));
    amount_input = new DecimalLineEdit(DecimalRange{_request.minimum, FIELD_TOP, _request.decimals}, this);
    amount_input->set_field_name(QString::fromUtf8("Số tiền"));
    amount_input->setText(fixed_point_text(_request.value, _request.decimals));
    layout->addWidget(amount_input);
    refusal_line = new RefusalLine(this, REFUSAL_LINES);
    layout->addWidget(refusal_line);
    // The field has taken back the amount it held: one the trader did not type.
    connect(amount_input, &DecimalLineEdit::refused, this, [this](const QString& message) {
        refusal_line->tell(message, amount_input, RefusalLine::FieldHolds::TakenBack);
    });
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // The proposed amount is typed over.
    amount_input->setFocus(Qt::OtherFocusReason);
    amount_input->selectAll();
}

void AmountDialog::done(int result) {
    if (result != QDialog::Accepted) {
        QDialog::done(result);
        return;
    }
    // The field's own refusal is told by the field.
    if (!finish_typed_fields(*this)) return;
    // The amount a refusal brought back is not one to book at the key that meets the refusal.
    if (refusal_line->holds_back_confirm()) return;
    const std::optional<double> amount = amount_input->number();
    if (!amount) {
        // A text no key typed (an emptied field, a driver's answer) is refused as a typed one.
        refusal_line->tell(amount_input->standing_refusal(), amount_input);
        select_typed_field(*amount_input);
        return;
    }
    if (_above_limit(*amount)) {
        const QString limit = _request.maximum_text.isEmpty() ? fixed_point_text(_request.maximum, _request.decimals)
                                                              : _request.maximum_text;
        refusal_line->tell(ui_text(QStringLiteral("Số tiền vượt quá mức tối đa ") + limit + QStringLiteral(".")),
                           amount_input);
        select_typed_field(*amount_input);
        return;
    }
    _amount = *amount;
    QDialog::done(result);
}

// In steps of the box's decimals, so that the limit itself is never refused for a rounding.
bool AmountDialog::_above_limit(double amount) const {
    const double scale = std::pow(10.0, _request.decimals);
    return std::round(amount * scale) > std::floor(_request.maximum * scale + LIMIT_STEP_TOLERANCE);
}

std::optional<double> run_amount_dialog(QWidget* parent, const AmountPromptRequest& request) {
    AmountDialog dialog(parent, request);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.amount();
}

}  // namespace tessaro
