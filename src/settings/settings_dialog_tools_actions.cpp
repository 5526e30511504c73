// The tools of the reset zone and the practice-session report: wiping the open data file,
// resetting the trader profile with a new survey, the full configuration reset with its restart,
// and the report opened in the browser.

#include "settings/settings_dialog.h"

#include "platform/base/core_log.h"
#include "platform/base/error.h"
#include "platform/html/html_entities.h"
#include "platform/ini/ini_file.h"
#include "settings/settings_dialog_host.h"
#include "settings/settings_dialog_p.h"
#include "settings/settings_tools_services.h"
#include "reports/training_report.h"
#include "support/ui_text.h"
#include "trading/currency_converter.h"
#include "trading/records.h"
#include "widgets/prompt_service.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalBlocker>
#include <QTimer>

namespace tessaro {

namespace {

// Each reset asks for confirmation, changes state through the host, and reports the outcome in a
// message box; the report method turns stored sessions into an HTML page and hands it to the
// browser. The small helpers below route every box through `prompt_service()`. Order matters in
// the resets: the host's state is changed before the dialog's controls are brought in line, and
// work that must outlast the click is put on a timer. File and configuration failures arrive as
// exceptions and end in a log entry and an error box.
constexpr int REPORT_LIFETIME_MS = 60000;
// Counted from the moment the survey call returns, not from the click that started it.
constexpr int SURVEY_GUARD_MS = 500;
constexpr int RESTART_DELAY_MS = 250;
const char* const CONFIRM_WORD = "RESET";

// A box shows a text with markup as rich text, where a line break needs its tag.
QString shown(const QString& text) {
    // Plain text keeps its line breaks. "a\n<b>x</b>" counts as markup and becomes
    // "a<br><b>x</b>", since rich text would fold the break into a space.
    if (!text.contains(QLatin1Char('<'))) return ui_text(text);
    return ui_text(QString(text).replace(QLatin1Char('\n'), QStringLiteral("<br>")));
}

void inform(QWidget* parent, QMessageBox::Icon icon, const char* title, const QString& text) {
    prompt_service().message(parent, icon, ui_text(title), shown(text));
}

bool confirmed(QWidget* parent, const char* title, const QString& text) {
    // Only a Yes counts as consent; any other answer makes the callers return without changing
    // anything.
    return prompt_service().question(parent, QMessageBox::Question, ui_text(title), shown(text), PromptAnswer::No) ==
           PromptAnswer::Yes;
}

QString error_text(const std::exception& e) { return QString::fromUtf8(e.what()); }

// The per-file INI of a data file, or absent when deleting it could hit a file of the program:
// settings.ini and asset_configs.ini share its folder, so a data file named like them is no
// reason to delete them.
std::optional<QString> per_file_ini(const QString& config_folder, const QString& stem) {
    // Without the folder of settings.ini there is no per-file INI: never a path of the working directory.
    if (config_folder.isEmpty()) return std::nullopt;
    const QString name = stem + QStringLiteral(".ini");
    // The comparison ignores case, so a data file called "Settings.csv", whose stem gives
    // "Settings.ini", is caught too.
    for (const char* kept : {"settings.ini", "asset_configs.ini"})
        if (name.compare(QLatin1String(kept), Qt::CaseInsensitive) == 0) return std::nullopt;
    const QString path = QDir(config_folder).filePath(name);
    // The result must lie directly in the config folder. A name that leads elsewhere gives no
    // path, and the caller then deletes nothing. The paths are compared as absolute text, without
    // resolving symbolic links.
    if (QFileInfo(path).absolutePath() != QDir(config_folder).absolutePath()) return std::nullopt;
    return path;
}

}  // namespace

// Works from its two arguments alone and touches no member of the dialog. The data runs from
// sessions and closed trades to report rows, then to one HTML string, a temporary file and the
// browser.
void SettingsDialog::show_all_training_reports(QWidget* host, SettingsDialogHost& app) {
    const std::optional<QVariantList> sessions = app.training_sessions();
    if (!sessions || sessions->isEmpty()) {
        inform(host, QMessageBox::Information, "Báo cáo luyện tập", QStringLiteral("Chưa có dữ liệu phiên luyện tập nào."));
        return;
    }
    // Declared outside the `if` because `converter` may point into it until the page is built. It
    // stays empty when the host supplies a converter.
    std::optional<CurrencyConverter> own_converter;
    const CurrencyConverter* converter = app.converter();
    if (!converter) converter = &own_converter.emplace(&app.config());
    // An empty list to refer to when the host has no trade history; both branches of the choice
    // below are then existing lists and neither is copied.
    static const std::vector<ClosedTradeRecord> no_trades;
    const std::vector<ClosedTradeRecord>* trades = app.trade_history();
    const QString page = build_training_report(training_report_rows(*sessions, trades ? *trades : no_trades), *converter);
    try {
        const SettingsToolsServices& services = settings_tools_services();
        const QString temp_path = services.write_temp_html(page);
        // The file must be written before this line, because `canonicalFilePath` returns an empty
        // string for a file that does not exist.
        services.open_url(QUrl(QStringLiteral("file://") + QFileInfo(temp_path).canonicalFilePath()));
        // The browser reads the file on its own time, so deletion waits 60000 ms, one minute.
        // Removing it at once could leave the browser with nothing to load.
        services.delete_later(temp_path, REPORT_LIFETIME_MS);
    } catch (const std::exception& e) {
        log_caught_failure("opening the report");
        inform(host, QMessageBox::Critical, "Lỗi", QStringLiteral("Không thể mở báo cáo:\n") + error_text(e));
    }
}

void SettingsDialog::reset_current_symbol_completely() {
    // Absent and empty mean different things: no value gives a warning that no open file was
    // found, an empty name only a notice that nothing has been opened yet.
    const std::optional<QString> file = backtest_app ? backtest_app->open_data_file() : std::nullopt;
    if (!file) {
        inform(this, QMessageBox::Warning, "Lỗi", QStringLiteral("Không tìm thấy file đang mở!"));
        return;
    }
    if (file->isEmpty()) {
        inform(this, QMessageBox::Information, "Thông báo", QStringLiteral("Chưa mở file nào để reset."));
        return;
    }
    // Two forms of one name: this one is escaped for the rich-text boxes, the raw one below builds
    // the file name. For "A&B.csv" the box needs "A&amp;B" while the INI is "A&B.ini". Only the
    // last suffix is cut, so "X.m1.csv" gives "X.m1".
    const QString stem = html::escape(QFileInfo(*file).completeBaseName(), false);
    const QString raw_stem = QFileInfo(*file).completeBaseName();
    if (!confirmed(this, "XÁC NHẬN RESET HOÀN TOÀN",
                   QStringLiteral("<center><h3>Bạn có chắc muốn <font color='#d32f2f'>XÓA SẠCH</font> file này?</h3>"
                                  "</center>\n\n<b>") +
                       stem +
                       QStringLiteral("</b>\n\n• Lịch sử giao dịch: <font color='red'>XÓA</font>\n• Lịch sử nạp/rút vốn: "
                                      "<font color='red'>XÓA</font>\n• Số dư & lợi nhuận: <font color='red'>VỀ 0</font>\n"
                                      "• Lịch sử luyện tập (Training Sessions): <font color='red'>XÓA</font>\n"
                                      "• File config riêng: <font color='red'>BỊ XÓA</font>\n\n<b>Không thể hoàn tác!</b>")))
        return;
    try {
        // The steps run in order and a throw jumps to the handler, so the refresh and the success
        // message are reached only once the INI is gone or there was none to delete.
        backtest_app->wipe_open_file_state();
        // The OK that follows on the same click must not start again the practice mode just stopped.
        for (QCheckBox* box : {training_normal, training_easy, training_medium, training_hard}) {
            // `setChecked` emits `toggled`; the blocker silences this one box until the end of its
            // loop pass.
            const QSignalBlocker blocker(box);
            box->setChecked(box == training_normal);
        }
        if (const std::optional<QString> ini = per_file_ini(backtest_app->config_folder(), raw_stem)) {
            QFile own(*ini);
            // A missing INI is normal and passes quietly. One that exists but cannot be removed
            // raises an error whose text ends up in the box shown by the handler.
            if (own.exists() && !own.remove()) throw Error(own.errorString());
        }
        backtest_app->refresh_after_open_file_wipe();
        inform(this, QMessageBox::Information, "Reset hoàn tất",
               QStringLiteral("<center><h3>Reset hoàn tất!</h3></center>\n\nFile <b>") + stem +
                   QStringLiteral("</b> đã được xóa sạch hoàn toàn:\n• Lịch sử giao dịch\n• Lịch sử luyện tập\n"
                                  "• Số dư tài khoản\n• File config riêng\n\n→ Sẵn sàng backtest hoặc luyện tập lại từ đầu!"));
    } catch (const std::exception& e) {
        log_caught_failure("full reset");
        inform(this, QMessageBox::Critical, "Lỗi", QStringLiteral("Không thể reset hoàn toàn:\n") + error_text(e));
    }
}

void SettingsDialog::reset_and_resurvey() {
    // The flag is up while the survey call runs and shortly after, so a second click in that time
    // returns before asking anything.
    if (reset_survey_in_progress) return;
    if (!confirmed(this, "Xác nhận Reset Khảo sát & Risk",
                   QStringLiteral("<h3>Bạn có chắc chắn muốn reset và trả lời lại khảo sát?</h3><p>→ Profile hiện tại "
                                  "(FOUNDATION/DISCIPLINED/PRO) sẽ bị xóa.<br>→ Level luyện tập, nến, lệnh, winrate, RR "
                                  "sẽ về mặc định (LV1, 0).<br>→ Toàn bộ khuyến nghị vốn/rủi ro, margin call count, lịch "
                                  "sử nạp/rút sẽ reset về 0.<br>→ Bạn sẽ phải trả lời lại bảng khảo sát từ đầu (~2 phút)."
                                  "<br><br><b>Lưu ý:</b> Không thể hoàn tác. Tiếp tục?")))
        return;
    if (!backtest_app) {
        inform(this, QMessageBox::Warning, "Lỗi", QStringLiteral("Không tìm thấy VavororeZiz để reset."));
        return;
    }
    ini::IniFile& cfg = config();
    for (const char* section : {"User", "RiskProfile", "Funding", "AccountState"})
        if (cfg.has_section(QString::fromLatin1(section))) cfg.remove_section(QString::fromLatin1(section));
    // The level sections are named by the progress object rather than in the list above; both
    // removals work on the same configuration.
    backtest_app->level_progress().erase_sections(cfg);
    const QString user = QStringLiteral("User");
    // "User" was removed above, so it has to be created again before its three starting values are
    // written. Its other keys stay gone.
    cfg.ensure_section(user);
    cfg.set(user, QStringLiteral("profile"), QStringLiteral("UNKNOWN"));
    cfg.set(user, QStringLiteral("survey_data"), QStringLiteral("{}"));
    cfg.set(user, QStringLiteral("survey_completed"), QStringLiteral("False"));
    backtest_app->reset_profile_progress();
    set_setting(QStringLiteral("lock_funding"), QStringLiteral("True"));
    set_setting(QStringLiteral("one_click_trading"), QStringLiteral("False"));
    set_setting(QStringLiteral("hide_labels_axes"), QStringLiteral("True"));
    // The boxes are set to the values just stored, because `get_settings()` reads the funding lock
    // from its box and would otherwise return the old state. `setChecked` does not emit `clicked`,
    // so the funding switch's handler stays quiet.
    lock_funding_checkbox->setChecked(true);
    one_click_trading_checkbox->setChecked(false);
    hide_labels_axes_checkbox->setChecked(true);
    // The dialog's one commit: the button's own OK after the survey finds it committed already.
    accept();
    SettingsDialogHost* app = backtest_app;
    // Saved before the survey opens, so the cleared profile does not depend on the user finishing
    // it.
    app->save_config();
    reset_survey_in_progress = true;
    app->init_onboarding_survey();
    QTimer::singleShot(SURVEY_GUARD_MS, this, [this] { reset_survey_in_progress = false; });
}

// Two gates stand before the reset: the question, then a typed word. Nothing is changed until both
// are passed.
void SettingsDialog::reset_all_app_config_preserve_data_setup_account() {
    if (!confirmed(this, "RESET TOÀN BỘ CONFIG ỨNG DỤNG",
                   QStringLiteral("Toàn bộ cài đặt và trạng thái đã lưu của ứng dụng sẽ về mặc định.\n\nGiữ nguyên: dữ "
                                  "liệu giá, thư mục làm việc, cấu hình dữ liệu, tài khoản và các Setup chart/indicator."
                                  "\n\nỨng dụng sẽ tự khởi động lại. Tiếp tục?")))
        return;
    const std::optional<QString> word =
        prompt_service().text_input(this, ui_text("RESET TOÀN BỘ CONFIG ỨNG DỤNG"), ui_text("Nhập RESET để xác nhận:"));
    if (!word) return;
    // Spaces around the word and its case do not matter: " reset " passes, "RESETS" does not. A
    // cancelled prompt has already returned above without a message.
    if (word->trimmed().toUpper() != QLatin1String(CONFIRM_WORD)) {
        inform(this, QMessageBox::Warning, "Thông báo", QStringLiteral("Sai mã xác nhận. Không có dữ liệu nào bị thay đổi."));
        return;
    }
    run_app_config_reset();
}

void SettingsDialog::run_app_config_reset() {
    SettingsDialogHost* app = backtest_app;
    try {
        // A missing host is thrown as an error so that it takes the same path to the user as a
        // failed reset.
        if (!app) throw Error(QStringLiteral("Không tìm thấy VavororeZiz để reset."));
        // Nothing the running window still holds may be saved over the rewritten files.
        app->prepare_config_reset(true);
        app->reset_app_config();
    } catch (const std::exception& e) {
        log_caught_failure("settings reset");
        // Takes back the preparation, as the window goes on running after a failure. The test is
        // needed because the missing-host error lands here too.
        if (app) app->prepare_config_reset(false);
        inform(this, QMessageBox::Critical, "Lỗi", QStringLiteral("Không thể reset config ứng dụng:\n") + error_text(e));
        return;
    }
    inform(this, QMessageBox::Information, "Thông báo", QStringLiteral("Đã reset config ứng dụng"));
    reject();
    // `app` cannot be null here, since that case left through the handler. The delay lets the
    // dialog close first, and the timer needs the dialog object to live for those 250 ms.
    QTimer::singleShot(RESTART_DELAY_MS, this, [app] { app->_restart_after_reset(); });
}

}  // namespace tessaro
