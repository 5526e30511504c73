// Stored values of a data file's saved state that its restore refused (a number that is no finite
// number or one out of range, a list or section that cannot be read): the stored file is kept
// aside at once, so the trader's own copy is never written over, and the trader hears in one popup
// what did not come back, where each copy is, and what the account now lacks. What one file
// lacked and a later step of the restore put back from the other file is not told: it came back.
// A workspace file that could not be read at all goes out of the way as it is kept aside, and the
// notice says which backup was read in its place.

#include "app/account_bar/account_figures.h"
#include "app/main_window.h"
#include "app/main_window/refused_value_text.h"
#include "persistence/file_write.h"
#include "persistence/runtime_state.h"
#include "platform/base/core_log.h"
#include "support/json.h"
#include "support/ui_text.h"
#include "trading/currency_converter.h"
#include "trading/trading_desk.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <optional>

namespace tessaro {

namespace {

QString u(const char* text) { return QString::fromUtf8(text); }

// The symbol-state file's figures in the order its reader takes them: one it refuses ends the
// figures there, so the ones after it did not come back from that file either.
constexpr std::array<const char*, 3> STATE_FIGURE_KEYS = {"account_balance", "peak_balance", "max_drawdown"};
constexpr std::array<const char*, 6> ACCOUNT_FIGURE_KEYS = {"account_balance", "peak_balance",    "max_drawdown",
                                                            "total_profit",    "total_deposited", "total_withdrawn"};

// Where a refused value stood, as parts: the account's part it belongs to, named as the stored
// files' readers name it ("positions", "funding_history", "account_balance", "[Section]"), and
// the record's place in its list (from 1), none for a whole list or a figure.
struct RefusedPlace {
    QString part;
    std::optional<int> record;
};

RefusedPlace place_of(const RefusedValue& value) {
    static const QRegularExpression shape(QStringLiteral("^(?:account\\.)?([^\\[.]+)(?:\\[(\\d+)\\])?"));
    const QRegularExpressionMatch match = shape.match(value.where);
    if (!match.hasMatch() || value.where.startsWith(QLatin1Char('['))) return {value.where, std::nullopt};
    RefusedPlace place{match.captured(1), std::nullopt};
    if (match.hasCaptured(2)) place.record = match.captured(2).toInt();
    return place;
}

bool put_back_again(const RefusedValue& value, const QStringList& put_back) {
    const QString part = place_of(value).part;
    const auto figure = std::find_if(STATE_FIGURE_KEYS.begin(), STATE_FIGURE_KEYS.end(),
                                     [&](const char* key) { return part == QLatin1String(key); });
    if (figure == STATE_FIGURE_KEYS.end()) return put_back.contains(part);
    return std::all_of(figure, STATE_FIGURE_KEYS.end(),
                       [&](const char* key) { return put_back.contains(QLatin1String(key)); });
}

}  // namespace

QString refused_value_item(const RefusedValue& value) {
    switch (value.why) {
        case RefusedValue::Why::not_finite:
            return ui_text(u("mục %1 không phải là số hữu hạn (%2)").arg(ui_data(value.where), ui_data(value.value)));
        case RefusedValue::Why::out_of_range:
            return ui_text(u("mục %1 nằm ngoài khoảng hợp lệ (%2)").arg(ui_data(value.where), ui_data(value.value)));
        case RefusedValue::Why::unreadable:
            return ui_text(u("mục %1 không đọc được").arg(ui_data(value.where)));
        case RefusedValue::Why::unreadable_time:
            return ui_text(u("mục %1 có thời gian không đọc được").arg(ui_data(value.where)));
        case RefusedValue::Why::not_a_save_mark:
            return ui_text(u("mục %1 không phải là một mốc lưu hợp lệ (%2)").arg(ui_data(value.where), ui_data(value.value)));
    }
    return value.where;
}

namespace {

// What the account lacks for a refused value, as the trader names it; none for what is no part
// of the account (the practice sessions, a chart's looks, a stray section).
struct AccountLack {
    QString text;
    bool counts_in_balance = false;  // the balance shown is summed from this list
};

// The part of the account a refused value stood in, as the trader names it; none for what is no
// part of the account.
std::optional<AccountLack> account_part(const RefusedValue& value, bool stood_in) {
    const RefusedPlace place = place_of(value);
    struct ListNames {
        const char* part;
        const char* record;  // with the record's place
        const char* whole;
        bool counts_in_balance;
    };
    static const ListNames LISTS[] = {
        {"positions", "vị thế đang mở thứ %1", "các vị thế đang mở", false},
        {"pending_orders", "lệnh chờ thứ %1", "các lệnh chờ", false},
        {"trade_history", "lệnh đã đóng thứ %1", "lịch sử lệnh đã đóng", true},
        {"funding_history", "khoản nạp/rút vốn thứ %1", "lịch sử nạp/rút vốn", true},
    };
    for (const ListNames& list : LISTS) {
        if (place.part != QLatin1String(list.part)) continue;
        return AccountLack{place.record ? ui_text(u(list.record).arg(ui_data(QString::number(*place.record))))
                                        : ui_text(u(list.whole)),
                           list.counts_in_balance};
    }
    for (const char* key : ACCOUNT_FIGURE_KEYS) {
        if (place.part != QLatin1String(key)) continue;
        // A figure that came from the other file ends nothing: the ones after it came back too.
        if (stood_in) return AccountLack{ui_text(u("số liệu tài khoản %1").arg(ui_data(place.part))), false};
        return AccountLack{ui_text(u("các số liệu tài khoản từ %1 trở đi").arg(ui_data(place.part))), false};
    }
    return std::nullopt;
}

// What the account lacks for a refused value; none for one whose sound copy came back from the
// other file.
std::optional<AccountLack> account_lack(const RefusedValue& value) {
    if (!value.stood_in_from.isEmpty()) return std::nullopt;
    return account_part(value, false);
}

constexpr std::array<const char*, 4> ACCOUNT_LIST_KEYS = {"positions", "pending_orders", "trade_history",
                                                          "funding_history"};

// A refused value's part of the account, as the hold of the stop-out keeps it: the list with the
// record's place ("funding_history[1]"), or the figure.
QString missing_part(const RefusedValue& value) {
    const RefusedPlace place = place_of(value);
    return place.record ? QStringLiteral("%1[%2]").arg(place.part).arg(*place.record) : place.part;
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

void VavororeZiz::_set_aside_refused_not_taken(const QString& stored_path, const std::vector<RefusedValue>& refused) {
    _set_aside_refused(stored_path, refused);
    // The account came from the other file; what this one's copy lacked of it is no loss.
    QStringList parts;
    for (const char* key : ACCOUNT_LIST_KEYS) parts << QString::fromLatin1(key);
    for (const char* key : ACCOUNT_FIGURE_KEYS) parts << QString::fromLatin1(key);
    _forget_refused_put_back(stored_path, parts);
}

void VavororeZiz::_set_aside_unreadable_workspace(const QString& data_file, const json::Value* workspace) {
    const std::optional<QString> path = _workspace_path_for_file(data_file);
    if (!path) return;
    const QString backup = *path + QString::fromLatin1(WORKSPACE_BACKUP_SUFFIX);
    const json::Value* from_backup = workspace ? json::find(*workspace, "_loaded_from_backup") : nullptr;
    const bool backup_read = from_backup && from_backup->IsBool() && from_backup->GetBool();
    for (const QString& stored_path : {*path, backup}) {
        const std::optional<QString> why = take_rejected_state_file(stored_path);
        if (!why) continue;
        RefusedStoredFile file;
        file.stored_path = stored_path;
        file.whole = true;
        if (stored_path == *path && backup_read) file.stood_in = backup;
        try {
            file.kept_as = keep_rejected_file(stored_path, *why,
                                              file.stood_in.isEmpty() ? QStringLiteral("it is not restored")
                                                                      : QStringLiteral("its backup is restored instead"));
            // Out of the way, the next save writes a new file without making this one its backup,
            // and every later reader takes what this restore took.
            if (!QFile::remove(stored_path)) {
                note_rejected_state_file(stored_path, *why);
                write_core_line(QStringLiteral("%1 could not be removed after it was kept aside; the next save keeps it "
                                               "aside again")
                                    .arg(QFileInfo(stored_path).fileName()));
            }
        } catch (const std::exception& e) {
            // Without the copy the next save must not write over the file either: it tries again.
            note_rejected_state_file(stored_path, *why);
            file.failure = QString::fromUtf8(e.what());
            write_core_line(QStringLiteral("%1 could not be kept aside: %2").arg(QFileInfo(stored_path).fileName(), file.failure));
        }
        _refused_untold.push_back(std::move(file));
    }
}

void VavororeZiz::_forget_refused_put_back(const QString& stored_path, const QStringList& put_back) {
    for (RefusedStoredFile& file : _refused_untold) {
        if (file.stored_path != stored_path) continue;
        const size_t before = file.refused.size();
        std::erase_if(file.refused, [&](const RefusedValue& value) { return put_back_again(value, put_back); });
        // The copy stays kept aside; only the notice leaves out what came back.
        if (file.refused.size() < before)
            write_core_line(QStringLiteral("%1: %2 refused value(s) came back from the other file")
                                .arg(QFileInfo(stored_path).fileName())
                                .arg(before - file.refused.size()));
    }
    std::erase_if(_refused_untold, [](const RefusedStoredFile& file) { return !file.whole && file.refused.empty(); });
}

std::vector<QString> VavororeZiz::_tell_refused_saved_state() {
    const std::vector<RefusedStoredFile> files = std::exchange(_refused_untold, {});
    QStringList lacks;
    std::vector<QString> missing;
    bool balance_lacks = false;
    for (const RefusedStoredFile& file : files) {
        for (const RefusedValue& value : file.refused) {
            const std::optional<AccountLack> lack = account_lack(value);
            if (!lack) continue;
            if (!lacks.contains(lack->text)) lacks << lack->text;
            if (const QString part = missing_part(value); std::find(missing.begin(), missing.end(), part) == missing.end())
                missing.push_back(part);
            balance_lacks = balance_lacks || lack->counts_in_balance;
        }
    }
    QStringList lines;
    for (const RefusedStoredFile& file : files) {
        if (file.told) continue;
        QStringList items;
        if (file.whole)
            items << ui_text(u("tệp %1 không đọc được nên không được nạp").arg(ui_data(QFileInfo(file.stored_path).fileName())));
        for (const RefusedValue& value : file.refused) items << refused_value_item(value);
        const QString what = items.join(QStringLiteral("; "));
        lines << (file.failure.isEmpty()
                      ? ui_text(u("%1. Bản gốc được giữ ở %2.").arg(ui_data(what), ui_data(file.kept_as)))
                      : ui_text(u("%1. Không giữ lại được bản gốc (%2); tệp chưa bị ghi đè.")
                                    .arg(ui_data(what), ui_text(file.failure))));
        // What came back from the other file instead, by the file it came from.
        QStringList sources;
        for (const RefusedValue& value : file.refused)
            if (!value.stood_in_from.isEmpty() && !sources.contains(value.stood_in_from)) sources << value.stood_in_from;
        for (const QString& source : sources) {
            QStringList parts;
            for (const RefusedValue& value : file.refused) {
                if (value.stood_in_from != source) continue;
                if (const std::optional<AccountLack> part = account_part(value, true); part && !parts.contains(part->text))
                    parts << part->text;
            }
            lines << ui_text(u("Lấy từ %1, đúng như tệp đó lưu lần cuối: %2.")
                                 .arg(ui_data(source), ui_data(parts.join(QStringLiteral(", ")))));
        }
        if (!file.stood_in.isEmpty())
            lines << ui_text(u("Bản sao lưu %1 (lần lưu trước đó) đã được nạp thay.")
                                 .arg(ui_data(QFileInfo(file.stood_in).fileName())));
    }
    if (lines.isEmpty()) return missing;
    lines.prepend(ui_text("Một phần dữ liệu đã lưu của file này không dùng được nên không được nạp; phần còn lại "
                          "đã được nạp."));
    if (!lacks.isEmpty()) {
        lines << ui_text(u("Tài khoản hiện thiếu: %1.").arg(ui_data(lacks.join(QStringLiteral(", ")))));
        if (balance_lacks && desk) {
            const double shown = compute_account_figures(*desk, settings()).account_balance;
            lines << ui_text(u("Số dư đang hiển thị chưa tính phần thiếu này: %1.")
                                 .arg(ui_data(ensure_currency_converter()->format(shown))));
        }
        lines << ui_text("Replay đang dừng; Stop Out, Margin Call và khóa giao dịch không xảy ra trước khi bạn bấm "
                         "Chạy.");
    }
    show_popup(lines.join(QLatin1Char('\n')), ui_text("Dữ liệu đã lưu không dùng được"));
    return missing;
}

void VavororeZiz::_tell_stop_out_hold() {
    if (!desk || !desk->stop_out_held() || _stop_out_hold_told) return;
    _stop_out_hold_told = true;
    QStringList lacks;
    for (const QString& part : desk->stop_out_held_for()) {
        const std::optional<AccountLack> lack = account_part(RefusedValue{part, RefusedValue::Why::unreadable, {}}, false);
        const QString text = lack ? lack->text : part;
        if (!lacks.contains(text)) lacks << text;
    }
    QStringList lines;
    lines << ui_text(u("Tài khoản khôi phục được vẫn thiếu: %1.").arg(ui_data(lacks.join(QStringLiteral(", ")))));
    lines << ui_text("Vì số liệu chưa đầy đủ, Stop Out, Margin Call và thanh lý do sụt giảm vốn của Level đang được "
                     "tạm giữ: không vị thế nào bị thanh lý theo các số liệu này. SL, TP, trailing stop và lệnh chờ vẫn "
                     "chạy như thường.");
    lines << ui_text("Lần nạp hoặc rút vốn tiếp theo (hoặc đặt lại tài khoản) sẽ kết thúc việc tạm giữ.");
    show_popup(lines.join(QLatin1Char('\n')), ui_text("Stop Out đang tạm giữ"));
}

}  // namespace tessaro
