// The file chooser shows the columns of its file list whole: size, type and date as wide as their
// headers and values.

#include "widgets/file_chooser.h"

#include "common/screen_fit.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFontMetrics>
#include <QHeaderView>
#include <QTest>
#include <QTemporaryDir>
#include <QTreeView>

#include <gtest/gtest.h>

#include <algorithm>

namespace tessaro {
namespace {

TEST(FileChooser, ItsColumnsShowTheirHeadersAndValuesWhole) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QFile file(folder.filePath(QStringLiteral("XAUUSD_2024_ticks_with_a_long_name.parquet")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(123456, 'x'));
    file.close();

    QFileDialog dialog(nullptr, QStringLiteral("Thêm dữ liệu từ máy"), folder.path());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setViewMode(QFileDialog::Detail);
    fit_chooser_columns(dialog);
    dialog.show();
    auto* tree = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_NE(tree, nullptr);
    QHeaderView* header = tree->header();
    // The file list fills in the background, the file's row first and its size, type and date
    // after it: the values are waited for (only a hang reaches the bound), whatever the load.
    const auto values_shown = [&] {
        const QModelIndex root = tree->rootIndex();
        if (tree->model()->rowCount(root) == 0 || header->count() < 4) return false;
        for (int column = 1; column < header->count(); ++column)
            if (!header->isSectionHidden(column) && tree->model()->index(0, column, root).data().toString().isEmpty())
                return false;
        return true;
    };
    ASSERT_TRUE(QTest::qWaitFor(values_shown, 30000)) << "the file list never showed the file's values";
    // The columns fit their contents as the view lays itself out again.
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    ASSERT_GE(header->count(), 4);
    for (int column = 1; column < header->count(); ++column) {
        if (header->isSectionHidden(column)) continue;
        const QString text = tree->model()->headerData(column, Qt::Horizontal).toString();
        EXPECT_GE(header->sectionSize(column), header->fontMetrics().horizontalAdvance(text)) << text.toStdString();
        // The widest value of the column, the size's "120.6 KiB" among them.
        int widest = 0;
        for (int row = 0; row < tree->model()->rowCount(tree->rootIndex()); ++row)
            widest = std::max(widest, tree->fontMetrics().horizontalAdvance(
                                          tree->model()->index(row, column, tree->rootIndex()).data().toString()));
        EXPECT_GT(widest, 0) << text.toStdString();
        EXPECT_GE(header->sectionSize(column), widest) << text.toStdString();
    }
    // 860 px wide, as far as the screen holds it with the chooser's frame.
    EXPECT_EQ(dialog.width(), test::opened_size(QSize(860, 500)).width());
}

}  // namespace
}  // namespace tessaro
