// The account bar's arithmetic: the figures of the normal and the fund-challenge account, the
// margin warning, the stop-out condition, the order-button labels, the tick lookup of the
// stop-out, its report text and the bar's palette.

#include "app/account_bar/account_bar_theme.h"
#include "app/account_bar/account_figures.h"
#include "chart/replay_fixtures.h"
#include "common/desk_seam.h"
#include "data/tick_arrays.h"
#include "platform/base/error.h"
#include "platform/ini/ini_file.h"
#include "support/themes.h"
#include "support/ui_language.h"
#include "trading/trading_desk.h"
#include "trading/trading_host.h"
#include "trading/trading_system.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace tessaro::test {
namespace {

// Expected margin level where no margin is in use, and also an input that must neither trip the
// stop-out nor sound the margin warning.
constexpr double INF = std::numeric_limits<double>::infinity();

// Gives the desk an ini file through a slot. The slot is the address of cfg, so the host has to
// stay at one address for as long as the desk may ask for it.
class ConfigHost final : public NullTradingHost {
public:
    ini::IniFile* cfg = nullptr;
    ini::IniFile* const* config_slot() const override { return &cfg; }
};

// One desk on an in-memory ini file, with helpers that put records straight into its engine. The
// member order matters: desk comes after ini and host, so it is destroyed first, while the objects
// it was given pointers to still exist. The tests build it in place and never move it, since a
// move would leave those pointers on the old object.
struct Desk {
    ini::IniFile ini;
    ConfigHost host;
    std::unique_ptr<TradingDesk> desk;
    TradingSystem* engine = nullptr;
    Desk() {
        // Set before the desk is built, so that a constructor asking the host for its config does
        // not find null.
        host.cfg = &ini;
        desk = std::make_unique<TradingDesk>(QStringLiteral("XAUUSD"), &ini, &host);
        engine = &engine_of(*desk);
    }
    // Takes the switch as text, not as a bool, so a test can write a value such as "maybe" that is
    // no switch at all. A package of nullopt leaves the key out, while QString() writes the key
    // with an empty value.
    void fund(const QString& enabled, const std::optional<QString>& package) {
        ini.ensure_section("FundChallenge");
        ini.set("FundChallenge", "enabled", enabled);
        if (package) ini.set("FundChallenge", "package", *package);
    }
    // Books a closed trade. The challenge's tag can arrive in two ways, as the closing note or as
    // a "note" entry among the extra fields, and the figures have to recognise both. All these
    // trades share one close time, so no figure here may depend on their times.
    void trade(double profit, const QString& close_note = {}, const std::string& stored_note = {}) {
        ClosedTradeRecord t;
        t.profit = profit;
        t.open_note = QString();
        t.close_note = close_note;
        t.real_close_time = DateTime::from_fields(2024, 6, 1, 12);
        // The extra field holds the note with its surrounding quotes. Nothing is escaped, so a
        // stored note passed here must contain no quote or backslash.
        if (!stored_note.empty()) t.extra.insert_or_assign("note", "\"" + stored_note + "\"");
        engine->restore_trade(t);
    }
    // The amount is stored as given and the type does not change its sign: a withdrawal ("Rút
    // vốn") has to be passed as a negative amount.
    void funding(double amount, const char* type = "Nạp vốn", const std::string& stored_note = {}) {
        FundingRecord f;
        f.type = QString::fromUtf8(type);
        f.amount = amount;
        if (!stored_note.empty()) f.extra.insert_or_assign("note", "\"" + stored_note + "\"");
        engine->restore_funding_record(f);
    }
    // Opens 0.01 lots at 2000. An empty note makes it a position of the normal account, a tagged
    // one belongs to the challenge. No quote is ever fed, so the position uses margin but shows no
    // open profit or loss.
    void position(const QString& note = {}) {
        PositionRecord p;
        p.asset = engine->symbol();
        p.type = QStringLiteral("buy");
        p.open_price = 2000.0;
        p.lot_size = 0.01;
        p.status = QStringLiteral("open");
        p.note = note;
        engine->restore_position(p);
    }
    // Computes without followed sums, that is by a walk over all records, which makes it the
    // reference for the incremental path. It throws when the challenge's switch cannot be read.
    AccountFigures figures() { return compute_account_figures(*desk, &ini); }
};

TEST(AccountFigures, NormalAccountLeavesFundRecordsOutOfEveryFigure) {
    struct Row {
        const char* name;
        std::function<void(Desk&)> fill;
        std::optional<double> balance;  // absent: get_initial_balance()
        double realized;
        double capital_base;  // absent (negative): the initial balance
    };
    // In the first row the balance is 1000 - 200 + 150 - 50 = 900, the realized profit 150 - 50 =
    // 100 and the capital base 1000 - 200 = 800. The tagged 500 appears in none of them.
    const Row rows[] = {
        {"mixed history", [](Desk& d) {
             d.funding(1000);
             d.funding(-200, "Rút vốn");
             d.trade(150);
             d.trade(-50);
             d.trade(500, "Hit TP ([Fund])");
         }, 900.0, 100.0, 800.0},
        {"empty history", [](Desk&) {}, std::nullopt, 0.0, -1},
        {"trades only", [](Desk& d) {
             // With trades but no funding the balance is their bare sum, 30 + 10 = 40. The
             // engine's initial balance is not added to it, yet it still serves as the capital
             // base.
             d.trade(30);
             d.trade(10);
         }, 40.0, 40.0, -1},
        {"protection counts in the balance only", [](Desk& d) {
             // The protection raises the balance to 100 + 25 = 125, but it is neither profit nor
             // capital: the base stays at 100.
             d.funding(100);
             d.funding(25, "BALANCE_PROTECTION");
         }, 125.0, 0.0, 100.0},
        {"stored notes carry the Vietnamese tag", [](Desk& d) {
             // The tag is also recognised in Vietnamese and inside a stored note: 700 and 300 drop
             // out, which leaves 100 + 20 = 120.
             d.funding(100);
             d.funding(700, "Nạp vốn", "Quỹ ([Quỹ])");
             d.trade(20);
             d.trade(300, {}, "([Quỹ])");
         }, 120.0, 20.0, 100.0},
    };
    for (const Row& row : rows) {
        Desk d;
        row.fill(d);
        const AccountFigures f = d.figures();
        // Read after the row is filled, so the expected value is the engine's answer for this
        // history and not a number fixed in the test.
        const double initial = d.engine->get_initial_balance();
        EXPECT_FALSE(f.is_fund_active) << row.name;
        EXPECT_DOUBLE_EQ(f.initial_balance, initial) << row.name;
        EXPECT_DOUBLE_EQ(f.account_balance, row.balance.value_or(initial)) << row.name;
        EXPECT_DOUBLE_EQ(f.realized_profit, row.realized) << row.name;
        EXPECT_DOUBLE_EQ(f.capital_base_for_stopout, row.capital_base < 0 ? initial : row.capital_base) << row.name;
        // No row opens a position, so no margin is in use: the level is infinite and the whole
        // equity is available.
        EXPECT_DOUBLE_EQ(f.margin_level, INF) << row.name;
        EXPECT_DOUBLE_EQ(f.available_margin, f.total_equity) << row.name;
    }
}

// A capital below one cent (the engine's starting thousandth of a dollar, a deposit that never came
// back, what binary sums leave of deposits all withdrawn) is no capital: the P/L reads as no share
// of it and the equity as no ratio of it (NaN, shown as "—"), neither as tens of thousands of
// percent nor as a share of 0 or an infinite ratio; the stop-out's report says so.
TEST(AccountFigures, ACapitalBelowOneCentGivesNoShareOfIt) {
    struct Row {
        const char* name;
        std::function<void(Desk&)> fill;
        std::optional<double> profit_pct;  // none: no share
        std::optional<double> equity_ratio_pct;
    };
    const Row rows[] = {
        {"trades without a deposit", [](Desk& d) { d.trade(-0.96); }, std::nullopt, std::nullopt},
        {"deposits all withdrawn",
         [](Desk& d) {
             // In binary 0.1 + 0.2 - 0.3 leaves about 5.6e-17 and not 0, so a plain test for zero
             // would let this capital through and yield an enormous percentage.
             d.funding(0.1);
             d.funding(0.2);
             d.funding(-0.3, "Rút vốn");
             d.trade(-0.5);
         },
         std::nullopt, std::nullopt},
        {"a deposit of 100", [](Desk& d) {
             // The two percentages have different bases. The P/L is a share of 100.001, the
             // deposit plus the engine's starting thousandth, so 10 gives about 9.9999 %. The
             // equity ratio is taken on the deposit alone: 110 / 100 = 110 %.
             d.funding(100);
             d.trade(10);
         }, 10.0 / 100.001 * 100.0, 110.0},
    };
    // NaN matches exactly when no value is expected. It needs its own branch because NaN compares
    // unequal to everything, itself included. Other values may differ by one part in 1e9.
    const auto same = [](double value, std::optional<double> expected) {
        return std::isnan(value) ? !expected : expected && std::fabs(value - *expected) <= 1e-9 * std::fabs(*expected);
    };
    const auto money = [](double usd) { return QString::number(usd, 'f', 2) + QStringLiteral(" $"); };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Desk d;
        row.fill(d);
        const AccountFigures f = d.figures();
        EXPECT_TRUE(same(f.profit_percentage(), row.profit_pct)) << f.profit_percentage();
        EXPECT_TRUE(same(f.equity_ratio_pct, row.equity_ratio_pct)) << f.equity_ratio_pct;
        // Just the ratio is filled in, so the check below looks for the one equity line and not
        // for the whole report.
        StopOutReport report;
        report.equity_ratio_pct = f.equity_ratio_pct;
        const QString html = stop_out_report_html(report, money, money);
        const QString line = row.equity_ratio_pct
                                 ? QString::fromUtf8("Equity còn lại: %1% vốn nền · ngưỡng tiền mặt: 2.00 $<br>")
                                       .arg(fixed2(*row.equity_ratio_pct))
                                 : QString::fromUtf8("Equity còn lại: — vốn nền · ngưỡng tiền mặt: 2.00 $<br>");
        EXPECT_TRUE(html.contains(line)) << html.toStdString();
    }
    // In English too.
    set_ui_language(QStringLiteral("en"));
    StopOutReport report;
    report.equity_ratio_pct = std::numeric_limits<double>::quiet_NaN();
    const QString html = stop_out_report_html(report, money, money);
    EXPECT_TRUE(html.contains(QString::fromUtf8("Equity left: — of the capital base · cash floor: 2.00 $<br>")))
        << html.toStdString();
    // The language is shared by the whole process, and later tests compare Vietnamese text, so it
    // has to be put back. The checks above are EXPECTs, which do not leave the test early, so this
    // line is reached even when they fail.
    set_ui_language(QStringLiteral("vi"));
}

