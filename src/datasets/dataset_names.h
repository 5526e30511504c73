#pragma once
// The checks that keep what a manifest names inside the dataset root: dataset symbols that may
// become folder and file names, bare part file names, https-only addresses, and addresses made
// fit to be stored or shown (no user information, no query).

#include "support/json.h"

#include <QString>
#include <QUrl>

#include <optional>

namespace tessaro {

// The symbol trimmed when it matches [A-Za-z0-9._-]+ and is neither "." nor ".."; else absent.
std::optional<QString> clean_dataset_symbol(const QString& symbol);

// The `symbols` object of a manifest with only the keys that are clean dataset symbols as they
// stand (member order kept); each key left out gets one "[Tessaro core] " line.
json::Document clean_dataset_catalogue(const json::Value& symbols);

// The last path component of a manifest `file` ("/" and "\" both separate).
QString part_name_of(const QString& file);

// A part's `file` that may name a file of the parts folder: a bare name (no "/" or "\"), not
// "", "." or "..", without ":", NUL or control characters, ending in ".parquet".
bool is_valid_part_name(const QString& file);

// The address without user information, query and fragment.
QString redacted_url(const QUrl& url);
QString redacted_url(const QString& url);

bool is_https_url(const QUrl& url);

// `base` + `repository` + "/releases/download/" + tag (every character but letters, digits and
// "_.-~" percent-encoded) + "/" + file (the same, "/" kept).
QString release_asset_url(const QString& base, const QString& repository, const QString& tag, const QString& file);

}  // namespace tessaro
