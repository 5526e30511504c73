// A button's edge colour that reads on every ground it is drawn on.

#include "widgets/readable_colour.h"

#include <gtest/gtest.h>

namespace tessaro {
namespace {

TEST(ReadableOnAll, ReachesTheRatioOnEveryGroundOrKeepsThePreferredColour) {
    const struct {
        const char* name;
        std::vector<QColor> grounds;
        QColor preferred;
        bool kept;
    } rows[] = {
        {"dark grounds", {QColor("#0F161B"), QColor("#1A2229"), QColor("#0C1217")}, QColor("#252D35"), false},
        {"light grounds", {QColor("#EAEEF1"), QColor("#FFFFFF"), QColor("#DFE4E9")}, QColor("#CCD4DB"), false},
        {"already reads", {QColor("#FFFFFF"), QColor("#EAEEF1")}, QColor("#8A9CA9"), true},
    };
    for (const auto& row : rows) {
        const QColor edge = readable_on_all(row.grounds, row.preferred, READABLE_EDGE);
        for (const QColor& ground : row.grounds)
            EXPECT_GE(contrast_ratio(edge, ground), READABLE_EDGE) << row.name << " on " << ground.name().toStdString();
        EXPECT_EQ(edge == row.preferred, row.kept) << row.name;
    }
    EXPECT_EQ(readable_on_all({}, QColor("#123456"), READABLE_EDGE), QColor("#123456"));
}

}  // namespace
}  // namespace tessaro
