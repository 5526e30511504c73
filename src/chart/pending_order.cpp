#include "chart/pending_order.h"

#include "platform/base/core_log.h"
#include "platform/base/error.h"
#include "platform/base/number_format.h"
#include "support/time_utils.h"

#include <atomic>
#include <cmath>
#include <functional>
#include <string_view>
#include <variant>

namespace tessaro {

namespace {

using json::Allocator;
using json::Value;

using Member = std::variant<AddedKey<QString> PendingOrder::*, AddedKey<double> PendingOrder::*,
                            AddedKey<bool> PendingOrder::*, AddedKey<DateTime> PendingOrder::*>;

struct Field {
    const char* key;
    Member member;
};

#define TESSARO_PENDING_FIELD(name) Field{#name, &PendingOrder::name}
const Field FIELDS[] = {
    TESSARO_PENDING_FIELD(type),        TESSARO_PENDING_FIELD(price),
    TESSARO_PENDING_FIELD(stop_price),  TESSARO_PENDING_FIELD(limit_price),
    TESSARO_PENDING_FIELD(lot_size),    TESSARO_PENDING_FIELD(stop_loss),
    TESSARO_PENDING_FIELD(take_profit), TESSARO_PENDING_FIELD(trailing_sl_enabled),
    TESSARO_PENDING_FIELD(trailing_distance), TESSARO_PENDING_FIELD(time),
    TESSARO_PENDING_FIELD(status),      TESSARO_PENDING_FIELD(note),
    TESSARO_PENDING_FIELD(oco_id),      TESSARO_PENDING_FIELD(oco_partner),
};
#undef TESSARO_PENDING_FIELD

std::string_view text_of(const Value& v) { return {v.GetString(), v.GetStringLength()}; }

void read(const Value& v, AddedKey<QString>& out) {
    if (v.IsString()) out = json::to_qstring(v);
    else out = std::nullopt;
}
void read(const Value& v, AddedKey<double>& out) {
    double number = 0.0;
    if (v.IsNumber()) out = v.GetDouble();
    else if (v.IsString() && parse_float_strict(text_of(v), number)) out = number;
    else out = std::nullopt;
}
void read(const Value& v, AddedKey<bool>& out) {
    if (v.IsBool()) out = v.GetBool();
    else out = std::nullopt;
}
void read(const Value& v, AddedKey<DateTime>& out) {
    out = std::nullopt;
    if (!v.IsString()) return;
    try {
        if (const std::optional<DateTime> t = TimeUtils::normalize_time(json::to_qstring(v))) out = *t;
    } catch (const std::exception&) {
        // A time that cannot be read stays null.
        log_caught_failure("reading a pending order's time");
    }
}

Value write(const AddedKey<QString>& v, Allocator& a) { return v ? json::make_string(*v, a) : Value(); }
Value write(const AddedKey<double>& v, Allocator&) { return v ? Value(*v) : Value(); }
Value write(const AddedKey<bool>& v, Allocator&) { return v ? Value(*v) : Value(); }
Value write(const AddedKey<DateTime>& v, Allocator& a) { return v ? json::make_string(v->isoformat('T'), a) : Value(); }

json::WriteOptions extra_options() {
    json::WriteOptions options;
    options.allow_nan_inf = true;
    return options;
}

}  // namespace

uint64_t PendingOrder::next_identity() {
    static std::atomic<uint64_t> counter{0};
    return ++counter;
}

std::vector<std::string> PendingOrder::keys() const {
    std::vector<std::string> out;
    for (const Field& field : FIELDS)
        std::visit([&](auto member) {
            if ((this->*member).present()) out.emplace_back(field.key);
        }, field.member);
    for (const auto& [key, text] : extra) out.push_back(key);
    return out;
}

PendingOrder PendingOrder::from_json(const Value& object) {
    PendingOrder order;
    if (!object.IsObject()) return order;
    for (auto it = object.MemberBegin(); it != object.MemberEnd(); ++it) {
        const std::string_view key = text_of(it->name);
        bool known = false;
        for (const Field& field : FIELDS) {
            if (key != field.key) continue;
            std::visit([&](auto member) { read(it->value, order.*member); }, field.member);
            known = true;
            break;
        }
        if (!known) order.extra.insert_or_assign(std::string(key), json::write(it->value, extra_options()));
    }
    return order;
}

Value PendingOrder::to_json(Allocator& allocator) const {
    Value object(rapidjson::kObjectType);
    for (const Field& field : FIELDS)
        std::visit([&](auto member) {
            const auto& value = this->*member;
            if (value.present()) object.AddMember(rapidjson::StringRef(field.key), write(value, allocator), allocator);
        }, field.member);
    for (const auto& [key, text] : extra) {
        const json::Document doc = json::parse(text, {.allow_bom = false, .allow_nan_inf = true});
        object.AddMember(json::make_string(key, allocator), Value(doc, allocator), allocator);
    }
    return object;
}

namespace pending {

double to_number(const QVariant& value) {
    const int type = value.typeId();
    if (type == QMetaType::Double || type == QMetaType::Float || type == QMetaType::Int ||
        type == QMetaType::LongLong || type == QMetaType::UInt || type == QMetaType::ULongLong)
        return value.toDouble();
    const QString text = value.toString();
    double number = 0.0;
    // Non-finite words are no prices or lots.
    if (type == QMetaType::QString && !text.contains(QLatin1Char(',')) &&
        parse_float_strict(text.toStdString(), number) && std::isfinite(number))
        return number;
    throw Error(QStringLiteral("Giá trị không phải là số hợp lệ: ") + text);
}

std::optional<double> optional_price(const QVariant& value) {
    if (!value.isValid() || value.isNull()) return std::nullopt;
    if (value.typeId() == QMetaType::QString) {
        if (value.toString().isEmpty()) return std::nullopt;
        return to_number(value);
    }
    const double number = to_number(value);
    if (number == 0) return std::nullopt;
    return number;
}

double trailing_value(bool enabled, const QVariant& distance) { return enabled ? to_number(distance) : 0.0; }

std::optional<double> line_price(const PendingOrder& order) {
    if (order.price && *order.price != 0) return *order.price;
    if (order.stop_price && *order.stop_price != 0) return *order.stop_price;
    return order.limit_price.value();
}

std::optional<LineKey> line_key(const PendingOrder& order) {
    const std::optional<double> price = line_price(order);
    if (!order.type.present()) throw Error(QStringLiteral("'type'"));
    if (!price) return std::nullopt;
    return LineKey{*price, order.type.value_or(QString()), order.time ? order.time->micros() : 0};
}

QColor line_color(const QString& type) {
    static const std::pair<const char*, QColor> COLOURS[] = {
        {BUY_LIMIT, QColor(0, 0, 255)},          {SELL_LIMIT, QColor(128, 0, 128)},
        {BUY_STOP, QColor(0, 128, 0)},           {SELL_STOP, QColor(255, 0, 0)},
        {BUY_STOP_LIMIT, QColor(0, 183, 235)},   {SELL_STOP_LIMIT, QColor(255, 69, 0)},
        {"trailing_stop_buy", QColor(0, 206, 209)}, {"trailing_stop_sell", QColor(199, 21, 133)},
    };
    for (const auto& [key, colour] : COLOURS)
        if (type == QLatin1String(key)) return colour;
    return QColor(128, 128, 128);
}

bool line_dashed(const PendingOrder& order) {
    return order.type.value_or(QString()).contains(QLatin1String("stop_limit")) && order.stop_price &&
           line_price(order) == order.stop_price.value();
}

QString type_name(const QString& type) {
    QStringList words = type.split(QLatin1Char('_'));
    for (QString& word : words)
        if (!word.isEmpty()) word = word.left(1).toUpper() + word.mid(1).toLower();
    return words.join(QLatin1Char(' '));
}

QString line_label(const PendingOrder& order, const QString& lot_text) {
    QString text = type_name(order.type.value_or(QString())) + QStringLiteral(" (") + lot_text + QLatin1Char(')');
    if (order.oco_id && !order.oco_id->isEmpty()) text += QStringLiteral(" OCO");
    return text;
}

QString plain_lot_text(double lot) { return QString::fromStdString(format_float_repr(lot)); }

}  // namespace pending

}  // namespace tessaro
