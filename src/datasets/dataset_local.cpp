/*
 * Locates dataset descriptors on disk, records which datasets have been used and works out the
 * period the local parts cover. Descriptors live in a folder per symbol under the data root, while
 * usage marks are INI files under a separate runtime root. The mark written when a dataset is
 * loaded is found again through the same path builder when its use is queried. Nothing is cached
 * between calls, so answers follow the disk, and unreadable files are mostly treated as absent.
 */
#include "datasets/dataset_local.h"

#include "datasets/constants.h"
#include "persistence/constants.h"
#include "datasets/dataset_names.h"
#include "persistence/file_write.h"
#include "platform/base/core_log.h"
#include "platform/ini/ini_text.h"
#include "support/clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace tessaro {

namespace {

const QString DESCRIPTOR_TAIL = QString::fromLatin1(DATASET_DESCRIPTOR_SUFFIX.data(), qsizetype(DATASET_DESCRIPTOR_SUFFIX.size()));
const QString MARKER = QStringLiteral("__TESSARO");

// Cuts at the last dot, then at the first marker: "EURUSD__TESSARO_x.ksdt" becomes "EURUSD". A
// name that begins with the marker gives an empty symbol.
QString symbol_from_file_name(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot < 0 ? name : name.left(dot);
    const qsizetype cut = stem.indexOf(MARKER);
    return cut < 0 ? stem : stem.left(cut);
}

// The descriptor's own symbol wins over the file name, and a numeric one is taken as its digits.
// Both sources can come out empty, so callers test the result.
QString symbol_of(const json::Value& meta, const QString& path) {
    const json::Value* value = json::find(meta, "symbol");
    const QString named = json_is_set(value) ? json_text_of(*value).trimmed() : QString();
    return named.isEmpty() ? symbol_from_file_name(path).trimmed() : named;
}

}  // namespace

// The cleaned symbol names both the folder and the file in it. An empty path means no root or a
// refused symbol, and callers must test for it before touching the disk.
QString dataset_descriptor_path(const QString& root, const QString& symbol) {
    const std::optional<QString> s = clean_dataset_symbol(symbol);
    if (root.isEmpty() || !s) return {};
    return QDir(QDir(root).filePath(*s)).filePath(*s + DESCRIPTOR_TAIL);
}

// A file that cannot be opened, is not JSON or holds something other than an object gives the same
// null, so callers needing to tell these apart must parse for themselves.
std::shared_ptr<json::Document> read_json_object_file(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return nullptr;
    const QByteArray bytes = file.readAll();
    try {
        auto doc = std::make_shared<json::Document>(json::parse(std::string_view(bytes.constData(), size_t(bytes.size()))));
        return doc->IsObject() ? doc : nullptr;
    } catch (...) {
        log_caught_failure("read_json_object_file");
        return nullptr;
    }
}

std::vector<LocalDatasetDescriptor> local_dataset_descriptors(const QString& root) {
    std::vector<LocalDatasetDescriptor> table;
    if (root.isEmpty() || !QFileInfo(root).isDir()) return table;
    const QDir base(root);
    // Looks exactly one level down: descriptors lying directly in the root or in deeper folders
    // are not found.
    for (const QString& sub : base.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::NoSort)) {
        const QDir folder(base.filePath(sub));
        for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden, QDir::NoSort)) {
            if (!name.endsWith(DESCRIPTOR_TAIL)) continue;
            const QString path = folder.filePath(name);
            std::shared_ptr<const json::Document> meta = read_json_object_file(path);
            if (!meta) continue;
            const QString symbol = symbol_of(*meta, path);
            if (symbol.isEmpty()) continue;
            // Symbols are unique in the table, compared with case. A later descriptor for the same
            // symbol replaces the entry but keeps its position; with unsorted listings, which one
            // comes later is up to the file system.
            auto same = std::find_if(table.begin(), table.end(), [&](const auto& e) { return e.symbol == symbol; });
            if (same != table.end())
                *same = {symbol, path, meta};
            else
                table.push_back({symbol, path, meta});
        }
    }
    return table;
}

