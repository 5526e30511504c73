// The empty-state table: when it counts as empty, where its message goes, when it is too small
// for one, the compact and tall layouts, and the ink: the palette's text colour at alpha 155, or
// its nearest shade that reads on the table where that faded colour does not.

#include "support/ui_language.h"
#include "widgets/empty_state_table_widget.h"
#include "widgets/readable_colour.h"

#include <QHeaderView>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

namespace tessaro {
namespace {

constexpr QRgb PAPER = qRgb(255, 255, 255);

// A table on white paper with pure red text, no grid, no headers.
struct Table {
    explicit Table(int summary_rows, int rows, QSize size = {400, 200}) : table(nullptr, summary_rows) {
        QPalette palette = table.palette();
        palette.setColor(QPalette::Base, QColor::fromRgb(PAPER));
        palette.setColor(QPalette::Text, Qt::red);
        table.setPalette(palette);
        table.setShowGrid(false);
        table.setFocusPolicy(Qt::NoFocus);  // no focus frame in the shots
        table.setFrameShape(QFrame::NoFrame);
        table.horizontalHeader()->hide();
        table.verticalHeader()->hide();
        table.verticalHeader()->setDefaultSectionSize(30);
        table.setColumnCount(2);
        table.setRowCount(rows);
        table.resize(size);
    }
    QImage shot() {
        table.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&table));
        return table.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    EmptyStateTableWidget table;
};

struct InkBox {
    QRect box;
    int strongest_red_excess = 0;  // red minus green of the most covered pixel from `text_top` on
    bool red_only = true;          // red ink over white: red stays full, green and blue alike
};

std::optional<InkBox> ink_of(const QImage& image, int text_top = 0) {
    InkBox ink;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (pixel == PAPER) continue;
            ink.box |= QRect(x, y, 1, 1);
            if (qRed(pixel) != 255 || qGreen(pixel) != qBlue(pixel)) ink.red_only = false;
            // The icon's strokes meet and overlap; the text's do not.
            if (y >= text_top)
                ink.strongest_red_excess = std::max(ink.strongest_red_excess, qRed(pixel) - qGreen(pixel));
        }
    if (ink.box.isNull()) return std::nullopt;
    return ink;
}

// The darkest pixel of the ink from `text_top` on: the text's most covered pixel.
QColor strongest_ink(const QImage& image, int text_top) {
    QRgb darkest = PAPER;
    for (int y = text_top; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < qGray(darkest)) darkest = image.pixel(x, y);
    return QColor::fromRgb(darkest);
}

TEST(EmptyStateTable, RecordsAreRowsBeyondTheSummaryRowsHiddenOrNot) {
    struct Row {
        int summary_rows;
        int rows;
        bool empty;
    } rows[] = {{0, 0, true}, {0, 1, false}, {1, 1, true}, {1, 2, false}, {3, 1, true}};
    for (const Row& row : rows) {
        EmptyStateTableWidget table(nullptr, row.summary_rows);
        table.setRowCount(row.rows);
        EXPECT_EQ(table.has_empty_records(), row.empty) << row.summary_rows << " " << row.rows;
    }
    EmptyStateTableWidget hidden(nullptr, 1);
    hidden.setRowCount(2);
    hidden.setRowHidden(1, true);
    EXPECT_FALSE(hidden.has_empty_records());
}

TEST(EmptyStateTable, TallLayoutCentredBelowTheVisibleSummaryRowInTheTextColourAtAlpha155) {
    set_ui_language(QStringLiteral("vi"));
    Table positions(1, 1);  // the total row only
    const QImage image = positions.shot();
    const auto ink = ink_of(image, 115 + 7);
    ASSERT_TRUE(ink);
    // Nothing over the summary row (0..30); the icon's top edge near cy - 27 with cy = 115.
    EXPECT_GE(ink->box.top(), 30);
    EXPECT_NEAR(ink->box.top(), 115 - 27, 1);
    EXPECT_LE(ink->box.bottom(), 115 + 7 + 22);
    EXPECT_NEAR((ink->box.left() + ink->box.right()) / 2.0, 200, 3);
    // Red at alpha 155 over white reads 2.9:1: the line takes the nearest shade of that faded
    // red that reads on white, a darker red.
    EXPECT_GE(ink->strongest_red_excess, 100);
    EXPECT_FALSE(ink->red_only);
    EXPECT_GE(contrast_ratio(strongest_ink(image, 115 + 7), QColor::fromRgb(PAPER)), 4.5);

    // The summary row hidden: centred in the whole viewport (cy = 100).
    positions.table.setRowHidden(0, true);
    const auto whole = ink_of(positions.shot());
    ASSERT_TRUE(whole);
    EXPECT_NEAR(whole->box.top(), 100 - 27, 1);

    // One record row more: the base paint only.
    positions.table.setRowHidden(0, false);
    positions.table.setRowCount(2);
    EXPECT_FALSE(ink_of(positions.shot()));
}

