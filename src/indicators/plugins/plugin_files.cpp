/*
 * Finds the plug-in folders, lists the plug-in candidates in one of them, fingerprints a plug-in's
 * source and keeps the user's list of switched-off plug-ins as a JSON array. Listing, hashing and
 * the disabled list share the check in inside, which resolves links before comparing paths. Saving
 * the list first reads the old file through the loader's own parser, so that a file it cannot use
 * is set aside before being replaced. Nothing is cached in memory, so calls read the disk afresh.
 */
#include "indicators/plugins/plugin_files.h"

#include "platform/base/core_log.h"
#include "platform/base/error.h"
#include "support/folders.h"
#include "support/json.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <optional>

namespace tessaro::indicators {

namespace {

const QString INDICATORS = QStringLiteral("indicators");

bool is_python_file(const QString& name) { return name.toLower().endsWith(QLatin1String(".py")); }

// The resolved form of a path, or none when it does not exist.
std::optional<QString> resolved(const QString& path) {
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (canonical.isEmpty()) return std::nullopt;
    return canonical;
}

// Whether `path`, with its links resolved, lies inside the resolved folder `root`.
bool inside(const QString& path, const QString& root) {
    // A path that cannot be resolved counts as outside, which covers missing files and dangling
    // links.
    const auto target = resolved(path);
    const auto base = resolved(root);
    if (!target || !base) return false;
    // The slash keeps out a sibling with the same beginning: for the root /data/indicators,
    // /data/indicators2/a.py does not match.
    return *target == *base || target->startsWith(*base + QLatin1Char('/'));
}

bool lower_path_less(const QString& a, const QString& b) { return a.toLower() < b.toLower(); }

QString outside_reason() { return QString::fromUtf8("Liên kết trỏ ra ngoài thư mục indicators"); }

}  // namespace

QString get_indicators_dir() {
    const QString folder = QDir(get_data_dir()).filePath(INDICATORS);
    if (!QDir().mkpath(folder))
        throw Error(QString::fromUtf8("Không tạo được thư mục indicators: %1").arg(QDir::toNativeSeparators(folder)));
    return folder;
}

QStringList get_indicator_search_dirs() {
    // The order sets the priority: scan_external_indicators lets a plug-in from an earlier folder
    // hide one with the same key in a later folder.
    QStringList dirs{get_indicators_dir()};
    const QString legacy = QDir(get_app_dir()).filePath(INDICATORS);
    if (!QFileInfo(legacy).isDir()) return dirs;
    const auto a = resolved(dirs.front());
    const auto b = resolved(legacy);
    // Both folders can be one place under two names, which would list its plug-ins twice. The
    // resolved forms are compared without regard to case, the plain paths only when one of them
    // cannot be resolved.
    const bool same = (a && b) ? a->compare(*b, Qt::CaseInsensitive) == 0 : dirs.front() == legacy;
    if (!same) dirs.push_back(legacy);
    return dirs;
}

std::vector<PluginCandidate> external_candidate_files(const QString& directory) {
    std::vector<PluginCandidate> out;
    const QFileInfo info(directory);
    if (!info.isDir()) return out;
    QDir dir(directory);
    if (!dir.isReadable())
        throw Error(QString::fromUtf8("Không đọc được thư mục: %1").arg(QDir::toNativeSeparators(directory)));
    // QDir::System keeps dangling links in the listing, so one named like a plug-in file is
    // reported as skipped rather than vanishing.
    const QFileInfoList entries = dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    QFileInfoList files, folders;
    for (const QFileInfo& entry : entries) {
        if (entry.fileName().startsWith(QLatin1Char('_'))) continue;
        // isDir follows links, so a linked folder is treated as a package until the inside check
        // below.
        if (entry.isDir())
            folders.push_back(entry);
        else if (is_python_file(entry.fileName()))
            files.push_back(entry);
    }
    const auto by_path = [](const QFileInfo& a, const QFileInfo& b) { return lower_path_less(a.filePath(), b.filePath()); };
    std::sort(files.begin(), files.end(), by_path);
    std::sort(folders.begin(), folders.end(), by_path);
    for (const QFileInfo& file : files) {
        PluginCandidate c{file.fileName(), file.filePath(), directory, false, {}};
        // A refused file stays in the result with its reason, so that the scan can record why it
        // was not loaded.
        if (!inside(c.path, directory)) c.skipped = outside_reason();
        out.push_back(c);
    }
    for (const QFileInfo& folder : folders) {
        const QDir package(folder.filePath());
        QString entry = package.filePath(QStringLiteral("indicator.py"));
        // indicator.py wins when both files exist; a folder with neither is no candidate and is
        // passed over silently.
        if (!QFileInfo::exists(entry)) entry = package.filePath(QStringLiteral("__init__.py"));
        if (!QFileInfo::exists(entry)) continue;
        PluginCandidate c{folder.fileName(), entry, folder.filePath(), true, {}};
        // The entry is checked as well as the folder, since a real folder can hold an entry file
        // that links elsewhere.
        if (!inside(c.plugin_root, directory) || !inside(c.path, directory)) c.skipped = outside_reason();
        out.push_back(c);
    }
    return out;
}

QString hash_external_plugin(const QString& entry_file, const QString& plugin_root) {
    const QFileInfo entry(entry_file);
    const QFileInfo root(plugin_root);
    QStringList files{entry.absoluteFilePath()};
    const bool root_dir = root.isDir();
    // True when the entry lies directly in the root; for a single file the root is the scanned
    // folder, which can hold other plug-ins too.
    const bool own_folder = root_dir && root.absoluteFilePath() == entry.absolutePath();
    const QString name = entry.fileName();
    // For rsi_plus.py in the scanned folder the list stays at that one file, so editing a
    // neighbour does not change its hash. An entry named indicator.py or __init__.py, or one that
    // is not directly in the root, takes in the Python files of the whole root.
    if (root_dir && (!own_folder || name == QLatin1String("indicator.py") || name == QLatin1String("__init__.py"))) {
        files.clear();
        // Without FollowSymlinks the iterator does not descend into linked folders; linked files
        // are still listed and are checked below.
        QDirIterator it(root.absoluteFilePath(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (!is_python_file(QFileInfo(path).fileName())) continue;
            // A link that leads out of the plug-in's folder is never read.
            if (!inside(path, root.absoluteFilePath())) {
                write_core_line(QStringLiteral("plug-in file skipped, it links outside its folder: ") + path);
                continue;
            }
            files.push_back(path);
        }
        const QDir base(root.absoluteFilePath());
        // The digest depends on the order, so the files are sorted by path parts and not left in
        // the disk's listing order. "a/x.py" comes before "a-b/x.py" because "a" is less than
        // "a-b"; as whole strings, "-" would sort before "/".
        std::sort(files.begin(), files.end(), [&](const QString& a, const QString& b) {
            const QStringList pa = base.relativeFilePath(a).toLower().split(QLatin1Char('/'));
            const QStringList pb = base.relativeFilePath(b).toLower().split(QLatin1Char('/'));
            return std::lexicographical_compare(pa.begin(), pa.end(), pb.begin(), pb.end());
        });
    }
    QCryptographicHash digest(QCryptographicHash::Sha256);
    bool ok = true;
    const QDir base(root_dir ? root.absoluteFilePath() : entry.absolutePath());
    for (const QString& path : files) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            ok = false;
            break;
        }
        const QString relative = base.relativeFilePath(path);
        const QString label = relative.startsWith(QLatin1String("..")) ? QFileInfo(path).fileName() : relative;
        // The label is hashed too, so renaming a file changes the result although its bytes are
        // the same.
        digest.addData(QDir::toNativeSeparators(label).toUtf8());
        const QByteArray bytes = file.readAll();
        if (file.error() != QFileDevice::NoError) {
            ok = false;
            break;
        }
        digest.addData(bytes);
    }
    if (ok) return QString::fromLatin1(digest.result().toHex());
    // The partial digest is dropped here. The entry's bytes are hashed without a label, so this
    // value differs from the normal hash of the same file.
    QFile file(entry_file);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) return {};
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Creates the folder through get_indicators_dir and can throw, so the callers below call it inside
// their try blocks.
QString external_disabled_path() { return QDir(get_indicators_dir()).filePath(QString::fromLatin1(DISABLED_PLUGINS_FILE)); }

