#include "widgets/interface_locale.h"

#include "support/ui_language.h"

#include <QCalendarWidget>
#include <QDateTimeEdit>
#include <QLocale>

namespace tessaro {

void use_interface_locale(QDateTimeEdit* edit) {
    if (!edit) return;
    const QLocale locale = ui_is_english() ? QLocale(QLocale::English, QLocale::UnitedStates)
                                           : QLocale(QLocale::Vietnamese, QLocale::Vietnam);
    edit->setLocale(locale);
    if (QCalendarWidget* calendar = edit->calendarWidget()) calendar->setLocale(locale);
}

}  // namespace tessaro
