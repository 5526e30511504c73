/*
 * Converts through the shared variant helpers.
 */
#include "datasets/dataset_variant.h"

#include "support/variant_json.h"

namespace tessaro {

QVariant json_to_variant(const json::Value& v) { return variant_from_json(v); }

json::Document variant_to_json(const QVariant& value) {
    json::Document doc;
    json::Value converted = variant_to_json_value(value, doc.GetAllocator());
    // The value was built with `doc`'s allocator, so swapping it in keeps both together.
    static_cast<json::Value&>(doc).Swap(converted);
    return doc;
}

}  // namespace tessaro
