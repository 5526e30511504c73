// The widget-tree pass and the language filter that schedules it on every Show.
#include "common/qt_printers.h"
#include "support/ui_language.h"
#include "widgets/ui_widget_translation.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCommandLinkButton>
#include <QDialog>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QToolBox>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <memory>

namespace tessaro {
namespace {

// Builds widget trees holding Vietnamese texts, translates them to English and checks the texts
// along with the counters the pass keeps. The WidgetPass fixture switches the language to English
// and takes a snapshot of the counters, so its tests call the pass directly and read differences.
// LanguageFilter adds an event filter on the application, so there passes come from Show events
// and run only once the event loop turns; its tests therefore call processEvents before they look
// at a result. Both fixtures put the language back to Vietnamese at the end.
QString S(const char16_t* s) { return QString::fromUtf16(s); }

// A button kind outside the pass's list of buttons.
class PlainButton : public QAbstractButton {
public:
    using QAbstractButton::QAbstractButton;
    // paintEvent is pure virtual in QAbstractButton, so the class needs this override to be
    // instantiated. It draws nothing because only the text matters.
    void paintEvent(QPaintEvent*) override {}
};

class WidgetPass : public ::testing::Test {
protected:
    void SetUp() override {
        set_ui_language(QStringLiteral("en"));
        // The counters carry over from one test to the next, so passes, writes and translations
        // report the growth since this snapshot instead of the raw totals.
        before = detail::widget_pass_counts();
    }
    void TearDown() override { set_ui_language(QStringLiteral("vi")); }
    std::int64_t passes() const { return detail::widget_pass_counts().passes - before.passes; }
    std::int64_t writes() const { return detail::widget_pass_counts().writes - before.writes; }
    std::int64_t translations() const { return detail::widget_pass_counts().translations - before.translations; }
    // findChildren searches the whole tree below the root, including widgets Qt creates inside
    // others, but leaves out the root itself, hence the + 1. Call it only when the tree is
    // complete.
    static std::int64_t widget_count(QWidget& root) { return root.findChildren<QWidget*>().size() + 1; }

