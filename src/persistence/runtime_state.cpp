/*
 * Chooses the folder for per-file state, derives the key that names one data file's state, and
 * remembers which stored files a reader refused. The root is looked for under the local
 * application data, then the home folder, then a private folder under the temporary one. Readers
 * leave a reason or section names under a path, and a writer takes them out once; both maps share
 * one mutex, so threads may do either. The last functions put refusals and repeated keys into
 * words for the log.
 */
#include "persistence/runtime_state.h"

#include "platform/base/core_log.h"
#include "platform/base/error.h"
#include "platform/desktop/desktop_paths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <map>
#include <mutex>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tessaro {

namespace {

// The writers ask these from their threads: they live as long as the process, as a write let go
// at the end of the program may still run while its statics are destroyed.
std::mutex rejected_mutex;
std::map<QString, QString>& rejected_files() {
    static auto& files = *new std::map<QString, QString>;
    return files;
}
std::map<QString, QStringList>& rejected_sections() {
    static auto& sections = *new std::map<QString, QStringList>;
    return sections;
}

// Sets each user's fallback folder apart in a shared temporary folder: user 1000 gets a name
// ending in "-1000".
QString user_id_text() {
#ifndef _WIN32
    return QString::number(qulonglong(::getuid()));
#else
    return qEnvironmentVariable("USERNAME", QStringLiteral("user"));
#endif
}

// A folder that must be this user's own: made private, not a link, owned by the user.
bool private_folder_ok(const QString& folder, QString& why) {
    const QFileInfo info(folder);
    // Asked before the folder is made or narrowed, since either step could otherwise act on what
    // the link points to.
    if (info.isSymLink()) {
        why = QStringLiteral("%1 is a link").arg(folder);
        return false;
    }
    QString error;
    if (!desktop::make_private_folder(folder, &error)) {
        why = QStringLiteral("%1 cannot be made private: %2").arg(folder, error);
        return false;
    }
#ifndef _WIN32
    struct stat st {};
    // `lstat` does not follow links, so a link put there since the first check is refused here as
    // no folder.
    if (::lstat(QFile::encodeName(folder).constData(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        why = QStringLiteral("%1 is not a folder").arg(folder);
        return false;
    }
    if (st.st_uid != ::getuid()) {
        why = QStringLiteral("%1 belongs to another user").arg(folder);
        return false;
    }
    // Looks at the mode actually in force, whatever the call above reported: 0750 leaves 050 under
    // the mask and is refused, 0700 leaves 0.
    if ((st.st_mode & 077) != 0) {
        why = QStringLiteral("%1 cannot be narrowed to its owner").arg(folder);
        return false;
    }
#endif
    return true;
}

}  // namespace

std::optional<QString> private_runtime_state_root(const QString& temp_dir) {
    const QString product = QDir(temp_dir).filePath(QString::fromLatin1(RUNTIME_STATE_PRODUCT_FOLDER) +
                                                    QLatin1Char('-') + user_id_text());
    const QString root = QDir(product).filePath(QString::fromLatin1(RUNTIME_STATE_NAMESPACE));
    QString why;
    // The outer folder is checked first because the root lies inside it; when it fails the root is
    // not touched, and `why` keeps the outer folder's reason.
    if (private_folder_ok(product, why) && private_folder_ok(root, why)) return root;
    static std::once_flag reported;
    std::call_once(reported, [&] {
        write_core_line(QStringLiteral("Per-file state is not saved in this run: %1").arg(why));
    });
    return std::nullopt;
}

std::optional<QString> runtime_state_root() {
    const QString local = qEnvironmentVariable("LOCALAPPDATA");
    QString base;
    // The variable decides on every platform: when it is set, the home folder is not tried, even
    // if the root cannot be made there.
    if (!local.isEmpty()) {
        base = QDir(local).filePath(QString::fromLatin1(RUNTIME_STATE_PRODUCT_FOLDER));
    } else {
        const QString home = desktop::home_dir();
        if (!home.isEmpty()) base = QDir(home).filePath(QString::fromLatin1(RUNTIME_STATE_HOME_FOLDER));
    }
    if (!base.isEmpty()) {
        const QString root = QDir(base).filePath(QString::fromLatin1(RUNTIME_STATE_NAMESPACE));
        // A failure here is not the end: control falls through to the private folder under the
        // temporary one, as it does when no base was found.
        if (desktop::make_folder(root)) return root;
    }
    return private_runtime_state_root(QDir::tempPath());
}

bool holds_kept_account(const QString& root) {
    if (root.isEmpty()) return false;
    for (const char* folder : {SYMBOL_STATE_FOLDER, WORKSPACE_FOLDER}) {
        const QDir kept(QDir(root).filePath(QString::fromLatin1(folder)));
        // Hidden and system files count, subfolders do not; a folder that does not exist lists
        // nothing and so counts as empty.
        if (!kept.entryList(QDir::Files | QDir::Hidden | QDir::System).isEmpty()) return true;
    }
    return false;
}

// The stem is for people to recognise and the digest tells files apart: two `run.csv` in different
// folders share the stem `run` but not the path that is hashed.
QString runtime_state_key(const QString& file_path) {
    try {
        static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9_.-]+"));
        QString name = file_path;
        while (name.endsWith(QLatin1Char('/')) || name.endsWith(QLatin1Char('\\'))) name.chop(1);
        // With no separator both searches give -1, so the cut starts at 0 and the whole name
        // stays.
        name = name.mid(std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\'))) + 1);
        // Only the last extension goes; a name whose only dot leads keeps it.
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        // `run.v2.csv` gives `run.v2`, while `.env` has its dot at 0 and stays whole.
        QString stem = dot > 0 ? name.left(dot) : name;
        // `my file (1)` becomes `my_file_1_`. A name made only of other characters becomes `_`, so
        // it does not count as empty below.
        stem.replace(unsafe, QStringLiteral("_"));
        stem = stem.left(RUNTIME_STATE_STEM_MAX);
        if (stem.isEmpty()) stem = QStringLiteral("dataset");
        QString canonical = desktop::resolve_path(file_path);
        // A path that cannot be resolved still needs something to hash, so its absolute form
        // stands in.
        if (canonical.isEmpty()) canonical = QFileInfo(file_path).absoluteFilePath();
#ifdef Q_OS_WIN
        // The file system ignores case there: every spelling of one file gets one key.
        canonical = QDir::toNativeSeparators(canonical).toLower();
#endif
        const QByteArray digest = QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha1).toHex();
        return stem + QLatin1Char('_') + QString::fromLatin1(digest.left(RUNTIME_STATE_DIGEST_CHARS));
    } catch (...) {
        // The caller gets a fixed key instead of an exception, and the cause goes to the log.
        log_caught_failure("runtime_state_key");
        return QString::fromLatin1(RUNTIME_STATE_UNKNOWN_KEY);
    }
}

void note_rejected_state_file(const QString& path, const QString& reason) {
    const std::lock_guard lock(rejected_mutex);
    // A newer reason replaces the older one. The path text itself is the map's key, so the writer
    // must ask with the same spelling the reader used.
    rejected_files().insert_or_assign(path, reason);
}

// Taking removes the entry: of several writers of one path, one gets the reason and the others get
// nothing until a reader notes it again.
std::optional<QString> take_rejected_state_file(const QString& path) {
    const std::lock_guard lock(rejected_mutex);
    auto& files = rejected_files();
    const auto it = files.find(path);
    if (it == files.end()) return std::nullopt;
    // Copied out before the erase, which destroys the stored text.
    QString reason = it->second;
    files.erase(it);
    return reason;
}

void note_rejected_sections(const QString& path, const QStringList& sections) {
    const std::lock_guard lock(rejected_mutex);
    if (sections.isEmpty())
        rejected_sections().erase(path);
    else
        rejected_sections().insert_or_assign(path, sections);
}

// Empties the entry as it reads it, like the reason above, but answers an empty list when nothing
// was noted.
QStringList take_rejected_sections(const QString& path) {
    const std::lock_guard lock(rejected_mutex);
    auto& all = rejected_sections();
    const auto it = all.find(path);
    if (it == all.end()) return {};
    QStringList sections = it->second;
    all.erase(it);
    return sections;
}

void log_repeated_keys(const QString& what, const std::vector<std::string>& keys) {
    if (keys.empty()) return;
    QStringList names;
    for (const std::string& key : keys) names << QLatin1Char('"') + QString::fromStdString(key) + QLatin1Char('"');
    // The error is built only to carry the text in the form the log takes; nothing is thrown, and
    // reading goes on.
    log_caught_failure("reading a stored file",
                       std::make_exception_ptr(Error(
                           QStringLiteral("%1 holds %2 %3 more than once in one object; the last one is read and the "
                                          "next save writes it once")
                               .arg(what, names.size() == 1 ? QStringLiteral("the key") : QStringLiteral("the keys"),
                                    names.join(QStringLiteral(", "))))));
}

// Parts keep the order of the list: an infinite `a` followed by a missing `b` reads "a is not a
// finite number (inf), no b" when the stored value is "inf". An empty list gives an empty text.
QString refused_values_reason(const std::vector<RefusedValue>& refused) {
    QStringList parts;
    for (const RefusedValue& value : refused) {
        switch (value.why) {
            case RefusedValue::Why::not_finite:
                parts << QStringLiteral("%1 is not a finite number (%2)").arg(value.where, value.value);
                break;
            case RefusedValue::Why::out_of_range:
                parts << QStringLiteral("%1 is out of range (%2)").arg(value.where, value.value);
                break;
            case RefusedValue::Why::unreadable:
                // No value is quoted here, nor for an unreadable time or an absent entry: the
                // place alone names the refusal.
                parts << QStringLiteral("unreadable ") + value.where;
                break;
            case RefusedValue::Why::unreadable_time:
                parts << QStringLiteral("a record with an unreadable time in ") + value.where;
                break;
            case RefusedValue::Why::not_a_save_mark:
                parts << QStringLiteral("%1 is no save mark (%2)").arg(value.where, value.value);
                break;
            case RefusedValue::Why::absent:
                parts << QStringLiteral("no ") + value.where;
                break;
        }
    }
    return parts.join(QStringLiteral(", "));
}

}  // namespace tessaro
