// The window check finds each kind of fault on a small window made to have it, and nothing on
// the same window made right.

#include "ui_check.h"

#include "widgets/colour_emoji_text.h"
#include "widgets/constants.h"
#include "widgets/custom_popup.h"
#include "widgets/dialog_buttons.h"
#include "widgets/level_start_guided_button.h"
#include "widgets/marks_room.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialog>
#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGraphicsEffect>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QGraphicsView>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QStyledItemDelegate>
#include <QPainter>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <type_traits>

namespace tessaro::uicheck {
namespace {

// The cases' light ground, with buttons that stand out from it by their border and change under the
// pointer and pressed, and radio buttons and check boxes whose indicators read on it.
const QString CASE_STYLE = QStringLiteral(
    "QWidget { background: #f0f0f0; color: #101010; } QPushButton { background: #dcdcdc; border: 1px solid #7a7a7a; } "
    "QPushButton:hover { background: #c8c8c8; } QPushButton:pressed { background: #b4b4b4; } "
    "QRadioButton::indicator, QCheckBox::indicator { width: 12px; height: 12px; border: 1px solid #505050; "
    "background: #ffffff; }");

// A plain dialog-sized window on a light ground; `build` puts one widget on it at (20, 20).
struct Case {
    // Shown as the test's name once case_name has turned every character but ASCII letters and
    // digits into an underscore. Googletest needs parameter names that are not empty and differ
    // within a suite, so two rows of one table must not differ by punctuation alone.
    const char* name;
    // Given to check_window as the language the window is meant to be in, and compared with the
    // language the finding carries back. It decides the outcome where the text itself is judged:
    // "Số ngày" is a finding under "en", while the Vietnamese labels of the "vi" rows are none.
    const char* language;
    // Runs after make_case_window has set the icon, style sheet and size, and before the window is
    // shown. A builder may therefore read the window's size or replace its style sheet, as
    // dark_window does, and need not show the widgets it adds: children made before show() appear
    // with their parent.
    std::function<void(QWidget& window)> build;
    // Matched as a prefix and decoded as UTF-8, so a row can stop before a measured ratio or pixel
    // count that depends on the fonts. "text \"Vốn gốc\" contrast" accepts any ratio that follows
    // it.
    const char* expected;  // the start of the one finding's "what"; empty: no finding
    // Matched against the second finding in the order check_window returns them, so expected and
    // also cannot be swapped. Left empty, the row demands exactly one finding.
    const char* also = "";  // the start of a second finding's, where the fault shows twice
};

// The program's style, which draws emoji in colour whatever the interface font holds.
QStyle* colour_emoji_style() {
    // One style serves every widget that asks for it and is never deleted. QWidget::setStyle takes
    // no ownership, so the style has to outlive the widgets it is set on.
    static QStyle* const style = new ColourEmojiStyle(QStringLiteral("Fusion"));
    return style;
}

// The first entry, which holds no emoji, becomes the current one when items are added to an empty
// box. The emoji therefore stands in the popup's list alone, which is why the finding of the plain
// case speaks of the popup though it is never opened.
QComboBox* journal_combo(QWidget& w) {
    auto* combo = new QComboBox(&w);
    combo->addItems({QStringLiteral("-- Chọn cảm xúc --"), QString::fromUtf8("😐 Bình thản")});
    combo->setGeometry(20, 20, 200, 26);
    return combo;
}

// The width is forced with setGeometry, not taken from the text, so a case makes a cut label by
// giving too few pixels and a fitting one by giving plenty. The returned label lets a case go on
// to change its font, wrapping or height.
QLabel* label(QWidget& w, const QString& text, int width, const QString& style = {}) {
    auto* l = new QLabel(text, &w);
    l->setGeometry(20, 20, width, 24);
    if (!style.isEmpty()) l->setStyleSheet(style);
    return l;
}

// The style may be bare declarations, which then hold in every state, or a full sheet with
// selectors, as the locked cases pass. The window's own sheet still applies where the button's
// says nothing.
QPushButton* button(QWidget& w, const QString& text, const QString& style) {
    auto* b = new QPushButton(text, &w);
    b->setStyleSheet(style);
    b->setGeometry(20, 20, 90, 28);
    return b;
}

// A field's label with a mnemonic mark, as wide as its text without the mark; with or without
// the field as its buddy.
void buddy_label(QWidget& w, bool with_buddy) {
    // The & marks the letter d as the mnemonic. A QLabel takes it as a mark only when it has a
    // buddy; without one the character is drawn as it stands and the text grows wider by it.
    const QString text = QString::fromUtf8("Xanh &dương:");
    auto* l = label(w, text, 0);
    // The width is measured from the text without the &, plus one pixel. With a buddy the label
    // fits exactly; without one the drawn & no longer has room and the text is cut. The label was
    // made 0 px wide, and its height of 24 px is kept.
    l->resize(l->fontMetrics().horizontalAdvance(QString::fromUtf8("Xanh dương:")) + 1, l->height());
    auto* field = new QLineEdit(QStringLiteral("255"), &w);
    field->setGeometry(200, 20, 60, 24);
    if (with_buddy) l->setBuddy(field);
}

// A tool button that shows only its picture, a green square.
QToolButton* picture_button(QWidget& w) {
    // A 20 px picture in a 28 px button leaves 4 px on each side, so the icon itself is never cut.
    // No text and no tool tip are set, so the picture is all the button has to show.
    auto* b = new QToolButton(&w);
    QPixmap picture(20, 20);
    picture.fill(QColor(0x00, 0x69, 0x5C));
    b->setIcon(QIcon(picture));
    b->setIconSize(QSize(20, 20));
    b->setGeometry(20, 20, 28, 28);
    return b;
}

// Paints its current text cut with "…" where the field is too narrow for it.
class ElidingCombo final : public QComboBox {
public:
    using QComboBox::QComboBox;

protected:
    // Replaces the whole painting of the base class, so both parts have to be drawn here: first
    // the frame and arrow, then the label over them. Nothing else of the box changes, so
    // currentText() still returns the full name while the screen shows a shortened one.
    void paintEvent(QPaintEvent*) override {
        QStylePainter painter(this);
        QStyleOptionComboBox opt;
        initStyleOption(&opt);
        painter.drawComplexControl(QStyle::CC_ComboBox, opt);
        // The width to fit is the style's edit field, without the arrow and the frame. Eliding to
        // the full width of the box would leave text that the label control slices again.
        const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
        // elidedText returns the text unchanged when it fits, so "None" would be drawn whole. For
        // the 90 px box of sample_combo the longer "XAUUSD_demo_ticks" ends in an ellipsis. Only
        // the option's copy of the text is changed.
        opt.currentText = fontMetrics().elidedText(opt.currentText, Qt::ElideRight, field.width());
        painter.drawControl(QStyle::CE_ComboBoxLabel, opt);
    }
};

// Paints a red "Close" button in each cell of its column, white on `fill`, as a table's row
// buttons are painted.
class ButtonCellDelegate final : public QStyledItemDelegate {
public:
    // The parent owns the delegate. This matters because a view does not take ownership of a
    // delegate set on it or on one of its columns.
    ButtonCellDelegate(const QColor& fill, QObject* parent) : QStyledItemDelegate(parent), _fill(fill) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // The base class draws the cell's ground and selection first, and the button goes over
        // them. In the reverse order the cell's own painting could cover the button.
        QStyledItemDelegate::paint(painter, option, index);
        // The view hands the same painter to one cell after another. Saving and restoring it keeps
        // this cell's white pen and bold font out of the cells painted after it.
        painter->save();
        // The face is 6 px narrower and 4 px lower than the cell, so a strip of the cell's own
        // ground stays visible around the fill and the button has an edge to be seen by.
        const QRect face = option.rect.adjusted(3, 2, -3, -2);
        painter->fillRect(face, _fill);
        QFont font = option.font;
        // A size in pixels keeps the text equally small at any screen resolution. At 11 px, bold
        // weight does not make it large text, so white on the fill has to reach the ratio asked of
        // plain text.
        font.setPixelSize(11);
        font.setBold(true);
        painter->setFont(font);
        painter->setPen(Qt::white);
        painter->drawText(face, Qt::AlignCenter, QStringLiteral("Close"));
        painter->restore();
    }

private:
    QColor _fill;
};

// A radio button (or check box) whose unchecked indicator is a white field with an edge of `edge`.
template <typename Button>
void indicator_of(QWidget& w, const char* edge) {
    // The style sheet's selector follows the template argument. Any type other than QRadioButton
    // is styled as a QCheckBox, so a third button type would need a branch of its own here.
    const QString kind = QString::fromLatin1(std::is_same_v<Button, QRadioButton> ? "QRadioButton" : "QCheckBox");
    auto* b = new Button(QStringLiteral("History and Statistics"), &w);
    // A style sheet's width excludes the border, so the indicator is 12 + 1 + 1 = 14 px across. A
    // radius of 7 px is half of that and gives a circle, while 3 px gives a square with rounded
    // corners. The inside stays white, so only the edge colour tells the cases apart.
    b->setStyleSheet(QStringLiteral("%1::indicator { width: 12px; height: 12px; border: 1px solid %2; "
                                    "border-radius: %3px; background: #ffffff; }")
                         .arg(kind, QString::fromLatin1(edge), kind == QLatin1String("QRadioButton") ? "7" : "3"));
    b->setGeometry(20, 20, 240, 24);
}

// The table's single item is left without text. The word "Close" exists only in what the delegate
// paints, so a check that read the model alone would find nothing in the cell.
void button_cells(QWidget& w, const QColor& fill) {
    auto* table = new QTableWidget(1, 1, &w);
    table->horizontalHeader()->hide();
    table->verticalHeader()->hide();
    table->setItem(0, 0, new QTableWidgetItem);
    // The table is the delegate's parent, so both go away together when the case's window is
    // destroyed.
    table->setItemDelegateForColumn(0, new ButtonCellDelegate(fill, table));
    table->setColumnWidth(0, 60);
    table->setRowHeight(0, 22);
    table->setGeometry(20, 20, 200, 60);
}

// The long name is added first and so becomes the current text, in a box of 90 px that cannot hold
// it. The same setup serves the plain box, which slices the text, and ElidingCombo, which shortens
// it; the painting is the one difference between the two cases.
void sample_combo(QComboBox* combo) {
    combo->addItems({QStringLiteral("XAUUSD_demo_ticks"), QStringLiteral("None")});
    combo->setGeometry(20, 20, 90, 24);
}

// A chart's price tag: a text item on a blue box in a graphics view.
void price_tag(QWidget& w, const QColor& text_colour) {
    // The scene gets the window as its parent because a QGraphicsView does not own its scene. Its
    // rectangle is 200 by 60, the size given to the view below, so with no frame and no scroll
    // bars one scene unit is one pixel and nothing is scrolled.
    auto* scene = new QGraphicsScene(0, 0, 200, 60, &w);
    // The box is added before the text. Items of equal z value are stacked in the order they were
    // added, so the text lies on the blue. White on this blue reaches about 2.6:1, the dark text
    // of the other case about 6.5:1.
    scene->addRect(40, 20, 80, 22, Qt::NoPen, QColor(0x4D, 0xA6, 0xFF));
    QGraphicsTextItem* text = scene->addText(QStringLiteral("2087.38"));
    text->setDefaultTextColor(text_colour);
    text->setPos(44, 20);
    auto* view = new QGraphicsView(scene, &w);
    view->setFrameShape(QFrame::NoFrame);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setGeometry(20, 20, 200, 60);
}

// A label at `y` on a tall page in a 100 px high scroll area at (20, 20), scrolled to its top.
QLabel* scrolled_label(QWidget& w, int y, const QString& text) {
    // The area is not set to resize its widget, so the page keeps its 280 by 400 px and runs on
    // below the 100 px view. What a case sees depends on y: a 24 px label at 40 is shown whole,
    // one at 90 shows its top 10 px.
    auto* area = new QScrollArea(&w);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setGeometry(20, 20, 300, 100);
    auto* page = new QWidget;
    page->resize(280, 400);
    auto* l = new QLabel(text, page);
    l->setGeometry(0, y, 260, 24);
    // The scroll area takes ownership of the page and moves it into its viewport. The label stays
    // a child of the page, so its geometry and its parentWidget() go on referring to the page.
    area->setWidget(page);
    return l;
}

// A caption of small bold capitals at (20, 20), as tall as its layout makes it and no taller;
// with room kept above its line for the marks when `room`.
QLabel* caption(QWidget& w, const QString& text, bool room) {
    // Takes the height from the size hint, so the caption has no slack above its letters. Capitals
    // that carry a circumflex and a tone mark, such as those in "VỐN GỐC", then rise past the top
    // unless room was kept for them.
    auto* l = new QLabel(text, &w);
    l->setStyleSheet(QStringLiteral("font-size: 10px; font-weight: 700;"));
    if (room) keep_marks_room(l);
    // Applies the style sheet now. Without it the size hint could be measured in the default font,
    // not in the 10 px bold the caption is drawn in, and the height would not be the one the case
    // is about. The room for the marks is asked for earlier so that it counts too.
    l->ensurePolished();
    l->setGeometry(20, 20, 200, l->sizeHint().height());
    return l;
}

// A group box whose title stands in its top margin, as the challenge information draws them.
void titled_group(QWidget& w, const QString& title, const QString& title_padding) {
    // The title's padding is the one thing the two cases vary: "0 7px" puts the letters at the
    // very top of the margin, "4px 7px 0 7px" keeps 4 px above them.
    auto* box = new QGroupBox(title, &w);
    box->setStyleSheet(QStringLiteral("QGroupBox { font-weight: 700; border: 1px solid #7a7a7a; margin-top: 14px; }"
                                      "QGroupBox::title { subcontrol-origin: margin; left: 16px; padding: %1; }")
                           .arg(title_padding));
    box->setGeometry(20, 20, 300, 80);
}

// The window with the ground of a dark theme; its fields keep the platform's white unless `themed`.
void dark_window(QWidget& w, bool themed = false) {
    // Takes away the sheet make_case_window has set. Its rule for QWidget gives every widget a
    // light ground and would win over the palette, so the dark colours below would not show.
    w.setStyleSheet(QString());
    // Starts from the window's own palette and changes only the roles named here. Base, which
    // fills text inputs and indicators, is left as it was unless themed is set; that leftover is
    // what the cases about the system's white are built on.
    QPalette dark = w.palette();
    dark.setColor(QPalette::Window, QColor(0x0F, 0x16, 0x1B));
    dark.setColor(QPalette::WindowText, QColor(0xB8, 0xC0, 0xCC));
    dark.setColor(QPalette::Text, QColor(0xB8, 0xC0, 0xCC));
    if (themed) dark.setColor(QPalette::Base, QColor(0x1A, 0x22, 0x29));
    w.setPalette(dark);
}

// Styles nothing itself, so the box takes whatever the window's palette or sheet gives it. The
// returned pointer lets a case put a sheet of its own on it.
QPlainTextEdit* note_box(QWidget& w) {
    auto* box = new QPlainTextEdit(&w);
    box->setGeometry(20, 20, 300, 80);
    return box;
}

// Two tabs on a ground of their own; `selected` styles the open one.
void two_tabs(QWidget& w, const QString& selected) {
    // The first page added becomes the current one, so "Positions" is the selected tab and
    // "History" the one it is compared with. The rules for the selected tab are joined after the
    // common rule; giving the same #1A2229 there leaves the two tabs alike.
    auto* tabs = new QTabWidget(&w);
    tabs->setStyleSheet(QStringLiteral("QTabBar::tab { background: #1A2229; color: #B8C0CC; padding: 3px 8px; }") +
                        selected);
    tabs->addTab(new QWidget, QStringLiteral("Positions"));
    tabs->addTab(new QWidget, QStringLiteral("History"));
    tabs->setGeometry(20, 20, 300, 100);
}

// A choice among the toolbar's buttons (a timeframe), in the holder the window check knows them by,
// checkable, on the cases' ground; `unchecked_looks` are its rules under the pointer and pressed.
// Checked, it is the accent with white words, darker under the pointer and darker still pressed.
void timeframe_choice(QWidget& w, const char* unchecked_looks) {
    // The button starts unchecked, so the rules passed in describe the look that the findings call
    // "(unchecked)". The checked looks are fixed and change at each step, from #2962ff to #1e4fd8
    // to #173fb0, so they add no finding of their own.
    auto* holder = new QWidget(&w);
    holder->setObjectName(QStringLiteral("timeframeButtons"));
    holder->setGeometry(20, 20, 60, 30);
    auto* b = new QPushButton(QStringLiteral("M5"), holder);
    b->setCheckable(true);
    b->setGeometry(0, 0, 44, 26);
    // The rules under the pointer and pressed are joined between the resting look and the checked
    // ones. A selector such as :checked:hover is more specific than :hover, so a checked button
    // keeps its blue whatever the case passes for the unchecked one.
    b->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: 1px solid #808080; color: #101010; } ") +
                     QString::fromLatin1(unchecked_looks) +
                     QStringLiteral(" QPushButton:checked { background: #2962ff; color: white; }"
                                    " QPushButton:checked:hover { background: #1e4fd8; }"
                                    " QPushButton:checked:pressed { background: #173fb0; }"));
}