namespace {

// The keys of a readable file; none when the file is there but cannot be used.
std::optional<QSet<QString>> read_disabled(const QString& path, QString& fault) {
    QSet<QString> keys;
    // exists() follows links and is false for a dangling one; the second test sends that case on
    // to the inside check instead of treating the list as missing.
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink()) return keys;
    if (!inside(path, QFileInfo(path).absolutePath())) {
        fault = QStringLiteral("it links outside the indicators folder");
        return std::nullopt;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        fault = file.errorString();
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    try {
        const json::Document doc = json::parse(std::string_view(bytes.constData(), size_t(bytes.size())));
        if (!doc.IsArray()) {
            fault = QStringLiteral("not a JSON array");
            return std::nullopt;
        }
        for (const json::Value& item : doc.GetArray()) {
            // A non-string item is kept as its JSON text, so the number 5 becomes the key "5".
            if (item.IsString())
                keys.insert(json::to_qstring(item));
            else
                keys.insert(QString::fromStdString(json::write(item)));
        }
    } catch (const Error& error) {
        fault = error.message();
        return std::nullopt;
    }
    return keys;
}

QByteArray json_string(const QString& text) {
    QByteArray out("\"");
    for (const char c : text.toUtf8()) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20)
                out += QStringLiteral("\\u%1").arg(int(static_cast<unsigned char>(c)), 4, 16, QLatin1Char('0')).toLatin1();
            else
                out += c;
        }
    }
    return out + '"';
}

}  // namespace

