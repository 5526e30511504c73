// A settings.ini the reader rejected at start, or one that lacks a section every save writes (cut
// at a line's end): what its readable lines carried stays, a rejected file's folder is not taken
// for a first run, and the trader hears what was wrong, where the old file is and what was lost.

#include "app/guide/guide_steps.h"
#include "app/main_window.h"
#include "persistence/app_config.h"
#include "platform/base/core_log.h"
#include "platform/ini/ini_file.h"
#include "support/refused_value.h"
#include "support/ui_text.h"
#include "trading/funding_totals.h"

namespace tessaro {

void VavororeZiz::_carry_rejected_settings_marks() {
    // Totals no session writes stand in at 0 in the engine; the file is kept aside for them.
    if (app_config && config) app_config->refuse_values(refused_funding_totals(*config));
    if (!app_config || !config || !app_config->rejected_at_load()) return;
    const ini::IniFile& carried = app_config->carried_from_rejected();
    const QString user = QStringLiteral("User");
    const QString settings = QStringLiteral("Settings");
    // A folder whose settings were once written has seen its first start, and a profile its file
    // did not hold is none the trader chose: not the first start's.
    if (!carried.has_option(user, QStringLiteral("survey_completed")))
        config->set(user, QStringLiteral("survey_completed"), QStringLiteral("True"));
    if (!carried.has_option(user, QStringLiteral("profile"))) config->remove_option(user, QStringLiteral("profile"));
    if (!carried.has_option(settings, QStringLiteral("has_shown_guide")))
        config->set(settings, QStringLiteral("has_shown_guide"), QStringLiteral("True"));
    for (const char* key : {"guide_version", "guide_prompt_version"})
        if (!carried.has_option(settings, QString::fromLatin1(key)))
            config->set(settings, QString::fromLatin1(key), QString::number(GUIDE_VERSION));
}

void VavororeZiz::_tell_rejected_settings() {
    if (_rejected_settings_told || !app_config) return;
    if (!app_config->rejected_at_load()) {
        const std::vector<RefusedValue>& refused = app_config->refused_values();
        const QStringList& lacking = app_config->lacking_sections();
        if (refused.empty() && lacking.isEmpty()) return;
        _rejected_settings_told = true;
        QStringList items;
        for (const RefusedValue& value : refused) items << refused_value_item(value);
        QStringList sections;
        for (const QString& name : lacking) sections << QLatin1Char('[') + name + QLatin1Char(']');
        if (sections.size() == 1)
            items << refused_value_item({sections.front(), RefusedValue::Why::absent});
        else if (!sections.isEmpty())
            items << ui_text(QString::fromUtf8("các mục %1 không có trong tệp").arg(ui_data(sections.join(QStringLiteral(", ")))));
        const QString what = ui_data(items.join(QStringLiteral("; ")));
        QStringList told;
        try {
            const QString kept = ui_data(app_config->keep_rejected_now());
            told << (lacking.isEmpty()
                         ? ui_text(QString::fromUtf8("settings.ini: %1. Bản gốc được giữ ở %2. Giá trị 0 được dùng thay.")
                                       .arg(what, kept))
                         : ui_text(QString::fromUtf8("settings.ini: %1. Bản gốc được giữ ở %2; những giá trị trong các mục "
                                                     "thiếu đã mất và giá trị mặc định được dùng thay.")
                                       .arg(what, kept)));
        } catch (const std::exception& e) {
            write_core_line(QStringLiteral("The settings file could not be kept aside: ") + QString::fromUtf8(e.what()));
            told << ui_text(QString::fromUtf8("%1. Không giữ lại được bản gốc (%2); tệp chưa bị ghi đè.")
                                .arg(what, ui_text(QString::fromUtf8(e.what()))));
        }
        // The account's totals are kept in each data file's saved state as well, and come back
        // from it with the file; the day's cooldown, which nothing else keeps, holds the deposits.
        if (lacking.contains(QStringLiteral("Funding"))) {
            told << ui_text("Tổng nạp, tổng rút và lợi nhuận của tài khoản được lấy lại từ dữ liệu đã lưu của file dữ "
                            "liệu khi file đó được nạp.");
            if (app_config->deposits_held_until())
                told << ui_text("Nạp vốn bị khóa đến 00:00 vì chu kỳ nạp vốn và thời gian chờ nạp vốn của hôm nay đã mất.");
        }
        show_failure_popup(told.join(QLatin1Char('\n')), ui_text("Lỗi đọc cài đặt"));
        return;
    }
    _rejected_settings_told = true;
    const QString reason = ui_data(*app_config->rejected_at_load());
    QString text;
    try {
        const QString kept = app_config->keep_rejected_now();
        text = ui_text(QString::fromUtf8("settings.ini không đọc được (%1). Bản cũ được giữ ở %2; những gì còn đọc được "
                                         "trong đó đã được giữ lại.")
                           .arg(reason, ui_data(kept)));
    } catch (const std::exception& e) {
        write_core_line(QStringLiteral("The rejected settings file could not be kept aside: ") + QString::fromUtf8(e.what()));
        text = ui_text(QString::fromUtf8("settings.ini không đọc được (%1) và không giữ lại được bản cũ (%2); tệp vẫn "
                                         "nằm nguyên chỗ cũ, chưa bị ghi đè.")
                           .arg(reason, ui_text(QString::fromUtf8(e.what()))));
    }
    show_failure_popup(text, ui_text("Lỗi đọc cài đặt"));
}

}  // namespace tessaro