std::optional<QString> dataset_usage_path(const QString& runtime_root, const QString& symbol) {
    const std::optional<QString> s = clean_dataset_symbol(symbol);
    if (runtime_root.isEmpty() || !s) return std::nullopt;
    return QDir(QDir(runtime_root).filePath(QStringLiteral("usage"))).filePath(*s + QString::fromLatin1(DATASET_USAGE_TAIL));
}

bool dataset_is_used(const QString& root, const QString& runtime_root, const QString& symbol) {
    const QString descriptor = dataset_descriptor_path(root, symbol);
    if (!descriptor.isEmpty() && QFileInfo::exists(descriptor)) {
        if (const auto meta = read_json_object_file(descriptor)) {
            // Either key is enough here. A descriptor without them does not settle the matter, and
            // the separate usage file is still consulted.
            if (json_is_set(json::find(*meta, "used")) || json_is_set(json::find(*meta, "last_used_at"))) return true;
        }
    }
    const std::optional<QString> usage = dataset_usage_path(runtime_root, symbol);
    if (!usage || !QFileInfo::exists(*usage)) return false;
    try {
        const ini::ReadResult read = ini::read_ini_file(*usage, ini::Dialect::usage_marks());
        if (!read.ok()) return false;
        const QString dataset = QStringLiteral("Dataset");
        if (read.document.has_section(dataset) && read.document.getboolean(dataset, QStringLiteral("used"), false))
            return true;
        // The mere presence of this section counts as use, whatever keys it holds, even when the
        // Dataset section says otherwise.
        return read.document.has_section(QStringLiteral("BacktestState"));
    } catch (...) {
        log_caught_failure("reading a dataset's usage mark");
        return false;
    }
}

void mark_dataset_used(const QString& runtime_root, const QString& file_path) {
    try {
        const QFileInfo info(file_path);
        if (info.suffix().compare(QLatin1String("ksdt"), Qt::CaseInsensitive) != 0 || !info.exists()) return;
        // An empty object has no symbol key, so passing it to symbol_of forces the fallback to the
        // file name.
        json::Document empty;
        empty.SetObject();
        QString symbol;
        if (QFile file(file_path); file.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = file.readAll();
            try {
                // Parsed here rather than through read_json_object_file because the outcomes
                // differ: valid JSON that is no object ends the call, while broken JSON or an
                // unopenable file is still marked under the symbol in its file name.
                const json::Document doc = json::parse(std::string_view(bytes.constData(), size_t(bytes.size())));
                if (!doc.IsObject()) return;  // JSON but no descriptor: nothing to mark
                symbol = symbol_of(doc, file_path);
            } catch (...) {
                log_caught_failure("reading a dataset descriptor for its mark");
                symbol = symbol_of(empty, file_path);
            }
        } else {
            symbol = symbol_of(empty, file_path);
        }
        if (symbol.isEmpty()) return;
        if (runtime_root.isEmpty()) {
            std::fputs("[Tessaro core] No per-user state folder: the dataset usage mark is not written\n", stderr);
            return;
        }
        const std::optional<QString> path = dataset_usage_path(runtime_root, symbol);
        if (!path) return;
        if (!QDir().mkpath(QFileInfo(*path).absolutePath())) return;
        const DateTime now = program_clock().utc_now();
        // The literal Z declares UTC, so the time must keep coming from utc_now; a local time
        // would be stamped wrongly.
        const QString stamp = QString::fromStdString(now.strftime("%Y-%m-%dT%H:%M:%S")) + QLatin1Char('Z');
        ini::IniFile marks(ini::Dialect::usage_marks());
        // Starts from the existing marks so that other sections survive the rewrite, among them
        // BacktestState, which dataset_is_used looks for. If the old file does not read cleanly,
        // the new one holds just the Dataset section.
        if (QFileInfo::exists(*path)) {
            const ini::ReadResult previous = ini::read_ini_file(*path, ini::Dialect::usage_marks());
            if (previous.ok()) marks = previous.document;
        }
        const QString section = QStringLiteral("Dataset");
        marks.ensure_section(section);
        marks.set(section, QStringLiteral("source"), QStringLiteral("server"));
        marks.set(section, QStringLiteral("symbol"), symbol);
        marks.set(section, QStringLiteral("used"), QStringLiteral("true"));
        marks.set(section, QStringLiteral("last_used_at"), stamp);
        marks.set(section, QStringLiteral("descriptor"), info.fileName());
        // The whole file is swapped in one step, so a reader meets the old marks or the new ones,
        // not a half-written file.
        replace_file_atomically(*path, ini::write_ini(marks));
    } catch (...) {
        log_caught_failure("writing a dataset's usage mark");
        // The mark is a record for later runs; failing to write it must not disturb a load.
    }
}

