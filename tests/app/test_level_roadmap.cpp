// The level roadmap: its palette and colour mixing, the shared formatters, the snapshot, the
// evaluation of the condition rows and the cards it shows for a level state.

#include "level_status_fixtures.h"

#include "app/level_roadmap/progress_dialog.h"
#include "support/clock.h"
#include "support/themes.h"
#include "support/ui_language.h"
#include "widgets/readable_colour.h"

#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>

#include <cmath>
#include <limits>

namespace tessaro::test {
namespace {

// Checks the roadmap dialog at two levels: its static helpers are called directly with tables of
// inputs and expected results, and whole dialogs are built from a fake host and searched by label
// text. The dialog tests follow one order: set the host's fields and the language, call open(),
// then look up labels. Each further change of state is followed by another open(), as the checks
// read a freshly built dialog. A fixed clock makes the remaining lock times exact. Expected texts
// are Vietnamese unless a test switches the language first.
constexpr double INF = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

QString u(const char* s) { return QString::fromUtf8(s); }

// Hands out plain fields through the host interface, so a test changes what the dialog sees by
// assigning to them. level_state() returns a reference to the member, which means a later write to
// `level` is what the next read finds. The members not overridden here keep the behaviour of
// NullRoadmapHost.
class FakeRoadmapHost : public NullRoadmapHost {
public:
    FakeLevelHost level;
    // Starts as true because take_snapshot() throws when the host has no trading system, which
    // would stop a dialog test before its first label.
    bool engine = true;
    std::optional<QString> reason;
    // Not owned. Null makes the dialog show its fallback objective; a test that sets it must keep
    // the bar alive while a dialog is being opened.
    LevelTrainingStatusBar* bar = nullptr;
    LevelStatusHost& level_state() override { return level; }
    bool has_trading_system() const override { return engine; }
    std::optional<QString> lock_reason() const override { return reason; }
    LevelTrainingStatusBar* level_status_bar() override { return bar; }
};

class RoadmapTest : public testing::Test {
protected:
    // The language is set through a global call, so it is put back here. GoogleTest runs TearDown
    // even after a failed ASSERT leaves the test body early, and so a test that stopped in English
    // does not change the texts the next one expects.
    void TearDown() override { set_ui_language(QStringLiteral("vi")); }

    // Builds the new dialog first and destroys the previous one on assignment. Label pointers
    // taken from an earlier open() dangle after that, so they have to be looked up again.
    ProgressDialog& open() {
        _dialog = std::make_unique<ProgressDialog>(host);
        return *_dialog;
    }
    // findChildren() searches recursively, so labels nested inside cards are included. text()
    // gives the source string: a rich text label comes back with its markup, which the goals check
    // relies on.
    QStringList label_texts() const {
        QStringList out;
        for (const QLabel* l : _dialog->findChildren<QLabel*>()) out << l->text();
        return out;
    }
    // Matches the whole text and returns the first hit, or null when there is none, so the same
    // helper serves to prove that a label is absent. For a label with markup or a longer sentence
    // around the wanted part, use any_label_contains().
    const QLabel* label_with(const QString& text) const {
        for (const QLabel* l : _dialog->findChildren<QLabel*>())
            if (l->text() == text) return l;
        return nullptr;
    }
    bool any_label_contains(const QString& part) const {
        for (const QString& t : label_texts())
            if (t.contains(part)) return true;
        return false;
    }