// A chart-type choice: a tool button showing only its picture (a blue square), checkable, in the
// holder the window check knows it by; checked, on a white ground that greys under the pointer.
void chart_type_choice(QWidget& w, const char* unchecked_looks) {
    // Differs from the timeframe choice in having no words: the check has to judge the icon
    // against the fill, and names the button in its finding by the tool tip "Line chart".
    auto* holder = new QWidget(&w);
    holder->setObjectName(QStringLiteral("chartTypeButtons"));
    holder->setGeometry(20, 20, 40, 36);
    auto* b = new QToolButton(holder);
    QPixmap picture(20, 20);
    picture.fill(QColor(0x29, 0x62, 0xFF));
    b->setIcon(QIcon(picture));
    b->setIconSize(QSize(20, 20));
    b->setToolTip(QStringLiteral("Line chart"));
    b->setCheckable(true);
    b->setGeometry(0, 0, 30, 30);
    // The icon stays the same blue in every state, so what changes its legibility is the fill
    // behind it. On #2a2e39 the blue reaches about 2.8:1 and on #343a48 about 2.3:1, while on
    // white it has about 4.9:1.
    b->setStyleSheet(QStringLiteral("QToolButton { background: transparent; border: 1px solid #808080; } ") +
                     QString::fromLatin1(unchecked_looks) +
                     QStringLiteral(" QToolButton:checked { background: #f8f8f8; border: 1px solid #2962ff; }"
                                    " QToolButton:checked:hover { background: #e0e0e0; }"
                                    " QToolButton:checked:pressed { background: #d0d0d0; }"));
}