// Random bookings of trades and funding entries (tagged for the challenge or not, protections, a
// missing amount or profit), with lists put back whole between them (as long, shorter, emptied):
// after each step the figures from the followed sums are exactly, to the last bit, those of a walk
// over every record, and a booking is read alone, not with the records before it.
TEST(AccountFigures, FollowedSumsGiveWhatAWalkOverEveryRecordGives) {
    // The seeds are fixed and the numbers come from mt19937 by plain remainders, not through the
    // library's distributions, whose results differ between implementations. A failing seed and
    // step can thus be replayed.
    for (const unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Desk d;
        // Lives through all steps of a seed. That is the point of the test: it must keep up with
        // appended records and notice when a list was replaced underneath it.
        RealizedSums sums;
        std::mt19937 random(seed);
        const auto chance = [&random](int percent) { return int(random() % 100) < percent; };
        // Amounts from about -999.67 to 1000.33. The added third has no exact binary form, so sums
        // taken in another order tend to differ in their last bits and the exact comparison can
        // see it.
        const auto money = [&random] { return double(int(random() % 2000001) - 1000000) / 1000.0 + 1.0 / 3.0; };
        for (int step = 0; step < 120; ++step) {
            SCOPED_TRACE("step " + std::to_string(step));
            // Out of 100 draws about 50 book a trade, 30 book a funding entry, 10 replace the
            // trades and 10 replace the funding list.
            const int kind = int(random() % 100);
            const size_t read_before = sums.records_read();
            bool appended = true;
            if (kind < 50) {
                ClosedTradeRecord t;
                if (!chance(5)) t.profit = money();
                t.open_note = chance(20) ? QStringLiteral("Thi ([Fund])") : QString();
                t.trade_id = QStringLiteral("T%1").arg(step);
                t.real_close_time = DateTime::from_fields(2024, 6, 1, 12).add_seconds(step);
                d.engine->restore_trade(t);
            } else if (kind < 80) {
                FundingRecord f;
                const int type = int(random() % 3);
                f.type = QString::fromUtf8(type == 0 ? "Nạp vốn" : type == 1 ? "Rút vốn" : "BALANCE_PROTECTION");
                // Keeps the sign convention of real bookings, withdrawals negative and the rest
                // positive. One entry in twenty gets no amount at all.
                if (!chance(5)) f.amount = type == 1 ? -std::abs(money()) : std::abs(money());
                if (chance(15)) f.extra.insert_or_assign("note", "\"Quỹ ([Fund])\"");
                f.real_time = DateTime::from_fields(2024, 6, 1, 12).add_seconds(step);
                d.engine->restore_funding_record(f);
            } else if (kind < 90) {
                // The trades put back whole: as they are with other profits, shorter, or none.
                std::vector<ClosedTradeRecord> list = d.engine->trade_history();
                // Case 0 keeps the length and changes the profits, so a follower that compared
                // list sizes alone would miss it. Case 1 drops the last trade. Case 2, or case 1
                // on an empty list, leaves no trades.
                const int how = int(random() % 3);
                if (how == 0)
                    for (ClosedTradeRecord& t : list) t.profit = money();
                else if (how == 1 && !list.empty())
                    list.pop_back();
                else
                    list.clear();
                d.engine->replace_trade_history(std::move(list));
                appended = false;
            } else {
                std::vector<FundingRecord> list = d.engine->funding_history();
                // Changes the oldest amount alone. The length and the usually untouched last
                // record give no hint, so the sums must detect the replacement in some other way.
                if (!list.empty()) list.front().amount = std::abs(money());
                d.engine->replace_funding_history(std::move(list));
                appended = false;
            }
            const AccountFigures walked = d.figures();
            // Runs in each step, also after a replacement, so the sums are up to date before the
            // next booking. Without that the count of one record below would not hold.
            const AccountFigures followed = compute_account_figures(*d.desk, &d.ini, &sums);
            // Plain equality on purpose, as EXPECT_DOUBLE_EQ would forgive a few last bits. ASSERT
            // ends the test at the first difference, because the following steps would likely
            // repeat it.
            ASSERT_EQ(followed.realized_profit, walked.realized_profit);
            ASSERT_EQ(followed.account_balance, walked.account_balance);
            ASSERT_EQ(followed.capital_base_for_stopout, walked.capital_base_for_stopout);
            ASSERT_EQ(followed.total_equity, walked.total_equity);
            // Replacements may be read again in full, so they are not counted. The first step is
            // left out too, because the sums have not followed this desk before.
            if (appended && step > 0) {
                EXPECT_EQ(sums.records_read() - read_before, 1u) << "only the booking is read";
            }
        }
    }
}

