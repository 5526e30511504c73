/*
 * Saves the workspace as JSON text next to a backup copy of the previous save, reads it back, and
 * moves the times stored in its records. A save first sets aside files that an earlier read noted
 * as rejected, then copies the current file over the backup, then replaces the main file. A read
 * tries the main file and then the backup, and hands back the first one that passes its checks.
 * The time conversion walks a whole JSON tree under a set of key rules. The anchor lookup takes
 * the replay time from the workspace and falls back to the symbol-state file.
 */
#include "persistence/workspace_file.h"

#include "persistence/file_write.h"
#include "persistence/runtime_state.h"
#include "platform/base/core_log.h"
#include "platform/base/error.h"
#include "platform/ini/ini_text.h"
#include "support/clock.h"
#include "support/time_utils.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <array>
#include <cmath>
#include <limits>
#include <string_view>

namespace tessaro {

namespace {

// Matched by key name at any depth of the tree, and only where the value is text; a number under
// one of these keys is copied unchanged.
constexpr std::array<std::string_view, 8> SHIFTED_TIME_KEYS = {"open_time", "close_time", "time",   "funding_time",
                                                               "entry_time", "_open_ts",  "start", "end"};
// Times under these keys are normalised like the others but not moved by the offset.
constexpr std::array<std::string_view, 2> WALL_CLOCK_KEYS = {"real_time", "real_close_time"};
// A text that cannot be read or moved keeps its stored form.
constexpr RecordTimeRules WORKSPACE_TIME_RULES = {.shifted_keys = SHIFTED_TIME_KEYS,
                                                  .wall_clock_keys = WALL_CLOCK_KEYS,
                                                  .unreadable_stays = true,
                                                  .failure = "converting a workspace time"};

// The account's records: a blank text stays too, so that the record check sees it (a blank time
// read as null would stand where a record may be without the time).
constexpr RecordTimeRules WORKSPACE_RECORD_TIME_RULES = {.shifted_keys = SHIFTED_TIME_KEYS,
                                                         .wall_clock_keys = WALL_CLOCK_KEYS,
                                                         .blank_stays = true,
                                                         .unreadable_stays = true,
                                                         .failure = "converting a workspace record's time"};

// 2^63: the first double past the largest long long.
constexpr double LONG_LONG_BOUND = 9223372036854775808.0;

bool is_one_of(std::string_view key, const auto& keys) {
    for (std::string_view k : keys)
        if (k == key) return true;
    return false;
}

// Both separators count, so a path written with backslashes compares equal to one written with
// slashes. Trailing separators go first: `C:\data\eur.csv\` gives `eur.csv`. Without a separator
// both searches give -1, and the whole text is returned.
QString last_component(QString path) {
    while (path.endsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char('\\'))) path.chop(1);
    return path.mid(std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\'))) + 1);
}

// A stored value as text, where falsy values count as empty.
QString stored_text(const json::Value* value) {
    if (!value || !json_truthy(*value)) return QString();
    if (value->IsString()) return json::to_qstring(*value);
    // A value that is not text takes its JSON form, so the number 5 becomes "5" and a mismatch
    // message can still show it.
    return QString::fromStdString(json::write(*value, {.allow_nan_inf = true}));
}

// The stored `schema_version` as an integer; fails for a value that does not convert.
long long stored_integer(const json::Value* value) {
    // A missing key, null, false, 0, an empty text and an empty list or object all read as version
    // 0, which the caller then compares like any other.
    if (!value || !json_truthy(*value)) return 0;
    if (value->IsBool()) return 1;
    if (value->IsInt64()) return value->GetInt64();
    if (value->IsNumber()) {
        // Fractions are cut toward zero, so 2.9 reads as 2. Whole numbers too large for a signed
        // 64-bit integer also come this way.
        const double d = value->GetDouble();
        if (!std::isfinite(d)) throw Error(QStringLiteral("schema_version is not finite"));
        // A whole number beyond the integers (1e300) is no schema this program knows either; the
        // conversion of one would be undefined.
        const double whole = std::trunc(d);
        // The two bounds differ on purpose: 2^63 itself does not fit a long long, while -2^63
        // does, so only values below it are clamped.
        if (whole >= LONG_LONG_BOUND) return std::numeric_limits<long long>::max();
        if (whole < -LONG_LONG_BOUND) return std::numeric_limits<long long>::min();
        return static_cast<long long>(whole);
    }
    if (value->IsString()) {
        bool ok = false;
        // Spaces around the digits are accepted, so " 2 " reads as 2; "2.0" or a text of spaces
        // alone fails.
        const long long n = json::to_qstring(*value).trimmed().toLongLong(&ok);
        if (!ok) throw Error(QStringLiteral("schema_version is not a whole number"));
        return n;
    }
    throw Error(QStringLiteral("schema_version is not a number"));
}

// The previous file becomes the backup only once its copy is whole: the copy is written beside the
// backup and renamed over it, so a disk without room for it leaves the older backup as it was.
void copy_keeping_times(const QString& from, const QString& to) {
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("cannot open %1 (%2)").arg(QFileInfo(from).fileName(), source.errorString()));
    const QByteArray bytes = source.readAll();
    source.close();
    const QFileInfo info(from);
    const QDateTime modified = info.lastModified();
    const QDateTime read = info.lastRead();
    const QFileDevice::Permissions mode = info.permissions();
    // Times and permissions are set on the temporary file, before it takes the backup's name. If
    // that file cannot be opened here, the hook just returns and the copy goes on without them.
    // This write asks for no fsync, unlike the write of the main file.
    replace_file_atomically(to, bytes, {.fsync = false, .before_rename = [&](const QString& temporary) {
                                            QFile copy(temporary);
                                            if (!copy.open(QIODevice::ReadWrite)) return;
                                            copy.setFileTime(modified, QFileDevice::FileModificationTime);
                                            copy.setFileTime(read, QFileDevice::FileAccessTime);
                                            copy.setPermissions(mode);
                                        },
                                        .sibling_targets = {},
                                        .order = 0});
}

}  // namespace

