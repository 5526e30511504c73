#pragma once
// Writing whole files: in one atomic step through a temporary file beside the target, or
// directly. Only a caller that asks for it forces the data to disk (fsync): most files are
// rewritten often and their previous version stays intact until the rename.

#include <QByteArray>
#include <QString>

#include <functional>

namespace tessaro {

// Writes `bytes` into a new, uniquely named temporary file in the folder of `path`, flushes and
// closes it, and renames it over `path` in one atomic replace. A reader sees the old or the new
// file, never a mix. Fails with tessaro::Error naming `path` and the system's reason (a full disk
// included); the temporary file of a failed write is removed and `path` is left as it was. After
// the replace, temporaries of `path` that an interrupted earlier replace left beside it are
// removed, except those a replace of this process is writing. The new file keeps the mode of the
// file it replaces; a file without write permission for its owner is not replaced: the call
// fails with "Không ghi được <path>: tệp đang ở chế độ chỉ đọc".
struct AtomicWriteOptions {
    bool fsync = false;  // force the temporary file's data to disk before the rename (a failure is ignored)
    // Runs once the temporary holds every byte, just before the rename: a seam for tests that act
    // while a save is under way.
    std::function<void(const QString& temporary)> before_rename;
    // Names of other targets in the same folder whose stale temporaries the replace clears too,
    // before its write as well as after it: a writer that names every file anew (the reports)
    // never replaces the same target twice, so the temporary of its interrupted write would
    // otherwise stay for ever, and a write that fails (a full disk) or is killed after its rename
    // still leaves none of the earlier ones behind.
    std::function<bool(const QString& target_name)> sibling_targets;
    // Puts the replaces of one target made on several threads in the order their content was
    // taken (a number from next_write_order(); 0: not ordered): one whose number is below that of
    // the last one put in place is dropped, so that a write overtaken by a later one never puts the
    // older content back.
    unsigned long long order = 0;
};
// False when an ordered replace was overtaken: its temporary is removed and `path` stays as the
// later write left it.
bool replace_file_atomically(const QString& path, const QByteArray& bytes, AtomicWriteOptions options = {});

// A new number for AtomicWriteOptions::order, above every one given before in this process.
unsigned long long next_write_order();
// Whether an ordered replace of `path` with content taken after `order` was already put in place:
// a write of the content taken at `order` would be dropped (never for 0, which is not ordered).
bool later_write_in_place(const QString& path, unsigned long long order);
// Whether an ordered replace of `path` with the content taken at `order`, or with later content,
// was already put in place (never for 0).
bool write_in_place(const QString& path, unsigned long long order);

// How many fsync requests and atomic renames this process has made (benchmarks count them).
struct FileWriteCounters {
    long long fsyncs = 0;
    long long renames = 0;
};
FileWriteCounters file_write_counters();

// Keeps a store its reader rejected before a save replaces it: copies `path` to
// `path + ".rejected"` (a time-stamped name when that exists), writes one "[Tessaro core] " line
// naming `reason` and ending in `what_follows` ("new settings are written"), and returns the kept
// name. A copy kept before that holds the same bytes is the kept one: no second copy is made.
// Nothing to keep (no file) returns the empty text.
// Fails with tessaro::Error when the copy cannot be made: the save must stop then.
QString keep_rejected_file(const QString& path, const QString& reason, const QString& what_follows);

// Creates or truncates `path` and writes `bytes` into it. Fails with tessaro::Error, also for a
// read-only file, as the atomic replace does.
void write_file_direct(const QString& path, const QByteArray& bytes);

// A seam for tests of a full disk: while set, every write through this file's writers asks
// `fault` with the target's path first and, for a non-zero errno, fails as that error would
// (the target stays as it was). It is asked on the writing thread, and may hold that write. An
// empty function ends it.
using WriteFault = std::function<int(const QString& path)>;
void set_write_fault(WriteFault fault);
// The seam's answer for a write of `path` made elsewhere (the session mark, rewritten in place):
// the errno it is to fail with, 0 when none; asked on the writing thread, which it may hold.
int injected_write_error(const QString& path);

// Creates `folder` with every missing parent; an existing folder is no error. Fails with
// tessaro::Error naming the folder and the system's reason.
void create_folder(const QString& folder);

}  // namespace tessaro
