/*
 * Looks a text up in the export table and falls back to the general translator for headers or the
 * report translator for labels. Outside English both functions return the text unchanged.
 */
#include "support/ui_export_text.h"

#include "support/ui_catalogue.h"
#include "support/ui_language.h"
#include "support/ui_report_text.h"
#include "support/ui_text.h"
#include "support/ui_text_p.h"

#include <optional>

namespace tessaro {

namespace {

std::optional<QString> export_row(const QString& text) {
    const detail::TextMap& table = detail::ui_catalogue().UI_EXPORT_EXACT_EN;
    if (const auto it = table.constFind(text); it != table.cend()) return *it;
    const detail::SpaceSplit s = detail::split_space(text);
    // Reached only when the text with its spaces has no row of its own; the outer spaces are put
    // back around the translation.
    if (const auto it = table.constFind(s.core); it != table.cend()) return s.leading + *it + s.trailing;
    return std::nullopt;
}

}  // namespace

QString ui_export_header(const QString& text) {
    if (!ui_is_english()) return text;
    std::optional<QString> row = export_row(text);
    return row ? *std::move(row) : ui_text(text);
}

QString ui_export_label(const QString& text) {
    if (!ui_is_english()) return text;
    std::optional<QString> row = export_row(text);
    return row ? *std::move(row) : ui_report_text(text);
}

}  // namespace tessaro
