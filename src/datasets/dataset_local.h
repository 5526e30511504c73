#pragma once
// Server datasets as the disk holds them: where a symbol's descriptor lies, the scan of every
// descriptor under the dataset root, the usage marks in the runtime-state folder, and the local
// coverage of a dataset. Everything is read afresh at each call; unreadable files are passed
// over in silence. A symbol that could lead out of its folder has no descriptor and no usage
// file.

#include "datasets/dataset_dates.h"
#include "support/json.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace tessaro {

// root / S / S + "__TESSARO.ksdt" for the trimmed symbol S; empty when the root is empty or the
// symbol is not a clean dataset symbol.
QString dataset_descriptor_path(const QString& root, const QString& symbol);

// A file's JSON object; absent when it cannot be read, is not JSON (a byte-order mark included)
// or is no object.
std::shared_ptr<json::Document> read_json_object_file(const QString& path);

struct LocalDatasetDescriptor {
    QString symbol;
    QString path;
    std::shared_ptr<const json::Document> meta;
};

// Every "*/*__TESSARO.ksdt" one folder below the root, by symbol, in the order symbols were first
// found; a later file of the same symbol replaces the earlier in its place.
std::vector<LocalDatasetDescriptor> local_dataset_descriptors(const QString& root);

// runtime_root / "usage" / S + "__TESSARO.ini"; absent when the runtime root is empty or the
// symbol is not a clean dataset symbol.
std::optional<QString> dataset_usage_path(const QString& runtime_root, const QString& symbol);

bool dataset_is_used(const QString& root, const QString& runtime_root, const QString& symbol);

// Writes the usage mark of the descriptor just loaded; never fails.
void mark_dataset_used(const QString& runtime_root, const QString& file_path);

// The first and last moment that the present parts cover (items of `remote_meta`'s `files`,
// else of the descriptor's), else the descriptor's recorded coverage. Items whose bounds cannot
// be computed or ordered against the others are left out.
DatasetBounds dataset_local_coverage(const QString& root, const QString& symbol, const json::Value* remote_meta);

}  // namespace tessaro
