#pragma once
// The replay start field: a date-time edit in the "yyyy-MM-dd HH:mm:ss" form that takes a whole
// typed date-time, steps with the arrow keys up to the ends of its range instead of refusing the
// step, and names the allowed range when a typed date-time lies outside it.

#include <QDateTimeEdit>

namespace tessaro {

class ReplayDateEdit : public QDateTimeEdit {
    Q_OBJECT
public:
    explicit ReplayDateEdit(QWidget* parent = nullptr);

    // The one line shown when a typed date-time lies outside the range (interface language).
    QString range_message() const;

signals:
    // A typed date-time outside the range was refused; the field keeps its value.
    void refused(const QString& message);

protected:
    QValidator::State validate(QString& input, int& pos) const override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void stepBy(int steps) override;
    StepEnabled stepEnabled() const override;

private:
    enum class Typed { NotADate, Taken, Refused };
    Typed commit_typed_text();
    void type_over(QChar c);
};

}  // namespace tessaro