// Rows often come in pairs, one with the fault and one made right, so a check that reports too
// much fails as surely as one that reports too little. The builders are lambdas because the table
// is filled before main() runs, when no widget may be made yet.
const Case CASES[] = {
    {"a timeframe choice whose words vanish under the pointer", "en",
     [](QWidget& w) {
         // The words are #101010. On #2a2e39 they reach about 1.4:1 and on #202020 about 1.2:1, so
         // both states are named in the one finding. The fills differ from each other and from
         // rest, so no finding about an unchanged look is added.
         timeframe_choice(w, "QPushButton:hover { background: #2a2e39; } QPushButton:pressed { background: #202020; }");
     },
     "button \"M5\" (unchecked) has words that do not read (under the pointer, pressed)"},
    {"a timeframe choice that does not change under the pointer", "en",
     [](QWidget& w) { timeframe_choice(w, "QPushButton:pressed { background: #c0c0c0; }"); },
     "button \"M5\" (unchecked) looks under the pointer as at rest"},
    {"a timeframe choice pressed as it looks under the pointer", "en",
     [](QWidget& w) { timeframe_choice(w, "QPushButton:hover { background: #d8d8d8; }"); },
     "button \"M5\" (unchecked) looks pressed as under the pointer"},
    {"a timeframe choice that changes and reads in each look", "en",
     [](QWidget& w) {
         // Three fills that differ: the ground at rest, #d8d8d8 under the pointer and #c0c0c0
         // pressed. The near-black words read on all of them, so the row proves that the faults of
         // the rows above come from the rules they change.
         timeframe_choice(w, "QPushButton:hover { background: #d8d8d8; } QPushButton:pressed { background: #c0c0c0; }");
     },
     ""},
    {"a chart-type choice whose icon fades under the pointer", "en",
     [](QWidget& w) {
         chart_type_choice(w, "QToolButton:hover { background: #2a2e39; } QToolButton:pressed { background: #343a48; }");
     },
     "button \"Line chart\" (unchecked) has an icon that does not read (under the pointer, pressed)"},
    {"a chart-type choice whose icon reads in each look", "en",
     [](QWidget& w) {
         chart_type_choice(w, "QToolButton:hover { background: #ffffff; } QToolButton:pressed { background: #e4e4e4; }");
     },
     ""},
    {"fitting label", "vi", [](QWidget& w) { label(w, QStringLiteral("Chiến lược:"), 200); }, ""},
    {"label cut", "vi", [](QWidget& w) { label(w, QStringLiteral("PLEASE WAIT..."), 40); }, "text \"PLEASE WAIT...\" is cut"},
    {"rich label cut", "en",
     [](QWidget& w) { label(w, QStringLiteral("<b>Balance</b> of the account"), 60); }, "text \"Balance of the account\" is cut"},
    {"wrapped label cut at the bottom", "en",
     [](QWidget& w) {
         // Wrapping turns the text into several lines at 120 px, but the label stays 24 px high,
         // about one line. The width is no longer what cuts it, so the check has to compare
         // heights.
         QLabel* l = label(w, QStringLiteral("A long description that needs three or four lines at this width"), 120);
         l->setWordWrap(true);
     },
     "text \"A long description"},
    {"button cut by its padding", "en",
     [](QWidget& w) {
         // The padding takes 6 px from each side of the 60 px button, which leaves at most 48 px
         // for the bold words. Comparing the text with the button's full width would miss the cut.
         auto* b = new QPushButton(QStringLiteral("Trailing SL"), &w);
         b->setStyleSheet(QStringLiteral("padding: 0 6px; font: bold 11px;"));
         b->setGeometry(20, 20, 60, 18);
     },
     "text \"Trailing SL\" is cut"},
    {"check box cut", "en",
     [](QWidget& w) {
         auto* c = new QCheckBox(QStringLiteral("Show the trade history on the chart"), &w);
         c->setGeometry(20, 20, 120, 24);
     },
     "text \"Show the trade history"},
    {"tab cut", "en",
     [](QWidget& w) {
         auto* tabs = new QTabWidget(&w);
         // With an elide mode set, the tab bar may shorten a tab's text to fit the 70 px. The
         // tab's stored text stays "Trade history", and it is this text the finding names.
         tabs->tabBar()->setElideMode(Qt::ElideRight);
         tabs->addTab(new QWidget, QStringLiteral("Trade history"));
         tabs->setGeometry(20, 20, 70, 80);
     },
     "tab \"Trade history\""},
    {"header cut", "en",
     [](QWidget& w) {
         auto* table = new QTableWidget(1, 2, &w);
         table->setHorizontalHeaderLabels({QStringLiteral("Open time of the trade"), QStringLiteral("P/L")});
         // Only the first section is narrowed to 40 px. "P/L" keeps the default width and fits, so
         // the case gives a single finding.
         table->horizontalHeader()->resizeSection(0, 40);
         table->setGeometry(20, 20, 300, 90);
     },
     "header \"Open time of the trade\" is cut"},
    {"group title cut", "en",
     [](QWidget& w) {
         auto* box = new QGroupBox(QStringLiteral("Trading configuration"), &w);
         box->setGeometry(20, 20, 60, 60);
     },
     "title \"Trading configuration\" is cut"},
    {"a caption no taller than its line", "vi", [](QWidget& w) { caption(w, QStringLiteral("VỐN GỐC"), false); },
     "the marks over the letters of \"VỐN GỐC\" are cut at its top"},
    {"a caption keeping room above its line for the marks", "vi",
     [](QWidget& w) { caption(w, QStringLiteral("VỐN GỐC"), true); }, ""},
    {"a caption whose own marks fit is read with the highest", "vi",
     [](QWidget& w) { caption(w, QStringLiteral("GIAO DỊCH"), false); },
     "the marks over the letters of \"GIAO DỊCH\" are cut at its top: \"Ỗ Ậ Ẫ Ữ Ỷ\" rises"},
    {"words in small letters whose marks fit in the line", "vi",
     [](QWidget& w) { caption(w, QStringLiteral("Lợi nhuận"), false); }, ""},
    {"a group title at the top of its box", "vi",
     [](QWidget& w) { titled_group(w, QStringLiteral("QUY TẮC THỬ THÁCH"), QStringLiteral("0 7px")); },
     "the marks over the letters of \"QUY TẮC THỬ THÁCH\" are cut at its top"},
    {"a group title with room above it", "vi",
     [](QWidget& w) { titled_group(w, QStringLiteral("QUY TẮC THỬ THÁCH"), QStringLiteral("4px 7px 0 7px")); }, ""},
    {"widget outside its window", "vi",
     [](QWidget& w) {
         // make_case_window has already made the window 360 px wide, so the button starts at 330
         // and ends at 410, 50 px past the right edge. This is a case that needs the size set
         // before the builder runs.
         auto* b = new QPushButton(QStringLiteral("OK"), &w);
         b->setGeometry(w.width() - 30, 20, 80, 28);
     },
     "lies partly outside its window"},
    {"low contrast text", "vi",
     [](QWidget& w) { label(w, QStringLiteral("Chưa có bản ghi nào"), 200, QStringLiteral("color: #c8c8c8;")); },
     "text \"Chưa có bản ghi nào\" contrast"},
    {"small bold text needs the ratio of plain text", "vi",
     [](QWidget& w) { label(w, QStringLiteral("Vốn gốc"), 200, QStringLiteral("color: #8a8a8a; font-weight: 700;")); },
     "text \"Vốn gốc\" contrast"},
    {"large bold text passes at 3:1", "vi",
     [](QWidget& w) {
         // Grey #8a8a8a on the #f0f0f0 ground has a ratio of about 3.03. That is too little for
         // text of plain size, as in the case before, but enough for bold text of 19 px, which
         // counts as large. The height is raised to 30 px so that the larger line is not cut as
         // well.
         label(w, QStringLiteral("Vốn gốc"), 200, QStringLiteral("color: #8a8a8a; font-weight: 700; font-size: 19px;"))
             ->setFixedHeight(30);
     },
     ""},
    {"text the colour of its ground", "vi",
     [](QWidget& w) { label(w, QStringLiteral("SỐ DƯ"), 200, QStringLiteral("color: #f0f0f0;")); },
     "text \"SỐ DƯ\" is not drawn"},
    {"icon-only button fading into its ground", "vi",
     [](QWidget& w) {
         // The icon comes from the application's style, not from a picture made here, so its
         // colour is the toolkit's choice. The case darkens the ground to #4a4a4a until the icon
         // no longer stands out.
         auto* b = new QToolButton(&w);
         b->setIcon(QApplication::style()->standardIcon(QStyle::SP_MediaPlay));
         b->setIconSize(QSize(20, 20));
         b->setStyleSheet(QStringLiteral("background: #4a4a4a; border: none;"));
         b->setGeometry(20, 20, 40, 28);
         // Gives the palette's Button role the same grey as the style sheet's fill, so the ground
         // is the same whether it is taken from the sheet or from the palette.
         QPalette dark = b->palette();
         dark.setColor(QPalette::Button, QColor(0x4a, 0x4a, 0x4a));
         b->setPalette(dark);
     },
     "icon contrast"},
    {"Vietnamese in English", "en", [](QWidget& w) { label(w, QStringLiteral("Số ngày"), 200); },
     "Vietnamese text in English: \"Số ngày\""},
    {"a file name is the user's own", "en",
     [](QWidget& w) { label(w, QStringLiteral("Loaded /data/giá_vàng.parquet"), 300); }, ""},
    {"Qt's English in Vietnamese", "vi",
     [](QWidget& w) {
         // The button's text is supplied by Qt, not by the program, and stays English without a
         // translator for Qt's own texts. The word alone is no fault; it becomes one because the
         // window is checked as Vietnamese.
         auto* box = new QDialogButtonBox(QDialogButtonBox::Cancel, &w);
         box->setGeometry(20, 20, 200, 40);
     },
     "Qt's untranslated English in Vietnamese: \"Cancel\""},
    {"a window without the program's icon", "vi",
     [](QWidget& w) {
         auto* sub = new QMdiArea(&w);
         sub->setGeometry(10, 10, 300, 110);
         QMdiSubWindow* chart = sub->addSubWindow(new QWidget);
         chart->setWindowTitle(QStringLiteral("XAUUSD"));
         // Sets an empty icon on the sub-window itself. The case window has had an icon since
         // make_case_window, so the finding can only come from the window inside the MDI area.
         chart->setWindowIcon(QIcon());
         chart->show();
     },
     "shows the toolkit's default window icon"},
    {"emoji drawn as outlines", "vi",
     [](QWidget& w) {
         // The family is named both in the style sheet and in the QFont set next. The case needs
         // the Symbola font to be installed, as Qt puts another family in place of one it cannot
         // find, and that one may draw the emoji differently.
         QLabel* l = label(w, QString::fromUtf8("😐"), 60, QStringLiteral("font-family: Symbola; font-size: 18px;"));
         l->setFont(QFont(QStringLiteral("Symbola"), 14));
     },
     "emoji in"},
    {"emoji in colour", "vi",
     [](QWidget& w) { label(w, QString::fromUtf8("😐"), 60)->setFont(QFont(QStringLiteral("Noto Color Emoji"), 14)); }, ""},
    {"a colour emoji whose colours lie between its text and ground", "vi",
     [](QWidget& w) {
         // The family list lets the letters come from one font and the emoji from the other. The
         // letters reach about 4.8:1 on their ground, but the blue disc has shades between the two
         // colours; counting those pixels as text would report a contrast fault that is not there.
         QFont font(QStringLiteral("DejaVu Sans"), 11, QFont::Bold);
         font.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Color Emoji")});
         label(w, QString::fromUtf8("🔵 BÌNH THƯỜNG"), 200, QStringLiteral("background: #DDEBFF; color: #1D5FD0;"))
             ->setFont(font);
     },
     ""},
    {"text beside a colour emoji, measured by its own letters", "vi",
     [](QWidget& w) {
         // The letters #0A2540 have about 6.8:1 on #60B0FF. The cross is drawn in the emoji font's
         // own colours, which the text colour does not govern, so the measure has to come from the
         // letters.
         QFont font(QStringLiteral("DejaVu Sans"), 11);
         font.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Color Emoji")});
         label(w, QString::fromUtf8("❌ Xóa Rule"), 200, QStringLiteral("background: #60B0FF; color: #0A2540;"))
             ->setFont(font);
     },
     ""},
    {"a label a scroll area shows only the top strip of", "vi",
     [](QWidget& w) {
         // The label begins at 90 and is then stretched to 60 px, so it runs to 150 while the view
         // ends at 100. Its line is centred and lies below the fold: the 10 px on view hold no
         // words, and missing words there must not be taken for text that is not drawn.
         QLabel* l = scrolled_label(w, 90, QStringLiteral("Chưa có dữ liệu ngày nào."));
         l->setMinimumHeight(60);
         l->setAlignment(Qt::AlignCenter);
     },
     ""},
    {"a group whose title lies at a scroll area's fold", "en",
     [](QWidget& w) {
         // The empty label is used only to reach the page inside the scroll area through its
         // parent. The group is then placed at 96, so 4 px of it are in view and its title is cut
         // by the scrolling, not by its box.
         QLabel* l = scrolled_label(w, 0, QString());
         auto* box = new QGroupBox(QStringLiteral("UNLOCKING SOON"), l->parentWidget());
         box->setGeometry(0, 96, 260, 80);
     },
     ""},
    {"faint text a scroll area shows whole", "vi",
     [](QWidget& w) { scrolled_label(w, 40, QStringLiteral("Chưa có bản ghi nào"))->setStyleSheet(QStringLiteral("color: #c8c8c8;")); },
     "text \"Chưa có bản ghi nào\" contrast"},
    {"an emoji the interface font draws in black", "vi",
     [](QWidget& w) { label(w, QString::fromUtf8("⚠️ Tin tức"), 200); }, "emoji in"},
    {"the same emoji drawn by the program's style", "vi",
     [](QWidget& w) { label(w, QString::fromUtf8("⚠️ Tin tức"), 200)->setStyle(colour_emoji_style()); }, ""},
    {"an emoji the colour font draws grey", "vi", [](QWidget& w) { label(w, QString::fromUtf8("🛡️ Chạm SL"), 200); }, ""},
    {"a warning sign written as text", "vi", [](QWidget& w) { label(w, QString::fromUtf8("⚠ Lỗi"), 200); }, ""},
    {"an emoji in black in a combo box's closed popup", "vi", [](QWidget& w) { journal_combo(w); },
     "emoji in \"😐 Bình thản\" are drawn without colour in the popup"},
    {"the same popup drawn by the program's style", "vi",
     [](QWidget& w) { journal_combo(w)->setStyle(colour_emoji_style()); }, ""},
    {"a note box in the system's white in a dark window", "vi", [](QWidget& w) {
         // With the dark palette in place and Base untouched, the note box keeps a white field on
         // a dark window. The white note box in a light window, further down, shows that the
         // colour alone is not the fault.
         dark_window(w);
         note_box(w);
     },
     "text input painted in the system's white"},
    {"a check box in the system's white in a dark window", "en",
     [](QWidget& w) {
         dark_window(w);
         auto* c = new QCheckBox(QStringLiteral("Trailing stop"), &w);
         c->setGeometry(20, 20, 200, 24);
     },
     "check box painted in the system's white"},
    {"a note box and check box the theme reaches in a dark window", "en",
     [](QWidget& w) {
         // The palette's Base is dark here, and both widgets also get a sheet that gives them a
         // dark fill and a visible edge. The note box ends at 100 and the check box starts at 104,
         // so neither covers the other.
         dark_window(w, true);
         note_box(w)->setStyleSheet(QStringLiteral("QPlainTextEdit { background: #1a2229; border: 1px solid #8a96a3; }"));
         auto* c = new QCheckBox(QStringLiteral("Trailing stop"), &w);
         c->setStyleSheet(QStringLiteral("QCheckBox { color: #b8c0cc; } QCheckBox::indicator { width: 12px; height: 12px; "
                                         "border: 1px solid #8a96a3; background: #1a2229; }"));
         c->setGeometry(20, 104, 200, 24);
     },
     ""},
    {"a white note box in a light window", "vi", [](QWidget& w) {
         note_box(w)->setStyleSheet(QStringLiteral("background: white; border: 1px solid #7a7a7a;"));
     },
     ""},
    {"a selected tab drawn like the others", "en",
     [](QWidget& w) { two_tabs(w, QStringLiteral("QTabBar::tab:selected { background: #1A2229; }")); },
     "selected tab \"Positions\" is drawn like an unselected one"},
    {"a selected tab with an underline", "en",
     [](QWidget& w) { two_tabs(w, QStringLiteral("QTabBar::tab:selected { border-bottom: 2px solid #B8C0CC; }")); }, ""},
    {"a selected tab on a ground of its own", "en",
     [](QWidget& w) { two_tabs(w, QStringLiteral("QTabBar::tab:selected { background: #2A343D; }")); }, ""},
    {"an icon-only button whose picture is missing", "vi",
     [](QWidget& w) {
         auto* b = new QToolButton(&w);
         // A pixmap loaded from a path that does not exist is null, and an icon made from it has
         // nothing to draw. The button has no text either, so it comes up blank; the tool tip is
         // set and does not count as something shown.
         b->setIcon(QIcon(QPixmap(QStringLiteral("/nowhere/icon1.png"))));
         b->setIconSize(QSize(20, 20));
         b->setToolTip(QStringLiteral("Biểu đồ nến"));
         b->setGeometry(20, 20, 28, 28);
     },
     "icon-only button shows no icon"},
    {"an icon-only button with its picture", "vi", [](QWidget& w) { picture_button(w); }, ""},
    {"a button the colour of its ground", "vi",
     [](QWidget& w) { button(w, QStringLiteral("Hủy"), QStringLiteral("background: #f0f0f0; border: none;")); },
     "button \"Hủy\" does not stand out"},
    {"a button on its ground's colour with a border", "vi",
     [](QWidget& w) {
         // Same fill as the ground, as in the case above, but with an edge of #7a7a7a at about
         // 3.8:1 against it. The border alone is enough to make the button a shape.
         button(w, QStringLiteral("Hủy"), QStringLiteral("background: #f0f0f0; border: 1px solid #7a7a7a;"));
     },
     ""},
    {"a button the colour of its ground below a list scrolled past its view", "vi",
     [](QWidget& w) {
         // The list's content runs on below its view, behind the button: the button's ground is
         // what the window shows there.
         auto* list = new QScrollArea(&w);
         // The list is shown from y 10 to 50, yet its content is 400 px tall. By plain geometry it
         // would reach behind the button at y 90, although it is clipped there.
         list->setGeometry(20, 10, 320, 40);
         list->setStyleSheet(QStringLiteral("border: none;"));
         auto* content = new QWidget;
         content->setFixedSize(300, 400);
         list->setWidget(content);
         button(w, QStringLiteral("Hủy"), QStringLiteral("background: #f0f0f0; border: none;"))->move(20, 90);
     },
     "button \"Hủy\" does not stand out"},
    {"a button with a fill of its own and no border", "vi",
     [](QWidget& w) { button(w, QStringLiteral("Hủy"), QStringLiteral("background: #b0b8c0; border: none;")); }, ""},
    {"an icon-only tool button on its ground's colour", "vi",
     [](QWidget& w) { picture_button(w)->setStyleSheet(QStringLiteral("background: #f0f0f0; border: none;")); }, ""},
    {"a combo box that slices its text", "en",
     [](QWidget& w) { sample_combo(new QComboBox(&w)); }, "text \"XAUUSD_demo_ticks\" is cut"},
    {"a combo box that cuts its text with an ellipsis", "en", [](QWidget& w) { sample_combo(new ElidingCombo(&w)); }, ""},
    {"a painted price tag whose text does not read", "en", [](QWidget& w) { price_tag(w, QColor(Qt::white)); },
     "painted text \"2087.38\" contrast"},
    {"a painted price tag in dark text", "en", [](QWidget& w) { price_tag(w, QColor(0x10, 0x20, 0x30)); }, ""},
    {"a button a table's delegate paints, whose text does not read", "en",
     [](QWidget& w) { button_cells(w, QColor(0xe7, 0x4c, 0x3c)); }, "cell (0, 0) painted text \"Close\" contrast"},
    {"the same button on a darker red", "en", [](QWidget& w) { button_cells(w, QColor(0xc0, 0x39, 0x2b)); }, ""},
    {"a label with a buddy, as wide as its text drawn with the mark as an underline", "vi",
     [](QWidget& w) { buddy_label(w, true); }, ""},
    {"the same label without a buddy, which draws the mark", "vi", [](QWidget& w) { buddy_label(w, false); },
     "text \"Xanh &dương:\" is cut"},
    {"a radio button whose circle fades into its ground", "en",
     [](QWidget& w) { indicator_of<QRadioButton>(w, "#d0d0d0"); }, "radio button indicator"},
    {"a radio button whose circle reads", "en", [](QWidget& w) { indicator_of<QRadioButton>(w, "#505050"); }, ""},
    {"a check box whose box fades into its ground", "en",
     [](QWidget& w) { indicator_of<QCheckBox>(w, "#d0d0d0"); }, "check box indicator"},
    {"a check box whose box reads", "en", [](QWidget& w) { indicator_of<QCheckBox>(w, "#606060"); }, ""},
    {"a single & before a space", "vi",
     [](QWidget& w) {
         // In a button's text Qt reads a single & as a mnemonic mark and does not draw it; a
         // literal one has to be written as &&. The button is wide enough for the whole text, so
         // nothing is cut and the & is the only finding.
         auto* b = new QPushButton(QStringLiteral("Phiên bản & cập nhật"), &w);
         b->setGeometry(20, 20, 260, 28);
     },
     "a single & in"},
};

