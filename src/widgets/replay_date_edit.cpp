#include "widgets/replay_date_edit.h"

#include "support/ui_text.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QToolTip>

namespace tessaro {

namespace {

// What a date-time of the field's form may hold while it is being typed.
bool looks_like_a_date_time_being_typed(const QString& text, qsizetype longest) {
    static const QRegularExpression shape(QStringLiteral("^[0-9 :\\-]*$"));
    return text.size() <= longest && shape.match(text).hasMatch();
}

}  // namespace

ReplayDateEdit::ReplayDateEdit(QWidget* parent) : QDateTimeEdit(parent) {}

QString ReplayDateEdit::range_message() const {
    const QString format = displayFormat();
    return ui_text(QString::fromUtf8("Ngoài phạm vi dữ liệu: chọn từ ") + minimumDateTime().toString(format) +
                   QString::fromUtf8(" đến ") + maximumDateTime().toString(format));
}

QValidator::State ReplayDateEdit::validate(QString& input, int& /*pos*/) const {
    // The whole text is read at once: the section editor would refuse a digit whose partial date
    // lies outside the range (typing the month of 2024-03-05 over 2024-04-01 passes through March
    // 1st, before the first day of the data), so no whole date could be typed there.
    const QDateTime typed = QDateTime::fromString(input, displayFormat());
    if (typed.isValid())
        return typed >= minimumDateTime() && typed <= maximumDateTime() ? QValidator::Acceptable : QValidator::Intermediate;
    return looks_like_a_date_time_being_typed(input, displayFormat().size()) ? QValidator::Intermediate
                                                                           : QValidator::Invalid;
}

void ReplayDateEdit::type_over(QChar c) {
    QLineEdit* edit = lineEdit();
    const QString text = edit->text();
    const bool all_selected = edit->hasSelectedText() && edit->selectedText().size() == text.size();
    const bool after_a_whole_text = !edit->hasSelectedText() && edit->cursorPosition() >= text.size() &&
                                    text.size() >= displayFormat().size();
    if (all_selected || after_a_whole_text) {
        // A new date-time typed from the start: the field holds what is typed, read as a whole.
        edit->selectAll();
        edit->insert(QString(c));
        return;
    }
    // Otherwise a typed character replaces the one at the cursor (a selected section is typed
    // over from its start), a digit the next digit, as in a form of a fixed shape.
    qsizetype at = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
    if (c.isDigit())
        while (at < text.size() && !text[at].isDigit()) ++at;
    if (at < text.size())
        edit->setSelection(int(at), 1);
    else
        edit->setCursorPosition(int(at));
    edit->insert(QString(c));
}

ReplayDateEdit::Typed ReplayDateEdit::commit_typed_text() {
    const QDateTime typed = QDateTime::fromString(lineEdit()->text().trimmed(), displayFormat());
    if (!typed.isValid()) return Typed::NotADate;
    if (typed < minimumDateTime() || typed > maximumDateTime()) {
        const QString message = range_message();
        setDateTime(dateTime());  // the field shows its kept value again
        QToolTip::showText(mapToGlobal(QPoint(0, height())), message, this);
        emit refused(message);
        return Typed::Refused;
    }
    setDateTime(typed);
    return Typed::Taken;
}

void ReplayDateEdit::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && commit_typed_text() == Typed::Refused) {
        event->accept();
        return;
    }
    const QString text = event->text();
    const bool plain = !(event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier));
    if (plain && text.size() == 1 && looks_like_a_date_time_being_typed(text, 1)) {
        type_over(text.front());
        event->accept();
        return;
    }
    QDateTimeEdit::keyPressEvent(event);
}

void ReplayDateEdit::focusOutEvent(QFocusEvent* event) {
    commit_typed_text();
    QDateTimeEdit::focusOutEvent(event);
}

void ReplayDateEdit::stepBy(int steps) {
    const QDateTime now = dateTime();
    QDateTime next = now;
    switch (currentSection()) {
        case YearSection: next = now.addYears(steps); break;
        case MonthSection: next = now.addMonths(steps); break;
        case DaySection: next = now.addDays(steps); break;
        case HourSection: next = now.addSecs(3600LL * steps); break;
        case MinuteSection: next = now.addSecs(60LL * steps); break;
        case SecondSection: next = now.addSecs(steps); break;
        default: QDateTimeEdit::stepBy(steps); return;
    }
    // A step past an end of the data stops at that end rather than being refused.
    const Section section = currentSection();
    setDateTime(std::clamp(next, minimumDateTime(), maximumDateTime()));
    setCurrentSection(section);
}

QAbstractSpinBox::StepEnabled ReplayDateEdit::stepEnabled() const {
    StepEnabled enabled = StepNone;
    if (dateTime() < maximumDateTime()) enabled |= StepUpEnabled;
    if (dateTime() > minimumDateTime()) enabled |= StepDownEnabled;
    return enabled;
}

}  // namespace tessaro
