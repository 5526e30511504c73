// The chart's saved drawing list: each drawing as a plain record with its anchors as times, so
// that it lands on the same candles after a timeframe change, a reload or a restart. A record
// that cannot be rebuilt is never lost: it is kept as read and written back by the next save.

#include "drawing/chart_drawing_manager.h"

#include "platform/base/core_log.h"
#include "platform/base/error.h"
#include "support/datetime_parser.h"
#include "support/time_utils.h"

#include <QUuid>

#include <cmath>
#include <cstdio>

namespace tessaro::drawing {

namespace {

// Properties under this prefix are skipped as plain members of a record; those named in
// POSITION_STATE_KEYS are written again inside "position_state", for position tools only.
const QString POSITION_PREFIX = QStringLiteral("_position_");

// Keys that hold chart items, bar positions or flags a load rebuilds; never written.
const QStringList& runtime_only_keys() {
    static const QStringList keys = {
        "artist",          "fill_item",        "top_line",         "bottom_line",
        "info_text",       "sub_artists",      "fill_zone_items",  "handle_artists",
        "movable",         "relative_coords",  "position_handles", "tp_fill",
        "sl_fill",         "tp_progress_fill", "sl_progress_fill", "progress_price_edge",
        "progress_terminal_marker", "tp_line", "sl_line",          "tp_label",
        "entry_label",     "sl_label"};
    return keys;
}

// The keys add_object is told about itself, or which the load restores after creating.
bool is_restored_key(const std::string& key) {
    // These keys are held back from the options given to add_object. Type, coords, color and
    // selected_levels travel as its own arguments; the rest are put on the finished drawing.
    // "object_id" is not among them, so it goes along as an ordinary property as well as serving
    // as the fallback id.
    return key == "type" || key == "coords" || key == "color" || key == "selected_levels" || key == "id" ||
           key == "name" || key == "visible" || key == "locked" || key == "position_state";
}

// The live keys of a position tool's progress and the saved names of its state record.
struct StateKey {
    // Must point to text that lives as long as the program, since the record refers to it without
    // copying.
    const char* saved;
    const char* live;
};
// The save walks this table, but the load names its keys one by one, so a new entry also needs a
// line in _add_saved_records.
constexpr StateKey POSITION_STATE_KEYS[] = {
    {"entry_hit_time", "_position_entry_hit_time"}, {"entry_hit_price", "_position_entry_hit_price"},
    {"hit_side", "_position_hit_side"},             {"hit_time", "_position_hit_time"},
    {"hit_price", "_position_hit_price"},           {"scan_end_time", "_position_scan_end_time"},
};

void report(const QString& what) { std::fprintf(stderr, "[Tessaro drawings] %s\n", what.toUtf8().constData()); }

// A missing time becomes null, which anchor_time reads back as no time.
json::Value time_value(const std::optional<DateTime>& time, json::Allocator& a) {
    if (!time) return json::Value(rapidjson::kNullType);
    return json::make_string(QString::fromStdString(time->isoformat()), a);
}

// JSON has no number for NaN or infinity, so such a price throws; get_serializable_objects then
// leaves out this one drawing and reports it.
json::Value price_value(const std::optional<double>& price) {
    if (!price) return json::Value(rapidjson::kNullType);
    if (!std::isfinite(*price)) throw Error("Giá của điểm neo không phải là số hữu hạn");
    return json::Value(*price);
}

// The record's memory comes from the caller's allocator, so it must not outlive that allocator.
json::Value record_of_drawing(const DrawingObject& obj, json::Allocator& a) {
    json::Value out(rapidjson::kObjectType);
    if (obj.type) out.AddMember("type", json::make_string(*obj.type, a), a);
    json::Value coords(rapidjson::kArrayType);
    for (const DrawingPoint& point : obj.coords) {
        json::Value pair(rapidjson::kArrayType);
        pair.PushBack(time_value(point.time, a), a);
        pair.PushBack(price_value(point.price), a);
        // RapidJSON moves the value on PushBack and AddMember and leaves the source null, which is
        // why a fresh pair is made for each point.
        coords.PushBack(pair, a);
    }
    out.AddMember("coords", coords, a);
    for (const auto& [key, value] : obj.properties.entries()) {
        // For example "_position_hit_side" is skipped here and comes out below as "hit_side" in
        // the state record.
        if (key.startsWith(POSITION_PREFIX) || runtime_only_keys().contains(key)) continue;
        out.AddMember(json::make_string(key, a), to_json_value(value, a), a);
    }
    if (obj.id) out.AddMember("id", json::make_string(*obj.id, a), a);
    if (obj.name) out.AddMember("name", json::make_string(*obj.name, a), a);
    if (obj.visible) out.AddMember("visible", json::Value(*obj.visible), a);
    if (obj.locked) out.AddMember("locked", json::Value(*obj.locked), a);
    // All the table's keys are written, whether or not the tool has been hit; the load decides
    // which of them count.
    if (is_position_type(obj.type_or(QString()))) {
        json::Value state(rapidjson::kObjectType);
        for (const StateKey& key : POSITION_STATE_KEYS)
            state.AddMember(rapidjson::StringRef(key.saved),
                            to_json_value(obj.properties.value(QString::fromLatin1(key.live)), a), a);
        out.AddMember("position_state", state, a);
    }
    return out;
}

// Python-like truth of a saved value.
bool truth(const json::Value& v) {
    // The type tests must come in this order: the last line asks for MemberCount, which RapidJSON
    // allows only on an object. Text counts by its length alone, so "0" and "false" are true,
    // while 0, "", [] and {} are false.
    if (v.IsNull()) return false;
    if (v.IsBool()) return v.GetBool();
    if (v.IsNumber()) return v.GetDouble() != 0.0;
    if (v.IsString()) return v.GetStringLength() > 0;
    if (v.IsArray()) return !v.Empty();
    return v.MemberCount() > 0;
}

// The text form of a saved id or name; none for a value that counts as missing.
std::optional<QString> text_form(const json::Value* v) {
    // An id or name of 0, false or "" counts as missing, so the caller falls back to another one.
    if (!v || !truth(*v)) return std::nullopt;
    if (v->IsString()) return json::to_qstring(*v);
    if (v->IsBool()) return v->GetBool() ? QStringLiteral("True") : QStringLiteral("False");
    // Whole numbers are taken before the general number case, so that a long id keeps all its
    // digits instead of passing through a double.
    if (v->IsInt64()) return QString::number(v->GetInt64());
    // 17 significant digits are enough to tell any two doubles apart.
    if (v->IsNumber()) return QString::number(v->GetDouble(), 'g', 17);
    return QString::fromStdString(json::write(*v));
}

DateTime shifted(DateTime time, double hours) {
    if (hours == 0.0) return time;
    // Hours become whole microseconds: 1.5 hours is 5400000000.
    const double micros = std::round(hours * 3600.0 * 1e6);
    const double moved = double(time.micros()) + micros;
    // The range is checked in double before the cast, because casting an out-of-range double to
    // int64_t is undefined. NaN would pass both comparisons, so isfinite has to catch it.
    if (!std::isfinite(micros) || moved < double(DateTime::min().micros()) || moved > double(DateTime::max().micros()))
        throw Error("Thời gian của hình vẽ ra ngoài phạm vi sau khi dời giờ");
    return time.add_micros(static_cast<int64_t>(micros));
}

// A saved anchor time: ISO text (no zone), or null.
std::optional<DateTime> anchor_time(const json::Value& v, double hours) {
    // Unlike state_time, this throws on a bad value, and one bad anchor makes the whole record be
    // kept as read. A time with an offset such as +02:00 is refused, not converted.
    if (v.IsNull()) return std::nullopt;
    if (!v.IsString()) throw Error("Thời gian của điểm neo không phải văn bản ISO 8601");
    const ParsedDateTime parsed = parse_iso8601(json::to_qstring(v));
    if (parsed.utc_offset_seconds) throw Error("Thời gian của điểm neo có múi giờ");
    return shifted(parsed.wall, hours);
}

// A position-state time; anything unreadable gives none.
std::optional<DateTime> state_time(const json::Value* v, double hours) {
    // Null and empty text mean that the event has not happened, so they give none without a log
    // entry.
    if (!v || v->IsNull() || (v->IsString() && v->GetStringLength() == 0)) return std::nullopt;
    try {
        std::optional<DateTime> t;
        // Text, whole numbers and fractions each reach normalize_time in their own type; a large
        // integer sent through double could be rounded.
        if (v->IsString())
            t = TimeUtils::normalize_time(TimeValue(json::to_qstring(*v)));
        else if (v->IsInt64())
            t = TimeUtils::normalize_time(TimeValue(static_cast<long long>(v->GetInt64())));
        else if (v->IsNumber())
            t = TimeUtils::normalize_time(TimeValue(v->GetDouble()));
        else
            return std::nullopt;
        if (t) t = shifted(*t, hours);
        return t;
    } catch (const std::exception&) {
        // A time that is unreadable, or out of range after the shift, costs only this one value;
        // the drawing itself still loads.
        log_caught_failure("reading a saved drawing's time");
        return std::nullopt;
    }
}

// Takes a number or text that holds one, so " 1.5 " gives 1.5. Anything else gives a QVariant
// holding a null pointer, which is a set value and not an invalid QVariant.
QVariant state_price(const json::Value* v) {
    if (v && v->IsNumber()) return v->GetDouble();
    if (v && v->IsString()) {
        bool ok = false;
        const double d = json::to_qstring(*v).trimmed().toDouble(&ok);
        if (ok) return d;
    }
    return QVariant::fromValue(nullptr);
}

}  // namespace

// The list is put together from the live drawings, then the list still waiting for bars, then the
// records that could not be rebuilt. A kept record therefore moves to the end of the list on the
// next save.
json::Value ChartDrawingManager::get_serializable_objects(json::Allocator& allocator) {
    json::Value list(rapidjson::kArrayType);
    for (const DrawingObjectPtr& obj : objects) {
        if (!obj) continue;
        // Has to run before the record is built, which writes id, name, visible and locked only
        // where they are set.
        ensure_object_metadata(obj);
        // Caught for each drawing, so that one that cannot be written does not stop the others
        // from being saved.
        try {
            list.PushBack(record_of_drawing(*obj, allocator), allocator);
        } catch (const std::exception& e) {
            report(QStringLiteral("drawing \"%1\" left out of the saved list: %2")
                       .arg(obj->name.value_or(QString()), QString::fromUtf8(e.what())));
        }
    }
    // The parsed document owns its memory and dies with this call, so the value is copied deeply
    // into the caller's allocator.
    const auto append_text = [&](const std::string& text) {
        json::Document doc = json::parse(text);
        json::Value copy(doc, allocator);
        list.PushBack(copy, allocator);
    };
    // These records have no drawings yet. Without this step, a save made before the bars arrive
    // would drop them. They go out with their times as read, since the offset is applied only when
    // a drawing is made.
    if (_pending_load) {
        const json::Document pending = json::parse(_pending_load->list_json);
        if (pending.IsArray())
            for (const json::Value& record : pending.GetArray()) list.PushBack(json::Value(record, allocator), allocator);
    }
    for (const std::string& text : _kept_records) append_text(text);
    return list;
}

// clear_all runs first in every case, also when the list then has to wait or is not an array.
void ChartDrawingManager::load_and_add_objects(const json::Value& obj_configs, double time_offset_hours) {
    clear_all();
    const frame::FramePtr bars = _host->plot_data();
    // Anchors are placed by turning their times into x positions, which needs bars. The waiting
    // list is held as JSON text, so it does not depend on the caller's document, and the offset is
    // stored beside it.
    if (!bars || bars->is_empty()) {
        // Nothing is lost while the chart has no bars: the list waits for them.
        if (obj_configs.IsArray() && !obj_configs.Empty())
            _pending_load = PendingLoad{json::write(obj_configs), time_offset_hours};
        return;
    }
    _add_saved_records(obj_configs, time_offset_hours);
    update_objects({});
}

// Handles each record on its own: it ends either as a drawing in `objects` or as text in
// _kept_records. Checks on the record's form throw before add_object is called, and a failure
// after that call is undone, so no half-restored drawing stays. Expects the chart to have bars.
void ChartDrawingManager::_add_saved_records(const json::Value& obj_configs, double hours) {
    if (!obj_configs.IsArray()) return;
    int index = -1;
    for (const json::Value& cfg : obj_configs.GetArray()) {
        // Counted before anything can skip the record, so the reported number is its zero-based
        // place in the list.
        ++index;
        // Stores the whole record, with members this code does not know, for
        // get_serializable_objects to write back.
        const auto keep = [&](const QString& why) {
            _kept_records.push_back(json::write(cfg));
            report(QStringLiteral("saved drawing %1 kept as read: %2").arg(index).arg(why));
        };
        // Serves twice: an unchanged count after add_object means nothing was made, and a failure
        // removes drawings until the count is back here.
        const std::size_t before = objects.size();
        try {
            if (!cfg.IsObject()) throw Error("Bản ghi hình vẽ không phải là một đối tượng");
            // Either key sends the record to the kept list, even when its other members could be
            // read.
            if (json::find(cfg, "obj_type") || json::find(cfg, "points"))
                throw Error("Bản ghi hình vẽ có khóa obj_type hoặc points");
            const json::Value* type_value = json::find(cfg, "type");
            const QString type = type_value && type_value->IsString() ? json::to_qstring(*type_value) : QString();

            // Every anchor is read, and the position state checked, before anything is created.
            std::vector<DrawingPoint> anchors;
            // An entry is a [time, price] pair or a bare price. ["2024-01-02T03:00:00", 1.25]
            // gives both halves, 1.25 only a price, and null an empty point. Missing or null
            // coords give no anchors.
            if (const json::Value* coords = json::find(cfg, "coords"); coords && !coords->IsNull()) {
                if (!coords->IsArray()) throw Error("Các điểm neo của hình vẽ không phải là một danh sách");
                for (const json::Value& entry : coords->GetArray()) {
                    DrawingPoint point;
                    // Points at the entry itself until a pair moves it to the second element, so
                    // both forms share the checks below.
                    const json::Value* price = &entry;
                    if (entry.IsArray()) {
                        if (entry.Size() != 2) throw Error("Điểm neo phải có đúng hai phần tử");
                        point.time = anchor_time(entry[0], hours);
                        price = &entry[1];
                    }
                    if (price->IsNumber())
                        point.price = price->GetDouble();
                    else if (!price->IsNull())
                        throw Error("Giá của điểm neo không phải là số");
                    anchors.push_back(point);
                }
            }
            // Null, false or an empty value counts as no state; text such as "open" or the number
            // 3 fails the record.
            const json::Value* state = json::find(cfg, "position_state");
            if (state && truth(*state) && !state->IsObject())
                throw Error("Trạng thái của công cụ vị thế không phải là một đối tượng");

            // A horizontal ray needs no time and a vertical line no price: the missing half is
            // only a stand-in while the item is made.
            const bool hray = type == QLatin1String("hray"), vline = type == QLatin1String("vline");
            std::vector<DrawingInputPoint> points;
            for (const DrawingPoint& p : anchors) {
                const std::optional<double> x = _time_to_x(p.time);
                const QVariant vx = x ? QVariant(*x) : (hray ? QVariant(0.0) : QVariant());
                const QVariant vy = p.price ? QVariant(*p.price) : (vline ? QVariant(0.0) : QVariant());
                points.emplace_back(QVariantList{vx, vy});
            }

            std::optional<QString> color;
            // A color of the wrong kind fails the record, while selected_levels of the wrong kind
            // are simply not passed on.
            if (const json::Value* c = json::find(cfg, "color"); c && !c->IsNull()) {
                if (!c->IsString()) throw Error("Màu của hình vẽ không phải là văn bản");
                color = json::to_qstring(*c);
            }
            std::optional<QVariantList> levels;
            if (const json::Value* l = json::find(cfg, "selected_levels"); l && l->IsArray())
                levels = from_json_value(*l).toList();
            // Members not handled by name become properties of the new drawing, so the tool's own
            // settings survive the round trip.
            PropertyRecord options;
            for (const auto& member : cfg.GetObject()) {
                const std::string key(member.name.GetString(), member.name.GetStringLength());
                if (!is_restored_key(key)) options.set(json::to_qstring(member.name), from_json_value(member.value));
            }

            add_object(type, points, color, levels, std::move(options));
            // add_object can return without making anything. There is nothing to undo then, so the
            // record is kept and the loop goes on.
            if (objects.size() == before) {
                keep(QStringLiteral("no drawing could be made of it"));
                continue;
            }
            // Relies on add_object appending the new drawing at the end of the list.
            const DrawingObjectPtr obj = objects.back();
            for (std::size_t i = 0; i < anchors.size() && i < obj->coords.size(); ++i) {
                if (hray && !anchors[i].time) obj->coords[i].time.reset();
                if (vline && !anchors[i].price) obj->coords[i].price.reset();
            }
            if (hray && !anchors.empty() && !anchors[0].time && !obj->relative_coords.empty())
                obj->relative_coords[0].x.reset();

            // The saved id wins, then "object_id", then a new UUID.
            std::optional<QString> id = text_form(json::find(cfg, "id"));
            if (!id) id = text_form(json::find(cfg, "object_id"));
            obj->id = id ? *id : QUuid::createUuid().toString(QUuid::WithoutBraces);
            // Trimmed before the test, so a name of spaces only gets the default name too.
            const QString name = text_form(json::find(cfg, "name")).value_or(QString()).trimmed();
            obj->name = name.isEmpty() ? default_object_name(obj) : name;
            const json::Value* visible = json::find(cfg, "visible");
            const json::Value* locked = json::find(cfg, "locked");
            // A missing key means visible and unlocked, but a null "visible" is false by truth()
            // and hides the drawing.
            obj->visible = visible ? truth(*visible) : true;
            obj->locked = locked ? truth(*locked) : false;

            // Both the made type and the saved state must fit. An entry price counts only with an
            // entry time, and the hit time and price only with a hit side: a state holding just
            // hit_price sets nothing.
            if (is_position_type(obj->type_or(QString())) && state && state->IsObject()) {
                const auto set_time = [&](const char* key, const std::optional<DateTime>& t) {
                    obj->properties.set(QString::fromLatin1(key), t ? QVariant::fromValue(*t) : QVariant::fromValue(nullptr));
                };
                const std::optional<DateTime> entry_time = state_time(json::find(*state, "entry_hit_time"), hours);
                const std::optional<DateTime> hit_time = state_time(json::find(*state, "hit_time"), hours);
                const std::optional<DateTime> scan_end = state_time(json::find(*state, "scan_end_time"), hours);
                if (entry_time) {
                    set_time("_position_entry_hit_time", entry_time);
                    obj->properties.set(QStringLiteral("_position_entry_hit_price"),
                                        state_price(json::find(*state, "entry_hit_price")));
                }
                // Compared exactly; any other text leaves the tool without a hit.
                const auto side = json::get_string(*state, "hit_side");
                if (side && (*side == "tp" || *side == "sl")) {
                    obj->properties.set(QStringLiteral("_position_hit_side"), QString::fromStdString(*side));
                    set_time("_position_hit_time", hit_time);
                    obj->properties.set(QStringLiteral("_position_hit_price"), state_price(json::find(*state, "hit_price")));
                }
                if (scan_end) set_time("_position_scan_end_time", scan_end);
            }
            // No refresh for each drawing, since load_and_add_objects updates them all once at the
            // end. Both flags were set above, so reading them here cannot fail.
            set_object_locked(obj, *obj->locked, /*refresh=*/false);
            if (!*obj->visible) _set_generic_object_visible(obj, false);
        } catch (const std::exception& e) {
            // A drawing made before the failure goes again, so the record stays whole as read.
            while (objects.size() > before) remove_object(objects.back());
            // Kept only after the drawing is removed; otherwise the next save would write it
            // twice, once from `objects` and once from the kept text.
            keep(QString::fromUtf8(e.what()));
        }
    }
}

}  // namespace tessaro::drawing
