/*
 * Opens a tick file or a dataset descriptor as a lazy query with four fixed columns. The path's
 * extension picks the route: a descriptor is read, checked and resolved to its parts folder, while
 * any other path is scanned as a single Parquet file. Both routes end in tick_query, which matches
 * column names without regard to case, converts types, drops rows without a time and applies the
 * optional display shift. Problems with the descriptor, folder or column names are thrown while
 * the query is built, before it is run.
 */
#include "data/tick_source.h"

#include "data/constants.h"
#include "platform/base/core_log.h"
#include "platform/base/error.h"
#include "support/datetime.h"
#include "support/json.h"
#include "support/time_utils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <charconv>

namespace tessaro {

namespace {

using frame::CastMode;
using frame::DataType;
using frame::LazyFrame;
using frame::TimeUnit;

// The order matters: tick_query fills its list of source names in this order and pairs the two by
// index when renaming.
const char* const CANONICAL_COLUMNS[] = {"datetime", "bid", "ask", "volume"};

// Gives the extension with its dot, in lower case: "data/A.KSDT" gives ".ksdt" and "a.tar.gz"
// gives ".gz". Both slash kinds end the folder part, so a dot in a folder name is not taken for an
// extension.
QString last_extension_lower(const QString& path) {
    const qsizetype slash = std::max(path.lastIndexOf('/'), path.lastIndexOf('\\'));
    const QString name = path.mid(slash + 1);
    // A leading dot starts a hidden name, not an extension.
    qsizetype start = 0;
    while (start < name.size() && name[start] == '.') ++start;
    const qsizetype dot = name.lastIndexOf('.');
    // Covers a name without a dot, where the index is -1, and one like ".ksdt", whose only dot is
    // a leading one.
    if (dot < start) return {};
    return name.mid(dot).toLower();
}

[[noreturn]] void descriptor_error(const QString& cause) {
    throw Error(QStringLiteral("Không đọc được Tessaro dataset descriptor: ") + cause);
}

}  // namespace

json::Document read_dataset_descriptor(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        descriptor_error(QStringLiteral("không mở được file ") + path + QStringLiteral(": ") + file.errorString());
    const QByteArray bytes = file.readAll();
    // readAll reports no failure through its result, so a read that broke off shows only in the
    // file's error state.
    if (file.error() != QFileDevice::NoError)
        descriptor_error(QStringLiteral("không đọc được file ") + path + QStringLiteral(": ") + file.errorString());
    // The text is decoded only to learn whether it is valid UTF-8, and the conversion to QString
    // is what runs the decoder. Stateless makes a sequence cut off at the end count as an error
    // too.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    (void)QString(decoder(bytes));
    if (decoder.hasError()) descriptor_error(QStringLiteral("văn bản không phải UTF-8"));
    try {
        return json::parse(std::string_view(bytes.constData(), size_t(bytes.size())));
    } catch (const Error& e) {
        // The parser's message is rethrown under the same prefix as the read failures, so callers
        // see one form of error.
        descriptor_error(e.message());
    }
}

namespace {

// The text form of a `parts_dir` value; empty for the values that mean the default folder
// (missing, null, false, zero, empty text, array or object).
QString parts_dir_text(const json::Value* v) {
    if (!v || v->IsNull() || v->IsFalse()) return {};
    if (v->IsTrue()) return QStringLiteral("True");
    if (v->IsString()) return json::to_qstring(*v);
    if (v->IsInt64()) return v->GetInt64() == 0 ? QString() : QString::number(v->GetInt64());
    // Reached by integers too large for int64_t; zero has been handled by the signed case.
    if (v->IsUint64()) return QString::number(v->GetUint64());
    if (v->IsNumber()) {
        const double d = v->GetDouble();
        if (d == 0.0) return {};
        char buf[32];
        const auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, d);
        std::string s(buf, ptr);
        // to_chars writes 3.0 as "3", so ".0" is added to keep it apart from the integer 3; "2.5"
        // and "1e+30" already show that they are floating-point.
        if (s.find_first_of(".e") == std::string::npos) s += ".0";
        return QString::fromStdString(s);
    }
    if ((v->IsArray() && v->Empty()) || (v->IsObject() && v->MemberCount() == 0)) return {};
    return QString::fromStdString(json::write(*v));
}

}  // namespace

// The parts folder is confined to the descriptor's folder: an absolute `parts_dir` or one that
// leads outside through ".." is refused.
QString dataset_parts_dir(const QString& descriptor_path, const json::Value& descriptor) {
    // A descriptor that is not an object has no members to search and gets the default folder.
    QString rel = descriptor.IsObject() ? parts_dir_text(json::find(descriptor, "parts_dir")) : QString();
    if (rel.isEmpty()) rel = QString::fromUtf8(DEFAULT_PARTS_DIR);
    QString normal = rel;
    normal.replace('\\', '/');
    // A drive prefix is tested separately because "C:parts" is not an absolute path, yet it does
    // not start from the descriptor's folder either.
    const bool drive = normal.size() >= 2 && normal[1] == ':' && normal[0].isLetter();
    // Inner ".." steps are resolved before the test: "a/../b" becomes "b" and passes, while
    // "a/../../b" becomes "../b" and is refused. A folder named "..data" passes, since only ".."
    // alone or followed by a slash is matched.
    const QString cleaned = QDir::cleanPath(normal);
    if (QDir::isAbsolutePath(normal) || normal.startsWith('/') || drive || cleaned == QLatin1String("..") ||
        cleaned.startsWith(QLatin1String("../")))
        throw Error(QStringLiteral("Thư mục data parts phải nằm trong thư mục của descriptor: ") + rel);
    const QString joined = QFileInfo(descriptor_path).absoluteDir().filePath(cleaned);
    const QString canonical = QFileInfo(joined).canonicalFilePath();
    // The canonical path is empty when the folder does not exist; the cleaned absolute path then
    // lets open_dataset name the folder in its error.
    return canonical.isEmpty() ? QDir::cleanPath(QFileInfo(joined).absoluteFilePath()) : canonical;
}

