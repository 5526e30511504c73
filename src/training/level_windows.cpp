/*
 * Keeps the record of when level training was on and decides from it which closed trades count.
 * load_level_windows turns the stored JSON into text-form windows and brings the last one into
 * line with the training flag; level_windows_json writes them back. For testing trades,
 * ParsedLevelWindows converts the same windows to times once, and level_trade_in_active_window
 * queries it per trade after checking the trade's own tags and times.
 */
#include "training/level_windows.h"

#include "platform/base/core_log.h"
#include "platform/base/error.h"
#include "platform/base/number_format.h"
#include "support/json.h"
#include "support/time_utils.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace tessaro {
namespace {

// A JSON value as the time normaliser reads it; fails for a value it cannot read.
std::optional<DateTime> json_time(const json::Value* v) {
    if (!v || v->IsNull()) return std::nullopt;
    if (v->IsString()) return TimeUtils::normalize_time(json::to_qstring(*v));
    // Integers are tested before general numbers because IsNumber is true for them too, and they
    // would otherwise pass through a double.
    if (v->IsInt64()) return TimeUtils::normalize_time(static_cast<long long>(v->GetInt64()));
    if (v->IsNumber()) return TimeUtils::normalize_time(v->GetDouble());
    return TimeUtils::normalize_time(UnsupportedValue{v->IsBool() ? QStringLiteral("bool")
                                                      : v->IsArray() ? QStringLiteral("list")
                                                                     : QStringLiteral("dict")});
}

// "Present and not empty": null, "", false, 0 and empty containers count as no end.
bool has_end(const json::Value* v) {
    if (!v || v->IsNull()) return false;
    if (v->IsString()) return v->GetStringLength() > 0;
    if (v->IsBool()) return v->GetBool();
    if (v->IsNumber()) return v->GetDouble() != 0.0;
    if (v->IsArray()) return !v->Empty();
    if (v->IsObject()) return v->MemberCount() > 0;
    return true;
}

// Turns a failure into an absent value, so that one bad window does not stop the
// ParsedLevelWindows constructor.
std::optional<DateTime> read_window_time(const QString& text) {
    try {
        return TimeUtils::normalize_time(text);
    } catch (const std::exception&) {
        log_caught_failure("read_window_time");
        return std::nullopt;
    }
}

}  // namespace

QString level_window_time(DateTime t) { return t.to_qstring('T'); }

// Reads what it can, then reconciles. Each element has its own try block, so a failure costs only
// that element, while a failure in parsing the whole text is counted once in unreadable.
LoadedLevelWindows load_level_windows(const QString& stored, bool level_based_training, DateTime now) {
    LoadedLevelWindows out;
    if (!stored.isEmpty()) {
        try {
            const std::string utf8 = stored.toStdString();
            const json::Document doc = json::parse(utf8);
            if (doc.IsArray()) {
                for (const json::Value& element : doc.GetArray()) {
                    if (!element.IsObject()) {
                        ++out.unreadable;
                        continue;
                    }
                    try {
                        const std::optional<DateTime> start = json_time(json::find(element, "start"));
                        const json::Value* end_value = json::find(element, "end");
                        // An end that counts as empty leaves the window open instead of being sent
                        // to the time reader.
                        const std::optional<DateTime> end = has_end(end_value) ? json_time(end_value) : std::nullopt;
                        // A missing start and an end before the start are dropped without raising
                        // unreadable.
                        if (!start) continue;
                        if (end && *end < *start) continue;
                        out.windows.push_back({level_window_time(*start),
                                               end ? std::optional<QString>(level_window_time(*end)) : std::nullopt});
                    } catch (const std::exception&) {
                        log_caught_failure("reading a level window");
                        ++out.unreadable;
                    }
                }
            }
        } catch (const std::exception&) {
            log_caught_failure("reading the level windows");
            ++out.unreadable;
        }
    }
    // Only the last window is compared with the flag. If it is open and training is off, it is
    // closed at now; if it is closed and training is on, a new open window starts at now. When the
    // two already agree, nothing changes.
    std::vector<LevelActiveWindow>& w = out.windows;
    const QString now_text = level_window_time(now);
    if (w.empty()) {
        if (level_based_training) w.push_back({now_text, std::nullopt});
    } else if (!w.back().end && !level_based_training) {
        w.back().end = now_text;
    } else if (w.back().end && level_based_training) {
        w.push_back({now_text, std::nullopt});
    }
    return out;
}

