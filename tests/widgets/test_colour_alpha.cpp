// The two percentage rules of colour_alpha.h, held to the results their callers have always drawn.

#include "widgets/colour_alpha.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tessaro {
namespace {

// The rule the drawings (the rectangle's fill, its restyle after the dialog) wrote out by hand.
int drawings_rule(double percent) { return std::clamp(static_cast<int>(percent * 2.55), 0, 255); }

TEST(FillAlphaFromPercent, GivesTheDrawingsOwnByteForEveryWholePercent) {
    for (int percent = 0; percent <= 100; ++percent) {
        EXPECT_EQ(fill_alpha_from_percent(percent), drawings_rule(percent)) << percent;
        const QColor fill = with_alpha(QColor(10, 20, 30), fill_alpha_from_percent(percent));
        EXPECT_EQ(fill.rgba(), qRgba(10, 20, 30, drawings_rule(percent))) << percent;
    }
}

TEST(FillAlphaFromPercent, TruncatesFractionsAndClampsOutOfRangeValues) {
    const struct {
        double percent;
        int alpha;
    } rows[] = {
        {50, 127}, {100, 254}, {33.3, 84}, {0.39, 0}, {0.4, 1}, {-5, 0}, {101, 255}, {1000, 255},
    };
    for (const auto& row : rows) EXPECT_EQ(fill_alpha_from_percent(row.percent), row.alpha) << row.percent;
}

TEST(WithAlphaPercent, KeepsItsOwnRuleAndDiffersFromTheDrawingsOnlyAtAHundred) {
    for (int percent = 0; percent <= 100; ++percent) {
        EXPECT_EQ(with_alpha_percent(QColor(1, 2, 3), percent).alpha(), int(255.0 * percent / 100.0)) << percent;
        EXPECT_EQ(with_alpha_percent(QColor(1, 2, 3), percent).alpha() == fill_alpha_from_percent(percent),
                  percent != 100)
            << percent;
    }
}

}  // namespace
}  // namespace tessaro