// Zero, empty text, empty containers and null count as false. The text "0" counts as true, and so
// does NaN, since it differs from 0.0. The last line relies on every other kind having been
// handled, because only an object has a member count.
bool json_truthy(const json::Value& value) {
    if (value.IsNull()) return false;
    if (value.IsBool()) return value.GetBool();
    if (value.IsNumber()) return value.IsInt64() ? value.GetInt64() != 0 : value.GetDouble() != 0.0;
    if (value.IsString()) return value.GetStringLength() > 0;
    if (value.IsArray()) return !value.Empty();
    return value.MemberCount() > 0;
}

// NaN and infinities are written as they are; `read_workspace_file` parses with the same
// allowance, so the two settings must change together.
QByteArray workspace_text(const json::Value& payload) {
    const std::string text = json::write(payload, {.allow_nan_inf = true});
    return QByteArray(text.data(), qsizetype(text.size()));
}

// The first call for a path is granted. A refused call leaves the recorded time alone, so the
// interval runs from the last grant: with 60 seconds, a grant at 100 refuses 130 and 159 and
// grants 160. The time is recorded before the caller copies, so a copy that fails uses up the turn
// too.
bool BackupPace::take(const QString& path) {
    const double now = program_clock().monotonic_seconds();
    const std::lock_guard lock(_lock);
    const auto made = _made.find(path);
    if (made != _made.end() && now - made->second < _interval_seconds) return false;
    _made[path] = now;
    return true;
}

