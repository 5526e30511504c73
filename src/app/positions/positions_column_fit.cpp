/*
 * Turns the texts written into a table into column widths and applies them to its header.
 * add_text() remembers the widest text of a column, needed_px() weighs it against the header, the
 * set minimum and the summary row, widths_for() shares out the spare room, and fit() resizes the
 * sections. A rebuild calls forget_cells(), then add_text() for its cells, then fit(). A new
 * viewport width fits at once, while font, style, header and section changes go through a
 * zero-interval timer, so a burst of them costs one pass.
 */
#include "app/positions/positions_column_fit.h"

#include <QAbstractItemModel>
#include <QEvent>
#include <QHeaderView>
#include <QResizeEvent>
#include <QStyle>
#include <QTableWidget>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>

namespace tessaro {

TextWidthMeter::TextWidthMeter(const QFont& font) : _metrics(font) {}

qreal TextWidthMeter::width(const QString& text) {
    qreal sum = 0.0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u > 0xFF) {
            // A single character above 0xFF drops the sum so far: the text is measured whole and
            // looked up by its full content from then on.
            const auto found = _others.constFind(text);
            if (found != _others.cend()) return *found;
            return *_others.insert(text, exact(text));
        }
        // The flag is separate from the width because an advance of 0 is a valid measurement.
        if (!_known[u]) {
            _latin[u] = _metrics.horizontalAdvance(c);
            _known[u] = true;
        }
        sum += _latin[u];
    }
    return sum;
}

PositionsColumnFit::PositionsColumnFit(QTableWidget* table, int fixed_column, int fixed_px)
    : QObject(table),
      _table(table),
      _table_object(table),
      _header_object(table->horizontalHeader()),
      _viewport_object(table->viewport()),
      _fixed_column(fixed_column),
      _fixed_px(fixed_px) {
    // Must exist before the fit() at the end of this constructor, which stops it.
    _later = new QTimer(this);
    _later->setSingleShot(true);
    _later->setInterval(0);
    connect(_later, &QTimer::timeout, this, &PositionsColumnFit::fit);

    QHeaderView* header = table->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->setStretchLastSection(false);
    // Pixel steps, so that the last column can be scrolled into view whole.
    table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    table->viewport()->installEventFilter(this);
    table->installEventFilter(this);
    header->installEventFilter(this);
    connect(table->model(), &QAbstractItemModel::headerDataChanged, this, &PositionsColumnFit::fit_later);
    // A column shown or hidden through the column menu: the others share the width anew.
    connect(header, &QHeaderView::sectionResized, this, [this] {
        // The resizeSection() calls in fit() emit this signal too; without the check each fit
        // would schedule another.
        if (!_fitting) fit_later();
    });
    fit();
}

// Only stores the value, which counts from the next fit. The fixed column ignores it, since
// needed_px() returns before reading it.
void PositionsColumnFit::set_minimum(int column, int px) {
    if (column < 0) return;
    if (size_t(column) >= _minimum.size()) _minimum.resize(size_t(column) + 1, 0);
    _minimum[size_t(column)] = px;
}

void PositionsColumnFit::forget_cells() {
    _widest.assign(size_t(std::max(0, _table->columnCount())), Widest{});
}

void PositionsColumnFit::add_text(int column, const QString& text) {
    if (column < 0 || column == _fixed_column || text.isEmpty()) return;
    if (size_t(column) >= _widest.size()) _widest.resize(size_t(column) + 1);
    if (!_meter) _meter.emplace(_table->font());
    const qreal px = _meter->width(text);
    Widest& widest = _widest[size_t(column)];
    // A narrower text leaves the record alone, so a column does not shrink when its widest cell is
    // rewritten.
    if (px <= widest.px) return;
    widest = {px, text};
}

void PositionsColumnFit::measure_all_cells() {
    // The meter's remembered advances belong to the old font; add_text() makes a new meter from
    // the table's present one.
    _meter.reset();
    forget_cells();
    const int columns = _table->columnCount();
    for (int row = 1; row < _table->rowCount(); ++row)
        for (int column = 0; column < columns; ++column)
            if (const QTableWidgetItem* item = _table->item(row, column)) add_text(column, item->text());
}

int PositionsColumnFit::cell_margin_px() const {
    return _table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, _table) + 1;
}

int PositionsColumnFit::measured(std::vector<Measured>& cache, int column, const QString& text,
                                 const std::function<int()>& measure) {
    if (size_t(column) >= cache.size()) cache.resize(size_t(column) + 1);
    Measured& known = cache[size_t(column)];
    // An empty text equals that of a fresh entry, so the missing px is what marks it as
    // unmeasured. Fonts are not compared here: a font change has to clear the cache.
    if (!known.px || known.text != text) known = {text, measure()};
    return *known.px;
}

