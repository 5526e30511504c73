#pragma once
// The gradient card of the heads-up status bars: a rounded diagonal gradient, an accent wash on
// its left side, an accent outline, a top highlight line and a short accent rail. It has no
// children of its own; each bar puts its own layout on it.

#include <QColor>
#include <QFrame>
#include <QString>

#include <optional>

namespace tessaro::detail {

// The arguments of PremiumHudCard::setTheme; an absent one keeps the card's value.
struct HudCardTheme {
    std::optional<QString> accent;
    std::optional<QString> bg_start;
    std::optional<QString> bg_mid;
    std::optional<QString> bg_end;
    std::optional<int> wash_alpha;
    std::optional<int> border_alpha;
    std::optional<QString> top_highlight;  // "#AARRGGBB", alpha first
};

class PremiumHudCard : public QFrame {
    Q_OBJECT
public:
    explicit PremiumHudCard(const QString& accent = QStringLiteral("#2F81F7"), QWidget* parent = nullptr);
    // `warm` is kept for the bars that tell their cards apart by it; no painting step reads it.
    PremiumHudCard(const QString& accent, bool warm, QWidget* parent);

    void setAccent(const QString& colour);
    void setTheme(const HudCardTheme& theme = {});

    QColor accent() const { return _accent; }
    QColor bg_start() const { return _bg_start; }
    QColor bg_mid() const { return _bg_mid; }
    QColor bg_end() const { return _bg_end; }
    int wash_alpha() const { return _wash_alpha; }
    int border_alpha() const { return _border_alpha; }
    QColor top_highlight() const { return _top_highlight; }
    bool warm() const { return _warm; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor _accent;
    bool _warm = false;
    QColor _bg_start{QStringLiteral("#102131")};
    QColor _bg_mid{QStringLiteral("#0B1824")};
    QColor _bg_end{QStringLiteral("#07111A")};
    int _wash_alpha = 34;
    int _border_alpha = 95;
    QColor _top_highlight{255, 255, 255, 20};
};

}  // namespace tessaro::detail