// A case's window: its icon, the cases' style and its size.
void make_case_window(QWidget& window) {
    // Any filled picture will do as the icon. Without one each case would also report the
    // toolkit's default window icon, and the demand for exactly one finding would fail.
    QPixmap logo(16, 16);
    logo.fill(Qt::darkCyan);
    window.setWindowIcon(QIcon(logo));
    // Set before the builder runs, so that a builder can clear it or let its widgets' own sheets
    // override it. The size set next holds widgets placed at (20, 20) with room around them.
    window.setStyleSheet(CASE_STYLE);
    window.resize(360, 140);
}

// The case built on a shown `Window` (a plain window, or a dialog for a dialog's own checks) and
// checked: exactly the one finding it was made with, or none.
template <typename Window>
void expect_the_cases_finding(const Case& c) {
    // The window lives on the stack and owns what the builder puts on it, so a case leaves no
    // widget behind for the next. The type is a parameter because the answers' looks are checked
    // on a QDialog, with its default button and focus handling.
    Window window;
    make_case_window(window);
    c.build(window);
    window.show();
    // Lets the pending show, layout and paint events run, so that the check reads final sizes and
    // colours and not those from before the first layout.
    QApplication::processEvents();
    const std::vector<Finding> found = check_window(window, {QStringLiteral("case"), QStringLiteral("Mint Minimal"),
                                                             QString::fromLatin1(c.language), QStringLiteral("800x800")});
    QStringList lines;
    for (const Finding& f : found) lines << f.line();
    // A clean case must have no finding of any kind, not merely lack one it names. The collected
    // lines are printed on failure, so an unexpected finding can be read from the test's output.
    if (QString::fromLatin1(c.expected).isEmpty()) {
        EXPECT_TRUE(found.empty()) << lines.join('\n').toStdString();
        return;
    }
    const bool twice = !QString::fromLatin1(c.also).isEmpty();
    // An ASSERT, because the lines below index into the list: with a wrong count the function
    // returns before found[0] or found[1] is read. This is also why the function returns void, as
    // googletest's fatal assertions require.
    ASSERT_EQ(found.size(), twice ? 2u : 1u) << lines.join('\n').toStdString();
    EXPECT_TRUE(found[0].what.startsWith(QString::fromUtf8(c.expected))) << found[0].line().toStdString();
    if (twice) {
        EXPECT_TRUE(found[1].what.startsWith(QString::fromUtf8(c.also))) << found[1].line().toStdString();
    }
    // The finding must carry the window name and language it was given. Allow-list rules are
    // matched on these fields, so a finding that lost them could not be allowed or told apart.
    EXPECT_EQ(found[0].window, "case");
    EXPECT_EQ(found[0].language, QString::fromLatin1(c.language));
}

std::string case_name(const ::testing::TestParamInfo<Case>& info) {
    std::string name = info.param.name;
    // Works on the bytes, so "a single & before a space" becomes "a_single___before_a_space". The
    // cast to unsigned char is needed because isalnum is undefined for negative values, which a
    // plain char may hold for bytes outside ASCII.
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
}

// Each table has a fixture class of its own, so the suites keep separate names and can be filtered
// apart, while the checking itself is shared through expect_the_cases_finding.
class UiCheckCase : public ::testing::TestWithParam<Case> {};

TEST_P(UiCheckCase, FindsExactlyTheFaultItWasMadeWith) { expect_the_cases_finding<QWidget>(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Cases, UiCheckCase, ::testing::ValuesIn(CASES), case_name);

// ---- what a plain reading of a widget's text misses ----

// A line a widget of the program paints itself, in `colour`, as a table paints its "no records"
// line below its rows.
class PaintedLine final : public QWidget {
public:
    // The colour is the one thing that varies. The words are painted straight onto the widget and
    // stored in no property, so asking the widget for its text yields nothing and the check has to
    // learn what was painted.
    PaintedLine(const QColor& colour, QWidget* parent) : QWidget(parent), _colour(colour) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(_colour);
        painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("No records yet"));
    }

private:
    QColor _colour;
};

// A field with a placeholder in `colour` (drawn as the field's placeholder colour), on `hover`
// under the pointer.
QLineEdit* hinted_field(QWidget& w, const QColor& colour, const char* hover = "#ffffff") {
    // The field is left empty, since a placeholder is drawn only while there is no text. With the
    // default hover colour the ground is white in both states, so a case that passes no hover
    // varies the placeholder's colour alone.
    auto* field = new QLineEdit(&w);
    field->setPlaceholderText(QStringLiteral("Offset (min)"));
    field->setStyleSheet(QStringLiteral("QLineEdit { background: #ffffff; border: 1px solid #505050; } "
                                        "QLineEdit:hover { background: %1; }")
                             .arg(QLatin1String(hover)));
    field->setGeometry(20, 20, 200, 26);
    // After the style sheet has set the field's palette, as the program's placeholders are kept.
    field->ensurePolished();
    // Changes only the placeholder role of the palette the style sheet produced. On white #b0b0b0
    // gives about 2.2:1 and #606060 about 6.3:1; over a #b8b8b8 hover fill the same #606060 falls
    // to about 3.2:1, which is the case that fails only under the pointer.
    QPalette palette = field->palette();
    palette.setColor(QPalette::PlaceholderText, colour);
    field->setPalette(palette);
    return field;
}

// A list whose first row is a caption (no flags at all) in `colour`, over an entry.
void captioned_list(QWidget& w, const QColor& colour) {
    auto* list = new QListWidget(&w);
    list->setStyleSheet(QStringLiteral("background: #ffffff; border: 1px solid #505050;"));
    auto* caption_row = new QListWidgetItem(QStringLiteral("Sample files"), list);
    // Without any flag the row is neither enabled nor selectable, so it looks like a disabled
    // entry to a check that goes by flags. It is a heading the user has to read, and is held to
    // the contrast of text: #a0a0a0 on white gives about 2.6:1, #505050 about 8:1.
    caption_row->setFlags(Qt::NoItemFlags);
    caption_row->setForeground(colour);
    new QListWidgetItem(QStringLiteral("XAUUSD"), list);
    list->setGeometry(20, 20, 200, 80);
}

// A field on the window's ground with a border in `edge` (none: no border), in a holder that
// draws the shape when `held`.
void field_with_edge(QWidget& w, const char* edge, bool held = false) {
    // An empty string for edge means no border and a transparent fill, so edge must not be null.
    // When held is set, the field is placed inside the holder, and its position counts from the
    // holder's corner.
    QWidget* parent = &w;
    if (held) {
        auto* holder = new QFrame(&w);
        holder->setObjectName(QStringLiteral("holder"));
        // The selector names the holder, so the border and fill stay on it and are not passed on
        // to the field inside. The field is flat in its own right and relies on the holder to be
        // seen.
        holder->setStyleSheet(QStringLiteral("QFrame#holder { background: #dcdcdc; border: 1px solid #505050; }"));
        holder->setGeometry(20, 20, 210, 34);
        parent = holder;
    }
    auto* field = new QLineEdit(QStringLiteral("0.10"), parent);
    // The fill equals the window's ground, so the edge has to make the shape: #c8c8c8 reaches
    // about 1.5:1 against it and is reported, #808080 about 3.5:1 and passes.
    field->setStyleSheet(*edge ? QStringLiteral("background: #f0f0f0; border: 1px solid %1;").arg(QLatin1String(edge))
                               : QStringLiteral("background: transparent; border: none;"));
    // The holder is 210 by 34 and the field 200 by 26, so the offset of 5 and 4 leaves an even
    // margin and the holder's own border stays in view.
    field->setGeometry(held ? 5 : 20, held ? 4 : 20, 200, 26);
}

// A field whose text is all selected, in `selection` with words in `words`, on a white fill.
void selected_field(QWidget& w, const char* selection, const char* words) {
    auto* field = new QLineEdit(QStringLiteral("50.00"), &w);
    field->setStyleSheet(QStringLiteral("QLineEdit { background: #ffffff; color: #101010; border: 1px solid #505050; "
                                        "selection-background-color: %1; selection-color: %2; }")
                             .arg(QLatin1String(selection), QLatin1String(words)));
    field->setGeometry(20, 20, 200, 26);
    // Selects the whole text, so the selection's fill lies behind every letter. The cases judge
    // two pairs apart: the selection against the white field, where #e4e8ec has only about 1.2:1,
    // and the words against the selection, where #5a7ab0 on #1a4a9a has about 2:1.
    field->selectAll();
}

// Two check boxes: a live one in `live`, a disabled one in `disabled`.
void live_and_disabled_boxes(QWidget& w, const char* live, const char* disabled) {
    // The two boxes are compared with each other. On the #f0f0f0 ground a live #404040 has about
    // 9:1 and a disabled #000000 about 18:1, so the box that cannot be used draws the eye more;
    // swapped round to #101010 and #606060 the order is right.
    auto* on = new QCheckBox(QStringLiteral("Level training"), &w);
    on->setStyleSheet(QStringLiteral("color: %1;").arg(QLatin1String(live)));
    on->setGeometry(20, 20, 200, 24);
    auto* off = new QCheckBox(QStringLiteral("Funded challenge"), &w);
    // The colour stands in a :disabled rule and takes effect through setEnabled(false) below. With
    // the rule but no disabling, the box would show the ordinary text colour.
    off->setStyleSheet(QStringLiteral("QCheckBox:disabled { color: %1; }").arg(QLatin1String(disabled)));
    off->setEnabled(false);
    off->setGeometry(20, 60, 200, 24);
}

// Two fields with edges: a live one filled in `live`, a disabled one in `disabled`.
void live_and_disabled_fields(QWidget& w, const char* live, const char* disabled) {
    // Builds both fields alike but for the fill and the row, so a difference the check reports can
    // only come from these. The field is returned so that the second one can be disabled.
    const auto field = [&w](const char* fill, int y) {
        auto* f = new QLineEdit(QStringLiteral("5000"), &w);
        f->setStyleSheet(QStringLiteral("QLineEdit { background: %1; border: 1px solid #505050; }").arg(QLatin1String(fill)));
        f->setGeometry(20, y, 200, 26);
        return f;
    };
    field(live, 20);
    // Against the #f0f0f0 ground, a live field in the same colour has no fill of its own to be
    // seen by, and a disabled one in #a0a0a0 stands out at about 2.3:1. The edges are equal, so
    // the fill is what makes the disabled field the stronger.
    field(disabled, 70)->setEnabled(false);
}

// A label in `colour` in a frame faded to 0.6, as the replay controls rest over the chart.
void faded_label(QWidget& w, const char* colour) {
    auto* frame = new QFrame(&w);
    frame->setGeometry(20, 20, 220, 40);
    // The opacity acts on the frame and all it holds, while the label's own colour stays as set.
    // #404040 mixed at 0.6 with the #f0f0f0 ground is drawn near #868686, about 3.2:1; #a8a8a8
    // ends near #c5c5c5, about 1.5:1. Reading the colour from the style sheet would overstate
    // both.
    auto* effect = new QGraphicsOpacityEffect(frame);
    effect->setOpacity(0.6);
    frame->setGraphicsEffect(effect);
    auto* l = new QLabel(QStringLiteral("Speed:"), frame);
    l->setStyleSheet(QStringLiteral("color: %1;").arg(QLatin1String(colour)));
    l->setGeometry(10, 8, 120, 24);
}

// A swatch that names its colour, disabled as a preview, its words white on `fill`.
void named_swatch(QWidget& w, const char* fill) {
    auto* b = new QPushButton(QStringLiteral("Down candle"), &w);
    // The white is set without a state, so it holds for the disabled button too. On #ff0000 it has
    // a ratio of about 4.0, on #b00000 about 7.4. Being disabled does not excuse the text here,
    // because the name is what the swatch is there to show.
    b->setStyleSheet(QStringLiteral("background-color: %1; color: white; border: 1px solid #555;").arg(QLatin1String(fill)));
    b->setEnabled(false);
    b->setGeometry(20, 20, 140, 30);
}

