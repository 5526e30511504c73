#pragma once
// The walk of the number field guard: every window shown while it lives (it listens to the
// application's Show events, so a dialog run by a window's own seam is seen too) is read widget by
// widget, hidden ones included, for a field where a number could be typed outside the program's
// one reading rule: a spin box other than the rule's (or a date editor), a line edit that is
// neither the rule's field nor marked as a price, a text or a survey answer, an input dialog that
// asks for a number. The editor of every editable column of an item view (the first row's cell) is
// opened and read as well, as a double click would open it.

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>

class QAbstractItemView;
class QWidget;

namespace tessaro::test {

class NumberFieldWalk final : public QObject {
public:
    // `allowed` tells a field that stays outside the rule with a reason (the test's allow-list).
    explicit NumberFieldWalk(std::function<bool(const QWidget& field)> allowed);
    ~NumberFieldWalk() override;

    // Reads `root` and every widget below it.
    void look_at(QWidget& root);

    // Each field outside the rule, once: its window, its kind and its label.
    QStringList findings() const;
    // The windows read ("Class#objectName \"title\""), and the most of the rule's fields one read
    // of each showed.
    const std::map<QString, int>& windows() const { return _windows; }
    // The cell editors opened, by window.
    const std::map<QString, int>& cell_editors() const { return _cell_editors; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Why `widget` is a number field outside the rule; empty when it is none.
    QString _outside(const QWidget& widget) const;
    static bool _is_rule_field(const QWidget& widget);
    // Files a finding of `field`, read under the label `label` in `window`, unless it is allowed.
    void _note(const QWidget& field, const QWidget& window, const QString& label);
    // Opens the editor of each editable column of `view`'s first row and reads it.
    void _open_cell_editors(QAbstractItemView& view);

    std::function<bool(const QWidget&)> _allowed;
    QSet<QString> _findings;
    std::map<QString, int> _windows;
    std::map<QString, int> _cell_editors;
};

// The window key `windows()` files `window` under.
QString window_key(const QWidget& window);

}  // namespace tessaro::test
