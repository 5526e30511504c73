/*
 * Checks the simulated slippage of a fill: which session and phase a time falls in, how the normal
 * and uniform draws become a signed percentage, and the ceiling on its size. Tests that need a
 * known outcome script both draws and pin that source for their scope, then call the simulation,
 * so the result depends on the request alone. One table of times drives the session lookup
 * directly and again through a whole fill, which ties the two together. The last test uses a
 * seeded generator instead, and checks bounds rather than exact values.
 */
#include "common/test_support.h"
#include "order_fixtures.h"
#include "platform/base/error.h"
#include "trading/slippage.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tessaro {
namespace {

using test::ScriptedRandom;

DateTime at(int hour, int minute, int second = 0) { return DateTime::from_fields(2024, 3, 5, hour, minute, second); }

// A fill whose normal draw is far beyond every ceiling, so the slippage is the ceiling itself.
SlippageFill fill_at_ceiling(const SlippageRequest& request, bool adverse = true) {
    // The script must be declared before the pin: locals are destroyed in reverse order, so the
    // pin goes first and never outlives the source it refers to.
    ScriptedRandom random;
    random.normals = {1.0};
    // The uniform draw picks the direction: 0.0 lies below the default chance of an adverse fill,
    // 0.999 above it. Either way the size is the ceiling; only the sign changes.
    random.uniforms = {adverse ? 0.0 : 0.999};
    ScopedRandom pin(random);
    return simulate_slippage_percent(request);
}

struct SessionRow {
    const char* name;
    int hour;
    int minute;
    int second;
    const char* session;
    double progress;  // < 0: not checked
    const char* phase;
    double ceiling;  // < 0: not checked
};

// Rows sit on the edges of sessions and phases. Progress is the elapsed share of the session:
// 23:00 is one hour into the eight from 22:00, so 0.125. Exactly 0.5 is still mid, and one minute
// later is late. In Asia, Europe and the off hours, early has 1.2 times the mid ceiling and late
// 1.1 times: 0.00005 gives 0.00006 and 0.000055.
const SessionRow SESSIONS[] = {
    {"asia_2300", 23, 0, 0, "asia", 0.125, "early", 0.00006},
    {"asia_0200", 2, 0, 0, "asia", 0.5, "mid", 0.00005},
    {"asia_0559", 5, 59, 0, "asia", -1, "late", 0.000055},
    {"asia_2200", 22, 0, 0, "asia", 0.0, "early", -1},
    {"asia_0000", 0, 0, 0, "asia", 0.25, "mid", -1},
    {"europe_0600", 6, 0, 0, "europe", 0.0, "early", 0.000108},
    {"europe_1030", 10, 30, 0, "europe", 0.5, "mid", 0.00009},
    {"europe_1031", 10, 31, 0, "europe", -1, "late", 0.000099},
    {"europe_seconds_ignored", 14, 59, 59, "europe", -1, "late", -1},
    {"us_1500_capped", 15, 0, 0, "us", 0.0, "early", 0.00012},
    {"us_1700_boosted", 17, 0, 0, "us", -1, "mid", 0.000105},
    {"us_1800_no_boost", 18, 0, 0, "us", 0.5, "mid", 0.0001},
    {"us_1801", 18, 1, 0, "us", -1, "late", 0.00011},
    {"off_2100", 21, 0, 0, "off", 0.0, "early", 0.000048},
    {"off_2130", 21, 30, 0, "off", 0.5, "mid", 0.00004},
    {"off_2159", 21, 59, 0, "off", -1, "late", 0.000044},
};

class SessionTable : public testing::TestWithParam<SessionRow> {};

TEST_P(SessionTable, SessionProgressPhaseAndCeiling) {
    const SessionRow& row = GetParam();
    const SessionInfo info = _detect_session_info(at(row.hour, row.minute, row.second));
    EXPECT_EQ(info.session, QString::fromUtf8(row.session));
    EXPECT_EQ(info.phase, QString::fromUtf8(row.phase));
    if (row.progress >= 0) {
        EXPECT_DOUBLE_EQ(info.progress, row.progress);
    }
    // Asia runs over midnight, so its close is written as hour 30, which is 06:00 the next day.
    // Times after midnight count on from 24: 02:00 is hour 26, and (26 - 22) / 8 gives the 0.5 of
    // its row.
    if (info.session == QStringLiteral("asia")) {
        EXPECT_DOUBLE_EQ(info.open_h, 22.0);
        EXPECT_DOUBLE_EQ(info.close_h, 30.0);
    }
    if (row.ceiling >= 0) {
        // The request gives no zone, so the row's time is read as UTC here just as in the direct
        // call above, and the session and phase of the fill must agree with it.
        const SlippageFill buy = fill_at_ceiling({.price = 2000.0, .side = QStringLiteral("buy"),
                                                  .current_time = at(row.hour, row.minute, row.second)});
        EXPECT_DOUBLE_EQ(buy.slip_pct, row.ceiling);
        // The percentage is a plain fraction of the price: at 2000 a ceiling of 0.00005 moves a
        // buy to 2000.10.
        EXPECT_DOUBLE_EQ(buy.filled_price, 2000.0 * (1.0 + row.ceiling));
        EXPECT_EQ(buy.session, info.session);
        EXPECT_EQ(buy.phase, info.phase);
    }
}

INSTANTIATE_TEST_SUITE_P(Slippage, SessionTable, testing::ValuesIn(SESSIONS),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Slippage, FillTimeZones) {
    // The request is taken by value so that the price and side can be filled in here, leaving each
    // case to state only its time and zone. Session and phase are joined so that one comparison
    // checks both.
    const auto session_of = [](SlippageRequest request) {
        request.price = 100.0;
        request.side = QStringLiteral("buy");
        const SlippageFill fill = fill_at_ceiling(request);
        return fill.session + QLatin1Char('/') + fill.phase;
    };
    // 09:00 at UTC+7 is 02:00 UTC.
    EXPECT_EQ(session_of({.current_time = at(9, 0), .tz_offset_hours = 7.0}), QStringLiteral("asia/mid"));
    EXPECT_EQ(session_of({.current_time = at(9, 0), .tz = QStringLiteral("Asia/Ho_Chi_Minh")}),
              QStringLiteral("asia/mid"));
    // The zone name wins over the offset; daylight saving follows the date (EDT in July).
    EXPECT_EQ(session_of({.current_time = DateTime::from_fields(2024, 7, 1, 11, 0),
                          .tz = QStringLiteral("America/New_York"),
                          .tz_offset_hours = 7.0}),
              QStringLiteral("us/early"));
    // An aware time ignores both.
    EXPECT_EQ(session_of({.current_time = ZonedDateTime{at(9, 0), 7 * 3600},
                          .tz = QStringLiteral("America/New_York"),
                          .tz_offset_hours = -5.0}),
              QStringLiteral("asia/mid"));
    // A naive time without either is UTC.
    EXPECT_EQ(session_of({.current_time = at(9, 0)}), QStringLiteral("europe/mid"));
}

TEST(Slippage, Failures) {
    // Returns the error's text, or a fixed phrase when nothing was thrown, so a missing failure
    // shows up as a text mismatch. An exception of another type is not caught and fails the test.
    const auto message = [](const SlippageRequest& request) {
        try {
            fill_at_ceiling(request);
        } catch (const Error& e) {
            return e.message();
        }
        return QStringLiteral("no failure");
    };
    EXPECT_EQ(message({.price = 1.0, .side = QStringLiteral("buy")}), QStringLiteral("Thời gian không được để trống"));
    EXPECT_EQ(message({.price = 1.0, .side = QStringLiteral("buy"), .current_time = at(9, 0),
                       .tz = QStringLiteral("Mars/Olympus")}),
              QStringLiteral("Không tìm thấy múi giờ: Mars/Olympus"));
    EXPECT_THROW(_detect_session_info(std::nullopt), Error);
}

// The sign follows the price, not the trader's loss: an adverse buy fills higher (+), an adverse
// sell lower (-). The side is matched without regard to case, and a side that is neither gives
// zero slippage.
TEST(Slippage, SidesAndTheOrderOfDraws) {
    struct Row {
        const char* side;
        bool adverse;
        int sign;  // of slip_pct
    } rows[] = {
        {"buy", true, +1}, {"buy", false, -1}, {"BUY", true, +1}, {"Sell", true, -1}, {"sell", false, +1},
        {"", true, 0},     {"hold", false, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.side);
        ScriptedRandom random;
        // 0.00005 is below the 0.00009 ceiling of Europe at 10:30, so the draw comes through
        // unclipped and can be compared exactly.
        random.normals = {0.00005};
        random.uniforms = {row.adverse ? 0.1 : 0.9};
        ScopedRandom pin(random);
        const SlippageFill fill =
            simulate_slippage_percent({.price = 2000.0, .side = QString::fromUtf8(row.side), .current_time = at(10, 30)});
        // Both draws on every call, the normal one first.
        EXPECT_EQ(random.draws, "nu");
        EXPECT_DOUBLE_EQ(fill.slip_pct, row.sign * 0.00005);
        if (row.sign == 0) {
            EXPECT_EQ(fill.filled_price, 2000.0);
        }
    }
    // The magnitude of a negative normal draw is used.
    ScriptedRandom random;
    random.normals = {-0.00003};
    random.uniforms = {0.1};
    ScopedRandom pin(random);
    EXPECT_DOUBLE_EQ(
        simulate_slippage_percent({.price = 1.0, .side = QStringLiteral("buy"), .current_time = at(10, 30)}).slip_pct,
        0.00003);
}

// Checks the arguments passed to the normal draw, not its result. The spread is 0.3 of the mean:
// 0.3 * 0.00009 = 0.000027 for one lot in Europe. When the mean falls to 0 the spread stops at
// 0.000001 instead of reaching zero.
TEST(Slippage, MeanAndSpreadOfTheNormalDraw) {
    struct Row {
        const char* name;
        SlippageRequest request;
        double mean;
        double scale;
    } rows[] = {
        {"europe_one_lot", {.current_time = at(10, 30)}, 0.00009, 0.000027},
        {"europe_news", {.news = true, .current_time = at(10, 30)}, 0.00004 + 0.00005 + 0.00004, 0.3 * 0.00013},
        {"asia_tiny_lot_no_volatility", {.lot_size = 0.0, .volatility = 0.0, .current_time = at(2, 0)}, 0.00001,
         0.000003},
        {"scale_floor", {.lot_size = 0.0, .volatility = -5.0, .current_time = at(2, 0)}, 0.0, 0.000001},
    };
    for (auto& row : rows) {
        SCOPED_TRACE(row.name);
        ScriptedRandom random;
        ScopedRandom pin(random);
        row.request.price = 100.0;
        row.request.side = QStringLiteral("buy");
        simulate_slippage_percent(row.request);
        ASSERT_EQ(random.normal_args.size(), 1u);
        // The values are around 1e-5, so the tolerance must be tiny: a customary 1e-6 would let a
        // wrong mean pass, while 1e-18 only forgives rounding.
        EXPECT_NEAR(random.normal_args[0].first, row.mean, 1e-18);
        EXPECT_NEAR(random.normal_args[0].second, row.scale, 1e-18);
    }
}

// Brackets the threshold the uniform draw is compared with. At the default base of 0.5, volatility
// 10 puts it at 0.52, and news adds 0.15 for 0.67. A draw of 0.0 with a negative base must still
// be favourable, so the low end has to be a true zero chance.
TEST(Slippage, AdverseProbability) {
    struct Row {
        const char* name;
        bool news;
        double volatility;
        double adverse_prob;
        double uniform;
        bool adverse;
    } rows[] = {
        {"default_just_below", false, 10.0, 0.5, 0.5199, true},
        {"default_just_above", false, 10.0, 0.5, 0.5201, false},
        {"news_just_below", true, 10.0, 0.5, 0.6699, true},
        {"news_just_above", true, 10.0, 0.5, 0.6701, false},
        {"volatility_250_always", false, 250.0, 0.5, 0.999999, true},
        {"negative_base_never", false, 0.0, -1.0, 0.0, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ScriptedRandom random;
        random.normals = {0.00001};
        random.uniforms = {row.uniform};
        ScopedRandom pin(random);
        const SlippageFill fill = simulate_slippage_percent({.price = 100.0,
                                                             .side = QStringLiteral("buy"),
                                                             .volatility = row.volatility,
                                                             .news = row.news,
                                                             .current_time = at(10, 30),
                                                             .adverse_prob = row.adverse_prob});
        // For a buy a positive slippage is the adverse one, and the scripted size is not zero, so
        // the sign alone tells which way the draw went.
        EXPECT_EQ(fill.slip_pct > 0, row.adverse);
    }
}

TEST(Slippage, NeverBeyondTheCeilingOfItsSessionOrTheCap) {
    // A fixed seed keeps the run repeatable, so a failure comes back with the same hour, minute
    // and lot.
    EngineRandom seeded(20240305);
    ScopedRandom pin(seeded);
    for (int hour = 0; hour < 24; ++hour) {
        for (int minute : {0, 17, 45}) {
            for (double lot : {0.01, 1.0, 50.0, 1000.0}) {
                const SlippageFill fill = simulate_slippage_percent(
                    {.price = 2000.0, .side = hour % 2 ? QStringLiteral("sell") : QStringLiteral("buy"),
                     .lot_size = lot, .news = minute == 45, .current_time = at(hour, minute)});
                // The ceiling is asked for with the session and phase the fill itself reported,
                // and with the hour as a decimal, 17:45 being 17.75. The size is compared without
                // its sign because favourable fills and sells can be negative.
                const double ceiling = slippage_ceiling(fill.session, fill.phase, hour + minute / 60.0);
                EXPECT_LE(std::fabs(fill.slip_pct), ceiling) << hour << ":" << minute << " lot " << lot;
                EXPECT_LE(std::fabs(fill.slip_pct), MAX_CAP);
            }
        }
    }
}

}  // namespace
}  // namespace tessaro
