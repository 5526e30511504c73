#include "widgets/marks_room.h"

#include <QFont>
#include <QLabel>
#include <QObject>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

// A label that already holds other children (any object, or the text control a selectable label
// makes) still gets the room its stacked marks need, and a second call adds no second keeper.
TEST(MarksRoom, ALabelWithOtherChildrenGetsItsRoomOnce) {
    for (const bool selectable : {false, true}) {
        SCOPED_TRACE(selectable ? "selectable text" : "another child");
        QLabel label(QString::fromUtf8("ỖẬẪ Tổng vốn"));
        QFont font = label.font();
        font.setPixelSize(20);
        label.setFont(font);
        ASSERT_GT(marks_room_px(label.font()), 0) << "the font leaves the marks no room to keep";
        if (selectable) label.setTextInteractionFlags(Qt::TextSelectableByMouse);
        new QObject(&label);
        const qsizetype children = label.children().size();
        keep_marks_room(&label);
        EXPECT_EQ(label.contentsMargins().top(), marks_room_px(label.font()));
        keep_marks_room(&label);
        EXPECT_EQ(label.children().size(), children + 1);
    }
}

}  // namespace
}  // namespace tessaro
