#pragma once
// The two painted widgets of the level status bar's level card: the shield badge with the level
// number and the small trend sparkline. Both keep their colours as fields, repaint on every
// setTheme and only on a real change of their value.

#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>

namespace tessaro::detail {

class LevelShieldBadge final : public QWidget {
    Q_OBJECT
public:
    static constexpr int WIDTH_PX = 44;
    static constexpr int HEIGHT_PX = 48;
    static constexpr int DEFAULT_GLOW_ALPHA = 55;

    explicit LevelShieldBadge(QWidget* parent = nullptr);

    // Truncated toward zero and raised to at least 1; NaN throws and changes nothing.
    void setLevel(double level);
    void setTheme(const QString& accent, const QString& text, const QString& fill_top, const QString& fill_mid,
                  const QString& fill_end, int glow_alpha = DEFAULT_GLOW_ALPHA);

    long long level() const { return _level; }
    QColor accent() const { return _accent; }
    QColor text_colour() const { return _text; }
    QColor fill_top() const { return _fill_top; }
    QColor fill_mid() const { return _fill_mid; }
    QColor fill_end() const { return _fill_end; }
    int glow_alpha() const { return _glow_alpha; }
    // Repaints this widget has asked for through its setters.
    long long repaint_requests() const { return _repaint_requests; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void request_repaint();

    long long _level = 1;
    QColor _accent{QStringLiteral("#20E684")};
    QColor _text{QStringLiteral("#DFFFF0")};
    QColor _fill_top{QStringLiteral("#153F31")};
    QColor _fill_mid{QStringLiteral("#0E2A23")};
    QColor _fill_end{QStringLiteral("#081B18")};
    int _glow_alpha = DEFAULT_GLOW_ALPHA;
    long long _repaint_requests = 0;
};

class HudSparkline final : public QWidget {
    Q_OBJECT
public:
    static constexpr int WIDTH_PX = 62;
    static constexpr int HEIGHT_PX = 28;
    static constexpr int DEFAULT_FILL_ALPHA = 72;

    explicit HudSparkline(QWidget* parent = nullptr);

    // Truncated toward zero and clamped to 0..100; NaN throws and changes nothing.
    void setProgress(double value);
    // An absent or empty dot or fill takes the line colour.
    void setTheme(const QString& line, const std::optional<QString>& dot = std::nullopt,
                  const std::optional<QString>& fill = std::nullopt, int fill_alpha = DEFAULT_FILL_ALPHA);

    int progress() const { return _progress; }
    QColor line() const { return _line; }
    QColor dot() const { return _dot; }
    QColor fill() const { return _fill; }
    int fill_alpha() const { return _fill_alpha; }
    long long repaint_requests() const { return _repaint_requests; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void request_repaint();

    int _progress = 0;
    QColor _line{QStringLiteral("#24DD83")};
    QColor _dot{QStringLiteral("#63F0A7")};
    QColor _fill{QStringLiteral("#1FE27D")};
    int _fill_alpha = DEFAULT_FILL_ALPHA;
    long long _repaint_requests = 0;
};

}  // namespace tessaro::detail
