/*
 * Keeps sections and their entries in vectors, so their order survives, and answers lookups with
 * linear scans over lower-case keys. Lookups by section name go through find_section, which picks
 * either the separate DEFAULT section or one of the listed ones; find_entry builds on it and adds
 * the fall-back to DEFAULT. Typed getters start from value(), which applies the dialect's "%" rule
 * and only then parses the text. Changes to the contents call touch(), so a cached reading can be
 * checked against the revision number. Readers store entries through entry_from_file and
 * put_entry, and file_text is the way back for the writer.
 */
#include "platform/ini/ini_file.h"

#include "platform/base/error.h"
#include "platform/base/number_format.h"

#include <atomic>

namespace tessaro::ini {

namespace {

bool has_line_break(const QString& text) {
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
}

// References rule: the "%(name)s" reference starting at `pos` (which holds "%("); the name and
// the index just past the reference, or absent when it is not one.
std::optional<std::pair<QString, qsizetype>> reference_at(const QString& text, qsizetype pos) {
    // The name starts two characters after `pos`, past "%(". An empty name, as in "%()s", is no
    // reference, nor is a ")" without an "s" right behind it.
    const qsizetype close = text.indexOf(QLatin1Char(')'), pos + 2);
    if (close < 0 || close == pos + 2) return std::nullopt;
    if (close + 1 >= text.size() || text[close + 1] != QLatin1Char('s')) return std::nullopt;
    return std::make_pair(text.mid(pos + 2, close - pos - 2), close + 2);
}

// Copies `text` with "%%" as one "%" and each "%(name)s" replaced by `reference(name)`; absent
// when a "%" is neither, or when `reference` answers absent (the Doubled rule has no references).
template <class Reference>
std::optional<QString> expand_percent(const QString& text, const Reference& reference) {
    if (!text.contains(QLatin1Char('%'))) return text;
    QString out;
    out.reserve(text.size());
    // One pass from left to right: replaced text goes straight to `out` and is not scanned again,
    // so a "%" that comes out of a replacement is not taken for a new reference.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != QLatin1Char('%')) {
            out += c;
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == QLatin1Char('%')) {
            out += c;
            ++i;
            continue;
        }
        const auto ref = (i + 1 < text.size() && text[i + 1] == QLatin1Char('(')) ? reference_at(text, i) : std::nullopt;
        const std::optional<QString> replacement = ref ? reference(ref->first) : std::nullopt;
        // This return also guards the use of `ref` below: without a reference there is no
        // replacement, so `ref` holds a value from here on.
        if (!replacement) return std::nullopt;
        out += *replacement;
        // Stops one short because the loop adds one. For "%(a)s" at index 0 the ")" is at 3, the
        // index past the reference is 5, so `i` becomes 4 and the next pass starts at 5.
        i = ref->second - 1;
    }
    return out;
}

std::optional<QString> decode_doubled(const QString& file_text) {
    // Answering absent for every name makes "%(name)s" as much a failure as a lone "%"; "50%%"
    // gives "50%".
    return expand_percent(file_text, [](const QString&) { return std::optional<QString>(); });
}

// Whether every "%" of a References-rule text is doubled or part of a reference.
bool references_well_formed(const QString& text) {
    // The empty replacement accepts every name, so only the form is checked here. Whether the
    // named key exists is found out in resolve_references when the value is read.
    return expand_percent(text, [](const QString&) { return std::optional<QString>(QString()); }).has_value();
}

}  // namespace

IniFile::Section* IniFile::find_section(const QString& section) {
    // Where the dialect has no lending DEFAULT section, that name falls through to the loop and is
    // a section like the others.
    if (lends_defaults(section)) return &_defaults;
    for (auto& s : _sections)
        if (s.name == section) return &s;
    return nullptr;
}

const IniFile::Section* IniFile::find_section(const QString& section) const {
    if (lends_defaults(section)) return &_defaults;
    for (const auto& s : _sections)
        if (s.name == section) return &s;
    return nullptr;
}

// `lower_key` must already be lower case, since the comparison is exact. DEFAULT is consulted only
// after the section itself was found: a missing section has no keys, not even lent ones.
const IniFile::Entry* IniFile::find_entry(const QString& section, const QString& lower_key) const {
    const Section* s = find_section(section);
    if (!s) return nullptr;
    for (const auto& e : s->entries)
        if (e.key == lower_key) return &e;
    if (_dialect.default_section && s != &_defaults)
        for (const auto& e : _defaults.entries)
            if (e.key == lower_key) return &e;
    return nullptr;
}

