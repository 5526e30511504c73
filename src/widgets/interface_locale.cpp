#include "widgets/interface_locale.h"

#include "support/ui_language.h"

#include <QCalendarWidget>
#include <QDateTimeEdit>
#include <QFontMetrics>
#include <QLocale>

#include <algorithm>

namespace tessaro {

void use_interface_locale(QDateTimeEdit* edit) {
    if (!edit) return;
    const QLocale locale = ui_is_english() ? QLocale(QLocale::English, QLocale::UnitedStates)
                                           : QLocale(QLocale::Vietnamese, QLocale::Vietnam);
    edit->setLocale(locale);
    QCalendarWidget* calendar = edit->calendarWidget();
    if (!calendar) return;
    calendar->setLocale(locale);
    // Seven columns as wide as the widest short weekday name and the cell's margins: the popup
    // otherwise takes the width of its dates and elides the names.
    constexpr int CELL_MARGINS_PX = 14;
    constexpr int FRAME_PX = 8;
    const QFontMetrics metrics(calendar->font());
    int widest = 0;
    for (int day = 1; day <= 7; ++day)
        widest = std::max(widest, metrics.horizontalAdvance(locale.dayName(day, QLocale::ShortFormat)));
    calendar->setMinimumWidth(7 * (widest + CELL_MARGINS_PX) + FRAME_PX);
}

}  // namespace tessaro