// Run on a plain QWidget like the first table. Ratios near a limit, such as the faded words at
// about 3.2:1, leave little slack, so changing a colour or the ground in CASE_STYLE can turn a
// passing row into a failing one.
const Case READING_CASES[] = {
    {"a faint placeholder", "en", [](QWidget& w) { hinted_field(w, QColor(0xb0, 0xb0, 0xb0)); },
     "placeholder text \"Offset (min)\" contrast"},
    {"a placeholder that reads", "en", [](QWidget& w) { hinted_field(w, QColor(0x60, 0x60, 0x60)); }, ""},
    {"a placeholder that fades under the pointer", "en",
     [](QWidget& w) { hinted_field(w, QColor(0x60, 0x60, 0x60), "#b8b8b8"); },
     "placeholder under the pointer text \"Offset (min)\" contrast"},
    {"a placeholder that reads under the pointer too", "en",
     [](QWidget& w) { hinted_field(w, QColor(0x40, 0x40, 0x40), "#d8d8d8"); }, ""},
    {"a caption row in a faint grey", "en", [](QWidget& w) { captioned_list(w, QColor(0xa0, 0xa0, 0xa0)); },
     "cell (0, 0) text \"Sample files\" contrast"},
    {"a caption row that reads", "en", [](QWidget& w) { captioned_list(w, QColor(0x50, 0x50, 0x50)); }, ""},
    {"a rich text whose red words do not read", "en",
     [](QWidget& w) { label(w, QStringLiteral("Reason <span style='color:#f08080;'>*</span> required"), 200); },
     "words in #fff08080 of a rich text: text \"*\" contrast"},
    {"a rich text whose red words read", "en",
     [](QWidget& w) { label(w, QStringLiteral("Reason <span style='color:#b01010;'>*</span> required"), 200); }, ""},
    {"a line the program paints faintly", "en",
     [](QWidget& w) { (new PaintedLine(QColor(0xb8, 0xb8, 0xb8), &w))->setGeometry(20, 20, 200, 30); },
     "painted text \"No records yet\" contrast"},
    {"a line the program paints that reads", "en",
     [](QWidget& w) { (new PaintedLine(QColor(0x50, 0x50, 0x50), &w))->setGeometry(20, 20, 200, 30); }, ""},
    {"a field with no fill or edge of its own", "en", [](QWidget& w) { field_with_edge(w, ""); },
     "text input is no shape on its ground"},
    {"a field whose edge hardly shows", "en", [](QWidget& w) { field_with_edge(w, "#c8c8c8"); },
     "text input is no shape on its ground"},
    {"a field whose edge reads", "en", [](QWidget& w) { field_with_edge(w, "#808080"); }, ""},
    {"a flat field in a holder that is the shape", "en", [](QWidget& w) { field_with_edge(w, "", true); }, ""},
    {"a disabled check box in stronger words than a live one", "en",
     [](QWidget& w) { live_and_disabled_boxes(w, "#404040", "#000000"); }, "disabled check box \"Funded challenge\" reads"},
    {"a disabled check box drawn back", "en", [](QWidget& w) { live_and_disabled_boxes(w, "#101010", "#606060"); }, ""},
    {"a disabled field filled more strongly than a live one", "en",
     [](QWidget& w) { live_and_disabled_fields(w, "#f0f0f0", "#a0a0a0"); }, "disabled text input stands out more than a live field"},
    {"a disabled field in the live one's fill", "en", [](QWidget& w) { live_and_disabled_fields(w, "#f0f0f0", "#f0f0f0"); },
     ""},
    {"words in a faded frame under 3:1", "en", [](QWidget& w) { faded_label(w, "#a8a8a8"); }, "text \"Speed:\" contrast"},
    {"words in a faded frame at 3:1", "en", [](QWidget& w) { faded_label(w, "#404040"); }, ""},
    {"a disabled swatch whose white name does not read on its colour", "en",
     [](QWidget& w) { named_swatch(w, "#ff0000"); }, "text \"Down candle\" contrast"},
    {"a disabled swatch whose name reads", "en", [](QWidget& w) { named_swatch(w, "#b00000"); }, ""},
    {"a selection in the field's own colour", "en", [](QWidget& w) { selected_field(w, "#ffffff", "#101010"); },
     "selection of \"50.00\" is not drawn"},
    {"a selection in the field's own colour with its words in another", "en",
     [](QWidget& w) { selected_field(w, "#ffffff", "#c01010"); }, "selection of \"50.00\" has no fill of its own"},
    {"a selection hardly apart from its field", "en", [](QWidget& w) { selected_field(w, "#e4e8ec", "#101010"); },
     "selection of \"50.00\" contrast"},
    {"a selection whose words do not read on it", "en", [](QWidget& w) { selected_field(w, "#1a4a9a", "#5a7ab0"); },
     "selected text \"50.00\" contrast"},
    {"a selection that stands out with words that read", "en", [](QWidget& w) { selected_field(w, "#1a4a9a", "#ffffff"); },
     ""},
};

class UiCheckReading : public ::testing::TestWithParam<Case> {};

TEST_P(UiCheckReading, FindsExactlyTheFaultItWasMadeWith) { expect_the_cases_finding<QWidget>(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Reading, UiCheckReading, ::testing::ValuesIn(READING_CASES), case_name);

// The buttons a dialog answers with: in a dialog window, each built by the case.
constexpr int DIALOG_PX = widget_constants::DIALOG_BUTTON_HEIGHT_PX;
// Bare declarations without a selector, because they are used in three ways: given to
// dialog_button, which wraps them, placed inside a rule of a box's sheet, and made into
// CONFIRMING_SHEET below, which therefore has to be defined after this string.
const QString CONFIRMING = QStringLiteral("background: #2563eb; color: white; border: 1px solid #2563eb;");
// The same as a sheet of rules, to which a case adds the looks under the pointer and pressed.
const QString CONFIRMING_SHEET = QStringLiteral("QPushButton { ") + CONFIRMING + QStringLiteral(" }");
// A Cancel in a strong orange, as a warm theme draws its buttons.
const QString ORANGE_CANCEL = QStringLiteral("background: #e07f2e; color: black; border: 1px solid #e07f2e;");

// What every themed button does beside the look a case gives it (a case's own rules come after
// and win): with the focus it is framed, the frame alone showing it; under the pointer its edge
// turns grey and pressed a lighter grey, each reading on light and dark grounds alike.
const QString POINTER_AND_FOCUS = QStringLiteral(
    "QPushButton:focus { border: 2px solid #101010; outline: none; } "
    "QPushButton:hover { border-color: #808080; } QPushButton:pressed { border-color: #b0b0b0; } ");
// A theme's plain button.
const QString THEMED_BUTTON = QStringLiteral("background: #dcdcdc; color: #101010; border: 1px solid #a0a0a0;");

// A dialog's button in `style`: a look (declarations) or a sheet of rules; none is the theme's
// plain button. Either takes the themed looks above unless it says its own.
QPushButton* dialog_button(QWidget& w, const QString& text, int x, int height, const QString& style = {}) {
    // Takes x and the height from the case and fixes the rest. With a width of 110 px, buttons at
    // 20 and 140 stand 10 px apart and never overlap.
    auto* b = new QPushButton(text, &w);
    const QString look = style.isEmpty() ? THEMED_BUTTON : style;
    // A brace tells a full sheet from bare declarations, and the latter are wrapped into a rule.
    // The shared looks come first, so a case's :hover or :focus rule of equal weight wins by
    // order. A case's plain rule does not undo them: a selector with a state outranks one without.
    b->setStyleSheet(POINTER_AND_FOCUS + (look.contains(QLatin1Char('{'))
                                              ? look
                                              : QStringLiteral("QPushButton { ") + look + QStringLiteral(" }")));
    b->setGeometry(x, 80, 110, height);
    return b;
}

// A question's Yes and No in a button box, No its default in `default_look` (the case's plain
// button look when empty), Yes with the rules `yes_rules` added to the case's look.
void yes_no_question(QWidget& w, const QString& default_look, const char* yes_rules = "") {
    // The buttons and their texts are made by Qt's button box, which knows the roles of Yes and
    // No. The case relies on this to be recognised as a question, and not on the words.
    auto* box = new QDialogButtonBox(QDialogButtonBox::Yes | QDialogButtonBox::No, &w);
    box->setGeometry(20, 80, 280, DIALOG_PX + 4);
    // The box would give its buttons the style's own height. Fixing them at the dialogs' height
    // keeps the finding about small dialog buttons out of these cases.
    for (QAbstractButton* b : box->buttons()) b->setFixedHeight(DIALOG_PX);
    box->button(QDialogButtonBox::No)->setDefault(true);
    // FRAMED_DEFAULT sets the border and no fill, so the fills under the pointer and pressed still
    // come from the window's sheet. With CONFIRMING added, the fill differs from that of Yes, and
    // the two answers are drawn apart.
    if (!default_look.isEmpty()) box->button(QDialogButtonBox::No)->setStyleSheet(default_look);
    box->button(QDialogButtonBox::Yes)->setStyleSheet(QString::fromLatin1(yes_rules));
}

// A box's OK and Cancel at the dialogs' height, drawn by `rules` on the box; with `marked`, OK is marked
// as the button that confirms.
void answer_box(QWidget& w, const QString& rules, bool marked) {
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &w);
    box->setGeometry(20, 80, 280, DIALOG_PX + 4);
    for (QAbstractButton* b : box->buttons()) b->setFixedHeight(DIALOG_PX);
    // The mark goes on before the sheet is set. Qt matches a property selector such as
    // [dialogButton="confirm"] when it applies the sheet and does not look again when the property
    // changes later.
    if (marked) mark_dialog_button(box->button(QDialogButtonBox::Ok), DialogButtonRole::Confirm);
    // The case's rules lie between the plain button look and the looks under the pointer and
    // pressed. A case can thus restyle the resting, default and focused buttons, while the edge
    // still changes under the pointer and keeps that finding away.
    box->setStyleSheet(QStringLiteral("QPushButton { ") + THEMED_BUTTON + QStringLiteral(" } ") + rules +
                       QStringLiteral(" QPushButton:hover { border-color: #808080; } "
                                      "QPushButton:pressed { border-color: #b0b0b0; }"));
}

// The default answer's frame, in the case's text colour.
const QString FRAMED_DEFAULT = QStringLiteral("border: 2px solid #101010;");
// A dialog's own Cancel in a light grey, lighter under the pointer and darker pressed.
const QString PLAIN_CANCEL = QStringLiteral(
    "QPushButton { background: #dcdcdc; color: #101010; border: 1px solid #a0a0a0; } "
    "QPushButton:hover { background: #c4c4c4; } QPushButton:pressed { background: #a0a0a0; }");

