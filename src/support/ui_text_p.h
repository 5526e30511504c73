#pragma once
// Helpers shared by the translators of the English layer (private to support/).

#include "support/ui_catalogue.h"

#include <QRegularExpressionMatch>
#include <QString>
#include <QStringList>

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

// The first general pattern (UI_DYNAMIC_PATTERNS, in order) that fully matches `value`, filled.
std::optional<QString> dynamic_translation(const QString& value);

// The captured texts of groups 1, 2, ... of `pattern`; a group that took no part is empty.
QStringList captured_groups(const QRegularExpressionMatch& match, const UiPattern& pattern);

}  // namespace tessaro::detail
