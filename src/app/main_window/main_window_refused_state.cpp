// Stored values of a data file's saved state that its restore refused (a number that is no finite
// number or one out of range, a list or section that cannot be read): the stored file is kept
// aside at once, so the trader's own copy is never written over, and the trader hears in one popup
// what did not come back, where each copy is, and what the account now lacks. What one file
// refused and the other file gave back is told with the copy that came in its place; only the
// account of a workspace the restore did not take is kept aside without a word.
// A stored file that could not be read at all goes out of the way as it is kept aside, and the
// notice says which backup was read in its place. What the account lacks and what the stop-out
// is held for are decided beside the restore (account_lacks); this file words them.

#include "app/account_bar/account_figures.h"
#include "app/main_window.h"
#include "persistence/file_write.h"
#include "persistence/runtime_state.h"
#include "persistence/stop_out_hold.h"
#include "platform/base/core_log.h"
#include "support/json.h"
#include "support/refused_value.h"
#include "support/ui_text.h"
#include "trading/currency_converter.h"
#include "trading/records.h"
#include "trading/trading_desk.h"
#include "training/level_referee.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <optional>
#include <utility>

namespace tessaro {

namespace {

QString u(const char* text) { return QString::fromUtf8(text); }

}  // namespace

namespace {

// A part of the account as the trader names it (see account_lacks); a figure that came from the
// other file alone ends nothing, while a missing one ends the figures read after it.
QString part_text(const QString& part, bool figure_alone = false) {
    const std::optional<AccountPart> found = account_part(part);
    if (!found) return part;
    const auto listed = [&](const char* record, const char* whole) {
        return found->record ? ui_text(u(record).arg(ui_data(QString::number(*found->record)))) : ui_text(u(whole));
    };
    switch (found->kind) {
        case AccountPart::Kind::positions: return listed("vị thế đang mở thứ %1", "các vị thế đang mở");
        case AccountPart::Kind::pending_orders: return listed("lệnh chờ thứ %1", "các lệnh chờ");
        case AccountPart::Kind::trade_history: return listed("lệnh đã đóng thứ %1", "lịch sử lệnh đã đóng");
        case AccountPart::Kind::funding_history: return listed("khoản nạp/rút vốn thứ %1", "lịch sử nạp/rút vốn");
        case AccountPart::Kind::figure:
            return figure_alone ? ui_text(u("số liệu tài khoản %1").arg(ui_data(found->figure)))
                                : ui_text(u("các số liệu tài khoản từ %1 trở đi").arg(ui_data(found->figure)));
        case AccountPart::Kind::unknown: return ui_text(u("một phần chưa xác định"));
    }
    return part;
}

QString parts_text(const std::vector<QString>& parts) {
    QStringList texts;
    for (const QString& part : parts)
        if (const QString text = part_text(part); !texts.contains(text)) texts << text;
    return texts.join(QStringLiteral(", "));
}

// What came back from the other file that is no part of the account, as the trader names it.
QString other_part_text(const QString& key) {
    if (key == QLatin1String("sessions")) return ui_text("các phiên luyện tập đã lưu");
    if (key == QLatin1String(STOP_OUT_HOLD_KEY)) return ui_text("việc tạm giữ Stop Out đã lưu");
    return ui_data(key);
}

// The parts of the account that came back from `source` in place of refused values, as the
// notice names them: the figures from one of them on to the last as one part, as a file cut
// short lacks them.
QStringList stood_in_parts(const std::vector<RefusedValue>& refused, const QString& source) {
    std::vector<QString> parts;
    std::vector<size_t> figures;
    for (const RefusedValue& value : refused) {
        if (value.stood_in_from != source) continue;
        // What is no part of the account (the practice sessions, the saved hold) by its key.
        const QString account = account_part_of(value);
        const QString part = account.isEmpty() ? value.where : account;
        if (part.isEmpty() || std::find(parts.begin(), parts.end(), part) != parts.end()) continue;
        parts.push_back(part);
        const QByteArray key = part.toLatin1();
        if (const std::optional<size_t> figure = account_figure_index(std::string_view(key.constData(), size_t(key.size()))))
            figures.push_back(*figure);
    }
    std::sort(figures.begin(), figures.end());
    const bool figures_to_the_last = figures.size() > 1 && figures.back() == ACCOUNT_FIGURE_KEYS.size() - 1 &&
                                     figures.back() - figures.front() + 1 == figures.size();
    QStringList texts;
    for (const QString& part : parts) {
        const std::optional<AccountPart> found = account_part(part);
        if (!found) {
            if (const QString text = other_part_text(part); !texts.contains(text)) texts << text;
            continue;
        }
        const bool figure = found && found->kind == AccountPart::Kind::figure;
        const QString text = figure && figures_to_the_last
                                 ? part_text(QLatin1String(ACCOUNT_FIGURE_KEYS[figures.front()]))
                                 : part_text(part, true);
        if (!texts.contains(text)) texts << text;
    }
    return texts;
}

// The notice's items for a file's refused values: the keys a cut file lacks as one item.
QStringList refused_items(const std::vector<RefusedValue>& refused) {
    QStringList items;
    QStringList absent;
    const auto close_absent = [&] {
        if (absent.size() == 1) items << refused_value_item({absent.front(), RefusedValue::Why::absent});
        if (absent.size() > 1)
            items << ui_text(u("các mục %1 không có trong tệp").arg(ui_data(absent.join(QStringLiteral(", ")))));
        absent.clear();
    };
    for (const RefusedValue& value : refused) {
        if (value.why == RefusedValue::Why::absent) {
            absent << value.where;
            continue;
        }
        close_absent();
        items << refused_value_item(value);
    }
    close_absent();
    return items;
}

}  // namespace

void VavororeZiz::_set_aside_refused(const QString& stored_path, const std::vector<RefusedValue>& refused) {
    if (refused.empty()) return;
    const QString reason = refused_values_reason(refused);
    RefusedStoredFile file;
    file.stored_path = stored_path;
    file.refused = refused;
    // A file read again unchanged, before any save wrote it anew, was kept and told already; what
    // its account lacks still holds the stop-out back.
    if (!_refused_told.insert(stored_path + QLatin1Char('\n') + reason).second) {
        (void)take_rejected_state_file(stored_path);
        file.told = true;
        _refused_untold.push_back(std::move(file));
        return;
    }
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

std::optional<QString> VavororeZiz::_set_aside_unreadable_workspace(const QString& data_file,
                                                                    const json::Value* workspace) {
    const std::optional<QString> path = _workspace_path_for_file(data_file);
    if (!path) return std::nullopt;
    const QString backup = *path + QString::fromLatin1(WORKSPACE_BACKUP_SUFFIX);
    const json::Value* from_backup = workspace ? json::find(*workspace, "_loaded_from_backup") : nullptr;
    const bool backup_read = from_backup && from_backup->IsBool() && from_backup->GetBool();
    bool unreadable = false;
    for (const QString& stored_path : {*path, backup}) {
        const std::optional<QString> why = take_rejected_state_file(stored_path);
        if (!why) continue;
        unreadable = true;
        const bool backup_stands_in = stored_path == *path && backup_read;
        _keep_unreadable_aside(stored_path, *why, backup_stands_in ? backup : QString());
    }
    if (!unreadable || backup_read) return std::nullopt;
    return *path;
}

RestoredFile VavororeZiz::_set_aside_unreadable_state(const QString& stored_path) {
    if (const std::optional<QString> why = take_rejected_state_file(stored_path))
        _keep_unreadable_aside(stored_path, *why, QString());
    return RestoredFile{stored_path, true, {}, {}, {}};
}

void VavororeZiz::_keep_unreadable_aside(const QString& stored_path, const QString& why, const QString& stood_in) {
    RefusedStoredFile file;
    file.stored_path = stored_path;
    file.whole = true;
    file.stood_in = stood_in;
    try {
        file.kept_as = keep_rejected_file(stored_path, why,
                                          stood_in.isEmpty() ? QStringLiteral("it is not restored")
                                                             : QStringLiteral("its backup is restored instead"));
        // Out of the way, the next save writes a new file instead of keeping this one aside again
        // (or making it the backup), and every later reader takes what this restore took.
        if (!QFile::remove(stored_path)) {
            note_rejected_state_file(stored_path, why);
            write_core_line(QStringLiteral("%1 could not be removed after it was kept aside; the next save keeps it "
                                           "aside again")
                                .arg(QFileInfo(stored_path).fileName()));
        }
    } catch (const std::exception& e) {
        // Without the copy the next save must not write over the file either: it tries again.
        note_rejected_state_file(stored_path, why);
        file.failure = QString::fromUtf8(e.what());
        write_core_line(QStringLiteral("%1 could not be kept aside: %2").arg(QFileInfo(stored_path).fileName(), file.failure));
    }
    _refused_untold.push_back(std::move(file));
}

void VavororeZiz::_settle_restored_account(const RestoredFiles& files) {
    const AccountLacks lacks = account_lacks(files);
    // A balance stored beside lists that lack what it counts is a second balance: the account
    // reads the one its lists give, as the account bar sums it.
    if (lacks.balance_from_lists && desk)
        desk->restore_balance({.account_balance = normal_account_balance(desk->engine())});
    _tell_refused_saved_state(files, lacks);
    // An account that came back lacking part of what was saved is neither liquidated nor called
    // nor locked before the trader plays on, and the desk holds its stop-out on until the trader
    // moves money on it.
    _restore_runs.hold_risk_actions(lacks.missing_held);
    if (desk) desk->hold_stop_out_for(lacks.held);
    _stop_out_hold_told = false;
    // A violation still waiting for a hold this account no longer has is reset and told now.
    if (_level_referee) _level_referee->judge_held_violation();
}

void VavororeZiz::_tell_refused_saved_state(const RestoredFiles& files, const AccountLacks& lacks) {
    std::vector<RefusedStoredFile> stored = std::exchange(_refused_untold, {});
    // Each file's values as account_lacks tells them: what the other file gave back in their
    // place with where it came from, what nothing gave back as missing.
    for (RefusedStoredFile& file : stored) {
        if (files.state && file.stored_path == files.state->path) file.refused = lacks.state_told;
        if (files.workspace && file.stored_path == files.workspace->path) file.refused = lacks.workspace_told;
    }
    std::erase_if(stored, [](const RefusedStoredFile& file) { return !file.whole && file.refused.empty(); });
    QStringList lines;
    for (const RefusedStoredFile& file : stored) {
        if (file.told) continue;
        QStringList items;
        if (file.whole)
            items << ui_text(u("tệp %1 không đọc được nên không được nạp").arg(ui_data(QFileInfo(file.stored_path).fileName())));
        items << refused_items(file.refused);
        const QString what = items.join(QStringLiteral("; "));
        lines << (file.failure.isEmpty()
                      ? ui_text(u("%1. Bản gốc được giữ ở %2.").arg(ui_data(what), ui_data(file.kept_as)))
                      : ui_text(u("%1. Không giữ lại được bản gốc (%2); tệp chưa bị ghi đè.")
                                    .arg(ui_data(what), ui_text(file.failure))));
        // What came back from the other file instead, by the file it came from.
        QStringList sources;
        for (const RefusedValue& value : file.refused)
            if (!value.stood_in_from.isEmpty() && !sources.contains(value.stood_in_from)) sources << value.stood_in_from;
        for (const QString& source : sources)
            lines << ui_text(u("Lấy từ %1, đúng như tệp đó lưu lần cuối: %2.")
                                 .arg(ui_data(source), ui_data(stood_in_parts(file.refused, source).join(QStringLiteral(", ")))));
        if (!file.stood_in.isEmpty())
            lines << ui_text(u("Bản sao lưu %1 (lần lưu trước đó) đã được nạp thay.")
                                 .arg(ui_data(QFileInfo(file.stood_in).fileName())));
    }
    if (lines.isEmpty()) return;
    lines.prepend(ui_text("Một phần dữ liệu đã lưu của file này không dùng được nên không được nạp; phần còn lại "
                          "đã được nạp."));
    if (!lacks.missing.empty()) {
        lines << ui_text(u("Tài khoản hiện thiếu: %1.").arg(ui_data(parts_text(lacks.missing))));
        if (lacks.shown_balance_lacks && desk) {
            const double shown = compute_account_figures(*desk, settings()).account_balance;
            lines << ui_text(u("Số dư đang hiển thị chưa tính phần thiếu này: %1.")
                                 .arg(ui_data(ensure_currency_converter()->format(shown))));
        }
        if (lacks.missing_held)
            lines << ui_text("Replay đang dừng; Stop Out, Margin Call và khóa giao dịch không xảy ra trước khi bạn bấm "
                             "Chạy.");
    }
    show_popup(lines.join(QLatin1Char('\n')), ui_text("Dữ liệu đã lưu không dùng được"));
}

void VavororeZiz::_tell_stop_out_hold() {
    if (!desk || !desk->stop_out_held() || _stop_out_hold_told) return;
    _stop_out_hold_told = true;
    QStringList lines;
    lines << ui_text(u("Tài khoản khôi phục được vẫn thiếu: %1.").arg(ui_data(parts_text(desk->stop_out_held_for()))));
    lines << ui_text("Vì số liệu chưa đầy đủ, Stop Out, Margin Call và các lệnh thanh lý của Level đang được tạm "
                     "giữ: không vị thế nào bị thanh lý theo các số liệu này. SL, TP, trailing stop và lệnh chờ vẫn "
                     "chạy như thường.");
    lines << ui_text("Lần nạp hoặc rút vốn tiếp theo (hoặc đặt lại tài khoản) sẽ kết thúc việc tạm giữ.");
    show_popup(lines.join(QLatin1Char('\n')), ui_text("Stop Out đang tạm giữ"));
}

}  // namespace tessaro
