#pragma once
// Helpers shared by the translators of the English layer (private to support/).

#include "support/ui_catalogue.h"

#include <QRegularExpressionMatch>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace tessaro::detail {

// White space as the translators trim it: the Unicode white space characters.
bool is_unicode_space(QChar c);

// `value` cut into its leading white space, the rest and its trailing white space.
struct SpaceSplit {
    QString leading;
    QString core;
    QString trailing;
};
SpaceSplit split_space(const QString& value);

// A text handed to the HTML translator: after leading white space it begins with "<", and it
// holds a ">" anywhere.
bool looks_like_markup(const QString& value);

// Whether `value` holds a run marked with ui_data (an open mark with a close mark after it).
bool holds_user_data(const QString& value);
// `translate` applied to `value` with every run marked with ui_data replaced by a stand-in that
// no table holds and no term matches (so `translate` never sees a marked run and may be the
// caller itself), and the runs put back, marks included, afterwards. A
// translation that did not keep each stand-in exactly once is not used: the text comes back
// as it was.
QString translate_around_user_data(const QString& value, const std::function<QString(const QString&)>& translate);

// The first general pattern (UI_DYNAMIC_PATTERNS, in order) that fully matches `value`, filled.
std::optional<QString> dynamic_translation(const QString& value);

// The captured texts of groups 1, 2, ... of `pattern`; a group that took no part is empty.
QStringList captured_groups(const QRegularExpressionMatch& match, const UiPattern& pattern);

}  // namespace tessaro::detail
