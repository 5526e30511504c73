#pragma once
// The Action column of the positions table: the buttons of each row (Close and Trailing SL of an
// open position, Cancel of a pending order, Close All on the Total row), painted by the table's
// own delegate instead of one widget per row, so that a table of ten thousand positions costs no
// more to show or refresh than the rows on screen. The buttons look and answer as push buttons
// do: a rounded face in their colour, a darker face under the pointer where they have one, and a
// click (press and release on the same button) reports the button and its row.

#include <QColor>
#include <QPersistentModelIndex>
#include <QSize>
#include <QString>
#include <QStyledItemDelegate>

#include <optional>
#include <vector>

class QTableWidgetItem;

namespace tessaro {

// What the Action cell of a row holds, kept in its item's data.
enum class PositionsActionRow { None, Position, Pending, Total };

enum class PositionsButton { Close, TrailingSl, Cancel, CloseAll };

struct PositionsButtonFace {
    PositionsButton kind = PositionsButton::Close;
    QString text;                 // already in the interface language
    QSize size;                   // fixed, in pixels
    QColor background;
    std::optional<QColor> hover;  // the face under the pointer, where the button has one
    int font_px = 0;              // 0: the table's own font size
    int padding_px = 0;           // on the left and on the right of the text
};

class PositionsActionDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit PositionsActionDelegate(QObject* parent = nullptr);

    // The Action cell's item data: the kind of row, and for a position row the colour of its
    // Trailing SL button.
    static void set_row(QTableWidgetItem& item, PositionsActionRow row, const QString& trailing_colour = {});
    static PositionsActionRow row_of(const QModelIndex& index);
    static QString trailing_colour_of(const QTableWidgetItem& item);
    static void set_trailing_colour(QTableWidgetItem& item, const QString& colour);

    // The buttons of a cell, in their order from the left.
    static std::vector<PositionsButtonFace> faces(const QModelIndex& index);
    // The width a column needs to show the widest row of buttons (Close and Trailing SL) whole,
    // with their room beside them and its grid line.
    static int widest_row_px();
    // The height a row needs to hold its buttons with their room above and below, and its grid
    // line.
    static int row_px();
    // Where each of them lies in a cell: centred side by side between stretches, 3 pixels in from
    // the cell's sides, 2 from its top and bottom, 3 pixels apart on a data row.
    static std::vector<QRect> layout(const QRect& cell, const std::vector<PositionsButtonFace>& faces,
                                     PositionsActionRow row);
    // The text's font, padding and place on a face: the button's own size and padding where the
    // text fits, else a smaller font and then a smaller padding, so the whole label shows.
    struct Label {
        QFont font;
        int padding_px = 0;
    };
    static Label fitted_label(const PositionsButtonFace& face, const QFont& base);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    // A button was clicked: its row in the table and which one.
    void clicked(int row, PositionsButton button);

private:
    struct Hit {
        QPersistentModelIndex index;
        int button = -1;
        bool operator==(const Hit& other) const { return index == other.index && button == other.button; }
    };
    Hit hit_at(const QStyleOptionViewItem& option, const QModelIndex& index, const QPoint& pos) const;
    void set_hovered(const Hit& hit, QWidget* viewport);

    Hit _hovered;
    Hit _pressed;
};

}  // namespace tessaro
