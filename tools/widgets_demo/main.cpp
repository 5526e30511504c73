// Shows the replay controls overlay (dimmed and revealed), the empty-state tables (compact and
// tall), the multi-select combo with its list open, the speed slider and the guided buttons in
// each theme and interface language, and every icon of the main window's controls; saves one
// PNG per language and theme and one icon sheet into the folder given.
#include "../common/demo_shot.h"
#include "platform/icons/icon_font.h"
#include "support/themes.h"
#include "support/ui_language.h"
#include "support/ui_text.h"
#include "widgets/checkable_combo_box.h"
#include "widgets/empty_state_table_widget.h"
#include "widgets/level_start_guided_button.h"
#include "widgets/replay_controls_overlay.h"
#include "widgets/replay_speed_slider.h"
#include "widgets/ui_widget_translation.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include <cstdio>

namespace {

using tessaro::Theme;

QString colour(const Theme& theme, const char* key) { return theme.colour(key); }

// The first arg() call fills the nine lowest markers, %1 to %9, and leaves %10 and %11 for the
// second. The second call scans the text already filled in, so a colour value must not contain a
// percent sign followed by a digit. A new marker needs its value at the matching place in the
// lists. The names board, caption and chartArea are object names set further down; a rename on one
// side only loses the styling.
QString style_sheet(const Theme& t) {
    return QStringLiteral(
               "QWidget#board { background: %1; }"
               "QLabel { color: %2; }"
               "QLabel#caption { color: %2; font-weight: bold; }"
               "QPushButton { background: %3; color: %2; border: 1px solid %4; padding: 3px 10px; }"
               "QPushButton:disabled { color: %4; }"
               "QComboBox { background: %5; color: %2; border: 1px solid %4; }"
               "QComboBox QAbstractItemView { background: %5; color: %2; }"
               "QTableWidget { background: %6; color: %7; gridline-color: %8; border: 1px solid %4; }"
               "QHeaderView::section { background: %9; color: %10; border: none; padding: 2px; }"
               "QFrame#chartArea { background: %11; border: 1px solid %4; }"
               "QFrame#replayControlsOverlay { background: transparent; border: none; }"
               "QFrame#replayControlsOverlay QLabel { background: transparent; color: %2; border: none; }")
        .arg(colour(t, "app_bg"), colour(t, "text"), colour(t, "button"), colour(t, "border"), colour(t, "combo"),
             colour(t, "table_bg"), colour(t, "table_text"), colour(t, "grid"), colour(t, "header_bg"))
        .arg(colour(t, "header_text"), colour(t, "chart_bg"));
}

// The text is the same in both languages. The object name is what picks the bold rule in the style
// sheet.
QLabel* caption(const char* text) {
    auto* label = new QLabel(tessaro::ui_choice(text, text));
    label->setObjectName(QStringLiteral("caption"));
    return label;
}

// A chart area with the replay controls overlay over its lower part.
QFrame* chart_with_overlay(bool revealed) {
    auto* chart = new QFrame;
    chart->setObjectName(QStringLiteral("chartArea"));
    chart->setFixedSize(460, 64);
    // The overlay is a child of the chart but in no layout of it, so its width and position are
    // set by hand below.
    auto* overlay = new tessaro::ReplayControlsOverlay(chart);
    auto* row = new QHBoxLayout(overlay);
    row->setContentsMargins(9, 4, 9, 4);
    row->setSpacing(5);
    // Glyphs in place of the style's media pixmaps, which a bare virtual display may lack.
    for (const char16_t* glyph : {u"\u00AB", u"\u25B6", u"\u00BB"}) {
        auto* button = new QPushButton(QString::fromUtf16(glyph), overlay);
        button->setFixedSize(30, 26);
        row->addWidget(button);
    }
    row->addSpacing(7);
    row->addWidget(new QLabel(tessaro::ui_choice("Tốc độ:", "Speed:"), overlay));
    auto* slider = new tessaro::detail::ReplaySpeedSlider(Qt::Horizontal, overlay);
    slider->setRange(1, 30);
    // The "x12" label below is a fixed text with no connection to the slider, so the two values
    // have to be changed together.
    slider->setValue(12);
    slider->setFixedWidth(120);
    row->addWidget(slider);
    auto* value = new QLabel(QStringLiteral("x12"), overlay);
    // A widget's own style sheet wins over that of its ancestors, so this green replaces the
    // theme's label colour.
    value->setStyleSheet(QStringLiteral("font-weight:900;color:#22c55e;"));
    row->addWidget(value);
    // The size hint comes from the filled row, so controls have to be added above this line to be
    // counted in the width.
    overlay->setFixedWidth(overlay->sizeHint().width() + 6);
    overlay->watch_controls();
    // Half of the spare width goes to the left, and 12 px stay free below. An overlay 400 px wide
    // would start at x = 30 in the 460 px chart. The width must be fixed before this, since the
    // position is not worked out again here.
    overlay->move((chart->width() - overlay->width()) / 2, chart->height() - overlay->height() - 12);
    overlay->show();
    overlay->set_revealed(revealed, false);
    return chart;
}

// The demo's own headers, given in both languages.
tessaro::EmptyStateTableWidget* table(int summary_rows, int height_px, const QStringList& headers) {
    // The headers list holds the Vietnamese texts first and then the English ones in the same
    // order, so its length must be even. Six entries give three columns: first(3) is used for
    // Vietnamese and mid(3) for English.
    auto* t = new tessaro::EmptyStateTableWidget(nullptr, summary_rows);
    t->setColumnCount(int(headers.size()) / 2);
    t->setHorizontalHeaderLabels(tessaro::ui_is_english() ? headers.mid(int(headers.size()) / 2) : headers.first(int(headers.size()) / 2));
    t->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    t->verticalHeader()->hide();
    t->verticalHeader()->setDefaultSectionSize(24);
    // The rows must exist before setItem can fill them. With summary_rows at 0 the loop is skipped
    // and the table has no items; otherwise only the first column gets a text, and the table owns
    // the items.
    t->setRowCount(summary_rows);
    for (int row = 0; row < summary_rows; ++row)
        t->setItem(row, 0, new QTableWidgetItem(tessaro::ui_choice("Tổng", "Total")));
    t->setFixedSize(460, height_px);
    return t;
}

class WaitingOwner final : public tessaro::LevelStartOwner {
public:
    bool _level_training_waiting_for_start() override { return true; }
};

// Builds a new board for each call, because the texts are picked by language while the widgets are
// made; the language must be set before. The board then owns the widgets through its layout. It is
// shown, the combo list is opened, and the two windows are grabbed apart and painted onto one
// sheet.
QPixmap render_board(const Theme& theme) {
    QWidget board;
    board.setObjectName(QStringLiteral("board"));
    // Asks Qt to draw this plain widget's background from the style sheet, which the #board rule
    // relies on.
    board.setAttribute(Qt::WA_StyledBackground, true);
    board.setStyleSheet(style_sheet(theme));
    auto* column = new QVBoxLayout(&board);
    column->setContentsMargins(14, 14, 14, 14);
    column->addWidget(caption("ReplayControlsOverlay: dimmed (0.4)"));
    column->addWidget(chart_with_overlay(false));
    column->addWidget(caption("ReplayControlsOverlay: revealed (1.0)"));
    column->addWidget(chart_with_overlay(true));
    column->addWidget(caption("EmptyStateTableWidget: compact"));
    column->addWidget(table(0, 70, {QStringLiteral("Thời gian"), QStringLiteral("Loại"), QStringLiteral("Số tiền"),
                                    QStringLiteral("Time"), QStringLiteral("Type"), QStringLiteral("Amount")}));
    column->addWidget(caption("EmptyStateTableWidget: tall, one summary row"));
    column->addWidget(table(1, 150, {QStringLiteral("Mã"), QStringLiteral("Loại"), QStringLiteral("Lot"),
                                    QStringLiteral("Symbol"), QStringLiteral("Type"), QStringLiteral("Lot")}));

    column->addWidget(caption("CheckableComboBox, ReplaySpeedSlider, LevelStartGuidedButton"));
    auto* controls = new QHBoxLayout;
    auto* combo = new tessaro::CheckableComboBox;
    combo->setMinimumWidth(180);
    for (const char* entry : {"Select All", "Unselect All", "blank", "In Progress", "Pending"})
        combo->addItem(QString::fromLatin1(entry));
    auto* items = qobject_cast<QStandardItemModel*>(combo->model());
    // Items are picked by position: 3 is "In Progress" and 4 is "Pending", after the two select
    // entries and "blank". An entry inserted before them shifts which ones are ticked.
    items->item(3)->setCheckState(Qt::Checked);
    items->item(4)->setCheckState(Qt::Checked);
    controls->addWidget(combo);
    auto* slider = new tessaro::detail::ReplaySpeedSlider(Qt::Horizontal);
    slider->setRange(1, 30);
    slider->setValue(20);
    slider->setFixedWidth(110);
    controls->addWidget(slider);
    WaitingOwner owner;
    auto* guided = new tessaro::detail::LevelStartGuidedButton(tessaro::ui_text("MUA"));
    // The owner is in place before setEnabled(false) is called. The second button gets the same
    // call without an owner, so the two can be compared side by side.
    guided->set_level_start_owner(&owner);
    guided->setEnabled(false);  // stays enabled: the level waits for its start
    controls->addWidget(guided);
    auto* plain = new tessaro::detail::LevelStartGuidedButton(tessaro::ui_text("BÁN"));
    plain->setEnabled(false);
    controls->addWidget(plain);
    column->addLayout(controls);

    board.show();
    // Lets the board be laid out and shown before the list opens, as the list is placed relative
    // to the combo.
    QApplication::processEvents();
    combo->showPopup();
    QApplication::processEvents();
    // The open list is a window of its own, so board.grab() does not contain it. It has to be
    // grabbed before hidePopup() closes it.
    const QPixmap popup = combo->view()->window()->grab();
    const QPixmap shot = board.grab();
    combo->hidePopup();

    constexpr int GAP_PX = 12;
    // Three gaps across (left, between, right) and two down. A 500 x 600 board and a 180 x 120
    // list give a sheet of 716 x 624.
    QPixmap sheet(shot.width() + popup.width() + 3 * GAP_PX, std::max(shot.height(), popup.height()) + 2 * GAP_PX);
    // A new QPixmap has undefined content, so the gaps need this fill.
    sheet.fill(QColor(0x80, 0x80, 0x80));
    QPainter painter(&sheet);
    painter.drawPixmap(GAP_PX, GAP_PX, shot);
    // Lines up the bottom edges of the list and the board. With the sizes above, the list starts
    // at y = 600 + 12 - 120 = 492 and both end at 612.
    painter.drawPixmap(shot.width() + 2 * GAP_PX, shot.height() + GAP_PX - popup.height(), popup);
    return sheet;
}

// One cell of the icon sheet. The texts are read as Latin-1, and size_px is both width and height;
// the drawing code centres it in a 20 px box.
struct IconUse {
    const char* name;
    const char* colour;
    int size_px;
};

// The names the window's controls ask for, with their colours and sizes.
const IconUse ICONS[] = {
    {"fa5s.question-circle", "white", 20}, {"fa5s.cog", "white", 20},        {"mdi.puzzle-outline", "#546E7A", 20},
    {"fa5s.wallet", "#F6C344", 20},        {"fa5s.plus-circle", "#00C853", 20}, {"fa5s.minus-circle", "#4A90E2", 20},
    {"fa5s.coins", "#64748b", 16},         {"fa5s.chart-line", "#64748b", 16}, {"fa5s.clock", "#64748b", 16},
    {"fa5s.signal", "#64748b", 16},        {"fa5s.tachometer-alt", "#64748b", 16},
    {"fa5s.graduation-cap", "#E0C68A", 20}, {"mdi.layers-outline", "#B8C0CC", 20},
    {"mdi.crosshairs-gps", "#B8C0CC", 20}, {"fa5s.square", "#B8C0CC", 20},      {"mdi.triangle", "#B8C0CC", 20},
    {"fa5s.slash", "#B8C0CC", 20},         {"fa5s.arrows-alt-h", "#B8C0CC", 20}, {"fa5s.bars", "#B8C0CC", 20},
    {"mdi.chart-line", "#B8C0CC", 20},     {"fa5s.arrows-alt-v", "#B8C0CC", 20}, {"mdi.arrow-up-bold", "#22c55e", 20},
    {"mdi.arrow-down-bold", "#ef4444", 20}, {"fa5s.circle", "#B8C0CC", 20},     {"fa5s.no-such-icon", "white", 20},
};

QPixmap render_icon_sheet() {
    constexpr int CELL_W = 250, CELL_H = 34, COLUMNS = 3;
    // Rounds up so that a last row that is not full still gets its space: the 25 icons give (25 +
    // 2) / 3 = 9 rows, and a sheet of 750 x 306.
    const int rows = int((std::size(ICONS) + COLUMNS - 1) / COLUMNS);
    QPixmap sheet(COLUMNS * CELL_W, rows * CELL_H);
    sheet.fill(QColor(0x1A, 0x22, 0x29));
    QPainter painter(&sheet);
    painter.setPen(QColor(0xD0, 0xD8, 0xE3));
    for (size_t i = 0; i < std::size(ICONS); ++i) {
        const IconUse& use = ICONS[i];
        // Cells fill from left to right, then downwards. Index 4 is column 1 of row 1, so x = 258
        // and y = 41.
        const int x = int(i % COLUMNS) * CELL_W + 8;
        const int y = int(i / COLUMNS) * CELL_H + 7;
        const QPixmap icon = tessaro::icons::icon_pixmap(QString::fromLatin1(use.name),
                                                         QColor(QString::fromLatin1(use.colour)),
                                                         QSize(use.size_px, use.size_px));
        // A null pixmap gets a sign in the icon's box and "(null)" after its name, so a missing
        // icon shows on the sheet without making the run fail. Smaller icons are centred in the
        // box: one of 16 px is moved by 2 px each way.
        if (icon.isNull())
            painter.drawText(QRect(x, y, 20, 20), Qt::AlignCenter, QStringLiteral("¤"));  // a caller's fallback
        else
            painter.drawPixmap(x + (20 - use.size_px) / 2, y + (20 - use.size_px) / 2, icon);
        // The name starts 8 px right of the 20 px box and its field ends at the cell's right edge:
        // 8 + 28 + 214 = 250.
        painter.drawText(QRect(x + 28, y, CELL_W - 36, 20), Qt::AlignVCenter,
                         QString::fromLatin1(use.name) + (icon.isNull() ? QStringLiteral(" (null)") : QString()));
    }
    return sheet;
}

bool save(const QPixmap& pixmap, const QString& file) { return tessaro::demo::save_shot(pixmap, file); }

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    tessaro::install_ui_language_safety_filter(&app);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("widgets_shots");
    // Creates missing parent folders too. The result is not looked at here; a folder that can't be
    // written to shows up when the first picture is saved.
    QDir().mkpath(out);
    for (const char* language : {"vi", "en"}) {
        tessaro::set_ui_language(QString::fromLatin1(language));
        for (const tessaro::ThemeEntry& entry : tessaro::THEMES) {
            // Makes the theme name fit for a file name: "Ocean Mist" becomes "ocean_mist", and the
            // Vietnamese file is widgets_vi_ocean_mist.png.
            QString name = QString::fromLatin1(entry.name.data(), qsizetype(entry.name.size())).toLower();
            name.replace(QLatin1Char(' '), QLatin1Char('_'));
            // The first failed save ends the program with 1, so the remaining boards and the icon
            // sheet are not written.
            if (!save(render_board(entry.colours),
                      out + QStringLiteral("/widgets_%1_%2.png").arg(QString::fromLatin1(language), name)))
                return 1;
        }
    }
    // Saved once, after the loops, because the sheet uses fixed colours and no translated text.
    return save(render_icon_sheet(), out + QStringLiteral("/icons.png")) ? 0 : 1;
}