// Run on a QDialog, since only there do buttons answer the dialog: one is the default, and the
// focus can move it. Where a row names states in brackets, they are those in which the fault
// shows, in the order at rest, under the pointer, pressed.
const Case DIALOG_CASES[] = {
    {"a Yes/No question drawn as the theme's buttons, its default framed", "en",
     [](QWidget& w) { yes_no_question(w, FRAMED_DEFAULT); }, ""},
    {"a Yes/No question whose default takes the confirming fill", "en",
     [](QWidget& w) { yes_no_question(w, CONFIRMING + QStringLiteral(" ") + FRAMED_DEFAULT); },
     "answers \"Yes\" and \"No\" of a Yes/No question are drawn apart"},
    {"a Yes/No question whose default shows no frame", "en", [](QWidget& w) { yes_no_question(w, {}); },
     "default answer \"No\" of a Yes/No question shows no frame"},
    {"a Yes/No question whose Yes fades under the pointer", "en",
     [](QWidget& w) { yes_no_question(w, FRAMED_DEFAULT, "QPushButton:hover { color: #c0c0c0; }"); },
     "answer \"Yes\" of a Yes/No question has words that do not read (under the pointer, pressed)"},
    {"a Yes/No question whose Yes is pressed dark under its dark words", "en",
     [](QWidget& w) { yes_no_question(w, FRAMED_DEFAULT, "QPushButton:pressed { background: #404040; }"); },
     "answer \"Yes\" of a Yes/No question has words that do not read (pressed)"},
    {"a confirm told from Cancel that does not stand apart from the theme's buttons", "en",
     [](QWidget& w) {
         // Light blue #6fa0f0 beside the plain #dcdcdc has a ratio of about 1.9. The two are
         // clearly different colours, so the finding is not that they look alike but that the
         // confirm stands out too little.
         dialog_button(w, QStringLiteral("OK"), 20, DIALOG_PX,
                       QStringLiteral("background: #6fa0f0; color: #101010; border: 1px solid #6fa0f0;"));
         dialog_button(w, QStringLiteral("Cancel"), 140, DIALOG_PX);
     },
     "confirming button \"OK\" does not stand apart from the theme's buttons"},
    {"a blue confirm beside an orange Cancel, told apart by hue", "en",
     [](QWidget& w) {
         // By lightness alone these two are about 1.8:1, even closer than the rejected light blue
         // of the case above. They pass because a strong blue and a strong orange are far apart in
         // hue, so the check must not rest on lightness only.
         dialog_button(w, QStringLiteral("OK"), 20, DIALOG_PX, CONFIRMING);
         dialog_button(w, QStringLiteral("Cancel"), 140, DIALOG_PX, ORANGE_CANCEL);
     },
     ""},
    {"a confirm less saturated than an orange Cancel", "en",
     [](QWidget& w) {
         // The navy is far darker than the orange but much greyer: its strongest and weakest
         // channels are 68 and 31, against 224 and 46. The button meant to be pressed is then the
         // duller of the two.
         dialog_button(w, QStringLiteral("OK"), 20, DIALOG_PX,
                       QStringLiteral("background: #1f2a44; color: white; border: 1px solid #1f2a44;"));
         dialog_button(w, QStringLiteral("Cancel"), 140, DIALOG_PX, ORANGE_CANCEL);
     },
     "confirming button \"OK\" is less saturated than the theme's buttons (at rest, under the pointer, pressed)"},
    {"a pale tint of a confirm on a light ground, far lighter than Cancel", "en",
     [](QWidget& w) {
         // The pale fill and the dark Cancel differ by about 10:1 in lightness, so contrast
         // between the buttons is ample. Against the light ground, though, the pale fill has only
         // about 1.2:1, and it is Cancel that draws the eye. Hence two findings, in this order.
         dialog_button(w, QStringLiteral("OK"), 20, DIALOG_PX, QStringLiteral("background: #d3e0fb; color: #303030;"));
         dialog_button(w, QStringLiteral("Cancel"), 140, DIALOG_PX,
                       QStringLiteral("background: #303030; color: white; border: 1px solid #a0a0a0;"));
     },
     "confirming button \"OK\" does not stand apart from the theme's buttons (at rest, under the pointer, pressed)",
     "confirming button \"OK\" is no shape on its ground (at rest, under the pointer, pressed)"},
    {"a pale tint of a confirm beside an orange Cancel, apart by lightness", "en",
     [](QWidget& w) {
         // Made before the buttons, because later siblings are stacked above earlier ones. The
         // frame covers y 40 to 160 and x 0 to 320, which takes in both buttons, so they are seen
         // on a dark ground while the window stays light.
         auto* ground = new QFrame(&w);
         ground->setStyleSheet(QStringLiteral("background: #202020;"));
         ground->setGeometry(0, 40, 320, 120);
         // The two fills are about 3:1 apart in lightness and the tint reads on its dark ground,
         // yet the row expects a finding: lightness does not make up for a confirm this pale
         // beside a strong orange.
         dialog_button(w, QStringLiteral("OK"), 20, DIALOG_PX,
                       QStringLiteral("background: #cbdafa; color: #202020; border: 1px solid #cbdafa;"));
         dialog_button(w, QStringLiteral("Cancel"), 140, DIALOG_PX,
                       QStringLiteral("background: #c15f15; color: black; border: 1px solid #a0a0a0;"));
     },
     "confirming button \"OK\" does not stand apart from the theme's buttons (at rest, under the pointer, pressed)"},
    {"a pale tint of a confirm beside an orange Cancel, on a dark ground", "en",
     [](QWidget& w) {
         auto* ground = new QFrame(&w);
         ground->setStyleSheet(QStringLiteral("background: #202020;"));
         ground->setGeometry(0, 40, 320, 120);
         dialog_button(w, QStringLiteral("OK"), 20, DIALOG_PX, QStringLiteral("background: #d3e0fb; color: #303030;"));
         dialog_button(w, QStringLiteral("Cancel"), 140, DIALOG_PX, ORANGE_CANCEL);
     },
     "confirming button \"OK\" does not stand apart from the theme's buttons (at rest, under the pointer, pressed)"},
    {"a confirm whose hover falls back to a fixed light blue", "en",
     [](QWidget& w) {
         // The finding names the pressed state too, though only :hover is changed. A button
         // pressed with the mouse is also under the pointer, and the shared :pressed rule sets
         // just the edge, so the light fill from :hover stays.
         dialog_button(w, QStringLiteral("OK"), 20, DIALOG_PX,
                       CONFIRMING_SHEET + QStringLiteral(" QPushButton:hover { background: #6fa0f0; color: #101010; }"));
         dialog_button(w, QStringLiteral("Cancel"), 140, DIALOG_PX);
     },
     "confirming button \"OK\" does not stand apart from the theme's buttons (under the pointer, pressed)"},
    {"a confirm whose words fade under the pointer", "en",
     [](QWidget& w) {
         // Only the words change: #5577cc on the blue #2563eb has about 1.2:1. As in the case
         // above, the colour given for :hover lasts while the button is pressed.
         dialog_button(w, QStringLiteral("OK"), 20, DIALOG_PX,
                       CONFIRMING_SHEET + QStringLiteral(" QPushButton:hover { color: #5577cc; }"));
         dialog_button(w, QStringLiteral("Cancel"), 140, DIALOG_PX);
     },
     "confirming button \"OK\" has words that do not read (under the pointer, pressed)"},
    {"a confirm pressed into a grey blue beside an orange Cancel", "en",
     [](QWidget& w) {
         // The :pressed rule comes after the sheet's resting look and sets just the fill, so the
         // finding is limited to that one state. At rest and under the pointer the button keeps
         // its strong blue.
         dialog_button(w, QStringLiteral("OK"), 20, DIALOG_PX,
                       CONFIRMING_SHEET + QStringLiteral(" QPushButton:pressed { background: #3a4a6a; }"));
         dialog_button(w, QStringLiteral("Cancel"), 140, DIALOG_PX, ORANGE_CANCEL);
     },
     "confirming button \"OK\" is less saturated than the theme's buttons (pressed)"},
    {"a notice's lone OK that does not change under the pointer", "en",
     [](QWidget& w) {
         // This setStyleSheet replaces the sheet dialog_button has put on, and the shared looks
         // with it. The rule names the hover state explicitly so that the window's own hover fill
         // cannot show through; the pressed fill differs, which leaves one finding.
         dialog_button(w, QStringLiteral("OK"), 20, DIALOG_PX)
             ->setStyleSheet(QStringLiteral("QPushButton, QPushButton:hover { background: #dcdcdc; } "
                                            "QPushButton:pressed { background: #b4b4b4; }"));
     },
     "button \"OK\" looks under the pointer as at rest"},
    {"a notice's lone OK that changes under the pointer and pressed", "en",
     [](QWidget& w) { dialog_button(w, QStringLiteral("OK"), 20, DIALOG_PX); }, ""},
    {"a box whose confirming look follows the focus", "en",
     [](QWidget& w) {
         // In a dialog a push button with autoDefault becomes the default when it takes the focus.
         // A look tied to :default therefore moves from OK to Cancel with the focus, which gives
         // both findings at once. OK is not marked here, so the check knows it without the mark.
         answer_box(w, QStringLiteral("QPushButton:default { ") + CONFIRMING + QStringLiteral(" } QPushButton:focus { outline: none; }"),
                    false);
     },
     "confirming button \"OK\" loses its look while \"Cancel\" holds the focus",
     "\"Cancel\" takes the confirming look while it holds the focus"},
    {"a box whose confirm keeps its look, a focused Cancel framed", "en",
     [](QWidget& w) {
         // Tied to the mark instead of the default state, the look stays on OK wherever the focus
         // goes. The :focus rule frames any focused button and drops the outline, so the frame is
         // the one sign of focus.
         answer_box(w, QStringLiteral("QPushButton[dialogButton=\"confirm\"] { ") + CONFIRMING +
                           QStringLiteral(" } QPushButton:focus { border: 2px solid #101010; outline: none; }"), true);
     },
     ""},
    {"a box whose focused Cancel shows no edge", "en",
     [](QWidget& w) {
         // The :focus rule is limited to the confirm, so Cancel gets neither a frame nor the
         // removal of the outline. It shows no change at its edge, and the toolkit's own focus
         // mark is still drawn inside: two findings for one omission.
         answer_box(w, QStringLiteral("QPushButton[dialogButton=\"confirm\"] { ") + CONFIRMING +
                           QStringLiteral(" } QPushButton[dialogButton=\"confirm\"]:focus { outline: none; }"), true);
     },
     "\"Cancel\" shows no edge while it holds the focus",
     "\"Cancel\" marks the focus inside its edge while it holds the focus"},
    {"a dialog's own Cancel, outside a box, that shows no edge while it holds the focus", "en",
     [](QWidget& w) {
         // The case's :focus rule repeats the resting border and, coming later, replaces the
         // shared 2 px frame. It does not mention the outline, so the shared outline: none stays
         // in force and no mark inside the edge is reported on top.
         dialog_button(w, QStringLiteral("OK"), 20, DIALOG_PX, CONFIRMING);
         dialog_button(w, QStringLiteral("Cancel"), 140, DIALOG_PX,
                       PLAIN_CANCEL + QStringLiteral(" QPushButton:focus { border: 1px solid #a0a0a0; }"));
     },
     "\"Cancel\" shows no edge while it holds the focus"},
    {"a dialog's own Cancel framed while it holds the focus", "en",
     [](QWidget& w) {
         // PLAIN_CANCEL holds rules for rest, pointer and pressed but none for the focus, so the 2
         // px frame from the shared looks applies. This is the counterpart of the case above, with
         // that one rule left out.
         dialog_button(w, QStringLiteral("OK"), 20, DIALOG_PX, CONFIRMING);
         dialog_button(w, QStringLiteral("Cancel"), 140, DIALOG_PX, PLAIN_CANCEL);
     },
     ""},
    {"a focused confirm and Cancel framed and marked again inside by the toolkit", "en",
     [](QWidget& w) {
         // The frame is there but the outline is not switched off, so the toolkit draws its own
         // focus mark inside it. The rule covers both buttons, hence one finding for OK and one
         // for Cancel.
         answer_box(w, QStringLiteral("QPushButton[dialogButton=\"confirm\"] { ") + CONFIRMING +
                           QStringLiteral(" } QPushButton:focus { border: 2px solid #101010; }"), true);
     },
     "\"OK\" marks the focus inside its edge while it holds the focus",
     "\"Cancel\" marks the focus inside its edge while it holds the focus"},
    {"a dialog's own confirm framed and marked again inside by the toolkit, its Cancel framed alone", "en",
     [](QWidget& w) {
         // Replacing the sheet drops the shared outline: none for this button alone. Its edge
         // rules under the pointer and pressed are written out again, since losing them would
         // bring further findings. Cancel keeps the shared looks and is not reported.
         dialog_button(w, QStringLiteral("OK"), 20, DIALOG_PX)
             ->setStyleSheet(QStringLiteral("QPushButton { background: #15803d; color: white; border: 1px solid #15803d; } "
                                            "QPushButton:focus { border: 2px solid #101010; } "
                                                               "QPushButton:hover { border-color: #808080; } "
                                                               "QPushButton:pressed { border-color: #b0b0b0; }"));
         dialog_button(w, QStringLiteral("Cancel"), 140, DIALOG_PX, PLAIN_CANCEL);
     },
     "\"OK\" marks the focus inside its edge while it holds the focus"},
    {"a Cancel pressed as it looks under the pointer", "en",
     [](QWidget& w) {
         // The added :pressed rule comes after the one in PLAIN_CANCEL and wins, giving the fill
         // #c4c4c4 and the edge #808080. Both are what the button already shows under the pointer,
         // so pressing it changes nothing on screen.
         dialog_button(w, QStringLiteral("OK"), 20, DIALOG_PX, CONFIRMING);
         dialog_button(w, QStringLiteral("Cancel"), 140, DIALOG_PX,
                       PLAIN_CANCEL + QStringLiteral(" QPushButton:pressed { background: #c4c4c4; border-color: #808080; }"));
     },
     "button \"Cancel\" looks pressed as under the pointer"},
    {"a confirm whose edge alone turns white under the pointer, on a light ground", "en",
     [](QWidget& w) {
         // The edge does change, from blue to white, but white against the #f0f0f0 ground has only
         // about 1.1:1. The check therefore has to ask whether a change can be seen, not whether a
         // pixel differs. The pressed fill is a darker blue and is no part of the fault.
         dialog_button(w, QStringLiteral("OK"), 20, DIALOG_PX,
                       CONFIRMING_SHEET + QStringLiteral(" QPushButton:hover { border-color: #ffffff; } "
                                                         "QPushButton:pressed { background: #1e40af; }"));
         dialog_button(w, QStringLiteral("Cancel"), 140, DIALOG_PX, PLAIN_CANCEL);
     },
     "button \"OK\" looks under the pointer as at rest"},
    {"a confirm and a cancel at the dialogs' height, told apart", "vi",
     [](QWidget& w) {
         dialog_button(w, QStringLiteral("OK"), 20, DIALOG_PX, CONFIRMING);
         dialog_button(w, QString::fromUtf8("Hủy"), 140, DIALOG_PX);
     },
     ""},
    {"a small OK", "vi",
     [](QWidget& w) {
         // Sixteen pixels stand for a button left at a toolbar's size, beside a Cancel at the
         // height the dialogs use. OK keeps its confirming look, so the height is the only thing
         // wrong.
         dialog_button(w, QStringLiteral("OK"), 20, 16, CONFIRMING);
         dialog_button(w, QString::fromUtf8("Hủy"), 140, DIALOG_PX);
     },
     "dialog button \"OK\" is 16 px tall"},
    {"an OK that looks like Cancel", "en",
     [](QWidget& w) {
         // Neither button is given a style, so both get THEMED_BUTTON and look the same in every
         // state.
         dialog_button(w, QStringLiteral("OK"), 20, DIALOG_PX);
         dialog_button(w, QStringLiteral("Cancel"), 140, DIALOG_PX);
     },
     "confirming button \"OK\" looks like \"Cancel\""},
    {"a marked confirm with pictographs that looks like Cancel", "vi",
     [](QWidget& w) {
         QPushButton* confirm = dialog_button(w, QString::fromUtf8("✅ Xác nhận"), 20, DIALOG_PX);
         // The label holds a pictograph and Vietnamese words, and the mark states the button's
         // role outright. Setting it after the sheet does no harm here, because the sheet has no
         // selector on that property.
         mark_dialog_button(confirm, DialogButtonRole::Confirm);
         confirm->setStyle(colour_emoji_style());
         // Both buttons use the style that draws emoji in colour. Without it the pictographs could
         // be reported as drawn without colour, and the row would have more than its one finding.
         dialog_button(w, QString::fromUtf8("🚫 Hủy"), 140, DIALOG_PX)->setStyle(colour_emoji_style());
     },
     "confirming button"},
    {"a small Close", "en", [](QWidget& w) { dialog_button(w, QStringLiteral("Close"), 20, 16); },
     "dialog button \"Close\" is 16 px tall"},
    {"a small button marked as the dialog's", "vi",
     [](QWidget& w) { mark_dialog_button(dialog_button(w, QString::fromUtf8("Làm mới"), 20, 16), DialogButtonRole::Other); },
     "dialog button \"Làm mới\" is 16 px tall"},
    {"a dialog's tool keeps its own height", "vi",
     [](QWidget& w) { dialog_button(w, QString::fromUtf8("Chọn màu"), 20, 16); }, ""},
    {"a confirm not yet pressable may look like Cancel", "en",
     [](QWidget& w) {
         // Disabled, the confirm wears the plain look on purpose and is not held to stand apart.
         // The same two buttons with the confirm enabled are the fault in "an OK that looks like
         // Cancel".
         dialog_button(w, QStringLiteral("Confirm"), 20, DIALOG_PX)->setEnabled(false);
         dialog_button(w, QStringLiteral("Cancel"), 140, DIALOG_PX);
     },
     ""},
    {"a table row's own Close", "en",
     [](QWidget& w) {
         auto* table = new QTableWidget(1, 1, &w);
         table->setGeometry(20, 20, 200, 60);
         // The table takes ownership of the button and sizes it to the cell. It has the same word
         // as a dialog's answer, but belongs to a row, so neither its height nor its look is
         // judged as an answer's.
         table->setCellWidget(0, 0, new QPushButton(QStringLiteral("Close")));
     },
     ""},
};

