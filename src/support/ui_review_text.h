#pragma once
// The reviewed translations: whole messages from all over the program, and templates of
// composed messages whose captured parts are translated in turn. The second stage of ui_text
// and ui_report_text; none when it cannot place a text.

#include <QString>
#include <QVariant>

#include <optional>

namespace tessaro {

// Nested captures are translated up to this depth; deeper ones are inserted as captured.
inline constexpr int UI_REVIEW_MAX_DEPTH = 4;

std::optional<QString> _ui_review_text(const QString& value, int depth = 0);
std::optional<QString> _ui_review_text(const QVariant& value, int depth = 0);

}  // namespace tessaro
