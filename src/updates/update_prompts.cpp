/*
 * Builds the message boxes of the update flow and turns the button that closed them into an enum
 * value. The boxes with custom buttons come from the make functions, which give those buttons
 * object names; run() shows such a box, deletes it and returns the name, and the calling method
 * compares it with the names it knows. The names therefore have to match on both sides, while the
 * visible captions can change freely with the language. The plain notices go straight to Qt's
 * static functions.
 */
#include "updates/update_prompts.h"

#include "support/ui_text.h"
#include "widgets/message_box.h"

#include <QDir>
#include <QMessageBox>
#include <QPushButton>

#include <memory>

namespace tessaro {

// A function and not a constant, so that the language is chosen at each call.
QString update_failed_title() { return ui_choice("Cập nhật thất bại", "Update failed"); }

// The caller owns the returned box; a parent, if given, would otherwise delete it with itself.
QMessageBox* make_latest_version_box(QWidget* parent) {
    auto* box = new QMessageBox(parent);
    box->setIcon(QMessageBox::Information);
    box->setWindowTitle(ui_choice("Phiên bản Tessaro", "Tessaro versions"));
    const QString current = QString::fromLatin1(TESSARO_APP_VERSION);
    box->setText(ui_choice(QStringLiteral("Bạn đang dùng phiên bản mới nhất: %1.").arg(current),
                           QStringLiteral("You are using the latest version: %1.").arg(current)));
    // This name is what latest_version() looks for. The OK button below is given none, so it ends
    // as Dismissed.
    box->addButton(ui_choice("Xem các phiên bản", "View versions"), QMessageBox::ActionRole)->setObjectName("view_versions");
    box->addButton(QMessageBox::Ok);
    return box;
}

QMessageBox* make_update_available_box(QWidget* parent, const AppRelease& release) {
    auto* box = new QMessageBox(parent);
    box->setIcon(QMessageBox::Information);
    box->setWindowTitle(ui_choice("Có phiên bản mới", "Update available"));
    // The version comes from the release data, so it is shown literally even if it contains
    // something that looks like markup.
    box->setTextFormat(Qt::PlainText);
    const QString current = QString::fromLatin1(TESSARO_APP_VERSION);
    // Both values go into one arg() call, which fills the places in a single pass. With two
    // chained calls, a "%2" inside the first value would be replaced as well.
    box->setText(ui_choice(QStringLiteral("Tessaro %1 đã có bản mới.\nPhiên bản đang dùng: %2.").arg(release.version, current),
                           QStringLiteral("Tessaro %1 is available.\nCurrent version: %2.").arg(release.version, current)));
    box->setInformativeText(ui_choice(
        "Bấm Cập nhật ngay để app tự tải bộ cài, lưu phiên làm việc, đóng Tessaro và mở bộ cài mới.",
        "Choose Update now to download the installer, save the current workspace, close Tessaro and launch the new installer."));
    // Detailed text makes Qt add a button that unfolds it, so a release without notes gets no such
    // button.
    if (!release.notes.isEmpty()) box->setDetailedText(release.notes);
    QPushButton* now = box->addButton(ui_choice("Cập nhật ngay", "Update now"), QMessageBox::AcceptRole);
    now->setObjectName("update_now");
    // The only button with the reject role, which Qt therefore also uses for Escape and for
    // closing the window.
    box->addButton(ui_choice("Để sau", "Later"), QMessageBox::RejectRole)->setObjectName("later");
    box->addButton(ui_choice("Các phiên bản", "Versions"), QMessageBox::ActionRole)->setObjectName("versions");
    box->addButton(ui_choice("Bỏ qua bản này", "Skip this version"), QMessageBox::ActionRole)->setObjectName("skip");
    // Enter starts the update unless the user has moved to another button.
    box->setDefaultButton(now);
    return box;
}

QMessageBox* make_installer_ready_box(QWidget* parent, const QString& path, const QString& version) {
    auto* box = new QMessageBox(parent);
    box->setIcon(QMessageBox::Information);
    box->setWindowTitle(ui_choice("Bộ cài đã sẵn sàng", "Installer ready"));
    box->setTextFormat(Qt::PlainText);
    const QString native = QDir::toNativeSeparators(path);
    // The native form of the path is used only for display; the box does not hand the path back,
    // so the caller must keep it to open the folder.
    box->setText(ui_choice(QStringLiteral("Bộ cài Tessaro %1 đã được tải và kiểm tra:\n%2").arg(version, native),
                           QStringLiteral("The Tessaro %1 installer has been downloaded and verified:\n%2").arg(version, native)));
    box->setInformativeText(ui_choice("Hệ thống này không chạy bộ cài Windows. Tessaro vẫn tiếp tục chạy.",
                                      "This system does not run Windows installers. Tessaro keeps running."));
    box->addButton(ui_choice("Mở thư mục", "Open folder"), QMessageBox::ActionRole)->setObjectName("open_folder");
    // OK is the default, so that Enter just closes the box and does not open a folder.
    box->setDefaultButton(box->addButton(QMessageBox::Ok));
    return box;
}

namespace {

// The object name of the button that closed the box; empty for Escape or the close box.
QString run(QMessageBox* raw) {
    // Takes ownership, so the box goes away on return. Left to its parent, one more hidden box
    // would pile up there with each question.
    std::unique_ptr<QMessageBox> box(raw);
    box->exec();
    // The name is copied into the result before the box and its buttons are destroyed.
    return box->clickedButton() ? box->clickedButton()->objectName() : QString();
}

}  // namespace

void UpdatePrompts::check_failed(QWidget* parent) {
    QMessageBox::information(parent, ui_choice("Kiểm tra cập nhật", "Check for updates"),
                             ui_choice("Chưa kiểm tra được phiên bản mới. Vui lòng kiểm tra mạng và thử lại.",
                                       "Could not check for updates. Check your connection and try again."));
}

UpdatePrompts::LatestChoice UpdatePrompts::latest_version(QWidget* parent) {
    return run(make_latest_version_box(parent)) == QLatin1String("view_versions") ? LatestChoice::ViewVersions
                                                                                  : LatestChoice::Dismissed;
}

// Waits in run() until the user has answered. Only the three names tested here lead to an action.
UpdatePrompts::UpdateChoice UpdatePrompts::update_available(QWidget* parent, const AppRelease& release) {
    const QString name = run(make_update_available_box(parent, release));
    if (name == QLatin1String("update_now")) return UpdateChoice::UpdateNow;
    if (name == QLatin1String("versions")) return UpdateChoice::Versions;
    if (name == QLatin1String("skip")) return UpdateChoice::SkipVersion;
    // Covers "later", an empty name and any name not tested above, so an unclear answer neither
    // installs nor skips a version.
    return UpdateChoice::Later;
}

// Title and text are shown as passed, so the caller has to choose the language.
void UpdatePrompts::information(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox::information(parent, title, text);
}

void UpdatePrompts::warning(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox::warning(parent, title, text);
}

// Takes the version as text and does not compare it with the running one; the caller decides that
// it is older.
bool UpdatePrompts::install_older(QWidget* parent, const QString& version) {
    const QString current = QString::fromLatin1(TESSARO_APP_VERSION);
    const QString text = ui_choice(
        QStringLiteral("Bạn đang chọn Tessaro %1 cũ hơn bản %2.\nBộ cài sẽ được tải và chạy đè lên chương trình hiện tại. "
                       "Dữ liệu người dùng không bị updater xóa, nhưng cấu hình được tạo bởi bản mới có thể không tương "
                       "thích hoàn toàn với bản cũ. Tiếp tục?")
            .arg(version, current),
        QStringLiteral("You selected Tessaro %1, older than %2.\nThe installer will be downloaded and launched over the current "
                       "installation. The updater does not delete user data, but settings created by a newer version may "
                       "not be fully compatible with an older version. Continue?")
            .arg(version, current));
    // Anything other than Yes counts as a refusal.
    return ask_yes_no(parent, ui_choice("Cài phiên bản cũ?", "Install an older version?"), text, QMessageBox::No) ==
           QMessageBox::Yes;
}

UpdatePrompts::ReadyChoice UpdatePrompts::installer_ready(QWidget* parent, const QString& path, const QString& version) {
    return run(make_installer_ready_box(parent, path, version)) == QLatin1String("open_folder") ? ReadyChoice::OpenFolder
                                                                                                 : ReadyChoice::Dismissed;
}

}  // namespace tessaro