TEST(AccountFigures, FundAccountTakesThePackageAndTheChallengesClosedProfit) {
    struct Row {
        std::optional<QString> package;
        std::optional<double> initial;  // absent: get_initial_balance()
        double realized;
        bool engine_balance;  // the fallback shows the engine's own balance
    };
    // "5,000 USD" is read with its thousands comma as 5000, and the tagged trade brings the
    // balance to 5000 + 120.5 = 5120.5. A capital of 0 falls back to the engine's initial balance
    // with no profit. An empty package shows the engine's own account balance.
    const Row rows[] = {
        {QStringLiteral("5,000 USD"), 5000.0, 120.5, false},
        // The engine's status of a package without capital has no closed profit.
        {QStringLiteral("0 USD"), std::nullopt, 0.0, false},
        {QString(), std::nullopt, 0.0, true},
    };
    for (const Row& row : rows) {
        Desk d;
        d.fund("true", row.package);
        d.trade(120.5, "([Fund])");
        d.trade(75.0);  // the normal account's trade stays out
        d.position();   // only tagged positions count in the challenge
        d.position(QStringLiteral("([Fund])"));
        const AccountFigures f = d.figures();
        const double initial = row.initial.value_or(d.engine->get_initial_balance());
        const double balance = row.engine_balance ? d.engine->account_balance : initial + row.realized;
        EXPECT_TRUE(f.is_fund_active);
        EXPECT_DOUBLE_EQ(f.initial_balance, initial) << row.package.value_or("<none>").toStdString();
        EXPECT_DOUBLE_EQ(f.account_balance, balance) << row.package.value_or("<none>").toStdString();
        EXPECT_DOUBLE_EQ(f.realized_profit, row.realized) << row.package.value_or("<none>").toStdString();
        // ASSERT, because the next line reads element 0. The list holds indices into the open
        // positions and not the positions themselves: 1 is the second one opened, the tagged one.
        ASSERT_EQ(f.filtered_open_positions.size(), 1u);
        EXPECT_EQ(f.filtered_open_positions[0], 1u);
    }
    // A switch that is neither on nor off is an error and is not taken as "off", which would
    // silently show the normal account.
    Desk bad;
    bad.fund("maybe", QStringLiteral("5,000 USD"));
    EXPECT_THROW(bad.figures(), Error);
}

