// The onboarding survey's arithmetic: the trader profile, the typed dong amounts, the funding
// figures and the estimate card, against the ladder the trading engine uses.

#include "app/onboarding/survey_logic.h"
#include "trading/capital_discipline.h"
#include "trading/currency_converter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tessaro::test {
namespace {

// Checks the survey's calculations without any window, mostly through tables of inputs and
// expected results. Letters become answers keyed Q1, Q2 and so on; these give a profile and an
// experience factor, get_risk_responses combines them with dollar amounts and a risk name, and
// calculate_recommendations turns that record into limits. Dong amounts are divided by 26350
// first, because the calculations work in dollars. The preview card is held to the same reference
// and limit functions, and the last test fixes the order and format of the JSON.
SurveyAnswers answers_of(const QString& letters) {
    SurveyAnswers out;
    for (qsizetype i = 0; i < letters.size(); ++i)
        out.insert_or_assign(QStringLiteral("Q%1").arg(i + 1), QString(letters.at(i)));
    return out;
}

// These two read a record value as a number or as text. The text form also works on numeric
// entries, which is how the level and the policy version are compared.
double num(const ProfileResponses& map, const char* key) { return profile_value_float(map.at(QString::fromLatin1(key))); }
QString text(const ProfileResponses& map, const char* key) { return profile_value_text(map.at(QString::fromLatin1(key))); }

TEST(SurveyProfile, FollowsTheRulesInOrder) {
    // A first answer of A decides FOUNDATION whatever follows, and so does B with C or D to Q3,
    // while CAD stays DISCIPLINED. PRO needs D to Q2, A to Q3, A or B to Q4 and something other
    // than A to Q5. The five-letter DISCIPLINED rows each change one answer of DDAAB to break one
    // of these conditions. No answers at all fall back to DISCIPLINED.
    const struct {
        const char* letters;
        const char* profile;
    } cases[] = {
        {"A", "FOUNDATION"},      {"ADD", "FOUNDATION"},    {"BAC", "FOUNDATION"},  {"BAD", "FOUNDATION"},
        {"BAB", "DISCIPLINED"},   {"CAD", "DISCIPLINED"},   {"BDABC", "PRO"},       {"DDAAB", "PRO"},
        {"DDAAA", "DISCIPLINED"}, {"DDACB", "DISCIPLINED"}, {"DDADB", "DISCIPLINED"}, {"DCAAB", "DISCIPLINED"},
        {"DDBAB", "DISCIPLINED"}, {"", "DISCIPLINED"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(calculate_profile(answers_of(QString::fromLatin1(c.letters))), QLatin1String(c.profile)) << c.letters;
}

TEST(SurveyProfile, ExperienceFactor) {
    // The match is exact and case-sensitive: a lowercase "a", an unknown letter and an empty text
    // all get the neutral 1.0, the same as C.
    const std::pair<const char*, double> cases[] = {{"A", 0.5}, {"B", 0.75}, {"C", 1.0}, {"D", 1.25}, {"", 1.0}, {"E", 1.0}, {"a", 1.0}};
    for (const auto& [letter, factor] : cases) EXPECT_EQ(map_exp_factor(QString::fromLatin1(letter)), factor) << letter;
}

TEST(SurveyAmounts, ParsesDongTexts) {
    // Dots and commas both count as grouping, never as a decimal point, so "1,5" is 15 and
    // "1.234,5" is 12345. Outer spaces are ignored, but an inner one spoils the number. Negative,
    // non-finite, overflowing and unreadable texts all become 0, so callers cannot tell them from
    // a typed zero. Exponents are accepted, and "1e-3" keeps its fraction.
    const std::pair<const char*, double> cases[] = {
        {"1,5", 15},           {"1.234,5", 12345}, {"5e7", 50000000}, {"50.000.000", 50000000}, {" 42 ", 42},
        {"12abc", 0},          {"1 000", 0},       {"-500", 0},       {"abc", 0},               {"", 0},
        {"   ", 0},            {"0", 0},           {"1e999", 0},      {"inf", 0},               {"-inf", 0},
        {"nan", 0},            {"0x10", 0},        {"+7", 7},         {"1e-3", 0.001},
    };
    for (const auto& [input, value] : cases) EXPECT_EQ(_parse_vnd_text(QString::fromUtf8(input)), value) << input;
}

TEST(SurveyAmounts, GroupsWholeDongAndReadsBack) {
    // Fractions are cut, not rounded: 1234567.9 becomes 1.234.567. The last two values, 1e20 and 2
    // to the power 64, do not fit a 64-bit integer, so the digits cannot come from such a cast.
    const std::pair<double, const char*> cases[] = {
        {0, "0"}, {999, "999"}, {1000, "1.000"}, {1234567, "1.234.567"}, {1234567.9, "1.234.567"},
        {1e20, "100.000.000.000.000.000.000"}, {18446744073709551616.0, "18.446.744.073.709.551.616"},
    };
    for (const auto& [value, grouped] : cases) {
        EXPECT_EQ(group_vnd_digits(value), QLatin1String(grouped)) << grouped;
        // Reading the grouped text back has to give the floored value exactly, since the dialog
        // rewrites its fields in this form and then works from them.
        EXPECT_EQ(_parse_vnd_text(group_vnd_digits(value)), std::floor(value)) << grouped;
    }
}

TEST(SurveyRecommendations, WorkedExampleAndRecordShape) {
    const SurveyAnswers answers = answers_of(QStringLiteral("AAA"));
    // Not const, because calculate_recommendations takes the record as a modifiable object. The
    // key list below is checked after that call.
    ProfileResponses responses =
        get_risk_responses(answers, 50000000.0 / 26350.0, 200000000.0 / 26350.0, 0.0, QStringLiteral("Trung bình"));
    const ProfileResponses rec = calculate_recommendations(answers, responses);
    // The two amounts together give 26000000 dong, and 26000000 / 26350 is 986.7173. The deposit
    // limit is 80% of that at level 1.
    EXPECT_NEAR(num(rec, "funding_reference"), 986.7173, 1e-4);
    EXPECT_EQ(text(rec, "funding_source"), QStringLiteral("income+assets"));
    EXPECT_NEAR(num(rec, "deposit_limit_per_transaction"), 789.3738, 1e-4);
    // Medium risk is 0.03 and experience A is 0.5: 0.03 × 0.5 ÷ 2 is 0.0075, stored as 0.75
    // percent. The base fund on the next line is 20% of the deposit limit, 0.2 × 789.3738.
    EXPECT_DOUBLE_EQ(num(rec, "recommended_loss_per_order"), 0.75);
    EXPECT_NEAR(num(rec, "max_fund_after_call_base"), 157.8748, 1e-4);
    // The maximum fund is the full reference, before the level reduction.
    EXPECT_EQ(num(rec, "recommended_max_fund"), num(rec, "funding_reference"));
    // This is what 1.0 - 0.8 gives in double arithmetic. The comparison is exact, so writing 0.2
    // here would fail.
    EXPECT_EQ(num(rec, "level_reduction"), 0.19999999999999996);
    const std::vector<QString> rec_keys = {"funding_reference",  "funding_source",       "deposit_limit_per_transaction",
                                           "preview_level",      "level_reduction",      "level_multiplier",
                                           "recommended_max_fund", "recommended_loss_per_order", "max_fund_after_call_base"};
    // Compares the order as well as the names, because the record is written out in insertion
    // order.
    EXPECT_EQ(rec.keys(), rec_keys);
    const std::vector<QString> keys = {"income_usd",  "assets_usd",  "real_usd",       "income",
                                       "assets",      "risk_level",  "risk_factor",    "exp_factor",
                                       "profile",     "funding_policy_version", "funding_reference", "funding_source",
                                       "preview_level", "level_reduction", "level_multiplier"};
    EXPECT_EQ(responses.keys(), keys);
    EXPECT_EQ(num(responses, "income"), num(responses, "income_usd"));
    EXPECT_EQ(text(responses, "funding_policy_version"), QStringLiteral("5"));
}

TEST(SurveyRecommendations, DefaultsFloorsAndRiskLevels) {
    // The risk names set two rates: the loss uses 0.01, 0.03 or 0.05 for low, medium and high, and
    // the base fund takes 10%, 20% or 30% of the limit. An unknown name counts as medium. In the
    // fifth row 1000000 dong is 37.95 $, so the reference is raised to 50; its 10% base would be 5
    // and is raised to 50 too. In the sixth, FOUNDATION's limit of 40 is raised to 100.
    const struct {
        const char* letters;
        double income_vnd, assets_vnd, real_vnd;
        const char* risk;
        double reference;
        const char* source;
        double limit;
        long long level;
        double reduction, loss, base;
    } cases[] = {
        {"AAA", 0, 0, 0, "Thấp", 1000, "default", 800, 1, 0.19999999999999996, 0.25, 80},
        {"CAA", 0, 0, 0, "Cao", 2000, "default", 1200, 1, 0.4, 2.5, 360},
        {"BDABC", 0, 0, 0, "Trung bình", 2000, "default", 2000, 6, 0.0, 1.125, 400},
        {"CAA", 0, 0, 100000000, "Cao", 3795.0664, "real_deposit", 2277.0398, 1, 0.4, 2.5, 683.1120},
        {"BDABC", 0, 0, 1000000, "Thấp", 50, "real_deposit", 50, 6, 0.0, 0.375, 50},
        {"AAA", 10000000, 0, 0, "Trung bình", 50, "income", 100, 1, 0.19999999999999996, 0.75, 50},
        {"AAA", 0, 200000000, 0, "Không rõ", 607.2106, "assets", 485.7685, 1, 0.19999999999999996, 0.75, 97.1537},
    };
    for (const auto& c : cases) {
        const SurveyAnswers answers = answers_of(QString::fromLatin1(c.letters));
        ProfileResponses responses = get_risk_responses(answers, c.income_vnd / 26350.0, c.assets_vnd / 26350.0,
                                                        c.real_vnd / 26350.0, QString::fromUtf8(c.risk));
        const ProfileResponses rec = calculate_recommendations(answers, responses);
        SCOPED_TRACE(std::string(c.letters) + " " + c.risk);
        EXPECT_NEAR(num(rec, "funding_reference"), c.reference, 1e-4);
        EXPECT_EQ(text(rec, "funding_source"), QLatin1String(c.source));
        EXPECT_NEAR(num(rec, "deposit_limit_per_transaction"), c.limit, 1e-4);
        // Read as text, so the level also has to be stored as a whole number: 1 for FOUNDATION and
        // DISCIPLINED, 6 for PRO.
        EXPECT_EQ(text(rec, "preview_level"), QString::number(c.level));
        EXPECT_EQ(num(rec, "level_reduction"), c.reduction);
        EXPECT_DOUBLE_EQ(num(rec, "recommended_loss_per_order"), c.loss);
        EXPECT_NEAR(num(rec, "max_fund_after_call_base"), c.base, 1e-4);
    }
}

TEST(SurveyRecommendations, MissingOrZeroFactorsTakeDefaults) {
    const SurveyAnswers answers = answers_of(QStringLiteral("C"));
    // The first pass leaves both factors out, the second stores a zero and a blank text. Both have
    // to give the same figures, so a stored zero never wipes out the recommendation.
    for (const bool zeros : {false, true}) {
        ProfileResponses responses;
        if (zeros) {
            responses.insert_or_assign(QStringLiteral("risk_factor"), 0.0);
            responses.insert_or_assign(QStringLiteral("exp_factor"), QString());
        }
        const ProfileResponses rec = calculate_recommendations(answers, responses);
        EXPECT_DOUBLE_EQ(num(rec, "recommended_loss_per_order"), 1.5);  // 0.03 × 1.0 ÷ 2, in percent
        // The single answer C makes the profile DISCIPLINED, whose default reference of 2000 less
        // 40% is 1200; the medium share of 20% then gives 240.
        EXPECT_DOUBLE_EQ(num(rec, "max_fund_after_call_base"), 1200 * 0.2);
    }
}

TEST(SurveyPreview, CardTextsByProfileAndFields) {
    // The display currency is left at its default, and the dollar amounts expected below depend on
    // that.
    CurrencyConverter usd;
    usd.rates.insert_or_assign(QStringLiteral("VND"), 26350.0);
    // The 32937500 row sits right on the edge: 1250 $ of income gives a reference of 125, and 80%
    // of it is exactly 100, so no minimum is mentioned. With 100 dong less, the limit falls just
    // under 100 and is raised, and the note appears although the reference still rounds to 125.00.
    const struct {
        const char* profile;
        double income_vnd, assets_vnd, real_vnd;
        const char* amount;
        const char* detail;
    } cases[] = {
        {"FOUNDATION", 0, 0, 0, "800.00 $", "Mốc full (LV3) từ mốc mặc định: 1,000.00 $ · LV1: giảm 20%."},
        {"FOUNDATION", 10000000, 0, 0, "100.00 $",
         "Mốc full (LV3) từ thu nhập: 50.00 $ · LV1: giảm 20%. · Hạn mức tối thiểu cho FOUNDATION: 100.00 $/chu kỳ."},
        {"FOUNDATION", 32937500, 0, 0, "100.00 $", "Mốc full (LV3) từ thu nhập: 125.00 $ · LV1: giảm 20%."},
        {"FOUNDATION", 32937400, 0, 0, "100.00 $",
         "Mốc full (LV3) từ thu nhập: 125.00 $ · LV1: giảm 20%. · Hạn mức tối thiểu cho FOUNDATION: 100.00 $/chu kỳ."},
        {"FOUNDATION", 50000000, 200000000, 0, "789.37 $",
         "Mốc full (LV3) từ thu nhập và tài sản/tiết kiệm: 986.72 $ · LV1: giảm 20%."},
        {"FOUNDATION", 0, 200000000, 0, "485.77 $", "Mốc full (LV3) từ tài sản/tiết kiệm: 607.21 $ · LV1: giảm 20%."},
        {"DISCIPLINED", 0, 0, 0, "1,200.00 $", "Mốc tham chiếu: 2,000.00 $ · LV1: giảm 40%."},
        {"DISCIPLINED", 0, 0, 1000000, "50.00 $", "Mốc tham chiếu: 50.00 $ · LV1: giảm 40%."},
        {"PRO", 0, 0, 0, "2,000.00 $", "Mốc tham chiếu: 2,000.00 $ · PRO không giảm hạn mức theo Level."},
        {"PRO", 0, 0, 100000000, "3,795.07 $", "Mốc tham chiếu: 3,795.07 $ · PRO không giảm hạn mức theo Level."},
    };
    for (const auto& c : cases) {
        const FundingPreview card = funding_preview(QString::fromLatin1(c.profile), c.income_vnd / 26350.0,
                                                    c.assets_vnd / 26350.0, c.real_vnd / 26350.0, usd);
        EXPECT_EQ(card.amount, QString::fromUtf8(c.amount)) << c.detail;
        EXPECT_EQ(card.detail, QString::fromUtf8(c.detail));
        // The card shows what the finished survey hands over for the same fields.
        const auto [reference, source] = _funding_reference_for_profile(QString::fromLatin1(c.profile), c.income_vnd / 26350.0,
                                                                        c.assets_vnd / 26350.0, c.real_vnd / 26350.0);
        const QString profile = QString::fromLatin1(c.profile);
        // Builds the amount again from the separate steps, reference, then level, then limit, so
        // the card cannot drift away from the recommendations.
        EXPECT_EQ(card.amount, usd.format(_funding_deposit_limit(profile, _funding_preview_level(profile), reference)));
    }
    CurrencyConverter vnd;
    vnd.display_currency = QStringLiteral("VND");
    vnd.rates.insert_or_assign(QStringLiteral("VND"), 26350.0);
    // The default limit of 800 $ times 26350 is 21080000 dong, shown with dots and no decimals.
    EXPECT_EQ(funding_preview(QStringLiteral("FOUNDATION"), 0, 0, 0, vnd).amount, QStringLiteral("21.080.000 ₫"));
}

TEST(SurveyResult, JsonKeepsRecordOrder) {
    UserSurveyResult result;
    result.answers = answers_of(QStringLiteral("AB"));
    // The risk level goes in before the income, the reverse of alphabetical order, so a map that
    // sorted its keys would fail the comparison.
    result.risk_responses.insert_or_assign(QStringLiteral("risk_level"), QStringLiteral("Thấp"));
    result.risk_responses.insert_or_assign(QStringLiteral("income_usd"), 0.5);
    result.recommendations.insert_or_assign(QStringLiteral("preview_level"), 1LL);
    // The answers come first as top-level keys, followed by the two nested records.
    EXPECT_EQ(result.keys(), (QStringList{"Q1", "Q2", "risk_responses", "recommendations"}));
    // The expected text also fixes the spacing after commas and colons, the Vietnamese letters
    // left unescaped, and the level written as 1 with no decimal part.
    EXPECT_EQ(QString::fromStdString(result.to_json()),
              QStringLiteral(R"({"Q1": "A", "Q2": "B", "risk_responses": {"risk_level": "Thấp", "income_usd": 0.5}, )"
                             R"("recommendations": {"preview_level": 1}})"));
}

}  // namespace
}  // namespace tessaro::test
