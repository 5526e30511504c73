#pragma once
// Writing whole files: in one atomic step through a temporary file beside the target, or
// directly. Neither forces the data to disk (no fsync): the callers are files rewritten often
// whose previous version stays intact until the rename.

#include <QByteArray>
#include <QString>

namespace tessaro {

// Writes `bytes` into a new, uniquely named temporary file in the folder of `path`, flushes and
// closes it, and renames it over `path` in one atomic replace. A reader sees the old or the new
// file, never a mix. Fails with tessaro::Error; the temporary file of a failed write is removed
// and `path` is left as it was.
void replace_file_atomically(const QString& path, const QByteArray& bytes);

// Creates or truncates `path` and writes `bytes` into it. Fails with tessaro::Error.
void write_file_direct(const QString& path, const QByteArray& bytes);

}  // namespace tessaro
