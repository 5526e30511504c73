// Shows the dialogs of the update flow in a dark and a light theme and in each interface
// language, and saves one PNG per dialog, theme and language into the folder given.
#include "common/demo_shot.h"
#include "support/themes.h"
#include "support/ui_language.h"
#include "updates/download_dialog.h"
#include "updates/update_prompts.h"
#include "updates/version_center.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QPalette>
#include <QProgressBar>
#include <QTimer>

#include <memory>

namespace {

using namespace tessaro;

// The palette is set for the whole application, so main calls this before it builds the dialogs of
// a theme. Buttons and plain window text share one colour, theme.text.
void apply(const Theme& theme) {
    // The length is passed along because a string_view need not end in a null character.
    const auto c = [](std::string_view v) { return QColor(QString::fromLatin1(v.data(), qsizetype(v.size()))); };
    QPalette p;
    p.setColor(QPalette::Window, c(theme.app_bg));
    p.setColor(QPalette::WindowText, c(theme.text));
    p.setColor(QPalette::Base, c(theme.table_bg));
    p.setColor(QPalette::AlternateBase, c(theme.table_alt));
    p.setColor(QPalette::Text, c(theme.table_text));
    p.setColor(QPalette::Button, c(theme.button));
    p.setColor(QPalette::ButtonText, c(theme.text));
    p.setColor(QPalette::Highlight, c(theme.header_bg));
    p.setColor(QPalette::HighlightedText, c(theme.header_text));
    QApplication::setPalette(p);
}

// The key is computed from the version here, so the two can't disagree in the sample data.
AppRelease sample(const QString& version, const QString& date, const QString& notes) {
    AppRelease r;
    r.version = version;
    r.key = _app_version_key(version);
    r.published_at = date;
    r.notes = notes;
    return r;
}

// The event loop has to run between show() and grab(), so that layout and painting are done before
// the picture is taken. The widget is still visible on return; the caller hides it.
QPixmap shot(QWidget& w) {
    w.show();
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    QTimer::singleShot(0, [] {});
    QApplication::processEvents();
    return w.grab();
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(folder);
    const QString notes = QStringLiteral("## Có gì mới\r\n- Biểu đồ nhanh hơn\r\n- Sửa lỗi **lưu phiên**\r\n\r\n\r\n\r\n### Ghi chú\r\nCài đè lên bản cũ.");
    // The first entry is also the one offered in the update prompt. The 700 letters without a
    // space test how a long text that can't wrap at words is laid out.
    const std::vector<AppRelease> releases = {
        sample("3.5", "2025-03-01T10:00:00Z", notes), sample("3.2", "2024-11-20T09:00:00Z", "Bản ổn định."),
        sample("3.01", "2024-06-02T08:00:00Z", QString(700, QLatin1Char('x')))};
    UpdatePrompts prompts;
    bool ok = true;
    for (const char* language : {"vi", "en"}) {
        // The language and the palette are both set before any dialog of the round is built.
        set_ui_language(QString::fromLatin1(language));
        for (const char* theme_name : {"Midnight", "Ocean Mist"}) {
            apply(theme_by_name(QString::fromLatin1(theme_name)));
            // For "vi" and "Ocean Mist" this gives "_vi_OceanMist.png".
            const QString suffix = QStringLiteral("_%1_%2.png").arg(language, QString::fromLatin1(theme_name).remove(' '));
            const auto save = [&](QWidget& w, const char* name) {
                // save_shot stands left of && so that it still runs after an earlier failure; one
                // failed file does not stop the others.
                ok = demo::save_shot(shot(w), QDir(folder).filePath(QString::fromLatin1(name) + suffix)) && ok;
                w.hide();
            };
            // The box has no parent widget to delete it, so the unique_ptr does.
            std::unique_ptr<QMessageBox> update(make_update_available_box(nullptr, releases[0]));
            save(*update, "update_prompt");
            std::unique_ptr<QMessageBox> latest(make_latest_version_box(nullptr));
            save(*latest, "latest_version");
            std::unique_ptr<QMessageBox> ready(make_installer_ready_box(
                nullptr, QStringLiteral("/home/user/.local/share/TESSARO PRO/TessaroUpdates/TessaroPro-V3.5-Setup.exe"), "3.5"));
            save(*ready, "installer_ready");
            VersionCenterDialog centre(releases, prompts, {});
            save(centre, "version_centre");
            InstallerDownloadDialog download(QStringLiteral("3.5"), nullptr);
            // Called by hand before the shot, so the picture has the state after a progress report
            // of 42.
            download._progress(42, {});
            save(download, "download");
        }
    }
    return ok ? 0 : 1;
}
