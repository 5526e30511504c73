#pragma once
// JSON values as QVariant and back, for the stores that hold loose values in QVariant maps and
// lists (the dataset catalogue, saved indicator settings, drawing properties, training sessions).
// The options hold what these stores differ in; everything else is read and written one way.

#include "support/json.h"

#include <QString>
#include <QVariant>

#include <span>
#include <string_view>

namespace tessaro {

struct VariantReadOptions {
    // JSON null as a null pointer variant (which a property record tells from an absent key)
    // rather than an invalid QVariant.
    bool null_as_nullptr = false;
    // A JSON object as its one-line text instead of a QVariantMap.
    bool objects_as_text = false;
    // Texts of object members under these keys that read as a time become a DateTime.
    std::span<const std::string_view> time_keys = {};
};

struct VariantWriteOptions {
    bool maps = true;          // QVariantMap as an object; without, a map is a refused kind
    bool string_lists = false; // QStringList as an array
    bool unsigned_64 = false;  // qulonglong as a number
    bool times = false;        // DateTime and QDateTime as ISO text (an unreadable QDateTime as null)
    // A kind none of the above writes: written as its toString() text when empty, otherwise it
    // fails with tessaro::Error carrying this text, "%1" standing for the kind's name.
    QString refused_kind = {};
};

QVariant variant_from_json(const json::Value& value, const VariantReadOptions& options = {});

// An invalid or null variant is JSON null; bool, int, qlonglong and uint are numbers (whole),
// double and float numbers, QString a string and QVariantList an array.
json::Value variant_to_json_value(const QVariant& value, json::Allocator& allocator,
                                  const VariantWriteOptions& options = {});

}  // namespace tessaro
