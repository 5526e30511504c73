// The controls drawn in the theme's colours: check boxes, a combo box's chevron, a window title
// bar's buttons and a dialog's edge, each read from its rendered picture.

#include "widgets/chevron_image.h"
#include "widgets/dialog_edge.h"
#include "widgets/readable_colour.h"
#include "widgets/tinted_media_style.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QSpinBox>
#include <QDialog>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStyleOption>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace tessaro {
namespace {

// Paints real widgets into images and judges the theme's drawing by their pixels. Each test fixes
// a widget's size and colours, renders it through picture, then counts pixels close to a colour or
// measures contrast at chosen points. The expected colours come from a palette or style sheet set
// in the test, so a check knows exactly what it looks for. Tests with style sheets, sub-windows or
// dialogs show the widget and process events before taking the picture. Where a mark or edge
// belongs to one state only, a loop runs both states and compares the finding with its flag.
QStyle* app_style() {
    // QWidget::setStyle takes no ownership, so the one instance is shared and is not deleted: it
    // has to outlive each widget that uses it.
    static QStyle* const style = new TintedMediaStyle(QStringLiteral("Fusion"));
    return style;
}

// The colours of a dark theme's fields.
const QColor FIELD(0x1A, 0x22, 0x29);
const QColor FIELD_TEXT(0xB8, 0xC0, 0xCC);
// This lies only 11 + 12 + 14 = 37 from FIELD by channel_distance, inside the default tolerance of
// 40 in pixels_near. A check that must tell the two apart has to pass a smaller tolerance.
const QColor WINDOW(0x0F, 0x16, 0x1B);

QPalette dark_palette() {
    QPalette p = QApplication::palette();
    // A widget paints from the group that matches its state, and an unshown or unfocused one is
    // not Active. A group left out would keep the application's own colours and make the result
    // depend on focus.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::Window, WINDOW);
        p.setColor(group, QPalette::WindowText, FIELD_TEXT);
        p.setColor(group, QPalette::Base, FIELD);
        p.setColor(group, QPalette::Text, FIELD_TEXT);
        p.setColor(group, QPalette::Button, FIELD);
        p.setColor(group, QPalette::ButtonText, FIELD_TEXT);
    }
    return p;
}

// Adds the differences of the three channels, from 0 for equal colours to 765 for black against
// white. Alpha is not compared.
int channel_distance(QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
}

// How many pixels of `r` in `image` are within `tolerance` of `colour`.
int pixels_near(const QImage& image, const QRect& r, const QColor& colour, int tolerance = 40) {
    int n = 0;
    // bottom() and right() are the last row and column inside the rectangle, hence <=. The
    // comparison binds tighter than +=, so a matching pixel adds 1. The rectangle must lie within
    // the image.
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) n += channel_distance(image.pixel(x, y), colour.rgb()) <= tolerance;
    return n;
}

// grab() renders a widget even if it was never shown. The tests index the picture with widget
// coordinates, which fit its pixels at a device pixel ratio of 1.
QImage picture(QWidget& w) { return w.grab().toImage().convertToFormat(QImage::Format_RGB32); }

TEST(ThemedControls, CheckBoxesTakeTheFieldColoursAndTheirTickTheTextColour) {
    for (const bool checked : {false, true}) {
        QCheckBox box(QStringLiteral("Trailing SL"));
        box.setStyle(app_style());
        box.setPalette(dark_palette());
        box.setChecked(checked);
        box.resize(160, 24);
        QStyleOptionButton opt;
        opt.initFrom(&box);
        // initFrom gave the option the widget's own rectangle, so the style answers in widget
        // coordinates and the result can index the picture directly.
        const QRect outline = app_style()->subElementRect(QStyle::SE_CheckBoxIndicator, &opt, &box);
        // Two pixels come off each side so that the box's edge is not counted with its inside.
        const QRect indicator = outline.adjusted(2, 2, -2, -2);
        const QImage image = picture(box);
        SCOPED_TRACE(checked ? "checked" : "unchecked");
        // Its edge shows on the dark window around it.
        double edge = 1.0;
        // Walks the left edge from two rows below the top to two rows above the bottom, leaving
        // out the corners, and keeps the strongest contrast found.
        for (int y = outline.top() + 2; y < outline.bottom() - 1; ++y)
            edge = std::max(edge, contrast_ratio(QColor(image.pixel(outline.left(), y)), WINDOW));
        EXPECT_GE(edge, 2.0);
        // The tick cannot be mistaken for white here: FIELD_TEXT is 71 + 63 + 51 = 185 away from
        // it, far beyond the tolerance of 40.
        EXPECT_EQ(pixels_near(image, indicator, Qt::white), 0) << "no platform white inside the box";
        // Tolerance 12 keeps the window's ground, 37 away, from passing as the field colour. A
        // third of the area is enough, which leaves room for the tick and its blended rim.
        EXPECT_GT(pixels_near(image, indicator, FIELD, 12), indicator.width() * indicator.height() / 3);
        EXPECT_EQ(pixels_near(image, indicator, FIELD_TEXT) > 0, checked) << "a tick only when checked";
    }
}

