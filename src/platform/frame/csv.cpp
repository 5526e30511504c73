/*
 * Turns CSV text into a frame of text columns in one forward pass. `read_csv` loads the whole file
 * and hands it to `parse_csv`, which runs a `Parser` once over it. The parser takes the first line
 * that is not empty as the header, then reads records into per-column text and validity lists that
 * grow in step. The position and the line counter are shared by the reading methods and only move
 * forward, so error messages can name the line.
 */
#include "platform/frame/csv.h"

#include "platform/base/error.h"

#include <QFile>

#include <unordered_set>

namespace tessaro::frame {

namespace {

// Length of the valid UTF-8 sequence at s[i], or 0.
size_t utf8_sequence(std::string_view s, size_t i) {
    // The lead byte gives the length and the first bits of the code point, and each following byte
    // adds six more. For C3 A9: length 2, cp = 3, then (3 << 6) | 0x29 = 0xE9.
    const auto c = static_cast<unsigned char>(s[i]);
    size_t len = 0;
    uint32_t cp = 0;
    if (c < 0x80) return 1;
    if ((c & 0xE0) == 0xC0) {
        len = 2;
        cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        len = 3;
        cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        len = 4;
        cp = c & 0x07;
    } else {
        // A continuation byte (80 to BF) or a byte from F8 up cannot start a sequence.
        return 0;
    }
    // A sequence cut off by the end of the text is refused before its missing bytes are read.
    if (i + len > s.size()) return 0;
    for (size_t k = 1; k < len; ++k) {
        const auto cc = static_cast<unsigned char>(s[i + k]);
        if ((cc & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (cc & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) || cp > 0x10FFFF ||
        (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return len;
}

// Good for one `run()`. It holds a view of the text and a reference to the name, so both must
// outlive it.
class Parser {
public:
    Parser(std::string_view text, const std::string& name) : _s(text), _name(name) {}

    FramePtr run() {
        if (_s.substr(0, 3) == "\xEF\xBB\xBF") _pos = 3;
        std::vector<Field> row;
        // The header: the first line that is not empty.
        while (_pos < _s.size()) {
            // Taken before the read, because `read_row` moves `_line` past the record, and by
            // several lines when a quoted field spans them.
            const int64_t line = _line;
            if (!read_row(row)) continue;
            _header_line = line;
            break;
        }
        // Lines count from 1, so 0 still means that no header was found: the text was empty or had
        // only empty lines.
        if (_header_line == 0) fail(1, "không có dòng tiêu đề");
        std::unordered_set<std::string> seen;
        // The null flag is ignored here: an empty header field gives a column with an empty name,
        // and a second one fails as a duplicate.
        for (const auto& f : row) {
            if (!seen.insert(f.text).second) fail(_header_line, "tên cột trùng: " + f.text);
            _names.push_back(f.text);
        }
        _columns.resize(_names.size());
        _valid.resize(_names.size());
        while (_pos < _s.size()) {
            const int64_t line = _line;
            if (!read_row(row)) continue;
            if (row.size() != _names.size())
                fail(line, "có " + std::to_string(row.size()) + " trường, dòng tiêu đề có " +
                               std::to_string(_names.size()));
            for (size_t k = 0; k < row.size(); ++k) {
                // A null also appends its empty text, so that row r of the text and entry r of the
                // validity list stay the same record.
                _columns[k].append(row[k].text);
                _valid[k].push_back(!row[k].null);
            }
            ++_rows;
        }
        std::vector<Column> cols;
        for (size_t k = 0; k < _names.size(); ++k) {
            bool any_null = false;
            for (bool v : _valid[k]) any_null = any_null || !v;
            // A column without nulls is handed over with an empty validity list instead of one
            // that is all true.
            if (!any_null) _valid[k].clear();
            cols.push_back(Column::from_text_data(_names[k], std::move(_columns[k]), _valid[k]));
        }
        return Frame::make(std::move(cols));
    }

private:
    struct Field {
        std::string text;
        bool null = false;
    };

    [[noreturn]] void fail(int64_t line, const std::string& what) const {
        throw Error("Lỗi CSV " + _name + ", dòng " + std::to_string(line) + ": " + what);
    }

    // Appends s[_pos] (a whole UTF-8 sequence) to out; fails on bytes that are not UTF-8.
    void take_char(std::string& out) {
        const size_t len = utf8_sequence(_s, _pos);
        if (len == 0) fail(_line, "văn bản không phải UTF-8");
        out.append(_s.substr(_pos, len));
        _pos += len;
    }

    // A line ends at LF, at CRLF, at a CR that is the last byte, or at the end of the text. A CR
    // anywhere else is ordinary field content.
    bool at_line_end() const {
        return _pos >= _s.size() || _s[_pos] == '\n' || (_s[_pos] == '\r' && _pos + 1 < _s.size() && _s[_pos + 1] == '\n') ||
               (_s[_pos] == '\r' && _pos + 1 == _s.size());
    }
    // Call it only where `at_line_end()` holds, otherwise a lone CR would be swallowed. CRLF
    // counts as one line.
    void skip_line_end() {
        if (_pos < _s.size() && _s[_pos] == '\r') ++_pos;
        if (_pos < _s.size() && _s[_pos] == '\n') ++_pos;
        ++_line;
    }

    // One record; false for an empty line (skipped).
    bool read_row(std::vector<Field>& row) {
        row.clear();
        // With a single column, an empty line is therefore no row at all, while a line holding
        // just "" is a row with the empty text.
        if (at_line_end()) {
            skip_line_end();
            return false;
        }
        for (;;) {
            Field field;
            if (_pos < _s.size() && _s[_pos] == '"') {
                // Kept for the message: by the time an unclosed quote is noticed, `_line` may
                // stand at the end of the text.
                const int64_t opened = _line;
                ++_pos;
                for (;;) {
                    if (_pos >= _s.size()) fail(opened, "dấu ngoặc kép mở ở dòng này không được đóng");
                    const char c = _s[_pos];
                    if (c == '"') {
                        // A doubled quote is tested before the closing one: "a""b" gives a"b. Both
                        // bytes are consumed so that the second cannot close the field.
                        if (_pos + 1 < _s.size() && _s[_pos + 1] == '"') {
                            field.text += '"';
                            _pos += 2;
                            continue;
                        }
                        ++_pos;
                        break;
                    }
                    // Line breaks inside quotes belong to the value, but they must still be
                    // counted or later messages would name the wrong line.
                    if (c == '\n') ++_line;
                    take_char(field.text);
                }
                // `at_line_end()` comes first because it covers the end of the text, where
                // `_s[_pos]` must not be read.
                if (!at_line_end() && _s[_pos] != ',') fail(_line, "có ký tự sau dấu ngoặc kép đóng");
            } else {
                while (!at_line_end() && _s[_pos] != ',') {
                    if (_s[_pos] == '"') fail(_line, "dấu ngoặc kép giữa trường không được bao ngoặc");
                    take_char(field.text);
                }
                // Set only for unquoted fields, so a quoted empty field keeps null = false.
                field.null = field.text.empty();
            }
            row.push_back(std::move(field));
            if (at_line_end()) {
                skip_line_end();
                return true;
            }
            // After a comma the loop reads another field even at the end of a line, so "1," gives
            // two fields, the second null.
            ++_pos;  // the comma
        }
    }

    std::string_view _s;
    const std::string& _name;
    size_t _pos = 0;
    int64_t _line = 1;
    int64_t _header_line = 0;
    int64_t _rows = 0;
    std::vector<std::string> _names;
    std::vector<TextData> _columns;
    std::vector<std::vector<bool>> _valid;
};

}  // namespace

FramePtr parse_csv(std::string_view text, const std::string& name) { return Parser(text, name).run(); }

FramePtr read_csv(const std::string& path) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        throw Error("Không đọc được CSV " + path + ": " + file.errorString().toStdString());
    // The parser only views these bytes, so they must live until `parse_csv` returns.
    const QByteArray bytes = file.readAll();
    // `readAll` does not report a failure itself, and a partial read must not pass for the whole
    // file.
    if (file.error() != QFileDevice::NoError)
        throw Error("Không đọc được CSV " + path + ": " + file.errorString().toStdString());
    return parse_csv(std::string_view(bytes.constData(), size_t(bytes.size())), path);
}

}  // namespace tessaro::frame