    // The member order matters: members are destroyed in reverse, so the dialog goes before the
    // host it was built from, and the scoped clock before the clock it was given.
    FakeRoadmapHost host;
    FixedClock clock{DateTime::from_fields(2024, 3, 1, 10, 0, 0)};
    ScopedClock scoped{clock};
    std::unique_ptr<ProgressDialog> _dialog;
};

// ---- palette and colour mixing ----

TEST(RoadmapPalette, ThemesGiveTheirStatusColoursAndButtonText) {
    const RoadmapPalette mint = ProgressDialog::resolve_palette(QStringLiteral("Mint Minimal"));
    EXPECT_EQ(mint.app_bg, "#EAEEF1");
    EXPECT_EQ(mint.success, "#16a34a");
    EXPECT_EQ(mint.danger, "#dc2626");
    EXPECT_EQ(mint.warning, "#d97706");
    EXPECT_EQ(mint.button_text, "#071018");
    // Compared as QColor where the colour counts and not its spelling; a plain string comparison
    // would also depend on the case of the hex digits.
    EXPECT_EQ(QColor(mint.muted_color), QColor(120, 131, 144));
    EXPECT_EQ(QColor(mint.soft_text), QColor(77, 90, 107));
    EXPECT_EQ(QColor(mint.danger_soft), QColor(240, 215, 216));
    EXPECT_EQ(mint.info, mint.button_bg);

    const RoadmapPalette midnight = ProgressDialog::resolve_palette(QStringLiteral("Midnight"));
    EXPECT_EQ(midnight.success, "#34d399");
    EXPECT_EQ(midnight.danger, "#fb7185");
    EXPECT_EQ(midnight.warning, "#fbbf24");
    EXPECT_EQ(midnight.button_text, "#FFFFFF");
    EXPECT_EQ(QColor(midnight.muted_color), QColor(113, 121, 130));

    // The lookup is exact: another name gives the default theme's palette.
    const RoadmapPalette other = ProgressDialog::resolve_palette(QStringLiteral("midnight"));
    EXPECT_EQ(other.app_bg, mint.app_bg);
    EXPECT_EQ(other.success, mint.success);
}

// The close button is hardly lighter than the dialog in a dark theme: its edge makes it a shape
// there, in the theme's border colour wherever that already stands out.
TEST(RoadmapPalette, TheCloseButtonsEdgeStandsOutFromTheDialogInEveryTheme) {
    for (const ThemeEntry& entry : THEMES) {
        // The length is passed explicitly, so the conversion does not depend on a terminating zero
        // after the name.
        const QString name = QString::fromUtf8(entry.name.data(), qsizetype(entry.name.size()));
        SCOPED_TRACE(name.toStdString());
        const RoadmapPalette p = ProgressDialog::resolve_palette(name);
        EXPECT_GE(contrast_ratio(QColor(p.button_edge), QColor(p.app_bg)), READABLE_EDGE);
        // Only a border that already reaches the threshold must be used unchanged. For the other
        // themes the check above is the whole requirement, and the exact edge colour is left open.
        if (contrast_ratio(QColor(p.border_color), QColor(p.app_bg)) >= READABLE_EDGE) {
            EXPECT_EQ(QColor(p.button_edge), QColor(p.border_color));
        }
    }
}

TEST(RoadmapPalette, BlendClampsRoundsHalvesToEvenAndKeepsItsFirstColourOnANaNAmount) {
    // The amount is the share of the second colour. At 0.25 from #FF0000 to #0000FF, red is 255 ×
    // 0.75 = 191.25, so bf, and blue is 255 × 0.25 = 63.75, so 40. Halves go to the even
    // neighbour: 0.5 becomes 0 and 1.5 becomes 2. Amounts outside 0 to 1 are clamped, and an
    // unreadable colour counts as black, so half of 0x64 (100) gives 50, which is 32.
    struct Row {
        const char* c1;
        const char* c2;
        double amount;
        const char* expected;
    } rows[] = {
        {"#000000", "#FFFFFF", 1.5, "#ffffff"},  {"#ABCDEF", "#000000", -0.3, "#abcdef"},
        {"#000000", "#010101", 0.5, "#000000"},  {"#000000", "#030303", 0.5, "#020202"},
        {"no colour", "#646464", 0.5, "#323232"}, {"#FF0000", "#0000FF", 0.25, "#bf0040"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.c1);
        EXPECT_EQ(ProgressDialog::_blend(r.c1, r.c2, r.amount), r.expected);
    }
    // The upper case is deliberate in the expectation: on NaN the first colour comes back as it
    // was passed in, while the clamped row above with the same colours returns it in lower case.
    EXPECT_EQ(ProgressDialog::_blend(QStringLiteral("#ABCDEF"), QStringLiteral("#000000"), NaN), "#ABCDEF");
}

// ---- formatters and grading ----

TEST(RoadmapFormat, MinutesTrades) {
    // Fractions of a minute are cut, not rounded, so 59.9 stays 59m. Hours do not roll over into
    // days: 1500 / 60 gives 25h. Minutes are padded to two digits only behind an hour, and
    // negative or NaN input reads as zero.
    const std::pair<double, const char*> minutes[] = {{0, "0m"},       {59, "59m"},      {59.9, "59m"},
                                                      {60, "1h 00m"},  {125, "2h 05m"},  {1500, "25h 00m"},
                                                      {-4, "0m"},      {NaN, "0m"}};
    for (const auto& [m, text] : minutes) EXPECT_EQ(ProgressDialog::minutes_to_hm(m), text) << m;
    EXPECT_EQ(ProgressDialog::grouped_count(12500), "12,500");
    EXPECT_EQ(ProgressDialog::grouped_count(1500), "1,500");
    EXPECT_EQ(ProgressDialog::grouped_count(999), "999");
    EXPECT_EQ(ProgressDialog::grouped_count(-5), "-5");
}

TEST(RoadmapFormat, ConditionValues) {
    const QString trades = u(" lệnh");
    // The unit picks the format. Plain and percent values get two decimals, while trades are whole
    // numbers with halves going to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. A missing
    // value and an infinity of either sign drop the unit. NaN keeps the percent sign but loses the
    // trades unit.
    struct Row {
        std::optional<double> value;
        QString unit;
        QString expected;
    } rows[] = {
        {std::nullopt, "", u("—")}, {INF, "%", u("∞")},       {-INF, "", u("∞")},         {1.234, "", "1.23"},
        {3.456, "%", "3.46%"},      {2.5, trades, u("2 lệnh")}, {3.5, trades, u("4 lệnh")}, {57, trades, u("57 lệnh")},
        {NaN, "%", "nan%"},         {NaN, trades, "nan"},
    };
    for (const Row& r : rows) EXPECT_EQ(ProgressDialog::_format_condition_value(r.value, r.unit), r.expected);
}

TEST(RoadmapFormat, LimitStateThresholds) {
    const RoadmapPalette p = ProgressDialog::resolve_palette(QStringLiteral("Mint Minimal"));
    // The tone of the band just below the limit lies 40% of the way from warning to danger; it is
    // computed here because the palette has no field compared for it.
    const QString near = ProgressDialog::_blend(p.warning, p.danger, 0.4);
    // Lower bounds are inclusive: 0.75 is already a warning and 0.92 is already near the limit.
    // Reaching the limit exactly (1.0) is still allowed, and only a ratio above it is a violation.
    // A false `passed` outranks the ratio, as the last row shows with 0.0. Negative and NaN ratios
    // fall into the lowest band as long as `passed` is true.
    struct Row {
        double ratio;
        bool passed;
        QString tone;
        const char* text;
    } rows[] = {
        {0.7499, true, p.success, "AN TOÀN"}, {0.75, true, p.warning, "CẢNH BÁO"}, {0.92, true, near, "SÁT GIỚI HẠN"},
        {1.0, true, near, "SÁT GIỚI HẠN"},   {1.0001, true, p.danger, "VI PHẠM"},  {-2, true, p.success, "AN TOÀN"},
        {NaN, true, p.success, "AN TOÀN"},   {0.0, false, p.danger, "VI PHẠM"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.ratio);
        const auto [tone, text] = ProgressDialog::_limit_state(p, r.ratio, r.passed);
        EXPECT_EQ(tone, r.tone);
        EXPECT_EQ(text, u(r.text));
    }
}

TEST(RoadmapFormat, ConditionEvaluation) {
    const RoadmapPalette p = ProgressDialog::resolve_palette(QStringLiteral("Mint Minimal"));
    const QString trades = u(" lệnh");
    // In each condition row the third and fourth values are the current value and the target, and
    // "min" or "max" sets the direction. Percentages round halves to even, so 12.5 gives 12 and
    // 13.5 gives 14. A maximum of 0 yields 0% without a division result, and an infinite maximum
    // is met by 3. A "max" row whose target is NaN is shown like a minimum without a target, hence
    // the "≥ —".
    struct Row {
        const char* what;
        ConditionRow row;
        bool passed;
        QString tone;
        int pct;
        QString req_text;
    } rows[] = {
        // A met profit factor of +inf is drawn full.
        {"pf inf", {"pf", "", INF, 1.2, "min", "", "", "", ""}, true, p.success, 100, u("≥ 1.20")},
        {"pf unknown", {"pf", "", std::nullopt, 1.2, "min", "", "", "", ""}, false, p.info, 0, u("≥ 1.20")},
        {"pf beyond", {"pf", "", 1.5, 1.2, "min", "", "", "", ""}, true, p.success, 100, u("≥ 1.20")},
        {"pf 12.5%", {"pf", "", 0.125, 1.0, "min", "", "", "", ""}, false, p.info, 12, u("≥ 1.00")},
        {"pf 13.5%", {"pf", "", 0.135, 1.0, "min", "", "", "", ""}, false, p.info, 14, u("≥ 1.00")},
        {"streak at limit", {"streak", "", 7, 7, "max", trades, "", "", ""}, true,
         ProgressDialog::_blend(p.warning, p.danger, 0.4), 100, u("≤ 7 lệnh")},
        {"streak over", {"streak", "", 8, 7, "max", trades, "", "", ""}, false, p.danger, 100, u("≤ 7 lệnh")},
        {"dd limit 0", {"dd", "", 3, 0.0, "max", "%", "", "", ""}, false, p.danger, 0, u("≤ 0.00%")},
        {"dd limit inf", {"dd", "", 3, INF, "max", "%", "", "", ""}, true, p.success, 0, u("≤ ∞")},
        {"max without target", {"dd", "", 3, NaN, "max", "%", "", "", ""}, false, p.info, 0, u("≥ —")},
        {"max without value", {"dd", "", NaN, 8, "max", "%", "", "", ""}, false, p.danger, 0, u("≤ 8.00%")},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const ConditionEvaluation e = ProgressDialog::evaluate_condition(p, r.row);
        EXPECT_EQ(e.passed, r.passed);
        EXPECT_EQ(e.tone, r.tone);
        EXPECT_EQ(e.progress_pct, r.pct);
        EXPECT_EQ(e.req_text, r.req_text);
    }
    // Index 6 is the "streak over" row, so inserting a row ahead of it means changing this index.
    // The ratio keeps its true size, 8 / 7 or about 1.143, although the progress of the same row
    // stops at 100.
    const ConditionEvaluation over = ProgressDialog::evaluate_condition(p, rows[6].row);
    EXPECT_NEAR(over.ratio, 8.0 / 7.0, 1e-12);
    // The chip takes the row's tone and moves it 84% towards the panel background.
    EXPECT_EQ(over.chip_bg, ProgressDialog::_blend(p.danger, p.panel_bg, 0.84));
}

// ---- snapshot ----

TEST_F(RoadmapTest, SnapshotDefaultsAndTheDrawdownLimitInForce) {
    // A level of 0 is raised, and the snapshot reports level 1.
    host.level.level = 0;
    host.level.req = Req().max_dd(8).practice_minutes(90).candles(90);
    host.level.pending = 37;
    RoadmapSnapshot s = ProgressDialog::take_snapshot(host);
    EXPECT_EQ(s.curr_lvl, 1);
    EXPECT_EQ(s.curr_candles, 37);
    EXPECT_EQ(s.target_candles, 90);
    // No limit in force has been set on the host yet, so the value comes from the requirement's
    // max_dd(8).
    EXPECT_DOUBLE_EQ(s.current_dd_limit, 8.0);
    EXPECT_FALSE(s.min_trades.has_value());

    // A limit that is present replaces the requirement's 8 even when it is 0, and infinity passes
    // through. NaN becomes 0, not the requirement's value.
    const std::pair<std::optional<double>, double> limits[] = {{0.0, 0.0}, {INF, INF}, {NaN, 0.0}, {12.0, 12.0}};
    for (const auto& [in_force, expected] : limits) {
        host.level.dd_limit = in_force;
        EXPECT_EQ(ProgressDialog::take_snapshot(host).current_dd_limit, expected);
    }

    host.engine = false;
    EXPECT_THROW(ProgressDialog::take_snapshot(host), Error);
}

TEST_F(RoadmapTest, TheLockCountsOnlyBeforeItsEnd) {
    const DateTime now = clock.now();
    // The end itself is no longer locked: a lock ending exactly now counts as over, and only one
    // ending later, such as in 60 seconds, still holds.
    const std::pair<std::optional<DateTime>, bool> rows[] = {
        {std::nullopt, false}, {now, false}, {now.add_seconds(-60), false}, {now.add_seconds(60), true}};
    for (const auto& [lock, locked] : rows) {
        host.level.lock = lock;
        EXPECT_EQ(ProgressDialog::take_snapshot(host).is_locked, locked);
    }
}

// ---- the cards ----

TEST_F(RoadmapTest, HeaderNamesLevelFocusProfileAndStatus) {
    host.level.profile = QStringLiteral("FOUNDATION");
    open();
    EXPECT_EQ(_dialog->windowTitle(), u("Lộ trình luyện tập"));
    EXPECT_EQ(_dialog->size(), QSize(640, 700));
    EXPECT_EQ(_dialog->minimumSize(), QSize(600, 580));
    EXPECT_EQ(_dialog->maximumWidth(), 720);
    EXPECT_NE(label_with(u("CẤP 1")), nullptr);
    EXPECT_NE(label_with(u("Quan sát giá · Kiên nhẫn · Tránh giao dịch vội")), nullptr);
    const QLabel* badge = label_with(QStringLiteral("FOUNDATION"));
    ASSERT_NE(badge, nullptr);
    // The profile's blue and the training green, each in the shade that reads on its light chip.
    EXPECT_TRUE(badge->styleSheet().contains(QStringLiteral("color:#3a6396;"))) << badge->styleSheet().toStdString();
    const QLabel* pill = label_with(u("ĐANG LUYỆN"));
    ASSERT_NE(pill, nullptr);
    // startsWith pins the text colour. A search for "color:" anywhere in the style would also
    // match inside "background-color:".
    EXPECT_TRUE(pill->styleSheet().startsWith(QStringLiteral("color:#0c5b2a;"))) << pill->styleSheet().toStdString();

    // The lock wins over the level; level 6 is fully open; an unknown profile reads DISCIPLINED.
    struct Row {
        const char* profile;
        long long level;
        bool locked;
        const char* pill;
        const char* focus;
    } rows[] = {
        {"PRO", 6, false, "ĐÃ MỞ ĐẦY ĐỦ", "Tối ưu hiệu suất · Đánh giá chuyên sâu"},
        {"PRO", 3, false, "ĐANG LUYỆN", "Rèn luyện có cấu trúc"},
        {"<b>X</b>", 2, false, "ĐANG LUYỆN", "Tăng nhịp giao dịch · Giữ hiệu suất ổn định"},
        {"DISCIPLINED", 6, true, "ĐANG TẠM KHÓA", "Duy trì kết quả trong môi trường tự do"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.profile);
        host.level.profile = QString::fromUtf8(r.profile);
        host.level.level = r.level;
        // Assigned on each pass, also to empty, so the lock of one row cannot carry over into the
        // next.
        host.level.lock = r.locked ? std::optional<DateTime>(clock.now().add_seconds(600)) : std::nullopt;
        open();
        EXPECT_NE(label_with(u(r.pill)), nullptr);
        EXPECT_NE(label_with(u(r.focus)), nullptr);
    }
    // A profile from the settings file is shown as plain text.
    host.level.profile = QStringLiteral("<b>X</b>");
    open();
    ASSERT_NE(label_with(QStringLiteral("<b>X</b>")), nullptr);
    // The text format has to be checked separately. QLabel detects rich text by default and would
    // render the tags, yet text() returns the same source string in both cases, so finding the
    // label proves nothing about how it is drawn.
    EXPECT_EQ(label_with(QStringLiteral("<b>X</b>"))->textFormat(), Qt::PlainText);
}

TEST_F(RoadmapTest, LockNoticeGivesReasonAndFullMinutesLeft) {
    // Seconds are cut to full minutes: 59 gives 0m and 90 gives 1m. Hours go past 24 without
    // turning into days. Reason codes are matched by exact case, so "LOSS_STREAK" gets the general
    // text instead of the one for a losing streak.
    struct Row {
        const char* reason;
        double seconds;
        const char* line;
    } rows[] = {
        {"loss_streak", 25 * 60, "Chuỗi thua vượt giới hạn · còn 25m"},
        {"dd_violation", 59, "Sụt giảm vốn vượt ngưỡng · còn 0m"},
        {"margin_call", 90, "Margin Call · còn 1m"},
        {"limit", 3600, "Giới hạn hệ thống · còn 1h 00m"},
        {"LOSS_STREAK", 25 * 3600, "Đang khóa · còn 25h 00m"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.reason);
        host.reason = QString::fromUtf8(r.reason);
        host.level.lock = clock.now().add_seconds(r.seconds);
        open();
        EXPECT_TRUE(any_label_contains(u(r.line)));
        EXPECT_TRUE(any_label_contains(u("Không nên giao dịch trong thời gian khóa để tránh bị xử lý giảm cấp.")));
    }
    // The language must change before open(), since the texts are checked in the dialog built by
    // that call.
    set_ui_language(QStringLiteral("en"));
    host.reason = QStringLiteral("loss_streak");
    host.level.lock = clock.now().add_seconds(25 * 60);
    open();
    EXPECT_TRUE(any_label_contains(QStringLiteral("Losing streak exceeded the limit · 25m remaining")));
    EXPECT_TRUE(any_label_contains(QStringLiteral("TEMPORARILY LOCKED")));
    set_ui_language(QStringLiteral("vi"));
    // The reason is left set on purpose. Without a lock end the notice must disappear, so a
    // leftover reason alone does not bring it up.
    host.level.lock.reset();
    open();
    // This separator stands in each Vietnamese line of the table above, so its absence covers the
    // notice whatever the reason.
    EXPECT_FALSE(any_label_contains(u(" · còn ")));
}

TEST_F(RoadmapTest, StatCardsShowPracticeAndTradesAgainstTheirTargets) {
    host.level.req = Req().practice_minutes(240).candles(240).min_trades(12500);
    // More practice than the target asks for: the card shows the real 5h 00m, but its bar stops at
    // 100% instead of 125%. The trades bar is 5000 / 12500 = 40%.
    host.level.pending = 300;
    host.level.trades = 5000;
    set_ui_language(QStringLiteral("en"));
    open();
    EXPECT_NE(label_with(QStringLiteral("5h 00m")), nullptr);
    EXPECT_NE(label_with(QStringLiteral("Target 4h 00m")), nullptr);
    EXPECT_NE(label_with(QStringLiteral("5,000 / 12,500")), nullptr);
    QStringList bars;
    for (const QProgressBar* b : _dialog->findChildren<QProgressBar*>()) bars << b->format();
    // Compares the whole list, so it also fixes the order, practice before trades, and fails if
    // any further progress bar appears for this requirement.
    EXPECT_EQ(bars, QStringList({"100%", "40%"}));

    // A minimum with a fraction is cut; no practice target leaves that card out.
    host.level.req = Req().min_trades(12.7);
    host.level.trades = 6;
    open();
    EXPECT_NE(label_with(QStringLiteral("6 / 12")), nullptr);
    // Works only because the language is still English here. In Vietnamese this caption would be
    // missing in any case and the check could not fail.
    EXPECT_EQ(label_with(QStringLiteral("PRACTICE TIME")), nullptr);
    host.level.req = Req();
    open();
    EXPECT_EQ(label_with(QStringLiteral("TRADES")), nullptr);
}

TEST_F(RoadmapTest, GoalsConditionsAndUnlocksFollowProfileAndLevel) {
    host.level.profile = QStringLiteral("DISCIPLINED");
    host.level.level = 4;
    host.level.req = Req().min_pf(1.2).max_trades(120).max_dd(10).max_loss_streak(3);
    // The last value is the profit factor, infinite here, and it is what the "∞" label further
    // down comes from.
    host.level.metrics = LevelProgressMetrics{4.5, 0, 0, 0, INF};
    host.level.dd_limit = 8.0;
    host.level.streak = 2;
    open();
    QStringList goals;
    // A goal label holds a bullet, two non-breaking spaces as entities and then the goal.
    // section(..., 1) keeps what follows that separator, so a change to the separator in the
    // markup would leave empty strings here.
    for (const QString& t : label_texts())
        if (t.contains(u("●"))) goals << t.section(QStringLiteral("&nbsp;&nbsp;"), 1);
    EXPECT_EQ(goals, QStringList({u("Quản lý nhiều vị thế mà vẫn tuân thủ rủi ro từng lệnh"),
                                  u("Theo dõi tác động của các vị thế đang mở lên tài khoản"),
                                  u("Giữ kỷ luật khi số vị thế tăng")}));
    EXPECT_NE(label_with(u("CHỈ SỐ CẦN CHỨNG MINH")), nullptr);
    EXPECT_NE(label_with(u("GIỚI HẠN KỶ LUẬT")), nullptr);
    EXPECT_NE(label_with(u("∞")), nullptr);           // the profit factor with no loss
    EXPECT_NE(label_with(u("≤ 8.00%")), nullptr);     // the limit in force, not the row's
    EXPECT_NE(label_with(u("≤ 120 lệnh")), nullptr);
    EXPECT_NE(label_with(u("Đây là giới hạn bảo vệ và không làm tăng tiến độ.")), nullptr);
    EXPECT_NE(label_with(u("Tối đa 10 vị thế đồng thời")), nullptr);

    // FOUNDATION level 1: no condition section at all; three unlocks, two to a row.
    host.level.profile = QStringLiteral("FOUNDATION");
    host.level.level = 1;
    host.level.req = Req();
    open();
    EXPECT_EQ(label_with(u("CHỈ SỐ CẦN CHỨNG MINH")), nullptr);
    EXPECT_EQ(label_with(u("GIỚI HẠN KỶ LUẬT")), nullptr);
    const QLabel* third = label_with(u("Tốc độ phát lại tối đa x25"));
    ASSERT_NE(third, nullptr);
    // Two steps up from the label: its parent is the cell, and the cell's parent is the widget
    // that carries the grid. The cast gives null if that layout is of another kind.
    auto* grid = qobject_cast<QGridLayout*>(third->parentWidget()->parentWidget()->layout());
    ASSERT_NE(grid, nullptr);
    int row = -1, col = -1, rs = 0, cs = 0;
    // The grid holds the cell, not the label, so the cell is looked up. The third item has index
    // 2, and with two columns that is row 2 / 2 = 1 and column 2 % 2 = 0. Starting from -1 keeps a
    // lookup that finds nothing from passing as a valid position.
    grid->getItemPosition(grid->indexOf(third->parentWidget()), &row, &col, &rs, &cs);
    EXPECT_EQ(std::make_pair(row, col), std::make_pair(1, 0));
    EXPECT_EQ(grid->count(), 3);
    EXPECT_NE(label_with(u("🔓")), nullptr);

    // PRO below level 6 falls back in goals and unlocks.
    host.level.profile = QStringLiteral("PRO");
    host.level.level = 3;
    open();
    EXPECT_TRUE(any_label_contains(u("Tiếp tục hoàn thành các điều kiện của cấp hiện tại")));
    EXPECT_NE(label_with(u("Tiếp tục hoàn thành cấp hiện tại")), nullptr);
}

TEST_F(RoadmapTest, NextPriorityNamesWhatIsMissingAndTheObjective) {
    host.level.level = 3;
    host.level.req = Req().practice_minutes(120).candles(120).min_trades(30);
    host.level.pending = 45;
    host.level.trades = 12;
    open();
    // Missing practice is 120 - 45 = 75 minutes, written as 1h 15m, and missing trades are 30 - 12
    // = 18.
    const QLabel* main = label_with(u("Còn thiếu: 1h 15m luyện tập · 18 lệnh"));
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(main->styleSheet().endsWith(QStringLiteral("color:#263549;")));
    // No status bar: the fallback objective.
    EXPECT_NE(label_with(u("Tiếp tục hoàn thành các điều kiện của cấp hiện tại")), nullptr);

    set_ui_language(QStringLiteral("en"));
    open();
    EXPECT_NE(label_with(QStringLiteral("Remaining: 1h 15m practice · 18 trades")), nullptr);
    set_ui_language(QStringLiteral("vi"));

    // With the status bar: one forced metrics fetch; all conditions met shows the ready line twice.
    QWidget parent;
    // Declared after its parent so that it is destroyed first and leaves the parent's list of
    // children. In the other order the parent would try to delete an object on the stack.
    LevelTrainingStatusBar bar(host.level, &parent);
    host.bar = &bar;
    host.level.pending = 200;
    host.level.trades = 40;
    // Reset after the bar has been built, so that only fetches caused by the following open() are
    // counted.
    host.level.fetches = 0;
    open();
    EXPECT_EQ(host.level.fetches, 2);  // the snapshot's own read and the bar's forced one
    int shown = 0;
    for (const QString& t : label_texts()) shown += t == u("Đủ điều kiện – hệ thống sẽ xác nhận lên cấp");
    EXPECT_EQ(shown, 2);
}

TEST_F(RoadmapTest, CloseButtonAccepts) {
    open();
    // Found by object name, which does not depend on the language as the caption does.
    QPushButton* close = _dialog->findChild<QPushButton*>(QStringLiteral("CloseButton"));
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->text(), u("ĐÓNG"));
    // The spy has to exist before the click, because it records only signals emitted after its
    // creation. click() emits its signal directly, so the count can be read without running the
    // event loop.
    QSignalSpy accepted(_dialog.get(), &QDialog::accepted);
    close->click();
    EXPECT_EQ(accepted.count(), 1);
}

}  // namespace
}  // namespace tessaro::test
