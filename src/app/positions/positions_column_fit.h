#pragma once
// The column widths of the positions table. Every column is at least as wide as its header and
// its widest cell, so no open time, price or header is cut; what a wide panel leaves over is
// shared out as a stretched header would share it (the narrow columns grow first, towards equal
// widths); the Action column keeps its fixed width; a panel too narrow for all of them scrolls
// sideways. Cells are measured as the refresh writes them, fast enough for ten thousand rows.

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QObject>
#include <QString>

#include <array>
#include <functional>
#include <optional>
#include <vector>

class QTableWidget;
class QTimer;

namespace tessaro {

// Text widths in one font. A text of Latin-1 characters is the sum of its characters' advances,
// each measured once; any other text is measured whole and remembered.
class TextWidthMeter {
public:
    explicit TextWidthMeter(const QFont& font);
    qreal width(const QString& text);
    // The width as the font lays the text out (kerning included).
    qreal exact(const QString& text) const { return _metrics.horizontalAdvance(text); }

private:
    QFontMetricsF _metrics;
    std::array<qreal, 256> _latin{};
    std::array<bool, 256> _known{};
    QHash<QString, qreal> _others;
};

class PositionsColumnFit final : public QObject {
    Q_OBJECT
public:
    PositionsColumnFit(QTableWidget* table, int fixed_column, int fixed_px);

    // The narrowest a column gets, its header and cells aside.
    void set_minimum(int column, int px);

    // A rebuild starts: the cells measured so far are forgotten.
    void forget_cells();
    // A cell of a data row (row 1 on), in the table's own font, as it is shown. Columns only grow
    // between rebuilds, so that they do not twitch as a profit gains or loses a digit.
    void add_text(int column, const QString& text);
    // Sizes the columns to their headers, the cells added and the summary row; a change of the
    // panel's width, of a header, of the fonts or of the shown columns sizes them again itself.
    void fit();

    // What fit() would give each column (0 for a hidden one) in a viewport `viewport_px` wide.
    std::vector<int> widths_for(int viewport_px);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Widest {
        qreal px = 0.0;
        QString text;
    };
    // A width measured by the style, kept while its text and the fonts stay.
    struct Measured {
        QString text;
        std::optional<int> px;
    };
    static int measured(std::vector<Measured>& cache, int column, const QString& text,
                        const std::function<int()>& measure);
    int cell_margin_px() const;
    int needed_px(int column);
    void measure_all_cells();
    void fit_later();

    QTableWidget* _table = nullptr;
    // The addresses its events are told by, never read through.
    const QObject* _table_object = nullptr;
    const QObject* _header_object = nullptr;
    const QObject* _viewport_object = nullptr;
    int _fixed_column = -1;
    int _fixed_px = 0;
    std::vector<int> _minimum;
    std::vector<Widest> _widest;
    std::vector<Measured> _header_px;
    std::vector<Measured> _summary_px;
    std::optional<TextWidthMeter> _meter;
    QTimer* _later = nullptr;
    bool _fitting = false;
};

}  // namespace tessaro
