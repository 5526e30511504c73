#pragma once
// The skip-mode progress popup of the master chart: a frameless tool window with the replay
// span, the real time, the orders opened and closed and the balance, dragged with the left
// button anywhere but on its close button.

#include "support/datetime.h"

#include <QDialog>
#include <QPoint>

#include <optional>

class QLabel;
class QPushButton;

namespace tessaro {

namespace detail {

class SkipModePopup : public QDialog {
    Q_OBJECT
public:
    explicit SkipModePopup(QWidget* parent);

    QLabel* title_label = nullptr;
    QPushButton* close_button = nullptr;
    QLabel* lbl_time = nullptr;
    QLabel* lbl_orders = nullptr;
    QLabel* lbl_equity = nullptr;
    std::optional<QPoint> old_pos;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

}  // namespace detail

// The replay span of the popup: "0h 00'", "1 ngày 2h 05'"; none: "đang tính...".
QString skip_mode_span_text(std::optional<DateTime> current, std::optional<DateTime> start);
// The time line of the popup from the span and the real seconds since it opened.
QString skip_mode_time_line(std::optional<DateTime> current, std::optional<DateTime> start, double real_seconds);

}  // namespace tessaro