// The order matters: rejected files are set aside before anything is written over them, and the
// backup is made while the main file still holds the previous save. The result is that of the
// final replacement.
bool write_workspace_file(const QString& path, const QByteArray& text, WorkspaceWriteOptions options) {
    create_folder(QFileInfo(path).absolutePath());
    const QString backup = path + QLatin1String(WORKSPACE_BACKUP_SUFFIX);
    if (const std::optional<QString> why = take_rejected_state_file(backup))
        keep_rejected_file(backup, *why, QStringLiteral("a new one is written"));
    // On a first save there is nothing to back up. When the main file was noted as rejected, the
    // copy is skipped and the pace is not asked, so the next good file can be backed up without
    // waiting.
    if (QFileInfo::exists(path)) {
        // A main file that could not be read must not push a good backup out of the way.
        if (const std::optional<QString> why = take_rejected_state_file(path))
            keep_rejected_file(path, *why, QStringLiteral("a new one is written"));
        else if (!options.backup_pace || options.backup_pace->take(path)) {
            // The main file is copied rather than renamed, so it is still in place if the write
            // below fails.
            try {
                copy_keeping_times(path, backup);
            } catch (const Error&) {
                // The backup stays one save older; the file itself is still written.
                log_caught_failure("copying the workspace file over its backup");
            }
        }
    }
    return replace_file_atomically(
        path, text, {.fsync = true, .before_rename = {}, .sibling_targets = {}, .order = options.order});
}

namespace {

// A workspace file that is there but does not pass is not restored: said once per file and kind,
// as the reader is asked again at every anchor lookup and restore.
void workspace_not_restored(const QString& path, const QString& why) {
    // Nothing has been thrown here; the error is built only so that the message goes through the
    // same log as caught failures.
    log_caught_failure("checking the workspace file",
                       std::make_exception_ptr(Error(QFileInfo(path).fileName() + QStringLiteral(" ") + why +
                                                     QStringLiteral("; it is not restored"))));
}

}  // namespace

// Every failed check moves on to the next candidate, and nullopt means that neither file passed.
// An empty `expected_name`, or a file that stores no name, switches the name check off.
std::optional<json::Document> read_workspace_file(const QString& path, const QString& expected_name) {
    const QString backup = path + QLatin1String(WORKSPACE_BACKUP_SUFFIX);
    for (const QString& candidate : {path, backup}) {
        if (!QFileInfo::exists(candidate)) continue;
        json::Document doc;
        // A file this reader passes over, though it could be read (one a newer program left, or
        // of another store), is the trader's too: it is noted as an unreadable one is, so that it
        // is kept aside and told rather than written over by the next save.
        const auto passed_over = [&candidate](const QString& why) {
            workspace_not_restored(candidate, why);
            // `write_workspace_file` picks this note up through `take_rejected_state_file`, which
            // is how the reader's refusal reaches the next save.
            note_rejected_state_file(candidate, why);
        };
        try {
            QFile file(candidate);
            if (!file.open(QIODevice::ReadOnly)) {
                workspace_not_restored(candidate, QStringLiteral("cannot be opened (") + file.errorString() + QLatin1Char(')'));
                continue;
            }
            const QByteArray bytes = file.readAll();
            try {
                // An editor may lead the text with a byte-order mark; what follows it is read.
                json::RepeatedKeys repeated;
                // Repeated keys do not refuse the file; they are collected and logged.
                doc = json::parse(std::string_view(bytes.constData(), size_t(bytes.size())),
                                  {.allow_bom = true, .allow_nan_inf = true}, &repeated);
                log_repeated_keys(QFileInfo(candidate).fileName(), repeated);
            } catch (const Error& e) {
                log_caught_failure("reading the workspace file");
                note_rejected_state_file(candidate, QString::fromUtf8(e.what()));
                continue;
            }
            // Must come before the member lookups below, which need an object.
            if (!doc.IsObject()) {
                write_core_line(QFileInfo(candidate).fileName() + QStringLiteral(" is not a JSON object; it is not restored"));
                note_rejected_state_file(candidate, QStringLiteral("not a JSON object"));
                continue;
            }
            const json::Value* schema = json::find(doc, "schema_version");
            // Kept in its JSON form for the message, which can then tell a missing key from a
            // stored 0 although both read as version 0.
            const QString stored_schema =
                schema ? QString::fromStdString(json::write(*schema, {.allow_nan_inf = true})) : QStringLiteral("missing");
            long long version = 0;
            try {
                version = stored_integer(schema);
            } catch (const Error& e) {
                passed_over(QString::fromUtf8(e.what()));
                continue;
            }
            if (version != WORKSPACE_SCHEMA_VERSION) {
                passed_over(QStringLiteral("schema_version is %1, not %2").arg(stored_schema).arg(WORKSPACE_SCHEMA_VERSION));
                continue;
            }
            // A missing namespace reads as empty text and is compared like any other.
            if (const QString ns = stored_text(json::find(doc, "state_namespace")); ns != QLatin1String(RUNTIME_STATE_NAMESPACE)) {
                passed_over(QStringLiteral("state_namespace is \"%1\", not \"%2\"").arg(ns, QLatin1String(RUNTIME_STATE_NAMESPACE)));
                continue;
            }
            // Only the last path component is compared, so a data file moved to another folder
            // still matches: `D:/old/eur.csv` and `C:/new/eur.csv` are both `eur.csv`. The
            // comparison is case-sensitive.
            const QString saved = stored_text(json::find(doc, "file_name"));
            if (!saved.isEmpty() && !expected_name.isEmpty() && last_component(saved) != last_component(expected_name)) {
                passed_over(QStringLiteral("file_name is \"%1\", not \"%2\"").arg(saved, last_component(expected_name)));
                continue;
            }
        } catch (...) {
            log_caught_failure("reading the workspace file");
            continue;
        }
        // A stored `y_range` is dropped from each chart, so callers do not get it back. Entries
        // that are not objects are left as they are.
        if (json::Value* charts = doc.HasMember("charts") ? &doc["charts"] : nullptr; charts && charts->IsArray())
            for (json::Value& entry : charts->GetArray())
                if (entry.IsObject()) entry.RemoveMember("y_range");
        // RapidJSON's AddMember does not look for an existing key, so a flag stored in the file is
        // removed first; otherwise the object would hold it twice and a lookup could find the old
        // one.
        doc.RemoveMember("_loaded_from_backup");
        doc.AddMember("_loaded_from_backup", json::Value(candidate == backup), doc.GetAllocator());
        return doc;
    }
    return std::nullopt;
}

