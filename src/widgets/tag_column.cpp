#include "widgets/tag_column.h"

#include <algorithm>
#include <numeric>

namespace tessaro {

std::vector<double> spread_tag_centres(const std::vector<TagSlot>& tags, double gap, std::optional<TagBand> band) {
    std::vector<double> centres(tags.size());
    std::vector<size_t> order(tags.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return tags[a].wanted_centre < tags[b].wanted_centre; });
    struct Column {
        size_t first, count;
        double height;          // of its tags and the gaps between them
        double sum_wanted_top;  // what each tag asks of the column's top, summed
        std::optional<TagBand> band;
        double top() const {
            const double wanted = sum_wanted_top / double(count);
            if (!band) return wanted;
            return std::max(band->top, std::min(wanted, band->bottom - height));
        }
    };
    std::vector<Column> columns;
    for (size_t k = 0; k < order.size(); ++k) {
        const TagSlot& tag = tags[order[k]];
        Column next{k, 1, tag.height, tag.wanted_centre - tag.height / 2, band};
        while (!columns.empty() && columns.back().top() + columns.back().height + gap > next.top()) {
            Column& above = columns.back();
            // Below the column above, each of the next column's tags asks for a top that much higher.
            next.sum_wanted_top += above.sum_wanted_top - double(next.count) * (above.height + gap);
            next.height += above.height + gap;
            next.count += above.count;
            next.first = above.first;
            columns.pop_back();
        }
        columns.push_back(next);
    }
    for (const Column& column : columns) {
        double top = column.top();
        for (size_t k = column.first; k < column.first + column.count; ++k) {
            const TagSlot& tag = tags[order[k]];
            // A tag alone and inside the band keeps the exact centre it asked for.
            centres[order[k]] = column.count == 1 && top == tag.wanted_centre - tag.height / 2 ? tag.wanted_centre
                                                                                              : top + tag.height / 2;
            top += tag.height + gap;
        }
    }
    return centres;
}

}  // namespace tessaro
