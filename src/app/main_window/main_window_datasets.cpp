// Server datasets on disk as the main window asks for them: the descriptor's place, the scan of
// the descriptors, the usage marks (under the runtime-state folder) and the local coverage. The
// datasets area does the work; this file hands it the window's folders.

#include "app/main_window.h"
#include "datasets/dataset_local.h"
#include "datasets/dataset_variant.h"

namespace tessaro {

QString VavororeZiz::_tessaro_descriptor_path(const QString& symbol) const {
    return dataset_descriptor_path(dataset_catalogue->data_root(), symbol);
}

std::map<QString, VavororeZiz::LocalDescriptor> VavororeZiz::_tessaro_local_descriptors() const {
    std::map<QString, LocalDescriptor> found;
    for (const LocalDatasetDescriptor& entry : local_dataset_descriptors(dataset_catalogue->data_root()))
        found[entry.symbol] = LocalDescriptor{entry.path, json_to_variant(*entry.meta).toMap()};
    return found;
}

bool VavororeZiz::_tessaro_is_used(const QString& symbol) const {
    return dataset_is_used(dataset_catalogue->data_root(), _runtime_state_root(), symbol);
}

std::pair<std::optional<DateTime>, std::optional<DateTime>> VavororeZiz::_tessaro_local_coverage(
    const QString& symbol, const QVariantMap& meta) const {
    const json::Document remote = variant_to_json(meta);
    const auto [start, end] = dataset_local_coverage(dataset_catalogue->data_root(), symbol, meta.isEmpty() ? nullptr : &remote);
    const auto wall = [](const OptDatasetTime& t) { return t ? std::optional<DateTime>(t->wall) : std::nullopt; };
    return {wall(start), wall(end)};
}

void VavororeZiz::_mark_tessaro_dataset_used(const QString& file_path) {
    mark_dataset_used(_runtime_state_root(), file_path);
}

}  // namespace tessaro
