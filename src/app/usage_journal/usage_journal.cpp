/*
 * Turns a practice run into a record, compares it with the journal of earlier runs, and reads and
 * writes that journal. The pieces fit in this order: load the journal as JSON texts, one per run,
 * build a snapshot from the run, those texts and the all-time baseline, then append the record and
 * save. Entries stay text until figures are needed, so fields not read here survive a load and
 * save. The journal runs oldest first, and it is cut to its newest entries on loading, appending
 * and writing. The remaining functions word durations, money, comments and level conditions, and
 * pick the practice mode.
 */
#include "app/usage_journal/usage_journal.h"

#include "app/level_status/level_snapshot.h"
#include "persistence/file_write.h"
#include "persistence/workspace_file.h"
#include "platform/base/core_log.h"
#include "platform/base/error.h"
#include "platform/base/number_format.h"
#include "platform/desktop/desktop_paths.h"
#include "platform/ini/ini_file.h"
#include "platform/ini/text_forms.h"
#include "support/ui_text.h"
#include "trading/currency_converter.h"
#include "trading/rounding.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cmath>

namespace tessaro {

namespace {

// Percentage points, not relative gains: from 50.0 the previous run is beaten at 55.0, not at
// 52.5.
constexpr double WIN_RATE_GAIN_VS_PREVIOUS = 5.0;
constexpr double WIN_RATE_GAIN_VS_AVERAGE = 4.0;
constexpr int SECONDS_PER_MINUTE = 60;
constexpr int MINUTES_PER_HOUR = 60;

// A whole number truncated toward zero, pinned to the range of long long.
long long truncated(double value) {
    // Casting a non-finite or out-of-range double to an integer is undefined behaviour, so these
    // cases are settled before the cast. The limit lies a little below the largest long long and
    // is exact as a double. -2.9 gives -2.
    if (!std::isfinite(value)) return 0;
    constexpr double limit = 9.0e18;
    if (value >= limit) return static_cast<long long>(limit);
    if (value <= -limit) return -static_cast<long long>(limit);
    return static_cast<long long>(std::trunc(value));
}

// A stored value read as a number: numbers as they are, true as 1, numeric text as its number;
// null, false, empty and anything else as 0.
double number_or_zero(const json::Value* value) {
    // A null pointer stands for an absent key, so the result of a lookup can be passed straight
    // in.
    if (!value) return 0.0;
    if (value->IsBool()) return value->GetBool() ? 1.0 : 0.0;
    if (value->IsNumber()) return value->GetDouble();
    if (value->IsString()) {
        bool ok = false;
        const double parsed = json::to_qstring(*value).trimmed().toDouble(&ok);
        return ok ? parsed : 0.0;
    }
    return 0.0;
}

// The text form of a scalar the way the program's records print it: text unchanged, integers
// in digits, other numbers in the shortest decimal form, "True"/"False", "None" for null.
QString scalar_text(const json::Value& value) {
    if (value.IsString()) return json::to_qstring(value);
    if (value.IsBool()) return value.GetBool() ? QStringLiteral("True") : QStringLiteral("False");
    if (value.IsNull()) return QString::fromLatin1(ini::NONE_TEXT);
    // The signed test comes first and takes what fits; the unsigned one is left with integers
    // above the signed range. Both must precede the general number test, or large ids would go
    // through a double and lose digits.
    if (value.IsInt64()) return QString::number(value.GetInt64());
    if (value.IsUint64()) return QString::number(value.GetUint64());
    if (value.IsNumber()) return ini::decimal_text(value.GetDouble());
    return QString::fromStdString(json::write(value));
}

// Empty text means "no id" to the callers. Numbers become digits and text is trimmed, so an id
// stored as 17 matches one stored as " 17 ".
QString id_text(const json::Value* value) {
    return value && json_truthy(*value) ? scalar_text(*value).trimmed() : QString();
}

QString iso_text(DateTime time) { return time.to_qstring(); }

// The key is copied into the document's allocator, while the value is moved: AddMember leaves its
// argument null. Taking the value as a parameter lets callers pass temporaries.
void add_member(json::Value& object, const char* key, json::Value value, json::Allocator& allocator) {
    object.AddMember(json::Value(key, allocator), value, allocator);
}

}  // namespace

// ---- the record ----

std::string UsageSessionRecord::to_json_text() const {
    json::Document doc(rapidjson::kObjectType);
    auto& a = doc.GetAllocator();
    add_member(doc, "session_id", json::make_string(session_id, a), a);
    add_member(doc, "start", json::make_string(start, a), a);
    add_member(doc, "end", json::make_string(end, a), a);
    // The casts pick one integer constructor of the JSON value. Where int64_t is a plain long, a
    // long long would match several of them equally and not compile.
    add_member(doc, "duration_seconds", json::Value(static_cast<int64_t>(duration_seconds)), a);
    add_member(doc, "trades", json::Value(static_cast<int64_t>(trades)), a);
    add_member(doc, "orders_opened", json::Value(static_cast<int64_t>(orders_opened)), a);
    add_member(doc, "wins", json::Value(static_cast<int64_t>(wins)), a);
    add_member(doc, "win_rate", json::Value(win_rate), a);
    // An absent profit is written as 0, so after a reload it can't be told from a run that broke
    // even.
    add_member(doc, "profit", profit ? json::Value(*profit) : json::Value(0), a);
    add_member(doc, "used_level", json::Value(used_level), a);
    add_member(doc, "used_challenge", json::Value(used_challenge), a);
    return json::write(doc);
}

QVariantMap UsageSessionRecord::to_variant() const {
    QVariantMap map;
    map.insert("session_id", session_id);
    map.insert("start", start);
    map.insert("end", end);
    map.insert("duration_seconds", duration_seconds);
    map.insert("trades", trades);
    map.insert("orders_opened", orders_opened);
    map.insert("wins", wins);
    map.insert("win_rate", win_rate);
    // The type carries the meaning: a present profit goes in as a double, an absent one as an
    // integer 0. from_variant relies on this, so turning the 0 into 0.0 would make an absent
    // profit come back as a real one.
    map.insert("profit", profit ? QVariant(*profit) : QVariant(0LL));
    map.insert("used_level", used_level);
    map.insert("used_challenge", used_challenge);
    return map;
}

UsageSessionRecord UsageSessionRecord::from_variant(const QVariantMap& map) {
    UsageSessionRecord r;
    r.session_id = map.value("session_id").toString();
    r.start = map.value("start").toString();
    r.end = map.value("end").toString();
    r.duration_seconds = map.value("duration_seconds").toLongLong();
    r.trades = map.value("trades").toLongLong();
    r.orders_opened = map.value("orders_opened").toLongLong();
    r.wins = map.value("wins").toLongLong();
    r.win_rate = map.value("win_rate").toDouble();
    const QVariant profit = map.value("profit");
    // A double 0.0 sets the profit to zero, while an integer 0 or a missing key leaves it unset.
    // The other fields take their type's zero, false or empty text when the key is missing.
    if (profit.isValid() && profit.typeId() == QMetaType::Double) r.profit = profit.toDouble();
    r.used_level = map.value("used_level").toBool();
    r.used_challenge = map.value("used_challenge").toBool();
    return r;
}

// ---- the snapshot ----

UsageEntryFigures read_usage_entry(const std::string& entry_json) {
    // Does not let a parse failure out: text that can't be parsed, is no object or has no members
    // returns before the empty flag is cleared, which is how callers recognise it.
    UsageEntryFigures f;
    json::Document doc;
    try {
        doc = json::parse(entry_json);
    } catch (const Error&) {
        log_caught_failure("read_usage_entry");
        return f;
    }
    if (!doc.IsObject() || doc.MemberCount() == 0) return f;
    f.empty = false;
    f.duration_seconds = number_or_zero(json::find(doc, "duration_seconds"));
    f.trades = number_or_zero(json::find(doc, "trades"));
    const json::Value* orders = json::find(doc, "orders_opened");
    // Presence is noted apart from the value, because a stored 0 is a real count and must not be
    // replaced by the number of trades.
    f.has_orders_opened = orders != nullptr;
    f.orders_opened = number_or_zero(orders);
    f.win_rate = number_or_zero(json::find(doc, "win_rate"));
    f.profit = number_or_zero(json::find(doc, "profit"));
    f.session_id = id_text(json::find(doc, "session_id"));
    return f;
}

// Works on its arguments alone, so the same inputs give the same snapshot. The journal must not
// yet hold this run: its last entry is taken as the previous one, and the run itself is added to
// the totals below.
UsageSessionSnapshot build_usage_snapshot(const UsageRunState& run, const std::vector<std::string>& journal,
                                          const GlobalTradeBaseline& baseline, DateTime end) {
    UsageSessionSnapshot s;
    UsageSessionRecord& c = s.current;
    // A run without a start time begins at its end, so the clock difference used further down is
    // zero.
    const DateTime start = run.started_at.value_or(end);
    c.session_id = run.session_id;
    c.start = iso_text(start);
    c.end = iso_text(end);
    // A measured elapsed time takes precedence over the clock difference, which is in microseconds
    // and is divided down to seconds. A negative result, as from an end before the start, becomes
    // 0 in the next step.
    const double seconds =
        run.elapsed_seconds ? *run.elapsed_seconds : static_cast<double>(end.micros() - start.micros()) / 1e6;
    c.duration_seconds = std::max(0LL, truncated(seconds));
    c.trades = static_cast<long long>(run.closed_trades.size());
    double sum = 0.0;
    for (const ClosedTradeRecord& trade : run.closed_trades) {
        const double profit = trade.profit.value_or(0.0);
        // One NaN or infinite profit would spoil the whole sum, so it counts as zero. The trade
        // still counts in the number of trades, and a break-even trade is not a win.
        const double counted = std::isfinite(profit) ? profit : 0.0;
        if (counted > 0.0) ++c.wins;
        sum += counted;
    }
    // Guards the division, and leaves the profit unset for a run without closed trades. Two wins
    // in three trades give 66.666…, stored as 66.7.
    if (c.trades > 0) {
        c.profit = round_half_even(sum, 2);
        c.win_rate = round_half_even(static_cast<double>(c.wins) / static_cast<double>(c.trades) * 100.0, 1);
    }
    // Taken from the run's own counter and not from the closed trades, so orders still open are
    // included.
    c.orders_opened = run.trade_open_count;
    c.used_level = run.used_level;
    c.used_challenge = run.used_challenge;

    double journal_seconds = 0.0;
    double journal_orders = 0.0;
    double journal_trades = 0.0;
    if (!journal.empty()) {
        std::vector<UsageEntryFigures> entries;
        entries.reserve(journal.size());
        for (const std::string& text : journal) entries.push_back(read_usage_entry(text));
        // The newest entry is the last one, and it becomes the previous run even if it could not
        // be read; its empty flag then tells readers to leave it out.
        s.previous = entries.back();
        const double n = static_cast<double>(entries.size());
        double wr_sum = 0.0;
        int wr_samples = 0;
        for (const UsageEntryFigures& e : entries) {
            journal_seconds += e.duration_seconds;
            journal_trades += e.trades;
            // Entries without an order count contribute their closed trades, the same fallback the
            // review dialog uses for the previous run.
            journal_orders += e.has_orders_opened ? e.orders_opened : e.trades;
            s.average.profit += e.profit;
            // Runs without a trade have no meaningful win rate and stay out of this mean. Rates of
            // 60, 40 and a run without trades average to 50, not 33.3. The mean is per run, not
            // weighted by the number of trades.
            if (truncated(e.trades) > 0) {
                wr_sum += e.win_rate;
                ++wr_samples;
            }
        }
        s.average.duration_seconds = journal_seconds / n;
        s.average.trades = journal_trades / n;
        s.average.orders_opened = journal_orders / n;
        // Until this line the field holds the sum. The divisor is the number of journal entries,
        // including those without trades and those that could not be read.
        s.average.profit /= n;
        s.average.win_rate = wr_samples > 0 ? wr_sum / wr_samples : 0.0;
    }
    // The baseline carries no time, so total time is the journal plus this run and reaches back as
    // far as the entries passed in.
    s.totals.duration_seconds = truncated(static_cast<double>(c.duration_seconds) + journal_seconds);
    // The journey counts the earlier runs of the journal too: an all-time total below the previous
    // run's own count beside it would be a plainly wrong figure.
    s.totals.orders = baseline.total_orders + truncated(journal_orders) + c.orders_opened;
    s.totals.trades = baseline.total_trades + truncated(journal_trades) + c.trades;
    return s;
}

// ---- the journal file ----

std::vector<std::string> load_usage_journal(const QString& path, DateTime now,
                                            const std::function<void(const QString&)>& report) {
    const QFileInfo info(path);
    // No journal yet is a normal start, not a failure: the list is empty and nothing is reported.
    if (!info.exists() || info.isDir()) return {};
    // Renames an unusable journal so that a later save does not write over it. The name carries
    // the time, and a taken name gets a counter: -1, then -2 and so on.
    auto keep_aside = [&](const QString& why) {
        QString target = path + QStringLiteral(".bad-") + QString::fromStdString(now.strftime("%Y%m%d-%H%M%S"));
        for (int n = 1; QFileInfo::exists(target); ++n)
            target = path + QStringLiteral(".bad-") + QString::fromStdString(now.strftime("%Y%m%d-%H%M%S")) +
                     QStringLiteral("-%1").arg(n);
        const bool moved = QFile::rename(path, target);
        if (report)
            report(moved ? QStringLiteral("usage journal %1 (%2): kept aside as %3").arg(path, why, target)
                         : QStringLiteral("usage journal %1 (%2): could not be kept aside").arg(path, why));
        // Without this throw the caller would get an empty list, and its next save would replace
        // the file that could not be moved.
        if (!moved) throw Error(QStringLiteral("usage journal kept in place: ") + path);
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        keep_aside(file.errorString());
        return {};
    }
    const QByteArray bytes = file.readAll();
    // Closed before parsing because keep_aside may rename the file, and Windows refuses to rename
    // one that is held open in the usual way.
    file.close();
    json::Document doc;
    try {
        doc = json::parse(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
    } catch (const Error& e) {
        log_caught_failure("load_usage_journal (unreadable journal)");
        keep_aside(e.message());
        return {};
    }
    const json::Value* list = &doc;
    // Two shapes are accepted: an object with a "sessions" list, or a bare list as the whole
    // document.
    if (doc.IsObject()) list = json::find(doc, "sessions");
    if (!list || !list->IsArray()) {
        keep_aside(QStringLiteral("no list of sessions"));
        return {};
    }
    std::vector<std::string> entries;
    const rapidjson::SizeType size = list->Size();
    // Keeps the newest entries, which stand at the end. A list three longer than the limit starts
    // at index 3. The entries are not checked here; read_usage_entry copes with odd ones later.
    const rapidjson::SizeType first = size > USAGE_JOURNAL_MAX_ENTRIES ? size - USAGE_JOURNAL_MAX_ENTRIES : 0;
    entries.reserve(size - first);
    for (rapidjson::SizeType i = first; i < size; ++i) entries.push_back(json::write((*list)[i]));
    return entries;
}

// Entries are pasted in as they are, so each must already be valid JSON. One broken entry would
// make the whole text unparsable, and the next load would set the file aside.
QByteArray usage_journal_text(const std::vector<std::string>& entries, DateTime saved_at) {
    QByteArray out = "{\"schema_version\":" + QByteArray::number(USAGE_JOURNAL_SCHEMA_VERSION) + ",\"saved_at\":\"" +
                     QByteArray::fromStdString(saved_at.isoformat()) + "\",\"sessions\":[";
    const size_t first = entries.size() > USAGE_JOURNAL_MAX_ENTRIES ? entries.size() - USAGE_JOURNAL_MAX_ENTRIES : 0;
    for (size_t i = first; i < entries.size(); ++i) {
        // Compares with first, not 0: after trimming the loop starts later, and a comma before the
        // first entry would break the list.
        if (i != first) out += ',';
        out += QByteArray::fromStdString(entries[i]);
    }
    out += "]}";
    return out;
}

// The folder comes first because the journal may be saved before it exists. Failure to make it is
// thrown with the system's text, and the existing journal is left alone.
void save_usage_journal(const QString& path, const std::vector<std::string>& entries, DateTime saved_at) {
    QString error;
    if (!desktop::make_folder(QFileInfo(path).absolutePath(), &error)) throw Error(error);
    replace_file_atomically(path, usage_journal_text(entries, saved_at));
}

std::optional<std::vector<std::string>> journal_with_record(const std::vector<std::string>& entries,
                                                            const UsageSessionRecord& record) {
    const QString id = record.session_id;
    // No value means this run is already recorded and there is nothing to append, so calling twice
    // with one id adds one entry. A record without an id can't be matched and is appended on each
    // call.
    if (!id.isEmpty()) {
        for (const std::string& text : entries)
            if (read_usage_entry(text).session_id == id) return std::nullopt;
    }
    std::vector<std::string> out;
    // One place is kept free for the new record. With the journal at its limit, first is 1 and the
    // oldest entry drops out.
    const size_t keep = USAGE_JOURNAL_MAX_ENTRIES - 1;
    const size_t first = entries.size() > keep ? entries.size() - keep : 0;
    out.assign(entries.begin() + static_cast<std::ptrdiff_t>(first), entries.end());
    out.push_back(record.to_json_text());
    return out;
}

// ---- the all-time baseline ----

QString trade_fingerprint(const json::Value& trade) {
    // The id alone identifies a trade when there is one; otherwise a hash of its fields does. The
    // prefixes keep the two kinds from being mistaken for each other.
    const QString id = id_text(json::find(trade, "trade_id"));
    if (!id.isEmpty()) return QStringLiteral("id:") + id;
    // The order of the keys is part of the result: moving, adding or removing one changes the
    // fingerprint of trades without an id.
    static const char* const keys[] = {"asset",      "type",        "real_open_time", "real_close_time", "open_time",
                                       "close_time", "open_price",  "close_price",    "lot_size",        "profit"};
    QStringList parts;
    for (const char* key : keys) {
        const json::Value* value = json::find(trade, key);
        // An absent key still adds an empty part, so the later fields keep their places in the
        // joined text.
        parts.push_back(value ? scalar_text(*value) : QString());
    }
    const QByteArray digest = QCryptographicHash::hash(parts.join('|').toUtf8(), QCryptographicHash::Sha1);
    return QStringLiteral("fp:") + QString::fromLatin1(digest.toHex());
}

GlobalTradeBaseline preload_global_trade_summary(const QString& user_dir,
                                                 const std::function<void(const QString&)>& report) {
    // The two sets span all files, so a trade that appears in several workspaces counts once.
    // Closed trades come from the history lists, open orders from the positions.
    GlobalTradeBaseline b;
    QSet<QString> seen_closed;
    QSet<QString> seen_open;
    double profit_sum = 0.0;
    QDir dir(user_dir);
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
    // Name matching follows the platform: capitals in the suffix are ignored on Windows and macOS
    // and matter elsewhere.
    const QDir::Filters case_rule = QDir::Filters();
#else
    const QDir::Filters case_rule = QDir::CaseSensitive;
#endif
    const QFileInfoList files = dir.entryInfoList({QStringLiteral("*.workspace.v2.json")},
                                                  QDir::Files | QDir::Hidden | case_rule, QDir::Unsorted);
    for (const QFileInfo& info : files) {
        try {
            // Tested before opening, so an oversized file is not read into memory. The message
            // spells out the limit as text, so a change to the constant needs a change there as
            // well.
            if (info.size() > LEGACY_WORKSPACE_MAX_BYTES) {
                if (report) report(QStringLiteral("skipped %1: larger than 256 MiB").arg(info.fileName()));
                continue;
            }
            QFile file(info.filePath());
            if (!file.open(QIODevice::ReadOnly)) {
                if (report) report(QStringLiteral("skipped %1: %2").arg(info.fileName(), file.errorString()));
                continue;
            }
            const QByteArray bytes = file.readAll();
            json::Document doc;
            try {
                doc = json::parse(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
            } catch (const Error&) {
                log_caught_failure("preload_global_trade_summary (a state file)");
                continue;
            }
            if (!doc.IsObject()) continue;
            const json::Value* account = json::find(doc, "account");
            if (!account || !account->IsObject()) continue;
            const json::Value* history = json::find(*account, "trade_history");
            if (history && history->IsArray()) {
                for (const json::Value& trade : history->GetArray()) {
                    if (!trade.IsObject()) continue;
                    const QString fp = trade_fingerprint(trade);
                    // Checked before anything is added, since a repeated trade would otherwise
                    // raise the count, the wins and the profit again.
                    if (seen_closed.contains(fp)) continue;
                    seen_closed.insert(fp);
                    const double profit = number_or_zero(json::find(trade, "profit"));
                    ++b.total_trades;
                    profit_sum += profit;
                    if (profit > 0.0) ++b.wins;
                }
            }
            const json::Value* positions = json::find(*account, "positions");
            if (positions && positions->IsArray()) {
                for (const json::Value& pos : positions->GetArray()) {
                    if (!pos.IsObject()) continue;
                    const json::Value* status = json::find(pos, "status");
                    // A position without a status is taken as open, and case is ignored, so "OPEN"
                    // counts too.
                    const QString status_text = status ? scalar_text(*status) : QStringLiteral("open");
                    if (status_text.toLower() != QLatin1String("open")) continue;
                    const QString fp = trade_fingerprint(pos);
                    // Just an early exit for trades already seen as closed. A close found in a
                    // later file is handled by the final pass over the open set.
                    if (seen_closed.contains(fp)) continue;
                    seen_open.insert(fp);
                }
            }
        } catch (const std::exception& e) {
            // what the file added before the failure stays
            if (report) report(QStringLiteral("skipped the rest of %1: %2").arg(info.fileName(), QString::fromUtf8(e.what())));
        }
    }
    // An order open in one file and closed in a later one is in both sets: it counts once.
    long long open_only = 0;
    for (const QString& fp : seen_open)
        if (!seen_closed.contains(fp)) ++open_only;
    // Closed trades A and B with open orders B and C give 2 + 1 = 3 orders.
    b.total_orders = static_cast<long long>(seen_closed.size()) + open_only;
    b.profit = round_half_even(profit_sum, 2);
    return b;
}

// ---- texts ----

QString format_duration_short(std::optional<double> seconds) {
    // Missing, non-finite and negative times become 0. Seconds are cut, not rounded: 59 gives
    // "0m", and 3725 is 62 whole minutes, shown as "1h 02m". Minutes are padded just when hours
    // stand before them.
    long long whole = seconds ? truncated(*seconds) : 0;
    if (whole < 0) whole = 0;
    const long long minutes_total = whole / SECONDS_PER_MINUTE;
    const long long hours = minutes_total / MINUTES_PER_HOUR;
    const long long minutes = minutes_total % MINUTES_PER_HOUR;
    if (hours > 0) return QStringLiteral("%1h %2m").arg(hours).arg(minutes, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1m").arg(minutes);
}

QString usage_money_text(const CurrencyConverter* converter, double amount_usd) {
    // A null converter and one that throws end the same way, in the signed amount with two
    // decimals, so a failing currency setting can't keep the text from being shown.
    if (converter) {
        try {
            return converter->format(amount_usd, {}, true);
        } catch (...) {
            log_caught_failure("usage_money_text");
        }
    }
    return signed_fixed_point_text(amount_usd, 2);
}

// The first rule that fits gives the text, so their order is their rank: no closed trades, win
// rate against the previous run, P/L against it, win rate against the average, a loss, and last a
// neutral line.
QString derive_quick_session_comment(const UsageSessionRecord& current, const std::optional<UsageEntryFigures>& previous,
                                     const std::optional<UsageAverage>& average, const CurrencyConverter* converter) {
    if (current.trades <= 0)
        return ui_choice("Phiên này chưa có lệnh đóng. Thời gian sử dụng vẫn đã được ghi nhận.",
                         "No trades were closed this session. Your session time was still recorded.");
    const double wr = current.win_rate;
    const double pnl = current.profit.value_or(0.0);
    if (previous && !previous->empty && truncated(previous->trades) > 0) {
        // The bound itself counts: 55.0 after 50.0 is reported as a gain of 5.0 points.
        if (wr >= previous->win_rate + WIN_RATE_GAIN_VS_PREVIOUS) {
            const QString d = fixed_point_text(wr - previous->win_rate, 1);
            return ui_choice(QString::fromUtf8("Tỷ lệ thắng cao hơn phiên trước ") + d + QString::fromUtf8(" điểm %."),
                             "Win rate improved by " + d + " percentage points versus the previous session.");
        }
        // Here a gain of any size is enough, even between two losses: -10 after -30 reads as 20
        // better, and the text for a losing run is not reached.
        if (pnl > previous->profit) {
            const QString money = usage_money_text(converter, pnl - previous->profit);
            return ui_choice(QString::fromUtf8("P/L tốt hơn phiên trước ") + money + ".",
                             "P/L improved by " + money + " versus the previous session.");
        }
    }
    if (average && average->trades > 0.0 && wr >= average->win_rate + WIN_RATE_GAIN_VS_AVERAGE) {
        const QString d = fixed_point_text(wr - average->win_rate, 1);
        return ui_choice(QString::fromUtf8("Tỷ lệ thắng đang cao hơn mức trung bình ") + d + QString::fromUtf8(" điểm %."),
                         "Win rate is " + d + " percentage points above your average.");
    }
    if (pnl < 0.0)
        return ui_choice("Một phiên âm vẫn là dữ liệu hữu ích. Hãy đối chiếu lại các lệnh vừa thực hiện.",
                         "A losing session is still useful data. Review the trades you just made.");
    return ui_choice("Phiên này đã được ghi nhận. So sánh sẽ rõ hơn khi bạn tích lũy thêm phiên.",
                     "This session has been recorded. Comparisons get stronger as more sessions accumulate.");
}

// ---- the practice mode ----

QString practice_mode_key(const PracticeModeInputs& in) {
    // The order is the rank: challenge, level, reaction, free. The results are fixed keys for code
    // to compare, not texts to show, so they are not translated.
    if (in.fund_challenge_enabled) return QStringLiteral("challenge");
    if (in.config) {
        try {
            // The settings can turn the challenge on even when the flag passed in is off, but they
            // can't turn it off.
            if (in.config->has_section(QStringLiteral("FundChallenge")) &&
                in.config->getboolean(QStringLiteral("FundChallenge"), QStringLiteral("enabled"), false))
                return QStringLiteral("challenge");
        } catch (const Error&) {
            // a value that is no boolean word leaves the decision to the later rules
            log_caught_failure("practice_mode_key (challenge setting)");
        }
    }
    if (in.level_based_training) return QStringLiteral("level");
    // The setting is compared by its exact Vietnamese text, whatever language is shown, and an
    // empty one counts as normal. Any other text means a reaction mode.
    const QString normal = QString::fromUtf8("Bình thường");
    const QString mode = in.training_mode.isEmpty() ? normal : in.training_mode;
    if (mode != normal) return QStringLiteral("reaction");
    return QStringLiteral("free");
}

// ---- the fund challenge's start-up figures ----

ChallengeStartupFigures challenge_startup_data(const ini::IniFile* config,
                                               const std::function<std::optional<ChallengeSummaryFigures>()>& metrics) {
    // All or nothing: a throwing metrics call or one bad number in the settings discards what was
    // filled so far and returns default figures, so a half-filled set does not reach the caller.
    try {
        ChallengeStartupFigures f;
        const QString section = QStringLiteral("FundChallenge");
        const bool has_section = config && config->has_section(section);
        // Tells "not set" from "wrong": a missing section or blank text gives 0, while text that
        // is no number throws to the handler below. The decimal sign is a point, so "5.5" is read
        // and "5,5" throws.
        auto limit = [&](const char* key) {
            if (!has_section) return 0.0;
            const QString text = config->get(section, QString::fromLatin1(key)).trimmed();
            if (text.isEmpty()) return 0.0;
            bool ok = false;
            const double value = text.toDouble(&ok);
            if (!ok) throw Error(QStringLiteral("Not a decimal number: ") + text);
            return value;
        };
        // Both an empty function and one that returns nothing leave the trade figures at their
        // defaults; the limits are still read.
        const std::optional<ChallengeSummaryFigures> summary = metrics ? metrics() : std::nullopt;
        if (has_section) {
            if (const auto package = config->value(section, QStringLiteral("package"))) f.package = *package;
        }
        if (summary) f.profit_pct = summary->profit_pct;
        f.target = limit("profit_target");
        f.daily_loss = limit("daily_loss");
        f.max_dd = limit("max_drawdown");
        f.consistency = limit("consistency");
        if (summary) {
            f.trades = summary->total_trades;
            f.win_rate = summary->winrate;
        }
        return f;
    } catch (...) {
        log_caught_failure("challenge_startup_data");
        return ChallengeStartupFigures{};
    }
}

// ---- level condition rows ----

namespace {

struct ConditionLabel {
    const char* key;
    const char* vietnamese;
    const char* english;
};
// The keys must match the condition names passed to format_level_condition. A name missing here is
// shown as its own label.
constexpr ConditionLabel CONDITION_LABELS[] = {
    {"time", "Thời gian luyện tập", "Practice time"},
    {"min_trades", "Số lệnh tối thiểu", "Minimum trades"},
    {"max_trades", "Mốc số lệnh tối đa", "Maximum trade checkpoint"},
    {"pf", "Hệ số lợi nhuận (PF)", "Profit Factor (PF)"},
    {"rr", "Tỷ lệ lợi nhuận/rủi ro", "Reward-to-risk"},
    {"dd", "Sụt giảm vốn (DD)", "Drawdown (DD)"},
    {"streak", "Chuỗi thua hiện tại", "Current losing streak"},
};

// Throws instead of returning 0, so that format_level_condition can show the raw value where a
// zero would look like a real figure.
double to_number(const QVariant& value) {
    bool ok = false;
    double number = 0.0;
    if (value.typeId() == QMetaType::QString) {
        number = value.toString().trimmed().toDouble(&ok);
    } else if (value.canConvert<double>() && value.isValid()) {
        number = value.toDouble(&ok);
    }
    if (!ok) throw Error(QStringLiteral("not a number"));
    return number;
}

QString whole_text(const QVariant& value) {
    const double number = to_number(value);
    // Needed because truncated would quietly turn NaN or infinity into 0. Fractions are cut: 12.9
    // gives "12".
    if (!std::isfinite(number)) throw Error(QStringLiteral("not finite"));
    return QString::number(truncated(number));
}

QString fixed2(const QVariant& value) { return fixed_point_text(to_number(value), 2); }

// The fallback for values that failed as numbers, so it must not go through to_number itself.
QString plain_text(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return ini::decimal_text(value.toDouble());
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default:
        return value.isValid() ? value.toString() : QString::fromLatin1(ini::NONE_TEXT);
    }
}

}  // namespace

// The ok flag is passed on as given and not worked out from the two values, so a mismatch between
// mark and figures has its cause in the caller.
LevelMissionConditionRow format_level_condition(const QString& name, bool ok, const QVariant& current,
                                                const QVariant& required, bool has_status_bar) {
    LevelMissionConditionRow row;
    row.ok = ok;
    row.label = name;
    for (const ConditionLabel& l : CONDITION_LABELS)
        if (name == QLatin1String(l.key)) row.label = ui_choice(l.vietnamese, l.english);
    const QString ge = QString::fromUtf8(" / ≥ ");
    const QString le = QString::fromUtf8("≤ ");
    try {
        if (name == QLatin1String("time")) {
            // The detour through whole_text and back cuts the minutes to whole ones and keeps its
            // refusal of non-finite values: 125.9 is formatted as 125 minutes.
            if (has_status_bar)
                row.value = minutes_to_hm(static_cast<double>(whole_text(current).toLongLong())) + " / " +
                            minutes_to_hm(static_cast<double>(whole_text(required).toLongLong()));
            else
                row.value = whole_text(current) + " / " + whole_text(required) + " min";
        } else if (name == QLatin1String("min_trades")) {
            row.value = whole_text(current) + " / " + whole_text(required);
        } else if (name == QLatin1String("max_trades") || name == QLatin1String("streak")) {
            // These two are upper limits, hence the sign: 12 trades against 20 read "12 / ≤ 20".
            row.value = whole_text(current) + " / " + le + whole_text(required);
        } else if (name == QLatin1String("dd")) {
            row.value = fixed2(current) + QString::fromUtf8("% / ≤ ") + fixed2(required) + "%";
        } else {
            // Takes "pf", "rr" and names not handled above, and shows the required value as a
            // minimum: "1.50 / ≥ 1.20".
            row.value = fixed2(current) + ge + fixed2(required);
        }
    } catch (...) {
        log_caught_failure("format_level_condition");
        // If one value can't be formatted, both are shown raw. The assignments above happen after
        // their whole right side has succeeded, so no partial text is left behind.
        row.value = plain_text(current) + " / " + plain_text(required);
    }
    return row;
}

}  // namespace tessaro
