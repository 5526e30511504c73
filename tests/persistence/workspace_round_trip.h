#pragma once
// The property the workspace fuzz target checks, shared with the tests that replay its findings:
// a workspace file holding any bytes is either not taken, or taken, saved as the program saves
// what it read and read again to the same value, and that save again to the same text.

#include "../support/json_round_trip.h"
#include "persistence/runtime_state.h"
#include "persistence/workspace_file.h"
#include "platform/base/error.h"

#include <QFile>
#include <QString>

#include <string>
#include <string_view>

namespace tessaro {

// Writes `bytes` as the whole file at `path`; false when it cannot be written.
inline bool put_workspace_bytes(const QString& path, std::string_view bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    return file.write(bytes.data(), qint64(bytes.size())) == qint64(bytes.size());
}

// Empty when the property holds for `bytes`, else what broke it. `folder` holds the file the
// reader reads (it is written over). The file name is not checked.
inline std::string workspace_round_trip_fault(std::string_view bytes, const QString& folder) {
    const QString path = folder + QStringLiteral("/k") + QString::fromLatin1(WORKSPACE_FILE_SUFFIX);
    if (!put_workspace_bytes(path, bytes)) return "the file cannot be written";
    const std::optional<json::Document> read = read_workspace_file(path, QString());
    (void)take_rejected_state_file(path);
    if (!read) return {};
    QByteArray saved;
    try {
        saved = workspace_text(*read);
    } catch (const Error& e) {
        return std::string("what was read cannot be saved: ") + e.what();
    }
    const std::string saved_text(saved.constData(), size_t(saved.size()));
    if (!put_workspace_bytes(path, saved_text)) return "the file cannot be written";
    const std::optional<json::Document> again = read_workspace_file(path, QString());
    (void)take_rejected_state_file(path);
    if (!again) return "the saved workspace is not taken: " + saved_text;
    if (!json::same_value(*read, *again)) return "the saved workspace reads back differently: " + saved_text;
    if (workspace_text(*again) != saved) return "the second save differs: " + saved_text;
    return {};
}

}  // namespace tessaro
