#include "app/statistics/stats_room.h"

#include <QEvent>
#include <QHeaderView>
#include <QLayout>
#include <QScrollArea>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>

#include <algorithm>

namespace tessaro {

StatisticsRoom::StatisticsRoom(QSplitter* splitter, QWidget* panel, QTabWidget* tabs, QWidget* page,
                               QScrollArea* scroll, QTableWidget* table)
    : QObject(splitter),
      _splitter(splitter),
      _panel(panel),
      _tabs(tabs),
      _page(page),
      _scroll(scroll),
      _table(table),
      _table_object(table) {
    // Only a drag of the handle moves the splitter this way; the program's own setSizes does not.
    connect(splitter, &QSplitter::splitterMoved, this, [this] {
        _trader_moved = true;
        _before.clear();
    });
    connect(tabs, &QTabWidget::currentChanged, this, [this](int index) { on_tab(index); });
    // The table takes its rows' heights once its refresh is over: the room follows it.
    if (table) table->installEventFilter(this);
}

bool StatisticsRoom::eventFilter(QObject* watched, QEvent* event) {
    // The table is told by its address alone: the events of its destruction come while it is no
    // longer a table, and reading the guarded pointer then would take it for one.
    if (event->type() == QEvent::Resize && watched == _table_object && _tabs && _tabs->currentWidget() == _page)
        open_page();
    return QObject::eventFilter(watched, event);
}

int StatisticsRoom::needed_panel_px() const {
    if (!_panel || !_scroll || !_table || !_scroll->widget()) return 0;
    QWidget* content = _scroll->widget();
    if (content->layout()) content->layout()->activate();
    int rows_px = 0;
    const int rows = std::min(SHOWN_ROWS, _table->rowCount());
    for (int row = 0; row < rows; ++row) rows_px += _table->rowHeight(row);
    // Before the first refresh the table has no rows yet: it will hold rows of its usual height.
    rows_px += (SHOWN_ROWS - rows) * _table->verticalHeader()->defaultSectionSize();
    const QHeaderView* header = _table->horizontalHeader();
    const int header_px = header->isHidden() ? 0 : std::max(header->height(), header->sizeHint().height());
    const int bottom_in_content = _table->mapTo(content, QPoint(0, 0)).y() + _table->frameWidth() + header_px + rows_px +
                                  _table->frameWidth();
    const int shown_in_panel = _scroll->viewport()->height();
    return _panel->height() - shown_in_panel + bottom_in_content;
}

void StatisticsRoom::on_tab(int index) {
    if (!_tabs || !_splitter) return;
    if (_tabs->widget(index) == _page) {
        // Once the page has been laid out and filled for this opening.
        QTimer::singleShot(0, this, [this] { open_page(); });
        return;
    }
    if (_before.isEmpty() || _trader_moved) return;
    _splitter->setSizes(_before);
    _before.clear();
}

void StatisticsRoom::open_page() {
    if (_trader_moved || !_splitter || !_panel || !_tabs || _tabs->currentWidget() != _page) return;
    const int panel_index = _splitter->indexOf(_panel);
    if (panel_index < 0 || _splitter->count() != 2) return;
    QList<int> sizes = _splitter->sizes();
    const int total = sizes[0] + sizes[1];
    const int wanted = std::min(needed_panel_px(), total - CHART_MIN_PX);
    if (wanted <= sizes[panel_index]) return;
    if (_before.isEmpty()) _before = sizes;
    sizes[panel_index] = wanted;
    sizes[1 - panel_index] = total - wanted;
    _splitter->setSizes(sizes);
}

}  // namespace tessaro