class UiCheckDialogCase : public ::testing::TestWithParam<Case> {};

TEST_P(UiCheckDialogCase, FindsExactlyTheFaultItWasMadeWith) { expect_the_cases_finding<QDialog>(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Dialogs, UiCheckDialogCase, ::testing::ValuesIn(DIALOG_CASES), case_name);

// A dialog that is not the active window (another one came to the front after it, as the order
// dialog stands behind the main window) takes no focus until it is made active: its answers' focus
// is read all the same, as the trader's click into it shows it, and the window active before is
// active again after the check.
TEST(UiCheckFocus, ADialogBehindTheActiveWindowHasItsFocusReadAndLeavesTheOtherActive) {
    QDialog dialog;
    make_case_window(dialog);
    // The frame goes to both buttons, but the outline is switched off for the confirm alone.
    // Cancel thus has exactly one fault, and it shows only when Cancel holds the focus; finding it
    // proves that the focus was really given.
    answer_box(dialog, QStringLiteral("QPushButton[dialogButton=\"confirm\"] { ") + CONFIRMING +
                           QStringLiteral(" } QPushButton:focus { border: 2px solid #101010; } "
                                          "QPushButton[dialogButton=\"confirm\"]:focus { outline: none; }"),
               true);
    dialog.show();
    QWidget front;
    make_case_window(front);
    front.move(400, 0);
    front.show();
    // Makes the other window active explicitly, as showing it does not guarantee that. The
    // assertion after the events have run guards the setup: with the dialog still active, the test
    // would pass without testing anything.
    QApplication::setActiveWindow(&front);
    QApplication::processEvents();
    ASSERT_FALSE(dialog.isActiveWindow());
    const std::vector<Finding> found = check_window(dialog, {QStringLiteral("case"), QStringLiteral("Mint Minimal"),
                                                             QStringLiteral("en"), QStringLiteral("800x800")});
    QStringList lines;
    for (const Finding& f : found) lines << f.line();
    ASSERT_EQ(found.size(), 1u) << lines.join('\n').toStdString();
    EXPECT_TRUE(found[0].what.startsWith(QStringLiteral("\"Cancel\" marks the focus inside its edge"))) << found[0].line().toStdString();
    // The check has to activate the dialog to read its focus, which is a change the user would
    // notice. These two lines hold it to undoing that.
    EXPECT_TRUE(front.isActiveWindow()) << "the window in front before the check is the active one again";
    EXPECT_FALSE(dialog.isActiveWindow());
}

// A button the window shows locked, on the cases' light ground, teal and white while it is live;
// `locked_look` is its sheet's rule for the disabled state (empty: none), `enabled` whether it is,
// `tight` whether it lies in a holder of its own size (as BUY does in the trading bar's zone).
struct LockedCase {
    const char* name;
    // Added to the end of the button's sheet, so its selectors must name #buy to apply to this
    // button. An empty string means no locked look at all, and the button then stays teal and
    // white when it is disabled.
    const char* locked_look;
    bool enabled;
    // With a holder of the button's own size there is no ground to be seen around the button
    // inside its parent. The ground to compare with has to be looked for further out, and the
    // finding must be the same as without the holder.
    bool tight;
    const char* expected;  // the start of the one finding's "what"; empty: no finding
    // Marked as held by a lock while the level's start guide keeps it enabled.
    bool held = false;
};

// The locked look of a button the level's start guide keeps enabled while a lock holds it.
constexpr const char* HELD_LOOK =
    "QPushButton#buy:disabled, QPushButton#buy[heldByLock=\"true\"] { background: #d6e4e2; color: #3c4650; "
    "border: 1px solid #7a7a7a; }";

// Held and enabled together are right only with a locked look; enabled without the held mark is a
// fault in itself. The two sheets that differ only in text colour show the last limit: #3c4650 on
// the locked fill has about 7.4:1, #b4c0c0 about 1.4:1.
const LockedCase LOCKED_CASES[] = {
    {"a held button the level's guide keeps enabled, drawn locked", HELD_LOOK, true, false, "", true},
    {"a held button drawn as a live one", "", true, false, "locked button \"MUA\" is drawn like a live one", true},
    {"a locked button that is enabled", "", true, false, "button \"MUA\" is shown locked but is enabled"},
    {"a locked button drawn as a live one", "", false, false, "locked button \"MUA\" is drawn like a live one"},
    {"the same in a holder drawn tight around it", "", false, true, "locked button \"MUA\" is drawn like a live one"},
    {"a locked button drawn back towards its ground",
     "QPushButton#buy:disabled { background: #d6e4e2; color: #3c4650; border: 1px solid #7a7a7a; }", false, false, ""},
    {"a locked button whose text fades away",
     "QPushButton#buy:disabled { background: #d6e4e2; color: #b4c0c0; border: 1px solid #7a7a7a; }", false, false,
     "locked button's text \"MUA\" contrast"},
};

class UiCheckLocked : public ::testing::TestWithParam<LockedCase> {};

TEST_P(UiCheckLocked, ReadsAButtonShownLockedAgainstItsLiveLook) {
    const LockedCase& c = GetParam();
    QWidget window;
    make_case_window(window);
    QPushButton* b = button(window, QStringLiteral("MUA"),
                            QStringLiteral("QPushButton#buy { background: #00796B; color: #FFFFFF; font-weight: bold; "
                                           "border: none; }") +
                                QString::fromLatin1(c.locked_look));
    // The sheet's rules select #buy, and the name is also what the check is given to find the
    // button by. It has to be set before the window is shown, when the rules are first matched.
    b->setObjectName(QStringLiteral("buy"));
    if (c.tight) {
        auto* holder = new QWidget(&window);
        // The holder copies the button's place before the button moves into it. From then on the
        // button's position counts from the holder's corner, so it goes to (0, 0) and stays where
        // it was on screen.
        holder->setGeometry(b->geometry());
        b->setParent(holder);
        b->move(0, 0);
    }
    b->setEnabled(c.enabled);
    // Set before the window is shown, so that the [heldByLock="true"] selector of HELD_LOOK
    // matches when the sheet is first applied. The property is left unset, not set to false, for
    // the other cases.
    if (c.held) b->setProperty(HELD_BY_LOCK_PROPERTY, true);
    window.show();
    QApplication::processEvents();
    // The fifth value lists the object names of the buttons shown locked. It is this list that
    // makes an enabled "buy" a finding; the check cannot know it from the widget.
    const std::vector<Finding> found =
        check_window(window, {QStringLiteral("case"), QStringLiteral("Mint Minimal"), QStringLiteral("vi"),
                              QStringLiteral("800x800"), {QStringLiteral("buy")}});
    QStringList lines;
    for (const Finding& f : found) lines << f.line();
    if (QString::fromLatin1(c.expected).isEmpty()) {
        EXPECT_TRUE(found.empty()) << lines.join('\n').toStdString();
    } else {
        ASSERT_EQ(found.size(), 1u) << lines.join('\n').toStdString();
        EXPECT_TRUE(found[0].what.startsWith(QString::fromUtf8(c.expected))) << found[0].line().toStdString();
    }
    // The check leaves the button as the window showed it.
    EXPECT_EQ(b->isEnabled(), c.enabled);
    // A property that was never set reads as an invalid variant, whose toBool() is false, so the
    // comparison covers the cases without the mark as well. Together these lines hold the check to
    // putting back whatever it changes to see the live look.
    EXPECT_EQ(b->property(HELD_BY_LOCK_PROPERTY).toBool(), c.held);
    EXPECT_EQ(b->text(), QStringLiteral("MUA"));
}

// The name is made by the same rule as in case_name, written out again because that function
// accepts only the parameter type Case.
INSTANTIATE_TEST_SUITE_P(Cases, UiCheckLocked, ::testing::ValuesIn(LOCKED_CASES), [](const auto& info) {
    std::string name = info.param.name;
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
});

// A strip that scrolls only sideways, 1 600 px of buttons in a window `window_px` wide; the last
// button lies past the strip's right edge.
struct Bar {
    // The window is a direct member and owns the scroll area, the strip and the buttons, so all of
    // them go when the Bar does. The area pointer is valid for just as long.
    QWidget window;
    QScrollArea* area = nullptr;
    // Shows the window and runs the events before it returns, so check() may be called at once.
    // The width is given to the window and the area alike, and the strip keeps its 1600 px.
    explicit Bar(int window_px) {
        window.resize(window_px, 80);
        window.setStyleSheet(CASE_STYLE);
        area = new QScrollArea(&window);
        area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        area->setGeometry(0, 0, window_px, 60);
        auto* strip = new QWidget;
        strip->resize(1600, 44);
        auto* first = new QPushButton(QStringLiteral("MUA"), strip);
        first->setGeometry(10, 8, 80, 28);
        auto* last = new QPushButton(QStringLiteral("ML"), strip);
        // The button spans 1500 to 1580 and is out of view both at 1400 and at 1000 px. The two
        // halves of the test thus differ in the window's width only, not in whether the button can
        // be seen.
        last->setGeometry(1500, 8, 80, 28);
        area->setWidget(strip);
        window.show();
        QApplication::processEvents();
    }
    // Passes the scroll area as the third argument, which the other tests leave out: it tells the
    // check which bar to examine.
    std::vector<Finding> check() {
        return check_window(window, {QStringLiteral("case"), QStringLiteral("Mint Minimal"), QStringLiteral("vi"),
                                     QStringLiteral("1366x768")},
                            area);
    }
};

TEST(UiCheckBar, AControlPastTheEdgeOfABarIsAFindingFromALaptopsWidthUp) {
    // At 1400 px the button past the edge is reported, while 1000 px gives no finding. The first
    // button, at 10 to 90, is in view both times, so exactly one object is named.
    Bar wide(1400);
    const std::vector<Finding> found = wide.check();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].object, "QPushButton \"ML\"");
    EXPECT_TRUE(found[0].what.startsWith("reachable only by scrolling its bar sideways")) << found[0].line().toStdString();
    // A narrower window may scroll its bars.
    EXPECT_TRUE(Bar(1000).check().empty());
}

