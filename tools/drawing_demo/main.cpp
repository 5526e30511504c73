// Renders what a trader sees of the drawing tools into PNG files: the properties dialog of each
// drawing kind in both languages, notes with and without their background, arrows at three
// lengths, position handles at rest and hovered, the object manager with a dozen drawings and
// the palette with its faces and its active marking.

#include "chart/chart_widget.h"
#include "drawing/arrow_roi.h"
#include "drawing/draggable_popup.h"
#include "drawing/drawing_tools_manager.h"
#include "drawing/note_text_item.h"
#include "drawing/object_manager_dialog.h"
#include "drawing/object_properties_dialog.h"
#include "drawing/position_tool_handle.h"
#include "platform/plot/view_box.h"
#include "support/ui_language.h"

#include <QApplication>
#include <QDir>
#include <QGraphicsScene>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsView>
#include <QImage>
#include <QPainter>
#include <QStandardPaths>

#include <cstdio>

using namespace tessaro;

namespace {

// Set in main before the first picture; each output path below is built from it.
QString out_dir;

// The events are processed after the resize so that layout has settled before the grab. `name`
// comes without its extension.
void save(QWidget& widget, const QString& name) {
    widget.show();
    widget.adjustSize();
    QCoreApplication::processEvents();
    const QString path = QDir(out_dir).filePath(name + QStringLiteral(".png"));
    widget.grab().save(path);
    std::printf("%s\n", qPrintable(path));
}

// Sets the type and the properties alone; everything else about the drawing keeps its default, so
// it has no position from here.
drawing::DrawingObjectPtr drawing_of(const QString& type, drawing::PropertyRecord properties = {}) {
    auto obj = std::make_shared<drawing::DrawingObject>();
    obj->type = type;
    obj->properties = std::move(properties);
    return obj;
}

// The language is set before any widget is built, and its code goes into each file name, so the
// second call adds pictures beside the first ones: properties_note_vi.png, then
// properties_note_en.png.
void dialogs(const QString& language) {
    set_ui_language(language);
    // Each record holds just the properties that differ from an empty one; "long_position" shows
    // the dialog for a drawing with nothing stored.
    const std::pair<const char*, drawing::PropertyRecord> kinds[] = {
        {"rectangle", {{"color", QStringLiteral("red")}, {"fill_alpha", 30}}},
        {"note", {{"content", QStringLiteral("Vùng mua")}}},
        {"fibonacci", {{"fill_zones", QVariantList{QVariantList{0.5, 0.618}}}}},
        {"long_position", {}},
        {"short_position", {{"fill_alpha", 40}, {"show_labels", false}}},
        {"line", {{"color", QStringLiteral("pink")}}},
    };
    // The dialog is shown without being run modally, so nobody has to close it; it goes away at
    // the end of each pass.
    for (const auto& [type, properties] : kinds) {
        drawing::ObjectPropertiesDialog dialog(drawing_of(QString::fromLatin1(type), properties), nullptr, true);
        save(dialog, QStringLiteral("properties_%1_%2").arg(QString::fromLatin1(type), language));
    }
    drawing::DraggablePopup palette(nullptr, drawing::drawing_modes(), {});
    save(palette, QStringLiteral("palette_%1").arg(language));
    // The same palette is grabbed again, so its two pictures differ by the active button.
    palette.set_active_button(QStringLiteral("Long Position"));
    save(palette, QStringLiteral("palette_active_%1").arg(language));
}

// Draws the graphics items through a bare scene with no view or window, straight into an image.
void items() {
    QGraphicsScene scene;
    scene.setSceneRect(0, 0, 900, 420);
    scene.setBackgroundBrush(QColor(QStringLiteral("#F4F6F8")));
    auto* vb = new plot::ViewBox();
    scene.addItem(vb);
    vb->setGeometry(QRectF(0, 0, 900, 420));
    // The box is 900 by 420 pixels and the padding is zero, so one x unit covers 10 pixels and one
    // y unit covers 1.
    vb->setRange(plot::Range{0, 90}, plot::Range{0, 420}, 0.0);

    const auto note = [&](const QString& text, QPointF at, bool background) {
        auto* item = new drawing::NoteTextItem(text, QColor(QStringLiteral("#007AFF")), {0.5, 0.5});
        item->update_font(14, true);
        if (background) {
            QColor fill(QStringLiteral("#A5A2A2DF"));
            // Qt reads eight hex digits with alpha first, so the colour is A2A2DF and this call
            // replaces its alpha of A5.
            fill.setAlpha(220);
            item->fill = QBrush(fill);
            item->border = QPen(QColor(QStringLiteral("#007AFF")), 2);
        }
        vb->addItem(item);
        item->setPos(at);
    };
    note(QStringLiteral("Vùng mua"), {15, 380}, true);
    note(QStringLiteral("Kháng cự"), {40, 380}, false);
    // Three lengths: below the minimum head, mid-range and past the maximum.
    vb->addItem(new drawing::ArrowROI({5, 300}, {6, 300}, QPen(QColor(QStringLiteral("#34C759")))));
    // This arrow spans 100 by 80 pixels, about 128 long. The one before it is 10 long, and the one
    // after spans 300 by 200, about 361.
    vb->addItem(new drawing::ArrowROI({12, 200}, {22, 280}, QPen(QColor(QStringLiteral("#34C759")))));
    vb->addItem(new drawing::ArrowROI({30, 320}, {60, 120}, QPen(QColor(QStringLiteral("#FF3B30")))));
    auto* rest = new drawing::PositionToolHandle(70, 300, QStringLiteral("entry"));
    auto* hovered = new drawing::PositionToolHandle(80, 300, QStringLiteral("target"));
    vb->addItem(rest);
    vb->addItem(hovered);
    // There is no mouse here, so the hover state comes from an event sent straight to one handle;
    // the other gets none and stays at rest.
    QGraphicsSceneHoverEvent enter(QEvent::GraphicsSceneHoverEnter);
    scene.sendEvent(hovered, &enter);

    QImage image(900, 420, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels until it is filled.
    image.fill(Qt::white);
    QPainter painter(&image);
    // Source and target rectangles are equal, so the scene is drawn at one pixel per scene unit.
    scene.render(&painter, QRectF(0, 0, 900, 420), QRectF(0, 0, 900, 420));
    // The painter has to let go of the image before it is saved.
    painter.end();
    const QString path = QDir(out_dir).filePath(QStringLiteral("items.png"));
    image.save(path);
    std::printf("%s\n", qPrintable(path));
}

// Gives the chart a real drawing manager in place of whatever the null host would return; the cast
// in object_manager relies on this type.
class DemoHost : public NullChartHost {
public:
    DrawingManager* make_drawing_manager(plot::PlotItem* plot, ChartWidget* chart) override {
        return new drawing::DrawingToolsManager(plot, chart);
    }
};

void object_manager() {
    set_ui_language(QStringLiteral("vi"));
    // Declared before the chart that receives its address, so it is destroyed after it.
    DemoHost host;
    ChartWidget chart(nullptr, DateTime::from_fields(2024, 1, 2), QStringLiteral("M1"), nullptr, &host);
    auto* manager = dynamic_cast<drawing::DrawingToolsManager*>(chart.drawing_manager());
    const char* types[] = {"rectangle", "line",   "hray",          "fibonacci",     "note",       "arrow_up",
                           "arrow_down", "vline", "circle_marker", "long_position", "short_position", "zigzag"};
    int i = 0;
    for (const char* type : types) {
        auto obj = drawing_of(QString::fromLatin1(type));
        if (QLatin1String(type) == QLatin1String("note")) obj->properties.set("content", QStringLiteral("Chờ mua"));
        // Counting from 0, every fourth drawing is hidden: "fibonacci", "vline" and "zigzag" at 3,
        // 7 and 11.
        obj->visible = i % 4 != 3;
        // Indexes 2 and 7 are locked, "hray" and "vline", so "vline" shows the hidden and locked
        // states together.
        obj->locked = i % 5 == 2;
        // The records go straight into the manager's list, with no points or mouse input, and must
        // be there before the dialog is built and grabbed.
        manager->objects.push_back(obj);
        ++i;
    }
    drawing::ObjectManagerDialog dialog(nullptr, &chart);
    dialog.show();
    QCoreApplication::processEvents();
    const QString path = QDir(out_dir).filePath(QStringLiteral("object_manager.png"));
    dialog.grab().save(path);
    std::printf("%s\n", qPrintable(path));
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // The demo's saved defaults go to the test location, never the user's.
    QStandardPaths::setTestModeEnabled(true);
    out_dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(out_dir);
    dialogs(QStringLiteral("vi"));
    dialogs(QStringLiteral("en"));
    // Runs with the English set by the call above; object_manager switches back to Vietnamese
    // itself.
    items();
    object_manager();
    return 0;
}
