#pragma once
// An INI document in memory: ordered sections of ordered keys with text values. Keys are
// matched without regard to letter case and stored lower case; section names are matched with
// their case. This is the surface every reader and writer of the program's INI files uses (the
// settings object of settings.ini among them); reading and writing the text form belongs to the
// INI dialect of this folder.

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace tessaro::ini {

class IniFile {
public:
    struct Entry {
        QString key;  // lower case
        QString value;
    };
    struct Section {
        QString name;
        std::vector<Entry> entries;
    };

    bool has_section(const QString& section) const;
    // Fails with tessaro::Error ("Section already exists: <name>") when it exists.
    void add_section(const QString& section);
    // Adds the section when it is missing; no error.
    void ensure_section(const QString& section);
    bool remove_section(const QString& section);
    QStringList sections() const;

    bool has_option(const QString& section, const QString& key) const;
    // The stored text, or absent when the section or key is missing.
    std::optional<QString> value(const QString& section, const QString& key) const;
    // The stored text, or `fallback` when the section or key is missing.
    QString get(const QString& section, const QString& key, const QString& fallback = QString()) const;
    // Boolean words 1/yes/true/on and 0/no/false/off in any case; `fallback` when missing; fails
    // with tessaro::Error ("Not a boolean: <value>") for any other text, the empty text included.
    bool getboolean(const QString& section, const QString& key, bool fallback = false) const;
    // Whole number (blanks around, optional sign); fails with tessaro::Error on other text.
    long long getint(const QString& section, const QString& key, long long fallback = 0) const;
    // Decimal number, "inf"/"nan" in any case; fails with tessaro::Error on other text.
    double getfloat(const QString& section, const QString& key, double fallback = 0.0) const;

    // Fails with tessaro::Error ("No section: <name>") when the section is missing. A new key is
    // appended; an existing key keeps its place.
    void set(const QString& section, const QString& key, const QString& value);
    bool remove_option(const QString& section, const QString& key);
    // Empties a section in place (it keeps its position among the sections).
    void clear_section(const QString& section);

    // Keys and values of a section in order (empty when the section is missing).
    std::vector<std::pair<QString, QString>> items(const QString& section) const;
    const std::vector<Section>& all_sections() const { return _sections; }

    // Merges another document into this one: keys in `other` overwrite, the rest stay.
    void merge(const IniFile& other);
    void clear() { _sections.clear(); }

    // Text forms shared by every reader (the same rules as the getters above).
    static std::optional<bool> parse_boolean(const QString& text);

private:
    Section* find_section(const QString& section);
    const Section* find_section(const QString& section) const;
    std::vector<Section> _sections;
};

}  // namespace tessaro::ini
