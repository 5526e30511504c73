// The funding recommendation and the capital-discipline state: its load from settings.ini, its
// reset and the deposit-control switch.

#include "common/test_support.h"
#include "funding_fixtures.h"
#include "platform/base/error.h"
#include "platform/ini/ini_text.h"

#include <gtest/gtest.h>

#include <functional>

namespace tessaro {
namespace {

using test::at;
using test::FundingHost;
using test::make_settings;
using test::PinnedClock;

// Builds the answers passed to calculate_reco. A key that is not listed stays absent, which the
// engine treats differently from a key with empty text, and a repeated key keeps its last value.
// Keys go through Latin-1, so they must be plain ASCII.
ProfileResponses answers(std::initializer_list<std::pair<const char*, ProfileValue>> items) {
    ProfileResponses out;
    for (const auto& [key, value] : items) out.insert_or_assign(QString::fromLatin1(key), value);
    return out;
}

// Vietnamese values need UTF-8 decoding; the Latin-1 conversion used for the keys above would
// garble them.
QString text(const char* utf8) { return QString::fromUtf8(utf8); }

// Each row feeds one set of answers to a fresh engine and compares the five returned figures, then
// the engine's own fields and the stored profile record. Most rows change one or two answers, so a
// failing name points to the rule that moved.
TEST(FundingRecommendation, WorkedExamplesAndDefaults) {
    struct Row {
        const char* name;
        ProfileResponses responses;
        // Stands in when the answers have no profile key. A key with empty text still counts as
        // given: with the app on PRO, an empty answer yields FOUNDATION and its default reference
        // of 1000.
        std::optional<QString> app_profile;
        // Matters when neither a stored reference nor any money answer decides the result. Level 4
        // gives a default reference of 2000, and PRO without a level also gives 2000.
        std::optional<long long> app_level;
        // A stored reference below 50 is raised to 50, as the 20 in the DISCIPLINED row shows. A
        // stored zero counts as no reference, so the engine falls back to the money answers:
        // real_usd of 2500 then gives 2500.
        double reference;
        // Names the input that decided the reference. A kept reference takes its label from the
        // stored funding_source, or "stored" when that is missing or empty.
        const char* source;
        // Depends on the profile: FOUNDATION takes 80% of the reference (600 gives 480),
        // DISCIPLINED 90% (2000 gives 1800) and PRO the whole. Small amounts are raised, so a
        // FOUNDATION reference of 80 gives 100 and not 64.
        double limit;
        // Follows 50 * risk_factor * exp_factor in these rows and does not move with the
        // reference: 50 * 0.05 * 1.2 = 3.0. A zero or empty factor falls back to its default, 0.03
        // for risk and 1.0 for experience, which gives 1.5.
        double loss_per_order;
        // A share of the deposit limit chosen by risk level, not below 50: 10% for low, 20% for
        // middle or unknown and 30% for high. A limit of 480 gives 96, while 100 would give 20 and
        // is raised to 50.
        double after_call_base;
    };
    // Several rows turn on funding_policy_version. FOUNDATION keeps a stored reference when the
    // version reads as 5, either as a number or as the text "5". Version 4, "5.0", "new" or no
    // version at all lead to a fresh calculation, while PRO and DISCIPLINED keep theirs without a
    // version.
    const Row rows[] = {
        {"foundation_recalculated_without_version",
         answers({{"profile", QStringLiteral("FOUNDATION")}, {"income", 1000.0}, {"assets", 5000.0},
                  {"real_usd", 0.0}, {"risk_level", text("Trung bình")}, {"risk_factor", 0.03},
                  {"exp_factor", 1.0}, {"funding_reference", 2500.0}}),
         std::nullopt, 1, 600.0, "income+assets", 480.0, 1.5, 96.0},
        {"pro_keeps_its_stored_reference",
         answers({{"profile", QStringLiteral("PRO")}, {"funding_reference", 3000.0},
                  {"funding_source", QStringLiteral("real_deposit")}, {"risk_level", QStringLiteral("Cao")},
                  {"risk_factor", 0.05}, {"exp_factor", 1.2}}),
         std::nullopt, std::nullopt, 3000.0, "real_deposit", 3000.0, 3.0, 900.0},
        {"disciplined_stored_reference_floored",
         answers({{"profile", QStringLiteral("DISCIPLINED")}, {"funding_reference", 20.0}}), std::nullopt,
         std::nullopt, 50.0, "stored", 50.0, 1.5, 50.0},
        {"foundation_current_version_keeps_it",
         answers({{"funding_reference", 700.0}, {"funding_policy_version", 5LL}, {"funding_source", QString()}}),
         QStringLiteral("FOUNDATION"), std::nullopt, 700.0, "stored", 560.0, 1.5, 112.0},
        {"version_as_text", answers({{"funding_reference", 700.0}, {"funding_policy_version", QStringLiteral("5")}}),
         std::nullopt, std::nullopt, 700.0, "stored", 560.0, 1.5, 112.0},
        {"older_version_recalculated",
         answers({{"funding_reference", 700.0}, {"funding_policy_version", 4LL}}), std::nullopt, std::nullopt,
         1000.0, "default", 800.0, 1.5, 160.0},
        {"fractional_version_text_is_zero",
         answers({{"funding_reference", 700.0}, {"funding_policy_version", QStringLiteral("5.0")}}), std::nullopt,
         std::nullopt, 1000.0, "default", 800.0, 1.5, 160.0},
        {"unreadable_version_is_zero",
         answers({{"funding_reference", 700.0}, {"funding_policy_version", QStringLiteral("new")}}), std::nullopt,
         std::nullopt, 1000.0, "default", 800.0, 1.5, 160.0},
        {"stored_zero_takes_the_ladder",
         answers({{"profile", QStringLiteral("PRO")}, {"funding_reference", 0.0}, {"real_usd", 2500.0}}),
         std::nullopt, std::nullopt, 2500.0, "real_deposit", 2500.0, 1.5, 500.0},
        {"zero_and_empty_factors_default",
         answers({{"risk_factor", 0.0}, {"exp_factor", 0.0}}), std::nullopt, std::nullopt, 1000.0, "default",
         800.0, 1.5, 160.0},
        {"empty_risk_factor_text", answers({{"risk_factor", QString()}}), std::nullopt, std::nullopt, 1000.0,
         "default", 800.0, 1.5, 160.0},
        {"low_risk_level_share", answers({{"risk_level", text("Thấp")}, {"risk_factor", 0.01}}), std::nullopt,
         std::nullopt, 1000.0, "default", 800.0, 0.5, 80.0},
        {"unknown_risk_level_share", answers({{"risk_level", QStringLiteral("High")}}), std::nullopt, std::nullopt,
         1000.0, "default", 800.0, 1.5, 160.0},
        {"lower_case_pro_defaults_to_level_6", answers({{"profile", QStringLiteral("pro")}}), std::nullopt,
         std::nullopt, 2000.0, "default", 2000.0, 1.5, 400.0},
        {"empty_profile_is_foundation", answers({{"profile", QString()}}), QStringLiteral("PRO"), std::nullopt,
         1000.0, "default", 800.0, 1.5, 160.0},
        {"profile_from_the_app", answers({}), QStringLiteral("disciplined"), 4, 2000.0, "default", 1800.0, 1.5,
         360.0},
        {"empty_income_ignores_income_usd",
         answers({{"income", QString()}, {"income_usd", 800.0}, {"assets", 5000.0}}), std::nullopt, std::nullopt,
         400.0, "assets", 320.0, 1.5, 64.0},
        {"missing_income_uses_income_usd", answers({{"income_usd", QStringLiteral("800")}}), std::nullopt,
         std::nullopt, 80.0, "income", 100.0, 1.5, 50.0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        FundingHost host;
        host.profile = row.app_profile;
        host.level = row.app_level;
        // The settings pointer is null, so no stored state is loaded and the result rests on the
        // answers and on what the host supplies as profile and level.
        TradingSystem engine(QStringLiteral("XAUUSD"), nullptr, &host);
        const FundingRecommendation result = engine.calculate_reco(row.responses);
        EXPECT_DOUBLE_EQ(result.funding_reference, row.reference);
        EXPECT_DOUBLE_EQ(result.deposit_limit_per_transaction, row.limit);
        // The recommended maximum fund is the reference itself, not the reduced deposit limit,
        // which is why the row has no column for it.
        EXPECT_DOUBLE_EQ(result.recommended_max_fund, row.reference);
        EXPECT_DOUBLE_EQ(result.recommended_loss_per_order, row.loss_per_order);
        EXPECT_DOUBLE_EQ(result.max_fund_after_call_base, row.after_call_base);
        // The attributes are the result, with the source besides.
        EXPECT_EQ(engine.funding_reference, result.funding_reference);
        EXPECT_EQ(engine.deposit_limit_per_transaction, result.deposit_limit_per_transaction);
        EXPECT_EQ(engine.recommended_max_fund, result.recommended_max_fund);
        EXPECT_EQ(engine.recommended_loss_per_order, result.recommended_loss_per_order);
        EXPECT_EQ(engine.max_fund_after_call_base, result.max_fund_after_call_base);
        EXPECT_EQ(engine.funding_reference_source, QString::fromLatin1(row.source));
        // The record is dereferenced on the next lines, so a missing one has to end the test here.
        ASSERT_NE(engine.user_risk_profile, nullptr);
        EXPECT_EQ(engine.user_risk_profile->funding_source, QString::fromLatin1(row.source));
        // The record is stamped with version 5 whatever version came in, even for answers that
        // carried 4 or unreadable text.
        EXPECT_EQ(engine.user_risk_profile->funding_policy_version, 5);
    }
}

// Shows how answers are normalised in the record: the text "1000" and the integer 5000 both become
// doubles, an absent real_usd becomes 0.0 and the profile name is put in upper case.
TEST(FundingRecommendation, RecordOfTheInputs) {
    TradingSystem engine(QStringLiteral("XAUUSD"));
    engine.calculate_reco(answers({{"income", QStringLiteral("1000")},
                                   {"assets", 5000LL},
                                   {"risk_level", QString()},
                                   {"profile", QStringLiteral("foundation")},
                                   {"extra_answer", QStringLiteral("kept out")}}));
    ASSERT_NE(engine.user_risk_profile, nullptr);
    const UserRiskProfile& record = *engine.user_risk_profile;
    EXPECT_EQ(record.income, 1000.0);
    EXPECT_EQ(record.assets, 5000.0);
    EXPECT_EQ(record.real_usd, 0.0);
    EXPECT_EQ(record.funding_reference, 600.0);
    EXPECT_EQ(record.risk_level, QString());  // an empty level stays as given
    // The empty level is kept as text, yet the factor still takes its default of 0.03, so the two
    // fields need not describe the same level.
    EXPECT_EQ(record.risk_factor, 0.03);
    EXPECT_EQ(record.exp_factor, 1.0);
    EXPECT_EQ(record.profile, QStringLiteral("FOUNDATION"));
    // An answer with an unknown key is dropped here and not carried along in extra.
    EXPECT_TRUE(record.extra.empty());
    // Comparing vectors checks the order as well as the names, so adding, removing or moving a
    // field in the record's items breaks this expectation.
    EXPECT_EQ(record.items().keys(),
              (std::vector<QString>{"income", "assets", "real_usd", "funding_reference", "funding_source",
                                    "risk_level", "risk_factor", "exp_factor", "profile", "funding_policy_version"}));
}

// The calculation is all or nothing: a bad number must raise its error before any engine field is
// assigned. This is stricter than the policy version, where unreadable text just counts as zero.
TEST(FundingRecommendation, UnreadableNumberChangesNothing) {
    TradingSystem engine(QStringLiteral("XAUUSD"));
    engine.funding_reference = 1234.0;
    // The test keeps a pointer to the old record, so the later comparison is by identity and would
    // notice a replacement record even if its contents were equal.
    const auto before = std::make_shared<UserRiskProfile>();
    engine.user_risk_profile = before;
    // One engine serves all six keys, so a field changed by one failed call would still be wrong
    // in the checks for the next key.
    for (const char* key : {"assets", "income", "real_usd", "risk_factor", "exp_factor", "funding_reference"}) {
        SCOPED_TRACE(key);
        try {
            engine.calculate_reco(answers({{key, QStringLiteral("abc")}}));
            // Reached when the bad value was accepted. Without this line such a call would skip
            // the catch block and leave the message unchecked.
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Not a decimal number: abc"));
        }
        EXPECT_EQ(engine.funding_reference, 1234.0);
        EXPECT_FALSE(engine.deposit_limit_per_transaction.has_value());
        EXPECT_FALSE(engine.funding_reference_source.has_value());
        EXPECT_EQ(engine.user_risk_profile, before);
    }
}

// ---- Loading the state from settings.ini ----------------------------------------------------

// The Latin-1 reading of a text's UTF-8 bytes, as an older settings file holds it.
std::string misread(const char* utf8) { return QString::fromLatin1(QByteArray(utf8)).toStdString(); }

// One settings text with the app profile in force and the state expected afterwards. The host is
// passed to the check too, because failed loads are visible through its popups.
struct LoadRow {
    const char* name;
    std::string ini;  // settings.ini text
    std::optional<QString> app_profile;
    // Runs twice per row, after the constructor's load and after a second explicit load, so it
    // must describe a state that both loads reach.
    std::function<void(const TradingSystem&, const FundingHost&)> check;
};

// The settings object of a settings.ini text, through the program's reader.
ini::IniFile read_ini(const std::string& text) {
    // The view does not copy the text, which is fine because the caller's string outlives the
    // parse call.
    ini::ReadResult result = ini::parse_ini(QByteArrayView(text.data(), qsizetype(text.size())),
                                            ini::Dialect::settings_ini());
    // An EXPECT is used because a fatal ASSERT returns without a value and cannot stand in a
    // function that returns one. After a parse failure the rows therefore still run, on whatever
    // document came back.
    EXPECT_TRUE(result.ok()) << result.error.value_or(QString()).toStdString();
    return std::move(result.document);
}

// Must be the same day as the clock pinned in the load tests, since the loader decides by this
// date whether stored counters still apply.
const QString TODAY = QStringLiteral("2024-05-01");
// Dates both the funding group and the margin-call group today, so neither is reset on load. It
// ends inside the [Funding] section, so keys appended by a row land there.
const char* TODAY_FUNDING = "[Funding]\nfunding_cycle_date = 2024-05-01\nmargin_call_date = 2024-05-01\n";

// The rows cover the parts of the load one after another: risk profile, penalty, daily funding
// state and the deposit-control switch. An error in one part is contained there, and the checks
// show which fields were already read and which stayed at their initial values.
TEST(CapitalDisciplineLoad, SettingsFixtures) {
    const std::string mojibake = misread("Thấp");
    const LoadRow rows[] = {
        {"empty_risk_profile_runs_no_recommendation", "[RiskProfile]\n", std::nullopt,
         [](const TradingSystem& e, const FundingHost& h) {
             // A section without keys means no profile at all. Running the recommendation on it
             // would instead have filled in the default reference of 1000.
             EXPECT_EQ(e.user_risk_profile, nullptr);
             EXPECT_FALSE(e.funding_reference.has_value());
             EXPECT_FALSE(e.deposit_limit_per_transaction.has_value());
             EXPECT_FALSE(e.funding_reference_source.has_value());
             EXPECT_FALSE(e.recommended_max_fund.has_value());
             EXPECT_FALSE(e.recommended_loss_per_order.has_value());
             EXPECT_FALSE(e.max_fund_after_call_base.has_value());
             EXPECT_TRUE(h.popups.empty());
         }},
        {"misread_low_risk_level", "[RiskProfile]\nrisk_level = " + mojibake + "\nincome = 1000\n",
         QStringLiteral("FOUNDATION"),
         [](const TradingSystem& e, const FundingHost&) {
             ASSERT_NE(e.user_risk_profile, nullptr);
             // The garbled text is repaired before the level is looked up. Otherwise it would
             // count as unknown and give the middle factor 0.03 in place of 0.01, and a loss per
             // order of 1.5 in place of 0.5.
             EXPECT_EQ(e.user_risk_profile->risk_level, text("Thấp"));
             EXPECT_EQ(e.user_risk_profile->risk_factor, 0.01);
             EXPECT_EQ(e.recommended_loss_per_order, 0.5);
         }},
        {"misread_middle_risk_level", "[RiskProfile]\nrisk_level = " + misread("Trung bình") + "\n", std::nullopt,
         [](const TradingSystem& e, const FundingHost&) {
             ASSERT_NE(e.user_risk_profile, nullptr);
             EXPECT_EQ(e.user_risk_profile->risk_level, text("Trung bình"));
             EXPECT_EQ(e.user_risk_profile->risk_factor, 0.03);
         }},
        {"other_risk_level_is_the_middle_one", "[RiskProfile]\nrisk_level = High\n", std::nullopt,
         [](const TradingSystem& e, const FundingHost&) {
             ASSERT_NE(e.user_risk_profile, nullptr);
             // The loader replaces an unknown level with the middle one, whereas calculate_reco
             // keeps an empty level as given.
             EXPECT_EQ(e.user_risk_profile->risk_level, text("Trung bình"));
             EXPECT_EQ(e.user_risk_profile->risk_factor, 0.03);
         }},
        {"empty_exp_factor_fails_the_profile", "[RiskProfile]\nincome = 1000\nexp_factor =\n", std::nullopt,
         [](const TradingSystem& e, const FundingHost& h) {
             // An empty factor in the file fails the whole profile, although calculate_reco
             // accepts an empty risk_factor text and uses its default. The readable income of 1000
             // is lost with it.
             EXPECT_EQ(e.user_risk_profile, nullptr);
             EXPECT_FALSE(e.funding_reference.has_value());
             // The size is asserted first because the next lines index the list. One popup is
             // expected per load, as the loop clears the list before the second.
             ASSERT_EQ(h.popups.size(), 1u);
             EXPECT_TRUE(h.popups[0].first.startsWith(text("Lỗi khi load profile rủi ro: ")));
             EXPECT_EQ(h.popups[0].second, text("Thông báo"));
         }},
        {"unreadable_income_fails_the_profile", "[RiskProfile]\nincome = abc\n", std::nullopt,
         [](const TradingSystem& e, const FundingHost& h) {
             EXPECT_EQ(e.user_risk_profile, nullptr);
             ASSERT_EQ(h.popups.size(), 1u);
             // The message joins the loader's prefix to the text of the number error, so a change
             // to either one shows up here.
             EXPECT_EQ(h.popups[0].first, text("Lỗi khi load profile rủi ro: Not a decimal number: abc"));
         }},
        {"stored_profile_is_not_read",
         "[RiskProfile]\nprofile = PRO\nfunding_reference = 3000\nfunding_source = real_deposit\n",
         QStringLiteral("FOUNDATION"),
         [](const TradingSystem& e, const FundingHost&) {
             ASSERT_NE(e.user_risk_profile, nullptr);
             // The profile comes from the app even when the file names another. Had the stored PRO
             // been used, the reference of 3000 would have been kept.
             EXPECT_EQ(e.user_risk_profile->profile, QStringLiteral("FOUNDATION"));
             // No policy version is passed: a FOUNDATION reference is computed afresh.
             EXPECT_EQ(e.funding_reference, 1000.0);
             EXPECT_EQ(e.funding_reference_source, QStringLiteral("default"));
         }},
        {"stored_reference_of_an_experienced_profile_stays",
         "[RiskProfile]\nfunding_reference = 3000\nfunding_source = real_deposit\nexp_factor = 1.2\n",
         QStringLiteral("PRO"),
         [](const TradingSystem& e, const FundingHost&) {
             // With PRO from the app, the same stored reference survives without a policy version,
             // and the limit equals it because PRO takes the full share.
             EXPECT_EQ(e.funding_reference, 3000.0);
             EXPECT_EQ(e.funding_reference_source, QStringLiteral("real_deposit"));
             EXPECT_EQ(e.deposit_limit_per_transaction, 3000.0);
         }},
        {"empty_margin_call_count_ends_the_penalty_step",
         "[Penalty]\nmargin_call_count =\nlock_until = 2024-05-01T12:00:00\nlock_reason = loss_streak\n",
         std::nullopt,
         [](const TradingSystem& e, const FundingHost&) {
             // The count is read before the lock fields, and its empty value ends the step. The
             // lock until 12:00 would still be running at the pinned 09:00, yet it is not taken
             // over.
             EXPECT_FALSE(e.lock_until.has_value());
             // present() tells whether a reason was ever assigned, and has_value() whether it
             // holds text. Here the step stopped before assigning one, so the reason is not even
             // present.
             EXPECT_FALSE(e.lock_reason.present());
             EXPECT_EQ(e.margin_call_count, 0);
         }},
        {"penalty_lock_just_expired_is_cleared",
         "[Penalty]\nmargin_call_count = 0\nlock_until = 2024-05-01T08:59:59\nlock_reason = loss_streak\n",
         std::nullopt,
         [](const TradingSystem& e, const FundingHost&) {
             // The lock ended one second before the pinned 09:00:00, so the load drops it. The
             // reason is then present but without a value, unlike in the row above.
             EXPECT_FALSE(e.lock_until.has_value());
             EXPECT_TRUE(e.lock_reason.present());
             EXPECT_FALSE(e.lock_reason.has_value());
         }},
        {"penalty_lock_in_the_future_stays",
         "[Penalty]\nmargin_call_count = 0\nlast_margin_call_time = 2024-04-30T10:00:00\n"
         "lock_until = 2024-05-01T09:01:00\nlock_reason = loss_streak\n",
         std::nullopt,
         [](const TradingSystem& e, const FundingHost&) {
             // One minute in the future is enough for the lock and its reason to be kept.
             EXPECT_EQ(e.lock_until, at(2024, 5, 1, 9, 1));
             EXPECT_EQ(e.lock_reason.value(), QStringLiteral("loss_streak"));
             EXPECT_EQ(e.last_margin_call_time, at(2024, 4, 30, 10));
         }},
        {"empty_reason_stays_empty", "[Penalty]\nmargin_call_count = 0\nlock_until =\nlock_reason =\n", std::nullopt,
         [](const TradingSystem& e, const FundingHost&) { EXPECT_EQ(e.lock_reason.value(), QString()); }},
        {"none_reason_is_no_reason", "[Penalty]\nmargin_call_count = 0\nlock_until =\nlock_reason = None\n",
         std::nullopt,
         [](const TradingSystem& e, const FundingHost&) {
             // The word "None" in the file is read as no reason, while an empty entry in the row
             // above stays an empty text.
             EXPECT_TRUE(e.lock_reason.present());
             EXPECT_FALSE(e.lock_reason.has_value());
         }},
        {"no_funding_section_rolls_the_penalty_count", "[Penalty]\nmargin_call_count = 3\n", std::nullopt,
         [](const TradingSystem& e, const FundingHost&) {
             // Without stored dates both groups count as belonging to another day: they are
             // stamped with today and their counters start at zero.
             EXPECT_EQ(e.funding_cycle_date, TODAY);
             EXPECT_EQ(e.margin_call_date, TODAY);
             EXPECT_EQ(e.funding_cycles_completed, 0);
             EXPECT_EQ(e.margin_call_daily_count, 0);
             // The penalty section had just supplied 3, but the day roll runs after it and resets
             // this count together with the daily one.
             EXPECT_EQ(e.margin_call_count, 0);
             EXPECT_FALSE(e.deposit_lock_until.has_value());
             EXPECT_FALSE(e.trading_lock_until.has_value());
         }},
        {"yesterdays_funding_is_dropped",
         "[Funding]\nfunding_cycle_date = 2024-04-30\nfunding_cycles_completed = 3\nfunding_cycle_used = 200.0\n"
         "deposit_lock_until = 2024-05-01T00:00:00\ndeposit_lock_reason = funding_cycle_3\n",
         std::nullopt,
         [](const TradingSystem& e, const FundingHost&) {
             // Yesterday's date resets the completed cycles and the used amount and moves the
             // cycle to today. The deposit lock ended at midnight, so it has also run out by
             // 09:00.
             EXPECT_EQ(e.funding_cycle_date, TODAY);
             EXPECT_EQ(e.funding_cycles_completed, 0);
             EXPECT_DOUBLE_EQ(e.funding_cycle_used, 0.0);
             EXPECT_FALSE(e.deposit_lock_until.has_value());
             EXPECT_FALSE(e.deposit_lock_reason.has_value());
         }},
        {"todays_funding_and_locks_stay",
         std::string(TODAY_FUNDING) +
             "funding_cycles_completed = 2\nfunding_cycle_used = 150.5\nfunding_cycle_limit = 800.0\n"
             "funding_withdrawal_credit = 20.0\ndeposit_lock_until =  2024-05-01T09:30:00 \n"
             "deposit_lock_reason = funding_cycle_2\nmargin_call_daily_count = 1\n"
             "trading_lock_until = 2024-05-01T09:05:00\ntrading_lock_reason = margin_call\n",
         std::nullopt,
         [](const TradingSystem& e, const FundingHost&) {
             EXPECT_EQ(e.funding_cycles_completed, 2);
             EXPECT_DOUBLE_EQ(e.funding_cycle_used, 150.5);
             EXPECT_DOUBLE_EQ(e.funding_cycle_limit, 800.0);
             EXPECT_DOUBLE_EQ(e.funding_withdrawal_credit, 20.0);
             // The value in the file has spaces on both sides, which must not keep the time from
             // being read.
             EXPECT_EQ(e.deposit_lock_until, at(2024, 5, 1, 9, 30));
             EXPECT_EQ(e.deposit_lock_reason, QStringLiteral("funding_cycle_2"));
             // This section has no penalty count, so the 1 comes from margin_call_daily_count,
             // which also sets the general counter.
             EXPECT_EQ(e.margin_call_count, 1);
             EXPECT_EQ(e.trading_lock_until, at(2024, 5, 1, 9, 5));
             EXPECT_EQ(e.trading_lock_reason, QStringLiteral("margin_call"));
         }},
        {"blank_lock_end_and_empty_reason_are_none",
         std::string(TODAY_FUNDING) + "deposit_lock_until =   \ndeposit_lock_reason =\n", std::nullopt,
         [](const TradingSystem& e, const FundingHost&) {
             EXPECT_FALSE(e.deposit_lock_until.has_value());
             // An empty deposit_lock_reason becomes no value, whereas an empty lock_reason in the
             // penalty section stays an empty text.
             EXPECT_FALSE(e.deposit_lock_reason.has_value());
         }},
        {"unreadable_amount_stops_the_reading_there",
         std::string(TODAY_FUNDING) +
             "funding_cycles_completed = 2\nfunding_cycle_used = x\nfunding_cycle_limit = 800.0\n"
             "deposit_lock_until = 2024-05-01T09:30:00\n",
         std::nullopt,
         [](const TradingSystem& e, const FundingHost&) {
             EXPECT_EQ(e.funding_cycle_date, TODAY);
             // Fields are read in a fixed order and the values before the bad one stay. The 2
             // completed cycles are kept, while the limit of 800 and the lock until 09:30 come
             // later and are not reached.
             EXPECT_EQ(e.funding_cycles_completed, 2);
             EXPECT_DOUBLE_EQ(e.funding_cycle_limit, 0.0);
             EXPECT_FALSE(e.deposit_lock_until.has_value());
             // The day roll still ran: the margin-call group belongs to today.
             EXPECT_EQ(e.margin_call_date, TODAY);
         }},
        {"daily_count_replaces_the_penalty_count",
         std::string("[Penalty]\nmargin_call_count = 5\n") + TODAY_FUNDING + "margin_call_daily_count = 2\n",
         std::nullopt,
         [](const TradingSystem& e, const FundingHost&) {
             EXPECT_EQ(e.margin_call_daily_count, 2);
             // The daily count wins when it is given: 5 from the penalty section is replaced by 2,
             // and both counters end up equal.
             EXPECT_EQ(e.margin_call_count, 2);
         }},
        {"missing_daily_count_takes_the_penalty_count",
         std::string("[Penalty]\nmargin_call_count = 5\n") + TODAY_FUNDING, std::nullopt,
         [](const TradingSystem& e, const FundingHost&) {
             // A missing key falls back to the penalty count of 5. An empty key, as in the next
             // row, is read as zero and overrides it.
             EXPECT_EQ(e.margin_call_daily_count, 5);
             EXPECT_EQ(e.margin_call_count, 5);
         }},
        {"empty_daily_count_is_zero",
         std::string("[Penalty]\nmargin_call_count = 5\n") + TODAY_FUNDING + "margin_call_daily_count =\n",
         std::nullopt, [](const TradingSystem& e, const FundingHost&) { EXPECT_EQ(e.margin_call_count, 0); }},
        {"lock_funding_no", "[Settings]\nlock_funding = no\n", std::nullopt,
         [](const TradingSystem& e, const FundingHost&) { EXPECT_FALSE(e.lock_funding_enabled); }},
        {"lock_funding_on", "[Settings]\nlock_funding = ON\n", std::nullopt,
         [](const TradingSystem& e, const FundingHost&) { EXPECT_TRUE(e.lock_funding_enabled); }},
        {"lock_funding_missing", "[Settings]\n", std::nullopt,
         [](const TradingSystem& e, const FundingHost&) { EXPECT_TRUE(e.lock_funding_enabled); }},
        {"lock_funding_unreadable_keeps_control_on", "[Settings]\nlock_funding = maybe\n", std::nullopt,
         [](const TradingSystem& e, const FundingHost&) { EXPECT_TRUE(e.lock_funding_enabled); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The clock has to be pinned before the engine is built, because the constructor already
        // loads the settings and judges dates and lock ends against the current time.
        PinnedClock clock(at(2024, 5, 1, 9));
        ini::IniFile settings = read_ini(row.ini);
        FundingHost host;
        host.profile = row.app_profile;
        TradingSystem engine(QStringLiteral("XAUUSD"), &settings, &host);
        // A fatal assertion inside the check returns from that lambda alone, so the second load
        // and the remaining rows still run.
        row.check(engine, host);
        // The main window's second load reproduces the first.
        host.popups.clear();
        // Loading again onto an engine that already holds state must not add up counters or drop
        // locks. The popups were cleared first, so a failing profile has to report itself once
        // more.
        engine.load_risk_profile_and_penalty(settings);
        row.check(engine, host);
    }
}

// Income 1000 and assets 5000 give the same 600 and 480 as the FOUNDATION worked example, so the
// missing host changes nothing but the source of the profile.
TEST(CapitalDisciplineLoad, WithoutAnAppTheProfileIsFoundation) {
    PinnedClock clock(at(2024, 5, 1, 9));
    auto settings = make_settings({{"RiskProfile", {{"income", "1000"}, {"assets", "5000"}}}});
    TradingSystem engine(QStringLiteral("XAUUSD"), &settings);
    ASSERT_NE(engine.user_risk_profile, nullptr);
    EXPECT_EQ(engine.user_risk_profile->profile, QStringLiteral("FOUNDATION"));
    EXPECT_EQ(engine.funding_reference, 600.0);
    EXPECT_EQ(engine.deposit_limit_per_transaction, 480.0);
    // A bad profile without an app fails silently.
    auto bad = make_settings({{"RiskProfile", {{"income", "abc"}}}});
    // The constructor has to absorb this error itself. The same income passed straight to
    // calculate_reco would throw.
    EXPECT_NO_THROW(TradingSystem(QStringLiteral("XAUUSD"), &bad));
}

// With no settings nothing is loaded, so the day roll has not run and the cycle date is empty, not
// today. Deposit control is on from the start.
TEST(CapitalDisciplineState, InitialValues) {
    TradingSystem engine(QStringLiteral("XAUUSD"));
    EXPECT_FALSE(engine.is_margin_call_triggered);
    EXPECT_FALSE(engine.lock_reason.present());
    EXPECT_TRUE(engine.lock_funding_enabled);
    EXPECT_EQ(engine.user_risk_profile, nullptr);
    EXPECT_TRUE(engine.funding_cycle_date.isEmpty());
    EXPECT_FALSE(engine.amount_prompt);
}

TEST(CapitalDisciplineState, ToggleDepositControl) {
    TradingSystem engine(QStringLiteral("XAUUSD"));
    // Set beforehand to show that the switch leaves existing locks alone.
    engine.deposit_lock_until = at(2024, 5, 1, 10);
    // Switching off twice must give the same message and state, so the call does not depend on the
    // previous setting.
    for (int twice = 0; twice < 2; ++twice) {
        EXPECT_EQ(engine.toggle_lock_funding(false), text("Tắt kiểm soát nạp vốn thành công"));
        EXPECT_FALSE(engine.lock_funding_enabled);
    }
    EXPECT_EQ(engine.toggle_lock_funding(true), text("Bật kiểm soát nạp vốn thành công"));
    EXPECT_TRUE(engine.lock_funding_enabled);
    // Locks and counters are left for the queries to judge.
    EXPECT_EQ(engine.deposit_lock_until, at(2024, 5, 1, 10));
}

TEST(CapitalDisciplineState, ClearRiskProfileKeepsTheReasonAndTheSwitch) {
    TradingSystem engine(QStringLiteral("XAUUSD"));
    // Empty answers still produce a full recommendation from the defaults, which gives the
    // clearing below something to remove.
    engine.calculate_reco({});
    // From here each field gets a value different from its cleared state, as a field left at its
    // default would pass the later checks even if it were never reset.
    engine.lock_until = at(2024, 5, 1, 12);
    engine.lock_reason = QStringLiteral("dd_violation");
    engine.lock_funding_enabled = false;
    engine.margin_call_count = 2;
    engine.margin_call_daily_count = 2;
    engine.last_margin_call_time = at(2024, 5, 1, 8);
    engine.funding_cycle_date = TODAY;
    engine.margin_call_date = TODAY;
    engine.funding_cycles_completed = 3;
    engine.funding_cycle_used = 10;
    engine.funding_cycle_limit = 800;
    engine.funding_withdrawal_credit = 5;
    engine.deposit_lock_until = at(2024, 5, 1, 12);
    engine.deposit_lock_reason = QStringLiteral("funding_cycle_3");
    engine.trading_lock_until = at(2024, 5, 1, 12);
    engine.trading_lock_reason = QStringLiteral("margin_call");
    engine.total_deposited = 900;

    engine.clear_risk_profile();
    EXPECT_EQ(engine.user_risk_profile, nullptr);
    EXPECT_FALSE(engine.funding_reference.has_value());
    EXPECT_FALSE(engine.deposit_limit_per_transaction.has_value());
    EXPECT_FALSE(engine.funding_reference_source.has_value());
    EXPECT_FALSE(engine.recommended_max_fund.has_value());
    EXPECT_FALSE(engine.recommended_loss_per_order.has_value());
    EXPECT_FALSE(engine.max_fund_after_call_base.has_value());
    EXPECT_EQ(engine.margin_call_count, 0);
    EXPECT_EQ(engine.margin_call_daily_count, 0);
    EXPECT_FALSE(engine.last_margin_call_time.has_value());
    EXPECT_FALSE(engine.lock_until.has_value());
    // The dates are emptied and not set to today, which puts them back in the state of a new
    // engine without settings.
    EXPECT_TRUE(engine.funding_cycle_date.isEmpty());
    EXPECT_TRUE(engine.margin_call_date.isEmpty());
    EXPECT_EQ(engine.funding_cycles_completed, 0);
    EXPECT_DOUBLE_EQ(engine.funding_cycle_used, 0.0);
    EXPECT_DOUBLE_EQ(engine.funding_cycle_limit, 0.0);
    EXPECT_DOUBLE_EQ(engine.funding_withdrawal_credit, 0.0);
    EXPECT_FALSE(engine.deposit_lock_until.has_value());
    EXPECT_FALSE(engine.deposit_lock_reason.has_value());
    EXPECT_FALSE(engine.trading_lock_until.has_value());
    EXPECT_FALSE(engine.trading_lock_reason.has_value());

    // The reason outlives lock_until, so a reason on its own does not mean that a lock is running.
    // The deposit and trading reasons, in contrast, go together with their locks.
    EXPECT_EQ(engine.lock_reason.value(), QStringLiteral("dd_violation"));
    EXPECT_FALSE(engine.lock_funding_enabled);
    // The deposited total is account history and not part of the risk state, so clearing the
    // profile leaves the 900 in place.
    EXPECT_DOUBLE_EQ(engine.total_deposited, 900.0);
}

}  // namespace
}  // namespace tessaro
