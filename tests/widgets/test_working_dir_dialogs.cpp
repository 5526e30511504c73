// The real first-run dialogs: what they show and what they return (closed by a timer).
#include "common/qt_printers.h"
#include "widgets/working_dir_dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

namespace tessaro {
namespace {

// Runs `inspect` on the modal dialog once it is up; `inspect` closes it.
void when_modal(std::function<void(QWidget*)> inspect) {
    QTimer::singleShot(0, [inspect] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) {
            ADD_FAILURE() << "no modal dialog";
            return;
        }
        inspect(modal);
    });
}

// The modal box, checked for its parent, title "Title", `text` and `icon`; null when it is none.
QMessageBox* checked_box(QWidget* modal, QWidget& parent, const char* text, QMessageBox::Icon icon) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    EXPECT_NE(box, nullptr);
    if (!box) return nullptr;
    EXPECT_EQ(box->parentWidget(), &parent);
    EXPECT_EQ(box->windowTitle(), "Title");
    EXPECT_EQ(box->text(), text);
    EXPECT_EQ(box->icon(), icon);
    return box;
}

TEST(WorkingDirDialogs, MessageBoxesHaveTheirTitleTextAndOneOkButton) {
    QWidget parent;
    WorkingDirDialogs dialogs(&parent);
    for (const bool warning : {false, true}) {
        bool seen = false;
        when_modal([&](QWidget* modal) {
            QMessageBox* box =
                checked_box(modal, parent, "Text\nline 2", warning ? QMessageBox::Warning : QMessageBox::Information);
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
            seen = true;
            box->accept();
        });
        if (warning)
            dialogs.warning(QStringLiteral("Title"), QStringLiteral("Text\nline 2"));
        else
            dialogs.information(QStringLiteral("Title"), QStringLiteral("Text\nline 2"));
        EXPECT_TRUE(seen);
    }
}

// The retry box (a stored folder that cannot be written, a folder in use): a warning with its two
// buttons, the first one the default; only the first one answers "try again".
TEST(WorkingDirDialogs, RetryBoxAnswersTrueOnlyForItsFirstButton) {
    QWidget parent;
    WorkingDirDialogs dialogs(&parent);
    for (const int pressed : {0, 1, -1}) {
        bool seen = false;
        when_modal([&](QWidget* modal) {
            QMessageBox* box = checked_box(modal, parent, "Text", QMessageBox::Warning);
            ASSERT_NE(box, nullptr);
            const QList<QAbstractButton*> buttons = box->buttons();
            ASSERT_EQ(buttons.size(), 2);
            QStringList texts;
            for (QAbstractButton* b : buttons) texts << b->text();
            texts.sort();
            EXPECT_EQ(texts, QStringList({"Again", "Other"}));
            EXPECT_EQ(box->defaultButton()->text(), "Again");
            seen = true;
            if (pressed < 0) {
                box->reject();  // the window closed
                return;
            }
            for (QAbstractButton* b : buttons)
                if (b->text() == (pressed == 0 ? "Again" : "Other")) b->click();
        });
        EXPECT_EQ(dialogs.retry("Title", "Text", "Again", "Other"), pressed == 0) << pressed;
        EXPECT_TRUE(seen);
    }
}

TEST(WorkingDirDialogs, FolderChooserShowsFoldersOnlyAndACancelGivesNothing) {
    QTemporaryDir start;
    WorkingDirDialogs dialogs;
    bool seen = false;
    when_modal([&](QWidget* modal) {
        auto* chooser = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(chooser, nullptr);
        EXPECT_EQ(chooser->windowTitle(), "Caption");
        EXPECT_EQ(chooser->directory().absolutePath(), start.path());
        EXPECT_EQ(chooser->fileMode(), QFileDialog::Directory);
        EXPECT_TRUE(chooser->testOption(QFileDialog::ShowDirsOnly));
        EXPECT_TRUE(chooser->testOption(QFileDialog::DontResolveSymlinks));
        seen = true;
        chooser->reject();
    });
    EXPECT_EQ(dialogs.choose_folder(QStringLiteral("Caption"), start.path()), QString());
    EXPECT_TRUE(seen);
}

}  // namespace
}  // namespace tessaro
