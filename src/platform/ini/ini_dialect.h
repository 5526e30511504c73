#pragma once
// The program's INI dialect: the one set of rules by which every INI file of the program is read
// and written (settings.ini, asset_configs.ini, the symbol-state files and the dataset usage
// marks), and the few options in which those files differ.
//
// Text
// - UTF-8. A file that is not valid UTF-8 is rejected. A leading byte-order mark is an option
//   of each file: settings.ini and the symbol-state files, which an editor may save with one,
//   read past it; the other files count it as not valid UTF-8. The writer never writes one.
//   Lines end at LF, CR LF or a lone CR; the writer ends every line with a single LF on every
//   platform.
//
// Reading (the same for every file)
// - A whole line whose first non-blank character is "#" or ";" is a comment. Comments are not
//   kept; there are no comments after a value on the same line.
// - "[name]" on a line of its own opens a section. The name is taken as written between the
//   brackets and matched with its letter case. A line whose first non-blank character is "["
//   but that is not such a header is an unrecognised line.
// - A key line is split at its first "=" or ":"; the key and the value lose their surrounding
//   blanks, the key is stored lower case and matched without regard to letter case. An empty
//   value is present and empty. A line without "=" or ":", or with nothing before it, is an
//   unrecognised line.
// - A line indented deeper than the key line above it continues that key's value: its text,
//   without surrounding blanks, is added after a line break. Blank lines between continuation
//   lines are kept as empty lines of the value; blank lines at its end are dropped.
// - The whole file is rejected (nothing of it is taken into the document) when it has a key
//   line before the first section header, a section header twice, a key twice in one section,
//   or an unrecognised line. The part before the fault is still handed back to the few readers
//   that want it (ReadResult::document).
// - Reading into a document that already holds sections merges: keys in the file overwrite
//   (keeping their place), keys only in memory stay, new sections and keys are appended.
//
// Writing (the same for every file)
// - Sections in the order they exist in the document (file order, then creation order), each as
//   its header line, one "key = value" line per key in the order the keys were first set (an
//   empty value leaves the line ending in the blank after "="), and one empty line after every
//   section, the last one included. Comments and the spacing of a file that was read are lost.
//
// Percent signs ("%"), an option of each file
// - Doubled (settings.ini, the symbol-state files, asset_configs.ini): values in memory are the
//   texts themselves and may hold any "%"; the writer doubles every "%" and the reader turns "%%"
//   back into "%". A value read from a file with a "%" that is not doubled cannot be read (its
//   getters fail, the rest of the file reads normally) and is written back exactly as it was
//   read, so a hand-edited file loses nothing.
// - References (the usage marks): values are kept as written. Reading a value resolves "%%" to
//   "%" and "%(key)s" to the value of another key of the same section or of the DEFAULT section
//   (case-insensitive key, references nested at most 10 deep); any other "%" makes that value
//   unreadable. Setting a value with a "%" that is neither doubled nor part of "%(key)s" fails.
//
// The DEFAULT section, an option of each file
// - Only the usage marks have one: a section named "DEFAULT" is not among the document's
//   sections but lends its keys to every section, and the writer puts it first when it has
//   keys. In every other file "DEFAULT" is an ordinary section name.
//
// Line breaks inside values, an option of each file
// - settings.ini and the symbol-state files hold one line per value: the writer turns every
//   line break of a value into a blank. The usage marks write a multi-line value as its first
//   line followed by continuation lines indented by one tab.
//
// JSON inside values, an option of each file
// - Structured values are JSON texts on one line with ", " between items and ": " after keys,
//   NaN and Infinity tokens allowed. settings.ini keeps non-ASCII characters as they are; the
//   symbol-state files write every non-ASCII character as a \uXXXX escape (pure ASCII files).
//   The other files hold no JSON.
//
// Text forms of values: see text_forms.h.

#include <QString>

namespace tessaro::ini {

enum class PercentRule {
    Doubled,     // "%" in memory, "%%" in the file
    References,  // "%%" and "%(key)s" in memory and in the file, resolved when a value is read
};

enum class LineBreaks {
    AsBlanks,      // every line break of a value is written as a blank
    Continuation,  // written as continuation lines indented by one tab
};

enum class JsonForm {
    SpacedUnescaped,  // ", " and ": ", non-ASCII as is
    SpacedAscii,      // ", " and ": ", non-ASCII as \uXXXX
};

inline constexpr const char* DEFAULT_SECTION = "DEFAULT";
// How deep "%(key)s" references may nest before reading the value fails.
inline constexpr int MAX_REFERENCE_DEPTH = 10;

struct Dialect {
    PercentRule percent = PercentRule::Doubled;
    bool default_section = false;  // "DEFAULT" lends its keys to every section
    LineBreaks line_breaks = LineBreaks::AsBlanks;
    JsonForm json = JsonForm::SpacedUnescaped;
    bool byte_order_mark_read_past = false;  // a leading UTF-8 byte-order mark is skipped

    static Dialect settings_ini() {
        Dialect d;
        d.byte_order_mark_read_past = true;
        return d;
    }
    static Dialect asset_configs() { return {}; }
    static Dialect symbol_state() {
        Dialect d;
        d.json = JsonForm::SpacedAscii;
        d.byte_order_mark_read_past = true;
        return d;
    }
    static Dialect usage_marks() {
        Dialect d;
        d.percent = PercentRule::References;
        d.default_section = true;
        d.line_breaks = LineBreaks::Continuation;
        return d;
    }

    friend bool operator==(const Dialect&, const Dialect&) = default;
};

}  // namespace tessaro::ini
