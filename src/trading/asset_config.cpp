/*
 * Builds the table of trading parameters from up to two ini files and the built-in entries.
 * Loading reads each file on its own and hands the accepted ones to build_asset_configs, which
 * takes the program's sections, then the user's, and last fills in the built-in symbols still
 * absent. Failures stay local: a rejected file adds nothing, and a bad value affects just the
 * symbol of its section. The entries are shared records, created anew for each table.
 */
#include "trading/asset_config.h"

#include "platform/base/core_log.h"
#include "platform/base/error.h"
#include "platform/ini/ini_file.h"
#include "platform/ini/ini_text.h"
#include "trading/constants.h"

#include <QFileInfo>
#include <QLatin1StringView>

namespace tessaro {

namespace {

// Makes a new record on each call. Entries can be changed in place through their shared pointer,
// so handing out one common record would carry a change from one table into another.
std::shared_ptr<AssetConfig> make_builtin(const BuiltinAsset& builtin) {
    auto config = std::make_shared<AssetConfig>();
    config->lot_size = builtin.lot_size;
    config->contract_size = builtin.contract_size;
    config->unit = QString::fromUtf8(builtin.unit);
    config->tick_size = builtin.tick_size;
    config->sl_tp_default = {builtin.sl_default, builtin.tp_default};
    return config;
}

// "Asset_XAU_USD" defines XAU/USD.
QString symbol_of_section(const QString& section) {
    // The caller must have checked the prefix, because this cuts by length alone. Each underscore
    // after it becomes a slash, while a name without one, as in "Asset_XAUUSD", gives plain
    // XAUUSD.
    QString symbol = section.mid(qsizetype(ASSET_SECTION_PREFIX.size()));
    symbol.replace(QLatin1Char('_'), QLatin1Char('/'));
    return symbol;
}

// The entry of one section; fails with tessaro::Error on a value that is no number.
std::shared_ptr<AssetConfig> read_section(const ini::IniFile& file, const QString& section) {
    // An absent key takes the general file default, not the built-in value of the same symbol. A
    // section for a built-in symbol that sets just lot_size therefore gets its other numbers from
    // the ASSET_FILE constants.
    const auto number = [&](const char* key, double fallback) {
        return file.getfloat(section, QLatin1StringView(key), fallback);
    };
    auto config = std::make_shared<AssetConfig>();
    const double sl_default = number("sl_default", ASSET_FILE_SL_DEFAULT);
    const double tp_default = number("tp_default", ASSET_FILE_TP_DEFAULT);
    config->lot_size = number("lot_size", ASSET_FILE_LOT_SIZE);
    config->contract_size = number("contract_size", ASSET_FILE_CONTRACT_SIZE);
    config->unit = file.get(section, QStringLiteral("unit"), QLatin1StringView(ASSET_FILE_UNIT));
    config->tick_size = number("tick_size", ASSET_FILE_TICK_SIZE);
    config->sl_tp_default = {sl_default, tp_default};
    return config;
}

}  // namespace

std::shared_ptr<AssetConfig> builtin_asset_config(const QString& symbol) {
    // The comparison is exact, including upper and lower case.
    for (const auto& builtin : BUILTIN_ASSETS)
        if (symbol == QLatin1StringView(builtin.symbol)) return make_builtin(builtin);
    return nullptr;
}

AssetTable build_asset_configs(const ini::IniFile* file) { return build_asset_configs(file, nullptr); }

AssetTable build_asset_configs(const ini::IniFile* program_file, const ini::IniFile* user_file) {
    AssetTable table;
    // The order matters: the user's file comes second, so its entries replace the program's.
    for (const ini::IniFile* file : {program_file, user_file}) {
        if (!file) continue;
        for (const QString& section : file->sections()) {
            if (!section.startsWith(QLatin1StringView(ASSET_SECTION_PREFIX.data(), qsizetype(ASSET_SECTION_PREFIX.size())),
                                    Qt::CaseSensitive))
                continue;
            const QString symbol = symbol_of_section(section);
            try {
                // The whole record is replaced, with no merging of single keys from the two files.
                // The section is read before the table is touched, so a failure leaves no
                // half-filled entry behind.
                table.insert_or_assign(symbol, read_section(*file, section));
            } catch (const Error&) {
                // A bad value gives the symbol its built-in entry, or a copy of the XAUUSD one.
                log_caught_failure("build_asset_configs (an asset section)");
                // The fallback takes the symbol's place even if the program's file had already
                // given it an entry. The loop then goes on with the next section.
                auto fallback = builtin_asset_config(symbol);
                if (!fallback) fallback = builtin_asset_config(QLatin1StringView(FALLBACK_ASSET_SYMBOL));
                table.insert_or_assign(symbol, std::move(fallback));
            }
        }
    }
    for (const auto& builtin : BUILTIN_ASSETS) {
        const QString symbol = QLatin1StringView(builtin.symbol);
        // Runs after the files so that their symbols come first in the table. The test goes by
        // symbol, so an entry made by the fallback above is kept as well.
        if (!table.contains(symbol)) table.insert_or_assign(symbol, make_builtin(builtin));
    }
    return table;
}

AssetTable load_asset_configs(const QString& path) { return load_asset_configs(path, QString()); }

AssetTable load_asset_configs(const QString& program_path, const QString& user_path) {
    // A file that cannot be opened has no sections, and one the reader rejects is ignored as a
    // whole: either way it adds nothing.
    const auto read = [](const QString& path, bool named) -> std::optional<ini::IniFile> {
        // A missing file is an ordinary case and leaves no log line, not even for the user's file.
        if (path.isEmpty() || !QFileInfo::exists(path)) return std::nullopt;
        ini::ReadResult result = ini::read_ini_file(path, ini::Dialect::asset_configs());
        if (result.ok()) return std::move(result.document);
        // Just the user's file is read with `named` set, so a rejected program file is passed over
        // silently.
        if (named) write_core_line(QStringLiteral("asset_configs.ini ignored: ") + path + QStringLiteral(": ") + *result.error);
        return std::nullopt;
    };
    // The two documents must live until the build returns, since it reads them through plain
    // pointers. The finished table holds its own values and does not need them.
    const std::optional<ini::IniFile> program_file = read(program_path, false);
    const std::optional<ini::IniFile> user_file = read(user_path, true);
    return build_asset_configs(program_file ? &*program_file : nullptr, user_file ? &*user_file : nullptr);
}

}  // namespace tessaro
