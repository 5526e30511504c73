#pragma once
// The one reader and the one writer of the program's INI files: UTF-8 text <-> IniFile under
// the rules of ini_dialect.h.

#include "platform/ini/ini_dialect.h"
#include "platform/ini/ini_file.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace tessaro::ini {

struct ReadResult {
    // The whole file when it was accepted; the part before the fault when it was rejected.
    IniFile document;
    // Why the file was rejected, with its line number ("line 3: ..."); absent when accepted.
    std::optional<QString> error;
    // The file exists but could not be opened or read (then `error` is set as well).
    bool cannot_open = false;

    bool ok() const { return !error.has_value(); }
};

// Reads UTF-8 text.
ReadResult parse_ini(QByteArrayView utf8, const Dialect& dialect);
// Reads a file; a missing file or one that cannot be opened gives cannot_open.
ReadResult read_ini_file(const QString& path, const Dialect& dialect);
// Reads a file into `target` (merging, see ini_dialect.h) only when the whole file is accepted;
// otherwise `target` is left as it was and the reason is returned.
std::optional<QString> merge_ini_file(IniFile& target, const QString& path);

// What a file the reader rejected still says, for carrying into its replacement: each section
// header and each key line (with its continuation lines) that reads on its own under `dialect`
// is taken, everything else is passed over. A section given twice merges into one and a key given
// twice keeps its last value; lines that are not valid UTF-8 are passed over, as is a last line
// without its line end (a file cut there: its value may be cut too), and a leading byte-order mark.
IniFile read_ini_tolerantly(QByteArrayView bytes, const Dialect& dialect);

// The whole document as UTF-8 text with LF line ends, in the document's own dialect. Fails with
// tessaro::Error for a section name or key that would not read back (see IniFile::set).
QByteArray write_ini(const IniFile& document);

}  // namespace tessaro::ini
