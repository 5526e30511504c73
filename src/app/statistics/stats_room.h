#pragma once
// Room for the statistics page below the chart. On a laptop's screen the trading panel keeps
// only a strip of the page in view, so opening the page shows the filters and the cards and no
// metric at all. While the trader has not moved the splitter between the chart and the panel,
// opening the page gives the panel the height of its cards and the first rows of its table, and
// leaving the page gives the chart back the height it had; once the trader drags the splitter,
// the trader's sizes are kept and nothing here moves it again.

#include <QList>
#include <QObject>
#include <QPointer>

class QScrollArea;
class QSplitter;
class QTabWidget;
class QTableWidget;
class QWidget;

namespace tessaro {

class StatisticsRoom final : public QObject {
    Q_OBJECT
public:
    // The metric rows the page shows whole when it opens.
    static constexpr int SHOWN_ROWS = 8;
    // The chart keeps at least this height.
    static constexpr int CHART_MIN_PX = 180;

    // `panel` is the splitter's widget that holds `tabs`; `page` is the statistics tab, `scroll`
    // the area it scrolls in and `table` the metric table inside it.
    StatisticsRoom(QSplitter* splitter, QWidget* panel, QTabWidget* tabs, QWidget* page, QScrollArea* scroll,
                   QTableWidget* table);

    // The height the panel needs to show the page down to the last of the shown rows.
    int needed_panel_px() const;
    bool trader_moved_splitter() const { return _trader_moved; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void on_tab(int index);
    void open_page();

    QPointer<QSplitter> _splitter;
    QPointer<QWidget> _panel;
    QPointer<QTabWidget> _tabs;
    QPointer<QWidget> _page;
    QPointer<QScrollArea> _scroll;
    QPointer<QTableWidget> _table;
    // The table's address, only compared with the objects whose events are filtered.
    const QObject* _table_object;
    bool _trader_moved = false;
    // The sizes before the page made room, while it has made room.
    QList<int> _before;
};

}  // namespace tessaro
