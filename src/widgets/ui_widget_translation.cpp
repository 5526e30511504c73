/*
 * Rewrites the captions, titles and hints of a live widget tree through ui_text while the
 * interface language is English. A Show event seen by the application-wide filter queues a pass
 * for a later turn of the event loop; ui_translate_widget_tree then lists the tree and hands each
 * surviving widget to Pass::widget, which sends its texts through if_vietnamese or always. Both
 * add to one process-wide set of counters. Nested widgets get Show events of their own, so the
 * same text may go through several passes.
 */
#include "widgets/ui_widget_translation.h"
#include "widgets/stored_title_window.h"

#include "platform/base/core_log.h"
#include "support/ui_catalogue.h"
#include "support/ui_language.h"
#include "support/ui_text.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>

#include <vector>

namespace tessaro {

namespace {

// The two rules of the pass. A text is read, translated and written back through `set`.
class Pass {
public:
    explicit Pass(detail::WidgetPassCounts& counts) : _counts(counts) {}

    // Only a text that holds a Vietnamese letter; a text once translated is left alone.
    template <class Set>
    void if_vietnamese(const QString& value, Set&& set) {
        if (detail::has_vietnamese_letter(value)) always(value, set);
    }

    // Runs even for an empty text or one that an earlier pass translated, so ui_text can be given
    // its own output. The translation is counted before the call and the write after the setter:
    // when either throws, translations ends one ahead of writes.
    template <class Set>
    void always(const QString& value, Set&& set) {
        ++_counts.translations;
        set(ui_text(value));
        ++_counts.writes;
    }

    void widget(QWidget& w);

private:
    void own_text(QWidget& w);
    void table_headers(QTableWidget& table);
    void menu(QMenu& menu);
    // QSpinBox and QDoubleSpinBox: the same three texts, declared on each class.
    template <class Spin>
    void spin_texts(Spin& spin) {
        always(spin.prefix(), [&spin](const QString& t) { spin.setPrefix(t); });
        always(spin.suffix(), [&spin](const QString& t) { spin.setSuffix(t); });
        always(spin.specialValueText(), [&spin](const QString& t) { spin.setSpecialValueText(t); });
    }

