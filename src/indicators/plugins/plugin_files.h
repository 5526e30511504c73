#pragma once
// The plug-in folders on disk: the two indicators folders, the candidates of one folder, the
// fingerprint of a plug-in's source files and the user's list of switched-off plug-ins. Every
// file used here lies inside one of the two folders once links are resolved.

#include <QSet>
#include <QString>
#include <QStringList>

#include <vector>

namespace tessaro::indicators {

inline constexpr const char* DISABLED_PLUGINS_FILE = ".disabled_plugins.json";
inline constexpr const char* DISABLED_PLUGINS_REJECTED_SUFFIX = ".rejected";

// One possible plug-in in one folder.
struct PluginCandidate {
    QString entry_key;    // "rsi_plus.py" for a single file, the folder's name for a package
    QString path;         // the entry file
    QString plugin_root;  // the scanned folder for a single file, else the package folder
    bool package = false;
    QString skipped;      // set when the candidate is refused (a link out of the folder): the reason
};

// `<working>/indicators`, created with its parents on every call; fails with tessaro::Error.
QString get_indicators_dir();
// The primary folder, then `<app>/indicators` when it exists and is another folder.
QStringList get_indicator_search_dirs();
// Single files first, then packages, each group in lower-cased path order; "_" names skipped.
// Fails with tessaro::Error when the folder cannot be listed.
std::vector<PluginCandidate> external_candidate_files(const QString& directory);

// Lower-case hex SHA-256 over the plug-in's source files (their relative paths and bytes); the
// entry file alone on a read failure; "" when not even that can be read.
QString hash_external_plugin(const QString& entry_file, const QString& plugin_root);

QString external_disabled_path();
// The entry keys switched off; a missing or unreadable file gives the empty set (the fault of an
// unreadable one goes to standard error).
QSet<QString> load_external_disabled_plugins();
// Writes the sorted, distinct keys through a temporary file; false on any failure. An unreadable
// earlier file is kept beside it as `.disabled_plugins.json.rejected` first.
bool save_external_disabled_plugins(const QStringList& items);
// The file's text for a set of keys, in the layout the program writes.
QByteArray disabled_plugins_text(QStringList items);

}  // namespace tessaro::indicators
