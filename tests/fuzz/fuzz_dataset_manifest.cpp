// libFuzzer target of the reading of a dataset manifest's file items: any bytes that parse as
// JSON are read as a symbol entry; every item's bounds, range test, sort text and part-name
// check must either answer or fail with tessaro::Error, never crash.
#include "datasets/dataset_dates.h"
#include "datasets/dataset_names.h"
#include "platform/base/error.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tessaro;
    json::Document doc;
    try {
        doc = json::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const Error&) {
        return 0;
    }
    const json::Value* files = doc.IsObject() ? json::find(doc, "files") : nullptr;
    if (!files || !files->IsArray()) return 0;
    const auto from = _tessaro_parse_date_value(QStringLiteral("2024-01-01"));
    for (const json::Value& item : files->GetArray()) {
        try {
            (void)_tessaro_file_bounds(item);
            (void)_tessaro_file_in_range(item, from, std::nullopt);
        } catch (const Error&) {
        }
        if (const json::Value* file = item.IsObject() ? json::find(item, "file") : nullptr)
            (void)is_valid_part_name(part_name_of(json_text_of(*file)));
    }
    (void)clean_dataset_catalogue(doc);
    return 0;
}
