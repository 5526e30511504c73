/*
 * Turns UTF-8 bytes into an IniFile and back. parse_ini checks the byte-order mark, decodes the
 * whole text and hands it to Parser, which stops at the first fault. read_ini_tolerantly cuts
 * damaged text into small pieces, runs each through that same parse_ini and merges what is
 * accepted, so both readings share one set of syntax rules. The file functions add opening and
 * reading on top, and write_ini lays out values so that their continuation lines are indented
 * deeper than their keys, which is how Parser recognises them.
 */
#include "platform/ini/ini_text.h"

#include "platform/base/error.h"

#include <QFile>
#include <QSet>
#include <QStringDecoder>

#include <algorithm>
#include <vector>

namespace tessaro::ini {

namespace {

constexpr char UTF8_BOM[] = "\xEF\xBB\xBF";

// Counts characters, not columns: a tab weighs as much as one blank.
qsizetype indent_of(QStringView line) {
    qsizetype i = 0;
    while (i < line.size() && line[i].isSpace()) ++i;
    return i;
}

// Parses line by line into `result.document`; returns the fault, if any.
class Parser {
public:
    // Keeps references to both arguments, so they must outlive the parser. The document is filled
    // in place, which is how the part before a fault reaches the caller.
    Parser(const QString& text, ReadResult& result) : _text(text), _doc(result.document) {}

    std::optional<QString> run() {
        qsizetype pos = 0;
        int line_no = 0;
        while (pos <= _text.size()) {
            qsizetype end = pos;
            while (end < _text.size() && _text[end] != QLatin1Char('\n') && _text[end] != QLatin1Char('\r')) ++end;
            ++line_no;
            if (auto fault = line(QStringView(_text).mid(pos, end - pos))) {
                // The value still open belongs to the lines before the fault and would be lost
                // from the document without this.
                close_value();
                return QStringLiteral("line %1: %2").arg(line_no).arg(*fault);
            }
            if (end >= _text.size()) break;
            // "\r\n" is one line end, so it is stepped over as a pair; otherwise the line numbers
            // in faults would count it twice.
            pos = end + ((_text[end] == QLatin1Char('\r') && end + 1 < _text.size() && _text[end + 1] == QLatin1Char('\n')) ? 2 : 1);
        }
        close_value();
        return std::nullopt;
    }

private:
    std::optional<QString> line(QStringView raw) {
        const QStringView stripped = raw.trimmed();
        // Comes before the continuation test, so a comment line inside a continued value is
        // dropped without ending that value.
        if (stripped.startsWith(QLatin1Char('#')) || stripped.startsWith(QLatin1Char(';'))) return std::nullopt;
        if (stripped.isEmpty()) {
            // Blank lines are only counted for now. They become part of the value if a
            // continuation follows and are forgotten by close_value if none does.
            if (_open) ++_pending_blank_lines;
            return std::nullopt;
        }
        const qsizetype indent = indent_of(raw);
        // Tested before headers and keys: under an open key, a deeper line such as "[x]" or "b =
        // 2" is value text. The lines "a = 1", an empty one and "  2" give "1", two line breaks,
        // "2".
        if (_open && indent > _key_indent) {
            for (; _pending_blank_lines > 0; --_pending_blank_lines) _value += QLatin1Char('\n');
            _value += QLatin1Char('\n');
            _value += stripped;
            return std::nullopt;
        }
        // Must run before a header changes `_section` or a key line overwrites `_key` and
        // `_value`, since the finished entry is stored from these fields.
        close_value();

        if (stripped.startsWith(QLatin1Char('['))) {
            // Fewer than three characters means "[" or "[]", which have no name. Blanks inside the
            // brackets stay part of the name.
            if (stripped.size() < 3 || !stripped.endsWith(QLatin1Char(']')))
                return QStringLiteral("not a section header: %1").arg(stripped);
            const QString name = stripped.mid(1, stripped.size() - 2).toString();
            // The parser keeps its own set because ensure_section quietly accepts a section that
            // is already there.
            if (_seen_sections.contains(name)) return QStringLiteral("section given twice: %1").arg(name);
            _seen_sections.insert(name);
            _doc.ensure_section(name);
            _section = name;
            _has_section = true;
            return std::nullopt;
        }

        // The first "=" or ":" splits the line, whichever it is: "a:b=c" is key "a" with value
        // "b=c".
        qsizetype split = -1;
        for (qsizetype i = 0; i < stripped.size(); ++i) {
            if (stripped[i] == QLatin1Char('=') || stripped[i] == QLatin1Char(':')) {
                split = i;
                break;
            }
        }
        if (split <= 0) return QStringLiteral("neither a section header nor a key line: %1").arg(stripped);
        if (!_has_section) return QStringLiteral("key line before the first section header: %1").arg(stripped);
        const QString key = stripped.left(split).trimmed().toString().toLower();
        if (key.isEmpty()) return QStringLiteral("key line without a key: %1").arg(stripped);
        const std::pair<QString, QString> seen{_section, key};
        // Checked here because put_entry would silently replace the earlier value. The pair keeps
        // equal keys of different sections apart.
        if (_seen_keys.contains(seen)) return QStringLiteral("key given twice in section %1: %2").arg(_section, key);
        _seen_keys.insert(seen);
        _key = key;
        _value = stripped.mid(split + 1).trimmed().toString();
        _key_indent = indent;
        _open = true;
        return std::nullopt;
    }

