#pragma once
// Stacking side tags that would cover each other: the price axis' tags and the equity chart's
// level tags share it.

#include <optional>
#include <vector>

namespace tessaro {

// One tag: the height of its line (the centre it asks for) and its own height.
struct TagSlot {
    double wanted_centre = 0.0;
    double height = 0.0;
};

// The band the tags must stay in, from `top` to `bottom`.
struct TagBand {
    double top = 0.0;
    double bottom = 0.0;
};

// The centre of each tag, in the order given. Tags that would touch form a column in the order of
// their wanted centres with `gap` between them, centred where they ask on average, so that each
// stands as near its line as the others let it and keeps its place in the order; a tag with none
// near keeps its wanted centre. With a band, every column is moved into it (a column taller than
// the band starts at its top).
std::vector<double> spread_tag_centres(const std::vector<TagSlot>& tags, double gap,
                                       std::optional<TagBand> band = std::nullopt);

}  // namespace tessaro