// The offset is rounded to whole microseconds, so 1.5 hours is 5,400,000,000; negative hours move
// back. A result outside the range throws, and callers here catch it.
DateTime shift_hours(DateTime time, double hours) {
    const double micros = std::round(hours * 3600.0 * double(MICROS_PER_SECOND));
    const std::optional<DateTime> moved = DateTime::from_epoch_micros_checked(time.micros() + static_cast<int64_t>(micros));
    if (!moved) throw Error(QStringLiteral("time out of range"));
    return *moved;
}

// Builds a new tree in `a` and leaves the input untouched. With an offset of 7, 10:00 under
// `open_time` becomes 17:00, while under `real_time` it stays 10:00. Texts in a list under a time
// key are not converted, since list items are visited without their key.
json::Value parse_record_times(const json::Value& value, double offset, const RecordTimeRules& rules,
                               json::Allocator& a) {
    if (value.IsObject()) {
        json::Value out(rapidjson::kObjectType);
        for (const auto& m : value.GetObject()) {
            const std::string_view key(m.name.GetString(), m.name.GetStringLength());
            const bool wall = is_one_of(key, rules.wall_clock_keys);
            if (m.value.IsString() && (wall || is_one_of(key, rules.shifted_keys)) &&
                !(rules.blank_stays && json::to_qstring(m.value).trimmed().isEmpty())) {
                try {
                    const std::optional<DateTime> t = TimeUtils::normalize_time(json::to_qstring(m.value));
                    const bool moved = !wall && offset != 0.0;
                    // Thrown to reach the catch below, which keeps the stored text. Where nothing
                    // is to be moved (a zero offset or a wall-clock key), a text that yields no
                    // time becomes null instead.
                    if (!t && moved && rules.unreadable_stays) throw Error(QStringLiteral("no time to move"));
                    json::Value converted;  // null when there is no time
                    if (t) converted = json::make_string((moved ? shift_hours(*t, offset) : *t).isoformat(), a);
                    out.AddMember(json::Value(m.name, a), converted, a);
                    continue;
                } catch (...) {
                    log_caught_failure(rules.failure);
                    if (!rules.unreadable_stays) {
                        out.AddMember(json::Value(m.name, a), json::Value(), a);
                        continue;
                    }
                    // The stored text stays as it was.
                }
            }
            // Reached by members that are no time text, by blank texts the rules keep, and by
            // texts whose conversion failed under `unreadable_stays`; for a text the recursion is
            // a plain copy.
            out.AddMember(json::Value(m.name, a), parse_record_times(m.value, offset, rules, a), a);
        }
        return out;
    }
    if (value.IsArray()) {
        json::Value out(rapidjson::kArrayType);
        for (const json::Value& item : value.GetArray()) out.PushBack(parse_record_times(item, offset, rules, a), a);
        return out;
    }
    return json::Value(value, a);
}

