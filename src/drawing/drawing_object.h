#pragma once
// One drawing of a chart as the drawing tools' items and dialogs see it: its identity, its items
// and its property keys (colour, note text and style, fills, position colours, Fibonacci levels).
// The manager's list, the items, the properties dialog and the selection share one record.

#include "support/datetime.h"
#include "support/json.h"

#include <QGraphicsObject>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tessaro::drawing {

class PositionToolHandle;

// Property values by key, in the order the keys were first written. Values are what a JSON
// object holds: null, booleans, numbers, texts and lists (QVariantList) of them.
class PropertyRecord {
public:
    using Entry = std::pair<QString, QVariant>;

    PropertyRecord() = default;
    PropertyRecord(std::initializer_list<Entry> entries);

    bool contains(const QString& key) const;
    // The stored value, or an invalid QVariant when the key is absent.
    QVariant value(const QString& key) const;
    QVariant value(const QString& key, const QVariant& fallback) const;
    // Replaces the value in place, or appends the key.
    void set(const QString& key, const QVariant& value);
    void remove(const QString& key);
    bool empty() const { return _entries.empty(); }
    std::size_t size() const { return _entries.size(); }
    QStringList keys() const;
    const std::vector<Entry>& entries() const { return _entries; }

    bool operator==(const PropertyRecord& other) const;

    // The JSON object text in key order; fails with tessaro::Error on a value JSON cannot hold.
    std::string to_json() const;
    // The record of a JSON object text; none for text that is not one JSON object.
    static std::optional<PropertyRecord> from_json(std::string_view text);

private:
    std::vector<Entry> _entries;
};

// One point of a drawing: the bar time and the price. A moved horizontal ray keeps no time and
// a moved vertical line no price.
struct DrawingPoint {
    std::optional<DateTime> time;
    std::optional<double> price;
    bool operator==(const DrawingPoint&) const = default;
};

// The same point on the current plot: the fractional bar position and the price.
struct RelativePoint {
    std::optional<double> x;
    std::optional<double> price;
    bool operator==(const RelativePoint&) const = default;
};

struct DrawingObject {
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<QString> type;
    std::optional<bool> visible;
    std::optional<bool> locked;
    std::optional<bool> movable;
    std::vector<DrawingPoint> coords;
    std::vector<RelativePoint> relative_coords;
    // The main graphics item (a note's NoteTextItem, an arrow's ArrowROI); null once it is gone.
    QPointer<QGraphicsObject> artist;
    // The handles of a long or short position tool by role; the plot's item tree owns them.
    std::vector<std::pair<QString, QPointer<PositionToolHandle>>> position_handles;
    // The property keys of the record's type (see ObjectDefaults).
    PropertyRecord properties;

    // ---- chart items of the drawing tools (the plot's item tree owns them) ----
    // A rectangle's fill and border curves; a triangle's fill.
    QPointer<QGraphicsObject> fill_item;
    QPointer<QGraphicsObject> top_line;
    QPointer<QGraphicsObject> bottom_line;
    // Groups of further items shown and hidden with the drawing (a Fibonacci level's curve and
    // text); an item may appear in more than one group.
    std::vector<std::vector<QPointer<QGraphicsObject>>> sub_artists;
    // A Fibonacci drawing's zone fills.
    std::vector<QPointer<QGraphicsObject>> fill_zone_items;
    // ---- items of a long or short position tool (also listed in sub_artists) ----
    QPointer<QGraphicsObject> tp_fill, sl_fill, tp_progress_fill, sl_progress_fill;
    QPointer<QGraphicsObject> progress_price_edge, progress_terminal_marker;
    QPointer<QGraphicsObject> tp_line, sl_line, tp_label, entry_label, sl_label;
    // ---- end of items of a long or short position tool ----

    QString type_or(const QString& fallback) const { return type.value_or(fallback); }
};

using DrawingObjectPtr = std::shared_ptr<DrawingObject>;

// "long_position" or "short_position".
inline bool is_position_type(const QString& type) {
    return type == QLatin1String("long_position") || type == QLatin1String("short_position");
}

// The nine colour names a drawing stores and their colours, in swatch order. Eight hex digits
// read as #AARRGGBB.
const std::vector<std::pair<QString, QString>>& color_map();
// The colour of a name; none for a name that is not one of the nine.
std::optional<QString> color_map_value(const QString& name);

// ---- saved form of property values ----
// A property value as JSON (a DateTime as its ISO text); fails with tessaro::Error on a value
// JSON cannot hold.
json::Value to_json_value(const QVariant& value, json::Allocator& allocator);
// A JSON value as a property value (null as a null QVariant, a nested object as its text).
QVariant from_json_value(const json::Value& value);
// ---- end of saved form of property values ----

}  // namespace tessaro::drawing

// Progress times of a position tool are kept among its properties.
Q_DECLARE_METATYPE(tessaro::DateTime)