namespace {

LazyFrame open_dataset(const QString& descriptor_path) {
    const json::Document descriptor = read_dataset_descriptor(descriptor_path);
    const auto type = descriptor.IsObject() ? json::get_string(descriptor, "type") : std::nullopt;
    if (!type || *type != TESSARO_DATASET_TYPE) throw Error(QStringLiteral("Dataset Tessaro không hợp lệ"));
    const QString parts = dataset_parts_dir(descriptor_path, descriptor);
    const QFileInfo info(parts);
    if (!info.exists()) throw Error(QStringLiteral("Không tìm thấy thư mục data parts: ") + parts);
    bool any = false;
    // A plain file at this path exists but is not listed, so it ends in the error for a folder
    // without Parquet files.
    if (info.isDir()) {
        const QDir dir(parts);
        for (const QFileInfo& entry : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot))
            any = any || entry.fileName().endsWith(QLatin1String(".parquet"));
    }
    if (!any) throw Error(QStringLiteral("Chưa có file Parquet trong ") + parts);
    return LazyFrame::scan_parquet_folder(parts.toStdString());
}

}  // namespace

TickSourceOptions tick_source_options(const ini::IniFile* config) {
    TickSourceOptions options;
    if (!config) return options;
    try {
        options.display_vietnam_time =
            config->getboolean(QStringLiteral("Settings"), QStringLiteral("display_vietnam_time"), false);
    } catch (const std::exception&) {
        log_caught_failure("reading display_vietnam_time");
        options.display_vietnam_time = false;  // a value that is no boolean word
    }
    return options;
}

LazyFrame build_lazy_frame(const QString& file_path, const ini::IniFile* config) {
    return build_lazy_frame(file_path, tick_source_options(config));
}

// Only the name decides; the file is not opened here.
bool is_dataset_descriptor(const QString& path) {
    return last_extension_lower(path) == QLatin1String(DATASET_DESCRIPTOR_EXTENSION);
}

LazyFrame build_lazy_frame(const QString& file_path, const TickSourceOptions& options) {
    const LazyFrame source = is_dataset_descriptor(file_path)
                                 ? open_dataset(file_path)
                                 : LazyFrame::scan_parquet(file_path.toStdString());
    return tick_query(source, options);
}

LazyFrame tick_query(const LazyFrame& source, const TickSourceOptions& options) {
    // Whole names without regard to case; of two names equal in lower case the later wins.
    std::vector<std::pair<QString, std::string>> by_lower;
    // Columns "Bid" and then "BID" share one entry, which ends up holding "BID", the spelling
    // needed to select from the source.
    for (const auto& field : source.schema()) {
        const QString lower = QString::fromStdString(field.name).toLower();
        auto it = std::find_if(by_lower.begin(), by_lower.end(), [&](const auto& e) { return e.first == lower; });
        if (it != by_lower.end()) it->second = field.name;
        else by_lower.emplace_back(lower, field.name);
    }
    std::vector<std::string> found;
    QStringList missing;
    for (const char* name : CANONICAL_COLUMNS) {
        auto it = std::find_if(by_lower.begin(), by_lower.end(),
                               [&](const auto& e) { return e.first == QLatin1String(name); });
        if (it == by_lower.end()) missing << QString::fromLatin1(name);
        else found.push_back(it->second);
    }
    // All missing names are gathered before failing, so one error lists them together. Past this
    // line `found` has four entries and found[0] is the time column.
    if (!missing.isEmpty()) throw Error(QStringLiteral("Thiếu cột bắt buộc: ") + missing.join(QStringLiteral(", ")));

    // The four source columns are taken first, so that a rename never meets another column of
    // the same name.
    LazyFrame lf = source.select(found).to_datetime(found[0], TimeUnit::Microseconds, TimeUtils::text_time_formats());
    std::vector<std::pair<std::string, std::string>> renames;
    // Only names spelled differently are renamed, such as "Bid" to "bid".
    for (size_t k = 0; k < found.size(); ++k)
        if (found[k] != CANONICAL_COLUMNS[k]) renames.emplace_back(found[k], CANONICAL_COLUMNS[k]);
    if (!renames.empty()) lf = lf.rename(renames);
    for (const char* price : {"bid", "ask", "volume"}) lf = lf.cast(price, DataType::float64(), CastMode::Strict);
    // Only a missing time drops a row; null prices and volumes stay.
    lf = lf.select({"datetime", "bid", "ask", "volume"}).drop_nulls("datetime");
    // The shift is in microseconds and is part of the returned query, so filters that callers add
    // compare against shifted times.
    if (options.display_vietnam_time) lf = lf.add_duration("datetime", DISPLAY_VIETNAM_SHIFT_HOURS * MICROS_PER_HOUR);
    return lf;
}

}  // namespace tessaro
