// The capital-discipline constants and the deposit-limit ladder.

#include "common/test_support.h"
#include "funding_fixtures.h"
#include "trading/capital_discipline.h"
#include "trading/constants.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tessaro {
namespace {

using test::FundingHost;

// These upper-case spellings are also what _funding_normalise_profile returns, so the tests below
// use them both as input and as expected value.
const QString FOUNDATION = QStringLiteral("FOUNDATION");
const QString DISCIPLINED = QStringLiteral("DISCIPLINED");
const QString PRO = QStringLiteral("PRO");

// The expected amounts in the later ladder tests are worked out from these figures, for example
// 1000 x 0.8 = 800 for FOUNDATION at level 1, so changing a constant means reworking those tests
// too.
TEST(FundingConstants, AsTabled) {
    // ASSERT rather than EXPECT: a shorter table must end the test here, before the indexing below
    // reads past its end.
    ASSERT_EQ(FUNDING_DEFAULT_REFERENCE_USD.size(), 3u);
    EXPECT_EQ(FUNDING_DEFAULT_REFERENCE_USD[0].profile, "FOUNDATION");
    EXPECT_EQ(FUNDING_DEFAULT_REFERENCE_USD[0].usd, 1000.0);
    EXPECT_EQ(FUNDING_DEFAULT_REFERENCE_USD[1].profile, "DISCIPLINED");
    EXPECT_EQ(FUNDING_DEFAULT_REFERENCE_USD[1].usd, 2000.0);
    EXPECT_EQ(FUNDING_DEFAULT_REFERENCE_USD[2].profile, "PRO");
    EXPECT_EQ(FUNDING_DEFAULT_REFERENCE_USD[2].usd, 2000.0);
    // The parentheses around the array keep the preprocessor from taking its commas as separators
    // between macro arguments. Index 0 holds level 1.
    EXPECT_EQ(FOUNDATION_LEVEL_MULTIPLIER, (std::array<double, 6>{0.8, 0.9, 1.0, 1.1, 1.2, 1.3}));
    EXPECT_EQ(DISCIPLINED_LEVEL_MULTIPLIER, (std::array<double, 6>{0.6, 0.7, 0.7, 0.9, 1.0, 1.0}));
    EXPECT_EQ(FOUNDATION_INCOME_WITH_ASSETS_SHARE, 0.2);
    EXPECT_EQ(FOUNDATION_ASSET_SHARE, 0.08);
    EXPECT_EQ(FOUNDATION_INCOME_ONLY_SHARE, 0.1);
    EXPECT_EQ(FOUNDATION_ASSETS_ONLY_SHARE, 0.08);
    EXPECT_EQ(FOUNDATION_MIN_DEPOSIT_USD, 100.0);
    EXPECT_EQ(FUNDING_MIN_REFERENCE_USD, 50.0);
    EXPECT_EQ(FUNDING_POLICY_VERSION, 5);
    EXPECT_EQ(FUNDING_MAX_CYCLES_PER_DAY, 4);

    // The last row has no minutes at all, which is different from a wait of 0. Its number, 4,
    // equals FUNDING_MAX_CYCLES_PER_DAY.
    const std::array<std::pair<int, std::optional<int>>, 4> cycles{{{1, 10}, {2, 20}, {3, 60}, {4, std::nullopt}}};
    for (size_t i = 0; i < cycles.size(); ++i) {
        EXPECT_EQ(FUNDING_CYCLE_COOLDOWN_MINUTES[i].number, cycles[i].first);
        EXPECT_EQ(FUNDING_CYCLE_COOLDOWN_MINUTES[i].minutes, cycles[i].second);
    }
    // The margin call table follows the funding cycles for the first three numbers, then has a
    // wait of 90 minutes at 4 and reaches the row without minutes at 5.
    const std::array<std::pair<int, std::optional<int>>, 5> calls{
        {{1, 10}, {2, 20}, {3, 60}, {4, 90}, {5, std::nullopt}}};
    for (size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(MARGIN_CALL_COOLDOWN_MINUTES[i].number, calls[i].first);
        EXPECT_EQ(MARGIN_CALL_COOLDOWN_MINUTES[i].minutes, calls[i].second);
    }
}

// A limit is the reference times the multiplier at index level - 1. DISCIPLINED at level 4 gives
// 2000 x 0.9 = 1800, while PRO stays at its 2000 reference on all six levels.
TEST(FundingLadder, LimitsWithTheDefaultReferences) {
    const double foundation[] = {800, 900, 1000, 1100, 1200, 1300};
    const double disciplined[] = {1200, 1400, 1400, 1800, 2000, 2000};
    for (long long level = 1; level <= 6; ++level) {
        SCOPED_TRACE(level);
        // A reference of 0 is the profile's default.
        EXPECT_DOUBLE_EQ(_funding_deposit_limit(FOUNDATION, level, 0.0), foundation[level - 1]);
        EXPECT_DOUBLE_EQ(_funding_deposit_limit(DISCIPLINED, level, 0.0), disciplined[level - 1]);
        EXPECT_DOUBLE_EQ(_funding_deposit_limit(PRO, level, 0.0), 2000.0);
        // Naming the default amount outright must give the same limits as passing 0.
        EXPECT_DOUBLE_EQ(_funding_deposit_limit(FOUNDATION, level, 1000.0), foundation[level - 1]);
    }
}

TEST(FundingLadder, ReferenceExamples) {
    struct Row {
        const char* name;
        QString profile;
        // ProfileValue lets a row hand over a number, a text or nothing. Number texts are read
        // with their blanks removed, so "1000" and " 5000 " give the same 600 as the plain
        // figures.
        ProfileValue income, assets, real;
        double reference;
        // The source label tells which rule produced the amount, which the amount alone cannot
        // show: 1000 could be a default or a computed share.
        const char* source;
    };
    // With both figures FOUNDATION takes 1000 x 0.2 + 5000 x 0.08 = 600. Income alone counts at
    // 0.1, so 300 gives 30, and assets alone at 0.08, so 500 gives 40; both are raised to the
    // minimum reference of 50. Negative or unreadable figures count as absent, which leads to the
    // default. DISCIPLINED and PRO look at the real deposit instead, and it too is raised to 50
    // when smaller.
    const Row rows[] = {
        {"income_and_assets", FOUNDATION, 1000.0, 5000.0, 0.0, 600.0, "income+assets"},
        {"income_only_floored", FOUNDATION, 300.0, 0.0, 0.0, 50.0, "income"},
        {"assets_only_floored", FOUNDATION, 0.0, 500.0, 0.0, 50.0, "assets"},
        {"foundation_ignores_real_deposit", FOUNDATION, 0.0, 0.0, 5000.0, 1000.0, "default"},
        {"disciplined_real_deposit_floored", DISCIPLINED, 0.0, 0.0, 30.0, 50.0, "real_deposit"},
        {"disciplined_ignores_income_and_assets", DISCIPLINED, 1000.0, 5000.0, 0.0, 2000.0, "default"},
        {"pro_real_deposit", PRO, 0.0, 0.0, 3000.0, 3000.0, "real_deposit"},
        {"negative_and_text_figures", FOUNDATION, -1000.0, QStringLiteral("abc"), 0.0, 1000.0, "default"},
        {"figures_as_texts", QStringLiteral("foundation"), QStringLiteral("1000"), QStringLiteral(" 5000 "),
         std::monostate{}, 600.0, "income+assets"},
        {"empty_profile", QString(), 1000.0, 0.0, 0.0, 100.0, "income"},
        {"misspelt_profile_uses_foundation_rules", QStringLiteral("FUNDATION"), 1000.0, 5000.0, 0.0, 600.0,
         "income+assets"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto [reference, source] = _funding_reference_for_profile(row.profile, row.income, row.assets, row.real);
        EXPECT_DOUBLE_EQ(reference, row.reference);
        EXPECT_EQ(source, QString::fromLatin1(row.source));
    }
}

TEST(FundingLadder, LimitExamplesAndFloors) {
    // 600 x 0.8.
    EXPECT_DOUBLE_EQ(_funding_deposit_limit(FOUNDATION, 1LL, 600.0), 480.0);
    // 50 x 0.8 = 40, floored to the FOUNDATION minimum.
    EXPECT_DOUBLE_EQ(_funding_deposit_limit(FOUNDATION, 1LL, 50.0), 100.0);
    // A misspelt profile: FOUNDATION multipliers and default reference, but the general floor.
    EXPECT_DOUBLE_EQ(_funding_deposit_limit(QStringLiteral("FUNDATION"), 1LL, 50.0), 50.0);
    // The default reference of 1000 times the level 1 multiplier of 0.8.
    EXPECT_DOUBLE_EQ(_funding_deposit_limit(QStringLiteral("FUNDATION"), 1LL, 0.0), 800.0);
    // 20 x 0.6 = 12, raised to the general minimum of 50; the 100 minimum belongs to FOUNDATION.
    EXPECT_DOUBLE_EQ(_funding_deposit_limit(DISCIPLINED, 1LL, 20.0), 50.0);
    // References that count as the default.
    for (const ProfileValue& reference : {ProfileValue(-5.0), ProfileValue(QStringLiteral("abc")),
                                          ProfileValue(QString()), ProfileValue(std::monostate{})})
        EXPECT_DOUBLE_EQ(_funding_deposit_limit(DISCIPLINED, 1LL, reference), 1200.0);
    // The profile is matched whatever its case, and a reference given as text is read as a number;
    // PRO then leaves the 2500 unscaled.
    EXPECT_DOUBLE_EQ(_funding_deposit_limit(QStringLiteral("pro"), 1LL, QStringLiteral("2500")), 2500.0);
}

// Whatever comes in, the result lies between 1 and 6, because it is used to pick one of six
// multipliers.
TEST(FundingLadder, LevelNormalisation) {
    struct Row {
        const char* name;
        ProfileValue level;
        int expected;
    };
    // A fractional number is cut to its whole part, but a fractional text is not a valid level and
    // gives 1. Values too large for an integer type, such as 1e30 or the twenty-digit text, must
    // end at 6 instead of overflowing, and NaN gives 1.
    const Row rows[] = {
        {"text_3", QStringLiteral("3"), 3},
        {"text_with_blanks", QStringLiteral(" 4 "), 4},
        {"fraction_truncated", 2.9, 2},
        {"zero", 0LL, 1},
        {"negative", -2LL, 1},
        {"above_six", 9LL, 6},
        {"huge_number", 1e30, 6},
        {"huge_digits", QStringLiteral("99999999999999999999"), 6},
        {"none", std::monostate{}, 1},
        {"text", QStringLiteral("abc"), 1},
        {"fraction_text", QStringLiteral("2.5"), 1},
        {"not_a_number", std::nan(""), 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(_funding_normalise_level(row.level), row.expected);
        // The raw level goes in here, not the normalised one, to show that the multiplier lookup
        // normalises for itself.
        EXPECT_DOUBLE_EQ(_funding_level_multiplier(FOUNDATION, row.level),
                         FOUNDATION_LEVEL_MULTIPLIER[size_t(row.expected - 1)]);
    }
}

TEST(FundingLadder, ProfileNormalisation) {
    EXPECT_EQ(_funding_normalise_profile(QString()), FOUNDATION);
    EXPECT_EQ(_funding_normalise_profile(QStringLiteral("pro")), PRO);
    // Blanks are not removed, so this is no PRO.
    EXPECT_EQ(_funding_normalise_profile(QStringLiteral(" pro")), QStringLiteral(" PRO"));
    // " PRO" matches no known profile, so the FOUNDATION multiplier for level 1 applies.
    EXPECT_DOUBLE_EQ(_funding_level_multiplier(QStringLiteral(" pro"), 1LL), 0.8);
    EXPECT_DOUBLE_EQ(_funding_level_multiplier(QStringLiteral("disciplined"), 1LL), 0.6);
}

TEST(FundingLadder, AdjustmentTexts) {
    const char* foundation[] = {"giảm 20%", "giảm 10%", "giữ nguyên", "tăng 10%", "tăng 20%", "tăng 30%"};
    const char* disciplined[] = {"giảm 40%", "giảm 30%", "giảm 30%", "giảm 10%", "giữ nguyên", "giữ nguyên"};
    for (long long level = 1; level <= 6; ++level) {
        SCOPED_TRACE(level);
        EXPECT_EQ(_funding_level_adjustment_text(FOUNDATION, level), QString::fromUtf8(foundation[level - 1]));
        EXPECT_EQ(_funding_level_adjustment_text(DISCIPLINED, level), QString::fromUtf8(disciplined[level - 1]));
        EXPECT_EQ(_funding_level_adjustment_text(PRO, level), QStringLiteral("giữ nguyên"));
    }
}

TEST(FundingLadder, ReductionAndPreviewLevel) {
    // The reduction is 1 minus the multiplier, so a raised limit comes out negative: 1 - 1.3 =
    // -0.3. The tolerance absorbs the binary rounding of that subtraction.
    EXPECT_NEAR(_funding_level_reduction(FOUNDATION, 6LL), -0.3, 1e-12);
    EXPECT_NEAR(_funding_level_reduction(DISCIPLINED, 1LL), 0.4, 1e-12);
    EXPECT_DOUBLE_EQ(_funding_level_reduction(PRO, 3LL), 0.0);
    // PRO previews at the top level; an empty profile and DISCIPLINED preview at level 1.
    EXPECT_EQ(_funding_preview_level(QStringLiteral("pro")), 6);
    EXPECT_EQ(_funding_preview_level(QString()), 1);
    EXPECT_EQ(_funding_preview_level(DISCIPLINED), 1);
}

TEST(FundingLiveLimit, WithoutAnAppUsesTheFoundationDefault) {
    TradingSystem engine(QStringLiteral("XAUUSD"));
    // With no app to supply a profile or level, the result is FOUNDATION at level 1: 1000 x 0.8.
    EXPECT_DOUBLE_EQ(engine._get_adjusted_base_limit(), 800.0);
    EXPECT_EQ(engine.funding_reference, 1000.0);
    EXPECT_EQ(engine.recommended_max_fund, 1000.0);
    EXPECT_EQ(engine.deposit_limit_per_transaction, 800.0);
}

TEST(FundingLiveLimit, ProfileLevelAndReferenceFromTheEngineAndItsApp) {
    // The host is declared before the engine so that it is destroyed after it; the engine holds
    // its address and sees the later changes to its fields.
    FundingHost host;
    TradingSystem engine(QStringLiteral("XAUUSD"), nullptr, &host);

    host.profile = QStringLiteral("pro");  // no level: 6 for PRO
    EXPECT_DOUBLE_EQ(engine._get_adjusted_base_limit(), 2000.0);

    host.profile = QStringLiteral("disciplined");
    host.level = 4;
    // Both stored figures are emptied so that the next limit starts from the DISCIPLINED default:
    // 2000 x 0.9 = 1800.
    engine.funding_reference.reset();
    engine.recommended_max_fund.reset();
    EXPECT_DOUBLE_EQ(engine._get_adjusted_base_limit(), 1800.0);

    // A reference of zero falls back to the recommended maximum fund.
    engine.funding_reference = 0.0;
    engine.recommended_max_fund = 3000.0;
    // Level 4 still applies: 3000 x 0.9 = 2700.
    EXPECT_DOUBLE_EQ(engine._get_adjusted_base_limit(), 2700.0);
    // Asking for the limit also writes to the engine: the zero reference has been replaced by the
    // fallback, and the limit is stored beside it.
    EXPECT_EQ(engine.funding_reference, 3000.0);
    EXPECT_EQ(engine.deposit_limit_per_transaction, 2700.0);

    // An empty profile is FOUNDATION.
    host.profile = QString();
    host.level = 1;
    // The reference of 3000 stored by the previous call carries over, hence 3000 x 0.8 rather than
    // the FOUNDATION default of 800.
    EXPECT_DOUBLE_EQ(engine._get_adjusted_base_limit(), 2400.0);
}

}  // namespace
}  // namespace tessaro