DatasetBounds dataset_local_coverage(const QString& root, const QString& symbol, const json::Value* remote_meta) {
    const QString descriptor = dataset_descriptor_path(root, symbol);
    if (descriptor.isEmpty()) return {std::nullopt, std::nullopt};
    const QDir parts(QDir(QFileInfo(descriptor).absolutePath()).filePath(QString::fromLatin1(DATASET_PARTS_FOLDER)));
    const bool has_descriptor = QFileInfo(descriptor).isFile();
    // Declared at function level because the item pointers gathered below point into this document
    // and must not outlive it.
    std::shared_ptr<json::Document> own;
    auto items_of = [](const json::Value* meta) {
        std::vector<const json::Value*> items;
        if (!meta || !meta->IsObject()) return items;
        const json::Value* files = json::find(*meta, "files");
        if (!files || !files->IsArray()) return items;
        for (const json::Value& item : files->GetArray())
            if (item.IsObject()) items.push_back(&item);
        return items;
    };
    std::vector<const json::Value*> items = items_of(remote_meta);
    // The local descriptor's list is a substitute, read when the remote metadata offers no object
    // items; the two lists are never merged.
    if (items.empty() && has_descriptor) {
        own = read_json_object_file(descriptor);
        items = items_of(own.get());
    }
    OptDatasetTime first;
    OptDatasetTime last;
    for (const json::Value* item : items) {
        const json::Value* file = json::find(*item, "file");
        const QString name = json_is_set(file) ? part_name_of(json_text_of(*file)) : QString();
        // An empty name, "." and ".." would resolve to folders that exist, and the item would then
        // count as a downloaded part.
        if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || !QFileInfo::exists(parts.filePath(name)))
            continue;
        try {
            // Bounds widen over the parts present: with 2024-01 and 2024-03 on disk the result
            // runs from 2024-01-01 to the last microsecond of March, and the missing February does
            // not show.
            const auto [start, end] = _tessaro_file_bounds(*item);
            // Decide both sides before changing either, so an item that cannot be ordered is left
            // out whole.
            const bool earlier = start && (!first || compare_dataset_times(*start, *first) < 0);
            const bool later = end && (!last || compare_dataset_times(*end, *last) > 0);
            if (earlier) first = start;
            if (later) last = end;
        } catch (...) {
            log_caught_failure("reading a local dataset file's bounds");
            // A month that makes no date, or dates with and without an offset mixed.
        }
    }
    // One known side is enough to return; the other stays none rather than being filled from the
    // descriptor.
    if (first || last) return {first, last};
    if (!has_descriptor) return {std::nullopt, std::nullopt};
    // Still null when the items came from the remote metadata, so the descriptor is read now for
    // its overall coverage keys. These are reported even though no listed part gave a date.
    if (!own) own = read_json_object_file(descriptor);
    if (!own) return {std::nullopt, std::nullopt};
    return {_tessaro_parse_date_value(json::find(*own, "coverage_start")),
            _tessaro_parse_date_value(json::find(*own, "coverage_end"))};
}

}  // namespace tessaro