QString level_windows_json(const std::vector<LevelActiveWindow>& windows) {
    json::Document doc;
    doc.SetArray();
    json::Allocator& a = doc.GetAllocator();
    for (const LevelActiveWindow& w : windows) {
        json::Value item(rapidjson::kObjectType);
        item.AddMember("start", json::make_string(w.start, a), a);
        if (w.end)
            item.AddMember("end", json::make_string(*w.end, a), a);
        else
            item.AddMember("end", json::Value(), a);
        doc.PushBack(item, a);
    }
    return QString::fromStdString(json::write(doc, json::spaced_one_line(false)));
}

double level_balance_origin_from(const QString& stored, double balance) {
    double value = 0.0;
    const std::string text = stored.trimmed().toStdString();
    if (text.empty() || !parse_float_strict(text, value)) value = 0.0;
    // Zero is the common mark for text that is empty or unreadable, so all bad cases meet here.
    // For "abc" and a balance of 500 the result is 500; for "-5" and a balance of 0 it is 0.01.
    // The result is therefore always positive.
    if (!std::isfinite(value) || value <= 0.0) return std::max(0.01, std::isfinite(balance) ? balance : 0.0);
    return value;
}

ParsedLevelWindows::ParsedLevelWindows(const std::vector<LevelActiveWindow>& windows) {
    std::vector<std::pair<DateTime, std::optional<DateTime>>> spans;  // end absent: open
    spans.reserve(windows.size());
    for (const LevelActiveWindow& w : windows) {
        if (w.start.isEmpty()) continue;
        const std::optional<DateTime> start = read_window_time(w.start);
        if (!start) continue;
        if (w.end && !w.end->isEmpty()) {
            const std::optional<DateTime> end = read_window_time(*w.end);
            // A window with an unreadable end is left out, since treating it as open would let it
            // cover everything after its start.
            if (!end) continue;
            spans.emplace_back(*start, end);
        } else {
            spans.emplace_back(*start, std::nullopt);
        }
    }
    // The running values below depend on this order, and contains needs sorted starts for its
    // binary search.
    std::stable_sort(spans.begin(), spans.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    bool open = false;
    std::optional<DateTime> latest;
    // Each entry summarises all spans up to that point. For 9-10, 11-open and 12-13, the open
    // flags become false, true, true and the latest ends 10, 10, 13.
    for (const auto& [start, end] : spans) {
        if (end)
            latest = latest ? std::max(*latest, *end) : *end;
        else
            open = true;
        _starts.push_back(start);
        _any_open.push_back(open);
        _latest_end.push_back(latest);
    }
}

// The summary at k - 1 suffices because every span up to there starts at or before the opening, so
// the one with the latest end holds the trade if any closed span does. The function does not
// compare opened with closed; level_trade_in_active_window does that first.
bool ParsedLevelWindows::contains(DateTime opened, DateTime closed, DateTime now) const {
    // The spans that start at or before the opening; one of them must reach the close.
    const size_t k = size_t(std::upper_bound(_starts.begin(), _starts.end(), opened) - _starts.begin());
    if (k == 0) return false;
    if (_any_open[k - 1] && closed <= now) return true;
    return _latest_end[k - 1] && closed <= *_latest_end[k - 1];
}

bool level_trade_in_active_window(const ClosedTradeRecord& trade, const ParsedLevelWindows& windows, DateTime now) {
    // An explicit tag settles the question in either direction; the practice mode is consulted
    // only when there is none. A trade without a mode then fails both comparisons.
    if (trade.level_active_at_entry) {
        if (!*trade.level_active_at_entry) return false;
    } else {
        const QString mode = trade.practice_mode.value_or(QString());
        if (mode != QLatin1String("level") && mode != QLatin1String("challenge")) return false;
    }
    if (!trade.real_open_time || !trade.real_close_time) return false;
    if (*trade.real_close_time < *trade.real_open_time) return false;
    return windows.contains(*trade.real_open_time, *trade.real_close_time, now);
}

}  // namespace tessaro
