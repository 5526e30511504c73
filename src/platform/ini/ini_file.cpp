#include "platform/ini/ini_file.h"

#include "platform/base/error.h"
#include "platform/base/number_format.h"

namespace tessaro::ini {

IniFile::Section* IniFile::find_section(const QString& section) {
    for (auto& s : _sections)
        if (s.name == section) return &s;
    return nullptr;
}

const IniFile::Section* IniFile::find_section(const QString& section) const {
    for (const auto& s : _sections)
        if (s.name == section) return &s;
    return nullptr;
}

bool IniFile::has_section(const QString& section) const { return find_section(section) != nullptr; }

void IniFile::add_section(const QString& section) {
    if (has_section(section)) throw Error(QStringLiteral("Section already exists: %1").arg(section));
    _sections.push_back({section, {}});
}

void IniFile::ensure_section(const QString& section) {
    if (!has_section(section)) _sections.push_back({section, {}});
}

bool IniFile::remove_section(const QString& section) {
    for (auto it = _sections.begin(); it != _sections.end(); ++it) {
        if (it->name == section) {
            _sections.erase(it);
            return true;
        }
    }
    return false;
}

QStringList IniFile::sections() const {
    QStringList out;
    for (const auto& s : _sections) out << s.name;
    return out;
}

bool IniFile::has_option(const QString& section, const QString& key) const { return value(section, key).has_value(); }

std::optional<QString> IniFile::value(const QString& section, const QString& key) const {
    const Section* s = find_section(section);
    if (!s) return std::nullopt;
    const QString lower = key.toLower();
    for (const auto& e : s->entries)
        if (e.key == lower) return e.value;
    return std::nullopt;
}

QString IniFile::get(const QString& section, const QString& key, const QString& fallback) const {
    return value(section, key).value_or(fallback);
}

std::optional<bool> IniFile::parse_boolean(const QString& text) {
    const QString v = text.toLower();
    if (v == QLatin1String("1") || v == QLatin1String("yes") || v == QLatin1String("true") || v == QLatin1String("on"))
        return true;
    if (v == QLatin1String("0") || v == QLatin1String("no") || v == QLatin1String("false") || v == QLatin1String("off"))
        return false;
    return std::nullopt;
}

bool IniFile::getboolean(const QString& section, const QString& key, bool fallback) const {
    const auto v = value(section, key);
    if (!v) return fallback;
    const auto b = parse_boolean(*v);
    if (!b) throw Error(QStringLiteral("Not a boolean: %1").arg(*v));
    return *b;
}

long long IniFile::getint(const QString& section, const QString& key, long long fallback) const {
    const auto v = value(section, key);
    if (!v) return fallback;
    long long out = 0;
    if (!parse_int_strict(v->toStdString(), out))
        throw Error(QStringLiteral("invalid literal for int() with base 10: '%1'").arg(*v));
    return out;
}

double IniFile::getfloat(const QString& section, const QString& key, double fallback) const {
    const auto v = value(section, key);
    if (!v) return fallback;
    double out = 0;
    if (!parse_float_strict(v->toStdString(), out))
        throw Error(QStringLiteral("could not convert string to float: '%1'").arg(*v));
    return out;
}

void IniFile::set(const QString& section, const QString& key, const QString& value) {
    Section* s = find_section(section);
    if (!s) throw Error(QStringLiteral("No section: %1").arg(section));
    const QString lower = key.toLower();
    for (auto& e : s->entries) {
        if (e.key == lower) {
            e.value = value;
            return;
        }
    }
    s->entries.push_back({lower, value});
}

bool IniFile::remove_option(const QString& section, const QString& key) {
    Section* s = find_section(section);
    if (!s) return false;
    const QString lower = key.toLower();
    for (auto it = s->entries.begin(); it != s->entries.end(); ++it) {
        if (it->key == lower) {
            s->entries.erase(it);
            return true;
        }
    }
    return false;
}

void IniFile::clear_section(const QString& section) {
    if (Section* s = find_section(section)) s->entries.clear();
}

std::vector<std::pair<QString, QString>> IniFile::items(const QString& section) const {
    std::vector<std::pair<QString, QString>> out;
    if (const Section* s = find_section(section))
        for (const auto& e : s->entries) out.emplace_back(e.key, e.value);
    return out;
}

void IniFile::merge(const IniFile& other) {
    for (const auto& s : other._sections) {
        ensure_section(s.name);
        for (const auto& e : s.entries) set(s.name, e.key, e.value);
    }
}

}  // namespace tessaro::ini