// Where the text at alpha 155 reads on the table (black over white, #646464 at 5.9:1), the line
// keeps that faded colour.
TEST(EmptyStateTable, AFadedTextThatReadsKeepsItsFade) {
    Table history(0, 0);
    QPalette palette = history.table.palette();
    palette.setColor(QPalette::Text, Qt::black);
    history.table.setPalette(palette);
    const QImage image = history.shot();
    const QColor ink = strongest_ink(image, 100 + 7);
    EXPECT_NEAR(ink.red(), 255 - 155, 6);
    EXPECT_EQ(ink.red(), ink.green());
    EXPECT_EQ(ink.green(), ink.blue());
}

TEST(EmptyStateTable, SizesOfTheFreeArea) {
    struct Row {
        const char* name;
        QSize size;
        bool painted;
        bool tall;
    } rows[] = {
        {"23 px high", {300, 23}, false, false}, {"79 px wide", {79, 200}, false, false},
        {"24 px high: compact", {300, 24}, true, false}, {"63 px high: compact", {300, 63}, true, false},
        {"64 px high: tall", {300, 64}, true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Table history(0, 0, row.size);
        const auto ink = ink_of(history.shot());
        ASSERT_EQ(bool(ink), row.painted);
        if (!ink) continue;
        const int cy = row.size.height() / 2;
        if (row.tall) {
            EXPECT_NEAR(ink->box.top(), cy - 27, 1);
        } else {
            // One row: the icon from cy - 10 to cy + 9.6 beside the text.
            EXPECT_NEAR(ink->box.top(), cy - 10, 2);
            EXPECT_LE(ink->box.bottom(), cy + 11);
            EXPECT_GT(ink->box.width(), 60);
        }
    }
}

// A table that names what it lists says so in its own line; a line wider than the table wraps
// under the icon within its width instead of running off both sides.
TEST(EmptyStateTable, ItsOwnLineWrapsWithinTheTable) {
    set_ui_language(QStringLiteral("vi"));
    Table files(0, 0, {300, 200});
    const auto one_line = ink_of(files.shot());
    ASSERT_TRUE(one_line);
    files.table.set_empty_text(QString::fromUtf8(
        "Chưa có file Parquet nào trong thư mục dữ liệu (file mẫu DataDemo không nằm ở đây)."));
    EXPECT_EQ(files.table.empty_text(),
              QString::fromUtf8("Chưa có file Parquet nào trong thư mục dữ liệu (file mẫu DataDemo không nằm ở đây)."));
    const auto wrapped = ink_of(files.shot());
    ASSERT_TRUE(wrapped);
    EXPECT_EQ(wrapped->box.top(), one_line->box.top()) << "the icon stays where it was";
    EXPECT_GE(wrapped->box.left(), 1);
    EXPECT_LE(wrapped->box.right(), 298);
    // The one line is centred in its row; the wrapped lines start at the row's top and go on below.
    EXPECT_GE(wrapped->box.bottom(), one_line->box.bottom() + 8) << "no second line";
}

TEST(EmptyStateTable, EnglishTextIsTranslated) {
    Table history(0, 0, {400, 40});
    set_ui_language(QStringLiteral("en"));
    const auto english = ink_of(history.shot());
    set_ui_language(QStringLiteral("vi"));
    const auto vietnamese = ink_of(history.shot());
    ASSERT_TRUE(english && vietnamese);
    // "No records yet" is shorter than "Chưa có bản ghi nào": the centred row is narrower.
    EXPECT_LT(english->box.width(), vietnamese->box.width());
}

}  // namespace
}  // namespace tessaro
