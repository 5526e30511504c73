/*
 * Drives movable notes, an inline editor, an arrow and a draggable handle with hand-built Qt
 * events and direct calls, then checks positions, cursors, callback counts and painted pixels.
 * Callbacks write into locals captured by reference, so those locals are declared before the item
 * that reports to them. Where a callback is deferred, the test first expects a count of zero, then
 * runs processEvents and counts again. Items passed to a scene or view box belong to it, while the
 * rest live on the stack or are deleted by hand. Widgets, fonts and scenes need a QApplication to
 * exist before the tests run.
 */
#include "drawing/arrow_roi.h"
#include "drawing/note_text_item.h"
#include "drawing/position_tool_handle.h"
#include "platform/base/error.h"
#include "platform/plot/plot_item.h"
#include "platform/plot/view_box.h"

#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

namespace tessaro::test {
namespace {

using drawing::ArrowROI;
using drawing::InlineNoteEditor;
using drawing::NoteTextItem;
using drawing::PositionToolHandle;

// The event goes to the scene, not to the item, so the scene's own hit testing and mouse grabbing
// decide who receives it. The item serves only to turn the scene position into local coordinates.
// The button-down and last positions equal the current one, which suits a press or a release but
// describes no drag distance.
void send_mouse(QGraphicsScene& scene, QGraphicsItem* item, QEvent::Type type, Qt::MouseButton button,
                QPointF scene_pos) {
    QGraphicsSceneMouseEvent event(type);
    event.setButton(button);
    // Qt reports the buttons still held after the event, so a release carries none while a press
    // carries its own button.
    event.setButtons(type == QEvent::GraphicsSceneMouseRelease ? Qt::NoButton : Qt::MouseButtons(button));
    event.setScenePos(scene_pos);
    event.setPos(item->mapFromScene(scene_pos));
    event.setButtonDownScenePos(button, scene_pos);
    event.setButtonDownPos(button, item->mapFromScene(scene_pos));
    event.setLastScenePos(scene_pos);
    QCoreApplication::sendEvent(&scene, &event);
}

TEST(NoteTextItem, ReportsEveryCompletedMoveAndTakesOnlyTheLeftButton) {
    QGraphicsScene scene;
    std::vector<QPointF> moves;
    auto* note = new NoteTextItem("Text", "k", {0.5, 0.5}, [&](NoteTextItem* item) { moves.push_back(item->pos()); });
    scene.addItem(note);
    EXPECT_EQ(note->acceptedMouseButtons(), Qt::LeftButton);
    EXPECT_EQ(note->textItem()->acceptedMouseButtons(), Qt::NoButton);
    EXPECT_TRUE(note->flags() & QGraphicsItem::ItemIsMovable);
    EXPECT_TRUE(note->flags() & QGraphicsItem::ItemIsSelectable);
    EXPECT_TRUE(note->flags() & QGraphicsItem::ItemSendsGeometryChanges);
    EXPECT_EQ(note->cursor().shape(), Qt::OpenHandCursor);
    EXPECT_EQ(note->current_font.family(), "Arial");
    EXPECT_EQ(note->current_font.pointSize(), 11);

    // Qt skips a setPos that equals the current position, so the repeated (10, 20) adds no entry
    // and three calls give two. The callback reads pos() itself, so the recorded values also show
    // that the new position is in place by the time it runs.
    note->setPos(10, 20);
    note->setPos(10, 20);
    note->setPos(30, 40);
    EXPECT_EQ(moves, (std::vector<QPointF>{{10, 20}, {30, 40}}));
}

TEST(NoteTextItem, PressShowsTheClosedHandAndALockedNoteStaysPut) {
    QGraphicsScene scene;
    QGraphicsView view(&scene);
    int moved = 0;
    auto* note = new NoteTextItem("Locked", "k", {0, 0}, [&](NoteTextItem*) { ++moved; });
    scene.addItem(note);
    // Clearing the movable flag is all that locks the note. The press must still change the
    // cursor, so the cursor feedback does not depend on the flag.
    note->setFlag(QGraphicsItem::ItemIsMovable, false);
    // Discards any move reported during setup, so the final zero speaks for the drag alone.
    moved = 0;
    // The centre of the bounds is sure to lie over the note, so the scene picks it for the press
    // and makes it the mouse grabber.
    const QPointF inside = note->mapToScene(note->boundingRect().center());
    send_mouse(scene, note, QEvent::GraphicsSceneMousePress, Qt::LeftButton, inside);
    EXPECT_EQ(note->cursor().shape(), Qt::ClosedHandCursor);
    // Built by hand because a drag needs a press point that differs from the current position:
    // pressed at inside, now 40 further along both axes. An unlocked note would follow this
    // offset.
    QGraphicsSceneMouseEvent drag(QEvent::GraphicsSceneMouseMove);
    drag.setButtons(Qt::LeftButton);
    drag.setButtonDownScenePos(Qt::LeftButton, inside);
    drag.setScenePos(inside + QPointF(40, 40));
    drag.setLastScenePos(inside);
    QCoreApplication::sendEvent(&scene, &drag);
    // The release lands away from the press point, but the scene sends it to the item that grabbed
    // the mouse, so the open hand comes back.
    send_mouse(scene, note, QEvent::GraphicsSceneMouseRelease, Qt::LeftButton, inside + QPointF(40, 40));
    EXPECT_EQ(note->cursor().shape(), Qt::OpenHandCursor);
    EXPECT_EQ(note->pos(), QPointF(0, 0));
    EXPECT_EQ(moved, 0);
}

TEST(NoteTextItem, UpdateFontCutsTheSizeAndKeepsTheFamily) {
    NoteTextItem note("Text");
    // The fractional size is truncated, not rounded: 12.9 gives 12 rather than 13.
    note.update_font(12.9, true, true);
    EXPECT_EQ(note.current_font.pointSize(), 12);
    EXPECT_TRUE(note.current_font.bold());
    // An empty size and an omitted italic argument mean "keep what is set", so only bold changes
    // here and italic stays true from the first call.
    note.update_font(std::nullopt, false);
    EXPECT_FALSE(note.current_font.bold());
    EXPECT_TRUE(note.current_font.italic());
    note.update_font();
    EXPECT_EQ(note.font(), note.current_font);
    EXPECT_EQ(note.current_font.family(), "Arial");
    // Text that is no number throws Error, and the size of 12 and the italic style set earlier
    // survive the failed call.
    EXPECT_THROW(note.update_font(QStringLiteral("big"), false), Error);
    EXPECT_EQ(note.current_font.pointSize(), 12);
    EXPECT_TRUE(note.current_font.italic());
}

TEST(NoteTextItem, DoubleClickCallsBackOnceLaterAndNotForADeletedNote) {
    QGraphicsScene scene;
    int calls = 0;
    NoteTextItem* seen = nullptr;
    auto* note = new NoteTextItem("Text", "k", {0, 0}, {}, [&](NoteTextItem* item) {
        ++calls;
        seen = item;
    });
    scene.addItem(note);
    QGraphicsSceneMouseEvent click(QEvent::GraphicsSceneMouseDoubleClick);
    click.setButton(Qt::LeftButton);
    // Starts the event as ignored, so the accepted state checked below can only come from the
    // note's handler.
    click.ignore();
    // Delivered straight to the item: the scene's own routing is not under test.
    scene.sendEvent(note, &click);
    EXPECT_TRUE(click.isAccepted());
    // The callback is queued rather than run inside the event handler, so nothing has been counted
    // until the event loop turns.
    EXPECT_EQ(calls, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seen, note);

    // Queues a second callback and deletes the note before it can run. The pending call must be
    // dropped with the note, because it would otherwise hand out a dangling pointer; the count
    // stays at 1.
    scene.sendEvent(note, &click);
    delete note;
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 1);
}

TEST(InlineNoteEditor, ReturnAndEnterCommitEscapeCancelsOtherKeysEdit) {
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int commits, cancels;
    };
    // Modifiers make no difference to the commit and cancel keys: Enter with Shift and Return with
    // Control still commit, and Escape with Shift still cancels.
    const Case cases[] = {{Qt::Key_Return, Qt::NoModifier, 1, 0},     {Qt::Key_Enter, Qt::ShiftModifier, 1, 0},
                          {Qt::Key_Return, Qt::ControlModifier, 1, 0}, {Qt::Key_Escape, Qt::ShiftModifier, 0, 1},
                          {Qt::Key_A, Qt::NoModifier, 0, 0}};
    for (const Case& c : cases) {
        InlineNoteEditor editor;
        QSignalSpy commits(&editor, &InlineNoteEditor::commitRequested);
        QSignalSpy cancels(&editor, &InlineNoteEditor::cancelRequested);
        QSignalSpy finished(&editor, &QLineEdit::editingFinished);
        QTest::keyClick(&editor, c.key, c.modifiers);
        EXPECT_EQ(commits.count(), c.commits);
        EXPECT_EQ(cancels.count(), c.cancels);
        // A plain QLineEdit emits editingFinished on Return and Enter. Zero here shows the editor
        // consumes those keys first, so a listener on both signals would not see one commit twice.
        EXPECT_EQ(finished.count(), 0);
        if (c.key == Qt::Key_A) {
            EXPECT_EQ(editor.text(), "a");
        }
    }
}

