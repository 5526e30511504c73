#pragma once
// The two small painted pieces of the fund-challenge heads-up bar: the thin pill-shaped fill bar
// (signed progress or a used share) and the one-line slot that slides through a short list of
// texts, telling which one is on show.

#include <QColor>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

class QLabel;
class QParallelAnimationGroup;
class QTimer;

namespace tessaro::detail {

// The arguments of SignedFillBar::setTheme; an absent one keeps the bar's colour.
struct FillBarTheme {
    std::optional<QString> track;
    std::optional<QString> pos_start;
    std::optional<QString> pos_end;
    std::optional<QString> neg_start;
    std::optional<QString> neg_end;
};

class SignedFillBar final : public QWidget {
    Q_OBJECT
public:
    static constexpr int HEIGHT_PX = 13;
    static constexpr double CHANGE_EPSILON = 1e-6;

    // Only the mode "signed" may go below zero; every other mode behaves as "positive".
    explicit SignedFillBar(const QString& mode = QStringLiteral("signed"), QWidget* parent = nullptr);

    // Clamps (upper bound first) and repaints only on a change above CHANGE_EPSILON. NaN is an
    // unknown figure and shows an empty bar.
    void setValue(double value);
    void setTheme(const FillBarTheme& theme = {});

    const QString& mode() const { return _mode; }
    double value() const { return _value; }
    QColor track() const { return _track; }
    QColor pos_start() const { return _pos_start; }
    QColor pos_end() const { return _pos_end; }
    QColor neg_start() const { return _neg_start; }
    QColor neg_end() const { return _neg_end; }
    // Repaints this bar has asked for through its setters.
    long long repaint_requests() const { return _repaint_requests; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void request_repaint();

    QString _mode;
    double _value = 0.0;
    QColor _track{QStringLiteral("#DCE4EA")};
    QColor _pos_start{QStringLiteral("#2F80ED")};
    QColor _pos_end{QStringLiteral("#6EA8FF")};
    QColor _neg_start{QStringLiteral("#EF5350")};
    QColor _neg_end{QStringLiteral("#FF7B7B")};
    long long _repaint_requests = 0;
};

class RotatingMetricWidget final : public QWidget {
    Q_OBJECT
public:
    static constexpr int ROTATE_MS = 3800;
    static constexpr int ANIM_MS = 260;
    static constexpr int HEIGHT_PX = 16;

    explicit RotatingMetricWidget(const QString& object_name = QStringLiteral("fundHudMeta"),
                                  QWidget* parent = nullptr);

    // Trims each text and drops the blank ones ("—" when none is left). The same count updates
    // the texts in place and keeps the rotation's rhythm; another count starts over at the first
    // text, ending a slide under way, and emits currentChanged(0).
    void setItems(const QStringList& items);
    int currentIndex() const { return _index; }

    const QStringList& texts() const { return _texts; }
    bool animating() const { return _animating; }
    bool timer_active() const;
    // The label on show and the one waiting below the slot.
    QLabel* current_label() const { return _current; }
    QLabel* next_label() const { return _next; }

signals:
    void currentChanged(int index);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void _reposition_initial();
    void _rotate();
    void _finalize();

    QStringList _texts;
    int _index = 0;
    bool _animating = false;
    QLabel* _a = nullptr;
    QLabel* _b = nullptr;
    QLabel* _current = nullptr;
    QLabel* _next = nullptr;
    QTimer* _timer = nullptr;
    QPointer<QParallelAnimationGroup> _group;
};

}  // namespace tessaro::detail