    void close_value() {
        if (!_open) return;
        // The "%" rule is applied to the whole joined value, once no more continuation lines can
        // come. The `_open` flag makes a further call harmless.
        _doc.put_entry(_section, _doc.entry_from_file(_key, _value));
        _open = false;
        _pending_blank_lines = 0;
    }

    const QString& _text;
    IniFile& _doc;
    QSet<QString> _seen_sections;
    QSet<std::pair<QString, QString>> _seen_keys;
    QString _section;
    bool _has_section = false;
    // The key whose value may still be continued.
    bool _open = false;
    QString _key;
    QString _value;
    qsizetype _key_indent = 0;
    int _pending_blank_lines = 0;
};

void append_value(QByteArray& out, const QString& text, LineBreaks line_breaks) {
    if (!text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r'))) {
        out += text.toUtf8();
        return;
    }
    QString normalised = text;
    // The pair is replaced first; the other way round "\r\n" would turn into two line breaks.
    normalised.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (line_breaks == LineBreaks::AsBlanks)
        // Trimmed: blanks around a value would not read back.
        normalised = normalised.replace(QLatin1Char('\n'), QLatin1Char(' ')).trimmed();
    else
        normalised.replace(QLatin1Char('\n'), QLatin1String("\n\t"));
    out += normalised.toUtf8();
}

void append_section(QByteArray& out, const IniFile& doc, const IniFile::Section& section) {
    // put_entry stores without checks, so names and keys are tested again before they are written.
    // Throwing here means the caller of write_ini gets no text at all.
    if (!IniFile::is_writable_section_name(section.name))
        throw Error(QStringLiteral("Invalid section name: %1").arg(section.name));
    out += '[';
    out += section.name.toUtf8();
    out += "]\n";
    for (const auto& e : section.entries) {
        if (!IniFile::is_writable_key(e.key)) throw Error(QStringLiteral("Invalid key: %1").arg(e.key));
        out += e.key.toUtf8();
        out += " = ";
        append_value(out, doc.file_text(e), doc.dialect().line_breaks);
        out += '\n';
    }
    out += '\n';
}

}  // namespace

ReadResult parse_ini(QByteArrayView utf8, const Dialect& dialect) {
    ReadResult result{IniFile(dialect), std::nullopt, false};
    if (const QByteArrayView mark(UTF8_BOM); utf8.startsWith(mark)) {
        if (!dialect.byte_order_mark_read_past) {
            result.error = QStringLiteral("not valid UTF-8: the text starts with a byte-order mark");
            return result;
        }
        // `mark` ends before the closing zero of the array, so exactly the three mark bytes are
        // skipped.
        utf8 = utf8.sliced(mark.size());
    }
    // Stateless makes a character cut off at the end of the input an error instead of something
    // kept for a next call. A second mark after the skipped one stays in the text as a character.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    const QString text = decoder.decode(utf8);
    // Asked only after the result was converted to QString, because that conversion does the
    // decoding and finds the errors.
    if (decoder.hasError()) {
        result.error = QStringLiteral("not valid UTF-8");
        return result;
    }
    result.error = Parser(text, result).run();
    return result;
}

IniFile read_ini_tolerantly(QByteArrayView file, const Dialect& dialect) {
    IniFile out(dialect);
    QByteArray bytes = file.toByteArray();
    if (bytes.startsWith(UTF8_BOM)) bytes.remove(0, qsizetype(sizeof(UTF8_BOM) - 1));
    // A file cut mid-line: the unfinished line is not taken.
    if (!bytes.isEmpty() && !bytes.endsWith('\n') && !bytes.endsWith('\r'))
        bytes.truncate(std::max(bytes.lastIndexOf('\n'), bytes.lastIndexOf('\r')) + 1);
    std::vector<QString> lines;
    // Splits bytes before decoding, so an invalid byte costs one line and not the file. This
    // cannot cut a character, as UTF-8 uses no line-break bytes inside longer sequences.
    for (qsizetype pos = 0; pos < bytes.size();) {
        qsizetype end = pos;
        while (end < bytes.size() && bytes[end] != '\n' && bytes[end] != '\r') ++end;
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = decoder.decode(bytes.mid(pos, end - pos));
        // A line that is not text at all reads as a blank, which ends any value it would continue.
        if (decoder.hasError()) text.clear();
        lines.push_back(std::move(text));
        pos = end + ((end + 1 < bytes.size() && bytes[end] == '\r' && bytes[end + 1] == '\n') ? 2 : 1);
    }
    std::optional<QString> section;
    for (size_t i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        const QStringView stripped = QStringView(line).trimmed();
        if (stripped.isEmpty() || stripped.startsWith(QLatin1Char('#')) || stripped.startsWith(QLatin1Char(';'))) continue;
        if (stripped.startsWith(QLatin1Char('['))) {
            const ReadResult header = parse_ini(stripped.toString().toUtf8(), dialect);
            if (header.ok() && header.document.all_sections().size() == 1) {
                section = header.document.all_sections().front().name;
                out.ensure_section(*section);
            } else {
                section.reset();  // its keys belong to no section that can be named
            }
            continue;
        }
        // The key line with the lines that continue it.
        const qsizetype indent = indent_of(line);
        QString chunk = line;
        // Advances the outer index too, so continuation lines are not looked at again as headers
        // or keys. That is why the test for a missing section comes after this loop.
        for (; i + 1 < lines.size(); ++i) {
            const QString& next = lines[i + 1];
            if (QStringView(next).trimmed().isEmpty() || indent_of(next) <= indent) break;
            chunk += QLatin1Char('\n') + next;
        }
        if (!section) continue;
        // The first line keeps its indent, so the parser judges the continuation lines by the same
        // measure as this loop. The header in front gives the key a section to belong to.
        ReadResult entry = parse_ini((QLatin1Char('[') + *section + QStringLiteral("]\n") + chunk).toUtf8(), dialect);
        // Merging overwrites, which makes the last of several equal keys win. Both documents have
        // the same dialect, so entries arrive in their stored form.
        if (entry.ok()) out.merge(entry.document);
    }
    return out;
}

ReadResult read_ini_file(const QString& path, const Dialect& dialect) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ReadResult result{IniFile(dialect), QStringLiteral("cannot open %1: %2").arg(path, file.errorString()), true};
        return result;
    }
    const QByteArray bytes = file.readAll();
    // readAll reports no failure itself and may return only part of the file, so the error state
    // is checked before the bytes are parsed.
    if (file.error() != QFileDevice::NoError) {
        ReadResult result{IniFile(dialect), QStringLiteral("cannot read %1: %2").arg(path, file.errorString()), true};
        return result;
    }
    return parse_ini(bytes, dialect);
}

std::optional<QString> merge_ini_file(IniFile& target, const QString& path) {
    // Parses into a document of its own under the target's dialect, so a rejected file has touched
    // nothing in `target`.
    ReadResult result = read_ini_file(path, target.dialect());
    if (!result.ok()) return result.error;
    target.merge(result.document);
    return std::nullopt;
}

QByteArray write_ini(const IniFile& document) {
    QByteArray out;
    out.reserve(4096);
    // An empty DEFAULT gets no header; ordinary sections are written even when empty.
    if (document.dialect().default_section && !document.defaults().entries.empty())
        append_section(out, document, document.defaults());
    for (const auto& section : document.all_sections()) append_section(out, document, section);
    return out;
}

}  // namespace tessaro::ini
