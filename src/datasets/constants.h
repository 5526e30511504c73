#pragma once
// Constants of dataset synchronisation: the addresses of the dataset host, the request headers
// and time-outs, the size caps and the names of the files a dataset leaves on disk.

// The descriptor's name tail and type are those of the loader (persistence/constants.h,
// data/constants.h).

#include <cstdint>

namespace tessaro {

// The dataset host's defaults: the manifest address the main window hands its workers, and the
// release-asset base (a setting, see dataset_settings.h).
inline constexpr const char* DATASET_DEFAULT_MANIFEST_URL =
    "https://raw.githubusercontent.com/tessaropro-ops/Tessaro-Data/main/manifest.json";
inline constexpr const char* DATASET_DEFAULT_RELEASE_BASE_URL = "https://github.com/";
inline constexpr const char* DATASET_DEFAULT_REPOSITORY = "tessaropro-ops/Tessaro-Data";
inline constexpr const char* DATASET_DEFAULT_RELEASE_TAG = "DATA";

inline constexpr const char* DATASET_USER_AGENT = "Tessaro-Data-Client/1.0";
inline constexpr const char* DATASET_ACCEPT = "application/json, application/octet-stream;q=0.9, */*;q=0.8";

inline constexpr int DATASET_MANIFEST_TIMEOUT_S = 20;
inline constexpr int DATASET_PART_TIMEOUT_S = 120;
inline constexpr int DATASET_DEFAULT_TIMEOUT_S = 30;
inline constexpr int DATASET_MAX_REDIRECTS = 5;

inline constexpr int64_t DATASET_CHUNK_BYTES = 1048576;
inline constexpr int64_t DATASET_MANIFEST_MAX_BYTES = 16LL * 1024 * 1024;
inline constexpr int64_t DATASET_PART_MAX_BYTES = 2LL * 1024 * 1024 * 1024;

// Progress band of the parts within a sync's 0 to 100.
inline constexpr int DATASET_PROGRESS_FIRST = 5;
inline constexpr int DATASET_PROGRESS_SPAN = 82;

// How long the owner's destruction waits for a running worker after cancelling it.
inline constexpr int DATASET_SHUTDOWN_WAIT_MS = 5000;
// How often a wait for data looks at the cancel flag.
inline constexpr int DATASET_CANCEL_POLL_MS = 50;

inline constexpr const char* DATASET_USAGE_TAIL = "__TESSARO.ini";
inline constexpr const char* DATASET_MANIFEST_CACHE_NAME = "manifest.cache.json";
inline constexpr const char* DATASET_PARTS_FOLDER = "parts";
inline constexpr int DATASET_DESCRIPTOR_SCHEMA = 2;

}  // namespace tessaro
