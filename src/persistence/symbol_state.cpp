#include "persistence/symbol_state.h"

#include "persistence/file_write.h"
#include "persistence/ini_json.h"
#include "persistence/runtime_state.h"
#include "persistence/save_mark.h"
#include "persistence/stop_out_hold.h"
#include "persistence/workspace_file.h"
#include "platform/base/core_log.h"
#include "platform/base/error.h"
#include "platform/base/number_format.h"
#include "platform/ini/ini_text.h"
#include "platform/ini/text_forms.h"
#include "support/datetime_parser.h"
#include "support/time_utils.h"
#include "trading/records.h"

#include <QFileInfo>
#include <QStringList>

#include <array>
#include <cmath>
#include <algorithm>
#include <functional>
#include <tuple>
#include <string_view>

namespace tessaro {

namespace {

constexpr std::array<std::string_view, 6> SHIFTED_RECORD_KEYS = {"open_time", "_open_ts", "entry_time",
                                                                 "close_time", "time",     "funding_time"};
constexpr std::array<std::string_view, 2> WALL_CLOCK_RECORD_KEYS = {"real_close_time", "real_time"};
// A time that cannot be read is stored as null: the record tests of the reader then drop its list.
constexpr RecordTimeRules RECORD_TIME_RULES = {.shifted_keys = SHIFTED_RECORD_KEYS,
                                               .wall_clock_keys = WALL_CLOCK_RECORD_KEYS,
                                               .blank_stays = true,
                                               .failure = "reading a symbol state record time"};

QString section(const char* name) { return QString::fromLatin1(name); }

QString json_text(const json::Value& value) { return ini_json_text(value, ini::Dialect::symbol_state()); }
// The account's lists and figures are never written with a number that is no finite number: the
// writer keeps what the file held for them instead.
QString account_json_text(const json::Value& value) {
    return ini_json_text(value, ini::Dialect::symbol_state(), true);
}

// A list holding a record its reader refuses is not written: it fails to encode, naming the
// record, and the file keeps what it held for it.
void refuse_unreadable_record(const json::Value& list, const char* name, RefusedNumberCheck check) {
    if (!check) return;
    if (const std::optional<RefusedValue> refused = first_refused_record(list, QString::fromLatin1(name), check))
        throw Error(refused_value_item(*refused));
}

// Runs the steps in order; the first that fails ends the run, what was set before stays.
// Returns false when a step failed; `member` names the run in the core line, none when the caller
// reports what is missing itself. `why` receives the failure's text.
bool until_failure(const char* member, std::initializer_list<std::function<void()>> steps, QString* why = nullptr) {
    try {
        for (const auto& step : steps) step();
        return true;
    } catch (...) {
        if (member) log_caught_failure(member);
        if (why && why->isEmpty()) *why = failure_text(std::current_exception());
        return false;
    }
}

// The writer's key order within each section; a key kept from the old file takes its place here.
constexpr std::array<std::string_view, 11> BACKTEST_KEY_ORDER = {
    "last_current_time", "display_vietnam_time_at_save", "last_timeframe", "last_file", WITHOUT_ACCOUNT_KEY,
    "save_mark",         "positions",                    "trade_history",  "pending_orders", "indicators", "objects"};
constexpr auto ACCOUNT_KEY_ORDER = [] {
    std::array<std::string_view, ACCOUNT_FIGURE_KEYS.size() + 2> order{};
    order.front() = "funding_history";
    for (size_t i = 0; i < ACCOUNT_FIGURE_KEYS.size(); ++i) order[i + 1] = ACCOUNT_FIGURE_KEYS[i];
    order.back() = STOP_OUT_HOLD_KEY;
    return order;
}();

// SymbolStateRead's figures in the order of ACCOUNT_FIGURE_KEYS.
constexpr std::array<std::optional<double> SymbolStateRead::*, ACCOUNT_FIGURE_KEYS.size()> READ_FIGURES = {
    &SymbolStateRead::account_balance, &SymbolStateRead::peak_balance,    &SymbolStateRead::max_drawdown,
    &SymbolStateRead::total_profit,    &SymbolStateRead::total_deposited, &SymbolStateRead::total_withdrawn};

size_t key_rank(const QString& key, const auto& order) {
    const QByteArray k = key.toLatin1();
    for (size_t i = 0; i < order.size(); ++i)
        if (order[i] == std::string_view(k.constData(), size_t(k.size()))) return i;
    return order.size();
}

// `entries` with the old file's values of `kept` added, in the writer's key order.
SectionEntries with_kept(const ini::IniFile& old, const QString& section_name, const SectionEntries& entries,
                         const QStringList& kept, const auto& order) {
    SectionEntries out = entries;
    for (const QString& key : kept)
        if (const std::optional<QString> value = old.value(section_name, key); value && !value->isEmpty())
            out.emplace_back(key, *value);
    std::stable_sort(out.begin(), out.end(), [&](const auto& a, const auto& b) {
        return key_rank(a.first, order) < key_rank(b.first, order);
    });
    return out;
}

// The JSON value of an entry, `where` naming the file and the entry for the log. The account's
// lists read a number beyond the range of double as an infinity, so that the restore refuses the
// one record that holds it rather than the whole list.
json::Document parse_list(const QString& text, const QString& where, bool account_list = false) {
    const QByteArray bytes = text.toUtf8();
    json::ParseOptions options;
    options.allow_nan_inf = true;
    options.out_of_range_as_infinity = account_list;
    json::RepeatedKeys repeated;
    json::Document value = json::parse(std::string_view(bytes.constData(), size_t(bytes.size())), options, &repeated);
    log_repeated_keys(where, repeated);
    return value;
}

// The log's name of the entry `key` of the file at `path`.
QString entry_name(const QString& path, const QString& key) { return QFileInfo(path).fileName() + QStringLiteral(", ") + key; }

json::Document empty_array() {
    json::Document d;
    d.SetArray();
    return d;
}

json::Document converted_records(const json::Document& parsed, double offset) {
    json::Document out;
    json::Value converted = symbol_state_parse_times(parsed, offset, out.GetAllocator());
    out.CopyFrom(converted, out.GetAllocator());
    return out;
}

json::Document converted_records(const QString& text, double offset, const QString& where) {
    return converted_records(parse_list(text, where, true), offset);
}

// Whether a record of the stored list (as stored: the conversion reads a time it cannot read as
// null) holds a time `refused_time` refuses; a list's records are checked up to the first that is
// no record, as converted.
bool holds_refused_time(const json::Value& stored, RefusedNumberCheck refused_time) {
    if (!stored.IsArray()) return false;
    for (const json::Value& record : stored.GetArray()) {
        if (!record.IsObject()) break;
        if (refused_time(record)) return true;
    }
    return false;
}

// What a read set aside: the values for the trader's notice and the copy's reason, and the
// sections the next rewrite leaves out.
struct Refusals {
    std::vector<RefusedValue> values;
    QStringList sections;
    void add(const QString& where, RefusedValue::Why why, const QString& value = QString()) {
        values.push_back({where, why, value});
    }
    void reject_section(const QString& name) {
        add(QLatin1Char('[') + name + QLatin1Char(']'), RefusedValue::Why::unreadable);
        sections << name;
    }
};

// A header that holds a quote or a brace is what is left of a value's JSON text that lost the
// start of its line, not the name of a section.
bool reads_as_section_name(const QString& name) {
    return !name.contains(QLatin1Char('"')) && !name.contains(QLatin1Char('{')) && !name.contains(QLatin1Char('}'));
}

// The record list under `key`: empty when missing or unreadable, empty when damaged (a record
// holding a time that `refused_time` refuses as stored, or a time of `tested` that the
// conversion left null); either is refused.
json::Document restored_list(const ini::IniFile& file, const QString& path, const QString& key, bool safe_validate,
                             double offset, RefusedNumberCheck refused_time, std::initializer_list<std::string_view> tested,
                             Refusals& refusals, bool written) {
    const std::optional<QString> text = file.value(section(SECTION_SYMBOL_BACKTEST), key);
    if (!text) {
        if (written) refusals.add(key, RefusedValue::Why::absent);
        return empty_array();
    }
    json::Document list;
    bool refused = false;
    try {
        const json::Document stored = parse_list(*text, entry_name(path, key), true);
        refused = safe_validate && holds_refused_time(stored, refused_time);
        list = converted_records(stored, offset);
    } catch (...) {
        log_caught_failure(("reading the symbol state (" + key.toStdString() + ")").c_str());
        refusals.add(key, RefusedValue::Why::unreadable);
        return empty_array();
    }
    if (refused) {
        refusals.add(key, RefusedValue::Why::unreadable_time);
        return empty_array();
    }
    if (safe_validate && list.IsArray()) {
        for (const json::Value& record : list.GetArray()) {
            if (!record.IsObject()) break;  // unchecked, as converted
            if (record_damaged(record, tested)) {
                refusals.add(key, RefusedValue::Why::unreadable_time);
                return empty_array();
            }
        }
    }
    return list;
}

// A figure of the account: a missing key reads `missing`; a value that is no finite number is
// refused (absent).
std::optional<double> account_figure(const ini::IniFile& file, const QString& key, Refusals& refusals,
                                     std::optional<double> missing = 0.0) {
    const QString account = section(SECTION_SYMBOL_ACCOUNT);
    std::optional<QString> text;
    try {
        text = file.value(account, key);
    } catch (...) {
        log_caught_failure("reading the symbol state (account figure)");
        refusals.add(key, RefusedValue::Why::unreadable);
        return std::nullopt;
    }
    if (!text) return missing;
    double figure = 0.0;
    if (!parse_float_strict(text->toStdString(), figure)) {
        refusals.add(key, RefusedValue::Why::not_finite, refused_value_text(*text));
        return std::nullopt;
    }
    const QByteArray name = key.toLatin1();
    if (const std::optional<RefusedValue::Why> why =
            refused_account_figure(std::string_view(name.constData(), size_t(name.size())), figure)) {
        refusals.add(key, *why, refused_value_text(*text));
        return std::nullopt;
    }
    return figure;
}

}  // namespace

SymbolStateSections build_symbol_state_sections(const SymbolStateInput& in) {
    SymbolStateSections out;
    auto& bt = out.backtest;
    if (in.last_current_time) bt.emplace_back(QStringLiteral("last_current_time"), in.last_current_time->to_qstring());
    if (in.display_vietnam_time_at_save)
        bt.emplace_back(QStringLiteral("display_vietnam_time_at_save"),
                        *in.display_vietnam_time_at_save ? QStringLiteral("true") : QStringLiteral("false"));
    bt.emplace_back(QStringLiteral("last_timeframe"), in.last_timeframe.isEmpty() ? QStringLiteral("M1") : in.last_timeframe);
    bt.emplace_back(QStringLiteral("last_file"), in.last_file);
    // Every save with an account writes its lists after the lines above; a file without them is
    // one cut there, unless it says it was written without an account.
    if (!in.has_trading_engine) bt.emplace_back(QString::fromLatin1(WITHOUT_ACCOUNT_KEY), QStringLiteral("true"));
    if (in.save_mark) bt.emplace_back(QStringLiteral("save_mark"), QString::number(*in.save_mark));
    if (in.has_trading_engine) {
        // The open positions and the closed trades describe one account: when either cannot be
        // encoded both keep what the file held, so a position closed since then neither loses its
        // trade nor comes back beside it.
        QString positions, history;
        if (until_failure("writing the symbol state (positions and history)",
                          {[&] {
                               refuse_unreadable_record(*in.positions, "positions", &PositionRecord::refused_number);
                               positions = account_json_text(*in.positions);
                           },
                           [&] {
                               refuse_unreadable_record(*in.trade_history, "trade_history",
                                                        &ClosedTradeRecord::refused_number);
                               history = account_json_text(*in.trade_history);
                           }},
                          &out.account_failure)) {
            bt.emplace_back(QStringLiteral("positions"), positions);
            bt.emplace_back(QStringLiteral("trade_history"), history);
        } else {
            out.kept_backtest << QStringLiteral("positions") << QStringLiteral("trade_history");
        }
        if (in.pending_orders &&
            !until_failure("writing the symbol state (pending orders)",
                           {[&] {
                               refuse_unreadable_record(*in.pending_orders, "pending_orders", in.pending_order_check);
                               bt.emplace_back(QStringLiteral("pending_orders"), account_json_text(*in.pending_orders));
                           }},
                           &out.account_failure))
            out.kept_backtest << QStringLiteral("pending_orders");
        if (!until_failure("writing the symbol state (funding history)",
                           {[&] {
                               refuse_unreadable_record(*in.funding_history, "funding_history",
                                                        &FundingRecord::refused_number);
                               out.account.emplace_back(QStringLiteral("funding_history"),
                                                        account_json_text(*in.funding_history));
                           }},
                           &out.account_failure))
            out.kept_account << QStringLiteral("funding_history");
        const std::array<double, ACCOUNT_FIGURE_KEYS.size()> figures = {
            in.account_balance, in.peak_balance,    in.max_drawdown,
            in.total_profit,    in.total_deposited, in.total_withdrawn};
        for (size_t i = 0; i < figures.size(); ++i) {
            const QString name = QString::fromLatin1(ACCOUNT_FIGURE_KEYS[i]);
            const double figure = figures[i];
            if (!until_failure("writing the symbol state (account figures)",
                               {[&] {
                                   if (!std::isfinite(figure))
                                       throw Error(QString::fromUtf8("%1 không phải là số hữu hạn (%2)")
                                                       .arg(name, ini::decimal_text(figure)));
                                   out.account.emplace_back(name, ini::decimal_text(figure));
                               }},
                               &out.account_failure))
                out.kept_account << name;
        }
        if (!in.stop_out_held_for.empty()) {
            json::Document held;
            const json::Value list = stop_out_hold_json(in.stop_out_held_for, held.GetAllocator());
            out.account.emplace_back(QString::fromLatin1(STOP_OUT_HOLD_KEY), json_text(list));
        }
    }
    if (in.has_active_chart) {
        struct Listed {
            const char* key;
            const json::Value* list;
            const char* member;
        };
        // Plain members rather than a structured binding: a lambda may not capture a binding
        // under every compiler the project builds with.
        for (const Listed& entry : {Listed{"indicators", in.indicators, "writing the symbol state (indicators)"},
                                    Listed{"objects", in.objects, "writing the symbol state (objects)"}}) {
            if (entry.list && !until_failure(entry.member, {[&] {
                    bt.emplace_back(QString::fromLatin1(entry.key), json_text(*entry.list));
                }}))
                out.kept_backtest << QString::fromLatin1(entry.key);
        }
    }
    // A session list that cannot be encoded leaves the section as the file had it.
    if (in.sessions && in.sessions->IsArray() && (!in.sessions->Empty() || in.write_empty_sessions))
        out.kept_sessions = !until_failure("writing the symbol state (sessions)", {[&] {
            out.sessions.emplace_back(QStringLiteral("sessions"), json_text(*in.sessions));
        }});
    std::erase_if(bt, [](const auto& entry) { return entry.second.isEmpty(); });
    return out;
}

bool write_symbol_state_file(const QString& path, const SymbolStateSections& sections, unsigned long long order) {
    create_folder(QFileInfo(path).absolutePath());
    ini::IniFile file(ini::Dialect::symbol_state());
    QStringList rejected;
    if (QFileInfo::exists(path)) {
        ini::ReadResult read = ini::read_ini_file(path, ini::Dialect::symbol_state());
        std::optional<QString> why = take_rejected_state_file(path);
        if (!read.ok()) why = read.error;
        if (why) keep_rejected_file(path, *why, QStringLiteral("a new one is written"));
        file = std::move(read.document);
        // What the reader rejected is in the copy kept aside; written back, it would have the file
        // set aside again at every start. A section rewritten below keeps its place, without
        // anything kept from its damaged lines.
        rejected = take_rejected_sections(path);
        for (const QString& name : rejected) file.clear_section(name);
    }
    const auto replace = [&](const char* name, const SectionEntries& entries) {
        if (entries.empty()) return;
        const QString s = section(name);
        if (file.has_section(s))
            file.clear_section(s);
        else
            file.add_section(s);
        for (const auto& [key, value] : entries) file.set(s, key, value);
    };
    replace(SECTION_SYMBOL_BACKTEST, with_kept(file, section(SECTION_SYMBOL_BACKTEST), sections.backtest,
                                               sections.kept_backtest, BACKTEST_KEY_ORDER));
    replace(SECTION_SYMBOL_ACCOUNT, with_kept(file, section(SECTION_SYMBOL_ACCOUNT), sections.account,
                                              sections.kept_account, ACCOUNT_KEY_ORDER));
    replace(SECTION_SYMBOL_SESSIONS, sections.sessions);
    for (const QString& name : rejected)
        if (file.items(name).empty()) file.remove_section(name);
    bool written = false;
    try {
        AtomicWriteOptions options;
        options.order = order;
        written = replace_file_atomically(path, ini::write_ini(file), options);
    } catch (...) {
        // The file on disk still holds them: the next save leaves them out.
        note_rejected_sections(path, rejected);
        throw;
    }
    // Overtaken: the later write may have read the file before this one took them.
    if (!written) note_rejected_sections(path, rejected);
    return written;
}

json::Value symbol_state_parse_times(const json::Value& value, double offset, json::Allocator& a) {
    return parse_record_times(value, offset, RECORD_TIME_RULES, a);
}

json::Value symbol_state_session_times(const json::Value& value, json::Allocator& a) {
    if (value.IsObject()) {
        json::Value out(rapidjson::kObjectType);
        for (const auto& m : value.GetObject()) {
            const std::string_view key(m.name.GetString(), m.name.GetStringLength());
            if ((key == "start" || key == "end") && m.value.IsString()) {
                if (const auto parsed = try_parse_iso8601(json::to_qstring(m.value))) {
                    std::string text = parsed->wall.isoformat();
                    if (parsed->utc_offset_seconds) {
                        const int s = *parsed->utc_offset_seconds;
                        const int mins = std::abs(s) / 60;
                        text += QStringLiteral("%1%2:%3")
                                    .arg(s < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                                    .arg(mins / 60, 2, 10, QLatin1Char('0'))
                                    .arg(mins % 60, 2, 10, QLatin1Char('0'))
                                    .toStdString();
                    }
                    out.AddMember(json::Value(m.name, a), json::make_string(text, a), a);
                    continue;
                }
            }
            out.AddMember(json::Value(m.name, a), symbol_state_session_times(m.value, a), a);
        }
        return out;
    }
    if (value.IsArray()) {
        json::Value out(rapidjson::kArrayType);
        for (const json::Value& item : value.GetArray()) out.PushBack(symbol_state_session_times(item, a), a);
        return out;
    }
    return json::Value(value, a);
}

bool record_damaged(const json::Value& record, std::initializer_list<std::string_view> keys) {
    for (std::string_view key : keys)
        if (const json::Value* v = json::find(record, key); v && v->IsNull()) return true;
    return false;
}

bool holds_saved_session(const ini::IniFile& file) {
    return file.has_section(section(SECTION_SYMBOL_BACKTEST)) || file.sections().isEmpty();
}

SymbolStateRead read_symbol_state_file(const QString& path, bool full_load, bool safe_validate, double offset) {
    SymbolStateRead out;
    out.positions.SetArray();
    out.trade_history.SetArray();
    if (!QFileInfo::exists(path)) return out;
    out.exists = true;
    const ini::ReadResult read = ini::read_ini_file(path, ini::Dialect::symbol_state());
    if (!read.ok()) {
        note_rejected_state_file(path, *read.error);
        throw Error(QStringLiteral("%1: %2").arg(QFileInfo(path).fileName(), *read.error));
    }
    const ini::IniFile& file = read.document;
    const QString backtest = section(SECTION_SYMBOL_BACKTEST);
    const QString account = section(SECTION_SYMBOL_ACCOUNT);
    const QString sessions = section(SECTION_SYMBOL_SESSIONS);
    // What could not be read; the file is kept aside before the stand-ins the program goes on
    // with are written over what the trader had, and the damaged sections are not written back.
    Refusals refusals;
    const auto finish = [&] {
        out.refused = refusals.values;
        note_rejected_sections(path, refusals.sections);
        if (refusals.values.empty()) return;
        out.records_dropped = true;
        note_rejected_state_file(path, refused_values_reason(refusals.values));
    };
    for (const QString& name : file.sections())
        if (!reads_as_section_name(name)) refusals.reject_section(name);
    const auto read_sessions = [&] {
        try {
            json::Document parsed = parse_list(file.get(sessions, QStringLiteral("sessions"), QStringLiteral("[]")),
                                               entry_name(path, QStringLiteral("sessions")));
            json::Document converted;
            json::Value value = symbol_state_session_times(parsed, converted.GetAllocator());
            converted.CopyFrom(value, converted.GetAllocator());
            return std::optional<json::Document>(std::move(converted));
        } catch (...) {
            log_caught_failure("reading the symbol state (sessions)");
            refusals.add(QStringLiteral("sessions"), RefusedValue::Why::unreadable);
            refusals.sections << sessions;
            return std::optional<json::Document>();
        }
    };
    // A file that holds no section at all (empty, or blank lines only) lacks whatever a save
    // writes, as one cut after its header does.
    if (!holds_saved_session(file)) {
        // Nothing is restored from a file without its backtest state. A session list there that
        // cannot be read still has the file kept aside, as a read after the next save (which adds
        // the backtest state) would have it.
        if (file.has_section(sessions)) read_sessions();
        finish();
        return out;
    }
    out.has_backtest = true;
    const std::optional<QString> stored_mark = file.value(backtest, QStringLiteral("save_mark"));
    const StoredSaveMark mark = read_save_mark(stored_mark);
    if (mark.refused) refusals.values.push_back(*mark.refused);
    // The program never writes an empty value: an empty mark is what a cut inside its line left.
    if (stored_mark && stored_mark->trimmed().isEmpty())
        refusals.add(QStringLiteral("save_mark"), RefusedValue::Why::unreadable);
    // Every save with an account writes the open positions and the closed trades, after the mark
    // when it has one, and every save since the marks writes the account's figures after them. A
    // file cut at a line's end reads as INI all the same: one that lacks either list, or holds a
    // sound mark, lacks what the cut took of the rest too, and that did not come back. An older
    // file without the mark that holds both lists lacks the rest as it was saved; a file written
    // without an account says so.
    const bool lists_written = file.value(backtest, QString::fromLatin1(WITHOUT_ACCOUNT_KEY)) != QStringLiteral("true");
    const bool written_whole =
        lists_written && (mark.mark || !file.value(backtest, QStringLiteral("positions")) ||
                          !file.value(backtest, QStringLiteral("trade_history")));
    out.positions = restored_list(file, path, QStringLiteral("positions"), safe_validate, offset,
                                  &PositionRecord::refused_time, {"open_time", "close_time"}, refusals, lists_written);
    out.trade_history = restored_list(file, path, QStringLiteral("trade_history"), safe_validate, offset,
                                      &ClosedTradeRecord::refused_time, {"entry_time", "close_time"}, refusals,
                                      lists_written);
    try {
        if (const std::optional<QString> text = file.value(backtest, QStringLiteral("pending_orders"))) {
            json::Document orders = converted_records(*text, offset, entry_name(path, QStringLiteral("pending_orders")));
            if (orders.IsArray()) out.pending_orders = std::move(orders);
        }
    } catch (const std::exception& e) {
        // The positions and the history still come back.
        refusals.add(QStringLiteral("pending_orders"), RefusedValue::Why::unreadable);
        write_core_line(QStringLiteral("%1: the pending orders could not be read (%2); they are not restored and the "
                                       "file is kept aside")
                            .arg(QFileInfo(path).fileName(), QString::fromUtf8(e.what())));
    }
    if (full_load) {
        for (auto [key, target] : {std::pair{"indicators", &out.indicators}, std::pair{"objects", &out.objects}}) {
            try {
                if (const std::optional<QString> text = file.value(backtest, QString::fromLatin1(key)))
                    *target = parse_list(*text, entry_name(path, QString::fromLatin1(key)));
            } catch (...) {
                log_caught_failure(key == std::string_view("indicators") ? "reading the symbol state (indicators)"
                                                                         : "reading the symbol state (objects)");
                refusals.add(QString::fromLatin1(key), RefusedValue::Why::unreadable);
            }
        }
    }
    if (written_whole) {
        // Each key of the account's section the save writes, as far as the file holds none of it
        // (the hold, last, only while it lasts).
        for (size_t i = 0; i + 1 < ACCOUNT_KEY_ORDER.size(); ++i) {
            const QString key = QString::fromLatin1(ACCOUNT_KEY_ORDER[i].data(), qsizetype(ACCOUNT_KEY_ORDER[i].size()));
            if (!file.value(account, key)) refusals.add(key, RefusedValue::Why::absent);
        }
    }
    const auto absent = [&](const char* key) {
        return std::any_of(refusals.values.begin(), refusals.values.end(), [&](const RefusedValue& value) {
            return value.why == RefusedValue::Why::absent && value.where == QLatin1String(key);
        });
    };
    if (file.has_section(account)) {
        out.has_account = true;
        // An unreadable funding list ends the section. A figure that cannot be used is absent and
        // the ones after it are still read: whoever restores the figures stops at it unless the
        // other file's copy stands in for it, and names the missing one.
        const size_t refused_before = refusals.values.size();
        bool funding_read = true;
        try {
            if (const std::optional<QString> text = file.value(account, QStringLiteral("funding_history"))) {
                const json::Document stored = parse_list(*text, entry_name(path, QStringLiteral("funding_history")), true);
                // As the positions and the closed trades: the list of a record whose time reads as
                // no time is not restored.
                if (safe_validate && holds_refused_time(stored, &FundingRecord::refused_time)) {
                    refusals.add(QStringLiteral("funding_history"), RefusedValue::Why::unreadable_time);
                    out.funding_history = empty_array();
                } else {
                    out.funding_history = converted_records(stored, offset);
                }
            }
        } catch (...) {
            log_caught_failure("reading the symbol state (funding history)");
            refusals.add(QStringLiteral("funding_history"), RefusedValue::Why::unreadable);
            funding_read = false;
        }
        // In an older file a figure taken together with the balance reads 0 where it is missing;
        // one saved before the totals were kept here leaves them as they are.
        for (size_t i = 0; funding_read && i < ACCOUNT_FIGURE_KEYS.size(); ++i) {
            const char* key = ACCOUNT_FIGURE_KEYS[i];
            if (absent(key)) continue;
            const std::optional<double> missing = i < FIGURES_TAKEN_TOGETHER ? std::optional(0.0) : std::nullopt;
            out.*READ_FIGURES[i] = account_figure(file, QString::fromLatin1(key), refusals, missing);
        }
        if (const std::optional<QString> text = file.value(account, QString::fromLatin1(STOP_OUT_HOLD_KEY))) {
            std::optional<std::vector<QString>> parts;
            try {
                parts = stop_out_hold_parts(parse_list(*text, entry_name(path, QString::fromLatin1(STOP_OUT_HOLD_KEY))));
            } catch (...) {
                log_caught_failure("reading the symbol state (the stop-out's hold)");
            }
            if (parts)
                out.stop_out_held_for = std::move(*parts);
            else
                refusals.add(QString::fromLatin1(STOP_OUT_HOLD_KEY), RefusedValue::Why::unreadable);
        }
        if (refusals.values.size() > refused_before) refusals.sections << account;
    }
    if (file.has_section(sessions)) out.sessions = read_sessions();
    for (const RefusedValue& value : refusals.values) {
        if (value.why != RefusedValue::Why::unreadable_time) continue;
        write_core_line(QStringLiteral("%1: a record with an unreadable time; its list is not restored and the file "
                                       "is kept aside")
                            .arg(QFileInfo(path).fileName()));
        break;
    }
    finish();
    return out;
}

std::optional<double> SymbolStateRead::figure(size_t index) const { return this->*READ_FIGURES.at(index); }

}  // namespace tessaro