json::Value workspace_parse_times(const json::Value& value, double time_offset_hours, json::Allocator& a) {
    return parse_record_times(value, time_offset_hours, WORKSPACE_TIME_RULES, a);
}

// Differs from `workspace_parse_times` in blank texts, which are kept here without being
// normalised, and in the failure wording in the log.
json::Value workspace_record_times(const json::Value& value, double time_offset_hours, json::Allocator& a) {
    return parse_record_times(value, time_offset_hours, WORKSPACE_RECORD_TIME_RULES, a);
}

// An empty workspace, or one without a replay time in text form, falls through to the symbol-state
// file without a log entry; a replay time that cannot be read or moved is logged first. Failures
// in either source are caught, and nullopt means no anchor was found.
std::optional<DateTime> workspace_anchor(const json::Value* workspace, bool display_vietnam_time_now,
                                         const std::optional<QString>& symbol_state_path) {
    if (workspace && workspace->IsObject() && workspace->MemberCount() > 0) {
        try {
            const json::Value* replay = json::find(*workspace, "replay");
            const json::Value* current = replay && replay->IsObject() ? json::find(*replay, "current_time") : nullptr;
            if (current && json_truthy(*current) && current->IsString()) {
                std::optional<DateTime> t = TimeUtils::normalize_time(json::to_qstring(*current));
                if (!t) throw Error(QStringLiteral("no replay time"));
                const json::Value* saved_flag = json::find(*workspace, "display_vietnam_time_at_save");
                // A workspace without the flag counts as saved with Vietnam time on.
                const bool saved_on = saved_flag ? json_truthy(*saved_flag) : true;
                // Moves the time only when the display setting changed since the save: forward if
                // it is on now and was off, back if it is off now and was on.
                if (saved_on != display_vietnam_time_now)
                    t = shift_hours(*t, display_vietnam_time_now ? VIETNAM_TIME_SHIFT_HOURS : -VIETNAM_TIME_SHIFT_HOURS);
                return t;
            }
        } catch (...) {
            // The symbol-state file answers instead.
            log_caught_failure("workspace_anchor (workspace replay time)");
        }
    }
    try {
        if (!symbol_state_path || !QFileInfo::exists(*symbol_state_path)) return std::nullopt;
        // A file the INI reader rejects, or one without the backtest section or the time, gives no
        // anchor rather than an error.
        const ini::ReadResult read = ini::read_ini_file(*symbol_state_path, ini::Dialect::symbol_state());
        if (!read.ok() || !read.document.has_section(QStringLiteral("BacktestState"))) return std::nullopt;
        const QString text = read.document.get(QStringLiteral("BacktestState"), QStringLiteral("last_current_time"));
        if (text.isEmpty()) return std::nullopt;
        return TimeUtils::normalize_time(text);
    } catch (...) {
        log_caught_failure("workspace_anchor (symbol state replay time)");
        return std::nullopt;
    }
}

}  // namespace tessaro