TEST(ThemedControls, AComboBoxShowsAChevronInItsTextColour) {
    QComboBox combo;
    combo.setStyle(app_style());
    combo.addItem(QStringLiteral("None"));
    const QColor text(0xE0, 0x40, 0x40);
    const QString chevron = chevron_image(text);
    ASSERT_FALSE(chevron.isEmpty());
    EXPECT_EQ(chevron_image(text), chevron) << "one file per colour";
    combo.setStyleSheet(QStringLiteral("QComboBox { background: #1A2229; color: #E04040; border: 1px solid #252D35; "
                                       "padding: 1px 8px; }"
                                       "QComboBox::drop-down { width: 14px; border: none; background: transparent; }"
                                       "QComboBox::down-arrow { width: 8px; height: 8px; image: url(%1); }")
                            .arg(chevron));
    combo.resize(150, 22);
    combo.show();
    QApplication::processEvents();
    const QImage image = picture(combo);
    // The strip matches the 14 pixels the style sheet gives the drop-down, and it keeps the item's
    // text, drawn in the same red, out of the count.
    const QRect arrow(combo.width() - 14, 0, 14, combo.height());
    // The red is 198 + 30 + 23 = 251 away from the background, so a tolerance of 60 accepts
    // smoothed pixels that are at least about three quarters red.
    EXPECT_GE(pixels_near(image, arrow, text, 60), 4) << "the chevron is drawn in the combo box's text colour";
}

// A number box's step buttons show their arrows, and a ticked box its tick, drawn from the marks'
// images in the given colour (a style sheet that styles the box draws neither otherwise).
TEST(ThemedControls, StepArrowsAndATickAreDrawnFromTheirMarks) {
    const QColor text(0xE0, 0x40, 0x40);
    const QString up = chevron_image(text, ChevronMark::Up);
    const QString down = chevron_image(text, ChevronMark::Down);
    const QString tick = chevron_image(text, ChevronMark::Tick);
    ASSERT_FALSE(up.isEmpty() || down.isEmpty() || tick.isEmpty());
    // removeDuplicates returns how many entries it dropped, so 0 means three different paths.
    EXPECT_EQ(QStringList({up, down, tick}).removeDuplicates(), 0) << "one file per mark";
    EXPECT_EQ(chevron_image(text, ChevronMark::Tick), tick);

    QSpinBox box;
    box.setStyle(app_style());
    box.setStyleSheet(QStringLiteral("QSpinBox { background: #1A2229; color: #B8C0CC; border: 1px solid #252D35; }"
                                     "QSpinBox::up-button, QSpinBox::down-button { width: 14px; border: none; }"
                                     "QSpinBox::up-arrow { width: 8px; height: 8px; image: url(%1); }"
                                     "QSpinBox::down-arrow { width: 8px; height: 8px; image: url(%2); }")
                          .arg(up, down));
    box.resize(90, 26);
    box.show();
    QApplication::processEvents();
    const QImage spin = picture(box);
    // The lower strip takes the height minus this half, so no row is lost at an odd height. At 26
    // the rows split into 0 to 12 and 13 to 25.
    const int half = box.height() / 2;
    // Sixteen pixels take in the 14-pixel button and the 1-pixel border beside it.
    EXPECT_GE(pixels_near(spin, QRect(box.width() - 16, 0, 16, half), text, 60), 4) << "the up arrow";
    EXPECT_GE(pixels_near(spin, QRect(box.width() - 16, half, 16, box.height() - half), text, 60), 4) << "the down arrow";

    for (const bool checked : {false, true}) {
        QCheckBox check(QStringLiteral("Trailing stop"));
        check.setStyle(app_style());
        check.setChecked(checked);
        check.setStyleSheet(QStringLiteral("QCheckBox { background: #0F161B; color: #B8C0CC; }"
                                           "QCheckBox::indicator { width: 16px; height: 16px; background: #0F161B; "
                                           "border: 1px solid #3B82F6; }"
                                           "QCheckBox::indicator:checked { background: #3B82F6; image: url(%1); }")
                                .arg(tick));
        check.resize(160, 24);
        check.show();
        QApplication::processEvents();
        // The label's colour is 40 + 128 + 140 = 308 away from the mark's red, and the checked
        // blue is 165 + 66 + 182 = 413 away, so neither can count as a tick.
        EXPECT_EQ(pixels_near(picture(check), QRect(0, 0, 24, 24), text, 60) >= 4, checked) << "a tick only when checked";
    }
}

