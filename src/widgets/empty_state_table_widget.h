#pragma once
// A table that, while it holds no records, paints a small document icon and a line that says so
// ("Chưa có bản ghi nào" unless the table names what it lists) into the area below its summary
// rows (the positions table keeps its total row on top).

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

    // The line shown while empty, written in Vietnamese and shown through ui_text.
    void set_empty_text(const QString& text);
    // The line as it is shown now, in the interface language.
    QString empty_text() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString _empty_text;
};

}  // namespace tessaro