// The equity the order form and the position dialogs measure risk on: the bar's challenge
// account while a challenge runs; otherwise, and where the bar's figures fail, the engine's.
TEST(AccountFigures, RiskBaseIsTheChallengesEquityWhileOneRuns) {
    const struct {
        const char* enabled;  // null: no [FundChallenge]
        double base;
    } rows[] = {{nullptr, 318.0}, {"false", 318.0}, {"true", 5120.5}, {"maybe", 318.0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.enabled ? row.enabled : "<none>");
        Desk d;
        // Set by hand to a number that no sum of the records below gives, so the result shows
        // which account was used.
        d.engine->account_balance = 318.0;
        if (row.enabled) d.fund(QString::fromLatin1(row.enabled), QStringLiteral("5,000 USD"));
        d.trade(120.5, "([Fund])");
        d.position();
        d.position(QStringLiteral("([Fund])"));
        EXPECT_DOUBLE_EQ(risk_equity_base(*d.desk, &d.ini), row.base);
    }
}

TEST(AccountFigures, StopOutConditionNeedsAKeptPositionAndAFiniteEquityAtTheFloor) {
    struct Row {
        double funding;
        const char* position_note;  // null: no position
        bool condition;
    };
    // The floor of 2.00 is inclusive: an equity of 2.0 meets the condition, 2.01 does not. Even
    // -50 does not when the one open position belongs to the challenge, and neither does 1.0
    // without a position. An infinite equity is never taken as reaching the floor.
    const Row rows[] = {
        {2.0, "", true},
        {2.01, "", false},
        {-50.0, "([Fund])", false},
        {1.0, nullptr, false},
        {INF, "", false},
    };
    for (const Row& row : rows) {
        Desk d;
        d.funding(row.funding);
        // Null and "" differ here: null opens no position, "" opens an untagged one that counts
        // for the normal account.
        if (row.position_note) d.position(QString::fromUtf8(row.position_note));
        // No quotes: no valuation rows, so the open P/L is 0 while the margin still counts.
        const AccountFigures f = d.figures();
        EXPECT_EQ(f.stop_out_condition, row.condition) << row.funding;
        EXPECT_DOUBLE_EQ(f.total_unrealized, 0.0);
        const bool kept = row.position_note && QString::fromUtf8(row.position_note).isEmpty();
        EXPECT_EQ(f.current_margin > 0.0, kept) << row.funding;
        if (kept && std::isfinite(row.funding)) {
            EXPECT_DOUBLE_EQ(f.margin_level, f.total_equity / f.current_margin * 100.0);
        }
    }
}

