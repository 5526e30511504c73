#include "persistence/file_write.h"

#include "persistence/constants.h"
#include "platform/base/core_log.h"
#include "platform/base/error.h"
#include "platform/desktop/desktop_paths.h"
#include "support/clock.h"
#include "support/ui_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <system_error>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace tessaro {

namespace {

std::atomic<long long> fsync_count{0};
std::atomic<long long> rename_count{0};
std::atomic<unsigned long long> write_order{0};

// What the writers share lives as long as the process: a write that a save let go on a disk that
// does not answer may still run while the program's statics are destroyed at its end.
template <typename T>
T& lasting() {
    static T& value = *new T;
    return value;
}

// The ordered replaces: the number of the last one put in place per target, taken with the
// rename that puts it there.
struct OrderedRenames {
    std::mutex lock;
    std::map<QString, unsigned long long> last;

    // Whether content taken at `order` is older than what a replace already put at `target`
    // (its absolute path); under the lock.
    bool overtaken(const QString& target, unsigned long long order) const {
        const auto found = last.find(target);
        return order && found != last.end() && order < found->second;
    }
};
OrderedRenames& ordered_renames() { return lasting<OrderedRenames>(); }

std::filesystem::path fs_path(const QString& path) { return std::filesystem::path(path.toStdU16String()); }

QString system_reason(int error) { return QString::fromStdString(std::generic_category().message(error)); }

QString cannot_write(const QString& path, const QString& reason) {
    return QString::fromUtf8("Không ghi được %1: %2").arg(ui_data(path), reason);
}

// A file the user made read-only is not replaced behind their back: the save fails and says why,
// as it would on Windows, where a read-only file cannot be renamed over.
void refuse_read_only(const QFileInfo& target, const QString& path) {
    if (target.exists() && !(target.permissions() & QFileDevice::WriteOwner))
        throw Error(cannot_write(path, QString::fromUtf8("tệp đang ở chế độ chỉ đọc")));
}

struct InjectedFault {
    std::mutex lock;
    WriteFault fault;
};
InjectedFault& injected_fault() { return lasting<InjectedFault>(); }

// The fault is asked outside the lock, so that a test may hold one write while others go on.
int injected_error(const QString& path) {
    WriteFault fault;
    {
        InjectedFault& injected = injected_fault();
        const std::lock_guard lock(injected.lock);
        fault = injected.fault;
    }
    return fault ? fault(path) : 0;
}

// Every byte reaches the file, or this fails with the system's reason under the name of the file
// being saved (`shown_path`). Qt takes a short write, as on a full disk, for a success or reports
// it as "Unknown error", so the bytes go through the file's descriptor, which keeps errno.
void write_all(QFileDevice& file, const QByteArray& bytes, const QString& shown_path) {
    if (const int error = injected_error(shown_path)) throw Error(cannot_write(shown_path, system_reason(error)));
#ifndef _WIN32
    if (!file.flush()) throw Error(cannot_write(shown_path, file.errorString()));
    const int fd = file.handle();
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0 && errno == EINTR) continue;
        // A write that takes nothing and reports nothing leaves no other explanation.
        if (written <= 0) throw Error(cannot_write(shown_path, system_reason(written < 0 ? errno : ENOSPC)));
        data += written;
        left -= written;
    }
#else
    qsizetype done = 0;
    while (done < bytes.size()) {
        const qint64 written = file.write(bytes.constData() + done, bytes.size() - done);
        if (written <= 0) break;
        done += written;
    }
    if (done < bytes.size() || !file.flush()) throw Error(cannot_write(shown_path, file.errorString()));
#endif
}

// The temporaries a replace of this process is writing now: a later replace of the same target
// clears the stale ones beside it and must leave these alone.
struct LiveTemporaries {
    std::mutex lock;
    std::set<QString> paths;
};
LiveTemporaries& live_temporaries() { return lasting<LiveTemporaries>(); }

