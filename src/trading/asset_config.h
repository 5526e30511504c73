#pragma once
// The trading parameters of every symbol (`AssetConfig`) and the table of them: four built-in
// entries and the optional files asset_configs.ini beside the program and in the user folder,
// whose sections replace or add entries. The table is built at engine construction and again on
// every data-file load.

#include "trading/ordered_map.h"

#include <QString>

#include <memory>
#include <optional>
#include <utility>

namespace tessaro {

namespace ini {
class IniFile;
}  // namespace ini

struct AssetConfig {
    double lot_size = 0.01;       // default lot and lot step
    double contract_size = 1;     // units of the underlying per lot
    QString unit;                 // "USD", "points", "pips", ...: the quote of a non-pair symbol
    double tick_size = 0.01;      // smallest price step
    std::pair<double, double> sl_tp_default{0.0, 0.0};  // default stop-loss and take-profit distances
    // Keys that only other operations write or read with their own defaults.
    std::optional<long long> leverage;  // the leverage in force, written back by the margin rules
    std::optional<double> volatility;
    std::optional<bool> news;
    std::optional<QString> tz;
    std::optional<double> tz_offset_hours;

    bool operator==(const AssetConfig&) const = default;
};

// Entries are shared records: the engine's configuration is the very entry of its table, so a
// change of the entry is seen through it.
using AssetTable = OrderedMap<QString, std::shared_ptr<AssetConfig>>;

// A fresh copy of the built-in entry of `symbol`; null when it has none.
std::shared_ptr<AssetConfig> builtin_asset_config(const QString& symbol);

// The table from a read asset file (null: no file, or a file the reader rejected): the file's
// sections in order, then the built-in entries it did not define. Never fails.
AssetTable build_asset_configs(const ini::IniFile* file);
// The same from the program folder's file and the user folder's: the user's sections come over
// the program's (a symbol both define keeps its place and takes the user's entry) and over the
// built-ins.
AssetTable build_asset_configs(const ini::IniFile* program_file, const ini::IniFile* user_file);

// The table from the asset file at `path`; a missing or unreadable file gives the built-ins.
AssetTable load_asset_configs(const QString& path);
// The table from the program folder's file at `program_path` and the user folder's at
// `user_path` (empty: none). A missing, unreadable or rejected file adds nothing and leaves the
// other file's entries in force; a rejected user file is named in one log line.
AssetTable load_asset_configs(const QString& program_path, const QString& user_path);

}  // namespace tessaro
