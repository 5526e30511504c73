#pragma once
// Qt's calendar names its months and weekdays in its widget's locale: a date field with a
// calendar popup takes the interface language's, so a Vietnamese interface shows Vietnamese
// names (numbers keep their own fixed display formats).

class QDateTimeEdit;

namespace tessaro {

void use_interface_locale(QDateTimeEdit* edit);

}  // namespace tessaro