// Creates the temporary and lists it in one step, so a cleanup never finds it unlisted; it leaves
// the list when the replace is over, whichever way.
class LiveTemporary {
public:
    // False when the file cannot be created (`temp` then tells why).
    bool open(QTemporaryFile& temp) {
        LiveTemporaries& live = live_temporaries();
        const std::lock_guard lock(live.lock);
        if (!temp.open()) return false;
        _path = QFileInfo(temp.fileName()).absoluteFilePath();
        live.paths.insert(_path);
        return true;
    }
    const QString& path() const { return _path; }
    ~LiveTemporary() {
        LiveTemporaries& live = live_temporaries();
        const std::lock_guard lock(live.lock);
        live.paths.erase(_path);
    }

private:
    QString _path;
};

// Temporaries that an interrupted replace left (a crash, a forced quit): named as this writer
// names them, for `target` or a sibling target the caller names, and not being written in this
// process now.
void remove_stale_temporaries(const QFileInfo& target, const std::function<bool(const QString&)>& sibling_targets) {
    static const QRegularExpression& own =
        *new QRegularExpression(QStringLiteral("\\A\\.(.+)\\.[A-Za-z0-9]{6}\\.tmp\\z"));
    const QDir folder = target.absoluteDir();
    const QString pattern =
        sibling_targets ? QStringLiteral(".*.tmp") : QStringLiteral(".") + target.fileName() + QStringLiteral(".*.tmp");
    const QStringList names = folder.entryList({pattern}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        const QRegularExpressionMatch match = own.match(name);
        if (!match.hasMatch()) continue;
        const QString of = match.captured(1);
        if (of != target.fileName() && !(sibling_targets && sibling_targets(of))) continue;
        const QString path = folder.absoluteFilePath(name);
        {
            LiveTemporaries& live = live_temporaries();
            const std::lock_guard lock(live.lock);
            if (live.paths.contains(path)) continue;
        }
        QFile::remove(path);
    }
}

}  // namespace

bool replace_file_atomically(const QString& path, const QByteArray& bytes, AtomicWriteOptions options) {
    const QFileInfo target(path);
    refuse_read_only(target, path);
    // A writer whose every target is new never meets an earlier target's temporaries again: they
    // go before this write as well, so that none stays once it has ended, put in place or not
    // (a full disk they fill refuses it), nor after a kill between its rename and the cleanup.
    if (options.sibling_targets) remove_stale_temporaries(target, options.sibling_targets);
    // The new file keeps the mode of the one it replaces (the temporary is private to the user).
    const std::optional<QFileDevice::Permissions> kept_mode =
        target.exists() ? std::optional(target.permissions()) : std::nullopt;
    QString temp_path;
    LiveTemporary live;
    {
        QTemporaryFile temp(target.absolutePath() + QStringLiteral("/.") + target.fileName() +
                            QStringLiteral(".XXXXXX.tmp"));
        temp.setAutoRemove(false);
        if (!live.open(temp))
            throw Error(QString::fromUtf8("Không tạo được tệp tạm để lưu %1: %2").arg(ui_data(path), temp.errorString()));
        temp_path = live.path();
        try {
            write_all(temp, bytes, path);
            if (options.fsync) {
#ifndef _WIN32
                (void)::fsync(temp.handle());
#endif
                ++fsync_count;
            }
        } catch (...) {
            temp.close();
            QFile::remove(temp_path);
            throw;
        }
        temp.close();
    }
    if (kept_mode) QFile::setPermissions(temp_path, *kept_mode);
    if (options.before_rename) options.before_rename(temp_path);
    std::error_code ec;
    {
        OrderedRenames& renames = ordered_renames();
        std::unique_lock<std::mutex> ordered;
        if (options.order) {
            ordered = std::unique_lock(renames.lock);
            if (renames.overtaken(target.absoluteFilePath(), options.order)) {
                std::error_code ignored;
                std::filesystem::remove(fs_path(temp_path), ignored);
                return false;
            }
        }
        std::filesystem::rename(fs_path(temp_path), fs_path(path), ec);
        if (options.order && !ec) renames.last[target.absoluteFilePath()] = options.order;
    }
    ++rename_count;
    if (ec) {
        std::error_code ignored;
        std::filesystem::remove(fs_path(temp_path), ignored);
        throw Error(QString::fromUtf8("Không thay được %1: %2").arg(ui_data(path), QString::fromStdString(ec.message())));
    }
    remove_stale_temporaries(target, options.sibling_targets);
    return true;
}

