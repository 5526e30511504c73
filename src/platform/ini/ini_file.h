#pragma once
// An INI document in memory: ordered sections of ordered keys with text values. Keys are
// matched without regard to letter case and stored lower case; section names are matched with
// their case. This is the surface every reader and writer of the program's INI files uses (the
// settings object of settings.ini among them); the text form and the per-file rules are those
// of ini_dialect.h, read and written by ini_text.h.

#include "platform/ini/ini_dialect.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <cstdint>
#include <vector>

namespace tessaro::ini {

class IniFile {
public:
    struct Entry {
        QString key;  // lower case
        // The text as set. With the References rule, and for an undecodable entry, the text as
        // it stands in the file.
        QString value;
        // Doubled rule only: read from a file with a "%" that is not doubled. Reading it fails;
        // the writer puts it back unchanged; setting the key replaces it.
        bool undecodable = false;
    };
    struct Section {
        QString name;
        std::vector<Entry> entries;
    };

    IniFile() = default;  // the settings.ini dialect
    explicit IniFile(Dialect dialect) : _dialect(dialect) {}

    const Dialect& dialect() const { return _dialect; }
    // A number that names the present contents: every change gives a number never seen before,
    // and a copy takes its source's. Readers that look a value up on every replay step keep what
    // they read while it stays the same.
    uint64_t revision() const { return _revision; }

    bool has_section(const QString& section) const;
    // Fails with tessaro::Error ("Section already exists: <name>") when it exists, and
    // ("Invalid section name: <name>") for a name that cannot be written (empty, a line break)
    // or for "DEFAULT" where that section lends its keys.
    void add_section(const QString& section);
    // Adds the section when it is missing; no error for an existing one.
    void ensure_section(const QString& section);
    bool remove_section(const QString& section);
    QStringList sections() const;

    bool has_option(const QString& section, const QString& key) const;
    // The text of the key, or absent when the section or key is missing. Fails with
    // tessaro::Error when the stored text cannot be read under the file's "%" rule.
    std::optional<QString> value(const QString& section, const QString& key) const;
    // The text, or `fallback` when the section or key is missing (fails as value()).
    QString get(const QString& section, const QString& key, const QString& fallback = QString()) const;
    // Boolean words 1/yes/true/on and 0/no/false/off in any case; `fallback` when missing; fails
    // with tessaro::Error ("Not a boolean: <value>") for any other text, the empty text included.
    bool getboolean(const QString& section, const QString& key, bool fallback = false) const;
    // Whole number (blanks around, optional sign); fails with tessaro::Error
    // ("Not a whole number: <value>") on other text.
    long long getint(const QString& section, const QString& key, long long fallback = 0) const;
    // Decimal number, "inf"/"nan" in any case; fails with tessaro::Error
    // ("Not a decimal number: <value>") on other text.
    double getfloat(const QString& section, const QString& key, double fallback = 0.0) const;

    // Fails with tessaro::Error ("No section: <name>") when the section is missing, with
    // ("Invalid key: <key>") for a key that would not read back as itself (empty, blanks around,
    // "=", ":", a line break, a leading "[", "#" or ";"), and under the References rule with
    // ("Invalid '%' in value: <value>"). A new key is appended; an existing key keeps its place.
    void set(const QString& section, const QString& key, const QString& value);
    bool remove_option(const QString& section, const QString& key);
    // Empties a section in place (it keeps its position among the sections).
    void clear_section(const QString& section);

    // Keys and readable values of a section in order (empty when the section is missing); with a
    // DEFAULT section its keys come first, overridden by the section's own. Fails as value().
    std::vector<std::pair<QString, QString>> items(const QString& section) const;
    // The sections as stored (values in their stored form, see Entry), DEFAULT not included.
    const std::vector<Section>& all_sections() const { return _sections; }
    // The DEFAULT section where it lends its keys (empty otherwise).
    const Section& defaults() const { return _defaults; }

    // Merges another document into this one: keys in `other` overwrite (keeping their place),
    // the rest stay, new sections and keys are appended.
    void merge(const IniFile& other);
    void clear() {
        _sections.clear();
        _defaults.entries.clear();
        touch();
    }

    // Text forms shared by every reader (the same rules as the getters above).
    static std::optional<bool> parse_boolean(const QString& text);
    // Whether a key or a section name reads back as itself once written.
    static bool is_writable_key(const QString& key);
    static bool is_writable_section_name(const QString& name);

    // The stored form of a text read from a file (reader use): the entry as the file's "%" rule
    // keeps it.
    Entry entry_from_file(const QString& key, const QString& file_text) const;
    // The text the writer puts into the file for an entry (before line breaks are handled).
    QString file_text(const Entry& entry) const;
    // Appends or replaces an entry exactly as given (reader and merge use; no checks).
    void put_entry(const QString& section, Entry entry);

private:
    bool lends_defaults(const QString& section) const {
        return _dialect.default_section && section == QLatin1String(DEFAULT_SECTION);
    }
    Section* find_section(const QString& section);
    const Section* find_section(const QString& section) const;
    const Entry* find_entry(const QString& section, const QString& lower_key) const;
    QString readable_text(const QString& section, const Entry& entry, int depth) const;
    QString resolve_references(const QString& section, const Entry& entry, int depth) const;

    static uint64_t next_revision();
    void touch() { _revision = next_revision(); }

    Dialect _dialect = Dialect::settings_ini();
    std::vector<Section> _sections;
    Section _defaults{QString::fromLatin1(DEFAULT_SECTION), {}};
    uint64_t _revision = next_revision();
};

}  // namespace tessaro::ini