TEST(AccountFigures, WarningVolumeFollowsTheMarginBands) {
    // The warning grows louder as the level falls: 0.2 up to and including 100, 0.6 at 60 and 0.85
    // at 30 and below, negative levels included. Above 100 it is silent, and so it is for
    // infinity, the level without open positions, and for NaN.
    const std::pair<double, std::optional<double>> rows[] = {
        {100.0, 0.2}, {60.01, 0.2}, {60.0, 0.6}, {30.0, 0.85}, {100.01, std::nullopt}, {-5.0, 0.85},
        {-INF, 0.85}, {INF, std::nullopt}, {std::nan(""), std::nullopt},
    };
    for (const auto& [level, volume] : rows) EXPECT_EQ(margin_warning_volume(level), volume) << level;
}

TEST(AccountFigures, OrderLabelsChooseDecimalsBeforeFormatting) {
    // The decimals follow from the unrounded price: 2 from 1000, 3 from 100, 4 from 10, otherwise
    // 5. So 999.9996 keeps three and reads 1,000.000, although 1000.0 itself reads 1,000.00. A
    // price that is missing, zero, negative or not finite leaves the bare label.
    const std::pair<std::optional<double>, const char*> rows[] = {
        {2345.678, "MUA\n2,345.68"},      {1.0852349, "MUA\n1.08523"},  {1234567.891, "MUA\n1,234,567.89"},
        {999.9996, "MUA\n1,000.000"},     {9.999999, "MUA\n10.00000"},  {1000.0, "MUA\n1,000.00"},
        {100.0, "MUA\n100.000"},          {10.0, "MUA\n10.0000"},       {150.12345, "MUA\n150.123"},
        {0.0, "MUA"},                     {-1.0, "MUA"},                {std::nan(""), "MUA"},
        {INF, "MUA"},                     {std::nullopt, "MUA"},
    };
    for (const auto& [price, label] : rows)
        EXPECT_EQ(order_quote_label(QStringLiteral("MUA"), price), QString::fromUtf8(label)) << label;
}

