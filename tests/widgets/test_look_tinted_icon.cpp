// A button's glyph drawn in the tint of the look the button shows: at rest, under the pointer,
// pressed, disabled, and once the button is gone.

#include "widgets/look_tinted_icon.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

namespace tessaro {
namespace {

// A triangle's shape, as the media glyphs are: opaque inside, clear around it.
QIcon triangle() {
    QPixmap shape(18, 18);
    shape.fill(Qt::transparent);
    QPainter painter(&shape);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawPolygon(QPolygon({QPoint(3, 2), QPoint(15, 9), QPoint(3, 16)}));
    painter.end();
    return QIcon(shape);
}

// The colour of the glyph's middle and the shape (alpha) of its pixmap as drawn in `mode`.
struct Drawn {
    QColor middle;
    QImage shape;
};
Drawn drawn(const QIcon& icon, QIcon::Mode mode = QIcon::Normal) {
    const QImage image = icon.pixmap(18, mode).toImage().convertToFormat(QImage::Format_ARGB32);
    return {image.pixelColor(8, 9), image.convertToFormat(QImage::Format_Alpha8)};
}

TEST(LookTintedIcon, TheGlyphTakesTheTintOfTheLookItsButtonShows) {
    const QIcon glyph = triangle();
    const LookTints tints{QColor("#101010"), QColor("#e0e0e0"), QColor("#40c040")};
    auto button = std::make_unique<QPushButton>();
    const QIcon icon = look_tinted_icon(glyph, *button, tints);
    const QImage shape = drawn(glyph).shape;
    const struct {
        const char* look;
        bool under_pointer, down;
        QColor expected;
    } rows[] = {
        {"at rest", false, false, tints.rest},
        {"under the pointer", true, false, tints.under_pointer},
        {"pressed under the pointer", true, true, tints.pressed},
        {"held down by a key", false, true, tints.pressed},
        {"at rest again", false, false, tints.rest},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.look);
        button->setAttribute(Qt::WA_UnderMouse, row.under_pointer);
        button->setDown(row.down);
        const Drawn now = drawn(icon);
        EXPECT_EQ(now.middle.name(), row.expected.name());
        EXPECT_EQ(now.shape, shape) << "the glyph keeps its shape";
    }
    // Disabled, the toolkit's disabled look of the glyph at rest, whatever the pointer does.
    button->setAttribute(Qt::WA_UnderMouse, true);
    EXPECT_EQ(drawn(icon, QIcon::Disabled).middle, drawn(look_tinted_icon(glyph, *button, {tints.rest, tints.rest, tints.rest}),
                                                         QIcon::Disabled)
                                                       .middle);
    // A copy drawn after its button is gone takes the tint at rest.
    button->setDown(true);
    const QIcon kept = icon;
    button.reset();
    EXPECT_EQ(drawn(kept).middle.name(), tints.rest.name());
    EXPECT_TRUE(look_tinted_icon(QIcon(), QPushButton(), tints).isNull());
}

}  // namespace
}  // namespace tessaro
