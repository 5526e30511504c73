/*
 * Loads the strategy file into an ordered list of named records and turns such a list back into
 * the whole file. A load skips single entries it cannot use, but a file that cannot be opened or
 * parsed comes back as an empty library flagged unreadable. The caller then has to move that file
 * aside with keep_unreadable_library before it saves, since a save replaces the file at the path.
 */
#include "persistence/strategy_library.h"

#include "persistence/file_write.h"
#include "platform/base/core_log.h"
#include "platform/base/error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tessaro {

namespace {

// The truth of a stored flag: null, false, zero, "", [] and {} are false; "false" is true.
bool truthy(const json::Value& v) {
    if (v.IsBool()) return v.GetBool();
    if (v.IsNumber()) return v.GetDouble() != 0.0;
    if (v.IsString()) return v.GetStringLength() > 0;
    if (v.IsArray()) return !v.Empty();
    if (v.IsObject()) return v.MemberCount() > 0;
    return false;  // null
}

}  // namespace


// The result points into the vector, so a later put that appends can leave it dangling.
const StrategyLibraryRecord* StrategyLibrary::find(const QString& name) const {
    for (const auto& [key, record] : _entries)
        if (key == name) return &record;
    return nullptr;
}

void StrategyLibrary::put(const QString& name, StrategyLibraryRecord record) {
    for (auto& [key, existing] : _entries)
        if (key == name) {
            existing = std::move(record);
            return;
        }
    _entries.emplace_back(name, std::move(record));
}

QString strategy_library_path(const QString& folder) {
    QDir().mkpath(folder);
    return QDir(folder).filePath(QStringLiteral("strategies.json"));
}

StrategyLibraryLoad load_strategy_library(const QString& path) {
    StrategyLibraryLoad load;
    if (!QFileInfo::exists(path)) return load;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        load.unreadable = true;
        return load;
    }
    const QByteArray bytes = file.readAll();
    json::Document doc;
    try {
        doc = json::parse(std::string_view(bytes.constData(), size_t(bytes.size())), {.allow_bom = true});
    } catch (const std::exception&) {
        // The trader is told once that the library cannot be read; the line says why.
        log_caught_failure("reading the strategy library");
        load.unreadable = true;
        return load;
    }
    if (!doc.IsObject()) return load;
    const json::Value* strategies = json::find(doc, "strategies");
    if (!strategies) strategies = &doc;
    if (!strategies->IsObject()) return load;
    for (const auto& member : strategies->GetObject()) {
        const QString name = json::to_qstring(member.name).trimmed();
        // In the older form the top level itself is walked, and a member such as "version": 1 is
        // dropped here because it is no object.
        if (name.isEmpty() || !member.value.IsObject()) continue;
        StrategyLibraryRecord record;
        // An entry without "config" keeps this empty object; a config of another type drops the
        // whole entry.
        record.config = std::make_shared<json::Document>(rapidjson::kObjectType);
        if (const json::Value* config = json::find(member.value, "config")) {
            if (!config->IsObject()) continue;
            // doc owns the parsed values and ends with this function, so the record takes a copy
            // in its own allocator.
            record.config->CopyFrom(*config, record.config->GetAllocator());
        }
        const json::Value* realtime = json::find(member.value, "realtime_ui_update");
        // A missing flag reads true, while a stored null or 0 reads false.
        record.realtime_ui_update = !realtime || truthy(*realtime);
        if (const json::Value* updated = json::find(member.value, "updated_at"))
            record.updated_at = updated->IsString() ? json::to_qstring(*updated)
                                                    : QString::fromStdString(json::write(*updated));
        // Names are already trimmed, so " A" and "A" are one entry: the later record wins, at the
        // earlier one's place.
        load.library.put(name, std::move(record));
    }
    return load;
}

QByteArray strategy_library_text(const StrategyLibrary& library) {
    json::Document doc(rapidjson::kObjectType);
    auto& a = doc.GetAllocator();
    doc.AddMember("version", 1, a);
    json::Value strategies(rapidjson::kObjectType);
    for (const auto& [name, record] : library.entries()) {
        json::Value value(rapidjson::kObjectType);
        json::Value config(rapidjson::kObjectType);
        // The copy uses the allocator of doc, which must own whatever is added to it, and leaves
        // the library unchanged. A record without a config is written as {}.
        if (record.config) config.CopyFrom(*record.config, a);
        value.AddMember("config", config, a);
        value.AddMember("realtime_ui_update", record.realtime_ui_update, a);
        value.AddMember("updated_at", json::make_string(record.updated_at, a), a);
        strategies.AddMember(json::make_string(name, a), value, a);
    }
    doc.AddMember("strategies", strategies, a);
    return QByteArray::fromStdString(json::write(doc, json::indented(2, false)));
}

void save_strategy_library(const QString& path, const StrategyLibrary& library) {
    replace_file_atomically(path, strategy_library_text(library));
}

QString keep_unreadable_library(const QString& path, const QString& stamp) {
    const QString kept = path + QStringLiteral(".bad-") + stamp;
    // QFile::rename does not overwrite, so a file already kept under the same stamp has to go
    // first.
    QFile::remove(kept);
    if (!QFile::rename(path, kept)) throw Error(QStringLiteral("Không thể đổi tên ") + path);
    return kept;
}

}  // namespace tessaro
