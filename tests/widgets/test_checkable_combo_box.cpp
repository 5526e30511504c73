// The multi-select combo box: its construction, the popup toggling, ticking rows by releases,
// the two command rows, the edit field and the selected user data.

#include "support/ui_language.h"
#include "widgets/checkable_combo_box.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTest>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

QStandardItemModel* items_of(CheckableComboBox& box) { return qobject_cast<QStandardItemModel*>(box.model()); }

// "Select All", "Unselect All" and two data rows whose data differ from what they show.
struct Filters {
    Filters() {
        box.addItem(QStringLiteral("Select All"));
        box.addItem(QStringLiteral("Unselect All"));
        box.addItem(QStringLiteral("a-note"), QStringLiteral("A"));
        box.addItem(QStringLiteral("b-note"), QStringLiteral("B"));
        box.update_text();
    }
    void set(int row, Qt::CheckState state) { items_of(box)->item(row)->setCheckState(state); }
    std::vector<Qt::CheckState> states() {
        std::vector<Qt::CheckState> out;
        for (int row = 0; row < items_of(box)->rowCount(); ++row) out.push_back(items_of(box)->item(row)->checkState());
        return out;
    }
    CheckableComboBox box;
};

constexpr Qt::CheckState ON = Qt::Checked;
constexpr Qt::CheckState OFF = Qt::Unchecked;

TEST(CheckableComboBox, ConstructionAndRows) {
    set_ui_language(QStringLiteral("vi"));
    Filters f;
    EXPECT_TRUE(f.box.isEditable());
    EXPECT_TRUE(f.box.lineEdit()->isReadOnly());
    EXPECT_EQ(f.box.lineEdit()->placeholderText(), QStringLiteral("Select options..."));
    const QStandardItem* a = items_of(f.box)->item(2);
    EXPECT_EQ(a->text(), QStringLiteral("A"));
    EXPECT_EQ(a->data(Qt::UserRole).toString(), QStringLiteral("a-note"));
    EXPECT_TRUE(a->isCheckable());
    EXPECT_EQ(f.states(), (std::vector{OFF, OFF, OFF, OFF}));
    EXPECT_EQ(f.box.lineEdit()->text(), QString());
    EXPECT_EQ(f.box.currentIndex(), -1);  // no entry's text stands in the edit field
    // An empty display text stays empty.
    f.box.addItem(QStringLiteral("c"), QString());
    EXPECT_EQ(items_of(f.box)->item(4)->text(), QString());
}

TEST(CheckableComboBox, CommandRowsAndTheSelectAllTick) {
    Filters f;
    f.set(0, ON);  // Select All ticks every row but Unselect All
    EXPECT_EQ(f.states(), (std::vector{ON, OFF, ON, ON}));
    EXPECT_EQ(f.box.lineEdit()->text(), QStringLiteral("A, B"));
    EXPECT_EQ(f.box.get_selected_items(), (QVariantList{QStringLiteral("a-note"), QStringLiteral("b-note")}));

    f.set(0, OFF);  // every data row is ticked: Select All comes back at once
    EXPECT_EQ(f.states(), (std::vector{ON, OFF, ON, ON}));

    f.set(1, ON);  // Unselect All clears every row, itself included
    EXPECT_EQ(f.states(), (std::vector{OFF, OFF, OFF, OFF}));
    EXPECT_EQ(f.box.lineEdit()->text(), QString());
    EXPECT_TRUE(f.box.get_selected_items().isEmpty());

    f.set(2, ON);
    EXPECT_EQ(f.states(), (std::vector{OFF, OFF, ON, OFF}));
    f.set(3, ON);  // the last data row ticks Select All
    EXPECT_EQ(f.states(), (std::vector{ON, OFF, ON, ON}));
    f.set(2, OFF);
    EXPECT_EQ(f.states(), (std::vector{OFF, OFF, OFF, ON}));
    EXPECT_EQ(f.box.lineEdit()->text(), QStringLiteral("B"));
}

TEST(CheckableComboBox, AListWithoutDataRowsCountsAsAllChecked) {
    CheckableComboBox box;
    box.addItem(QStringLiteral("Select All"));
    box.addItem(QStringLiteral("Unselect All"));
    items_of(box)->item(0)->setCheckState(Qt::Checked);
    items_of(box)->item(0)->setCheckState(Qt::Unchecked);  // no data row is unticked: ticked again
    EXPECT_EQ(items_of(box)->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(items_of(box)->item(1)->checkState(), Qt::Unchecked);
    EXPECT_EQ(box.lineEdit()->text(), QString());
}

TEST(CheckableComboBox, OwnerSlotsSeeEveryChangeWithTheBlockFlag) {
    Filters f;
    std::vector<std::pair<QString, bool>> seen;  // row text, flag set while it was seen
    QObject::connect(items_of(f.box), &QStandardItemModel::itemChanged,
                     [&](QStandardItem* item) { seen.emplace_back(item->text(), f.box._block_item_logic); });
    f.set(3, ON);
    f.set(2, ON);  // ticks Select All inside the handler
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], (std::pair{QStringLiteral("B"), false}));
    EXPECT_EQ(seen[1], (std::pair{QStringLiteral("Select All"), true}));
    EXPECT_EQ(seen[2], (std::pair{QStringLiteral("A"), false}));
}

TEST(CheckableComboBox, TheEditFieldPassesThroughTheTranslator) {
    set_ui_language(QStringLiteral("en"));
    CheckableComboBox box;
    EXPECT_EQ(box.lineEdit()->placeholderText(), QStringLiteral("Select options..."));
    box.addItem(QStringLiteral("Chưa có bản ghi nào"));
    items_of(box)->item(0)->setCheckState(Qt::Checked);
    EXPECT_EQ(box.lineEdit()->text(), QStringLiteral("No records yet"));
    set_ui_language(QStringLiteral("vi"));
}

TEST(CheckableComboBox, PressesTogglePopupAndReleasesTickRowsWithoutChangingTheCurrentEntry) {
    Filters f;
    f.box.resize(200, 28);
    f.box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.box));
    const int current = f.box.currentIndex();

    QTest::mousePress(f.box.lineEdit(), Qt::LeftButton);
    EXPECT_TRUE(f.box.view()->isVisible());
    QWidget* viewport = f.box.view()->viewport();
    const QRect a_row = f.box.view()->visualRect(items_of(f.box)->index(2, 0));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, a_row.center());
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, f.box.view()->visualRect(items_of(f.box)->index(3, 0)).center());
    EXPECT_TRUE(f.box.view()->isVisible());  // stays open for more ticks
    EXPECT_EQ(f.states(), (std::vector{ON, OFF, ON, ON}));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, a_row.center());
    EXPECT_EQ(f.states(), (std::vector{OFF, OFF, OFF, ON}));

    // Below the last row: nothing changes, the popup stays open.
    const QRect last = f.box.view()->visualRect(items_of(f.box)->index(3, 0));
    if (last.bottom() + 4 < viewport->height()) {
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(last.center().x(), last.bottom() + 4));
        EXPECT_EQ(f.states(), (std::vector{OFF, OFF, OFF, ON}));
        EXPECT_TRUE(f.box.view()->isVisible());
    }
    EXPECT_EQ(f.box.currentIndex(), current);

    QTest::mousePress(&f.box, Qt::LeftButton);
    EXPECT_FALSE(f.box.view()->isVisible());
    EXPECT_EQ(f.box.currentIndex(), current);
}

}  // namespace
}  // namespace tessaro
