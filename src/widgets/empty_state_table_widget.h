#pragma once
// A table that, while it holds no records, paints a small document icon and "Chưa có bản ghi
// nào" into the area below its summary rows (the positions table keeps its total row on top).

#include <QTableWidget>

namespace tessaro {

class EmptyStateTableWidget : public QTableWidget {
    Q_OBJECT
public:
    explicit EmptyStateTableWidget(QWidget* parent = nullptr, int summary_rows = 0);

    // True while the table has no more rows than summary rows; hidden rows count.
    bool has_empty_records() const;

    // Rows at the top that are summaries, not records.
    int summary_rows = 0;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace tessaro