TEST(InlineNoteEditor, FocusLossCommitsLaterUnlessBlockedOrDeleted) {
    // Variant 0 leaves the editor alone, variant 1 blocks its signals after the focus loss, and
    // variant 2 deletes it while the commit is still pending.
    for (int variant = 0; variant < 3; ++variant) {
        auto* editor = new InlineNoteEditor;
        QSignalSpy commits(editor, &InlineNoteEditor::commitRequested);
        QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
        QCoreApplication::sendEvent(editor, &out);
        EXPECT_EQ(commits.count(), 0);
        if (variant == 1) editor->blockSignals(true);
        if (variant == 2) delete editor;
        // For variant 2 the check is simply that the event loop runs through without touching the
        // deleted editor.
        QCoreApplication::processEvents();
        if (variant != 2) {
            EXPECT_EQ(commits.count(), variant == 0 ? 1 : 0);
            delete editor;
        }
    }
}

TEST(ArrowROI, GeometryFollowsTheLengthOnScreen) {
    struct Case {
        double length, head_height, head_base, tail_start, tail_end;
    };
    // The rows fit a head height of 0.4 times the length, held between 5 and 80, with the other
    // widths scaled from that height: base 0.8, tail start 0.04, tail end 0.36. Length 100 gives
    // 40, 32, 1.6 and 14.4. Length 500 would give 200 and is capped at 80; length 3 would give 1.2
    // and is raised to 5.
    const Case cases[] = {{100, 40, 32, 1.6, 14.4}, {200, 80, 64, 3.2, 28.8}, {500, 80, 64, 3.2, 28.8},
                          {12.5, 5, 4, 0.2, 1.8},   {3, 5, 4, 0.2, 1.8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        const auto g = ArrowROI::arrow_geometry(c.length);
        EXPECT_NEAR(g.head_height, c.head_height, 1e-9);
        EXPECT_NEAR(g.head_base, c.head_base, 1e-9);
        EXPECT_NEAR(g.tail_start_width, c.tail_start, 1e-9);
        EXPECT_NEAR(g.tail_end_width, c.tail_end, 1e-9);
    }
    // These points are only about 0.71 apart, too close for an arrow, so the path is empty.
    EXPECT_TRUE(ArrowROI::arrow_path({5, 5}, {5.5, 5.5}).isEmpty());
    // The head sits at the second point: swapping the points moves it.
    const QPainterPath right = ArrowROI::arrow_path({0, 0}, {100, 0});
    EXPECT_TRUE(right.contains(QPointF(99, 0)));
    // At length 100 the head is 40 long and 32 wide at its base. The point at x = 70 is 30 behind
    // the tip, where the half-width is 32 * 30 / 40 / 2 = 12, so an offset of 10 is inside. At x =
    // 30 only the tail is left, at most 14.4 wide, and 10 is outside.
    EXPECT_TRUE(right.contains(QPointF(70, 10)));
    EXPECT_FALSE(right.contains(QPointF(30, 10)));
    const QPainterPath left = ArrowROI::arrow_path({100, 0}, {0, 0});
    EXPECT_TRUE(left.contains(QPointF(30, 10)));
}

// A plot whose data units are not pixels: 1 bar = 10 px across, 1 price unit = 2 px up.
struct ArrowPlot {
    QGraphicsScene scene;
    plot::ViewBox* vb = new plot::ViewBox();
    ArrowPlot() {
        scene.addItem(vb);
        // The scale follows from the two calls together: 400 px over 40 bars is 10 px each, and
        // 400 px over 200 price units is 2 px each. Changing either call shifts the pixel figures
        // the arrow tests rely on.
        vb->setGeometry(QRectF(0, 0, 400, 400));
        vb->setRange(plot::Range{0, 40}, plot::Range{0, 200}, 0.0);
    }
};

TEST(ArrowROI, PaintsInPixelsAndRecoloursFromItsBrush) {
    ArrowPlot plot;
    // Ten bars at one price make a level arrow 100 px long, pointing right.
    auto* arrow = new ArrowROI({5, 100}, {15, 100});
    plot.vb->addItem(arrow);
    EXPECT_EQ(arrow->pen_color, QColor("#2196F3"));
    EXPECT_EQ(arrow->zValue(), 1000);
    for (auto* handle : arrow->getHandles()) {
        EXPECT_FALSE(handle->isVisible());
        EXPECT_EQ(handle->radius(), 1);
    }
    const QPointF tip = plot.vb->mapViewToScene({15, 100});
    const QPointF start = plot.vb->mapViewToScene({5, 100});
    // Fatal on failure, since the pixel offsets below only hold for an arrow of exactly this
    // length.
    ASSERT_NEAR(std::hypot(tip.x() - start.x(), tip.y() - start.y()), 100, 1e-6);
    // Source and target rectangles match, so one scene unit is one image pixel and scene positions
    // can be used to look up pixels directly.
    const auto render = [&] {
        QImage image(400, 400, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        plot.scene.render(&painter, QRectF(0, 0, 400, 400), QRectF(0, 0, 400, 400));
        return image;
    };
    QImage image = render();
    // 30 px behind the tip the head is 24 px wide: 8 px beside its axis is filled, 16 px is not.
    EXPECT_EQ(image.pixelColor((tip + QPointF(-30, 8)).toPoint()), QColor("#2196F3"));
    EXPECT_EQ(image.pixelColor((tip + QPointF(-30, 16)).toPoint()), QColor(Qt::white));
    // The fill is read from the brush at paint time, so replacing the brush recolours the arrow
    // while pen_color keeps its old value.
    arrow->brush = QBrush(QColor("#FF0000"));
    arrow->update();
    image = render();
    EXPECT_EQ(image.pixelColor((tip + QPointF(-30, 8)).toPoint()), QColor("#FF0000"));
    EXPECT_EQ(arrow->pen_color, QColor("#2196F3"));
    // The bounds reach the head's corners, in the item's own units.
    EXPECT_TRUE(arrow->sceneBoundingRect().contains(tip + QPointF(-40, 16)));
}

TEST(ArrowROI, HitBandIsFivePixelsWideOnScreen) {
    ArrowPlot plot;
    auto* arrow = new ArrowROI({5, 100}, {15, 100});
    plot.vb->addItem(arrow);
    // Mapped to the scene so that the offsets below are pixels rather than bars and price units.
    const QPainterPath shape = arrow->mapToScene(arrow->shape());
    const QPointF mid = plot.vb->mapViewToScene({10, 100});
    // Five pixels across means 2.5 on either side of the axis: 2 is a hit, 3 is a miss above and
    // below. Were the band measured in price units, 2.5 units would reach 5 px and the misses
    // would become hits.
    EXPECT_TRUE(shape.contains(mid + QPointF(0, 2)));
    EXPECT_FALSE(shape.contains(mid + QPointF(0, 3)));
    EXPECT_FALSE(shape.contains(mid + QPointF(0, -3)));
}

TEST(ArrowROI, HoverShowsTheHandlesAndExitHidesThem) {
    ArrowPlot plot;
    auto* arrow = new ArrowROI({5, 100}, {15, 100});
    plot.vb->addItem(arrow);
    // Hovering must reveal the handles even on an arrow that cannot be moved.
    arrow->setMovable(false);
    plot::HoverEvent enter(true, false, nullptr, {}, {}, Qt::NoModifier);
    arrow->hoverEvent(&enter);
    for (auto* handle : arrow->getHandles()) EXPECT_TRUE(handle->isVisible());
    plot::HoverEvent exit(false, true, nullptr, {}, {}, Qt::NoModifier);
    arrow->hoverEvent(&exit);
    for (auto* handle : arrow->getHandles()) EXPECT_FALSE(handle->isVisible());
}

struct HandleLog {
    std::vector<QString> calls;
    // Filled with |=, so a single sighting in any callback keeps it true to the end.
    bool obj_seen = false;
};

TEST(PositionToolHandle, PlacementRunsConstraintThenMovedWithNoRecord) {
    QGraphicsScene scene;
    HandleLog log;
    // The callbacks already fire while the constructor places the handle, which is why the log has
    // entries without any later call. At that point obj_dict is still empty, so a callback must
    // test it before use.
    PositionToolHandle handle(
        3, 7, "entry",
        [&](PositionToolHandle* h, QPointF p) -> std::optional<QPointF> {
            log.calls.push_back(QStringLiteral("constrain %1,%2").arg(p.x()).arg(p.y()));
            log.obj_seen |= bool(h->obj_dict);
            return std::nullopt;
        },
        [&](PositionToolHandle* h) {
            log.calls.push_back("moved");
            log.obj_seen |= bool(h->obj_dict);
        });
    EXPECT_EQ(log.calls, (std::vector<QString>{"constrain 3,7", "moved"}));
    EXPECT_FALSE(log.obj_seen);
    EXPECT_EQ(handle.pos(), QPointF(3, 7));
    // The square is centred on the local origin, so pos() is the middle of the handle and not its
    // corner.
    EXPECT_EQ(handle.rect(), QRectF(-4.5, -4.5, 9, 9));
    EXPECT_TRUE(handle.flags() & QGraphicsItem::ItemIgnoresTransformations);
    EXPECT_EQ(handle.zValue(), 3000);
    EXPECT_EQ(handle.brush().color(), QColor("#2962FF"));
    EXPECT_EQ(handle.pen().color(), QColor("#FFFFFF"));

    log.calls.clear();
    // A graphics item starts at (0, 0), so placing it there is no change of position and the
    // constraint does not run.
    PositionToolHandle at_origin(0, 0, "stop", [&](PositionToolHandle*, QPointF) -> std::optional<QPointF> {
        log.calls.push_back("constrain");
        return std::nullopt;
    });
    EXPECT_TRUE(log.calls.empty());
}

TEST(PositionToolHandle, ConstraintReplacesOrLetsTheProposalStand) {
    struct Case {
        const char* name;
        std::function<std::optional<QPointF>(QPointF)> constrain;
        QPointF expected;
    };
    // Each case proposes (5, 9). A returned point replaces the proposal, here giving (1, 9); an
    // empty result or an exception leaves (5, 9) standing.
    const Case cases[] = {
        {"replaces", [](QPointF p) -> std::optional<QPointF> { return QPointF(1, p.y()); }, {1, 9}},
        {"nothing", [](QPointF) -> std::optional<QPointF> { return std::nullopt; }, {5, 9}},
        {"throws", [](QPointF) -> std::optional<QPointF> { throw std::runtime_error("no entry"); }, {5, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The moved callback throws in every case, yet setPos must return normally: the handle
        // keeps callback exceptions to itself. Starting at the origin means neither callback runs
        // during construction.
        PositionToolHandle handle(0, 0, "target", [&](PositionToolHandle*, QPointF p) { return c.constrain(p); },
                                  [](PositionToolHandle*) { throw std::runtime_error("moved fails"); });
        handle.setPos(5, 9);
        EXPECT_EQ(handle.pos(), c.expected);
    }
}

TEST(PositionToolHandle, SetDataPosIsSilentAlsoFromInsideTheMovedCallback) {
    int constrains = 0, moves = 0;
    PositionToolHandle* self = nullptr;
    PositionToolHandle handle(
        0, 0, "width",
        [&](PositionToolHandle*, QPointF) -> std::optional<QPointF> {
            ++constrains;
            return std::nullopt;
        },
        [&](PositionToolHandle* h) {
            ++moves;
            self = h;
            // Moves the handle again from within its own move report. Were this not silent, each
            // call would raise x by one and trigger the next without end.
            h->set_data_pos(h->pos().x() + 1, 50);
        });
    // A real move away from the origin, yet neither callback hears of it.
    handle.set_data_pos(4, 4);
    EXPECT_EQ(constrains + moves, 0);
    EXPECT_FALSE(handle.syncing());
    handle.setPos(10, 10);
    EXPECT_EQ(constrains, 1);
    EXPECT_EQ(moves, 1);
    EXPECT_EQ(self, &handle);
    // The drag sets (10, 10), then the callback shifts it to x = 10 + 1 and y = 50, and that last
    // position stays. The syncing flag is cleared again after the nested call.
    EXPECT_EQ(handle.pos(), QPointF(11, 50));
    EXPECT_FALSE(handle.syncing());
    // Other changes reach neither callback.
    handle.setSelected(true);
    handle.setVisible(false);
    EXPECT_EQ(constrains, 1);
    EXPECT_EQ(moves, 1);
}

TEST(PositionToolHandle, HoverChangesOnlyTheFill) {
    QGraphicsScene scene;
    // Built without callbacks at a position other than the origin, so placement has to cope with
    // both being absent.
    auto* handle = new PositionToolHandle(1, 1, "entry");
    scene.addItem(handle);
    QGraphicsSceneHoverEvent enter(QEvent::GraphicsSceneHoverEnter);
    scene.sendEvent(handle, &enter);
    EXPECT_EQ(handle->brush().color(), QColor("#5B84FF"));
    QGraphicsSceneHoverEvent leave(QEvent::GraphicsSceneHoverLeave);
    scene.sendEvent(handle, &leave);
    EXPECT_EQ(handle->brush().color(), QColor("#2962FF"));
    EXPECT_EQ(handle->pen().widthF(), 1);
}

}  // namespace
}  // namespace tessaro::test
