// The settings action with the real dialog: built over the window's own state, restricted twice,
// kept in settings_dialog after it closes.

#include "window_fixtures.h"

#include "settings/settings_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QTimer>

namespace tessaro::test {
namespace {

using SettingsActionTest = WindowTest;

TEST_F(SettingsActionTest, OpensTheRealDialogOverTheWindow) {
    RecordingWindow& w = make_window();
    w.settings()->set("Settings", "theme", "Ocean Mist");
    w.level_progress().restore_training_on(true);
    put_level(w, 2);
    QString shown_title;
    QTimer::singleShot(0, [&] {
        if (auto* d = qobject_cast<SettingsDialog*>(QApplication::activeModalWidget())) {
            shown_title = d->windowTitle();
            d->reject();
        }
    });
    w.open_settings_dialog();
    ASSERT_NE(w.settings_dialog_handle(), nullptr);
    SettingsDialog* d = w.settings_dialog_handle()->dialog();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(shown_title, QString::fromUtf8("Cài đặt & Công cụ hệ thống"));
    EXPECT_EQ(d->parentWidget(), &w);
    EXPECT_EQ(d->theme_combo->currentText(), "Ocean Mist");
    EXPECT_TRUE(d->level_training_checkbox->isChecked());
    EXPECT_TRUE(d->hide_labels_axes_checkbox->isChecked());
    EXPECT_EQ(d->result(), QDialog::Rejected);
    EXPECT_TRUE(bool(d->lock_connection(d->hide_labels_axes_checkbox)));  // level 2 keeps the axes hidden
    EXPECT_TRUE(d->built_to_be_shown());
}

}  // namespace
}  // namespace tessaro::test
