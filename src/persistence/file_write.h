#pragma once
// Writing whole files: in one atomic step through a temporary file beside the target, or
// directly. Only a caller that asks for it forces the data to disk (fsync): most files are
// rewritten often and their previous version stays intact until the rename.

#include <QByteArray>
#include <QString>

namespace tessaro {

// Writes `bytes` into a new, uniquely named temporary file in the folder of `path`, flushes and
// closes it, and renames it over `path` in one atomic replace. A reader sees the old or the new
// file, never a mix. Fails with tessaro::Error; the temporary file of a failed write is removed
// and `path` is left as it was.
struct AtomicWriteOptions {
    bool fsync = false;  // force the temporary file's data to disk before the rename (a failure is ignored)
};
void replace_file_atomically(const QString& path, const QByteArray& bytes, AtomicWriteOptions options = {});

// How many fsync requests and atomic renames this process has made (benchmarks count them).
struct FileWriteCounters {
    long long fsyncs = 0;
    long long renames = 0;
};
FileWriteCounters file_write_counters();

// Keeps a store its reader rejected before a save replaces it: copies `path` to
// `path + ".rejected"` (a time-stamped name when that exists), writes one "[Tessaro core] " line
// naming `reason` and ending in `what_follows` ("new settings are written"), and returns the kept
// name. Nothing to keep (no file) returns the empty text.
// Fails with tessaro::Error when the copy cannot be made: the save must stop then.
QString keep_rejected_file(const QString& path, const QString& reason, const QString& what_follows);

// Creates or truncates `path` and writes `bytes` into it. Fails with tessaro::Error.
void write_file_direct(const QString& path, const QByteArray& bytes);

}  // namespace tessaro
