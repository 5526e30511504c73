#pragma once
// The application configuration: the one shared settings object `config` of settings.ini, its
// loading at start with first-run defaults (`load_config`) and its one writer (`save_config`).
// Loading never shows, logs or passes on an error; a settings file the reader rejected is kept
// beside the new one before the first write replaces it (one "[Tessaro core] " line on standard
// error says so), and what a tolerant read still takes of it is carried over.

#include "persistence/config_host.h"
#include "platform/ini/ini_file.h"
#include "support/datetime.h"
#include "support/refused_value.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace tessaro {

// ---- settings tools ----
// The first-run sections, each replacing a section of the same name in place.
void set_first_run_sections(ini::IniFile& config);
// ---- end settings tools ----

// <working folder>/user/settings.ini.
QString settings_file_in(const QString& working_folder);
// The interface language ("vi" or "en") `config_file` names, read without changing anything;
// none when the file is missing, unreadable or names no such language. What the program tells
// before the window has loaded its settings (the working folder's lock) is told in it.
std::optional<QString> stored_ui_language(const QString& config_file);

// The settings file's content as a save made it, to be written by any thread: `order` puts the
// writes of the file in the order their content was made (a later one is never replaced).
struct SettingsFileCopy {
    QString path;
    QByteArray text;
    unsigned long long order = 0;
};
// Writes the copy through a temporary file; false when a write of later content was put in place
// first (the copy is then dropped). Fails with tessaro::Error, the file then left as it was.
bool write_settings_file(const SettingsFileCopy& copy);

class AppConfig {
public:
    // `config_file`: <working folder>/user/settings.ini.
    explicit AppConfig(QString config_file);

    ini::IniFile& config() { return _config; }
    const ini::IniFile& config() const { return _config; }
    const QString& config_file() const { return _config_file; }

    // Fills the settings object from the file, or creates the file with the first-run sections;
    // fixes the interface language and default locale; copies the profile, the level progress
    // and the penalty state into the main window (and the lock state into an existing engine).
    // A file the reader rejects contributes what a tolerant read still takes of every section
    // (the last data file included) over the first-run values, in memory: the file itself
    // stays as it is until it is kept aside. Its interface language is taken only when named.
    // A file without the sections every save writes, read where the program never kept an account
    // (ConfigHost::account_ever_kept), was written by hand before the first start: its keys go
    // over the first-run values, and nothing it lacks is refused or held.
    void load_config(ConfigHost& host);

    // Which data source a save writes: the window's, or the one the file names, while the window
    // has not yet loaded (and the start-up restore is still to read) the last session's file.
    enum class SourceToSave { Window, AsStored };

    // Refreshes the sections the writer owns from the main window and the engine, then replaces
    // the file with the whole settings object through a temporary file. A failure leaves the file
    // as it was and comes back as its text (the changes in memory reach the disk with the next
    // save that succeeds); none when the file was written.
    std::optional<QString> save_config(ConfigHost& host, SourceToSave source = SourceToSave::Window);
    // The same save with the writing left to the caller: the sections refreshed as save_config
    // does and the whole object's text, the rejected file kept aside first. Fails with
    // tessaro::Error.
    SettingsFileCopy settings_copy(ConfigHost& host, SourceToSave source = SourceToSave::Window);

    // Reads the file again into the settings object: keys the file holds take their saved
    // values, keys only in memory stay. While the last copy settings_copy made is still to be put
    // in place, that copy is read: the file as its write leaves it, without waiting for the disk.
    // False (the object unchanged) when the file is missing or cannot be read.
    bool reread_config();

    // Writes the whole settings object straight into the file (the first-run creation and the
    // other whole-file writers that do not go through a temporary file). Fails with
    // tessaro::Error.
    void write_config_direct();

    // Replaces the file with `content` through a temporary file, outside the writer's upkeep
    // (the full reset, the data file switch). A rejected file is kept aside first, as by every
    // save. Fails with tessaro::Error, the file then left as it was.
    void replace_config_file(const ini::IniFile& content);

    // Why the file read last was rejected; absent when it was read (or there was none).
    const std::optional<QString>& rejected_reason() const { return _rejected_reason; }
    // Why the file read at start was rejected (it stays after the file was kept aside), and
    // what of it was carried into the settings; absent when it was read.
    const std::optional<QString>& rejected_at_load() const { return _rejected_at_load; }
    const ini::IniFile& carried_from_rejected() const { return _carried; }
    // Keeps a rejected file aside now, before any save replaces it; the name it is kept under
    // (also when it was kept before), empty when nothing was rejected. Fails with tessaro::Error
    // when the copy cannot be made.
    QString keep_rejected_now();
    // The sections every save writes that the file read at start lacked, in the writer's order
    // (a file cut at a line's end loses those after the cut); empty after a first run (a file
    // written by hand before it too) and for a file the reader rejected. Loading adds them empty, as for any file, and keeps the file aside
    // before a save replaces it; the window tells them.
    const QStringList& lacking_sections() const { return _lacking_sections; }
    // Set when the file lacked [Funding] and was written today: the deposits wait for the next
    // midnight (set in the settings object for the engine to read), as the day's cycles and
    // cooldown that went with the section are not known.
    const std::optional<DateTime>& deposits_held_until() const { return _deposits_held_until; }
    // Values of the file read at start that no session writes (each stands in at its default):
    // the file is kept aside before any save replaces it, and the window tells them.
    void refuse_values(std::vector<RefusedValue> refused);
    const std::vector<RefusedValue>& refused_values() const { return _refused_values; }

private:
    bool read_file_into_config();
    void load_steps(ConfigHost& host);
    void refresh_sections(ConfigHost& host, SourceToSave source);
    void keep_rejected_file();
    // Whether the settings object lacks a section every save writes.
    bool lacks_a_saved_section() const;
    // The first-run sections, with `own`'s keys over them.
    void take_first_run_under(const ini::IniFile& own);
    void note_lacking_sections();
    void hold_lost_funding_day();

    ini::IniFile _config;
    QString _config_file;
    // Set when the file on disk was rejected and has not yet been kept aside.
    std::optional<QString> _rejected_reason;
    std::optional<QString> _rejected_at_load;
    ini::IniFile _carried;
    QString _rejected_kept_as;
    std::vector<RefusedValue> _refused_values;
    QStringList _lacking_sections;
    std::optional<DateTime> _deposits_held_until;
    // The last content settings_copy handed out, until a write made here replaces it.
    std::optional<SettingsFileCopy> _handed;
};

}  // namespace tessaro