TEST(AccountFigures, TickLookupTakesTheLastTickAtOrBeforeTheTime) {
    const DateTime t0 = DateTime::from_fields(2024, 3, 4, 10);
    // Two ticks share the tenth second, so the lookup has to choose between equal times.
    const frame::FramePtr ticks = make_ticks({{t0, 1, 1.1, 1},
                                              {t0.add_seconds(10), 2, 2.1, 1},
                                              {t0.add_seconds(10), 3, 3.1, 1},
                                              {t0.add_seconds(20), 4, 4.1, 1}});
    const TimeArray times = make_tick_arrays(ticks)->times;
    // The values are indices, not prices. At 10 s the later of the two equal ticks wins, index 2.
    // Before the first tick there is no answer, and long after the last one the last index, 3,
    // still holds.
    const std::pair<DateTime, std::optional<int64_t>> rows[] = {
        {t0.add_seconds(-1), std::nullopt}, {t0, 0}, {t0.add_seconds(5), 0},
        {t0.add_seconds(10), 2},            {t0.add_seconds(19), 2}, {t0.add_seconds(3600), 3},
    };
    for (const auto& [time, index] : rows) EXPECT_EQ(tick_index_at_or_before(times, time), index);
}

TEST(AccountFigures, ReportStatesTheEnforcedLockAndTheDepositLines) {
    const DateTime now = DateTime::from_fields(2024, 6, 1, 12, 0, 1);
    const auto money = [](double usd) { return QString::number(usd, 'f', 2) + QStringLiteral(" $"); };
    StopOutReport base;
    base.margin_level = 12.3456;
    // An infinite ratio is printed as "inf", unlike NaN, which becomes a dash.
    base.equity_ratio_pct = INF;
    base.equity_usd = 1.5;
    base.unrealized_usd = -98.5;
    base.total_deposited = 100.0;
    base.now = now;
    // The penalty text brings its own line break and the report adds another, which is why the
    // expected text below ends in two.
    base.penalty_html = QString::fromUtf8("Chế độ Tự Do đang bật → Không bị hạ level.<br>");
    base.per_deposit_limit = 50.0;
    base.remaining_cycle = 20.0;
    const QString head = QString::fromUtf8(
        "TRẠNG THÁI: TÀI KHOẢN ĐÃ BỊ THANH LÝ<br>----------------------------------------<br>"
        "Hệ thống đã tự động đóng các vị thế để bảo vệ tài khoản.<br>"
        "Margin Level lúc Stop Out: 12.35% (chỉ dùng cảnh báo)<br>"
        "Equity còn lại: inf% vốn nền · ngưỡng tiền mặt: 2.00 $<br>"
        "Equity thực tế trước Stop Out: 1.50 $ · P/L mở: -98.50 $<br>"
        "Đã nạp tổng cộng: 100.00 $<br><br>");
    const QString free = QString::fromUtf8("Chế độ Tự Do đang bật → Không bị hạ level.<br><br>");
    const QString tail = QString::fromUtf8("<br>⚠️ Vui lòng kiểm tra lại quản lý vốn trước khi tiếp tục!");
    struct Row {
        long long count;
        std::optional<CapitalLockTerm> lock;
        bool lock_enabled;
        bool cycle_read;
        const char* lock_text;
        const char* deposit;
    };
    // Remaining time is cut to whole minutes: 599 s reads 9 minutes and 5399 s reads 89. A lock
    // with one of its flags set reads "until tomorrow" or "until 00:00" instead. The deposit lines
    // show the quota with the lock setting on, a notice when the cycle was not read, and the
    // margin call notice with the setting off.
    const Row rows[] = {
        {1, CapitalLockTerm{now.add_seconds(599)}, true, true, "9 phút",
         "Hạn mức chu kỳ nạp hiện tại: 50.00 $<br>Quota vốn mới còn lại sau cooldown: 20.00 $"},
        {4, CapitalLockTerm{now.add_seconds(90 * 60 - 1)}, true, false, "89 phút",
         "Hạn mức nạp sẽ được tính lại khi mở chức năng nạp vốn."},
        {5, CapitalLockTerm{DateTime::from_fields(2024, 6, 2), true}, false, true, "đến ngày mai",
         "Khóa Margin Call vẫn áp dụng cho nạp vốn và mở lệnh mới."},
        {2, CapitalLockTerm{now.add_seconds(7200)}, false, true, "120 phút",
         "Khóa Margin Call vẫn áp dụng cho nạp vốn và mở lệnh mới."},
        {3, CapitalLockTerm{DateTime::from_fields(2024, 6, 2), false, true}, false, true, "đến 00:00",
         "Khóa Margin Call vẫn áp dụng cho nạp vốn và mở lệnh mới."},
    };
    for (const Row& row : rows) {
        StopOutReport r = base;
        r.margin_call_count = row.count;
        r.enforced_lock = row.lock;
        r.lock_enabled = row.lock_enabled;
        // A missing limit alone marks the cycle as unread. The remaining quota stays at 20, and
        // the report must not print it.
        if (!row.cycle_read) r.per_deposit_limit.reset();
        const QString expected = head + QStringLiteral("Margin Call #%1").arg(row.count) +
                                 QString::fromUtf8(" trong ngày → khóa NẠP VỐN + MỞ LỆNH MỚI ") +
                                 QString::fromUtf8(row.lock_text) + QStringLiteral(".<br>") + free +
                                 QString::fromUtf8(row.deposit) + tail;
        EXPECT_EQ(stop_out_report_html(r, money, money), expected) << row.count;
    }
}