    detail::WidgetPassCounts& _counts;
};

// The first matching class decides, and subclasses match too, so a widget goes down one branch at
// most. A button derived straight from QAbstractButton matches none and keeps its caption.
void Pass::own_text(QWidget& w) {
    if (auto* label = qobject_cast<QLabel*>(&w)) {
        if_vietnamese(label->text(), [label](const QString& t) { label->setText(t); });
    } else if (qobject_cast<QPushButton*>(&w) || qobject_cast<QCheckBox*>(&w) || qobject_cast<QRadioButton*>(&w) ||
               qobject_cast<QToolButton*>(&w)) {
        auto* button = static_cast<QAbstractButton*>(&w);
        if_vietnamese(button->text(), [button](const QString& t) { button->setText(t); });
    } else if (auto* group = qobject_cast<QGroupBox*>(&w)) {
        if_vietnamese(group->title(), [group](const QString& t) { group->setTitle(t); });
    } else if (auto* edit = qobject_cast<QLineEdit*>(&w)) {
        if_vietnamese(edit->placeholderText(), [edit](const QString& t) { edit->setPlaceholderText(t); });
    } else if (auto* tabs = qobject_cast<QTabWidget*>(&w)) {
        for (int i = 0; i < tabs->count(); ++i)
            if_vietnamese(tabs->tabText(i), [tabs, i](const QString& t) { tabs->setTabText(i, t); });
    } else if (auto* table = qobject_cast<QTableWidget*>(&w)) {
        table_headers(*table);
    }
}

void Pass::table_headers(QTableWidget& table) {
    // A section without an item of its own yields null: in a table of 4 columns with items set for
    // the first 3, the call for column 3 does nothing.
    const auto header = [this](QTableWidgetItem* item) {
        if (item) if_vietnamese(item->text(), [item](const QString& t) { item->setText(t); });
    };
    for (int column = 0; column < table.columnCount(); ++column) header(table.horizontalHeaderItem(column));
    for (int row = 0; row < table.rowCount(); ++row) header(table.verticalHeaderItem(row));
}

void Pass::menu(QMenu& m) {
    always(m.title(), [&m](const QString& t) { m.setTitle(t); });
    for (QAction* action : m.actions()) {
        // Text before tooltip: an action with no tooltip of its own reports one made from its
        // text, so the next line reads it from the text already translated.
        always(action->text(), [action](const QString& t) { action->setText(t); });
        always(action->toolTip(), [action](const QString& t) { action->setToolTip(t); });
        always(action->statusTip(), [action](const QString& t) { action->setStatusTip(t); });
    }
}

void Pass::widget(QWidget& w) {
    ++_counts.widgets;
    own_text(w);
    // Tested before the plain window classes, so a dialog that is also a StoredTitleWindow goes
    // through its stored title and not through windowTitle.
    if (auto* stored = dynamic_cast<StoredTitleWindow*>(&w))
        always(stored->stored_title(), [stored](const QString& t) { stored->set_stored_title(t); });
    else if (qobject_cast<QDialog*>(&w) || qobject_cast<QMainWindow*>(&w) || qobject_cast<QMdiSubWindow*>(&w))
        always(w.windowTitle(), [&w](const QString& t) { w.setWindowTitle(t); });
    if (auto* spin = qobject_cast<QSpinBox*>(&w))
        spin_texts(*spin);
    else if (auto* dspin = qobject_cast<QDoubleSpinBox*>(&w))
        spin_texts(*dspin);
    if (auto* m = qobject_cast<QMenu*>(&w)) menu(*m);
    always(w.whatsThis(), [&w](const QString& t) { w.setWhatsThis(t); });
    always(w.accessibleName(), [&w](const QString& t) { w.setAccessibleName(t); });
    always(w.accessibleDescription(), [&w](const QString& t) { w.setAccessibleDescription(t); });
    if_vietnamese(w.toolTip(), [&w](const QString& t) { w.setToolTip(t); });
    if_vietnamese(w.statusTip(), [&w](const QString& t) { w.setStatusTip(t); });
}

}  // namespace

void ui_translate_widget_tree(QObject* root) {
    if (!ui_is_english() || !root) return;
    detail::WidgetPassCounts& counts = detail::widget_pass_counts();
    // Counted before the cast below, so an object that is not a widget adds a pass and no widgets;
    // a window with 3 descendants adds 1 pass and 4 widgets if none is deleted on the way.
    ++counts.passes;
    // Guarded references: a widget that a step deletes is skipped, never touched.
    std::vector<QPointer<QWidget>> widgets;
    try {
        if (auto* top = qobject_cast<QWidget*>(root)) {
            const QList<QWidget*> descendants = top->findChildren<QWidget*>();
            widgets.reserve(size_t(descendants.size()) + 1);
            widgets.emplace_back(top);
            for (QWidget* child : descendants) widgets.emplace_back(child);
        }
    } catch (...) {
        log_caught_failure("collecting widgets to translate");
        return;
    }
    Pass pass(counts);
    for (const QPointer<QWidget>& w : widgets) {
        if (!w) continue;
        try {
            pass.widget(*w);
        } catch (...) {
            log_caught_failure("translating a widget");
            // One widget's failure ends only that widget's steps.
        }
    }
}

namespace detail {

bool UILanguageSafetyFilter::eventFilter(QObject* watched, QEvent* event) {
    try {
        if (ui_is_english() && event->type() == QEvent::Show && watched->isWidgetType()) {
            QPointer<QWidget> target(static_cast<QWidget*>(watched));
            // The filter runs before the receiver sees the event; the zero delay lets the widget
            // finish its own show handling first. With `this` as context the call is dropped if
            // the filter is gone, and the language is checked again when it runs.
            QTimer::singleShot(0, this, [target] {
                if (target) ui_translate_widget_tree(target.data());
            });
        }
    } catch (...) {
        log_caught_failure("UILanguageSafetyFilter::eventFilter");
        // Never towards Qt: the event goes on to its receiver whatever happened here.
    }
    return false;
}

WidgetPassCounts& widget_pass_counts() {
    static WidgetPassCounts counts;
    return counts;
}

}  // namespace detail

// `app` must not be null. The language is not asked here but at each event, so a later switch to
// English takes effect. A second call would add a second filter, and with it a second pass for
// each Show.
detail::UILanguageSafetyFilter* install_ui_language_safety_filter(QCoreApplication* app) {
    auto* filter = new detail::UILanguageSafetyFilter(app);
    app->installEventFilter(filter);
    return filter;
}

}  // namespace tessaro
