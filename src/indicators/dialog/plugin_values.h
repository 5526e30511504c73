#pragma once
// Plug-in parameter values read the way the plug-in language reads them: its truth value, its
// text form and its integer and real conversions, which fail with tessaro::Error carrying the
// language's own message.

#include <QString>
#include <QStringList>
#include <QVariant>

namespace tessaro::indicators {

bool plugin_truth(const QVariant& value);
// "2.0", "1e-05", "True", "None", a text unchanged.
QString plugin_text(const QVariant& value);
long long plugin_int(const QVariant& value);
double plugin_float(const QVariant& value);
// The elements of a sequence as texts (a text gives its characters); fails for a number.
QStringList plugin_text_items(const QVariant& value);

}  // namespace tessaro::indicators