// The lock countdowns stand on two lines, what is locked above how long, in either language.
TEST(AccountFigures, LockCountdownsBreakBetweenWhatIsLockedAndHowLong) {
    struct Row {
        const char* language;
        bool margin_call;
        std::optional<int64_t> seconds_left;
        const char* badge;
    };
    // 598 s reads 09:58. Without a number of seconds the lock lasts to the end of the day, and the
    // badge says so in words.
    const Row rows[] = {
        {"vi", false, 598, "NẠP\n09:58"},
        {"vi", true, std::nullopt, "MC 🔒\nHẾT NGÀY"},
        {"en", false, 599, "DEP\n09:59"},
        {"en", false, std::nullopt, "DEP 🔒\nREST OF DAY"},
        {"en", true, std::nullopt, "MC 🔒\nREST OF DAY"},
    };
    for (const Row& row : rows) {
        set_ui_language(QString::fromLatin1(row.language));
        EXPECT_EQ(wallet_lock_badge_text(row.margin_call, row.seconds_left), QString::fromUtf8(row.badge)) << row.badge;
    }
    // Relies on the last row above having left the language at English. The reason is passed in
    // Vietnamese and must come out translated. Minutes do not roll over into hours: 7265 s = 121 *
    // 60 + 5 reads 121:05.
    EXPECT_EQ(trading_lock_countdown_text(QString::fromUtf8("Khóa Chuỗi Thua"), 7265),
              QStringLiteral("Losing streak lock:\n121:05"));
    set_ui_language(QStringLiteral("vi"));
    EXPECT_EQ(trading_lock_countdown_text(QString::fromUtf8("Khóa Chuỗi Thua"), 7265), QString::fromUtf8("Khóa Chuỗi Thua:\n121:05"));
}

