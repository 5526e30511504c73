// Stored values of a data file's saved state that its restore refused (a number that is no finite
// number, a list or section that cannot be read): the stored file is kept aside at once, so the
// trader's own copy is never written over, and the trader hears in one popup what did not come
// back and where each copy is.

#include "app/main_window.h"
#include "persistence/file_write.h"
#include "persistence/runtime_state.h"
#include "platform/base/core_log.h"
#include "support/ui_text.h"

#include <QFileInfo>

namespace tessaro {

namespace {

QString refused_item(const RefusedValue& value) {
    switch (value.why) {
        case RefusedValue::Why::not_finite:
            return ui_text(QString::fromUtf8("mục %1 không phải là số hữu hạn (%2)").arg(ui_data(value.where), ui_data(value.value)));
        case RefusedValue::Why::unreadable:
            return ui_text(QString::fromUtf8("mục %1 không đọc được").arg(ui_data(value.where)));
        case RefusedValue::Why::unreadable_time:
            return ui_text(QString::fromUtf8("mục %1 có thời gian không đọc được").arg(ui_data(value.where)));
    }
    return value.where;
}

}  // namespace

void VavororeZiz::_set_aside_refused(const QString& stored_path, const std::vector<RefusedValue>& refused) {
    if (refused.empty()) return;
    const QString reason = refused_values_reason(refused);
    // A file read again unchanged, before any save wrote it anew, was kept and told already.
    if (!_refused_told.insert(stored_path + QLatin1Char('\n') + reason).second) {
        (void)take_rejected_state_file(stored_path);
        return;
    }
    RefusedStoredFile file{{}, {}, refused};
    try {
        (void)take_rejected_state_file(stored_path);
        file.kept_as = keep_rejected_file(stored_path, reason, QStringLiteral("the rest is restored"));
    } catch (const std::exception& e) {
        // Without the copy the next save must not write over the file either: it tries again.
        note_rejected_state_file(stored_path, reason);
        file.failure = QString::fromUtf8(e.what());
        write_core_line(QStringLiteral("%1 could not be kept aside: %2").arg(QFileInfo(stored_path).fileName(), file.failure));
    }
    _refused_untold.push_back(std::move(file));
}

void VavororeZiz::_tell_refused_saved_state() {
    if (_refused_untold.empty()) return;
    QStringList lines{ui_text("Một phần dữ liệu đã lưu của file này không dùng được nên không được nạp; phần còn lại "
                              "đã được nạp.")};
    for (const RefusedStoredFile& file : _refused_untold) {
        QStringList items;
        for (const RefusedValue& value : file.refused) items << refused_item(value);
        const QString what = items.join(QStringLiteral("; "));
        lines << (file.failure.isEmpty()
                      ? ui_text(QString::fromUtf8("%1. Bản gốc được giữ ở %2.").arg(ui_data(what), ui_data(file.kept_as)))
                      : ui_text(QString::fromUtf8("%1. Không giữ lại được bản gốc (%2); tệp chưa bị ghi đè.")
                                    .arg(ui_data(what), ui_text(file.failure))));
    }
    _refused_untold.clear();
    show_popup(lines.join(QLatin1Char('\n')), ui_text("Dữ liệu đã lưu không dùng được"));
}

}  // namespace tessaro
