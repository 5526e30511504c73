#pragma once
// The step card of the guided tour: the step's text below its control, a "read" box the user
// ticks, and the button that asks for the next step once the box is ticked.

#include <QFrame>

class QCheckBox;
class QLabel;
class QPushButton;

namespace tessaro {

class GuideTooltip : public QFrame {
    Q_OBJECT
public:
    explicit GuideTooltip(QWidget* parent = nullptr);

    // Shows `text` below `widget` (or below the visible parent when the widget is missing or
    // hidden); with neither visible nothing changes.
    void show_below(QWidget* widget, const QString& text, bool is_last = false);
    void applyRoundedMask();

    const int radius = 12;
    QLabel* message_label = nullptr;
    QCheckBox* read_check = nullptr;
    QPushButton* next_btn = nullptr;

signals:
    void next_requested();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void _on_read_toggled(bool checked);
    void _emit_next();
};

}  // namespace tessaro
