#pragma once
// The translator of report and statistics texts: the report table, full-text report patterns
// with numbers, then the general patterns; no word-by-word fallback.

#include <QString>
#include <QVariant>

namespace tessaro {

QString ui_report_text(const QString& value);
inline QString ui_report_text(const char* value) { return ui_report_text(QString::fromUtf8(value)); }
QVariant ui_report_text(const QVariant& value);

}  // namespace tessaro