QSet<QString> load_external_disabled_plugins() {
    try {
        const QString path = external_disabled_path();
        QString fault;
        if (auto keys = read_disabled(path, fault)) return *keys;
        // Every scan and every switch reads the list again: said once per file and fault.
        log_caught_failure("reading the list of disabled plug-ins (nothing is switched off)",
                           std::make_exception_ptr(Error(QDir::toNativeSeparators(path) + QStringLiteral(": ") + fault)));
    } catch (const Error&) {
        log_caught_failure("reading the list of disabled plug-ins (nothing is switched off)");
    }
    return {};
}

QByteArray disabled_plugins_text(QStringList items) {
    items.removeDuplicates();
    // Sorted by code point: QString compares UTF-16 units, which orders the same for the BMP.
    std::sort(items.begin(), items.end(), [](const QString& a, const QString& b) { return a.toUcs4() < b.toUcs4(); });
    if (items.isEmpty()) return "[]";
    QByteArray out("[\n");
    for (qsizetype i = 0; i < items.size(); ++i) {
        out += "  " + json_string(items[i]);
        out += i + 1 < items.size() ? ",\n" : "\n";
    }
    return out + "]";
}

namespace {

// Every way the list cannot be written, said once per kind: the switch it was for did not happen.
bool disabled_list_not_saved(const QString& path, const QString& why) {
    log_caught_failure("saving the list of disabled plug-ins",
                       std::make_exception_ptr(Error(QDir::toNativeSeparators(path) + QStringLiteral(": ") + why)));
    return false;
}

}  // namespace

bool save_external_disabled_plugins(const QStringList& items) {
    try {
        const QString path = external_disabled_path();
        QString fault;
        const QFileInfo info(path);
        // A dangling link also fails the inside check and is dropped here. remove() deletes the
        // link itself and leaves its target alone.
        if (info.isSymLink() && !inside(path, info.absolutePath())) {
            // A link out of the folder is dropped, never written through.
            if (QFile link(path); !link.remove())
                return disabled_list_not_saved(path, QStringLiteral("the link out of the folder cannot be removed (") +
                                                         link.errorString() + QLatin1Char(')'));
        } else if (info.exists() && !read_disabled(path, fault)) {
            // Keep what the user had, so switching one plug-in never silently drops the others.
            const QString kept = path + QString::fromLatin1(DISABLED_PLUGINS_REJECTED_SUFFIX);
            // QFile::copy does not overwrite, so an older kept file has to go first.
            QFile::remove(kept);
            if (QFile original(path); !original.copy(kept))
                return disabled_list_not_saved(path, QStringLiteral("the unreadable list cannot be kept as ") +
                                                         QDir::toNativeSeparators(kept) + QStringLiteral(" (") +
                                                         original.errorString() + QLatin1Char(')'));
            write_core_line(QStringLiteral("the unreadable list of disabled plug-ins is kept as ") + QDir::toNativeSeparators(kept));
        }
        // QSaveFile writes to a temporary file and commit() puts it in place; a return before that
        // leaves whatever is at the path untouched.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return disabled_list_not_saved(path, QStringLiteral("cannot be opened for writing (") + file.errorString() +
                                                     QLatin1Char(')'));
        if (file.write(disabled_plugins_text(items)) < 0)
            return disabled_list_not_saved(path, QStringLiteral("cannot be written (") + file.errorString() +
                                                     QLatin1Char(')'));
        if (!file.commit())
            return disabled_list_not_saved(path, QStringLiteral("cannot be put in place (") + file.errorString() +
                                                     QLatin1Char(')'));
        return true;
    } catch (const Error&) {
        log_caught_failure("saving the list of disabled plug-ins");
        return false;
    }
}

}  // namespace tessaro::indicators