    // A test may take this snapshot again halfway to measure a second pass alone.
    detail::WidgetPassCounts before;
};

TEST_F(WidgetPass, TranslatesTheTextsUsersReadAndLeavesDataAlone) {
    QDialog root;
    root.setWindowTitle(S(u"Thông báo"));
    auto* layout = new QVBoxLayout(&root);
    const auto add = [&](auto* w) {
        layout->addWidget(w);
        return w;
    };
    auto* label = add(new QLabel(S(u"Thông tin")));
    auto* markup = add(new QLabel(S(u"<b>Cảnh báo</b>")));
    auto* push = add(new QPushButton(S(u"Lưu")));
    auto* check = add(new QCheckBox(S(u"Có")));
    auto* radio = add(new QRadioButton(S(u"Không")));
    auto* tool = add(new QToolButton);
    tool->setText(S(u"Hủy"));
    auto* link = add(new QCommandLinkButton(S(u"Đóng")));
    auto* plain_button = add(new PlainButton);
    plain_button->setText(S(u"Đóng"));
    auto* group = add(new QGroupBox(S(u"Lỗi")));
    auto* edit = add(new QLineEdit(S(u"Thông báo")));
    edit->setPlaceholderText(S(u"Thông tin"));
    auto* tabs = add(new QTabWidget);
    tabs->addTab(new QWidget, S(u"Lưu"));
    tabs->addTab(new QWidget, QStringLiteral("OK"));
    auto* table = add(new QTableWidget(2, 3));
    table->setHorizontalHeaderItem(0, new QTableWidgetItem(S(u"Thắng")));
    table->setHorizontalHeaderItem(2, new QTableWidgetItem(S(u"Thua")));  // no Vietnamese letter
    table->setHorizontalHeaderItem(1, new QTableWidgetItem(S(u"Lỗi")));
    // Row 0 gets no header item on purpose: the pass has to cope with a null item and must not
    // create one, which the check for nullptr confirms.
    table->setVerticalHeaderItem(1, new QTableWidgetItem(S(u"Có")));
    table->setItem(0, 0, new QTableWidgetItem(S(u"Thông báo")));
    auto* spin = add(new QSpinBox);
    spin->setPrefix(S(u"Số dư: "));
    spin->setSuffix(S(u"Lỗi"));
    spin->setSpecialValueText(S(u"Không"));
    auto* dspin = add(new QDoubleSpinBox);
    dspin->setPrefix(S(u"Số dư: "));
    // The menu is in no layout. The pass reaches it because it is a child of root.
    auto* menu = new QMenu(S(u"Thông báo"), &root);
    QAction* menu_action = menu->addAction(S(u"Lưu"));
    menu_action->setStatusTip(S(u"Đóng"));
    auto* tipped = add(new QWidget);
    tipped->setToolTip(S(u"Cảnh báo"));
    tipped->setStatusTip(S(u"Lỗi"));
    tipped->setWhatsThis(S(u"Thông tin"));
    tipped->setAccessibleName(S(u"Lưu"));
    tipped->setAccessibleDescription(S(u"Đóng"));
    // This action hangs on a plain widget instead of a menu. Its text is expected to stay
    // Vietnamese, unlike that of the menu's action above.
    auto* loose_action = new QAction(S(u"Lưu"), tipped);
    tipped->addAction(loose_action);
    // Data and kinds the pass does not know keep their texts.
    auto* combo = add(new QComboBox);
    combo->addItem(S(u"Thông báo"));
    auto* list = add(new QListWidget);
    list->addItem(S(u"Thông báo"));
    auto* tree = add(new QTreeWidget);
    tree->setHeaderLabel(S(u"Thông báo"));
    auto* text = add(new QTextEdit(S(u"Thông báo")));
    auto* toolbox = add(new QToolBox);
    toolbox->addItem(new QWidget, S(u"Thông báo"));
    auto* dock = add(new QDockWidget(S(u"Thông báo")));

    ui_translate_widget_tree(&root);

    // One call counts as one pass, however many widgets the tree holds.
    EXPECT_EQ(passes(), 1);
    EXPECT_EQ(root.windowTitle(), "Notice");
    EXPECT_EQ(label->text(), "Information");
    // The tags survive and only the words between them change.
    EXPECT_EQ(markup->text(), "<b>Warning</b>");
    EXPECT_EQ(push->text(), "Save");
    EXPECT_EQ(check->text(), "Yes");
    EXPECT_EQ(radio->text(), "No");
    EXPECT_EQ(tool->text(), "Cancel");
    EXPECT_EQ(link->text(), "Close");                   // a push button by inheritance
    EXPECT_EQ(plain_button->text(), S(u"Đóng"));         // not one of the four kinds
    EXPECT_EQ(group->title(), "Error");
    // What a user typed is data and stays, while the placeholder of the same field is translated.
    EXPECT_EQ(edit->text(), S(u"Thông báo"));
    EXPECT_EQ(edit->placeholderText(), "Information");
    EXPECT_EQ(tabs->tabText(0), "Save");
    EXPECT_EQ(tabs->tabText(1), "OK");
    EXPECT_EQ(table->horizontalHeaderItem(0)->text(), "Win");
    EXPECT_EQ(table->horizontalHeaderItem(1)->text(), "Error");
    EXPECT_EQ(table->horizontalHeaderItem(2)->text(), "Thua");
    EXPECT_EQ(table->verticalHeaderItem(0), nullptr);
    EXPECT_EQ(table->verticalHeaderItem(1)->text(), "Yes");
    EXPECT_EQ(table->item(0, 0)->text(), S(u"Thông báo"));
    // The prefix is matched whole, so the colon and the trailing space are still there after
    // translation.
    EXPECT_EQ(spin->prefix(), "Balance: ");
    EXPECT_EQ(spin->suffix(), "Error");
    EXPECT_EQ(spin->specialValueText(), "No");
    EXPECT_EQ(dspin->prefix(), "Balance: ");
    EXPECT_EQ(menu->title(), "Notice");
    EXPECT_EQ(menu_action->text(), "Save");
    // No tool tip was set, and QAction then derives one from its text, so this follows the
    // translated text.
    EXPECT_EQ(menu_action->toolTip(), "Save");
    EXPECT_EQ(menu_action->statusTip(), "Close");
    EXPECT_EQ(tipped->toolTip(), "Warning");
    EXPECT_EQ(tipped->statusTip(), "Error");
    EXPECT_EQ(tipped->whatsThis(), "Information");
    EXPECT_EQ(tipped->accessibleName(), "Save");
    EXPECT_EQ(tipped->accessibleDescription(), "Close");
    EXPECT_EQ(loose_action->text(), S(u"Lưu"));
    EXPECT_EQ(combo->itemText(0), S(u"Thông báo"));
    EXPECT_EQ(list->item(0)->text(), S(u"Thông báo"));
    EXPECT_EQ(tree->headerItem()->text(0), S(u"Thông báo"));
    EXPECT_EQ(text->toPlainText(), S(u"Thông báo"));
    EXPECT_EQ(toolbox->itemText(0), S(u"Thông báo"));
    EXPECT_EQ(dock->windowTitle(), S(u"Thông báo"));
}

TEST_F(WidgetPass, OnlyTheAlwaysRowsWriteTextsWithoutAVietnameseLetter) {
    QDialog root;
    root.setWindowTitle(QStringLiteral("Report"));
    auto* layout = new QVBoxLayout(&root);
    auto* label = new QLabel(QStringLiteral("OK"));
    label->setToolTip(QStringLiteral("English tip"));
    layout->addWidget(label);
    layout->addWidget(new QPushButton(QStringLiteral("123")));
    layout->addWidget(new QGroupBox(QString()));
    auto* edit = new QLineEdit;
    edit->setPlaceholderText(QStringLiteral("Search"));
    layout->addWidget(edit);
    auto* spin = new QSpinBox;
    layout->addWidget(spin);
    auto* vietnamese = new QLabel(S(u"Thông báo"));
    layout->addWidget(vietnamese);

    // Per widget its whatsThis and two accessible texts; the dialog's title; the spin box's three
    // texts; and the one Vietnamese label on the first pass only.
    const std::int64_t always = 3 * widget_count(root) + 1 + 3;
    ui_translate_widget_tree(&root);
    // The tree has eight widgets, counting the spin box's inner line edit and the dialog itself.
    // That makes always 3 * 8 + 1 + 3 = 28, so the first pass writes 29 texts and the second 28.
    EXPECT_EQ(writes(), always + 1);
    EXPECT_EQ(translations(), always + 1);
    EXPECT_EQ(vietnamese->text(), "Notice");
    EXPECT_EQ(label->text(), "OK");
    EXPECT_EQ(label->toolTip(), "English tip");

    // After the first pass the label reads "Notice", which has no Vietnamese letter, so the second
    // pass should write only the fixed share.
    before = detail::widget_pass_counts();
    ui_translate_widget_tree(&root);
    EXPECT_EQ(writes(), always);
    EXPECT_EQ(detail::widget_pass_counts().widgets - before.widgets, widget_count(root));
}

TEST_F(WidgetPass, WindowTitlesOfMainAndSubWindowsOnly) {
    QMainWindow main_window;
    main_window.setWindowTitle(S(u"Thông tin"));
    auto* sub = new QMdiSubWindow(&main_window);
    sub->setWindowTitle(S(u"Cảnh báo"));
    // Has a title bar of its own through Qt::Window, yet is neither a dialog, a main window nor a
    // sub-window, so its title must stay as it is.
    auto* plain = new QWidget(&main_window, Qt::Window);
    plain->setWindowTitle(S(u"Lỗi"));
    ui_translate_widget_tree(&main_window);
    EXPECT_EQ(main_window.windowTitle(), "Information");
    EXPECT_EQ(sub->windowTitle(), "Warning");
    EXPECT_EQ(plain->windowTitle(), S(u"Lỗi"));
}

TEST_F(WidgetPass, DoesNothingInVietnameseOrForNoWidget) {
    QLabel label(S(u"Thông báo"));
    QObject not_a_widget;
    // The count of 1 at the end covers all three calls: the one with null and the one made in
    // Vietnamese return without being counted as a pass.
    ui_translate_widget_tree(nullptr);
    ui_translate_widget_tree(&not_a_widget);
    EXPECT_EQ(writes(), 0);
    set_ui_language(QStringLiteral("vi"));
    ui_translate_widget_tree(&label);
    EXPECT_EQ(label.text(), S(u"Thông báo"));
    EXPECT_EQ(passes(), 1);  // the object that is no widget: a pass over an empty list
}

class LanguageFilter : public WidgetPass {
protected:
    void SetUp() override {
        // The base goes first, so English is set and the counters are read before the filter can
        // see an event.
        WidgetPass::SetUp();
        // A filter on the application object sees the events of all widgets in the GUI thread, so
        // the tests need not register their windows one by one.
        qApp->installEventFilter(&filter);
    }
    void TearDown() override {
        // Taken off before the language changes back and before the fixture, which holds the
        // filter as a member, is destroyed.
        qApp->removeEventFilter(&filter);
        WidgetPass::TearDown();
    }
    detail::UILanguageSafetyFilter filter;
};

TEST_F(LanguageFilter, EachShowSchedulesOneDeferredPassOverThatWidget) {
    QWidget window;
    auto* label = new QLabel(S(u"Thông báo"), &window);
    // Showing the window also shows its child label, so two Show events reach the filter inside
    // this call. Both passes wait in the event loop until processEvents.
    window.show();
    EXPECT_EQ(label->text(), S(u"Thông báo"));  // nothing happens inside show()
    EXPECT_EQ(passes(), 0);
    QApplication::processEvents();
    EXPECT_EQ(label->text(), "Notice");
    EXPECT_EQ(passes(), 2);  // the window's Show and the label's

    // A child added to a window that is already visible stays hidden until its own show(). That
    // single Show brings the count from 2 to 3.
    auto* later = new QLabel(S(u"Lưu"), &window);
    later->show();
    QApplication::processEvents();
    EXPECT_EQ(later->text(), "Save");
    EXPECT_EQ(passes(), 3);
}

TEST_F(LanguageFilter, NothingIsScheduledInVietnamese) {
    set_ui_language(QStringLiteral("vi"));
    QWidget window;
    auto* label = new QLabel(S(u"Thông báo"), &window);
    window.show();
    QApplication::processEvents();
    EXPECT_EQ(passes(), 0);

    // A switch to English changes it only when it is shown again.
    set_ui_language(QStringLiteral("en"));
    QApplication::processEvents();
    EXPECT_EQ(label->text(), S(u"Thông báo"));
    // show() on a visible window sends no new Show event, so it has to be hidden first for the
    // filter to react.
    window.hide();
    window.show();
    QApplication::processEvents();
    EXPECT_EQ(label->text(), "Notice");
}

TEST_F(LanguageFilter, AWidgetDeletedBeforeItsPassIsNotTouched) {
    auto* window = new QWidget;
    new QLabel(S(u"Thông báo"), window);
    window->show();
    // Deletes the window and its label while their passes are still queued. When the loop turns,
    // the queued work has to notice that the widgets are gone, and it is dropped without being
    // counted.
    delete window;
    QApplication::processEvents();
    EXPECT_EQ(passes(), 0);
}

TEST_F(LanguageFilter, NeverConsumesAnEventAndIgnoresObjectsThatAreNoWidgets) {
    QObject not_a_widget;
    QWidget widget;
    // The events are built by hand and passed straight to the filter. The widget itself is never
    // shown, so a pass counted here can only come from these calls.
    QShowEvent show;
    QEvent other(QEvent::Hide);
    EXPECT_FALSE(filter.eventFilter(&not_a_widget, &show));
    EXPECT_FALSE(filter.eventFilter(&widget, &other));
    QApplication::processEvents();
    // Checked before the third call, so a pass scheduled by either of the first two would be seen
    // here.
    EXPECT_EQ(passes(), 0);
    // Returns false even when it schedules a pass, so the event still goes on to the widget.
    EXPECT_FALSE(filter.eventFilter(&widget, &show));
    QApplication::processEvents();
    EXPECT_EQ(passes(), 1);
}

TEST_F(LanguageFilter, AMenuWithoutParentIsTranslatedOnItsOwnShow) {
    // Without a parent the menu belongs to no window's tree, so no other widget's pass can reach
    // it.
    auto menu = std::make_unique<QMenu>(S(u"Thông báo"));
    QAction* action = menu->addAction(S(u"Lưu"));
    // popup() returns at once, where exec() would wait in its own loop for the menu to close.
    menu->popup(QPoint(20, 20));
    QApplication::processEvents();
    EXPECT_EQ(menu->title(), "Notice");
    EXPECT_EQ(action->text(), "Save");
    menu->close();
}

TEST(LanguageFilterInstall, LivesOnTheApplicationObject) {
    // QPointer turns null if the filter is destroyed, so the check that follows does not read a
    // dangling pointer.
    QPointer<detail::UILanguageSafetyFilter> filter = install_ui_language_safety_filter(qApp);
    ASSERT_TRUE(filter);
    EXPECT_EQ(filter->parent(), qApp);
    // The application owns the filter and would keep it until exit. Removing and deleting it here
    // stops it from scheduling extra passes in the tests that count them.
    qApp->removeEventFilter(filter);
    delete filter.data();
}

}  // namespace
}  // namespace tessaro