int PositionsColumnFit::needed_px(int column) {
    if (column == _fixed_column) return _fixed_px;
    const QHeaderView* header = _table->horizontalHeader();
    const int grid_px = _table->showGrid() ? 1 : 0;
    const QString title = _table->model()->headerData(column, Qt::Horizontal).toString();
    int need = std::max(measured(_header_px, column, title, [&] { return header->sectionSizeHint(column); }),
                        header->minimumSectionSize());
    if (size_t(column) < _minimum.size()) need = std::max(need, _minimum[size_t(column)]);
    if (size_t(column) < _widest.size() && !_widest[size_t(column)].text.isEmpty()) {
        const Widest& widest = _widest[size_t(column)];
        // The characters' sum found the widest text; kerning may still widen it by a hair.
        const qreal text_px = std::max(widest.px, _meter ? _meter->exact(widest.text) : widest.px);
        // With a text of 40.2 px, a margin of 3 and the grid shown: 41 + 6 + 1 = 48.
        need = std::max(need, int(std::ceil(text_px)) + 2 * cell_margin_px() + grid_px);
    }
    // The summary row carries its own fonts (bold totals, the placeholder's): measured as drawn.
    if (_table->rowCount() > 0)
        if (const QTableWidgetItem* item = _table->item(0, column); item && !item->text().isEmpty()) {
            // Text and font together form the key, so turning a total bold measures it again even
            // if its digits stay.
            const QString key = item->text() + QChar(0) + item->font().key();
            const int summary_px = measured(_summary_px, column, key, [&] {
                return _table->sizeHintForIndex(_table->model()->index(0, column)).width();
            });
            // The size hint already contains the cell margins, so only the grid line is added.
            need = std::max(need, summary_px + grid_px);
        }
    return need;
}

std::vector<int> PositionsColumnFit::widths_for(int viewport_px) {
    const int columns = _table->columnCount();
    const QHeaderView* header = _table->horizontalHeader();
    std::vector<int> widths(size_t(std::max(0, columns)), 0);
    std::vector<int> shared;  // the columns that share what is left over
    int room = viewport_px;
    for (int column = 0; column < columns; ++column) {
        if (header->isSectionHidden(column)) continue;
        widths[size_t(column)] = needed_px(column);
        if (column == _fixed_column)
            room -= widths[size_t(column)];
        else
            shared.push_back(column);
    }
    const int needed = std::accumulate(shared.begin(), shared.end(), 0,
                                       [&](int sum, int column) { return sum + widths[size_t(column)]; });
    // Too little room returns the bare needs, and the table scrolls sideways.
    if (shared.empty() || needed >= room) return widths;

    // The widest columns keep their own width while it exceeds an equal share of the rest; the
    // others take equal shares, the odd pixels going to the leftmost.
    std::vector<int> by_need = shared;
    std::stable_sort(by_need.begin(), by_need.end(),
                     [&](int a, int b) { return widths[size_t(a)] > widths[size_t(b)]; });
    size_t kept = 0;
    // With room 602 and needs 300, 100, 50, 50: 300 exceeds 602 / 4 = 150 and is kept, leaving
    // 302; 100 does not exceed 302 / 3 = 100, so the loop stops. The three others get 101, 101 and
    // 100. Room stays above the sum of the remaining needs, so at least one column is left and the
    // divisions below never meet zero.
    while (kept < by_need.size() && widths[size_t(by_need[kept])] > room / int(by_need.size() - kept))
        room -= widths[size_t(by_need[kept++])];
    std::vector<int> equal(by_need.begin() + std::ptrdiff_t(kept), by_need.end());
    // Back from order of need to column order, which decides who gets the odd pixels.
    std::sort(equal.begin(), equal.end());
    const int share = room / int(equal.size());
    int odd = room % int(equal.size());
    for (int column : equal) widths[size_t(column)] = share + (odd-- > 0 ? 1 : 0);
    return widths;
}

void PositionsColumnFit::fit() {
    if (_fitting) return;
    _fitting = true;
    // This pass covers whatever a pending one was scheduled for.
    _later->stop();
    QHeaderView* header = _table->horizontalHeader();
    const std::vector<int> widths = widths_for(_table->viewport()->width());
    for (int column = 0; column < int(widths.size()); ++column)
        if (!header->isSectionHidden(column) && header->sectionSize(column) != widths[size_t(column)])
            header->resizeSection(column, widths[size_t(column)]);
    _fitting = false;
}

void PositionsColumnFit::fit_later() { _later->start(); }

bool PositionsColumnFit::eventFilter(QObject* watched, QEvent* event) {
    // The watched objects are told by their addresses, the event's type first: while the table is
    // destroyed it and its parts send events as what they no longer are, and nothing of them may
    // be read then.
    const QEvent::Type type = event->type();
    const bool look = type == QEvent::FontChange || type == QEvent::StyleChange;
    if (type == QEvent::Resize && watched == _viewport_object) {
        const auto* resize = static_cast<QResizeEvent*>(event);
        if (resize->size().width() != resize->oldSize().width()) fit();
    } else if (look && watched == _table_object) {
        // An item without a font of its own keeps the same key when the table's font changes, so
        // the key alone would not notice.
        _summary_px.clear();
        measure_all_cells();
        // A filter runs before the watched object handles the event; the delay lets the table take
        // on its new font or style before it is measured.
        fit_later();
    } else if (look && watched == _header_object) {
        _header_px.clear();
        fit_later();
    }
    // The base returns false, so the event still reaches its object.
    return QObject::eventFilter(watched, event);
}

}  // namespace tessaro