unsigned long long next_write_order() { return ++write_order; }

bool later_write_in_place(const QString& path, unsigned long long order) {
    OrderedRenames& renames = ordered_renames();
    const std::lock_guard lock(renames.lock);
    return renames.overtaken(QFileInfo(path).absoluteFilePath(), order);
}

bool write_in_place(const QString& path, unsigned long long order) {
    OrderedRenames& renames = ordered_renames();
    const std::lock_guard lock(renames.lock);
    const auto found = renames.last.find(QFileInfo(path).absoluteFilePath());
    return order && found != renames.last.end() && found->second >= order;
}

int injected_write_error(const QString& path) { return injected_error(path); }

void set_write_fault(WriteFault fault) {
    InjectedFault& injected = injected_fault();
    const std::lock_guard lock(injected.lock);
    injected.fault = std::move(fault);
}

FileWriteCounters file_write_counters() { return {fsync_count.load(), rename_count.load()}; }

namespace {

// A copy already kept of `path` that holds its bytes; empty when none does.
QString kept_copy_of(const QString& path, const QString& kept_name) {
    const QFileInfo target(path);
    QFile file(path);
    QByteArray bytes;
    bool read = false;
    const QDir folder = target.absoluteDir();
    const QString first = QFileInfo(kept_name).fileName();
    for (const QString& name : folder.entryList({first, first + QStringLiteral("-*")}, QDir::Files)) {
        const QString copy = folder.filePath(name);
        if (QFileInfo(copy).size() != target.size()) continue;
        if (!read) {
            if (!file.open(QIODevice::ReadOnly)) return QString();
            bytes = file.readAll();
            read = true;
        }
        QFile kept(copy);
        if (kept.open(QIODevice::ReadOnly) && kept.readAll() == bytes) return copy;
    }
    return QString();
}

}  // namespace

QString keep_rejected_file(const QString& path, const QString& reason, const QString& what_follows) {
    if (!QFileInfo::exists(path)) return QString();
    QString kept = path + QString::fromLatin1(REJECTED_SETTINGS_SUFFIX.data(), qsizetype(REJECTED_SETTINGS_SUFFIX.size()));
    // The same file refused again (nothing was saved over it since, a kill before the next save)
    // is kept once: a start that read it again makes no new copy of it.
    if (const QString same = kept_copy_of(path, kept); !same.isEmpty()) {
        write_core_line(QStringLiteral("%1 could not be read (%2); it is kept as %3 already and %4")
                            .arg(QFileInfo(path).fileName(), reason, QFileInfo(same).fileName(), what_follows));
        return same;
    }
    if (QFileInfo::exists(kept)) {
        const QString stamped =
            kept + QLatin1Char('-') + QString::fromStdString(program_clock().now().strftime("%Y%m%d-%H%M%S"));
        kept = stamped;
        for (int n = 2; QFileInfo::exists(kept); ++n) kept = stamped + QLatin1Char('-') + QString::number(n);
    }
    // Without a kept copy the file must not be replaced: the save ends here.
    if (!QFile::copy(path, kept)) throw Error(QString::fromUtf8("Không giữ lại được bản không đọc được của %1").arg(ui_data(path)));
    write_core_line(QStringLiteral("%1 could not be read (%2); it is kept as %3 and %4")
                        .arg(QFileInfo(path).fileName(), reason, QFileInfo(kept).fileName(), what_follows));
    return kept;
}

void create_folder(const QString& folder) {
    QString error;
    if (!desktop::make_folder(folder, &error)) throw Error(QString::fromUtf8("Không tạo được thư mục %1 để lưu: %2").arg(ui_data(folder), error));
}

void write_file_direct(const QString& path, const QByteArray& bytes) {
    refuse_read_only(QFileInfo(path), path);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw Error(QString::fromUtf8("Không mở được %1 để ghi: %2").arg(ui_data(path), file.errorString()));
    write_all(file, bytes, path);
    file.close();
}

}  // namespace tessaro
