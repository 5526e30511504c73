#pragma once
// The English layer's second line: every widget that becomes visible while the interface language
// is English has the texts users read in its whole tree translated, a moment after it is shown.
// Data is never touched: editor contents, combo boxes, lists and table cells keep their texts.

#include <QObject>

#include <cstdint>

class QCoreApplication;

namespace tessaro {

// Translates the texts of `root` and of every descendant widget in place (nothing for "vi", for
// null and for an object that is not a widget). Texts that must hold a Vietnamese letter to be
// touched: label, button and group-box captions, placeholders, tab and table-header captions,
// tooltips and status tips. Always written back: window titles of dialogs, main windows and MDI
// sub-windows, spin-box affixes and special-value texts, menu titles and their actions' texts,
// tooltips and status tips, and every widget's whatsThis and accessible name and description.
void ui_translate_widget_tree(QObject* root);

namespace detail {

// The application-wide filter: with the language "en", the Show event of a widget schedules one
// zero-delay pass over that widget's tree. It never consumes an event.
class UILanguageSafetyFilter : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// What the passes have done since start (GUI thread): the measure of their cost.
struct WidgetPassCounts {
    std::int64_t passes = 0;
    std::int64_t widgets = 0;       // widgets visited
    std::int64_t translations = 0;  // ui_text calls
    std::int64_t writes = 0;        // setter calls
};
WidgetPassCounts& widget_pass_counts();

}  // namespace detail

// Creates the filter as a child of `app` and installs it there; it lives as long as the
// application object. Done once, right after the application object is named and before any
// window is built.
detail::UILanguageSafetyFilter* install_ui_language_safety_filter(QCoreApplication* app);

}  // namespace tessaro