bool IniFile::has_section(const QString& section) const {
    // The lending DEFAULT is not reported as a section although find_section returns it. Code that
    // needs a place to store keys therefore asks find_section instead.
    if (lends_defaults(section)) return false;
    return find_section(section) != nullptr;
}

bool IniFile::is_writable_section_name(const QString& name) { return !name.isEmpty() && !has_line_break(name); }

bool IniFile::is_writable_key(const QString& key) {
    if (key.isEmpty() || key.trimmed() != key || has_line_break(key)) return false;
    if (key.contains(QLatin1Char('=')) || key.contains(QLatin1Char(':'))) return false;
    const QChar first = key.front();
    return first != QLatin1Char('[') && first != QLatin1Char('#') && first != QLatin1Char(';');
}

uint64_t IniFile::next_revision() {
    static std::atomic<uint64_t> last{0};
    // Shared by all documents of the process, so two documents changed apart from each other do
    // not end with equal numbers. Relaxed order is enough because only the uniqueness of the
    // number matters, not the order of other memory accesses.
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

void IniFile::add_section(const QString& section) {
    if (lends_defaults(section) || !is_writable_section_name(section))
        throw Error(QStringLiteral("Invalid section name: %1").arg(section));
    if (has_section(section)) throw Error(QStringLiteral("Section already exists: %1").arg(section));
    _sections.push_back({section, {}});
    touch();
}

void IniFile::ensure_section(const QString& section) {
    // Asks find_section rather than has_section: for the lending DEFAULT the latter says no, and
    // add_section would then throw.
    if (!find_section(section)) add_section(section);
}

bool IniFile::remove_section(const QString& section) {
    // Walks `_sections` only, so the lending DEFAULT cannot be removed this way; clear_section can
    // empty it.
    for (auto it = _sections.begin(); it != _sections.end(); ++it) {
        if (it->name == section) {
            _sections.erase(it);
            touch();
            return true;
        }
    }
    return false;
}

QStringList IniFile::sections() const {
    QStringList out;
    out.reserve(qsizetype(_sections.size()));
    for (const auto& s : _sections) out << s.name;
    return out;
}

bool IniFile::has_option(const QString& section, const QString& key) const {
    return find_entry(section, key.toLower()) != nullptr;
}

QString IniFile::resolve_references(const QString& section, const Entry& entry, int depth) const {
    // The depth limit is what ends a cycle: "a = %(a)s" calls itself with a growing depth until it
    // throws here. Text without "%" needs no further step and is still accepted past the limit.
    if (depth > MAX_REFERENCE_DEPTH && entry.value.contains(QLatin1Char('%')))
        throw Error(QStringLiteral("References nested too deeply in %1: %2").arg(entry.key, entry.value));
    const auto resolved = expand_percent(entry.value, [&](const QString& name) -> std::optional<QString> {
        // Names are looked up from the section first asked for, not from where the entry was
        // found. A value lent by DEFAULT can thus refer to a key that the section overrides.
        const Entry* target = find_entry(section, name.toLower());
        if (!target) throw Error(QStringLiteral("Missing reference %(%1)s in value of %2").arg(name, entry.key));
        return resolve_references(section, *target, depth + 1);
    });
    if (!resolved) throw Error(QStringLiteral("Invalid '%' in value of %1: %2").arg(entry.key, entry.value));
    return *resolved;
}

QString IniFile::readable_text(const QString& section, const Entry& entry, int depth) const {
    if (_dialect.percent == PercentRule::References) return resolve_references(section, entry, depth);
    if (entry.undecodable) throw Error(QStringLiteral("Invalid '%' in value of %1: %2").arg(entry.key, entry.value));
    return entry.value;
}

std::optional<QString> IniFile::value(const QString& section, const QString& key) const {
    const Entry* e = find_entry(section, key.toLower());
    if (!e) return std::nullopt;
    // Depth counts from 1 for the value asked for; each reference followed adds one.
    return readable_text(section, *e, 1);
}

QString IniFile::get(const QString& section, const QString& key, const QString& fallback) const {
    // The fallback stands in for a missing key only. A key with empty text returns that empty
    // text, and unreadable text still throws.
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
    if (!parse_int_strict(v->toStdString(), out)) throw Error(QStringLiteral("Not a whole number: %1").arg(*v));
    return out;
}

double IniFile::getfloat(const QString& section, const QString& key, double fallback) const {
    const auto v = value(section, key);
    if (!v) return fallback;
    double out = 0;
    if (!parse_float_strict(v->toStdString(), out)) throw Error(QStringLiteral("Not a decimal number: %1").arg(*v));
    return out;
}

void IniFile::put_entry(const QString& section, Entry entry) {
    Section* s = find_section(section);
    if (!s) throw Error(QStringLiteral("No section: %1").arg(section));
    // Comes after the missing-section check, so a failed call leaves the revision alone. Storing
    // an equal value still counts as a change.
    touch();
    for (auto& e : s->entries) {
        if (e.key == entry.key) {
            e = std::move(entry);
            return;
        }
    }
    s->entries.push_back(std::move(entry));
}

void IniFile::set(const QString& section, const QString& key, const QString& value) {
    if (!find_section(section)) throw Error(QStringLiteral("No section: %1").arg(section));
    const QString lower = key.toLower();
    if (!is_writable_key(lower)) throw Error(QStringLiteral("Invalid key: %1").arg(key));
    if (_dialect.percent == PercentRule::References && !references_well_formed(value))
        throw Error(QStringLiteral("Invalid '%' in value: %1").arg(value));
    // Building a fresh entry also drops an `undecodable` mark left by the reader, so the key can
    // be read again.
    put_entry(section, Entry{lower, value, false});
}

bool IniFile::remove_option(const QString& section, const QString& key) {
    Section* s = find_section(section);
    if (!s) return false;
    const QString lower = key.toLower();
    // Looks at the section's own entries only. When DEFAULT lends the same key, has_option stays
    // true after the removal and value() gives the lent text.
    for (auto it = s->entries.begin(); it != s->entries.end(); ++it) {
        if (it->key == lower) {
            s->entries.erase(it);
            touch();
            return true;
        }
    }
    return false;
}

void IniFile::clear_section(const QString& section) {
    if (Section* s = find_section(section)) {
        s->entries.clear();
        touch();
    }
}

std::vector<std::pair<QString, QString>> IniFile::items(const QString& section) const {
    std::vector<std::pair<QString, QString>> out;
    const Section* s = find_section(section);
    if (!s) return out;
    if (_dialect.default_section && s != &_defaults) {
        for (const auto& d : _defaults.entries) {
            // Cannot be null: the section exists and `d` itself is in DEFAULT, which find_entry
            // falls back to. With DEFAULT a=1, b=2 and a section b=3, c=4 the result is a=1, b=3,
            // c=4.
            const Entry* e = find_entry(section, d.key);  // the section's own value wins
            out.emplace_back(d.key, readable_text(section, *e, 1));
        }
    }
    for (const auto& e : s->entries) {
        bool lent = false;
        for (const auto& [k, v] : out) lent = lent || k == e.key;
        if (!lent) out.emplace_back(e.key, readable_text(section, e, 1));
    }
    return out;
}

IniFile::Entry IniFile::entry_from_file(const QString& key, const QString& file_text) const {
    if (_dialect.percent == PercentRule::References) return {key, file_text, false};
    if (auto decoded = decode_doubled(file_text)) return {key, *decoded, false};
    // Keeps the raw text with the mark set, so one bad "%" fails only when that key is read and
    // not when the file is loaded.
    return {key, file_text, true};
}

QString IniFile::file_text(const Entry& entry) const {
    // Undecodable text was never reduced, so doubling its "%" would change the file. A decoded
    // "50%" goes back as "50%%".
    if (_dialect.percent == PercentRule::References || entry.undecodable || !entry.value.contains(QLatin1Char('%')))
        return entry.value;
    QString text = entry.value;
    return text.replace(QLatin1Char('%'), QLatin1String("%%"));
}

void IniFile::merge(const IniFile& other) {
    const bool same_rule = other._dialect.percent == _dialect.percent;
    auto merge_section = [&](const Section& s) {
        for (const auto& e : s.entries) {
            // Under one rule the stored form means the same on both sides and is copied,
            // undecodable mark included. Otherwise the readable value is taken from `other` and
            // passes the checks of set(); it is present because the entry was just seen there.
            if (same_rule) {
                put_entry(s.name, e);
            } else {
                set(s.name, e.key, *other.value(s.name, e.key));
            }
        }
    };
    if (_dialect.default_section && other._dialect.default_section) merge_section(other._defaults);
    for (const auto& s : other._sections) {
        // Needed before the entries, because put_entry and set throw for a missing section; it
        // also carries over sections without keys.
        ensure_section(s.name);
        merge_section(s);
    }
}

}  // namespace tessaro::ini