// The lines of the findings on `popup`, shown with a window icon of the program's own, whose
// "what" (or object, with `on_object`) starts with `start`.
QStringList popup_findings(CustomPopup& popup, const QString& start, bool on_object = false) {
    // Gives the popup an icon for the same reason as make_case_window does, but leaves its style
    // sheet alone, since the popup's own colours are what is being tested.
    QPixmap logo(16, 16);
    logo.fill(Qt::darkCyan);
    popup.setWindowIcon(QIcon(logo));
    popup.show();
    QApplication::processEvents();
    QStringList lines;
    for (const Finding& f : check_window(popup, {QStringLiteral("case"), QStringLiteral("Midnight"), QStringLiteral("vi"),
                                                 QStringLiteral("800x800")}))
        if ((on_object ? f.object : f.what).startsWith(start)) lines << f.line();
    // Findings that do not match the prefix are dropped without a word. These tests speak about
    // the message alone and do not claim that the popup has no other finding.
    return lines;
}

// The program's popup holds its message in an area that scrolls it where the screen is too short
// for it: the check reads the message there as in any window, its colours among it. A text
// colour near the popup's ground is a finding on the message, the theme's own none.
TEST(UiCheckPopup, ThePopupsMessageIsReadInsideTheAreaThatScrollsIt) {
    const QString message = QString::fromUtf8("Chưa có biểu đồ nào để chạy backtest.");
    // A copy of the first theme, in which only the text colour is changed. Both runs of the loop
    // therefore differ in that single colour, and the shared table of themes is not touched.
    Theme faint = THEMES[0].colours;
    faint.text = "#1E262D";
    for (const bool faint_text : {false, true}) {
        SCOPED_TRACE(faint_text ? "faint text" : "the theme's text");
        CustomPopup popup(QString::fromUtf8("Thông báo"), message, faint_text ? faint : THEMES[0].colours);
        const QStringList on_message = popup_findings(popup, QStringLiteral("msg"), true);
        if (faint_text) {
            // Fatal, as the next statement reads the first element. The text is then looked for
            // with contains, not as a prefix, because the finding's full line is compared here and
            // not its "what" alone.
            ASSERT_EQ(on_message.size(), 1) << on_message.join('\n').toStdString();
            EXPECT_TRUE(on_message[0].contains(QStringLiteral("text \"Chưa có biểu đồ")) &&
                        on_message[0].contains(QStringLiteral(" contrast ")))
                << on_message[0].toStdString();
        } else {
            EXPECT_TRUE(on_message.isEmpty()) << on_message.join('\n').toStdString();
        }
    }
}

// A notice's message scrolled while the screen has room for its lines (a popup kept short) is a
// finding; one scrolled because the screen is too short for it, or shown whole, is none.
TEST(UiCheckPopup, ANoticeScrolledWithRoomOnTheScreenIsAFinding) {
    // Twelve lines make a message that fits on the screen. Eight copies of it, 96 lines, make one
    // that does not, so the two need different room while the lines themselves are the same.
    QString lines;
    for (int i = 0; i < 12; ++i) lines += QStringLiteral("• Buy Limit 0.01 lot %1\n").arg(i);
    QString more_than_the_screen;
    for (int i = 0; i < 8; ++i) more_than_the_screen += lines;
    const struct {
        const char* name;
        QString message;
        // Stands for a popup that something holds smaller than it need be. At 200 px the twelve
        // lines have to scroll although the screen could show them, which is the one combination
        // reported.
        int max_height;  // 0: none
        bool finding;
    } cases[] = {
        {"shown whole", lines, 0, false},
        {"kept short", lines, 200, true},
        {"taller than the screen", more_than_the_screen, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CustomPopup popup(QString::fromUtf8("Thông báo"), c.message, THEMES[0].colours);
        // Set before popup_findings shows the popup, so that the limit is already in force when it
        // takes its size.
        if (c.max_height > 0) popup.setMaximumHeight(c.max_height);
        const QStringList scrolled = popup_findings(popup, QStringLiteral("the message scrolls "));
        EXPECT_EQ(scrolled.size(), c.finding ? 1 : 0) << scrolled.join('\n').toStdString();
    }
}

// A window stands on the screen's available area with its frame: the window manager's once one
// has framed it, else (offscreen) the window with the frame one puts round it, 25 px taller and
// 2 px wider; a frameless window has none, and a maximised one's the manager fits itself.
TEST(UiCheckGeometry, AWindowWithItsFrameFitsTheScreen) {
    // Taken from the screen the test runs on, and all heights are derived from it, so the cases
    // hold on any screen size. An absolute height would be too tall on one machine and fit on
    // another.
    const QRect area = QApplication::primaryScreen()->availableGeometry();
    const struct {
        const char* name;
        // The height is that of the window without its frame. On an area 800 px high, 775 plus the
        // 25 px frame is exactly 800 and passes, while 776 comes to 801 and is reported. The
        // frameless and maximised rows are 796 high and pass because no frame is added to them.
        int height;          // the window's, at the top of the screen, 400 px wide
        int top = 0;
        Qt::WindowFlags flags = Qt::Dialog;
        bool maximised = false;
        const char* expected = "";  // the start of the finding's "what"; empty: none
    } cases[] = {
        {"with its frame as tall as the screen", area.height() - 25},
        {"a pixel taller", area.height() - 24, 0, Qt::Dialog, false, "the window with a window manager's frame"},
        {"frameless", area.height() - 4, 0, Qt::Dialog | Qt::FramelessWindowHint},
        {"maximised", area.height() - 4, 0, Qt::Window, true},
        {"below the screen's lower edge", 300, area.height() - 200, Qt::Dialog, false, "the window ("},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDialog window(nullptr, c.flags);
        window.setWindowTitle(QStringLiteral("Cửa sổ"));
        // setGeometry places the window without its frame, which is why the frame has to be added
        // by the check. For the last row the top is 200 px above the lower edge and the window 300
        // px high, so it hangs 100 px below.
        window.setGeometry(area.left() + 100, area.top() + c.top, 400, c.height);
        if (c.maximised) window.setWindowState(Qt::WindowMaximized);
        window.show();
        QApplication::processEvents();
        QStringList screen_findings;
        for (const Finding& f : check_window(window, {QStringLiteral("case"), QStringLiteral("Mint Minimal"),
                                                      QStringLiteral("vi"), QStringLiteral("800x800")}))
            if (f.what.contains(QStringLiteral("screen"))) screen_findings << f.what;
        // The filter above keeps only findings that mention the screen, so an empty bare window
        // may have others without failing here. For a row that expects none, the loop goes on
        // before anything is indexed.
        if (!*c.expected) {
            EXPECT_TRUE(screen_findings.isEmpty()) << screen_findings.join('\n').toStdString();
            continue;
        }
        ASSERT_EQ(screen_findings.size(), 1) << screen_findings.join('\n').toStdString();
        EXPECT_TRUE(screen_findings[0].startsWith(QString::fromLatin1(c.expected))) << screen_findings[0].toStdString();
    }
}

TEST(UiCheckContrast, RatiosOfKnownPairs) {
    // The two ends of the scale. Black has luminance 0 and white 1, so the ratio is (1 + 0.05) /
    // (0 + 0.05) = 21, and a colour against itself gives 1.
    EXPECT_NEAR(contrast_ratio(0x000000, 0xffffff), 21.0, 1e-9);
    EXPECT_NEAR(contrast_ratio(0xffffff, 0xffffff), 1.0, 1e-9);
    // A mid grey checks the curve between the ends. #777777 has a luminance of about 0.184, so
    // white gives 1.05 / 0.234, about 4.48. That lies just under 4.5, where a wrong gamma step
    // would show.
    EXPECT_NEAR(contrast_ratio(0x777777, 0xffffff), 4.48, 0.01);
}

TEST(UiCheckLanguage, VietnameseLettersAndToneMarks) {
    // "Thua" is a Vietnamese word without any Vietnamese letter or mark, so false is expected for
    // it and true for the rest; the comparison on the right yields just that. Text of this kind
    // cannot be told from English by its letters.
    for (const char* text : {"Số ngày", "Thua", "Phiên 3", "đ", "Ư", "ă"})
        EXPECT_EQ(has_vietnamese_letter(QString::fromUtf8(text)), QString::fromUtf8(text) != "Thua") << text;
    // The sign × and the emoji lie outside ASCII but are not Vietnamese. They guard against a test
    // that takes every character beyond ASCII for a Vietnamese letter.
    for (const char* text : {"Loss", "Session 3", "P/L ×2", "😐 Calm"})
        EXPECT_FALSE(has_vietnamese_letter(QString::fromUtf8(text))) << text;
}

// The texts of Qt's colour chooser (without the program's translator of Qt's texts, as this
// program runs) that the check reads as Qt's English, in a Vietnamese and an English window.
QStringList qt_english_in(QWidget& window, const char* language) {
    QStringList texts;
    for (const Finding& f : check_window(window, {QStringLiteral("case"), QStringLiteral("Mint Minimal"),
                                                  QString::fromLatin1(language), QStringLiteral("800x800")})) {
        static const QString mark = QStringLiteral("Qt's untranslated English in Vietnamese: ");
        // Cuts off the fixed beginning and keeps the quoted text, quotation marks included, which
        // is why the expected strings carry them.
        if (f.what.startsWith(mark)) texts << f.what.mid(mark.size());
    }
    // Sorting makes the result independent of the order in which the check visits the widgets. The
    // list it is compared with must be written in the same sorted order.
    texts.sort();
    return texts;
}

TEST(UiCheckLanguage, QtsColourChooserInEnglishIsAFindingInVietnamese) {
    QColorDialog chooser;
    QPixmap logo(16, 16);
    logo.fill(Qt::darkCyan);
    chooser.setWindowIcon(QIcon(logo));
    chooser.show();
    QApplication::processEvents();
    // Qt's own English, as shown: the mnemonic marks are not drawn.
    const QStringList expected{"\"Add to Custom Colors\"", "\"Basic colors\"", "\"Blue:\"", "\"Cancel\"",
                               "\"Custom colors\"", "\"Green:\"", "\"HTML:\"", "\"Hue:\"",
                               "\"Pick Screen Color\"", "\"Red:\"", "\"Sat:\"", "\"Select Color\"", "\"Val:\""};
    // Compares the whole list, so both a missed text and an extra one fail. The same dialog
    // checked as English gives none, which shows that the language decides and not the words.
    EXPECT_EQ(qt_english_in(chooser, "vi"), expected);
    EXPECT_TRUE(qt_english_in(chooser, "en").isEmpty());
    // While it picks a colour off the screen, its line says where the cursor is.
    for (QPushButton* button : chooser.findChildren<QPushButton*>())
        if (button->text() == QLatin1String("&Pick Screen Color")) button->click();
    // The click puts the dialog into picking mode, where a line of text appears that is not there
    // before. The events have to run first so that this line is shown when the dialog is checked
    // again.
    QApplication::processEvents();
    EXPECT_TRUE(qt_english_in(chooser, "vi").join(' ').contains("\"Cursor at "));
}

TEST(UiCheckAllowList, EveryLineNeedsItsReason) {
    // Four lines, one rule: the comment is skipped, the second line is complete, the third has no
    // reason after a # and the fourth too few fields. The last two are counted as errors, so a
    // faulty line is reported and does not silently allow something.
    const AllowList list = read_allow_list(QStringLiteral(
        "# comment\n"
        "main | positionsTable | * | * | * | header \"Trailing SL\"* # the column width is the table's own\n"
        "main | x | * | * | * | y\n"
        "main | too | few # fields\n"));
    ASSERT_EQ(list.rules.size(), 1u);
    EXPECT_EQ(list.errors.size(), 2);
    // The fields stand in the order window, object, theme, language, size and text, the same order
    // as the columns of a rule. The trailing * of the rule takes in the measured part, here "is
    // cut: needs 80 px".
    Finding f{"main", "positionsTable", "Midnight", "en", "1366x768", "header \"Trailing SL\" is cut: needs 80 px"};
    EXPECT_NE(list.find(f), nullptr);
    // Only the window changes, and the rule no longer matches although its last four columns would
    // still fit. Every column has to agree for a finding to be allowed.
    f.window = "order-buy";
    EXPECT_EQ(list.find(f), nullptr);
    // A star may stand at the end of a name, so "main*" covers "main-fund", and in the middle of
    // the text, where "text * is not drawn*" takes in whatever is quoted. The language column is
    // fixed to vi, which the last check relies on.
    const AllowList inner = read_allow_list(QStringLiteral("main* | * | * | vi | * | text * is not drawn* # covered\n"));
    ASSERT_EQ(inner.rules.size(), 1u);
    const Finding covered{"main-fund", "QLabel", "Midnight", "vi", "1920x1080", "text \"x\" is not drawn (covered)"};
    EXPECT_NE(inner.find(covered), nullptr);
    // A copy that differs in the language alone. It must not be found, so an allowance given for
    // Vietnamese does not hide the same fault in English.
    Finding english = covered;
    english.language = "en";
    EXPECT_EQ(inner.find(english), nullptr);
}

}  // namespace
}  // namespace tessaro::uicheck