TEST(ThemedControls, TitleBarButtonsReadOnALightTitleBar) {
    QMdiArea area;
    area.resize(420, 240);
    QPalette light = QApplication::palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        // Window and Highlight get the same light colour, so the bar has one known ground
        // whichever of the two it is painted from.
        light.setColor(group, QPalette::Window, QColor(0xE0, 0xE6, 0xEB));
        light.setColor(group, QPalette::Highlight, QColor(0xE0, 0xE6, 0xEB));
        light.setColor(group, QPalette::WindowText, QColor(0x26, 0x35, 0x49));
    }
    auto* content = new QWidget;
    QMdiSubWindow* sub = area.addSubWindow(content);
    sub->setStyle(app_style());
    sub->setPalette(light);
    sub->setGeometry(10, 10, 360, 180);
    area.show();
    sub->show();
    QApplication::processEvents();
    QStyleOptionTitleBar bar;
    bar.initFrom(sub);
    bar.rect = QRect(0, 0, sub->width(), app_style()->pixelMetric(QStyle::PM_TitleBarHeight, &bar, sub));
    // initFrom fills only the common fields. The style places the buttons by these flags and the
    // state below, and without the flags their rectangles could come back empty and fail the
    // validity check.
    bar.titleBarFlags = sub->windowFlags();
    bar.titleBarState = int(sub->windowState());
    bar.subControls = QStyle::SC_All;
    const QImage image = picture(*sub);
    for (const QStyle::SubControl button : {QStyle::SC_TitleBarCloseButton, QStyle::SC_TitleBarMinButton}) {
        const QRect r = app_style()->subControlRect(QStyle::CC_TitleBar, &bar, button, sub);
        ASSERT_TRUE(r.isValid());
        // The glyph's darkest pixel against the bar around it.
        QRgb darkest = qRgb(255, 255, 255);
        // Starts from white and keeps the pixel with the lowest grey value, so the glyph is found
        // without knowing its shape.
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (qGray(image.pixel(x, y)) < qGray(darkest)) darkest = image.pixel(x, y);
        EXPECT_GE(contrast_ratio(QColor(darkest), QColor(0xE0, 0xE6, 0xEB)), 3.0) << int(button);
    }
}

TEST(ThemedControls, DialogsDrawAnEdgeUnlessTheyDrawTheirOwnLook) {
    install_dialog_edges(qobject_cast<QApplication*>(QCoreApplication::instance()));
    for (const bool frameless : {false, true}) {
        QDialog dialog;
        dialog.setPalette(dark_palette());
        // The flag goes in before show(), because changing window flags on a visible widget hides
        // it.
        if (frameless) dialog.setWindowFlag(Qt::FramelessWindowHint);
        dialog.resize(240, 120);
        dialog.show();
        QApplication::processEvents();
        const QImage image = picture(dialog);
        const QRgb edge = dialog_edge_colour(dialog.palette()).rgb();
        SCOPED_TRACE(frameless ? "frameless" : "framed");
        // Samples the middle of the left side, and on the next line the middle of the top, clear
        // of the corners of the 240 by 120 dialog. Comparing with !frameless makes the same lines
        // demand the edge in one round and its absence in the other.
        EXPECT_EQ(channel_distance(image.pixel(0, 60), edge) <= 6, !frameless);
        EXPECT_EQ(channel_distance(image.pixel(120, 0), edge) <= 6, !frameless);
        EXPECT_LE(channel_distance(image.pixel(120, 60), WINDOW.rgb()), 6) << "the ground stays the window's";
    }
    // The edge stands apart from the ground beneath the dialog, a dark theme's chart.
    EXPECT_GE(contrast_ratio(dialog_edge_colour(dark_palette()), WINDOW), 1.8);
}

}  // namespace
}  // namespace tessaro