TEST(AccountBarTheme, PaletteOfEachThemeAndTheWalletModes) {
    struct Row {
        const char* theme;
        bool dark;
        const char* muted;
        const char* card_border;
        const char* lot_bg;
        const char* lot_hover;
        const char* wallet_hover;
        const char* training_hover;
    };
    const Row rows[] = {
        {"Midnight", true, "#94A3B8", "#3A4655", "#1A2229", "#2A343D", "#F6C344", "#2A343D"},
        {"Sunset Gold", true, "#94A3B8", "#3A4655", "#322A25", "#4A3A2F", "#F6C344", "#E07F2E"},
        {"Ocean Mist", false, "#465161", "#4A9BE0", "#D6E6EF", "#B8D6E8", "#C28A18", "#3B8BD4"},
        {"Mint Minimal", false, "#505D6F", "#B9C6D1", "#DFE4E9", "#CCD4DB", "#C28A18", "#7A95A8"},
    };
    for (const Row& row : rows) {
        const Theme& theme = theme_by_name(QString::fromUtf8(row.theme));
        const AccountBarPalette p = account_bar_palette(&theme, false);
        EXPECT_EQ(p.dark, row.dark) << row.theme;
        EXPECT_EQ(p.muted, row.muted) << row.theme;
        EXPECT_EQ(p.card_border, row.card_border) << row.theme;
        EXPECT_EQ(p.hover_bg, row.dark ? "rgba(255,255,255,0.05)" : "rgba(38,53,73,0.05)") << row.theme;
        EXPECT_EQ(p.lot_bg, row.lot_bg) << row.theme;
        EXPECT_EQ(p.lot_hover, row.lot_hover) << row.theme;
        EXPECT_EQ(p.wallet_border, row.card_border) << row.theme;
        EXPECT_EQ(p.wallet_hover_border, row.wallet_hover) << row.theme;
        EXPECT_EQ(p.training_hover_border, row.training_hover) << row.theme;
        // The challenge recolours the wallet's border and its hover border, the same for all
        // themes, and leaves the card border as it was.
        const AccountBarPalette fund = account_bar_palette(&theme, true);
        EXPECT_EQ(fund.wallet_border, "#6A4C93");
        EXPECT_EQ(fund.wallet_hover_border, "#FF5A8A");
        EXPECT_EQ(fund.card_border, p.card_border);
    }
    // No theme is "Mint Minimal"; a hand-built one takes the defaults of its missing keys.
    const AccountBarPalette none = account_bar_palette(nullptr, false);
    EXPECT_EQ(none.card_border, "#B9C6D1");
    // A theme with nothing but a border counts as dark and gets the dark card border, so its own
    // #123456 is not what the cards use. Once the toolbar colour is set, the lot background takes
    // it in place of the default.
    Theme sparse{};
    sparse.border = "#123456";
    const AccountBarPalette p = account_bar_palette(&sparse, false);
    EXPECT_TRUE(p.dark);
    EXPECT_EQ(p.card_border, "#3A4655");
    EXPECT_EQ(p.lot_bg, "#20252B");
    EXPECT_EQ(p.lot_hover, "#20252B");
    EXPECT_EQ(p.training_hover_border, "#3A4655");
    sparse.toolbar = "#0A0B0C";
    EXPECT_EQ(account_bar_palette(&sparse, false).lot_bg, "#0A0B0C");
}

TEST(AccountBarTheme, BadgeColoursFollowTheExactValue) {
    const CardPalette light = card_palette(&theme_by_name("Mint Minimal"));
    const CardPalette dark = card_palette(&theme_by_name("Midnight"));
    // Builds the whole style sheet, so the comparisons also pin font, padding and radius and not
    // the two colours alone.
    const auto sheet = [](const char* bg, const char* fg) {
        return QStringLiteral("font-size:8pt; font-weight:800; padding:1px 5px; border-radius:5px; background:%1; color:%2;")
            .arg(QLatin1String(bg), QLatin1String(fg));
    };
    EXPECT_EQ(change_badge_sheet(0.0, light), sheet("#E2E8F0", "#475569"));
    EXPECT_EQ(change_badge_sheet(0.0, dark), sheet("#263241", "#CBD5E1"));
    // The colour is chosen from the raw value: -0.001 is already red, though it would round to
    // zero at two decimals. The neutral colours are checked at exactly 0.
    EXPECT_EQ(change_badge_sheet(-0.001, light), sheet("#FEE2E2", "#B91C1C"));
    EXPECT_EQ(change_badge_sheet(2.0, dark), sheet("#123D2A", "#4ADE80"));
    EXPECT_EQ(light.neutral, "#263549");
    EXPECT_EQ(dark.warning, "#F59E0B");
}

}  // namespace
}  // namespace tessaro::test
