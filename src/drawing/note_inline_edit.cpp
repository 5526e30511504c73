// Writing a note in place: a one-line editor laid over the note on the chart. Return or Enter
// keeps the text, Escape throws it away, losing the focus keeps it. The stored content is what
// the user typed, never the translated text the editor showed.

#include "drawing/chart_drawing_manager.h"

#include "chart/chart_widget.h"
#include "drawing/note_text_item.h"
#include "drawing/object_properties_dialog.h"
#include "platform/plot/layout_widget.h"
#include "platform/plot/plot_item.h"
#include "platform/plot/view_box.h"
#include "support/ui_text.h"
#include "widgets/decimal_field.h"

#include <QFontMetrics>
#include <QGraphicsView>
#include <QTimer>

#include <algorithm>

namespace tessaro::drawing {

namespace {

inline constexpr int EDITOR_EXTRA_WIDTH_PX = 28;
inline constexpr int EDITOR_MIN_WIDTH_PX = 100;
inline constexpr int EDITOR_EXTRA_HEIGHT_PX = 12;
inline constexpr int EDITOR_MIN_HEIGHT_PX = 26;
inline constexpr int EDITOR_MARGIN_PX = 4;
inline constexpr int NOTE_FONT_SIZE_DEFAULT = 11;

const char* const EDITOR_STYLE =
    "QLineEdit {background: rgba(255,255,255,235);border: 1px solid #3b82f6;border-radius: 4px;"
    "padding: 3px 6px;color: #1f2937;}";

// Blanks around the word are ignored, but the case must match: " Note " is a placeholder, "note"
// is real content.
bool is_placeholder_content(const QString& content) {
    const QString trimmed = content.trimmed();
    return trimmed == QLatin1String("Text") || trimmed == QLatin1String("Note");
}

// Kept 4 px inside the viewport; a viewport too small for both margins gives 4.
int keep_inside(int pos, int size, int extent) {
    // The outer max comes last, so the near margin wins over the far one. With an extent of 300
    // and a size of 100, position 250 becomes 196; with an extent of 100 the result is 4.
    return std::max(EDITOR_MARGIN_PX, std::min(pos, std::max(EDITOR_MARGIN_PX, extent - size - EDITOR_MARGIN_PX)));
}

// The editor as wide as its text (or its placeholder) needs, up to the viewport's width inside
// its margins, so that a note's words show whole rather than scroll in a narrow field; centred
// on `centre_x` where the viewport leaves room.
void fit_editor(QLineEdit& editor, int centre_x, int viewport_width) {
    // Measures with the editor's present font, so the font must be set before this is called.
    const QFontMetrics metrics(editor.font());
    QString measured = editor.text();
    if (measured.isEmpty()) measured = editor.placeholderText();
    if (measured.isEmpty()) measured = QStringLiteral("Text");
    // The floor keeps the upper bound from dropping below the lower one, which std::clamp
    // requires: a viewport of 80 would give 72, and 100 is used instead.
    const int widest = std::max(EDITOR_MIN_WIDTH_PX, viewport_width - 2 * EDITOR_MARGIN_PX);
    // A text 150 px wide gives an editor of 178 px, as long as the viewport is at least 186 px
    // wide.
    const int width = std::clamp(metrics.horizontalAdvance(measured) + EDITOR_EXTRA_WIDTH_PX, EDITOR_MIN_WIDTH_PX, widest);
    // Vertical position and height are passed through unchanged; the caller must have set them
    // already.
    editor.setGeometry(keep_inside(centre_x - width / 2, width, viewport_width), editor.y(), width, editor.height());
}

}  // namespace

QGraphicsView* ChartWidgetDrawingChart::graphics_view() const { return _chart ? _chart->plot_widget() : nullptr; }

void ChartDrawingManager::_start_note_inline_edit(const DrawingObjectPtr& obj, bool select_all) {
    if (!obj || obj->type != QStringLiteral("note")) return;
    // There is one editing session at a time, held in note_editor and editing_note. An open one is
    // saved before its fields are reused, even if a check below then stops the new one.
    _close_note_editor(/*apply=*/true);
    auto* item = qobject_cast<NoteTextItem*>(obj->artist.data());
    if (!item) return;
    QGraphicsView* view = _host->graphics_view();
    plot::PlotItem* plot = plot_item();
    if (!view || !view->viewport() || !plot || !plot->getViewBox()) return;
    // The note's position is in view coordinates. It goes through the scene to viewport pixels,
    // because the editor is a child of the viewport.
    const QPointF scene = plot->getViewBox()->mapViewToScene(item->pos());
    const QPointF at = view->mapFromScene(scene);
    QWidget* viewport = view->viewport();

    auto* editor = new InlineNoteEditor(viewport);
    mark_plain_field(editor, PlainField::Text);
    editor->setPlaceholderText(ui_text("Nhập ghi chú..."));
    const QString content = obj->properties.value(QStringLiteral("content")).toString();
    // Placeholder content is shown as an empty field, so the hint appears and the user need not
    // delete the word first.
    const QString shown = is_placeholder_content(content) ? QString() : content;
    editor->setText(shown);
    // Kept for _close_note_editor, which compares it with the final text to tell an untouched
    // editor from an edited one.
    _note_editor_initial_text = shown;
    QFont font = item->current_font;
    if (font.family().isEmpty()) font = QFont(QStringLiteral("Arial"), NOTE_FONT_SIZE_DEFAULT);
    editor->setFont(font);
    editor->setStyleSheet(QString::fromLatin1(EDITOR_STYLE));

    const QFontMetrics metrics(editor->font());
    // A font 17 px high gives 29 px; anything under 14 px high ends at the minimum of 26.
    const int height = std::max(metrics.height() + EDITOR_EXTRA_HEIGHT_PX, EDITOR_MIN_HEIGHT_PX);
    const int y = keep_inside(static_cast<int>(at.y() - height / 2.0), height, viewport->height());
    // Sets the height and vertical position that fit_editor reuses; the width is provisional until
    // the next call.
    editor->setGeometry(0, y, EDITOR_MIN_WIDTH_PX, height);
    const int centre_x = static_cast<int>(at.x());
    fit_editor(*editor, centre_x, viewport->width());
    // It widens as the trader types, about the note's place.
    connect(editor, &QLineEdit::textChanged, editor, [editor, centre_x, viewport] {
        // The viewport's width is read again on each change, so a resized chart is respected. The
        // connection ends with the editor, which is a child of that viewport.
        fit_editor(*editor, centre_x, viewport->width());
    });

    // Commit signals can arrive late from the event loop. The guard turns null once its editor is
    // deleted, and the comparison with note_editor keeps an old editor from closing a newer
    // session.
    QPointer<InlineNoteEditor> guard(editor);
    connect(editor, &InlineNoteEditor::commitRequested, this, [this, guard] {
        if (guard && guard == note_editor) guarded([this] { _close_note_editor(true); });
    });
    connect(editor, &InlineNoteEditor::cancelRequested, this, [this, guard] {
        if (guard && guard == note_editor) guarded([this] { _close_note_editor(false); });
    });
    connect(editor, &QLineEdit::editingFinished, this, [this, guard] {
        // Deferred so that the close runs after the focus change is over. If another signal has
        // closed the session by then, note_editor no longer matches and nothing happens.
        QTimer::singleShot(0, this, [this, guard] {
            if (guard && guard == note_editor) guarded([this] { _close_note_editor(true); });
        });
    });
    // The session is recorded before the editor is shown and focused, so signals from then on find
    // it. The note stays hidden under the editor until _close_note_editor shows it again.
    note_editor = editor;
    editing_note = obj;
    item->hide();
    editor->show();
    editor->raise();
    editor->setFocus(Qt::MouseFocusReason);
    if (select_all) editor->selectAll();
    repaint_plot();
}

void ChartDrawingManager::_close_note_editor(bool apply) {
    QPointer<InlineNoteEditor> editor = note_editor;
    const DrawingObjectPtr note = editing_note;
    // Also clears a half-finished session, for instance when the editor was deleted along with its
    // viewport.
    if (!editor || !note) {
        note_editor = nullptr;
        editing_note = nullptr;
        return;
    }
    const QString typed = editor->text().trimmed();
    auto* item = qobject_cast<NoteTextItem*>(note->artist.data());
    if (apply) {
        const QString current = note->properties.value(QStringLiteral("content")).toString().trimmed();
        // An untouched editor is no edit: the stored content stays as it was, untranslated.
        QString final_text = editor->text() == _note_editor_initial_text ? current : typed;
        // An emptied editor does not blank the note: with "Target" stored, clearing the field
        // keeps "Target". "Text" is used only when the stored content is empty too.
        if (final_text.isEmpty()) final_text = current;
        if (final_text.isEmpty()) final_text = QStringLiteral("Text");
        note->properties.set(QStringLiteral("content"), final_text);
        // The content is stored even if the note's item no longer exists; only the display steps
        // need it.
        if (item) {
            item->setText(final_text);
            item->update_font(note->properties.value(QStringLiteral("font_size"), NOTE_FONT_SIZE_DEFAULT),
                              property_truth(note->properties.value(QStringLiteral("font_bold"), false)),
                              property_truth(note->properties.value(QStringLiteral("font_italic"), false)));
            item->show();
            _update_note_background(note);
        }
    } else if (item) {
        item->show();
    }
    // Hiding a focused editor makes it lose focus, which would ask for another commit; blocking
    // its signals first prevents that. Deletion is deferred because this can run inside the
    // editor's own key handler.
    editor->blockSignals(true);
    editor->hide();
    editor->deleteLater();
    note_editor = nullptr;
    editing_note = nullptr;
    repaint_plot();
}

void ChartDrawingManager::open_note_dialog(NoteTextItem* artist) {
    const DrawingObjectPtr obj = record_of(artist);
    if (!obj) return;
    // Puts text still being typed into the record before the dialog opens on it.
    _close_note_editor(/*apply=*/true);
    if (!_run_dialog(obj)) return;
    // The record is normalised after the dialog as well: blanks at the ends go, and empty content
    // becomes "Text", so the note keeps something visible to click.
    QString content = obj->properties.value(QStringLiteral("content")).toString().trimmed();
    if (content.isEmpty()) content = QStringLiteral("Text");
    obj->properties.set(QStringLiteral("content"), content);
    artist->setText(content);
    artist->update_font(obj->properties.value(QStringLiteral("font_size"), NOTE_FONT_SIZE_DEFAULT),
                        property_truth(obj->properties.value(QStringLiteral("font_bold"), false)),
                        property_truth(obj->properties.value(QStringLiteral("font_italic"), false)));
    _update_note_background(obj);
    update_coords_from_note(artist);
    repaint_plot();
}

}  // namespace tessaro::drawing
