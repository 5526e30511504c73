// The themed message popup of the whole program and the tolerant number reading beside it.

#include "app/main_window.h"
#include "platform/ini/ini_file.h"
#include "widgets/custom_popup.h"

#include <QLocale>

namespace tessaro {

void VavororeZiz::show_popup(const QString& message, const QString& title, const QString& icon) {
    // The theme is read from the settings at every call, not from `theme`: a popup shows the
    // theme last stored. Messages may quote outside text, so they are shown as plain text.
    tessaro::show_popup(this, *config, message, title, icon, Qt::PlainText);
}

void VavororeZiz::show_failure_popup(const QString& message, const QString& title, const QString& icon) {
    tessaro::show_popup(this, *config, message, title, icon, Qt::PlainText, QString(), PopupKind::Failure);
}

void VavororeZiz::show_refusal_popup(const QString& message, const QString& title) {
    tessaro::show_popup(this, *config, message, title, QString(), Qt::PlainText, QString(), PopupKind::Refusal);
}

void VavororeZiz::show_markup_popup(const QString& message, const QString& title, const QString& icon) {
    tessaro::show_popup(this, *config, message, title.isNull() ? QStringLiteral("Thông báo") : title, icon,
                        Qt::AutoText);
}

void VavororeZiz::show_cause_popup(const QString& cause, const QString& message, const QString& title,
                                   const QString& icon) {
    tessaro::show_popup(this, *config, message, title, icon, Qt::PlainText, cause);
}

double VavororeZiz::safe_float(const QVariant& value, double default_) {
    if (!value.isValid() || value.isNull()) return default_;
    QString text = value.toString().trimmed();
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double number = QLocale::c().toDouble(text, &ok);
    return ok ? number : default_;
}

}  // namespace tessaro
