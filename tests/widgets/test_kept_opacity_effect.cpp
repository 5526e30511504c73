// The kept-picture opacity effect against Qt's own opacity effect, which renders its widget
// afresh on every repaint: the same controls, changed the same way through every path a
// control's look can change by, must give the same pixels over a ground that is redrawn.

#include "widgets/kept_opacity_effect.h"

#include <QApplication>
#include <QEnterEvent>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QStyle>

#include <gtest/gtest.h>

#include <random>

namespace tessaro {
namespace {

// Stands for the chart beneath the bar: a pattern that changes with `phase`.
class Ground : public QWidget {
public:
    // A plain field: changing it schedules no repaint, so whoever sets it must also call update().
    // The pattern depends on nothing but this number and the size, so two grounds with the same
    // phase paint the same pixels.
    int phase = 0;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // The remainders keep each colour channel in range: red runs from 20 to 200, the pen's
        // green from 60 to 220. Phase 95 gives red 20 + 4 * 30 = 140, pen green 60, and a first
        // line at x = 4.
        p.fillRect(rect(), QColor(20 + phase % 7 * 30, 30, 40));
        p.setPen(QColor(200, 60 + phase % 5 * 40, 60));
        for (int x = phase % 13; x < width(); x += 13) p.drawLine(x, 0, x + 40, height());
    }
};

// One ground with a bar of controls over it, faded by the kept effect or by Qt's own.
struct Bar {
    explicit Bar(bool kept) {
        ground.resize(420, 120);
        frame = new QFrame(&ground);
        // The style sheets set later select QFrame#bar, so this name must match them.
        frame->setObjectName(QStringLiteral("bar"));
        frame->setAttribute(Qt::WA_StyledBackground, true);
        auto* row = new QHBoxLayout(frame);
        row->setContentsMargins(9, 4, 9, 4);
        row->addWidget(play = new QPushButton(frame));
        play->setIcon(frame->style()->standardIcon(QStyle::SP_MediaPlay));
        row->addWidget(label = new QLabel(QStringLiteral("Tốc độ:"), frame));
        row->addWidget(slider = new QSlider(Qt::Horizontal, frame));
        slider->setRange(1, 30);
        row->addWidget(value = new QLabel(QStringLiteral("x10"), frame));
        frame->setGeometry(30, 40, 340, 40);
        // The member `effect` is set for the kept bar alone and stays null in the other. Changes
        // shared by both bars therefore go through frame->graphicsEffect().
        if (kept) effect = new KeptOpacityEffect(frame);
        else frame->setGraphicsEffect(new QGraphicsOpacityEffect);
        ground.show();
    }
    QImage picture() {
        // Delivers the posted layout, style and update events first, so that the grab shows the
        // change just made and leaves none of it pending for the next round.
        QApplication::processEvents();
        return ground.grab().toImage();
    }

    Ground ground;
    // The pointers below own nothing: the controls are freed through their Qt parents, with the
    // ground at the root.
    QFrame* frame = nullptr;
    KeptOpacityEffect* effect = nullptr;
    QPushButton* play = nullptr;
    QLabel* label = nullptr;
    QSlider* slider = nullptr;
    QLabel* value = nullptr;
};

TEST(KeptOpacityEffect, DrawsWhatAFreshRenderWouldOverARedrawnGround) {
    Bar a(true), b(false);
    KeptOpacityEffect* kept = a.effect;
    // Runs one change on each bar in turn. A change must use numbers drawn beforehand, since
    // drawing inside it would give the two bars different values.
    const auto both = [&](const auto& change) {
        change(a);
        change(b);
    };
    both([](Bar& bar) { bar.frame->graphicsEffect()->setProperty("opacity", 0.4); });
    ASSERT_EQ(a.picture(), b.picture());

    // A fixed seed repeats the same rounds on each run with the same standard library, so a
    // failing round can be reproduced.
    std::mt19937 random(95);
    const auto pick = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    const QStyle::StandardPixmap icons[] = {QStyle::SP_MediaPlay, QStyle::SP_MediaPause, QStyle::SP_MediaSeekForward};
    // 0.4 stands twice, so setting the opacity a bar already has is also tried.
    const qreal opacities[] = {0.4, 0.4, 0.65, 1.0};
    const char* colours[] = {"#e0c68a", "#1a1a1a", "#7fd1ff"};
    long renders_on_ground_redraws = 0;
    for (int round = 0; round < 160; ++round) {
        const int kind = pick(0, 9);
        const int n = pick(0, 1000);
        const long renders_before = kept->renders();
        switch (kind) {
        case 0: both([&](Bar& bar) { bar.value->setText(QStringLiteral("x%1").arg(n % 31)); }); break;
        // Stays within the slider's range of 1 to 30: n = 1000 gives 1 + 10 = 11.
        case 1: both([&](Bar& bar) { bar.slider->setValue(1 + n % 30); }); break;
        case 2: both([&](Bar& bar) { bar.play->setIcon(bar.frame->style()->standardIcon(icons[n % 3])); }); break;
        case 3: both([&](Bar& bar) { bar.play->setEnabled(n % 2); }); break;
        case 4:
            both([&](Bar& bar) {
                // The pointer over the button, as the application marks it before its enter event.
                bar.play->setAttribute(Qt::WA_UnderMouse, n % 2);
                QEvent hover(n % 2 ? QEvent::HoverEnter : QEvent::HoverLeave);
                QApplication::sendEvent(bar.play, &hover);
                bar.play->update();
            });
            break;
        case 5:
            both([&](Bar& bar) {
                bar.frame->setStyleSheet(QStringLiteral("QFrame#bar { background: transparent; border: none; }"
                                                        "QFrame#bar QLabel { background: transparent; color: ") +
                                         QLatin1String(colours[n % 3]) + QStringLiteral("; }"));
            });
            break;
        case 6: both([&](Bar& bar) { bar.frame->graphicsEffect()->setProperty("opacity", opacities[n % 4]); }); break;
        case 7:
            both([&](Bar& bar) {
                bar.ground.phase = n;
                bar.ground.update();
            });
            break;
        // Widths run from 300 to 379; with the frame's left edge at 30 it ends by 409, inside the
        // 420 wide ground.
        case 8: both([&](Bar& bar) { bar.frame->resize(300 + n % 80, 40); }); break;
        default: both([&](Bar& bar) { bar.play->setDown(n % 2); }); break;
        }
        ASSERT_EQ(a.picture(), b.picture()) << "round " << round << ", change " << kind;
        // Read after picture(), so the count includes the painting of this round's change. The
        // previous round's picture has already handled its own change, so none of its renders are
        // charged to the ground.
        if (kind == 7) renders_on_ground_redraws += kept->renders() - renders_before;
    }
    EXPECT_EQ(renders_on_ground_redraws, 0) << "a redraw beneath the bar reuses its picture";
}

}  // namespace
}  // namespace tessaro
